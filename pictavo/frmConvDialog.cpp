/*
 * Converts a presentation's slides into image files through a modal dialog, with or without a
 * window. GetImageFileList resets the run, checks the parameters (which also opens the PptLink),
 * reads the slide count and renders slide 1. It then starts a 1 ms timer and shows the dialog; the
 * timer either starts save-all or moves focus to Cancel. The button actions share the slide
 * position, the saved count, the image list and the running_ flag. Each action disables every
 * button and sets running_ while it works, so close requests are refused until applyEnabling
 * restores the buttons. closeDialog ends the link and turns the list into the returned result;
 * closed_ keeps it from running twice.
 */
#include "pictavo/frmConvDialog.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "pictavo/AppState.h"
#include "pictavo/DeferredSyncs.h"
#include "pictavo/IniFile.h"
#include "pictavo/MainMod.h"
#include "pictavo/OrderedWork.h"
#include "pictavo/Resource.h"
#include "pictavo/frmSplash.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;
namespace ui = lanterra::ui;
using Button = frmConvDialog::Button;

namespace {

// Press searches captions in this order, and focusAfter falls back through it. None is left out.
constexpr Button kButtons[] = {Button::ImagePrev,         Button::ImageSkip,
                               Button::ImageToFileSingle, Button::ImageToFileContinue,
                               Button::EndDialog,         Button::Command1};

// The enum value indexes enabled_. None is slot 0, which applyEnabling never sets; Enabled tests
// None explicitly.
int slot(Button button) {
    return static_cast<int>(button);
}

// kind is ConvertParams::formatKind. CheckParameters calls this only for kinds 0 to 3, so default
// is reached only for 3.
bool bitsAllowed(int kind, int bits) {
    switch (kind) {
        case 0:
            return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case 1:
        case 2:
            return bits == 8 || bits == 24;
        default:
            return true;  // GIF is always 8 bits
    }
}

// Drops every '&', so "&Output" and "Output" compare equal in Press.
std::string stripAccelerator(std::string_view caption) {
    std::string out;
    for (char c : caption)
        if (c != '&') out.push_back(c);
    return out;
}

void showSplash() {
    const int16_t program = DetectPresentationProgram();
    // When no program is detected (negative index), the splash shows an empty version name.
    splashWindow().Show(program >= 0 ? PresentationPrograms()[program].versionName : "");
}

void closeSplash() {
    if (splashWindow().visible()) splashWindow().Close();
}

int messageBox(const std::string& text, ui::Icon icon, ui::Buttons buttons = ui::Buttons::Ok) {
    ui::MessageBox box;
    box.caption = GetText(msg::kProgramTitle);
    box.text = text;
    box.icon = icon;
    box.buttons = buttons;
    return ui::ui().messageBox(box);
}

}  // namespace

// Format codes 6, 14 and 74 map to kind 0, 75 to kind 2 and 2 to kind 3; any other code, 23
// included, maps to kind 1. autoFlag is set when autoMode is 0.
ConvertParams ParamsFromSettings(std::string presentationPath, std::string outputPath) {
    const Settings& s = settings();
    ConvertParams params;
    params.presentationPath = std::move(presentationPath);
    params.outputPath = std::move(outputPath);
    switch (s.formatCode) {
        case 6:
        case 14:
        case 74:
            params.formatKind = 0;
            break;
        case 75:
            params.formatKind = 2;
            break;
        case 2:
            params.formatKind = 3;
            break;
        default:
            params.formatKind = 1;
    }
    params.bitsPerPixel = s.bitsPerPixel;
    params.qualityFactor = s.qualityFactor;
    params.sizeNumber = IndexResolutionNumber(s.viewThumbnailBase);
    params.reserved = 2;
    params.autoFlag = s.autoMode == 0;
    return params;
}

// Shared between GetImageFileList, which stores it, and OnTimer, which reads it; it outlives any
// one dialog.
int16_t& StoredAutoFlag() {
    static int16_t flag = 0;
    return flag;
}

