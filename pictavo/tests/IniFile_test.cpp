/*
 * Tests the reading and writing of pictavo3.ini in the work folder, along with the resolution and
 * image-format tables and the kit and data folder lookups. LoadSettings splits the file into
 * records at CR, LF and commas and applies each key's own rule to the global settings(). A number
 * outside 16 bits or a bare "-" stops loading, keeping the values read so far and giving defaults
 * after it. Swapping in a FaultyFileSystem through setFileSystem makes reads or writes fail. An
 * unreadable file then gives defaults and a false result, and SaveSettings leaves that file
 * untouched until a value changes.
 */
#include "pictavo/IniFile.h"

#include <gtest/gtest.h>

#include "pictavo/AppState.h"
#include "pictavo/tests/ConverterSandbox.h"
#include "platform/fs/FaultyFileSystem.h"
#include "platform/testing/CaseName.h"

namespace lanterra::pictavo {
namespace {

using testing::ConverterSandbox;

// The fixture writes the ini text straight into the work folder and gives the folders in the
// Windows form the settings use, each ending in a backslash.
class IniFileTest : public ConverterSandbox {
  protected:
    void writeIni(const std::string& text) { put(workFolder() / "pictavo3.ini", text); }
    std::string programFolder() const { return app().programFolder; }
    std::string documentsFolder() const { return windows(root_ / "documents") + "\\"; }
};

// WorkFolder both returns the folder in Windows form and creates it on disk.
TEST_F(IniFileTest, WorkFolderIsCreatedUnderApplicationData) {
    EXPECT_EQ(WorkFolder(), windows(workFolder()) + "\\");
    EXPECT_TRUE(std::filesystem::is_directory(workFolder()));
}

// A file with only the section line gives the same values as no file at all. The three folder keys
// fall back to the program and documents folders, and code 9 resolves to 1024 x 768.
TEST_F(IniFileTest, SectionLineOnlyGivesEveryDefault) {
    writeIni("[Pictavo 3.0]\r\n");
    ASSERT_TRUE(LoadSettings());
    const auto& s = settings();
    EXPECT_EQ(s.viewThumbnailBase, 9);
    EXPECT_EQ(s.formatCode, 23);
    EXPECT_EQ(s.bitsPerPixel, 24);
    EXPECT_EQ(s.qualityFactor, 10);
    EXPECT_EQ(s.autoTimer, -1);
    EXPECT_EQ(s.powerPointDirectory, programFolder());
    EXPECT_EQ(s.indexDrive, programFolder());
    EXPECT_EQ(s.powerPointPutDirectory, documentsFolder());
    EXPECT_EQ(s.autoMode, 0);
    EXPECT_EQ(s.tableMultiFileMake, 0);
    EXPECT_EQ(s.aspectMode, 1);
    ResolutionFromCode();
    EXPECT_EQ(app().projectorWidth, 1024);
    EXPECT_EQ(app().projectorHeight, 768);
}

// A missing file is not an error, but no slot is marked as read.
TEST_F(IniFileTest, MissingFileGivesDefaultsAndSucceeds) {
    EXPECT_TRUE(LoadSettings());
    EXPECT_EQ(settings().aspectMode, 1);
    EXPECT_FALSE(settings().read[kSlotAspectMode]);
}

// A file that is there but cannot be read is a failure, not an empty file:
// the caller learns of it, and the values come from the defaults.
TEST_F(IniFileTest, UnreadableFileFailsAndGivesDefaults) {
    // The file holds real values, so the defaults that come back show that nothing was read from
    // it.
    writeIni("AutoTimer=20\r\nAspectMode=0\r\n");
    auto faulty =
        std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
    faulty->failReadsMatching("pictavo3.ini");
    auto previous = lanterra::fs::setFileSystem(faulty);
    settings() = Settings{};
    EXPECT_FALSE(LoadSettings());
    lanterra::fs::setFileSystem(previous);
    EXPECT_EQ(settings().autoTimer, -1);
    EXPECT_EQ(settings().aspectMode, 1);
    EXPECT_FALSE(settings().read[kSlotAutoTimer]);
    // Once the fault is removed, the same file loads and its 20 replaces the default.
    EXPECT_TRUE(LoadSettings());  // readable again
    EXPECT_EQ(settings().autoTimer, 20);
}

// The defaults that stood in for an unreadable file are not the user's
// settings: saving them unchanged would overwrite the file with nothing of
// theirs. A value changed since then is saved as usual.
TEST_F(IniFileTest, UnreadableFileIsNotOverwrittenUntilSomethingChanges) {
    // Saving right after a failed load leaves the user's bytes in place. After autoMode changes,
    // the save writes, and a later load finds the new value.
    const std::string usersFile = "AutoTimer=20\r\nAspectMode=0\r\n";
    writeIni(usersFile);
    auto faulty =
        std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
    faulty->failReadsMatching("pictavo3.ini");
    auto previous = lanterra::fs::setFileSystem(faulty);
    EXPECT_FALSE(LoadSettings());
    EXPECT_TRUE(SaveSettings());
    EXPECT_EQ(get(workFolder() / "pictavo3.ini"), usersFile);

    settings().autoMode = 1;
    EXPECT_TRUE(SaveSettings());
    lanterra::fs::setFileSystem(previous);
    EXPECT_TRUE(LoadSettings());
    EXPECT_EQ(settings().autoMode, 1);
}

// One parameter: the raw record, a pointer to the Settings field it sets, and the value expected
// there.
struct NumberCase {
    const char* record;
    int16_t Settings::*field;
    int16_t expected;
};

// Prints only the record, so a failing case names its line.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.record;
}

class IniNumberTest : public IniFileTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(IniNumberTest, ValueFollowsTheKeysRule) {
    writeIni(std::string("[Pictavo 3.0]\r\n") + GetParam().record + "\r\n");
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(settings().*GetParam().field, GetParam().expected) << GetParam().record;
}

// The expected values show each key's rule. ViewThumbnailBase below 7 or empty becomes 9, and the
// letter in "1x5" is skipped, giving 15. AutoTimer from 0 to 4 is raised to 5, while negatives
// stay; "5-3" drops its inner minus to give 53, and "--8" gives -8. AspectMode reads 2 as 1.
// AutoMode 7 and TableMultiFileMake -1 become 0. Keys are case-sensitive. SaveImageFormat sets the
// code, bits and quality together, and 12 falls back to the quality of format 4.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniNumberTest,
    ::testing::Values(NumberCase{"ViewThumbnailBase=6", &Settings::viewThumbnailBase, 9},
                      NumberCase{"ViewThumbnailBase=22", &Settings::viewThumbnailBase, 22},
                      NumberCase{"ViewThumbnailBase=7", &Settings::viewThumbnailBase, 7},
                      NumberCase{"ViewThumbnailBase=", &Settings::viewThumbnailBase, 9},
                      NumberCase{"ViewThumbnailBase=1x5", &Settings::viewThumbnailBase, 15},
                      NumberCase{"AutoTimer=3", &Settings::autoTimer, 5},
                      NumberCase{"AutoTimer=0", &Settings::autoTimer, 5},
                      NumberCase{"AutoTimer=-7", &Settings::autoTimer, -7},
                      NumberCase{"AutoTimer=abc", &Settings::autoTimer, -1},
                      NumberCase{"AutoTimer=30 s", &Settings::autoTimer, 30},
                      NumberCase{"AutoTimer=5-3", &Settings::autoTimer, 53},
                      NumberCase{"AutoTimer=--8", &Settings::autoTimer, -8},
                      NumberCase{"AspectMode=2", &Settings::aspectMode, 1},
                      NumberCase{"AspectMode=x", &Settings::aspectMode, 0},
                      NumberCase{"AspectMode=0", &Settings::aspectMode, 0},
                      NumberCase{"AutoMode=1", &Settings::autoMode, 1},
                      NumberCase{"AutoMode=7", &Settings::autoMode, 0},
                      NumberCase{"TableMultiFileMake=1", &Settings::tableMultiFileMake, 1},
                      NumberCase{"TableMultiFileMake=-1", &Settings::tableMultiFileMake, 0},
                      NumberCase{"autotimer=30", &Settings::autoTimer, -1},
                      NumberCase{"SaveImageFormat=12", &Settings::qualityFactor, 10},
                      NumberCase{"SaveImageFormat=6", &Settings::qualityFactor, 45},
                      NumberCase{"SaveImageFormat=0", &Settings::bitsPerPixel, 1},
                      NumberCase{"SaveImageFormat=9", &Settings::formatCode, 2}),
    [](const ::testing::TestParamInfo<NumberCase>& info) {
        // caseName builds the test name from the case index and its record.
        return sandbox::caseName(info.index, info.param.record);
    });

