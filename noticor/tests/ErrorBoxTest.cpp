/*
 * Tests the error texts and the error box. A parameterised table checks, for each function number,
 * code, detail flag and hint, either the English text or that no box is made. Separate tests check
 * the network advice, the language offset, that every table row with messages has its texts, and
 * what a shown box writes to the headless log. errorBoxText returns an optional text, where no
 * value means no box. showErrorBox returns 0 when it showed a box and -1 when there was no text.
 */
#include "noticor/ErrorBox.h"
#include "noticor/ErrorTable.h"
#include "noticor/tests/HeadlessFixture.h"
#include "platform/testing/CaseName.h"

namespace lanterra::pjdisp {
namespace {

// This text is appended after the message only when the hint is 1.
const std::string kAdvice =
    "\nThe connection environment might be experiencing technical difficulties, or\n"
    "you may need to adjust IP address settings.\n"
    "Please make sure that IP Adress is spelled correctly.";

struct TextCase {
    // function selects the row of the error table and code the library result. A non-zero detail
    // asks for the long form with title and export name, and hint is passed through as the network
    // hint.
    int function, code, detail, hint;
    const char* expected;  // null: no box
};

class ErrorTexts : public ::testing::TestWithParam<TextCase> {};

std::string textCaseName(const ::testing::TestParamInfo<TextCase>& info) {
    const TextCase& c = info.param;
    // The name is built from the numbers; the detail and hint suffixes appear only when those
    // values are non-zero.
    return "Function" + sandbox::signedName(c.function) + "Code" + sandbox::signedName(c.code) +
           (c.detail ? "WithDetail" : "") + (c.hint ? "WithHint" : "");
}

TEST_P(ErrorTexts, English) {
    const TextCase& c = GetParam();
    Strings strings;
    strings.setOffset(kEnglishOffset);
    auto text = errorBoxText(strings, c.function, c.code, c.detail, c.hint);
    if (!c.expected) {
        // The streamed text is evaluated only when the assertion fails, which is exactly when text
        // holds a value to dereference.
        EXPECT_FALSE(text) << *text;
    } else {
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.expected);
    }
}

// Rows pair one code with different functions, because a code has a text only in the rows that
// list it. -11 has a text for function 1 but not for 2, and -14 for 16 but not for 17. Code 0,
// positive codes, function 44 and function -1 give no box. With detail 1 the text is the title,
// then the code in brackets with the export name, a blank line and the message.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorTexts,
    ::testing::Values(
        TextCase{4, -3, 0, 0, "There is no projector response."},
        TextCase{4, -100, 0, 0, nullptr},  // projector error replies have no text
        TextCase{4, 0, 0, 0, nullptr}, TextCase{1, 5, 0, 0, nullptr},  // a connection number
        TextCase{1, -8, 1, 0,
                 "Communications Device Open\n(-8) : PJCommDevOpen\n\nFailure in the connection."},
        TextCase{1, -11, 0, 0, "2048 or more communications devices cannot be registered."},
        TextCase{2, -11, 0, 0, nullptr},
        TextCase{28, -21, 0, 0, "A required file cannot be found. (Noticor.dll)"},
        TextCase{3, -2, 0, 0, "Communications device has already been closed."},
        TextCase{3, -4, 0, 0, nullptr},
        TextCase{16, -14, 0, 0, "The specified file name is too long. (Maximum of 256 bytes)"},
        TextCase{17, -14, 0, 0, nullptr},
        TextCase{17, -17, 0, 0,
                 "Processing has been suspended because the projector has made a transition to "
                 "lamp cooling."},
        TextCase{22, -15, 0, 0, "Failure in the reading of the specified file."},
        TextCase{22, -16, 0, 0, "An error occurred in the conversion of the specified file."},
        TextCase{22, -22, 0, 0, "A required file cannot be found. (Convoria.dll)"},
        TextCase{23, -20, 0, 0,
                 "The connected projector does not have an image file receiving function."},
        TextCase{25, -23, 0, 0, "Previously executed capture function being processed."},
        TextCase{26, -23, 0, 0, nullptr},
        TextCase{19, -1, 0, 0, "The specified argument is wrong."},
        TextCase{21, -1, 0, 0, "A required file cannot be found. (Noticor.dll)"},
        TextCase{30, -10, 0, 0, "Failure in controlling the communications device."},
        TextCase{31, -3, 0, 0, nullptr}, TextCase{40, -9, 0, 0, "Different Passcode"},
        TextCase{35, -9, 0, 0, "The specified argument is wrong."}, TextCase{18, -1, 0, 0, nullptr},
        TextCase{20, -2, 0, 0, nullptr},
        TextCase{32, -5, 1, 0,
                 "Any Command\n(-5) : PJAnyCommandEx\n\nA receive error has occurred."},
        TextCase{43, -4, 1, 0,
                 "Acquisition of Input Signal Information\n(-4) : PJGetTestPatternInformation\n\nA "
                 "send error has occurred."},
        TextCase{44, -1, 0, 0, nullptr}, TextCase{-1, -1, 0, 0, nullptr}),
    textCaseName);

