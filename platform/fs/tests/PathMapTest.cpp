/*
 * Checks how the host file system turns Windows paths into host paths and back. Each drive letter
 * is a folder under the sandbox's drives folder, matched without regard to case. An existing file
 * or folder is found whatever case the Windows path uses, while missing components keep the
 * spelling given. C: means the host root unless a drives folder named c exists. The reverse
 * mapping picks the longest drive folder that contains a host path and falls back to C: for
 * anything outside them.
 */
#include <unistd.h>

#include "platform/fs/FileSystem.h"
#include "platform/fs/tests/SandboxFixture.h"

namespace lanterra::fs {
namespace {

namespace stdfs = std::filesystem;
using testing::SandboxTest;

// Every test starts with two images on drive E:, one under a lower-case folder and one under a
// mixed-case folder, so that lookups have a stored spelling to find.
class PathMapTest : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        put(drive() / "demo" / "demo0001.jpg", "jpeg");
        put(drive() / "Demo2" / "Table0001.JPG", "jpeg");
        host_ = makeHostFileSystem();
    }
    std::shared_ptr<FileSystem> host_;
};

struct ToHostCase {
    const char* windows;
    const char* hostBelowDriveE;  // expected path relative to drives/e
};

TEST_F(PathMapTest, ToHostResolvesCaseSeparatorsAndDots) {
    const ToHostCase cases[] = {
        {"E:\\DEMO\\DEMO0001.JPG", "demo/demo0001.jpg"},
        {"e:\\demo\\demo0001.jpg", "demo/demo0001.jpg"},
        {"E:/Demo/Demo0001.Jpg", "demo/demo0001.jpg"},
        {"E:\\DEMO2\\TABLE0001.jpg", "Demo2/Table0001.JPG"},
        // Missing components keep the spelling given, below an existing folder too.
        {"E:\\DEMO\\NEW.JPG", "demo/NEW.JPG"},
        {"E:\\NoSuch\\Deeper\\X.txt", "NoSuch/Deeper/X.txt"},
        // Dots are applied to the text; ".." stops at the drive root.
        {"E:\\DEMO\\.\\..\\DEMO\\DEMO0001.JPG", "demo/demo0001.jpg"},
        {"E:\\..\\..\\..\\etc\\passwd", "etc/passwd"},
        {"E:\\DEMO\\..\\..\\DEMO", "demo"},
        {"E:..\\demo", "demo"},
        {"E:\\\\DEMO\\\\", "demo"},
        {"E:\\", ""},
        {"E:", ""},
    };
    for (const auto& c : cases) {
        auto host = host_->toHost(c.windows);
        ASSERT_TRUE(host) << c.windows;
        // An empty expectation means the drive root itself. Appending an empty string would leave
        // a trailing separator, and std::filesystem::path compares that as a different path.
        const stdfs::path expected = *c.hostBelowDriveE ? drive() / c.hostBelowDriveE : drive();
        EXPECT_EQ(*host, expected) << c.windows;
    }
}

TEST_F(PathMapTest, ToHostRejectsUnknownDrivesAndRelativePaths) {
    // Each must fail: an unlisted drive letter, a path without a drive, a rooted path with no
    // drive, the empty string, a digit in place of a letter and a bare colon.
    for (const char* path : {"F:\\DEMO", "DEMO\\X.JPG", "\\DEMO", "", "1:\\x", ":"}) {
        EXPECT_FALSE(host_->toHost(path)) << path;
    }
}

