/*
 * Holds the settings form's state between the stored Settings and a view. Load copies Settings and
 * fonts into member fields, and a view (or the headless path) reads them through getters. The view
 * sends clicks and edits back through the Click, Edit and Select handlers, which keep only
 * in-range choices. OK writes compression, rotation and animation back and saves. Show loads only
 * when the form is not open, and close is where shown_ is cleared and the view closed. Captions
 * come from a table of control names and message numbers, and the USB count and list come from the
 * Quorvex library when it is present.
 */
#include "vistrel/frmPVSet.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/ui/QtEntry.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/QuorvexLibrary.h"
#include "vistrel/Resource.h"
#include "vistrel/SharedRoutines.h"
#include "vistrel/modSetup.h"

namespace lanterra::vistrel {

namespace {

// Maps each control name to its message number; ControlText scans it in order, so a control name
// listed twice would only ever get its first entry.
constexpr frmPVSet::ControlCaption kCaptions[] = {
    {"cmdOK", kMsgOk},
    {"cmdCancel", kMsgCancel},
    {"fraQuality", kMsgCompressed},
    {"optQuality_0", kMsgHighCompression},
    {"optQuality_1", kMsgNormal},
    {"optQuality_2", kMsgHighQuality},
    {"fraPortRait", kMsgRotation},
    {"optPortRait_0", kMsgDontRotate},
    {"optPortRait_1", kMsgRotateCounterclockwise},
    {"optPortRait_2", kMsgRotateClockwise},
    {"fraAnimation", kMsgSlideShow},
    {"chkAnimation", kMsgAnimationSupport},
    {"lblAnimeInfo", kMsgAnimationInfo},
    {"fraSelDevice", kMsgDeviceSelection},
    {"optSelDevice_0", kMsgLan},
    {"optSelDevice_1", kMsgSerial},
    {"optSelDevice_2", 0},
    {"fraSetDevice_0", kMsgDeviceSettings},
    {"fraSetDevice_1", kMsgDeviceSettings},
    {"fraSetDevice_2", kMsgDeviceSettings},
    {"optIpHost_0", kMsgIpAddress},
    {"optIpHost_1", kMsgHostName},
    {"lblPort", kMsgPort},
    {"lblSelPort", kMsgCommPort},
    {"lblUsbPort", kMsgUsbNumber},
    {"lblAvailUSB", kMsgAvailableUsb},
    {"cmdUsbRef", kMsgRefresh},
    {"fraSetName", kMsgSettingName},
};
constexpr std::string_view kUsbCaption = "USB";  // the same in every language

// Compress and CaptureRotate by option index.
constexpr std::array<uint8_t, frmPVSet::kOptionCount> kCompressOfOption = {
    kHighCompression, kNormalQuality, kHighQuality};
// Option index to stored CaptureRotate byte, in the same order as the rotation buttons; optionOf
// reads this and kCompressOfOption backwards when loading.
constexpr std::array<uint8_t, frmPVSet::kOptionCount> kRotateOfOption = {
    kNoRotate, kRotateCounterclockwise, kRotateClockwise};

// Reverse lookup: the index of value in the table, or -1 when no entry matches; with
// kRotateOfOption, a stored kRotateClockwise gives option 2.
int optionOf(const std::array<uint8_t, frmPVSet::kOptionCount>& values, int value) {
    const auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

// Accepts 0 to kOptionCount-1; a click with any other index leaves the current choice as it is.
bool validOption(int option) {
    return option >= 0 && option < frmPVSet::kOptionCount;
}

// A list position, or no selection for a value the list does not hold (a
// record written by another program may carry any byte).
int itemOf(long value, int items) {
    // Example: a CommPort of 3 with kSerialPorts 9 selects item 3, while 9 or -1 gives kNoItem.
    return value >= 0 && value < items ? static_cast<int>(value) : frmPVSet::kNoItem;
}

}  // namespace

std::span<const frmPVSet::ControlCaption> frmPVSet::Captions() {
    return kCaptions;
}

// A message number of 0 stands for the fixed "USB" text (optSelDevice_2); a control missing from
// the table gets an empty string.
std::string frmPVSet::ControlText(std::string_view control) {
    for (const auto& caption : kCaptions)
        if (caption.control == control)
            return caption.message == 0 ? std::string(kUsbCaption) : ResString(caption.message);
    return {};
}

frmPVSet::frmPVSet(Settings& settings, FontSettings& fonts) : settings_(settings), fonts_(fonts) {
    address_.setOnChange([this](int field) { addressChanged(field); });
}

std::string frmPVSet::Caption() const {
    return ResString(kMsgSettingsTitle);
}

std::string frmPVSet::VersionText(int major, int minor) {
    char text[48];
    // The 48-byte buffer bounds the text, and snprintf cuts anything longer; two-digit padding
    // makes minor 9 read ".09".
    std::snprintf(text, sizeof text, "Version %d.%02d", major, minor);
    return text;
}

std::string frmPVSet::VersionText() const {
    return VersionText(VISTREL_VERSION_MAJOR, VISTREL_VERSION_MINOR);
}

std::vector<std::string> frmPVSet::TabCaptions() const {
    std::vector<std::string> tabs;
    if (commTabPresent_) tabs.push_back(ResString(kMsgCommTab));
    tabs.push_back(ResString(kMsgImageTab));
    return tabs;
}

std::vector<std::string> frmPVSet::SerialPortItems() const {
    std::vector<std::string> items;
    for (int n = 1; n <= kSerialPorts; ++n) items.push_back("COM" + std::to_string(n));
    return items;
}

std::vector<std::string> frmPVSet::UsbItems() const {
    std::vector<std::string> items;
    for (int n = 1; n <= kUsbNumbers; ++n)
        items.push_back(std::string(kUsbCaption) + std::to_string(n));
    return items;
}

void frmPVSet::fillUsbList(int count) {
    usbList_.clear();
    // Counts of 0 or below, including the -1 "not asked yet", leave the list empty; above
    // kUsbNumbers it stops at USB127. For count 2 the text is "USB1\r\nUSB2\r\n".
    for (int n = 1; n <= std::min(count, kUsbNumbers); ++n)
        usbList_ += std::string(kUsbCaption) + std::to_string(n) + "\r\n";
}

void frmPVSet::Load() {
    Settings& s = settings_;
    // Without Quorvex the count stays unasked and the list empty; the form
    // itself still serves the image page.
    if (s.availableUsb == -1)
        if (const QuorvexApi* api = Quorvex())
            s.availableUsb = static_cast<int16_t>(api->USBStart(0));
    // Runs after the USB count is asked, so the count is set by the time the rest of Load reads
    // it.
    LoadSettings(s);

    if (fonts_.name.empty()) LoadFontSettings(fonts_);
    formFont_ = FormFont(fonts_);
    localeFont_ = LocaleFont(ui::userDefaultLangId());
    fillUsbList(s.availableUsb);

    const DeviceSetting& d = s.device;
    // Only LAN and USB are tested; any other stored device value selects the serial option.
    device_ = d.SelectDevice == NETSETRA_LAN   ? kOptLan
              : d.SelectDevice == NETSETRA_USB ? kOptUsb
                                               : kOptSerial;
    settingName_ = BytesToText(std::span<const char>(s.devSettingName), s.devSettingName.size());
    lanOption_ = d.LanType == 0 ? kOptIpAddress : kOptHostName;
    // An out-of-range CommPort from storage shows no selection rather than a wrong port.
    serialPort_ = itemOf(d.CommPort, kSerialPorts);
    port_ = std::to_string(d.LanPortNo);
    hostName_ = BytesToText(std::span<const char>(d.HostName), kHostNameLength);
    std::array<std::string, IpAddressEntry::kFields> parts;
    // The stored address is read as at most kAddressLength bytes and split on dots into one text
    // per entry field.
    SplitDottedAddress(BytesToText(std::span<const char>(d.LanAddress), kAddressLength), parts);
    // Loading is not typing: a stored part above 255 is not complained about
    // on a page the user may never see.
    address_.SetParts(parts);
    // No field of the address entry starts with focus.
    address_.Focus(IpAddressEntry::kNoField);
    // The stored USB number counts from 1 and the list from 0: number 1 selects item 0, and a
    // stored 0 gives -1, which is no selection.
    usb_ = itemOf(static_cast<long>(s.usbNumber) - 1, kUsbNumbers);

    // An unknown stored quality shows (and saves) the default instead of
    // leaving no choice for OK to store.
    quality_ = optionOf(kCompressOfOption, s.compress);
    if (quality_ < 0) quality_ = kOptHighCompression;
    // Unlike quality, an unknown rotation stays -1 (kOptNoRotationChosen), so no button is set; OK
    // then stores kNoRotate.
    rotation_ = optionOf(kRotateOfOption, s.captureRotate);
    animation_ = s.animation != 0;
    captureBlock_ = imgconv::captureBlock();

    // Set on every load, so TabCaptions lists only the image tab and that tab is current.
    commTabPresent_ = false;
    currentTab_ = kImageTab;
}

void frmPVSet::Show() {
    // A second Show does not reload: the user's unsaved choices in the open form are kept.
    if (shown_) {
        if (view_) view_->Activate();
        return;
    }
    Load();
    shown_ = true;
    // The window entry is looked up only when no view was installed and the program is not
    // headless; if it is not found, the headless path runs instead.
    if (!view_ && !ui::ui().headless()) {
        if (auto* make = ui::qtEntry<SettingsWindowEntry>(kSettingsWindowEntry))
            view_.reset(make());
    }
    if (view_) {
        view_->Show(*this);
    } else {
        showHeadless();
    }
}

void frmPVSet::showHeadless() {
    auto& port = ui::ui();
    ui::Event event;
    event.kind = "dialog";
    event.caption = Caption();
    event.text = VersionText();
    event.buttons = {ResString(kMsgOk), ResString(kMsgCancel)};
    event.extra = {{"dialog", "frmPVSet"},
                   {"quality", std::to_string(quality_)},
                   {"rotation", std::to_string(rotation_)},
                   {"animation", animationChecked() ? "1" : "0"}};
    if (!animationAvailable())
        event.extra.emplace_back("animationUnavailable", AnimationInfoText());
    bool defaulted = false;
    // The default answer is the English Cancel text, and defaulted reports whether that default
    // was used, which is recorded with the event.
    const std::string answer = port.takeAnswer(ResString(kMsgCancel, kEnglish), &defaulted);
    // Both the catalogue-language and the English OK count, so a script written in either language
    // saves.
    const bool ok = answer == ResString(kMsgOk) || answer == ResString(kMsgOk, kEnglish);
    event.answer = ok ? ResString(kMsgOk) : ResString(kMsgCancel);
    event.defaulted = defaulted;
    port.record(event);
    if (ok) OK();
    // Without a window there is nothing to stay open in.
    close();
}

void frmPVSet::close() {
    // Makes close idempotent: after OK has closed the form, the later close in showHeadless does
    // not close the view twice.
    if (!shown_) return;
    shown_ = false;
    if (view_) view_->Close();
}

void frmPVSet::ClickQuality(int option) {
    if (validOption(option)) quality_ = option;
}

void frmPVSet::ClickRotation(int option) {
    if (validOption(option)) rotation_ = option;
}

std::string frmPVSet::AnimationInfoText() const {
    switch (captureBlock_) {
        case imgconv::CaptureBlock::Wayland:
            return ResString(kMsgAnimationOnWayland);
        case imgconv::CaptureBlock::NoDisplay:
            return ResString(kMsgAnimationNoDisplay);
        case imgconv::CaptureBlock::None:
            break;
    }
    return ResString(kMsgAnimationInfo);
}

void frmPVSet::ClickAnimation(bool checked) {
    if (animationAvailable()) animation_ = checked;
}

void frmPVSet::OK() {
    Settings& s = settings_;
    // quality_ is always a valid index here, because Load falls back to high compression and
    // ClickQuality refuses out-of-range options.
    s.compress = kCompressOfOption[static_cast<size_t>(quality_)];
    s.captureRotate = kNoRotate;
    if (validOption(rotation_)) s.captureRotate = kRotateOfOption[static_cast<size_t>(rotation_)];
    // The stored animation choice is written even when capture is unavailable, since
    // ClickAnimation did not change it then.
    s.animation = animation_ ? 1 : 0;
    if (!SaveSettings(s)) {
        // Nothing was stored: closing quietly would drop the user's choice.
        // The form stays open for another try or Cancel.
        ui::MessageBox box;
        box.caption = ResString(kMsgTitle);
        box.text = ResString(kMsgSaveFailed);
        box.icon = ui::Icon::Exclamation;
        ui::ui().messageBox(box);
        return;
    }
    close();
}

std::string frmPVSet::Text(std::string_view control) const {
    return ControlText(control);
}

void frmPVSet::Cancel() {
    close();
}

bool frmPVSet::FormKeyDown(int key) {
    if (key != kVkEscape) return false;
    Cancel();
    return true;
}

void frmPVSet::ClickDevice(int option) {
    if (validOption(option)) device_ = option;
}

void frmPVSet::ClickLanType(int option) {
    if (option == kOptIpAddress || option == kOptHostName) lanOption_ = option;
}

void frmPVSet::EditHostName(std::string_view text) {
    // Host names longer than kHostNameLength characters are cut to that length.
    hostName_ = text.substr(0, kHostNameLength);
}

bool frmPVSet::PortKeyPress(char ch) {
    return IsEntryKey(static_cast<unsigned char>(ch));
}

void frmPVSet::EditPort(std::string_view text) {
    port_.clear();
    // Only ASCII digits are kept: a pasted "80a81" becomes "8081", and a text without digits
    // empties the port.
    for (char c : text)
        if (c >= '0' && c <= '9') port_ += c;
}

void frmPVSet::SelectSerialPort(int item) {
    serialPort_ = itemOf(item, kSerialPorts);
}

void frmPVSet::SelectUsb(int item) {
    usb_ = itemOf(item, kUsbNumbers);
}

void frmPVSet::ClickUsbRefresh() {
    const QuorvexApi* api = Quorvex();
    // Without the library, or when it reports no change (0 or below), both the stored count and
    // the list stay as they were.
    if (api == nullptr || api->USBConnectPjChangeCheck(0) <= 0) return;
    api->USBConnectPjUpdate(0);
    // Without a buffer the call only counts.
    const int count = api->USBConnectPjGet(0);
    // The count is clamped to fit the 16-bit stored field, and anything below -1 is stored as -1.
    settings_.availableUsb = static_cast<int16_t>(std::clamp(count, -1, int{INT16_MAX}));
    // The unclamped count is passed here; fillUsbList applies its own limit of kUsbNumbers
    // entries.
    fillUsbList(count);
}

void frmPVSet::addressChanged(int field) {
    // Returns at once unless the changed field holds a part out of range; only then is the user
    // warned and the field marked.
    if (!address_.OutOfRange(field)) return;
    ui::MessageBox box;
    box.caption = ResString(kMsgTitle);
    box.text = ResString(kMsgIpInvalid);
    box.icon = ui::Icon::Stop;
    box.buttons = ui::Buttons::Ok;
    ui::ui().messageBox(box);
    address_.MarkOutOfRange(field);
}

void UnloadSettingsForm(frmPVSet& form) {
    // Cancel closes without saving; a form that is not open is not cancelled, and the view is
    // dropped either way.
    if (form.shown()) form.Cancel();
    form.setView(nullptr);
}

}  // namespace lanterra::vistrel
