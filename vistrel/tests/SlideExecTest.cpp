// A show started with "Run Slide Show" against the simulated projector: each
// slide sent as it is reached with the next one ahead, the faults of a show
// (projector off or silent, names too long, the serial speed walk), and
// nothing left open or behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include "office/BmpFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/NoCase.h"
#include "vistrel/QuorvexLibrary.h"
#include "vistrel/SlideExec.h"
#include "vistrel/SlideShowTransfer.h"
#include "vistrel/clsRegEdit.h"
#include "vistrel/tests/VistrelFixture.h"

namespace lanterra::vistrel {
namespace {

using lanterra::pjsim::FaultRule;
using testing::PresentationSetup;
using testing::VistrelTest;

// Drives shows through the scripted host against the simulated projector and checks each one from
// four sides: the names the simulator received with their "shown" or "ahead" mark, the boxes and
// notices logged, the first free connection handle, and the images left in the work folder.
// SlideShowTest connects and selects the simulator in SetUp, so every test starts with a ready
// add-in. WatchedQuorvexTest then swaps in QuorvexSpy's table, whose entries forward to the real
// library unless a static tells them otherwise. The spy's statics are cleared before install and
// again in TearDown, so a hook set in one test cannot fire in the next. kViewerBlock is the
// command the silence fault below matches.
constexpr int kViewerBlock = lanterra::pjsim::commandCode(0x01, 0xA3);

// Compared against the logged notice with the icon name appended, not against a box.
const std::string kMsg1000 = "Cannot send. Switch on the power of the projector.";

// Base for every test here, including the spy fixture further down.
class SlideShowTest : public VistrelTest {
  protected:
    // The base SetUp runs first; selectSimulator follows connect, the same order used again after
    // each reconnect below.
    void SetUp() override {
        VistrelTest::SetUp();
        connect();
        selectSimulator();
    }

    // Every connection the add-in opened is closed again when the next one
    // gets the first number.
    static int32_t firstFreeHandle(int port) {
        // Without the library there is nothing to open, so -1 is returned; a negative handle from
        // the open itself is also passed back as it is.
        const QuorvexApi* q = Quorvex();
        if (!q) return -1;
        std::string p = std::to_string(port);
        int32_t h = q->PJCommDevOpen(NETSETRA_LAN, "127.0.0.1", p.c_str(), 2000);
        // Only a handle that opened is closed, so the probe leaves nothing held behind it.
        if (h >= 0) q->PJCommDevClose(h);
        return h;
    }

