/*
 * Checks projectVersion and versionAsked directly, then runs every program named in
 * LANTERRA_VERSIONED_PROGRAMS with --version and compares its exit status and whole output. run
 * captures a shell command's standard output through popen.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/version/ProgramVersion.h"

namespace lanterra::version {
namespace {

std::vector<std::string> versionedPrograms() {
    std::vector<std::string> programs;
    std::stringstream list(LANTERRA_VERSIONED_PROGRAMS);
    // Splits the comma-separated list; an empty list gives no programs, and two commas in a row
    // give an empty name.
    for (std::string name; std::getline(list, name, ',');) programs.push_back(name);
    return programs;
}

struct ProgramRun {
    int status = -1;
    std::string out;
};

ProgramRun run(const std::string& command) {
    ProgramRun result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 256> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        result.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // status stays -1 when popen fails or the command did not exit normally.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(ProgramVersion, IsTheProjectVersion) {
    EXPECT_STREQ(projectVersion(), LANTERRA_VERSION);
    char program[] = "x", flag[] = "--version", other[] = "--verbose";
    char* asked[] = {program, flag, nullptr};
    char* notAsked[] = {program, other, flag, nullptr};
    EXPECT_TRUE(versionAsked(2, asked));
    EXPECT_FALSE(versionAsked(1, asked));
    EXPECT_FALSE(versionAsked(3, notAsked));
}

// Every program answers without a display, a sandbox or a projector, and
// ends at once: the version is the first thing it looks at.
TEST(ProgramVersion, EveryProgramAnswersWithIt) {
    for (const auto& name : versionedPrograms()) {
        SCOPED_TRACE(name);
        // The path is quoted for the shell, standard input is empty and standard error is merged,
        // so any extra message makes the output comparison fail.
        const ProgramRun r = run("env -u DISPLAY -u WAYLAND_DISPLAY '" LANTERRA_BINARY_DIR "/bin/" +
                                 name + "' --version </dev/null 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, name + " (Lanterra) " LANTERRA_VERSION "\n");
    }
}

}  // namespace
}  // namespace lanterra::version
