// pictavo-cli convert --running: the export mode through the Impress the user
// runs, stood in for by a headless soffice accepting on the extension's pipe.
#include <gtest/gtest.h>

#include <sstream>

#include "imaging/Image.h"
#include "office/LibreOfficeBackend.h"
#include "office/OfficeFactory.h"
#include "office/RunningOffice.h"
#include "office/RunningOfficePipe.h"
#include "office/testing/RunningOfficeStandIn.h"
#include "pictavo/CliArgs.h"
#include "pictavo/ConvertCommand.h"
#include "pictavo/Resource.h"
#include "pictavo/tests/ConverterSandbox.h"
#include "platform/testing/ThreadCount.h"

namespace lanterra::pictavo::testing {
namespace {

namespace office = lanterra::office;
using office::testing::RunningOfficeStandIn;

// Background colours of slides 1 to 3 in tools/sample-deck/make-deck.sh.
constexpr int kDeckColours[3][3] = {{0xc0, 0x39, 0x2b}, {0x24, 0x71, 0xa3}, {0x1e, 0x84, 0x49}};

class ConvertRunningTest : public ConverterSandbox {
  protected:
    // The order matters: the base sandbox must exist before the drive folder and the deck are made
    // under root_. The thread baseline is taken before any office link is opened.
    void SetUp() override {
        ConverterSandbox::SetUp();
        // Baseline thread count, so TearDown can check that every thread an office link started
        // has ended again.
        threads_ = sandbox::baselineThreadCount();
        // Host folder behind the drive E:, where the tests look for the show folder the export
        // writes.
        std::filesystem::create_directories(root_ / "drives" / "e");
        // Registers the ServiceManager program id with the LibreOffice backend, so the converter
        // has an office program to reach.
        ASSERT_EQ(office::registerProgId("com.sun.star.ServiceManager",
                                         "{2E4A4A27-6F4B-4F53-9E4C-4C414E544552}",
                                         office::kLibreOfficeBackend),
                  office::Status::Ok);
        deck_ = root_ / "documents" / "deck.fodp";
        // Three slides, with slide 2 hidden, as the first test expects.
        ASSERT_TRUE(office::testing::makeSampleDeck(deck_, "--slides 3 --hidden 2"));
        // Keeps the deck's bytes so a test can prove the file on disk was not rewritten.
        deckBytes_ = get(deck_);
    }
    void TearDown() override {
        office_.stop();
        EXPECT_TRUE(office::testing::linkThreadsEnded(threads_));
        ConverterSandbox::TearDown();
    }
    // Clears both streams first, so out_ and err_ hold only this run's text, then returns the
    // command's exit code.
    int run(const std::vector<std::string>& args) {
        out_.str("");
        err_.str("");
        return RunConvertCommand(args, out_, err_);
    }

    int threads_ = 0;
    std::filesystem::path deck_;
    std::string deckBytes_;
    // Tests that need an office call start on it; TearDown always stops it.
    RunningOfficeStandIn office_;
    std::ostringstream out_, err_;
};

TEST_F(ConvertRunningTest, TheOpenPresentationBecomesAViewerIndexAndStaysOpen) {
    if (auto missing = RunningOfficeStandIn::missingPrerequisite(); !missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_TRUE(office_.start(root_, deck_, office::runningOfficeConnection())) << office_.error();
    // With "--resolution 9" the pictures are expected at 1024 by 768, as checked below.
    ASSERT_EQ(run({"--running", "--drive", "E:", "--name", "show", "--resolution", "9"}), 0)
        << err_.str();
    // The hidden slide 2 is converted too, as the slide count has it.
    EXPECT_EQ(out_.str(), "e:\\show.idx: 3 slides\n");
    // Slides are written as show0001.jpg to show0003.jpg in the show folder.
    for (int slide = 1; slide <= 3; ++slide) {
        SCOPED_TRACE(slide);
        const auto host =
            root_ / "drives" / "e" / "show" / ("show000" + std::to_string(slide) + ".jpg");
        lanterra::imaging::Image picture;
        ASSERT_EQ(picture.Load(host), 0) << host;
        picture.ConvertTo24();
        EXPECT_EQ(picture.Width(), 1024);
        EXPECT_EQ(picture.Height(), 768);
        // The pixel four rows down and four columns in, inside the slide background; after
        // ConvertTo24 each pixel is 3 bytes, so the column offset is 4 * 3 = 12.
        const uint8_t* corner = picture.Pixels() + 4 * picture.Stride() + 4 * 3;
        const auto& c = kDeckColours[slide - 1];
        // The bytes are in blue, green, red order, so byte 2 is compared with the red value; the
        // tolerance of 8 allows for JPEG loss.
        EXPECT_NEAR(corner[2], c[0], 8);
        EXPECT_NEAR(corner[1], c[1], 8);
        EXPECT_NEAR(corner[0], c[2], 8);
    }

    // The user's presentation is still open in the office, unmodified, and
    // its file untouched.
    ASSERT_TRUE(office_.running());
    // A second, separate link to the office, to see what the conversion left behind.
    auto link = office::connectRunningOffice(office::runningOfficeLimits());
    ASSERT_TRUE(link);
    office::RunningDocument document;
    ASSERT_EQ(link->bindActivePresentation(document), office::Status::Ok);
    EXPECT_EQ(office::pathOfFileUrl(document.url), deck_);
    // The export must not have marked the document as modified.
    EXPECT_EQ(link->modified().value, false);
    EXPECT_EQ(get(deck_), deckBytes_);
}

TEST_F(ConvertRunningTest, AHungOfficeIsNoRunningProgramAfterItsLimit) {
    if (auto missing = RunningOfficeStandIn::missingPrerequisite(); !missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_TRUE(office_.start(root_, deck_, office::runningOfficeConnection())) << office_.error();
    office_.freeze();
    EXPECT_EQ(run({"--running", "--drive", "E:", "--name", "show"}), kExitFailed);
    // Thawed straight after the run, so that TearDown can stop the office and the link threads can
    // end.
    office_.thaw();
    EXPECT_NE(err_.str().find(GetText(msg::kPresentationProgramFailed)), std::string::npos)
        << err_.str();
    // A failed run leaves no output folder on the drive.
    EXPECT_FALSE(std::filesystem::exists(root_ / "drives" / "e" / "show"));
}

// Needs no office: where soffice or the UNO module is missing, this is what
// every export-mode run gives.
TEST_F(ConvertRunningTest, WithoutARunningOfficeNothingStarts) {
    // One command line, the exit code it must give and a text that err_ must contain.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exit;
        std::string message;
    };
    const Case cases[] = {
        {"no running office",
         {"--running", "--drive", "E:", "--name", "show"},
         kExitFailed,
         GetText(msg::kPresentationProgramFailed)},
        {"a presentation as well",
         {"--running", "deck.pptx", "--drive", "E:", "--name", "show"},
         kExitUsage,
         "usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.args), c.exit);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        EXPECT_FALSE(std::filesystem::exists(root_ / "drives" / "e" / "show"));
    }
    // No LibreOffice of the converter's own was started for it.
    EXPECT_FALSE(std::filesystem::exists(root_ / "appdata" / "lanterra" / "lo-profile"));
}

}  // namespace
}  // namespace lanterra::pictavo::testing