    void toEnd() {
        while (host_->showRunning()) host_->nextSlide();
    }
};

// Five slides: at the start the first is shown and the second sent ahead, and each press shows the
// one sent ahead and sends the next.
TEST_F(SlideShowTest, EverySlideArrivesWithTheNextOneSentAhead) {
    openAndRun(5);
    EXPECT_TRUE(host_->showRunning());
    EXPECT_EQ(received(),
              (std::vector<std::string>{"PVtalk(1-5-0).bmp shown", "PVtalk(2-5-0).bmp ahead"}));
    ASSERT_TRUE(host_->nextSlide());
    EXPECT_EQ(received(),
              (std::vector<std::string>{"PVtalk(1-5-0).bmp shown", "PVtalk(2-5-0).bmp shown",
                                        "PVtalk(3-5-0).bmp ahead"}));
    while (host_->currentSlide() < 5) ASSERT_TRUE(host_->nextSlide());
    // On the last slide nothing goes ahead, so five presses of the show give exactly five files,
    // all marked shown.
    ASSERT_EQ(sim_.viewerFiles().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(sim_.viewerFiles()[i].shown) << i;
        EXPECT_EQ(slideShownIn(i), static_cast<int32_t>(i + 1)) << i;
    }
    // Each slide is exported once per show, on the last one nothing ahead,
    // and the slide ahead goes over the device its event opened.
    EXPECT_EQ(host_->exports().size(), 5u);
    EXPECT_EQ(sim_.acceptedConnections(), 5);
    EXPECT_TRUE(boxes().empty());
    // Handle 0 being free again shows every one of the five devices was closed.
    EXPECT_EQ(firstFreeHandle(simPort_), 0);

    // One press past slide 5 ends the show, and with it the transfer must no longer be active.
    host_->nextSlide();  // past the end
    EXPECT_FALSE(host_->showRunning());
    EXPECT_FALSE(state().transfer.transferActive);
    // The images stay while connected; only the disconnection empties the work folder.
    host_->disconnect(kRemoveHostShutdown);
    EXPECT_EQ(workFiles(), 0u);
}

TEST_F(SlideShowTest, AnEditedPresentationIsExportedAnewWithNothingAhead) {
    // Per the test's name the presentation is edited here, and then no slide is sent ahead: each
    // arrives only as it is reached.
    openAndRun(3, 720, 540, false);
    host_->nextSlide();
    host_->nextSlide();
    EXPECT_EQ(received(),
              (std::vector<std::string>{"PVtalk(1-3-0).bmp shown", "PVtalk(2-3-0).bmp shown",
                                        "PVtalk(3-3-0).bmp shown"}));
    // A slide shown twice is exported twice: it may have changed.
    host_->endShow();
    ASSERT_TRUE(host_->press(kTagMenuSlideExec));
    // Three exports in the first show plus one for slide 1 of the second: 3 + 1 = 4.
    EXPECT_EQ(host_->exports().size(), 4u);
}

// A show the program starts on its own is not followed: no export and no file for the projector.
TEST_F(SlideShowTest, AShowStartedByTheProgramItselfSendsNothing) {
    host_->open(PresentationSetup{});
    ASSERT_TRUE(host_->startShowByProgram());
    host_->nextSlide();
    EXPECT_TRUE(sim_.viewerFiles().empty());
    EXPECT_TRUE(host_->exports().empty());
    // Nor does one after a show of the add-in has ended.
    host_->endShow();
    ASSERT_TRUE(host_->press(kTagMenuSlideExec));
    host_->endShow();
    // The count after the add-in's own show is the baseline the program's second show must not
    // move.
    const size_t sent = sim_.viewerFiles().size();
    ASSERT_TRUE(host_->startShowByProgram());
    host_->nextSlide();
    EXPECT_EQ(sim_.viewerFiles().size(), sent);
}

// One row of the settings table: the presentation's saved flag and its own animation setting, the
// add-in's animation setting, the screen depth, and whether the show must run with animations.
struct RunCase {
    bool saved;
    bool userWithAnimation;
    int16_t animation;
    int32_t bitsPerPixel;
    bool showsWithAnimation;
};

class RunSlideShowTest : public SlideShowTest, public ::testing::WithParamInterface<RunCase> {};

// Whatever the add-in changes for its run, the saved flag and the presentation's animation setting
// must read as before while the show runs.
TEST_P(RunSlideShowTest, TheShowRunsAsSetAndThePresentationIsLeftAsItWas) {
    const RunCase& c = GetParam();
    host_->screen().bitsPerPixel = c.bitsPerPixel;
    PresentationSetup setup;
    setup.saved = c.saved;
    auto pres = host_->open(setup);
    pres->slideShowSettings().value->setShowWithAnimation(c.userWithAnimation);
    state().settings.animation = c.animation;
    ASSERT_TRUE(host_->press(kTagMenuSlideExec));
    EXPECT_TRUE(host_->showRunning());
    EXPECT_EQ(host_->showWithAnimations(), c.showsWithAnimation);
    EXPECT_EQ(pres->saved().value, c.saved);
    EXPECT_EQ(pres->slideShowSettings().value->showWithAnimation().value, c.userWithAnimation);
    // Build steps are sent only in a show with animations.
    host_->nextBuild();
    // One nextBuild raises buildCounter to 1 only when the show runs with animations.
    EXPECT_EQ(state().transfer.buildCounter, c.showsWithAnimation ? 1 : 0);
}

// Read row by row: an add-in setting of 0 means no animations whatever the presentation says; 1
// gives animations at 24 or 32 bits; at 8 or 4 bits there are none.
INSTANTIATE_TEST_SUITE_P(
    Settings, RunSlideShowTest,
    ::testing::Values(RunCase{true, true, 0, 24, false}, RunCase{false, true, 0, 24, false},
                      RunCase{true, false, 1, 24, true}, RunCase{false, false, 1, 32, true},
                      // 256 colours or fewer: no animations whatever the setting.
                      RunCase{true, true, 1, 8, false}, RunCase{false, false, 1, 4, false}));

// At 8 bits the add-in's animation setting drops to 0 for the run, yet the value stored under the
// user's key stays 1.
TEST_F(SlideShowTest, TwoHundredFiftySixColoursLeaveTheStoredSettingAlone) {
    clsRegEdit user;
    user.SubKey = std::string(kVistrelKey);
    user.SetDWORD("Animation", 1);
    // LoadSettings rereads everything, so the simulator has to be selected again afterwards.
    LoadSettings(state().settings);
    selectSimulator();
    host_->screen().bitsPerPixel = 8;
    openAndRun(2);
    EXPECT_EQ(state().settings.animation, 0);
    // -1 is only what an absent value would read as, so 1 shows the stored value was neither
    // removed nor overwritten.
    EXPECT_EQ(user.GetDWORD("Animation", -1), 1);
}

TEST_F(SlideShowTest, AProjectorThatIsOffGivesMessage1000AndTheShowGoesOn) {
    sim_.with([](auto& p) { p.state().power = false; });
    openAndRun(3);
    host_->nextSlide();
    EXPECT_TRUE(host_->showRunning());
    // During the show the message leaves the keys to it: a notice, up once
    // however often the projector is asked.
    std::vector<std::string> notices;
    // Notices without text are left out, so the list holds each message that went up, joined with
    // its icon name.
    for (const auto& e : logged())
        if (e.kind == "notice" && !e.text.empty()) notices.push_back(e.text + " " + e.icon);
    EXPECT_EQ(notices, (std::vector<std::string>{kMsg1000 + std::string(" exclamation")}));
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_TRUE(sim_.viewerFiles().empty());
    // Even with the projector off, every connection tried during the show was closed.
    EXPECT_EQ(firstFreeHandle(simPort_), 0);

    // Switched on, the slide on the screen arrives when it is asked again.
    sim_.with([](auto& p) { p.state().power = true; });
    // The press alone does not send: pumpUntil lets the projector be asked again, and only slide
    // 3, the one on screen, is received.
    host_->nextSlide();
    EXPECT_TRUE(pumpUntil([&] { return !sim_.viewerFiles().empty(); }));
    EXPECT_EQ(received(), (std::vector<std::string>{"PVtalk(3-3-0).bmp shown"}));
}

TEST_F(SlideShowTest, AProjectorSilentInTheMiddleOfASlideLosesOnlyThatSlide) {
    // A 200 ms acknowledgement timeout with no resends keeps the wait on the silent projector
    // short.
    state().settings.comm.lanAckTimeout = 200;
    state().settings.comm.lanReSendCount = 0;
    FaultRule silent;
    silent.action = FaultRule::Action::Silence;
    // Only the viewer block command goes unanswered, so connecting and status queries still work.
    silent.command = kViewerBlock;
    sim_.addFault(silent);
    openAndRun(3);
    EXPECT_TRUE(host_->showRunning());
    // The fault is cleared before the next press, so the slide after the silent one must arrive.
    sim_.clearFaults();
    host_->nextSlide();
    EXPECT_TRUE(host_->showRunning());
    auto names = received();
    ASSERT_FALSE(names.empty());
    // 17 is the length of "PVtalk(3-3-0).bmp": the last file must be slide 3, marked shown or
    // ahead.
    EXPECT_EQ(names.back().substr(0, 17), "PVtalk(3-3-0).bmp");
    EXPECT_NE(std::find(names.begin(), names.end(), "PVtalk(2-3-0).bmp shown"), names.end());
    EXPECT_EQ(firstFreeHandle(simPort_), 0);
}

TEST_F(SlideShowTest, ANameThatMakesThePathTooLongGivesMessage810EverySlide) {
    PresentationSetup setup;
    setup.fullName = "C:\\talks\\" + std::string(250, 'n') + ".ppt";
    setup.slides = 3;
    host_->open(setup);
    ASSERT_TRUE(host_->press(kTagMenuSlideExec));
    host_->nextSlide();
    host_->nextSlide();
    EXPECT_TRUE(host_->showRunning());
    // One box for each of the three slides reached, the start and two presses; with nothing
    // exported and no connection accepted, the length check comes before both.
    EXPECT_EQ(boxTexts(), std::vector<std::string>(3, "Keep the name shorter."));
    EXPECT_TRUE(host_->exports().empty());
    EXPECT_EQ(sim_.acceptedConnections(), 0);
}

// Every image file in the sandbox that is not in the work folder.
std::vector<std::string> imagesOutside(const std::filesystem::path& root,
                                       const std::filesystem::path& work) {
    // Walks the whole sandbox; only the direct parent folder is compared, and the extension is
    // matched without case, so ".BMP" outside the work folder counts too.
    std::vector<std::string> out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(root))
        if (f.is_regular_file() && f.path().parent_path() != work &&
            lanterra::fs::equalsNoCase(f.path().extension().string(), ".bmp"))
            out.push_back(f.path().string());
    return out;
}

// The name is the user's to choose, and on Linux may hold backslashes: the
// images of the show still land in the work folder, under a name the
// projector takes.
TEST_F(SlideShowTest, HostileNamesWriteNothingOutsideTheWorkFolder) {
    // The expected names show the mapping: each backslash, slash and colon becomes an underscore,
    // the extension is dropped, and a bare ".." ends as one underscore after the prefix.
    const struct {
        const char* name;
        const char* firstImage;
    } cases[] = {
        {"a\\..\\..\\x.odp", "PVa_.._.._x(1-2-0).bmp shown"},
        {"..\\..\\..\\..\\..\\..\\x.odp", "PV.._.._.._.._.._.._x(1-2-0).bmp shown"},
        {"x/../../y.odp", "PVx_.._.._y(1-2-0).bmp shown"},
        {"C:\\talk.odp", "PVC__talk(1-2-0).bmp shown"},
        {"..", "PV_(1-2-0).bmp shown"},
    };
    // sent counts the files received in earlier cases, so each case checks only its own two names.
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PresentationSetup setup;
        setup.name = c.name;
        setup.slides = 2;
        host_->open(setup);
        ASSERT_TRUE(host_->press(kTagMenuSlideExec));
        ASSERT_TRUE(host_->nextSlide());
        EXPECT_EQ(imagesOutside(rootPath(), hostWorkFolder()), std::vector<std::string>{});
        // Exactly two images each round, so those of the case before did not pile up.
        EXPECT_EQ(workFiles(), 2u);
        const auto names = received();
        ASSERT_EQ(names.size(), sent + 2);
        EXPECT_EQ(names[sent], c.firstImage);
        EXPECT_EQ(slideShownIn(sent + 1), 2);
        sent = names.size();
        // Ending the show and closing the presentation lets the next case open a fresh one.
        host_->endShow();
        host_->closeActive();
    }
    EXPECT_TRUE(boxes().empty());
}

