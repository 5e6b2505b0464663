/*
 * Runs the transfer indicator. open creates a Dialog record and makes its view either at once or,
 * under an appear delay, only once that delay has passed. updateStatus, updateBlock and
 * updatePathMessage change the model, while close and cancel end it. Every change goes through
 * render, which first lets a due window appear, then shows the model on the view if there is one
 * and records an event with the same fields to the host's UI. cancel sets both the dialog's flag
 * and cancelledAtClose_, so gate, close and check still report the cancel after the dialog is
 * gone; only open clears it.
 */
#include "noticor/IndicDialog.h"

#include <algorithm>

namespace lanterra::pjdisp {

namespace {

// Paths and path texts are clipped to this many bytes, cut back to the start of a character.
constexpr size_t kMaxPath = 260;
// In state 2 the bar runs from 10000 with nothing sent to 30000 with all sent: 50 of 200 blocks
// gives 50 * 20000 / 200 + 10000 = 15000.
constexpr int kBarBlocksBase = 10000;
constexpr int kBarBlocksSpan = 20000;
// After a window closes, before the caller goes on.
constexpr int kClosePauseMs = 200;

// Start of the UTF-8 character that ends at or before byte `end`.
size_t previousCharacter(const std::string& s, size_t end) {
    // Walks back over continuation bytes (10xxxxxx): for bytes 61 C3 A9 and end 3, byte 2 is a
    // continuation and byte 1 is not, so it returns 1.
    if (end == 0) return 0;
    size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

// When the byte at maxBytes is a continuation byte the cut moves back, so no character is split:
// clipping 61 C3 A9 to 2 bytes gives just 61.
std::string clipUtf8(const std::string& s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return s.substr(0, cut);
}

}  // namespace

// Either slash counts as a separator; a path with none is returned whole.
std::string fileNamePart(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string shortenPath(const std::string& path, int width,
                        const std::function<int(const std::string&)>& measure) {
    std::string drive;
    size_t at = 0;
    // A drive such as "C:" is kept in front and never shortened.
    if (path.size() >= 2 && path[1] == ':') {
        drive = path.substr(0, 2);
        at = 2;
    }
    size_t slash = path.find_last_of("\\/");
    std::string folder =
        (slash == std::string::npos || slash < at) ? "" : path.substr(at, slash + 1 - at);
    std::string file = fileNamePart(path.substr(at));
    std::string line = drive + folder + file;
    // A line that fits is returned without "...".
    if (measure(line) <= width) return line;
    // Each round drops two characters from the end of the folder, its trailing separator first:
    // "C:\ab\cd\f.txt" becomes "C:\ab\c...f.txt". Once the folder is used up, the line is drive +
    // "..." + name, even if it is still too wide.
    while (!folder.empty()) {
        for (int i = 0; i < 2 && !folder.empty(); ++i)
            folder.erase(previousCharacter(folder, folder.size()));
        line = drive + folder + "..." + file;
        if (measure(line) <= width) break;
    }
    return line;
}

// Returns 0 when nothing is sent yet or sent exceeds total. The math is 64-bit so elapsed x
// remaining cannot overflow: 4000 ms, 10 of 50 sent gives (160000 + 9999) / 10000 = 16 seconds.
uint32_t remainingSeconds(uint32_t elapsedMs, uint32_t sent, uint32_t total) {
    if (sent == 0 || total < sent) return 0;
    uint64_t divisor = uint64_t(sent) * 1000;
    return uint32_t((uint64_t(elapsedMs) * (total - sent) + divisor - 1) / divisor);
}

int statePosition(int state) {
    static constexpr int kPositions[] = {0, 10000, 10000, 30000, 0, 0, 2000};
    // States outside 0..6 give 0. State 6 starts at 2000, where the connecting animation in
    // timerTick begins.
    return (state >= 0 && state <= 6) ? kPositions[state] : 0;
}

Indicator::Indicator(const Strings& strings, DialogHost host, ViewFactory makeView)
    : strings_(strings), host_(std::move(host)), makeView_(std::move(makeView)) {}

// The timer callbacks capture this, so they are stopped before the object goes.
Indicator::~Indicator() {
    if (dialog_) {
        stopAnimation();
        stopAppearTimer();
    }
}

const IndicatorModel& Indicator::model() const {
    static const IndicatorModel empty;
    // With no dialog, callers get a static empty model, so the reference stays valid.
    return dialog_ ? dialog_->model : empty;
}

int Indicator::gate() const {
    // Cancellation is checked before the dialog's absence, so after cancel and close the update
    // calls still return 1.
    if (cancelledAtClose_ || (dialog_ && dialog_->cancelled)) return 1;
    if (!dialog_) return -1;
    return 0;
}

int Indicator::open(const char* path, int totalBlocks, uint32_t startTick) {
    // A live dialog refuses a second open; a cancelled one is dropped and replaced.
    if (dialog_ && !dialog_->cancelled) return -1;
    if (dialog_) {
        stopAnimation();
        stopAppearTimer();
        dialog_.reset();
    }
    auto d = std::make_unique<Dialog>();
    d->path = clipUtf8(path ? path : "", kMaxPath);
    d->total = uint16_t(totalBlocks);
    d->openTick = host_.tick();
    // A start tick of 0 means the estimate counts from the open.
    d->startTick = startTick ? startTick : d->openTick;
    cancelledAtClose_ = false;
    dialog_ = std::move(d);
    if (appearDelay_ == 0) {
        // With no delay the window is needed now; if it cannot be made, the dialog is dropped and
        // open fails with -2.
        if (!makeView()) {
            dialog_.reset();
            return -2;
        }
    } else {
        // Nothing may be due from the caller for the window to come: a
        // connection that hangs still shows it.
        dialog_->appearTimer = host_.ui().startTimer(int(appearDelay_), false, [this] {
            if (!dialog_) return;
            dialog_->appearTimer = 0;
            // The render lets appearIfDue make the window even if the caller sends nothing more.
            render("appear");
        });
    }
    dialog_->model.cancelText = strings_.text(ids::kCancel);
    refreshTitleFromPath();
    showPath(dialog_->path);
    render("open");
    return 0;
}

bool Indicator::makeView() {
    auto& d = *dialog_;
    d.view = makeView_ ? makeView_(*this) : nullptr;
    if (!d.view) return false;
    // everShown stays set after the view goes, so close knows to pause.
    d.everShown = true;
    return true;
}

void Indicator::appearIfDue() {
    auto& d = *dialog_;
    if (d.view || d.cancelled || d.closing || appearDelay_ == 0 || d.everShown) return;
    // Unsigned subtraction keeps this right across a tick wrap.
    if (host_.tick() - d.openTick < appearDelay_) return;
    stopAppearTimer();
    // A window that cannot be made leaves the transfer to go on unseen.
    if (!makeView()) return;
    // Shortened again for the width of the real window.
    if (!d.pathIsText) showPath(d.path);
}

void Indicator::stopAppearTimer() {
    if (!dialog_ || !dialog_->appearTimer) return;
    host_.ui().stopTimer(dialog_->appearTimer);
    dialog_->appearTimer = 0;
}

void Indicator::showPath(const std::string& line) {
    auto& d = *dialog_;
    if (line.empty()) {
        d.model.pathLine.clear();
        return;
    }
    IndicatorView* view = d.view.get();
    PlainIndicatorView plain;
    if (!view) view = &plain;
    // Without a window, the plain view measures in display columns, 60 wide.
    d.model.pathLine = shortenPath(line, view->pathWidth(),
                                   [view](const std::string& s) { return view->textWidth(s); });
}

void Indicator::refreshTitleFromPath() {
    auto& d = *dialog_;
    // The title is set only when there is a path or the state is 2 or 3; otherwise plainStatus may
    // put the status there.
    int percent = d.total ? int(uint32_t(d.sent) * 100 / d.total) : 0;
    if (!d.path.empty() || d.state == 2 || d.state == 3)
        d.model.title =
            formatText(strings_.text(ids::kTitlePercent), percent, fileNamePart(d.path).c_str());
}

void Indicator::refreshProgressTexts(bool remaining) {
    auto& d = *dialog_;
    d.model.status =
        formatText(strings_.text(ids::kSendBlocks), unsigned(d.sent), unsigned(d.total));
    d.model.progress = d.total ? int(uint32_t(d.sent) * kBarBlocksSpan / d.total) + kBarBlocksBase
                               : kBarBlocksBase;
    refreshTitleFromPath();
    if (!remaining) return;
    // Resetting lastPercent makes the next nonzero send compute an estimate.
    if (d.sent == 0 || d.total == 0) {
        d.model.remaining.clear();
        d.lastPercent = -1;
        return;
    }
    int percent = int(uint32_t(d.sent) * 100 / d.total);
    // The estimate changes only when the whole percent changes, not on every block.
    if (percent == d.lastPercent) return;
    d.lastPercent = percent;
    uint32_t seconds = remainingSeconds(host_.tick() - d.startTick, d.sent, d.total);
    // 3725 seconds gives 1 h 2 m 5 s, which takes the hours format.
    int h = int(seconds / 3600), m = int(seconds % 3600 / 60), s = int(seconds % 60);
    std::string label = strings_.text(ids::kEstimatedRemaining);
    if (h > 0)
        d.model.remaining = formatText(strings_.text(ids::kRemainingHms), label.c_str(), h, m, s);
    else if (m > 0)
        d.model.remaining = formatText(strings_.text(ids::kRemainingMs), label.c_str(), m, s);
    else
        d.model.remaining = formatText(strings_.text(ids::kRemainingS), label.c_str(), s);
}

int Indicator::updateStatus(int state, int blocks, uint32_t startTick) {
    if (int g = gate()) return g;
    // Only states 0..6 are accepted, which also keeps check's table index in range.
    if (state < 0 || state > 6) return -2;
    auto& d = *dialog_;
    auto& m = d.model;
    auto plainStatus = [&](int textId) {
        m.status = strings_.text(textId);
        m.remaining.clear();
        if (d.path.empty()) m.title = m.status;
    };
    switch (state) {
        case 0:
            plainStatus(ids::kReading);
            break;
        case 1:
            plainStatus(ids::kConverting);
            break;
        case 2:
            // A block count of 0, after the 16-bit cut, keeps the earlier total and sent.
            if (uint16_t(blocks) != 0) {
                d.total = uint16_t(blocks);
                d.sent = 0;
            }
            if (startTick != 0) d.startTick = startTick;
            d.state = state;
            refreshProgressTexts(true);
            break;
        case 3:
            // Complete means every block is sent, so the bar ends at 30000.
            d.sent = d.total;
            d.state = state;
            refreshProgressTexts(false);
            m.remaining = strings_.text(ids::kSendingComplete);
            break;
        case 4:
            m.status.clear();
            m.remaining.clear();
            break;
        case 5:
            plainStatus(ids::kMaking);
            break;
        case 6:
            plainStatus(ids::kConnecting);
            startAnimation();
            break;
    }
    // The animation runs only while connecting; any other state stops it.
    if (state != 6) stopAnimation();
    d.state = state;
    m.state = state;
    // State 2 keeps the block-based position from refreshProgressTexts.
    m.progress = state == 2 ? m.progress : statePosition(state);
    render("status");
    pump();
    return 0;
}

int Indicator::updateBlock(int sentValue) {
    if (int g = gate()) return g;
    auto& d = *dialog_;
    // While connecting, a block update only ends the animation.
    if (d.state == 6) {
        stopAnimation();
        return 0;
    }
    if (d.total == 0) return -1;
    // Only the low 16 bits count; a value above total returns -2 and leaves sent unchanged.
    uint32_t sent = uint32_t(sentValue) & 0xFFFF;
    if (sent > d.total) return -2;
    d.sent = uint16_t(sent);
    refreshProgressTexts(true);
    render("block");
    pump();
    return 0;
}

int Indicator::updatePathMessage(const char* text, int mode) {
    if (int g = gate()) return g;
    auto& d = *dialog_;
    std::string t = text ? text : "";
    // Mode nonzero: the text is a new path. Mode 0 with text: the text is shown as given,
    // unshortened. Mode 0 empty: back to the path.
    d.pathIsText = mode == 0 && !t.empty();
    if (mode != 0) {
        d.path = clipUtf8(t, kMaxPath);
        refreshTitleFromPath();
        showPath(d.path);
    } else if (!t.empty()) {
        d.model.pathLine = t;
    } else {
        showPath(d.path);
    }
    render("path");
    return 0;
}

int Indicator::close() {
    // With no dialog, a cancel from the last dialog still returns 1.
    if (!dialog_) return cancelledAtClose_ ? 1 : -1;
    bool cancelled = dialog_->cancelled;
    const bool everShown = dialog_->everShown;
    // closing stops appearIfDue from making a window during the last render.
    dialog_->closing = true;
    stopAnimation();
    stopAppearTimer();
    // The view goes before the render, so a delayed close event records shown as 0.
    dialog_->view.reset();
    render("close");
    dialog_.reset();
    // The pause lets the closed window's area repaint; none opened, none due.
    if (everShown) host_.sleepMs(kClosePauseMs);
    host_.ui().pumpMessages();
    return cancelled ? 1 : 0;
}

int Indicator::check(int* out) const {
    if (!out) return 0;
    if (!dialog_) {
        *out = cancelledAtClose_ ? -2 : -1;
    } else if (dialog_->cancelled) {
        *out = -2;
    } else {
        // state is 0..6 here, since updateStatus rejects anything else.
        static constexpr int kByState[] = {0, 3, 4, 4, 0, 1, 2};
        *out = kByState[dialog_->state];
    }
    return 0;
}

// The dialog stays, so gate keeps returning 1 until close; only the window is released.
void Indicator::cancel() {
    if (!dialog_ || dialog_->cancelled) return;
    dialog_->cancelled = true;
    cancelledAtClose_ = true;
    stopAnimation();
    stopAppearTimer();
    render("cancel");
    dialog_->view.reset();
}

void Indicator::timerTick() {
    if (!dialog_ || dialog_->state != 6) return;
    static constexpr int kSteps[] = {200, 100, 50, 40, 25, 20, 10, 5};
    int& p = dialog_->model.progress;
    // The step shrinks per thousand: 200 from 2000 to 2999, then 100, down to 5 from 9000 to 9999.
    // The bar never passes 10000, the start of the block range.
    if (p >= 2000 && p < 10000) p += kSteps[p / 1000 - 2];
    if (dialog_->view) dialog_->view->show(dialog_->model);
}

void Indicator::startAnimation() {
    // Only one animation timer runs; this beats once a second and repeats.
    if (dialog_->timer) return;
    dialog_->timer = host_.ui().startTimer(1000, true, [this] { timerTick(); });
}

void Indicator::stopAnimation() {
    if (!dialog_ || !dialog_->timer) return;
    host_.ui().stopTimer(dialog_->timer);
    dialog_->timer = 0;
}

void Indicator::render(const char* action) {
    auto& d = *dialog_;
    // appearIfDue runs first so a window made now shows this model.
    appearIfDue();
    if (d.view) d.view->show(d.model);
    ui::Event e;
    e.kind = "dialog";
    e.caption = d.model.title;
    e.text = d.model.status;
    e.buttons = {d.model.cancelText};
    e.extra = {{"dialog", "indicator"},
               {"action", action},
               {"state", std::to_string(d.state)},
               {"progress", std::to_string(d.model.progress)},
               {"path", d.model.pathLine},
               {"remaining", d.model.remaining},
               {"cancelled", d.cancelled ? "1" : "0"}};
    // The shown field is recorded only under an appear delay.
    if (appearDelay_ != 0) e.extra.emplace_back("shown", d.view ? "1" : "0");
    host_.ui().record(e);
}

void Indicator::pump() {
    ui::Ui& u = host_.ui();
    // Only a window that is up can be cancelled.
    if (u.headless() && dialog_ && dialog_->view && !dialog_->cancelled) {
        bool defaulted = false;
        std::string answer = u.takeAnswer("", &defaulted);
        // Either "Cancel" or the current cancel text counts as a cancel.
        if (!defaulted && (answer == "Cancel" || answer == dialog_->model.cancelText)) cancel();
    }
    u.pumpMessages();
}

}  // namespace lanterra::pjdisp

namespace lanterra::pjdisp {
// Listed language ids get a fixed face and 1041 reads its face from the string table; all others
// get an empty name.
std::string pathFontFace(uint16_t languageId) {
    switch (languageId) {
        case 1028:
        case 3076:
        case 4100:
        case 5124:
            return "MingLiU";
        case 2052:
            return "SimSun";
        case 1042:
        case 2066:
            return "Gulim";
        case 1041:
            return stringById(ids::kFontFace);
        default:
            return {};
    }
}
}  // namespace lanterra::pjdisp