// Records apply in file order, so a repeated key ends with its last value.
TEST_F(IniFileTest, LaterRecordOfAKeyWins) {
    writeIni("AutoTimer=10\r\nAutoTimer=20\r\n");
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(settings().autoTimer, 20);
}

// The first record's value stays, the bad AutoTimer keeps its default, and AspectMode after it is
// never read. The load returns false for 70000, a bare "-" and -40000 alike.
TEST_F(IniFileTest, ReadErrorStopsLoadingKeepsEarlierValuesAndDefaultsTheRest) {
    for (const char* bad : {"AutoTimer=70000", "AutoTimer=-", "AutoTimer=-40000"}) {
        settings() = Settings{};
        writeIni(std::string("AutoMode=1\r\n") + bad + "\r\nAspectMode=0\r\n");
        EXPECT_FALSE(LoadSettings()) << bad;
        EXPECT_EQ(settings().autoMode, 1) << bad;
        EXPECT_EQ(settings().autoTimer, -1) << bad;
        EXPECT_EQ(settings().aspectMode, 1) << bad;  // never read
    }
}

// Exactly the int16_t range loads: 32767 and -32768 pass, and 32768 fails.
TEST_F(IniFileTest, NumberAtTheEdgesOfSixteenBits) {
    writeIni("AutoTimer=32767\r\n");
    EXPECT_TRUE(LoadSettings());
    EXPECT_EQ(settings().autoTimer, 32767);
    writeIni("AutoTimer=-32768\r\n");
    EXPECT_TRUE(LoadSettings());
    EXPECT_EQ(settings().autoTimer, -32768);
    writeIni("AutoTimer=32768\r\n");
    EXPECT_FALSE(LoadSettings());
}

