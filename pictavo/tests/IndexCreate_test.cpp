/*
 * Tests index creation end to end in the sandbox: the card layout it writes (index file, _master,
 * pointer file, numbered images, table pages and multi file), where thumbnails sit in the page
 * grid, overwrite answers, read-only files, and deletion undoing creation. The IndexCreateFaults
 * fixture routes file access through a failing file system. With it the tests check that a failed
 * run puts the card back byte for byte, returns converted images to the work folder, and reports
 * any file it could not restore. Helpers build solid-colour sources in the work folder and compare
 * pixels with a tolerance.
 */
#include "pictavo/IndexCreate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "imaging/Image.h"
#include "pictavo/IndexDelete.h"
#include "pictavo/IniFile.h"
#include "pictavo/tests/IndexSandbox.h"
#include "pictavo/tests/RecordingFileSystem.h"
#include "platform/fs/FaultyFileSystem.h"

namespace lanterra::pictavo {
namespace {

namespace img = lanterra::imaging;
using testing::IndexSandbox;

// A distinct colour per item index, so each thumbnail can be told apart on a page.
img::Bgr colourOf(int i) {
    return {static_cast<uint8_t>(40 + 12 * i), static_cast<uint8_t>(200 - 9 * i),
            static_cast<uint8_t>((i % 2) ? 230 : 20)};
}

// JPEG is lossy, so colours are compared channel by channel within a tolerance rather than
// exactly.
bool near(img::Bgr a, img::Bgr b, int tolerance = 24) {
    return std::abs(a.b - b.b) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.r - b.r) <= tolerance;
}

class IndexCreateTest : public IndexSandbox {
  protected:
    void SetUp() override {
        IndexSandbox::SetUp();
        settings().tableMultiFileMake = 1;
    }

