/*
 * Checks ScriptedOffice, an office installed through the factory for each test: getApplication and
 * the Application and Presentation objects it hands out reach it, and it logs every call as text,
 * fails chosen calls with a chosen status, writes BMP exports that show their slide number, and
 * keeps the program's state between attachments. The fixture installs a fresh ScriptedOffice
 * before each test and uninstalls it afterwards. The tests then drive it only through the public
 * office calls and read back its log, its script and the clipboard.
 */
#include <gtest/gtest.h>

#include "office/BmpFile.h"
#include "office/OfficeFactory.h"
#include "office/testing/ScriptedOffice.h"
#include "office/testing/SyntheticSlide.h"
#include "office/tests/OfficeSandbox.h"

namespace lanterra::office::testing {
namespace {

class ScriptedOfficeTest : public OfficeSandbox {
  protected:
    // The sandbox must be up before install, and a failed install stops the test before any
    // getApplication call can reach a missing office.
    void SetUp() override {
        OfficeSandbox::SetUp();
        office_ = std::make_shared<ScriptedOffice>();
        ASSERT_EQ(office_->install(), Status::Ok);
    }
    // Undone in the reverse order of SetUp, with the clipboard reset so that a metafile copied in
    // one test cannot be seen by the next.
    void TearDown() override {
        office_->uninstall();
        setClipboard(nullptr);
        OfficeSandbox::TearDown();
    }

    // EXPECT instead of ASSERT because a gtest ASSERT cannot stand in a function that returns a
    // value; on failure the caller gets whatever value the result holds.
    std::shared_ptr<Application> app() {
        auto a = getApplication("PowerPoint.Application.12");
        EXPECT_TRUE(a.ok());
        return a.value;
    }
    std::shared_ptr<Presentation> openDeck(Application& a) {
        auto p = a.open("C:\\decks\\talk.ppt");
        EXPECT_TRUE(p.ok());
        return p.value;
    }

