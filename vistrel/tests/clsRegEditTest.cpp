/*
 * Tests that clsRegEdit reads and writes string and DWORD values under kVistrelKey. Each result is
 * checked through clsRegEdit itself and by reading the raw hive through reg::Registry. Every call
 * builds a fresh clsRegEdit through key(), so only the hive files carry state between calls.
 * Reading a missing key or value, an unreadable hive or a root the class does not know returns the
 * caller's default. Failed writes show up only as a false return.
 */
#include <gtest/gtest.h>

#include "platform/registry/Registry.h"
#include "vistrel/clsRegEdit.h"
#include "vistrel/tests/AddinSandbox.h"

namespace lanterra::vistrel {
namespace {

namespace reg = lanterra::reg;

class clsRegEditTest : public testing::AddinSandbox {
  protected:
    // Returns a new handle by value, so no test depends on state kept in one instance; the root
    // defaults to the current user.
    static clsRegEdit key(uint32_t root = HKEY_CURRENT_USER) {
        clsRegEdit r;
        r.RegKey = root;
        r.SubKey = std::string(kVistrelKey);
        return r;
    }
    // Direct hive access that bypasses clsRegEdit, used to see exactly what type and bytes a write
    // stored.
    static reg::Registry hive(reg::Root root) { return reg::Registry::forRoot(root); }
};

// The first two reads run before the key exists; after SetDWORD creates it, the last two check a
// missing value inside an existing key.
TEST_F(clsRegEditTest, MissingKeyOrValueGivesTheDefault) {
    EXPECT_EQ(key().GetString("AppPath", "fallback"), "fallback");
    EXPECT_EQ(key().GetDWORD("Compress", 2), 2);
    ASSERT_TRUE(key().SetDWORD("Animation", 1));
    EXPECT_EQ(key().GetString("Other", "x"), "x");
    EXPECT_EQ(key().GetDWORD("Other", -7), -7);
}

// The local-machine string must not show through the current-user root, so the final read falls
// back to "none".
TEST_F(clsRegEditTest, WritesLandInTheHiveOfTheirRootOnly) {
    ASSERT_TRUE(key(HKEY_LOCAL_MACHINE).SetString("AppPath", "C:\\opt\\lanterra"));
    ASSERT_TRUE(key(HKEY_CURRENT_USER).SetDWORD("Compress", 0));

    reg::Value value;
    ASSERT_EQ(hive(reg::Root::LocalMachine).getValue(kVistrelKey, "AppPath", value),
              reg::Status::Ok);
    EXPECT_EQ(value.type, reg::ValueType::Sz);
    EXPECT_EQ(value.asString(), "C:\\opt\\lanterra");
    ASSERT_EQ(hive(reg::Root::CurrentUser).getValue(kVistrelKey, "Compress", value),
              reg::Status::Ok);
    EXPECT_EQ(value.type, reg::ValueType::Dword);
    EXPECT_EQ(value.asDword(), 0u);
    EXPECT_EQ(key(HKEY_CURRENT_USER).GetString("AppPath", "none"), "none");
}

// The stored data is the text's bytes plus one zero: "plain" takes 6 bytes and "" takes 1. The
// Japanese case counts UTF-8 bytes, because std::string::size counts bytes.
TEST_F(clsRegEditTest, StringsRoundTripWithTheirTerminatorStored) {
    const struct {
        const char* text;
    } cases[] = {{""}, {"plain"}, {"日本語のパス\\フォルダ"}, {"with = and \"quotes\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(key().SetString("Text", c.text));
        EXPECT_EQ(key().GetString("Text", "default"), c.text);
        reg::Value value;
        ASSERT_EQ(hive(reg::Root::CurrentUser).getValue(kVistrelKey, "Text", value),
                  reg::Status::Ok);
        EXPECT_EQ(value.data.size(), std::string(c.text).size() + 1);
        EXPECT_EQ(value.data.back(), 0);
    }
}

TEST_F(clsRegEditTest, DwordsKeepAllThirtyTwoBits) {
    // -1, INT32_MIN and INT32_MAX check that the sign bit and the top bit both survive; 12345 is
    // not among the values, so a failed read would show.
    for (int32_t v : {0, 1, -1, 7142, INT32_MIN, INT32_MAX}) {
        ASSERT_TRUE(key().SetDWORD("Value", v));
        EXPECT_EQ(key().GetDWORD("Value", 12345), v);
    }
}

TEST_F(clsRegEditTest, StringReadIsLimitedToTheBuffer) {
    // The buffer holds 4096 characters with the terminator.
    const std::string fits(clsRegEdit::kValueBufferSize - 1, 'a');
    // kValueBufferSize characters plus the terminator overflow the buffer, so the read returns the
    // default rather than a cut-off string.
    const std::string tooLong(clsRegEdit::kValueBufferSize, 'b');
    ASSERT_TRUE(key().SetString("Fits", fits));
    ASSERT_TRUE(key().SetString("TooLong", tooLong));
    EXPECT_EQ(key().GetString("Fits", "default"), fits);
    EXPECT_EQ(key().GetString("TooLong", "default"), "default");
}

// With {'a','b',0,'c'}, the string read stops at the zero, giving "ab". Read as a little-endian
// DWORD the same bytes give 0x63006261, and {1,2,0,0} gives 0x0201. "longer than four" is 17 bytes
// with its terminator, so the DWORD read returns -1.
TEST_F(clsRegEditTest, TypeIsNotTestedOnStringReadsButSizeIsOnDwordReads) {
    ASSERT_EQ(hive(reg::Root::CurrentUser).setBinary(kVistrelKey, "Bytes", {'a', 'b', 0, 'c'}),
              reg::Status::Ok);
    EXPECT_EQ(key().GetString("Bytes", "default"), "ab");
    // Four bytes and more than four bytes: only a whole DWORD fits the read.
    ASSERT_EQ(hive(reg::Root::CurrentUser).setBinary(kVistrelKey, "Four", {1, 2, 0, 0}),
              reg::Status::Ok);
    EXPECT_EQ(key().GetDWORD("Four", -1), 0x0201);
    EXPECT_EQ(key().GetDWORD("Bytes", -1), 0x63006261);
    ASSERT_TRUE(key().SetString("Long", "longer than four"));
    EXPECT_EQ(key().GetDWORD("Long", -1), -1);
}

TEST_F(clsRegEditTest, UnreadableHiveGivesDefaultsAndRefusesWrites) {
    const auto file = hive(reg::Root::CurrentUser).file();
    // Overwrites the current-user hive file with text that does not parse. The last check shows
    // that the failed writes left it byte for byte.
    put(file, "this is no hive\n");
    EXPECT_EQ(key().GetString("AppPath", "d"), "d");
    EXPECT_EQ(key().GetDWORD("Compress", 2), 2);
    EXPECT_FALSE(key().SetString("AppPath", "x"));
    EXPECT_FALSE(key().SetDWORD("Compress", 1));
    EXPECT_EQ(get(file), "this is no hive\n");
}

TEST_F(clsRegEditTest, UnknownRootReadsDefaultsAndWritesNothing) {
    clsRegEdit classes = key();
    // The tests expect this root to match no hive: writes fail and the read returns the default.
    classes.RegKey = 0x80000000u;
    EXPECT_FALSE(classes.SetString("AppPath", "x"));
    EXPECT_FALSE(classes.SetDWORD("Compress", 1));
    EXPECT_EQ(classes.GetString("AppPath", "d"), "d");
}

}  // namespace
}  // namespace lanterra::vistrel