// A value is kept when it is a drive root, an existing folder, or a path whose parent folder
// exists (deck.pptx is never created). A bare drive, a share, a missing folder, an empty value and
// a relative path all fall back to the program folder.
TEST_F(IniFileTest, FolderValuesAreCheckedAndFallBack) {
    std::filesystem::create_directories(root_ / "slides");
    const std::string slides = windows(root_ / "slides") + "\\";
    struct Case {
        std::string value;
        std::string expected;
    } cases[] = {
        {slides, slides},
        {windows(root_ / "slides" / "deck.pptx"), windows(root_ / "slides" / "deck.pptx")},
        {"C:\\", "C:\\"},
        {"C:", programFolder()},
        {"\\\\server\\share\\", programFolder()},
        {windows(root_ / "missing") + "\\", programFolder()},
        {"", programFolder()},
        {"relative\\folder\\", programFolder()},
    };
    for (const auto& c : cases) {
        settings() = Settings{};
        writeIni("IndexDrive=" + c.value + "\r\n");
        ASSERT_TRUE(LoadSettings());
        EXPECT_EQ(settings().indexDrive, c.expected) << c.value;
    }
}

// Unquoted, the comma ends the record, so the folder reads as "…\a". Inside quotes the whole
// folder, comma included, is kept.
TEST_F(IniFileTest, CommaCutsAPathAndQuotesKeepIt) {
    std::filesystem::create_directories(root_ / "a,b");
    const std::string folder = windows(root_ / "a,b") + "\\";
    writeIni("PowerPointDirectory=" + folder + "\r\n");
    ASSERT_TRUE(LoadSettings());
    // The record ends at the comma; what is left names an existing parent folder.
    EXPECT_EQ(settings().powerPointDirectory, windows(root_ / "a"));
    writeIni("\"PowerPointDirectory=" + folder + "\"\r\n");
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(settings().powerPointDirectory, folder);
}

