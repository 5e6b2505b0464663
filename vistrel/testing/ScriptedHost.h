// A scripted presentation program for the add-in's tests and for vistrel-host:
// presentations of chosen sizes and slide counts, a slide show that a test
// steps through slide by slide and build by build, exports that write real
// BMP files showing the slide number (office/testing/SyntheticSlide.h, so the
// projector side can tell which slide arrived), failures chosen per member,
// and a log of every command bar call.
//
// Members in the call log and in failure rules:
//   Presentations.Count ActivePresentation CommandBars() CommandBars.Count
//   CommandBars.Item CommandBars.Add Screen
//   Bar.Name Bar.Name= Bar.Position Bar.Position= Bar.Left Bar.Left= Bar.Top
//   Bar.Top= Bar.RowIndex Bar.RowIndex= Bar.Visible Bar.Visible=
//   Bar.FindControl Bar.Controls.Add Bar.Controls.Count Bar.Controls() Bar.Delete
//   Control.Type Control.Caption Control.Caption= Control.Tag Control.Tag=
//   Control.Style Control.Style= Control.Enabled Control.Enabled=
//   Control.Visible Control.Visible= Control.BeginGroup= Control.OnAction=
//   Control.Width= Control.PasteFace Control.FaceId= Control.CommandBar
//   Control.Delete
//   Name FullName Saved Saved= PageSetup.SlideWidth PageSetup.SlideHeight
//   Slides.Count Slides.Hidden Slides.Export SlideShowSettings ShowWithAnimation
//   ShowWithAnimation= Run Window.Presentation View.Slide.SlideNumber
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vistrel/HostPort.h"

namespace lanterra::vistrel::testing {

struct PresentationSetup {
    std::string fullName = "C:\\talks\\talk.ppt";  // Name is its last component
    int32_t slides = 5;
    double width = 720;  // points
    double height = 540;
    bool saved = true;
    std::vector<int32_t> hidden;  // slides the show passes by
    // Name as the program gives it when not the last component of fullName: a
    // Linux file name may hold a backslash.
    std::string name = {};
};

// One call into the program, as logged.
struct HostCall {
    std::string object;  // "Tools", "#Vistrel", "talk.ppt", "Application", ...
    std::string member;  // one of the members listed above
    std::string args;
    bool failed = false;
    // "Tools FindControl #Vistrel", "@HelpT3 Enabled= 0 (failed)"
    std::string text() const;
};

// A started program (the process start port), as recorded.
struct StartedProgram {
    std::string program;
    std::vector<std::string> arguments;
};

class ScriptedHost {
  public:
    explicit ScriptedHost(ScreenInfo screen = {1024, 768, 24, 1});
    ~ScriptedHost();
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    std::shared_ptr<Application> application();
    ScreenInfo& screen();

    // The add-in connection. connect() keeps the add-in until disconnect().
    // Every call into the add-in passes one gate (vistrel/host/AddInGate.h) on
    // the thread that made the host: a disconnection asked for while a call
    // of the add-in runs (from the pump hook) is carried out once the
    // outermost call has returned.
    void connect(AddIn& addIn, ConnectMode mode = kConnectStartup);
    void disconnect(RemoveMode mode);
    bool connected() const;
    // Calls of the add-in on the stack right now.
    int callDepth() const;
    // A disconnection waits for the outermost call of the add-in to return.
    bool disconnectionAsked() const;

    // The program's loop. While connected, the add-in's waits pump it (as
    // they pump Impress inside the office): what other threads posted runs,
    // then the hook, from which a test acts while the add-in waits (a slide
    // change during a transfer, a disconnection, ...). The hook does not
    // run inside itself. pump() is the loop's turn outside the add-in.
    void onPump(std::function<void()> hook);
    void pump();
    // On another thread: the program is asked to end (a remote client). The
    // disconnection is posted to the loop and awaited up to limit; false
    // when it did not happen within it (or when called on the main thread).
    bool endFromAnotherThread(std::chrono::milliseconds limit);

    // Presentations. New and open fire their events; close fires
    // PresentationClose while the presentation is still counted.
    std::shared_ptr<Presentation> newPresentation(const PresentationSetup& setup = {});
    std::shared_ptr<Presentation> open(const PresentationSetup& setup);
    // Closes the active presentation (the last opened); false when none is open.
    bool closeActive();
    int32_t presentationCount() const;
    // Marks the active presentation edited (Saved false) or saved.
    void setSaved(bool saved);

    // The slide show. startShowByProgram() is the program's own "From
    // Beginning" command, with the ShowWithAnimation of the presentation.
    bool startShowByProgram();
    bool showRunning() const;
    bool showWithAnimations() const;  // how the running show was started
    int32_t currentSlide() const;     // 0 when no show runs
    // Next slide; past the last slide the show ends. False when no show runs.
    bool nextSlide();
    // A build step on the current slide: only shows run with animations
    // have them (false, and no event, otherwise).
    bool nextBuild();
    bool endShow();

    // A click on every control with that tag (menu item or button); false when
    // no visible, enabled control has it or no add-in is connected.
    bool press(std::string_view tag);

    // Told of every event and add-in call the program makes, before the add-in
    // gets it: "SlideShowNextSlide 2", "PresentationOpen talk.ppt", "Click #Help3".
    void onEvent(std::function<void(const std::string&)> observer);

    // The command bars as the user sees them: one line per bar and control,
    // e.g. "bar Orvane Lanterra visible=1 pos=1 left=0 top=0 row=0" and
    // "  button @HelpT3 'Help' style=1 enabled=1 visible=1 face=1".
    // Bars the add-in does not touch ("Standard") are left out.
    std::string describeBars() const;
    // How many controls (on every bar and popup) carry the tag.
    int countControls(std::string_view tag) const;
    bool barExists(std::string_view name) const;

    // Fails calls of member (see above): only the nth such call counting from
    // 1 (0: every one), with the given status.
    void failOn(std::string member, int nth = 0, Status status = Status::Failed);
    void clearFailures();

    std::vector<HostCall> calls() const;
    std::vector<std::string> callTexts() const;
    // Only the calls on command bars and their controls.
    std::vector<std::string> barLog() const;
    int count(std::string_view member) const;
    void clearCalls();

    // Told after each Slides.Export with the slide written: a test moves the
    // show on from there as a presenter would while a slide step runs.
    void onExport(std::function<void(int32_t slide)> observer);

    // Files written by Slides.Export, in order, as (file, slide, width, height).
    struct Export {
        std::string file;
        int32_t slide = 0;
        int32_t width = 0;
        int32_t height = 0;
        double seconds = 0;  // how long the export took
    };
    std::vector<Export> exports() const;

    // A process start port that records what it was asked to start; after
    // failProgramStart(true) nothing starts.
    std::shared_ptr<ProcessStarter> processStarter();
    std::vector<StartedProgram> startedPrograms() const;
    void failProgramStart(bool fail);
    // How the program started last ends (nothing: it runs on).
    void endStartedProgram(std::optional<ProgramEnd> end);

    struct State;

  private:
    void disconnectNow(RemoveMode mode);
    void installUi();
    void restoreUi();

    std::shared_ptr<State> state_;
    std::shared_ptr<Application> app_;
};

}  // namespace lanterra::vistrel::testing
