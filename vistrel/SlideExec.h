// Slide transfer: the "Run Slide Show" command, and the road of one slide
// image to the projector's viewer through Quorvex, from opening the device of
// the selected setting (with the serial speed probe) to closing it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vistrel/HostPort.h"
#include "vistrel/PathsAndSettings.h"

namespace lanterra::vistrel {

struct AddInState;

// A one-shot timer of the UI port that the transfer owns: starting it again
// replaces the one armed, and it never runs once its owner is gone.
class TransferTimer {
  public:
    TransferTimer() = default;
    ~TransferTimer() { stop(); }
    TransferTimer(const TransferTimer&) = delete;
    TransferTimer& operator=(const TransferTimer&) = delete;

    void start(int32_t milliseconds, std::function<void()> onDue);
    void stop();
    bool armed() const { return id_ != 0; }

  private:
    int id_ = 0;
};

// The transfer state of the add-in, one for the connection.
struct TransferState {
    bool transferActive = false;  // "Run Slide Show" started the running show
    int32_t busy = 0;             // 1 while PPTChange runs
    int16_t slideCount = 0;
    int16_t slideNumber = 0;
    int16_t buildCounter = 0;
    std::string presentationName;
    std::string presentationFullName;
    // The slide show window kept while the connection selection runs.
    std::shared_ptr<SlideShowWindow> pendingWindow;
    int32_t viewerWidth = 0;  // 0: not asked yet in this PPTChange
    int32_t viewerHeight = 0;
    bool dialogOpen = false;  // the transfer indicator of Quorvex
    bool lanCheckRunning = false;
    int32_t lanCheckHandle = -1;
    // The add-in went away while the LAN check ran and closed its handle.
    bool lanCheckAbandoned = false;
    // The presentation "Run Slide Show" shows once the projector is chosen.
    std::shared_ptr<Presentation> showAfterChoice;
    // The user closed the projector choice without a choice: this show runs
    // without sending and without asking again.
    bool selectionDeclined = false;

    // The running show's window, as its latest slide event gave it.
    std::shared_ptr<SlideShowWindow> showWindow;
    // The slide and build step put on the projector from the copy it already
    // held, before the show rested: the step after the rest only sends ahead.
    int16_t heldShownSlide = 0;
    int16_t heldShownBuild = 0;
    // The export of a slide waits for the show to rest (hosts that ask so).
    TransferTimer restTimer;
    // The projector could not be reached during the show: its message stays
    // up, without the keys, until it answers again; it is asked again at
    // most every kFaultRetryMs, and then gets the slide on the screen.
    bool faultPending = false;
    uint32_t lastAttemptTick = 0;
    TransferTimer retryTimer;
    int faultNotice = 0;  // the add-in's own notice (ui::Ui::NoticeId), 0: none
};

// While a fault is pending the projector is asked at most this often.
inline constexpr uint32_t kFaultRetryMs = 2000;

// Results of the transfer routines.
inline constexpr int32_t kNoHandle = -1;
inline constexpr int32_t kTransferNoDevice = -2;  // TransferSlide: nothing could be opened
inline constexpr int32_t kQuorvexCancelled = -99;
inline constexpr int32_t kQuorvexNoCacheRoom = -18;
inline constexpr int32_t kQuorvexNoViewer = -20;

// Modes of ViewerDialog.
enum ViewerDialogMode : int32_t {
    kDialogShowText = 0,  // open (if not open) and show the text
    kDialogEnsureOpen = 1,
    kDialogClose = 2,
};

// The "Run Slide Show" command. Before the first show of a run the projector
// is chosen, and the show starts once the choice window is done.
void mnuSlideExec2_Click(AddInState& state, Application& app);
// The choice window asked for by "Run Slide Show" is done: the waiting
// presentation's show starts (sending nothing when nothing was chosen).
void RunShowAfterChoice(AddInState& state, bool chosen);

// "Slide number 3 : talk.ppt": the indicator's text for a slide.
std::string SlideDialogText(const TransferState& transfer, int32_t slideNumber);

// nextSlide: the slide of next, the one after slideNumber when 0.
// currentShown: the projector shows file already; only next is sent.
int32_t TransferSlide(AddInState& state, const std::string& file, int32_t captureMode,
                      int32_t slideNumber, const std::string& next, int32_t handle,
                      int32_t nextSlide = 0, bool currentShown = false);
int32_t SendViewerFile(AddInState& state, int32_t handle, const std::string& file, int32_t show,
                       int32_t count);
void ViewerDialog(TransferState& transfer, int32_t mode, const std::string& text);
void SetViewerDialogText(const std::string& text);
// A device handle of the selected setting, checked to be on; -1 on failure.
int32_t OpenProjector(AddInState& state);
// Walks the serial speeds until the projector answers (the speed that
// answered goes into the device setting); true when it did.
bool ProbeSerialPort(DeviceSetting& device);
// The serial speed tried after speed.
uint32_t NextSerialSpeed(uint32_t speed);
void CloseProjector(int32_t handle);
// Message 1002/1003 with the code; during a show as a notice (ShowFault).
void ShowCommError(TransferState& transfer, int32_t code);
// A projector fault's message: a box as always, but during a running show a
// notice that leaves the keys to the show (the same text stays up once).
void ShowFault(TransferState& transfer, const std::string& text);
// The projector answered again: the fault's messages go.
void FaultOver(TransferState& transfer);
// Quorvex's dialogs for a running show (1) or outside one (0).
void SetQuorvexShowMode(bool running);
// Quorvex's own error box on (with message 700 of comm) or off.
void ErrorDisplayOn(const CommSettings& comm);
void ErrorDisplayOff();

// Called when the add-in is disconnected: a LAN check in progress loses its
// handle, the indicator closes and the transfer stops.
void AbandonTransfer(TransferState& transfer);

}  // namespace lanterra::vistrel
