// The connection selection window as the office's own toolkit draws it, for
// Seekwire inside the office's process. Built into the office module under
// the same entry name as the Qt window.
#include <type_traits>

#include "platform/ui/QtEntry.h"
#include "platform/ui/office/Form.h"
#include "seekwire/HeadlessRecord.h"
#include "seekwire/views/SelectViews.h"

namespace lanterra::pjsearch::views {

namespace {

using ui::office::Form;
using ui::office::Place;

// How often the window takes what the search threads found.
constexpr int kPumpIntervalMs = 20;

// One list row: name, address and power text separated by four spaces, with a note when the entry
// cannot be chosen.
std::string rowText(const ProjectorEntry& e) {
    return e.name + "    " + e.address + "    " + powerText(e.power) +
           (e.selectable ? "" : "    (cannot be chosen)");
}

class SelectForm : public SelectView {
  public:
    // Each control forwards to the session through act. The list's first handler chooses the row.
    // Its second handler clears the typed text before Select, so the highlighted row is taken
    // rather than an address. A timer pumps the session at kPumpIntervalMs while the form lives.
    explicit SelectForm(Session& session) : session_(session), form_(kWindowTitle, 260, 150) {
        form_.addLabel("status", Place{6, 6, 248, 10}, "");
        form_.addList(
            "list", Place{6, 18, 248, 84},
            [this](int row) { act([row](SelectWindow& w) { w.choose(row); }); },
            [this](int) {
                act([](SelectWindow& w) {
                    w.setTyped("");
                    w.pressSelect();
                });
            });
        form_.addLabel("addressLabel", Place{6, 110, 80, 10}, "Address or host name:");
        form_.addEdit("address", Place{88, 108, 166, 12}, [this](const std::string& text) {
            act([text](SelectWindow& w) { w.setTyped(text); });
        });
        form_.addButton(
            "select", Place{6, 128, 58, 14}, "~Select",
            [this] { act([](SelectWindow& w) { w.pressSelect(); }); }, true);
        form_.addButton("search", Place{68, 128, 64, 14}, "Search ~again",
                        [this] { act([](SelectWindow& w) { w.pressSearch(); }); });
        form_.addButton("help", Place{136, 128, 56, 14}, "~Help",
                        [this] { act([](SelectWindow& w) { w.pressHelp(); }); });
        form_.addButton("cancel", Place{196, 128, 58, 14}, "Cancel",
                        [this] { act([](SelectWindow& w) { w.pressCancel(); }); });
        form_.onClose([this] { act([](SelectWindow& w) { w.close(); }); });
        pump_ = ui::ui().startTimer(kPumpIntervalMs, true, [this] { session_.pump(); });
        form_.show();
    }

    // The timer's callback captures this, so the timer is stopped before the form goes.
    ~SelectForm() override { ui::ui().stopTimer(pump_); }

    void refresh() override {
        const SelectWindow& w = session_.window();
        // A finished window stops the pump and hides the form, leaving the controls as they were.
        if (w.finished()) {
            ui::ui().stopTimer(pump_);
            form_.hide();
            return;
        }
        // While updating_ is set, act drops any handler fired by the form's own changes, so
        // refresh never comes back as a user action.
        updating_ = true;
        form_.setText("status", w.message());
        std::vector<std::string> rows;
        for (const auto& e : w.entries()) rows.push_back(rowText(e));
        // The list is reset only when some row's text changed, not on every pump.
        if (rows != rows_) {
            form_.setItems("list", rows);
            rows_ = rows;
        }
        form_.setSelected("list", w.selected());
        form_.setEnabled("select", w.canSelect());
        form_.setEnabled("address", !w.probing());
        updating_ = false;
    }

    void raise() override { form_.toFront(); }

  private:
    void act(std::function<void(SelectWindow&)> f) {
        if (!updating_) session_.act(f);
    }

    Session& session_;
    Form form_;
    std::vector<std::string> rows_;
    ui::Ui::TimerId pump_ = 0;
    bool updating_ = false;
};

}  // namespace

}  // namespace lanterra::pjsearch::views

// Returns a newly allocated form for the session; the static_assert keeps this signature equal to
// SelectWindowEntry.
LANTERRA_QT_ENTRY lanterra::pjsearch::SelectView* pjsearch_make_select_window(
    lanterra::pjsearch::Session& session) {
    return new lanterra::pjsearch::views::SelectForm(session);
}
static_assert(std::is_same_v<decltype(pjsearch_make_select_window),
                             lanterra::pjsearch::views::SelectWindowEntry>);
