// A fresh sandbox root per test and pictures made in code.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "imaging/Bitmap.h"
#include "imaging/Image.h"
#include "platform/testing/SandboxTest.h"

namespace lanterra::imgconv::testsupport {

namespace stdfs = std::filesystem;

class SandboxTest : public lanterra::sandbox::SandboxTest {
  protected:
    void SetUp() override {
        lanterra::sandbox::SandboxTest::SetUp();
        makeFolders({"temp", "photos"});
    }

    stdfs::path photo(const std::string& name) const { return root_ / "photos" / name; }
    stdfs::path tempFolder() const { return root_ / "temp"; }
};

// Quadrants of distinct colours: red top left, green top right, blue bottom
// left, white bottom right. Where a corner lands shows how the picture turned.
inline imaging::Bitmap quadrants(int w, int h) {
    imaging::Bitmap b;
    b.allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            imaging::Bgr c = !bottom
                                 ? (right ? imaging::Bgr{0, 255, 0} : imaging::Bgr{0, 0, 255})
                                 : (right ? imaging::Bgr{255, 255, 255} : imaging::Bgr{255, 0, 0});
            b.set(x, y, c);
        }
    return b;
}

inline bool near(imaging::Bgr a, imaging::Bgr b, int tolerance = 24) {
    return std::abs(a.b - b.b) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.r - b.r) <= tolerance;
}

}  // namespace lanterra::imgconv::testsupport
