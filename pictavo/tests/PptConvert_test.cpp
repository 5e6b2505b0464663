/*
 * Drives the PowerPoint link against a scripted office automation object from the conversion
 * sandbox and checks the exact list of automation calls it makes. Tests set fields on script()
 * before Open to choose how the program behaves, then read the call log, the recorded sleeps and
 * the temporary files. Each PptLinkTest link gets its sleep recorder and notice texts in SetUp and
 * is closed in TearDown, so every case starts unattached. MajorVersion is checked on its own,
 * without a link.
 */
#include "pictavo/PptConvert.h"

#include <gtest/gtest.h>

#include "imaging/Image.h"
#include "pictavo/AppState.h"
#include "pictavo/tests/ConversionSandbox.h"
#include "platform/fs/FaultyFileSystem.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/tests/WmfWriter.h"

namespace lanterra::pictavo::testing {
namespace {

namespace img = lanterra::imaging;
namespace office = lanterra::office;
using Strings = std::vector<std::string>;

// The leading number of the version text becomes the major version: "16.0" gives 16 and "9.0"
// gives 9. A text that does not start with a digit gives 0, so both "" and "x1" give 0.
TEST(MajorVersion, FirstCharacterOrTwoWhenItIsOne) {
    struct Case {
        const char* text;
        int16_t major;
    } cases[] = {{"12.0", 12}, {"11.0", 11}, {"10.0", 10}, {"9.0", 9}, {"8.0", 8},
                 {"7.0", 7},   {"16.0", 16}, {"1", 1},     {"", 0},    {"x1", 0}};
    for (const auto& c : cases) EXPECT_EQ(MajorVersion(c.text), c.major) << c.text;
}

class PptLinkTest : public ConversionSandbox {
  protected:
    void SetUp() override {
        ConversionSandbox::SetUp();
        // Sleeps go into sleeps_ instead of pausing, so tests can assert the wait, such as a
        // single 200.
        link_.setSleep(recordSleeps());
        // These texts appear in the call log joined by commas as "NoticeTexts=
        // busy,wait,pending,wait more", so their order matters.
        link_.setNoticeTexts({"busy", "wait", "pending", "wait more"});
    }
    void TearDown() override {
        // Close runs before the sandbox goes, so a case that stops early still detaches the link.
        link_.Close();
        ConversionSandbox::TearDown();
    }
    Strings calls() const { return office_->callTexts(); }

