// The add-in's message catalogue and its display language. Texts live under
// base id + language offset: Japanese at offset 0, English at 4000; the other
// languages have an offset but no texts, so their messages are empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lanterra::vistrel {

enum LanguageOffset : int32_t {
    kJapanese = 0,
    kEnglish = 4000,
    kGerman = 8000,
    kFrench = 12000,
    kItalian = 16000,
    kSpanish = 20000,
    kSwedish = 24000,
};

// Base ids of the catalogue.
enum MessageId : int32_t {
    kMsgFontName = 100,
    kMsgFontSize = 101,
    kMsgFontCharset = 102,
    kMsgOk = 200,
    kMsgCancel = 201,
    kMsgSettingsTitle = 300,
    kMsgDeviceSelection = 301,
    kMsgSerial = 302,
    kMsgLan = 303,
    kMsgCommTab = 304,
    kMsgImageTab = 305,
    kMsgDeviceSettings = 306,
    kMsgCommPort = 307,
    kMsgSettingName = 308,
    kMsgUsbNumber = 309,
    kMsgRefresh = 310,
    kMsgAvailableUsb = 311,
    kMsgIpAddress = 400,
    kMsgHostName = 401,
    kMsgPort = 402,
    kMsgCompressed = 500,
    kMsgHighQuality = 501,
    kMsgNormal = 502,
    kMsgHighCompression = 503,
    kMsgRotation = 504,
    kMsgDontRotate = 505,
    kMsgRotateCounterclockwise = 506,
    kMsgRotateClockwise = 507,
    kMsgSlideShow = 600,
    kMsgAnimationSupport = 601,
    kMsgAnimationInfo = 602,
    kMsgAnimationOnWayland = 603,  // why Animation Support is unavailable
    kMsgAnimationNoDisplay = 604,
    kMsgTitle = 700,  // "Orvane Lanterra": caption of every box, the menu and the toolbar
    kMsgRunSlideShow = 701,
    kMsgSetting = 702,
    kMsgViewerOutput = 703,
    kMsgHelp = 705,
    kMsgCommSettings = 706,
    kMsgAppMissing = 803,
    kMsgIpInvalid = 804,
    kMsgNoIpAddress = 805,
    kMsgNoHostName = 806,
    kMsgHostNameTooLong = 807,
    kMsgPortInvalid = 808,
    kMsgNameTooLong = 810,
    kMsgSaveFailed = 811,
    kMsgHelpFailed = 812,
    kMsgConverterMissing = 813,
    kMsgConverterEnded = 814,
    kMsgSlideNumber = 900,
    kMsgPowerOff = 1000,
    kMsgPortNotValid = 1001,
    kMsgCommError = 1002,
    kMsgCommErrorNumber = 1003,
};

// The current offset (English until SelectLanguage has run).
int32_t LanguageOffsetValue();
void SetLanguageOffset(int32_t offset);

// Text of id + the current offset; "" for an id without a text.
std::string ResString(int32_t id);
// Text of id + offset; "" for an id without a text (or a sum beyond 32 bits).
std::string ResString(int32_t id, int32_t offset);

// The offset and the PJSetDllLanguage code of a `Language` value (compared
// upper-cased); anything unknown is English.
struct LanguageChoice {
    int32_t offset;
    int32_t dllCode;
};
LanguageChoice LanguageFromName(std::string_view name);

// Reads `Language` (HKLM), sets the offset and hands the code to Quorvex.
// Without Quorvex (the file or an entry missing), message 803 (title 700,
// error icon, topmost) is shown and the offset stays chosen. Returns the
// LoadError of Quorvex.
int32_t SelectLanguage();

}  // namespace lanterra::vistrel