// What another user planted where the work folder goes is never used: no
// planted image reaches the projector, nothing of theirs is deleted, and the
// show says it could not save rather than writing anywhere else.
TEST_F(SlideShowTest, APlantedWorkFolderIsNotUsedAndTheShowSaysSo) {
    const std::filesystem::path elsewhere = rootPath() / "elsewhere";
    struct Case {
        const char* what;
        std::filesystem::path planted;  // the file that must stay
    };
    const Case cases[] = {
        {"folder of another user", hostWorkFolder() / "PVtalk(1-2-0).bmp"},
        {"link to another folder", elsewhere / "keep.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no work folder, so the planted item is what the add-in finds in
        // its place.
        std::filesystem::remove_all(hostWorkFolder());
        if (c.planted.parent_path() == elsewhere) {
            put(elsewhere / "keep.dat", "keep");
            // The work folder path becomes a link to a folder that holds a file to keep.
            std::filesystem::create_directory_symlink(elsewhere, hostWorkFolder());
        } else {
            put(c.planted, "planted");
            // The assert stops the case if the owner cannot be changed, since the folder would
            // then still be the user's own.
            ASSERT_EQ(::chown(hostWorkFolder().c_str(), 65534, 65534), 0);
        }
        // Boxes shown before this case are counted so only the new ones are compared.
        const size_t shown = boxes().size();
        openAndRun(2);
        host_->nextSlide();
        const auto texts = boxTexts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(shown), texts.end()),
                  std::vector<std::string>(2, "There was an error in saving the file."));
        EXPECT_TRUE(sim_.viewerFiles().empty());
        EXPECT_TRUE(host_->exports().empty());
        host_->endShow();
        host_->closeActive();
        // Disconnecting runs the add-in's clean-up, which must leave the planted file;
        // reconnecting and selecting the simulator again gives the next case a fresh state.
        host_->disconnect(kRemoveHostShutdown);
        EXPECT_TRUE(std::filesystem::exists(c.planted));
        connect();
        selectSimulator();
    }
}

