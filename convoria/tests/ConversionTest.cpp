/*
 * Tests ImageConversion, the object under the PjConv entries, against files written into the
 * sandbox. Each source image is encoded here in the format under test and addressed by its drive
 * path. The result is checked through the information record and by decoding the temporary JPEG it
 * names. The tests cover the formats read, the four rotations, reduced JPEG decoding for a screen
 * size, the three quality codes and resizing. Failing inputs, replacing or closing the open file,
 * and read and write faults injected through a substitute file system must each leave nothing open
 * and the temporary folder empty.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <utime.h>

#include "convoria/Conversion.h"
#include "convoria/tests/TestSupport.h"
#include "imaging/BmpCodec.h"
#include "imaging/GifCodec.h"
#include "imaging/JpegCodec.h"
#include "imaging/PngCodec.h"
#include "platform/fs/FaultyFileSystem.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::imgconv {
namespace {

using imaging::Bgr;
using imaging::Bitmap;
using namespace ::testing;
using namespace testsupport;

constexpr int kNormal = 10;  // quality factor of PJCONV_QUALITY_NORMAL

class ConversionTest : public SandboxTest {
  protected:
    // Writes a picture in the given format and returns its drive path.
    std::string savePhoto(const std::string& name, const Bitmap& picture, const char* format) {
        std::string bytes;
        const std::string f = format;
        if (f == "bmp") imaging::encodeBmp(picture, 24, bytes);
        if (f == "jpeg") imaging::encodeJpeg(picture, 24, 4, {}, bytes);
        if (f == "png") imaging::encodePng(picture, 24, bytes);
        if (f == "gif") imaging::encodeGif(picture, 8, bytes);
        EXPECT_FALSE(bytes.empty()) << format;
        // The picture is written under its host path, and the caller gets the drive path that
        // names the same file.
        put(photo(name), bytes);
        return fs::fileSystem().toWindows(photo(name));
    }

    static stdfs::path host(const std::string& drivePath) {
        // A drive path that does not map to a host path becomes an empty path, so a file check on
        // it fails instead of throwing.
        return fs::fileSystem().toHost(drivePath).value_or(stdfs::path{});
    }

    static Bitmap decodeConverted(const PjConvFileInformation& info) {
        Bitmap out;
        const std::string bytes = get(host(info.convertedPath));
        // The converted file must be a JPEG whatever the source format was.
        EXPECT_TRUE(imaging::looksLikeJpeg(bytes));
        EXPECT_EQ(imaging::decodeJpeg(bytes, {}, out), imaging::kOk);
        return out;
    }
};

class ConversionFormats : public ConversionTest, public WithParamInterface<const char*> {};

TEST_P(ConversionFormats, WritesABaselineJpegOfThePicturesOwnSizeAndTellsItsFacts) {
    const std::string path = savePhoto("picture", quadrants(64, 48), GetParam());
    struct utimbuf times {
        1700000000, 1700000000
    };
    // A fixed modification time; it is compared below through localtime_r, so the test holds in
    // any time zone.
    ASSERT_EQ(utime(photo("picture").c_str(), &times), 0);

    ImageConversion conversion;
    ASSERT_EQ(conversion.open(path, PJCONV_ROTATE_NONE, kNormal), PJCONV_OK);
    PjConvFileInformation info;
    ASSERT_EQ(conversion.information(info), PJCONV_OK);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.converted, 1);
    // fileSize is the source file's size, not the converted file's.
    EXPECT_EQ(info.fileSize, stdfs::file_size(photo("picture")));
    EXPECT_EQ(info.convertedSize, stdfs::file_size(host(info.convertedPath)));
    // The converted file lies in the sandbox's temporary folder, which is how the other tests can
    // check that it is gone.
    EXPECT_EQ(host(info.convertedPath).parent_path(), tempFolder());

    const time_t t = 1700000000;
    struct tm local {};
    localtime_r(&t, &local);
    EXPECT_EQ(info.year, local.tm_year);
    EXPECT_EQ(info.month, local.tm_mon);
    EXPECT_EQ(info.day, local.tm_mday);
    EXPECT_EQ(info.hour, local.tm_hour);
    EXPECT_EQ(info.minute, local.tm_min);
    EXPECT_EQ(info.second, local.tm_sec);

    // Baseline: the start-of-frame marker is SOF0, which every viewer reads.
    const std::string jpeg = get(host(info.convertedPath));
    // 0xFFC0 marks a baseline JPEG frame and 0xFFC2 a progressive one, so the first must appear
    // and the second must not.
    EXPECT_NE(jpeg.find("\xFF\xC0"), std::string::npos);
    EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos);
    const Bitmap back = decodeConverted(info);
    // Pixel (5, 5) lies in the red top-left quadrant and (58, 42) in the white bottom-right one of
    // the 64×48 picture.
    EXPECT_TRUE(near(back.at(5, 5), {0, 0, 255}));
    EXPECT_TRUE(near(back.at(58, 42), {255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Formats, ConversionFormats, Values("bmp", "jpeg", "png", "gif"),
                         [](const TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

struct RotationCase {
    int rotation;
    int width, height;
    // Example for PJCONV_ROTATE_CLOCKWISE: the bottom-left quadrant, blue, moves to the top left,
    // and the 80×40 picture becomes 40×80.
    Bgr topLeft;  // the quadrant colour that lands in the top left corner
};

class ConversionRotation : public ConversionTest, public WithParamInterface<RotationCase> {};

std::string rotationName(const TestParamInfo<RotationCase>& info) {
    const char* names[] = {"None", "Clockwise", "Half", "Counterclockwise"};
    return names[info.param.rotation];
}

TEST_P(ConversionRotation, TurnsThePictureByTheCode) {
    const RotationCase& c = GetParam();
    const std::string path = savePhoto("turn.png", quadrants(80, 40), "png");
    ImageConversion conversion;
    ASSERT_EQ(conversion.open(path, c.rotation, kNormal), PJCONV_OK);
    PjConvFileInformation info;
    ASSERT_EQ(conversion.information(info), PJCONV_OK);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    const Bitmap back = decodeConverted(info);
    EXPECT_TRUE(near(back.at(3, 3), c.topLeft));
}

// Red top left, green top right, blue bottom left, white bottom right.
INSTANTIATE_TEST_SUITE_P(Codes, ConversionRotation,
                         Values(RotationCase{PJCONV_ROTATE_NONE, 80, 40, {0, 0, 255}},
                                RotationCase{PJCONV_ROTATE_CLOCKWISE, 40, 80, {255, 0, 0}},
                                RotationCase{PJCONV_ROTATE_HALF, 80, 40, {255, 255, 255}},
                                RotationCase{PJCONV_ROTATE_COUNTERCLOCKWISE, 40, 80, {0, 255, 0}}),
                         rotationName);

// A reduced decode is chosen only when it still covers the screen both ways.
TEST_F(ConversionTest, AJpegMuchLargerThanTheScreenIsDecodedReducedButStillCoversIt) {
    const std::string large = savePhoto("large.jpg", quadrants(2048, 1536), "jpeg");
    const std::string tall = savePhoto("tall.jpg", quadrants(1536, 2048), "jpeg");
    const std::string png = savePhoto("large.png", quadrants(2048, 1536), "png");
    // Traced examples: 2048×1536 for a 512×384 screen decodes at 1/4, exactly 512×384. For
    // 600×384, 1/4 gives only 512 across, so 1/2 is used, 1024×768. The 1536×2048 file turned
    // clockwise stands as 2048×1536, so 1/4 again meets 512×384.
    const struct {
        std::string path;
        int rotation, screenWidth, screenHeight;
        int width, height;  // of the converted picture
    } cases[] = {
        {large, PJCONV_ROTATE_NONE, 512, 384, 512, 384},      // 1/4
        {large, PJCONV_ROTATE_NONE, 600, 384, 1024, 768},     // 1/2 covers 600
        {large, PJCONV_ROTATE_HALF, 256, 192, 256, 192},      // 1/8
        {tall, PJCONV_ROTATE_CLOCKWISE, 512, 384, 512, 384},  // turned: the sides swap
        {large, PJCONV_ROTATE_NONE, 4096, 3072, 2048, 1536},  // never enlarged
        {large, PJCONV_ROTATE_NONE, 0, 0, 2048, 1536},        // no screen: full size
        {png, PJCONV_ROTATE_NONE, 512, 384, 2048, 1536},      // only JPEG decodes reduced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.screenWidth));
        ImageConversion conversion;
        ASSERT_EQ(conversion.open(c.path, c.rotation, kNormal, c.screenWidth, c.screenHeight),
                  PJCONV_OK);
        PjConvFileInformation info;
        ASSERT_EQ(conversion.information(info), PJCONV_OK);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
}

// Pseudo-random noise in one channel keeps the JPEG sizes from collapsing, so the three qualities
// give clearly different file sizes.
TEST_F(ConversionTest, QualityCodesOrderTheFileSizes) {
    Bitmap noisy;
    noisy.allocate(200, 150);
    uint32_t seed = 1;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            seed = seed * 1103515245u + 12345u;
            noisy.set(x, y,
                      {static_cast<uint8_t>(seed >> 16), static_cast<uint8_t>(x),
                       static_cast<uint8_t>(y)});
        }
    const std::string path = savePhoto("noisy.bmp", noisy, "bmp");
    uint32_t sizes[3] = {};
    for (int q = 0; q < 3; ++q) {
        ImageConversion conversion;
        ASSERT_EQ(conversion.open(path, 0, qualityFactorFor(q)), PJCONV_OK);
        PjConvFileInformation info;
        conversion.information(info);
        sizes[q] = info.convertedSize;
    }
    EXPECT_GT(sizes[PJCONV_QUALITY_HIGH], sizes[PJCONV_QUALITY_NORMAL]);
    EXPECT_GT(sizes[PJCONV_QUALITY_NORMAL], sizes[PJCONV_QUALITY_COMPRESSED]);
    // Any code outside the three qualities maps to -1.
    EXPECT_EQ(qualityFactorFor(3), -1);
    EXPECT_EQ(qualityFactorFor(-1), -1);
}

TEST_F(ConversionTest, NewSizeKeepsTheFileNameAndDownscalesWithoutAliasing) {
    // Single-pixel stripes: a resampler that only picks pixels turns them into
    // black or white bands; a filtering one into even grey.
    Bitmap stripes;
    stripes.allocate(1600, 1200);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x) stripes.set(x, y, x % 2 ? Bgr{255, 255, 255} : Bgr{0, 0, 0});
    const std::string path = savePhoto("stripes.png", stripes, "png");
    ImageConversion conversion;
    ASSERT_EQ(conversion.open(path, 0, kNormal), PJCONV_OK);
    PjConvFileInformation before;
    conversion.information(before);

    // setSize resamples from the decoded picture and rewrites the same temporary file; the source
    // facts such as fileSize stay as they were.
    ASSERT_EQ(conversion.setSize(1024, 768, kNormal), PJCONV_OK);
    PjConvFileInformation after;
    conversion.information(after);
    EXPECT_STREQ(after.convertedPath, before.convertedPath);
    EXPECT_EQ(after.width, 1024);
    EXPECT_EQ(after.height, 768);
    EXPECT_EQ(after.fileSize, before.fileSize);
    EXPECT_EQ(after.convertedSize, stdfs::file_size(host(after.convertedPath)));
    const Bitmap back = decodeConverted(after);
    ASSERT_EQ(back.width, 1024);
    // The tolerance of 30 allows for filter weights and JPEG loss, but not for the pure black or
    // white a pixel picker would leave.
    for (int x = 100; x < 110; ++x) EXPECT_TRUE(near(back.at(x, 300), {128, 128, 128}, 30)) << x;

    // A size that cannot be made keeps what was there.
    EXPECT_EQ(conversion.setSize(0, 768, kNormal), PJCONV_BAD_ARGUMENT);
    // The allowed range is 1..16384 each way, so both 0 and 20000 are refused before the file is
    // touched.
    EXPECT_EQ(conversion.setSize(20000, 768, kNormal), PJCONV_BAD_ARGUMENT);
    PjConvFileInformation kept;
    conversion.information(kept);
    EXPECT_EQ(kept.width, 1024);
    // convertedSize still matches the file, so a refused size left the temporary file alone.
    EXPECT_EQ(kept.convertedSize, stdfs::file_size(host(kept.convertedPath)));
}

TEST_F(ConversionTest, ClosingOrOpeningAnotherRemovesTheTemporaryFile) {
    const std::string first = savePhoto("a.png", quadrants(16, 16), "png");
    const std::string second = savePhoto("b.png", quadrants(16, 16), "png");
    PjConvFileInformation info;
    {
        ImageConversion conversion;
        ASSERT_EQ(conversion.open(first, 0, kNormal), PJCONV_OK);
        conversion.information(info);
        const stdfs::path firstTemp = host(info.convertedPath);
        ASSERT_TRUE(stdfs::exists(firstTemp));

        // Opening a second file while one is open removes the first file's temporary copy.
        ASSERT_EQ(conversion.open(second, 0, kNormal), PJCONV_OK);
        EXPECT_FALSE(stdfs::exists(firstTemp));
        conversion.information(info);
        ASSERT_TRUE(stdfs::exists(host(info.convertedPath)));

        EXPECT_EQ(conversion.close(), PJCONV_OK);
        EXPECT_FALSE(stdfs::exists(host(info.convertedPath)));
        EXPECT_EQ(conversion.information(info), PJCONV_NOT_OPEN);
        EXPECT_EQ(conversion.setSize(8, 8, kNormal), PJCONV_NOT_OPEN);
        // Closing again with nothing open also returns PJCONV_OK.
        EXPECT_EQ(conversion.close(), PJCONV_OK);

        ASSERT_EQ(conversion.open(first, 0, kNormal), PJCONV_OK);
        conversion.information(info);
    }
    // The last open is never closed, so the object's destructor alone must remove the temporary
    // file.
    EXPECT_FALSE(stdfs::exists(host(info.convertedPath))) << "left behind by the destructor";
    EXPECT_TRUE(stdfs::is_empty(tempFolder()));
}

TEST_F(ConversionTest, AbsoluteHostPathsAreTakenToo) {
    savePhoto("host.png", quadrants(10, 6), "png");
    ImageConversion conversion;
    // The host path is passed as it is, not turned into a drive path.
    ASSERT_EQ(conversion.open(photo("host.png").string(), 0, kNormal), PJCONV_OK);
    PjConvFileInformation info;
    conversion.information(info);
    EXPECT_EQ(info.width, 10);
}

struct Failure {
    const char* name;
    // Example: the "Missing" case writes nothing, so the path names no file and the result is
    // PJCONV_NO_FILE.
    std::string content;  // written as the file (no file when "-")
    int rotation;
    int expected;
};

class ConversionFailures : public ConversionTest, public WithParamInterface<Failure> {};

std::string truncatedJpeg() {
    std::string bytes;
    imaging::encodeJpeg(quadrants(64, 64), 24, 10, {}, bytes);
    // Half of a valid JPEG passes the format check but cannot be decoded in full, so it is damaged
    // rather than an unknown format.
    return bytes.substr(0, bytes.size() / 2);
}

std::string forgedPngHeader() {
    std::string bytes;
    imaging::encodePng(quadrants(8, 8), 24, bytes);
    // The width field of IHDR claims 60000 × 60000 pixels.
    bytes[16] = 0, bytes[17] = 0, bytes[18] = '\xEA', bytes[19] = '\x60';
    bytes[20] = 0, bytes[21] = 0, bytes[22] = '\xEA', bytes[23] = '\x60';
    return bytes;
}

TEST_P(ConversionFailures, GiveTheirCodeLeaveNothingOpenAndNoTemporaryFile) {
    const Failure& f = GetParam();
    std::string path = fs::fileSystem().toWindows(photo("input.jpg"));
    // Every case uses the name input.jpg, so the format has to come from the contents, not from
    // the extension.
    if (f.content != "-") put(photo("input.jpg"), f.content);
    ImageConversion conversion;
    EXPECT_EQ(conversion.open(path, f.rotation, kNormal), f.expected);
    EXPECT_FALSE(conversion.isOpen());
    EXPECT_TRUE(stdfs::is_empty(tempFolder()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionFailures,
    Values(Failure{"Missing", "-", 0, PJCONV_NO_FILE},
           Failure{"NotAPicture", "plain text, not a picture", 0, PJCONV_BAD_FORMAT},
           Failure{"Empty", "", 0, PJCONV_BAD_FORMAT},
           Failure{"Truncated", truncatedJpeg(), 0, PJCONV_DAMAGED},
           Failure{"ForgedSize", forgedPngHeader(), 0, PJCONV_DAMAGED},
           Failure{"RotationFour", truncatedJpeg(), 4, PJCONV_BAD_ARGUMENT},
           Failure{"RotationNegative", "x", -1, PJCONV_BAD_ARGUMENT}),
    [](const TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST_F(ConversionTest, FlippedBytesNeverCrash) {
    std::string whole;
    imaging::encodeJpeg(quadrants(40, 30), 24, 10, {}, whole);
    uint32_t seed = 3;
    ImageConversion conversion;
    for (int round = 0; round < 100; ++round) {
        std::string damaged = whole;
        seed = seed * 1103515245u + 12345u;
        // Each round XORs one byte at a pseudo-random position with a value from 1 to 255, so that
        // byte always changes.
        damaged[(seed >> 8) % damaged.size()] ^= static_cast<char>(1 + (seed >> 3) % 255);
        put(photo("damaged.jpg"), damaged);
        // The same object is reused in every round, so each open also closes what the round before
        // left open.
        const int r = conversion.open(fs::fileSystem().toWindows(photo("damaged.jpg")), 1, kNormal);
        // Every corrupt file must end in one of these three codes; any other result or a crash
        // fails the test.
        EXPECT_TRUE(r == PJCONV_OK || r == PJCONV_DAMAGED || r == PJCONV_BAD_FORMAT) << r;
    }
}

TEST_F(ConversionTest, UnreadableSourceAndFullTemporaryDrive) {
    const std::string path = savePhoto("locked.png", quadrants(32, 32), "png");
    // Wraps the host file system so that reads and writes can be failed on demand; the previous
    // file system is put back at the end.
    auto faulty = std::make_shared<fs::FaultyFileSystem>(fs::makeHostFileSystem());
    auto previous = fs::setFileSystem(faulty);
    ImageConversion conversion;

    // Only reads of the source fail, so the open reports PJCONV_READ_FAILED, not a missing file.
    faulty->failReadsMatching("locked.png");
    EXPECT_EQ(conversion.open(path, 0, kNormal), PJCONV_READ_FAILED);
    faulty->clearFaults();

    const char drive = fs::fileSystem().tempPath()[0];
    // A 10-byte budget on the temporary drive cannot hold the JPEG, so writing it fails.
    faulty->setCardBudget(drive, 10);
    EXPECT_EQ(conversion.open(path, 0, kNormal), PJCONV_WRITE_FAILED);
    EXPECT_FALSE(conversion.isOpen());
    faulty->clearCardBudget(drive);
    fs::setFileSystem(previous);
    // The partly written temporary file must not be left behind after the write failure.
    EXPECT_TRUE(stdfs::is_empty(tempFolder()));
}

}  // namespace
}  // namespace lanterra::imgconv
