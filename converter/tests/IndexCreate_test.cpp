/*
 * Tests CreateIndex and DeleteIndex on the IndexSandbox card at drive E. convert() writes n
 * solid-colour JPEGs named ~PVT0001.JPG and onward into the work folder and lists them as the
 * index items. Tests then compare the index text, _master, frame and moved images with expected
 * contents. The 640 x 480 table pages and the multi picture are checked by sampling pixels against
 * colourOf or the pvbase.jpv background. IndexCreateFaults wraps the host file system in
 * FaultyFileSystem to inject write protection, a card byte budget, and failing copies or reads.
 */
#include "converter/IndexCreate.h"

#include <gtest/gtest.h>

#include "converter/IndexDelete.h"
#include "converter/IniFile.h"
#include "converter/tests/IndexSandbox.h"
#include "imaging/Image.h"
#include "platform/fs/FaultyFileSystem.h"

namespace lanterra::pictavo {
namespace {

namespace img = lanterra::imaging;
using testing::IndexSandbox;

// A distinct colour per index: i = 0 gives (40, 200, 20) and i = 1 gives (52, 191, 230). Up to i =
// 16 the first two stay within 0–255, at 232 and 56.
img::Bgr colourOf(int i) {
    return {static_cast<uint8_t>(40 + 12 * i), static_cast<uint8_t>(200 - 9 * i),
            static_cast<uint8_t>((i % 2) ? 230 : 20)};
}

// Per-channel tolerance absorbs JPEG loss. The default is 24 and tighter values are used against
// the background.
bool near(img::Bgr a, img::Bgr b, int tolerance = 24) {
    return std::abs(a.b - b.b) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.r - b.r) <= tolerance;
}

class IndexCreateTest : public IndexSandbox {
  protected:
    void SetUp() override {
        IndexSandbox::SetUp();
        // Tables and the multi picture are made unless a test turns this off.
        settings().tableMultiFileMake = 1;
    }

    // n converted images of one colour each in the work folder, as the item list.
    void convert(int n, int width = 1024, int height = 768) {
        WorkFolder();  // made on first use
        auto& items = indexItems();
        ResetIndexItems();
        items.resize(n);
        for (int i = 0; i < n; ++i) {
            img::Image image;
            image.CreateBitmap(width, height, 24, colourOf(i));
            char name[32];
            // Item i is named ~PVT with a four-digit number starting at 1, e.g. i = 0 gives
            // ~PVT0001.JPG.
            std::snprintf(name, sizeof name, "~PVT%04d.JPG", i + 1);
            ASSERT_EQ(image.Save(workFolder() / name, img::kFormatJpeg, 24, 10), img::kOk);
            items.sources[static_cast<size_t>(i)] = windows(workFolder()) + "\\" + name;
        }
    }
    img::Image load(const std::filesystem::path& file) {
        img::Image image;
        EXPECT_EQ(image.Load(file), img::kOk) << file;
        return image;
    }
    std::string expectedIndex(int n) {
        // Two header lines, then one line per image. Item i points at table page i/16 + 1 and cell
        // i % 16, e.g. item 16 is table2 cell 0. The last field is -1 here and follows autoTimer,
        // which gives 10 in the test that sets it.
        std::string text = "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n#@\\demo\\multi\\multi.jpg\r\n";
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
    // A user file on the card must survive both creation and deletion.
    put(card() / "keep.txt", "the user's");
    const auto before = filesUnder(card());
    convert(17);
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));

    EXPECT_EQ(get(card() / "demo.idx"), expectedIndex(17));
    EXPECT_EQ(get(card() / "_master"), "demo.idx\r\n");
    // The frame file is copied unchanged from the program's Panoset folder.
    EXPECT_EQ(get(card() / "frame"), get(root_ / "program" / "Panoset" / "frame"));
    EXPECT_TRUE(std::filesystem::exists(card() / "demo" / "demo0017.jpg"));
    EXPECT_FALSE(std::filesystem::exists(workFolder() / "~PVT0001.JPG"));  // moved
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"e:\\demo.idx : Index has been created."});

    // Every thumbnail where the grid puts it; the cells after the last stay background.
    const auto background = load(root_ / "program" / "Panoset" / "pvbase.jpv");
    const auto page1 = load(card() / "demo" / "table" / "table1.jpg");
    const auto page2 = load(card() / "demo" / "table" / "table2.jpg");
    ASSERT_EQ(page1.Width(), 640);
    ASSERT_EQ(page1.Height(), 480);
    for (int cell = 0; cell < 16; ++cell) {
        // The grid starts at (16, 12) with 160 x 120 steps and is sampled at (64, 48) inside each
        // box. For example, cell 5 is sampled at (240, 180).
        const int x = 16 + 160 * (cell % 4) + 64, y = 12 + 120 * (cell / 4) + 48;
        EXPECT_TRUE(near(page1.bitmap().at(x, y), colourOf(cell))) << "page 1 cell " << cell;
        // Page 2 holds only item 16, in cell 0.
        if (cell == 0)
            EXPECT_TRUE(near(page2.bitmap().at(x, y), colourOf(16)));
        else
            EXPECT_TRUE(near(page2.bitmap().at(x, y), background.bitmap().at(x, y), 8)) << cell;
        // The gap between boxes is never painted.
        EXPECT_TRUE(near(page1.bitmap().at(x - 70, y), background.bitmap().at(x - 70, y), 12));
    }
    const auto multi = load(card() / "demo" / "multi" / "multi.jpg");
    // The multi picture shows the first image at (80, 60).
    EXPECT_TRUE(near(multi.bitmap().at(80, 60), colourOf(0)));

    ASSERT_TRUE(DeleteIndex("E:\\DEMO.IDX"));
    // Deletion restores exactly the file list taken before creation.
    EXPECT_EQ(filesUnder(card()), before);
}

