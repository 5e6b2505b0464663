// The exported entries of libquorvex.so. Each runs the common frame: note
// whether the call concerns a network connection, run the operation, hand the
// result to the error box with the operation's function id, and return it.
// Nothing may throw across into a caller that is not C++.
#include "quorvex/include/quorvex.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "linqwire/include/linqwire.h"
#include "platform/Guarded.h"
#include "platform/fs/FileSystem.h"
#include "quorvex/Commands.h"
#include "quorvex/ConverterLibrary.h"
#include "quorvex/Devices.h"
#include "quorvex/DialogLibrary.h"
#include "quorvex/ErrorBox.h"
#include "quorvex/FileVersion.h"
#include "quorvex/Library.h"
#include "quorvex/Logo.h"
#include "quorvex/Viewer.h"
#include "quorvex/Waits.h"
#include "quorvex/watch/FileSearch.h"
#include "quorvex/watch/FolderWatch.h"

using namespace lanterra::pjctl;
namespace watch = lanterra::pjctl::watch;

// The listing records cross to callers as they are.
static_assert(sizeof(PJSearchFolderRequest) == sizeof(watch::SearchFolderRequest));
static_assert(offsetof(PJSearchFolderRequest, unused16) ==
              offsetof(watch::SearchFolderRequest, unused16));
static_assert(offsetof(PJSearchFolderRequest, unused8) ==
              offsetof(watch::SearchFolderRequest, unused8));
// If padding or a field moves, the build stops here instead of callers reading fields at shifted
// offsets. SearchFolderFiles casts the caller's request relying on these checks.
static_assert(sizeof(PJSearchFolderRecord) == 300);
static_assert(offsetof(PJSearchFolderRecord, name) == 1);
static_assert(offsetof(PJSearchFolderRecord, sizeLow) == 264);
static_assert(offsetof(PJSearchFolderRecord, sizeHigh) == 268);
static_assert(offsetof(PJSearchFolderRecord, time) == 272);
static_assert(offsetof(PJSearchFolderRecord, writeTimeLow) == 292);
static_assert(offsetof(PJSearchFolderRecord, writeTimeHigh) == 296);

// The public function ids are the ones the error box is called with.
static_assert(int(PJ_FUNC_COMMDEV_OPEN) == int(kFnOpen) &&
              int(PJ_FUNC_COMMDEV_CLOSE) == int(kFnClose));
static_assert(int(PJ_FUNC_SET_POWER) == int(kFnSetPower) &&
              int(PJ_FUNC_SET_INPUT) == int(kFnSetInput));
static_assert(int(PJ_FUNC_SET_OSD_MUTE) == int(kFnSetOsdMute) &&
              int(PJ_FUNC_GET_STATUS) == int(kFnGetStatus));
static_assert(int(PJ_FUNC_SET_PC_VIEWER_FILE) == int(kFnSetPcViewerFile));
static_assert(int(PJ_FUNC_COMMDEV_CHECK_OPEN_STATUS_DIALOG) == int(kFnCheckOpenStatusDialog));
static_assert(int(PJ_FUNC_GET_LAMP_TIME_INFORMATION) == int(kFnGetLampTimeInformation));
static_assert(int(PJ_FUNC_GET_TEST_PATTERN_INFORMATION) == int(kFnGetTestPatternInformation));

