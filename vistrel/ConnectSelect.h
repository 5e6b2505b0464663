// The connection selection: Seekwire's search window started with the last
// projector, the user's choice taken from its callback on the user-interface
// thread, saved as the current device setting, and, when a slide show event
// asked for it, the waiting slide sent.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "netsetra/include/netsetra.h"
#include "vistrel/SearchLibrary.h"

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

struct AddInState;

struct ConnectSelectState {
    uintptr_t handle = 0;
    int16_t mode = kSelectNone;
    int16_t connectionSelected = 0;  // 1 once the user chose a projector
    std::vector<uint8_t> result = std::vector<uint8_t>(SW_RESULT_COPY_SIZE);
};

// One report of Seekwire's callback.
struct SearchReport {
    int32_t code = 0;
    int32_t value = 0;
    std::vector<uint8_t> data;
};
// Reports wait here between Seekwire's thread and the user-interface thread.
// Each keeps its own copy of the result: the block Seekwire points at is
// its own and may change or go as soon as the callback returns, and a choice
// must not be lost to a report that follows it.
struct SearchInbox {
    std::mutex mutex;
    std::deque<SearchReport> reports;
};

bool ConnectionSelected(const ConnectSelectState& select);
void ClearConnectionSelected(ConnectSelectState& select);

void StartConnectSelect(AddInState& state, int16_t mode);
// A slide of the running show waits for the choice: a window already open
// stays as it is, with what the user typed or picked in it and its search
// going on; otherwise one is opened.
void SelectForSlideShow(AddInState& state);
// Releases the selection handle, if any.
void DestroyConnectSelect(ConnectSelectState& select);
// The add-in goes away: the window, its timers and anything not yet handled.
void EndConnectSelect(AddInState& state);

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

// What Seekwire calls, on any thread: keeps the report in the connected
// add-in's inbox and arms its 1 ms timer; everything else happens on the
// user-interface thread. Without a connected add-in the report is dropped.
void SearchCallback(int32_t code, int32_t value, void* data);
// One report, on the user-interface thread. data holds SW_RESULT_COPY_SIZE bytes
// (empty when the report came without a result).
void HandleSearchResult(AddInState& state, int32_t code, int32_t value,
                        const std::vector<uint8_t>& data);

// What the search window is told of the projector used last: where the
// device setting reaches it (its address, or its host name), with ":port"
// when the port is not the default one, so that the window finds it where it
// listens; the address field alone when that text does not fit.
std::string LastProjectorText(const DeviceSetting& device);

// The first selectable entry of a search result, or entry 0 when none is
// selectable: its address (read within its field and never beyond size
// bytes) and its control port (0 when the result ends before it).
struct ChosenProjector {
    std::string address;
    int32_t port = 0;
};
ChosenProjector SelectedProjector(const uint8_t* result, size_t size);

}  // namespace lanterra::vistrel
