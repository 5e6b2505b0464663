/*
 * Tests the image saver: how a size number and aspect mode choose a pixel size, how saved names
 * are listed and split back into paths, which JPEGs take a stamp, and how SaveImage names, writes
 * and reports files. The pure functions are checked against case tables. The fixture tests run
 * SaveImage on a run folder from ConversionSandbox, sometimes with a FaultyFileSystem installed
 * through setFileSystem, then read back the saved images, temporary files and UI log. SaveImage
 * takes the current name and the list by reference, advancing the name and appending each saved
 * file to the list.
 */
#include "pictavo/ImageSaver.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "imaging/Image.h"
#include "pictavo/tests/ConversionSandbox.h"
#include "platform/fs/FaultyFileSystem.h"

namespace lanterra::pictavo::testing {
namespace {

namespace img = lanterra::imaging;
namespace fsys = lanterra::fs;

TEST(TargetSize, FollowsTheSizeNumberTable) {
    // Size number 0 takes the screen size set here, other numbers map to fixed sizes, and 17 or -1
    // yield no size.
    SetScreenSize(PixelSize{1366, 768});
    struct Case {
        int sizeNumber;
        std::optional<PixelSize> size;
    } cases[] = {
        {0, PixelSize{1366, 768}},  {1, PixelSize{640, 480}},    {3, PixelSize{576, 432}},
        {4, PixelSize{1024, 768}},  {8, PixelSize{1650, 1050}},  {9, PixelSize{1920, 1080}},
        {11, PixelSize{768, 1024}}, {16, PixelSize{1080, 1920}}, {17, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TargetSize(c.sizeNumber), c.size) << c.sizeNumber;
    SetScreenSize(std::nullopt);
    // With no screen size known, number 0 falls back to 1024 x 768.
    EXPECT_EQ(TargetSize(0), (PixelSize{1024, 768}));
}

TEST(FitToSlide, KeepsTheSlideAspectWithHalvesToEven) {
    struct Case {
        const char* what;
        PixelSize target;
        double w, h;
        PixelSize expected;
    } cases[] = {
        {"4:3 slide, 4:3 target", {1024, 768}, 720, 540, {1024, 768}},
        {"16:9 slide, 4:3 target", {1024, 768}, 960, 540, {1024, 576}},
        {"LibreOffice's 960.009 points", {1920, 1080}, 960.009, 540, {1920, 1080}},
        {"4:3 slide, 16:10 target", {1280, 800}, 720, 540, {1067, 800}},
        {"as wide as the target, lower: own size", {1024, 768}, 1024, 500, {1024, 500}},
        {"fits touching the height: own size", {1024, 768}, 300, 768, {300, 768}},
        {"larger in both", {640, 480}, 1440, 1080, {640, 480}},
        {"larger in width only", {1024, 768}, 2000, 500, {1024, 256}},
        {"2.5 rounds to 2", {5, 4}, 2, 1, {5, 2}},
        {"3.5 rounds to 4", {7, 4}, 2, 1, {7, 4}},
        {"no slide size: the target", {1024, 768}, 0, 540, {1024, 768}},
        {"negative slide size: the target", {1024, 768}, -720, 540, {1024, 768}},
    };
    // Each case scales a slide of w by h points to fit the target. A 960 x 540 slide in 1024 x 768
    // keeps the width: 1024*540/960 = 576. A 720 x 540 slide in 1280 x 800 keeps the height:
    // 800*720/540 = 1066.67, which becomes 1067. A 960.009 point width in 1920 x 1080 gives
    // 1920.018, which becomes 1920. Exact halves go to the even neighbour: 2.5 becomes 2 and 3.5
    // becomes 4. A zero or negative width returns the target itself.
    for (const auto& c : cases) EXPECT_EQ(FitToSlide(c.target, c.w, c.h), c.expected) << c.what;
}

TEST(SlideImageSize, AspectModeZeroTakesTheTarget) {
    // Aspect mode 0 returns the size number's target unchanged, while mode 1 fits the slide into
    // it. Size number 20 has no target, so no size comes back.
    EXPECT_EQ(SlideImageSize(4, 0, 960, 540), (PixelSize{1024, 768}));
    EXPECT_EQ(SlideImageSize(4, 1, 960, 540), (PixelSize{1024, 576}));
    EXPECT_EQ(SlideImageSize(9, 1, 960, 540), (PixelSize{1920, 1080}));
    EXPECT_EQ(SlideImageSize(20, 1, 960, 540), std::nullopt);
}

TEST(ImageList, FinishedInTheFileOpenLayoutAndSplitBack) {
    std::string one, two;
    // Each appended name is followed by a NUL, the word none and another NUL. Two names therefore
    // make 2*(12+1+4+1) = 36 bytes.
    AppendToImageList(one, "~PVT0000.PIC");
    AppendToImageList(two, "~PVT0000.PIC");
    AppendToImageList(two, "~PVT0001.PIC");
    EXPECT_EQ(two, std::string("~PVT0000.PIC\0none\0~PVT0001.PIC\0none\0", 36));

    struct Case {
        const char* what;
        std::string folder, list, finished;
        std::vector<std::string> paths;
    } cases[] = {
        {"nothing saved", "C:\\WORK\\", "", "", {}},
        {"one image: one full path",
         "C:\\WORK\\",
         one,
         "C:\\WORK\\~PVT0000.PIC",
         {"C:\\WORK\\~PVT0000.PIC"}},
        {"two images",
         "C:\\WORK\\",
         two,
         std::string("C:\\WORK\0", 8) + two,
         {"C:\\WORK\\~PVT0000.PIC", "C:\\WORK\\~PVT0001.PIC"}},
        {"a drive root keeps its backslash",
         "E:\\",
         two,
         std::string("E:\\\0", 4) + two,
         {"E:\\~PVT0000.PIC", "E:\\~PVT0001.PIC"}},
    };
    // FinishImageList turns a single entry into one full path without terminators. With several
    // entries it puts the folder first, dropping the trailing backslash unless it is a drive root
    // like E:\, then a NUL. SplitImageList turns either form back into full paths, and empty stays
    // empty.
    for (const auto& c : cases) {
        const std::string finished = FinishImageList(c.folder, c.list);
        EXPECT_EQ(finished, c.finished) << c.what;
        EXPECT_EQ(SplitImageList(finished), c.paths) << c.what;
    }
}

TEST(TakesStamp, OnlyExactFourToThreeJpegsFrom160Wide) {
    struct Case {
        int format, width, height;
        bool stamp;
    } cases[] = {
        {23, 1024, 768, true},  {23, 160, 120, true},   {23, 156, 117, false},
        {23, 1024, 576, false}, {75, 1024, 768, false}, {6, 1024, 768, false},
        {23, 1067, 800, false},
    };
    // In these cases a stamp is taken only by format 23 at exactly 4:3 and at least 160 wide. 156
    // x 117 is 4:3 but too narrow, and 1067 x 800 is not exactly 4:3.
    for (const auto& c : cases)
        EXPECT_EQ(TakesStamp(c.format, c.width, c.height), c.stamp)
            << c.format << " " << c.width << "x" << c.height;
}

class ImageSaverTest : public ConversionSandbox {
  protected:
    img::Image picture(int width, int height) {
        img::Image p;
        // CreateBitmap must report 0 for a 24-bit bitmap filled with one colour.
        EXPECT_EQ(p.CreateBitmap(width, height, 24, img::Bgr{40, 90, 200}), 0);
        return p;
    }
    SaveTarget jpegTarget() { return SaveTarget{RunFolder(), 23, 24, 10}; }
};

TEST_F(ImageSaverTest, FreeNamesCountUpFromOneAndStopAfter9999) {
    const std::string folder = RunFolder();
    // A start name that is still free comes back as it is.
    EXPECT_EQ(NextFreeFileName(folder, "~PVT0000.PIC"), "~PVT0000.PIC");
    for (const char* name : {"~PVT0000.PIC", "~PVT0001.PIC", "~PVT0002.PIC"})
        put(runFolder() / name, "x");
    // With 0000 to 0002 taken, the search counts up to 0003.
    EXPECT_EQ(NextFreeFileName(folder, "~PVT0000.PIC"), "~PVT0003.PIC");
    // The counter always starts again from 1: a gap below is filled first.
    put(runFolder() / "~PVT0007.PIC", "x");
    std::filesystem::remove(runFolder() / "~PVT0001.PIC");
    EXPECT_EQ(NextFreeFileName(folder, "~PVT0007.PIC"), "~PVT0001.PIC");
    // A folder of the name counts as taken too.
    std::filesystem::create_directories(runFolder() / "~PVT0001.PIC");
    EXPECT_EQ(NextFreeFileName(folder, "~PVT0000.PIC"), "~PVT0003.PIC");

    // 0000 already exists, so filling 0001 to 9999 leaves no free name. SaveImage then returns
    // kSaveNoName and appends nothing to the list.
    for (int i = 1; i <= 9999; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "~PVT%04d.PIC", i);
        std::ofstream(runFolder() / name);
    }
    EXPECT_EQ(NextFreeFileName(folder, "~PVT0000.PIC"), std::nullopt);
    std::string list;
    std::string current = "~PVT0000.PIC";
    EXPECT_EQ(SaveImage(picture(64, 48), jpegTarget(), current, list), kSaveNoName);
    EXPECT_TRUE(list.empty());
}

TEST_F(ImageSaverTest, SavesUnderRisingNamesThroughATemporaryFileThatIsDeleted) {
    std::string current = "~PVT0000.PIC";
    std::string list;
    // Both saves start from ~PVT0000.PIC, which the first save takes. The second save lands on
    // 0001, and current is left there.
    ASSERT_EQ(SaveImage(picture(1024, 768), jpegTarget(), current, list), kSaved);
    ASSERT_EQ(SaveImage(picture(1024, 576), jpegTarget(), current, list), kSaved);
    EXPECT_EQ(current, "~PVT0001.PIC");
    EXPECT_EQ(savedImages(), (std::vector<std::string>{"~PVT0000.PIC", "~PVT0001.PIC"}));
    EXPECT_EQ(list, std::string("~PVT0000.PIC\0none\0~PVT0001.PIC\0none\0", 36));
    // The temporary file each save goes through is gone after the save.
    EXPECT_TRUE(temporaryFiles().empty());

    // The 4:3 JPEG carries the 160 x 120 stamp (an Exif block with a second
    // JPEG inside); the 16:9 one does not.
    auto jpegsInside = [](const std::string& bytes) {
        // Counts the three-byte JPEG start marker. A stamped file holds one for itself and one for
        // the embedded stamp.
        int n = 0;
        for (size_t at = bytes.find("\xFF\xD8\xFF"); at != std::string::npos;
             at = bytes.find("\xFF\xD8\xFF", at + 1))
            ++n;
        return n;
    };
    const std::string stamped = get(runFolder() / "~PVT0000.PIC");
    const std::string plain = get(runFolder() / "~PVT0001.PIC");
    EXPECT_NE(stamped.find("Exif"), std::string::npos);
    EXPECT_EQ(jpegsInside(stamped), 2);
    EXPECT_EQ(jpegsInside(plain), 1);
    // The 16:9 picture reloads at its full width of 1024.
    EXPECT_EQ(loadHost(runFolder() / "~PVT0001.PIC").Width(), 1024);
}

TEST_F(ImageSaverTest, FormatCodeDecidesTheFileNotTheExtension) {
    struct Case {
        int format, bits;
        const char* magic;
    } cases[] = {{6, 24, "BM"}, {75, 8, "\x89PNG"}, {2, 8, "GIF8"}, {23, 24, "\xFF\xD8"}};
    // Each format code must produce a file that starts with that format's signature, although
    // every file keeps the .PIC name. The file is removed after each check so the next case starts
    // from ~PVT0000.PIC again.
    for (const auto& c : cases) {
        std::string current = "~PVT0000.PIC";
        std::string list;
        ASSERT_EQ(
            SaveImage(picture(80, 60), SaveTarget{RunFolder(), c.format, c.bits, 2}, current, list),
            kSaved);
        EXPECT_EQ(get(runFolder() / current).rfind(c.magic, 0), 0u) << c.format;
        std::filesystem::remove(runFolder() / current);
    }
}

TEST_F(ImageSaverTest, FailedCopyAsksRetryOrCancel) {
    auto faulty = std::make_shared<fsys::FaultyFileSystem>(fsys::makeHostFileSystem());
    fsys::setFileSystem(faulty);
    const std::string folder = RunFolder();

    // Every copy onto a ~PVT name fails, and the scripted answer Cancel makes SaveImage give up.
    // It leaves no saved image, no temporary file and an empty list.
    faulty->failCopiesMatching("~PVT*");
    answers("Cancel\n");
    std::string current = "~PVT0000.PIC";
    std::string list;
    EXPECT_EQ(SaveImage(picture(64, 48), jpegTarget(), current, list), kSaveCancelled);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(savedImages().empty());
    EXPECT_TRUE(temporaryFiles().empty());
    auto events = log();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].caption, "PowerPoint File Importation");
    EXPECT_EQ(events[0].text, "Image cannot be saved.\r\n\r\nPress [Cancel] to stop.");
    EXPECT_EQ(events[0].icon, "exclamation");
    EXPECT_EQ(events[0].buttons, (std::vector<std::string>{"Retry", "Cancel"}));

