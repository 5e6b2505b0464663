/*
 * Checks rotateClockwise on a 3 × 2 picture whose pixels each carry their own number, for zero to
 * three quarter turns, by reading the size and three corners of each result. It also checks that
 * other turn counts and an empty picture are refused with their own codes.
 */
#include <gtest/gtest.h>

#include "convoria/Rotate.h"

namespace lanterra::imgconv {
namespace {

using imaging::Bgr;
using imaging::Bitmap;

// A 3 × 2 picture whose every pixel is told apart by its value.
Bitmap numbered() {
    Bitmap b;
    b.allocate(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) b.set(x, y, {static_cast<uint8_t>(10 * y + x), 0, 0});
    return b;
}

struct Turn {
    int quarterTurns;
    int width, height;
    // The source pixel (as 10 y + x) found at the turned picture's corners:
    // top left, top right, bottom left.
    int topLeft, topRight, bottomLeft;
};

class RotateTest : public ::testing::TestWithParam<Turn> {};

TEST_P(RotateTest, CornersLandWhereTheTurnPutsThem) {
    const Turn& t = GetParam();
    Bitmap out;
    // For one turn, 3 × 2 becomes 2 × 3, and the source's bottom left pixel (10) lands at the top
    // left.
    ASSERT_EQ(rotateClockwise(numbered(), t.quarterTurns, out), imaging::kOk);
    ASSERT_EQ(out.width, t.width);
    ASSERT_EQ(out.height, t.height);
    EXPECT_EQ(out.at(0, 0).b, t.topLeft);
    EXPECT_EQ(out.at(out.width - 1, 0).b, t.topRight);
    EXPECT_EQ(out.at(0, out.height - 1).b, t.bottomLeft);
}

// Source:  0  1  2
//         10 11 12
INSTANTIATE_TEST_SUITE_P(Turns, RotateTest,
                         ::testing::Values(Turn{0, 3, 2, 0, 2, 10},   //
                                           Turn{1, 2, 3, 10, 0, 12},  // clockwise
                                           Turn{2, 3, 2, 12, 10, 2},  //
                                           Turn{3, 2, 3, 2, 12, 0}),  // counter-clockwise
                         [](const ::testing::TestParamInfo<Turn>& info) {
                             // Each parameter has a distinct quarterTurns value, so the test names
                             // are unique.
                             return "QuarterTurns" + std::to_string(info.param.quarterTurns);
                         });

TEST(Rotate, RefusesOtherCountsAndEmptyPictures) {
    Bitmap out;
    // Counts of 4 and -1 are refused rather than reduced to a turn, and an empty Bitmap gives
    // kErrNoBitmap.
    EXPECT_EQ(rotateClockwise(numbered(), 4, out), imaging::kErrBadArgument);
    EXPECT_EQ(rotateClockwise(numbered(), -1, out), imaging::kErrBadArgument);
    EXPECT_EQ(rotateClockwise(Bitmap{}, 1, out), imaging::kErrNoBitmap);
}

}  // namespace
}  // namespace lanterra::imgconv