// Only hint 1 appends the advice; hint 2 gives the bare message.
TEST(ErrorTexts, NetworkAdviceOnlyForHintOne) {
    Strings strings;
    strings.setOffset(kEnglishOffset);
    EXPECT_EQ(
        *errorBoxText(strings, 1, -7, 0, 1),
        "Failure in detection of the host. Or, the network environment is incorrect." + kAdvice);
    EXPECT_EQ(*errorBoxText(strings, 1, -7, 0, 2),
              "Failure in detection of the host. Or, the network environment is incorrect.");
}

TEST(ErrorTexts, LanguagesFollowTheOffset) {
    Strings strings;  // Japanese at load
    EXPECT_EQ(*errorBoxText(strings, 4, -3, 0, 0), "プロジェクターから応答がありません。");
    // An empty value is still a value and still means a box; only a missing value means none.
    strings.setOffset(8000);  // no German set: empty texts, still a box
    EXPECT_EQ(*errorBoxText(strings, 4, -3, 0, 0), "");
}

// Rows 0 to kFunctionCount - 1 must all exist. Rows without messages are skipped; each other row
// needs a title, an export name and a non-empty text for every code it lists.
TEST(ErrorTable, EveryRowWithTextsHasATitleAndAName) {
    Strings strings;
    strings.setOffset(kEnglishOffset);
    for (int f = 0; f < kFunctionCount; ++f) {
        const ErrorRow* row = errorRow(f);
        ASSERT_TRUE(row);
        if (row->messages.empty()) continue;
        EXPECT_FALSE(strings.text(row->titleId).empty()) << f;
        EXPECT_NE(std::string(row->exportName), "") << f;
        for (auto [code, id] : row->messages) EXPECT_FALSE(strings.text(id).empty()) << f << code;
    }
}

class ErrorBoxShown : public testing::HeadlessFixture {};

// Four calls produce three records, because the -100 call returns -1 and logs nothing. An empty or
// null caption falls back to the default caption. Every box gets the exclamation icon and a single
// OK button.
TEST_F(ErrorBoxShown, DefaultCaptionAndWarningIcon) {
    Strings strings;
    strings.setOffset(kEnglishOffset);
    EXPECT_EQ(showErrorBox(ui::ui(), strings, 4, -3, 0, "", 0), 0);
    EXPECT_EQ(showErrorBox(ui::ui(), strings, 4, -100, 0, "", 0), -1);
    EXPECT_EQ(showErrorBox(ui::ui(), strings, 4, -4, 0, "My App", 0), 0);
    EXPECT_EQ(showErrorBox(ui::ui(), strings, 4, -5, 0, nullptr, 0), 0);
    auto records = log();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["caption"], "Quorvex.dll Error");
    EXPECT_EQ(records[0]["text"], "There is no projector response.");
    EXPECT_EQ(records[0]["icon"], ui::iconName(ui::Icon::Exclamation));
    EXPECT_EQ(records[0]["buttons"], nlohmann::json::array({"OK"}));
    EXPECT_EQ(records[1]["caption"], "My App");
    EXPECT_EQ(records[2]["caption"], "Quorvex.dll Error");
}

}  // namespace
}  // namespace lanterra::pjdisp
