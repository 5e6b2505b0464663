#include "pjctl/ProjectorSearch.h"

#include <arpa/inet.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "pjctl/ExitCodes.h"
#include "pjctl/NameText.h"
#include "pjctl/PjLinkCommands.h"
#include "pjctl/PjLinkSearch.h"
#include "pjctl/ProjectorLink.h"
#include "pjctl/ResultTable.h"
#include "pjlink/include/lanterra_pjlink.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/NoCase.h"
#include "quorvex/include/quorvex.h"
#include "seekwire/include/seekwire.h"

namespace lanterra::pjctl::tool {

namespace {

// How long the library listens and probes unless told otherwise, and the
// least time a search is given.
constexpr int kLibraryListenMs = 1500;
constexpr int kProbeTimeMs = 1300;
constexpr int kShortestLimitMs = 100;
// How long a search may take to report, and the time kept for that.
constexpr int kSearchWaitMs = 8000;
constexpr int kReportGraceMs = 1000;
// The PJLink search's times without --wait and --timeout.
constexpr int kPjLinkListenMs = kLibraryListenMs;
constexpr int kPjLinkAskMs = 1500;

// --subnet: the adapter list the library takes, one adapter per subnet.
class AdapterList {
  public:
    explicit AdapterList(const std::vector<std::string>& subnets) {
        adapters_.resize(subnets.size());
        for (size_t i = 0; i < subnets.size(); ++i) {
            SeekwireAdapterInfo& a = adapters_[i];
            const auto slash = subnets[i].find('/');
            const std::string address = subnets[i].substr(0, slash);
            const int bits = std::stoi(subnets[i].substr(slash + 1));
            const uint32_t mask = bits == 0 ? 0 : ~uint32_t(0) << (32 - bits);
            std::snprintf(a.IpAddressList.IpAddress, sizeof a.IpAddressList.IpAddress, "%s",
                          address.c_str());
            std::snprintf(a.IpAddressList.IpMask, sizeof a.IpAddressList.IpMask, "%u.%u.%u.%u",
                          mask >> 24, (mask >> 16) & 0xFF, (mask >> 8) & 0xFF, mask & 0xFF);
            if (i > 0) adapters_[i - 1].Next = &a;
        }
    }
    // 0 (the host's own adapters) without subnets.
    const void* head() const { return adapters_.empty() ? nullptr : &adapters_[0]; }

  private:
    std::vector<SeekwireAdapterInfo> adapters_;
};

// ConnectSelectCreate's arguments, as every caller passes them.
constexpr int32_t kCreateKind = 2068;
constexpr int32_t kCreateOwner = 0;
constexpr uint32_t kCreateFlags = 0x10000000;

using CreateFn = uintptr_t(int32_t, int32_t, uint32_t, const void*);
using SetLastFn = void(uintptr_t, const void*);
using StartFn = int32_t(uintptr_t, SearchCallback);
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

// What the search's callbacks told, for the thread that waits for its end.
// The search library calls back on a thread of its own without its window.
class SearchProgress {
  public:
    void take(int32_t code, const void* data) {
        std::lock_guard lock(mutex_);
        lastCode_ = code;
        if (data != nullptr && code != SW_CODE_SEARCH_STARTED) {
            // The block is the library's; only a copy outlives the call.
            const auto* bytes = static_cast<const unsigned char*>(data);
            block_.assign(bytes, bytes + SW_RESULT_COPY_SIZE);
            haveList_ = true;
        }
        if (code == SW_CODE_SEARCH_FINISHED || code == SW_CODE_SELECTED ||
            code == SW_CODE_CANCELLED || code == SW_CODE_CLOSED || code == SW_CODE_SEARCH_FAILED)
            ended_ = true;
        changed_.notify_all();
    }
    void waitForEnd(int ms) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return ended_; });
    }
    // Read once the search is destroyed, when no callback comes any more.
    int32_t lastCode() const { return lastCode_; }
    bool haveList() const { return haveList_; }
    const std::vector<unsigned char>& block() const { return block_; }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int32_t lastCode_ = 0;
    bool ended_ = false;
    bool haveList_ = false;
    std::vector<unsigned char> block_;
};

// The library's callback carries no context of the caller's, so the one
// search of the process is reached through this slot, bound while it runs.
std::atomic<SearchProgress*> g_listening{nullptr};

void onSearch(int32_t code, int32_t value, void* data) {
    SearchProgress* p = g_listening;
    if (p != nullptr && value == 0) p->take(code, data);
}

class ListeningProgress {
  public:
    explicit ListeningProgress(SearchProgress& progress) { g_listening = &progress; }
    ~ListeningProgress() { g_listening = nullptr; }
    ListeningProgress(const ListeningProgress&) = delete;
    ListeningProgress& operator=(const ListeningProgress&) = delete;
};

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

