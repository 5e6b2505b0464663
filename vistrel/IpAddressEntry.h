// The four entry fields of a dotted IPv4 address on the settings form, with
// the keys that let the user type an address straight through: digits carry
// on into the next field, "." jumps ahead, the arrows and Backspace cross
// field borders. The fields' text, caret and selection live here so the key
// rules can be driven without a window; a view mirrors them.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace lanterra::vistrel {

// Windows virtual-key codes, as the form's views hand them over.
enum VirtualKey : int {
    kVkBack = 8,
    kVkReturn = 13,
    kVkEscape = 27,
    kVkEnd = 35,
    kVkHome = 36,
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkDelete = 46,
    kVkDecimal = 110,  // numeric keypad
    kVkPeriod = 190,   // main keyboard
};

class IpAddressEntry {
  public:
    static constexpr int kFields = 4;
    static constexpr int kLastField = kFields - 1;
    static constexpr int kFieldLength = 3;
    // The field "." went down in, until the key comes up again.
    static constexpr int kFieldLengthWhileDot = 4;
    static constexpr int kMaxPart = 255;
    static constexpr int kNoField = -1;

    struct Field {
        std::string text;
        int selStart = 0;
        int selLength = 0;
        int maxLength = kFieldLength;
    };

    // Called after every change of a field's text by the user.
    void setOnChange(std::function<void(int field)> onChange) { onChange_ = std::move(onChange); }

    // Fills the fields without calling onChange (loading is not typing).
    void SetParts(const std::array<std::string, kFields>& parts);
    const Field& field(int index) const { return fields_.at(static_cast<size_t>(index)); }
    // The field that has the focus, or kNoField.
    int focus() const { return focus_; }

    // The user put the focus into a field (mouse, Tab) or somewhere else.
    void Focus(int index);
    // The user selected with the mouse; clamped to the text.
    void Select(int index, int start, int length);

    // A key went down in a field. True when the key is used up here, so no
    // character follows it.
    bool KeyDown(int index, int key);
    // A character was typed in a field; only digits, Backspace and Enter do
    // anything.
    void KeyPress(int index, char ch);
    void KeyUp(int index, int key);

    // Not empty and above 255.
    bool OutOfRange(int index) const;
    // Selects the first three characters and takes the focus, after the user
    // was told the value is out of range.
    void MarkOutOfRange(int index);

  private:
    Field& at(int index) { return fields_.at(static_cast<size_t>(index)); }
    void moveTo(int index, int caret);
    void moveToAndSelectAll(int index);
    void replaceSelection(int index, std::string_view with);
    void erase(int index, int start, int length);
    void changed(int index);

    std::array<Field, kFields> fields_;
    int focus_ = kNoField;
    std::function<void(int)> onChange_;
};

}  // namespace lanterra::vistrel
