// The index options dialog: display resolution, image format, aspect lock and
// the slide switching (follow the device, or a duration kept in three boxes
// and a scroll bar that move together).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lanterra::pictavo {

class frmIndexOption {
  public:
    static constexpr int kResolutionItems = 15;
    static constexpr int kFormatItems = 10;
    static constexpr int kDefaultSeconds = 5;
    static constexpr int kMinSeconds = 5;
    static constexpr int kMaxSeconds = 32767;
    // The scroll bar spans the durations that can be stored.
    static constexpr int kScrollMin = kMinSeconds;
    static constexpr int kScrollMax = kMaxSeconds;

    class View {
      public:
        virtual ~View() = default;
        // Shows the dialog modally; the view calls the logic's setters and
        // OK() or Cancel(). Returns true when OK closed it.
        virtual bool exec(frmIndexOption& dialog) = 0;
    };

    // Fills the controls from the settings.
    void Load();

    // Texts of the controls, from the catalogue.
    std::string Caption() const;
    std::vector<std::string> ResolutionItems() const;
    std::vector<std::string> FormatItems() const;

    int resolutionItem() const { return resolutionItem_; }
    int formatItem() const { return formatItem_; }
    bool aspectChecked() const { return aspectChecked_; }
    bool followDevice() const { return followDevice_; }
    const std::array<std::string, 3>& timeBoxes() const { return boxes_; }
    int scrollValue() const { return scroll_; }
    // The boxes and the scroll bar can be used only with "Set a duration".
    bool durationEnabled() const { return !followDevice_; }
    // hours × 3600 + minutes × 60 + seconds of the boxes (empty counts 0).
    long Duration() const;

    void SelectResolution(int item);
    void SelectFormat(int item);
    // A click on the check box stores AspectMode at once.
    void ClickAspect(bool checked);
    void SelectFollowDevice(bool follow);
    // Digits only: other characters are dropped. Recomputes the scroll bar.
    void EditBox(int box, std::string_view text);
    // Rewrites the three boxes from the value in seconds.
    void Scroll(int seconds);
    // The Up (+1) or Down (-1) key in a box: one hour, minute or second more
    // or less, within the scroll bar's range.
    void StepBox(int box, int direction);

    // Stores resolution, format and AutoTimer in the settings.
    void OK();
    void Cancel() {}

    // Shows the dialog (headless: records its state and takes "OK" or "Cancel").
    bool ShowDialog();

    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

  private:
    void boxesFromSeconds(long seconds);

    int resolutionItem_ = 0;
    int formatItem_ = 4;
    bool aspectChecked_ = true;
    bool followDevice_ = true;
    std::array<std::string, 3> boxes_{"0", "00", "05"};
    int scroll_ = kDefaultSeconds;
    std::shared_ptr<View> view_;
};

frmIndexOption& optionsDialog();

}  // namespace lanterra::pictavo
