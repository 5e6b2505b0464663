/*
 * Tests the converter's startup: how the command line is split, how language switches and user
 * language IDs pick a text offset and fonts, how a presentation program is detected, and which
 * dialog or message box startup ends in. StartupTest's SetUp points LANTERRA_SOFFICE at a path
 * that does not exist, so detection only succeeds once a test registers a ProgId or installs a
 * stub binary. Dialogs are recorded instead of shown, and message boxes are read back through the
 * sandbox's log(). Several tests end with Shutdown, which removes the run's own folder.
 * PictavoProgramTest runs the built binary through the shell and reads its exit status.
 */
#include "pictavo/MainMod.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "pictavo/AppState.h"
#include "pictavo/tests/ConverterSandbox.h"
#include "platform/fs/ProcessFolder.h"
#include "platform/registry/Registry.h"

namespace lanterra::pictavo {
namespace {

using testing::ConverterSandbox;

// An empty or blank line gives the single word "NULL". Quotes do not group words. Only the first
// ten words are kept, so the trailing "2" in the last case is dropped.
TEST(CommandLine, SplitsAtBlanksAndTabsKeepsTenWords) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {"NULL"}},
        {"   \t ", {"NULL"}},
        {"/E 1", {"/E", "1"}},
        {"  /J\t\t1  ", {"/J", "1"}},
        {"\"a b\"", {"\"a", "b\""}},
        {"1 2 3 4 5 6 7 8 9 10 2", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

// A switch is '/' or '-' followed by a known code in either case, and the offsets climb in steps
// of 4000. A word without the prefix, an unknown letter, a bare prefix or a doubled letter each
// gives nullopt.
TEST(CommandLine, LanguageSwitches) {
    struct Case {
        const char* word;
        std::optional<int32_t> offset;
    } cases[] = {
        {"/J", 0},           {"-e", 4000},          {"/G", 8000},
        {"/f", 12000},       {"/I", 16000},         {"/SP", 20000},
        {"-sw", 24000},      {"J", std::nullopt},   {"/X", std::nullopt},
        {"/", std::nullopt}, {"/EE", std::nullopt}, {"1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SwitchOffset(c.word), c.offset) << c.word;
}

// Of the IDs listed, only 1041 yields offset 0 and the rest yield 4000. The east Asian font flag
// is set for the first eight IDs and clear for 1033 and 1031.
TEST(CommandLine, LanguageFromUserLanguage) {
    struct Case {
        int32_t langId;
        int32_t offset;
        bool eastAsian;
    } cases[] = {
        {1041, 0, true},     {1028, 4000, true},  {1042, 4000, true}, {2052, 4000, true},
        {2066, 4000, true},  {3076, 4000, true},  {4100, 4000, true}, {5124, 4000, true},
        {1033, 4000, false}, {1031, 4000, false},
    };
    for (const auto& c : cases) {
        auto choice = LanguageFromLangId(c.langId);
        EXPECT_EQ(choice.offset, c.offset) << c.langId;
        EXPECT_EQ(choice.eastAsianFont, c.eastAsian) << c.langId;
    }
}

// Each open() call only records the dialog name and caption, so tests can see which dialog startup
// chose without any window appearing.
class RecordedDialogs : public DialogFactory {
  public:
    void open(std::string_view dialog, const std::string& caption) override {
        opened.emplace_back(std::string(dialog), caption);
    }
    std::vector<std::pair<std::string, std::string>> opened;
};

class StartupTest : public ConverterSandbox {
  protected:
    // No presentation program on this machine unless a test installs one.
    void SetUp() override {
        ConverterSandbox::SetUp();
        setEnv("LANTERRA_SOFFICE", (root_ / "no-office" / "soffice").string());
    }
    // Writes a shell stub and gives the owner full permissions, so the lookup finds an executable
    // file at the path in LANTERRA_SOFFICE.
    void installOffice() {
        const auto soffice = root_ / "office" / "soffice";
        put(soffice, "#!/bin/sh\n");
        std::filesystem::permissions(soffice, std::filesystem::perms::owner_all);
        setEnv("LANTERRA_SOFFICE", soffice.string());
    }
    // Marks a ProgId as registered by giving it a CLSID subkey under the classes root; the
    // assertion stops the test if the registry write fails.
    void registerProgId(const std::string& progId) {
        auto hkcr = lanterra::reg::Registry::forRoot(lanterra::reg::Root::ClassesRoot);
        ASSERT_EQ(hkcr.setString(progId + "\\CLSID", "", "{00000000-0000-0000-0000-000000000001}"),
                  lanterra::reg::Status::Ok);
    }
    RecordedDialogs dialogs;
};

// With neither a registration nor a binary, Startup returns false, opens no dialog and logs
// exactly one exclamation box, whose two sentences are joined by a bare carriage return.
TEST_F(StartupTest, NoPresentationProgramShowsNotInstalledAndEnds) {
    EXPECT_FALSE(Startup("/E", dialogs));
    EXPECT_TRUE(dialogs.opened.empty());
    auto events = log();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "messagebox");
    EXPECT_EQ(events[0].caption, "Pictavo 3.0");
    EXPECT_EQ(events[0].text,
              "Microsoft PowerPoint 2000/2002/2003/2007 has not been installed.\r"
              "'Importation of the PowerPoint file' cannot be executed.");
    EXPECT_EQ(events[0].icon, "exclamation");
}

// -1 means nothing was found. Each registration here moves the result to a lower row: the service
// manager alone gives 7, adding version 9 gives 3, and adding version 12 gives 0, so the lowest
// registered row is reported.
TEST_F(StartupTest, DetectionTakesTheNewestRegisteredRow) {
    EXPECT_EQ(DetectPresentationProgram(), -1);
    registerProgId("com.sun.star.ServiceManager");
    EXPECT_EQ(DetectPresentationProgram(), 7);
    registerProgId("PowerPoint.Application.9");
    EXPECT_EQ(DetectPresentationProgram(), 3);
    registerProgId("PowerPoint.Application.12");
    EXPECT_EQ(DetectPresentationProgram(), 0);
}

// The stub binary alone counts as row 7, the same row as the service-manager registration. A
// registered version 11 then takes row 1, and an empty command line opens the presentation dialog.
TEST_F(StartupTest, InstalledOfficeIsFoundWithoutRegistration) {
    installOffice();
    EXPECT_EQ(DetectPresentationProgram(), 7);
    registerProgId("PowerPoint.Application.11");
    EXPECT_EQ(DetectPresentationProgram(), 1);
    ASSERT_TRUE(Startup("", dialogs));
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].first, "frmPptDialog");
}

// An empty command line opens frmPptDialog under the program title and marks the presentation
// dialog as first. With no switch and no language ID set, the offset is 4000.
TEST_F(StartupTest, NormalModeOpensThePresentationDialog) {
    registerProgId("com.sun.star.ServiceManager");
    ASSERT_TRUE(Startup("", dialogs));
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].first, "frmPptDialog");
    EXPECT_EQ(dialogs.opened[0].second, "Pictavo 3.0");
    EXPECT_TRUE(app().pptDialogFirst);
    EXPECT_EQ(app().languageOffset, 4000);
}

