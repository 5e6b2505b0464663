/*
 * Unit tests of the store helpers on in-memory keys, with no hive file involved. They cover how a
 * subkey name maps to a setting number and how numbered keys from n onward are removed. They also
 * cover the order, type and size of the values writeSetting produces, the defaults and cutting
 * that readSetting applies, and how lowIndex keeps only the low 16 bits of an index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "netsetra/DevSettingStore.h"

namespace lanterra::devset {
namespace {

// After a "Setting" prefix matched without case, the number is parsed as atoi would parse it.
// Leading blanks and a sign are accepted, and trailing junk ends the number. No digits give 0, and
// overflow clamps to LLONG_MAX. Names without the prefix give nothing.
TEST(SettingKeyNumber, ReadsTheNumberAfterThePrefixLikeAtoi) {
    const struct {
        const char* name;
        std::optional<long long> number;
    } cases[] = {
        {"Setting0", 0},          {"Setting42", 42},
        {"setting7", 7},  // key names ignore case
        {"SETTING99", 99},        {"Setting  3", 3},
        {"Setting\t5", 5},        {"Setting+4", 4},
        {"Setting-1", -1},        {"Setting5x", 5},
        {"Setting007", 7},        {"Setting", 0},
        {"SettingX", 0},          {"Setting99999999999999999999999", LLONG_MAX},
        {"Settin", std::nullopt}, {"Other7", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(settingKeyNumber(c.name), c.number) << c.name;
}

// Names are returned in stored order, which the expected vectors below depend on.
std::vector<std::string> subkeyNames(const reg::Key& key) {
    std::vector<std::string> names;
    for (const reg::Key& k : key.subkeys) names.push_back(k.name);
    return names;
}

// Numbers at or above 2 go: "Setting 7", "setting05", "Setting2" and the huge name, which clamps
// to LLONG_MAX. "Setting-1" (-1), "SettingX" (0) and "Other" stay, together with keys 0 and 1.
TEST(RemoveSettingKeys, RemovesEveryKeyNumberedFromNOnAndEndsOnOddNames) {
    reg::Key store;
    for (const char* name : {"Setting0", "Setting1", "Setting 7", "setting05", "Setting2",
                             "Setting-1", "Other", "SettingX", "Setting99999999999999999999"}) {
        store.create(name).set(reg::Value::dword("Current", 1));
    }
    // "Setting 7" and "setting05" are not the plain names of their numbers:
    // deleting only "Setting7"/"Setting5" would find them again forever.
    removeSettingKeysFrom(store, 2);
    EXPECT_EQ(subkeyNames(store),
              (std::vector<std::string>{"Setting0", "Setting1", "Setting-1", "Other", "SettingX"}));
}

// With 0, "SettingX" goes too because it counts as number 0. Only keys without the prefix remain.
TEST(RemoveSettingKeys, ZeroEmptiesTheListButKeepsOtherKeys) {
    reg::Key store;
    for (const char* name : {"Setting0", "SettingX", "Other", "Setting3"}) store.create(name);
    removeSettingKeysFrom(store, 0);
    EXPECT_EQ(subkeyNames(store), std::vector<std::string>{"Other"});
}

// The existing DevSettingName keeps first place, and the record's values follow in a fixed order.
// Strings carry their terminator: "Front" is 6 bytes and "Hall" is 5. LanAddress and HostName keep
// their full field sizes of 31 and 257.
TEST(WriteSetting, WritesTheValuesInOrderWithTheirTypesAndSizes) {
    DeviceSetting s;
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.SettingName, "Hall");
    std::strcpy(s.LanAddress, "10.1.2.3");
    s.SelectDevice = 1;
    s.LanPortNo = 7142;
    reg::Key key;
    key.set(reg::Value::string("DevSettingName", "Front"));  // kept where it is
    writeSetting(key, s);

    const struct {
        const char* name;
        reg::ValueType type;
        size_t size;
    } expected[] = {
        {"DevSettingName", reg::ValueType::Sz, 6},  {"SettingName", reg::ValueType::Sz, 5},
        {"SelectDevice", reg::ValueType::Dword, 4}, {"CommPort", reg::ValueType::Dword, 4},
        {"HistCommPort", reg::ValueType::Dword, 4}, {"HistSpeed", reg::ValueType::Dword, 4},
        {"LanType", reg::ValueType::Dword, 4},      {"LanAddress", reg::ValueType::Sz, 31},
        {"HostName", reg::ValueType::Sz, 257},      {"LanPortNo", reg::ValueType::Dword, 4},
        {"AutoSearch", reg::ValueType::Dword, 4},   {"Current", reg::ValueType::Dword, 4},
    };
    ASSERT_EQ(key.values.size(), std::size(expected));
    for (size_t i = 0; i < key.values.size(); ++i) {
        EXPECT_EQ(key.values[i].name, expected[i].name) << i;
        EXPECT_EQ(key.values[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(key.values[i].data.size(), expected[i].size) << expected[i].name;
    }
    EXPECT_EQ(key.value("LanAddress")->asString(), "10.1.2.3");
}

// With every byte set to 'A', the name has no terminator. It is stored as 257 bytes and read back
// as 256 characters, which leaves the last byte for the terminator.
TEST(WriteSetting, AnUnterminatedNameIsStoredCutTo256Characters) {
    DeviceSetting s;
    std::memset(&s, 'A', sizeof s);
    reg::Key key;
    writeSetting(key, s);
    EXPECT_EQ(key.value("SettingName")->data.size(), 257u);
    DeviceSetting back;
    readSetting(key, back);
    EXPECT_EQ(std::string(back.SettingName), std::string(256, 'A'));
}

// Filling the record with 0x5A first proves that every field is overwritten, not left as it was.
TEST(ReadSetting, MissingValuesTakeTheirDefaults) {
    DeviceSetting s;
    std::memset(&s, 0x5A, sizeof s);
    readSetting(reg::Key{}, s);
    EXPECT_STREQ(s.SettingName, "SettingName");
    EXPECT_EQ(s.SelectDevice, 0);
    EXPECT_EQ(s.CommPort, 0);
    EXPECT_EQ(s.HistCommPort, 0);
    EXPECT_EQ(s.HistSpeed, 38400u);
    EXPECT_EQ(s.LanType, 0);
    EXPECT_STREQ(s.LanAddress, "...");
    EXPECT_STREQ(s.HostName, "");
    EXPECT_EQ(s.LanPortNo, 7142u);
    EXPECT_EQ(s.Current, 0);
    EXPECT_EQ(s.AutoSearch, 0);
}

// Byte fields take the low byte, so 0x12345602 gives 2 and 0x101 gives 1, while HistSpeed keeps
// all 32 bits. A 300-character name is cut to 256 characters, and a string where a DWORD belongs
// counts as missing, giving 7142.
TEST(ReadSetting, TakesLowBytesAndKeepsEveryTextInsideItsField) {
    reg::Key key;
    key.set(reg::Value::dword("SelectDevice", 0x12345602));
    key.set(reg::Value::dword("HistSpeed", 0x12345678));
    key.set(reg::Value::dword("Current", 0x101));
    key.set(reg::Value::string("SettingName", std::string(300, 'n')));
    key.set(reg::Value::string("LanAddress", std::string(40, '1')));
    key.set(reg::Value::string("HostName", "host"));
    key.set(reg::Value::string("LanPortNo", "80"));  // not a DWORD: as if missing
    DeviceSetting s;
    readSetting(key, s);
    EXPECT_EQ(s.SelectDevice, 2);
    EXPECT_EQ(s.HistSpeed, 0x12345678u);
    EXPECT_EQ(s.Current, 1);
    EXPECT_EQ(std::string(s.SettingName), std::string(256, 'n'));
    // The address is read through a 32-byte buffer into a 31-byte field: it
    // must end inside the field and leave HostName alone.
    EXPECT_EQ(std::string(s.LanAddress), std::string(30, '1'));
    EXPECT_STREQ(s.HostName, "host");
    EXPECT_EQ(s.LanPortNo, 7142u);
}

// 0x10005 gives 5. Both 0xFFFF and -1 give -1. 0x8000 has the 16-bit sign bit set, so it gives
// -32768.
TEST(LowIndex, OnlyTheLow16BitsCount) {
    EXPECT_EQ(lowIndex(5), 5);
    EXPECT_EQ(lowIndex(0x10005), 5);
    EXPECT_EQ(lowIndex(0xFFFF), -1);
    EXPECT_EQ(lowIndex(-1), -1);
    EXPECT_EQ(lowIndex(0x8000), -32768);
}

}  // namespace
}  // namespace lanterra::devset
