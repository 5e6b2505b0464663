// Quorvex (libquorvex.so) bound by name: the entries the add-in calls.
#pragma once

#include <cstdint>
#include <string>

#include "vistrel/BoundLibrary.h"

namespace lanterra::vistrel {

struct QuorvexApi {
    int (*PJCommDevOpen)(int kind, const char* address, const char* parameter, int wait);
    int (*PJCommDevCheckOpenStatusDialog)(int number, int delayMs);
    int (*PJCommDevClose)(int number);
    int (*PJCommDevSetAckTimeout)(int milliseconds);
    int (*PJSetCommDevReSendCounter)(int count);
    int (*PJCommDevSetErrorMessageDisplay)(int mode, int detail, const char* caption);
    int (*PJCommDevSetNoErrorMessage)(int code, int mode);
    int (*PJSetDllLanguage)(int language);
    int (*PJSetViewerControl)(int number, int control);
    int (*PJGetStatus)(int number, int* out1, int* out2, int* out3, int* out4, int* out5);
    int (*PJSetPcViewerFile)(int number, const char* path, int mode, int show, int rotation,
                             int images);
    int (*PJGetPcViewerInformation)(int number, int* out1, int* out2, int* out3, int* out4);
    int (*PJSetPcViewerBlockSize)(int size);
    int (*PJCommDevOpenPcViewerDialog)(const char* path);
    int (*PJCommDevClosePcViewerDialog)();
    int (*PJCommDevSetPcViewerDialogProcessMessage)(int type);
    int (*PJCommDevCheckPcViewerDialog)(int* out);
    int (*PJCommDevSetPcViewerDialogMessage)(const char* text, int mode);
    int (*PJCaptureWindow)(uint32_t window, const char* path, int width, int height, int mode);
    int (*PJSetImageQuality)(int quality);
    int (*USBStart)(intptr_t a);
    int (*USBConnectPjGet)(intptr_t a);
    int (*USBConnectPjUpdate)(intptr_t a);
    int (*USBConnectPjChangeCheck)(intptr_t a);
    // A test's table may leave these two empty.
    int (*PJCommDevSetShowMode)(int running);
    int (*PJCommDevCloseErrorNotice)();
};

// The bound table, loading the library on first need; nullptr when the file
// or one of the entries is missing, with the LoadError in *loadError.
const QuorvexApi* Quorvex(int32_t* loadError = nullptr);
// Unloads; the next Quorvex() loads fileName (tests point it elsewhere).
void ResetQuorvex(std::string fileName = "libquorvex.so");
// Replaces the table (tests: a recording double); nullptr goes back to the file.
void SetQuorvexForTest(const QuorvexApi* api);

}  // namespace lanterra::vistrel
