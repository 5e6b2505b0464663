// The settings form's logic over a sandboxed device list and hive: what Load
// puts into the controls, what OK stores, the communication page's rules, and
// the form shown headless and through a recording view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "vistrel/clsRegEdit.h"
#include "vistrel/frmPVSet.h"
#include "vistrel/tests/AddinSandbox.h"

namespace lanterra::vistrel {
namespace {

// What the form asks of Quorvex, answered from here.
struct UsbDouble {
    // The lambdas in api() capture nothing, so the counts they keep and the answers they give live
    // in these statics.
    static inline int starts = 0;
    static inline int startResult = 0;
    static inline int changed = 0;
    static inline int updates = 0;
    static inline int connected = 0;

    // Called from SetUp so that counts from one test never carry into the next.
    static void reset() { starts = startResult = changed = updates = connected = 0; }
    static const QuorvexApi* api() {
        // Built on the first call only, so every caller gets the same table address.
        static const QuorvexApi table = [] {
            QuorvexApi t{};
            t.PJSetPcViewerBlockSize = [](int) { return 0; };
            // The comma operator counts the call first and then returns whatever startResult is
            // set to.
            t.USBStart = [](intptr_t) { return ++starts, startResult; };
            t.USBConnectPjChangeCheck = [](intptr_t) { return changed; };
            t.USBConnectPjUpdate = [](intptr_t) { return ++updates, connected; };
            // Only a zero argument gets the connected count; any other argument gets -1.
            t.USBConnectPjGet = [](intptr_t out) { return out == 0 ? connected : -1; };
            return t;
        }();
        return &table;
    }
};

// A view that only says what the form asked of it.
struct RecordingView : frmPVSet::View {
    // The order of the form's view requests, compared whole against the expected sequence.
    std::vector<std::string> calls;
    void Show(frmPVSet&) override { calls.push_back("show"); }
    void Activate() override { calls.push_back("activate"); }
    void Close() override { calls.push_back("close"); }
};

class FormTest : public testing::AddinSandbox {
  protected:
    // The sandbox is set up first, then the counters are cleared, then the double is installed, so
    // the form never sees the real library or stale counts.
    void SetUp() override {
        AddinSandbox::SetUp();
        UsbDouble::reset();
        SetQuorvexForTest(UsbDouble::api());
    }

    static DeviceSetting record(uint8_t device) {
        DeviceSetting d;
        // Zeroing the record leaves every unset text field an empty string before the few fields
        // the tests care about are filled in.
        std::memset(&d, 0, sizeof d);
        std::strcpy(d.SettingName, "Hall");
        d.SelectDevice = device;
        d.LanPortNo = kDefaultLanPort;
        d.Current = 1;
        return d;
    }
    // Stores one record, its display name at index 0 and filer setting number 0. ASSERTs inside a
    // void helper return only from the helper, so the calling test keeps running.
    static void store(const DeviceSetting& d, const char* displayName = "Hall projector") {
        const NetsetraApi* netsetra = Netsetra();
        ASSERT_NE(netsetra, nullptr);
        ASSERT_EQ(netsetra->PJSetDeviceSettingAll(1, &d), 0);
        ASSERT_EQ(netsetra->PJSetDeviceSettingName(0, displayName), 0);
        ASSERT_EQ(netsetra->PJSetGlimmoraFilerSettingNumber(0), 0);
    }
    static clsRegEdit userKey() {
        clsRegEdit key;
        key.RegKey = HKEY_CURRENT_USER;
        key.SubKey = std::string(kVistrelKey);
        return key;
    }
    // The write results are ignored; a test that needs to know reads the values back.
    static void storeImageSettings(int compress, int rotate, int animation) {
        const clsRegEdit key = userKey();
        key.SetDWORD("Compress", compress);
        key.SetDWORD("CaptureRotate", rotate);
        key.SetDWORD("Animation", animation);
    }