std::optional<uint32_t> addressValue(const std::string& dotted) {
    in_addr a{};
    if (::inet_pton(AF_INET, dotted.c_str(), &a) != 1) return std::nullopt;
    return ntohl(a.s_addr);
}

// What an answer is not chosen for, in the text list.
std::string flags(bool outsideSubnets, const std::string& conflictsWith) {
    std::string note;
    if (outsideSubnets) note += ", outside --subnet";
    if (!conflictsWith.empty())
        note += ", contradicts device setting " + nameForText(conflictsWith);
    return note;
}

}  // namespace

std::vector<StoredDevice> storedDevices() {
    Failure ignored;
    const auto all = allSettings(ignored);
    std::vector<StoredDevice> stored;
    if (!all) return stored;
    for (const auto& d : *all) {
        const bool pjlink = d.device.pjlink.has_value();
        if (!pjlink && d.device.kind != PJ_DEVICE_NETWORK) continue;
        const std::string& address = pjlink ? d.device.pjlink->host : d.device.address;
        // A host name is not what an answer carries; only addresses compare.
        if (!addressValue(address)) continue;
        stored.push_back({d.name, address, pjlink ? d.device.pjlink->password : "", pjlink});
    }
    return stored;
}

std::optional<std::string> conflictingSetting(const std::vector<StoredDevice>& stored,
                                              const std::string& name, const std::string& address) {
    for (const auto& s : stored) {
        const bool sameAddress = addressValue(s.address) == addressValue(address);
        const bool sameName = fs::equalsNoCase(s.name, name);
        if (sameAddress != sameName) return s.name;
    }
    return std::nullopt;
}

bool withinSubnets(const std::string& address, const std::vector<std::string>& subnets) {
    if (subnets.empty()) return true;
    const auto value = addressValue(address);
    if (!value) return false;
    return std::any_of(subnets.begin(), subnets.end(), [&](const std::string& subnet) {
        const auto slash = subnet.find('/');
        const auto base = addressValue(subnet.substr(0, slash));
        const int bits = slash == std::string::npos ? 32 : std::atoi(subnet.c_str() + slash + 1);
        const uint32_t mask = bits <= 0    ? 0
                              : bits >= 32 ? ~uint32_t(0)
                                           : ~uint32_t(0) << (32 - bits);
        return base && (*value & mask) == (*base & mask);
    });
}

bool addressBefore(const std::string& a, const std::string& b) {
    const auto x = addressValue(a), y = addressValue(b);
    if (x && y) return *x < *y;
    if (x || y) return x.has_value();  // addresses before anything else
    return a < b;
}

std::vector<FoundProjector> readSearchResult(const unsigned char* block, size_t size) {
    std::vector<FoundProjector> found;
    if (block == nullptr || size < SW_RESULT_ENTRIES_OFFSET) return found;
    const int count = std::clamp(read32(block + SW_RESULT_COUNT_OFFSET), 0, SW_MAX_PROJECTORS);
    for (int i = 0; i < count; ++i) {
        const size_t at = SW_RESULT_ENTRIES_OFFSET + size_t(i) * SW_ENTRY_SIZE;
        // The caller's copy of the block ends one byte short of the last
        // entry's spare bytes; the fields read lie before them.
        if (at + SW_ENTRY_CONFLICT_OFFSET + sizeof(int32_t) > size) break;
        const unsigned char* e = block + at;
        FoundProjector p;
        p.name = text(e + SW_ENTRY_NAME_OFFSET, SW_NAME_BYTES);
        p.address = text(e + SW_ENTRY_ADDRESS_OFFSET, SW_ADDRESS_BYTES);
        p.port = read32(e + SW_ENTRY_PORT_OFFSET);
        p.power = read32(e + SW_ENTRY_POWER_OFFSET);
        p.selectable = read32(e + SW_ENTRY_SELECTABLE_OFFSET) != 0;
        p.conflict = read32(e + SW_ENTRY_CONFLICT_OFFSET) != 0;
        found.push_back(p);
    }
    return found;
}

SearchRequest searchTimes(std::optional<int> listenMs, std::optional<int> timeoutMs) {
    SearchRequest r;
    r.listenMs = listenMs;
    if (listenMs) r.limitMs = *listenMs + kProbeTimeMs;
    r.waitMs = std::max(kSearchWaitMs, r.limitMs.value_or(0) + kReportGraceMs);
    if (!timeoutMs) return r;
    // Everything within --timeout, with a little left to report.
    const int limit = std::max(kShortestLimitMs, *timeoutMs - kReportGraceMs / 4);
    if (!r.limitMs || *r.limitMs > limit) {
        r.limitMs = limit;
        r.listenMs = std::min(listenMs.value_or(kLibraryListenMs), limit * 2 / 3);
    }
    r.waitMs = std::max(kShortestLimitMs, *timeoutMs - kShortestLimitMs);
    r.timeoutMs = timeoutMs;
    return r;
}

