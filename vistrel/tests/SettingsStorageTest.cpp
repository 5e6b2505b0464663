// LoadSettings / SaveSettings over the real libnetsetra.so and hive files in
// the sandbox, and the tuning values of Glimmora2.ini.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"
#include "vistrel/NetsetraLibrary.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/QuorvexLibrary.h"
#include "vistrel/clsRegEdit.h"
#include "vistrel/tests/AddinSandbox.h"

namespace lanterra::vistrel {
namespace {

namespace stdfs = std::filesystem;
namespace reg = lanterra::reg;

// Stands in for PJSetPcViewerBlockSize in the Quorvex table so that the block sizes LoadSettings
// hands on can be checked.
struct BlockSizeRecorder {
    static inline std::vector<int> sizes;
    static int setBlockSize(int size) {
        sizes.push_back(size);
        return 0;
    }
};

class SettingsStorageTest : public testing::AddinSandbox {
  protected:
    // quorvex_ is a member so the table passed to SetQuorvexForTest stays valid for the whole
    // test. Only the block-size entry is set, and every other entry stays null.
    void SetUp() override {
        AddinSandbox::SetUp();
        BlockSizeRecorder::sizes.clear();
        quorvex_.PJSetPcViewerBlockSize = &BlockSizeRecorder::setBlockSize;
        SetQuorvexForTest(&quorvex_);
        // The image utility's folder, named by AppPath as setup stores it.
        stdfs::create_directories(appFolder());
        // AppPath is stored in drive form, so LoadSettings must map it back to the host folder to
        // find Glimmora2.ini there.
        machine().SetString("AppPath", lanterra::fs::fileSystem().toWindows(appFolder()));
        // Netsetra binds the real library against the sandbox's hive files. Every helper below
        // uses store_, so a failure to bind stops the test in SetUp.
        store_ = Netsetra();
        ASSERT_NE(store_, nullptr);
    }

    stdfs::path appFolder() const { return rootPath() / "program"; }
    static clsRegEdit machine() { return key(HKEY_LOCAL_MACHINE); }
    static clsRegEdit user() { return key(HKEY_CURRENT_USER); }
    static clsRegEdit key(uint32_t root) {
        clsRegEdit r;
        r.RegKey = root;
        r.SubKey = std::string(kVistrelKey);
        return r;
    }

    static DeviceSetting record(uint8_t device, uint32_t port, uint8_t current,
                                const char* address = "10.0.0.7") {
        DeviceSetting d;
        // Zeroing the whole record first gives every field not set below a known value, including
        // padding, before it is stored and compared.
        std::memset(&d, 0, sizeof d);
        std::strcpy(d.SettingName, "SettingName");
        d.SelectDevice = device;
        d.HistSpeed = 38400;
        std::strcpy(d.LanAddress, address);
        d.LanPortNo = port;
        d.Current = current;
        return d;
    }
    // Replaces the whole stored device list and the filer setting number, the state LoadSettings
    // starts from.
    void storeList(const std::vector<DeviceSetting>& records, int filerNumber) {
        ASSERT_EQ(
            store_->PJSetDeviceSettingAll(static_cast<int32_t>(records.size()), records.data()),
            NETSETRA_OK);
        ASSERT_EQ(store_->PJSetGlimmoraFilerSettingNumber(filerNumber), NETSETRA_OK);
    }
    // Uses EXPECT rather than ASSERT because an ASSERT cannot be used in a function that returns a
    // value.
    DeviceSetting stored(int index) const {
        DeviceSetting d{};
        EXPECT_EQ(store_->PJGetDeviceSetting(index, &d), NETSETRA_OK);
        return d;
    }
    int16_t filerNumber() const {
        // The -2 start value shows whether the library wrote a number at all.
        int16_t n = -2;
        EXPECT_EQ(store_->PJGetGlimmoraFilerSettingNumber(&n), NETSETRA_OK);
        return n;
    }

