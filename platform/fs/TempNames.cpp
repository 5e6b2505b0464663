/*
 * Chooses the temporary folder in Windows form and builds GetTempFileNameA-style names.
 * makeTempFileName claims a name by creating the file exclusively, so two callers never receive
 * the same free number.
 */
#include "platform/fs/TempNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/fs/FileSystem.h"
#include "platform/fs/PathMap.h"

namespace lanterra::fs {

namespace stdfs = std::filesystem;

std::string temporaryFolder() {
    stdfs::path folder;
    std::error_code ec;
    if (const char* own = std::getenv("LANTERRA_TEMP");
        own && *own && stdfs::is_directory(own, ec)) {
        folder = own;
    } else if (auto root = sandboxRoot()) {
        folder = *root / "temp";
        stdfs::create_directories(folder, ec);
    } else if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) {
        folder = tmp;
    } else {
        folder = "/tmp";
    }
    std::string windows = hostToWindows(folder);
    // hostToWindows keeps a trailing "/" as "\", so "/tmp/" already ends right; otherwise one is
    // added.
    if (windows.back() != '\\') windows += '\\';
    return windows;
}

namespace {

std::string buildName(std::string_view folder, std::string_view prefix, uint32_t number) {
    std::string name(folder);
    // Example: folder "E:\TMP", prefix "lanterra", number 0x1A2B gives "E:\TMP\lan1A2B.tmp";
    // folder "E:" gives "E:lan1A2B.tmp".
    if (!name.empty() && name.back() != '\\' && name.back() != '/' && name.back() != ':') {
        name += '\\';
    }
    name += prefix.substr(0, 3);
    char digits[8];
    // Only the low 16 bits are printed, so the number 0x12345 gives "2345".
    std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFFu);
    name += digits;
    name += ".tmp";
    return name;
}

}  // namespace

uint32_t makeTempFileName(std::string_view folder, std::string_view prefix, uint32_t unique,
                          std::string& out) {
    if (unique != 0) {
        out = buildName(folder, prefix, unique);
        return unique;
    }
    // Mixing the milliseconds with the process id makes processes starting together tend to start
    // at different numbers; collisions are still settled by the exclusive create.
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch();
    uint32_t number =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(ticks).count() ^
                              static_cast<uint32_t>(::getpid())) &
        0xFFFFu;
    // The number wraps from 0xFFFF to 0, which is bumped to 1, so the 0xFFFF tries visit each
    // non-zero 16-bit value once.
    for (uint32_t tries = 0; tries < 0xFFFFu; ++tries) {
        if (number == 0) number = 1;  // 0 is the failure value
        const std::string name = buildName(folder, prefix, number);
        auto host = windowsToHost(name);
        // A name that maps to no drive fails the same way for every number.
        if (!host) return 0;
        // O_EXCL fails with EEXIST when the name is taken; the empty file left behind holds the
        // name for the caller.
        const int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            out = name;
            return number;
        }
        if (errno != EEXIST) return 0;  // a missing or closed folder will not get better
        number = (number + 1) & 0xFFFFu;
    }
    return 0;
}

}  // namespace lanterra::fs
