// A photo cut short is told from a whole one by its end, in every format the
// converter reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "imaging/Bitmap.h"
#include "imaging/JpegCodec.h"
#include "pjctl/ImageEnd.h"
#include "platform/testing/SandboxTest.h"

namespace lanterra::pjctl::tool {
namespace {

// The sandbox fixture supplies root_ and put(), which write each case's bytes to a file inside the
// test's own folder.
class ImageEnd : public lanterra::sandbox::SandboxTest {};

// A JPEG made by the real encoder from a 32x24 gradient, so the whole case is a complete file and
// its halves are real truncations.
std::string jpeg() {
    imaging::Bitmap b;
    b.allocate(32, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) b.set(x, y, {uint8_t(x * 8), uint8_t(y * 10), 90});
    std::string out;
    imaging::encodeJpeg(b, 24, 4, {}, out);
    return out;
}

TEST_F(ImageEnd, ACutFileIsToldFromAWholeOne) {
    const std::string photo = jpeg();
    // A PNG signature followed by filler. Only the "whole" case appends IEND and the four bytes
    // after it, which is what marks the end.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x');
    const std::string gif = "GIF89a" + std::string(40, 'x');
    // After "BM", four little-endian bytes declare 0x64 = 100. Then 2 + 4 + 94 bytes make exactly
    // 100, so the whole BMP matches its claim, while the 60-byte cut falls short of it.
    std::string bmp = "BM" + std::string("\x64\0\0\0", 4) + std::string(94, 'x');  // says 100
    const struct {
        const char* name;
        std::string bytes;
        bool cut;
    } cases[] = {
        {"whole JPEG", photo, false},
        {"JPEG cut in half", photo.substr(0, photo.size() / 2), true},
        {"JPEG with bytes after its end", photo + std::string(100, '\0'), false},
        {"whole PNG", png + "IEND\xAE\x42\x60\x82", false},
        {"PNG without its end", png, true},
        {"whole GIF", gif + ";", false},
        {"GIF without its trailer", gif, true},
        {"whole BMP", bmp, false},
        {"BMP shorter than it says", bmp.substr(0, 60), true},
        {"a text file", "just some words, no image at all", false},
        {"a few bytes", "\xFF\xD8", true},
    };
    // Every case overwrites the same file, so each verdict rests only on that case's bytes.
    for (const auto& c : cases) {
        const auto file = root_ / "image";
        put(file, c.bytes);
        EXPECT_EQ(imageLooksCut(file.string()), c.cut) << c.name;
    }
    // A file that does not exist is not reported as cut.
    EXPECT_FALSE(imageLooksCut((root_ / "missing.jpg").string()));
}

}  // namespace
}  // namespace lanterra::pjctl::tool
