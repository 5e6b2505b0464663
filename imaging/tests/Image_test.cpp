// The control's own rules: arguments, files, depth, and what a failure leaves.
#include "imaging/Image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "imaging/tests/TestImages.h"
#include "platform/fs/FaultyFileSystem.h"
#include "platform/fs/tests/SandboxFixture.h"

namespace lanterra::imaging {
namespace {

using namespace testing;

// Gives each test its own scratch folder, named after the test and removed with all its contents
// afterwards.
class ImageFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(ImageFiles, SaveAndLoadByPathRecognisesContentNotExtension) {
    Image img = gradientImage(64, 48);
    // The .jpv name carries no format, so both loading and GetFileInfo must recognise the JPEG
    // from its contents.
    auto file = dir_ / "pvbase.jpv";  // a JPEG under a name of its own
    ASSERT_EQ(img.Save(file, kFormatJpeg, 24, 2), kOk);
    Image loaded;
    ASSERT_EQ(loaded.Load(file, 0, 0, 1), kOk);
    EXPECT_EQ(loaded.Width(), 64);
    EXPECT_EQ(loaded.BitsPerPixel(), 24);
    ImageInfo info;
    ASSERT_EQ(GetFileInfo(file, info), kOk);
    EXPECT_EQ(info.format, kFormatJpeg);

