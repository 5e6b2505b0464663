/*
 * Tests FaultyFileSystem wrapped around the host file system in a sandbox, where drive E holds a
 * 1000-byte photo.jpg and index.idx and drive F starts empty. The tests cover card budgets,
 * read-only drives, failing the nth copy and copies, reads or writes matching a pattern, use as
 * the process-wide port, and readers that fail past a byte count.
 */
#include "platform/fs/FaultyFileSystem.h"
#include "platform/fs/tests/SandboxFixture.h"

namespace lanterra::fs {
namespace {

namespace stdfs = std::filesystem;
using testing::SandboxTest;

class FaultyFsTest : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        stdfs::create_directories(drive('f'));
        faulty_ = std::make_shared<FaultyFileSystem>(makeHostFileSystem());
        put(drive() / "photo.jpg", std::string(1000, 'p'));
        put(drive() / "index.idx", "idx");
    }
    std::shared_ptr<FaultyFileSystem> faulty_;
};

// Budget 1500: the first 1000-byte copy leaves 500, so a second copy, a 501-byte write and a
// 1000-byte move are all refused, leaving neither a partial file nor a moved source.
TEST_F(FaultyFsTest, FullCardRefusesWhatDoesNotFit) {
    faulty_->setCardBudget('f', 1500);
    EXPECT_EQ(faulty_->freeSpace("F:\\"), 1500u);

    EXPECT_TRUE(faulty_->copyFile("E:\\photo.jpg", "F:\\1.jpg", false));
    EXPECT_EQ(faulty_->cardBudget('F'), 500u);
    EXPECT_FALSE(faulty_->copyFile("E:\\photo.jpg", "F:\\2.jpg", false));
    EXPECT_FALSE(stdfs::exists(drive('f') / "2.jpg"));
    EXPECT_FALSE(faulty_->writeFile("F:\\big", std::string(501, 'x'), false));
    EXPECT_FALSE(faulty_->moveFile("E:\\photo.jpg", "F:\\moved.jpg"));
    EXPECT_TRUE(stdfs::exists(drive() / "photo.jpg"));
    // freeSpace reports the budget left for any path on the drive.
    EXPECT_EQ(faulty_->freeSpace("F:\\x"), 500u);

    // What fits still goes; replacing counts only the growth; deleting gives space back.
    EXPECT_TRUE(faulty_->writeFile("F:\\small", std::string(400, 'x'), false));
    // Replacing the 400-byte file with 450 bytes costs only the 50-byte growth, leaving 50.
    EXPECT_TRUE(faulty_->writeFile("F:\\small", std::string(450, 'x'), false));
    EXPECT_EQ(faulty_->cardBudget('F'), 50u);
    EXPECT_FALSE(faulty_->writeFile("F:\\small", std::string(51, 'x'), true));
    // Deleting the 1000-byte 1.jpg gives 50 + 1000 = 1050; moving the photo in costs 1000 again,
    // back to 50.
    EXPECT_TRUE(faulty_->deleteFile("F:\\1.jpg"));
    EXPECT_EQ(faulty_->cardBudget('F'), 1050u);
    EXPECT_TRUE(faulty_->moveFile("E:\\photo.jpg", "F:\\moved.jpg"));
    EXPECT_EQ(faulty_->cardBudget('F'), 50u);

    // Other drives are not limited.
    EXPECT_TRUE(faulty_->writeFile("E:\\big", std::string(5000, 'x'), false));
}

// With F read-only, every changing call fails, tempFileName returns 0 and writable is false, while
// E stays writable.
TEST_F(FaultyFsTest, ReadOnlyDriveRefusesEveryChange) {
    put(drive('f') / "old.txt", "old");
    stdfs::create_directories(drive('f') / "empty");
    faulty_->setReadOnlyDrive('F', true);

    EXPECT_FALSE(faulty_->writeFile("F:\\new.txt", "x", false));
    EXPECT_FALSE(faulty_->writeFile("F:\\old.txt", "x", true));
    EXPECT_FALSE(faulty_->copyFile("E:\\photo.jpg", "F:\\photo.jpg", false));
    EXPECT_FALSE(faulty_->moveFile("E:\\photo.jpg", "F:\\photo.jpg"));
    EXPECT_FALSE(faulty_->moveFile("F:\\old.txt", "E:\\old.txt"));
    EXPECT_FALSE(faulty_->moveFile("F:\\old.txt", "F:\\renamed.txt"));
    EXPECT_FALSE(faulty_->deleteFile("F:\\old.txt"));
    EXPECT_FALSE(faulty_->setReadOnly("F:\\old.txt", true));
    EXPECT_FALSE(faulty_->createFolder("F:\\demo"));
    EXPECT_FALSE(faulty_->removeFolder("F:\\empty"));
    std::string name;
    EXPECT_EQ(faulty_->tempFileName("F:\\", "lt", 0, name), 0u);
    EXPECT_FALSE(faulty_->writable("F:\\"));
    EXPECT_TRUE(faulty_->writable("E:\\"));

    // Reading from it still works, so does copying off it.
    EXPECT_EQ(faulty_->readFile("F:\\old.txt"), "old");
    // The listing holds old.txt and the folder empty.
    EXPECT_EQ(faulty_->list("F:\\*.*").size(), 2u);
    EXPECT_TRUE(faulty_->copyFile("F:\\old.txt", "E:\\old.txt", false));
    // Copying off the drive leaves its file as it was.
    EXPECT_EQ(get(drive('f') / "old.txt"), "old");

    faulty_->setReadOnlyDrive('F', false);
    EXPECT_TRUE(faulty_->deleteFile("F:\\old.txt"));
}

