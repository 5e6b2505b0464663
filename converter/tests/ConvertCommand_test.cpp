/*
 * Tests RunConvertCommand end to end in a ConversionSandbox. A scripted presentation program has
 * its slide count, slide width and per-slide export callback set per case. Each run clears the
 * captured out and err streams, then the checks cover the exit code, printed text and the images
 * written under the host folder for drive E. After every test, every started program must have
 * been quit once, and no saved images or temporary files may remain.
 */
#include "converter/ConvertCommand.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>

#include "converter/tests/ConversionSandbox.h"

namespace lanterra::pictavo::testing {
namespace {

class ConvertCommandTest : public ConversionSandbox {
  protected:
    void SetUp() override {
        ConversionSandbox::SetUp();
        script().exportCompleteOnReturn = true;
    }
    int run(std::vector<std::string> args) {
        // Streams are cleared so each assertion sees only the current run's output.
        out_.str("");
        err_.str("");
        return RunConvertCommand(args, out_, err_);
    }
    // Drive "E:" maps to this host folder, which also holds the presentation.
    std::filesystem::path driveE() const { return root_ / "drives" / "e"; }
    std::string deck() const { return (driveE() / "deck.pptx").string(); }

    std::ostringstream out_, err_;
};

TEST_F(ConvertCommandTest, WritesAnIndexWithImagesOfTheSlideAspect) {
    struct Case {
        const char* name;
        double slideWidth;
        // The wider slide gives a shorter picture at the same 1024 width.
        int height;  // at resolution code 9 (1024 x 768), aspect kept
    } cases[] = {{"four", 720, 768}, {"wide", 960.009, 576}};
    for (const auto& c : cases) {
        script().slideCount = 3;
        script().slideWidth = c.slideWidth;
        ASSERT_EQ(run({deck(), "--drive", "E:", "--name", c.name, "--resolution", "9"}), 0)
            << err_.str();
        EXPECT_EQ(out_.str(), "e:\\" + std::string(c.name) + ".idx: 3 slides\n");
        for (int slide = 1; slide <= 3; ++slide) {
            char file[32];
            // Image files are the index name plus a four-digit slide number, e.g. "four0001.jpg".
            std::snprintf(file, sizeof file, "%s000%d.jpg", c.name, slide);
            const auto host = driveE() / c.name / file;
            // Checks that each file holds the slide of its own number, in order.
            EXPECT_EQ(slideInFile(host), slide) << host;
            const auto picture = loadHost(host);
            EXPECT_EQ(picture.Width(), 1024);
            EXPECT_EQ(picture.Height(), c.height);
        }
        // Progress reached the last slide.
        EXPECT_NE(err_.str().find("slide 3 of 3"), std::string::npos) << err_.str();
    }
    EXPECT_TRUE(savedImages().empty());
    EXPECT_TRUE(temporaryFiles().empty());
    // One Quit per case, so the program is shut down after each of the two runs.
    EXPECT_EQ(office_->count("Quit"), 2);
}

TEST_F(ConvertCommandTest, FlagsOverrideTheSettingsFile) {
    script().slideCount = 2;
    ASSERT_EQ(run({deck(), "--drive", "E:", "--name", "png", "--format", "8", "--aspect", "0",
                   "--resolution", "7"}),
              0)
        << err_.str();
    const auto picture = loadHost(driveE() / "png" / "png0001.png");
    EXPECT_EQ(picture.Width(), 640);
    // Resolution code 7 and format index 8 give a 640 x 480 PNG here.
    EXPECT_EQ(picture.Height(), 480);
    // The flags hold for the run only: the settings file is left as it was.
    EXPECT_FALSE(std::filesystem::exists(workFolder() / "pictavo3.ini"));
}

TEST_F(ConvertCommandTest, FailuresPrintTheSystemsMessageAndExitNonZero) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {"no slides",
         {deck(), "--drive", "E:", "--name", "x"},
         1,
         "Acquisition of the number of slides was not possible."},
        {"missing presentation",
         {(driveE() / "none.pptx").string(), "--drive", "E:", "--name", "x"},
         1,
         "none.pptx:  Cannot be found. Check the file name."},
        {"bad index name",
         {deck(), "--drive", "E:", "--name", "x.txt"},
         2,
         "Extensions other than 'IDX' cannot be specified."},
        {"no name", {deck(), "--drive", "E:"}, 2, "usage:"},
        {"unknown flag",
         {deck(), "--drive", "E:", "--name", "x", "--colour", "red"},
         2,
         "unknown option --colour"},
    };
    // With no slides, the "no slides" case fails in conversion. The other cases fail earlier, on
    // the file or the arguments.
    script().slideCount = 0;
    for (const auto& c : cases) {
        // Failures recorded by an earlier case are cleared first.
        office_->clearFailures();
        const int started = office_->count("CreateObject");
        EXPECT_EQ(run(c.args), c.code) << c.what;
        // A missing file is found before the presentation program starts.
        if (c.args[0].find("none.pptx") != std::string::npos) {
            // The program start count is unchanged for the missing file.
            EXPECT_EQ(office_->count("CreateObject"), started);
        }
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.what << ": " << err_.str();
        EXPECT_EQ(out_.str(), "") << c.what;
    }
    EXPECT_TRUE(savedImages().empty());
    // Every program start in any case is matched by a Quit.
    EXPECT_EQ(office_->count("Quit"), office_->count("CreateObject"));
}

