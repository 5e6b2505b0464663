// Connection and disconnection of the add-in, and the commands that leave
// it: the converter in export mode and the help file, by display language.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "platform/fs/FileSystem.h"
#include "vistrel/AddInDesigner1.h"
#include "vistrel/QuorvexLibrary.h"
#include "vistrel/clsRegEdit.h"
#include "vistrel/host/HostProcessStarter.h"
#include "vistrel/tests/VistrelFixture.h"

namespace lanterra::vistrel {
namespace {

using testing::VistrelTest;

// Each test gets an app folder under the sandbox root holding an empty file named pictavo, with
// the machine key's AppPath pointing at that folder in Windows form, so that a connection finds
// its converter. Tests that need the converter absent remove the file.
class ConnectionTest : public VistrelTest {
  protected:
    void SetUp() override {
        VistrelTest::SetUp();
        // appPath_ hangs off rootPath(), so the base SetUp has to run first.
        appPath_ = rootPath() / "app";
        std::filesystem::create_directories(appPath_);
        // The converter where AppPath says, named as programs are here.
        AddinSandbox::put(appPath_ / "pictavo", "");
        // AppPath is stored in Windows form. The add-in builds the converter's name from it as a
        // Windows path ending in "\\Pictavo.exe", as
        // ConnectionReadiesSettingsAndWorkFolderAfterTheCommandBar checks, while the file on disk
        // is the lowercase pictavo.
        machine().SetString("AppPath", lanterra::fs::fileSystem().toWindows(appPath_));
    }
    // LANTERRA_OPENER is cleared before the base teardown, so an opener script set by one test
    // cannot reach the next test.
    void TearDown() override {
        ::unsetenv("LANTERRA_OPENER");
        VistrelTest::TearDown();
    }
    // The key is rebuilt on each call, on HKEY_LOCAL_MACHINE under kVistrelKey. CommandBarTest's
    // userKey sets only SubKey, so the two read different places.
    static clsRegEdit machine() {
        clsRegEdit reg;
        reg.RegKey = HKEY_LOCAL_MACHINE;
        reg.SubKey = std::string(kVistrelKey);
        return reg;
    }
    // An opener that writes down the file it was given.
    std::filesystem::path installOpener() {
        // echo adds a newline after the path it was given, which is why the test expects the help
        // file's path followed by "\n" in opened.txt.
        auto script = rootPath() / "opener.sh";
        auto seen = rootPath() / "opened.txt";
        std::ofstream(script) << "#!/bin/sh\necho \"$1\" > '" << seen.string() << "'\n";
        // owner_all makes the script executable; without that bit the add-in could not run it as
        // the opener.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("LANTERRA_OPENER", script.c_str(), 1);
        // The caller polls this file to learn what the opener was handed.
        return seen;
    }
    std::filesystem::path appPath_;
};

// One row per Language value: the text stored in the registry, the switch the converter must
// receive after "1", and the help file name the opener must be given.
struct LanguageCase {
    const char* language;
    const char* converterSwitch;
    const char* helpFile;
};

class LanguageTest : public ConnectionTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTest, ConverterSwitchAndHelpFileFollowTheLanguage) {
    const LanguageCase& c = GetParam();
    // Language is written before connect() so that the connection reads it.
    machine().SetString("Language", c.language);
    connect();
    // A presentation is opened first because Viewer Output stays disabled without one, as
    // CommandsFollowTheOpenPresentations shows.
    host_->open(testing::PresentationSetup{});
    ASSERT_TRUE(host_->press(kTagMenuCardViewer));
    auto started = host_->startedPrograms();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, state().paths.converterProgram);
    EXPECT_EQ(started[0].arguments, (std::vector<std::string>{"1", c.converterSwitch}));

    // The opener is installed only after the converter press, so the first half of the test runs
    // without it.
    auto seen = installOpener();
    AddinSandbox::put(appPath_ / c.helpFile, "help");
    ASSERT_TRUE(host_->press(kTagMenuHelp));
    // The opener runs on its own; its note arrives when it has run.
    ASSERT_TRUE(pumpUntil([&] {
        // The error_code overload keeps file_size from throwing while the note does not exist yet.
        // The wait ends only once the file exists and is non-empty.
        std::error_code ec;
        return std::filesystem::file_size(seen, ec) > 0 && !ec;
    }));
    EXPECT_EQ(AddinSandbox::get(seen), (appPath_ / c.helpFile).string() + "\n");
    // Neither command may show a box when both the converter and the help file are in place.
    EXPECT_TRUE(boxes().empty());
}

