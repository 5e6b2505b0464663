// Seekwire (libseekwire.so), the projector search and connection selection
// window, bound by name like Quorvex: the five entries the add-in calls. The
// layout of the blocks it reads and hands over is the library's own header's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "seekwire/include/seekwire.h"
#include "vistrel/BoundLibrary.h"

namespace lanterra::vistrel {

using SeekwireCallback = ::SearchCallback;

struct SeekwireApi {
    uintptr_t (*ConnectSelectCreate)(int32_t kind, int32_t owner, uint32_t flags,
                                     const void* adapterList);
    void (*ConnectSelectSetLastPJ)(uintptr_t handle, const void* lastProjector);
    int32_t (*ConnectSelectStart)(uintptr_t handle, SeekwireCallback callback);
    void (*ConnectSelectRestart)(uintptr_t handle, int32_t how);
    void (*ConnectSelectDestroy)(uintptr_t handle);
};

// The bound table, loading the library on first need; nullptr when the file
// or an entry is missing, with the LoadError in *loadError.
const SeekwireApi* Seekwire(int32_t* loadError = nullptr);
// Unloads; the next Seekwire() loads fileName.
void ResetSeekwire(std::string fileName = "libseekwire.so");
// Replaces the table (tests: a fake search); nullptr goes back to the file.
void SetSeekwireForTest(const SeekwireApi* api);

// ConnectSelectCreate's arguments as the add-in passes them.
inline constexpr int32_t kSelectKind = 2068;
inline constexpr uint32_t kSelectFlags = 0x10000000;

// Codes the callback brings, by what the add-in does with them.
enum SearchCode : int32_t {
    kSearchChosen = SW_CODE_SELECTED,
    kSearchCancelled = SW_CODE_CANCELLED,
    kSearchClosed = SW_CODE_CLOSED,
    kSearchHelp = SW_CODE_HELP,
    // The window goes on after these.
    kSearchOtherFirst = SW_CODE_SEARCH_STARTED,
    kSearchOtherLast = SW_CODE_LAST,
};

}  // namespace lanterra::vistrel
