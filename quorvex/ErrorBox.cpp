/*
 * Shows error boxes through the dialog library and keeps their settings in library().errorBox:
 * whether boxes are on, a detail value, a caption and a list of codes never shown.
 * setErrorMessageDisplay turns boxes on only when the dialog library loads, and showErrorBox turns
 * them off again if a later load fails. setNoErrorMessage adds codes to, or removes them from, the
 * list that suppressed() searches before any box is shown.
 */
#include "quorvex/ErrorBox.h"

#include <algorithm>
#include <cstring>

#include "quorvex/DialogLibrary.h"
#include "quorvex/Library.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl {

namespace {

// Searches only the first suppressedCount entries; the slots past them hold nothing in use.
bool suppressed(int code) {
    const ErrorBoxSettings& s = library().errorBox;
    return std::find(s.suppressed.begin(), s.suppressed.begin() + s.suppressedCount, code) !=
           s.suppressed.begin() + s.suppressedCount;
}

bool isCommandFunction(int id) {
    return (id >= kFnSetPower && id <= kFnSetLogo) || id == kFnSetPcViewerFile ||
           id == kFnGetPcViewerInformation || id == kFnClearPcViewerCacheFile ||
           id == kFnAnyCommand || id == kFnAnyCommandEx;
}

}  // namespace

// True for a network call whose open or open check could not find or reach the host, or whose
// projector command got no reply or failed to send or receive.
bool networkHint(bool networkCall, int functionId, int code) {
    if (!networkCall) return false;
    bool openFunction = functionId == kFnOpen || functionId == kFnCheckOpenStatus ||
                        functionId == kFnCheckOpenStatusDialog;
    if (openFunction && (code == PJ_ERR_HOST_NOT_FOUND || code == PJ_ERR_CONNECT_FAILED))
        return true;
    return isCommandFunction(functionId) &&
           (code == PJ_ERR_NO_REPLY || code == PJ_ERR_SEND || code == PJ_ERR_RECEIVE);
}

void showErrorBox(int functionId, int code) {
    ErrorBoxSettings& s = library().errorBox;
    if (!s.enabled || suppressed(code)) return;
    // A failed load turns boxes off, so later errors no longer try to load the library.
    if (!dialogLibrary().load()) {
        s.enabled = false;
        return;
    }
    dialogs::errorMessageBox(functionId, code, s.detail, s.caption,
                             networkHint(s.networkFlag, functionId, code) ? 1 : 0);
}

void resetBlockDisplay(int code) {
    // Only error results (negative codes) clear the block line, and only while boxes are on.
    if (!library().errorBox.enabled || code >= 0) return;
    if (!dialogs::indicatorAvailable()) return;
    dialogs::updateBlockIndic(kBlockDisplayReset);
}

int setErrorMessageDisplay(int mode, int detail, const char* caption) {
    ErrorBoxSettings& s = library().errorBox;
    int result = 0;
    if (mode == 1) {
        s.enabled = dialogLibrary().load();
        if (!s.enabled) result = -1;
    } else {
        s.enabled = false;
    }
    s.detail = detail;
    // Zeroing the whole caption first leaves it empty for a null caption and zero-fills whatever
    // strncpy does not write.
    std::memset(s.caption, 0, sizeof s.caption);
    if (caption != nullptr) std::strncpy(s.caption, caption, kMaxCaption);
    return result;
}

int setNoErrorMessage(int code, int mode) {
    ErrorBoxSettings& s = library().errorBox;
    auto begin = s.suppressed.begin();
    auto end = begin + s.suppressedCount;
    auto found = std::find(begin, end, code);
    if (mode == 0) {
        // A code already listed is not added twice, and once kMaxSuppressed codes are held a new
        // one is dropped; the result is 0 either way.
        if (found == end && s.suppressedCount < kMaxSuppressed)
            s.suppressed[size_t(s.suppressedCount++)] = code;
    } else if (found != end) {
        // Removing a code shifts the later ones down one place, keeping the list packed and in
        // order.
        std::copy(found + 1, end, found);
        --s.suppressedCount;
    }
    return 0;
}

}  // namespace lanterra::pjctl
