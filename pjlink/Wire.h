// The PJLink text lines: framing the byte stream into CR-ended lines, and
// reading greetings, replies, notices and search answers. No I/O here; every
// reader takes any bytes a network peer may send and says what is wrong.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lanterra::pjlink {

// Collects bytes until a CR ends a line. A LF right after a CR (a CR LF
// line end) is skipped. More than maxLine bytes without a CR is an overflow:
// the buffer keeps nothing more and the stream cannot be trusted after it.
class LineBuffer {
  public:
    explicit LineBuffer(size_t maxLine) : maxLine_(maxLine) {}
    void append(const char* bytes, size_t size);
    // The next complete line without its CR, if there is one.
    std::optional<std::string> next();
    bool overflowed() const { return overflowed_; }
    bool empty() const { return pending_.empty(); }
    void clear();

  private:
    size_t maxLine_;
    std::string pending_;
    size_t openLine_ = 0;  // bytes since the last CR
    bool overflowed_ = false;
    bool skipLf_ = false;
};

struct Greeting {
    bool needsPassword = false;
    std::string random;  // the projector's random number when it asks for a password
};
// "PJLINK 0" or "PJLINK 1 <random>"; the result is a PJLINK_ code.
int parseGreeting(std::string_view line, Greeting& greeting);

// "PJLINK ERRA": the projector refused the digest.
bool isAuthError(std::string_view line);

struct Reply {
    enum class Kind { Value, Ok, Error, AuthError };
    Kind kind = Kind::Value;
    int error = 0;  // 1..4 for ERR1..ERR4
    std::string value;
};
// The reply to "%<classDigit><command> ...": "%<classDigit><command>=<value>",
// where the value may be OK, ERR1..ERR4 or ERRA. The result is a PJLINK_ code
// (PJLINK_ERR_BAD_REPLY for anything else).
int parseReply(std::string_view line, char classDigit, std::string_view command, Reply& reply);

// The PJLINK_ERR_ code of a reply's error (ERR1..ERR4).
int projectorError(int error);

struct Notice {
    std::string command;
    std::string value;
};
// A status notice: "%2<command>=<value>", the command four capitals, the
// value printable and non-empty.
std::optional<Notice> parseNotice(std::string_view line);

// A search answer: "%2ACKN=xx:xx:xx:xx:xx:xx"; the MAC address lower case.
std::optional<std::string> parseSearchAnswer(std::string_view line);

// One datagram as one line: the text before its CR (or all of it without one).
std::string_view datagramLine(std::string_view datagram);

// A command line: "%<classDigit><command> <parameter>\r".
std::string commandLine(char classDigit, std::string_view command, std::string_view parameter);

// An input code: kind 1..6 and number 1..9 or A..Z. Class 1 takes kinds 1..5
// and numbers 1..9 only.
bool isInputCode(std::string_view code);
bool isClass1InputCode(std::string_view code);

}  // namespace lanterra::pjlink