    // A reference into the shared state, so Load, OK and Show all act on the one form the add-in
    // itself uses.
    frmPVSet& form = state().settingsForm;
};

// Load removes the communication page from the strip, leaving one caption, and hides the setting
// name.
TEST_F(FormTest, LoadShowsTheImagePageOnly) {
    form.Load();
    EXPECT_FALSE(form.commTabPresent());
    EXPECT_EQ(form.currentTab(), frmPVSet::kImageTab);
    EXPECT_EQ(form.TabCaptions(), std::vector<std::string>{"Image Settings"});
    EXPECT_EQ(form.Caption(), "Orvane Lanterra / Settings");
    EXPECT_FALSE(form.settingNameVisible());
}

TEST_F(FormTest, CaptionsComeFromTheCatalogueInTheFormsLanguage) {
    EXPECT_EQ(frmPVSet::ControlText("optQuality_0"), "High Compression Mode");
    EXPECT_EQ(frmPVSet::ControlText("optPortRait_1"), "Rotate 90 degrees-Counterclockwise");
    EXPECT_EQ(frmPVSet::ControlText("optSelDevice_2"), "USB");
    // Every control has its text in both languages the catalogue carries.
    for (int32_t language : {kJapanese, kEnglish}) {
        SetLanguageOffset(language);
        for (const auto& caption : frmPVSet::Captions())
            EXPECT_FALSE(frmPVSet::ControlText(caption.control).empty())
                << caption.control << " " << language;
    }
}

TEST_F(FormTest, VersionLabelHasTwoMinorDigits) {
    // The minor number is padded to two digits: 9 shows as "09", 0 as "00", and 10 stays "10".
    EXPECT_EQ(frmPVSet::VersionText(3, 9), "Version 3.09");
    EXPECT_EQ(frmPVSet::VersionText(3, 10), "Version 3.10");
    EXPECT_EQ(frmPVSet::VersionText(4, 0), "Version 4.00");
}

// One row per stored triple: the options Load shows for it and the values OK writes back
// unchanged.
struct ImageCase {
    int compress, rotate, animation;            // stored
    int quality, rotation;                      // shown
    bool checked;                               //
    int savedCompress, savedRotate, savedAnim;  // stored again by OK
};

TEST_F(FormTest, ImageSettingsGoIntoTheOptionsAndBack) {
    // In the last row, compress 7 falls back to the high-compression option and saves as 2. Rotate
    // 2 matches no option and saves as 0. Animation 5 shows as checked and saves as 1.
    const ImageCase cases[] = {
        {0, 0, 0, frmPVSet::kOptHighQuality, frmPVSet::kOptDontRotate, false, 0, 0, 0},
        {1, 3, 1, frmPVSet::kOptNormal, frmPVSet::kOptCounterclockwise, true, 1, 3, 1},
        {2, 1, 0, frmPVSet::kOptHighCompression, frmPVSet::kOptClockwise, false, 2, 1, 0},
        // Values no option stands for: quality falls back to the default,
        // rotation shows no choice and OK stores no rotation.
        {7, 2, 5, frmPVSet::kOptHighCompression, frmPVSet::kOptNoRotationChosen, true, 2, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "compress " << c.compress << " rotate " << c.rotate);
        storeImageSettings(c.compress, c.rotate, c.animation);
        form.Load();
        EXPECT_EQ(form.qualityOption(), c.quality);
        EXPECT_EQ(form.rotationOption(), c.rotation);
        EXPECT_EQ(form.animationChecked(), c.checked);
        form.OK();
        const clsRegEdit key = userKey();
        EXPECT_EQ(key.GetDWORD("Compress", -1), c.savedCompress);
        EXPECT_EQ(key.GetDWORD("CaptureRotate", -1), c.savedRotate);
        EXPECT_EQ(key.GetDWORD("Animation", -1), c.savedAnim);
        // OK also updates the in-memory settings, not only the hive.
        EXPECT_EQ(state().settings.compress, c.savedCompress);
    }
}

TEST_F(FormTest, OkStoresTheChosenOptions) {
    form.Load();
    form.ClickQuality(frmPVSet::kOptHighQuality);
    form.ClickRotation(frmPVSet::kOptClockwise);
    form.ClickAnimation(true);
    // An index with no option behind it leaves the earlier high-quality choice in place, and OK
    // stores that choice.
    form.ClickQuality(7);  // no such option: the choice stays
    form.OK();
    const clsRegEdit key = userKey();
    EXPECT_EQ(key.GetDWORD("Compress", -1), kHighQuality);
    EXPECT_EQ(key.GetDWORD("CaptureRotate", -1), kRotateClockwise);
    EXPECT_EQ(key.GetDWORD("Animation", -1), 1);
}

// One capture-probe answer, whether animation can be offered, and how its explanatory text starts.
struct CaptureCase {
    imgconv::CaptureBlock block;
    bool available;
    const char* infoStart;  // the text under the check box begins so
};

// Where the show cannot be captured the option is greyed, shows off, says
// why, and a click changes nothing; the stored choice survives OK for a
// session that can capture.
TEST_F(FormTest, AnimationSupportIsOfferedOnlyWhereTheShowCanBeCaptured) {
    const CaptureCase cases[] = {
        {imgconv::CaptureBlock::None, true, "Regarding the image quality"},
        {imgconv::CaptureBlock::Wayland, false,
         "Not available here: the slide show is drawn on Wayland"},
        {imgconv::CaptureBlock::NoDisplay, false, "Not available here: there is no X display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.block));
        // The probe is swapped for each case; the lambda holds a reference into cases, which
        // outlives the loop.
        imgconv::setCaptureProbeForTest([&c] { return c.block; });
        storeImageSettings(0, 0, 1);
        form.Load();
        EXPECT_EQ(form.animationAvailable(), c.available);
        EXPECT_EQ(form.animationChecked(), c.available);
        EXPECT_TRUE(form.AnimationInfoText().starts_with(c.infoStart)) << form.AnimationInfoText();
        // Where capture is blocked the box already shows off and the click changes nothing. OK
        // then keeps the stored 1 instead of writing the box's state.
        form.ClickAnimation(false);
        EXPECT_FALSE(form.animationChecked());
        form.OK();
        EXPECT_EQ(userKey().GetDWORD("Animation", -1), c.available ? 0 : 1);

        storeImageSettings(0, 0, 0);
        form.Load();
        // Checking the box takes effect only where capture works; otherwise OK keeps the stored 0.
        form.ClickAnimation(true);
        EXPECT_EQ(form.animationChecked(), c.available);
        form.OK();
        EXPECT_EQ(userKey().GetDWORD("Animation", -1), c.available ? 1 : 0);

        // Headless, the record carries the reason.
        std::filesystem::remove(log_);
        form.Show();
        const auto events = logged();
        ASSERT_EQ(events.size(), 1u);
        const auto& extra = events[0].extra;
        const auto reason = std::find_if(extra.begin(), extra.end(), [](const auto& field) {
            return field.first == "animationUnavailable";
        });
        // The animationUnavailable field appears only when capture is blocked, and it carries the
        // same text the form shows under the box.
        EXPECT_EQ(reason != extra.end(), !c.available);
        if (reason != extra.end()) {
            EXPECT_EQ(reason->second, form.AnimationInfoText());
        }
    }
}

// Load runs once per case and the text is read after each language switch, so the reason is looked
// up in the current language at call time.
TEST_F(FormTest, ReasonsAreInBothLanguages) {
    for (auto block : {imgconv::CaptureBlock::Wayland, imgconv::CaptureBlock::NoDisplay}) {
        imgconv::setCaptureProbeForTest([block] { return block; });
        form.Load();
        SetLanguageOffset(kEnglish);
        const std::string english = form.AnimationInfoText();
        SetLanguageOffset(kJapanese);
        const std::string japanese = form.AnimationInfoText();
        EXPECT_FALSE(japanese.empty());
        EXPECT_NE(japanese, english);
        // The reason must differ from the generic animation info text, so a blocked session never
        // shows the ordinary explanation.
        EXPECT_NE(japanese, ResString(kMsgAnimationInfo));
    }
}

// The sandbox starts without a device list. OK then creates one LAN record with the default port
// at index 0 and sets filer number 0.
TEST_F(FormTest, OkWithoutADeviceListCreatesTheFirstSetting) {
    form.Load();
    EXPECT_EQ(form.deviceOption(), frmPVSet::kOptLan);
    EXPECT_EQ(form.portText(), "7142");
    form.OK();
    const NetsetraApi* netsetra = Netsetra();
    ASSERT_NE(netsetra, nullptr);
    EXPECT_EQ(netsetra->PJGetDeviceCount(), 1);
    int16_t filer = -1;
    EXPECT_EQ(netsetra->PJGetGlimmoraFilerSettingNumber(&filer), 0);
    EXPECT_EQ(filer, 0);
    DeviceSetting saved{};
    ASSERT_EQ(netsetra->PJGetDeviceSetting(0, &saved), 0);
    EXPECT_EQ(saved.SelectDevice, NETSETRA_LAN);
    EXPECT_EQ(saved.LanPortNo, kDefaultLanPort);
}

// The hive is spoiled only after Show, so the form is open when OK fails. The failure shows a
// message box and the view is never asked to close.
TEST_F(FormTest, OkThatCannotStoreSaysSoAndStaysOpen) {
    auto view = std::make_shared<RecordingView>();
    form.setView(view);
    form.Show();
    form.ClickAnimation(true);
    // A hive that cannot be read is never written over.
    put(rootPath() / "registry" / "HKCU.reg", "not a hive\n");
    form.OK();
    EXPECT_TRUE(form.shown());
    EXPECT_EQ(view->calls, std::vector<std::string>{"show"});
    const auto events = logged();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "messagebox");
    EXPECT_EQ(events[0].text, ResString(kMsgSaveFailed));
    EXPECT_EQ(events[0].caption, ResString(kMsgTitle));

    // With the bad file gone, OK succeeds and closes the form. The earlier click on the animation
    // box was kept through the failed attempt.
    std::filesystem::remove(rootPath() / "registry" / "HKCU.reg");
    form.OK();
    EXPECT_FALSE(form.shown());
    EXPECT_EQ(userKey().GetDWORD("Animation", -1), 1);
}

TEST_F(FormTest, LoadPutsTheStoredConnectionIntoTheCommunicationPage) {
    DeviceSetting lan = record(NETSETRA_LAN);
    // The address is split at the dots: "007" shows as "7" and "x" as an empty field. The host
    // name, port 7000 and serial port 2 go into their own controls.
    std::strcpy(lan.LanAddress, "192.168.007.x");
    std::strcpy(lan.HostName, "hall.example");
    lan.LanPortNo = 7000;
    lan.CommPort = 2;
    store(lan);
    form.Load();
    EXPECT_EQ(form.deviceOption(), frmPVSet::kOptLan);
    EXPECT_TRUE(form.deviceFrameVisible(frmPVSet::kOptLan));
    EXPECT_FALSE(form.deviceFrameVisible(frmPVSet::kOptSerial));
    EXPECT_EQ(form.lanOption(), frmPVSet::kOptIpAddress);
    const char* parts[] = {"192", "168", "7", ""};
    for (int i = 0; i < IpAddressEntry::kFields; ++i)
        EXPECT_EQ(form.address().field(i).text, parts[i]) << i;
    EXPECT_EQ(form.hostName(), "hall.example");
    EXPECT_EQ(form.portText(), "7000");
    EXPECT_EQ(form.serialPortItem(), 2);
    EXPECT_EQ(form.settingName(), "Hall projector");
}

TEST_F(FormTest, ForeignRecordValuesLeaveListsWithoutChoice) {
    DeviceSetting serial = record(NETSETRA_SERIAL);
    // Serial port 40 has no list item, so the list shows no choice. LanType 2 leaves the host-name
    // option selected.
    serial.CommPort = 40;
    serial.LanType = 2;
    store(serial);
    form.Load();
    EXPECT_EQ(form.deviceOption(), frmPVSet::kOptSerial);
    EXPECT_EQ(form.serialPortItem(), frmPVSet::kNoItem);
    EXPECT_EQ(form.lanOption(), frmPVSet::kOptHostName);
}

TEST_F(FormTest, UsbSettingShowsItsNumberAndKeepsItThroughOk) {
    DeviceSetting usb = record(NETSETRA_USB);
    // A USB record keeps its device number in LanPortNo: 3 selects list index 2, "USB3". The
    // in-memory settings keep the default port, yet OK writes 3 back into the record.
    usb.LanPortNo = 3;
    store(usb);
    form.Load();
    EXPECT_EQ(form.deviceOption(), frmPVSet::kOptUsb);
    EXPECT_EQ(form.usbItem(), 2);
    EXPECT_EQ(form.UsbItems()[static_cast<size_t>(form.usbItem())], "USB3");
    EXPECT_EQ(state().settings.device.LanPortNo, kDefaultLanPort);
    form.OK();
    DeviceSetting saved{};
    ASSERT_EQ(Netsetra()->PJGetDeviceSetting(0, &saved), 0);
    EXPECT_EQ(saved.LanPortNo, 3u);
}

// USBStart is asked once across two loads; its answer of 2 becomes two CRLF-terminated lines.
// Refresh calls the update only after the change check reports nonzero. The list then grows to the
// connected count of 3, which is also stored as availableUsb.
TEST_F(FormTest, UsbCountIsAskedOnceAndRefreshedOnChange) {
    UsbDouble::startResult = 2;
    form.Load();
    form.Load();
    EXPECT_EQ(UsbDouble::starts, 1);
    EXPECT_EQ(form.usbListText(), "USB1\r\nUSB2\r\n");

    UsbDouble::connected = 3;
    form.ClickUsbRefresh();  // nothing changed yet
    EXPECT_EQ(UsbDouble::updates, 0);
    EXPECT_EQ(form.usbListText(), "USB1\r\nUSB2\r\n");

    UsbDouble::changed = 1;
    form.ClickUsbRefresh();
    EXPECT_EQ(UsbDouble::updates, 1);
    EXPECT_EQ(form.usbListText(), "USB1\r\nUSB2\r\nUSB3\r\n");
    EXPECT_EQ(state().settings.availableUsb, 3);
}

TEST_F(FormTest, WithoutQuorvexTheFormStillLoads) {
    // The test double is removed and the loader pointed at that library name. availableUsb then
    // reads -1, the list stays empty, refresh does nothing, and nothing is logged.
    SetQuorvexForTest(nullptr);
    ResetQuorvex("libquorvex-missing.so");
    form.Load();
    EXPECT_EQ(state().settings.availableUsb, -1);
    EXPECT_EQ(form.usbListText(), "");
    form.ClickUsbRefresh();
    EXPECT_EQ(form.usbListText(), "");
    EXPECT_TRUE(logged().empty());
}

TEST_F(FormTest, DeviceAndAddressKindSwitchTheControls) {
    form.Load();
    // Each device option shows only its own frame out of kOptionCount. The two address kinds
    // enable the address fields or the host name, never both.
    for (int option : {frmPVSet::kOptSerial, frmPVSet::kOptUsb, frmPVSet::kOptLan}) {
        form.ClickDevice(option);
        for (int frame = 0; frame < frmPVSet::kOptionCount; ++frame)
            EXPECT_EQ(form.deviceFrameVisible(frame), frame == option) << option << frame;
    }
    form.ClickLanType(frmPVSet::kOptHostName);
    EXPECT_FALSE(form.addressEnabled());
    EXPECT_TRUE(form.hostNameEnabled());
    form.ClickLanType(frmPVSet::kOptIpAddress);
    EXPECT_TRUE(form.addressEnabled());
    EXPECT_FALSE(form.hostNameEnabled());
}

TEST_F(FormTest, PortTakesDigitsOnly) {
    // Digits, backspace and carriage return pass the key filter; letters, punctuation, space and
    // the other control character are refused. EditPort applies the same filter to pasted text, so
    // "70a4.2" becomes "7042".
    for (char ch : std::string("0123456789\b\r")) EXPECT_TRUE(frmPVSet::PortKeyPress(ch)) << +ch;
    for (char ch : std::string("a.-+ \x16")) EXPECT_FALSE(frmPVSet::PortKeyPress(ch)) << +ch;
    form.EditPort("70a4.2");
    EXPECT_EQ(form.portText(), "7042");
}

TEST_F(FormTest, AddressAboveRangeIsRefusedWithMessage804) {
    form.Load();
    IpAddressEntry& address = form.address();
    // Field 1 gets an empty selection at its start. "25" is still in range, but a third digit 6
    // would make 256. That digit is refused with a stop message, focus stays on field 1, and all
    // three characters are selected for retyping.
    address.Select(1, 0, 0);
    for (char ch : std::string("25")) address.KeyPress(1, ch);
    EXPECT_TRUE(logged().empty());
    address.KeyPress(1, '6');
    const auto events = logged();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "messagebox");
    EXPECT_EQ(events[0].caption, ResString(kMsgTitle));
    EXPECT_EQ(events[0].text, ResString(kMsgIpInvalid));
    EXPECT_EQ(events[0].icon, "stop");
    EXPECT_EQ(address.focus(), 1);
    EXPECT_EQ(address.field(1).selStart, 0);
    EXPECT_EQ(address.field(1).selLength, 3);
}

TEST_F(FormTest, StoredAddressAboveRangeLoadsWithoutMessage) {
    DeviceSetting lan = record(NETSETRA_LAN);
    // The range check applies only to typed keys, so a stored 300 loads as it is and no message is
    // shown.
    std::strcpy(lan.LanAddress, "300.1.1.1");
    store(lan);
    form.Load();
    EXPECT_EQ(form.address().field(0).text, "300");
    EXPECT_TRUE(logged().empty());
}

TEST_F(FormTest, ShownFormComesToTheFrontAndClosesOnEachWayOut) {
    auto view = std::make_shared<RecordingView>();
    form.setView(view);
    struct Way {
        const char* name;
        std::function<void(frmPVSet&)> leave;
        bool saves;
    };
    const Way ways[] = {
        {"OK", [](frmPVSet& f) { f.OK(); }, true},
        {"Cancel", [](frmPVSet& f) { f.Cancel(); }, false},
        {"Escape", [](frmPVSet& f) { EXPECT_TRUE(f.FormKeyDown(kVkEscape)); }, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        clsRegEdit key = userKey();
        key.SetDWORD("Compress", kNormalQuality);
        view->calls.clear();
        form.Show();
        // The second Show on an open form only brings it to the front, giving the "show",
        // "activate", "close" sequence. Return is not handled by the form key handler, and only OK
        // keeps the high-quality click.
        form.Show();
        EXPECT_TRUE(form.shown());
        EXPECT_FALSE(form.FormKeyDown(kVkReturn));
        form.ClickQuality(frmPVSet::kOptHighQuality);
        way.leave(form);
        EXPECT_FALSE(form.shown());
        EXPECT_EQ(view->calls, (std::vector<std::string>{"show", "activate", "close"}));
        EXPECT_EQ(key.GetDWORD("Compress", -1), way.saves ? kHighQuality : kNormalQuality);
    }
}

TEST_F(FormTest, HeadlessFormIsRecordedAndAnswered) {
    struct Answer {
        const char* script;
        const char* recorded;
        bool saves;
    };
    // An empty script is recorded as Cancel. With no stored compression, OK writes the
    // high-compression default the form showed, while Cancel writes nothing, so the read gives -1.
    for (const Answer& a : {Answer{"OK\n", "OK", true}, Answer{"Cancel\n", "Cancel", false},
                            Answer{"", "Cancel", false}}) {
        SCOPED_TRACE(a.script);
        std::filesystem::remove(rootPath() / "registry" / "HKCU.reg");
        std::filesystem::remove(log_);
        userKey().SetDWORD("Animation", 1);
        scriptAnswers(a.script);
        state().settingsForm.Show();
        EXPECT_FALSE(state().settingsForm.shown());
        const auto events = logged();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, "dialog");
        EXPECT_EQ(events[0].caption, "Orvane Lanterra / Settings");
        EXPECT_EQ(events[0].answer, a.recorded);
        EXPECT_EQ(userKey().GetDWORD("Compress", -1), a.saves ? kHighCompression : -1);
        // What the form showed is what it stores.
        EXPECT_EQ(userKey().GetDWORD("Animation", -1), 1);
    }
}

TEST_F(FormTest, HeadlessFormThatCannotStoreDoesNotStayOpen) {
    // Headless, a failed OK records the save-failed message after the dialog and still leaves the
    // form closed.
    put(rootPath() / "registry" / "HKCU.reg", "not a hive\n");
    scriptAnswers("OK\n");
    state().settingsForm.Show();
    EXPECT_FALSE(state().settingsForm.shown());
    const auto events = logged();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, "dialog");
    EXPECT_EQ(events[1].text, ResString(kMsgSaveFailed));
}

}  // namespace
}  // namespace lanterra::vistrel