frmConvDialog::frmConvDialog() {
    Load();
}

frmConvDialog::~frmConvDialog() {
    // Stopped first because the timer callback captures this and must not fire on a destroyed
    // dialog.
    stopTimer();
    // Unloading ends the link in every case, even when an action was cut short.
    link_.Close();
}

void frmConvDialog::Load() {
    caption_ = GetText(msg::kProgramTitle);
    discardList_ = true;
    running_ = false;
    // Shown while a call into the program does not return.
    link_.setNoticeTexts({GetText(msg::kConvertingCaption), GetText(msg::kConvertingPleaseWait),
                          GetText(msg::kConvertingCaption), GetText(msg::kConvertingPleaseWait)});
}

std::string frmConvDialog::ButtonCaption(Button button) {
    switch (button) {
        case Button::ImagePrev:
            return GetText(msg::kPreviousPage);
        case Button::ImageSkip:
            return GetText(msg::kNextPage);
        case Button::ImageToFileSingle:
            return GetText(msg::kOutputButton);
        case Button::ImageToFileContinue:
            return GetText(msg::kOutputAllButton);
        case Button::EndDialog:
            return GetText(msg::kCompleted);
        case Button::Command1:
            return GetText(msg::kCancelButton);
        case Button::None:
            break;
    }
    return {};
}

bool frmConvDialog::Enabled(Button button) const {
    return button != Button::None && enabled_[slot(button)];
}

// Example, at slide 1 of 3 with nothing saved: Previous is off, Next is on, both output buttons
// are on, and Completed is off because the list is empty.
void frmConvDialog::applyEnabling() {
    enabled_[slot(Button::EndDialog)] = !list_.empty();
    enabled_[slot(Button::ImageSkip)] = currentSlide_ < slideCount_;
    enabled_[slot(Button::ImageToFileSingle)] = savedCount_ < kMaxSlides;
    enabled_[slot(Button::ImageToFileContinue)] = savedCount_ == 0;
    enabled_[slot(Button::ImagePrev)] = currentSlide_ >= 2;
    enabled_[slot(Button::Command1)] = true;
}

void frmConvDialog::refresh() {
    if (view_) view_->refresh(*this);
}

// Focus goes to the pressed button if it is still enabled, then to the fallback, then to the first
// enabled button in kButtons order, else None.
void frmConvDialog::focusAfter(Button pressed, Button fallback) {
    if (Enabled(pressed)) {
        focus_ = pressed;
        return;
    }
    if (fallback != Button::None && Enabled(fallback)) {
        focus_ = fallback;
        return;
    }
    for (Button b : kButtons) {
        if (Enabled(b)) {
            focus_ = b;
            return;
        }
    }
    focus_ = Button::None;
}

void frmConvDialog::showStop(int messageId) {
    ui::ui().setWaitCursor(false);
    messageBox(GetText(messageId), ui::Icon::Stop);
}

