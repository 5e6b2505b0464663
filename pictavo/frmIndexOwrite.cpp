/*
 * Implements the overwrite question and the overwrite state that is shared across the process.
 * Buttons() is the one table that links each Command1 index to a caption id, the answer to store
 * and whether to ask again. ButtonCaption, Click and IndexForAnswer each search that table.
 * ShowQuestion gets the clicked index from the view or, without one, from a scripted answer. It
 * records the event, then lets Click copy the matching row into overwriteState(), which the
 * callers read back.
 */
#include "pictavo/frmIndexOwrite.h"

#include "pictavo/Resource.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace ui = lanterra::ui;

OverwriteState& overwriteState() {
    static OverwriteState state;
    return state;
}

void ResetOverwriteState() {
    // Assigning a default-constructed state brings back answer 1 and ask true, whatever an earlier
    // run left.
    overwriteState() = OverwriteState{};
}

frmIndexOwrite& overwriteDialog() {
    static frmIndexOwrite dialog;
    return dialog;
}

const std::array<frmIndexOwrite::Button, 7>& frmIndexOwrite::Buttons() {
    // The rows come in pairs that share an answer: the plain button keeps asking, and its "All"
    // partner sets ask to false so the answer is reused. Cancel stores -1 and keeps asking.
    static const std::array<Button, 7> kButtons = {{
        {0, msg::kOverwriteButton, 0, true},
        {3, msg::kOverwriteAllButton, 0, false},
        {1, msg::kAutoSaveButton, 1, true},
        {4, msg::kAutoSaveAllButton, 1, false},
        {5, msg::kSkipButton, 2, true},
        {6, msg::kSkipAllButton, 2, false},
        {2, msg::kCancelButton, -1, true},
    }};
    return kButtons;
}

std::string frmIndexOwrite::Caption() const {
    return GetText(msg::kOverwriteCaption);
}
std::string frmIndexOwrite::Note() const {
    return GetText(msg::kSkippedMayNotPlay);
}

std::string frmIndexOwrite::ButtonCaption(int index) const {
    // An index that is in no row gets an empty caption.
    for (const auto& button : Buttons())
        if (button.index == index) return GetText(button.textId);
    return {};
}

void frmIndexOwrite::Click(int index) {
    for (const auto& button : Buttons()) {
        // An index that matches no row returns without touching the state.
        if (button.index != index) continue;
        overwriteState().answer = button.answer;
        overwriteState().ask = button.askAgain;
        return;
    }
}

int frmIndexOwrite::IndexForAnswer(std::string_view answer) const {
    // Escape is checked before the table, so it maps to Cancel even though no caption matches it.
    if (answer == "Escape") return kCancelIndex;
    for (const auto& button : Buttons()) {
        // Exact comparison against both catalogue lookups of the caption; a differently cased
        // answer is unknown.
        if (answer == GetText(button.textId) || answer == GetText(button.textId, 4000))
            return button.index;
    }
    return -1;
}

int frmIndexOwrite::ShowQuestion(std::string_view question, std::string_view fileLine) {
    question_ = question;
    fileLine_ = fileLine;

    ui::Event event;
    event.kind = "dialog";
    event.caption = Caption();
    event.text = question_ + "\n" + fileLine_;
    for (const auto& button : Buttons()) event.buttons.push_back(ButtonCaption(button.index));
    event.extra = {{"dialog", "frmIndexOwrite"}, {"note", Note()}};

    // Only the view's return value replaces this starting value on the view path.
    int clicked = kCancelIndex;
    auto& port = ui::ui();
    if (view_) {
        clicked = view_->showModal(*this);
    } else {
        // A batch run that was not told what to do keeps what is on the drive.
        bool defaulted = false;
        // When the script has no answer left, the Skip All caption is used and defaulted reports
        // it. That makes the run keep the files already there.
        const std::string answer = port.takeAnswer(GetText(msg::kSkipAllButton, 4000), &defaulted);
        clicked = IndexForAnswer(answer);
        // An unknown scripted answer counts as Cancel, so the stored answer becomes -1.
        if (clicked < 0) clicked = kCancelIndex;
        event.defaulted = defaulted;
    }
    event.answer = ButtonCaption(clicked);
    port.record(event);
    // Click runs after the record. The return value is read back from the state, so a Cancel
    // returns -1 rather than an index.
    Click(clicked);
    return overwriteState().answer;
}

}  // namespace lanterra::pictavo
