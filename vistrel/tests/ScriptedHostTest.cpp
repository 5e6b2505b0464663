// The scripted program itself: what tests of the add-in rely on.
#include <gtest/gtest.h>

#include "office/BmpFile.h"
#include "office/testing/SyntheticSlide.h"
#include "platform/fs/FileSystem.h"
#include "vistrel/testing/ScriptedHost.h"
#include "vistrel/tests/AddinSandbox.h"

namespace lanterra::vistrel::testing {
namespace {

class ScriptedHostTest : public AddinSandbox {};

// Records the events as text.
struct EventLog : HostEvents {
    // Events are appended in the order the host raises them, so the test can compare the whole
    // sequence at once.
    std::vector<std::string> seen;
    void newPresentation(const std::shared_ptr<Presentation>&) override { seen.push_back("new"); }
    void presentationOpen(const std::shared_ptr<Presentation>&) override { seen.push_back("open"); }
    void presentationClose(const std::shared_ptr<Presentation>&) override {
        seen.push_back("close");
    }
    void slideShowBegin(const std::shared_ptr<SlideShowWindow>&) override {
        seen.push_back("begin");
    }
    void slideShowNextSlide(const std::shared_ptr<SlideShowWindow>& w) override {
        // The slide number reported is the one the show window holds when the event fires.
        seen.push_back("slide " + std::to_string(w->slideNumber().value));
    }
    void slideShowNextBuild(const std::shared_ptr<SlideShowWindow>& w) override {
        seen.push_back("build " + std::to_string(w->slideNumber().value));
    }
    void slideShowEnd(const std::shared_ptr<Presentation>&) override { seen.push_back("end"); }
};

// nextSlide fails until a show runs. Running the show raises "begin" and "slide 1". A build step
// stays on slide 1. Stepping past the last of the two slides still returns true, but it ends the
// show with "end". Opening raises "open", not "new".
TEST_F(ScriptedHostTest, TheShowIsSteppedSlideBySlideAndBuildByBuild) {
    ScriptedHost host;
    EventLog log;
    host.application()->setEventSink(&log);
    PresentationSetup setup;
    setup.slides = 2;
    auto pres = host.open(setup);
    EXPECT_FALSE(host.nextSlide());
    ASSERT_EQ(pres->slideShowSettings().value->run(), Status::Ok);
    EXPECT_TRUE(host.nextBuild());
    EXPECT_TRUE(host.nextSlide());
    EXPECT_TRUE(host.nextSlide());  // past the last slide: the show ends
    EXPECT_FALSE(host.showRunning());
    host.closeActive();
    EXPECT_EQ(log.seen, (std::vector<std::string>{"open", "begin", "slide 1", "build 1", "slide 2",
                                                  "end", "close"}));
    // Without animations there are no build steps.
    host.open(setup)->slideShowSettings().value->setShowWithAnimation(false);
    host.startShowByProgram();
    EXPECT_FALSE(host.nextBuild());
    // log is destroyed before host because it was declared later. Detaching the sink keeps host
    // from holding a pointer to the dead log.
    host.application()->setEventSink(nullptr);
}

TEST_F(ScriptedHostTest, ExportsAreBitmapsThatShowTheirSlide) {
    ScriptedHost host;
    auto pres = host.open(PresentationSetup{});
    const std::string file = lanterra::fs::fileSystem().tempPath() + "s3.bmp";
    // The arguments are slide index, target file, format, width and height. identifySlide reads
    // back which slide was drawn into the bitmap.
    ASSERT_EQ(pres->exportSlide(3, file, "bmp", 320, 240), Status::Ok);
    auto image = lanterra::office::readBmp24(*lanterra::fs::fileSystem().toHost(file));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 320);
    EXPECT_EQ(lanterra::office::testing::identifySlide(*image), 3);
    // Slide 6 lies beyond the default presentation, and gif is not an accepted format, so both are
    // rejected before anything is written.
    EXPECT_EQ(pres->exportSlide(6, file, "bmp", 320, 240), Status::InvalidArgument);
    EXPECT_EQ(pres->exportSlide(1, file, "gif", 320, 240), Status::InvalidArgument);
    // failOn with count 2 lets the next export succeed and makes the second one fail.
    host.failOn("Slides.Export", 2);
    EXPECT_EQ(pres->exportSlide(1, file, "bmp", 32, 24), Status::Ok);
    EXPECT_EQ(pres->exportSlide(1, file, "bmp", 32, 24), Status::Failed);
    // Only the two successful exports are recorded. Rejected and failed calls leave no entry.
    EXPECT_EQ(host.exports().size(), 2u);
}

TEST_F(ScriptedHostTest, ObjectsOfAClosedPresentationAreGone) {
    ScriptedHost host;
    auto pres = host.open(PresentationSetup{});
    host.closeActive();
    // A presentation object kept past its close reports ObjectGone. The application then has no
    // active presentation and reports NotRunning.
    EXPECT_EQ(pres->name().status, Status::ObjectGone);
    EXPECT_EQ(host.application()->activePresentation().status, Status::NotRunning);
}

}  // namespace
}  // namespace lanterra::vistrel::testing