std::optional<Failure> findProjectors(const SearchRequest& request,
                                      std::vector<FoundProjector>& found,
                                      const std::function<void()>& whileSearching) {
    const char* file = std::getenv("LANTERRA_SEEKWIRE");
    if (file == nullptr || *file == '\0') file = kSeekwireFile;
    // Found as the control library finds its own: beside the program or in
    // the lib/ folder beside its bin/ first.
    const auto library = fs::fileSystem().loadLibrary(file);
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
        e.address = library->entry(e.name);
        if (e.address == nullptr)
            return searchFailure(kExitLibraryMissing,
                                 std::string(file) + " has no function " + e.name);
    }
    auto* create = reinterpret_cast<CreateFn*>(entries[0].address);
    auto* setLast = reinterpret_cast<SetLastFn*>(entries[1].address);
    auto* start = reinterpret_cast<StartFn*>(entries[2].address);
    auto* destroy = reinterpret_cast<DestroyFn*>(entries[4].address);

    // The search reads its times when it starts.
    if (request.listenMs)
        ::setenv("LANTERRA_SEEKWIRE_LISTEN_MS", std::to_string(*request.listenMs).c_str(), 1);
    if (request.limitMs)
        ::setenv("LANTERRA_SEEKWIRE_LIMIT_MS", std::to_string(*request.limitMs).c_str(), 1);
    AdapterList adapters(request.subnets);
    // The selection window's own texts when it cannot start.
    const uintptr_t handle = create(kCreateKind, kCreateOwner, kCreateFlags, adapters.head());
    if (handle == 0) return searchFailure(kExitSearchFailed, "ConnectSelectCreate() Failed.!!");
    LastProjectorInfo last{};
    std::memcpy(last.ucLanAddress, request.lastAddress.data(),
                std::min(request.lastAddress.size(), sizeof(LastProjectorInfo::ucLanAddress)));
    setLast(handle, &last);

    SearchProgress progress;
    std::optional<Failure> failure;
    {
        ListeningProgress listening(progress);
        if (start(handle, &onSearch) == 0) {
            failure = searchFailure(kExitSearchFailed, "ConnectSelectStart() is FALSE.");
        } else {
            if (whileSearching) whileSearching();
            progress.waitForEnd(request.waitMs);
        }
        // No callback arrives once destroy has returned.
        destroy(handle);
    }
    if (failure) return failure;
    if (progress.lastCode() == SW_CODE_SEARCH_FAILED)
        return searchFailure(kExitSearchFailed,
                             "No search datagram could be sent on any network adapter.");
    if (!progress.haveList() && request.timeoutMs) return timedOut(*request.timeoutMs);
    if (!progress.haveList())
        return searchFailure(kExitSearchFailed, "The search did not report its result in time.");

    found = readSearchResult(progress.block().data(), progress.block().size());
    // Anyone on the network can answer, for any address: only an answer
    // from where the admin asked, agreeing with what is stored, is chosen.
    const auto stored = storedDevices();
    for (auto& p : found) {
        p.outsideSubnets = !withinSubnets(p.address, request.subnets);
        p.conflictsWith = conflictingSetting(stored, p.name, p.address).value_or("");
        if (p.outsideSubnets || !p.conflictsWith.empty()) p.selectable = false;
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return addressBefore(a.address, b.address);
    });
    return std::nullopt;
}

namespace {

// The PJLink search listens as long as ours and asks each projector it found
// within what is left of the search's limit.
PjLinkSearchTimes pjlinkTimes(const SearchRequest& request) {
    PjLinkSearchTimes t{request.listenMs.value_or(kPjLinkListenMs), kPjLinkAskMs};
    if (request.limitMs) {
        t.listenMs = std::min(t.listenMs, *request.limitMs * 2 / 3);
        t.askMs = std::max(1, std::min(t.askMs, *request.limitMs - t.listenMs));
    }
    return t;
}

}  // namespace

