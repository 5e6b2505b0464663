// lanterra-reg: inspect and prepare the hive files from a shell or an installer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/registry/HiveText.h"
#include "platform/registry/Registry.h"
#include "platform/version/ProgramVersion.h"

using namespace lanterra::reg;

namespace {

// Process exit codes. kFailed covers hive, file and missing-key failures. kUsage covers arguments
// rejected before any hive is read.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Printed to standard output for help (exit 0) and to standard error when there are no arguments
// (exit 2).
const char* kUsageText =
    "usage: lanterra-reg COMMAND ...\n"
    "  show KEY                          print KEY and its subkeys as .reg text\n"
    "  set KEY NAME sz|dword|binary DATA  write a value (NAME \"\" or @ is the default value)\n"
    "  delete KEY [NAME]                 delete a value, or KEY with its subkeys\n"
    "  import FILE.reg                   apply a .reg file (\"-\" reads standard input)\n"
    "  export KEY [FILE]                 write KEY as .reg text to FILE or standard output\n"
    "KEY starts with a root: HKLM, HKCU, HKCR or HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,\n"
    "HKEY_CLASSES_ROOT, e.g. \"HKCU\\Software\\Orvane Lanterra\". DWORD data is decimal or\n"
    "0x hex; binary data is hex bytes, \"01,02,ff\" or \"0102ff\".\n"
    "The hive files live in $LANTERRA_ROOT/registry (else $XDG_CONFIG_HOME/lanterra).\n";

struct RootInfo {
    Root root;
    const char* shortName;
    const char* longName;
};
constexpr RootInfo kRoots[] = {
    {Root::LocalMachine, "HKLM", "HKEY_LOCAL_MACHINE"},
    {Root::CurrentUser, "HKCU", "HKEY_CURRENT_USER"},
    {Root::ClassesRoot, "HKCR", "HKEY_CLASSES_ROOT"},
};

// Splits a full key into its root and the path below it.
const RootInfo* splitKey(std::string_view key, std::string_view& rest) {
    // The first root whose long or short spelling matches wins, and rest is set by splitRootPath.
    // Returns null when no root matches.
    for (const RootInfo& r : kRoots)
        if (splitRootPath(key, r.longName, rest) || splitRootPath(key, r.shortName, rest))
            return &r;
    return nullptr;
}

// Returns code so that callers can write "return fail(...)". The default is kFailed.
int fail(const std::string& message, int code = kFailed) {
    std::cerr << "lanterra-reg: " << message << "\n";
    return code;
}

// The registry's lastError is added in parentheses only when it is not empty.
int failStatus(const Registry& reg, Status s, const std::string& what) {
    std::string message = what + ": " + statusText(s);
    if (!reg.lastError().empty()) message += " (" + reg.lastError() + ")";
    return fail(message);
}

// On an unknown root this sets code to kUsage and returns null. On success code is left untouched.
const RootInfo* keyArgument(const std::string& key, std::string_view& rest, int& code) {
    const RootInfo* r = splitKey(key, rest);
    if (!r) code = fail("\"" + key + "\" does not start with HKLM, HKCU or HKCR", kUsage);
    return r;
}

// The subtree at KEY as .reg text, its key lines spelled as stored.
int subtreeText(const std::string& keyArg, std::string& out) {
    std::string_view rest;
    int code = kOk;
    const RootInfo* r = keyArgument(keyArg, rest, code);
    if (!r) return code;
    Registry reg = Registry::forRoot(r->root);
    Hive hive;
    if (Status s = reg.read(hive); s != Status::Ok) return failStatus(reg, s, keyArg);
    std::string fullName = r->longName;
    Key* key = &hive.root;
    // Each step appends the stored child name, so the printed path keeps the hive's spelling
    // whatever the argument's case. It always begins with the long root name, even when HKCU was
    // given.
    for (std::string_view part : components(rest)) {
        key = key->child(part);
        if (!key) return fail("no key " + keyArg);
        fullName += '\\' + key->name;
    }
    Hive sub;
    // The hive is local and thrown away afterwards, so the subtree is moved, not copied. Renaming
    // its root to the full path makes the key lines start at that path.
    sub.root = std::move(*key);
    sub.root.name = fullName;
    out = formatRegText(sub);
    return kOk;
}

int show(const std::vector<std::string>& args) {
    if (args.size() != 1) return fail("show takes one KEY", kUsage);
    std::string text;
    // A non-zero code has already been reported by subtreeText.
    if (int code = subtreeText(args[0], text)) return code;
    std::cout << text;
    return kOk;
}

int exportKey(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return fail("export takes KEY [FILE]", kUsage);
    std::string text;
    if (int code = subtreeText(args[0], text)) return code;
    // With no FILE, or with FILE given as "-", the text goes to standard output.
    if (args.size() == 1 || args[1] == "-") {
        std::cout << text;
        return kOk;
    }
    // close() comes before the check so that an error while flushing is also caught.
    std::ofstream file(args[1], std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) return fail("cannot write " + args[1] + ": " + std::strerror(errno));
    return kOk;
}

bool parseDword(const std::string& s, uint32_t& out) {
    // strtoull skips leading spaces and accepts a sign, and it turns "-1" into a huge value, so
    // these cases are refused first.
    if (s.empty() || s[0] == '-' || s[0] == '+' || s[0] == ' ') return false;
    // "0x" alone is not treated as hex. It then fails as decimal at the x.
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s.c_str(), &end, hex ? 16 : 10);
    // The value must fit in 32 bits: 4294967295 passes and 4294967296 fails. *end must be the end
    // of the string, so trailing text is refused.
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
    if (hex && s[2] == '-') return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Commas and spaces only separate. Two hex digits make one byte, and a lone digit is allowed only
// when the text contains a comma somewhere. "1,ff" gives 01 ff, "abc" fails at c, and an empty
// string succeeds with no bytes.
bool parseBytes(const std::string& s, std::vector<uint8_t>& out) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    bool commas = s.find(',') != std::string::npos;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ',' || s[i] == ' ') {
            ++i;
            continue;
        }
        int hi = digit(s[i]);
        if (hi < 0) return false;
        int lo = i + 1 < s.size() ? digit(s[i + 1]) : -1;
        if (lo < 0) {
            // "1,2,ff" is fine; an odd digit count without commas is a typo.
            if (!commas) return false;
            out.push_back(static_cast<uint8_t>(hi));
            ++i;
        } else {
            out.push_back(static_cast<uint8_t>(hi << 4 | lo));
            i += 2;
        }
    }
    return true;
}

