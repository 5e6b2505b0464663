/*
 * Binds the Seekwire entries by name through one function-local static table, built on the first
 * call of any function here. That table serves loading, unloading with a new file name, and test
 * substitution. kNames must follow the member order of SeekwireApi.
 */
#include "vistrel/SearchLibrary.h"

#include <array>
#include <cstring>

namespace lanterra::vistrel {

namespace {

// In the order of the members of SeekwireApi.
constexpr std::array kNames = {
    "ConnectSelectCreate",  "ConnectSelectSetLastPJ", "ConnectSelectStart",
    "ConnectSelectRestart", "ConnectSelectDestroy",
};

BoundTable<SeekwireApi, kNames.size()>& binding() {
    static BoundTable<SeekwireApi, kNames.size()> table{"libseekwire.so", kNames};
    return table;
}

}  // namespace

const SeekwireApi* Seekwire(int32_t* loadError) {
    return binding().get(loadError);
}

void ResetSeekwire(std::string fileName) {
    binding().reset(std::move(fileName));
}

void SetSeekwireForTest(const SeekwireApi* api) {
    binding().substitute(api);
}

}  // namespace lanterra::vistrel
