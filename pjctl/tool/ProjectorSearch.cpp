#include "pjctl/tool/ProjectorSearch.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "pjctl/tool/ExitCodes.h"

// The layout below is the search library's own; where its header is in the
// tree, the two are held together.
#if __has_include("pjsearch/include/seekwire.h")
#include "pjsearch/include/seekwire.h"
#define PJCTL_HAVE_SEEKWIRE_HEADER 1
#endif

namespace lanterra::pjctl::tool {

namespace {

// What the callback is told.
enum SearchCode : int32_t {
    kChosen = 2000,
    kCancelled = 2001,
    kClosed = 2002,
    kHelp = 2003,
    kSearchStarted = 2004,
    kSearchFinished = 2005,
    kSearchFailed = 2009,
};

// ConnectSelectCreate's arguments, as every caller passes them.
constexpr int32_t kCreateKind = 2068;
constexpr int32_t kCreateOwner = 0;
constexpr uint32_t kCreateFlags = 0x10000000;

// The result block the callback's data argument addresses.
constexpr size_t kResultCopySize = 13083;
constexpr size_t kCountOffset = 152;
constexpr size_t kEntriesOffset = 156;
constexpr size_t kEntrySize = 128;
constexpr int kMaxEntries = 101;
constexpr size_t kNameOffset = 0, kNameBytes = 32;
constexpr size_t kAddressOffset = 32, kAddressBytes = 64;
constexpr size_t kPowerOffset = 96, kPortOffset = 100, kSelectableOffset = 104;

// The projector used last: a flag and 30 bytes of its address.
constexpr size_t kLastAddressBytes = 30;
struct LastProjector {
    int32_t selected = 0;
    char address[kLastAddressBytes] = {};
};

#ifdef PJCTL_HAVE_SEEKWIRE_HEADER
static_assert(kResultCopySize == SW_RESULT_COPY_SIZE && kCountOffset == SW_RESULT_COUNT_OFFSET &&
              kEntriesOffset == SW_RESULT_ENTRIES_OFFSET && kEntrySize == SW_ENTRY_SIZE &&
              kMaxEntries == SW_MAX_PROJECTORS);
static_assert(kNameOffset == SW_ENTRY_NAME_OFFSET && kNameBytes == SW_NAME_BYTES &&
              kAddressOffset == SW_ENTRY_ADDRESS_OFFSET && kAddressBytes == SW_ADDRESS_BYTES &&
              kPowerOffset == SW_ENTRY_POWER_OFFSET && kPortOffset == SW_ENTRY_PORT_OFFSET &&
              kSelectableOffset == SW_ENTRY_SELECTABLE_OFFSET);
static_assert(sizeof(LastProjector) == SW_LAST_PROJECTOR_BYTES);
static_assert(kChosen == SW_CODE_SELECTED && kSearchFinished == SW_CODE_SEARCH_FINISHED &&
              kSearchFailed == SW_CODE_SEARCH_FAILED);
#endif

using Callback = void (*)(int32_t code, int32_t value, void* data);
using CreateFn = uintptr_t(int32_t, int32_t, uint32_t, const void*);
using SetLastFn = void(uintptr_t, const void*);
using StartFn = int32_t(uintptr_t, Callback);
using RestartFn = void(uintptr_t, int32_t);
using DestroyFn = void(uintptr_t);

int32_t read32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string text(const unsigned char* p, size_t room) {
    const char* s = reinterpret_cast<const char*>(p);
    return std::string(s, strnlen(s, room));
}

// What the callback left for the waiting thread. The search library calls
// back on a thread of its own without its window.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    int32_t lastCode = 0;
    bool ended = false;
    bool haveList = false;
    std::vector<unsigned char> block;
};
std::atomic<Progress*> g_progress{nullptr};

void onSearch(int32_t code, int32_t value, void* data) {
    Progress* p = g_progress;
    if (p == nullptr || value != 0) return;
    std::lock_guard lock(p->mutex);
    p->lastCode = code;
    if (data != nullptr && code != kSearchStarted) {
        // The block is the library's; only a copy outlives the call.
        const auto* bytes = static_cast<const unsigned char*>(data);
        p->block.assign(bytes, bytes + kResultCopySize);
        p->haveList = true;
    }
    if (code == kSearchFinished || code == kChosen || code == kCancelled || code == kClosed ||
        code == kSearchFailed)
        p->ended = true;
    p->changed.notify_all();
}

const char* powerName(int power) {
    switch (power) {
        case 0:
            return "standby";
        case 1:
            return "on";
        case 2:
            return "cooling";
    }
    return "unknown";
}

Failure searchFailure(int exitStatus, const std::string& message) {
    return Failure{exitStatus, std::nullopt, message};
}

}  // namespace

