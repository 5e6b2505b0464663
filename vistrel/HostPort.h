// The presentation program as the add-in's host: the connection of the add-in,
// the application's events, its command bars and their controls, the
// presentations with their slide show settings and the slide show windows.
//
// Only the members the add-in calls are here, each one failing on its own the
// way a late-bound automation call does: nothing throws, every call returns a
// Status (and a value when it has one). Objects are handed out as shared
// pointers; an object whose program-side counterpart went away answers
// ObjectGone. Plain interfaces on purpose: the LibreOffice Impress side
// implements them over UNO, the scripted host (vistrel/testing) for tests.
//
// Paths given to the program (Slides(i).Export) are in the Windows form the
// core composes; an implementation working on host files translates them
// through the file-system port.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/OfficePort.h"

namespace lanterra::vistrel {

using lanterra::office::Result;
using lanterra::office::Status;

// How the program connected the add-in (ext_ConnectMode).
enum ConnectMode : int32_t {
    kConnectAfterStartup = 0,
    kConnectStartup = 1,
    kConnectExternal = 2,
    kConnectCommandLine = 3,
};

// Why the add-in is disconnected (ext_DisconnectMode): only kRemoveUserClosed
// means the user unloaded it on purpose.
enum RemoveMode : int32_t {
    kRemoveHostShutdown = 0,
    kRemoveUserClosed = 1,
};

// Kinds of command bar controls (msoControlType).
enum ControlType : int32_t {
    kControlButton = 1,
    kControlPopup = 10,
};

// How a button shows itself (msoButtonStyle).
enum ButtonStyle : int32_t {
    kButtonIcon = 1,
    kButtonCaption = 2,
    kButtonIconAndCaption = 3,
};

// Where a command bar docks (msoBarPosition).
enum BarPosition : int32_t {
    kBarLeft = 0,
    kBarTop = 1,
    kBarRight = 2,
    kBarBottom = 3,
    kBarFloating = 4,
};

// A button face: 16 x 16 pixels as rows from the top, blue, green, red, no
// padding. Pure magenta (255, 0, 255) is the transparent colour.
struct FacePicture {
    static constexpr int32_t kSize = 16;
    std::vector<uint8_t> bgr = std::vector<uint8_t>(kSize * kSize * 3);
};

class CommandBar;

class CommandBarControl {
  public:
    virtual ~CommandBarControl() = default;

    virtual Result<int32_t> type() = 0;  // a ControlType
    virtual Result<std::string> caption() = 0;
    virtual Status setCaption(std::string_view caption) = 0;
    virtual Result<std::string> tag() = 0;
    virtual Status setTag(std::string_view tag) = 0;
    // Buttons only; other kinds answer NotSupported.
    virtual Result<int32_t> style() = 0;
    virtual Status setStyle(int32_t style) = 0;
    virtual Result<bool> enabled() = 0;
    virtual Status setEnabled(bool enabled) = 0;
    virtual Result<bool> visible() = 0;
    virtual Status setVisible(bool visible) = 0;
    virtual Status setBeginGroup(bool beginGroup) = 0;
    // The macro the program runs on a click: "!<" + ProgId + ">" sends the
    // click to the add-in's handler.
    virtual Status setOnAction(std::string_view action) = 0;
    virtual Status setWidth(int32_t width) = 0;
    virtual Status setFace(const FacePicture& face) = 0;  // PasteFace
    virtual Status setFaceId(int32_t faceId) = 0;
    // The bar a popup opens (its CommandBar); NotSupported for buttons.
    virtual Result<std::shared_ptr<CommandBar>> popupBar() = 0;
    // Delete.
    virtual Status remove() = 0;
};

class CommandBar {
  public:
    virtual ~CommandBar() = default;

    virtual Result<std::string> name() = 0;
    virtual Status setName(std::string_view name) = 0;
    virtual Result<int32_t> position() = 0;  // a BarPosition
    virtual Status setPosition(int32_t position) = 0;
    virtual Result<int32_t> left() = 0;
    virtual Status setLeft(int32_t left) = 0;
    virtual Result<int32_t> top() = 0;
    virtual Status setTop(int32_t top) = 0;
    virtual Result<int32_t> rowIndex() = 0;
    virtual Status setRowIndex(int32_t rowIndex) = 0;
    virtual Result<bool> visible() = 0;
    virtual Status setVisible(bool visible) = 0;

    // FindControl(Tag:=tag): the first control with that tag on this bar or
    // on the bars its popups open; a null pointer when there is none.
    virtual Result<std::shared_ptr<CommandBarControl>> findControl(std::string_view tag) = 0;
    // Controls.Add(Type:=type), at the end.
    virtual Result<std::shared_ptr<CommandBarControl>> addControl(int32_t type) = 0;
    virtual Result<int32_t> controlCount() = 0;
    // Controls(index), counting from 1.
    virtual Result<std::shared_ptr<CommandBarControl>> control(int32_t index) = 0;
    // Delete.
    virtual Status remove() = 0;
};

// SlideShowSettings of a presentation.
class SlideShowSettings {
  public:
    virtual ~SlideShowSettings() = default;
    virtual Result<bool> showWithAnimation() = 0;
    virtual Status setShowWithAnimation(bool withAnimation) = 0;
    // Run: starts the slide show. The program announces the show through the
    // application's events (SlideShowBegin, then SlideShowNextSlide).
    virtual Status run() = 0;
};

// A presentation. Slide numbers count from 1, as Slides(i) does.
class Presentation {
  public:
    virtual ~Presentation() = default;