int set(const std::vector<std::string>& args) {
    if (args.size() != 4) return fail("set takes KEY NAME sz|dword|binary DATA", kUsage);
    std::string_view rest;
    int code = kOk;
    const RootInfo* r = keyArgument(args[0], rest, code);
    if (!r) return code;
    // "@" stands for the default value, whose name is empty.
    std::string name = args[1] == "@" ? "" : args[1];
    const std::string& type = args[2];
    Value v;
    // DATA is checked before any hive is opened, so bad data exits 2 and leaves the hive alone.
    if (type == "sz") {
        v = Value::string(name, args[3]);
    } else if (type == "dword") {
        uint32_t n = 0;
        if (!parseDword(args[3], n))
            return fail("\"" + args[3] + "\" is not a DWORD (decimal or 0x hex)", kUsage);
        v = Value::dword(name, n);
    } else if (type == "binary") {
        std::vector<uint8_t> bytes;
        if (!parseBytes(args[3], bytes))
            return fail("\"" + args[3] + "\" is not hex bytes (\"01,02\" or \"0102\")", kUsage);
        v = Value::binary(name, std::move(bytes));
    } else {
        return fail("unknown type \"" + type + "\" (sz, dword or binary)", kUsage);
    }
    Registry reg = Registry::forRoot(r->root);
    if (Status s = reg.setValue(rest, std::move(v)); s != Status::Ok)
        return failStatus(reg, s, args[0]);
    return kOk;
}

