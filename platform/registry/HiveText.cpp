/*
 * Turns .reg text into an ordered list of key and value edits, applies them to an in-memory key
 * tree, and writes a tree back as text. Parser walks the text once with a position and a line
 * counter, appending one RegEdit per key or value line and keeping only the first error with its
 * line. parseRegText strips the one root name from each edit's key and replays the edits through
 * applyEdit in order, so later lines override earlier ones. formatRegText writes the header, then
 * each key with its values followed by its subkeys, depth first. Every name comparison folds ASCII
 * case only.
 */
#include "platform/registry/HiveText.h"

#include <algorithm>
#include <cstdio>

namespace lanterra::reg {

namespace {

// The first line must equal this exactly. A UTF-8 byte order mark may come before it, and trailing
// blanks are dropped before the comparison.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// Once a hex line has grown past this many characters at a comma, formatting breaks it with a
// continuation backslash.
constexpr size_t kHexLineWidth = 76;

// Only A to Z are folded, so bytes above 0x7F compare as they are.
char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Calls f for each non-empty "\"-separated component; stops when f returns false.
template <typename F>
bool forEachComponent(std::string_view path, F f) {
    while (!path.empty()) {
        size_t cut = path.find('\\');
        std::string_view part = path.substr(0, cut);
        // When no separator is left, the whole remainder is the last component and path becomes
        // empty, which ends the loop. An empty component from a doubled or trailing backslash is
        // passed over without calling f.
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
        if (!part.empty() && !f(part)) return false;
    }
    return true;
}

// Returns 0 to 15 for a hex digit in either case and -1 for any other byte, which the callers use
// as their stop condition.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && namesEqual(s.substr(0, prefix.size()), prefix);
}

// Built for one run: run moves the collected edits out.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<std::vector<RegEdit>> run(std::string* error) {
        if (!parse()) {
            // The message uses the line stored by the first fail call, not the line where parsing
            // stopped.
            if (error) *error = "line " + std::to_string(errorLine_) + ": " + errorText_;
            return std::nullopt;
        }
        return std::move(edits_);
    }

  private:
    bool parse() {
        if (text_.find('\0') != std::string_view::npos) {
            line_ = 1 + static_cast<int>(
                            std::count(text_.begin(), text_.begin() + text_.find('\0'), '\n'));
            return fail("NUL byte in the text");
        }
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        std::string_view first = restOfLine();
        if (first != kHeader) return fail("missing header \"" + std::string(kHeader) + "\"");
        // An empty text fails the header comparison, since its first line is empty.
        if (!endLine()) return false;
        // haveKey and keyDeleted describe the most recent key line. Values attach to that key and
        // are refused after a deleting key line.
        bool haveKey = false, keyDeleted = false;
        std::string key;
        while (pos_ < text_.size()) {
            skipBlanks();
            // Blank and blank-only lines are skipped, but endLine still counts each one.
            if (atLineEnd()) {
                if (!endLine()) return false;
                continue;
            }
            char c = text_[pos_];
            if (c == ';') {
                restOfLine();
                if (!endLine()) return false;
            } else if (c == '[') {
                std::string_view body = restOfLine();
                // body still holds both brackets, so it needs at least 2 characters. A line such
                // as [A] x is refused because the trailing text keeps the bracket from being last.
                if (body.size() < 2 || body.back() != ']') return fail("key line without \"]\"");
                body = body.substr(1, body.size() - 2);
                // A leading minus marks deletion: [-HKEY_CURRENT_USER\Foo] gives a DeleteKey edit
                // for HKEY_CURRENT_USER\Foo.
                keyDeleted = !body.empty() && body.front() == '-';
                if (keyDeleted) body.remove_prefix(1);
                if (!checkKeyPath(body)) return false;
                key = std::string(body);
                haveKey = true;
                RegEdit e;
                e.kind = keyDeleted ? RegEdit::Kind::DeleteKey : RegEdit::Kind::CreateKey;
                e.key = key;
                // line_ is still the key line here, because endLine only runs after the edit has
                // been recorded.
                e.line = line_;
                edits_.push_back(std::move(e));
                if (!endLine()) return false;
            } else if (c == '"' || c == '@') {
                if (!haveKey) return fail("value before the first key line");
                if (keyDeleted) return fail("value under a deleted key");
                RegEdit e;
                e.line = line_;
                e.key = key;
                // parseValue sets the kind, type and data. A quoted value may span lines, so the
                // checks that follow apply to the line where the value ended.
                if (!parseValue(e)) return false;
                edits_.push_back(std::move(e));
                skipBlanks();
                if (!atLineEnd()) return fail("unexpected text after the value");
                if (!endLine()) return false;
            } else {
                return fail("expected a key line, a value or a blank line");
            }
        }
        return true;
    }

    // Keeps only the first message and its line. Outer callers can then return fail results
    // without overwriting the cause.
    bool fail(std::string text) {
        if (errorText_.empty()) {
            errorText_ = std::move(text);
            errorLine_ = line_;
        }
        return false;
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    bool atLineEnd() const {
        if (atEnd() || text_[pos_] == '\n') return true;
        // A CR counts as a line end only directly before an LF; a lone CR is treated as ordinary
        // text.
        return text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
    }
    // Consumes LF or CR LF (or nothing at the end of the text).
    bool endLine() {
        if (atEnd()) return true;
        // A CR must be followed by an LF, otherwise this reports a stray carriage return.
        if (text_[pos_] == '\r') ++pos_;
        if (atEnd() || text_[pos_] != '\n') return fail("stray carriage return");
        ++pos_;
        ++line_;
        return true;
    }
    void skipBlanks() {
        while (!atEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    // The rest of the line without its line end and trailing blanks; stops at the line end.
    std::string_view restOfLine() {
        size_t start = pos_;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        size_t stop = end;
        // Only a CR directly before the LF, or a final CR at the end of the text, is held back.
        // pos_ stops on that CR so endLine consumes it, and endLine reports a final lone CR as
        // stray.
        if (stop > start && text_[stop - 1] == '\r') --stop;
        pos_ = stop;
        std::string_view s = text_.substr(start, stop - start);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    }

    // Each component between backslashes must be non-empty and free of CR, LF and NUL. A doubled,
    // leading or trailing backslash is therefore refused.
    bool checkKeyPath(std::string_view path) {
        if (path.empty()) return fail("empty key name");
        size_t start = 0;
        while (true) {
            size_t cut = path.find('\\', start);
            std::string_view part = path.substr(
                start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
            if (part.empty()) return fail("empty key name in \"" + std::string(path) + "\"");
            if (!validKeyName(part)) return fail("key name holds a control character");
            if (cut == std::string_view::npos) return true;
            start = cut + 1;
        }
    }

    // A "quoted" string with \\ and \" escapes; it may span lines.
    bool readQuoted(std::string& out) {
        ++pos_;  // opening quote
        // An unterminated string is reported at the line where it opened, not at the end of the
        // text.
        const int startLine = line_;
        while (true) {
            if (atEnd()) {
                line_ = startLine;
                return fail("unterminated string");
            }
            char c = text_[pos_++];
            if (c == '"') return true;
            if (c == '\\') {
                if (atEnd()) {
                    line_ = startLine;
                    return fail("unterminated string");
                }
                char next = text_[pos_++];
                // Only a backslash or a double quote may follow a backslash; any other character
                // after it fails.
                if (next != '\\' && next != '"') return fail("unknown escape in a string");
                out.push_back(next);
                continue;
            }
            // Line breaks inside the string are kept as data and still advance the line count.
            if (c == '\n') ++line_;
            out.push_back(c);
        }
    }

    bool parseValue(RegEdit& e) {
        // The @ form names the default value, which is left as the empty name.
        if (text_[pos_] == '@') {
            ++pos_;
        } else if (!readQuoted(e.value.name)) {
            return false;
        }
        skipBlanks();
        if (atEnd() || text_[pos_] != '=') return fail("expected \"=\" after the value name");
        ++pos_;
        skipBlanks();
        std::string_view rest = text_.substr(pos_);
        if (!rest.empty() && rest.front() == '"') {
            std::string s;
            if (!readQuoted(s)) return false;
            e.kind = RegEdit::Kind::SetValue;
            e.value.type = ValueType::Sz;
            // A quoted value becomes the text bytes plus one terminating NUL, so "ab" is stored as
            // 61 62 00.
            e.value.data.assign(s.begin(), s.end());
            e.value.data.push_back(0);
            return true;
        }
        // The form "name"=- deletes the value; parse then checks that nothing else follows on the
        // line.
        if (!rest.empty() && rest.front() == '-') {
            ++pos_;
            e.kind = RegEdit::Kind::DeleteValue;
            return true;
        }
        e.kind = RegEdit::Kind::SetValue;
        // Type prefixes match without regard to case, so DWORD:1F is accepted.
        if (startsWithNoCase(rest, "dword:")) {
            pos_ += 6;
            uint32_t v = 0;
            int digits = 0;
            while (!atEnd() && hexDigit(text_[pos_]) >= 0) {
                if (++digits > 8) return fail("dword with more than 8 hex digits");
                // At most 8 digits fit in 32 bits. dword:1f gives v = 0x1f, stored low byte first
                // as 1f 00 00 00. Parsing stops at the first non-hex byte, and parse then rejects
                // anything left on the line.
                v = v << 4 | static_cast<uint32_t>(hexDigit(text_[pos_++]));
            }
            if (digits == 0) return fail("dword without hex digits");
            e.value.type = ValueType::Dword;
            e.value.data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
            return true;
        }
        if (startsWithNoCase(rest, "hex:")) {
            pos_ += 4;
            e.value.type = ValueType::Binary;
            return readHexList(e.value.data);
        }
        if (startsWithNoCase(rest, "hex(")) {
            pos_ += 4;
            uint64_t type = 0;
            int digits = 0;
            while (!atEnd() && hexDigit(text_[pos_]) >= 0) {
                if (++digits > 8) return fail("value type with more than 8 hex digits");
                type = type << 4 | static_cast<uint64_t>(hexDigit(text_[pos_++]));
            }
            // The type needs 1 to 8 hex digits followed directly by "):", so hex(7): gives type 7.
            if (digits == 0 || text_.substr(pos_, 2) != "):") return fail("bad \"hex(type):\"");
            pos_ += 2;
            e.value.type = static_cast<ValueType>(type);
            return readHexList(e.value.data);
        }
        return fail("unknown value data");
    }

    // Bytes "01,02,ff", each line but the last ending in "\".
    bool readHexList(std::vector<uint8_t>& out) {
        // A comma sets needByte and a byte clears it. Once out holds data, a byte not preceded by
        // a comma is refused.
        bool needByte = false;  // after a comma
        while (true) {
            skipBlanks();
            // An empty list, with hex: followed by nothing, gives empty data.
            if (atLineEnd()) return true;  // a trailing comma is harmless
            char c = text_[pos_];
            if (c == '\\') {
                ++pos_;
                skipBlanks();
                // A continuation backslash must be the last thing on its line apart from blanks,
                // and it may not end the text.
                if (!atLineEnd() || atEnd()) return fail("\"\\\" not at the end of a line");
                if (!endLine()) return false;
                continue;
            }
            if (!out.empty() && !needByte) return fail("expected \",\" between bytes");
            int hi = hexDigit(c);
            if (hi < 0) return fail("expected a hex byte");
            ++pos_;
            int value = hi;
            // A byte is one or two hex digits. In 123, the digits 1 and 2 give 0x12, then 3 fails
            // because no comma comes before it.
            if (!atEnd() && hexDigit(text_[pos_]) >= 0)
                value = value << 4 | hexDigit(text_[pos_++]);
            out.push_back(static_cast<uint8_t>(value));
            needByte = false;
            skipBlanks();
            if (!atEnd() && text_[pos_] == ',') {
                ++pos_;
                needByte = true;
            }
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    std::vector<RegEdit> edits_;
    std::string errorText_;
    int errorLine_ = 0;
};

// Escapes only backslash and double quote, the two escapes readQuoted accepts. Line breaks are
// written unchanged, and readQuoted reads them back as part of the string.
void appendQuoted(std::string& out, std::string_view s) {
    out.push_back('"');
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

void appendHex(std::string& out, const std::vector<uint8_t>& data) {
    static const char* digits = "0123456789abcdef";
    // Width is counted from just after the last LF in out. If there is none, rfind gives npos and
    // npos + 1 wraps to 0.
    size_t lineStart = out.rfind('\n') + 1;
    for (size_t i = 0; i < data.size(); ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
        if (i + 1 < data.size()) {
            out.push_back(',');
            // The break always follows a comma. lineStart then points at the two-space indent, so
            // those spaces count toward the next line's width.
            if (out.size() - lineStart > kHexLineWidth) {
                out += "\\\n  ";
                lineStart = out.size() - 2;
            }
        }
    }
}

// A REG_SZ written as a quoted string reads back as the text plus one NUL;
// anything else (no NUL, a NUL inside) keeps its exact bytes through hex(1).
bool plainString(const Value& v) {
    if (v.type != ValueType::Sz || v.data.empty() || v.data.back() != 0) return false;
    // The search stops before the final NUL, so only an earlier NUL, as in 61 00 62 00, forces the
    // hex form.
    return std::find(v.data.begin(), v.data.end() - 1, 0) == v.data.end() - 1;
}

// An empty name is written as @, which parses back to the empty name. A dword whose data is not
// exactly 4 bytes falls through to the hex(type) form, which keeps its bytes.
void appendValue(std::string& out, const Value& v) {
    if (v.name.empty()) {
        out.push_back('@');
    } else {
        appendQuoted(out, v.name);
    }
    out.push_back('=');
    if (plainString(v)) {
        appendQuoted(
            out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
    } else if (v.type == ValueType::Dword && v.data.size() == 4) {
        char buf[16];
        // The value is padded to 8 digits, so 0x1f is written as dword:0000001f.
        std::snprintf(buf, sizeof buf, "dword:%08x", v.asDword());
        out += buf;
    } else if (v.type == ValueType::Binary) {
        out += "hex:";
        appendHex(out, v.data);
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        out += buf;
        appendHex(out, v.data);
    }
    out.push_back('\n');
}

// Writes the key line, its values and a blank line, then each subkey, depth first. Each subkey's
// path is this path plus a backslash and the subkey name, so the root's own name heads every path.
void appendKey(std::string& out, const Key& key, const std::string& path) {
    out += '[';
    out += path;
    out += "]\n";
    for (const Value& v : key.values) appendValue(out, v);
    out.push_back('\n');
    for (const Key& sub : key.subkeys) appendKey(out, sub, path + '\\' + sub.name);
}

// Returns the first key in stored order whose name matches without regard to ASCII case.
template <typename K>
K* findChild(std::vector<K>& keys, std::string_view name) {
    for (auto& k : keys)
        if (namesEqual(k.name, name)) return &k;
    return nullptr;
}

}  // namespace

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    forEachComponent(path, [&](std::string_view part) {
        out.push_back(part);
        return true;
    });
    return out;
}

bool namesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

bool validKeyName(std::string_view name) {
    // The explicit length 4 keeps the NUL in the set; a plain literal would end at that NUL.
    return !name.empty() && name.find_first_of(std::string_view("\\\r\n\0", 4)) == name.npos;
}

bool validKeyPath(std::string_view path) {
    // An empty path, or one made only of separators, is valid because no component is visited.
    return forEachComponent(path, [](std::string_view part) { return validKeyName(part); });
}

bool validValueName(std::string_view name) {
    // Value names may be empty, which is the default value, and may hold any byte except NUL.
    return name.find('\0') == name.npos;
}

// ---- Value ----

Value Value::string(std::string name, std::string_view text) {
    // Data is the text bytes plus one NUL, the form that plainString writes back as a quoted
    // string.
    Value v;
    v.name = std::move(name);
    v.type = ValueType::Sz;
    v.data.assign(text.begin(), text.end());
    v.data.push_back(0);
    return v;
}

Value Value::dword(std::string name, uint32_t x) {
    Value v;
    v.name = std::move(name);
    v.type = ValueType::Dword;
    // Low byte first: 0x01020304 gives the bytes 04 03 02 01.
    v.data = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x >> 16),
              static_cast<uint8_t>(x >> 24)};
    return v;
}

Value Value::binary(std::string name, std::vector<uint8_t> bytes) {
    Value v;
    v.name = std::move(name);
    v.type = ValueType::Binary;
    v.data = std::move(bytes);
    return v;
}

std::string Value::asString() const {
    // Stops at the first NUL, or takes every byte when there is none, whatever the value's type.
    auto end = std::find(data.begin(), data.end(), 0);
    return std::string(data.begin(), end);
}

uint32_t Value::asDword() const {
    // Data shorter than 4 bytes gives 0, and bytes past the fourth are ignored.
    if (data.size() < 4) return 0;
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
           uint32_t(data[3]) << 24;
}

// ---- Key ----

Key* Key::child(std::string_view n) {
    return findChild(subkeys, n);
}
const Key* Key::child(std::string_view n) const {
    return findChild(const_cast<std::vector<Key>&>(subkeys), n);
}

Value* Key::value(std::string_view n) {
    for (auto& v : values)
        if (namesEqual(v.name, n)) return &v;
    return nullptr;
}
const Value* Key::value(std::string_view n) const {
    return const_cast<Key*>(this)->value(n);
}

// An empty path returns this key itself. A missing component ends the walk with nullptr.
Key* Key::find(std::string_view path) {
    Key* k = this;
    forEachComponent(path, [&](std::string_view part) {
        k = k->child(part);
        return k != nullptr;
    });
    return k;
}
const Key* Key::find(std::string_view path) const {
    return const_cast<Key*>(this)->find(path);
}

// Missing components are appended in path order, and existing ones keep their first spelling. An
// empty path returns this key unchanged.
Key& Key::create(std::string_view path) {
    Key* k = this;
    forEachComponent(path, [&](std::string_view part) {
        Key* next = k->child(part);
        if (!next) {
            k->subkeys.push_back(Key{std::string(part), {}, {}});
            next = &k->subkeys.back();
        }
        k = next;
        return true;
    });
    return *k;
}

bool Key::remove(std::string_view path) {
    auto parts = components(path);
    // An empty path names no subkey, so the key itself cannot be removed this way.
    if (parts.empty()) return false;
    Key* parent = this;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = parent->child(parts[i]);
        if (!parent) return false;
    }
    auto it = std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                           [&](const Key& k) { return namesEqual(k.name, parts.back()); });
    if (it == parent->subkeys.end()) return false;
    parent->subkeys.erase(it);
    return true;
}

void Key::set(Value v) {
    if (Value* existing = value(v.name)) {
        // Keeps the place and the first spelling of the name.
        existing->type = v.type;
        existing->data = std::move(v.data);
        return;
    }
    values.push_back(std::move(v));
}

bool Key::removeValue(std::string_view n) {
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const Value& v) { return namesEqual(v.name, n); });
    if (it == values.end()) return false;
    values.erase(it);
    return true;
}

