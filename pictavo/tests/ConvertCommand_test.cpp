#include "pictavo/ConvertCommand.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "office/LibreOfficeBackend.h"
#include "office/OfficeFactory.h"
#include "pictavo/CliArgs.h"
#include "pictavo/IndexBase.h"
#include "pictavo/PptConvert.h"
#include "pictavo/RunFolder.h"
#include "pictavo/frmConvDialog.h"
#include "pictavo/tests/ConversionSandbox.h"
#include "pictavo/tests/ConverterSandbox.h"

namespace lanterra::pictavo::testing {
namespace {

class ConvertCommandTest : public ConversionSandbox {
  protected:
    void SetUp() override {
        ConversionSandbox::SetUp();
        script().exportCompleteOnReturn = true;
    }
    int run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return RunConvertCommand(args, out_, err_);
    }
    std::filesystem::path driveE() const { return root_ / "drives" / "e"; }
    std::string deck() const { return (driveE() / "deck.pptx").string(); }

    std::ostringstream out_, err_;
};

TEST_F(ConvertCommandTest, WritesAnIndexWithImagesOfTheSlideAspect) {
    struct Case {
        const char* name;
        double slideWidth;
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
            std::snprintf(file, sizeof file, "%s000%d.jpg", c.name, slide);
            const auto host = driveE() / c.name / file;
            EXPECT_EQ(slideInFile(host), slide) << host;
            const auto picture = loadHost(host);
            EXPECT_EQ(picture.Width(), 1024);
            EXPECT_EQ(picture.Height(), c.height);
        }
        EXPECT_NE(err_.str().find("slide 3 of 3"), std::string::npos) << err_.str();
    }
    EXPECT_TRUE(savedImages().empty());
    EXPECT_TRUE(temporaryFiles().empty());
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
    script().slideCount = 0;
    for (const auto& c : cases) {
        office_->clearFailures();
        const int started = office_->count("CreateObject");
        EXPECT_EQ(run(c.args), c.code) << c.what;
        // A missing file is found before the presentation program starts.
        if (c.args[0].find("none.pptx") != std::string::npos) {
            EXPECT_EQ(office_->count("CreateObject"), started);
        }
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.what << ": " << err_.str();
        EXPECT_EQ(out_.str(), "") << c.what;
    }
    EXPECT_TRUE(savedImages().empty());
    EXPECT_EQ(office_->count("Quit"), office_->count("CreateObject"));
}

TEST_F(ConvertCommandTest, WriteProtectedCardIsRefusedBeforeTheProgramStarts) {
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
    script().onExport = nullptr;
    // The handlers are gone with the run: the process is the test's again.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(ConvertCommandTest, NoProgramRegistered) {
    office_->uninstall();
    setEnv("LANTERRA_SOFFICE", (root_ / "no-office" / "soffice").string());
    std::filesystem::remove_all(root_ / "registry");
    std::filesystem::create_directories(root_ / "registry");
    EXPECT_EQ(run({deck(), "--drive", "E:", "--name", "x"}), 1);
    EXPECT_NE(err_.str().find("has not been installed"), std::string::npos) << err_.str();
}

// With the real presentation program: a file that is no presentation, or a
// PDF Poppler cannot read, is refused with the converter's message for a
// presentation it cannot open, from the command line and in the windows, and
// nothing reaches the card.
class ConvertDamagedFile : public ConverterSandbox {
  protected:
    void SetUp() override {
        ConverterSandbox::SetUp();
        std::filesystem::create_directories(root_ / "drives" / "e");
        ASSERT_EQ(lanterra::office::registerProgId("com.sun.star.ServiceManager",
                                                   "{2E4A4A27-6F4B-4F53-9E4C-4C414E544552}",
                                                   lanterra::office::kLibreOfficeBackend),
                  lanterra::office::Status::Ok);
    }
};

TEST_F(ConvertDamagedFile, IsRefusedAndTheCardStaysUntouched) {
    std::string noise(6000, '\0');
    std::mt19937 random(35);
    for (char& c : noise) c = static_cast<char>(random());
    const struct {
        const char* name;
        std::string bytes;
        bool needsOffice;
        const char* why;  // the program's reason, after the system's message
    } cases[] = {
        {"noise.pptx", noise, true, "is not a presentation"},
        {"broken.pdf", "%PDF-1.4\nthe rest of the download is missing\n", false,
         "not a readable PDF"},
    };
    const auto card = root_ / "drives" / "e";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsOffice && !lanterra::office::sofficeAvailable()) continue;
        const auto file = root_ / "documents" / c.name;
        put(file, c.bytes);
        std::ostringstream out, err;
        EXPECT_EQ(RunConvertCommand({file.string(), "--drive", "E:", "--name", "bad"}, out, err),
                  kExitFailed);
        EXPECT_NE(err.str().find("There was an error in loading PowerPoint."), std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find(c.why), std::string::npos) << err.str();
        EXPECT_TRUE(std::filesystem::is_empty(card));

        // The windows: the conversion says the same and hands nothing on.
        std::filesystem::remove(root_ / "ui.log");
        ConvertParams params = ParamsFromSettings(windows(file), RunFolder() + "~PVT0000.PIC");
        params.autoFlag = true;
        EXPECT_EQ(GetImageFileList(params), "");
        bool told = false;
        for (const auto& e : log())
            told = told || e.text == "Error:There was an error in loading PowerPoint.";
        EXPECT_TRUE(told);
        EXPECT_TRUE(std::filesystem::is_empty(card));
    }
}

