/*
 * Tests the index helpers: how folder paths, image prefixes, numbered names, index lines and
 * thumbnail placement follow from an index file path, and how files on the card are named,
 * created, deleted and listed. Pure functions are checked against case tables. Fixtures derived
 * from IndexSandbox back drive E: with the sandbox card folder and give a run folder for temporary
 * names. The FolderIndex tests drive UpdateFolderIndex, which keeps the _master list of index
 * files on the card, with a flag for removal.
 */
#include "pictavo/IndexBase.h"

#include <gtest/gtest.h>

#include "pictavo/CardChanges.h"
#include "pictavo/IniFile.h"
#include "pictavo/tests/IndexSandbox.h"
#include "platform/fs/FaultyFileSystem.h"

namespace lanterra::pictavo {
namespace {

using testing::IndexSandbox;

TEST(IndexNames, PathsAndPrefixesComeFromTheIndexFilePath) {
    struct Case {
        const char* index;
        const char* folder;
        const char* folderNoDrive;
        const char* prefix;
    } cases[] = {
        {"E:\\DEMO.IDX", "E:\\DEMO", "\\DEMO", "DEMO"},
        {"e:\\present.idx", "E:\\PRESENT", "\\PRESENT", "PRES"},
        {"E:\\AB.IDX", "E:\\AB", "\\AB", "AB"},
        {"F:\\A.IDX", "F:\\A", "\\A", "A"},
    };
    // The folder is the upper-cased index path without its extension, with or without the drive.
    // The prefix is at most the first four letters of the name, so present.idx gives PRES.
    for (const auto& c : cases) {
        EXPECT_EQ(IndexFolderPath(c.index, true), c.folder) << c.index;
        EXPECT_EQ(IndexFolderPath(c.index, false), c.folderNoDrive) << c.index;
        EXPECT_EQ(ImagePrefix(c.index), c.prefix) << c.index;
    }
}

TEST(IndexNames, NumberedAndTableNames) {
    settings() = Settings{};
    // Numbers are zero-based and padded to four digits but not cut, so 0 gives 0001 and 9999 gives
    // 10000. Prefix and extension are upper-cased. With no extension given, the one for
    // settings().formatCode is used, which the reset above makes .JPG.
    EXPECT_EQ(NumberedImageName("E:\\DEMO", "DEMO", 0), "E:\\DEMO\\DEMO0001.JPG");
    EXPECT_EQ(NumberedImageName("E:\\AB", "ab", 41, ".png"), "E:\\AB\\AB0042.PNG");
    EXPECT_EQ(NumberedImageName("E:\\DEMO", "DEMO", 9998, ".bmp"), "E:\\DEMO\\DEMO9999.BMP");
    EXPECT_EQ(NumberedImageName("E:\\DEMO", "DEMO", 9999, ".JPG"), "E:\\DEMO\\DEMO10000.JPG");
    const struct {
        int code;
        const char* ext;
    } formats[] = {{6, ".BMP"}, {14, ".BMP"}, {74, ".BMP"}, {75, ".PNG"},
                   {2, ".GIF"}, {23, ".JPG"}, {0, ".JPG"}};
    // Codes 6, 14 and 74 give .BMP, 75 gives .PNG and 2 gives .GIF. The other codes here, 23 and
    // 0, give .JPG.
    for (const auto& f : formats) EXPECT_EQ(ImageExtension(f.code), f.ext) << f.code;
    settings().formatCode = 75;
    EXPECT_EQ(NumberedImageName("E:\\DEMO", "DEMO", 0), "E:\\DEMO\\DEMO0001.PNG");
    // Table pages and the multi file sit in TABLE and MULTI subfolders of the index folder, and
    // the flag again chooses whether the drive is kept.
    EXPECT_EQ(TablePagePath("E:\\DEMO.IDX", 2, true), "E:\\DEMO\\TABLE\\TABLE2.JPG");
    EXPECT_EQ(MultiFilePath("E:\\DEMO.IDX", false), "\\DEMO\\MULTI\\MULTI.JPG");
}

TEST(IndexNames, PathPieces) {
    // The path is upper-cased and only the last component's extension is replaced, or added when
    // that name has none, even if a folder name contains a dot.
    EXPECT_EQ(ChangeExtension("e:\\demo\\a.bmp", "jpg"), "E:\\DEMO\\A.JPG");
    EXPECT_EQ(ChangeExtension("e:\\de.mo\\a", "jpg"), "E:\\DE.MO\\A.JPG");
    EXPECT_EQ(FileNameOf("E:\\DEMO\\DEMO0001.JPG"), "DEMO0001.JPG");
    EXPECT_EQ(FileNameOf("plain"), "plain");
    EXPECT_EQ(ParentFolderOf("E:\\DEMO\\DEMO0001.JPG"), "E:\\DEMO");
    // A file at the root gives a parent that keeps its backslash.
    EXPECT_EQ(ParentFolderOf("E:\\DEMO.IDX"), "E:\\");
}

TEST(IndexNames, RoundingAndPages) {
    const std::pair<int64_t, int64_t> sizes[] = {{0, 4096},    {1, 4096},    {4096, 4096},
                                                 {4097, 8192}, {4098, 8192}, {8192, 8192},
                                                 {8193, 12288}};
    // RoundUp4K rounds up to a multiple of 4096, with 0 taking one whole block, so 4097 becomes
    // 8192. PageCount fits 16 items to a page: 17 items need 2 pages and 0 items need none.
    for (auto [bytes, rounded] : sizes) EXPECT_EQ(RoundUp4K(bytes), rounded) << bytes;
    const std::pair<int, int> pages[] = {{0, 0}, {1, 1}, {16, 1}, {17, 2}, {32, 2}, {33, 3}};
    for (auto [items, count] : pages) EXPECT_EQ(PageCount(items), count) << items;
}

TEST(IndexFile, LinesHoldTenCommasAndLowerCase) {
    // Each line starts with the image's file name under the lower-cased index folder, so
    // X:\ELSE\DEMO0016.JPG becomes e:\demo\demo0016.jpg. Next comes the item's table page (item 16
    // is on table2, 16 per page), then its place on that page (16 mod 16 = 0), seven empty fields
    // and the last argument. Without tables the second and third fields are empty too.
    EXPECT_EQ(IndexLine("E:\\DEMO.IDX", 0, "E:\\DEMO\\DEMO0001.JPG", true, -1),
              "e:\\demo\\demo0001.jpg,\\demo\\table\\table1.jpg,0,,,,,,,,-1");
    EXPECT_EQ(IndexLine("E:\\DEMO.IDX", 0, "E:\\DEMO\\DEMO0001.JPG", false, -1),
              "e:\\demo\\demo0001.jpg,,,,,,,,,,-1");
    EXPECT_EQ(IndexLine("E:\\DEMO.IDX", 16, "E:\\DEMO\\CONV0003.PNG", true, 10),
              "e:\\demo\\conv0003.png,\\demo\\table\\table2.jpg,0,,,,,,,,10");
    EXPECT_EQ(IndexLine("E:\\DEMO.IDX", 15, "X:\\ELSE\\DEMO0016.JPG", true, 5),
              "e:\\demo\\demo0016.jpg,\\demo\\table\\table1.jpg,15,,,,,,,,5");
}

TEST(IndexFile, HeaderAndMultiLine) {
    const std::vector<std::string> images = {"E:\\DEMO\\DEMO0001.JPG"};
    // The text is the header line, then a #@ line naming the multi file only when tables are used,
    // then one line per image, each ending in CRLF.
    EXPECT_EQ(IndexFileText("E:\\DEMO.IDX", images, true, -1),
              "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n"
              "#@\\demo\\multi\\multi.jpg\r\n"
              "e:\\demo\\demo0001.jpg,\\demo\\table\\table1.jpg,0,,,,,,,,-1\r\n");
    EXPECT_EQ(IndexFileText("E:\\DEMO.IDX", images, false, -1),
              "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n"
              "e:\\demo\\demo0001.jpg,,,,,,,,,,-1\r\n");
    EXPECT_EQ(kIndexHeader.size(), 36u);
}

TEST(Thumbnails, SizeFollowsTheDisplayResolution) {
    const struct {
        int w, h, W, H;
        Size expected;
    } cases[] = {
        {1024, 768, 1024, 768, {128, 96}},   {640, 480, 1024, 768, {80, 60}},
        {2000, 1000, 1024, 768, {128, 64}},  {500, 1000, 1024, 768, {48, 96}},
        {1920, 1080, 1920, 1080, {128, 96}}, {1024, 768, 640, 480, {128, 96}},
        {1, 1, 1920, 1080, {1, 1}},
    };
    // The image is scaled by 128/W across and 96/H down, then shrunk keeping that shape to fit 128
    // x 96. For example, 500 x 1000 on 1024 x 768 gives 62.5 x 125, and 96/125 of that is 48 x 96.
    // A tiny image still gets 1 x 1.
    for (const auto& c : cases)
        EXPECT_EQ(ThumbnailSize(c.w, c.h, c.W, c.H), c.expected) << c.w << "x" << c.h;
}

TEST(Thumbnails, CentredInTheBoxOfTheirCell) {
    const struct {
        int cell;
        Size size;
        double x, y;
    } cases[] = {
        {0, {128, 96}, 16, 12},    {0, {80, 60}, 40, 30},       {5, {128, 96}, 176, 132},
        {15, {128, 96}, 496, 372}, {3, {127, 95}, 496.5, 12.5},
    };
    for (const auto& c : cases) {
        // Cells are 160 x 120 in rows of four, with the thumbnail centred in its cell. Cell 5 is
        // column 1, row 1, giving 160 + (160-128)/2 = 176 and 120 + (120-96)/2 = 132. Odd margins
        // leave halves, as cell 3 shows.
        const auto at = ThumbnailPosition(c.cell, c.size);
        EXPECT_DOUBLE_EQ(at.x, c.x) << c.cell;
        EXPECT_DOUBLE_EQ(at.y, c.y) << c.cell;
    }
}

class IndexBaseFiles : public IndexSandbox {};

TEST_F(IndexBaseFiles, ConvNameTakesTheLowestNumberFreeUnderAnyExtension) {
    put(card() / "demo" / "conv0001.bmp", "x");
    put(card() / "demo" / "CONV0002.JPG", "x");
    // Names in any case and with any extension count as taken, so conv0001.bmp and CONV0002.JPG
    // push a JPG to 0003. Freeing 0001 lets a PNG take that number.
    EXPECT_EQ(ConvImageName("E:\\DEMO", ".JPG"), "E:\\DEMO\\CONV0003.JPG");
    std::filesystem::remove(card() / "demo" / "conv0001.bmp");
    EXPECT_EQ(ConvImageName("E:\\DEMO", ".PNG"), "E:\\DEMO\\CONV0001.PNG");
}

TEST_F(IndexBaseFiles, TemporaryNamesAndTheirCleanUp) {
    const std::string first = FreeTemporaryName(".tmp");
    // Temporary names are ~PVT plus a four-digit number in the run folder, starting at 0001, with
    // the extension upper-cased.
    EXPECT_EQ(FileNameOf(first), "~PVT0001.TMP");
    put(runFolder() / "~PVT0001.TMP", "x");
    put(runFolder() / "~pvt0002.tmp", "x");
    put(runFolder() / "~PVT0003.PIC", "x");
    EXPECT_EQ(FileNameOf(FreeTemporaryName(".tmp")), "~PVT0003.TMP");  // .PIC is another name
    // The ~PVT files with this extension go in either case, while other extensions are left.
    DeleteTemporaryFiles(".tmp");
    EXPECT_EQ(filesUnder(runFolder()), std::vector<std::string>{"~PVT0003.PIC"});
}

TEST_F(IndexBaseFiles, FolderPathIsMadeLevelByLevelInLowerCase) {
    CardChanges changes;
    // Each missing folder level above the last component is created in lower case. A path with no
    // folder level, or levels that already exist in another case, also succeeds.
    ASSERT_TRUE(MakeFolderPath("E:\\DEMO\\TABLE\\TABLE1.JPG", changes));
    EXPECT_TRUE(std::filesystem::is_directory(card() / "demo" / "table"));
    EXPECT_TRUE(MakeFolderPath("E:\\DEMO.IDX", changes));
    EXPECT_TRUE(MakeFolderPath("E:\\Demo\\Table\\x", changes));  // existing levels in another case
}

TEST_F(IndexBaseFiles, ReadOnlyFilesAreNotDeleted) {
    put(card() / "keep.jpg", "x");
    makeReadOnly(card() / "keep.jpg");
    // A read-only file is kept and reported as false, while a missing file counts as done.
    EXPECT_FALSE(DeleteUnlessReadOnly("E:\\KEEP.JPG"));
    EXPECT_TRUE(std::filesystem::exists(card() / "keep.jpg"));
    EXPECT_TRUE(DeleteUnlessReadOnly("E:\\MISSING.JPG"));
}

class FolderIndex : public IndexSandbox {
  protected:
    void makeIndexFile(const std::string& name) { put(card() / name, "x"); }
    std::string master() { return get(card() / "_master"); }
};

TEST_F(FolderIndex, NewestFirstAndEachNameOnce) {
    makeIndexFile("a.idx");
    // Each update puts the index file's lower-cased name at the top of _master and drops its
    // earlier entry. Updating A after B therefore moves a.idx back to the top.
    ASSERT_TRUE(UpdateFolderIndex("E:\\A.IDX", false));
    EXPECT_EQ(master(), "a.idx\r\n");
    makeIndexFile("b.idx");
    ASSERT_TRUE(UpdateFolderIndex("E:\\B.IDX", false));
    EXPECT_EQ(master(), "b.idx\r\na.idx\r\n");
    ASSERT_TRUE(UpdateFolderIndex("E:\\A.IDX", false));
    EXPECT_EQ(master(), "a.idx\r\nb.idx\r\n");
}

TEST_F(FolderIndex, EntriesWithoutTheirIndexFileAreDropped) {
    makeIndexFile("a.idx");
    makeIndexFile("c.idx");
    put(card() / "_master", "gone.idx\r\nC.IDX\r\n\r\na.idx\r\n*\r\n..\\x.idx");
    // gone.idx, the blank line, * and ..\x.idx vanish, while C.IDX, whose file exists, stays in
    // its own case.
    ASSERT_TRUE(UpdateFolderIndex("E:\\A.IDX", false));
    EXPECT_EQ(master(), "a.idx\r\nC.IDX\r\n");
}

TEST_F(FolderIndex, LastEntryTakesTheListAndThePointerFileAlong) {
    makeIndexFile("b.idx");
    put(card() / "_master", "a.idx\r\nb.idx\r\n");
    put(card() / "frame", "pointer");
    // With the removal flag, a.idx leaves the list. Once the last entry goes, _master and frame
    // are deleted as well.
    ASSERT_TRUE(UpdateFolderIndex("E:\\A.IDX", true));
    EXPECT_EQ(master(), "b.idx\r\n");
    EXPECT_TRUE(std::filesystem::exists(card() / "frame"));
    std::filesystem::remove(card() / "b.idx");
    ASSERT_TRUE(UpdateFolderIndex("E:\\B.IDX", true));
    EXPECT_FALSE(std::filesystem::exists(card() / "_master"));
    EXPECT_FALSE(std::filesystem::exists(card() / "frame"));
}

TEST_F(FolderIndex, ViewerStateFileGoesUnlessRemovalFindsNoList) {
    put(card() / "_VISIBLE", "state");
    ASSERT_TRUE(UpdateFolderIndex("E:\\A.IDX", true));  // no _master: nothing touched
    EXPECT_TRUE(std::filesystem::exists(card() / "_VISIBLE"));
    makeIndexFile("a.idx");
    // An update that writes the list deletes _VISIBLE.
    ASSERT_TRUE(UpdateFolderIndex("E:\\A.IDX", false));
    EXPECT_FALSE(std::filesystem::exists(card() / "_VISIBLE"));
}

TEST_F(FolderIndex, ReadOnlyListIsNeitherReplacedNorDeleted) {
    makeIndexFile("a.idx");
    put(card() / "_master", "old.idx\r\n");
    makeReadOnly(card() / "_master");
    // A read-only _master makes the update fail with one error message, and the list stays as it
    // was.
    EXPECT_FALSE(UpdateFolderIndex("E:\\A.IDX", false));
    EXPECT_EQ(master(), "old.idx\r\n");
    EXPECT_EQ(messageTexts(), std::vector<std::string>{
                                  "There was an error in the updating of the folder index file."});
}

TEST_F(FolderIndex, FailedWriteLeavesTheOldListWhole) {
    makeIndexFile("a.idx");
    makeIndexFile("b.idx");
    put(card() / "_master", "b.idx\r\n");
    auto faulty =
        std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
    faulty->setCardBudget('E', 0);  // the new list does not fit
    lanterra::fs::setFileSystem(faulty);
    // The write fails for lack of room, UpdateFolderIndex reports false, and the earlier list
    // reads back unchanged.
    EXPECT_FALSE(UpdateFolderIndex("E:\\A.IDX", false));
    lanterra::fs::setFileSystem(nullptr);
    EXPECT_EQ(master(), "b.idx\r\n");
}

}  // namespace
}  // namespace lanterra::pictavo
