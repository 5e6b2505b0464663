// Seekwire (libseekwire.so), the projector search and connection selection
// window, bound by name like Quorvex: the five entries the add-in calls, and
// the layout of the blocks it reads and hands over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "addin/BoundLibrary.h"

namespace lanterra::vistrel {

using SeekwireCallback = void (*)(int32_t code, int32_t value, void* data);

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

// The network adapter list ConnectSelectCreate takes, in the layout of the
// system's adapter information list: a chain of adapters, each with a chain
// of address/mask texts.
struct AdapterAddress {
    AdapterAddress* Next;
    char IpAddress[16];
    char IpMask[16];
    uint32_t Context;
};
struct AdapterInfo {
    AdapterInfo* Next;
    uint32_t ComboIndex;
    char AdapterName[260];
    char Description[132];
    uint32_t AddressLength;
    uint8_t Address[8];
    uint32_t Index;
    uint32_t Type;
    uint32_t DhcpEnabled;
    AdapterAddress* CurrentIpAddress;
    AdapterAddress IpAddressList;
    AdapterAddress GatewayList;
    AdapterAddress DhcpServer;
    int32_t HaveWins;
    AdapterAddress PrimaryWinsServer;
    AdapterAddress SecondaryWinsServer;
    int64_t LeaseObtained;
    int64_t LeaseExpires;
};

// ConnectSelectCreate's arguments as the add-in passes them.
inline constexpr int32_t kSelectKind = 2068;
inline constexpr uint32_t kSelectFlags = 0x10000000;

// The block the handle addresses, copied into the add-in's mirror.
inline constexpr size_t kSelectBlockSize = 7392;

// SearchResult, the block the callback's data addresses.
inline constexpr size_t kResultCopySize = 13083;
inline constexpr size_t kResultCountOffset = 152;
inline constexpr size_t kResultEntriesOffset = 156;
inline constexpr size_t kEntrySize = 128;
inline constexpr size_t kEntryAddressOffset = 32;
inline constexpr size_t kEntrySelectableOffset = 104;
inline constexpr int32_t kMaxEntries = 101;
inline constexpr size_t kMaxAddressText = 512;

// LastProjectorInfo: a 32-bit flag and 30 address bytes.
inline constexpr size_t kLastProjectorAddressBytes = 30;
inline constexpr size_t kLastProjectorSize = 4 + kLastProjectorAddressBytes;

// Codes the callback brings.
enum SearchCode : int32_t {
    kSearchChosen = 2000,
    kSearchCancelled = 2001,
    kSearchClosed = 2002,
    kSearchHelp = 2003,
    kSearchOtherFirst = 2004,
    kSearchOtherLast = 2009,
};

// ConnectSelectRestart's argument.
enum RestartHow : int32_t {
    kRestartFront = 0,
    kRestartContinue = 1,
};

}  // namespace lanterra::vistrel
