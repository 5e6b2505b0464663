// The exports over a sandbox hive, called as an application calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "netsetra/include/netsetra.h"
#include "netsetra/tests/DevsetSandbox.h"

namespace lanterra::devset {
namespace {

// A fixture that writes a whole list through the exports and lists the store's subkeys in stored
// order.
class Netsetra : public DevsetSandbox {
  protected:
    // A stored list of n records, "Room 0" ... with the given Current flags.
    std::vector<DeviceSetting> storeList(int n, const std::vector<uint8_t>& current = {}) {
        std::vector<DeviceSetting> list;
        for (int i = 0; i < n; ++i) {
            // Records differ by name and by port (7000 + i), so a misplaced record shows up.
            // Current flags beyond the given vector default to 0.
            list.push_back(record("Room " + std::to_string(i), NETSETRA_LAN, 7000 + i,
                                  i < static_cast<int>(current.size()) ? current[i] : 0));
        }
        // EXPECT is used rather than ASSERT, because gtest's ASSERT cannot appear in a function
        // that returns a value.
        EXPECT_EQ(PJSetDeviceSettingAll(n, list.data()), NETSETRA_OK);
        return list;
    }
    std::vector<std::string> settingKeys() {
        std::vector<std::string> names;
        EXPECT_EQ(hkcu().subkeys(storePath(), names), reg::Status::Ok);
        return names;
    }
};

// Before the first write the store key is missing, so every getter returns -1 and the filer output
// keeps 7. Writing an empty list creates the key with a count of 0 but no FilerSettingNo, so that
// getter still fails.
TEST_F(Netsetra, AFreshProfileHasNoListUntilTheFirstWrite) {
    DeviceSetting s;
    char name[NETSETRA_NAME_SIZE];
    int16_t filer = 7;
    EXPECT_EQ(PJGetDeviceCount(), NETSETRA_CANNOT_OPEN);
    EXPECT_EQ(PJGetGlimmoraFilerSettingNumber(&filer), NETSETRA_CANNOT_OPEN);
    EXPECT_EQ(filer, 7);
    EXPECT_EQ(PJGetDeviceSetting(0, &s), NETSETRA_CANNOT_OPEN);
    EXPECT_EQ(PJGetActiveDeviceCount(), NETSETRA_CANNOT_OPEN);
    EXPECT_EQ(PJGetActiveDeviceSetting(1, &s), NETSETRA_CANNOT_OPEN);
    EXPECT_EQ(PJGetDeviceSettingName(0, name), NETSETRA_CANNOT_OPEN);

    EXPECT_EQ(PJSetDeviceSettingAll(0, &s), NETSETRA_OK);
    EXPECT_EQ(PJGetDeviceCount(), 0);
    EXPECT_EQ(PJGetActiveDeviceCount(), 0);
    EXPECT_EQ(PJGetGlimmoraFilerSettingNumber(&filer), NETSETRA_CANNOT_OPEN);  // still unset
}

// Written directly, a count of 1 with an empty Setting0 key reads as all defaults, and a missing
// display name reads as "Setting".
TEST_F(Netsetra, AnEmptySettingKeyReadsAsTheDefaults) {
    ASSERT_EQ(hkcu().setDword(storePath(), "SettingCount", 1), reg::Status::Ok);
    ASSERT_EQ(hkcu().createKey(settingPath(0)), reg::Status::Ok);
    DeviceSetting s;
    std::memset(&s, 0x5A, sizeof s);
    ASSERT_EQ(PJGetDeviceSetting(0, &s), NETSETRA_OK);
    EXPECT_STREQ(s.SettingName, "SettingName");
    EXPECT_EQ(s.SelectDevice, NETSETRA_SERIAL);
    EXPECT_EQ(s.CommPort, 0);
    EXPECT_EQ(s.HistSpeed, 38400u);
    EXPECT_STREQ(s.LanAddress, "...");
    EXPECT_STREQ(s.HostName, "");
    EXPECT_EQ(s.LanPortNo, 7142u);
    EXPECT_EQ(s.Current, 0);
    char name[NETSETRA_NAME_SIZE];
    ASSERT_EQ(PJGetDeviceSettingName(0, name), NETSETRA_OK);
    EXPECT_STREQ(name, "Setting");
}

// Records with every byte defined let memcmp compare them. SettingCount is stored as a DWORD, and
// HostName keeps its full 257 bytes even for a short name.
TEST_F(Netsetra, AListReadsBackByteForByte) {
    const auto list = storeList(3, {0, 1, 0});
    EXPECT_EQ(PJGetDeviceCount(), 3);
    for (int i = 0; i < 3; ++i) {
        DeviceSetting back;
        ASSERT_EQ(PJGetDeviceSetting(i, &back), NETSETRA_OK);
        EXPECT_EQ(std::memcmp(&back, &list[i], sizeof back), 0) << i;
    }
    reg::Value v;
    ASSERT_EQ(hkcu().getValue(storePath(), "SettingCount", v), reg::Status::Ok);
    EXPECT_EQ(v.type, reg::ValueType::Dword);
    ASSERT_EQ(hkcu().getValue(settingPath(1), "HostName", v), reg::Status::Ok);
    EXPECT_EQ(v.data.size(), 257u);
    EXPECT_EQ(v.asString(), "projector.local");
}

// Display names are set on keys 0 and 3 before the list shrinks to 2. Key 0 is rewritten in place
// and keeps "First". Keys 2 to 4 are deleted along with their names, so growing to 4 again finds
// no name on key 3.
TEST_F(Netsetra, WritingTwoOverFiveDeletesTheKeysTwoToFour) {
    storeList(5);
    ASSERT_EQ(PJSetDeviceSettingName(3, "Old third"), NETSETRA_OK);
    ASSERT_EQ(PJSetDeviceSettingName(0, "First"), NETSETRA_OK);
    const DeviceSetting two[] = {record("New 0", NETSETRA_SERIAL),
                                 record("New 1", NETSETRA_USB, 3)};
    ASSERT_EQ(PJSetDeviceSettingAll(2, two), NETSETRA_OK);

    EXPECT_EQ(settingKeys(), (std::vector<std::string>{"Setting0", "Setting1"}));
    EXPECT_EQ(PJGetDeviceCount(), 2);
    DeviceSetting back;
    ASSERT_EQ(PJGetDeviceSetting(1, &back), NETSETRA_OK);
    EXPECT_EQ(std::memcmp(&back, &two[1], sizeof back), 0);
    char name[NETSETRA_NAME_SIZE];
    ASSERT_EQ(PJGetDeviceSettingName(0, name), NETSETRA_OK);
    EXPECT_STREQ(name, "First");  // a rewritten key keeps its display name

    // Growing again brings no leftovers back: key 3 starts over.
    storeList(4);
    ASSERT_EQ(PJGetDeviceSettingName(3, name), NETSETRA_OK);
    EXPECT_STREQ(name, "Setting");
}

// A numbered key with odd case and a blank, beyond the new count, goes as well. A key without the
// prefix, such as "Notes", stays.
TEST_F(Netsetra, SurplusKeysWithOddNamesGoAsWell) {
    storeList(3);
    ASSERT_EQ(hkcu().createKey(storePath() + "\\setting 05"), reg::Status::Ok);
    ASSERT_EQ(hkcu().createKey(storePath() + "\\Notes"), reg::Status::Ok);
    storeList(1);
    EXPECT_EQ(settingKeys(), (std::vector<std::string>{"Setting0", "Notes"}));
}

// Only the low 16 bits count: 0x10063 is index 99 and is accepted, while 0x10065 is 101 and is
// refused. The limits are index 0 to 99, count 0 to 100 and filer number -1 to 99. A null name is
// refused, and asking for 0 or more than 100 active settings is refused.
TEST_F(Netsetra, IndexAndNumberLimits) {
    const DeviceSetting one = record("One", NETSETRA_LAN);
    std::vector<DeviceSetting> many(101, one);
    const struct {
        const char* call;
        std::function<int32_t()> run;
        int32_t result;
    } cases[] = {
        {"SetDeviceSetting(99)", [&] { return PJSetDeviceSetting(99, &one); }, NETSETRA_OK},
        {"SetDeviceSetting(100)", [&] { return PJSetDeviceSetting(100, &one); },
         NETSETRA_BAD_INDEX},
        {"SetDeviceSetting(-1)", [&] { return PJSetDeviceSetting(-1, &one); }, NETSETRA_BAD_INDEX},
        {"SetDeviceSetting(0x10063)", [&] { return PJSetDeviceSetting(0x10063, &one); },
         NETSETRA_OK},
        {"SetDeviceSetting(null)", [&] { return PJSetDeviceSetting(5, nullptr); }, NETSETRA_OK},
        {"SetDeviceSettingAll(100)", [&] { return PJSetDeviceSettingAll(100, many.data()); },
         NETSETRA_OK},
        {"SetDeviceSettingAll(101)", [&] { return PJSetDeviceSettingAll(101, many.data()); },
         NETSETRA_BAD_INDEX},
        {"SetDeviceSettingAll(-1)", [&] { return PJSetDeviceSettingAll(-1, many.data()); },
         NETSETRA_BAD_INDEX},
        {"SetDeviceSettingAll(0x10000 + 101)",
         [&] { return PJSetDeviceSettingAll(0x10065, many.data()); }, NETSETRA_BAD_INDEX},
        {"SetFilerSettingNumber(-1)", [] { return PJSetGlimmoraFilerSettingNumber(-1); },
         NETSETRA_OK},
        {"SetFilerSettingNumber(99)", [] { return PJSetGlimmoraFilerSettingNumber(99); },
         NETSETRA_OK},
        {"SetFilerSettingNumber(100)", [] { return PJSetGlimmoraFilerSettingNumber(100); },
         NETSETRA_BAD_INDEX},
        {"SetFilerSettingNumber(-2)", [] { return PJSetGlimmoraFilerSettingNumber(-2); },
         NETSETRA_BAD_INDEX},
        {"SetDeviceSettingName(99)", [] { return PJSetDeviceSettingName(99, "x"); }, NETSETRA_OK},
        {"SetDeviceSettingName(100)", [] { return PJSetDeviceSettingName(100, "x"); },
         NETSETRA_BAD_INDEX},
        {"SetDeviceSettingName(null)", [] { return PJSetDeviceSettingName(0, nullptr); },
         NETSETRA_BAD_INDEX},
        {"ActiveDeviceSetting(0)", [&] { return PJGetActiveDeviceSetting(0, many.data()); },
         NETSETRA_BAD_INDEX},
        {"ActiveDeviceSetting(101)", [&] { return PJGetActiveDeviceSetting(101, many.data()); },
         NETSETRA_BAD_INDEX},
    };
    for (const auto& c : cases) EXPECT_EQ(c.run(), c.result) << c.call;
}

// 0x10005 writes Setting5 while the count stays at 2. The key exists but lies outside what the
// getters accept.
TEST_F(Netsetra, SettingOneKeyLeavesTheCountAlone) {
    storeList(2);
    const DeviceSetting five = record("Five", NETSETRA_USB);
    ASSERT_EQ(PJSetDeviceSetting(0x10005, &five), NETSETRA_OK);
    EXPECT_EQ(PJGetDeviceCount(), 2);
    reg::Value v;
    ASSERT_EQ(hkcu().getValue(settingPath(5), "SettingName", v), reg::Status::Ok);
    EXPECT_EQ(v.asString(), "Five");
}

// The count is 3 but there is no Setting2 key. Index 2 passes the count check and then fails to
// open, returning -1. Index 3, -1 and 0xFFFF (also -1 in 16 bits) fail the count check, returning
// -9, while 0x10001 is index 1. The missing key also makes the active count fail.
TEST_F(Netsetra, GettersCheckTheIndexAgainstTheCount) {
    storeList(2);
    ASSERT_EQ(hkcu().setDword(storePath(), "SettingCount", 3), reg::Status::Ok);  // no Setting2
    DeviceSetting s;
    char name[NETSETRA_NAME_SIZE];
    const struct {
        int32_t index;
        int32_t result;
    } cases[] = {{0, NETSETRA_OK},
                 {1, NETSETRA_OK},
                 {0x10001, NETSETRA_OK},
                 {2, NETSETRA_CANNOT_OPEN},
                 {3, NETSETRA_BAD_INDEX},
                 {-1, NETSETRA_BAD_INDEX},
                 {0xFFFF, NETSETRA_BAD_INDEX}};
    for (const auto& c : cases) {
        EXPECT_EQ(PJGetDeviceSetting(c.index, &s), c.result) << c.index;
        EXPECT_EQ(PJGetDeviceSettingName(c.index, name), c.result) << c.index;
    }
    EXPECT_EQ(PJGetDeviceSetting(3, nullptr), NETSETRA_BAD_INDEX);
    EXPECT_EQ(PJGetDeviceSetting(2, nullptr), NETSETRA_OK);  // nothing to read into
    EXPECT_EQ(PJGetActiveDeviceCount(), NETSETRA_CANNOT_OPEN);
}

// Only a Current of exactly 1 counts. The flags {1, 2, 1, 0} give 2, because 2 is not active.
TEST_F(Netsetra, ActiveCountCountsOnlyCurrentExactlyOne) {
    storeList(4, {1, 2, 1, 0});
    EXPECT_EQ(PJGetActiveDeviceCount(), 2);
}

// Settings 1, 2 and 4 are active. Asking for 2 copies the first two in index order, returns -9 and
// leaves the guard slot untouched, while asking for 3 returns 0. Asking for 4 or 6 returns -9,
// because only three settings are active.
TEST_F(Netsetra, ActiveSettingsFillTheirSlotsAndNoMore) {
    const auto list = storeList(5, {0, 1, 1, 0, 1});
    // Slots for two, a third slot as a guard that must stay untouched.
    std::vector<DeviceSetting> out(3);
    std::memset(out.data(), 0xEE, out.size() * sizeof(DeviceSetting));
    EXPECT_EQ(PJGetActiveDeviceSetting(2, out.data()), NETSETRA_BAD_INDEX);
    EXPECT_EQ(std::memcmp(&out[0], &list[1], sizeof(DeviceSetting)), 0);
    EXPECT_EQ(std::memcmp(&out[1], &list[2], sizeof(DeviceSetting)), 0);
    const std::vector<uint8_t> guard(sizeof(DeviceSetting), 0xEE);
    EXPECT_EQ(std::memcmp(&out[2], guard.data(), guard.size()), 0);

    EXPECT_EQ(PJGetActiveDeviceSetting(3, out.data()), NETSETRA_OK);
    EXPECT_EQ(std::memcmp(&out[2], &list[4], sizeof(DeviceSetting)), 0);
    EXPECT_EQ(PJGetActiveDeviceSetting(4, out.data() /* room is not read */), NETSETRA_BAD_INDEX);
    EXPECT_EQ(PJGetActiveDeviceSetting(6, out.data()), NETSETRA_BAD_INDEX);  // more than stored
}

// 0xFFFF is taken as the 16-bit value -1 and stored sign-extended as 0xFFFFFFFF. When read back,
// only the low 16 bits of 0x00030007 count, giving 7. A null output pointer still gives OK.
TEST_F(Netsetra, FilerNumberIsASignExtendedDwordReadBackAs16Bits) {
    storeList(1);
    int16_t number = 5;
    ASSERT_EQ(PJSetGlimmoraFilerSettingNumber(0xFFFF), NETSETRA_OK);  // low 16 bits: -1
    reg::Value v;
    ASSERT_EQ(hkcu().getValue(storePath(), "FilerSettingNo", v), reg::Status::Ok);
    EXPECT_EQ(v.type, reg::ValueType::Dword);
    EXPECT_EQ(v.asDword(), 0xFFFFFFFFu);
    ASSERT_EQ(PJGetGlimmoraFilerSettingNumber(&number), NETSETRA_OK);
    EXPECT_EQ(number, -1);

    ASSERT_EQ(hkcu().setDword(storePath(), "FilerSettingNo", 0x00030007), reg::Status::Ok);
    ASSERT_EQ(PJGetGlimmoraFilerSettingNumber(&number), NETSETRA_OK);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(PJGetGlimmoraFilerSettingNumber(nullptr), NETSETRA_OK);
}

// A 400-character name is stored whole, as 401 bytes with its terminator. It is read back cut to
// 256 characters plus the terminator, so it fits the caller's 257-byte buffer exactly.
TEST_F(Netsetra, DisplayNamesFitTheCallersBuffer) {
    storeList(1);
    ASSERT_EQ(PJSetDeviceSettingName(0, "Front projector"), NETSETRA_OK);
    char name[NETSETRA_NAME_SIZE];
    ASSERT_EQ(PJGetDeviceSettingName(0, name), NETSETRA_OK);
    EXPECT_STREQ(name, "Front projector");

    const std::string longName(400, 'd');
    ASSERT_EQ(PJSetDeviceSettingName(0, longName.c_str()), NETSETRA_OK);
    reg::Value v;
    ASSERT_EQ(hkcu().getValue(settingPath(0), "DevSettingName", v), reg::Status::Ok);
    EXPECT_EQ(v.data.size(), 401u);
    std::vector<char> exact(NETSETRA_NAME_SIZE);  // ASan sees any byte written past it
    ASSERT_EQ(PJGetDeviceSettingName(0, exact.data()), NETSETRA_OK);
    EXPECT_EQ(std::string(exact.data()), std::string(256, 'd'));
}

// A hive file that does not parse makes each getter return -1 and each setter return -2. The
// file's contents stay unchanged after every call.
TEST_F(Netsetra, ADamagedHiveFailsEveryCallAndStaysAsItWas) {
    const std::string damaged =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\x\n\"a\"=dwo";
    std::filesystem::create_directories(hiveFile().parent_path());
    std::ofstream(hiveFile(), std::ios::binary) << damaged;

    DeviceSetting s = record("x", NETSETRA_LAN);
    std::vector<DeviceSetting> two(2, s);
    char name[NETSETRA_NAME_SIZE];
    int16_t number = 0;
    const struct {
        const char* call;
        std::function<int32_t()> run;
        int32_t result;
    } cases[] = {
        {"GetDeviceCount", [] { return PJGetDeviceCount(); }, NETSETRA_CANNOT_OPEN},
        {"GetDeviceSetting", [&] { return PJGetDeviceSetting(0, &s); }, NETSETRA_CANNOT_OPEN},
        {"GetActiveDeviceCount", [] { return PJGetActiveDeviceCount(); }, NETSETRA_CANNOT_OPEN},
        {"GetActiveDeviceSetting", [&] { return PJGetActiveDeviceSetting(1, two.data()); },
         NETSETRA_CANNOT_OPEN},
        {"GetDeviceSettingName", [&] { return PJGetDeviceSettingName(0, name); },
         NETSETRA_CANNOT_OPEN},
        {"GetFilerSettingNumber", [&] { return PJGetGlimmoraFilerSettingNumber(&number); },
         NETSETRA_CANNOT_OPEN},
        {"SetDeviceSettingAll", [&] { return PJSetDeviceSettingAll(2, two.data()); },
         NETSETRA_CANNOT_WRITE},
        {"SetDeviceSetting", [&] { return PJSetDeviceSetting(0, &s); }, NETSETRA_CANNOT_WRITE},
        {"SetDeviceSettingName", [] { return PJSetDeviceSettingName(0, "n"); },
         NETSETRA_CANNOT_WRITE},
        {"SetFilerSettingNumber", [] { return PJSetGlimmoraFilerSettingNumber(0); },
         NETSETRA_CANNOT_WRITE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(), c.result) << c.call;
        EXPECT_EQ(get(hiveFile()), damaged) << c.call;
    }
}

}  // namespace
}  // namespace lanterra::devset