// Mode "1" with /E opens frmIndexDialog under the viewer-export caption even though nothing is
// registered or installed, so this mode skips the program check.
TEST_F(StartupTest, ExportModeOpensTheIndexDialogWithoutAProgramCheck) {
    ASSERT_TRUE(Startup("1 /E", dialogs));
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].first, "frmIndexDialog");
    EXPECT_EQ(dialogs.opened[0].second, "Export to Viewer");
    EXPECT_FALSE(app().pptDialogFirst);
    Shutdown();
}

// /J sets offset 0, but the east Asian font flag follows the user's language ID, which is unset
// here, so the flag stays clear and no native font is chosen.
TEST_F(StartupTest, JapaneseSwitchOnEnglishSystemKeepsFontFlagClear) {
    ASSERT_TRUE(Startup("1 /J", dialogs));
    EXPECT_EQ(app().languageOffset, 0);
    EXPECT_FALSE(app().eastAsianFont);
    EXPECT_EQ(dialogs.opened.at(0).second, "ﾋﾞｭｰﾜ 出力");
    EXPECT_FALSE(NativeFont().has_value());
    Shutdown();
}

// Switches are read in order, so /G after /J wins. Offset 8000 has no texts, so the caption comes
// back empty.
TEST_F(StartupTest, LastSwitchWinsAndGermanGivesEmptyTexts) {
    ASSERT_TRUE(Startup("/J 1 /G", dialogs));
    EXPECT_EQ(app().languageOffset, 8000);
    EXPECT_EQ(dialogs.opened.at(0).second, "");
    Shutdown();
}

