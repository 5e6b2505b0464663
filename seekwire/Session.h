// One connection selection behind a handle: the block the handle addresses,
// the window logic, the searches and the callback. With a window, everything
// but the searches runs on the window's thread; headless, a driver thread of
// the session's own plays the user from the scripted answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "seekwire/Adapters.h"
#include "seekwire/SearchRunner.h"
#include "seekwire/SelectWindow.h"
#include "seekwire/include/seekwire.h"

namespace lanterra::pjsearch {

class Session;

class SelectView {
  public:
    virtual ~SelectView() = default;
    virtual void refresh() = 0;  // the window's logic changed
    virtual void raise() = 0;
};
using ViewFactory = std::function<std::unique_ptr<SelectView>(Session&)>;

// What the handle's block holds (the rest of it is zero). Written only by
// the caller's calls, so a caller copying the block never races the
// library's threads.
struct BlockHeader {
    char magic[4];  // "SWCS"
    uint32_t size;  // SW_BLOCK_SIZE
    int32_t state;  // kBlock*
    int32_t kind, owner;
    uint32_t flags;
    int32_t subnets;  // subnets taken from the caller's adapter list
    int32_t lastSelected;
    char lastAddress[32];
};
enum BlockState : int32_t { kBlockCreated = 1, kBlockLastSet = 2, kBlockStarted = 3 };

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(int32_t kind, int32_t owner, uint32_t flags, std::vector<Subnet> subnets);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    uintptr_t handle() const { return reinterpret_cast<uintptr_t>(block_); }
    const BlockHeader& header() const { return *reinterpret_cast<const BlockHeader*>(block_); }

    // lastProjector: SW_LAST_PROJECTOR_BYTES of caller memory, or null.
    void setLastProjector(const uint8_t* lastProjector);
    // headless: the driver thread; otherwise makeView shows the window.
    bool start(SearchCallback callback, bool headless, const ViewFactory& makeView);
    void restart(int how);
    // Stops everything; no callback arrives after it returns. From the
    // callback itself (headless) the driver thread ends on its own.
    void destroy();

    // For the view, on the window's thread.
    void pump();  // takes what the searches found
    // Runs f on the window logic while the session is kept alive, so that a
    // callback destroying the handle from inside f is harmless.
    void act(const std::function<void(SelectWindow&)>& f);
    const SelectWindow& window() const { return window_; }
    bool destroyed() const { return destroyed_; }

  private:
    void report(int code);
    void startSearch(const std::vector<DirectTarget>& direct);
    void probeAddress(const std::string& text);
    void apply(std::vector<SearchMessage> messages);
    void runHeadless();
    void endDriver();  // joins the driver thread, or detaches it when it is the caller
    void waitWhileBusy();
    void answer(const std::string& text, bool defaulted);
    SearchPlan plan() const;

    uint8_t* block_;  // SW_BLOCK_SIZE bytes, at an address no other block ever gets
    std::vector<Subnet> subnets_;
    SearchCallback callback_ = nullptr;
    bool started_ = false;

    SelectWindow window_;
    Mailbox mailbox_;
    SearchRunner searchRunner_{mailbox_, SearchMessage::Origin::Search};
    SearchRunner addressRunner_{mailbox_, SearchMessage::Origin::Address};
    uint64_t searchGeneration_ = 0;
    uint64_t addressGeneration_ = 0;
    std::string addressText_;
    std::optional<ProjectorEntry> addressFound_;

    // Results handed to the callback stay valid until destroy() or until
    // this many later callbacks: a caller may read one after its callback
    // returned, from a timer of its own.
    static constexpr size_t kKeptResults = 8;
    std::unique_ptr<SearchResult> results_[kKeptResults];
    size_t nextResult_ = 0;

    std::unique_ptr<SelectView> view_;
    std::thread driver_;
    std::atomic<bool> destroyed_{false};
};

// The handle table: a handle is looked up before anything is touched, so 0,
// a handle destroyed already or any other number is refused safely.
uintptr_t registerSession(std::shared_ptr<Session> session);
std::shared_ptr<Session> findSession(uintptr_t handle);
std::shared_ptr<Session> removeSession(uintptr_t handle);

}  // namespace lanterra::pjsearch
