/*
 * Keeps the index options dialog's edits in its own fields: Load copies resolution, format, aspect
 * and switching time from the settings, the edit methods change only these fields (ClickAspect
 * also writes AspectMode at once), and OK writes them back. The time lives in three text boxes for
 * hours, minutes and seconds plus a scroll value held within kScrollMin..kScrollMax. ShowDialog
 * always loads first, then runs the view when there is one, or else takes one scripted OK or
 * Cancel answer.
 */
#include "pictavo/frmIndexOption.h"

#include <algorithm>

#include "pictavo/IniFile.h"
#include "pictavo/Resource.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace ui = lanterra::ui;

// One options dialog for the whole program, built on first use.
frmIndexOption& optionsDialog() {
    static frmIndexOption dialog;
    return dialog;
}

namespace {

std::string twoDigits(long v) {
    // Pads to two digits, e.g. 5 gives "05"; values from 10 up are left as they are.
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// Reads a digits-only string; the cap keeps long typed input from overflowing, and empty text
// counts as 0.
long boxValue(const std::string& text) {
    long value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value > 1000000) return 1000000;  // far beyond any duration the file holds
    }
    return value;
}

}  // namespace

std::string frmIndexOption::Caption() const {
    return GetText(msg::kOptionsCaption);
}

std::vector<std::string> frmIndexOption::ResolutionItems() const {
    std::vector<std::string> items;
    for (int i = 0; i < kResolutionItems; ++i)
        items.push_back(GetText(msg::kFirstResolutionItem + i));
    return items;
}

std::vector<std::string> frmIndexOption::FormatItems() const {
    std::vector<std::string> items;
    for (int i = 0; i < kFormatItems; ++i) items.push_back(GetText(msg::kFirstFormatItem + i));
    return items;
}

void frmIndexOption::Load() {
    const auto& s = settings();
    // Codes 7 to 22 map to items by subtracting 7; any other code selects item 0.
    resolutionItem_ =
        (s.viewThumbnailBase >= 7 && s.viewThumbnailBase <= 22) ? s.viewThumbnailBase - 7 : 0;
    // Code 22 has no item of its own.
    if (resolutionItem_ >= kResolutionItems) resolutionItem_ = 0;
    formatItem_ = IndexFromFormat(s.formatCode, s.bitsPerPixel, s.qualityFactor);
    aspectChecked_ = s.aspectMode == 1;
    // A negative AutoTimer means following the device; the boxes then show kDefaultSeconds.
    followDevice_ = s.autoTimer < 0;
    boxesFromSeconds(followDevice_ ? kDefaultSeconds : s.autoTimer);
}

void frmIndexOption::boxesFromSeconds(long seconds) {
    // Negative seconds count as 0. Example: 3725 gives the boxes "1", "02", "05"; only the scroll
    // value is clamped, the boxes keep the exact time.
    seconds = std::max(0L, seconds);
    boxes_[0] = std::to_string(seconds / 3600);
    boxes_[1] = twoDigits(seconds % 3600 / 60);
    boxes_[2] = twoDigits(seconds % 60);
    scroll_ = static_cast<int>(std::clamp<long>(seconds, kScrollMin, kScrollMax));
}

long frmIndexOption::Duration() const {
    return boxValue(boxes_[0]) * 3600 + boxValue(boxes_[1]) * 60 + boxValue(boxes_[2]);
}

void frmIndexOption::SelectResolution(int item) {
    if (item >= 0 && item < kResolutionItems) resolutionItem_ = item;
}

void frmIndexOption::SelectFormat(int item) {
    if (item >= 0 && item < kFormatItems) formatItem_ = item;
}

void frmIndexOption::ClickAspect(bool checked) {
    aspectChecked_ = checked;
    settings().aspectMode = checked ? 1 : 0;
}

void frmIndexOption::SelectFollowDevice(bool follow) {
    followDevice_ = follow;
}

void frmIndexOption::EditBox(int box, std::string_view text) {
    // Box numbers outside 0 to 2 are ignored; non-digits are dropped, so "1a2" becomes "12".
    if (box < 0 || box > 2) return;
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    boxes_[static_cast<size_t>(box)] = digits;
    // A duration typed below the range stays in the boxes (OK stores it as
    // -1); the bar rests at its end.
    scroll_ = static_cast<int>(std::clamp<long>(Duration(), kScrollMin, kScrollMax));
}

void frmIndexOption::Scroll(int seconds) {
    // The boxes follow the bar, so a scrolled time always lies within the bar's range.
    boxesFromSeconds(std::clamp(seconds, kScrollMin, kScrollMax));
}

void frmIndexOption::StepBox(int box, int direction) {
    static constexpr long kUnit[] = {3600, 60, 1};
    if (box < 0 || box > 2 || direction == 0) return;
    // Steps by an hour, a minute or a second, depending on the box; e.g. the minutes box up from
    // 0:59:30 gives 1:00:30, clamped to the bar's range.
    const long wanted = Duration() + (direction > 0 ? 1 : -1) * kUnit[box];
    Scroll(static_cast<int>(std::clamp<long>(wanted, kScrollMin, kScrollMax)));
}

void frmIndexOption::OK() {
    auto& s = settings();
    s.viewThumbnailBase = static_cast<int16_t>(resolutionItem_ + 7);
    // ResolutionFromCode runs after the new code is stored.
    ResolutionFromCode();
    const auto format = FormatFromIndex(formatItem_);
    s.formatCode = format.formatCode;
    s.bitsPerPixel = format.bitsPerPixel;
    s.qualityFactor = format.qualityFactor;
    const long duration = Duration();
    // Following the device, or a time outside kMinSeconds..kMaxSeconds, is stored as -1.
    if (followDevice_ || duration < kMinSeconds || duration > kMaxSeconds)
        s.autoTimer = -1;
    else
        s.autoTimer = static_cast<int16_t>(duration);
}

bool frmIndexOption::ShowDialog() {
    Load();
    auto& port = ui::ui();
    // With a view, its result is returned as it is, and no event is recorded here.
    if (view_) return view_->exec(*this);

    ui::Event event;
    event.kind = "dialog";
    event.caption = Caption();
    event.text = ResolutionItems()[static_cast<size_t>(resolutionItem_)];
    event.buttons = {GetText(msg::kOkButton), GetText(msg::kCancelButton)};
    event.extra = {{"dialog", "frmIndexOption"},
                   {"format", FormatItems()[static_cast<size_t>(formatItem_)]},
                   {"aspect", aspectChecked_ ? "1" : "0"},
                   {"switching", followDevice_ ? "device" : "duration"},
                   {"duration", boxes_[0] + ":" + boxes_[1] + ":" + boxes_[2]}};
    bool defaulted = false;
    // No answer left means Cancel; OK needs either catalogue text of the OK caption, and anything
    // else cancels.
    const std::string answer = port.takeAnswer(GetText(msg::kCancelButton, 4000), &defaulted);
    const bool ok = answer == GetText(msg::kOkButton) || answer == GetText(msg::kOkButton, 4000);
    event.answer = ok ? GetText(msg::kOkButton) : GetText(msg::kCancelButton);
    event.defaulted = defaulted;
    port.record(event);
    // The settings change only on OK.
    if (ok) OK();
    return ok;
}

}  // namespace lanterra::pictavo
