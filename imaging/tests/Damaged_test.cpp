// Damaged, truncated and forged files give a failure code, never a crash, and
// never an attempt to allocate what a forged header asks for.
#include <gtest/gtest.h>

#include <fstream>

#include "imaging/Image.h"
#include "imaging/tests/TestImages.h"

namespace lanterra::imaging {
namespace {

using namespace testing;

// Format and depth of a sample file shared by both parameterised tests.
struct Sample {
    const char* name;
    int format;
    int bits;
};

// Palette depths get a flat picture of 2^bits colours so that the save needs no reduction; other
// depths get a gradient. A failed save uses EXPECT, because ASSERT cannot be used in a function
// that returns a value.
std::string sampleFile(const Sample& s) {
    Image img =
        s.bits <= 8 ? flatColourImage(61, 47, 1 << std::min(s.bits, 8)) : gradientImage(61, 47);
    std::string bytes;
    EXPECT_EQ(img.SaveMemory(bytes, s.format, s.bits, 10), kOk);
    return bytes;
}

class DamagedTest : public ::testing::TestWithParam<Sample> {};

TEST_P(DamagedTest, TruncatedFilesFail) {
    const std::string whole = sampleFile(GetParam());
    // Cut in the signature, in the header, in the pixel data and near the end.
    for (size_t keep : {size_t{0}, size_t{1}, size_t{5}, size_t{20}, whole.size() / 3,
                        whole.size() / 2, whole.size() * 9 / 10}) {
        Image img = solidImage(3, 3, {1, 2, 3});
        int r = img.LoadMemory(std::string_view(whole).substr(0, keep));
        EXPECT_LT(r, 0) << "kept " << keep << " of " << whole.size();
        EXPECT_EQ(img.Width(), 3);  // the previous picture stays
        ImageInfo info;
        // Only prefixes under 6 bytes must fail GetFileInfo; a longer prefix may already carry a
        // readable header.
        if (keep < 6) {
            EXPECT_LT(GetFileInfo(std::string_view(whole).substr(0, keep), info), 0) << keep;
        }
    }
}

// Each of 300 rounds flips one to four bytes chosen by a fixed-seed generator. Each flip XORs with
// a value from 1 to 255, so that one flip changes its byte. A load may succeed if the damage
// leaves the file readable, but must then give a picture. A failure must leave the fresh Image
// empty.
TEST_P(DamagedTest, FlippedBytesNeverCrash) {
    const std::string whole = sampleFile(GetParam());
    uint32_t seed = 7;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = whole;
        for (int k = 0; k < 1 + round % 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            damaged[(seed >> 8) % damaged.size()] ^= static_cast<char>(1 + (seed >> 3) % 255);
        }
        Image img;
        int r = img.LoadMemory(damaged);
        if (r == kOk) {
            EXPECT_GT(img.Width(), 0);
        } else {
            EXPECT_TRUE(img.Empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DamagedTest,
    ::testing::Values(Sample{"bmp24", kFormatBmp, 24}, Sample{"bmp4", kFormatBmp, 4},
                      Sample{"jpeg", kFormatJpeg, 24}, Sample{"png24", kFormatPng, 24},
                      Sample{"png8", kFormatPng, 8}, Sample{"gif", kFormatGif, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes a big-endian or little-endian number into a file image.
void poke(std::string& s, size_t at, uint32_t v, int bytes, bool bigEndian) {
    // Writes the lowest `bytes` bytes of v at offset at, most significant first when bigEndian is
    // set.
    for (int i = 0; i < bytes; ++i) {
        int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        s[at + i] = static_cast<char>((v >> shift) & 0xFF);
    }
}

// Reflected CRC-32 with polynomial 0xEDB88320 and inversion before and after, the checksum PNG
// stores after each chunk. Recomputing it keeps a forged IHDR consistent, so only its size is at
// fault.
uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= static_cast<uint8_t>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Offset of the first JPEG SOFn segment's height field.
size_t jpegSofHeight(const std::string& j) {
    // Returns the offset of the height in the first C0 frame header: after the 2-byte marker, the
    // 2-byte length and 1 byte of precision come the height at i + 5 and the width at i + 7.
    // Returns 0 if no C0 segment is found.
    size_t i = 2;
    while (i + 4 < j.size()) {
        int marker = static_cast<uint8_t>(j[i + 1]);
        size_t len = (static_cast<uint8_t>(j[i + 2]) << 8) | static_cast<uint8_t>(j[i + 3]);
        if (marker == 0xC0) return i + 5;
        i += 2 + len;
    }
    return 0;
}

// Each forger writes its format's size fields. BMP width and height go at 18 and 22,
// little-endian. PNG IHDR width and height go at 16 and 20, big-endian, with the CRC over bytes
// 12–28 rewritten at 29. For GIF, both the screen and the frame sizes change. JPEG is written
// height first. Every forged size must be refused as too large.
TEST(ForgedHeaders, HugeDimensionsAreRefusedBeforeDecoding) {
    struct Case {
        const char* name;
        int format, bits;
        // Sets width and height in the file image.
        void (*forge)(std::string&, uint32_t w, uint32_t h);
    };
    const Case cases[] = {
        {"bmp", kFormatBmp, 24,
         [](std::string& s, uint32_t w, uint32_t h) {
             poke(s, 18, w, 4, false), poke(s, 22, h, 4, false);
         }},
        {"png", kFormatPng, 24,
         [](std::string& s, uint32_t w, uint32_t h) {
             poke(s, 16, w, 4, true), poke(s, 20, h, 4, true);
             poke(s, 29, crc32(s.substr(12, 17)), 4, true);
         }},
        {"gif", kFormatGif, 8,
         [](std::string& s, uint32_t w, uint32_t h) {
             poke(s, 6, w, 2, false), poke(s, 8, h, 2, false);
             // The frame descriptor follows the global colour table of 256 entries.
             size_t frame = 13 + 3 * 256;
             poke(s, frame + 5, w, 2, false), poke(s, frame + 7, h, 2, false);
         }},
        {"jpeg", kFormatJpeg, 24,
         [](std::string& s, uint32_t w, uint32_t h) {
             size_t at = jpegSofHeight(s);
             poke(s, at, h, 2, true), poke(s, at + 2, w, 2, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        ASSERT_EQ(gradientImage(16, 16).SaveMemory(file, c.format, c.bits, 10), kOk);
        // The sizes are a huge square, one side of 16385 with a height of 4, and 12000 × 12000.
        for (auto [w, h] : {std::pair{65000u, 65000u}, {16385u, 4u}, {12000u, 12000u}}) {
            std::string forged = file;
            c.forge(forged, w, h);
            Image img;
            EXPECT_EQ(img.LoadMemory(forged), kErrTooLarge) << w << "x" << h;
        }
    }
    // A BMP may claim more than a 16-bit size.
    std::string bmp;
    ASSERT_EQ(gradientImage(4, 4).SaveMemory(bmp, kFormatBmp, 24, 2), kOk);
    // 0x7FFFFFFF is the largest positive 32-bit width, beyond what the 16-bit fields of GIF and
    // JPEG can hold.
    poke(bmp, 18, 0x7FFFFFFF, 4, false);
    Image img;
    EXPECT_EQ(img.LoadMemory(bmp), kErrTooLarge);
}

// The limit is inclusive: 300 × 200 × 3 = 180000 bytes loads, while one byte less is refused as
// too large.
TEST(ForgedHeaders, CustomLimitsApply) {
    std::string file;
    ASSERT_EQ(gradientImage(300, 200).SaveMemory(file, kFormatPng, 24, 2), kOk);
    DecodeOptions small;
    small.limits.maxPixelBytes = 300 * 200 * 3 - 1;
    Image img;
    EXPECT_EQ(img.LoadMemory(file, 0, 0, 1, small), kErrTooLarge);
    small.limits.maxPixelBytes = 300 * 200 * 3;
    EXPECT_EQ(img.LoadMemory(file, 0, 0, 1, small), kOk);
}

// Empty input, and input that shows a known signature then stops, is corrupt. Bytes matching no
// signature are an unknown format. In every case the picture stays empty.
TEST(Garbage, NoImageAtAll) {
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    };
    const Case cases[] = {
        {"empty", "", kErrCorrupt},
        {"text", "hello, this is not a picture", kErrUnknownFormat},
        {"zeros", std::string(4096, '\0'), kErrUnknownFormat},
        {"bmpMagicOnly", "BM", kErrCorrupt},
        {"bmpBadDepth",
         std::string("BM") + std::string(12, '\0') +
             std::string("\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x07\0", 16) + std::string(40, '\0'),
         kErrCorrupt},
        {"jpegMagicOnly", "\xFF\xD8\xFF", kErrCorrupt},
        {"pngSignatureOnly", "\x89PNG\r\n\x1A\n", kErrCorrupt},
        {"gifSignatureOnly", "GIF89a", kErrCorrupt},
        {"gifNoFrame", std::string("GIF89a\x01\0\x01\0\0\0\0;", 14), kErrCorrupt},
    };
    for (const Case& c : cases) {
        Image img;
        EXPECT_EQ(img.LoadMemory(c.bytes), c.expected) << c.name;
        EXPECT_TRUE(img.Empty()) << c.name;
    }
}

// An empty file on disk is corrupt, like empty memory, not a read failure.
TEST(Garbage, ZeroSizeFileOnDisk) {
    auto dir = scratchFolder("zero");
    std::ofstream(dir / "empty.jpg").close();
    Image img;
    EXPECT_EQ(img.Load(dir / "empty.jpg"), kErrCorrupt);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lanterra::imaging