// Only ten words are kept, so the final "2" never reaches the mode check and the normal dialog
// opens.
TEST_F(StartupTest, EleventhWordIsIgnoredEvenWhenItIsTwo) {
    registerProgId("PowerPoint.Application");
    ASSERT_TRUE(Startup("a b c d e f g h i j 2", dialogs));
    EXPECT_EQ(dialogs.opened.size(), 1u);
}

// Mode "2" still runs the program check first. With nothing registered, startup ends with the
// exclamation box, and the do-nothing opener is never reached.
TEST_F(StartupTest, HelpStillRunsTheProgramCheckFirst) {
    setenv("LANTERRA_OPENER", "/bin/true", 1);
    EXPECT_FALSE(Startup("2", dialogs));
    auto events = log();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].icon, "exclamation");
}

// Once a program is registered, "2" goes on to the help file. That file is missing, so one stop
// box is shown and no dialog opens.
TEST_F(StartupTest, HelpFileThatCannotBeOpenedShowsMessage2013) {
    registerProgId("com.sun.star.ServiceManager");
    setenv("LANTERRA_OPENER", "/bin/true", 1);
    EXPECT_FALSE(Startup("2", dialogs));  // the help file does not exist
    auto events = log();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "Opening of the help file failed.");
    EXPECT_EQ(events[0].icon, "stop");
    EXPECT_TRUE(dialogs.opened.empty());
}

// TableMultiFileMake=1 in the settings file turns on table output. Without the files it needs,
// startup ends with a single stop box.
TEST_F(StartupTest, TableSwitchWithoutKitGivesMessage3000) {
    registerProgId("com.sun.star.ServiceManager");
    put(workFolder() / "pictavo3.ini", "TableMultiFileMake=1\r\n");
    EXPECT_FALSE(Startup("", dialogs));
    auto events = log();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text,
              "A file required in the running of the program has been deleted. Please start "
              "over from the installation.");
    EXPECT_EQ(events[0].icon, "stop");
}

// Leftovers of converters that have ended go; the folder of one still running
// (another window, a command-line run beside this one) stays as it is.
TEST_F(StartupTest, LeftoverTemporaryFilesAreDeleted) {
    // Names starting with ~PVT in any letter case are removed, with or without an extension, while
    // keep.txt shows that other names stay.
    for (const char* name : {"~PVT0001.bmp", "~pvt12.jpg", "~PVT9", "keep.txt"})
        put(workFolder() / name, "x");
    // A run- folder that no process holds counts as ended and is removed together with its
    // contents.
    put(workFolder() / "run-ended" / "~PVT0001.PIC", "x");  // nobody holds it
    // The folder created here is held by this test process, so startup has to treat it as
    // belonging to a converter that is still running.
    auto running = lanterra::fs::ProcessFolder::create(WorkFolder(), "run-");
    ASSERT_TRUE(running);
    const auto runningHost = *lanterra::fs::fileSystem().toHost(running->path());
    put(runningHost / "~PVT0001.PIC", "in use");
    ASSERT_TRUE(Startup("1", dialogs));
    EXPECT_FALSE(std::filesystem::exists(workFolder() / "~PVT0001.bmp"));
    EXPECT_FALSE(std::filesystem::exists(workFolder() / "~pvt12.jpg"));
    EXPECT_FALSE(std::filesystem::exists(workFolder() / "~PVT9"));
    EXPECT_TRUE(std::filesystem::exists(workFolder() / "keep.txt"));
    EXPECT_FALSE(std::filesystem::exists(workFolder() / "run-ended"));
    EXPECT_EQ(get(runningHost / "~PVT0001.PIC"), "in use");
    // This converter's own folder goes when it shuts down.
    const auto own = runFolder();
    // Startup made its own run folder, separate from the held one, and only that folder is removed
    // by Shutdown.
    EXPECT_NE(own, runningHost);
    Shutdown();
    EXPECT_FALSE(std::filesystem::exists(own));
    EXPECT_TRUE(std::filesystem::exists(runningHost));
}