std::optional<Failure> runSearch(const SearchRequest& request, const std::string& activeName,
                                 Report& report, std::vector<FoundProjector>& found) {
    // PJLink projectors are looked for while ours answer.
    limitPjLinkSearch(request.subnets);
    const auto stored = storedDevices();
    // The password digest goes only where the admin sent it: a stored PJLink
    // setting's address (its own password first) or a single address given
    // with --subnet; a device that merely answered the search gets none.
    const auto passwordFor = [&](const std::string& address) -> std::string {
        for (const auto& s : stored)
            if (s.pjlink && addressValue(s.address) == addressValue(address))
                return s.pjlinkPassword.empty() ? request.pjlinkPassword : s.pjlinkPassword;
        for (const auto& subnet : request.subnets)
            if (subnet.ends_with("/32") && withinSubnets(address, {subnet}))
                return request.pjlinkPassword;
        return "";
    };
    std::vector<PjLinkProjector> pjlinkFound;
    if (auto failure = findProjectors(
            request, found, [&] { pjlinkFound = searchPjLink(passwordFor, pjlinkTimes(request)); }))
        return failure;
    for (auto& p : pjlinkFound) {
        p.outsideSubnets = !withinSubnets(p.address, request.subnets);
        if (p.name) p.conflictsWith = conflictingSetting(stored, *p.name, p.address).value_or("");
    }
    std::stable_sort(pjlinkFound.begin(), pjlinkFound.end(), [](const auto& a, const auto& b) {
        return addressBefore(a.address, b.address);
    });
    // The library keeps at most SW_MAX_PROJECTORS; a full list may leave some out.
    const bool full = found.size() >= size_t(SW_MAX_PROJECTORS);
    const bool activeListed = request.lastAddress.empty() ||
                              std::any_of(found.begin(), found.end(), [&](const FoundProjector& p) {
                                  return p.address == request.lastAddress;
                              });
    if (!activeListed) {
        FoundProjector silent;
        silent.name = activeName;
        silent.address = request.lastAddress;
        silent.answered = false;
        found.insert(std::upper_bound(found.begin(), found.end(), silent,
                                      [](const auto& a, const auto& b) {
                                          return addressBefore(a.address, b.address);
                                      }),
                     silent);
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::vector<std::vector<std::string>> rows;
    for (const auto& p : found) {
        nlohmann::ordered_json entry;
        putName(entry, p.name);
        entry.update(nlohmann::ordered_json{
            {"address", p.address},
            {"port", p.answered ? nlohmann::ordered_json(p.port) : nlohmann::ordered_json()},
            {"power", powerName(p.power)},
            {"selectable", p.selectable},
            {"answered", p.answered},
            {"conflict", p.conflict || !p.conflictsWith.empty()}});
        entry["protocol"] = "quorvex";
        if (p.outsideSubnets) entry["outside_subnets"] = true;
        if (!p.conflictsWith.empty()) entry["conflicts_with"] = p.conflictsWith;
        list.push_back(entry);
        std::string note = p.selectable ? "selectable" : "not selectable";
        if (!p.answered) note = "active device setting, did not answer";
        if (p.conflict) note += ", answered under two names";
        note += flags(p.outsideSubnets, p.conflictsWith);
        rows.push_back({p.name.empty() ? "-" : nameForText(p.name),
                        p.answered ? p.address + ":" + std::to_string(p.port) : p.address,
                        powerName(p.power), note});
    }
    // A PJLink projector is listed, never selectable: it has no viewer.
    for (const auto& p : pjlinkFound) {
        nlohmann::ordered_json entry;
        putName(entry, p.name.value_or(""), p.name.has_value());
        const char* power = p.power >= 0 ? pjlinkPowerName(p.power) : "unknown";
        entry.update(nlohmann::ordered_json{
            {"address", p.address},
            {"port", PJLINK_PORT},
            {"power", p.power >= 0 ? nlohmann::ordered_json(power) : nlohmann::ordered_json()},
            {"selectable", false},
            {"answered", true},
            {"conflict", !p.conflictsWith.empty()},
            {"protocol", "pjlink"},
            {"class", p.projectorClass ? nlohmann::ordered_json(p.projectorClass)
                                       : nlohmann::ordered_json()},
            {"mac", p.mac}});
        if (!p.problem.empty()) entry["problem"] = p.problem;
        if (p.outsideSubnets) entry["outside_subnets"] = true;
        if (!p.conflictsWith.empty()) entry["conflicts_with"] = p.conflictsWith;
        list.push_back(entry);
        std::string note = "PJLink";
        if (p.projectorClass) note += " class " + std::to_string(p.projectorClass);
        if (!p.problem.empty()) note += ", " + p.problem;
        note += flags(p.outsideSubnets, p.conflictsWith);
        rows.push_back({p.name ? (p.name->empty() ? "-" : nameForText(*p.name)) : "?",
                        p.address + ":" + std::to_string(PJLINK_PORT), power, note});
    }
    if (!rows.empty()) {
        std::string text = alignColumns(rows);
        text.pop_back();  // the report ends each line itself
        report.line(text);
    }
    report.values()["projectors"] = list;
    report.values()["cut_at_limit"] = full;
    if (found.empty() && pjlinkFound.empty()) report.line("No projector was found.");
    if (full)
        report.line("The list may be incomplete: the search library keeps at most " +
                    std::to_string(SW_MAX_PROJECTORS) + " projectors.");
    return std::nullopt;
}

}  // namespace lanterra::pjctl::tool