TEST_F(SlideShowTest, ASerialProjectorIsFoundByTheProbeAndSentTo) {
    ASSERT_FALSE(sim_.startPty(1).empty());
    state().settings.device.SelectDevice = NETSETRA_SERIAL;
    state().settings.device.CommPort = 0;
    // A history port of 5 with speed 2400: once the probe finds the projector, the history holds
    // port 0 and keeps 2400.
    state().settings.device.HistCommPort = 5;
    state().settings.device.HistSpeed = 2400;
    openAndRun(1);
    EXPECT_EQ(state().settings.device.HistCommPort, 0);
    EXPECT_EQ(state().settings.device.HistSpeed, 2400u);
    EXPECT_EQ(received(), (std::vector<std::string>{"PVtalk(1-1-0).bmp shown"}));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(SlideShowTest, TheViewerSizeAndTheRotationSizeTheExport) {
    sim_.with([](auto& p) {
        p.state().screenWidth = 800;
        p.state().screenHeight = 600;
    });
    state().settings.captureRotate = kRotateClockwise;
    openAndRun(1, 960, 540);
    ASSERT_EQ(host_->exports().size(), 1u);
    // 960 x 540 on a 1024 x 768 screen: 1024 x 576; the box turned to
    // 768 x 1024 fits 800 x 600 at 600/1024.
    EXPECT_EQ(host_->exports()[0].width, 600);
    // 338 is 576 × 600/1024 = 337.5, rounded up; the width is 1024 × 600/1024 = 600.
    EXPECT_EQ(host_->exports()[0].height, 338);
    ASSERT_EQ(sim_.viewerFiles().size(), 1u);
    EXPECT_EQ(sim_.viewerFiles()[0].name.back(), '1');  // the rotation travels with the name
}

// One box, yet the device the event opened is closed and the dialog flag cleared although the
// export stopped the step.
TEST_F(SlideShowTest, AFailedExportGivesMessage811AndClosesItsDevice) {
    host_->failOn("Slides.Export");
    openAndRun(2);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"There was an error in saving the file."}));
    EXPECT_TRUE(sim_.viewerFiles().empty());
    EXPECT_EQ(firstFreeHandle(simPort_), 0);
    EXPECT_FALSE(state().transfer.dialogOpen);
}

