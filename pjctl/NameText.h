// A projector's name as people read it. Projectors keep names as bytes of
// their code page: UTF-8 is taken as it is, anything else is decoded from the
// user's ANSI code page (932 for Japanese, else 1252), and the bytes are kept
// beside the text so that nothing the projector said is lost.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lanterra::pjctl::tool {

struct NameText {
    std::string text;                   // UTF-8
    std::optional<std::string> rawHex;  // the bytes, when they were not UTF-8
};

NameText decodeName(const std::string& bytes, bool japanese);

// The name into a JSON object: "name", and "name_bytes" (hex) when the bytes
// were not UTF-8. Empty bytes with known = false give null.
void putName(nlohmann::ordered_json& object, const std::string& bytes, bool known = true);

// The name's text in the user's code page for a line of text.
std::string nameForText(const std::string& bytes);

}  // namespace lanterra::pjctl::tool
