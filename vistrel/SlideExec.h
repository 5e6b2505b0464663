// Slide transfer: the "Run Slide Show" command, and the road of one slide
// image to the projector's viewer through Quorvex, from opening the device of
// the selected setting (with the serial speed probe) to closing it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vistrel/HostPort.h"
#include "vistrel/PathsAndSettings.h"

namespace lanterra::vistrel {

struct AddInState;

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
};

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
int32_t TransferSlide(AddInState& state, const std::string& file, int32_t captureMode,
                      int32_t slideNumber, const std::string& next, int32_t handle,
                      int32_t nextSlide = 0);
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
void ShowCommError(int32_t code);
// Quorvex's own error box on (with message 700 of comm) or off.
void ErrorDisplayOn(const CommSettings& comm);
void ErrorDisplayOff();

// Called when the add-in is disconnected: a LAN check in progress loses its
// handle, the indicator closes and the transfer stops.
void AbandonTransfer(TransferState& transfer);

}  // namespace lanterra::vistrel