namespace {

// The pause after closing the indicator, before the dialog library is unloaded.
constexpr int kIndicatorCloseWaitMs = 500;

using lanterra::guarded;

// onConnection and plain set this before each operation, so the flag does not carry over from an
// earlier call through them.
void setNetworkFlag(bool network) {
    library().errorBox.networkFlag = network;
}

// The frame around an operation on a connection.
template <typename F>
int onConnection(FunctionId id, int number, F&& operation) noexcept {
    return guarded(-1, [&] {
        // The kind comes from the connection table: a number not registered gives -1 and counts as
        // not a network connection.
        setNetworkFlag(kindOf(number) == kNetworkKind);
        int result = operation();
        // The error box gets the result with the function id before it is returned, so it sees the
        // same code the caller does.
        showErrorBox(id, result);
        return result;
    });
}

// The frame around an operation that concerns no connection.
template <typename F>
int plain(FunctionId id, F&& operation) noexcept {
    return guarded(-1, [&] {
        // Operations without a connection number count as not network.
        setNetworkFlag(false);
        int result = operation();
        showErrorBox(id, result);
        return result;
    });
}

void closeIndicatorAndUnload() {
    // Each library is touched only when its created check says it exists; the converter is
    // unloaded before the dialog library.
    if (converterLibraryCreated()) converterLibrary().unload();
    if (!dialogLibraryCreated()) return;
    Library& lib = library();
    if (lib.indicatorOpen) {
        // The indicator is closed and given 500 ms before its library is unloaded, and the flag is
        // cleared so a second call skips the close.
        dialogs::closeIndic();
        sleepMs(kIndicatorCloseWaitMs);
        lib.indicatorOpen = false;
    }
    dialogLibrary().unload();
}

// Runs as the shared object is unloaded or the process exits. Unlike PJExitProcDll, it also
// destroys both library objects and clears the file search results. The catch-all keeps any
// exception inside the hook.
__attribute__((destructor)) void onUnload() {
    try {
        closeIndicatorAndUnload();
        destroyDialogLibrary();
        destroyConverterLibrary();
        watch::fileSearch().clear();
        watch::folderWatch().stop(watch::kStopLimit);
    } catch (...) {
    }
}

}  // namespace