TEST_F(IndexCreateTest, SmallImageIsCentredInItsBox) {
    convert(1, 640, 480);  // 80 x 60 at 1024 x 768: offset (24, 18)
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    const auto page = load(card() / "demo" / "table" / "table1.jpg");
    const auto background = load(root_ / "program" / "Panoset" / "pvbase.jpv");
    // The centre and a point 2 pixels inside the top-left corner are image. A point 4 pixels
    // outside either corner, at 24 + 84 and 18 + 64, is background.
    EXPECT_TRUE(near(page.bitmap().at(16 + 24 + 40, 12 + 18 + 30), colourOf(0)));
    EXPECT_TRUE(near(page.bitmap().at(16 + 24 + 2, 12 + 18 + 2), colourOf(0)));
    EXPECT_TRUE(near(page.bitmap().at(16 + 20, 12 + 14), background.bitmap().at(36, 26), 12));
    EXPECT_TRUE(
        near(page.bitmap().at(16 + 24 + 84, 12 + 18 + 64), background.bitmap().at(124, 94), 12));
}

TEST_F(IndexCreateTest, WithoutTableAndMultiOnlyImagesIndexAndList) {
    // Without tables and the multi picture, only images, the index and _master remain. The
    // _VISIBLE file is expected gone as well.
    settings().tableMultiFileMake = 0;
    settings().autoTimer = 10;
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
    // The sources are now the images already on the card, so the second run works in place.
    for (int i = 0; i < 3; ++i)
        items.sources[static_cast<size_t>(i)] = NumberedImageName("E:\\DEMO", "DEMO", i);
    // A removed table page must be drawn again.
    std::filesystem::remove(card() / "demo" / "table" / "table1.jpg");
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(get(card() / "demo.idx"), expectedIndex(3));
    EXPECT_TRUE(std::filesystem::exists(card() / "demo" / "table" / "table1.jpg"));
    EXPECT_TRUE(std::filesystem::exists(card() / "demo" / "demo0003.jpg"));
    // An in-place run asks no overwrite question.
    EXPECT_TRUE(events("dialog", "frmIndexOwrite").empty());
}

TEST_F(IndexCreateTest, AutomaticSaveKeepsTheOldImageAndNamesTheNewOneConv) {
    convert(2);
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    const std::string old = get(card() / "demo" / "demo0001.jpg");
    convert(2);
    // This answer to the overwrite question keeps the existing images and saves the new ones as
    // conv0001 and onward.
    answers("Automatically Save All\n");
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(get(card() / "demo" / "demo0001.jpg"), old);
    EXPECT_EQ(get(card() / "demo.idx"),
              "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n#@\\demo\\multi\\multi.jpg\r\n"
              "e:\\demo\\conv0001.jpg,\\demo\\table\\table1.jpg,0,,,,,,,,-1\r\n"
              "e:\\demo\\conv0002.jpg,\\demo\\table\\table1.jpg,1,,,,,,,,-1\r\n");
    EXPECT_EQ(events("dialog", "frmIndexOwrite").size(), 1u);
}

// The read-only page keeps its contents and the save fails. Page 7 beyond the needed pages is
// still removed.
TEST_F(IndexCreateTest, ReadOnlyTablePageStaysAndItsSaveFails) {
    convert(1);
    put(card() / "demo" / "table" / "table1.jpg", "old page");
    makeReadOnly(card() / "demo" / "table" / "table1.jpg");
    put(card() / "demo" / "table" / "table7.jpg", "stale page");
    EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(get(card() / "demo" / "table" / "table1.jpg"), "old page");
    EXPECT_FALSE(std::filesystem::exists(card() / "demo" / "table" / "table7.jpg"));
    EXPECT_EQ(messageTexts().back(), "There was an error in saving the table file.");
}

