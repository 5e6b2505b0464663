// Image names and export sizes of the slides a show sends.
#include <gtest/gtest.h>

#include "platform/testing/CaseName.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/SlideShowTransfer.h"
#include "vistrel/tests/VistrelFixture.h"

namespace lanterra::vistrel {
namespace {

struct NameCase {
    std::string name;
    int16_t slide, count, build;
    std::string expected;  // after the work folder
};

class SlideImageFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SlideImageFileNameTest, NameCarriesPresentationSlideCountAndBuild) {
    const NameCase& c = GetParam();
    const WorkFolderState work{"C:\\tmp\\Vistrel", true};
    SlideRecord r{c.count, c.slide, c.build, c.name, "C:\\x\\" + c.name};
    EXPECT_EQ(SlideImageFileName(work, r), "C:\\tmp\\Vistrel" + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SlideImageFileNameTest,
    ::testing::Values(NameCase{"talk.ppt", 3, 12, 0, "\\PVtalk(3-12-0).bmp"},
                      NameCase{"q3.results.pptx", 1, 2, 4, "\\PVq3.results(1-2-4).bmp"},
                      NameCase{"Presentation1", 1, 1, 0, "\\PVPresentation1(1-1-0).bmp"},
                      NameCase{"会議.ppt", 2, 9, 1, "\\PV会議(2-9-1).bmp"}));

// Names legal on Linux that would lead out of the work folder, or that the
// Windows path form reserves, keep their place in it.
INSTANTIATE_TEST_SUITE_P(
    HostileNames, SlideImageFileNameTest,
    ::testing::Values(NameCase{"a\\..\\..\\x.odp", 1, 2, 0, "\\PVa_.._.._x(1-2-0).bmp"},
                      NameCase{"..\\..\\etc.odp", 1, 2, 0, "\\PV.._.._etc(1-2-0).bmp"},
                      NameCase{"C:\\x.odp", 1, 2, 0, "\\PVC__x(1-2-0).bmp"},
                      NameCase{"w*h?\"<>|.odp", 1, 2, 0, "\\PVw_h_____(1-2-0).bmp"},
                      NameCase{"tab\tline\n\x7f.odp", 1, 2, 0, "\\PVtab_line__(1-2-0).bmp"},
                      NameCase{"...odp", 1, 2, 0, "\\PV__(1-2-0).bmp"},
                      NameCase{"..", 1, 2, 0, "\\PV_(1-2-0).bmp"}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
        return sandbox::caseName(info.index, info.param.name);
    });

TEST(SlideImageFileNameLimitTest, LongerThan256CharactersGivesNoName) {
    const WorkFolderState work{"C:\\w", true};
    // "C:\w\PV" + name + "(1-1-0).bmp" = 7 + n + 11 characters.
    SlideRecord fits{1, 1, 0, std::string(256 - 18, 'a') + ".ppt", ""};
    EXPECT_EQ(SlideImageFileName(work, fits).size(), 256u);
    SlideRecord over{1, 1, 0, std::string(256 - 17, 'a') + ".ppt", ""};
    EXPECT_EQ(SlideImageFileName(work, over), "");
    // Characters, not bytes: 238 three-byte characters fit as well.
    std::string wide;
    for (int i = 0; i < 256 - 18; ++i) wide += "名";
    SlideRecord japanese{1, 1, 0, wide + ".ppt", ""};
    EXPECT_FALSE(SlideImageFileName(work, japanese).empty());
}

struct FitCase {
    double w, h;
    int32_t sw, sh, vw, vh;
    uint8_t rotate;
    int32_t ew, eh;
};

class FitExportSizeTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitExportSizeTest, FirstToTheScreenThenIntoTheViewer) {
    const FitCase& c = GetParam();
    ExportSize s = FitExportSize(c.w, c.h, c.sw, c.sh, c.vw, c.vh, c.rotate);
    EXPECT_EQ(s.width, c.ew);
    EXPECT_EQ(s.height, c.eh);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FitExportSizeTest,
                         ::testing::Values(
                             // 4:3 points on a 4:3 screen, viewer as large as the screen.
                             FitCase{720, 540, 1024, 768, 1024, 768, 0, 1024, 768},
                             // 16:9 on 4:3: the width fills; a smaller viewer shrinks it.
                             FitCase{960, 540, 1024, 768, 1024, 768, 0, 1024, 576},
                             FitCase{960, 540, 1024, 768, 800, 600, 0, 800, 450},
                             // A slide equal to the screen keeps scale 1.0.
                             FitCase{1024, 700, 1024, 768, 1024, 768, 0, 1024, 700},
                             // Turned a quarter: the box is 768 x 1024 against the viewer.
                             FitCase{720, 540, 1024, 768, 1024, 768, 1, 768, 576},
                             FitCase{720, 540, 1024, 768, 1024, 768, 3, 768, 576},
                             FitCase{720, 540, 1024, 768, 1024, 768, 2, 1024, 768},
                             // Halves go to the even neighbour, in the first fit (2 x 1 points at
                             // 2.5: 5 x 2.5), in the second (10 x 5 at 0.5: 5 x 2.5) and in the
                             // slide size itself.
                             FitCase{2, 1, 5, 10, 5, 10, 0, 5, 2},
                             FitCase{10, 5, 10, 8, 5, 4, 0, 5, 2},
                             FitCase{720.5, 540.5, 720, 540, 720, 540, 0, 720, 540},
                             // A viewer that gave no size leaves the screen fit alone.
                             FitCase{720, 540, 1024, 768, 0, 0, 0, 1024, 768},
                             // Nothing to fit.
                             FitCase{0, 540, 1024, 768, 1024, 768, 0, 0, 0}));

}  // namespace
}  // namespace lanterra::vistrel