TEST_F(SlideShowTest, WithoutQuorvexTheShowSaysSoAndSendsNothing) {
    // Pointing the add-in at a library file that is not there makes every show step fail to find
    // the library.
    ResetQuorvex("libquorvex-missing.so");
    openAndRun(2);
    EXPECT_FALSE(state().transfer.transferActive);
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"An application required in program execution cannot be "
                                        "found.\r\nReinstallation is required."}));
    host_->nextSlide();
    EXPECT_TRUE(host_->exports().empty());
}

// ---- calls into Quorvex watched or changed ----

// The real library with chosen entries replaced; the replacements reach the
// test through these statics.
struct QuorvexSpy {
    // A copy of the real entry table; only the entries set in install are replaced.
    static inline QuorvexApi table{};
    // Set by install; the replacements forward through it.
    static inline const QuorvexApi* real = nullptr;
    // Runs after each real status-dialog check, while the add-in is still inside that call.
    static inline std::function<void()> duringCheck;
    // Each serial open as "address@parameter", in order.
    static inline std::vector<std::string> serialOpens;
    // When false every serial open fails with -1; when true they return handle 7, which the status
    // and close entries answer themselves.
    static inline bool serialAnswers = false;
    // Taken from the front one per call; once empty, the real send runs.
    static inline std::vector<int> sendResults;  // results of PJSetPcViewerFile, in turn
    static inline std::vector<std::string> sendCalls;
    // When set, takes the place of the window capture and gets only the path.
    static inline std::function<int(const char*)> capture;

