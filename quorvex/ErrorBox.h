// The error box shown through libnoticor.so after a projector operation, and
// its settings: on or off, detail, caption and the codes never shown.
#pragma once

namespace lanterra::pjctl {

// Function ids of the operations, as the dialog library knows them.
enum FunctionId : int {
    kFnOpen = 1,
    kFnCheckOpenStatus = 2,
    kFnClose = 3,
    kFnSetPower = 4,
    kFnSetInput = 5,
    kFnSetPictureMute = 6,
    kFnSetSoundMute = 7,
    kFnSetOsdMute = 8,
    kFnSetGain = 9,
    kFnGetStatus = 10,
    kFnGetRunningStatus = 11,
    kFnGetGain = 12,
    kFnGetHourMeter = 13,
    kFnGetSourceInformation = 14,
    kFnGetErrorStatus = 15,
    kFnInitLogo = 16,
    kFnSetLogo = 17,
    kFnGetLastError = 18,
    kFnSetAckTimeout = 19,
    kFnGetFunctionResult = 20,
    kFnSetErrorMessageDisplay = 21,
    kFnSetPcViewerFile = 22,
    kFnGetPcViewerInformation = 23,
    kFnClearPcViewerCacheFile = 24,
    kFnCaptureWindow = 25,
    kFnCheckCaptureStatus = 26,
    kFnSetImageQuality = 27,
    kFnCheckOpenStatusDialog = 28,
    kFnAnyCommand = 29,
    kFnSetDtr = 30,
    kFnSetRts = 31,
    kFnAnyCommandEx = 32,
    kFnGetPjSettingInformation = 33,
    kFnGetInputTerminalInformation = 34,
    kFnGetInputTerminalName = 35,
    kFnGetUsageInformation = 36,
    kFnGetProjectorName = 37,
    kFnSetProjectorName = 38,
    kFnGetGain2 = 39,
    kFnGetLogoAuthority = 40,
    kFnGetLampTimeInformation = 42,
    kFnGetTestPatternInformation = 43,
};

// Block display value that clears the indicator's block line after a failed open.
constexpr int kBlockDisplayReset = 0xFFFF;

// Whether the box gets the advice to check the network.
bool networkHint(bool networkCall, int functionId, int code);

// Shows the box for code unless boxes are off or code is suppressed.
void showErrorBox(int functionId, int code);

// After a failed open or open check: clears the indicator's block display.
void resetBlockDisplay(int code);

int setErrorMessageDisplay(int mode, int detail, const char* caption);
int setNoErrorMessage(int code, int mode);

}  // namespace lanterra::pjctl