// Every check runs and a later failure overwrites an earlier one. Example: a missing folder plus
// quality 1 reports the quality text. The dialog's fields are stored even when their check fails.
std::string frmConvDialog::CheckParameters(const ConvertParams& params) {
    auto& fs = fsys::fileSystem();
    std::string error;
    const bool exportMode = app().exportMode;

    if (!exportMode) {
        if (params.presentationPath.empty() || !fs.fileExists(params.presentationPath))
            error = GetText(msg::kPresentationMissing);
        caption_ = GetText(msg::kProgramTitle) + " - " + params.presentationPath;
    }

    // The folder keeps its trailing backslash: "C:\out\~PVT0000.PIC" gives folder "C:\out\" and
    // name "~PVT0000.PIC". A path without a backslash gives an empty folder and so the folder
    // error.
    const size_t cut = params.outputPath.rfind('\\');
    folder_ = cut == std::string::npos ? std::string() : params.outputPath.substr(0, cut + 1);
    currentName_ = cut == std::string::npos ? params.outputPath : params.outputPath.substr(cut + 1);
    const bool folderExists = !folder_.empty() && fs.folderExists(folder_);
    if (!folderExists) error = GetText(msg::kOutputFolderMissing);

    if (params.formatKind < 0 || params.formatKind > 3) {
        error = GetText(msg::kBadImageFormat);
    } else if (!bitsAllowed(params.formatKind, params.bitsPerPixel)) {
        error = GetText(msg::kBadColourCount);
    }
    // An out-of-range kind leaves formatCode_ as it was.
    static constexpr int16_t kFormatCodes[] = {6, 23, 75, 2};
    if (params.formatKind >= 0 && params.formatKind <= 3)
        formatCode_ = kFormatCodes[params.formatKind];
    // GIF is always stored with 8 bits, whatever bits were passed.
    bitsPerPixel_ = params.formatKind == 3 ? 8 : params.bitsPerPixel;

    if (params.qualityFactor < 2 || params.qualityFactor > 255)
        error = GetText(msg::kQualityOutOfRange);
    qualityFactor_ = params.qualityFactor;

    if (params.sizeNumber < 0 || params.sizeNumber > 16) error = GetText(msg::kBadSize);
    sizeNumber_ = params.sizeNumber;
    reserved_ = params.reserved;

    // The link is opened only when the folder exists. In export mode the file copy is not read.
    if (folderExists) {
        if (link_.Open(params.presentationPath) != kOpenOk) {
            error = GetText(msg::kPresentationProgramFailed);
        } else if (!exportMode && !link_.ReadFileCopy(params.presentationPath)) {
            error = GetText(msg::kPresentationProgramFailed) + " (113)";
        }
    }
    return error;
}

// Yes means convert only the first kMaxSlides slides.
bool frmConvDialog::answerTooManySlides() {
    ui::ui().setWaitCursor(false);
    const std::string text = GetText(msg::kSlidesPrefix) + std::to_string(slideCount_) + "\r" +
                             GetText(msg::kTooManySlides);
    return messageBox(text, ui::Icon::Exclamation, ui::Buttons::YesNo) == ui::IdYes;
}

namespace {
// Each slide passes through a handful of buffers of several MiB (the export,
// the picture, the encoded file). By default the allocator hands buffers that
// size back to the system when freed and the next slide faults every page in
// afresh, which cost a quarter of the conversion's own time; kept, they are
// reused slide after slide.
void keepImageBuffersForReuse() {
    static std::once_flag once;
    // mallopt settings are process-wide, so call_once applies them a single time across all
    // dialogs.
    std::call_once(once, [] {
        ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);  // the largest it takes
        ::mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    });
}
}  // namespace

// Each run starts on slide 1 with an empty list and cleared stop and close flags. Any failure
// below shows its message and falls through to the common close.
std::string frmConvDialog::GetImageFileList(const ConvertParams& params) {
    keepImageBuffersForReuse();
    result_.clear();
    currentSlide_ = 1;
    savedCount_ = 0;
    stop_ = false;
    list_.clear();
    closed_ = false;

    auto& window = ui::ui();
    if (!app().exportMode) {
        showSplash();
        window.setWaitCursor(true);
        window.pumpMessages();
    }

    if (std::string error = CheckParameters(params); !error.empty()) {
        window.setWaitCursor(false);
        messageBox(GetText(msg::kErrorPrefix) + error, ui::Icon::Stop);
    } else if (int16_t count = link_.SlideCount(); count < 1) {
        showStop(msg::kSlideCountUnknown);
    } else if (slideCount_ = count; count > kMaxSlides && !answerTooManySlides()) {
        // The user chose not to convert only the first 400 slides.
    } else {
        applyEnabling();
        if (RenderSlide(1) != kRenderOk) {
            showStop(msg::kSlideDisplayFailed);
        } else {
            window.setWaitCursor(false);
            closeSplash();
            StoredAutoFlag() = params.autoFlag ? 1 : 0;
            timerPending_ = true;
            // OnTimer fires only once the modal loop or RunWithoutWindow pumps messages.
            timerId_ = window.startTimer(1, false, [this] { OnTimer(); });
            showModal();
        }
    }

    closeSplash();
    window.setWaitCursor(false);
    // The dialog is unloaded with the entry: the link ends and the list is
    // finished even when the dialog was never shown.
    if (!closed_) closeDialog();
    // result_ was cleared at entry and is set only by closeDialog.
    return result_;
}

