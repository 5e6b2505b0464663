/*
 * Makes a uniquely named folder with mkdtemp under the port's temporary folder, else $TMPDIR, else
 * /tmp, and removes it with its contents on destruction; path_ stays empty on failure.
 */
#include "office/WorkFolder.h"

#include <stdlib.h>

#include <cstdlib>
#include <system_error>

#include "platform/fs/FileSystem.h"

namespace lanterra::office {

namespace stdfs = std::filesystem;

namespace {

// The port's temporary folder as a host path, else $TMPDIR or /tmp.
stdfs::path temporaryBase() {
    const std::string temp = fs::fileSystem().tempPath();
    if (!temp.empty()) {
        if (auto host = fs::fileSystem().toHost(temp)) return *host;
    }
    const char* tmpdir = std::getenv("TMPDIR");
    return (tmpdir && *tmpdir) ? stdfs::path(tmpdir) : stdfs::path("/tmp");
}

}  // namespace

WorkFolder::WorkFolder() {
    const stdfs::path base = temporaryBase();
    std::error_code ec;
    // Errors are ignored here; if the base still does not exist, mkdtemp fails and path_ stays
    // empty.
    stdfs::create_directories(base, ec);
    std::string pattern = (base / "lanterra-lo-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

WorkFolder::~WorkFolder() {
    std::error_code ec;
    if (!path_.empty()) stdfs::remove_all(path_, ec);
}

}  // namespace lanterra::office
