// The running office's application and presentation objects over a link that
// answers from a script, so that what the converter relies on is checked
// without an office: one copy of the slides per conversion, the user's
// presentation never closed, the link's failures as statuses.
#include <gtest/gtest.h>

#include <fstream>

#include "imaging/Bitmap.h"
#include "office/BmpFile.h"
#include "office/LibreOfficeBackend.h"
#include "office/RunningOfficeBackend.h"
#include "office/tests/OfficeSandbox.h"
#include "office/tests/SamplePdf.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::office {
namespace {

using testing::OfficeSandbox;

// A link whose every answer a test sets in its fields: bind and pdf pick the statuses of binding
// and of the PDF export, document is handed out only when binding succeeds, and pdfExports counts
// the exports, so a test can see how many copies of the slides were made.
struct ScriptedLink : RunningOfficeLink {
    Status bind = Status::Ok;
    RunningDocument document;
    Status pdf = Status::Ok;
    std::string pdfBytes;
    // Defaults to not modified, so saved() reads true until a test sets the flag.
    Result<bool> modifiedAnswer = Result<bool>::success(false);
    int pdfExports = 0;
    // Returned by lastError() only while pdf is not Ok, so only a failing export leaves an error
    // to report.
    std::string error = "the office said no";

    Status bindActivePresentation(RunningDocument& d) override {
        if (bind == Status::Ok) d = document;
        return bind;
    }
    Result<bool> modified() override { return modifiedAnswer; }
    // The link never answers a count itself, so the two slides the tests expect can only come from
    // the pages of the PDF copy.
    Result<int32_t> slideCount() override { return Result<int32_t>::failure(Status::NotSupported); }
    // The bytes are written only when the export succeeds; with pdfBytes set to text that is not a
    // PDF, the export reports Ok yet leaves a copy that cannot be read.
    Status exportPdf(const std::string& hostPath) override {
        ++pdfExports;
        if (pdf == Status::Ok) std::ofstream(hostPath, std::ios::binary) << pdfBytes;
        return pdf;
    }
    // Refused, so every picture these tests get must be drawn from the PDF copy.
    Status exportSlidePng(int32_t, const std::string&, int32_t, int32_t) override {
        return Status::NotSupported;
    }
    std::string lastError() const override { return pdf == Status::Ok ? "" : error; }
};

// The opener stands for the converter's own office: it records what reaches it.
struct Opener : Application {
    int quits = 0, opens = 0;
    // setWindowState stores into this, so a test can see that a window change reached the opener.
    int32_t state = kWindowNormal;
    Result<std::string> version() override { return Result<std::string>::success("12.0"); }
    Result<int32_t> windowState() override { return Result<int32_t>::success(state); }
    Status setWindowState(int32_t s) override {
        state = s;
        return Status::Ok;
    }
    Result<bool> visible() override { return Result<bool>::success(true); }
    Status setVisible(bool) override { return Status::Ok; }
    Result<bool> assistantVisible() override { return Result<bool>::success(false); }
    Status setAssistantVisible(bool) override { return Status::Ok; }
    Result<int32_t> appWindowState() override {
        return Result<int32_t>::failure(Status::NotSupported);
    }
    Status setAppWindowState(int32_t) override { return Status::NotSupported; }
    Result<bool> appWindowVisible() override { return Result<bool>::failure(Status::NotSupported); }
    Status setAppWindowVisible(bool) override { return Status::NotSupported; }
    // Counts the call and fails with FileNotFound, so a test can tell that opening a file reached
    // the opener and that its status came back unchanged.
    Result<std::shared_ptr<Presentation>> open(std::string_view, bool, bool, bool) override {
        ++opens;
        return Result<std::shared_ptr<Presentation>>::failure(Status::FileNotFound);
    }
    // The opener has no active presentation, so the one the tests get comes through the link.
    Result<std::shared_ptr<Presentation>> activePresentation() override {
        return Result<std::shared_ptr<Presentation>>::failure(Status::NotRunning);
    }
    Status quit() override {
        ++quits;
        return Status::Ok;
    }
    Status setNoticeTexts(const NoticeTexts&) override { return Status::Ok; }
    bool exportCompleteOnReturn() const override { return true; }
    std::string lastError() const override { return "no such file"; }
};

// Each test gets a fresh link and opener, with app_ built over both, so counters and scripted
// answers never carry over between tests.
class RunningOfficeBackendTest : public OfficeSandbox {
  protected:
    void SetUp() override {
        OfficeSandbox::SetUp();
        link_ = std::make_shared<ScriptedLink>();
        // Two 720 by 540 pages; the checks below read the first slide as red and the second as
        // blue.
        link_->pdfBytes = testing::makePdf({{720, 540, 1, 0, 0}, {720, 540, 0, 0, 1}});
        opener_ = std::make_shared<Opener>();
        app_ = runningOfficeApplication(link_, opener_);
    }
    // A failed lookup is reported through EXPECT but still returns the empty value, so callers
    // ASSERT on the pointer before using it.
    std::shared_ptr<Presentation> active() {
        auto p = app_->activePresentation();
        EXPECT_TRUE(p.ok()) << statusText(p.status);
        return p.value;
    }

