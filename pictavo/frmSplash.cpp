/*
 * Drives the splash window. Show builds the label from the version name and the starting text,
 * marks the window visible, records a "show" event, shows the view and pumps pending UI messages.
 * Close acts only while the window is visible, so calling it again records nothing.
 */
#include "pictavo/frmSplash.h"

#include "pictavo/Resource.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace ui = lanterra::ui;

frmSplash& splashWindow() {
    static frmSplash splash;
    return splash;
}

std::string frmSplash::Caption() const {
    return GetText(msg::kProgramTitle);
}

void frmSplash::Show(std::string_view versionName) {
    label_ = std::string(versionName) + " " + GetText(msg::kStarting);
    visible_ = true;
    record("show");
    if (view_) view_->show(*this);
    // Pending messages are handled here, including when there is no view.
    ui::ui().pumpMessages();
}

void frmSplash::Close() {
    // Repeated calls, or a Close before any Show, return at once.
    if (!visible_) return;
    visible_ = false;
    record("close");
    if (view_) view_->close();
}

void frmSplash::record(std::string_view event) const {
    ui::Event e;
    e.kind = "dialog";
    e.caption = Caption();
    e.text = label_;
    e.extra = {{"dialog", "frmSplash"}, {"event", std::string(event)}};
    ui::ui().record(e);
}

}  // namespace lanterra::pictavo
