/*
 * Binds the eight named exports of libnetsetra.so into NetsetraApi through one function-local
 * Binding. Netsetra() returns a test substitute when one is set; otherwise it binds on demand and
 * copies the resolved pointers into the table once, on the call that loads the library. kNames
 * must follow the order of NetsetraApi's members, and the static_assert checks only their count.
 * ResetNetsetra switches the file and empties the table.
 */
#include "addin/NetsetraLibrary.h"

#include <array>
#include <cstring>

namespace vistrel {

namespace {

// In the order of the members of NetsetraApi.
constexpr const char* kNames[] = {
    "PJGetDeviceCount",
    "PJGetDeviceSetting",
    "PJGetDeviceSettingName",
    "PJSetDeviceSetting",
    "PJSetDeviceSettingAll",
    "PJSetDeviceSettingName",
    "PJGetGlimmoraFilerSettingNumber",
    "PJSetGlimmoraFilerSettingNumber",
};
constexpr size_t kEntries = std::size(kNames);
static_assert(sizeof(NetsetraApi) == kEntries * sizeof(void*), "one name per member");

struct Binding {
    BoundLibrary library{"libnetsetra.so"};
    std::array<void*, kEntries> entries{};
    NetsetraApi api{};
    const NetsetraApi* substitute = nullptr;
};

Binding& binding() {
    static Binding b;
    return b;
}

}  // namespace

const NetsetraApi* Netsetra(int32_t* loadError) {
    auto& b = binding();
    if (b.substitute != nullptr) {
        if (loadError) *loadError = kLoadOk;
        return b.substitute;
    }
    const bool wasBound = b.library.bound();
    // Until a bind succeeds, each call tries the file again and gives nullptr with the error.
    const int32_t error = b.library.bind(kNames, b.entries.data(), kEntries);
    if (loadError) *loadError = error;
    if (error != kLoadOk) return nullptr;
    // Function and object pointers have one size here; the table is filled
    // member by member from the bound addresses.
    if (!wasBound) std::memcpy(&b.api, b.entries.data(), sizeof b.api);
    return &b.api;
}

void ResetNetsetra(std::string fileName) {
    auto& b = binding();
    b.library.setFileName(std::move(fileName));
    // Entries and table are emptied so nothing from the old file can be returned.
    b.entries.fill(nullptr);
    b.api = {};
}

void SetNetsetraForTest(const NetsetraApi* api) {
    binding().substitute = api;
}

}  // namespace vistrel
