// The splash window shown while the presentation program starts.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace lanterra::pictavo {

class frmSplash {
  public:
    class View {
      public:
        virtual ~View() = default;
        virtual void show(const frmSplash& splash) = 0;  // centred on the screen
        virtual void close() = 0;
    };

    // Caption "PowerPoint File Importation"; the label shows the version name,
    // a blank and "Starting...".
    void Show(std::string_view versionName);
    void Close();

    bool visible() const { return visible_; }
    std::string Caption() const;
    const std::string& label() const { return label_; }

    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

  private:
    void record(std::string_view event) const;

    bool visible_ = false;
    std::string label_;
    std::shared_ptr<View> view_;
};

frmSplash& splashWindow();

}  // namespace lanterra::pictavo