    QuorvexApi quorvex_{};
    const NetsetraApi* store_ = nullptr;
};

// With no list stored, LoadSettings falls back to LAN, port kDefaultLanPort, empty address and
// host name, USB number 1 and the default image settings. Saving then creates record 0, sets the
// filer number to 0 and writes the image settings and an empty LanAddress under the user key.
TEST_F(SettingsStorageTest, NoDeviceListGivesTheLanDefaultAndOkCreatesSettingZero) {
    LoadSettings(state().settings);
    const auto& s = state().settings;
    EXPECT_EQ(s.settingNumber, 0);
    EXPECT_EQ(s.device.SelectDevice, NETSETRA_LAN);
    EXPECT_EQ(s.device.LanType, 0);
    EXPECT_EQ(s.device.LanPortNo, kDefaultLanPort);
    EXPECT_STREQ(s.device.LanAddress, "");
    EXPECT_STREQ(s.device.HostName, "");
    EXPECT_EQ(s.usbNumber, 1);
    EXPECT_EQ(s.compress, kHighCompression);
    EXPECT_EQ(s.captureRotate, kNoRotate);
    EXPECT_EQ(s.animation, 0);

    state().settings.compress = kHighQuality;
    state().settings.captureRotate = kRotateCounterclockwise;
    state().settings.animation = 1;
    ASSERT_TRUE(SaveSettings(state().settings));
    EXPECT_EQ(store_->PJGetDeviceCount(), 1);
    EXPECT_EQ(filerNumber(), 0);
    EXPECT_EQ(stored(0).SelectDevice, NETSETRA_LAN);
    EXPECT_EQ(stored(0).LanPortNo, kDefaultLanPort);
    EXPECT_EQ(user().GetDWORD("Compress", -1), kHighQuality);
    EXPECT_EQ(user().GetDWORD("CaptureRotate", -1), kRotateCounterclockwise);
    EXPECT_EQ(user().GetDWORD("Animation", -1), 1);
    EXPECT_EQ(user().GetString("LanAddress", "unset"), "");
}

// Ports 7000+i show which record was loaded. A filer number inside the list wins: 1 in a list of 3
// picks record 1. A number of 7 in a list of 4, or -1, falls to the first record marked current,
// index 2 and 1 respectively. With 3 beyond a list in which none is current, record 0 is used.
TEST_F(SettingsStorageTest, ActiveSettingIsTheFilerNumberOrTheFirstCurrentRecord) {
    const struct {
        const char* what;
        std::vector<uint8_t> currents;
        int filer;
        int16_t expected;
    } cases[] = {
        {"filer number in the list", {0, 0, 1}, 1, 1},
        {"filer number beyond the list", {0, 0, 1, 1}, 7, 2},
        {"filer number -1", {0, 1, 0}, -1, 1},
        {"beyond and none current", {0, 0, 0}, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DeviceSetting> records;
        for (size_t i = 0; i < c.currents.size(); ++i)
            records.push_back(record(NETSETRA_LAN, 7000 + static_cast<uint32_t>(i), c.currents[i]));
        storeList(records, c.filer);
        LoadSettings(state().settings);
        EXPECT_EQ(state().settings.settingNumber, c.expected);
        EXPECT_EQ(state().settings.device.LanPortNo, 7000u + static_cast<uint32_t>(c.expected));
        // The setting in use is the current one, in memory at least.
        EXPECT_EQ(state().settings.device.Current, 1);
    }
}

TEST_F(SettingsStorageTest, DisplayNameIsReadAndWrittenBack) {
    storeList({record(NETSETRA_LAN, 7142, 1)}, 0);
    LoadSettings(state().settings);
    // A record with no display name stored loads as "Setting".
    EXPECT_STREQ(state().settings.devSettingName.data(), "Setting");  // none stored yet
    std::strcpy(state().settings.devSettingName.data(), "Hall A projector");
    ASSERT_TRUE(SaveSettings(state().settings));
    LoadSettings(state().settings);
    EXPECT_STREQ(state().settings.devSettingName.data(), "Hall A projector");
}

// For a USB record, LanPortNo carries the USB number. On load it moves to usbNumber and the port
// resets to kDefaultLanPort. On save usbNumber goes back into LanPortNo.
TEST_F(SettingsStorageTest, UsbSettingKeepsItsNumberApartFromThePort) {
    storeList({record(NETSETRA_USB, 5, 1)}, 0);
    LoadSettings(state().settings);
    EXPECT_EQ(state().settings.usbNumber, 5);
    EXPECT_EQ(state().settings.device.LanPortNo, kDefaultLanPort);

    state().settings.usbNumber = 9;
    ASSERT_TRUE(SaveSettings(state().settings));
    EXPECT_EQ(stored(0).LanPortNo, 9u);
    EXPECT_EQ(stored(0).SelectDevice, NETSETRA_USB);
}

TEST_F(SettingsStorageTest, UsbNumberNoLinkCanHaveFallsBackToOne) {
    // Port 0, 128 and 70000 each load as USB number 1.
    for (uint32_t port : {0u, 128u, 70000u}) {
        storeList({record(NETSETRA_USB, port, 1)}, 0);
        LoadSettings(state().settings);
        EXPECT_EQ(state().settings.usbNumber, 1) << port;
    }
}

// Only the record at settingNumber 1 is overwritten, and the serial record at index 0 and the
// count of 2 stay as they were. The LAN address is also mirrored under the user key.
TEST_F(SettingsStorageTest, SaveWritesTheRecordInPlaceAndTheImageSettings) {
    storeList({record(NETSETRA_SERIAL, 7142, 0), record(NETSETRA_LAN, 7142, 1)}, 1);
    LoadSettings(state().settings);
    std::strcpy(state().settings.device.LanAddress, "192.168.1.20");
    state().settings.compress = kNormalQuality;
    ASSERT_TRUE(SaveSettings(state().settings));
    EXPECT_EQ(store_->PJGetDeviceCount(), 2);
    EXPECT_STREQ(stored(1).LanAddress, "192.168.1.20");
    EXPECT_EQ(stored(0).SelectDevice, NETSETRA_SERIAL);
    EXPECT_EQ(user().GetString("LanAddress", ""), "192.168.1.20");
    EXPECT_EQ(user().GetDWORD("Compress", -1), kNormalQuality);
}

// A setting number of 5 in a list of 2 is appended at index 2. SaveSettings then moves
// settingNumber and the filer number to 2 and leaves the earlier records untouched.
TEST_F(SettingsStorageTest, SettingNumberBeyondTheListAppendsTheRecord) {
    storeList({record(NETSETRA_LAN, 7001, 1), record(NETSETRA_LAN, 7002, 0)}, 0);
    LoadSettings(state().settings);
    state().settings.settingNumber = 5;
    state().settings.device.LanPortNo = 7003;
    ASSERT_TRUE(SaveSettings(state().settings));
    EXPECT_EQ(state().settings.settingNumber, 2);
    EXPECT_EQ(store_->PJGetDeviceCount(), 3);
    EXPECT_EQ(filerNumber(), 2);
    EXPECT_EQ(stored(0).LanPortNo, 7001u);
    EXPECT_EQ(stored(1).LanPortNo, 7002u);
    EXPECT_EQ(stored(2).LanPortNo, 7003u);
}

// The hive claims three records under DevSetting but has lost the Setting1 key. Saving must fail
// and leave the user hive file byte-identical, so even the changed Compress value is not written.
TEST_F(SettingsStorageTest, AnUnreadableRecordIsNeverWrittenBackAsBlanks) {
    storeList({record(NETSETRA_LAN, 7001, 1), record(NETSETRA_LAN, 7002, 0)}, 0);
    auto hkcu = reg::Registry::forRoot(reg::Root::CurrentUser);
    // The list claims three settings but the second key is gone.
    ASSERT_EQ(hkcu.setDword("Software\\Orvane Lanterra\\DevSetting", "SettingCount", 3),
              reg::Status::Ok);
    ASSERT_EQ(hkcu.deleteKey("Software\\Orvane Lanterra\\DevSetting\\Setting1"), reg::Status::Ok);
    const std::string before = get(hkcu.file());
    LoadSettings(state().settings);
    state().settings.settingNumber = 3;
    state().settings.compress = kHighQuality;
    EXPECT_FALSE(SaveSettings(state().settings));
    EXPECT_EQ(get(hkcu.file()), before);
}

// The user hive is not valid, so loading falls back to the LAN default. Saving fails without
// rewriting the file.
TEST_F(SettingsStorageTest, FailedStoreWritesNoImageSettings) {
    // An unreadable hive: the store can neither read nor write.
    const auto hkcu = reg::Registry::forRoot(reg::Root::CurrentUser);
    put(hkcu.file(), "garbage\n");
    LoadSettings(state().settings);
    EXPECT_EQ(state().settings.device.SelectDevice, NETSETRA_LAN);
    EXPECT_FALSE(SaveSettings(state().settings));
    EXPECT_EQ(get(hkcu.file()), "garbage\n");
}

// With the library missing, loading still reads the image settings from the user key. Saving fails
// without writing Compress back, and no message box is logged.
TEST_F(SettingsStorageTest, WithoutNetsetraTheDefaultsAreUsedAndNothingIsSaved) {
    ResetNetsetra("libnetsetra-not-installed.so");
    user().SetDWORD("Compress", kNormalQuality);
    LoadSettings(state().settings);
    EXPECT_EQ(state().settings.device.SelectDevice, NETSETRA_LAN);
    EXPECT_EQ(state().settings.device.LanPortNo, kDefaultLanPort);
    EXPECT_EQ(state().settings.compress, kNormalQuality);
    state().settings.compress = kHighQuality;
    EXPECT_FALSE(SaveSettings(state().settings));
    EXPECT_EQ(user().GetDWORD("Compress", -1), kNormalQuality);
    EXPECT_TRUE(logged().empty());
}

TEST_F(SettingsStorageTest, StoredImageSettingsAreRead) {
    user().SetDWORD("Compress", kHighQuality);
    user().SetDWORD("CaptureRotate", kRotateClockwise);
    user().SetDWORD("Animation", 1);
    LoadSettings(state().settings);
    EXPECT_EQ(state().settings.compress, kHighQuality);
    EXPECT_EQ(state().settings.captureRotate, kRotateClockwise);
    EXPECT_EQ(state().settings.animation, 1);
}

// Only BlockSize, SerialReSendCount, LanAckTimeout and USBAckTimeout are read from the
// [Communication Settings] section, and the other tuning values keep their defaults. A zero is
// taken as a value, and an empty or non-numeric value keeps the default.
TEST_F(SettingsStorageTest, TuningValuesFromTheImageUtilitysSettingsFile) {
    const CommSettings defaults;
    const struct {
        const char* what;
        const char* file;  // nullptr: no file
        int32_t blockSize;
        int32_t serialReSend;
        int32_t lanAck;
        int32_t usbAck;
    } cases[] = {
        {"no file", nullptr, 1000, 2, 12000, 3000},
        {"no section", "[Other]\r\nBlockSize=4000\r\n", 1000, 2, 12000, 3000},
        {"values",
         "[Communication Settings]\r\nBlockSize=4000\r\nSerialReSendCount=4\r\n"
         "LanAckTimeout=20000\r\nUSBAckTimeout=500\r\n",
         4000, 4, 20000, 500},
        {"names ignore case, blanks and quotes go",
         "; comment\n[communication settings]\n  blocksize = \"2000\" \nSERIALRESENDCOUNT=0\n",
         2000, 0, 12000, 3000},
        {"a value that is no number keeps the default",
         "[Communication Settings]\nBlockSize=fast\nLanAckTimeout=\n", 1000, 2, 12000, 3000},
        {"only its own section counts",
         "[Communication Settings]\nBlockSize=3000\n[Other]\nBlockSize=9\n", 3000, 2, 12000, 3000},
        {"the byte-order mark is skipped", "\xEF\xBB\xBF[Communication Settings]\nBlockSize=1500\n",
         1500, 2, 12000, 3000},
    };
    const auto ini = appFolder() / "Glimmora2.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no file, so a file written by an earlier case cannot be read
        // again.
        stdfs::remove(ini);
        if (c.file) put(ini, c.file);
        BlockSizeRecorder::sizes.clear();
        LoadSettings(state().settings);
        const auto& comm = state().settings.comm;
        EXPECT_EQ(comm.blockSize, c.blockSize);
        EXPECT_EQ(comm.serialReSendCount, c.serialReSend);
        EXPECT_EQ(comm.lanAckTimeout, c.lanAck);
        EXPECT_EQ(comm.usbAckTimeout, c.usbAck);
        EXPECT_EQ(comm.serialAckTimeout, defaults.serialAckTimeout);
        EXPECT_EQ(comm.lanReSendCount, defaults.lanReSendCount);
        EXPECT_EQ(comm.usbReSendCount, defaults.usbReSendCount);
        // LoadSettings hands the block size to Quorvex exactly once, even when it is the default.
        EXPECT_EQ(BlockSizeRecorder::sizes, (std::vector<int>{c.blockSize}));
    }
}

// SetCommDefaults overwrites the earlier values rather than filling only unset fields. It sets the
// resend counts to 2, 1 and 5, the ack timeouts to 3000, 12000 and 3000, and the error caption to
// the program title.
TEST_F(SettingsStorageTest, CommDefaultsAndTheErrorCaption) {
    state().settings.comm.serialReSendCount = 9;
    state().settings.comm.usbAckTimeout = 1;
    SetCommDefaults(state().settings.comm);
    const auto& comm = state().settings.comm;
    EXPECT_EQ(comm.serialReSendCount, 2);
    EXPECT_EQ(comm.lanReSendCount, 1);
    EXPECT_EQ(comm.usbReSendCount, 5);
    EXPECT_EQ(comm.serialAckTimeout, 3000);
    EXPECT_EQ(comm.lanAckTimeout, 12000);
    EXPECT_EQ(comm.usbAckTimeout, 3000);
    EXPECT_STREQ(comm.errorCaption.data(), "Orvane Lanterra");
}

}  // namespace
}  // namespace lanterra::vistrel
