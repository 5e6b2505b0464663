// The overwrite confirmation asked by the index checks when an image of the
// same name already lies in the index folder, and the overwrite state it
// shares with them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lanterra::pictavo {

// answer: 0 overwrite, 1 save automatically under another name, 2 skip,
// -1 cancel. ask false: reuse the answer for the remaining files of the run.
struct OverwriteState {
    int16_t answer = 1;
    bool ask = true;
};

OverwriteState& overwriteState();
// Start of a creation run: ask again, answer 1.
void ResetOverwriteState();

class frmIndexOwrite {
  public:
    struct Button {
        int index;       // Command1 index
        int32_t textId;  // catalogue id of the caption
        int16_t answer;
        bool askAgain;
    };
    // In the order the dialog shows them.
    static const std::array<Button, 7>& Buttons();
    static constexpr int kCancelIndex = 2;

    class View {
      public:
        virtual ~View() = default;
        // Shows the dialog modally; returns the Command1 index clicked
        // (kCancelIndex for Escape or closing the window).
        virtual int showModal(const frmIndexOwrite& dialog) = 0;
    };

    // Sets the two labels, shows the dialog and stores the answer clicked in
    // the overwrite state. Returns the stored answer.
    int ShowQuestion(std::string_view question, std::string_view fileLine);
    // What a click on Command1(index) stores.
    void Click(int index);

    std::string Caption() const;                 // "Check: Overwriting"
    std::string ButtonCaption(int index) const;  // "Overwrite", ...
    std::string Note() const;                    // "Skipped files may not be playable."
    const std::string& question() const { return question_; }
    const std::string& fileLine() const { return fileLine_; }

    // Headless: the Command1 index for a scripted answer, by its caption in the
    // display language or in English ("Skip All"); "Escape" is Cancel; -1 when
    // unknown.
    int IndexForAnswer(std::string_view answer) const;

    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

  private:
    std::string question_, fileLine_;
    std::shared_ptr<View> view_;
};

frmIndexOwrite& overwriteDialog();

}  // namespace lanterra::pictavo