    PptLink link_;
};

// The link starts the program itself. It sets the window state both before and after Visible,
// hides the Assistant, and sends Quit at Close because it started the program.
TEST_F(PptLinkTest, StartedProgramIsHiddenAndQuitAfterwards) {
    ASSERT_EQ(link_.Open(presentation()), kOpenOk);
    EXPECT_FALSE(link_.wasRunning());
    EXPECT_EQ(link_.majorVersion(), 12);
    link_.Close();
    EXPECT_EQ(calls(), (Strings{
                           "FindWindow PP12FrameClass",
                           "CreateObject PowerPoint.Application.12",
                           "NoticeTexts= busy,wait,pending,wait more",
                           "Version",
                           "WindowState= 2",
                           "Assistant.Visible= False",
                           "Visible= True",
                           "WindowState= 2",
                           "Assistant.Visible= False",
                           "Presentations.Open E:\\DECK.PPTX,False,False,True",
                           "Quit",
                       }));
}

// The program was already running. Close closes only the presentation, writes back the window
// state read at Open rather than the maximized state set in between, and puts the Assistant back
// without sending Quit.
TEST_F(PptLinkTest, RunningProgramGetsItsWindowBackAndKeepsRunning) {
    script().running = true;
    script().windowState = office::kWindowMinimized;
    script().assistantVisible = true;
    ASSERT_EQ(link_.Open(presentation()), kOpenOk);
    EXPECT_TRUE(link_.wasRunning());
    script().windowState = office::kWindowMaximized;  // changed by the conversion
    office_->clearCalls();
    link_.Close();
    EXPECT_EQ(calls(), (Strings{"Close", "WindowState= 2", "Assistant.Visible= True"}));
    EXPECT_EQ(script().windowState, office::kWindowMinimized);
    EXPECT_TRUE(script().running);
}

// A major version of 7 switches the link to AppWindow calls and no Assistant calls. The
// presentation is removed with Delete instead of Close, and the AppWindow state read at Open is
// written back.
TEST_F(PptLinkTest, OldObjectModelUsesAppWindowAndDelete) {
    script().running = true;
    script().version = "7.0";
    script().appWindowState = office::kWindowMaximized;
    ASSERT_EQ(link_.Open(presentation()), kOpenOk);
    EXPECT_EQ(link_.majorVersion(), 7);
    link_.Close();
    const Strings expected{
        "FindWindow PP12FrameClass",
        "CreateObject PowerPoint.Application.12",
        "NoticeTexts= busy,wait,pending,wait more",
        "Version",
        "AppWindow.WindowState",
        "AppWindow.WindowState= 1",
        "AppWindow.Visible= True",
        "AppWindow.WindowState= 1",
        "Presentations.Open E:\\DECK.PPTX,False,False,True",
        "Delete",
        "AppWindow.WindowState= 3",
    };
    EXPECT_EQ(calls(), expected);
}

// Even with the .11 program registered, the first lookup and CreateObject name the .12 program,
// and programIndex is 0.
TEST_F(PptLinkTest, NewestRegisteredProgramIsDriven) {
    ASSERT_EQ(office::registerProgId("PowerPoint.Application.11", "{X}", "scripted"),
              office::Status::Ok);
    ASSERT_EQ(link_.Open(presentation()), kOpenOk);
    EXPECT_EQ(link_.programIndex(), 0);
    EXPECT_EQ(calls().at(0), "FindWindow PP12FrameClass");
    EXPECT_EQ(calls().at(1), "CreateObject PowerPoint.Application.12");
}

// In export mode Open never starts a program. With none running, only FindWindow is called and
// kOpenNoProgram is returned. With one running, the link only reads the window state and
// Assistant, takes ActivePresentation instead of opening a file, and Close leaves it open and
// running.
TEST_F(PptLinkTest, ExportModeNeedsTheRunningProgramAndLeavesItAlone) {
    app().exportMode = true;
    EXPECT_EQ(link_.Open(""), kOpenNoProgram);
    EXPECT_EQ(calls(), Strings{"FindWindow PP12FrameClass"});

    office_->clearCalls();
    script().running = true;
    script().activePresentation = "C:\\talks\\open.pptx";
    ASSERT_EQ(link_.Open(""), kOpenOk);
    link_.Close();
    EXPECT_EQ(calls(), (Strings{
                           "FindWindow PP12FrameClass",
                           "CreateObject PowerPoint.Application.12",
                           "NoticeTexts= busy,wait,pending,wait more",
                           "Version",
                           "WindowState",
                           "Assistant.Visible",
                           "Visible= True",
                           "ActivePresentation",
                       }));
    EXPECT_TRUE(script().running);
    EXPECT_EQ(script().activePresentation, "C:\\talks\\open.pptx");
}

// A failed CreateObject leaves nothing to quit. A failed Presentations.Open returns
// kOpenNoPresentation and quits the started program. Failures of the settings calls still give
// kOpenOk, and every case ends detached.
TEST_F(PptLinkTest, FailuresOfOpen) {
    struct Case {
        const char* member;
        int16_t result;
        bool quits;  // the started program is quit again
    } cases[] = {
        {"CreateObject", kOpenNoApplication, false},
        {"Presentations.Open", kOpenNoPresentation, true},
        // Failures the link steps over.
        {"Version", kOpenOk, true},
        {"WindowState=", kOpenOk, true},
        {"Visible=", kOpenOk, true},
        {"NoticeTexts=", kOpenOk, true},
    };
    for (const auto& c : cases) {
        // Failures and calls are cleared per case, so one case's failure or Quit count never
        // reaches the next.
        office_->clearFailures();
        office_->clearCalls();
        office_->failOn(c.member);
        EXPECT_EQ(link_.Open(presentation()), c.result) << c.member;
        link_.Close();
        EXPECT_EQ(office_->count("Quit"), c.quits ? 1 : 0) << c.member;
        EXPECT_FALSE(link_.attached());
    }
}

// With office uninstalled, the LANTERRA_SOFFICE variable naming a missing path and an empty
// registry folder, Open finds no program at all.
TEST_F(PptLinkTest, NoRegisteredProgram) {
    office_->uninstall();
    setEnv("LANTERRA_SOFFICE", (root_ / "no-office" / "soffice").string());
    std::filesystem::remove_all(root_ / "registry");
    std::filesystem::create_directories(root_ / "registry");
    EXPECT_EQ(link_.Open(presentation()), kOpenNoProgram);
}

// SlideCount returns -1 both when Slides.Count fails and for a count as large as 40000. The width
// passes through with its fraction.
TEST_F(PptLinkTest, SlideCountAndPageSetup) {
    script().slideCount = 17;
    script().slideWidth = 960.009;
    ASSERT_EQ(link_.Open(presentation()), kOpenOk);
    EXPECT_EQ(link_.SlideCount(), 17);
    EXPECT_DOUBLE_EQ(link_.SlideWidth(), 960.009);
    office_->failOn("Slides.Count");
    EXPECT_EQ(link_.SlideCount(), -1);
    script().slideCount = 40000;
    office_->clearFailures();
    EXPECT_EQ(link_.SlideCount(), -1);
}

// Rendering exports the slide as BMP at the asked size to a temporary file whose path holds
// "\PVP". It sleeps 200 once when the export is not complete on return, then removes the file. A
// complete-on-return export adds no sleep, so the sleep count stays 1.
TEST_F(PptLinkTest, ExportPathWaitsUnlessTheExportIsCompleteOnReturn) {
    script().slideCount = 4;
    ASSERT_EQ(link_.Open(presentation()), kOpenOk);
    img::Image picture;
    ASSERT_EQ(link_.RenderSlide(3, 320, 240, picture), kRenderOk);
    EXPECT_EQ(picture.Width(), 320);
    EXPECT_EQ(picture.Height(), 240);
    EXPECT_EQ(slideShown(picture), 3);
    EXPECT_EQ(sleeps_, std::vector<long>{200});
    const auto exportCall = office_->calls().back();
    EXPECT_EQ(exportCall.member, "Slides.Export");
    EXPECT_NE(exportCall.args.find("\\PVP"), std::string::npos) << exportCall.args;
    EXPECT_NE(exportCall.args.find(",BMP,320,240"), std::string::npos) << exportCall.args;
    EXPECT_TRUE(temporaryFiles().empty());

    script().exportCompleteOnReturn = true;
    ASSERT_EQ(link_.RenderSlide(4, 320, 240, picture), kRenderOk);
    EXPECT_EQ(slideShown(picture), 4);
    EXPECT_EQ(sleeps_.size(), 1u);
}

// A failed export still removes its temporary file. A read-only temp drive stops rendering before
// any export, with kRenderNoTempName.
TEST_F(PptLinkTest, ExportFailuresLeaveNoTemporaryFile) {
    ASSERT_EQ(link_.Open(presentation()), kOpenOk);
    img::Image picture;
    office_->failOn("Slides.Export", 2);
    EXPECT_EQ(link_.RenderSlide(2, 64, 48, picture), kRenderFailed);
    EXPECT_TRUE(temporaryFiles().empty());

    auto faulty =
        std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
    lanterra::fs::setFileSystem(faulty);
    faulty->setReadOnlyDrive(faulty->tempPath()[0], true);
    EXPECT_EQ(link_.RenderSlide(1, 64, 48, picture), kRenderNoTempName);
}

// A major version of 8 renders through Slides.Copy and the clipboard metafile instead of Export,
// still after one 200 sleep and with no temporary file.
TEST_F(PptLinkTest, OldProgramsRenderThroughTheClipboardMetafile) {
    namespace gdi = lanterra::gdi;
    script().version = "8.0";
    // Each metafile fills its whole 1000 by 750 placeable area with one solid colour: green for
    // slide 2 and red otherwise. A single pixel therefore shows which slide was drawn.
    script().copyMetafile = [](int32_t slide) {
        const uint32_t colour = slide == 2 ? gdi::rgb(0, 160, 0) : gdi::rgb(200, 0, 0);
        return gdi::testing::WmfWriter()
            .createBrush(gdi::BS_SOLID, colour)
            .selectObject(0)
            .createPen(gdi::PS_NULL, 0, 0)
            .selectObject(1)
            .rectangle(0, 0, 1001, 751)
            .placeable(0, 0, 1000, 750, 2);
    };
    ASSERT_EQ(link_.Open(presentation()), kOpenOk);
    img::Image picture;
    ASSERT_EQ(link_.RenderSlide(2, 200, 150, picture), kRenderOk) << link_.lastError();
    EXPECT_EQ(picture.Width(), 200);
    EXPECT_EQ(picture.Height(), 150);
    // At 200 by 150 the point (100, 75) is the centre, so green proves slide 2's metafile was
    // scaled onto the picture.
    EXPECT_EQ(picture.bitmap().at(100, 75), (img::Bgr{0, 160, 0}));
    EXPECT_EQ(sleeps_, std::vector<long>{200});
    EXPECT_EQ(office_->count("Slides.Export"), 0);
    EXPECT_TRUE(temporaryFiles().empty());

    office_->failOn("Slides.Copy");
    EXPECT_EQ(link_.RenderSlide(1, 200, 150, picture), kRenderFailed);
}

// ReadFileCopy keeps the file's bytes in the link until Close drops them. A read failure on the
// .PPTX makes it return false.
TEST_F(PptLinkTest, FileCopyIsHeldUntilClose) {
    ASSERT_EQ(link_.Open(presentation()), kOpenOk);
    ASSERT_TRUE(link_.ReadFileCopy(presentation()));
    EXPECT_EQ(link_.fileCopySize(), std::string("presentation bytes").size());
    link_.Close();
    EXPECT_EQ(link_.fileCopySize(), 0u);

    auto faulty =
        std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
    lanterra::fs::setFileSystem(faulty);
    faulty->failReadsMatching("*.PPTX");
    EXPECT_FALSE(link_.ReadFileCopy(presentation()));
}

}  // namespace
}  // namespace lanterra::pictavo::testing
