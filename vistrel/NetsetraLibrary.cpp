/*
 * Keeps the Netsetra bindings in one BoundTable, a function-local static created on the first call
 * of any of the three functions, naming libnetsetra.so and the symbols of kNames. Netsetra reads
 * the table, ResetNetsetra points it at another file and SetNetsetraForTest gives it a table to
 * use instead.
 */
#include "vistrel/NetsetraLibrary.h"

#include <array>
#include <cstring>

namespace lanterra::vistrel {

namespace {

// In the order of the members of NetsetraApi.
constexpr std::array kNames = {
    "PJGetDeviceCount",
    "PJGetDeviceSetting",
    "PJGetDeviceSettingName",
    "PJSetDeviceSetting",
    "PJSetDeviceSettingAll",
    "PJSetDeviceSettingName",
    "PJGetGlimmoraFilerSettingNumber",
    "PJSetGlimmoraFilerSettingNumber",
};

BoundTable<NetsetraApi, kNames.size()>& binding() {
    static BoundTable<NetsetraApi, kNames.size()> table{"libnetsetra.so", kNames};
    return table;
}

}  // namespace

const NetsetraApi* Netsetra(int32_t* loadError) {
    return binding().get(loadError);
}

void ResetNetsetra(std::string fileName) {
    binding().reset(std::move(fileName));
}

void SetNetsetraForTest(const NetsetraApi* api) {
    binding().substitute(api);
}

}  // namespace lanterra::vistrel