TEST_F(PathMapTest, DriveLettersFollowTheDrivesFolder) {
    EXPECT_EQ(host_->drives(), (std::vector<std::string>{"C:", "E:"}));
    EXPECT_EQ(*host_->toHost("C:\\opt\\x"), stdfs::path("/opt/x"));

    stdfs::create_directories(root_ / "drives" / "G");  // the letter's case does not matter
    // A second folder for C in lower case, a name longer than one letter and a plain file named
    // like a letter test which entries count as drives.
    stdfs::create_directories(root_ / "drives" / "c");
    stdfs::create_directories(root_ / "drives" / "notadrive");
    put(root_ / "drives" / "h", "a file is no drive");
    // C: is listed once even with drives/c present, and neither notadrive nor the file h adds a
    // letter.
    EXPECT_EQ(host_->drives(), (std::vector<std::string>{"C:", "E:", "G:"}));
    EXPECT_EQ(*host_->toHost("g:\\x"), root_ / "drives" / "G" / "x");
    // Once drives/c exists, C: leads into it instead of the host root.
    EXPECT_EQ(*host_->toHost("C:\\x"), root_ / "drives" / "c" / "x");
    EXPECT_FALSE(host_->toHost("H:\\x"));
}

TEST_F(PathMapTest, SymlinkedDriveMapsBothWays) {
    const stdfs::path card = root_ / "card";
    put(card / "DCIM" / "Photo.jpg", "p");
    // Drive F: exists only as a link to a folder outside the drives folder.
    stdfs::create_directory_symlink(card, root_ / "drives" / "f");

    auto host = host_->toHost("F:\\dcim\\PHOTO.JPG");
    ASSERT_TRUE(host);
    EXPECT_EQ(*host, root_ / "drives" / "f" / "DCIM" / "Photo.jpg");
    // Through the link's target as well as through the link itself.
    EXPECT_EQ(host_->toWindows(card / "DCIM" / "Photo.jpg"), "F:\\DCIM\\Photo.jpg");
    EXPECT_EQ(host_->toWindows(*host), "F:\\DCIM\\Photo.jpg");
}

TEST_F(PathMapTest, ToWindowsIsTheInverseForExistingFiles) {
    for (const char* windows :
         {"E:\\demo\\demo0001.jpg", "E:\\Demo2\\Table0001.JPG", "E:\\demo", "E:\\"}) {
        auto host = host_->toHost(windows);
        ASSERT_TRUE(host);
        EXPECT_EQ(host_->toWindows(*host), windows);
    }
}

// Host paths outside every drive folder map to C:, with dots resolved and a trailing separator
// kept.
TEST_F(PathMapTest, ToWindowsOutsideEveryDriveFolderIsDriveC) {
    EXPECT_EQ(host_->toWindows("/opt/lanterra/bin/"), "C:\\opt\\lanterra\\bin\\");
    EXPECT_EQ(host_->toWindows("/opt/lanterra/../x"), "C:\\opt\\x");
    EXPECT_EQ(host_->toWindows("/"), "C:\\");
    // The longest drive folder wins over "/" for C:.
    EXPECT_EQ(host_->toWindows(drive() / "demo" / "new.jpg"), "E:\\demo\\new.jpg");
}

TEST_F(PathMapTest, EscapingTheDriveIsImpossible) {
    // The secret lies two levels above drive E:, which is where the dots in the following paths
    // would reach if they were not stopped at the drive root.
    put(root_ / "secret.txt", "do not touch");
    EXPECT_FALSE(host_->fileExists("E:\\..\\..\\secret.txt"));
    EXPECT_FALSE(host_->deleteFile("E:\\..\\..\\secret.txt"));
    EXPECT_FALSE(host_->removeFolder("E:\\..\\"));  // the drive root itself
    // Deleting the drive root by its own name fails too, and the checks after it confirm that
    // nothing outside the drive and not the drive itself was removed.
    EXPECT_FALSE(host_->deleteFile("E:\\"));
    EXPECT_TRUE(stdfs::exists(root_ / "secret.txt"));
    EXPECT_TRUE(stdfs::exists(drive()));
}

TEST(PathMapWithoutRoot, DriveCIsTheHostRoot) {
    ::unsetenv("LANTERRA_ROOT");
    // Without LANTERRA_ROOT the drive list still begins with C:, which then maps straight onto the
    // host's root.
    auto host = makeHostFileSystem();
    auto drives = host->drives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front(), "C:");
    EXPECT_EQ(*host->toHost("C:\\tmp"), stdfs::path("/tmp"));
    EXPECT_EQ(host->toWindows("/tmp"), "C:\\tmp");
}

}  // namespace
}  // namespace lanterra::fs