    std::shared_ptr<ScriptedLink> link_;
    std::shared_ptr<Opener> opener_;
    std::shared_ptr<Application> app_;
};

TEST_F(RunningOfficeBackendTest, OneCopyOfTheSlidesServesTheWholeConversion) {
    auto p = active();
    ASSERT_TRUE(p);
    EXPECT_EQ(link_->pdfExports, 0);  // the names need no copy
    EXPECT_EQ(p->slideCount().value, 2);
    EXPECT_EQ(p->slideWidth().value, 720);
    EXPECT_EQ(p->slideHeight().value, 540);
    for (int32_t slide = 1; slide <= 2; ++slide) {
        // The same file is overwritten for each slide.
        const std::string file = (root_ / "temp" / "s.bmp").string();
        ASSERT_EQ(p->exportSlide(slide, file, "BMP", 64, 48), Status::Ok);
        auto image = readBmp24(file);
        ASSERT_TRUE(image);
        // BMP pixels are stored blue, green, red, so index 2 is red and index 0 is blue.
        EXPECT_EQ(image->at(2, 2)[slide == 1 ? 2 : 0], 255);  // red, then blue
    }
    // Slide 3 of two is out of range, and asking for it makes no new copy.
    EXPECT_EQ(p->exportSlide(3, (root_ / "temp" / "s.bmp").string(), "BMP", 64, 48),
              Status::InvalidArgument);
    EXPECT_EQ(link_->pdfExports, 1);
    // The copy's folder goes with the copy having been read.
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "temp"))
        EXPECT_NE(entry.path().filename().string().rfind("lanterra-lo-", 0), 0u) << entry.path();
}

// The converter takes each slide in memory; it is the picture the export
// writes, from the same single copy.
TEST_F(RunningOfficeBackendTest, SlideInMemoryIsTheExportedPicture) {
    auto p = active();
    ASSERT_TRUE(p);
    for (int32_t slide = 1; slide <= 2; ++slide) {
        SCOPED_TRACE(slide);
        lanterra::imaging::Bitmap picture;
        // Drawn into memory, then compared pixel for pixel with the BMP the export writes, read
        // back through toBitmap.
        ASSERT_EQ(p->renderSlide(slide, 64, 48, picture), Status::Ok);
        const std::string file = (root_ / "temp" / "s.bmp").string();
        ASSERT_EQ(p->exportSlide(slide, file, "BMP", 64, 48), Status::Ok);
        lanterra::imaging::Bitmap exported;
        auto image = readBmp24(file);
        ASSERT_TRUE(image && toBitmap(*image, exported));
        EXPECT_EQ(picture.width, 64);
        EXPECT_EQ(picture.height, 48);
        EXPECT_EQ(picture.pixels, exported.pixels);
    }
    lanterra::imaging::Bitmap none;
    EXPECT_EQ(p->renderSlide(3, 64, 48, none), Status::InvalidArgument);
    EXPECT_EQ(link_->pdfExports, 1);
    // Once closed, the presentation refuses further drawing with ObjectGone.
    p->close();
    EXPECT_EQ(p->renderSlide(1, 64, 48, none), Status::ObjectGone);
}