    // n converted images of one colour each in the work folder, as the item list.
    void convert(int n, int width = 1024, int height = 768) {
        auto& items = indexItems();
        // Resetting first drops the items and flags of an earlier run before the new list is
        // sized.
        ResetIndexItems();
        items.resize(n);
        for (int i = 0; i < n; ++i) {
            img::Image image;
            image.CreateBitmap(width, height, 24, colourOf(i));
            char name[32];
            std::snprintf(name, sizeof name, "~PVT%04d.JPG", i + 1);
            ASSERT_EQ(image.Save(runFolder() / name, img::kFormatJpeg, 24, 10), img::kOk);
            items.sources[static_cast<size_t>(i)] = windows(runFolder()) + "\\" + name;
        }
    }
    img::Image load(const std::filesystem::path& file) {
        img::Image image;
        // EXPECT rather than ASSERT, because this helper returns a value; a failed load still
        // yields an image object for the caller.
        EXPECT_EQ(image.Load(file), img::kOk) << file;
        return image;
    }
    std::string expectedIndex(int n) {
        // The header, then the multi file's line marked "#@", then one line per image.
        std::string text = "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n#@\\demo\\multi\\multi.jpg\r\n";
        // Item i is on table page i / 16 + 1 at cell i % 16. For example, item 16 gives
        // demo0017.jpg on table2.jpg at cell 0. The last field is -1 here; with autoTimer at 10 it
        // reads 10, as a later test shows.
        for (int i = 0; i < n; ++i) {
            char line[96];
            std::snprintf(line, sizeof line,
                          "e:\\demo\\demo%04d.jpg,\\demo\\table\\table%d.jpg,%d,,,,,,,,-1\r\n",
                          i + 1, i / 16 + 1, i % 16);
            text += line;
        }
        return text;
    }
};

TEST_F(IndexCreateTest, SeventeenImagesMakeTheWholeLayoutAndDeletionUndoesIt) {
    // A user file that must survive both creation and deletion.
    put(card() / "keep.txt", "the user's");
    const auto before = filesUnder(card());
    convert(17);
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));

    EXPECT_EQ(get(card() / "demo.idx"), expectedIndex(17));
    EXPECT_EQ(get(card() / "_master"), "demo.idx\r\n");
    // The pointer file on the card is a byte copy of the program's frame file.
    EXPECT_EQ(get(card() / "frame"), get(root_ / "program" / "Panoset" / "frame"));
    EXPECT_TRUE(std::filesystem::exists(card() / "demo" / "demo0017.jpg"));
    EXPECT_FALSE(std::filesystem::exists(runFolder() / "~PVT0001.JPG"));  // moved
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"e:\\demo.idx : Index has been created."});

    // Every thumbnail where the grid puts it; the cells after the last stay background.
    const auto background = load(root_ / "program" / "Panoset" / "pvbase.jpv");
    const auto page1 = load(card() / "demo" / "table" / "table1.jpg");
    const auto page2 = load(card() / "demo" / "table" / "table2.jpg");
    ASSERT_EQ(page1.Width(), 640);
    ASSERT_EQ(page1.Height(), 480);
    // Pages are 640 × 480. Cells step 160 across and 120 down from (16, 12), and the probe sits 64
    // and 48 pixels into each cell: cell 5 is probed at (240, 180).
    for (int cell = 0; cell < 16; ++cell) {
        const int x = 16 + 160 * (cell % 4) + 64, y = 12 + 120 * (cell / 4) + 48;
        EXPECT_TRUE(near(page1.bitmap().at(x, y), colourOf(cell))) << "page 1 cell " << cell;
        // Page 2 holds only item 16, in its first cell.
        if (cell == 0)
            EXPECT_TRUE(near(page2.bitmap().at(x, y), colourOf(16)));
        else
            EXPECT_TRUE(near(page2.bitmap().at(x, y), background.bitmap().at(x, y), 8)) << cell;
        // The gap between boxes is never painted.
        EXPECT_TRUE(near(page1.bitmap().at(x - 70, y), background.bitmap().at(x - 70, y), 12));
    }
    const auto multi = load(card() / "demo" / "multi" / "multi.jpg");
    // The probe at (80, 60) on the multi file lands on the first image.
    EXPECT_TRUE(near(multi.bitmap().at(80, 60), colourOf(0)));

    // Deletion must remove everything creation added, leaving the card as listed before.
    ASSERT_TRUE(DeleteIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(filesUnder(card()), before);
}

// The card is synced once, after its last change and before the run says it
// is done (the user may pull it then), not file by file.
TEST_F(IndexCreateTest, OneSyncOfTheCardAfterItsLastChange) {
    auto recording =
        std::make_shared<testing::RecordingFileSystem>(lanterra::fs::makeHostFileSystem());
    convert(3);
    // The recorder is installed after convert(), so only the run's own calls are logged.
    lanterra::fs::setFileSystem(recording);
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    const auto changes = recording->changes();
    ASSERT_GE(changes.size(), 4u);
    // Syncs are deferred from the very first change.
    EXPECT_EQ(changes.front(), "deferSyncs on");
    const auto off = std::find(changes.begin(), changes.end(), "deferSyncs off");
    ASSERT_NE(off, changes.end());
    ASSERT_NE(off + 1, changes.end());
    // The single drive sync comes right after deferral ends.
    EXPECT_EQ(*(off + 1), "syncDrive E:\\");
    EXPECT_EQ(std::count(changes.begin(), changes.end(), "syncDrive E:\\"), 1);
    // What follows the sync is the work folder's own tidying, never the card.
    for (auto later = off + 2; later != changes.end(); ++later)
        EXPECT_EQ(later->find(" E:"), std::string::npos) << *later;
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"e:\\demo.idx : Index has been created."});
}

