// A window drawn with the office's own toolkit, for the thin views of dialogs
// shown inside the office. It holds controls by name and tells what the user
// does through callbacks on the office's main thread; the dialog's logic stays
// in its plain class. No UNO type shows here, so views need no office header.
//
// Places and sizes are in the toolkit's font units: a quarter of the dialog
// font's average character width across, an eighth of its height down.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lanterra::ui::office {

struct Place {
    int x, y, width, height;
};

class Form {
  public:
    Form(const std::string& title, int width, int height);
    ~Form();  // the window goes (later, when the office's loop is back)
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    void addLabel(const std::string& name, Place place, const std::string& text,
                  bool multiLine = false);
    void addGroup(const std::string& name, Place place, const std::string& text);
    void addButton(const std::string& name, Place place, const std::string& text,
                   std::function<void()> onClick, bool isDefault = false);
    void addRadio(const std::string& name, Place place, const std::string& text,
                  std::function<void()> onClick);
    void addCheck(const std::string& name, Place place, const std::string& text,
                  std::function<void(bool)> onToggle);
    void addProgress(const std::string& name, Place place, int maximum);
    void addEdit(const std::string& name, Place place,
                 std::function<void(const std::string&)> onChange);
    // onActivate: a double click on a row.
    void addList(const std::string& name, Place place, std::function<void(int)> onSelect,
                 std::function<void(int)> onActivate);

    void setTitle(const std::string& title);
    void setText(const std::string& name, const std::string& text);
    void setValue(const std::string& name, int value);
    void setChecked(const std::string& name, bool checked);
    void setEnabled(const std::string& name, bool enabled);
    void setItems(const std::string& name, const std::vector<std::string>& items);
    void setSelected(const std::string& name, int row);  // -1: none

    // The close box of the window, and Escape.
    void onClose(std::function<void()> onClose);

    // Shows it modeless, over the office's active window.
    void show();
    void hide();
    void toFront();
    // Shows it on top, while the keyboard stays with the window that had it
    // (a running slide show: the presenter's key presses must reach it).
    void showKeepingFocus();
    bool visible() const;

    // Pixels: a control's width, and a text's width in the dialog's font.
    int widthOf(const std::string& name) const;
    int textWidth(const std::string& text) const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace lanterra::ui::office
