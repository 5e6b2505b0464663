// The presentation selection dialog driven without windows.
#include "pictavo/frmPptDialog.h"

#include <gtest/gtest.h>

#include "pictavo/AppState.h"
#include "pictavo/HelpFile.h"
#include "pictavo/IniFile.h"
#include "pictavo/tests/ConverterSandbox.h"
#include "pictavo/tests/ProbeFileSystem.h"

namespace lanterra::pictavo {
namespace {

using testing::ConverterSandbox;

// VersionText pads the minor number to two digits, so minor 9 becomes "3.09", 10 stays "3.10" and
// 0 becomes "4.00".
TEST(PptDialogText, VersionTextHasTwoMinorDigits) {
    EXPECT_EQ(VersionText(3, 9), "Version 3.09");
    EXPECT_EQ(VersionText(3, 10), "Version 3.10");
    EXPECT_EQ(VersionText(4, 0), "Version 4.00");
    // The build's project version 3.0.9.
    EXPECT_EQ(ProgramVersionText(), "Version 3.09");
}

// Matching ignores case, and COM and LPT count only with a single digit from 1 to 9; COM0, COM10,
// a bare LPT, CONX and the empty string are not reserved.
TEST(PptDialogText, ReservedDeviceNames) {
    for (const char* name : {"CON", "con", "AUX", "NUL", "PRN", "COM1", "com9", "LPT1", "lpt9"})
        EXPECT_TRUE(IsReservedDeviceName(name)) << name;
    for (const char* name : {"COM10", "COM0", "LPT", "CONX", "deck", "", "COMA"})
        EXPECT_FALSE(IsReservedDeviceName(name)) << name;
}

// Each case pairs a command line with the word expected back: switches such as /E and /J are
// skipped, a word like notes.txt is passed over, the first presentation word wins, and "ppt"
// without a dot yields nothing.
TEST(PptDialogText, PresentationWordOfTheCommandLine) {
    const struct {
        const char* line;
        const char* word;
    } cases[] = {
        {"", ""},
        {"/E", ""},
        {"/J C:\\talks\\DECK.PPT", "C:\\talks\\DECK.PPT"},
        {"first.pptx second.ppt", "first.pptx"},
        {"notes.txt slides.odp", "slides.odp"},
        {"handout.PDF", "handout.PDF"},
        {"ppt", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PresentationFromCommandLine(c.line), c.word) << c.line;
    // Arguments arrive already split, so a path containing a space stays whole, and the first
    // matching argument wins over a later one.
    EXPECT_EQ(PresentationFromArguments({"/J", "/media/me/My Talk.odp", "other.ppt"}),
              "/media/me/My Talk.odp");
}

class PptDialogTest : public ConverterSandbox {
  protected:
    void SetUp() override {
        ConverterSandbox::SetUp();
        std::filesystem::create_directories(root_ / "drives" / "e" / "talks");
        put(root_ / "drives" / "e" / "talks" / "deck.pptx", "slides");
        app().windowTitle = "Pictavo 3.0";
        // This folder is what BrowseRequest is expected to report as its initial folder.
        settings().powerPointDirectory = "E:\\talks";
        // A fresh dialog per test, so no path or visibility carries over from an earlier test.
        dialog_ = frmPptDialog{};
        dialog_.setOnNext([this](WindowPosition at) { nextAt_.push_back(at); });
        dialog_.setOnUnload([this] { ++unloads_; });
    }

    // The message boxes shown, as text and icon.
    std::vector<std::pair<std::string, std::string>> boxes() const {
        // Keeps only message box events, in the order they were logged.
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& event : log())
            if (event.kind == "messagebox") out.emplace_back(event.text, event.icon);
        return out;
    }
    // Matches events whose extra pairs hold "event" set to the given name, such as "state" or
    // "action".
    std::vector<lanterra::ui::Event> dialogEvents(std::string_view event) const {
        std::vector<lanterra::ui::Event> out;
        for (const auto& e : log()) {
            for (const auto& [key, value] : e.extra)
                if (key == "event" && value == event) out.push_back(e);
        }
        return out;
    }
    // Runs the UI loop until the dialog leaves the screen or the unload ends it.
    void runScript(const std::string& lines) {
        // Answers are queued one per line and consumed by the UI loop in order.
        answers(lines);
        // Both callbacks are replaced so that Next or Unload quits the loop; without this, runLoop
        // would not return.
        dialog_.setOnNext([this](WindowPosition at) {
            nextAt_.push_back(at);
            lanterra::ui::ui().quit();
        });
        dialog_.setOnUnload([this] {
            ++unloads_;
            lanterra::ui::ui().quit();
        });
        // The empty command line leaves the path to the script's Path: lines.
        dialog_.Show("Pictavo 3.0", "");
        lanterra::ui::ui().runLoop();
    }

    frmPptDialog dialog_;
    std::vector<WindowPosition> nextAt_;
    int unloads_ = 0;
};

TEST_F(PptDialogTest, LoadSetsCaptionsVersionAndCommandLinePath) {
    // The /E switch is skipped and deck.ppt is taken even though only deck.pptx exists, because
    // Show does not check the path.
    dialog_.Show("Pictavo 3.0", "/E E:\\talks\\deck.ppt");
    EXPECT_EQ(dialog_.Caption(), "Pictavo 3.0");
    EXPECT_EQ(dialog_.BrowseCaption(), "Browse...");
    EXPECT_EQ(dialog_.NextCaption(), "&Next >");
    EXPECT_EQ(dialog_.HelpCaption(), "Help");
    EXPECT_EQ(dialog_.ExitCaption(), "Exit");
    EXPECT_EQ(dialog_.FrameCaption(), "Type the name of a PowerPoint file.");
    EXPECT_EQ(dialog_.versionText(), "Version 3.09");
    EXPECT_EQ(dialog_.path(), "E:\\talks\\deck.ppt");
    // Setting languageOffset to 0 changes captions read afterwards to the other language's text.
    app().languageOffset = 0;
    EXPECT_EQ(dialog_.NextCaption(), "次へ(&N) >");
}

TEST_F(PptDialogTest, HostPathOnTheCommandLineBecomesItsDriveForm) {
    const auto host = root_ / "drives" / "e" / "talks" / "deck.pptx";
    // A host path under drives/e is turned back into its E: form.
    dialog_.Show("Pictavo 3.0", host.string());
    EXPECT_EQ(dialog_.path(), "E:\\talks\\deck.pptx");
}

TEST_F(PptDialogTest, PathChecksInOrderWithTheirMessages) {
    // Both files exist, so only the reserved-name rule separates them: com1 is refused and com10
    // passes.
    put(root_ / "drives" / "e" / "talks" / "com1.pptx", "x");
    put(root_ / "drives" / "e" / "talks" / "com10.pptx", "x");
    // The order of checks is shown by the icons: empty path first (information), then reserved
    // names (exclamation), then existence. The name part before the first dot is what counts, so
    // "lpt3.a.b" is refused; lookup ignores case, and a folder does not pass.
    const std::string notFound = ":  Cannot be found. Check the file name.";
    const struct {
        const char* path;
        bool passes;
        std::string text;
        const char* icon;
    } cases[] = {
        {"", false, "Type the name of a PowerPoint file.", "information"},
        {"E:\\talks\\com1.pptx", false, "This file name cannot be used.", "exclamation"},
        {"E:\\talks\\CON", false, "This file name cannot be used.", "exclamation"},
        {"lpt3.a.b", false, "This file name cannot be used.", "exclamation"},
        {"E:\\talks\\com10.pptx", true, "", ""},
        {"E:\\talks\\deck.pptx", true, "", ""},
        {"e:\\TALKS\\DECK.PPTX", true, "", ""},
        {"E:\\talks\\", false, "E:\\talks\\" + notFound, "exclamation"},
        {"E:\\talks\\deck.pptx.", false, "E:\\talks\\deck.pptx." + notFound, "exclamation"},
        {"E:", false, "E:" + notFound, "exclamation"},
        {"E:\\talks\\*", false, "E:\\talks\\*" + notFound, "exclamation"},
        {"E:\\talks/", false, "E:\\talks/" + notFound, "exclamation"},
        {"E:\\talks\\missing.pptx", false, "E:\\talks\\missing.pptx" + notFound, "exclamation"},
        {"E:\\talks", false, "E:\\talks" + notFound, "exclamation"},  // a folder
    };
    for (const auto& c : cases) {
        // Clearing the log keeps boxes() to the single message of this case.
        std::filesystem::remove(root_ / "ui.log");
        dialog_.SetPath(c.path);
        EXPECT_EQ(dialog_.CheckPath(), c.passes) << c.path;
        const auto shown = boxes();
        if (c.passes) {
            EXPECT_TRUE(shown.empty()) << c.path;
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.path;
            EXPECT_EQ(shown[0].first, c.text);
            EXPECT_EQ(shown[0].second, c.icon);
        }
    }
}

TEST_F(PptDialogTest, PathEndingLikeAFolderIsRefusedWithoutAskingTheDisk) {
    // ProbeFileSystem counts the queries it forwards to the host file system. Paths ending in a
    // separator, a dot, a drive colon, a wildcard or a slash must be refused with zero queries,
    // while a real file path needs at least one.
    auto probe = std::make_shared<ProbeFileSystem>(lanterra::fs::makeHostFileSystem());
    lanterra::fs::setFileSystem(probe);
    for (const char* path : {"E:\\talks\\", "E:\\talks\\deck.", "E:", "E:\\*", "E:\\talks/"}) {
        dialog_.SetPath(path);
        EXPECT_FALSE(dialog_.CheckPath());
    }
    EXPECT_EQ(probe->queries(), 0);
    dialog_.SetPath("E:\\talks\\deck.pptx");
    EXPECT_TRUE(dialog_.CheckPath());
    EXPECT_GT(probe->queries(), 0);
}

TEST_F(PptDialogTest, NextGoesOnFromWhereTheDialogStandsAndHidesIt) {
    dialog_.Show("Pictavo 3.0", "");
    // A failed check leaves the dialog visible and never calls Next's callback.
    dialog_.SetPath("E:\\talks\\missing.pptx");
    dialog_.Next();
    EXPECT_TRUE(nextAt_.empty());
    EXPECT_TRUE(dialog_.visible());

    dialog_.SetPath("E:\\talks\\deck.pptx");
    dialog_.Next();
    ASSERT_EQ(nextAt_.size(), 1u);
    EXPECT_FALSE(dialog_.visible());
    // After a successful Next the dialog is hidden but still loaded, so its path can still be
    // read.
    EXPECT_TRUE(dialog_.loaded());  // the index output dialog reads the path from it
    EXPECT_EQ(dialog_.path(), "E:\\talks\\deck.pptx");
}

TEST_F(PptDialogTest, BrowseRequestAndItsOutcome) {
    const auto request = dialog_.BrowseRequest();
    EXPECT_EQ(request.title, "Opening of the PowerPoint file");
    EXPECT_EQ(request.filter,
              "PowerPoint (*.PPT, *.PPTM, *.PPTX)|*.ppt;*.pptm;*.pptx|"
              "Presentations (*.PPT, *.PPTM, *.PPTX, *.ODP, *.FODP, *.PDF)|"
              "*.ppt;*.pptm;*.pptx;*.odp;*.fodp;*.pdf");
    EXPECT_EQ(request.initialFolder, "E:\\talks");
    // The flags value is compared exactly as given.
    EXPECT_EQ(request.flags, 0x1804u);

    put(root_ / "drives" / "e" / "root.odp", "x");
    const struct {
        const char* answer;
        std::string path;
        std::string folder;
    } cases[] = {
        {"Cancel", "typed", "E:\\talks"},
        {"Open:E:\\talks\\nothing.pptx", "typed", "E:\\talks"},  // must exist
        {"Open:E:\\talks\\deck.pptx", "E:\\talks\\deck.pptx", "E:\\talks"},
        {"Open:E:\\root.odp", "E:\\root.odp", "E:\\"},
    };
    for (const auto& c : cases) {
        // Reset on each pass, because a successful open changes it.
        settings().powerPointDirectory = "E:\\talks";
        dialog_.SetPath("typed");
        answers(std::string(c.answer) + "\n");
        dialog_.Browse();
        EXPECT_EQ(dialog_.path(), c.path) << c.answer;
        EXPECT_EQ(settings().powerPointDirectory, c.folder) << c.answer;
    }
    const auto events = log();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, "filedialog");
    EXPECT_EQ(events.back().caption, "Opening of the PowerPoint file");
}

TEST_F(PptDialogTest, HelpOpensTheHelpFileOrSays2013) {
    // /bin/true as opener lets launching succeed without opening anything. The first Help finds no
    // file and shows a stop box; once the file exists, no new box appears, and languageOffset 0
    // selects the J help file.
    setenv("LANTERRA_OPENER", "/bin/true", 1);
    EXPECT_EQ(HelpFilePath(), app().programFolder + "PictavoHelpE.chm");
    dialog_.Help();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].first, "Opening of the help file failed.");
    EXPECT_EQ(boxes()[0].second, "stop");

    put(root_ / "program" / "PictavoHelpE.chm", "chm");
    dialog_.Help();
    EXPECT_EQ(boxes().size(), 1u);
    app().languageOffset = 0;
    EXPECT_EQ(HelpFilePath(), app().programFolder + "PictavoHelpJ.chm");
}

