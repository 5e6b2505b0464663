/*
 * Opens a Quorvex connection to the projector for the selected device kind (LAN, USB or serial),
 * sends slide image files to its viewer block by block, and runs the transfer indicator and fault
 * messages. TransferSlide calls OpenProjector, which calls openSelected and then openLan, openUsb
 * or openSerial. Each of these sets the link's resend count and ack timeout, opens the device and
 * range-checks the handle; LAN and USB then check power through checkStatus, while serial relies
 * on ProbeSerialPort. Shared TransferState ties the pieces together: transferActive and
 * faultPending drive fault handling, dialogOpen tracks the indicator, and the lanCheck fields let
 * AbandonTransfer close a LAN handle while its check is still blocking.
 */
#include "vistrel/SlideExec.h"

#include <algorithm>
#include <vector>

#include "convoria/CaptureSupport.h"
#include "platform/ui/Ui.h"
#include "vistrel/AddInState.h"
#include "vistrel/CommandBarSetup.h"
#include "vistrel/ConnectSelect.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/QuorvexLibrary.h"
#include "vistrel/Resource.h"
#include "vistrel/SharedRoutines.h"
#include "vistrel/TickTimer.h"

namespace lanterra::vistrel {

namespace ui = lanterra::ui;

namespace {

// Passed in milliseconds to PJCommDevCheckOpenStatusDialog in openLan.
constexpr int32_t kLanCheckDelayMs = 5000;
// Handles 0 to 255 are accepted; an open that returns a larger number is closed and treated as a
// failure.
constexpr int32_t kLargestHandle = 255;
// ProbeSerialPort tries the stored speed and then three more from NextSerialSpeed, so starting at
// 9600 the speeds are 9600, 19200, 38400 and 4800.
constexpr int32_t kProbeAttempts = 4;
// PJCommDevSetPcViewerDialogProcessMessage: clears the block display.
constexpr int32_t kDialogClearBlocks = 3;
// Process messages for the indicator: sending is set when a text is shown, connecting while a
// device opens.
constexpr int32_t kDialogSending = 1;
constexpr int32_t kDialogConnecting = 2;
// PJSetPcViewerFile modes: one block per call, and the end of a transfer.
constexpr int32_t kSendOneBlock = 1;
// Sent after a cancelled transfer to end it.
constexpr int32_t kSendEnd = 2;
constexpr int32_t kViewerControlOn = 1;
// PJSetViewerControl results that mean the projector refused: nothing is sent.
constexpr int32_t kControlRefusedFirst = -5;
// A power value of 0 from PJGetStatus counts as switched off.
constexpr int32_t kPowerOff = 0;

// A text as the zero-terminated bytes Quorvex takes.
std::vector<char> cText(std::string_view text) {
    // One byte more than the text, so TextToBytes leaves the terminating zero; "COM3" takes 5
    // bytes.
    std::vector<char> bytes(text.size() + 1);
    TextToBytes(std::span<char>(bytes), text);
    return bytes;
}

// May return null, so every caller checks the pointer before use.
const QuorvexApi* quorvex() {
    return Quorvex();
}

bool validHandle(int32_t handle) {
    return handle >= 0 && handle <= kLargestHandle;
}

// PJGetStatus with the power state; the result of the call.
int32_t projectorStatus(const QuorvexApi& q, int32_t handle, int& power) {
    // The other status outputs are discarded, and power starts at 0 so callers never read an unset
    // value.
    int out2 = 0, out3 = 0, out4 = 0, out5 = 0;
    power = 0;
    return q.PJGetStatus(handle, &power, &out2, &out3, &out4, &out5);
}

// Called before each open; LAN, USB and serial each keep their own resend and timeout pair.
void setLink(const QuorvexApi& q, int32_t resend, int32_t ackTimeout) {
    q.PJSetCommDevReSendCounter(resend);
    q.PJCommDevSetAckTimeout(ackTimeout);
}

// The status check after opening: the handle when the projector answers and
// is on, else the handle is closed and -1 comes back.
int32_t checkStatus(const QuorvexApi& q, TransferState& t, int32_t handle) {
    int power = 0;
    int32_t rc = projectorStatus(q, handle, power);
    // A failed status closes the handle, but only codes below kQuorvexCancelled get a message:
    // -100 is shown, while -99 (cancelled) and -5 close silently.
    if (rc != 0) {
        if (rc < kQuorvexCancelled) ShowCommError(t, rc);
        CloseProjector(handle);
        return kNoHandle;
    }
    if (power == kPowerOff) {
        ShowFault(t, ResString(kMsgPowerOff));
        CloseProjector(handle);
        return kNoHandle;
    }
    return handle;
}

int32_t openLan(const QuorvexApi& q, AddInState& state) {
    const CommSettings& comm = state.settings.comm;
    const DeviceSetting& device = state.settings.device;
    setLink(q, comm.lanReSendCount, comm.lanAckTimeout);
    // A nonzero LanType uses the host name (up to 257 characters), otherwise the numeric address
    // (up to 31).
    std::string address = device.LanType != 0
                              ? BytesToText(std::span<const char>(device.HostName), 257)
                              : BytesToText(std::span<const char>(device.LanAddress), 31);
    int32_t handle = q.PJCommDevOpen(NETSETRA_LAN, cText(address).data(),
                                     cText(std::to_string(device.LanPortNo)).data(), 0);
    if (!validHandle(handle)) {
        // A number beyond the add-in's range is still a connection to end.
        if (handle > kLargestHandle) q.PJCommDevClose(handle);
        return kNoHandle;
    }
    TransferState& t = state.transfer;
    // These flags bracket the blocking check, because events run during it and AbandonTransfer may
    // close this handle meanwhile.
    t.lanCheckHandle = handle;
    t.lanCheckAbandoned = false;
    t.lanCheckRunning = true;
    int32_t rc = q.PJCommDevCheckOpenStatusDialog(handle, kLanCheckDelayMs);
    t.lanCheckRunning = false;
    t.lanCheckHandle = kNoHandle;
    // The handle was already closed by AbandonTransfer, so it is not closed a second time.
    if (t.lanCheckAbandoned) {
        // The disconnection closed the handle while the check ran.
        t.lanCheckAbandoned = false;
        return kNoHandle;
    }
    if (rc != 0) {
        CloseProjector(handle);
        return kNoHandle;
    }
    return checkStatus(q, t, handle);
}

int32_t openUsb(const QuorvexApi& q, AddInState& state) {
    const Settings& settings = state.settings;
    const CommSettings& comm = settings.comm;
    setLink(q, comm.usbReSendCount, comm.usbAckTimeout);
    // The device is named from its number, so usbNumber 2 gives "USB2"; the second open argument
    // is an empty text.
    std::string port = "USB" + std::to_string(settings.usbNumber);
    int32_t handle = q.PJCommDevOpen(NETSETRA_USB, cText(port).data(), cText("").data(), 0);
    if (!validHandle(handle)) {
        if (handle > kLargestHandle) q.PJCommDevClose(handle);
        return kNoHandle;
    }
    return checkStatus(q, state.transfer, handle);
}

int32_t openSerial(const QuorvexApi& q, Settings& settings) {
    const CommSettings& comm = settings.comm;
    setLink(q, comm.serialReSendCount, comm.serialAckTimeout);
    // Quorvex's error box stays off during the probe, so speeds that fail raise no box of their
    // own.
    ErrorDisplayOff();
    const bool answered = ProbeSerialPort(settings.device);
    ErrorDisplayOn(comm);
    if (!answered) return kNoHandle;
    const DeviceSetting& device = settings.device;
    // The port index is zero-based, so HistCommPort 0 opens "COM1"; the probe has already stored
    // the port and speed that answered.
    std::string port = "COM" + std::to_string(device.HistCommPort + 1);
    int32_t handle = q.PJCommDevOpen(NETSETRA_SERIAL, cText(port).data(),
                                     cText(std::to_string(device.HistSpeed)).data(), 0);
    if (!validHandle(handle)) {
        if (handle > kLargestHandle) q.PJCommDevClose(handle);
        return kNoHandle;
    }
    // No checkStatus here, because ProbeSerialPort already read the power state.
    return handle;
}

}  // namespace

namespace {

void runShow(AddInState& state, Application& app, Presentation& p) {
    auto screen = app.screen();
    if (screen.ok()) {
        // The clamp keeps the shift within int64. At 8 bits and 1 plane the result is 256, so
        // animation is forced off; at 16 bits it is 65536 and animation is kept.
        const int64_t bits = std::clamp(screen.value.bitsPerPixel, 0, 32);
        const int64_t colours = (int64_t{1} << bits) * screen.value.planes;
        // Animated builds cannot be captured faithfully in 256 colours; the
        // stored setting stays as it is.
        if (colours <= 256) state.settings.animation = 0;
    }
    // Where the show's window cannot be captured (Wayland, no X display) its
    // slides are exported instead of nothing being sent; the settings form
    // says why.
    if (imgconv::captureBlock() != imgconv::CaptureBlock::None) state.settings.animation = 0;
    TransferState& t = state.transfer;
    // Set before the show starts, so the show's first slide events already send.
    t.transferActive = true;

    auto saved = p.saved();
    auto showSettings = p.slideShowSettings();
    if (!saved.ok() || !showSettings.ok() || !showSettings.value) {
        t.transferActive = false;
        return;
    }
    SlideShowSettings& s = *showSettings.value;
    auto withAnimation = s.showWithAnimation();
    if (!withAnimation.ok()) {
        t.transferActive = false;
        return;
    }
    // Every path below puts the user's setting and the Saved flag back: the
    // command must not leave the presentation looking edited.
    bool failed = s.setShowWithAnimation(state.settings.animation == 1) != Status::Ok;
    p.setSaved(saved.value);
    // The show runs only when the animation flag could be set; the flag is restored afterwards
    // either way.
    if (!failed) failed = s.run() != Status::Ok;
    s.setShowWithAnimation(withAnimation.value);
    p.setSaved(saved.value);
    // A show that did not start must not make a later one the user starts
    // with the program's own command send its slides.
    if (failed) t.transferActive = false;
}

}  // namespace

void mnuSlideExec2_Click(AddInState& state, Application& app) {
    auto pres = app.activePresentation();
    if (!pres.ok() || !pres.value) return;
    TransferState& t = state.transfer;
    // Cleared on each command, so a choice declined for an earlier show no longer suppresses
    // sending.
    t.selectionDeclined = false;
    if (!ConnectionSelected(state.select)) {
        // Asked now, the choice neither covers the show nor takes its keys.
        t.showAfterChoice = pres.value;
        StartConnectSelect(state, kSelectBeforeShow);
        // If the selection left state.select.handle at 0, the show starts at once with chosen
        // false, so it runs without sending.
        if (state.select.handle == 0) RunShowAfterChoice(state, false);
        return;
    }
    runShow(state, app, *pres.value);
}

void RunShowAfterChoice(AddInState& state, bool chosen) {
    TransferState& t = state.transfer;
    // Taken out and reset, so the waiting presentation's show starts at most once.
    auto pres = std::move(t.showAfterChoice);
    t.showAfterChoice.reset();
    // A copy: the show's events may run the add-in's whole road meanwhile.
    const auto app = state.application;
    if (!pres || !app) return;
    // PPTChange reads this flag so a declined choice is not asked again at every slide.
    t.selectionDeclined = !chosen;
    runShow(state, *app, *pres);
}

std::string SlideDialogText(const TransferState& transfer, int32_t slideNumber) {
    return ResString(kMsgSlideNumber) + " " + std::to_string(slideNumber) + " : " +
           transfer.presentationName;
}

void SetViewerDialogText(const std::string& text) {
    if (const QuorvexApi* q = quorvex())
        q->PJCommDevSetPcViewerDialogMessage(cText(text).data(), 1);
}

int32_t TransferSlide(AddInState& state, const std::string& file, int32_t captureMode,
                      int32_t slideNumber, const std::string& next, int32_t handle,
                      int32_t nextSlide, bool currentShown) {
    TransferState& t = state.transfer;
    // Sending ahead happens only when a next file exists and no window capture is used
    // (captureMode 0).
    const bool lookAhead = !next.empty() && captureMode == 0;
    int32_t result = 0;
    // Nothing is left to send, so only a handle the caller passed is closed, and 0 comes back.
    if (currentShown && !lookAhead) {
        if (handle >= 0) CloseProjector(handle);
        return result;
    }
    if (handle == kNoHandle) {
        ViewerDialog(t, kDialogEnsureOpen, file);
        SetViewerDialogText(SlideDialogText(t, slideNumber));
        handle = OpenProjector(state);
    }
    const QuorvexApi* q = quorvex();
    if (handle < 0 || !q) {
        result = kTransferNoDevice;
    } else {
        int32_t rc = q->PJSetViewerControl(handle, kViewerControlOn);
        // Codes from -5 to -1 mean the projector refused control, so nothing is sent; other
        // negative codes still go on to send.
        if (rc >= 0 || rc < kControlRefusedFirst) {
            // Both files are announced as a count of 2 only when both go in this call; the current
            // file is sent with show 1 and the next with show 0.
            const int32_t count = lookAhead && !currentShown ? 2 : 1;
            int32_t r = currentShown ? 0 : SendViewerFile(state, handle, file, 1, count);
            if (r == 0 && lookAhead) {
                ViewerDialog(t, kDialogShowText, next);
                SetViewerDialogText(
                    SlideDialogText(t, nextSlide > 0 ? nextSlide : slideNumber + 1));
                SendViewerFile(state, handle, next, 0, count);
            }
        }
    }
    ErrorDisplayOff();
    // -1 would mean every connection to Quorvex: close only what was opened.
    if (handle >= 0) CloseProjector(handle);
    ViewerDialog(t, kDialogClose, "");
    return result;
}

int32_t SendViewerFile(AddInState& state, int32_t handle, const std::string& file, int32_t show,
                       int32_t count) {
    const QuorvexApi* q = quorvex();
    if (!q) return -1;
    auto path = cText(file);
    // While blocks are sent, Quorvex's message for code -18 is suppressed, and it is switched back
    // on after the loop.
    q->PJCommDevSetNoErrorMessage(kQuorvexNoCacheRoom, 0);
    int32_t r = 0;
    // Each call sends one block, and a positive result means more blocks remain.
    do {
        r = q->PJSetPcViewerFile(handle, path.data(), kSendOneBlock, show,
                                 state.settings.captureRotate, count);
        // The indicator's Cancel and the show's own events run meanwhile.
    } while (r > 0);
    if (r < kQuorvexCancelled) ShowCommError(state.transfer, r);
    q->PJCommDevSetNoErrorMessage(kQuorvexNoCacheRoom, 1);
    if (r == 0) return 0;
    // A cancel is followed by an end call, and results -1 or -2 from that call close the
    // indicator. Every outcome other than 0 returns -1.
    if (r == kQuorvexCancelled) {
        int32_t end = q->PJSetPcViewerFile(handle, path.data(), kSendEnd, 1, 0, count);
        if (end == -1 || end == -2) ViewerDialog(state.transfer, kDialogClose, "");
    }
    return -1;
}

void ViewerDialog(TransferState& t, int32_t mode, const std::string& text) {
    const QuorvexApi* q = quorvex();
    if (!q) return;
    // Opens only when not already open, and marks it open only when Quorvex returned 0.
    auto open = [&] {
        if (!t.dialogOpen && q->PJCommDevOpenPcViewerDialog(cText(text).data()) == 0)
            t.dialogOpen = true;
    };
    switch (mode) {
        case kDialogShowText:
            open();
            q->PJCommDevSetPcViewerDialogMessage(cText(text).data(), 1);
            q->PJCommDevSetPcViewerDialogProcessMessage(kDialogSending);
            // Pumps messages so the indicator can redraw and its Cancel can be handled.
            ui::ui().pumpMessages();
            break;
        case kDialogEnsureOpen:
            open();
            q->PJCommDevSetPcViewerDialogProcessMessage(kDialogConnecting);
            ui::ui().pumpMessages();
            break;
        // Closes without checking dialogOpen and clears the flag in every case.
        case kDialogClose:
            q->PJCommDevClosePcViewerDialog();
            t.dialogOpen = false;
            break;
        default:
            break;
    }
}

void ErrorDisplayOn(const CommSettings& comm) {
    if (const QuorvexApi* q = quorvex())
        q->PJCommDevSetErrorMessageDisplay(1, 0, comm.errorCaption.data());
}

void ErrorDisplayOff() {
    // A one-byte zero array, so the caption passed is an empty zero-terminated text.
    constexpr char kNoCaption[1] = {0};
    if (const QuorvexApi* q = quorvex()) q->PJCommDevSetErrorMessageDisplay(0, 0, kNoCaption);
}

namespace {

int32_t openSelected(const QuorvexApi& q, AddInState& state) {
    Settings& settings = state.settings;
    // Quorvex's error box is turned on before every open; any device kind other than the three
    // returns kNoHandle.
    ErrorDisplayOn(settings.comm);
    switch (settings.device.SelectDevice) {
        case NETSETRA_LAN:
            return openLan(q, state);
        case NETSETRA_USB:
            return openUsb(q, state);
        case NETSETRA_SERIAL:
            return openSerial(q, settings);
        default:
            return kNoHandle;
    }
}

}  // namespace

int32_t OpenProjector(AddInState& state) {
    const QuorvexApi* q = quorvex();
    if (!q) return kNoHandle;
    TransferState& t = state.transfer;
    // This tick is what the slide-show code measures against kFaultRetryMs to space retries.
    t.lastAttemptTick = TickCount();
    const int32_t handle = openSelected(*q, state);
    // A failure during a running show leaves a fault pending; the next success clears it and
    // removes its messages through FaultOver.
    if (handle < 0) {
        // During a show the slide on the screen is sent once it answers again.
        if (t.transferActive) t.faultPending = true;
    } else if (t.faultPending) {
        t.faultPending = false;
        FaultOver(t);
    }
    return handle;
}

// The speeds cycle 4800, 9600, 19200, 38400 and back to 4800; any other speed goes to 38400.
uint32_t NextSerialSpeed(uint32_t speed) {
    switch (speed) {
        case 4800:
            return 9600;
        case 9600:
            return 19200;
        case 19200:
            return 38400;
        case 38400:
            return 4800;
        default:
            return 38400;
    }
}

bool ProbeSerialPort(DeviceSetting& device) {
    const QuorvexApi* q = quorvex();
    if (!q) return false;
    // The probe opens the chosen CommPort, not the stored one, and copies it to HistCommPort only
    // when the projector answers.
    const std::string port = "COM" + std::to_string(device.CommPort + 1);
    uint32_t speed = device.HistSpeed;
    for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
        if (attempt > 0) speed = NextSerialSpeed(speed);
        int32_t handle = q->PJCommDevOpen(NETSETRA_SERIAL, cText(port).data(),
                                          cText(std::to_string(speed)).data(), 0);
        if (handle >= 0) {
            int power = 0;
            if (projectorStatus(*q, handle, power) == 0) {
                device.HistCommPort = device.CommPort;
                device.HistSpeed = speed;
                bool result = true;
                // Answering while switched off still records the port and speed, but the probe
                // returns false after its message.
                if (power == kPowerOff) {
                    q->PJCommDevSetPcViewerDialogProcessMessage(kDialogClearBlocks);
                    ShowAddinMessage(kMsgPowerOff, ui::Icon::Exclamation);
                    result = false;
                }
                q->PJCommDevClose(handle);
                return result;
            }
            q->PJCommDevClose(handle);
        }
        // The port message appears once, after the last attempt fails; the block display is
        // cleared first.
        if (attempt == kProbeAttempts - 1) {
            q->PJCommDevSetPcViewerDialogProcessMessage(kDialogClearBlocks);
            ShowAddinMessage(kMsgPortNotValid, ui::Icon::Exclamation);
        }
        ui::ui().pumpMessages();
        int dialogState = 0;
        q->PJCommDevCheckPcViewerDialog(&dialogState);
        // A negative indicator state stops the remaining speeds.
        if (dialogState < 0) return false;  // the user closed the indicator
    }
    return false;
}

