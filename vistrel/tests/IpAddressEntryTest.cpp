// The address fields' key rules, driven the way the window drives them: each
// key goes down in the field that has the focus, types its character there
// unless the key was used up, and comes up again.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "vistrel/IpAddressEntry.h"

namespace lanterra::vistrel {
namespace {

// One key as the window would deliver it: a key code for KeyDown and KeyUp, and a character for
// KeyPress, where 0 means the key types nothing.
struct Key {
    int vk;
    char ch;
};

// Built once on first use and kept for every later call; the names are matched whole, angle
// brackets included.
const std::map<std::string, Key>& namedKeys() {
    static const std::map<std::string, Key> keys = {
        {"<BS>", {kVkBack, '\b'}},     {"<Enter>", {kVkReturn, '\r'}}, {"<Left>", {kVkLeft, 0}},
        {"<Up>", {kVkUp, 0}},          {"<Right>", {kVkRight, 0}},     {"<Down>", {kVkDown, 0}},
        {"<Home>", {kVkHome, 0}},      {"<End>", {kVkEnd, 0}},         {"<Del>", {kVkDelete, 0}},
        {"<Pad.>", {kVkDecimal, '.'}},
    };
    return keys;
}

// "19<Left>2" types 1, 9, Left, 2 into whichever field has the focus.
void type(IpAddressEntry& entry, const std::string& keys) {
    // Moves i by one character, or by the whole "<...>" name, so each pass handles exactly one
    // key.
    for (size_t i = 0; i < keys.size();) {
        Key key{0, keys[i]};
        size_t used = 1;
        if (keys[i] == '<') {
            // A name that is not in the table, or a '<' with no closing '>', makes at() throw
            // std::out_of_range and fails the test.
            const size_t end = keys.find('>', i);
            const std::string name = keys.substr(i, end - i + 1);
            key = namedKeys().at(name);
            used = name.size();
        } else if (keys[i] == '.') {
            key.vk = kVkPeriod;
        } else if (keys[i] >= '0' && keys[i] <= '9') {
            // A digit's key code is its own character code, e.g. '7' gives 0x37. Any other
            // character, such as 'a' or '-', keeps code 0 and reaches the field only through
            // KeyPress.
            key.vk = keys[i];
        }
        const int field = entry.focus();
        // KeyDown returns true when it has used the key up; then no character is typed, just as
        // the window skips KeyPress.
        if (!entry.KeyDown(field, key.vk) && key.ch != 0) entry.KeyPress(field, key.ch);
        // The focus is read again because the key may have moved it: the third digit of "192"
        // carries on to the next field, so that key comes up there.
        entry.KeyUp(entry.focus(), key.vk);
        i += used;
    }
}

std::string texts(const IpAddressEntry& entry) {
    std::ostringstream out;
    // Joins the fields with '|', so an entry with no text reads "|||" and kFull reads
    // "192|168|10|7".
    for (int i = 0; i < IpAddressEntry::kFields; ++i) out << (i ? "|" : "") << entry.field(i).text;
    return out.str();
}

// parts, field, selStart and selLength set the entry up, and keys is typed into it. texts, focus,
// caret and selected are the expected results; caret and selected are checked against the focused
// field's selStart and selLength.
struct KeyCase {
    const char* name;
    std::array<std::string, 4> parts;
    int field, selStart, selLength;
    const char* keys;
    const char* texts;
    int focus, caret, selected;
};

// Lets gtest print only the case name when a case fails.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class IpAddressEntryKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(IpAddressEntryKeys, MoveAndEditAsTheRulesSay) {
    const KeyCase& c = GetParam();
    IpAddressEntry entry;
    entry.SetParts(c.parts);
    entry.Select(c.field, c.selStart, c.selLength);
    type(entry, c.keys);
    EXPECT_EQ(texts(entry), c.texts);
    ASSERT_EQ(entry.focus(), c.focus);
    EXPECT_EQ(entry.field(c.focus).selStart, c.caret);
    EXPECT_EQ(entry.field(c.focus).selLength, c.selected);
}

const std::array<std::string, 4> kEmpty{};
const std::array<std::string, 4> kFull{"192", "168", "10", "7"};

// Each case is named after its name field, so the names must be unique and usable as test names.
// Traced example, ThreeDigitParts: "192" carries on to field 1, where the leading "." is ignored;
// "168" carries on the same way; "1." jumps to field 3; "20" leaves the caret at 2.
INSTANTIATE_TEST_SUITE_P(
    AddressKeys, IpAddressEntryKeys,
    ::testing::Values(
        // Typing straight through: three digits carry on, "." jumps ahead
        // after a digit and is ignored at the start of a field.
        KeyCase{"ThreeDigitParts", kEmpty, 0, 0, 0, "192.168.1.20", "192|168|1|20", 3, 2, 0},
        KeyCase{"ShortParts", kEmpty, 0, 0, 0, "10.0.0.1", "10|0|0|1", 3, 1, 0},
        KeyCase{"KeypadDecimal", kEmpty, 0, 0, 0, "10<Pad.>5", "10|5||", 1, 1, 0},
        KeyCase{"CarryOnSelectsNextText", kFull, 0, 0, 3, "172", "172|168|10|7", 1, 0, 3},
        KeyCase{"LastFieldDoesNotCarryOn", kEmpty, 3, 0, 0, "1234", "|||123", 3, 3, 0},
        KeyCase{"DotSelectsNextText", kFull, 1, 1, 0, ".", "192|168|10|7", 2, 0, 2},
        KeyCase{"DotWithSelectionStays", kFull, 1, 0, 1, ".", "192|168|10|7", 1, 0, 1},
        KeyCase{"DotInLastField", kFull, 3, 1, 0, ".", "192|168|10|7", 3, 1, 0},
        KeyCase{"OtherCharactersIgnored", kEmpty, 0, 0, 0, "a-+ ", "|||", 0, 0, 0},
        KeyCase{"FullFieldRefusesDigit", kFull, 0, 1, 0, "5", "192|168|10|7", 0, 1, 0},
        KeyCase{"RefusedDigitDoesNotCarryOn", kFull, 0, 2, 0, "5", "192|168|10|7", 0, 2, 0},
        // Enter moves on, except from the last field.
        KeyCase{"EnterMovesOn", kFull, 0, 1, 0, "<Enter>", "192|168|10|7", 1, 0, 0},
        KeyCase{"EnterInLastField", kFull, 3, 1, 0, "<Enter>", "192|168|10|7", 3, 1, 0},
        // Backspace crosses back at the start of a field, edits otherwise.
        KeyCase{"BackspaceCrossesBack", kFull, 2, 0, 0, "<BS>", "192|168|10|7", 1, 3, 0},
        KeyCase{"BackspaceThenEdits", kFull, 2, 0, 0, "<BS><BS>", "192|16|10|7", 1, 2, 0},
        KeyCase{"BackspaceAtFirstStart", kFull, 0, 0, 0, "<BS>", "192|168|10|7", 0, 0, 0},
        KeyCase{"BackspaceDeletesSelection", kFull, 1, 0, 3, "<BS>", "192||10|7", 1, 0, 0},
        KeyCase{"DeleteAhead", kFull, 0, 0, 0, "<Del>", "92|168|10|7", 0, 0, 0},
        // Arrows cross at the ends; Up and Down go as Left and Right.
        KeyCase{"LeftCrossesBack", kFull, 1, 0, 0, "<Left>", "192|168|10|7", 0, 3, 0},
        KeyCase{"UpCrossesBack", kFull, 1, 0, 0, "<Up>", "192|168|10|7", 0, 3, 0},
        KeyCase{"LeftWithSelectionStays", kFull, 1, 0, 2, "<Left>", "192|168|10|7", 1, 0, 0},
        KeyCase{"LeftInsideField", kFull, 1, 2, 0, "<Left>", "192|168|10|7", 1, 1, 0},
        KeyCase{"RightCrossesOn", kFull, 0, 3, 0, "<Right>", "192|168|10|7", 1, 0, 0},
        KeyCase{"DownCrossesOn", kFull, 0, 3, 0, "<Down>", "192|168|10|7", 1, 0, 0},
        KeyCase{"RightInsideField", kFull, 0, 1, 0, "<Right>", "192|168|10|7", 0, 2, 0},
        KeyCase{"RightAtLastEnd", kFull, 3, 1, 0, "<Right>", "192|168|10|7", 3, 1, 0},
        KeyCase{"HomeToFirstField", kFull, 2, 1, 0, "<Home>", "192|168|10|7", 0, 0, 0},
        KeyCase{"EndToLastField", kFull, 1, 1, 0, "<End>", "192|168|10|7", 3, 1, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(IpAddressEntry, DotKeyLengthensTheFieldOnlyWhileHeld) {
    IpAddressEntry entry;
    entry.SetParts({"1", "", "", ""});
    entry.Select(0, 1, 0);
    // Only the key going down is driven here, with no KeyPress after it. That is enough to
    // lengthen field 0 and to move the focus to field 1.
    EXPECT_FALSE(entry.KeyDown(0, kVkDecimal));
    EXPECT_EQ(entry.field(0).maxLength, IpAddressEntry::kFieldLengthWhileDot);
    EXPECT_EQ(entry.focus(), 1);
    // The focus left by the mouse before the key came up: nothing stays long.
    entry.Focus(3);
    // The key comes up in field 3, which is neither the lengthened field 0 nor field 1, the focus
    // when the key went down. Even so, every field must be back to kFieldLength.
    entry.KeyUp(3, kVkDecimal);
    for (int i = 0; i < IpAddressEntry::kFields; ++i)
        EXPECT_EQ(entry.field(i).maxLength, IpAddressEntry::kFieldLength) << i;
}

TEST(IpAddressEntry, EveryEditIsReportedAndLoadingIsNot) {
    IpAddressEntry entry;
    std::vector<int> changes;
    entry.setOnChange([&](int field) { changes.push_back(field); });
    entry.SetParts({"300", "1", "1", "1"});
    EXPECT_TRUE(changes.empty());
    entry.Select(1, 1, 0);
    // Trace with the caret after "1": "2" gives "12" and is reported; <BS> gives "1" and is
    // reported. <Del> at the end has nothing to delete, and <Left> only moves the caret, so
    // exactly two reports arrive.
    type(entry, "2<BS><Del><Left>");
    EXPECT_EQ(changes, (std::vector<int>{1, 1}));
}

TEST(IpAddressEntry, OutOfRangeValueKeepsTheFocus) {
    IpAddressEntry entry;
    std::vector<int> complaints;
    entry.setOnChange([&](int field) {
        // The partial values "2" and "25" pass this check; only "256" is marked.
        if (!entry.OutOfRange(field)) return;
        complaints.push_back(field);
        entry.MarkOutOfRange(field);
    });
    entry.Select(0, 0, 0);
    // The third digit would normally carry on to field 1. Marking the field keeps the focus on
    // field 0 and selects all three characters instead.
    type(entry, "256");
    EXPECT_EQ(complaints, std::vector<int>{0});
    EXPECT_EQ(entry.focus(), 0);
    EXPECT_EQ(entry.field(0).selStart, 0);
    EXPECT_EQ(entry.field(0).selLength, 3);
    // Typed over, the field carries on as usual.
    type(entry, "255");
    EXPECT_EQ(texts(entry), "255|||");
    EXPECT_EQ(entry.focus(), 1);
}

TEST(IpAddressEntry, OutOfRangeReadsTheWholeText) {
    // The whole text is judged, not its first three characters. "0255" is in range, while "1000"
    // and a 23-digit string are out of range. "-5" and the empty text count as in range.
    const std::pair<const char*, bool> cases[] = {
        {"", false},   {"0", false},  {"255", false}, {"0255", false},
        {"256", true}, {"999", true}, {"1000", true}, {"99999999999999999999999", true},
        {"-5", false},
    };
    for (const auto& [text, expected] : cases) {
        IpAddressEntry entry;
        entry.SetParts({text, "", "", ""});
        EXPECT_EQ(entry.OutOfRange(0), expected) << text;
    }
}

}  // namespace
}  // namespace lanterra::vistrel