TEST_F(IndexCreateTest, SmallImageIsCentredInItsBox) {
    convert(1, 640, 480);  // 80 x 60 at 1024 x 768: offset (24, 18)
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    const auto page = load(card() / "demo" / "table" / "table1.jpg");
    const auto background = load(root_ / "program" / "Panoset" / "pvbase.jpv");
    // The image's centre: cell origin (16, 12), plus offset (24, 18), plus half of 80 × 60.
    EXPECT_TRUE(near(page.bitmap().at(16 + 24 + 40, 12 + 18 + 30), colourOf(0)));
    // Just inside the image's top-left corner.
    EXPECT_TRUE(near(page.bitmap().at(16 + 24 + 2, 12 + 18 + 2), colourOf(0)));
    // Four pixels above and to the left of the image, inside its cell, the page stays background.
    EXPECT_TRUE(near(page.bitmap().at(16 + 20, 12 + 14), background.bitmap().at(36, 26), 12));
    // Four pixels past the right and bottom edges, at 16+24+80+4 and 12+18+60+4, the page is also
    // background.
    EXPECT_TRUE(
        near(page.bitmap().at(16 + 24 + 84, 12 + 18 + 64), background.bitmap().at(124, 94), 12));
}

TEST_F(IndexCreateTest, WithoutTableAndMultiOnlyImagesIndexAndList) {
    // With table and multi files off there is no "#@" line and no table fields, and the last field
    // carries the auto timer.
    settings().tableMultiFileMake = 0;
    settings().autoTimer = 10;
    // _VISIBLE is absent from the listing afterward, so the run removes it.
    put(card() / "_VISIBLE", "v");
    convert(2);
    ASSERT_TRUE(CreateIndex("E:\\AB.IDX"));
    EXPECT_EQ(get(card() / "ab.idx"),
              "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n"
              "e:\\ab\\ab0001.jpg,,,,,,,,,,10\r\ne:\\ab\\ab0002.jpg,,,,,,,,,,10\r\n");
    EXPECT_EQ(filesUnder(card()), (std::vector<std::string>{"_master", "ab.idx", "ab/",
                                                            "ab/ab0001.jpg", "ab/ab0002.jpg"}));
}

TEST_F(IndexCreateTest, SecondRunInPlaceMovesNothingAndRedrawsThePages) {
    convert(3);
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    auto& items = indexItems();
    // Pointing the sources at the numbered images already on the card makes the second run an
    // in-place one.
    for (int i = 0; i < 3; ++i)
        items.sources[static_cast<size_t>(i)] = NumberedImageName("E:\\DEMO", "DEMO", i);
    // A missing page is drawn again even though no image moves.
    std::filesystem::remove(card() / "demo" / "table" / "table1.jpg");
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(get(card() / "demo.idx"), expectedIndex(3));
    EXPECT_TRUE(std::filesystem::exists(card() / "demo" / "table" / "table1.jpg"));
    EXPECT_TRUE(std::filesystem::exists(card() / "demo" / "demo0003.jpg"));
    EXPECT_TRUE(events("dialog", "frmIndexOwrite").empty());
}

TEST_F(IndexCreateTest, AutomaticSaveKeepsTheOldImageAndNamesTheNewOneConv) {
    convert(2);
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    const std::string old = get(card() / "demo" / "demo0001.jpg");
    convert(2);
    // One "All" answer covers both namesakes, hence a single dialog.
    answers("Automatically Save All\n");
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(get(card() / "demo" / "demo0001.jpg"), old);
    EXPECT_EQ(get(card() / "demo.idx"),
              "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n#@\\demo\\multi\\multi.jpg\r\n"
              "e:\\demo\\conv0001.jpg,\\demo\\table\\table1.jpg,0,,,,,,,,-1\r\n"
              "e:\\demo\\conv0002.jpg,\\demo\\table\\table1.jpg,1,,,,,,,,-1\r\n");
    EXPECT_EQ(events("dialog", "frmIndexOwrite").size(), 1u);
}

