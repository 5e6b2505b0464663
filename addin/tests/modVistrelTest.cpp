// Program paths.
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

TEST_F(PathsTest, EmptyAppPathStandsForTheFolderOfTheAddinsCode) {
    // Linked statically here, the add-in's code lives in the test program.
    const std::string folder = DefaultAppPath();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '\\');
    const auto host = lanterra::fs::fileSystem().toHost(folder);
    ASSERT_TRUE(host.has_value());
    EXPECT_TRUE(stdfs::equivalent(*host, stdfs::read_symlink("/proc/self/exe").parent_path()));

    SetPaths();
    EXPECT_EQ(paths().converterProgram, folder + "\\Pictavo.exe");
    EXPECT_EQ(paths().helpFolder, folder);
    EXPECT_EQ(AppPath(), folder);
}

}  // namespace
}  // namespace lanterra::vistrel
