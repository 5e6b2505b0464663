/*
 * Tests index deletion on the sandbox card, which stands in for drive E:. FilesNamedByLine and
 * ReadIndexLines are checked first as plain functions on text. DeleteIndex is then run against
 * indexes that makeIndex lays out on the card. The two layers connect this way: ReadIndexLines
 * turns the index text into lines, and each line's first, second and twelfth comma fields name
 * files on the index's drive. The deletion tests check what stays on disk, the _master list and
 * the message boxes recorded in the headless log.
 */
#include "pictavo/IndexDelete.h"

#include <gtest/gtest.h>

#include "pictavo/tests/IndexSandbox.h"

namespace lanterra::pictavo {
namespace {

using testing::IndexSandbox;

// The drive letter of each named file comes from the index path, not from the line, so the g: and
// c: fields still give E:, and every result is upper-cased. The twelfth field runs to the end of
// the line, commas included. A line under five characters gives nothing. So does a field that
// starts with a slash, has no backslash after its drive, climbs with "..", holds a wildcard or
// holds a doubled backslash.
TEST(IndexDeleteLines, FieldsOneTwoAndTwelveNameFilesOnTheIndexDrive) {
    const struct {
        const char* line;
        std::vector<std::string> files;
    } cases[] = {
        {"e:\\demo\\demo0001.jpg,\\demo\\table\\table1.jpg,0,,,,,,,,-1",
         {"E:\\DEMO\\DEMO0001.JPG", "E:\\DEMO\\TABLE\\TABLE1.JPG"}},
        {"g:\\demo\\demo0001.jpg,,,,,,,,,,-1", {"E:\\DEMO\\DEMO0001.JPG"}},  // drive moved
        {"e:\\demo\\a.jpg,0,,,,,,,,,5,\\demo\\audio\\a.wav",
         {"E:\\DEMO\\A.JPG", "E:\\DEMO\\AUDIO\\A.WAV"}},
        {"e:\\a.jpg,,,,,,,,,,5,\\x,y.wav", {"E:\\A.JPG", "E:\\X,Y.WAV"}},  // 12th keeps commas
        {"e:\\a", {}},                                                     // under 5 characters
        {"e:\\..\\..\\etc\\passwd,\\demo\\..\\..\\x,0", {}},
        {"c:\\windows\\x.jpg,e:\\a.jpg", {"E:\\WINDOWS\\X.JPG", "E:\\A.JPG"}},
        {"/etc/passwd,,,", {}},
        {"e:relative.jpg,,,", {}},
        {"e:\\demo\\\\x.jpg,e:\\*.jpg,,", {}},
        {",,,,,,,,,,,,,,,,,,,", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilesNamedByLine(c.line, "E:\\DEMO.IDX"), c.files) << c.line;
}

// The text is valid only if it starts with the full header word: the shorter start and the empty
// text fail, but the bare word with nothing after it passes.
TEST(IndexDeleteLines, ReaderNeedsTheHeaderAndCREndedLines) {
    const std::string header = "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n";
    EXPECT_FALSE(ReadIndexLines("#RODUDIREZIZA_VOZIV\r\na,b\r\n").valid);
    EXPECT_FALSE(ReadIndexLines("").valid);
    EXPECT_TRUE(ReadIndexLines("#RODUDIREZIZA_VOZIVA").valid);
    // Lines starting with "#" are skipped, so both the header and the "#@x" line vanish. A line
    // ends at a CR, and an LF directly after it is dropped. A lone LF stays inside the line, as in
    // "three\nstill three". Text after the last CR ("last") is never returned.
    const auto read = ReadIndexLines(header + "#@x\r\none\r\ntwo\rthree\nstill three\r\nlast");
    EXPECT_EQ(read.lines, (std::vector<std::string>{"one", "two", "three\nstill three"}));
    // Binary, no line ends, a vast number of fields: read without harm.
    const std::string fields(100000, ',');
    // A single line carrying 100000 commas still gives only its first field, because every field
    // after it is empty.
    const auto wide = ReadIndexLines(header + "e:\\a.jpg" + fields + "\r");
    ASSERT_EQ(wide.lines.size(), 1u);
    EXPECT_EQ(FilesNamedByLine(wide.lines[0], "E:\\X.IDX"), std::vector<std::string>{"E:\\A.JPG"});
    // Without any CR the 5000 NUL bytes never end a line, so no line comes back.
    EXPECT_TRUE(ReadIndexLines(header + std::string(5000, '\0')).lines.empty());
}

class IndexDeleteTest : public IndexSandbox {
  protected:
    // An index as creation leaves it: images, table page, multi file, list.
    void makeIndex(const std::string& name, int images, const std::string& drive = "e") {
        // The "#@" line names the multi file, and the header and "#@" lines are exactly what
        // ReadIndexLines skips.
        std::string text =
            "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n#@\\" + name + "\\multi\\multi.jpg\r\n";
        for (int i = 1; i <= images; ++i) {
            char image[32];
            // The name is the first four characters of the index name plus a four-digit count:
            // "demo" and 1 give "demo0001.jpg", and "a" and 2 give "a0002.jpg".
            std::snprintf(image, sizeof image, "%.4s%04d.jpg", name.c_str(), i);
            put(card() / name / image, "img");
            // Each record has eleven fields: the image with its drive letter, the shared table
            // page without one, the zero-based image number, seven empty fields and -1.
            text += drive + ":\\" + name + "\\" + image + ",\\" + name + "\\table\\table1.jpg," +
                    std::to_string(i - 1) + ",,,,,,,,-1\r\n";
        }
        put(card() / name / "table" / "table1.jpg", "page");
        put(card() / name / "multi" / "multi.jpg", "multi");
        put(card() / (name + ".idx"), text);
        // The new index's name goes in front of the old _master text, so makeIndex("a") then
        // makeIndex("b") leaves "b.idx\r\na.idx\r\n".
        const std::string old = get(card() / "_master");
        put(card() / "_master", name + ".idx\r\n" + old);
        // The frame file lies at the card's root and is shared: it survives while another index
        // remains and goes with the last one.
        put(card() / "frame", "pointer");
    }
};

// Deleting the only index also clears files no line names (pointer, audio, _VISIBLE, frame and
// _master), leaving no entry under the card. The message quotes the path in lower case.
TEST_F(IndexDeleteTest, OnlyIndexLeavesAnEmptyCard) {
    makeIndex("demo", 3);
    put(card() / "demo" / "pointer" / "p.bin", "p");
    put(card() / "demo" / "audio" / "a.wav", "a");
    put(card() / "_VISIBLE", "v");
    EXPECT_TRUE(DeleteIndex("E:\\DEMO.IDX"));
    EXPECT_TRUE(filesUnder(card()).empty()) << ::testing::PrintToString(filesUnder(card()));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"e:\\demo.idx : Index has been deleted."});
    EXPECT_EQ(events("messagebox")[0].icon, "information");
}

// Only the deleted index's line leaves _master, and the other index's files and folders are listed
// exactly as before.
TEST_F(IndexDeleteTest, OneOfTwoLeavesTheOther) {
    makeIndex("a", 2);
    makeIndex("b", 2);
    const auto before = filesUnder(card() / "a");
    EXPECT_TRUE(DeleteIndex("E:\\B.IDX"));
    EXPECT_EQ(get(card() / "_master"), "a.idx\r\n");
    EXPECT_TRUE(std::filesystem::exists(card() / "frame"));
    EXPECT_FALSE(std::filesystem::exists(card() / "b"));
    EXPECT_EQ(filesUnder(card() / "a"), before);
}

// The lines say g:, but the files are still found on E: because the drive comes from the index
// path.
TEST_F(IndexDeleteTest, IndexFromAnotherDriveLetterIsDeletedCompletely) {
    makeIndex("demo", 2, "g");
    EXPECT_TRUE(DeleteIndex("E:\\DEMO.IDX"));
    EXPECT_TRUE(filesUnder(card()).empty());
}

// The read-only image and its folder remain, yet the deletion still reports success.
TEST_F(IndexDeleteTest, ReadOnlyImageAndItsFolderSurvive) {
    makeIndex("demo", 2);
    makeReadOnly(card() / "demo" / "demo0002.jpg");
    EXPECT_TRUE(DeleteIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(filesUnder(card()), (std::vector<std::string>{"demo/", "demo/demo0002.jpg"}));
}

// When the index file itself cannot go, DeleteIndex fails and its line stays in _master.
TEST_F(IndexDeleteTest, ReadOnlyIndexFileStopsTheDeletion) {
    makeIndex("demo", 1);
    makeReadOnly(card() / "demo.idx");
    EXPECT_FALSE(DeleteIndex("E:\\DEMO.IDX"));
    EXPECT_TRUE(std::filesystem::exists(card() / "demo.idx"));
    EXPECT_EQ(get(card() / "_master"), "demo.idx\r\n");
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{"There was an error in the deletion of the index."});
}

// Without the header the card is left unchanged. Two messages follow, and the first one uses the
// information icon.
TEST_F(IndexDeleteTest, TextFileThatIsNoIndexDeletesNothing) {
    put(card() / "demo" / "demo0001.jpg", "img");
    put(card() / "demo.idx", "just text\r\ne:\\demo\\demo0001.jpg,,,,,,,,,,-1\r\n");
    const auto before = filesUnder(card());
    EXPECT_FALSE(DeleteIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(filesUnder(card()), before);
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{"The specified file is not the index file.",
                                        "There was an error in the deletion of the index."}));
    EXPECT_EQ(events("messagebox")[0].icon, "information");
}

