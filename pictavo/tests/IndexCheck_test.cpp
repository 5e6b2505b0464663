/*
 * Tests the free-space check that runs before an index is written: how byte counts are shown in
 * units, how much card space a run is said to need, which flag each item gets, and how the
 * overwrite and free-space questions are asked and answered. The fixture helpers put source images
 * and namesake files in the sandbox, answers() queues the replies the dialogs read back, and
 * events() reads what was shown back from the sandbox's UI log.
 */
#include "pictavo/IndexCheck.h"

#include <gtest/gtest.h>

#include "pictavo/IniFile.h"
#include "pictavo/tests/IndexSandbox.h"
#include "platform/fs/FaultyFileSystem.h"

namespace lanterra::pictavo {
namespace {

using testing::IndexSandbox;

TEST(FreeSpaceUnits, RoundUpToTheNextUnit) {
    // Counts up to 1024 print as plain bytes. Above that, the unit is the smallest one whose whole
    // quotient is at most 1024, and the number shown is that quotient plus one, even when the
    // division is exact. So 1048576 / 1024 = 1024 prints as "1,025K", and 3000000 / 1048576 = 2
    // prints as "3M".
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"},
        {1000, "1,000"},
        {1024, "1,024"},
        {1500, "2K"},
        {1048576, "1,025K"},
        {3000000, "3M"},
        {1073741824, "1,025M"},
        {1500000000, "2G"},
        {2147483648u, "3G"},
        {2500000000u, "3G"},
        {3500000000u, "4G"},
        {5368709120u, "6G"},  // 5 GB: counted whole, not by its low 32 bits
    };
    // Streaming the byte count names the failing case in the report.
    for (const auto& [bytes, text] : cases) EXPECT_EQ(FreeSpaceUnits(bytes), text) << bytes;
    // WithThousands takes signed values and keeps the minus sign ahead of the grouped digits.
    EXPECT_EQ(WithThousands(-1234567), "-1,234,567");
    EXPECT_EQ(WithThousands(123), "123");
}

class IndexCheckTest : public IndexSandbox {
  protected:
    // n images of `bytes` bytes each in folder (host), as the item sources.
    void items(int n, const std::filesystem::path& folder, const std::string& windowsFolder,
               size_t bytes = 5000) {
        auto& list = indexItems();
        list.resize(n);
        for (int i = 0; i < n; ++i) {
            // Names run ~PVT1000.JPG, ~PVT1001.JPG and so on, one per item.
            const std::string name = "~PVT" + std::to_string(1000 + i) + ".JPG";
            put(folder / name, std::string(bytes, 'j'));
            // put() writes each file at its host path, while the item list holds the same file in
            // Windows form, as windowsFolder plus a backslash and the name.
            list.sources[static_cast<size_t>(i)] = windowsFolder + "\\" + name;
        }
        // The prefix DEMO makes the numbered destinations E:\DEMO\DEMO0001.JPG onward, which are
        // the names existing() collides with.
        list.imagePrefix = "DEMO";
    }
    // Puts a namesake of the number-th destination on the card, as demoNNNN.jpg under demo, so the
    // check finds a file of that name already there.
    void existing(int number, size_t bytes = 100) {
        char name[32];
        std::snprintf(name, sizeof name, "demo%04d.jpg", number);
        put(card() / "demo" / name, std::string(bytes, 'o'));
    }
    // Only the overwrite dialog's events count as questions here; message boxes are read
    // separately.
    std::vector<lanterra::ui::Event> questions() const {
        return events("dialog", "frmIndexOwrite");
    }
};

TEST_F(IndexCheckTest, SeventeenNewImagesFromAnotherDriveWithTableAndMulti) {
    settings().tableMultiFileMake = 1;
    items(17, otherDrive(), "F:", 5000);  // 5000 bytes round to 8192
    // The 17 items fill one page of 16 and start a second, and the 2 × 163840 term goes with the
    // two table pages counted below.
    EXPECT_EQ(RequiredSize("E:\\DEMO.IDX"), 17 * 8192 + 8192 + 4096 + 2 * 163840 + 4096 + 24576);
    EXPECT_EQ(indexItems().tablePageCount, 2);
    // The 17th item, at index 16, is numbered 17.
    EXPECT_EQ(indexItems().flags[16], kItemNumbered + kMoveBit);
    EXPECT_EQ(indexItems().destinations[16], "E:\\DEMO\\DEMO0017.JPG");
}

TEST_F(IndexCheckTest, IndexRewrittenOntoItselfNeedsOnlyTheIndexFile) {
    auto& list = indexItems();
    list.resize(10);
    list.imagePrefix = "DEMO";
    for (int i = 0; i < 10; ++i) {
        existing(i + 1);
        // Each source already is the numbered name it would get, so nothing moves and only the
        // index file needs room.
        list.sources[static_cast<size_t>(i)] = NumberedImageName("E:\\DEMO", "DEMO", i);
    }
    EXPECT_EQ(RequiredSize("E:\\DEMO.IDX"), 4096);
    for (auto flag : list.flags) EXPECT_EQ(flag, kItemInPlace);
    // An item that is its own destination raises no overwrite question.
    EXPECT_TRUE(questions().empty());
}

TEST_F(IndexCheckTest, ImagesOnTheSameDriveNeedNoRoomForThemselves) {
    items(3, card() / "work", "E:\\WORK", 9000);
    // The 9000-byte images sit under E:\WORK on the card itself, so moving them needs no new space
    // and only the 4096 of the index file counts.
    EXPECT_EQ(RequiredSize("E:\\DEMO.IDX"), 4096);
}

TEST_F(IndexCheckTest, ExistingTableFilesCountAsFreed) {
    settings().tableMultiFileMake = 1;
    put(card() / "frame", "p");
    put(card() / "demo" / "table" / "table1.jpg", std::string(10000, 't'));
    put(card() / "demo" / "multi" / "multi.jpg", "m");
    items(1, otherDrive(), "F:", 100);
    // The existing 10000-byte table page rounds up to three 4096-byte units, 12288, which comes
    // off the total.
    EXPECT_EQ(RequiredSize("E:\\DEMO.IDX"), 4096 + 4096 + 163840 - 12288 + 0);
}

TEST_F(IndexCheckTest, ReadOnlyNamesakeGetsACONVName) {
    items(2, otherDrive(), "F:");
    existing(1);
    // A read-only file of the destination name cannot be overwritten, so the item takes the conv
    // name without a question.
    makeReadOnly(card() / "demo" / "demo0001.jpg");
    EXPECT_GT(RequiredSize("E:\\DEMO.IDX"), 0);
    EXPECT_EQ(indexItems().flags[0], kItemConv + kMoveBit);
    EXPECT_TRUE(questions().empty());
}

TEST_F(IndexCheckTest, SkipAllIsAskedOnceAndHoldsForTheRun) {
    items(4, otherDrive(), "F:", 100);
    for (int i = 1; i <= 3; ++i) existing(i);
    // A single queued reply must serve all three namesakes.
    answers("Skip All\n");
    EXPECT_EQ(RequiredSize("E:\\DEMO.IDX"), 4096 + 4096);  // the fourth image and the index file
    const auto asked = questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Check: Overwriting");
    EXPECT_EQ(asked[0].text,
              "An image file of the same name exists. Overwrite?\n#1 E:\\DEMO\\DEMO0001.JPG");
    EXPECT_EQ(asked[0].answer, "Skip All");
    // The fourth destination has no namesake, so it is numbered and moved as usual.
    const std::vector<int16_t> flags = {kItemSkipped, kItemSkipped, kItemSkipped,
                                        kItemNumbered + kMoveBit};
    EXPECT_EQ(indexItems().flags, flags);
}

TEST_F(IndexCheckTest, EachAnswerSetsItsFlags) {
    items(4, otherDrive(), "F:", 100);
    for (int i = 1; i <= 3; ++i) existing(i, 20000);
    // Replies are used in order, one per question: item 1 gets Overwrite, item 2 Automatically
    // Save, item 3 Skip.
    answers("Overwrite\nAutomatically Save\nSkip\n");
    // Overwriting a 20000-byte file with a 100-byte one frees 20480 - 4096.
    EXPECT_EQ(RequiredSize("E:\\DEMO.IDX"), 4096 - 20480 + 4096 + 4096 + 4096);
    // Overwrite keeps the numbered name, Automatically Save moves the item under the conv name,
    // and Skip leaves it out.
    const std::vector<int16_t> flags = {kItemNumbered + kMoveBit, kItemConv + kMoveBit,
                                        kItemSkipped, kItemNumbered + kMoveBit};
    EXPECT_EQ(indexItems().flags, flags);
    EXPECT_EQ(questions().size(), 3u);
}

TEST_F(IndexCheckTest, CancelOrEscapeStopsTheCheck) {
    for (const char* answer : {"Cancel\n", "Escape\n"}) {
        // Reset on every round, so the stop from the previous round does not carry into this one.
        ResetOverwriteState();
        items(2, otherDrive(), "F:");
        existing(1);
        answers(answer);
        // Removing the UI log leaves only this round's events for the checks below.
        std::filesystem::remove(root_ / "ui.log");
        EXPECT_FALSE(CheckIndex("E:\\DEMO.IDX")) << answer;
        // A stop leaves -1 as the stored answer, and no message box follows it.
        EXPECT_EQ(overwriteState().answer, -1);
        EXPECT_TRUE(events("messagebox").empty());
    }
}

TEST_F(IndexCheckTest, MissingSourceFailsTheCheck) {
    items(2, otherDrive(), "F:");
    indexItems().sources[1] = "F:\\GONE.JPG";
    // A source that cannot be found makes the result -1 instead of a byte count.
    EXPECT_EQ(RequiredSize("E:\\DEMO.IDX"), -1);
}

TEST_F(IndexCheckTest, ShortCardAsksAbortRetryIgnore) {
    items(2, otherDrive(), "F:", 100);
    auto faulty =
        std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
    // Only 1500 bytes are free on E:, which FreeSpaceUnits prints as "2K".
    faulty->setCardBudget('E', 1500);
    lanterra::fs::setFileSystem(faulty);

    // Retry checks again and meets the same shortage, which is why a second box appears; Ignore
    // then lets the check pass.
    answers("Retry\nIgnore\n");
    EXPECT_TRUE(CheckIndex("E:\\DEMO.IDX"));
    const auto boxes = events("messagebox");
    ASSERT_EQ(boxes.size(), 2u);
    // The 12,288 bytes are the index file plus two 100-byte images, at 4096 each.
    EXPECT_EQ(boxes[0].text,
              "The free space of the drive is insufficient.\r\rRequired free space =12,288Bytes\r"
              "Current free space =2KBytes");
    EXPECT_EQ(boxes[0].icon, "exclamation");
    EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"Abort", "Retry", "Ignore"}));

    // Reset so the earlier answers do not hold for this run.
    ResetOverwriteState();
    answers("Abort\n");
    std::filesystem::remove(root_ / "ui.log");
    EXPECT_FALSE(CheckIndex("E:\\DEMO.IDX"));

    // With 1 MiB free, no box appears at all.
    faulty->setCardBudget('E', 1 << 20);
    std::filesystem::remove(root_ / "ui.log");
    EXPECT_TRUE(CheckIndex("E:\\DEMO.IDX"));
    EXPECT_TRUE(events("messagebox").empty());
}

TEST_F(IndexCheckTest, UnreadableFreeSpaceIsAnError) {
    // A drive whose free space cannot be read gives "Err" and a message box.
    EXPECT_EQ(FreeSpaceText("Q:\\", 4096), "Err");
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{"There was an error in the check of the free disk space."});
}

}  // namespace
}  // namespace lanterra::pictavo