// Conversions at once, each in a process of its own as two pictavo-cli runs
// (or a window and the add-in's export mode) are, made to overlap: each stops
// at its second slide until the test lets it go.
class ConvertSideBySide : public ConvertCommandTest {
  protected:
    void SetUp() override {
        ConvertCommandTest::SetUp();
        std::filesystem::create_directories(driveF());
    }
    std::filesystem::path driveF() const { return root_ / "drives" / "f"; }

    struct Child {
        pid_t pid = -1;
        int reached = -1;  // the child writes a byte here at its second slide
        int go = -1;       // and goes on once the test writes one here
    };
    Child start(const std::string& drive, const std::string& name, int slides) {
        int reached[2], go[2];
        EXPECT_EQ(::pipe(reached), 0);
        EXPECT_EQ(::pipe(go), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(reached[0]);
            ::close(go[1]);
            script().slideCount = slides;
            // Slide 1's file is written before slide 2 is drawn.
            frmConvDialog::setDefaultEncodingWorkers(0);
            script().onExport = [&](int32_t slide) {
                if (slide != 2) return;
                char byte = 'r';
                (void)!::write(reached[1], &byte, 1);
                (void)!::read(go[0], &byte, 1);
            };
            ::_exit(run({deck(), "--drive", drive, "--name", name}));
        }
        ::close(reached[1]);
        ::close(go[0]);
        return {pid, reached[0], go[1]};
    }
    static bool atSecondSlide(const Child& child) {
        char byte;
        return ::read(child.reached, &byte, 1) == 1;
    }
    static void letGo(const Child& child) {
        const char byte = 'g';
        (void)!::write(child.go, &byte, 1);
    }
    // The child's exit status, or 128 + the signal that ended it.
    static int finish(Child& child) {
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        ::close(child.reached);
        ::close(child.go);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    struct Run {
        const char* drive;
        const char* name;
        int slides;
    };
    // Starts the runs and waits until each has reached its second slide,
    // with one image saved in a folder of its own.
    std::vector<Child> startTogether(std::initializer_list<Run> runs) {
        std::vector<Child> children;
        for (const auto& r : runs) children.push_back(start(r.drive, r.name, r.slides));
        for (const auto& child : children) EXPECT_TRUE(atSecondSlide(child));
        const auto folders = runFolders();
        EXPECT_EQ(folders.size(), runs.size());
        for (const auto& folder : folders)
            EXPECT_EQ(namesIn(workFolder() / folder, "~PVT"),
                      std::vector<std::string>{"~PVT0000.PIC"});
        return children;
    }

    std::vector<std::string> runFolders() const { return namesIn(workFolder(), "run-"); }

    // The index names `slides` images, each there and showing its own slide.
    void expectWholeIndex(const std::filesystem::path& drive, const std::string& name, int slides) {
        SCOPED_TRACE(name);
        const auto lines = SplitLines(get(drive / (name + ".idx")));
        int images = 0;
        for (const auto& line : lines) {
            if (line.empty() || line[0] == '#') continue;
            ++images;
            const std::string path = line.substr(0, line.find(','));
            const auto host = drive / name / path.substr(path.rfind('\\') + 1);
            EXPECT_EQ(slideInFile(host), images) << line;
        }
        EXPECT_EQ(images, slides);
    }
};

TEST_F(ConvertSideBySide, ConversionsOfOneDeckAtOnceAllComplete) {
    // Two onto one card, whose folder index must name both, one onto another.
    auto children = startTogether({{"E:", "one", 5}, {"F:", "two", 4}, {"E:", "three", 3}});
    for (const auto& child : children) letGo(child);
    for (auto& child : children) EXPECT_EQ(finish(child), 0);
    expectWholeIndex(driveE(), "one", 5);
    expectWholeIndex(driveF(), "two", 4);
    expectWholeIndex(driveE(), "three", 3);
    auto listed = SplitLines(get(driveE() / "_master"));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"one.idx", "three.idx"}));
    EXPECT_TRUE(runFolders().empty());  // each took its own away
}

TEST_F(ConvertSideBySide, AKilledConversionIsClearedAtTheNextStartAndTheOtherGoesOn) {
    auto children = startTogether({{"E:", "stays", 4}, {"F:", "cut", 5}});
    Child& survivor = children[0];
    Child& killed = children[1];
    const auto both = runFolders();
    ::kill(killed.pid, SIGKILL);
    EXPECT_EQ(finish(killed), 128 + SIGKILL);
    EXPECT_EQ(runFolders(), both);  // nobody tidied up after it

    // The next start, here a conversion run again onto the card of the killed
    // one, while the survivor still waits at its second slide.
    script().slideCount = 3;
    ASSERT_EQ(run({deck(), "--drive", "F:", "--name", "cut"}), 0) << err_.str();
    expectWholeIndex(driveF(), "cut", 3);
    const auto left = runFolders();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(namesIn(workFolder() / left[0], "~PVT"), std::vector<std::string>{"~PVT0000.PIC"});

    letGo(survivor);
    EXPECT_EQ(finish(survivor), 0);
    expectWholeIndex(driveE(), "stays", 4);
    EXPECT_TRUE(runFolders().empty());
}

}  // namespace
}  // namespace lanterra::pictavo::testing
