// Netsetra (libnetsetra.so) bound by name: the device setting store.
#pragma once

#include <cstdint>
#include <string>

#include "netsetra/include/netsetra.h"
#include "vistrel/BoundLibrary.h"

namespace lanterra::vistrel {

// One function pointer per symbol; the members follow the order of kNames in NetsetraLibrary.cpp,
// so a new member needs its name at the same place there.
struct NetsetraApi {
    int32_t (*PJGetDeviceCount)();
    int32_t (*PJGetDeviceSetting)(int32_t index, DeviceSetting* out);
    int32_t (*PJGetDeviceSettingName)(int32_t index, char* out);
    int32_t (*PJSetDeviceSetting)(int32_t index, const DeviceSetting* setting);
    int32_t (*PJSetDeviceSettingAll)(int32_t count, const DeviceSetting* records);
    int32_t (*PJSetDeviceSettingName)(int32_t index, const char* name);
    int32_t (*PJGetGlimmoraFilerSettingNumber)(int16_t* out);
    int32_t (*PJSetGlimmoraFilerSettingNumber)(int32_t number);
};

// loadDeviceRecord and the other callers treat a null result as no device store at all.
const NetsetraApi* Netsetra(int32_t* loadError = nullptr);
void ResetNetsetra(std::string fileName = "libnetsetra.so");
void SetNetsetraForTest(const NetsetraApi* api);

}  // namespace lanterra::vistrel