extern "C" {

int PJCommDevOpen(int kind, const char* address, const char* parameter, int wait) {
    // This is not framed by onConnection, because no number exists before the open; the network
    // flag follows the requested kind. A result other than -1 is the new connection number, whose
    // block display is reset.
    return guarded(-1, [&] {
        setNetworkFlag(kind == kNetworkKind);
        int result = openDevice(kind, address, parameter, wait);
        if (result != -1) resetBlockDisplay(result);
        showErrorBox(kFnOpen, result);
        return result;
    });
}

int PJCommDevCheckOpenStatus(int number) {
    return onConnection(kFnCheckOpenStatus, number, [&] {
        // As after an open, only a result other than -1 is taken as a connection number to reset.
        int result = checkOpenStatus(number);
        if (result != -1) resetBlockDisplay(result);
        return result;
    });
}

int PJCommDevCheckOpenStatusDialog(int number, int delayMs) {
    return onConnection(kFnCheckOpenStatusDialog, number, [&] {
        int result = checkOpenStatusDialog(number, delayMs);
        // Here the block display is reset for every result.
        resetBlockDisplay(result);
        return result;
    });
}

int PJCommDevClose(int number) {
    return onConnection(kFnClose, number, [&] { return closeDevice(number); });
}

int PJCommDevGetLastError(int number) {
    // The number may also be 10000 (kLastOpened), which names the most recently registered
    // connection.
    return onConnection(kFnGetLastError, number, [&] { return lastError(number); });
}

int PJGetFunctionResult(int number) {
    // Reads the connection's status slot; a number outside 0..2047 gives -2.
    return onConnection(kFnGetFunctionResult, number, [&] { return statusOf(number); });
}

unsigned int PJGetConnectLogTime(int number) {
    // No frame and no error box: returns the tick stored by setActivity, in tickCount milliseconds
    // modulo 2^32, or 0 for a number outside 0..2047.
    return validNumber(number) ? library().lastActivity[size_t(number)] : 0;
}

int PJCommDevSetDTR(int number, int on) {
    // on chooses between the two line codes handed to setLine.
    return onConnection(kFnSetDtr, number,
                        [&] { return setLine(number, on, LQ_DTR_ON, LQ_DTR_OFF); });
}

int PJCommDevSetRTS(int number, int on) {
    return onConnection(kFnSetRts, number,
                        [&] { return setLine(number, on, LQ_RTS_ON, LQ_RTS_OFF); });
}

int PJCommDevSetAckTimeout(int milliseconds) {
    // Only this timeout setter runs in plain. The combined setter, the resend counter and the LAN
    // recovery parameters below run under guarded alone, with no error box and the network flag
    // left untouched.
    return plain(kFnSetAckTimeout, [&] { return setAckTimeout(milliseconds); });
}

int PJCommDevSetAckTimeoutAndReSendCount(int kind, int milliseconds, int count) {
    return guarded(-1, [&] { return setAckTimeoutAndResendCount(kind, milliseconds, count); });
}

int PJSetCommDevReSendCounter(int count) {
    return guarded(-1, [&] { return setResendCounter(count); });
}

int PJSetLanRecoveryParameter(int tries, int waitMilliseconds) {
    return guarded(-1, [&] { return setLanRecoveryParameter(tries, waitMilliseconds); });
}

int PJCommDevSetErrorMessageDisplay(int mode, int detail, const char* caption) {
    return plain(kFnSetErrorMessageDisplay,
                 [&] { return setErrorMessageDisplay(mode, detail, caption); });
}

int PJCommDevSetNoErrorMessage(int code, int mode) {
    // The guarded fallback here is 0, not -1.
    return guarded(0, [&] { return setNoErrorMessage(code, mode); });
}

int PJSetDllLanguage(int language) {
    return guarded(-1, [&] { return setDllLanguage(language); });
}

int PJGetErrorMessage(int functionId, int code, char* out, int outSize) {
    return guarded(-1, [&] {
        // Rejects a missing buffer with -9 before writing anything. It then empties the buffer so
        // the caller has a terminated string even if getErrorMessage writes nothing.
        if (out == nullptr || outSize < 1) return -9;
        out[0] = '\0';
        return dialogs::getErrorMessage(functionId, code, out, outSize);
    });
}

int PJGetFileVersion(const char* path, char* out) {
    return guarded(-1, [&] {
        if (path == nullptr || out == nullptr) return -1;
        std::filesystem::path file;
        // A path starting with '/' is taken as a host path; any other is mapped by the file
        // system's toHost. A path it cannot map gives -2, as an unreadable file does.
        if (path[0] == '/') {
            file = path;
        } else {
            auto host = lanterra::fs::fileSystem().toHost(path);
            if (!host) return -2;
            file = *host;
        }
        auto version = readFileVersion(file);
        if (!version) return -2;
        // The version is cut to PJ_FILE_VERSION_SIZE - 1 characters and terminated, so out must
        // hold PJ_FILE_VERSION_SIZE bytes.
        size_t n = std::min(version->size(), size_t(PJ_FILE_VERSION_SIZE - 1));
        std::memcpy(out, version->data(), n);
        out[n] = '\0';
        return 0;
    });
}

int PJExitProcDll(void) {
    return guarded(0, [&] {
        // Closes the indicator, unloads both libraries and stops the folder watch, but leaves
        // destroying the library objects and clearing the search results to the unload hook.
        closeIndicatorAndUnload();
        watch::folderWatch().stop(watch::kStopLimit);
        return 0;
    });
}

// ---- Viewer file transfer and capture ----

int PJSetPcViewerFile(int number, const char* path, int mode, int show, int rotation, int images) {
    return onConnection(kFnSetPcViewerFile, number, [&] {
        int result = viewer::setPcViewerFile(number, path, mode, show, rotation, images);
        // Whether LqFlush is called depends on the result; validNumber keeps the call to numbers
        // 0..2047.
        if (viewer::flushesAfter(result) && validNumber(number)) LqFlush(number);
        return result;
    });
}

int PJGetPcViewerInformation(int number, int* out1, int* out2, int* out3, int* out4) {
    return onConnection(kFnGetPcViewerInformation, number, [&] {
        return viewer::getPcViewerInformation(number, out1, out2, out3, out4);
    });
}

int PJClearPcViewerCacheFile(int number) {
    return onConnection(kFnClearPcViewerCacheFile, number,
                        [&] { return viewer::clearPcViewerCacheFile(number); });
}

int PJSetPcViewerBlockSize(int size) {
    // The block size, image file and dialog entries run under guarded alone, with no error box.
    return guarded(-1, [&] { return viewer::setPcViewerBlockSize(size); });
}

int PJSetImageFile(int setting, const char* path, int mode) {
    return guarded(-1, [&] {
        // Always flagged as network, since the connection this call opens and keeps is a network
        // one.
        setNetworkFlag(true);
        return viewer::setImageFile(setting, path, mode);
    });
}

int PJCommDevOpenPcViewerDialog(const char* path) {
    return guarded(-1, [&] { return viewer::openPcViewerDialog(path); });
}
int PJCommDevClosePcViewerDialog(void) {
    return guarded(-1, [&] { return viewer::closePcViewerDialog(); });
}
int PJCommDevSetPcViewerDialogProcessMessage(int type) {
    return guarded(-1, [&] { return viewer::setPcViewerDialogProcessMessage(type); });
}
int PJCommDevCheckPcViewerDialog(int* out) {
    return guarded(-1, [&] { return viewer::checkPcViewerDialog(out); });
}
int PJCommDevSetPcViewerDialogMessage(const char* text, int mode) {
    return guarded(-1, [&] { return viewer::setPcViewerDialogMessage(text, mode); });
}
int PJCommDevIsDialogCancel(void) {
    return guarded(0, [&] { return viewer::isDialogCancel(); });
}
int PJCommDevSetShowMode(int running) {
    return guarded(-1, [&] { return dialogs::setShowMode(running); });
}
int PJCommDevCloseErrorNotice(void) {
    return guarded(-1, [&] { return dialogs::closeErrorNotice(); });
}

int PJInitLogo(int number, const char* path) {
    return onConnection(kFnInitLogo, number, [&] { return logo::initLogo(number, path); });
}

int PJSetLogo(int oneBlock) {
    // No number is passed: the upload uses the connection stored by PJInitLogo, and plain marks
    // the call not network whatever that connection is.
    return plain(kFnSetLogo, [&] { return logo::setLogo(oneBlock); });
}

int PJCaptureWindow(uint32_t window, const char* path, int width, int height, int mode) {
    // Capture and quality calls concern no connection and go through plain.
    return plain(kFnCaptureWindow,
                 [&] { return converter::captureWindow(window, path, width, height, mode); });
}

int PJCheckCaptureStatus(int action) {
    return plain(kFnCheckCaptureStatus, [&] { return converter::checkCaptureStatus(action); });
}

int PJSetImageQuality(int quality) {
    return plain(kFnSetImageQuality, [&] { return converter::setImageQuality(quality); });
}

// ---- Folder watch and listing (no error box) ----

int PJNoticeDirectoryChange(int mode, const char* folder, int subtree, int32_t* counter) {
    // Folder watch and listing entries have their own guarded fallbacks: -2 here, -11 for a search
    // and 0 for reading results.
    return guarded(-2, [&] { return watch::folderWatch().notice(mode, folder, subtree, counter); });
}

int SearchFolderFiles(const PJSearchFolderRequest* request) {
    return guarded(-11, [&] {
        // The public request is handed on as the internal type; the static_asserts at the top pin
        // the shared layout.
        return watch::fileSearch().search(
            reinterpret_cast<const watch::SearchFolderRequest*>(request));
    });
}

int GetSearchFolderFiles(PJSearchFolderRecord* out) {
    return guarded(0, [&] { return watch::fileSearch().results(out); });
}

// ---- Set commands ----

int PJSetPower(int number, int power) {
    // Set commands with a connection number run through onConnection, so a failed set reaches the
    // error box under its own function id.
    return onConnection(kFnSetPower, number, [&] { return commands::setPower(number, power); });
}

int PJSetInput(int number, int input) {
    return onConnection(kFnSetInput, number, [&] { return commands::setInput(number, input); });
}

int PJSetPictureMute(int number, int on) {
    return onConnection(kFnSetPictureMute, number,
                        [&] { return commands::setPictureMute(number, on); });
}

int PJSetSoundMute(int number, int on) {
    return onConnection(kFnSetSoundMute, number,
                        [&] { return commands::setSoundMute(number, on); });
}

int PJSetOsdMute(int number, int on) {
    return onConnection(kFnSetOsdMute, number, [&] { return commands::setOsdMute(number, on); });
}

int PJSetGain(int number, int target, int b, int c, int value) {
    return onConnection(kFnSetGain, number,
                        [&] { return commands::setGain(number, target, b, c, value); });
}

int PJSetProjectorName(int number, const char* name) {
    return onConnection(kFnSetProjectorName, number,
                        [&] { return commands::setProjectorName(number, name); });
}

int PJSetViewerControl(int number, int control) {
    return guarded(-1, [&] {
        // Viewer control and the image sensor calls set the network flag but report to no error
        // box.
        setNetworkFlag(kindOf(number) == kNetworkKind);
        return commands::setViewerControl(number, control);
    });
}

int PJSetImageSensorControl(int number, int value) {
    return guarded(-1, [&] {
        setNetworkFlag(kindOf(number) == kNetworkKind);
        return commands::setImageSensorControl(number, value);
    });
}

// ---- Queries ----

int PJGetStatus(int number, int* out1, int* out2, int* out3, int* out4, int* out5) {
    return onConnection(kFnGetStatus, number,
                        [&] { return commands::getStatus(number, out1, out2, out3, out4, out5); });
}

int PJGetRunningStatus(int number, int* out1, int* out2, int* out3, int* out4) {
    return onConnection(kFnGetRunningStatus, number,
                        [&] { return commands::getRunningStatus(number, out1, out2, out3, out4); });
}

int PJGetGain(int number, int target, int b, int* outCurrent, int* outA, int* outB, int* outValid) {
    return onConnection(kFnGetGain, number, [&] {
        return commands::getGain(number, target, b, outCurrent, outA, outB, outValid);
    });
}

int PJGetGain2(int number, int target, int b, int* outCurrent, int* outA, int* outB, int* outValid,
               int* outStep, int* outD) {
    return onConnection(kFnGetGain2, number, [&] {
        return commands::getGain2(number, target, b, outCurrent, outA, outB, outValid, outStep,
                                  outD);
    });
}

int PJGetHourMeter(int number, int* outLamp, int* outC1, int* outC2, int* outC3,
                   int* outRemaining) {
    return onConnection(kFnGetHourMeter, number, [&] {
        return commands::getHourMeter(number, outLamp, outC1, outC2, outC3, outRemaining);
    });
}

int PJGetSourceInformation(int number, char* outText, PJSignalRecord* outRec1,
                           PJSignalRecord* outRec2, int* outH, int* outV, int* outSignal,
                           int* outSub) {
    return onConnection(kFnGetSourceInformation, number, [&] {
        return commands::getSourceInformation(number, outText, outRec1, outRec2, outH, outV,
                                              outSignal, outSub);
    });
}

// The second argument is ignored, and the error box gets the same function id as
// PJGetSourceInformation.
int PJGetSourceInformation2(int number, int, char* outText, char* outName1, char* outName2,
                            char* outName3) {
    return onConnection(kFnGetSourceInformation, number, [&] {
        return commands::getSourceInformation2(number, outText, outName1, outName2, outName3);
    });
}

int PJGetErrorStatus(int number, unsigned char* out12) {
    return onConnection(kFnGetErrorStatus, number,
                        [&] { return commands::getErrorStatus(number, out12); });
}

int PJGetPjSettingInformation(int number, PJSettingInformation* record) {
    return onConnection(kFnGetPjSettingInformation, number,
                        [&] { return commands::getPjSettingInformation(number, record); });
}

int PJGetInputTerminalInformation(int number, unsigned char* out) {
    return onConnection(kFnGetInputTerminalInformation, number,
                        [&] { return commands::getInputTerminalInformation(number, out); });
}

int PJGetInputTerminalName(int number, int a, int b, char* out) {
    return onConnection(kFnGetInputTerminalName, number,
                        [&] { return commands::getInputTerminalName(number, a, b, out); });
}

int PJGetUsageInformation(int number, int* outLamp, int* outB, int* outC, int* outD, int* outE,
                          int* outF) {
    return onConnection(kFnGetUsageInformation, number, [&] {
        return commands::getUsageInformation(number, outLamp, outB, outC, outD, outE, outF);
    });
}

int PJGetProjectorName(int number, char* out) {
    return onConnection(kFnGetProjectorName, number,
                        [&] { return commands::getProjectorName(number, out); });
}

int PJGetImageSensorInformation(int number, int* out) {
    return guarded(-1, [&] {
        setNetworkFlag(kindOf(number) == kNetworkKind);
        return commands::getImageSensorInformation(number, out);
    });
}

int PJGetImageSensorPicture(int number, int selector, int* outWidth, int* outHeight,
                            unsigned char* out972) {
    return guarded(-1, [&] {
        setNetworkFlag(kindOf(number) == kNetworkKind);
        return commands::getImageSensorPicture(number, selector, outWidth, outHeight, out972);
    });
}

int PJGetLampTimeInformation(int number, int lamp, int* out0, int* out2, int* out3) {
    return onConnection(kFnGetLampTimeInformation, number, [&] {
        return commands::getLampTimeInformation(number, lamp, out0, out2, out3);
    });
}

int PJGetTestPatternInformation(int number, int* out) {
    return onConnection(kFnGetTestPatternInformation, number,
                        [&] { return commands::getTestPatternInformation(number, out); });
}

int PJGetLogoAuthority(int number, const char* text) {
    return onConnection(kFnGetLogoAuthority, number,
                        [&] { return commands::getLogoAuthority(number, text); });
}

// ---- Raw commands ----

int PJAnyCommand(int number, const unsigned char* frame, int length, unsigned char* replyOut,
                 int* replyLengthOut) {
    // Raw frames report under their own function ids; the Ex form adds the caller's wait in
    // milliseconds.
    return onConnection(kFnAnyCommand, number, [&] {
        return commands::anyCommand(number, frame, length, replyOut, replyLengthOut);
    });
}

int PJAnyCommandEx(int number, const unsigned char* frame, int length, unsigned char* replyOut,
                   int* replyLengthOut, int waitMs) {
    return onConnection(kFnAnyCommandEx, number, [&] {
        return commands::anyCommandEx(number, frame, length, replyOut, replyLengthOut, waitMs);
    });
}

// ---- Transport forwarders ----

int USBStart(intptr_t a) {
    // The transport forwarders pass their arguments straight to linqwire, without guarded, network
    // flag or error box.
    return LqUsbStart(a);
}
int USBConnectPjGet(intptr_t a) {
    return LqUsbConnectPjGet(a);
}
int USBConnectPjUpdate(intptr_t a) {
    return LqUsbConnectPjUpdate(a);
}
int USBConnectPjChangeCheck(intptr_t a) {
    return LqUsbConnectPjChangeCheck(a);
}
int DdcCiGetList(intptr_t a) {
    return LqDdcCiGetList(a);
}
int DdcCiGetName(intptr_t a, intptr_t b) {
    return LqDdcCiGetName(a, b);
}
int DdcCiSetFullPacket(intptr_t a) {
    return LqDdcCiSetFullPacket(a);
}
int DdcCiSetWriteReadForPj(intptr_t a) {
    return LqDdcCiSetWriteReadForPj(a);
}
int DdcCiSetWaitTime(intptr_t a, intptr_t b) {
    return LqDdcCiSetWaitTime(a, b);
}
int DdcCiEdidSet(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    return LqDdcCiEdidSet(a, b, c, d);
}
int Demo_USBPjCountSet(int, int) {
    // Always -1; both arguments are ignored.
    return -1;
}

}  // extern "C"