// A read-only index stops the run before any image leaves the work folder.
TEST_F(IndexCreateTest, ReadOnlyIndexFileIsNotReplacedAndNothingMoves) {
    put(card() / "demo.idx", "someone's index");
    makeReadOnly(card() / "demo.idx");
    convert(1);
    EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(get(card() / "demo.idx"), "someone's index");
    EXPECT_TRUE(std::filesystem::exists(workFolder() / "~PVT0001.JPG"));
    EXPECT_EQ(messageTexts().back(),
              "There was an error in the file transfer. The free space of the drive might be "
              "insufficient.");
}

class IndexCreateFaults : public IndexCreateTest {
  protected:
    void SetUp() override {
        IndexCreateTest::SetUp();
        // Faults wrap the real host file system. TearDown resets the file system.
        faulty_ =
            std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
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
    EXPECT_TRUE(std::filesystem::exists(workFolder() / "~PVT0001.JPG"));
    EXPECT_TRUE(filesUnder(card()).empty());
}

TEST_F(IndexCreateFaults, CardFullDuringTheMovesStopsWithTheTransferMessages) {
    convert(3);
    const auto imageSize = std::filesystem::file_size(workFolder() / "~PVT0001.JPG");
    // The budget fits one image and a half, so the first move succeeds and the second fails. For
    // 10000-byte images the budget is 15000.
    faulty_->setCardBudget('E', imageSize + imageSize / 2);  // room for one image
    answers("Ignore\n");
    EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX"));
    const auto texts = messageTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 2], "There was an error in copying or moving the image file.");
    EXPECT_EQ(texts.back(),
              "There was an error in the file transfer. The free space of the drive might be "
              "insufficient.");
    EXPECT_TRUE(std::filesystem::exists(card() / "demo" / "demo0001.jpg"));
    EXPECT_FALSE(std::filesystem::exists(card() / "demo" / "demo0002.jpg"));
    EXPECT_TRUE(std::filesystem::exists(workFolder() / "~PVT0002.JPG"));  // not lost
    EXPECT_FALSE(std::filesystem::exists(card() / "_master"));
    EXPECT_EQ(get(card() / "demo.idx"), "");  // created empty, never written
}

TEST_F(IndexCreateFaults, FailingPointerCopyIsReported) {
    convert(1);
    // Any copy whose path contains "frame" fails. The copy message is followed by the final
    // transfer message.
    faulty_->failCopiesMatching("frame");
    EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX"));
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "There was an error in copying the pointer file.");
    EXPECT_FALSE(std::filesystem::exists(card() / "_master"));
}

TEST_F(IndexCreateFaults, UnreadableThumbnailAsksAndLeavesItsCellEmpty) {
    convert(2);
    // Reads of the second image, already moved to the card, fail. "OK" continues, so cell 1,
    // sampled at (240, 60), stays background.
    faulty_->failReadsMatching("DEMO0002.JPG");
    answers("OK\n");
    EXPECT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(
        texts[0],
        "#2 E:\\DEMO\\DEMO0002.JPG:  There was an error in the reading. Continue the processing?");
    // Faults are cleared before the test reads the page back.
    faulty_->clearFaults();
    const auto page = load(card() / "demo" / "table" / "table1.jpg");
    const auto background = load(root_ / "program" / "Panoset" / "pvbase.jpv");
    EXPECT_TRUE(near(page.bitmap().at(16 + 160 + 64, 60), background.bitmap().at(240, 60), 8));
}

TEST_F(IndexCreateFaults, CancelOnAnUnreadableThumbnailEndsTheRun) {
    convert(1);
    faulty_->failReadsMatching("DEMO0001.JPG");
    // "Cancel" ends the run after the single question.
    answers("Cancel\n");
    EXPECT_FALSE(CreateIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(messageTexts().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(card() / "_master"));  // done before the pages
}

TEST_F(IndexCreateFaults, TemporaryFilesOfTheRunAreGone) {
    settings().formatCode = 75;  // an 8-bit PNG thumbnail goes through a 24-bit temporary
    settings().bitsPerPixel = 8;
    auto& items = indexItems();
    ResetIndexItems();
    items.resize(1);
    img::Image image;
    image.CreateBitmap(320, 240, 24, colourOf(3));
    WorkFolder();
    ASSERT_EQ(image.Save(workFolder() / "~PVT0001.PNG", img::kFormatPng, 8, 2), img::kOk);
    items.sources[0] = windows(workFolder()) + "\\~PVT0001.PNG";
    // A leftover temporary file must be removed as well.
    put(workFolder() / "~PVT0009.tmp", "left over");
    ASSERT_TRUE(CreateIndex("E:\\DEMO.IDX"));
    // After the run the work folder holds nothing, neither the moved image nor any temporary.
    EXPECT_TRUE(filesUnder(workFolder()).empty())
        << ::testing::PrintToString(filesUnder(workFolder()));
    const auto page = load(card() / "demo" / "table" / "table1.jpg");
    EXPECT_TRUE(near(page.bitmap().at(16 + 64, 12 + 48), colourOf(3)));
}

}  // namespace
}  // namespace lanterra::pictavo