    static void install() {
        real = Quorvex();
        ASSERT_NE(real, nullptr);
        table = *real;
        // Lambdas without captures convert to the table's plain function pointers, which is why
        // all the spy's state lives in statics.
        table.PJCommDevCheckOpenStatusDialog = [](int n, int delay) {
            int rc = real->PJCommDevCheckOpenStatusDialog(n, delay);
            if (duringCheck) duringCheck();
            return rc;
        };
        table.PJCommDevOpen = [](int kind, const char* address, const char* parameter, int wait) {
            // Serial opens never reach the real library; LAN opens still go to the simulator.
            if (kind != NETSETRA_SERIAL) return real->PJCommDevOpen(kind, address, parameter, wait);
            serialOpens.push_back(std::string(address) + "@" + parameter);
            return serialAnswers ? 7 : -1;
        };
        table.PJGetStatus = [](int n, int* power, int* a, int* b, int* c, int* d) {
            // Handle 7 reports power on with success and leaves the other outputs unwritten.
            if (n == 7) {
                *power = 1;
                return 0;
            }
            return real->PJGetStatus(n, power, a, b, c, d);
        };
        table.PJCommDevClose = [](int n) { return n == 7 ? 0 : real->PJCommDevClose(n); };
        table.PJSetPcViewerFile = [](int n, const char* path, int mode, int show, int rotation,
                                     int images) {
            sendCalls.push_back(std::to_string(mode) + "," + std::to_string(show) + "," +
                                std::to_string(rotation) + "," + std::to_string(images));
            if (sendResults.empty())
                return real->PJSetPcViewerFile(n, path, mode, show, rotation, images);
            int r = sendResults.front();
            sendResults.erase(sendResults.begin());
            return r;
        };
        table.PJCaptureWindow = [](uint32_t window, const char* path, int w, int h, int mode) {
            if (capture) return capture(path);
            return real->PJCaptureWindow(window, path, w, h, mode);
        };
        // From here the add-in's library calls go through the copy.
        SetQuorvexForTest(&table);
    }
    // Clears every hook and record; the table stays installed, and with serialAnswers false serial
    // opens keep failing.
    static void reset() {
        duringCheck = nullptr;
        serialOpens.clear();
        serialAnswers = false;
        sendResults.clear();
        sendCalls.clear();
        capture = nullptr;
    }
};

class WatchedQuorvexTest : public SlideShowTest {
  protected:
    // install comes after the base SetUp so the copied table is the library already loaded for the
    // connected add-in; reset first drops anything left set.
    void SetUp() override {
        SlideShowTest::SetUp();
        QuorvexSpy::reset();
        QuorvexSpy::install();
    }
    // Hooks are cleared before the base TearDown, so none runs during its clean-up.
    void TearDown() override {
        QuorvexSpy::reset();
        SlideShowTest::TearDown();
    }
};