std::vector<FoundProjector> readSearchResult(const unsigned char* block, size_t size) {
    std::vector<FoundProjector> found;
    if (block == nullptr || size < kEntriesOffset) return found;
    const int count = std::clamp(read32(block + kCountOffset), 0, kMaxEntries);
    for (int i = 0; i < count; ++i) {
        const size_t at = kEntriesOffset + size_t(i) * kEntrySize;
        if (at + kEntrySize > size) break;
        const unsigned char* e = block + at;
        found.push_back({text(e + kNameOffset, kNameBytes), text(e + kAddressOffset, kAddressBytes),
                         read32(e + kPortOffset), read32(e + kPowerOffset),
                         read32(e + kSelectableOffset) != 0});
    }
    return found;
}

std::optional<Failure> runSearch(const std::string& lastAddress, int waitMs, Report& report) {
    const char* file = std::getenv("LANTERRA_SEEKWIRE");
    if (file == nullptr || *file == '\0') file = kSeekwireFile;
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        return searchFailure(kExitLibraryMissing,
                             std::string("A required file cannot be found. (") + file + ")" +
                                 (why ? std::string(": ") + why : std::string()));
    }
    struct Entry {
        const char* name;
        void* address;
    } entries[] = {{"ConnectSelectCreate", nullptr},
                   {"ConnectSelectSetLastPJ", nullptr},
                   {"ConnectSelectStart", nullptr},
                   {"ConnectSelectRestart", nullptr},
                   {"ConnectSelectDestroy", nullptr}};
    for (auto& e : entries) {
        e.address = dlsym(library, e.name);
        if (e.address == nullptr)
            return searchFailure(kExitLibraryMissing,
                                 std::string(file) + " has no function " + e.name);
    }
    auto* create = reinterpret_cast<CreateFn*>(entries[0].address);
    auto* setLast = reinterpret_cast<SetLastFn*>(entries[1].address);
    auto* start = reinterpret_cast<StartFn*>(entries[2].address);
    auto* destroy = reinterpret_cast<DestroyFn*>(entries[4].address);

    // The selection window's own texts when it cannot start.
    const uintptr_t handle = create(kCreateKind, kCreateOwner, kCreateFlags, nullptr);
    if (handle == 0) return searchFailure(kExitSearchFailed, "ConnectSelectCreate() Failed.!!");
    LastProjector last;
    std::memcpy(last.address, lastAddress.data(), std::min(lastAddress.size(), kLastAddressBytes));
    setLast(handle, &last);

    Progress progress;
    g_progress = &progress;
    std::optional<Failure> failure;
    if (start(handle, &onSearch) == 0) {
        failure = searchFailure(kExitSearchFailed, "ConnectSelectStart() is FALSE.");
    } else {
        std::unique_lock lock(progress.mutex);
        progress.changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                                  [&] { return progress.ended; });
    }
    // No callback arrives once destroy has returned.
    destroy(handle);
    g_progress = nullptr;
    if (failure) return failure;
    if (progress.lastCode == kSearchFailed)
        return searchFailure(kExitSearchFailed,
                             "No search datagram could be sent on any network adapter.");
    if (!progress.haveList)
        return searchFailure(kExitSearchFailed, "The search did not report its result in time.");

    const auto found = readSearchResult(progress.block.data(), progress.block.size());
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& p : found) {
        list.push_back({{"name", p.name},
                        {"address", p.address},
                        {"port", p.port},
                        {"power", powerName(p.power)},
                        {"selectable", p.selectable}});
        report.line(p.name + "  " + p.address + ":" + std::to_string(p.port) + "  " +
                    powerName(p.power) + "  " + (p.selectable ? "selectable" : "not selectable"));
    }
    report.values()["projectors"] = list;
    if (found.empty()) report.line("No projector was found.");
    return std::nullopt;
}

}  // namespace lanterra::pjctl::tool