// CR, LF, CRLF and a comma each end a record, so this one line gives four values.
TEST_F(IniFileTest, MixedLineEndsAndCommasSeparateRecords) {
    writeIni("AutoMode=1\rAspectMode=0\nAutoTimer=9,TableMultiFileMake=1\r\n");
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(settings().autoMode, 1);
    EXPECT_EQ(settings().aspectMode, 0);
    EXPECT_EQ(settings().autoTimer, 9);
    EXPECT_EQ(settings().tableMultiFileMake, 1);
}

// 4 MiB of patterned bytes only have to load without crashing. A 3 MiB line of x's does not stop
// the records around it.
TEST_F(IniFileTest, BinaryAndHugeFilesLoadWithoutHarm) {
    std::string junk;
    for (int i = 0; i < 4 * 1024 * 1024; ++i) junk += static_cast<char>((i * 7919) & 0xFF);
    writeIni(junk);
    LoadSettings();  // either result is fine; it must not crash
    std::string longLine(3 * 1024 * 1024, 'x');
    writeIni("AutoMode=1\r\n" + longLine + "\r\nAspectMode=0\r\n");
    EXPECT_TRUE(LoadSettings());
    EXPECT_EQ(settings().autoMode, 1);
    EXPECT_EQ(settings().aspectMode, 0);
}

// The exact text SaveSettings writes for default settings, including its comment lines and CRLF
// ends. The program and documents folders are placed where the layout needs them.
std::string defaultFileText(const std::string& program, const std::string& documents) {
    return "[Pictavo 3.0]\r\n"
           ";7:  640 X 480 (Panoset:VGA)\r\n"
           ";8:  800 X 600 (Panoset:SVGA)\r\n"
           ";9: 1024 X 768 (Panoset:XGA)\r\n"
           ";10:1280 X 800 (Panoset:WXGA)\r\n"
           ";11:1280 X 1024 (Panoset:SXGA)\r\n"
           ";12:1360 X 768 (Panoset:)\r\n"
           ";13:1400 X 1050 (Panoset:SXGA+)\r\n"
           ";14:1650 X 1050 (Panoset:)\r\n"
           ";15:1920 X 1080 (Panoset:)\r\n"
           ";16: 768 X 1024 (Panoset:)\r\n"
           ";17: 768 X 1360 (Panoset:)\r\n"
           ";18: 800 X 1280 (Panoset:)\r\n"
           ";19:1024 X 1280 (Panoset:)\r\n"
           ";20:1050 X 1650 (Panoset:)\r\n"
           ";21:1080 X 1920 (Panoset:)\r\n"
           "ViewThumbnailBase=9\r\n"
           ";0:BMP    2colors\r\n"
           ";1:BMP   16colors\r\n"
           ";2:BMP  256colors\r\n"
           ";3:BMP Fullcolors\r\n"
           ";4:JPEG NORMAL\r\n"
           ";5:JPEG High Quality Mode\r\n"
           ";6:JPEG High Compress Mode\r\n"
           ";7:PNG  256colors\r\n"
           ";8:PNG Fullcolors\r\n"
           ";9:GIF\r\n"
           "SaveImageFormat=4\r\n"
           ";-1:Buttom\r\n"
           ";xx:Auto\r\n"
           "AutoTimer=-1\r\n"
           ";Path\r\n"
           "PowerPointDirectory=" +
           program +
           "\r\n"
           ";Path\r\n"
           "IndexDrive=" +
           program +
           "\r\n"
           ";0:Auto\r\n"
           ";1:Manual\r\n"
           "AutoMode=0\r\n"
           ";0: No\r\n"
           ";1: Yes\r\n"
           "TableMultiFileMake=0\r\n"
           ";Path\r\n"
           "PowerPointPutDirectory=" +
           documents +
           "\r\n"
           ";0:Resolution\r\n"
           ";1:PPT Aspect\r\n"
           "AspectMode=1\r\n";
}