TEST_F(PptDialogTest, ScriptTypesAPathAndGoesOn) {
    // Enter triggers the path check, OK dismisses its box, and the Next button is named by its
    // caption.
    runScript("Path:E:\\talks\\nothing.pptx\nEnter\nOK\nPath:E:\\talks\\deck.pptx\n&Next >\n");
    ASSERT_EQ(nextAt_.size(), 1u);
    EXPECT_EQ(unloads_, 0);
    EXPECT_EQ(dialog_.path(), "E:\\talks\\deck.pptx");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].first, "E:\\talks\\nothing.pptx:  Cannot be found. Check the file name.");
    // Each state the user saw was recorded with the path box.
    const auto states = dialogEvents("state");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back().text, "E:\\talks\\deck.pptx");
}

TEST_F(PptDialogTest, ScriptBrowsesThenExits) {
    // Exit unloads the dialog but keeps the path Browse put in.
    runScript("Browse\nOpen:E:\\talks\\deck.pptx\nExit\n");
    EXPECT_EQ(unloads_, 1);
    EXPECT_FALSE(dialog_.loaded());
    EXPECT_EQ(dialog_.path(), "E:\\talks\\deck.pptx");
    EXPECT_TRUE(nextAt_.empty());
}

TEST_F(PptDialogTest, RunningOutOfAnswersExits) {
    // With no answers left, the loop supplies one default action marked defaulted, which unloads
    // the dialog.
    runScript("");
    EXPECT_EQ(unloads_, 1);
    const auto actions = dialogEvents("action");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(actions[0].defaulted);
}

}  // namespace
}  // namespace lanterra::pictavo