    // Retry after the cause is gone saves the image.
    faulty->clearFaults();
    // Only the first copy fails now, so after the Retry answer the second attempt succeeds. The UI
    // log is removed first so the single event counted is this retry prompt.
    faulty->failNthCopy(1);
    answers("Retry\n");
    std::filesystem::remove(root_ / "ui.log");
    EXPECT_EQ(SaveImage(picture(64, 48), jpegTarget(), current, list), kSaved);
    EXPECT_EQ(savedImages(), std::vector<std::string>{"~PVT0000.PIC"});
    EXPECT_EQ(log().size(), 1u);
    EXPECT_TRUE(temporaryFiles().empty());
}

// Two converters saving into one folder at once, each in a process of its
// own, find the same names free: every picture of both must be kept.
TEST_F(ImageSaverTest, TwoConvertersSavingIntoOneFolderKeepEveryFile) {
    constexpr int kEach = 40;
    const int widths[] = {40, 48};  // tells whose picture a file holds
    const std::string folder = RunFolder();
    int go[2];
    // The pipe is a start gate: each child blocks in read until the parent closes the write end
    // and the read sees end of file.
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (const int width : widths) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            char byte;
            (void)!::read(go[0], &byte, 1);  // both start at once
            // Each child saves kEach bitmaps of its own width with format 6, then exits with its
            // number of kSaved results. _exit skips the atexit handlers and static destructors
            // copied from the parent.
            const img::Image p = picture(width, width * 3 / 4);
            std::string current = "~PVT0000.PIC";
            std::string list;
            int saved = 0;
            for (int i = 0; i < kEach; ++i)
                saved += SaveImage(p, SaveTarget{folder, 6, 24, 2}, current, list) == kSaved;
            ::_exit(saved);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);  // end of file: both go
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        // Every save in both children must have reported kSaved.
        EXPECT_EQ(WEXITSTATUS(status), kEach);
    }
    std::map<int, int> byWidth;
    // Reloading every saved file and counting by width shows whether a file of one child was
    // overwritten by one of the other.
    for (const auto& name : savedImages()) ++byWidth[loadHost(runFolder() / name).Width()];
    EXPECT_EQ(byWidth, (std::map<int, int>{{widths[0], kEach}, {widths[1], kEach}}));
}

TEST_F(ImageSaverTest, NoTemporaryFileMeansRefused) {
    auto faulty = std::make_shared<fsys::FaultyFileSystem>(fsys::makeHostFileSystem());
    const std::string folder = RunFolder();
    fsys::setFileSystem(faulty);
    // Making the drive of the temporary path read-only leaves SaveImage no temporary file. It then
    // returns kSaveRefused and lists nothing.
    const std::string temp = faulty->tempPath();
    faulty->setReadOnlyDrive(temp[0], true);
    std::string current = "~PVT0000.PIC";
    std::string list;
    EXPECT_EQ(SaveImage(picture(64, 48), SaveTarget{folder, 23, 24, 10}, current, list),
              kSaveRefused);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace lanterra::pictavo::testing
