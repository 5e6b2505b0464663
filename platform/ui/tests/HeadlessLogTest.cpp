/*
 * Tests the headless event log, one JSON object per line. It checks how fields are escaped and
 * read back, that extra fields cannot overwrite the common ones, and that bad bytes, blank lines,
 * bad lines and a missing file are handled. It also checks that records from several forked
 * processes land as whole lines, each process's records in the order it wrote them.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ui/tests/UiTestSupport.h"

namespace lanterra::ui {
namespace {

using testing::UiSandbox;
using HeadlessLogTest = UiSandbox;

// Fills only the fields most tests look at; the rest keep Event's defaults, so defaulted reads
// back false.
Event makeEvent(std::string kind, std::string caption, std::string text = {},
                std::string answer = {}) {
    Event event;
    event.kind = std::move(kind);
    event.caption = std::move(caption);
    event.text = std::move(text);
    event.answer = std::move(answer);
    return event;
}

TEST_F(HeadlessLogTest, RoundTripsQuotesNewlinesAndJapanese) {
    Event event;
    event.kind = "dialog";
    event.caption = "\xE3\x83\x97\xE3\x83\xAD\xE3\x82\xB8\xE3\x82\xA7\xE3\x82\xAF\xE3\x82\xBF";
    // Quote, backslash, CR, LF, tab and a control byte must all come back unchanged after
    // escaping.
    event.text = "say \"hi\"\\\r\nline\ttab \x01";
    event.icon = "information";
    event.buttons = {"OK", "Skip All", "\xEF\xBD\xBA\xEF\xBE\x8B\xEF\xBE\x9F\xEF\xBD\xB0"};
    event.answer = "Skip All";
    event.defaulted = true;
    event.extra = {{"dialog", "frmPptDialog"}, {"note", "a\"b"}};
    ASSERT_TRUE(appendEventLine(log_, event));
    ASSERT_TRUE(appendEventLine(log_, makeEvent("state", "c2")));

    std::ifstream in(log_);
    std::string first;
    std::getline(in, first);
    EXPECT_NE(first.find("\"say \\\"hi\\\"\\\\\\r\\nline\\ttab \\u0001\""), std::string::npos)
        << first;
    EXPECT_NE(first.find("\"default\":true"), std::string::npos);
    EXPECT_NE(first.find(event.caption), std::string::npos) << "UTF-8 is written as is";

    auto events = readHeadlessLog(log_);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, event.kind);
    EXPECT_EQ(events[0].caption, event.caption);
    EXPECT_EQ(events[0].text, event.text);
    EXPECT_EQ(events[0].icon, event.icon);
    EXPECT_EQ(events[0].buttons, event.buttons);
    EXPECT_EQ(events[0].answer, event.answer);
    EXPECT_TRUE(events[0].defaulted);
    EXPECT_EQ(events[0].extra, event.extra);
    EXPECT_EQ(events[1].kind, "state");
    EXPECT_EQ(events[1].caption, "c2");
    EXPECT_FALSE(events[1].defaulted);
}

TEST_F(HeadlessLogTest, ExtraFieldsNeverReplaceCommonOnes) {
    Event event = makeEvent("messagebox", "Caption");
    // Extras that reuse the common keys caption and default come back neither as extras nor in
    // place of the common values.
    event.extra = {{"caption", "forged"}, {"default", "true"}};
    auto parsed = eventFromJson(eventToJson(event));
    EXPECT_EQ(parsed.caption, "Caption");
    EXPECT_FALSE(parsed.defaulted);
    EXPECT_TRUE(parsed.extra.empty());
}

TEST_F(HeadlessLogTest, BrokenUtf8IsLoggedNotLost) {
    // Bytes that are not valid UTF-8 must still leave some text in the record, not an empty field.
    Event event = makeEvent("messagebox", "C", "\x83\x76\x83\x8D");  // Shift-JIS bytes
    ASSERT_TRUE(appendEventLine(log_, event));
    auto events = readHeadlessLog(log_);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].text.empty());
}

TEST_F(HeadlessLogTest, ReaderNamesTheBadLineAndToleratesAMissingFile) {
    // A missing file reads as no events, not as an error.
    EXPECT_TRUE(readHeadlessLog((root_ / "none.jsonl").string()).empty());
    std::ofstream(log_) << "{\"kind\":\"a\"}\n\nnot json\n";
    try {
        readHeadlessLog(log_);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(":3:"), std::string::npos) << error.what();
    }
}

TEST_F(HeadlessLogTest, SeveralProcessesAppendWholeLines) {
    // There are 4 children writing 200 records each, 800 in all, each about 3000 characters long;
    // a torn or interleaved write would break a line's JSON or its text length.
    constexpr int kProcesses = 4, kRecords = 200;
    std::string longText(3000, 'x');  // longer than one pipe buffer's atomic write
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child writes through its own headless interface and leaves with _exit, so it never
        // runs on into the test framework's code.
        if (pid == 0) {
            auto ui = makeHeadlessUi();
            for (int i = 0; i < kRecords; ++i) {
                ui->record(makeEvent("state", std::to_string(p), longText, std::to_string(i)));
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto events = readHeadlessLog(log_);
    ASSERT_EQ(events.size(), static_cast<size_t>(kProcesses * kRecords));
    // next[p] is the index that process p's next record must carry in its answer field.
    std::vector<int> next(kProcesses, 0);
    for (const auto& event : events) {
        int p = std::stoi(event.caption);
        EXPECT_EQ(event.text.size(), longText.size());
        EXPECT_EQ(event.answer, std::to_string(next[p]++)) << "each process's records in order";
    }
}

}  // namespace
}  // namespace lanterra::ui
