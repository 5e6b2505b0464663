// Program paths.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/FileSystem.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/clsRegEdit.h"
#include "vistrel/tests/AddinSandbox.h"

namespace lanterra::vistrel {
namespace {

namespace stdfs = std::filesystem;

class PathsTest : public testing::AddinSandbox {};

// A stored AppPath under the machine key is used as it stands: the help folder is the path itself,
// and each program name is joined to it with one backslash.
TEST_F(PathsTest, StoredAppPathNamesTheProgramsAndTheHelpFolder) {
    clsRegEdit machine;
    machine.RegKey = HKEY_LOCAL_MACHINE;
    machine.SubKey = std::string(kVistrelKey);
    ASSERT_TRUE(machine.SetString("AppPath", "D:\\Lanterra"));
    SetPaths(state().paths);
    EXPECT_EQ(state().paths.converterProgram, "D:\\Lanterra\\Pictavo.exe");
    EXPECT_EQ(state().paths.helpFolder, "D:\\Lanterra");
    EXPECT_EQ(state().paths.utilityProgram, "D:\\Lanterra\\GlimmoraLite2.exe");
}

// With no AppPath stored, DefaultAppPath must give a drive-form folder with no trailing backslash
// that maps back to the folder ProgramsFolderNear finds from the running test executable.
TEST_F(PathsTest, EmptyAppPathStandsForTheProgramsFolderNearTheAddinsCode) {
    // Linked statically here, the add-in's code lives in the test program, in
    // tests/ beside the build's bin/ that holds the converter.
    const std::string folder = DefaultAppPath();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '\\');
    const auto host = lanterra::fs::fileSystem().toHost(folder);
    ASSERT_TRUE(host.has_value());
    // On Linux, /proc/self/exe links to the running executable. Its parent folder is where the
    // add-in's code lives, since the code is linked into this test program.
    const auto own = stdfs::read_symlink("/proc/self/exe").parent_path();
    // equivalent compares the folders on disk rather than as strings, so a symlink or a different
    // spelling of the same folder still matches.
    EXPECT_TRUE(stdfs::equivalent(*host, ProgramsFolderNear(own)));

    // SetPaths then treats the default exactly as it would a stored value, and AppPath reports the
    // same folder.
    SetPaths(state().paths);
    EXPECT_EQ(state().paths.converterProgram, folder + "\\Pictavo.exe");
    EXPECT_EQ(state().paths.helpFolder, folder);
    EXPECT_EQ(AppPath(), folder);
}

// Each case builds a fresh tree. The converter may be beside the code, or in a bin folder one
// level up (build/lib) or two levels up (usr/lib/x86_64-linux-gnu). With no converter anywhere,
// the code's own folder is the answer.
TEST_F(PathsTest, TheProgramsFolderIsWhereTheConverterIs) {
    struct Case {
        const char* code;       // the folder of the add-in's code
        const char* converter;  // where pictavo is, or nullptr
        const char* expected;
    };
    const Case cases[] = {
        {"build/lib", "build/bin", "build/bin"},
        {"usr/lib/x86_64-linux-gnu", "usr/bin", "usr/bin"},
        {"opt/lanterra", "opt/lanterra", "opt/lanterra"},
        {"usr/lib", nullptr, "usr/lib"},
    };
    for (const auto& c : cases) {
        const stdfs::path tree = rootPath() / "tree" / c.code;
        // Clearing the whole tree first keeps a pictavo file left by an earlier case from being
        // found.
        stdfs::remove_all(rootPath() / "tree");
        stdfs::create_directories(tree);
        if (c.converter) put(rootPath() / "tree" / c.converter / "pictavo", "program");
        // The result is compared as an exact path, so ProgramsFolderNear must return a normalized
        // path and not one still holding "..".
        EXPECT_EQ(ProgramsFolderNear(tree), (rootPath() / "tree" / c.expected).lexically_normal())
            << c.code;
    }
}

TEST_F(PathsTest, AHostAppPathIsTakenInItsDriveForm) {
    clsRegEdit machine;
    machine.RegKey = HKEY_LOCAL_MACHINE;
    machine.SubKey = std::string(kVistrelKey);
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin", "C:\\usr\\bin"},
        {"/usr/bin/", "C:\\usr\\bin"},
        {"D:\\Lanterra\\", "D:\\Lanterra"},
    };
    for (const auto& [stored, expected] : cases) {
        ASSERT_TRUE(machine.SetString("AppPath", stored));
        EXPECT_EQ(AppPath(), expected) << stored;
    }
    ASSERT_TRUE(machine.SetString("AppPath", "/usr/bin"));
    SetPaths(state().paths);
    EXPECT_EQ(state().paths.converterProgram, "C:\\usr\\bin\\Pictavo.exe");
}

TEST_F(PathsTest, InstalledTheHelpIsInTheDataFolderBesideThePrograms) {
    clsRegEdit machine;
    machine.RegKey = HKEY_LOCAL_MACHINE;
    machine.SubKey = std::string(kVistrelKey);
    const stdfs::path prefix = rootPath() / "prefix";
    put(prefix / "bin" / "pictavo", "program");
    put(prefix / "share" / "lanterra" / "PictavoaHelpE.chm", "help");
    ASSERT_TRUE(machine.SetString("AppPath", (prefix / "bin").string()));
    SetPaths(state().paths);
    const auto help = lanterra::fs::fileSystem().toHost(state().paths.helpFolder);
    ASSERT_TRUE(help.has_value()) << state().paths.helpFolder;
    EXPECT_TRUE(stdfs::equivalent(*help, prefix / "share" / "lanterra"))
        << state().paths.helpFolder;
}

}  // namespace
}  // namespace lanterra::vistrel