TEST_F(ConvertCommandTest, WriteProtectedCardIsRefusedBeforeTheProgramStarts) {
    // Removing owner write makes drive E act write-protected. It is restored before the
    // assertions, so TearDown can still remove the folder even if one fails.
    std::filesystem::permissions(driveE(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(run({deck(), "--drive", "E:", "--name", "x"}), 1);
    std::filesystem::permissions(driveE(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_NE(err_.str().find("The drive is not ready.\npictavo-cli convert: E:\\ is "
                              "write-protected"),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(office_->count("CreateObject"), 0);
}

// Ctrl-C used to end the process in the middle of a slide, leaving ~PVT
// files behind and the presentation program running.
TEST_F(ConvertCommandTest, ASignalStopsTheRunCleanlyWithItsStatus) {
    struct Case {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        script().slideCount = 5;
        script().onExport = [&](int32_t slide) {
            // The process signals itself while slide 3 is exported, in the middle of the run.
            if (slide == 3) ::kill(::getpid(), c.signal);
        };
        EXPECT_EQ(run({deck(), "--drive", "E:", "--name", "cut"}), c.status) << err_.str();
        EXPECT_NE(err_.str().find("interrupted"), std::string::npos) << err_.str();
        // Only the interruption is reported, not the failures it causes.
        EXPECT_EQ(err_.str().find("Error"), std::string::npos) << err_.str();
        EXPECT_EQ(out_.str(), "");
        EXPECT_TRUE(savedImages().empty());
        EXPECT_TRUE(temporaryFiles().empty());
        EXPECT_FALSE(std::filesystem::exists(driveE() / "cut.idx"));
        EXPECT_FALSE(std::filesystem::exists(driveE() / "cut"));
        EXPECT_EQ(office_->count("Quit"), office_->count("CreateObject"));
    }
    // Cleared so later tests don't inherit the callback.
    script().onExport = nullptr;
    // The handlers are gone with the run: the process is the test's again.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(ConvertCommandTest, NoProgramRegistered) {
    // The program is uninstalled, its path points nowhere and the registry is emptied, so no
    // presentation program can be found.
    office_->uninstall();
    setEnv("LANTERRA_SOFFICE", (root_ / "no-office" / "soffice").string());
    std::filesystem::remove_all(root_ / "registry");
    std::filesystem::create_directories(root_ / "registry");
    EXPECT_EQ(run({deck(), "--drive", "E:", "--name", "x"}), 1);
    EXPECT_NE(err_.str().find("has not been installed"), std::string::npos) << err_.str();
}

}  // namespace
}  // namespace lanterra::pictavo::testing
