/*
 * Runs a projector search through libseekwire.so, loaded at run time, and turns its result block
 * into FoundProjector entries. runSearch loads the file, looks up five exports by name, creates a
 * search handle, hands over the last projector's address and starts the search with onSearch as
 * its callback. onSearch runs on the library's thread and records into a Progress reached through
 * g_progress. Meanwhile runSearch waits on its condition variable until an ending code arrives or
 * waitMs passes. After the handle is destroyed, the last block copied is parsed by
 * readSearchResult and reported as JSON and text lines.
 */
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
#include "pjsearch/include/seekwire.h"

namespace lanterra::pjctl::tool {

namespace {

// ConnectSelectCreate's arguments, as every caller passes them.
constexpr int32_t kCreateKind = 2068;
constexpr int32_t kCreateOwner = 0;
constexpr uint32_t kCreateFlags = 0x10000000;

using CreateFn = uintptr_t(int32_t, int32_t, uint32_t, const void*);
using SetLastFn = void(uintptr_t, const void*);
using StartFn = int32_t(uintptr_t, SearchCallback);
using RestartFn = void(uintptr_t, int32_t);
using DestroyFn = void(uintptr_t);

// memcpy reads a field at any offset without an aligned int32_t access; the value keeps the host's
// byte order.
int32_t read32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Stops at the first NUL or after room bytes, so a field that fills its whole width still yields a
// bounded string.
std::string text(const unsigned char* p, size_t room) {
    const char* s = reinterpret_cast<const char*>(p);
    return std::string(s, strnlen(s, room));
}

// What the callback left for the waiting thread. The search library calls
// back on a thread of its own without its window.
struct Progress {
    // mutex guards every field below; the callback writes them and runSearch reads them.
    std::mutex mutex;
    std::condition_variable changed;
    int32_t lastCode = 0;
    bool ended = false;
    bool haveList = false;
    std::vector<unsigned char> block;
};
// The callback gets no pointer from runSearch, so this global is how it reaches the Progress; null
// means no search is waiting.
std::atomic<Progress*> g_progress{nullptr};

void onSearch(int32_t code, int32_t value, void* data) {
    Progress* p = g_progress;
    // Calls with a nonzero value are ignored, as are calls that arrive while no Progress is set.
    if (p == nullptr || value != 0) return;
    std::lock_guard lock(p->mutex);
    p->lastCode = code;
    // The started code's data is not taken as a list; every later call with data replaces the
    // copy, so the last block received wins.
    if (data != nullptr && code != SW_CODE_SEARCH_STARTED) {
        // The block is the library's; only a copy outlives the call.
        const auto* bytes = static_cast<const unsigned char*>(data);
        p->block.assign(bytes, bytes + SW_RESULT_COPY_SIZE);
        p->haveList = true;
    }
    // Finished, selected, cancelled, closed and failed all end the wait; other codes only update
    // lastCode and possibly the block.
    if (code == SW_CODE_SEARCH_FINISHED || code == SW_CODE_SELECTED || code == SW_CODE_CANCELLED ||
        code == SW_CODE_CLOSED || code == SW_CODE_SEARCH_FAILED)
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

// Entries are read at fixed offsets and strides given by the seekwire.h constants.
std::vector<FoundProjector> readSearchResult(const unsigned char* block, size_t size) {
    std::vector<FoundProjector> found;
    // A null block, or one too short to reach the entries, gives an empty list.
    if (block == nullptr || size < SW_RESULT_ENTRIES_OFFSET) return found;
    // The stored count is clamped to 0...SW_MAX_PROJECTORS, so a negative count reads nothing.
    const int count = std::clamp(read32(block + SW_RESULT_COUNT_OFFSET), 0, SW_MAX_PROJECTORS);
    for (int i = 0; i < count; ++i) {
        const size_t at = SW_RESULT_ENTRIES_OFFSET + size_t(i) * SW_ENTRY_SIZE;
        // Stops at the first entry that would run past size; for example, a count of 5 with room
        // for 3 entries gives 3 projectors.
        if (at + SW_ENTRY_SIZE > size) break;
        const unsigned char* e = block + at;
        found.push_back({text(e + SW_ENTRY_NAME_OFFSET, SW_NAME_BYTES),
                         text(e + SW_ENTRY_ADDRESS_OFFSET, SW_ADDRESS_BYTES),
                         read32(e + SW_ENTRY_PORT_OFFSET), read32(e + SW_ENTRY_POWER_OFFSET),
                         read32(e + SW_ENTRY_SELECTABLE_OFFSET) != 0});
    }
    return found;
}

std::optional<Failure> runSearch(const std::string& lastAddress, int waitMs, Report& report) {
    // An empty LANTERRA_SEEKWIRE counts as unset.
    const char* file = std::getenv("LANTERRA_SEEKWIRE");
    if (file == nullptr || *file == '\0') file = kSeekwireFile;
    // RTLD_NOW resolves the library's symbols at load, so an unresolved dependency fails here with
    // dlerror's reason rather than later inside a call.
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
    // Any missing export fails with exit 202 before anything is created.
    for (auto& e : entries) {
        e.address = dlsym(library, e.name);
        if (e.address == nullptr)
            return searchFailure(kExitLibraryMissing,
                                 std::string(file) + " has no function " + e.name);
    }
    // These indices follow the order of the entries table above.
    auto* create = reinterpret_cast<CreateFn*>(entries[0].address);
    auto* setLast = reinterpret_cast<SetLastFn*>(entries[1].address);
    auto* start = reinterpret_cast<StartFn*>(entries[2].address);
    auto* destroy = reinterpret_cast<DestroyFn*>(entries[4].address);

    // The selection window's own texts when it cannot start.
    const uintptr_t handle = create(kCreateKind, kCreateOwner, kCreateFlags, nullptr);
    // A zero handle means creation failed.
    if (handle == 0) return searchFailure(kExitSearchFailed, "ConnectSelectCreate() Failed.!!");
    // It is zero-filled, so an address shorter than the field ends in NUL; a longer one is cut to
    // the field's size.
    LastProjectorInfo last{};
    std::memcpy(last.ucLanAddress, lastAddress.data(),
                std::min(lastAddress.size(), sizeof(LastProjectorInfo::ucLanAddress)));
    setLast(handle, &last);

    // progress lives on this stack frame, so g_progress must point to it before start, because
    // callbacks may come at once, and must be cleared before returning.
    Progress progress;
    g_progress = &progress;
    std::optional<Failure> failure;
    // A zero return from start means the search did not begin, and no wait happens then.
    if (start(handle, &onSearch) == 0) {
        failure = searchFailure(kExitSearchFailed, "ConnectSelectStart() is FALSE.");
    } else {
        std::unique_lock lock(progress.mutex);
        // The predicate guards against spurious wakeups; running out of time is not an error by
        // itself, because a list already received is still used.
        progress.changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                                  [&] { return progress.ended; });
    }
    // No callback arrives once destroy has returned.
    destroy(handle);
    g_progress = nullptr;
    if (failure) return failure;
    // Checked before haveList, so a failed send is reported as such even if a block came earlier.
    if (progress.lastCode == SW_CODE_SEARCH_FAILED)
        return searchFailure(kExitSearchFailed,
                             "No search datagram could be sent on any network adapter.");
    // Getting no block at all, whether by running out of time or by an end without data, fails
    // with exit 205.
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
    // An empty list is still a success, with an empty "projectors" array.
    if (found.empty()) report.line("No projector was found.");
    return std::nullopt;
}

}  // namespace lanterra::pjctl::tool