// The rows show that matching ignores letter case ("japanese", "ENGLISH", "French"). Only Japanese
// picks the J help file, and an unknown language such as "Klingon" falls back to /E and the E help
// file.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest,
                         ::testing::Values(LanguageCase{"japanese", "/J", "PictavoaHelpJ.chm"},
                                           LanguageCase{"ENGLISH", "/E", "PictavoaHelpE.chm"},
                                           LanguageCase{"GERMAN", "/G", "PictavoaHelpE.chm"},
                                           LanguageCase{"French", "/F", "PictavoaHelpE.chm"},
                                           LanguageCase{"ITALIAN", "/I", "PictavoaHelpE.chm"},
                                           LanguageCase{"SPANISH", "/SP", "PictavoaHelpE.chm"},
                                           LanguageCase{"SWEDISH", "/SW", "PictavoaHelpE.chm"},
                                           LanguageCase{"Klingon", "/E", "PictavoaHelpE.chm"}));

TEST_F(ConnectionTest, AConverterThatCannotStartGivesMessage803) {
    connect();
    host_->open(testing::PresentationSetup{});
    // The failure is switched on after the presentation opens, so only the converter's start
    // fails.
    host_->failProgramStart(true);
    ASSERT_TRUE(host_->press(kTagMenuCardViewer));
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"An application required in program execution cannot be "
                                        "found.\r\nReinstallation is required."}));
    // The caption and icon are checked only on the first box, which is the only box.
    EXPECT_EQ(boxes()[0].caption, "Orvane Lanterra");
    EXPECT_EQ(boxes()[0].icon, "stop");
}

// The extension added for one user on a machine without the programs.
TEST_F(ConnectionTest, WithoutTheConverterViewerOutputSaysThePackageIsNeeded) {
    // With the file gone the add-in starts nothing and gives a message of its own, distinct from
    // the 803 text shown when a start fails.
    std::filesystem::remove(appPath_ / "pictavo");
    connect();
    host_->open(testing::PresentationSetup{});
    ASSERT_TRUE(host_->press(kTagMenuCardViewer));
    EXPECT_TRUE(host_->startedPrograms().empty());
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Viewer Output needs the converter Pictavo.\r\n"
                                                    "Install the lanterra package."}));
    EXPECT_EQ(boxes()[0].icon, "stop");
}

// A converter that is killed (an abort for want of a window system it can
// use) is reported; one that ends by itself has had its say.
TEST_F(ConnectionTest, AConverterThatEndsAbnormallyIsReported) {
    // ProgramEnd is {exit code, signal}, as the box texts show for {0, 6}. Only a nonzero signal
    // is reported; an exit code alone, such as 1, gives no box.
    struct Case {
        const char* what;
        ProgramEnd end;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"aborted", {0, 6}, {"The converter Pictavo ended abnormally.\r\n(signal 6)"}},
        {"crashed", {0, 11}, {"The converter Pictavo ended abnormally.\r\n(signal 11)"}},
        {"ended by itself", {0, 0}, {}},
        {"ended with a code of its own", {1, 0}, {}},
    };
    connect();
    host_->open(testing::PresentationSetup{});
    // All cases share one connection, so boxes accumulate; each case compares only the boxes added
    // after `before`.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = boxTexts().size();
        auto newBoxes = [&] {
            const auto all = boxTexts();
            // The new boxes are the tail of the list past the count taken when the case started.
            return std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end());
        };
        ASSERT_TRUE(host_->press(kTagMenuCardViewer));
        // It runs: nothing is said.
        for (int i = 0; i < 30; ++i) lanterra::ui::ui().pumpMessages();
        EXPECT_TRUE(newBoxes().empty());
        host_->endStartedProgram(c.end);
        if (!c.boxes.empty()) {
            // pumpUntil is used only when a box is expected; otherwise a wait would fail by timing
            // out.
            ASSERT_TRUE(pumpUntil([&] { return !newBoxes().empty(); }));
        }
        // Further pumping catches a second or late box for the same end.
        for (int i = 0; i < 30; ++i) lanterra::ui::ui().pumpMessages();
        EXPECT_EQ(newBoxes(), c.boxes);
        host_->endStartedProgram(std::nullopt);
    }
}

