/*
 * Moves every stored setting between the store and a JSON or CSV file, in both directions.
 * exportDevices reads the store, turns it into rows with rowsOf, writes each PJLink password to a
 * private file of its own, puts that file's relative name in the row and then writes the rows.
 * importDevices reads and parses the file, checks every row with checkImport against the store it
 * has read, and hands storeDevices the whole result in one call. A failure at any step prints a
 * message and returns 2 for a bad file or rows, or 1 for a store or disk problem.
 */
#include "netsetra/tool/ImportExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "netsetra/tool/DeviceFile.h"

namespace lanterra::devset {

namespace {

namespace stdfs = std::filesystem;

constexpr int kUsageError = 2;
constexpr int kStoreError = 1;
constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// Prints the message with the tool's prefix on stderr and hands back the exit code, so a caller
// can return fail(...) directly.
int fail(const std::string& message, int code) {
    std::fprintf(stderr, "pjdevices: %s\n", message.c_str());
    return code;
}

// A file name from a setting name: letters, digits, '-', '_' and '.' kept,
// anything else '_', led by the row's number so that two names never meet.
std::string passwordFileName(size_t row, const std::string& name) {
    // The number is one-based. For example, row 0 named "Hall A" gives "1-Hall_A.txt"; a leading
    // number keeps two names that map to the same text apart.
    std::string out = std::to_string(row + 1) + "-";
    for (unsigned char c : name) out += std::isalnum(c) || c == '-' || c == '_' ? char(c) : '_';
    return out + ".txt";
}

bool writePrivate(const stdfs::path& file, const std::string& text, std::string& error) {
    // The mode given to open only applies when the file is created, and the umask can change it;
    // fchmod below sets 0600 on a file that already existed too.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFile);
    bool ok = fd >= 0 && ::fchmod(fd, kPrivateFile) == 0 &&
              ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    // The message is built before close, so errno still holds the cause of the failed open, fchmod
    // or write.
    if (!ok) error = "\"" + file.string() + "\" cannot be written: " + std::strerror(errno);
    // A failed close also makes the result false, but it leaves error as it is.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    return ok;
}

}  // namespace

int exportDevices(const std::string& file) {
    std::string error;
    const auto format = fileFormatOf(file, error);
    if (!format) return fail(error, kUsageError);
    const auto stored = readStoredDevices(error);
    if (!stored) return fail(error, kStoreError);
    std::vector<DeviceRow> rows = rowsOf(*stored);
    const stdfs::path path = file;
    const stdfs::path folderName = path.stem().string() + "-passwords";
    for (size_t i = 0; i < rows.size(); ++i) {
        // rowsOf puts our own settings first, so row i past own.size() is PJLink setting i -
        // own.size(); our own rows hold no password.
        if (i < stored->own.size()) continue;
        const PjLinkSetting& p = stored->pjlink[i - stored->own.size()];
        if (p.password.empty()) continue;
        const stdfs::path folder = path.parent_path() / folderName;
        // The folder is made only once a password has to be written. An existing folder is
        // accepted and chmod narrows it to 0700.
        if (::mkdir(folder.c_str(), kPrivateFolder) != 0 && errno != EEXIST)
            return fail("\"" + folder.string() + "\" cannot be made: " + std::strerror(errno),
                        kStoreError);
        ::chmod(folder.c_str(), kPrivateFolder);
        // The name is relative to the exported file's folder, for example
        // "devices-passwords/3-hall.txt". checkImport resolves such a name beside the file being
        // imported.
        const stdfs::path name = folderName / passwordFileName(i, p.name);
        if (!writePrivate(path.parent_path() / name, p.password + "\n", error))
            return fail(error, kStoreError);
        rows[i].passwordFile = name.string();
    }
    const auto text = writeDeviceRows(rows, *format, error);
    // A group name that the format cannot hold stops the export before the settings file is
    // touched. Password files already written stay on disk.
    if (!text) return fail(error, kUsageError);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << *text;
    out.close();
    // Checking the stream after close also catches errors that only show when the buffer is
    // flushed.
    if (!out) return fail("\"" + file + "\" cannot be written", kStoreError);
    std::printf("Exported %zu settings to %s\n", rows.size(), file.c_str());
    return 0;
}

int importDevices(const std::string& file, bool replace) {
    std::string error;
    const auto format = fileFormatOf(file, error);
    if (!format) return fail(error, kUsageError);
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The text is read first and is empty if the file did not open; is_open and bad then decide
    // between a read failure and a file that is really empty.
    if (!in.is_open() || in.bad()) return fail("\"" + file + "\" cannot be read", kUsageError);
    const auto stored = readStoredDevices(error);
    if (!stored) return fail(error, kStoreError);
    std::vector<std::string> errors;
    // When the rows cannot be parsed, errors already holds their "line N" problems and checkImport
    // is skipped.
    const auto rows = readDeviceRows(text, *format, errors);
    std::optional<StoredDevices> added;
    if (rows) added = checkImport(*rows, stdfs::path(file).parent_path(), *stored, replace, errors);
    // No row is stored unless every row passed. Both paths print the collected errors and then the
    // single "nothing was imported" line.
    if (!added) {
        for (const auto& e : errors)
            std::fprintf(stderr, "pjdevices: %s: %s\n", file.c_str(), e.c_str());
        std::fprintf(stderr, "pjdevices: nothing was imported\n");
        return kUsageError;
    }
    // storeDevices writes everything in one step, so its failure is also reported as nothing
    // imported.
    if (!storeDevices(*added, replace, error))
        return fail(error + "; nothing was imported", kStoreError);
    // The count is taken from what checkImport produced, both kinds together, and not from the
    // rows of the file.
    std::printf("Imported %zu settings from %s\n", added->own.size() + added->pjlink.size(),
                file.c_str());
    return 0;
}

}  // namespace lanterra::devset
