/*
 * A single process-wide progress window that holds a caption, two text lines and a percent.
 * ShowProgress sets that state, records a "show" event through the UI port, asks any installed
 * view to redraw and pumps messages. Hide records "hide" and hides the view. Unload hides the
 * window and then empties it.
 */
#include "pictavo/frmBar.h"

#include <algorithm>

#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace ui = lanterra::ui;

std::string ShortenPath(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    const auto slash = text.rfind('\\');
    if (slash == std::string_view::npos) return std::string(text.substr(0, limit));
    const std::string_view last = text.substr(slash);
    // Signed arithmetic lets a long last part give a negative keep instead of wrapping. Example:
    // limit 48 and last "\file.txt" (9 chars) give keep 36, so the result is 36 + 3 + 9 = 48
    // characters.
    const auto keep = static_cast<long>(limit) - static_cast<long>(last.size()) - 3;
    if (keep > 0)
        return std::string(text.substr(0, static_cast<size_t>(keep))) + "..." + std::string(last);
    return std::string(last);
}

frmBar& progressWindow() {
    // A function-local static: one window per process, built on the first call.
    static frmBar bar;
    return bar;
}

void frmBar::ShowProgress(std::string_view caption, std::string_view line1, std::string_view line2,
                          int percent) {
    visible_ = true;
    caption_ = caption;
    line1_ = line1;
    line2_ = ShortenPath(line2);
    percent_ = std::clamp(percent, 0, 100);
    // record reads the fields just assigned, so it must come after them.
    record("show");
    if (view_) view_->refresh(*this);
    // Handles pending UI events, including the redraw, before control returns to the caller's
    // long-running work.
    ui::ui().pumpMessages();
}

void frmBar::Reset() {
    caption_.clear();
    line1_.clear();
    line2_.clear();
    percent_ = 0;
    // A hidden window is not redrawn; the next ShowProgress refreshes it anyway.
    if (view_ && visible_) view_->refresh(*this);
}

void frmBar::Hide() {
    // Hiding an already hidden window records nothing, so repeated Unload calls log only one
    // "hide".
    if (!visible_) return;
    visible_ = false;
    record("hide");
    if (view_) view_->hide();
}

void frmBar::Unload() {
    // Hide runs first so the "hide" event still carries the texts. Reset then finds visible_ false
    // and does not redraw.
    Hide();
    Reset();
}

void frmBar::record(std::string_view event) const {
    ui::Event e;
    e.kind = "progress";
    e.caption = caption_;
    e.text = line1_ + "\n" + line2_;
    e.extra = {
        {"dialog", "frmBar"}, {"event", std::string(event)}, {"percent", std::to_string(percent_)}};
    ui::ui().record(e);
}

}  // namespace lanterra::pictavo