TEST_F(WatchedQuorvexTest, DisconnectedDuringTheLanCheckTheStepEndsThenNothingIsLeft) {
    // The hook clears itself first, so the disconnection is asked for once although later checks
    // still run.
    QuorvexSpy::duringCheck = [this] {
        QuorvexSpy::duringCheck = nullptr;
        host_->disconnect(kRemoveHostShutdown);
        // The request is only recorded while the add-in's frames are on the stack; connected()
        // still true shows it is carried out later.
        EXPECT_TRUE(host_->connected()) << "disconnected under the add-in's own frames";
    };
    openAndRun(3);
    EXPECT_FALSE(host_->connected());
    EXPECT_EQ(addIn_->state(), nullptr) << "the state outlived the disconnection";
    // The step that ran ended first: the projector is on the slide on the screen.
    EXPECT_EQ(received(),
              (std::vector<std::string>{"PVtalk(1-3-0).bmp shown", "PVtalk(2-3-0).bmp ahead"}));
    // Handle 0 free and an empty work folder show the ended step still closed its device and the
    // state's clean-up ran.
    EXPECT_EQ(firstFreeHandle(simPort_), 0);
    EXPECT_EQ(workFiles(), 0u);
    // Later events no longer reach the add-in.
    const size_t exported = host_->exports().size();
    host_->nextSlide();
    EXPECT_EQ(host_->exports().size(), exported);
}

TEST_F(WatchedQuorvexTest, TheSerialProbeWalksTheSpeedsAndGivesMessage1001) {
    state().settings.device.SelectDevice = NETSETRA_SERIAL;
    state().settings.device.CommPort = 1;
    state().settings.device.HistSpeed = 9600;
    // Every serial open fails, so the probe tries each speed once from 9600 around to 4800 on COM2
    // for port 1, gives up with one box, and leaves the stored speed at 9600.
    openAndRun(1);
    EXPECT_EQ(QuorvexSpy::serialOpens,
              (std::vector<std::string>{"COM2@9600", "COM2@19200", "COM2@38400", "COM2@4800"}));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"The communication port is not valid."}));
    EXPECT_EQ(state().settings.device.HistSpeed, 9600u);
}

TEST_F(WatchedQuorvexTest, NextSerialSpeedWalksTheFourSpeeds) {
    // Speeds run 4800, 9600, 19200, 38400 and wrap to 4800; a value off the walk, such as 2400 or
    // 0, goes to 38400.
    const std::pair<uint32_t, uint32_t> steps[] = {{4800, 9600},  {9600, 19200}, {19200, 38400},
                                                   {38400, 4800}, {2400, 38400}, {0, 38400}};
    for (auto [from, to] : steps) EXPECT_EQ(NextSerialSpeed(from), to) << from;
}

TEST_F(WatchedQuorvexTest, ALookAheadNameTooLongClosesTheDeviceOfTheCurrentSlide) {
    // A hundred zeros: every send reports success without reaching the real library.
    QuorvexSpy::sendResults = std::vector<int>(100, 0);
    // "(9-10-0)" fits, "(10-10-0)" does not.
    PresentationSetup setup;
    setup.slides = 10;
    // 8 is the length of "(9-10-0)", so the name fills the path exactly up to slide 9, and
    // "(10-10-0)", one longer, no longer fits.
    const size_t room = kMaxImagePath - (state().workFolder.folder.size() + 3 + 4 + 8);
    setup.fullName = "C:\\" + std::string(room, 'n') + ".ppt";
    host_->open(setup);
    ASSERT_TRUE(host_->press(kTagMenuSlideExec));
    while (host_->currentSlide() < 8) host_->nextSlide();
    // Slide 9 is not ready ahead: its event exports it and opens the device.
    for (auto& f : std::filesystem::directory_iterator(hostWorkFolder()))
        if (f.path().filename().string().find("(9-10-0)") != std::string::npos)
            std::filesystem::remove(f.path());
    // Slide 9 is exported in its event and opens the device; the look-ahead for slide 10 is then
    // too long, and that device must still be closed.
    host_->nextSlide();
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Keep the name shorter."}));
    EXPECT_EQ(firstFreeHandle(simPort_), 0);
    EXPECT_FALSE(state().transfer.dialogOpen);
}

