// The connection selection: Seekwire's search window started with the last
// projector, the user's choice taken from its callback on the user-interface
// thread, saved as the current device setting, and, when a slide show event
// asked for it, the waiting slide sent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "addin/SearchLibrary.h"

namespace lanterra::vistrel {

enum SelectMode : int16_t {
    kSelectNone = 0,
    kSelectFromSlideShow = 1,
    kSelectFromMenu = 2,
    // Started by "Run Slide Show": the show starts once the window is done.
    kSelectBeforeShow = 3,
    kSelectChosen = -1,
    kSelectEnded = -2,
};

struct ConnectSelectState {
    uintptr_t handle = 0;
    int16_t mode = kSelectNone;
    int16_t connectionSelected = 0;  // 1 once the user chose a projector
    std::vector<uint8_t> result = std::vector<uint8_t>(SW_RESULT_COPY_SIZE);
};
ConnectSelectState& connectSelect();

bool ConnectionSelected();
void ClearConnectionSelected();

void StartConnectSelect(int16_t mode);
// A slide of the running show waits for the choice: a window already open
// stays as it is, with what the user typed or picked in it and its search
// going on; otherwise one is opened.
void SelectForSlideShow();
// Releases the selection handle, if any.
void DestroyConnectSelect();
// The add-in goes away: the window, its timers and anything not yet handled.
void EndConnectSelect();

// One IPv4 address of a network adapter, dotted.
struct NetworkAddress {
    std::string adapter;
    std::string address;
    std::string mask;
};
// Where the adapter list comes from (GetAdaptersInfo); nullptr: the host's.
using AdapterSource = std::vector<NetworkAddress> (*)();
void SetAdapterSourceForTest(AdapterSource source);
// The list as Seekwire reads it: adapters chained through Next inside the
// returned block (empty when there are none).
std::vector<SeekwireAdapterInfo> BuildAdapterList(const std::vector<NetworkAddress>& addresses);

// What Seekwire calls, on any thread: keeps the report and arms the 1 ms
// timer; everything else happens on the user-interface thread.
void SearchCallback(int32_t code, int32_t value, void* data);
// One report, on the user-interface thread. data holds SW_RESULT_COPY_SIZE bytes
// (empty when the report came without a result).
void HandleSearchResult(int32_t code, int32_t value, const std::vector<uint8_t>& data);

// The first selectable entry of a search result, or entry 0 when none is
// selectable: its address (read within its field and never beyond size
// bytes) and its control port (0 when the result ends before it).
struct ChosenProjector {
    std::string address;
    int32_t port = 0;
};
ChosenProjector SelectedProjector(const uint8_t* result, size_t size);

}  // namespace lanterra::vistrel
