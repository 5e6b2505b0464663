/*
 * Binds Seekwire's five selection exports into SeekwireApi by position, in the same way as the
 * other libraries. A test substitute, when set, is returned ahead of the file with kLoadOk.
 * Otherwise each call binds on demand, fills the table on the call that first binds, and returns
 * nullptr with the load error until binding succeeds.
 */
#include "addin/SearchDll.h"

#include <array>
#include <cstring>

namespace vistrel {

namespace {

// In the order of the members of SeekwireApi.
constexpr const char* kNames[] = {
    "ConnectSelectCreate",  "ConnectSelectSetLastPJ", "ConnectSelectStart",
    "ConnectSelectRestart", "ConnectSelectDestroy",
};
constexpr size_t kEntries = std::size(kNames);
static_assert(sizeof(SeekwireApi) == kEntries * sizeof(void*), "one name per member");

struct Binding {
    BoundLibrary library{"libseekwire.so"};
    std::array<void*, kEntries> entries{};
    SeekwireApi api{};
    const SeekwireApi* substitute = nullptr;
};

Binding& binding() {
    static Binding b;
    return b;
}

}  // namespace

const SeekwireApi* Seekwire(int32_t* loadError) {
    auto& b = binding();
    if (b.substitute != nullptr) {
        if (loadError) *loadError = kLoadOk;
        return b.substitute;
    }
    const bool wasBound = b.library.bound();
    const int32_t error = b.library.bind(kNames, b.entries.data(), kEntries);
    if (loadError) *loadError = error;
    if (error != kLoadOk) return nullptr;
    // On later calls the library is already bound and the table filled earlier is returned
    // unchanged.
    if (!wasBound) std::memcpy(&b.api, b.entries.data(), sizeof b.api);
    return &b.api;
}

void ResetSeekwire(std::string fileName) {
    auto& b = binding();
    b.library.setFileName(std::move(fileName));
    // Emptied so a table from the old file is never handed out before the new one binds.
    b.entries.fill(nullptr);
    b.api = {};
}

void SetSeekwireForTest(const SeekwireApi* api) {
    binding().substitute = api;
}

}  // namespace vistrel
