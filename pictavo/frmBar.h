// The progress window of the index checks and the index creation: a caption,
// two text lines and a bar from 0 to 100. The logic lives here; a Qt view,
// when one is installed, shows it, and every change is recorded through the UI
// port so that a headless run can be followed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace lanterra::pictavo {

class frmBar {
  public:
    class View {
      public:
        virtual ~View() = default;
        virtual void refresh(const frmBar& bar) = 0;  // shown, texts or percent changed
        virtual void hide() = 0;
    };

    // Makes the window visible with the caption, the first line, the second line
    // shortened to 48 characters and the percent (0..100), and redraws at once.
    void ShowProgress(std::string_view caption, std::string_view line1, std::string_view line2,
                      int percent);
    // Empties texts and bar.
    void Reset();
    void Hide();
    // Closes the window (it loads again at the next ShowProgress).
    void Unload();

    bool visible() const { return visible_; }
    const std::string& caption() const { return caption_; }
    const std::string& line1() const { return line1_; }
    const std::string& line2() const { return line2_; }
    int percent() const { return percent_; }

    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

  private:
    void record(std::string_view event) const;

    bool visible_ = false;
    std::string caption_, line1_, line2_;
    int percent_ = 0;
    std::shared_ptr<View> view_;
};

frmBar& progressWindow();

// A path of at most `limit` characters stays; a longer text without "\" is cut
// to its first `limit` characters; otherwise the start of the path, "..." and
// the part from the last "\" on, or that last part alone when it is too long.
std::string ShortenPath(std::string_view text, size_t limit = 48);

}  // namespace lanterra::pictavo