    auto stamped = dir_ / "stamped.jpg";
    ASSERT_EQ(img.SaveWithStamp(stamped, kFormatJpeg, 24, 2, 24, 32, 24), kOk);
    ASSERT_EQ(loaded.Load(stamped), kOk);
}

// A failed load keeps the current picture. Saving into a folder that does not exist and loading a
// folder as a file both fail as file errors.
TEST_F(ImageFiles, MissingAndUnwritableFiles) {
    Image img = gradientImage(8, 8);
    EXPECT_EQ(img.Load(dir_ / "missing.bmp"), kErrFileRead);
    EXPECT_EQ(img.Width(), 8);  // the picture is kept
    EXPECT_EQ(img.Save(dir_ / "no" / "such" / "folder.bmp", kFormatBmp, 24, 2), kErrFileWrite);
    EXPECT_EQ(img.Load(dir_), kErrFileRead);  // a folder
}

TEST_F(ImageFiles, FailedSaveLeavesNoFile) {
    Image img = gradientImage(8, 8);
    auto file = dir_ / "out.gif";
    // Argument errors are caught before any file is created: GIF at 24 bits, unknown format 99,
    // and the fifth argument set for BMP.
    EXPECT_EQ(img.Save(file, kFormatGif, 24, 2), kErrBadArgument);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(img.Save(file, 99, 24, 2), kErrBadArgument);
    EXPECT_EQ(img.Save(file, kFormatBmp, 24, 2, true), kErrUnsupported);
    EXPECT_FALSE(std::filesystem::exists(file));
    // Read and execute permission without write makes creating the file fail. Root ignores
    // permission bits, so the check is skipped for root. Write permission is restored afterwards
    // so that TearDown can delete the folder.
    if (::geteuid() != 0) {  // root writes anywhere
        std::filesystem::permissions(
            dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(img.Save(file, kFormatBmp, 24, 2), kErrFileWrite);
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    }
}

// A slide another program exported at a size of its own: left half red, right
// half blue, so both the size and the picture can be checked.
Image twoHalves(int width, int height) {
    // Channels of 200 rather than 255, in Bgr order: red up to width / 2, blue from there on.
    Image img = solidImage(width, height, {0, 0, 200});
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) setPixel(img, x, y, {200, 0, 0});
    return img;
}

// Allows 24 per channel, for JPEG loss and for the blending that resampling adds.
void expectNear(Bgr actual, Bgr expected, const std::string& where) {
    EXPECT_NEAR(actual.b, expected.b, 24) << where;
    EXPECT_NEAR(actual.g, expected.g, 24) << where;
    EXPECT_NEAR(actual.r, expected.r, 24) << where;
}

// FitFileToSize must rewrite each file at the new size in its own format and depth. The first and
// last columns must keep their half's colour at the top, middle and bottom rows. Sizes go up,
// down, by one pixel, and from a tiny 5 × 3 picture.
TEST_F(ImageFiles, FitFileToSizeResamplesInTheFilesOwnFormat) {
    struct Case {
        int format, bits, fromW, fromH, toW, toH;
    };
    for (Case c : {Case{kFormatBmp, 24, 788, 443, 1024, 575},  // up, as Impress wrote it
                   {kFormatBmp, 24, 1024, 768, 682, 512},      // down
                   {kFormatBmp, 32, 64, 48, 65, 49},
                   {kFormatPng, 24, 5, 3, 9, 7},  // odd and tiny
                   {kFormatJpeg, 24, 100, 60, 33, 21},
                   {kFormatGif, 8, 40, 30, 81, 61}}) {
        const std::string name = std::to_string(c.format) + ": " + std::to_string(c.fromW) + "x" +
                                 std::to_string(c.fromH) + " to " + std::to_string(c.toW) + "x" +
                                 std::to_string(c.toH);
        // The same extensionless name is reused, so each case overwrites the last one, and the
        // format is found from contents.
        const auto file = dir_ / "slide";
        ASSERT_EQ(twoHalves(c.fromW, c.fromH).Save(file, c.format, c.bits, 2), kOk) << name;
        ASSERT_EQ(FitFileToSize(file, c.toW, c.toH), kOk) << name;
        ImageInfo info;
        ASSERT_EQ(GetFileInfo(file, info), kOk) << name;
        EXPECT_EQ(info.format, c.format) << name;
        EXPECT_EQ(info.bits, c.bits) << name;
        Image fitted;
        ASSERT_EQ(fitted.Load(file), kOk) << name;
        ASSERT_EQ(fitted.Width(), c.toW) << name;
        ASSERT_EQ(fitted.Height(), c.toH) << name;
        for (int y : {0, c.toH / 2, c.toH - 1}) {
            expectNear(pixel(fitted, 0, y), {0, 0, 200}, name + " left");
            expectNear(pixel(fitted, c.toW - 1, y), {200, 0, 0}, name + " right");
        }
    }
}

TEST_F(ImageFiles, FitFileToSizeLeavesAFileOfThatSizeAndEveryFailureAsItWas) {
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto file = dir_ / "slide.bmp";
    ASSERT_EQ(twoHalves(64, 36).Save(file, kFormatBmp, 24, 2), kOk);
    const auto written = std::filesystem::last_write_time(file);
    // A request for the size the file already has leaves the file alone, and its write time stays
    // unchanged.
    EXPECT_EQ(FitFileToSize(file, 64, 36), kOk);
    EXPECT_EQ(std::filesystem::last_write_time(file), written) << "rewritten at its own size";

    const std::string bytes = read(file);
    // A zero width or a too-large height is refused, and the file's bytes stay exactly as they
    // were.
    EXPECT_EQ(FitFileToSize(file, 0, 36), kErrBadArgument);
    EXPECT_EQ(FitFileToSize(file, 64, 20000), kErrTooLarge);
    EXPECT_EQ(read(file), bytes);

    struct Damage {
        std::string content;
        int result;
    };
    // Half a BMP is corrupt, text is unknown and an empty file is corrupt. Each failed fit must
    // leave the damaged file exactly as written.
    for (const Damage& d : {Damage{bytes.substr(0, bytes.size() / 2), kErrCorrupt},
                            {"not a picture", kErrUnknownFormat},
                            {"", kErrCorrupt}}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << d.content;
        EXPECT_EQ(FitFileToSize(file, 80, 45), d.result) << d.content.size() << " bytes";
        EXPECT_EQ(read(file), d.content);
    }
    // A missing file fails as a read error and is not created by the attempt.
    EXPECT_EQ(FitFileToSize(dir_ / "missing.bmp", 80, 45), kErrFileRead);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.bmp"));
}

// Pictures go to the card through the file-system port, so a card that fills
// on the way is seen as one: the file there before stays whole, a new file is
// not left half written, and no temporary file is left behind.
class ImageOnACard : public fs::testing::SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // The faulty file system wraps the host one and becomes the process-wide file system for
        // the test. TearDown puts the previous one back before the sandbox goes.
        faulty_ = std::make_shared<fs::FaultyFileSystem>(fs::makeHostFileSystem());
        previous_ = fs::setFileSystem(faulty_);
    }
    void TearDown() override {
        fs::setFileSystem(previous_);
        SandboxTest::TearDown();
    }
    // Lists the card's folder on the host, to show whether a partial or temporary file remains.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(drive()))
            out.push_back(e.path().filename().string());
        return out;
    }
    std::shared_ptr<fs::FaultyFileSystem> faulty_;
    std::shared_ptr<fs::FileSystem> previous_;
};

