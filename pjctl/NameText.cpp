/*
 * Checks a name's bytes as UTF-8 one sequence at a time and keeps them as they are when every
 * sequence is valid. Otherwise it converts them with iconv from CP932 or CP1252, and if that
 * conversion fails it writes a replacement for each byte outside a valid sequence; either way the
 * raw bytes are also kept as lowercase hex. putName and nameForText both choose the code page from
 * user_dll_language().
 */
#include "pjctl/NameText.h"

#include <iconv.h>

#include <cstdio>

#include "quorvex/examples/user_language.h"

namespace lanterra::pjctl::tool {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at text[at], 0 when it is not one.
size_t sequenceLength(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 0;
    // Rejects the two-byte leads 0xC0 and 0xC1 and any sequence that would run past the end of the
    // text, for example a lone 0xE3 as the last byte.
    if (length == 0 || (length == 2 && lead < 0xC2) || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return length;
}

bool isUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const size_t n = sequenceLength(text, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

std::optional<std::string> fromCodePage(const std::string& bytes, const char* codePage) {
    iconv_t convert = ::iconv_open("UTF-8", codePage);
    if (convert == iconv_t(-1)) return std::nullopt;
    // Four output bytes per input byte plus four: 10 input bytes get a 44-byte buffer.
    std::string out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* to = out.data();
    size_t outLeft = out.size();
    const size_t done = ::iconv(convert, &in, &inLeft, &to, &outLeft);
    ::iconv_close(convert);
    // Any conversion error, such as a byte the code page has no mapping for, discards the whole
    // result, and decodeName then falls back to replaced().
    if (done == size_t(-1)) return std::nullopt;
    // Trims the unused end of the buffer, leaving only the converted bytes.
    out.resize(out.size() - outLeft);
    return out;
}

std::string hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// Every byte that is not part of a UTF-8 sequence becomes U+FFFD.
std::string replaced(const std::string& bytes) {
    std::string out;
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = sequenceLength(bytes, at);
        if (n == 0) {
            out += kReplacement;
            ++at;
        } else {
            out.append(bytes, at, n);
            at += n;
        }
    }
    return out;
}

}  // namespace

NameText decodeName(const std::string& bytes, bool japanese) {
    if (isUtf8(bytes)) return {bytes, std::nullopt};
    const auto decoded = fromCodePage(bytes, japanese ? "CP932" : "CP1252");
    // rawHex is set whenever the bytes were not UTF-8, even when the code page decoded them: the
    // bytes 41 92 decoded as CP1252 also give "4192".
    return {decoded ? *decoded : replaced(bytes), hex(bytes)};
}

void putName(nlohmann::ordered_json& object, const std::string& bytes, bool known) {
    if (!known) {
        object["name"] = nullptr;
        return;
    }
    const NameText name = decodeName(bytes, user_dll_language() == PJ_LANGUAGE_JAPANESE);
    object["name"] = name.text;
    if (name.rawHex) object["name_bytes"] = *name.rawHex;
}

std::string nameForText(const std::string& bytes) {
    return decodeName(bytes, user_dll_language() == PJ_LANGUAGE_JAPANESE).text;
}

}  // namespace lanterra::pjctl::tool