// Loading with no file gives defaults, and saving them must match defaultFileText byte for byte.
TEST_F(IniFileTest, SavedFileIsByteExact) {
    LoadSettings();
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(get(workFolder() / "pictavo3.ini"),
              defaultFileText(programFolder(), documentsFolder()));
}

// An out-of-range format is stored as JPEG normal, so it is written back as 4.
TEST_F(IniFileTest, OutOfRangeFormatIsWrittenBackAsJpegNormal) {
    writeIni("SaveImageFormat=12\r\n");
    LoadSettings();
    ASSERT_TRUE(SaveSettings());
    EXPECT_NE(get(workFolder() / "pictavo3.ini").find("\r\nSaveImageFormat=4\r\n"),
              std::string::npos);
}

// Every field survives one save and load, including the folder that only IndexDrive names.
TEST_F(IniFileTest, WrittenFileReadsBackToTheSameSettings) {
    std::filesystem::create_directories(root_ / "out");
    writeIni(
        "ViewThumbnailBase=15\r\nSaveImageFormat=7\r\nAutoTimer=12\r\nAutoMode=1\r\n"
        "TableMultiFileMake=1\r\nAspectMode=0\r\nIndexDrive=" +
        windows(root_ / "out") + "\\\r\n");
    ASSERT_TRUE(LoadSettings());
    const Settings before = settings();
    ASSERT_TRUE(SaveSettings());
    settings() = Settings{};
    ASSERT_TRUE(LoadSettings());
    const auto& after = settings();
    EXPECT_EQ(after.viewThumbnailBase, before.viewThumbnailBase);
    EXPECT_EQ(after.formatCode, before.formatCode);
    EXPECT_EQ(after.bitsPerPixel, before.bitsPerPixel);
    EXPECT_EQ(after.qualityFactor, before.qualityFactor);
    EXPECT_EQ(after.autoTimer, before.autoTimer);
    EXPECT_EQ(after.indexDrive, before.indexDrive);
    EXPECT_EQ(after.powerPointDirectory, before.powerPointDirectory);
    EXPECT_EQ(after.powerPointPutDirectory, before.powerPointPutDirectory);
    EXPECT_EQ(after.autoMode, before.autoMode);
    EXPECT_EQ(after.tableMultiFileMake, before.tableMultiFileMake);
    EXPECT_EQ(after.aspectMode, before.aspectMode);
}

// Codes 7 to 21 follow the table in the ini comments. Code 22 and unknown codes such as 0 and 99
// give 640 x 480 with index number 1. Codes 1 to 6 have their own entries. The index number does
// not follow code order: code 9 is number 4.
TEST(IniTables, ResolutionCodes) {
    struct Case {
        int code;
        int width, height, indexNumber;
    } cases[] = {
        {7, 640, 480, 1},     {8, 800, 600, 2},     {9, 1024, 768, 4},    {10, 1280, 800, 6},
        {11, 1280, 1024, 10}, {12, 1360, 768, 7},   {13, 1400, 1050, 5},  {14, 1650, 1050, 8},
        {15, 1920, 1080, 9},  {16, 768, 1024, 11},  {17, 768, 1360, 12},  {18, 800, 1280, 13},
        {19, 1024, 1280, 14}, {20, 1050, 1650, 15}, {21, 1080, 1920, 16}, {22, 640, 480, 1},
        {1, 576, 432, 3},     {4, 576, 432, 3},     {3, 800, 600, 2},     {6, 640, 480, 2},
        {0, 640, 480, 1},     {99, 640, 480, 1},
    };
    for (const auto& c : cases) {
        auto r = ResolutionForCode(c.code);
        EXPECT_EQ(r.width, c.width) << c.code;
        EXPECT_EQ(r.height, c.height) << c.code;
        EXPECT_EQ(IndexResolutionNumber(c.code), c.indexNumber) << c.code;
    }
}