TEST_F(ImageOnACard, AFullCardLeavesTheOldFileWholeAndNoPart) {
    const Image small = gradientImage(8, 8), large = gradientImage(256, 256);
    ASSERT_EQ(small.Save("E:\\SLIDE.JPG", kFormatJpeg, 24, 2), kOk);
    const std::string before = get(drive() / "SLIDE.JPG");
    // With 512 bytes of budget on card E, a 256 × 256 picture no longer fits.
    faulty_->setCardBudget('E', 512);

    EXPECT_EQ(large.Save("E:\\SLIDE.JPG", kFormatJpeg, 24, 2), kErrFileWrite);
    EXPECT_EQ(large.SaveWithStamp(drive() / "SLIDE.JPG", kFormatJpeg, 24, 2, 24, 32, 24),
              kErrFileWrite);  // a host path on the card is the card too
    // After both failed overwrites, SLIDE.JPG is byte-for-byte as before, and the failed NEW.BMP
    // left neither a file nor a temporary behind.
    EXPECT_EQ(get(drive() / "SLIDE.JPG"), before);
    EXPECT_EQ(large.Save("E:\\NEW.BMP", kFormatBmp, 24, 2), kErrFileWrite);
    EXPECT_EQ(names(), std::vector<std::string>{"SLIDE.JPG"});

    Image loaded;
    // With reads of this file made to fail, Load and GetFileInfo both report a read error.
    faulty_->failReadsMatching("SLIDE.JPG");
    EXPECT_EQ(loaded.Load("E:\\SLIDE.JPG"), kErrFileRead);
    ImageInfo info;
    EXPECT_EQ(GetFileInfo(std::filesystem::path("E:\\SLIDE.JPG"), info), kErrFileRead);
}

TEST_F(ImageOnACard, AFitOnAFullCardLeavesTheFileWholeAndNoPart) {
    ASSERT_EQ(gradientImage(64, 48).Save("E:\\SLIDE.BMP", kFormatBmp, 24, 2), kOk);
    const std::string before = get(drive() / "SLIDE.BMP");
    faulty_->setCardBudget('E', 512);
    // Growing the BMP to 128 × 96 exceeds the budget, so the fit fails and the file and the folder
    // stay as they were.
    EXPECT_EQ(FitFileToSize("E:\\SLIDE.BMP", 128, 96), kErrFileWrite);
    EXPECT_EQ(get(drive() / "SLIDE.BMP"), before);
    EXPECT_EQ(names(), std::vector<std::string>{"SLIDE.BMP"});
}

TEST(ImageControl, LoadArguments) {
    Image img = gradientImage(10, 10);
    std::string bytes;
    ASSERT_EQ(img.SaveMemory(bytes, kFormatBmp, 24, 2), kOk);
    Image other;
    // The second argument is a depth, and 7 is refused. A negative third argument is refused too.
    // None of these failures loads anything.
    EXPECT_EQ(other.LoadMemory(bytes, 0, 1, 1), kErrUnsupported);  // a second page
    EXPECT_EQ(other.LoadMemory(bytes, 0, 0, 2), kErrUnsupported);
    EXPECT_EQ(other.LoadMemory(bytes, 7, 0, 1), kErrBadArgument);
    EXPECT_EQ(other.LoadMemory(bytes, 0, -1, 1), kErrBadArgument);
    EXPECT_TRUE(other.Empty());
}

TEST(ImageControl, LoadWithBitsReducesOrWidens) {
    Image img = gradientImage(40, 30);
    std::string bytes;
    ASSERT_EQ(img.SaveMemory(bytes, kFormatBmp, 24, 2), kOk);
    Image reduced;
    // A depth of 4 reduces the gradient to at most 16 colours. Further down, an 8-bit BMP loaded
    // with 24 is widened.
    ASSERT_EQ(reduced.LoadMemory(bytes, 4), kOk);
    EXPECT_EQ(reduced.BitsPerPixel(), 4);
    std::set<uint32_t> colours;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            Bgr c = pixel(reduced, x, y);
            colours.insert(c.b | c.g << 8 | c.r << 16);
        }
    EXPECT_LE(colours.size(), 16u);

    ASSERT_EQ(img.SaveMemory(bytes, kFormatBmp, 8, 2), kOk);
    Image widened;
    ASSERT_EQ(widened.LoadMemory(bytes, 24), kOk);
    EXPECT_EQ(widened.BitsPerPixel(), 24);
}

TEST(ImageControl, ConvertTo24AfterAPaletteLoad) {
    Image img = flatColourImage(16, 12, 16);
    std::string bytes;
    ASSERT_EQ(img.SaveMemory(bytes, kFormatPng, 8, 2), kOk);
    Image thumb;
    ASSERT_EQ(thumb.LoadMemory(bytes), kOk);
    ASSERT_EQ(thumb.BitsPerPixel(), 8);
    // ConvertTo24 widens the 8-bit palette load with every pixel unchanged; without a picture it
    // returns kErrNoBitmap.
    ASSERT_EQ(thumb.ConvertTo24(), kOk);
    EXPECT_EQ(thumb.BitsPerPixel(), 24);
    EXPECT_TRUE(samePixels(thumb.bitmap(), img.bitmap()));
    Image none;
    EXPECT_EQ(none.ConvertTo24(), kErrNoBitmap);
}

