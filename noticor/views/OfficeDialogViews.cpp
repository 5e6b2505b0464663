// The indicator and the connect dialog as the office's own toolkit draws
// them, for Noticor inside the office's process. Built into the office module
// under the same entry names as the Qt views.
#include <type_traits>

#include "noticor/views/DialogViews.h"
#include "platform/ui/QtEntry.h"
#include "platform/ui/office/Form.h"

namespace lanterra::pjdisp::views {

namespace {

using ui::office::Form;
using ui::office::Place;

// The same 0..30000 scale as the Qt progress bar, so one model value drives both kinds of view.
constexpr int kBarMaximum = 30000;

// The view goes when its dialog closes, possibly inside the Cancel click.
class IndicatorForm : public IndicatorView {
  public:
    // The form is 220 by 96 in the Form's units, and every Place below lies inside it.
    explicit IndicatorForm(Indicator& indicator) : form_("", 220, 96) {
        form_.addProgress("animation", Place{8, 6, 204, 6}, 0);
        form_.addLabel("path", Place{8, 16, 204, 10}, "");
        form_.addLabel("status", Place{8, 30, 204, 10}, "");
        form_.addLabel("remaining", Place{8, 44, 204, 10}, "");
        form_.addProgress("progress", Place{8, 58, 204, 10}, kBarMaximum);
        form_.addButton(
            "cancel", Place{162, 74, 50, 14}, "", [&indicator] { indicator.cancel(); }, true);
        // Closing the form counts as Cancel, just like the button, and the cancel may destroy this
        // view inside the callback.
        form_.onClose([&indicator] { indicator.cancel(); });
    }

    // Every field is rewritten on each call. The form is shown only when it is not yet visible,
    // and `showKeepingFocus` is used for that.
    void show(const IndicatorModel& m) override {
        form_.setTitle(m.title);
        form_.setText("path", m.pathLine);
        form_.setText("status", m.status);
        form_.setText("remaining", m.remaining);
        form_.setText("cancel", m.cancelText);
        form_.setValue("progress", m.progress);
        if (!form_.visible()) form_.showKeepingFocus();
    }

    // The width comes from the form's laid-out path label, unlike the Qt view's fixed constant.
    int pathWidth() const override { return form_.widthOf("path"); }
    int textWidth(const std::string& text) const override { return form_.textWidth(text); }

  private:
    Form form_;
};

class ConnectForm : public ConnectView {
  public:
    // A 180 by 62 form: labels in a column 40 wide on the left and values from x 50 on, with
    // Cancel at the bottom right.
    explicit ConnectForm(ConnectDialog& dialog) : form_("", 180, 62) {
        form_.addProgress("animation", Place{8, 6, 164, 6}, 0);
        form_.addLabel("hostLabel", Place{8, 16, 40, 10}, "");
        form_.addLabel("host", Place{50, 16, 122, 10}, "");
        form_.addLabel("portLabel", Place{8, 28, 40, 10}, "");
        form_.addLabel("port", Place{50, 28, 122, 10}, "");
        form_.addButton(
            "cancel", Place{122, 42, 50, 14}, "", [&dialog] { dialog.cancel(); }, true);
        // As with the indicator, closing the window goes to the same `cancel()` as the button.
        form_.onClose([&dialog] { dialog.cancel(); });
    }

    void show(const ConnectModel& m) override {
        form_.setTitle(m.title);
        form_.setText("hostLabel", m.hostLabel);
        form_.setText("host", m.host);
        form_.setText("portLabel", m.portLabel);
        form_.setText("port", m.port);
        form_.setText("cancel", m.cancelText);
        if (!form_.visible()) form_.showKeepingFocus();
    }

  private:
    Form form_;
};

}  // namespace

}  // namespace lanterra::pjdisp::views

namespace views = lanterra::pjdisp::views;

// The strings and the language are not used here. The caller owns the returned form.
LANTERRA_QT_ENTRY lanterra::pjdisp::IndicatorView* pjdisp_make_indicator_window(
    lanterra::pjdisp::Indicator& indicator, const lanterra::pjdisp::Strings&, uint16_t) {
    return new views::IndicatorForm(indicator);
}

LANTERRA_QT_ENTRY lanterra::pjdisp::ConnectView* pjdisp_make_connect_window(
    lanterra::pjdisp::ConnectDialog& dialog, const lanterra::pjdisp::Strings&) {
    return new views::ConnectForm(dialog);
}

// Keeps these signatures equal to the header's entry types, since the library calls them by name
// through those types.
static_assert(std::is_same_v<decltype(pjdisp_make_indicator_window), views::IndicatorWindowEntry>);
static_assert(std::is_same_v<decltype(pjdisp_make_connect_window), views::ConnectWindowEntry>);