// Every index from 0 to 9 survives the round trip through FormatFromIndex and IndexFromFormat.
// Combinations that no index produces still map to one index, and an index outside 0 to 9 gives
// the JPEG normal quality and code.
TEST(IniTables, FormatIndexesRoundTripAndReverseMappingFamilies) {
    for (int index = 0; index <= 9; ++index) {
        auto p = FormatFromIndex(index);
        EXPECT_EQ(IndexFromFormat(p.formatCode, p.bitsPerPixel, p.qualityFactor), index);
    }
    struct Case {
        int code, bits, quality, index;
    } cases[] = {
        {14, 1, 2, 0}, {74, 4, 2, 1}, {6, 16, 2, 2},   {74, 24, 2, 3}, {75, 24, 2, 8},
        {75, 8, 2, 7}, {2, 24, 9, 9}, {23, 24, 30, 4}, {99, 8, 45, 6}, {23, 8, 2, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexFromFormat(c.code, c.bits, c.quality), c.index)
            << c.code << "/" << c.bits << "/" << c.quality;
    EXPECT_EQ(FormatFromIndex(-1).qualityFactor, 10);
    EXPECT_EQ(FormatFromIndex(10).formatCode, 23);
}

// KitCheck passes only when frame, pvbase.jpv and pvmulti.jpv are all in the program's Panoset
// folder.
TEST_F(IniFileTest, KitCheckNeedsAllThreeFiles) {
    const auto kit = root_ / "program" / "Panoset";
    EXPECT_FALSE(KitCheck());
    put(kit / "frame", "f");
    put(kit / "pvbase.jpv", "b");
    EXPECT_FALSE(KitCheck());
    put(kit / "pvmulti.jpv", "m");
    EXPECT_TRUE(KitCheck());
}

// The build keeps the kit and the help beside the program; an installed copy
// has the program in <prefix>/bin and them in <prefix>/share/lanterra.
TEST_F(IniFileTest, DataFolderIsBesideTheProgramOrUnderItsPrefix) {
    // A Panoset folder beside the program wins even when share/lanterra exists. Without one,
    // share/lanterra/Panoset makes share/lanterra the data folder, and with neither the program
    // folder is used.
    struct Case {
        const char* what;
        std::vector<const char*> folders;  // made under the root
        const char* expected;              // under the root
    } cases[] = {
        {"nothing anywhere", {}, "prefix/bin"},
        {"the build: the kit beside the program",
         {"prefix/bin/Panoset", "prefix/share/lanterra"},
         "prefix/bin"},
        {"installed", {"prefix/share/lanterra/Panoset"}, "prefix/share/lanterra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root_ / "prefix");
        std::filesystem::create_directories(root_ / "prefix" / "bin");
        for (const char* folder : c.folders) std::filesystem::create_directories(root_ / folder);
        app().programFolder = windows(root_ / "prefix" / "bin") + "\\";
        EXPECT_EQ(DataFolder(), windows(root_ / c.expected) + "\\");
        EXPECT_EQ(KitFolder(), DataFolder() + "Panoset\\");
    }
    // A program folder at a drive root has no prefix above it, so it stays the data folder.
    app().programFolder = "C:\\";
    EXPECT_EQ(DataFolder(), "C:\\");
}

}  // namespace
}  // namespace lanterra::pictavo

namespace lanterra::pictavo {
namespace {

// With drive C read-only the save fails. The old file keeps its bytes, the changed value stays in
// memory, and exactly one message box with the exclamation icon and the program caption is logged.
TEST_F(IniFileTest, FailedSaveShowsMessage3001AndKeepsTheOldFile) {
    writeIni("AutoMode=1\r\n");
    LoadSettings();
    auto faulty =
        std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
    faulty->setReadOnlyDrive('C', true);
    lanterra::fs::setFileSystem(faulty);
    settings().autoMode = 0;
    EXPECT_FALSE(SaveSettings());
    lanterra::fs::setFileSystem(nullptr);
    EXPECT_EQ(get(workFolder() / "pictavo3.ini"), "AutoMode=1\r\n");
    EXPECT_EQ(settings().autoMode, 0);  // memory unchanged
    auto events = log();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "There was an error in saving the INI file.");
    EXPECT_EQ(events[0].icon, "exclamation");
    EXPECT_EQ(events[0].caption, "Pictavo 3.0");
}

}  // namespace
}  // namespace lanterra::pictavo
