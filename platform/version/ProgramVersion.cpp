/*
 * Returns the version built in as LANTERRA_VERSION, detects --version as the first argument, and
 * prints the version line, returning 1 when stdout cannot be flushed.
 */
#include "platform/version/ProgramVersion.h"

#include <cstdio>
#include <cstring>

namespace lanterra::version {

const char* projectVersion() {
    return LANTERRA_VERSION;
}

bool versionAsked(int argc, char** argv) {
    return argc >= 2 && argv[1] != nullptr && std::strcmp(argv[1], "--version") == 0;
}

int printVersion(const std::string& program) {
    std::printf("%s (Lanterra) %s\n", program.c_str(), projectVersion());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace lanterra::version
