/*
 * Frames and reads PJLink text without doing any I/O. LineBuffer takes raw stream bytes and hands
 * back CR-ended lines; Session parses the first line with parseGreeting and each later one with
 * parseReply, and maps ERRn through projectorError. For UDP, datagramLine cuts a datagram to one
 * line for parseNotice or parseSearchAnswer. commandLine builds the outgoing text; the input code
 * checks test a code's shape before it is sent.
 */
#include "pjlink/Wire.h"

#include <algorithm>

#include "pjlink/include/lanterra_pjlink.h"

namespace lanterra::pjlink {

namespace {

constexpr std::string_view kGreetingPrefix = "PJLINK ";
constexpr std::string_view kAuthError = "PJLINK ERRA";
constexpr size_t kCommandSize = 4;
// For example "%1POWR" is 6 bytes, so '=' sits at index 6 and the value starts at 7.
constexpr size_t kHeaderSize = 2 + kCommandSize;  // '%', the class digit, the command
constexpr size_t kMaxRandom = 32;
constexpr char kCr = '\r';
constexpr char kLf = '\n';

bool isCommandChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Printable ASCII, or a byte of a UTF-8 sequence (class 2 names use UTF-8).
bool isValueByte(char c) {
    auto b = static_cast<unsigned char>(c);
    // Accepts 0x20..0x7E and every byte from 0x80, so CR, LF, NUL, other control bytes and DEL
    // never enter a value.
    return b >= 0x20 && b != 0x7F;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool allValueBytes(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isValueByte);
}

}  // namespace

void LineBuffer::append(const char* bytes, size_t size) {
    for (size_t i = 0; i < size && !overflowed_; ++i) {
        char c = bytes[i];
        // skipLf_ survives between calls, so a CR LF split across two recv chunks still drops the
        // LF.
        if (skipLf_) {
            skipLf_ = false;
            if (c == kLf) continue;
        }
        // The byte is kept even when it overflows. With maxLine 256, 256 bytes then CR is a line,
        // while a 257th byte before the CR sets overflowed_.
        pending_.push_back(c);
        if (c == kCr) {
            skipLf_ = true;
            openLine_ = 0;
        } else if (++openLine_ > maxLine_) {
            // A line may be maxLine bytes and its CR.
            overflowed_ = true;
        }
    }
}

std::optional<std::string> LineBuffer::next() {
    // A lone CR yields an empty line.
    size_t cr = pending_.find(kCr);
    if (cr == std::string::npos) return std::nullopt;
    std::string line = pending_.substr(0, cr);
    pending_.erase(0, cr + 1);
    return line;
}

void LineBuffer::clear() {
    pending_.clear();
    openLine_ = 0;
    overflowed_ = false;
    skipLf_ = false;
}

int parseGreeting(std::string_view line, Greeting& greeting) {
    greeting = Greeting{};
    if (line.substr(0, kGreetingPrefix.size()) != kGreetingPrefix) return PJLINK_ERR_BAD_GREETING;
    std::string_view rest = line.substr(kGreetingPrefix.size());
    if (rest == "0") return PJLINK_OK;
    if (rest == "ERRA") return PJLINK_ERR_UNEXPECTED_ERRA;
    // "PJLINK 1 " needs at least one random character; the random text may not contain spaces or
    // control bytes.
    if (rest.size() < 3 || rest[0] != '1' || rest[1] != ' ') return PJLINK_ERR_BAD_GREETING;
    std::string_view random = rest.substr(2);
    if (random.size() > kMaxRandom ||
        !std::all_of(random.begin(), random.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
        return PJLINK_ERR_BAD_GREETING;
    greeting.needsPassword = true;
    greeting.random = std::string(random);
    return PJLINK_OK;
}

bool isAuthError(std::string_view line) {
    return line == kAuthError;
}

int parseReply(std::string_view line, char classDigit, std::string_view command, Reply& reply) {
    reply = Reply{};
    if (isAuthError(line)) {
        reply.kind = Reply::Kind::AuthError;
        return PJLINK_OK;
    }
    // A 7-byte "%1POWR=" passes with an empty value, which becomes kind Value with value "".
    // command must match exactly, so it must be 4 characters.
    if (line.size() < kHeaderSize + 1 || line[0] != '%' || line[1] != classDigit ||
        line.substr(2, kCommandSize) != command || line[kHeaderSize] != '=')
        return PJLINK_ERR_BAD_REPLY;
    std::string_view value = line.substr(kHeaderSize + 1);
    if (!allValueBytes(value)) return PJLINK_ERR_BAD_REPLY;
    if (value == "OK") {
        reply.kind = Reply::Kind::Ok;
    } else if (value == "ERRA") {
        reply.kind = Reply::Kind::AuthError;
    } else if (value.size() == 4 && value.substr(0, 3) == "ERR" && value[3] >= '1' &&
               value[3] <= '4') {
        reply.kind = Reply::Kind::Error;
        reply.error = value[3] - '0';
    } else {
        reply.value = std::string(value);
    }
    return PJLINK_OK;
}

int projectorError(int error) {
    switch (error) {
        case 1:
            return PJLINK_ERR_UNDEFINED_COMMAND;
        case 2:
            return PJLINK_ERR_OUT_OF_PARAMETER;
        case 3:
            return PJLINK_ERR_UNAVAILABLE_TIME;
        case 4:
            return PJLINK_ERR_PROJECTOR_FAILURE;
        default:
            return PJLINK_ERR_BAD_REPLY;
    }
}

std::optional<Notice> parseNotice(std::string_view line) {
    // The length check requires at least one value byte. Keeping the value under PJLINK_TEXT_SIZE
    // lets it fit PjLinkNotice.value with its zero.
    if (line.size() < kHeaderSize + 2 || line[0] != '%' || line[1] != '2' ||
        line[kHeaderSize] != '=')
        return std::nullopt;
    std::string_view command = line.substr(2, kCommandSize);
    std::string_view value = line.substr(kHeaderSize + 1);
    if (!std::all_of(command.begin(), command.end(), isCommandChar) || !allValueBytes(value) ||
        value.size() >= PJLINK_TEXT_SIZE)
        return std::nullopt;
    return Notice{std::string(command), std::string(value)};
}

std::optional<std::string> parseSearchAnswer(std::string_view line) {
    constexpr std::string_view prefix = "%2ACKN=";
    // 17 characters: six hex pairs and five colons.
    constexpr size_t macSize = PJLINK_MAC_SIZE - 1;
    if (line.size() != prefix.size() + macSize || line.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string mac(line.substr(prefix.size()));
    for (size_t i = 0; i < mac.size(); ++i) {
        // Indexes 2, 5, 8, 11 and 14 must be colons and all others hex digits, e.g.
        // "00:1A:2B:3C:4D:5E" becomes "00:1a:2b:3c:4d:5e".
        bool separator = i % 3 == 2;
        if (separator ? mac[i] != ':' : !isHex(mac[i])) return std::nullopt;
        if (mac[i] >= 'A' && mac[i] <= 'F') mac[i] = char(mac[i] - 'A' + 'a');
    }
    return mac;
}

std::string_view datagramLine(std::string_view datagram) {
    size_t cr = datagram.find(kCr);
    return cr == std::string_view::npos ? datagram : datagram.substr(0, cr);
}

std::string commandLine(char classDigit, std::string_view command, std::string_view parameter) {
    std::string line = "%";
    line += classDigit;
    line += command;
    // The space is written even for an empty parameter, e.g. "%1CLSS ?\r" or "%1POWR \r".
    line += ' ';
    line += parameter;
    line += kCr;
    return line;
}

bool isInputCode(std::string_view code) {
    // For example "3A" is a valid code but class 2 only, as is "61"; "31" passes both checks.
    return code.size() == 2 && code[0] >= '1' && code[0] <= '6' &&
           ((code[1] >= '1' && code[1] <= '9') || (code[1] >= 'A' && code[1] <= 'Z'));
}

bool isClass1InputCode(std::string_view code) {
    return isInputCode(code) && code[0] <= '5' && code[1] >= '1' && code[1] <= '9';
}

}  // namespace lanterra::pjlink
