// Program paths and the temporary work folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "addin/clsRegEdit.h"
#include "addin/modVistrel.h"
#include "addin/tests/AddinSandbox.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::vistrel {
namespace {

namespace stdfs = std::filesystem;

class PathsTest : public testing::AddinSandbox {};

// The value sits in the machine hive, and SetPaths joins each program name to it with a backslash.
TEST_F(PathsTest, StoredAppPathNamesTheProgramsAndTheHelpFolder) {
    clsRegEdit machine;
    machine.RegKey = HKEY_LOCAL_MACHINE;
    machine.SubKey = std::string(kVistrelKey);
    ASSERT_TRUE(machine.SetString("AppPath", "D:\\Lanterra"));
    SetPaths();
    EXPECT_EQ(paths().converterProgram, "D:\\Lanterra\\Pictavo.exe");
    EXPECT_EQ(paths().helpFolder, "D:\\Lanterra");
    EXPECT_EQ(paths().utilityProgram, "D:\\Lanterra\\GlimmoraLite2.exe");
}

// The default is given in drive form with no trailing backslash, and it maps back to the same host
// folder that ProgramsFolderNear picks for this executable's folder.
TEST_F(PathsTest, EmptyAppPathStandsForTheProgramsFolderNearTheAddinsCode) {
    // Linked statically here, the add-in's code lives in the test program, in
    // tests/ beside the build's bin/ that holds the converter.
    const std::string folder = DefaultAppPath();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '\\');
    const auto host = lanterra::fs::fileSystem().toHost(folder);
    ASSERT_TRUE(host.has_value());
    const auto own = stdfs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_TRUE(stdfs::equivalent(*host, ProgramsFolderNear(own)));

    SetPaths();
    EXPECT_EQ(paths().converterProgram, folder + "\\Pictavo.exe");
    EXPECT_EQ(paths().helpFolder, folder);
    EXPECT_EQ(AppPath(), folder);
}

// Each case puts the converter as a sibling bin folder, in the code folder itself, or nowhere;
// with no converter found, the code folder is returned.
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
        // The whole tree is cleared first, so a converter from an earlier case cannot be found by
        // a later one.
        stdfs::remove_all(rootPath() / "tree");
        stdfs::create_directories(tree);
        if (c.converter) put(rootPath() / "tree" / c.converter / "pictavo", "program");
        EXPECT_EQ(ProgramsFolderNear(tree), (rootPath() / "tree" / c.expected).lexically_normal())
            << c.code;
    }
}

// A host path with a leading slash comes back on drive C, and a trailing separator is dropped in
// either form.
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
    SetPaths();
    EXPECT_EQ(paths().converterProgram, "C:\\usr\\bin\\Pictavo.exe");
}

class WorkFolderTest : public testing::AddinSandbox {
  protected:
    stdfs::path hostTemp() const { return rootPath() / "temp"; }
    stdfs::path hostWork() const { return hostTemp() / "Vistrel"; }
    // The drive-form temporary path ends in a separator: the tests append "Vistrel" to it directly
    // and pop its last character.
    static std::string windowsTemp() { return lanterra::fs::fileSystem().tempPath(); }
};

TEST_F(WorkFolderTest, CreatedInTheTemporaryFolder) {
    CreateWorkFolder();
    EXPECT_TRUE(workFolder().ready);
    EXPECT_EQ(workFolder().folder, windowsTemp() + "Vistrel");
    EXPECT_TRUE(stdfs::is_directory(hostWork()));
}

TEST_F(WorkFolderTest, AnExistingFolderIsUsedAsItIs) {
    put(hostWork() / "PV0001.bmp", "bmp");
    CreateWorkFolder();
    EXPECT_TRUE(workFolder().ready);
    EXPECT_TRUE(stdfs::exists(hostWork() / "PV0001.bmp"));
}

// Once ready is set, CreateWorkFolder returns early and leaves even a changed folder as it is.
TEST_F(WorkFolderTest, WhenReadyNothingIsDoneAgain) {
    CreateWorkFolder();
    workFolder().folder = "X:\\elsewhere";
    CreateWorkFolder();
    EXPECT_EQ(workFolder().folder, "X:\\elsewhere");
}

// If the folder can't be made, the folder becomes the temporary folder without its separator, and
// ready stays false.
TEST_F(WorkFolderTest, FallsBackToTheTemporaryFolderItself) {
    // A file of the folder's name blocks it.
    put(hostWork(), "not a folder");
    CreateWorkFolder();
    EXPECT_FALSE(workFolder().ready);
    std::string temp = windowsTemp();
    temp.pop_back();
    EXPECT_EQ(workFolder().folder, temp);
}

// Only files named PV plus digits with a .bmp extension, in any case, and .dat files are deleted.
// The folder itself goes only when nothing else is left in it.
TEST_F(WorkFolderTest, RemoveDeletesSlideImagesAndDataThenTheFolder) {
    CreateWorkFolder();
    for (const char* name : {"PV0001.bmp", "pv0002.BMP", "other.bmp", "look.dat"})
        put(hostWork() / name, "x");
    put(hostWork() / "keep.txt", "x");
    RemoveWorkFolder();
    EXPECT_FALSE(workFolder().ready);
    EXPECT_FALSE(stdfs::exists(hostWork() / "PV0001.bmp"));
    EXPECT_FALSE(stdfs::exists(hostWork() / "pv0002.BMP"));
    EXPECT_FALSE(stdfs::exists(hostWork() / "look.dat"));
    // What the add-in did not make stays, and so does the folder.
    EXPECT_TRUE(stdfs::exists(hostWork() / "other.bmp"));
    EXPECT_TRUE(stdfs::exists(hostWork() / "keep.txt"));

    stdfs::remove(hostWork() / "other.bmp");
    stdfs::remove(hostWork() / "keep.txt");
    CreateWorkFolder();
    put(hostWork() / "PV0003.bmp", "x");
    RemoveWorkFolder();
    EXPECT_FALSE(stdfs::exists(hostWork()));
    // A fresh folder for the next show.
    CreateWorkFolder();
    EXPECT_TRUE(workFolder().ready);
    EXPECT_TRUE(stdfs::is_directory(hostWork()));
}

// In the fallback the slide images are still deleted, but other data and the temporary folder
// itself stay.
TEST_F(WorkFolderTest, RemoveInTheFallbackKeepsTheTemporaryFolderAndItsData) {
    put(hostWork(), "not a folder");
    CreateWorkFolder();
    put(hostTemp() / "PV0001.bmp", "x");
    put(hostTemp() / "other.dat", "x");
    RemoveWorkFolder();
    EXPECT_FALSE(stdfs::exists(hostTemp() / "PV0001.bmp"));
    EXPECT_TRUE(stdfs::exists(hostTemp() / "other.dat"));
    EXPECT_TRUE(stdfs::is_directory(hostTemp()));
}

// With ready unset, RemoveWorkFolder touches nothing in the temporary folder.
TEST_F(WorkFolderTest, RemoveBeforeCreateDoesNothing) {
    put(hostTemp() / "PV0001.bmp", "x");
    RemoveWorkFolder();
    EXPECT_TRUE(stdfs::exists(hostTemp() / "PV0001.bmp"));
    EXPECT_FALSE(workFolder().ready);
}

}  // namespace
}  // namespace lanterra::vistrel
