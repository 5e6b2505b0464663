#include "vistrel/SlideShowTransfer.h"

#include <algorithm>
#include <cmath>

#include "platform/fs/FileSystem.h"
#include "vistrel/AddInDesigner1.h"
#include "vistrel/AddInState.h"
#include "vistrel/CommandBarSetup.h"
#include "vistrel/ConnectSelect.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/QuorvexLibrary.h"
#include "vistrel/Resource.h"
#include "vistrel/SlideExec.h"
#include "vistrel/TickTimer.h"
#include "vistrel/frmPVSet.h"

namespace lanterra::vistrel {

namespace ui = lanterra::ui;

namespace {

constexpr int kCaptureSlot = 1;
constexpr uint32_t kCaptureDelayMs = 1000;

// Characters, not bytes: a name in Japanese counts as the user sees it.
size_t characters(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Round half to even, as the system's integer conversion does.
double roundEven(double v) {
    return std::nearbyint(v);
}

SlideRecord currentRecord(const TransferState& t) {
    return SlideRecord{t.slideCount, t.slideNumber, t.buildCounter, t.presentationName,
                       t.presentationFullName};
}

// The step a host's rest or a fault's retry was waiting for.
void runWaitingStep(AddInState& state);

// While a fault is pending: the next attempt, kFaultRetryMs after the last.
void armRetry(AddInState& state) {
    TransferState& t = state.transfer;
    if (!t.faultPending || !t.transferActive || t.retryTimer.armed()) return;
    const uint32_t since = TickCount() - t.lastAttemptTick;
    const int32_t delay = since >= kFaultRetryMs ? 1 : static_cast<int32_t>(kFaultRetryMs - since);
    t.retryTimer.start(delay, [&state] { runWaitingStep(state); });
}

// A slide the projector holds from its look-ahead is shown without waiting.
// True when it was sent.
bool showHeldSlide(AddInState& state, const std::shared_ptr<SlideShowWindow>& window) {
    TransferState& t = state.transfer;
    if (!t.transferActive || !ConnectionSelected(state.select) || !state.workFolder.ready ||
        state.settings.animation != 0 || t.faultPending)
        return false;
    const std::string file = SlideImageFileName(state.workFolder, currentRecord(t));
    if (file.empty() || ExportNeeded(file, *window)) return false;
    const int16_t slide = t.slideNumber;
    const int16_t build = t.buildCounter;
    if (TransferSlide(state, file, 0, slide, "", kNoHandle) != 0) return false;
    t.heldShownSlide = slide;
    t.heldShownBuild = build;
    return true;
}

void runWaitingStep(AddInState& state) {
    TransferState& t = state.transfer;
    if (!t.transferActive || !t.showWindow) return;
    if (t.busy != 0) {
        // The step running now takes the newest slide when it ends.
        return;
    }
    if (t.faultPending && TickCount() - t.lastAttemptTick < kFaultRetryMs) {
        armRetry(state);
        return;
    }
    t.restTimer.stop();
    t.retryTimer.stop();
    auto window = t.showWindow;
    SendLatestSlide(state, window);
    armRetry(state);
}

}  // namespace

void SlideEvent(AddInState& state, const std::shared_ptr<SlideShowWindow>& window) {
    TransferState& t = state.transfer;
    t.showWindow = window;
    t.heldShownSlide = 0;
    if (t.busy != 0) return;
    const int32_t rest =
        state.application ? state.application->showRestBeforeExportMs() : int32_t{0};
    if (t.faultPending && TickCount() - t.lastAttemptTick < kFaultRetryMs) {
        // Each attempt may wait on the network: the keys come first.
        armRetry(state);
        return;
    }
    // A capture waits for the show to draw the step on its own, longer than
    // the rest; made from a timer, the show would not draw meanwhile.
    if (rest <= 0 || state.settings.animation != 0) {
        SendLatestSlide(state, window);
        armRetry(state);
        return;
    }
    t.busy = 1;
    for (;;) {
        const int16_t slide = t.slideNumber;
        const int16_t build = t.buildCounter;
        if (!showHeldSlide(state, window)) break;
        if (t.slideNumber == slide && t.buildCounter == build) break;
        t.heldShownSlide = 0;
    }
    t.busy = 0;
    t.restTimer.start(rest, [&state] { runWaitingStep(state); });
}

void EndShowTransfer(AddInState& state) {
    TransferState& t = state.transfer;
    t.restTimer.stop();
    t.retryTimer.stop();
    t.faultPending = false;
    t.heldShownSlide = 0;
    FaultOver(t);
    SetQuorvexShowMode(false);
    t.showWindow.reset();
}

void SendLatestSlide(AddInState& state, const std::shared_ptr<SlideShowWindow>& window) {
    TransferState& t = state.transfer;
    t.busy = 1;
    // The waits of a step let the show run on: slides and build steps reached
    // meanwhile only update the transfer state, and the newest of them is sent
    // once the step ends, so the projector ends on the slide on the screen.
    for (;;) {
        const int16_t slide = t.slideNumber;
        const int16_t build = t.buildCounter;
        PPTChange(state, slide, window);
        if (!t.transferActive || !ConnectionSelected(state.select)) break;
        if (t.slideNumber == slide && t.buildCounter == build) break;
    }
    t.busy = 0;
}

std::string SlideImageFileName(const WorkFolderState& work, const SlideRecord& record) {
    std::string base = record.presentationName;
    if (auto dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    // The name is the user's, and "a\..\x.odp" is a legal one: it must not
    // lead the image out of the work folder.
    base = SafeNamePart(base);
    std::string file = work.folder + "\\PV" + base + "(" + std::to_string(record.slideNumber) +
                       "-" + std::to_string(record.slideCount) + "-" +
                       std::to_string(record.buildCounter) + ").bmp";
    return characters(file) > kMaxImagePath ? std::string() : file;
}

int32_t NextShownSlide(Presentation& presentation, int32_t slideNumber, int32_t slideCount) {
    for (int32_t slide = slideNumber + 1; slide <= slideCount; ++slide) {
        auto hidden = presentation.slideHidden(slide);
        // A slide that cannot tell is taken as shown, as it always was.
        if (!hidden.ok() || !hidden.value) return slide;
    }
    return 0;
}

bool ExportNeeded(const std::string& file, SlideShowWindow& window) {
    auto pres = window.presentation();
    if (!pres.ok() || !pres.value) return true;
    auto saved = pres.value->saved();
    if (!saved.ok() || !saved.value) return true;
    return !lanterra::fs::fileSystem().fileExists(file);
}

ExportSize FitExportSize(double slideWidth, double slideHeight, int32_t screenWidth,
                         int32_t screenHeight, int32_t viewerWidth, int32_t viewerHeight,
                         uint8_t captureRotate) {
    const double w = roundEven(slideWidth);
    const double h = roundEven(slideHeight);
    if (w <= 0 || h <= 0 || screenWidth <= 0 || screenHeight <= 0) return {};
    const double s1 = std::min(screenWidth / w, screenHeight / h);
    const double w1 = roundEven(w * s1);
    const double h1 = roundEven(h * s1);

    double bw = screenWidth, bh = screenHeight;
    if (captureRotate == kRotateClockwise || captureRotate == kRotateCounterclockwise)
        std::swap(bw, bh);
    double s2 = 1.0;
    // A projector that gave no viewer size leaves the screen fit alone rather
    // than shrinking the slide to nothing.
    if (viewerWidth > 0 && viewerHeight > 0 && (bw > viewerWidth || bh > viewerHeight))
        s2 = std::min(viewerWidth / bw, viewerHeight / bh);
    return ExportSize{static_cast<int32_t>(roundEven(w1 * s2)),
                      static_cast<int32_t>(roundEven(h1 * s2))};
}

int32_t ImageFileExport(AddInState& state, const std::string& fname, int32_t slideNumber,
                        SlideShowWindow& window, const std::string& imageFileName) {
    auto pres = window.presentation();
    if (!pres.ok() || !pres.value) return kExportFailed;
    Presentation& p = *pres.value;
    auto count = p.slideCount();
    if (!count.ok() || slideNumber < 1 || slideNumber > count.value) return kExportFailed;

    if (!InWorkFolder(state.workFolder, fname)) {
        ShowAddinMessage(kMsgSaveFailed, ui::Icon::Exclamation);
        return kExportFailed;
    }

    TransferState& t = state.transfer;
    int32_t handle = kNoHandle;
    if (t.viewerWidth == 0 || t.viewerHeight == 0) {
        ViewerDialog(t, kDialogEnsureOpen, imageFileName);
        SetViewerDialogText(SlideDialogText(t, slideNumber));
        handle = OpenProjector(state);
        if (handle < 0) return kExportFailed;
        const QuorvexApi* q = Quorvex();
        int out1 = 0, out2 = 0, width = 0, height = 0;
        int32_t rc = q ? q->PJGetPcViewerInformation(handle, &out1, &out2, &width, &height) : -1;
        if (rc != 0 && rc != kQuorvexNoViewer) {
            CloseProjector(handle);
            return kExportFailed;
        }
        t.viewerWidth = width;
        t.viewerHeight = height;
    }

    Status status = Status::Ok;
    ExportSize size;
    {
        auto sw = p.slideWidth();
        auto sh = p.slideHeight();
        if (!sw.ok() || !sh.ok()) status = Status::Failed;
        Result<ScreenInfo> screen = Result<ScreenInfo>::failure(Status::Failed);
        if (status == Status::Ok) screen = HostScreen(state);
        if (status == Status::Ok && !screen.ok()) status = screen.status;
        if (status == Status::Ok) {
            size = FitExportSize(sw.value, sh.value, screen.value.width, screen.value.height,
                                 t.viewerWidth, t.viewerHeight, state.settings.captureRotate);
            if (size.width <= 0 || size.height <= 0) status = Status::InvalidArgument;
        }
    }
    if (status == Status::Ok)
        status = p.exportSlide(slideNumber, fname, "bmp", size.width, size.height);
    if (status != Status::Ok) {
        if (handle >= 0) CloseProjector(handle);
        ShowAddinMessage(kMsgSaveFailed, ui::Icon::Exclamation);
        return kExportFailed;
    }
    return handle >= 0 ? handle + 1 : 0;
}

bool CaptureSlideWindow(AddInState& state, const std::string& file) {
    if (!InWorkFolder(state.workFolder, file)) return true;
    TickTimerStart(state.ticks, kCaptureSlot, kCaptureDelayMs);
    TickTimerWait(state.ticks, kCaptureSlot);
    const QuorvexApi* q = Quorvex();
    if (!q) return true;
    std::vector<char> path(file.size() + 1);
    std::copy(file.begin(), file.end(), path.begin());
    return q->PJCaptureWindow(0, path.data(), 0, 0, 0) != 0;
}

int32_t PPTChange(AddInState& state, int32_t slideNumber,
                  const std::shared_ptr<SlideShowWindow>& window) {
    TransferState& t = state.transfer;
    t.viewerWidth = 0;
    t.viewerHeight = 0;
    if (!ConnectionSelected(state.select)) {
        // Declined before the show: not asked again at every slide.
        if (t.selectionDeclined) return kChangeDone;
        SelectForSlideShow(state);
        t.pendingWindow = window;
        return kChangeDone;
    }
    if (!t.transferActive || !window) return kChangeFailed;
    // Without its own private folder the add-in writes no image at all.
    if (!state.workFolder.ready) {
        ShowAddinMessage(kMsgSaveFailed, ui::Icon::Exclamation);
        return kChangeFailed;
    }

    SlideRecord current = currentRecord(t);
    SlideRecord next = current;
    const std::string file = SlideImageFileName(state.workFolder, current);
    if (file.empty()) {
        ShowAddinMessage(kMsgNameTooLong, ui::Icon::Exclamation);
        return kChangeFailed;
    }

    int32_t result = 0;
    std::string nextFile;
    if (state.settings.animation != 0) {
        ViewerDialog(t, kDialogClose, "");
        if (ExportNeeded(file, *window) && CaptureSlideWindow(state, file)) return kChangeFailed;
        result = TransferSlide(state, file, 1, slideNumber, "", kNoHandle);
    } else {
        int32_t handle = kNoHandle;
        // Neither a device nor the indicator outlives a slide that failed.
        auto fail = [&handle, &t] {
            if (handle >= 0) CloseProjector(handle);
            ViewerDialog(t, kDialogClose, "");
            return kChangeFailed;
        };
        if (ExportNeeded(file, *window)) {
            int32_t r = ImageFileExport(state, file, slideNumber, *window, file);
            if (r == kExportFailed) return fail();
            if (r > 0) handle = r - 1;
        }
        auto pres = window->presentation();
        auto saved =
            pres.ok() && pres.value ? pres.value->saved() : Result<bool>::failure(Status::Failed);
        const int32_t ahead = saved.ok() && saved.value
                                  ? NextShownSlide(*pres.value, slideNumber, current.slideCount)
                                  : 0;
        if (ahead > 0) {
            next.slideNumber = static_cast<int16_t>(ahead);
            nextFile = SlideImageFileName(state.workFolder, next);
            if (nextFile.empty()) {
                ShowAddinMessage(kMsgNameTooLong, ui::Icon::Exclamation);
                return fail();
            }
            if (ExportNeeded(nextFile, *window)) {
                int32_t r = ImageFileExport(state, nextFile, ahead, *window, file);
                if (r == kExportFailed) return fail();
                if (r > 0) handle = r - 1;
            }
        }
        // Shown already from the copy the projector held: only the next goes.
        const bool shown = t.heldShownSlide == slideNumber &&
                           t.heldShownBuild == current.buildCounter && !ExportNeeded(file, *window);
        t.heldShownSlide = 0;
        result = TransferSlide(state, file, 0, slideNumber, nextFile, handle, ahead, shown);
    }
    KeepWithinBound(state.workFolder, file, nextFile);
    return result != 0 ? kChangeFailed : kChangeDone;
}

}  // namespace lanterra::vistrel