// The resolution code in the settings file sets the projector size: code 15 gives 1920 by 1080.
TEST_F(StartupTest, ProjectorSizeComesFromTheResolutionCode) {
    put(workFolder() / "pictavo3.ini", "ViewThumbnailBase=15\r\n");
    ASSERT_TRUE(Startup("1", dialogs));
    EXPECT_EQ(app().projectorWidth, 1920);
    EXPECT_EQ(app().projectorHeight, 1080);
    Shutdown();
}

// With language ID 2052, the window font stays MS Sans Serif at size 8, and a native font, SimSun
// at size 9 and not bold, is added.
TEST_F(StartupTest, FontsFollowTheLanguageAndTheUsersLanguageId) {
    setenv("LANTERRA_LANGID", "2052", 1);
    ASSERT_TRUE(Startup("1", dialogs));
    EXPECT_EQ(WindowFont().face, "MS Sans Serif");
    EXPECT_EQ(WindowFont().size, 8);
    auto native = NativeFont();
    ASSERT_TRUE(native.has_value());
    EXPECT_EQ(native->face, "SimSun");
    EXPECT_EQ(native->size, 9);
    EXPECT_FALSE(native->bold);
    Shutdown();
}

// The program itself, as a user or the add-in starts it.
class PictavoProgramTest : public StartupTest {
  protected:
    // Runs the built program with args through the shell and returns its exit code, or -1 when it
    // did not exit normally, for example when a signal ended it.
    int run(const std::string& args) {
        const std::string command = std::string(LANTERRA_BINARY_DIR) + "/bin/pictavo " + args;
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Each dialog event is logged with extra fields. The first event opens frmPptDialog and the last
// closes it, and the settings file is written before the program exits.
TEST_F(PictavoProgramTest, RecordsTheFirstDialogAndSavesTheSettings) {
    registerProgId("com.sun.star.ServiceManager");
    EXPECT_EQ(run(""), 0);
    // Without answers the dialog's user leaves at once.
    auto events = log();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, "dialog");
    EXPECT_EQ(events[0].caption, "Pictavo 3.0");
    ASSERT_FALSE(events[0].extra.empty());
    EXPECT_EQ(events[0].extra[0].second, "frmPptDialog");
    EXPECT_EQ(events.back().extra.at(0).second, "frmPptDialog");
    EXPECT_EQ(events.back().extra.at(1).second, "close");
    EXPECT_TRUE(std::filesystem::exists(workFolder() / "pictavo3.ini"));
}

// In export mode, the events carry the viewer caption and name frmIndexDialog from the first event
// to the last.
TEST_F(PictavoProgramTest, ExportModeUnderTheViewerTitle) {
    EXPECT_EQ(run("1 /E"), 0);
    auto events = log();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].caption, "Export to Viewer");
    EXPECT_EQ(events[0].extra.at(0).second, "frmIndexDialog");
    EXPECT_EQ(events.back().extra.at(0).second, "frmIndexDialog");
    EXPECT_EQ(events.back().extra.at(1).second, "close");
}

// A window is registered under the export caption before the run, so the second instance should
// activate it rather than open a dialog of its own. The loop pumps messages for up to 50 rounds of
// 10 ms waiting for the callback.
TEST_F(PictavoProgramTest, SecondExportInstanceBringsTheFirstToTheFront) {
    bool activated = false;
    lanterra::ui::ui().registerWindow("Export to Viewer", [&] { activated = true; });
    EXPECT_EQ(run("1 /E"), 0);
    for (int i = 0; i < 50 && !activated; ++i) {
        lanterra::ui::ui().pumpMessages();
        ::usleep(10000);
    }
    EXPECT_TRUE(activated);
    EXPECT_TRUE(log().empty());  // no dialog of its own
    lanterra::ui::ui().unregisterWindow("Export to Viewer");
}

}  // namespace
}  // namespace lanterra::pictavo
