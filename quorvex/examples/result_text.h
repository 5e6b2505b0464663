/* The text a program prints beside a failing result of libquorvex.so: the
 * library's own (what its error box shows, in the language set), else what
 * the code's band means. The library has no text for a cancel or for the
 * projector's own error replies. */
#ifndef RESULT_TEXT_H
#define RESULT_TEXT_H

#include "quorvex.h"

enum {
    PJ_RESULT_CANCELLED = -99,
    PJ_RESULT_PROJECTOR_FIRST = -190, /* error replies of the projector */
    PJ_RESULT_PROJECTOR_LAST = -100,
    PJ_RESULT_BAD_DEVICE_LIST = -199,
    PJ_RESULT_NO_DIALOG_LIBRARY = -21
};

/* out: room for the text (512 bytes hold every one). Returns out. */
static const char* result_text(int function, int code, char* out, int size) {
    int found = PJGetErrorMessage(function, code, out, size);
    if (found >= 0 || size < 1) return out;
    const char* fallback = "";
    if (code == PJ_RESULT_CANCELLED)
        fallback = "Cancelled by the user.";
    else if (code >= PJ_RESULT_PROJECTOR_FIRST && code <= PJ_RESULT_PROJECTOR_LAST)
        fallback = "The projector refused the command.";
    else if (code == PJ_RESULT_BAD_DEVICE_LIST)
        fallback = "The transport's device list is invalid.";
    else if (found == PJ_RESULT_NO_DIALOG_LIBRARY)
        fallback = "(no message text: libnoticor.so is missing)";
    int i = 0;
    for (; fallback[i] != '\0' && i < size - 1; ++i) out[i] = fallback[i];
    out[i] = '\0';
    return out;
}

#endif /* RESULT_TEXT_H */