// Copies are counted from one, so only the second fails, leaves no file, and still counts among
// the three seen.
TEST_F(FaultyFsTest, NthCopyAndMatchingCopiesFail) {
    faulty_->failNthCopy(2);
    EXPECT_TRUE(faulty_->copyFile("E:\\photo.jpg", "E:\\c1.jpg", false));
    EXPECT_FALSE(faulty_->copyFile("E:\\photo.jpg", "E:\\c2.jpg", false));
    EXPECT_TRUE(faulty_->copyFile("E:\\photo.jpg", "E:\\c3.jpg", false));
    EXPECT_FALSE(stdfs::exists(drive() / "c2.jpg"));
    EXPECT_EQ(faulty_->copiesSeen(), 3);

    // The pattern is compared without regard to case and hits a copy whether the source name or
    // the destination name matches.
    faulty_->failCopiesMatching("*.IDX");
    EXPECT_FALSE(faulty_->copyFile("E:\\index.idx", "F:\\index.idx", false));
    EXPECT_FALSE(faulty_->copyFile("E:\\photo.jpg", "F:\\photo.idx", false));
    EXPECT_TRUE(faulty_->copyFile("E:\\photo.jpg", "F:\\photo.jpg", false));

    // A full-path pattern hits the same destination even when it is spelled "f:/demo/photo.jpg";
    // the demo folder is made so that path exists.
    faulty_->failCopiesMatching("F:\\DEMO\\*");
    EXPECT_TRUE(stdfs::create_directory(drive('f') / "demo"));
    EXPECT_FALSE(faulty_->copyFile("E:\\photo.jpg", "f:/demo/photo.jpg", false));
    EXPECT_TRUE(faulty_->copyFile("E:\\photo.jpg", "F:\\other.jpg", false));

    // clearFaults drops every pattern, so the copy into F:\demo goes through.
    faulty_->clearFaults();
    EXPECT_TRUE(faulty_->copyFile("E:\\index.idx", "F:\\demo\\index.idx", false));
}

TEST_F(FaultyFsTest, UnreadableFilesCannotBeReadOrCopied) {
    // A failing read pattern stops readFile and also a copy or move from that file, leaving the
    // file in place; other files read as before.
    faulty_->failReadsMatching("*.idx");
    EXPECT_FALSE(faulty_->readFile("E:\\INDEX.IDX"));
    EXPECT_FALSE(faulty_->copyFile("E:\\index.idx", "E:\\copy.idx", false));
    EXPECT_FALSE(faulty_->moveFile("E:\\index.idx", "F:\\index.idx"));
    EXPECT_TRUE(stdfs::exists(drive() / "index.idx"));
    // Still listed and still there: only its contents are out of reach.
    EXPECT_TRUE(faulty_->fileExists("E:\\index.idx"));
    EXPECT_EQ(faulty_->readFile("E:\\photo.jpg")->size(), 1000u);
}

TEST_F(FaultyFsTest, MatchingWritesFailAndLeaveTheFile) {
    put(drive() / "table2.jpg", "old page");
    // The pattern fails the write with either flag and keeps the old contents; other names still
    // write.
    faulty_->failWritesMatching("TABLE2.JPG");
    EXPECT_FALSE(faulty_->writeFile("E:\\table2.jpg", "new page", false));
    EXPECT_FALSE(faulty_->writeFile("E:\\table2.jpg", "more", true));
    EXPECT_EQ(get(drive() / "table2.jpg"), "old page");
    EXPECT_TRUE(faulty_->writeFile("E:\\table1.jpg", "page", false));
    faulty_->clearFaults();
    EXPECT_TRUE(faulty_->writeFile("E:\\table2.jpg", "new page", false));
}

// setFileSystem returns the port it replaced, and restoring it lets the same delete go through.
TEST_F(FaultyFsTest, ServesAsTheProcessWidePort) {
    faulty_->setReadOnlyDrive('E', true);
    auto previous = setFileSystem(faulty_);
    EXPECT_FALSE(fileSystem().deleteFile("E:\\photo.jpg"));
    setFileSystem(previous);
    EXPECT_TRUE(fileSystem().deleteFile("E:\\photo.jpg"));
}

// Readable 0 refuses openRead; 100 allows one 100-byte read; 350 allows three, the fourth reaching
// past 350 fails; readFile of all 1000 bytes fails each time.
TEST_F(FaultyFsTest, ReaderFailsPastTheReadableBytes) {
    struct Case {
        uint64_t readable;
        bool opens;
        int goodReads;  // 100-byte reads that succeed before the first failure
    };
    for (const Case& c : {Case{0, false, 0}, Case{100, true, 1}, Case{350, true, 3}}) {
        SCOPED_TRACE(c.readable);
        faulty_->failReadsMatching("*.JPG", c.readable);
        auto reader = faulty_->openRead("E:\\photo.jpg");
        ASSERT_EQ(bool(reader), c.opens);
        EXPECT_FALSE(faulty_->readFile("E:\\photo.jpg"));
        EXPECT_TRUE(faulty_->openRead("E:\\index.idx"));  // other files read on
        if (!reader) continue;
        char piece[100];
        for (int i = 0; i < c.goodReads; ++i) EXPECT_EQ(reader->read(piece, sizeof piece), 100u);
        EXPECT_FALSE(reader->read(piece, sizeof piece));
        // Going back to what could be read reads again.
        ASSERT_TRUE(reader->seek(0));
        EXPECT_EQ(reader->read(piece, sizeof piece), 100u);
    }
    faulty_->clearFaults();
    EXPECT_TRUE(faulty_->readFile("E:\\photo.jpg"));
}

}  // namespace
}  // namespace lanterra::fs