TEST(ImageControl, CreateBitmapReleaseAndRawAccess) {
    Image img;
    ASSERT_EQ(img.CreateBitmap(7, 3, 24, {1, 2, 3}), kOk);
    EXPECT_EQ(img.BitsPerPixel(), 24);
    EXPECT_EQ(img.Stride(), 24u);                              // 21 bytes padded to 4
    // Row 2, pixel 6, byte 2 of its three BGR bytes is red, which was filled with 3.
    EXPECT_EQ(img.Pixels()[img.Stride() * 2 + 3 * 6 + 2], 3);  // red of the last pixel
    setPixel(img, 6, 2, {9, 9, 9});
    EXPECT_EQ(pixel(img, 6, 2), (Bgr{9, 9, 9}));
    // Failed creations at depth 8, zero width or width 16385 keep the 7 × 3 picture.
    EXPECT_EQ(img.CreateBitmap(7, 3, 8), kErrBadArgument);
    EXPECT_EQ(img.CreateBitmap(0, 3), kErrBadArgument);
    EXPECT_EQ(img.CreateBitmap(16385, 1), kErrTooLarge);
    EXPECT_EQ(img.Width(), 7);
    // After Release the image is empty with depth 0, and both kinds of save return kErrNoBitmap.
    img.Release();
    EXPECT_TRUE(img.Empty());
    EXPECT_EQ(img.BitsPerPixel(), 0);
    std::string bytes;
    EXPECT_EQ(img.SaveMemory(bytes, kFormatBmp, 24, 2), kErrNoBitmap);
    EXPECT_EQ(img.SaveWithStampMemory(bytes, kFormatJpeg, 24, 2, 24, 160, 120), kErrNoBitmap);
}

// A picture taken over saves as the same picture decoded from its BMP would.
TEST(ImageControl, AdoptTakesA24BitPictureAsLoadingItWould) {
    // Loading source's BMP and adopting source directly must give states that produce
    // byte-identical stamped JPEGs, with the original size recorded as well.
    const Image source = gradientImage(37, 11);
    std::string bmp;
    ASSERT_EQ(source.SaveMemory(bmp, kFormatBmp, 24, 2), kOk);
    Image loaded, adopted;
    ASSERT_EQ(loaded.LoadMemory(bmp), kOk);
    ASSERT_EQ(adopted.Adopt(source.bitmap()), kOk);
    EXPECT_EQ(adopted.OriginalWidth(), 37);
    EXPECT_EQ(adopted.OriginalHeight(), 11);
    std::string fromLoaded, fromAdopted;
    ASSERT_EQ(loaded.SaveWithStampMemory(fromLoaded, kFormatJpeg, 24, 10, 24, 16, 12), kOk);
    ASSERT_EQ(adopted.SaveWithStampMemory(fromAdopted, kFormatJpeg, 24, 10, 24, 16, 12), kOk);
    EXPECT_TRUE(fromLoaded == fromAdopted);

    Bitmap grey = source.bitmap();
    grey.bits = 8;
    Bitmap cut = source.bitmap();
    cut.pixels.resize(cut.pixels.size() / 2);
    // An empty bitmap, 24-bit pixels labelled as 8 bits, and a pixel buffer cut in half are each
    // refused, and the adopted picture stays.
    for (const Bitmap& refused : {Bitmap{}, grey, cut}) {
        EXPECT_EQ(adopted.Adopt(refused), kErrNoBitmap);
        EXPECT_EQ(adopted.Width(), 37);  // the picture it had stays
    }
}

// A depth of 0 saves at the picture's own depth: the 1-bit picture stays 1 bit as BMP, while PNG
// writes it at 8 bits.
TEST(ImageControl, BitsZeroSavesTheOwnDepth) {
    Image img = flatColourImage(9, 9, 2);
    std::string bytes;
    ASSERT_EQ(img.SaveMemory(bytes, kFormatBmp, 1, 2), kOk);
    Image oneBit;
    ASSERT_EQ(oneBit.LoadMemory(bytes), kOk);
    ASSERT_EQ(oneBit.SaveMemory(bytes, kFormatBmp, 0, 2), kOk);
    ImageInfo info;
    ASSERT_EQ(GetFileInfo(std::string_view(bytes), info), kOk);
    EXPECT_EQ(info.bits, 1);
    ASSERT_EQ(oneBit.SaveMemory(bytes, kFormatPng, 0, 2), kOk);
    ASSERT_EQ(GetFileInfo(std::string_view(bytes), info), kOk);
    EXPECT_EQ(info.bits, 8);
}

}  // namespace
}  // namespace lanterra::imaging