    std::shared_ptr<ScriptedOffice> office_;
};

TEST_F(ScriptedOfficeTest, RecordsEveryCallInOrderWithItsArguments) {
    auto a = app();
    a->version();
    a->setWindowState(kWindowMinimized);
    a->setAssistantVisible(false);
    a->setNoticeTexts({"Busy", "Please wait", "Pending", "Still busy"});
    auto p = openDeck(*a);
    p->slideCount();
    p->slideWidth();
    ASSERT_EQ(p->exportSlide(2, (driveE() / "s2.bmp").string(), "BMP", 64, 48), Status::Ok);
    p->close();
    a->quit();
    // One entry per call in call order, arguments joined by commas: kWindowMinimized is logged as
    // 2, and the open also logs three flags besides the path.
    EXPECT_EQ(office_->callTexts(),
              (std::vector<std::string>{
                  "CreateObject PowerPoint.Application.12",
                  "Version",
                  "WindowState= 2",
                  "Assistant.Visible= False",
                  "NoticeTexts= Busy,Please wait,Pending,Still busy",
                  "Presentations.Open C:\\decks\\talk.ppt,False,False,True",
                  "Slides.Count",
                  "PageSetup.SlideWidth",
                  "Slides.Export(2) " + (driveE() / "s2.bmp").string() + ",BMP,64,48",
                  "Close",
                  "Quit",
              }));
    EXPECT_EQ(office_->count("Slides.Export"), 1);
}

// slide 0 matches any slide and nth 0 fails every matching call; otherwise nth counts only the
// calls that match. For slide 1, nth 2 over exports 1,2,1,2, the third export fails.
struct FailCase {
    const char* what;
    int32_t slide;
    int nth;
    std::vector<bool> failedExports;  // exports of slides 1, 2, 1, 2
};

TEST_F(ScriptedOfficeTest, FailsTheChosenCallsOnly) {
    const FailCase cases[] = {
        {"every export", 0, 0, {true, true, true, true}},
        {"every export of slide 2", 2, 0, {false, true, false, true}},
        {"the second export of any slide", 0, 2, {false, true, false, false}},
        {"the second export of slide 1", 1, 2, {false, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Failures and the log are cleared first, so one case's failOn and failed calls cannot
        // leak into the next case's counts.
        office_->clearFailures();
        office_->clearCalls();
        office_->failOn("Slides.Export", c.slide, c.nth);
        auto a = app();
        auto p = openDeck(*a);
        std::vector<bool> failed;
        for (int32_t slide : {1, 2, 1, 2}) {
            failed.push_back(p->exportSlide(slide, (root_ / "x.bmp").string(), "BMP", 8, 6) !=
                             Status::Ok);
        }
        EXPECT_EQ(failed, c.failedExports);
        // A failed call is logged like any other, and says so.
        int loggedFailures = 0;
        for (const auto& call : office_->calls()) loggedFailures += call.failed ? 1 : 0;
        // Only the failed exports are marked failed; CreateObject and Open in the log must count
        // as successes.
        EXPECT_EQ(loggedFailures, std::count(failed.begin(), failed.end(), true));
    }
}

TEST_F(ScriptedOfficeTest, FailureStatusIsTheOneChosen) {
    office_->failOn("CreateObject", 0, 0, Status::NotRunning);
    EXPECT_EQ(getApplication("PowerPoint.Application.12").status, Status::NotRunning);
    office_->clearFailures();
    office_->failOn("Presentations.Open");
    auto a = app();
    EXPECT_EQ(a->open("C:\\x.ppt").status, Status::Failed);
    EXPECT_FALSE(a->lastError().empty());
}

TEST_F(ScriptedOfficeTest, ExportedSlidesCarryTheirNumber) {
    // Raised so that slide 12 lies within the deck.
    office_->script().slideCount = 12;
    auto a = app();
    auto p = openDeck(*a);
    for (int32_t slide : {3, 4, 12}) {
        SCOPED_TRACE(slide);
        auto file = root_ / ("slide" + std::to_string(slide) + ".bmp");
        ASSERT_EQ(p->exportSlide(slide, file.string(), "bmp", 320, 240), Status::Ok);
        auto image = readBmp24(file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 320);
        EXPECT_EQ(image->height, 240);
        EXPECT_EQ(identifySlide(*image), slide);
        // The digits are drawn in the middle: white cells there.
        int white = 0;
        // Row 120 is the middle of the 240-pixel image, where the digits are drawn.
        for (int32_t x = 0; x < 320; ++x) {
            const uint8_t* px = image->at(x, 120);
            white += (px[0] == 255 && px[1] == 255 && px[2] == 255) ? 1 : 0;
        }
        EXPECT_GT(white, 20);
    }
}

TEST_F(ScriptedOfficeTest, ExportToAWindowsPathLandsOnTheDrive) {
    auto a = app();
    auto p = openDeck(*a);
    // A path on drive E: is written below driveE() in the sandbox.
    ASSERT_EQ(p->exportSlide(1, "E:\\PVP1.TMP", "BMP", 40, 30), Status::Ok);
    EXPECT_TRUE(std::filesystem::exists(driveE() / "PVP1.TMP"));
}

TEST_F(ScriptedOfficeTest, ExportRejectsWhatTheProgramWould) {
    struct Case {
        int32_t slide;
        const char* filter;
        int32_t width, height;
        Status status;
    };
    // Slides 0 and 4 fall outside the deck, GIF is a filter it does not offer, and a width or
    // height of zero or below is refused.
    const Case cases[] = {
        {0, "BMP", 10, 10, Status::InvalidArgument}, {4, "BMP", 10, 10, Status::InvalidArgument},
        {1, "GIF", 10, 10, Status::NotSupported},    {1, "BMP", 0, 10, Status::InvalidArgument},
        {1, "BMP", 10, -1, Status::InvalidArgument},
    };
    auto a = app();
    auto p = openDeck(*a);
    for (const auto& c : cases) {
        EXPECT_EQ(p->exportSlide(c.slide, (root_ / "x.bmp").string(), c.filter, c.width, c.height),
                  c.status)
            << c.slide << " " << c.filter << " " << c.width << "x" << c.height;
    }
}

TEST_F(ScriptedOfficeTest, LegacyVersionCopiesTheTestsMetafile) {
    // With version 8.0 the copied slide reaches the clipboard as the bytes copyMetafile returns;
    // their last byte is the slide number, so the check also shows which slide was copied.
    office_->script().version = "8.0";
    office_->script().copyMetafile = [](int32_t slide) {
        return std::vector<uint8_t>{0xD7, 0xCD, 0xC6, 0x9A, static_cast<uint8_t>(slide)};
    };
    auto a = app();
    EXPECT_EQ(a->version().value, "8.0");
    auto p = openDeck(*a);
    ASSERT_EQ(p->copySlide(2), Status::Ok);
    auto wmf = clipboard().metafile();
    ASSERT_TRUE(wmf.ok());
    EXPECT_EQ(wmf.value, (std::vector<uint8_t>{0xD7, 0xCD, 0xC6, 0x9A, 2}));
    EXPECT_EQ(a->setAppWindowState(1), Status::Ok);
    EXPECT_EQ(a->appWindowState().value, 1);

    // Without copyMetafile the copy fails and leaves the cleared clipboard empty.
    office_->script().copyMetafile = nullptr;
    clipboard().clear();
    EXPECT_EQ(p->copySlide(1), Status::Failed);
    EXPECT_FALSE(clipboard().metafile().ok());
}

TEST_F(ScriptedOfficeTest, RunningProgramKeepsItsStateAndActivePresentation) {
    // The program counts as running before the first attach, so its window state and active
    // presentation come from the script, not from defaults.
    office_->script().running = true;
    office_->script().windowState = kWindowMaximized;
    office_->script().activePresentation = "C:\\work\\open.pptx";
    EXPECT_TRUE(isMainWindowOpen("PowerPoint.Application.12", "PP12FrameClass"));
    auto a = app();
    EXPECT_EQ(a->windowState().value, kWindowMaximized);
    auto p = a->activePresentation();
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.value->fullName().value, "C:\\work\\open.pptx");
    EXPECT_EQ(p.value->name().value, "open.pptx");
    EXPECT_TRUE(p.value->saved().value);
    a->setWindowState(kWindowMinimized);
    // Both references are let go so that the next app() attaches anew; the minimized state must
    // still be there.
    a.reset();
    p.value.reset();
    // Attached again later: the program is the same one.
    EXPECT_EQ(app()->windowState().value, kWindowMinimized);
}

TEST_F(ScriptedOfficeTest, NoActivePresentationWithoutOne) {
    auto a = app();
    EXPECT_EQ(a->activePresentation().status, Status::NotRunning);
}

TEST_F(ScriptedOfficeTest, QuitEndsTheProgramAndItsObjects) {
    EXPECT_FALSE(isMainWindowOpen("PowerPoint.Application.12", "PP12FrameClass"));
    auto a = app();
    EXPECT_TRUE(isMainWindowOpen("PowerPoint.Application.12", "PP12FrameClass"));
    auto p = openDeck(*a);
    ASSERT_EQ(a->quit(), Status::Ok);
    EXPECT_FALSE(isMainWindowOpen("PowerPoint.Application.12", "PP12FrameClass"));
    // Quit makes every object from the ended program answer ObjectGone, while a new CreateObject
    // still works.
    EXPECT_EQ(p->slideCount().status, Status::ObjectGone);
    EXPECT_EQ(a->version().status, Status::ObjectGone);
    // The next CreateObject starts a new program.
    EXPECT_TRUE(app()->version().ok());
}

TEST_F(ScriptedOfficeTest, ClosedPresentationAnswersNoMore) {
    auto a = app();
    auto p = openDeck(*a);
    ASSERT_EQ(p->remove(), Status::Ok);
    EXPECT_EQ(p->slideCount().status, Status::ObjectGone);
    // A call on a removed presentation fails but is still logged.
    EXPECT_EQ(p->close(), Status::ObjectGone);
    EXPECT_EQ(office_->callTexts().back(), "Close");
}

}  // namespace
}  // namespace lanterra::office::testing
