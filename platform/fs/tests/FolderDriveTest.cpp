/*
 * Checks that a FolderDrive lets one drive letter stand for a folder on another drive, working
 * through the host port it wraps. SetUp puts one image under E:\cards\one\DEMO and lends letter z
 * to that folder. The tests check that paths translate both ways, that reads, writes and temp
 * names work through the letter, and that faults set on a FaultyFileSystem underneath also surface
 * through the letter.
 */
#include "platform/fs/FaultyFileSystem.h"
#include "platform/fs/FolderDrive.h"
#include "platform/fs/tests/SandboxFixture.h"

namespace lanterra::fs {
namespace {

namespace stdfs = std::filesystem;
using testing::SandboxTest;

class FolderDriveTest : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        put(drive() / "cards" / "one" / "DEMO" / "a.jpg", "jpeg");
        host_ = makeHostFileSystem();
        // The letter is given in lower case and the folder with a trailing backslash; the second
        // test uses 'Z' and no backslash, so both forms are accepted.
        z_ = std::make_shared<FolderDrive>(host_, 'z', "E:\\cards\\one\\");
    }
    std::shared_ptr<FileSystem> host_;
    std::shared_ptr<FolderDrive> z_;
};

TEST_F(FolderDriveTest, TheLetterStandsForTheFolderBothWays) {
    EXPECT_EQ(z_->toHost("Z:\\demo\\A.JPG"), drive() / "cards" / "one" / "DEMO" / "a.jpg");
    EXPECT_EQ(z_->toWindows(drive() / "cards" / "one" / "DEMO"), "Z:\\DEMO");
    EXPECT_EQ(z_->toWindows(drive() / "cards" / "one"), "Z:\\");
    // oneness starts with the same characters as one but is a different folder, so it keeps its E:
    // form instead of becoming Z:ness.
    EXPECT_EQ(z_->toWindows(drive() / "cards" / "oneness"), "E:\\cards\\oneness");
    EXPECT_TRUE(z_->folderExists("Z:\\"));
    EXPECT_EQ(z_->drives().back(), "Z:");

    auto reader = z_->openRead("Z:\\DEMO\\a.jpg");
    ASSERT_TRUE(reader);
    char bytes[8] = {};
    EXPECT_EQ(reader->read(bytes, sizeof bytes), 4u);
    EXPECT_TRUE(z_->writeFile("Z:\\DEMO\\b.jpg", "more", false));
    EXPECT_EQ(get(drive() / "cards" / "one" / "DEMO" / "b.jpg"), "more");
    std::string temp;
    ASSERT_NE(z_->tempFileName("Z:\\DEMO", "PVT", 0, temp), 0u);
    EXPECT_EQ(temp.substr(0, 8), "Z:\\DEMO\\");
}

// Faults set on the port underneath reach the borrowed letter too.
TEST_F(FolderDriveTest, FaultsUnderneathReachTheLetter) {
    auto faulty = std::make_shared<FaultyFileSystem>(host_);
    FolderDrive z(faulty, 'Z', "E:\\cards\\one");
    // The budget is set on E:, the drive under Z:, and the four-byte write through Z: is expected
    // to fail and leave no file.
    faulty->setCardBudget('E', 3);
    EXPECT_FALSE(z.writeFile("Z:\\big.jpg", "four", false));
    EXPECT_FALSE(stdfs::exists(drive() / "cards" / "one" / "big.jpg"));
    faulty->failReadsMatching("a.jpg");
    EXPECT_FALSE(z.openRead("Z:\\DEMO\\a.jpg"));
}

}  // namespace
}  // namespace lanterra::fs
