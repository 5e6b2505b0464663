/*
 * Checks the 24-bit BMP writer and reader inside the sandbox. It covers header fields and row
 * padding for small widths, bottom-up row order, refusal of images whose pixel buffer doesn't
 * match their size, export to a drive path through a file-system port that can run out of space or
 * fail reads, and rejection of a truncated file.
 */
#include <gtest/gtest.h>

#include "office/BmpFile.h"
#include "office/tests/OfficeSandbox.h"
#include "platform/fs/FaultyFileSystem.h"

namespace lanterra::office {
namespace {

using testing::OfficeSandbox;

class BmpFileTest : public OfficeSandbox {};

// Each channel varies differently with x and y, so a swapped row or column shows up as a mismatch.
// Values wrap through the uint8_t cast.
BgrImage gradient(int32_t w, int32_t h) {
    BgrImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            p[0] = static_cast<uint8_t>(x * 7);
            p[1] = static_cast<uint8_t>(y * 11);
            p[2] = static_cast<uint8_t>(x + y);
        }
    }
    return img;
}

uint32_t le32(const std::string& s, size_t at) {
    // The top byte is widened to uint32_t before the 24-bit shift, so the shift never has to fit
    // in an int.
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
           static_cast<uint8_t>(s[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

TEST_F(BmpFileTest, RowsArePaddedToFourBytesAndStoredBottomUp) {
    // Widths 1 to 5 cover every amount of padding.
    for (int32_t w : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(w);
        const int32_t h = 3;
        auto file = root_ / "x.bmp";
        ASSERT_TRUE(writeBmp24(file, gradient(w, h)));
        std::string bytes = get(file);
        // Rows round up to a multiple of four bytes: widths 1 to 5 give 4, 8, 12, 12 and 16 bytes,
        // that is 1, 2, 3, 0 and 1 padding bytes.
        const uint32_t row = (w * 3 + 3) / 4 * 4;
        ASSERT_EQ(bytes.size(), 54u + row * h);
        // These are the offsets of the standard BMP header: file size at 2, pixel data offset at
        // 10, info header size at 14, width and height at 18 and 22, bits per pixel at 28,
        // compression at 30 and image size at 34.
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(le32(bytes, 2), bytes.size());
        EXPECT_EQ(le32(bytes, 10), 54u);
        EXPECT_EQ(le32(bytes, 14), 40u);
        EXPECT_EQ(le32(bytes, 18), static_cast<uint32_t>(w));
        EXPECT_EQ(le32(bytes, 22), static_cast<uint32_t>(h));
        EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24);
        EXPECT_EQ(le32(bytes, 30), 0u);
        EXPECT_EQ(le32(bytes, 34), row * h);
        // The first stored row is the bottom one: pixel (0, h-1) has green (h-1)*11.
        EXPECT_EQ(static_cast<uint8_t>(bytes[54 + 1]), (h - 1) * 11);
        // Reading the file back must give exactly the pixels written, padding removed and rows in
        // top-down order again.
        auto back = readBmp24(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pixels, gradient(w, h).pixels);
    }
}

TEST_F(BmpFileTest, InconsistentImagesAreNotWritten) {
    // A 4 x 4 image needs 48 bytes; 10, a width of 0 and a missing folder must each stop the
    // write.
    BgrImage shortPixels{4, 4, std::vector<uint8_t>(10)};
    EXPECT_FALSE(writeBmp24(root_ / "a.bmp", shortPixels));
    EXPECT_FALSE(writeBmp24(root_ / "b.bmp", BgrImage{0, 4, {}}));
    EXPECT_FALSE(writeBmp24(root_ / "no-such-folder" / "c.bmp", gradient(2, 2)));
}

// The slide export writes through the file-system port: a card that fills
// leaves the file that was there whole, and a path with no drive is no file.
TEST_F(BmpFileTest, AFullCardKeepsTheFileThatWasThere) {
    const std::string file = "E:\\PVP.TMP";
    // This first export runs on the host file system and leaves a small file whose bytes are kept
    // for comparison.
    ASSERT_EQ(exportBmp24(file, gradient(2, 2)), Status::Ok);
    const std::string before = get(driveE() / "PVP.TMP");
    auto faulty = std::make_shared<fs::FaultyFileSystem>(fs::makeHostFileSystem());
    auto previous = fs::setFileSystem(faulty);
    // A 64 x 64 image is 54 + 64 x 192 = 12342 bytes, far over the 100-byte budget, so the write
    // runs out of room.
    faulty->setCardBudget('E', 100);
    EXPECT_EQ(exportBmp24(file, gradient(64, 64)), Status::Failed);
    // Drive Q has no mapping here, so the path is reported as FileNotFound.
    EXPECT_EQ(exportBmp24("Q:\\PVP.TMP", gradient(2, 2)), Status::FileNotFound);
    faulty->failReadsMatching("PVP.TMP");
    EXPECT_FALSE(readBmp24(file));
    // The previous port is put back before the checks, so they read the real files. The single
    // entry left on E shows the export left no partial file next to PVP.TMP.
    fs::setFileSystem(previous);
    EXPECT_EQ(get(driveE() / "PVP.TMP"), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(driveE()), {}), 1);
}

TEST_F(BmpFileTest, TruncatedFileIsNotRead) {
    ASSERT_TRUE(writeBmp24(root_ / "x.bmp", gradient(9, 9)));
    std::string bytes = get(root_ / "x.bmp");
    // Rows of a 9 x 9 image take 28 bytes, so the file is 306 bytes and the cut copy is 301.
    put(root_ / "cut.bmp", bytes.substr(0, bytes.size() - 5));
    EXPECT_FALSE(readBmp24(root_ / "cut.bmp"));
}

}  // namespace
}  // namespace lanterra::office
