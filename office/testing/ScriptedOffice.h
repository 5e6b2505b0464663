// A scripted presentation program for tests. It records every call in order,
// fails any call a test chooses, reports any version and renders synthetic
// slides (office/testing/SyntheticSlide.h). It also plays a program that was
// already running, with a presentation open in it, for export mode.
//
// Members in the call log and in failure rules:
//   FindWindow CreateObject Version WindowState WindowState= Visible Visible=
//   Assistant.Visible Assistant.Visible= AppWindow.WindowState AppWindow.WindowState=
//   AppWindow.Visible AppWindow.Visible= Presentations.Open ActivePresentation Quit
//   NoticeTexts= Slides.Count Slides.Export Slides.Copy PageSetup.SlideWidth
//   PageSetup.SlideHeight Close Delete Name FullName Saved
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "office/OfficePort.h"

namespace lanterra::office::testing {

struct Call {
    std::string member;
    int32_t slide = 0;  // Slides(i) calls, else 0
    std::string args;   // arguments joined by ","
    bool failed = false;
    // "Slides.Export(3) C:\TMP\PVP1.tmp,BMP,1024,768", "WindowState= 2", "Quit"
    std::string text() const;
};

// What the program looks like; tests set fields before the converter runs.
struct Script {
    std::string version = "12.0";
    int32_t slideCount = 3;
    double slideWidth = 720;  // points
    double slideHeight = 540;
    bool exportCompleteOnReturn = false;
    // A main window is open: the program was running before (was-running flag).
    bool running = false;
    // When non-empty, only this window class counts as the program's window.
    std::string windowClass;
    // The presentation open in the running program (ActivePresentation);
    // empty: none.
    std::string activePresentation;
    bool saved = true;
    // The window states the running program has.
    int32_t windowState = kWindowNormal;
    bool visible = true;
    bool assistantVisible = true;
    int32_t appWindowState = kWindowNormal;
    bool appWindowVisible = true;
    // What Slides(i).Copy puts on the clipboard: a placeable WMF per slide.
    // Unset: Copy fails.
    std::function<std::vector<uint8_t>(int32_t slide)> copyMetafile;
    // Runs as Slides(i).Export begins: a test's way to act mid-run.
    std::function<void(int32_t slide)> onExport;
};

class ScriptedOffice : public Backend, public std::enable_shared_from_this<ScriptedOffice> {
  public:
    explicit ScriptedOffice(Script script = {});
    ~ScriptedOffice() override;

    // The script, changeable between calls.
    Script& script();

    // Fails calls of member: only those on slide (0: any slide), only the nth
    // such call counting from 1 (0: every one), with the given status.
    void failOn(std::string member, int32_t slide = 0, int nth = 0, Status status = Status::Failed);
    void clearFailures();

    std::vector<Call> calls() const;
    std::vector<std::string> callTexts() const;
    int count(std::string_view member) const;
    void clearCalls();

    // Makes this double the "scripted" backend and registers progId for it
    // in the class registry of the current sandbox.
    Status install(std::string_view progId = "PowerPoint.Application.12");
    // Removes it from the backends again (the registry is left as it is).
    void uninstall();

    bool mainWindowOpen(std::string_view windowClass) override;
    Result<std::shared_ptr<Application>> application(std::string_view progId) override;

    // The state shared with the objects handed out.
    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace lanterra::office::testing
