/*
 * Keeps the one process-wide pointer to the connected add-in state behind a single mutex. All
 * three functions take that mutex, and WithConnectedState runs its callback while holding it, so a
 * release waits until any callback in progress is done. Claiming again with the state already held
 * succeeds.
 */
#include "vistrel/AddInState.h"

#include <mutex>

namespace lanterra::vistrel {

namespace {

std::mutex g_connectedMutex;
AddInState* g_connected = nullptr;

}  // namespace

bool ClaimConnectedState(AddInState& state) {
    std::lock_guard lock(g_connectedMutex);
    if (g_connected != nullptr && g_connected != &state) return false;
    g_connected = &state;
    return true;
}

void ReleaseConnectedState(const AddInState& state) {
    std::lock_guard lock(g_connectedMutex);
    if (g_connected == &state) g_connected = nullptr;
}

// use runs under the non-recursive mutex, so it must not call any of these three functions.
bool WithConnectedState(const std::function<void(AddInState&)>& use) {
    std::lock_guard lock(g_connectedMutex);
    if (g_connected == nullptr) return false;
    use(*g_connected);
    return true;
}

}  // namespace lanterra::vistrel