void CloseProjector(int32_t handle) {
    const QuorvexApi* q = quorvex();
    if (!q) return;
    // Quorvex's error box is turned off before every close.
    ErrorDisplayOff();
    q->PJCommDevClose(handle);
}

void ShowCommError(TransferState& t, int32_t code) {
    // The two messages are joined by a line break, followed by the code, for example the text
    // ending in -100.
    ShowFault(t, ResString(kMsgCommError) + "\r\n" + ResString(kMsgCommErrorNumber) +
                     std::to_string(code));
}

void ShowFault(TransferState& t, const std::string& text) {
    // Outside a show this is a normal box. During a show the previous notice is closed first, so
    // only one stays up.
    if (!t.transferActive) {
        ShowAddinText(text, ui::Icon::Exclamation);
        return;
    }
    // A box would hold the show's keys until the presenter clicks it.
    if (t.faultNotice != 0) ui::ui().closeNotice(t.faultNotice);
    ui::MessageBox box;
    box.caption = ResString(kMsgTitle);
    box.text = text;
    box.icon = ui::Icon::Exclamation;
    box.buttons = ui::Buttons::Ok;
    box.topmost = true;
    t.faultNotice = ui::ui().showNotice(box);
}

void FaultOver(TransferState& t) {
    if (t.faultNotice != 0) ui::ui().closeNotice(t.faultNotice);
    t.faultNotice = 0;
    // The close-notice entry point may be absent and is checked before the call.
    if (const QuorvexApi* q = quorvex(); q && q->PJCommDevCloseErrorNotice)
        q->PJCommDevCloseErrorNotice();
}

