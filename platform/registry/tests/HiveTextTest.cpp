/*
 * Tests the .reg text parser and formatter and the in-memory Key model. Accepted inputs are
 * compared after a parse-then-format pass, which yields one canonical spelling, so each case
 * states exactly what the formatter writes back. Rejected inputs must give an error naming the
 * line and a phrase of the reason. Random hives with awkward names and data must survive format
 * then parse unchanged and format to the same text again. The last test checks that parseRegEdits
 * keeps file order and full key paths.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/registry/HiveText.h"
#include "platform/registry/Registry.h"

namespace lanterra::reg {
namespace {

// kRoot is the root name every parse here checks key lines against; kHead is the header and blank
// line that formatRegText writes before the first key.
constexpr const char* kRoot = "HKEY_CURRENT_USER";
const std::string kHead = "Windows Registry Editor Version 5.00\n\n";

// On a parse failure this records a test failure with the error and input and returns an empty
// string, so the caller's comparison also fails instead of dereferencing nullopt.
std::string canonical(std::string_view text) {
    std::string error;
    auto hive = parseRegText(text, kRoot, &error);
    EXPECT_TRUE(hive) << error << "\nin:\n" << text;
    return hive ? formatRegText(*hive) : std::string();
}

struct GoodCase {
    const char* what;
    std::string input;
    std::string canonical;  // format(parse(input))
};

// The expected texts show the formatter's rules: the root key comes first as its own section even
// with no values, each section ends with a blank line, "dword:A" becomes eight lowercase digits
// (0000000a), and hex bytes become two lowercase digits without a trailing comma.
TEST(HiveText, ParsesAcceptedForms) {
    // In the deletion case, "[-...\a\b]" removes A\B with its values despite the other case, the
    // repeated "[...\c]" section adds to C, and "Z"=- deletes "z", so C ends empty; deleting a
    // missing key is no error. A one-byte hex(4) keeps its hex(4) form because a dword: spelling
    // holds exactly four bytes.
    const GoodCase cases[] = {
        {"header only", "Windows Registry Editor Version 5.00\n",
         kHead + "[HKEY_CURRENT_USER]\n\n"},
        {"byte-order mark and CR LF",
         "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n"
         "\"x\"=\"1\"\r\n",
         kHead + "[HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\n"},
        {"root name in another case, blanks and comments",
         kHead + "; a comment\n  [hkey_current_user\\A]  \n\t\"x\" = dword:A \n",
         kHead + "[HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:0000000a\n\n"},
        {"escapes, default value, quotes in names",
         kHead + "[HKEY_CURRENT_USER\\A]\n@=\"C:\\\\dir\\\\\\\"q\\\"\"\n\"a\\\"b\"=\"\"\n",
         kHead + "[HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\A]\n@=\"C:\\\\dir\\\\\\\"q\\\"\"\n"
                 "\"a\\\"b\"=\"\"\n\n"},
        {"a string spanning lines keeps its CR LF",
         kHead + "[HKEY_CURRENT_USER\\A]\r\n\"m\"=\"one\r\ntwo\"\r\n",
         kHead + "[HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\A]\n\"m\"=\"one\r\ntwo\"\n\n"},
        {"hex with continuations, single digits, trailing comma",
         kHead + "[HKEY_CURRENT_USER\\A]\n\"b\"=hex:01,2,\\\n   FF,\\\n  10,\n\"e\"=hex:\n",
         kHead + "[HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\A]\n\"b\"=hex:01,02,ff,10\n\"e\"=hex:"
                 "\n\n"},
        {"hex(type) forms fold to their plain spelling",
         kHead + "[HKEY_CURRENT_USER\\A]\n\"s\"=hex(1):41,00\n\"d\"=hex(4):01,00,00,00\n"
                 "\"b\"=hex(3):05\n\"m\"=hex(7):41,00,00\n\"t\"=hex(4):01\n",
         kHead +
             "[HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\A]\n\"s\"=\"A\"\n\"d\"=dword:00000001\n"
             "\"b\"=hex:05\n\"m\"=hex(7):41,00,00\n\"t\"=hex(4):01\n\n"},
        {"deletions and repeated sections",
         kHead + "[HKEY_CURRENT_USER\\A\\B]\n\"x\"=\"1\"\n\"y\"=\"2\"\n[HKEY_CURRENT_USER\\C]\n"
                 "[-HKEY_CURRENT_USER\\a\\b]\n[HKEY_CURRENT_USER\\c]\n\"z\"=\"3\"\n\"Z\"=-\n"
                 "[-HKEY_CURRENT_USER\\missing]\n",
         kHead + "[HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\A]\n\n[HKEY_CURRENT_USER\\C]\n\n"},
        {"key names with brackets and outer spaces", kHead + "[HKEY_CURRENT_USER\\ a]b ]\n",
         kHead + "[HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\ a]b ]\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(canonical(c.input), c.canonical) << c.what;
}

// Checks the raw bytes: REG_SZ keeps the text bytes (those above 0x7F included) plus one
// terminating NUL, and asString drops that NUL. dword:12345678 is stored little-endian as 78 56 34
// 12. Looking up "a" and "S" shows that find and value ignore case.
TEST(HiveText, ValueDataAsStored) {
    auto hive = parseRegText(kHead +
                                 "[HKEY_CURRENT_USER\\A]\n\"s\"=\"t\xC3\xA9\"\n"
                                 "\"d\"=dword:12345678\n\"b\"=hex:de,ad\n",
                             kRoot);
    ASSERT_TRUE(hive);
    const Key* a = hive->root.find("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->value("S")->data, (std::vector<uint8_t>{'t', 0xC3, 0xA9, 0}));
    EXPECT_EQ(a->value("s")->asString(), "t\xC3\xA9");
    EXPECT_EQ(a->value("d")->type, ValueType::Dword);
    EXPECT_EQ(a->value("d")->data, (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(a->value("d")->asDword(), 0x12345678u);
    EXPECT_EQ(a->value("b")->type, ValueType::Binary);
    EXPECT_EQ(a->value("b")->data, (std::vector<uint8_t>{0xDE, 0xAD}));
}

struct BadCase {
    std::string input;
    int line;
    const char* message;
};

TEST(HiveText, RejectsBrokenTextWithItsLine) {
    const std::string k = kHead + "[HKEY_CURRENT_USER\\A]\n";  // lines 1-3
    const BadCase cases[] = {
        {"", 1, "missing header"},
        {"REGEDIT4\n", 1, "missing header"},
        {kHead + "\"x\"=\"1\"\n", 3, "before the first key"},
        {kHead + "[HKEY_LOCAL_MACHINE\\A]\n", 3, "not under"},
        {kHead + "[HKEY_CURRENT_USERX]\n", 3, "not under"},
        {kHead + "[HKEY_CURRENT_USER\\A\n", 3, "without \"]\""},
        {kHead + "[HKEY_CURRENT_USER\\\\A]\n", 3, "empty key name"},
        {kHead + "[HKEY_CURRENT_USER\\A\\]\n", 3, "empty key name"},
        {kHead + "[-HKEY_CURRENT_USER]\n", 3, "root key"},
        {kHead + "[HKEY_CURRENT_USER\\a\rb]\n", 3, "control character"},
        {kHead + "[-HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n", 4, "deleted key"},
        {k + "\n\"x\"=\"1\n2\n", 5, "unterminated string"},
        {k + "\"x\"=\"a\\n\"\n", 4, "unknown escape"},
        {k + "\"x\"\"1\"\n", 4, "expected \"=\""},
        {k + "\"x\"=dword:123456789\n", 4, "more than 8"},
        {k + "\"x\"=dword:\n", 4, "without hex digits"},
        {k + "\"x\"=dword:1g\n", 4, "after the value"},
        {k + "\"x\"=hex:01 02\n", 4, "\",\" between"},
        {k + "\"x\"=hex:01,zz\n", 4, "hex byte"},
        {k + "\"x\"=hex:01,\\ 02\n", 4, "end of a line"},
        {k + "\"x\"=hex:01,\\\n  02,\\\n  xx\n", 6, "hex byte"},
        {k + "\"x\"=hex(:01\n", 4, "hex(type)"},
        {k + "\"x\"=str:1\n", 4, "unknown value data"},
        {k + "\"x\"=\"1\" junk\n", 4, "after the value"},
        {k + "x=\"1\"\n", 4, "expected a key line"},
        {k + "\"x\"=\"1\"\r\r\n", 4, "after the value"},
        {k + "\n\n\"x\"=\"a" + std::string(1, '\0') + "b\"\n", 6, "NUL"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseRegText(c.input, kRoot, &error)) << c.input;
        // Both the "line N:" prefix and a phrase of the reason must appear, so an error with the
        // right text but a miscounted line still fails.
        EXPECT_NE(error.find("line " + std::to_string(c.line) + ":"), std::string::npos)
            << c.input << " -> " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.input << " -> " << error;
    }
}

// create makes the missing Software key on the way, and the formatter writes keys depth first in
// creation order. The 30 bytes wrap after the 22nd byte: ",\" ends the line and the next line
// starts with two spaces, leaving 8 bytes. The default value is written as "@".
TEST(HiveText, FormatsEveryKeyInOrderAndWrapsLongHex) {
    Hive hive;
    hive.root.name = kRoot;
    Key& a = hive.root.create("Software\\Orvane Lanterra");
    a.set(Value::string("", "default"));
    a.set(Value::dword("Count", 7));
    std::vector<uint8_t> bytes(30);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    a.set(Value::binary("Blob", bytes));
    // a is not used after this line, because adding a sibling can reallocate the subkeys vector
    // that holds it.
    hive.root.create("Software\\Empty");  // may move a
    EXPECT_EQ(formatRegText(hive),
              kHead +
                  "[HKEY_CURRENT_USER]\n\n[HKEY_CURRENT_USER\\Software]\n\n"
                  "[HKEY_CURRENT_USER\\Software\\Orvane Lanterra]\n@=\"default\"\n"
                  "\"Count\"=dword:00000007\n"
                  "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,"
                  "\\\n  16,17,18,19,1a,1b,1c,1d\n\n"
                  "[HKEY_CURRENT_USER\\Software\\Empty]\n\n");
}

// Names differ only by ASCII case; bytes above 0x7F are not folded.
TEST(HiveModel, CaseInsensitiveAndCasePreserving) {
    Key root;
    root.create("Software\\Lanterra");
    // Creating an existing path in another case returns the existing key rather than adding one,
    // and that key keeps its first spelling, "Software".
    EXPECT_EQ(&root.create("SOFTWARE\\lanterra"), root.find("software\\LANTERRA"));
    ASSERT_EQ(root.subkeys.size(), 1u);
    EXPECT_EQ(root.subkeys[0].name, "Software");
    // The two names differ only in a byte above 0x7F, which is not folded, while the trailing
    // ASCII letters are, so only the third spelling matches.
    root.create("\xC3\x84pfel");                     // "Äpfel"
    EXPECT_EQ(root.child("\xC3\xA4pfel"), nullptr);  // "äpfel" is another key
    EXPECT_NE(root.child("\xC3\x84PFEL"), nullptr);

    Key& k = *root.find("software\\lanterra");
    k.set(Value::string("First", "1"));
    k.set(Value::dword("Second", 2));
    k.set(Value::binary("FIRST", {9}));  // replaces in place, keeps spelling and position
    ASSERT_EQ(k.values.size(), 2u);
    EXPECT_EQ(k.values[0].name, "First");
    EXPECT_EQ(k.values[0].type, ValueType::Binary);
    EXPECT_EQ(k.values[0].data, std::vector<uint8_t>{9});
    EXPECT_EQ(k.values[1].name, "Second");
    // removeValue matches without case and returns false once the value is gone.
    EXPECT_TRUE(k.removeValue("second"));
    EXPECT_FALSE(k.removeValue("second"));
}

// Removing A\B takes C with it but leaves the sibling B2, whose name only starts the same. A
// second remove finds nothing. The empty path names the key itself: find returns it, but remove
// refuses it.
TEST(HiveModel, RemovesSubtreeOnly) {
    Key root;
    root.create("A\\B\\C").set(Value::dword("x", 1));
    root.create("A\\B2");
    EXPECT_TRUE(root.remove("a\\b"));
    EXPECT_EQ(root.find("A\\B\\C"), nullptr);
    EXPECT_NE(root.find("A\\B2"), nullptr);
    EXPECT_FALSE(root.remove("A\\B"));
    EXPECT_FALSE(root.remove(""));
    EXPECT_EQ(root.find(""), &root);
    EXPECT_EQ(root.find("\\A\\\\B2\\"), root.find("A\\B2"));  // empty components are skipped
}

// Random hives with hostile names and data survive format -> parse unchanged.
std::string randomBytes(std::mt19937& rng, size_t maxLen, bool keyName) {
    // The alphabet mixes characters that mean something in .reg text (brackets, @, =, ;, quote,
    // backslash, comma, colon) with CR, LF, tab, DEL, 0x01 and bytes above 0x7F. Names and strings
    // built from it must be escaped or spelled another way to round-trip.
    static const std::string alphabet =
        std::string("aAbBzZ09 _-[]@=;\"\\\r\n\t,:\x7f\xC3\xA9\xff") + std::string(1, '\x01');
    std::uniform_int_distribution<size_t> len(keyName ? 1 : 0, maxLen);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string s;
    // The length is drawn first. Characters skipped for key names do not count toward it, so key
    // names still reach the drawn length: at least one byte, and never a backslash (the path
    // separator), CR or LF.
    for (size_t n = len(rng); s.size() < n;) {
        char c = alphabet[pick(rng)];
        if (keyName && (c == '\\' || c == '\r' || c == '\n')) continue;
        s.push_back(c);
    }
    return s;
}

void fillRandom(Key& key, std::mt19937& rng, int depth) {
    // Each key gets up to four values and, above depth 0, up to four child keys. Value names can
    // be empty (the default value), repeat, or differ only in case; set then replaces in place, so
    // a key may end with fewer values. A repeated child name reuses the existing key.
    std::uniform_int_distribution<int> count(0, 4), kind(0, 5);
    for (int i = count(rng); i > 0; --i) {
        std::string name = randomBytes(rng, 6, false);
        switch (kind(rng)) {
            case 0:
                key.set(Value::string(name, randomBytes(rng, 20, false)));
                break;
            case 1:
                key.set(Value::dword(name, static_cast<uint32_t>(rng())));
                break;
            case 2: {
                std::vector<uint8_t> data(rng() % 90);
                for (auto& b : data) b = static_cast<uint8_t>(rng());
                key.set(Value::binary(name, data));
                break;
            }
            // A leading NUL leaves the text with a NUL before its end, and pop_back drops the
            // terminator. Both must still round-trip byte for byte.
            case 3: {  // text with an inner NUL, or none at all
                Value v = Value::string(name, randomBytes(rng, 5, false));
                if (rng() % 2)
                    v.data.insert(v.data.begin(), 0);
                else
                    v.data.pop_back();
                key.set(v);
                break;
            }
            // Zero to three bytes, fewer than the four a dword: spelling holds.
            case 4: {  // a DWORD of the wrong length
                Value v = Value::dword(name, 1);
                v.data.resize(rng() % 4);
                key.set(v);
                break;
            }
            // Type numbers 0 to 11, most without a ValueType enumerator; the number and data must
            // still survive the round trip.
            default: {
                Value v = Value::binary(name, {1, 0, 2});
                v.type = static_cast<ValueType>(rng() % 12);
                key.set(v);
            }
        }
    }
    if (depth == 0) return;
    for (int i = count(rng); i > 0; --i)
        fillRandom(key.create(randomBytes(rng, 6, true)), rng, depth - 1);
}

// Fixed seeds make any failure reproducible. == compares names with their case and the order of
// values and subkeys, so the parse must rebuild the hive exactly. The last check shows that
// formatting a parsed hive gives the same text.
TEST(HiveText, RandomHivesRoundTrip) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        Hive hive;
        hive.root.name = kRoot;
        fillRandom(hive.root, rng, 3);
        std::string text = formatRegText(hive);
        std::string error;
        auto back = parseRegText(text, kRoot, &error);
        ASSERT_TRUE(back) << "seed " << seed << ": " << error << "\n" << text;
        ASSERT_TRUE(*back == hive) << "seed " << seed << "\n" << text;
        EXPECT_EQ(formatRegText(*back), text) << "seed " << seed;
    }
}

TEST(HiveText, EditsKeepFileOrderAndFullPaths) {
    auto edits = parseRegEdits(kHead +
                               "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=-\n[-HKEY_CLASSES_ROOT\\B]\n"
                               "[HKEY_CURRENT_USER]\n@=\"d\"\n");
    ASSERT_TRUE(edits);
    ASSERT_EQ(edits->size(), 5u);
    using K = RegEdit::Kind;
    const std::pair<K, const char*> expected[] = {{K::CreateKey, "HKEY_LOCAL_MACHINE\\A"},
                                                  {K::DeleteValue, "HKEY_LOCAL_MACHINE\\A"},
                                                  {K::DeleteKey, "HKEY_CLASSES_ROOT\\B"},
                                                  {K::CreateKey, "HKEY_CURRENT_USER"},
                                                  {K::SetValue, "HKEY_CURRENT_USER"}};
    for (size_t i = 0; i < edits->size(); ++i) {
        EXPECT_EQ((*edits)[i].kind, expected[i].first) << i;
        EXPECT_EQ((*edits)[i].key, expected[i].second) << i;
    }
    EXPECT_EQ((*edits)[1].value.name, "v");
    EXPECT_EQ((*edits)[4].line, 7);
}

}  // namespace
}  // namespace lanterra::reg
