/*
 * Binds the Quorvex entries by name through one BoundTable that lasts for the whole process.
 * Quorvex hands out the bound table. ResetQuorvex unloads it and names the file that the next
 * Quorvex call loads. SetQuorvexForTest puts a caller's table in its place. kNames must keep the
 * member order of QuorvexApi.
 */
#include "vistrel/QuorvexLibrary.h"

#include <array>
#include <cstring>

namespace lanterra::vistrel {

namespace {

// In the order of the members of QuorvexApi.
constexpr std::array kNames = {
    "PJCommDevOpen",
    "PJCommDevCheckOpenStatusDialog",
    "PJCommDevClose",
    "PJCommDevSetAckTimeout",
    "PJSetCommDevReSendCounter",
    "PJCommDevSetErrorMessageDisplay",
    "PJCommDevSetNoErrorMessage",
    "PJSetDllLanguage",
    "PJSetViewerControl",
    "PJGetStatus",
    "PJSetPcViewerFile",
    "PJGetPcViewerInformation",
    "PJSetPcViewerBlockSize",
    "PJCommDevOpenPcViewerDialog",
    "PJCommDevClosePcViewerDialog",
    "PJCommDevSetPcViewerDialogProcessMessage",
    "PJCommDevCheckPcViewerDialog",
    "PJCommDevSetPcViewerDialogMessage",
    "PJCaptureWindow",
    "PJSetImageQuality",
    "USBStart",
    "USBConnectPjGet",
    "USBConnectPjUpdate",
    "USBConnectPjChangeCheck",
    "PJCommDevSetShowMode",
    "PJCommDevCloseErrorNotice",
};

// The table is a function-local static, so it is built on the first call of any of the three
// functions below, and all of them then share that one instance.
BoundTable<QuorvexApi, kNames.size()>& binding() {
    static BoundTable<QuorvexApi, kNames.size()> table{"libquorvex.so", kNames};
    return table;
}

}  // namespace

const QuorvexApi* Quorvex(int32_t* loadError) {
    return binding().get(loadError);
}

void ResetQuorvex(std::string fileName) {
    binding().reset(std::move(fileName));
}

void SetQuorvexForTest(const QuorvexApi* api) {
    binding().substitute(api);
}

}  // namespace lanterra::vistrel