void SetQuorvexShowMode(bool running) {
    if (const QuorvexApi* q = quorvex(); q && q->PJCommDevSetShowMode)
        q->PJCommDevSetShowMode(running ? 1 : 0);
}

void TransferTimer::start(int32_t milliseconds, std::function<void()> onDue) {
    // Starting again replaces an armed timer, and a delay of 0 or less becomes 1 ms.
    stop();
    id_ = ui::ui().startTimer(std::max<int32_t>(milliseconds, 1), false,
                              [this, onDue = std::move(onDue)] {
                                  // id_ is cleared before onDue runs, so armed() reads false and
                                  // onDue may start the timer again.
                                  id_ = 0;
                                  onDue();
                              });
}

void TransferTimer::stop() {
    if (id_ != 0) ui::ui().stopTimer(id_);
    id_ = 0;
}

void AbandonTransfer(TransferState& t) {
    // The LAN check's handle is closed here and flagged, so openLan returns without closing it
    // again.
    if (t.lanCheckRunning && t.lanCheckHandle >= 0) {
        ErrorDisplayOff();
        if (const QuorvexApi* q = quorvex()) q->PJCommDevClose(t.lanCheckHandle);
        t.lanCheckAbandoned = true;
        t.lanCheckHandle = kNoHandle;
    }
    // Then the indicator, timers, pending windows and fault state are all cleared, and Quorvex
    // leaves show mode.
    if (const QuorvexApi* q = Quorvex()) q->PJCommDevClosePcViewerDialog();
    t.dialogOpen = false;
    t.transferActive = false;
    t.pendingWindow.reset();
    t.showAfterChoice.reset();
    t.restTimer.stop();
    t.retryTimer.stop();
    t.faultPending = false;
    FaultOver(t);
    SetQuorvexShowMode(false);
    t.showWindow.reset();
}

}  // namespace lanterra::vistrel