    virtual Result<std::string> name() = 0;      // the file name, "talk.ppt"
    virtual Result<std::string> fullName() = 0;  // the path
    virtual Result<bool> saved() = 0;
    virtual Status setSaved(bool saved) = 0;
    virtual Result<double> slideWidth() = 0;  // PageSetup.SlideWidth, points
    virtual Result<double> slideHeight() = 0;
    virtual Result<int32_t> slideCount() = 0;  // Slides.Count
    // Slides(slide).SlideShowTransition.Hidden: a show passes the slide by.
    virtual Result<bool> slideHidden(int32_t slide) = 0;
    // Slides(slide).Export(file, filter, width, height): the slide as an
    // image file of exactly width x height pixels.
    virtual Status exportSlide(int32_t slide, std::string_view file, std::string_view filter,
                               int32_t width, int32_t height) = 0;
    virtual Result<std::shared_ptr<SlideShowSettings>> slideShowSettings() = 0;
};

// A running slide show's window (SlideShowWindow).
class SlideShowWindow {
  public:
    virtual ~SlideShowWindow() = default;
    virtual Result<std::shared_ptr<Presentation>> presentation() = 0;
    // View.Slide.SlideNumber.
    virtual Result<int32_t> slideNumber() = 0;
};

// The application's events the add-in listens to. Each one arrives on the
// program's user-interface thread.
class HostEvents {
  public:
    virtual ~HostEvents() = default;
    virtual void newPresentation(const std::shared_ptr<Presentation>& presentation) = 0;
    virtual void presentationOpen(const std::shared_ptr<Presentation>& presentation) = 0;
    // Before the presentation goes: it is still counted.
    virtual void presentationClose(const std::shared_ptr<Presentation>& presentation) = 0;
    // The window stays valid as an object after the event; once its show has
    // ended, its members answer ObjectGone.
    virtual void slideShowBegin(const std::shared_ptr<SlideShowWindow>& window) = 0;
    virtual void slideShowNextSlide(const std::shared_ptr<SlideShowWindow>& window) = 0;
    virtual void slideShowNextBuild(const std::shared_ptr<SlideShowWindow>& window) = 0;
    virtual void slideShowEnd(const std::shared_ptr<Presentation>& presentation) = 0;
};

// The screen the program shows on.
struct ScreenInfo {
    int32_t width = 0;  // pixels
    int32_t height = 0;
    int32_t bitsPerPixel = 24;
    int32_t planes = 1;
};

class Application {
  public:
    virtual ~Application() = default;

    // Hooks the add-in's event receiver; nullptr unhooks it. The receiver must
    // stay alive until it is unhooked.
    virtual void setEventSink(HostEvents* sink) = 0;

    virtual Result<int32_t> presentationCount() = 0;  // Presentations.Count
    virtual Result<std::shared_ptr<Presentation>> activePresentation() = 0;

    // CommandBars(name); a null pointer when no bar has that name.
    virtual Result<std::shared_ptr<CommandBar>> commandBar(std::string_view name) = 0;
    virtual Result<int32_t> commandBarCount() = 0;
    // CommandBars(index), counting from 1.
    virtual Result<std::shared_ptr<CommandBar>> commandBarAt(int32_t index) = 0;
    // CommandBars.Add: a new, empty, unnamed toolbar.
    virtual Result<std::shared_ptr<CommandBar>> addCommandBar() = 0;

    virtual Result<ScreenInfo> screen() = 0;
    // How long a running show must rest before a slide is exported: an export
    // that holds the program's loop while keys are pressed makes its show
    // lose them. 0 (the default): the export follows each slide event at once.
    virtual int32_t showRestBeforeExportMs() { return 0; }
};

// What the program calls on the add-in (the add-in connection interface).
// A click on a control whose OnAction names the add-in arrives at
// controlClicked with the control's tag.
class AddIn {
  public:
    virtual ~AddIn() = default;
    virtual void onConnection(std::shared_ptr<Application> application, ConnectMode mode) = 0;
    virtual void onDisconnection(RemoveMode mode) = 0;
    virtual void onAddInsUpdate() {}
    virtual void onStartupComplete() {}
    virtual void onBeginShutdown() {}
    // cancelDefault is the flag of the click event; handlers leave it as it is.
    virtual void controlClicked(std::string_view tag, bool& cancelDefault) = 0;
};

// Starting another program without waiting for it (the converter in export
// mode). The program is a Windows path; the arguments are passed as they are,
// never through a shell.
// How a started program ended: its exit code, or the signal that ended it.
struct ProgramEnd {
    int exitCode = 0;
    int signal = 0;  // non-zero: ended by this signal (an abort, a crash)
};

class ProcessStarter {
  public:
    virtual ~ProcessStarter() = default;
    // True when the program started.
    virtual bool start(std::string_view program, const std::vector<std::string>& arguments) = 0;
    // How the program started last ended; nothing while it runs, or where
    // the starter cannot tell.
    virtual std::optional<ProgramEnd> lastEnd() { return std::nullopt; }
};

}  // namespace lanterra::vistrel
