/*
 * Binds the 24 named exports of libquorvex.so into QuorvexApi, keeping the library handle, the raw
 * entries, the typed table and an optional substitute in one function-local Binding. The first
 * successful bind copies the entries into the table; later calls return that table without
 * rebinding. The order of kNames must match QuorvexApi's members, since the copy maps them by
 * position. ResetQuorvex empties everything so the next call loads the new file, and
 * SetQuorvexForTest puts a substitute ahead of the file.
 */
#include "addin/QuorvexLibrary.h"

#include <array>
#include <cstring>

namespace vistrel {

namespace {

// In the order of the members of QuorvexApi.
constexpr const char* kNames[] = {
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
};
constexpr size_t kEntries = std::size(kNames);
static_assert(sizeof(QuorvexApi) == kEntries * sizeof(void*), "one name per member");

struct Binding {
    BoundLibrary library{"libquorvex.so"};
    std::array<void*, kEntries> entries{};
    QuorvexApi api{};
    const QuorvexApi* substitute = nullptr;
};

Binding& binding() {
    static Binding b;
    return b;
}

}  // namespace

const QuorvexApi* Quorvex(int32_t* loadError) {
    auto& b = binding();
    if (b.substitute != nullptr) {
        if (loadError) *loadError = kLoadOk;
        // A substitute bypasses the library entirely and always reports kLoadOk.
        return b.substitute;
    }
    // Read before binding, so only the call that does the loading copies the entries into the
    // table.
    const bool wasBound = b.library.bound();
    const int32_t error = b.library.bind(kNames, b.entries.data(), kEntries);
    if (loadError) *loadError = error;
    // On failure the caller gets nullptr, and the error if it asked for one; the table stays as it
    // was.
    if (error != kLoadOk) return nullptr;
    // Function and object pointers have one size here; the table is filled
    // member by member from the bound addresses.
    if (!wasBound) std::memcpy(&b.api, b.entries.data(), sizeof b.api);
    return &b.api;
}

// Unloads the current file and clears entries and table; the next Quorvex() call binds fileName
// afresh.
void ResetQuorvex(std::string fileName) {
    auto& b = binding();
    b.library.setFileName(std::move(fileName));
    b.entries.fill(nullptr);
    b.api = {};
}

void SetQuorvexForTest(const QuorvexApi* api) {
    // Passing nullptr returns Quorvex() to the bound library.
    binding().substitute = api;
}

}  // namespace vistrel