void frmConvDialog::showModal() {
    // shown_ tells closeDialog that there is a view to close.
    shown_ = true;
    applyEnabling();
    refresh();
    if (view_)
        view_->showModal(*this);
    else
        RunWithoutWindow();
    // A view that returned without closing the dialog counts as its close box.
    if (!closed_) {
        running_ = false;
        closeDialog();
    }
}

// While the timer is pending, the loop only pumps and sleeps 1 ms. This makes the timer's action,
// possibly a whole save-all, run before any scripted answer is taken. The Cancel caption is passed
// to takeAnswer, and each press is recorded, with "refused" when Press fails.
void frmConvDialog::RunWithoutWindow() {
    auto& window = ui::ui();
    while (!closed_) {
        window.pumpMessages();
        if (closed_) break;
        if (timerPending_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        bool defaulted = false;
        const std::string answer = window.takeAnswer(ButtonCaption(Button::Command1), &defaulted);
        ui::Event event;
        event.kind = "dialog";
        event.caption = caption_;
        event.text = label_;
        event.answer = answer;
        event.defaulted = defaulted;
        event.extra = {{"dialog", "frmConvDialog"}};
        const bool pressed = Press(answer);
        if (!pressed) event.extra.emplace_back("refused", "1");
        window.record(event);
        // Nothing more can be pressed: what is left is the close box.
        if (defaulted && !closed_) RequestClose();
    }
}

// Esc is handled before any button lookup, so it works even while an action runs. The first button
// whose caption matches decides the result; a disabled match returns false without looking
// further.
bool frmConvDialog::Press(std::string_view caption) {
    const std::string wanted = stripAccelerator(caption);
    if (wanted == "Esc" || wanted == "Escape") {
        Escape();
        return true;
    }
    for (Button b : kButtons) {
        if (stripAccelerator(ButtonCaption(b)) != wanted) continue;
        if (!Enabled(b)) return false;
        switch (b) {
            case Button::ImagePrev:
                ImagePrev();
                break;
            case Button::ImageSkip:
                ImageSkip();
                break;
            case Button::ImageToFileSingle:
                ImageToFileSingle();
                break;
            case Button::ImageToFileContinue:
                ImageToFileContinue();
                break;
            case Button::EndDialog:
                EndDialog();
                break;
            case Button::Command1:
                Cancel();
                break;
            case Button::None:
                break;
        }
        return true;
    }
    return false;
}

// Safe to call repeatedly: the port is asked to stop the timer only while one is pending.
void frmConvDialog::stopTimer() {
    if (timerPending_) ui::ui().stopTimer(timerId_);
    timerPending_ = false;
}

// The timer fires once: with the stored auto flag it starts save-all, otherwise it only moves
// focus to Cancel.
void frmConvDialog::OnTimer() {
    stopTimer();
    if (StoredAutoFlag()) {
        ImageToFileContinue();
    } else if (Enabled(Button::Command1)) {
        focus_ = Button::Command1;
        refresh();
    }
}

// progress_ is an integer percent: slide 3 of 8 gives 300 / 8 = 37. The label and progress change
// only when the render succeeds. A size that cannot be computed returns kRenderBadSize without
// calling the link.
int16_t frmConvDialog::RenderSlide(int slide) {
    auto& window = ui::ui();
    window.setWaitCursor(true);
    const std::string progressText =
        std::to_string(slide) + GetText(msg::kSlideOfSlides) + std::to_string(slideCount_);
    auto size =
        SlideImageSize(sizeNumber_, settings().aspectMode, link_.SlideWidth(), link_.SlideHeight());
    if (!size) {
        window.setWaitCursor(false);
        return kRenderBadSize;
    }
    const int16_t result = link_.RenderSlide(slide, size->width, size->height, picture_);
    if (result == kRenderOk) {
        label_ = progressText;
        progress_ = slideCount_ > 0 ? slide * 100 / slideCount_ : 0;
    }
    window.setWaitCursor(false);
    return result;
}

int16_t frmConvDialog::saveCurrent() {
    const SaveTarget target{folder_, formatCode_, bitsPerPixel_, qualityFactor_};
    const int16_t result = SaveImage(picture_, target, currentName_, list_);
    // Only a result of kSaved counts toward the kMaxSlides limit.
    if (result == kSaved) ++savedCount_;
    return result;
}

void frmConvDialog::ImagePrev() {
    step(-1, Button::ImagePrev);
}

void frmConvDialog::ImageSkip() {
    step(+1, Button::ImageSkip);
}

// running_ must be cleared before closeDialog, which does nothing while an action runs.
void frmConvDialog::step(int delta, Button pressed) {
    std::fill(std::begin(enabled_), std::end(enabled_), false);
    running_ = true;
    refresh();
    currentSlide_ += delta;
    if (RenderSlide(currentSlide_) != kRenderOk) {
        showStop(msg::kSlideDisplayFailed);
        running_ = false;
        closeDialog();
        return;
    }
    refresh();
    // Events handled here find every button disabled, and close requests are refused; Esc only
    // sets stop_.
    ui::ui().pumpMessages();
    running_ = false;
    applyEnabling();
    focusAfter(pressed, Button::None);
    refresh();
}

void frmConvDialog::ImageToFileSingle() {
    std::fill(std::begin(enabled_), std::end(enabled_), false);
    running_ = true;
    refresh();
    if (saveCurrent() != kSaved) {
        showStop(msg::kImageNotSaved);
        running_ = false;
        closeDialog();
        return;
    }
    label_ =
        std::to_string(currentSlide_) + GetText(msg::kSlideOfSlides) + std::to_string(slideCount_);
    refresh();
    ui::ui().pumpMessages();
    running_ = false;
    applyEnabling();
    // When the 400th image is saved, Output turns off and focus falls back to Cancel.
    focusAfter(Button::ImageToFileSingle, Button::Command1);
    refresh();
}

namespace {
std::optional<unsigned>& encodingWorkersSet() {
    static std::optional<unsigned> workers;
    return workers;
}
}  // namespace

void frmConvDialog::setDefaultEncodingWorkers(std::optional<unsigned> workers) {
    encodingWorkersSet() = workers;
}

unsigned frmConvDialog::defaultEncodingWorkers() {
    if (encodingWorkersSet()) return *encodingWorkersSet();
    // hardware_concurrency may return 0, so the default is at least 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

// The pictures of the save-all action being encoded, oldest first; each is
// written to its file by the dialog's thread in turn.
class frmConvDialog::PendingSaves {
  public:
    PendingSaves(unsigned workers, SaveTarget target) : target_(std::move(target)) {
        try {
            // With 0 workers the second argument is 1. If building the work throws
            // std::system_error, the object falls back to the same (0, 1) setup.
            work_ = std::make_unique<Work>(workers, workers == 0 ? 1 : workers + 2);
        } catch (const std::system_error&) {
            work_ = std::make_unique<Work>(0, 1);  // no thread to spare: one at a time
        }
    }

    bool hasRoom() const { return work_->hasRoom(); }
    bool empty() const { return work_->empty(); }
    int count() const { return count_; }
    void add(const lanterra::imaging::Image& picture) {
        // The picture is copied into a shared_ptr, so the job keeps its own copy while picture_ is
        // overwritten by the next render.
        work_->submit([picture = std::make_shared<const lanterra::imaging::Image>(picture), this] {
            return EncodeImage(*picture, target_);
        });
        ++count_;
    }
    // The oldest picture's encoding; there must be one.
    EncodedImage next() {
        --count_;
        return work_->next();
    }
    const SaveTarget& target() const { return target_; }

  private:
    const SaveTarget target_;  // before the work: its jobs read it
    using Work = OrderedWork<EncodedImage>;
    std::unique_ptr<Work> work_;
    int count_ = 0;
};

// Writes the oldest picture in hand to its file; false when it could not be
// saved.
bool frmConvDialog::saveOldestPending(PendingSaves& pending) {
    // savedCount_ counts only pictures actually written.
    if (StoreImage(pending.next(), pending.target(), currentName_, list_) != kSaved) return false;
    ++savedCount_;
    return true;
}

bool frmConvDialog::saveAllPending(PendingSaves& pending) {
    while (!pending.empty())
        if (!saveOldestPending(pending)) return false;
    return true;
}

// Save-all starts again from slide 1 and drops any images saved during review. The loop bound
// counts saved plus pending pictures, so 500 slides stop after slide 400 is queued. A completed
// run keeps the list.
void frmConvDialog::ImageToFileContinue() {
    std::fill(std::begin(enabled_), std::end(enabled_), false);
    running_ = true;
    stop_ = false;
    currentSlide_ = 1;
    savedCount_ = 0;
    list_.clear();
    refresh();
    // The slides' pictures are scratch files of this run (the index takes
    // copies of them to the card, which it syncs): a sync of each of them,
    // and of the exports they are made from, only made the run wait.
    const DeferredSyncs deferred;
    // Pictures in hand when a save fails are dropped with it.
    PendingSaves pending(encodingWorkers_, {folder_, formatCode_, bitsPerPixel_, qualityFactor_});
    // running_ is cleared before closeDialog, which refuses to close while it is set.
    auto fail = [&](int messageId) {
        showStop(messageId);
        running_ = false;
        closeDialog();
    };
    while (currentSlide_ <= slideCount_ && savedCount_ + pending.count() < kMaxSlides) {
        if (RenderSlide(currentSlide_) != kRenderOk) {
            // The slides before it are saved first, as one at a time would
            // have; a failure among them is the one told.
            return fail(saveAllPending(pending) ? msg::kSlideDisplayFailed : msg::kImageNotSaved);
        }
        refresh();
        ui::ui().pumpMessages();
        // stop_ is set by Esc during the pump. The slide just rendered is not queued, pending
        // pictures are written, and the dialog returns to review.
        if (stop_) {
            if (!saveAllPending(pending)) return fail(msg::kImageNotSaved);
            running_ = false;
            applyEnabling();
            focusAfter(Button::Command1, Button::None);
            refresh();
            return;
        }
        pending.add(picture_);
        ++currentSlide_;
        // Without encoders the slide's file is written before the next slide
        // is drawn, as one slide at a time always did.
        while (!pending.hasRoom())
            if (!saveOldestPending(pending)) return fail(msg::kImageNotSaved);
    }
    if (!saveAllPending(pending)) return fail(msg::kImageNotSaved);
    running_ = false;
    discardList_ = false;
    closeDialog();
}

// Keeps the list; Cancel leaves discardList_ as it is, and Load sets it to true.
void frmConvDialog::EndDialog() {
    if (running_) return;
    discardList_ = false;
    closeDialog();
}

void frmConvDialog::Cancel() {
    if (running_) return;
    closeDialog();
}

void frmConvDialog::Escape() {
    // Set even while an action runs, so save-all ends at its next check; the dialog closes only
    // when nothing runs.
    stop_ = true;
    if (!running_) closeDialog();
}

// Returns true if the dialog is already closed.
bool frmConvDialog::RequestClose() {
    if (running_) return false;
    if (!closed_) closeDialog();
    return true;
}

// Refused while running, and done once. The list is discarded before FinishImageList, so a
// cancelled run finishes an empty list.
void frmConvDialog::closeDialog() {
    if (running_ || closed_) return;
    stopTimer();
    if (discardList_) list_.clear();
    link_.Close();
    result_ = FinishImageList(folder_, list_);
    closed_ = true;
    if (view_ && shown_) view_->close();
}

}  // namespace lanterra::pictavo
