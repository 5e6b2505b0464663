/*
 * Applies the key rules of the four address fields to the field state alone. KeyDown handles
 * movement and Delete and tells the view whether the key is used up; KeyPress applies the
 * character that follows a key that was not used up; KeyUp ends the extra length a "." key gives.
 * Every text change goes through erase or replaceSelection, which put the caret at the edit and
 * report the field to onChange. SetParts, Select and MarkOutOfRange set text or selection without
 * reporting it. The private helpers move the focus, and the view follows it after each call.
 */
#include "vistrel/IpAddressEntry.h"

#include <algorithm>
#include <charconv>

#include "vistrel/modSetup.h"

namespace lanterra::vistrel {

namespace {

// The caret position before the digit is typed: with "12" and the caret at 2, typing "3" gives
// "123" and the focus moves on, unless this is the last field or the value is above 255.
constexpr int kCarryOnPosition = 2;  // a digit typed here fills the field

bool isDotKey(int key) {
    return key == kVkDecimal || key == kVkPeriod;
}

int length(const IpAddressEntry::Field& field) {
    return static_cast<int>(field.text.size());
}

}  // namespace

void IpAddressEntry::SetParts(const std::array<std::string, kFields>& parts) {
    for (int i = 0; i < kFields; ++i) {
        Field& f = at(i);
        f = Field{};
        f.text = parts[static_cast<size_t>(i)];
    }
}

void IpAddressEntry::Focus(int index) {
    focus_ = index >= 0 && index < kFields ? index : kNoField;
}

void IpAddressEntry::Select(int index, int start, int length) {
    if (index < 0 || index >= kFields) return;
    Field& f = at(index);
    // Clamped to the text: with "12", Select(0, 5, 3) gives selStart 2 and selLength 0.
    f.selStart = std::clamp(start, 0, lanterra::vistrel::length(f));
    f.selLength = std::clamp(length, 0, lanterra::vistrel::length(f) - f.selStart);
    focus_ = index;
}

void IpAddressEntry::moveTo(int index, int caret) {
    Field& f = at(index);
    // The clamp keeps the caret inside the text, so Left at position 0 of the first field asks for
    // -1 and stays at 0.
    f.selStart = std::clamp(caret, 0, length(f));
    f.selLength = 0;
    focus_ = index;
}

void IpAddressEntry::moveToAndSelectAll(int index) {
    Field& f = at(index);
    f.selStart = 0;
    f.selLength = length(f);
    focus_ = index;
}

// Callers pass a start inside the text; the caret lands where the removed run began.
void IpAddressEntry::erase(int index, int start, int count) {
    Field& f = at(index);
    f.text.erase(static_cast<size_t>(start), static_cast<size_t>(count));
    f.selStart = start;
    f.selLength = 0;
    changed(index);
}

void IpAddressEntry::replaceSelection(int index, std::string_view with) {
    Field& f = at(index);
    // The typed text takes the selection's place and the caret ends just after it.
    f.text.replace(static_cast<size_t>(f.selStart), static_cast<size_t>(f.selLength), with);
    f.selStart += static_cast<int>(with.size());
    f.selLength = 0;
    changed(index);
}

void IpAddressEntry::changed(int index) {
    if (onChange_) onChange_(index);
}

bool IpAddressEntry::KeyDown(int index, int key) {
    if (index < 0 || index >= kFields) return false;
    focus_ = index;
    Field& f = at(index);
    // True when nothing is selected and there is only a caret.
    const bool caretOnly = f.selLength == 0;
    switch (key) {
        case kVkBack:
            // Backspace at the very start of a field moves to the end of the previous field and is
            // used up there, so it deletes nothing in that field.
            if (index > 0 && f.selStart == 0 && caretOnly) {
                moveTo(index - 1, length(field(index - 1)));
                return true;
            }
            return false;  // the Backspace character edits this field
        case kVkLeft:
        case kVkUp:
            if (index > 0 && f.selStart == 0 && caretOnly) {
                moveTo(index - 1, length(field(index - 1)));
            } else {
                // With a selection, Left collapses it to its start; with a caret, it moves one
                // place left.
                moveTo(index, caretOnly ? f.selStart - 1 : f.selStart);
            }
            return true;
        case kVkRight:
        case kVkDown:
            // At the end of a field, Right moves to the start of the next one; a selection
            // collapses to its end.
            if (index < kLastField && f.selStart == length(f)) {
                moveTo(index + 1, 0);
            } else {
                moveTo(index, caretOnly ? f.selStart + 1 : f.selStart + f.selLength);
            }
            return true;
        case kVkDecimal:
        case kVkPeriod:
            // While the key is down, this field allows one character more than three; KeyUp
            // restores the limit. It jumps ahead only before the last field, with a caret and at
            // least one character before it.
            f.maxLength = kFieldLengthWhileDot;
            if (index < kLastField && f.selStart >= 1 && caretOnly) moveToAndSelectAll(index + 1);
            return false;  // its "." is swallowed as a character
        case kVkHome:
            moveTo(0, 0);
            return true;
        case kVkEnd:
            moveTo(kLastField, length(field(kLastField)));
            return true;
        case kVkDelete:
            // Delete removes the selection, or the character after the caret; at the end of the
            // text it does nothing, but it is still used up.
            if (!caretOnly) {
                erase(index, f.selStart, f.selLength);
            } else if (f.selStart < length(f)) {
                erase(index, f.selStart, 1);
            }
            return true;
        default:
            return false;
    }
}

void IpAddressEntry::KeyPress(int index, char ch) {
    // The focus stays where the key's down stroke put it: the character of a
    // key that moved on still arrives at the field it was typed in.
    if (index < 0 || index >= kFields) return;
    if (!IsEntryKey(static_cast<unsigned char>(ch))) return;  // "." included
    Field& f = at(index);
    if (ch == kKeyEnter) {
        // Enter moves the focus without selecting; in the last field it keeps the focus there.
        if (index < kLastField) focus_ = index + 1;
        return;
    }
    if (ch == kKeyBackspace) {
        if (f.selLength > 0) {
            erase(index, f.selStart, f.selLength);
        } else if (f.selStart > 0) {
            erase(index, f.selStart - 1, 1);
        }
        return;
    }
    // "123" with nothing selected gives 3 - 0 + 1 = 4 > 3 and is refused; "123" with two
    // characters selected gives 2 and fits.
    if (length(f) - f.selLength + 1 > f.maxLength) return;  // the field is full
    // Taken before the replacement, which moves selStart past the new digit.
    const bool carryOn = index < kLastField && f.selStart == kCarryOnPosition;
    replaceSelection(index, std::string(1, ch));
    // An out-of-range value keeps the focus where the user must fix it.
    if (carryOn && !OutOfRange(index)) moveToAndSelectAll(index + 1);
}

void IpAddressEntry::KeyUp(int /*index*/, int key) {
    // All fields, not only this one and the one before: the focus may have
    // left by the mouse while the key was held.
    if (!isDotKey(key)) return;
    for (Field& f : fields_) f.maxLength = kFieldLength;
}

bool IpAddressEntry::OutOfRange(int index) const {
    const std::string& text = field(index).text;
    // An empty field is never out of range.
    if (text.empty()) return false;
    long long value = 0;
    // from_chars stops at the first non-digit; a digit run too long for long long, such as twenty
    // nines, counts as out of range unless it starts with '-'.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return text.front() != '-';
    // "256" is out of range and "255" is not; text that begins with no number gives an error and
    // is not out of range.
    return error == std::errc{} && value > kMaxPart;
}

void IpAddressEntry::MarkOutOfRange(int index) {
    if (index < 0 || index >= kFields) return;
    Field& f = at(index);
    f.selStart = 0;
    // Selects at most three characters.
    f.selLength = std::min(kFieldLength, length(f));
    focus_ = index;
}

}  // namespace lanterra::vistrel
