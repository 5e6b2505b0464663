/*
 * Builds the pipe name from the user id and a hash of the absolute, lexically normalised sandbox
 * root, so a/./b and a/c/../b name the same pipe, and wraps that name in a UNO connection string.
 */
#include "office/RunningOfficePipe.h"

#include <unistd.h>

#include "platform/fs/FileSystem.h"
#include "platform/fs/NameHash.h"

namespace lanterra::office {

std::string runningOfficePipeName() {
    const auto root = fs::sandboxRoot();
    const std::string rootText =
        root ? std::filesystem::absolute(*root).lexically_normal().string() : std::string();
    return "lanterra-" + std::to_string(::getuid()) + "-" + fs::nameHash(rootText);
}

std::string runningOfficeConnection() {
    return "pipe,name=" + runningOfficePipeName() + ";urp;StarOffice.ComponentContext";
}

}  // namespace lanterra::office