// A saved presentation's percent-escaped file URL gives its full name as a Windows path; one never
// saved has no URL, so its title serves as both its name and its full name.
TEST_F(RunningOfficeBackendTest, NamesOfSavedAndNeverSavedPresentations) {
    struct Case {
        const char* url;
        const char* title;
        std::string name, fullName;
    };
    const Case cases[] = {
        {"file:///talks/Spring%20Talk.odp", "Spring Talk.odp", "Spring Talk.odp",
         fs::fileSystem().toWindows("/talks/Spring Talk.odp")},
        {"", "Untitled 1", "Untitled 1", "Untitled 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        link_->document = {c.url, c.title};
        auto p = active();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->name().value, c.name);
        EXPECT_EQ(p->fullName().value, c.fullName);
    }
}

TEST_F(RunningOfficeBackendTest, SavedIsTheOfficesModifiedFlagTurnedOver) {
    auto p = active();
    ASSERT_TRUE(p);
    // saved() is the inverse of the office's modified flag, and a failed query passes its status
    // through rather than a guess.
    EXPECT_EQ(p->saved().value, true);
    link_->modifiedAnswer = Result<bool>::success(true);
    EXPECT_EQ(p->saved().value, false);
    link_->modifiedAnswer = Result<bool>::failure(Status::Timeout);
    EXPECT_EQ(p->saved().status, Status::Timeout);
}

TEST_F(RunningOfficeBackendTest, CloseAndQuitLetGoOfTheCopyOnly) {
    auto p = active();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->slideCount().ok());
    EXPECT_EQ(p->close(), Status::Ok);
    EXPECT_EQ(p->slideCount().status, Status::ObjectGone);
    // A second close finds nothing left and reports ObjectGone.
    EXPECT_EQ(p->close(), Status::ObjectGone);
    EXPECT_EQ(app_->quit(), Status::Ok);
    // Only the converter's own office quits; the user's is asked again.
    EXPECT_EQ(opener_->quits, 1);
    // The link still binds, so the user's presentation is found again after quit.
    EXPECT_TRUE(app_->activePresentation().ok());
}

TEST_F(RunningOfficeBackendTest, FailuresOfTheLinkAreTheCallsStatus) {
    struct Case {
        const char* what;
        Status bind, pdf;
        std::string pdfBytes;
        Status expected;  // of slideCount, or of activePresentation when binding fails
    };
    const Case cases[] = {
        {"no presentation open", Status::NotRunning, Status::Ok, "", Status::NotRunning},
        {"the office went away", Status::Ok, Status::ObjectGone, "", Status::ObjectGone},
        {"the export hung", Status::Ok, Status::Timeout, "", Status::Timeout},
        {"the office wrote no PDF", Status::Ok, Status::Ok, "not a pdf", Status::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        link_->bind = c.bind;
        link_->pdf = c.pdf;
        link_->pdfBytes = c.pdfBytes;
        auto p = app_->activePresentation();
        // A failed bind shows in activePresentation itself; the other cases bind and fail only at
        // the first slideCount, when the PDF copy is made.
        if (c.bind != Status::Ok) {
            EXPECT_EQ(p.status, c.expected);
            continue;
        }
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p.value->slideCount().status, c.expected);
        EXPECT_FALSE(app_->lastError().empty());
    }
}

// Opening a file and setting the window both go to the opener, and its error text becomes the
// application's.
TEST_F(RunningOfficeBackendTest, OpeningAFileAndTheWindowGoToTheConvertersOwnOffice) {
    EXPECT_EQ(app_->open("E:\\TALK.PPTX").status, Status::FileNotFound);
    EXPECT_EQ(opener_->opens, 1);
    EXPECT_EQ(app_->setWindowState(kWindowMinimized), Status::Ok);
    EXPECT_EQ(opener_->state, kWindowMinimized);
    EXPECT_EQ(app_->lastError(), "no such file");
}

}  // namespace
}  // namespace lanterra::office