int remove(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return fail("delete takes KEY [NAME]", kUsage);
    std::string_view rest;
    int code = kOk;
    const RootInfo* r = keyArgument(args[0], rest, code);
    if (!r) return code;
    Registry reg = Registry::forRoot(r->root);
    Status s;
    if (args.size() == 2) {
        s = reg.deleteValue(rest, args[1] == "@" ? "" : args[1]);
    } else {
        // An empty rest, or one made only of backslashes, names the root itself: "HKCU" and
        // "HKCU\" are both refused with exit 2.
        if (rest.find_first_not_of('\\') == std::string_view::npos)
            return fail("refusing to delete the whole root " + args[0], kUsage);
        s = reg.deleteKey(rest);
    }
    if (s != Status::Ok) return failStatus(reg, s, args[0]);
    return kOk;
}

int import(const std::vector<std::string>& args) {
    if (args.size() != 1) return fail("import takes one FILE", kUsage);
    std::string text;
    if (args[0] == "-") {
        // "-" reads all of standard input.
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream file(args[0], std::ios::binary);
        if (!file) return fail("cannot read " + args[0] + ": " + std::strerror(errno));
        text.assign(std::istreambuf_iterator<char>(file), {});
        if (file.bad()) return fail("cannot read " + args[0]);
    }
    std::string error;
    auto edits = parseRegEdits(text, &error);
    if (!edits) return fail(args[0] + ": " + error);

    // Every edit is checked before any hive changes, so a bad line applies nothing.
    struct Pending {
        // These pointers point into *edits, which lives until import returns.
        std::vector<std::pair<const RegEdit*, std::string>> edits;  // with the path below the root
    };
    // A std::map keyed by root. Each root's edits keep the order they have in the file.
    std::map<Root, Pending> byRoot;
    for (const RegEdit& e : *edits) {
        std::string_view rest;
        const RootInfo* r = splitKey(e.key, rest);
        if (!r)
            return fail(args[0] + ": line " + std::to_string(e.line) + ": unknown root in \"" +
                        e.key + "\"");
        // A [-HKEY_...] line that names only a root is refused before anything is read.
        if (e.kind == RegEdit::Kind::DeleteKey &&
            rest.find_first_not_of('\\') == std::string_view::npos)
            return fail(args[0] + ": line " + std::to_string(e.line) +
                        ": a root key cannot be deleted");
        byRoot[r->root].edits.emplace_back(&e, std::string(rest));
    }
    // This first pass only reads each affected hive. A hive that cannot be read or parsed stops
    // the import before any root is written.
    for (auto& [root, pending] : byRoot) {
        Registry reg = Registry::forRoot(root);
        Hive current;
        if (Status s = reg.read(current); s != Status::Ok)
            return failStatus(reg, s, reg.file().string());
    }
    for (auto& entry : byRoot) {
        // A named reference rather than a structured binding: clang 14 cannot
        // capture a binding in the lambda below.
        auto& pending = entry.second;
        Registry reg = Registry::forRoot(entry.first);
        // Each edit is applied to the whole hive with its path below the root, in file order.
        Status s = reg.update([&](Hive& hive) {
            for (auto& [edit, rest] : pending.edits) applyEdit(hive.root, *edit, rest);
            return true;
        });
        if (s != Status::Ok) return failStatus(reg, s, reg.file().string());
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    // The version flag is checked before anything else.
    if (lanterra::version::versionAsked(argc, argv))
        return lanterra::version::printVersion("lanterra-reg");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsageText;
        return kUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << kUsageText;
        return kOk;
    }
    std::string command = args[0];
    // The handlers receive only the arguments after the command.
    args.erase(args.begin());
    // "lanterra-reg set --help" asks for help; no key or value is named so.
    if (std::find_if(args.begin(), args.end(), [](const std::string& a) {
            return a == "--help" || a == "-h";
        }) != args.end()) {
        std::cout << kUsageText;
        return kOk;
    }
    if (command == "show") return show(args);
    if (command == "set") return set(args);
    if (command == "delete") return remove(args);
    if (command == "import") return import(args);
    if (command == "export") return exportKey(args);
    // An unknown command exits 2 and prints the usage text to standard error.
    std::cerr << "lanterra-reg: unknown command \"" << command << "\"\n" << kUsageText;
    return kUsage;
}