// The host's starter tells how the program it started last ended.
TEST_F(ConnectionTest, TheHostsStarterTellsHowTheProgramEnded) {
    struct Case {
        const char* what;
        const char* body;
        int exitCode;
        int signal;
    };
    // These are real shell scripts. kill -ABRT $$ makes the shell end by SIGABRT, which is signal
    // 6, with exit code 0 reported.
    const Case cases[] = {
        {"aborted", "kill -ABRT $$", 0, 6},
        {"an exit code", "exit 3", 3, 0},
        {"a normal end", "exit 0", 0, 0},
    };
    // This is the host's real starter, not the scripted host's recording one.
    auto starter = MakeHostProcessStarter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AddinSandbox::put(appPath_ / "pictavo", std::string("#!/bin/sh\n") + c.body + "\n");
        std::filesystem::permissions(appPath_ / "pictavo", std::filesystem::perms::owner_all);
        // The starter is handed the Windows name ending in "\\Pictavo.exe" and must run the
        // lowercase pictavo file in appPath_.
        ASSERT_TRUE(starter->start(lanterra::fs::fileSystem().toWindows(appPath_) + "\\Pictavo.exe",
                                   {"1", "/E"}));
        // lastEnd fills in only once the program has ended, so the test pumps until it has a
        // value.
        ASSERT_TRUE(pumpUntil([&] { return starter->lastEnd().has_value(); }));
        EXPECT_EQ(starter->lastEnd()->exitCode, c.exitCode);
        EXPECT_EQ(starter->lastEnd()->signal, c.signal);
    }
    // While it runs nothing is told.
    AddinSandbox::put(appPath_ / "pictavo", "#!/bin/sh\nexec /bin/sleep 1\n");
    // The previous case left lastEnd set. An empty lastEnd right after this start shows that a new
    // start clears it, while sleep keeps the program running past the check.
    ASSERT_TRUE(
        starter->start(lanterra::fs::fileSystem().toWindows(appPath_) + "\\Pictavo.exe", {}));
    EXPECT_FALSE(starter->lastEnd().has_value());
}

// No help file is put in the app folder, so pressing Help gives the failure message even though an
// opener is installed.
TEST_F(ConnectionTest, AMissingHelpFileGivesMessage812) {
    installOpener();
    connect();
    ASSERT_TRUE(host_->press(kTagMenuHelp));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Opening of the help file failed."}));
}

// The help file is there, but the only opener finds no browser and says so on
// its standard error alone: the user is told.
TEST_F(ConnectionTest, AnOpenerThatFindsNoBrowserGivesMessage812) {
    // The help file exists and is non-empty, so the failure can only come from the opener.
    std::ofstream(appPath_ / "PictavoaHelpE.chm") << "ITSF";
    auto script = rootPath() / "no-browser.sh";
    // The script prints to standard error and exits with status 1.
    std::ofstream(script)
        << "#!/bin/sh\necho \"Couldn't find a suitable web browser!\" >&2\nexit 1\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ::setenv("LANTERRA_OPENER", script.c_str(), 1);
    connect();
    ASSERT_TRUE(host_->press(kTagMenuHelp));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Opening of the help file failed."}));
    // The failure is shown with the stop icon.
    EXPECT_EQ(boxes()[0].icon, "stop");
}

TEST_F(ConnectionTest, WithoutQuorvexConnectionSaysSoAndStillBuildsTheCommands) {
    // A library name that cannot be found makes the Quorvex load fail at connection.
    ResetQuorvex("libquorvex-missing.so");
    connect();
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"An application required in program execution cannot be "
                                        "found.\r\nReinstallation is required."}));
    // Even without Quorvex, the command bar and the work folder are still set up.
    EXPECT_EQ(host_->countControls(kTagButtonSlideExec), 1);
    EXPECT_TRUE(state().workFolder.ready);
}

TEST_F(ConnectionTest, ConnectionReadiesSettingsAndWorkFolderAfterTheCommandBar) {
    connect();
    // A fresh connection carries these settings without a stored communication setting: a LAN ack
    // timeout of 12000 and the product caption.
    EXPECT_EQ(state().settings.comm.lanAckTimeout, 12000);
    EXPECT_EQ(std::string(state().settings.comm.errorCaption.data()), "Orvane Lanterra");
    EXPECT_FALSE(ConnectionSelected(state().select));
    EXPECT_TRUE(std::filesystem::is_directory(hostWorkFolder()));
    // The work folder is made with owner_all permissions only, nothing for group or others.
    EXPECT_EQ(std::filesystem::status(hostWorkFolder()).permissions(),
              std::filesystem::perms::owner_all);
    EXPECT_EQ(state().paths.converterProgram,
              lanterra::fs::fileSystem().toWindows(appPath_) + "\\Pictavo.exe");
    // The command states come last, once the bars exist.
    auto calls = host_->callTexts();
    ASSERT_FALSE(calls.empty());
    // The last host call sets the enable state of the toolbar's Viewer Output button, and it is 0
    // because no presentation is open. The command states are set only after the bars are built.
    EXPECT_EQ(calls.back(), "@CardViewerT3 Control.Enabled= 0");
}