TEST_F(IndexCreateTest, ReadOnlyTablePageStaysAndItsSaveFails) {
    convert(1);
    put(card() / "demo" / "table" / "table1.jpg", "old page");
    makeReadOnly(card() / "demo" / "table" / "table1.jpg");
    // A stale page the run deletes, which must come back after the failure.
    put(card() / "demo" / "table" / "table7.jpg", "stale page");
    EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(get(card() / "demo" / "table" / "table1.jpg"), "old page");
    EXPECT_EQ(messageTexts().back(), "There was an error in saving the table file.");
    // The stale page the run deleted comes back with the rest of the card.
    EXPECT_EQ(get(card() / "demo" / "table" / "table7.jpg"), "stale page");
    EXPECT_FALSE(std::filesystem::exists(card() / "demo.idx"));
}

TEST_F(IndexCreateTest, ReadOnlyIndexFileIsNotReplacedAndNothingMoves) {
    put(card() / "demo.idx", "someone's index");
    makeReadOnly(card() / "demo.idx");
    convert(1);
    EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(get(card() / "demo.idx"), "someone's index");
    // The source is still in the work folder: nothing moved once the index file could not be
    // replaced.
    EXPECT_TRUE(std::filesystem::exists(runFolder() / "~PVT0001.JPG"));
    EXPECT_EQ(messageTexts().back(),
              "There was an error in the file transfer. The free space of the drive might be "
              "insufficient.");
}

class IndexCreateFaults : public IndexCreateTest {
  protected:
    void SetUp() override {
        IndexCreateTest::SetUp();
        faulty_ =
            std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
        // All file access in these tests goes through this failing file system.
        lanterra::fs::setFileSystem(faulty_);
    }
    std::shared_ptr<lanterra::fs::FaultyFileSystem> faulty_;
};

TEST_F(IndexCreateFaults, WriteProtectedCardMovesNothing) {
    convert(2);
    faulty_->setReadOnlyDrive('E', true);
    answers("Ignore\n");  // the free-space question on a card that reports none
    EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(messageTexts().back(),
              "There was an error in the file transfer. The free space of the drive might be "
              "insufficient.");
    EXPECT_TRUE(std::filesystem::exists(runFolder() / "~PVT0001.JPG"));
    // Nothing reached the card.
    EXPECT_TRUE(filesUnder(card()).empty());
}