TEST_F(WatchedQuorvexTest, WithAnimationSupportEveryBuildStepIsCapturedAndSent) {
    // The capture waits a second for the build to settle: a clock that
    // moves on by itself keeps the test short.
    uint32_t now = 0;
    // Each read of the clock moves it on 250 ms, so the second's wait passes after four reads.
    SetTickSourceForTest([&now] { return now += 250; });
    // Writes a 24-bit image of the current slide at 640 × 480 where the add-in asked; 0 means
    // success, -2 failure.
    QuorvexSpy::capture = [this](const char* path) {
        auto host = lanterra::fs::fileSystem().toHost(path);
        return host && lanterra::office::writeBmp24(*host,
                                                    lanterra::office::testing::renderSyntheticSlide(
                                                        host_->currentSlide(), 640, 480))
                   ? 0
                   : -2;
    };
    state().settings.animation = 1;
    openAndRun(2);
    host_->nextBuild();
    host_->nextBuild();
    host_->nextSlide();
    EXPECT_EQ(received(),
              (std::vector<std::string>{"PVtalk(1-2-0).bmp shown", "PVtalk(1-2-1).bmp shown",
                                        "PVtalk(1-2-2).bmp shown", "PVtalk(2-2-0).bmp shown"}));
    // No export at all: every image came from the capture.
    EXPECT_TRUE(host_->exports().empty());

    // A capture that fails loses that step only.
    QuorvexSpy::capture = [](const char*) { return -2; };
    host_->nextBuild();
    EXPECT_TRUE(host_->showRunning());
    EXPECT_EQ(received().size(), 4u);
    EXPECT_EQ(firstFreeHandle(simPort_), 0);
}

TEST_F(WatchedQuorvexTest, WithAnimationSupportWhereNoCaptureWorksTheSlidesAreExported) {
    // On Wayland the show's window cannot be captured: the show sends
    // exported slides rather than nothing.
    imgconv::setCaptureProbeForTest([] { return imgconv::CaptureBlock::Wayland; });
    int captures = 0;
    // Counts calls: 0 at the end shows the capture is never tried once the probe blocks it.
    QuorvexSpy::capture = [&captures](const char*) { return ++captures, -2; };
    state().settings.animation = 1;
    openAndRun(2);
    host_->nextBuild();
    host_->nextSlide();
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(received(),
              (std::vector<std::string>{"PVtalk(1-2-0).bmp shown", "PVtalk(2-2-0).bmp shown"}));
    EXPECT_FALSE(host_->exports().empty());
}

// The results fed to the send in turn, the value SendViewerFile must return, each call as
// "mode,show,rotation,images", and the boxes expected.
struct SendCase {
    std::vector<int> results;
    int32_t expected;
    std::vector<std::string> calls;
    std::vector<std::string> boxes;
};

class SendViewerFileTest : public WatchedQuorvexTest,
                           public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendViewerFileTest, ResultsOfTheTransferAreHandledByTheirCode) {
    const SendCase& c = GetParam();
    QuorvexSpy::sendResults = c.results;
    state().settings.captureRotate = kRotateCounterclockwise;
    // Counterclockwise rotation goes out as 3, and the arguments 1 and 2 appear as the show and
    // images fields of each call.
    EXPECT_EQ(SendViewerFile(state(), 0, "C:\\x.bmp", 1, 2), c.expected);
    EXPECT_EQ(QuorvexSpy::sendCalls, c.calls);
    EXPECT_EQ(boxTexts(), c.boxes);
}

// Traced: 3, 2 and 1 repeat the same call until 0 gives success; -99 brings a second call with
// mode 2 and rotation 0 and a result of -1; -18 gives -1 and no box; 1 then -160 repeats once and
// boxes the error number.
INSTANTIATE_TEST_SUITE_P(
    Results, SendViewerFileTest,
    ::testing::Values(SendCase{{3, 2, 1, 0}, 0, {"1,1,3,2", "1,1,3,2", "1,1,3,2", "1,1,3,2"}, {}},
                      // Cancelled in the indicator: the transfer is ended.
                      SendCase{{-99, -1}, -1, {"1,1,3,2", "2,1,0,2"}, {}},
                      // No room in the projector's cache: not the add-in's to report.
                      SendCase{{-18}, -1, {"1,1,3,2"}, {}},
                      SendCase{{1, -160},
                               -1,
                               {"1,1,3,2", "1,1,3,2"},
                               {"A communication error occurred.\r\nError number: -160"}}));

}  // namespace
}  // namespace lanterra::vistrel