TEST_F(ConnectionTest, AsianUserLanguagesAreRecognised) {
    for (uint16_t id : {1028, 1041, 1042, 2052, 2066, 3076, 4100, 5124})
        EXPECT_TRUE(IsAsianLanguage(id)) << id;
    // Zero is among the ids that are not Asian.
    for (uint16_t id : {1033, 1031, 1036, 0}) EXPECT_FALSE(IsAsianLanguage(id)) << id;
}

TEST_F(ConnectionTest, DisconnectionLeavesNoFileAndNoHookBehind) {
    connect();
    // A file is left in the work folder so that the folder has to be removed while non-empty.
    AddinSandbox::put(hostWorkFolder() / "PVtalk(1-5-0).bmp", "x");
    host_->disconnect(kRemoveHostShutdown);
    EXPECT_FALSE(std::filesystem::exists(hostWorkFolder()));
    EXPECT_EQ(addIn_->state(), nullptr) << "the state outlived the connection";
    // Events of the program no longer reach the add-in.
    host_->open(testing::PresentationSetup{});
    // The single Presentations.Count call recorded shows that the open after the disconnection
    // made the add-in query nothing.
    EXPECT_EQ(host_->count("Presentations.Count"), 1);
}

// While one object is connected, a second object on another host neither connects nor disturbs it:
// it builds no controls, its state stays null, and its disconnection leaves the first connection
// running.
TEST_F(ConnectionTest, ASecondAddInObjectNeitherTakesOverNorTearsDownTheConnectedOne) {
    connect();
    {
        // The braces destroy the second host and object before the first one is checked.
        testing::ScriptedHost other;
        AddInDesigner1 second(other.processStarter());
        other.connect(second);
        EXPECT_EQ(other.countControls(kTagMenuSlideExec), 0) << "the second object connected";
        EXPECT_EQ(second.state(), nullptr);
        other.disconnect(kRemoveUserClosed);
    }
    ASSERT_NE(addIn_->state(), nullptr);
    EXPECT_EQ(state().application, host_->application());
    // The first one still follows a show.
    selectSimulator();
    openAndRun(2);
    EXPECT_FALSE(sim_.viewerFiles().empty());
}

TEST_F(ConnectionTest, AnOpenSettingsFormClosesWithTheDisconnection) {
    // The view records Show and Close so the test can see the form's window close when the add-in
    // disconnects.
    struct ClosingView : frmPVSet::View {
        bool open = false;
        void Show(frmPVSet&) override { open = true; }
        void Activate() override {}
        void Close() override { open = false; }
    };
    connect();
    auto view = std::make_shared<ClosingView>();
    state().settingsForm.setView(view);
    ASSERT_TRUE(host_->press(kTagMenuSetting));
    ASSERT_TRUE(view->open);
    host_->disconnect(kRemoveUserClosed);
    EXPECT_FALSE(view->open);
    // A use_count of 1 means only the test still holds the view, so the form let go of it on
    // disconnection.
    EXPECT_EQ(view.use_count(), 1) << "the form's window outlived the add-in";
}

TEST_F(ConnectionTest, EachConnectedObjectHasAStateOfItsOwn) {
    connect();
    // The selection is set only in memory; the second object must not see it.
    state().select.connectionSelected = 1;
    host_->disconnect(kRemoveHostShutdown);
    ASSERT_EQ(addIn_->state(), nullptr);

    // Another object connects once the first is gone: it starts from storage,
    // not from what the first one held in memory, and the first object going
    // away later leaves it alone.
    AddInDesigner1 second(host_->processStarter());
    host_->connect(second);
    ASSERT_NE(second.state(), nullptr);
    EXPECT_FALSE(ConnectionSelected(second.state()->select));
    // Destroying the first object after the second connected must leave the second's state intact.
    addIn_.reset();
    ASSERT_NE(second.state(), nullptr);
    EXPECT_EQ(second.state()->application, host_->application());
    EXPECT_TRUE(std::filesystem::is_directory(hostWorkFolder()));
    // This overload of selectSimulator works on the second object's state.
    selectSimulator(*second.state());
    openAndRun(2);
    EXPECT_FALSE(sim_.viewerFiles().empty()) << "the second object does not follow the show";
    host_->disconnect(kRemoveHostShutdown);
    EXPECT_EQ(second.state(), nullptr);
}

}  // namespace
}  // namespace lanterra::vistrel
