/*
 * Makes a uniquely named folder under the user's temporary folder with mkdtemp and exports its
 * path as LANTERRA_TEMP. remove deletes a folder tree and reports no error.
 */
#include "pjctl/PrivateTemp.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "platform/fs/TempNames.h"

namespace lanterra::pjctl::tool {

PrivateTemp::PrivateTemp() {
    const auto usual = fs::fileSystem().toHost(fs::temporaryFolder());
    if (!usual) return;
    std::string pattern = (*usual / "pjctl-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // When the folder cannot be made, path_ stays "" and LANTERRA_TEMP is left as it was.
    if (::mkdtemp(name.data()) == nullptr) return;
    path_ = name.data();
    ::setenv("LANTERRA_TEMP", path_.c_str(), 1);
}

void PrivateTemp::remove(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    // The error_code overload means a missing folder or a failed delete throws nothing.
    std::filesystem::remove_all(path, ec);
}

}  // namespace lanterra::pjctl::tool
