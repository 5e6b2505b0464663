/*
 * Maps a control-library function id and one of its negative result codes to the string id of an
 * error message. The table is indexed directly by function id, so row order must match the ids,
 * and row 0 is an empty placeholder. Each row holds the function's export name, its title string
 * id and a list of code and message pairs. Shared lists, such as the one for command functions,
 * are concatenated per row with join. Lookups scan the list in order, and a code missing from the
 * list, or an empty list, yields no message.
 */
#include "noticor/ErrorTable.h"

#include <array>
#include <initializer_list>

namespace lanterra::pjdisp {

namespace {

using Messages = std::vector<std::pair<int, int>>;

// Message string ids run consecutively from the first value, each enumerator one above the
// previous, except the last, which is set explicitly.
enum Message : int {
    kPortNotSupported = 2051,
    kDeviceInUse,
    kWinsockInit,
    kSocketCreate,
    kSocketAddress,
    kHostDetect,
    kConnectFailed,
    kSyncIo,
    kInvalidId,
    kTooManyDevices,
    kDeviceNameLong,
    kNoDialog,
    kNoticorMissing,
    kAlreadyClosed,
    kCloseFailed,
    kNotInitialised,
    kNoResponse,
    kSendError,
    kReceiveError,
    kNoFile,
    kOpenFailed,
    kBadFormat,
    kTooLarge,
    kNoJpeg,
    kNameTooLong,
    kReadFailed,
    kOverwriteFailed,
    kLampCooling,
    kNotPrepared,
    kBadArgument,
    kConvertFailed,
    kNoMoreCache,
    kNoCacheFunction,
    kNoReceiveFunction,
    kConvoriaMissing,
    kNoCapture,
    kNoMemory,
    kCannotWrite,
    kHotKeyInUse,
    kCaptureBusy,
    kControlFailed,
    kDifferentPasscode = 2093,
};

// Concatenates the lists in argument order; when two parts carry the same code, errorMessageId
// returns the first one.
Messages join(std::initializer_list<Messages> parts) {
    Messages all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Codes shared by the open-status functions; the open call and its dialog variant add their own
// codes after these.
const Messages kOpen = {{-2, kPortNotSupported}, {-3, kDeviceInUse},   {-4, kWinsockInit},
                        {-5, kSocketCreate},     {-6, kSocketAddress}, {-7, kHostDetect},
                        {-8, kConnectFailed},    {-9, kSyncIo},        {-10, kInvalidId}};
// Codes every projector command function can return.
const Messages kCommand = {{-1, kNotInitialised},
                           {-2, kInvalidId},
                           {-3, kNoResponse},
                           {-4, kSendError},
                           {-5, kReceiveError}};
// Logo file errors, joined after kCommand for the logo functions.
const Messages kLogoFile = {
    {-10, kNoFile}, {-11, kOpenFailed}, {-12, kBadFormat}, {-13, kTooLarge}, {-19, kNoJpeg}};
const Messages kCapture = {{-2, kNoCapture},    {-4, kNoMemory},         {-9, kBadArgument},
                           {-16, kCannotWrite}, {-22, kConvoriaMissing}, {-24, kHotKeyInUse}};
const Messages kLine = {
    {-1, kNotInitialised}, {-2, kInvalidId}, {-9, kBadArgument}, {-10, kControlFailed}};

// Built once, on the first call, from the shared lists above.
const std::array<ErrorRow, kFunctionCount>& rows() {
    // Entry i is function id i. Rows with a zero title and no codes give no message for any code.
    // Listing fewer than kFunctionCount rows would leave the remaining entries value-initialised.
    static const std::array<ErrorRow, kFunctionCount> table = {{
        {"", 0, {}},
        {"PJCommDevOpen", 2006,
         join({kOpen,
               {{-11, kTooManyDevices},
                {-12, kDeviceNameLong},
                {-13, kConnectFailed},
                {-14, kConnectFailed}}})},
        {"PJCommDevCheckOpenStatus", 2007, kOpen},
        {"PJCommDevClose", 2008, {{-1, kInvalidId}, {-2, kAlreadyClosed}, {-3, kCloseFailed}}},
        {"PJSetPower", 2009, kCommand},
        {"PJSetInput", 2010, kCommand},
        {"PJSetPictureMute", 2011, kCommand},
        {"PJSetSoundMute", 2012, kCommand},
        {"PJSetOsdMute", 2013, kCommand},
        {"PJSetGain", 2014, kCommand},
        {"PJGetStatus", 2015, kCommand},
        {"PJGetRunningStatus", 2016, kCommand},
        {"PJGetGain", 2017, kCommand},
        {"PJGetHourMeter", 2018, kCommand},
        {"PJGetSourceInformation", 2019, kCommand},
        {"PJGetErrorStatus", 2020, kCommand},
        {"PJInitLogo", 2021, join({kCommand, kLogoFile, {{-14, kNameTooLong}}})},
        {"PJSetLogo", 2022,
         join({kCommand,
               kLogoFile,
               {{-15, kReadFailed},
                {-16, kOverwriteFailed},
                {-17, kLampCooling},
                {-18, kNotPrepared}}})},
        {"PJCommDevGetLastError", 0, {}},
        {"PJCommDevSetAckTimeout", 2024, {{-1, kBadArgument}}},
        {"PJGetFunctionResult", 0, {}},
        {"PJCommDevSetErrorMessageDisplay", 2026, {{-1, kNoticorMissing}}},
        {"PJSetPcViewerFile", 2027,
         join({kCommand,
               {{-9, kBadArgument},
                {-10, kNoFile},
                {-11, kOpenFailed},
                {-12, kBadFormat},
                {-13, kTooLarge},
                {-14, kNameTooLong},
                {-15, kReadFailed},
                {-16, kConvertFailed},
                {-17, kNoDialog},
                {-18, kNoMoreCache},
                {-19, kNoCacheFunction},
                {-20, kNoReceiveFunction},
                {-21, kNoticorMissing},
                {-22, kConvoriaMissing}}})},
        {"PJGetPcViewerInformation", 2028, join({kCommand, {{-20, kNoReceiveFunction}}})},
        {"PJClearPcViewerCacheFile", 2029, join({kCommand, {{-20, kNoReceiveFunction}}})},
        {"PJCaptureWindow", 2030, join({kCapture, {{-14, kNameTooLong}, {-23, kCaptureBusy}}})},
        {"PJCheckCaptureStatus", 2031, kCapture},
        {"PJSetImageQuality", 2032, {{-9, kBadArgument}, {-22, kConvoriaMissing}}},
        {"PJCommDevCheckOpenStatusDialog", 2033,
         join({kOpen, {{-17, kNoDialog}, {-21, kNoticorMissing}}})},
        {"PJAnyCommand", 2034, kCommand},
        {"PJCommDevSetDTR", 2035, kLine},
        {"PJCommDevSetRTS", 2036, kLine},
        {"PJAnyCommandEx", 2034, kCommand},
        {"PJGetPjSettingInformation", 2038, kCommand},
        {"PJGetInputTerminalInformation", 2039, kCommand},
        {"PJGetInputTerminalName", 2040, join({kCommand, {{-9, kBadArgument}}})},
        {"PJGetUsageInformation", 2041, kCommand},
        {"PJGetProjectorName", 2042, kCommand},
        {"PJSetProjectorName", 2043, join({kCommand, {{-9, kBadArgument}}})},
        {"PJGetGain2", 2044, kCommand},
        {"PJGetLogoAuthority", 2045, join({kCommand, {{-9, kDifferentPasscode}}})},
        {"PJSetViewerControl", 2046, kCommand},
        {"PJGetLampTimeInformation", 2047, kCommand},
        {"PJGetTestPatternInformation", 2048, kCommand},
    }};
    return table;
}

}  // namespace

// Negative or out-of-range ids give nullptr; errorMessageId relies on this check.
const ErrorRow* errorRow(int functionId) {
    if (functionId < 0 || functionId >= kFunctionCount) return nullptr;
    return &rows()[size_t(functionId)];
}

std::optional<int> errorMessageId(int functionId, int code) {
    const ErrorRow* row = errorRow(functionId);
    if (!row) return std::nullopt;
    // The first match wins: for PJCommDevOpen, code -13 yields kConnectFailed, the same message as
    // -8.
    for (const auto& [c, id] : row->messages)
        if (c == code) return id;
    // Also reached for code 0, which no list contains.
    return std::nullopt;
}

}  // namespace lanterra::pjdisp