// ---- text ----

std::optional<std::vector<RegEdit>> parseRegEdits(std::string_view text, std::string* error) {
    return Parser(text).run(error);
}

// The prefix matches without regard to case, and the next character must be a backslash.
// HKEY_CURRENT_USERX is therefore not under HKEY_CURRENT_USER, and the root name alone gives an
// empty rest.
bool splitRootPath(std::string_view path, std::string_view rootName, std::string_view& rest) {
    if (!startsWithNoCase(path, rootName)) return false;
    if (path.size() == rootName.size()) {
        rest = {};
        return true;
    }
    if (path[rootName.size()] != '\\') return false;
    rest = path.substr(rootName.size() + 1);
    return true;
}

bool applyEdit(Key& root, const RegEdit& edit, std::string_view relativeKey) {
    switch (edit.kind) {
        case RegEdit::Kind::CreateKey:
            root.create(relativeKey);
            return true;
        case RegEdit::Kind::DeleteKey:
            // A path with no components names the root, which cannot be deleted. Removing a key
            // that does not exist still counts as applied.
            if (components(relativeKey).empty()) return false;
            root.remove(relativeKey);
            return true;
        case RegEdit::Kind::SetValue:
            // Setting a value first creates any missing keys on its path.
            root.create(relativeKey).set(edit.value);
            return true;
        case RegEdit::Kind::DeleteValue:
            // A missing key or a missing value makes this edit do nothing, and it still counts as
            // applied.
            if (Key* k = root.find(relativeKey)) k->removeValue(edit.value.name);
            return true;
    }
    // Reached only for a Kind value outside the listed enumerators.
    return false;
}

std::optional<Hive> parseRegText(std::string_view text, std::string_view rootName,
                                 std::string* error) {
    auto edits = parseRegEdits(text, error);
    if (!edits) return std::nullopt;
    Hive hive;
    hive.root.name = std::string(rootName);
    for (const RegEdit& e : *edits) {
        std::string_view rest;
        // Every key line must sit under rootName. A HKEY_LOCAL_MACHINE line in a hive for
        // HKEY_CURRENT_USER rejects the whole text.
        if (!splitRootPath(e.key, rootName, rest)) {
            if (error)
                *error = "line " + std::to_string(e.line) + ": key \"" + e.key +
                         "\" is not under " + std::string(rootName);
            return std::nullopt;
        }
        if (!applyEdit(hive.root, e, rest)) {
            if (error)
                *error = "line " + std::to_string(e.line) + ": the root key cannot be deleted";
            return std::nullopt;
        }
    }
    return hive;
}

std::string formatRegText(const Hive& hive) {
    // The header is followed by one blank line, then the root and everything below it, which is
    // the form parseRegText reads back.
    std::string out(kHeader);
    out += "\n\n";
    appendKey(out, hive.root, hive.root.name);
    return out;
}

}  // namespace lanterra::reg