// A run that fails half way takes back what it did: the card holds what it
// held before (another index, the lists, the user's files, byte for byte), no
// index file of the new name, empty or not, and the converted images are back
// in the work folder.
TEST_F(IndexCreateFaults, AFailedRunLeavesTheCardAsItFoundIt) {
    struct Case {
        const char* name;
        std::function<void(lanterra::fs::FaultyFileSystem&, uint64_t imageSize)> fault;
        const char* lastMessage;  // the last box of the failure
    };
    const char* transfer =
        "There was an error in the file transfer. The free space of the drive might be "
        "insufficient.";
    // Each case breaks one step of the run. The expected last message for the multi file ends with
    // a space.
    const Case cases[] = {
        {"card full after one image",
         [](lanterra::fs::FaultyFileSystem& faulty, uint64_t image) {
             // Room for one image and a half, so the first image fits and the second does not; a
             // 10000-byte image gives a budget of 15000.
             faulty.setCardBudget('E', image + image / 2);
         },
         transfer},
        {"index file not written",
         [](lanterra::fs::FaultyFileSystem& faulty, uint64_t) {
             faulty.failWritesMatching("demo.idx");
         },
         transfer},
        {"pointer file not copied",
         [](lanterra::fs::FaultyFileSystem& faulty, uint64_t) {
             faulty.failCopiesMatching("frame");
         },
         transfer},
        {"second table page not saved",
         [](lanterra::fs::FaultyFileSystem& faulty, uint64_t) {
             faulty.failWritesMatching("table2.jpg");
         },
         "There was an error in saving the table file."},
        {"multi file not saved",
         [](lanterra::fs::FaultyFileSystem& faulty, uint64_t) {
             faulty.failWritesMatching("multi.jpg");
         },
         "There was an error in saving the multi file. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        faulty_->clearFaults();
        // The budget is cleared along with the faults, since the first case sets it and later
        // cases must not inherit it.
        faulty_->clearCardBudget('E');
        for (const auto& entry : std::filesystem::directory_iterator(card()))
            std::filesystem::remove_all(entry.path());
        // The card of a user who made index "old" before, without the pointer file.
        convert(17);
        // Seventeen images give the old index two table pages.
        ASSERT_TRUE(CreateIndex("E:\\OLD.IDX"));
        std::filesystem::remove(card() / "frame");
        put(card() / "_VISIBLE", "viewer state");
        put(card() / "notes.txt", "the user's");
        // Directory entries, which end in '/', are skipped; only file bytes are compared.
        std::map<std::string, std::string> before;
        for (const auto& file : filesUnder(card()))
            if (file.back() != '/') before[file] = get(card() / file);

        convert(20);
        const auto sources = filesUnder(runFolder());
        // The first converted image's size feeds the budget case; the other cases ignore it.
        c.fault(*faulty_, std::filesystem::file_size(runFolder() / "~PVT0001.JPG"));
        // Removing the UI log keeps the OLD run's messages out of messageTexts().
        std::filesystem::remove(root_ / "ui.log");
        answers("Ignore\n");  // a free-space question, where the budget makes one
        EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX"));
        EXPECT_EQ(messageTexts().back(), c.lastMessage);

        // Faults are cleared so the comparison can read the card unhindered.
        faulty_->clearFaults();
        std::map<std::string, std::string> after;
        for (const auto& file : filesUnder(card()))
            if (file.back() != '/') after[file] = get(card() / file);
        EXPECT_EQ(after.size(), before.size()) << ::testing::PrintToString(filesUnder(card()));
        for (const auto& [file, bytes] : before) {
            const auto found = after.find(file);
            ASSERT_NE(found, after.end()) << file << " is gone";
            EXPECT_TRUE(found->second == bytes) << file << " changed";
        }
        // No demo folder is left, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(card() / "demo"));
        EXPECT_EQ(filesUnder(runFolder()), sources);  // nothing converted is lost
    }
}

TEST_F(IndexCreateFaults, FailingPointerCopyIsReported) {
    convert(1);
    faulty_->failCopiesMatching("frame");
    EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX"));
    const auto texts = messageTexts();
    // Two boxes appear: the pointer-copy error and one more after it; only the first is checked.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "There was an error in copying the pointer file.");
    // No _master is left when the pointer copy fails.
    EXPECT_FALSE(std::filesystem::exists(card() / "_master"));
}

TEST_F(IndexCreateFaults, UnreadableThumbnailAsksAndLeavesItsCellEmpty) {
    convert(2);
    faulty_->failReadsMatching("DEMO0002.JPG");
    // OK continues the run past the unreadable thumbnail.
    answers("OK\n");
    EXPECT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(
        texts[0],
        "#2 E:\\DEMO\\DEMO0002.JPG:  There was an error in the reading. Continue the processing?");
    faulty_->clearFaults();
    const auto page = load(card() / "demo" / "table" / "table1.jpg");
    const auto background = load(root_ / "program" / "Panoset" / "pvbase.jpv");
    // Cell 1's centre, 16 + 160 + 64 = 240 across and 12 + 48 = 60 down, stays background.
    EXPECT_TRUE(near(page.bitmap().at(16 + 160 + 64, 60), background.bitmap().at(240, 60), 8));
}

TEST_F(IndexCreateFaults, CancelOnAnUnreadableThumbnailEndsTheRun) {
    convert(1);
    faulty_->failReadsMatching("DEMO0001.JPG");
    answers("Cancel\n");
    // The three-argument CreateIndex collects here the files it could not put back.
    std::vector<NotRestored> notRestored;
    EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX", OverwriteState{}, notRestored));
    // Taken back with the rest, but for the image that cannot be read, which
    // therefore cannot go back to the work folder either: the user is told.
    EXPECT_EQ(filesUnder(card()), (std::vector<std::string>{"demo/", "demo/demo0001.jpg"}));
    const std::vector<NotRestored> expected = {
        {"e:\\demo\\demo0001.jpg",
         "could not be moved back to " + windows(runFolder()) + "\\~PVT0001.JPG"}};
    EXPECT_TRUE(notRestored == expected) << NotRestoredText(notRestored);
    const auto texts = messageTexts();
    // The second box holds the not-restored report, in the text NotRestoredText gives.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], NotRestoredText(expected));
}

// A file whose old content cannot be read cannot be put back: a run that
// changed it says so; one that left it alone does not cry wolf.
TEST_F(IndexCreateFaults, UnreadableOldContentIsReportedOnlyWhenTheRunChangedIt) {
    struct Case {
        const char* name;
        const char* unreadable;  // on the card, read fails from the start
        const char* failingWrite;
        std::vector<std::string> notRestored;  // paths, with their reason's first word
    };
    const Case cases[] = {
        {"a stale table page deleted, then the multi file fails",
         "table9.jpg",
         "multi.jpg",
         {"E:\\DEMO\\TABLE\\table9.jpg deleted;"}},
        {"the folder index cannot be read, so it is never written", "_master", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        faulty_->clearFaults();
        for (const auto& entry : std::filesystem::directory_iterator(card()))
            std::filesystem::remove_all(entry.path());
        put(card() / "demo" / "table" / "table9.jpg", "a page of an older index");
        put(card() / "_master", "old.idx\r\n");
        put(card() / "old.idx", "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n");
        convert(2);
        faulty_->failReadsMatching(c.unreadable);
        // An empty failingWrite means no write is made to fail.
        if (*c.failingWrite) faulty_->failWritesMatching(c.failingWrite);
        std::filesystem::remove(root_ / "ui.log");
        std::vector<NotRestored> notRestored;
        EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX", OverwriteState{}, notRestored));
        std::vector<std::string> got;
        for (const auto& file : notRestored)
            got.push_back(file.path + " " + file.reason.substr(0, file.reason.find(' ')));
        EXPECT_EQ(got, c.notRestored);
        const auto texts = messageTexts();
        ASSERT_FALSE(texts.empty());
        // The last box is the not-restored report exactly when something was not restored.
        EXPECT_EQ(texts.back() == NotRestoredText(notRestored), !notRestored.empty());
    }
}

TEST_F(IndexCreateFaults, TemporaryFilesOfTheRunAreGone) {
    settings().formatCode = 75;  // an 8-bit PNG thumbnail goes through a 24-bit temporary
    settings().bitsPerPixel = 8;
    auto& items = indexItems();
    ResetIndexItems();
    items.resize(1);
    img::Image image;
    image.CreateBitmap(320, 240, 24, colourOf(3));
    ASSERT_EQ(image.Save(runFolder() / "~PVT0001.PNG", img::kFormatPng, 8, 2), img::kOk);
    items.sources[0] = windows(runFolder()) + "\\~PVT0001.PNG";
    // A temporary file left from before the run, which must be gone afterward too.
    put(runFolder() / "~PVT0009.tmp", "left over");
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    // Neither the run's own temporaries nor the leftover file remain in the work folder.
    EXPECT_TRUE(filesUnder(runFolder()).empty())
        << ::testing::PrintToString(filesUnder(runFolder()));
    const auto page = load(card() / "demo" / "table" / "table1.jpg");
    EXPECT_TRUE(near(page.bitmap().at(16 + 64, 12 + 48), colourOf(3)));
}

}  // namespace
}  // namespace lanterra::pictavo