// Each line tries another way off the card: "..", a symlinked folder, forward slashes, a climb to
// drive F:, and a host path after "e:". The deletion still succeeds and both outside files keep
// their text.
TEST_F(IndexDeleteTest, LinesNeverReachOutsideTheCard) {
    put(root_ / "outside" / "victim.jpg", "keep");
    put(otherDrive() / "demo" / "other.jpg", "keep");
    std::filesystem::create_directory_symlink(root_ / "outside", card() / "link");
    put(card() / "demo.idx",
        "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n"
        "e:\\..\\..\\outside\\victim.jpg,,,,,,,,,,-1\r\n"
        "e:\\link\\victim.jpg,,,,,,,,,,-1\r\n"
        "e:/../outside/victim.jpg,,,,,,,,,,-1\r\n"
        "\\..\\f\\demo\\other.jpg,,,,,,,,,,-1\r\n"
        "e:" +
            (root_ / "outside" / "victim.jpg").string() + ",,,,,,,,,,-1\r\n");
    EXPECT_TRUE(DeleteIndex("E:\\DEMO.IDX"));
    EXPECT_EQ(get(root_ / "outside" / "victim.jpg"), "keep");
    EXPECT_EQ(get(otherDrive() / "demo" / "other.jpg"), "keep");
}

// An index file that does not exist gives only the general deletion error.
TEST_F(IndexDeleteTest, MissingIndexFileFails) {
    EXPECT_FALSE(DeleteIndex("E:\\NONE.IDX"));
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{"There was an error in the deletion of the index."});
}

}  // namespace
}  // namespace lanterra::pictavo
