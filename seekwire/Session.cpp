/*
 * Each session lives in a global table keyed by its block's address, and every exported call looks
 * it up there first. The window's hooks send reports to the caller's callback, full searches to
 * searchRunner_ and single addresses to addressRunner_. Both runners post into one mailbox, which
 * apply() drains on the view's thread (pump) or on the headless driver (waitWhileBusy), skipping
 * messages whose generation is no longer current. destroy() sets the atomic destroyed_ flag, wakes
 * the mailbox and then either ends the driver or drops the view and stops both runners.
 */
#include "seekwire/Session.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/ui/Ui.h"
#include "seekwire/BlockArena.h"
#include "seekwire/HeadlessRecord.h"

namespace lanterra::pjsearch {

namespace {

// The caller's record holds an int32 selection flag followed by the address text; this is the room
// left for the text.
constexpr size_t kLastAddressBytes = SW_LAST_PROJECTOR_BYTES - sizeof(int32_t);

std::mutex gSessionsMutex;
std::map<uintptr_t, std::shared_ptr<Session>>& sessions() {
    // The table is never deleted, so a lookup during static destruction still finds a live map.
    static auto* table = new std::map<uintptr_t, std::shared_ptr<Session>>;
    return *table;
}

BlockHeader& headerOf(uint8_t* block) {
    return *reinterpret_cast<BlockHeader*>(block);
}

}  // namespace

uintptr_t registerSession(std::shared_ptr<Session> session) {
    uintptr_t handle = session->handle();
    std::lock_guard lock(gSessionsMutex);
    // operator[] replaces any entry already kept under this handle.
    sessions()[handle] = std::move(session);
    return handle;
}

std::shared_ptr<Session> findSession(uintptr_t handle) {
    std::lock_guard lock(gSessionsMutex);
    auto it = sessions().find(handle);
    // The shared_ptr is copied while the lock is held, so the session stays alive for the caller
    // even if it is removed right after.
    return it == sessions().end() ? nullptr : it->second;
}

std::shared_ptr<Session> removeSession(uintptr_t handle) {
    std::lock_guard lock(gSessionsMutex);
    auto it = sessions().find(handle);
    if (it == sessions().end()) return nullptr;
    auto session = std::move(it->second);
    sessions().erase(it);
    return session;
}

Session::Session(int32_t kind, int32_t owner, uint32_t flags, std::vector<Subnet> subnets)
    : block_(takeBlock(SW_BLOCK_SIZE)),
      subnets_(std::move(subnets)),
      window_(SelectWindow::Hooks{[this](int code) { report(code); },
                                  [this](const std::vector<DirectTarget>& d) { startSearch(d); },
                                  [this](const std::string& text) { probeAddress(text); }},
              "") {
    // The header must fit in the block that takeBlock hands out.
    static_assert(sizeof(BlockHeader) <= SW_BLOCK_SIZE);
    BlockHeader& h = headerOf(block_);
    std::memcpy(h.magic, "SWCS", 4);
    h.size = SW_BLOCK_SIZE;
    h.state = kBlockCreated;
    h.kind = kind;
    h.owner = owner;
    h.flags = flags;
    h.subnets = int32_t(subnets_.size());
    h.lastSelected = 0;
}

// The driver may be the calling thread itself (a callback destroyed the
// handle); it is let go on its own then, as it cannot wait for itself.
void Session::endDriver() {
    // A thread cannot join itself (std::thread::join throws), so the driver thread ending its own
    // session detaches.
    if (driver_.get_id() == std::this_thread::get_id())
        driver_.detach();
    else
        driver_.join();
}

Session::~Session() {
    if (driver_.joinable()) endDriver();
    // The block is released only after the driver has ended.
    releaseBlock(block_, SW_BLOCK_SIZE);
}

void Session::setLastProjector(const uint8_t* lastProjector) {
    // Once start() has run, the block and the window's last projector no longer change.
    if (started_) return;
    BlockHeader& h = headerOf(block_);
    h.state = kBlockLastSet;
    std::memset(h.lastAddress, 0, sizeof h.lastAddress);
    if (lastProjector == nullptr) {
        h.lastSelected = 0;
        window_.setLastProjector("");
        return;
    }
    int32_t selected = 0;
    // memcpy reads the flag because the caller's bytes need not be aligned for int32_t.
    std::memcpy(&selected, lastProjector, sizeof selected);
    const char* text = reinterpret_cast<const char*>(lastProjector + sizeof selected);
    // strnlen stops at kLastAddressBytes, so text without a terminator is cut there.
    std::string address(text, strnlen(text, kLastAddressBytes));
    h.lastSelected = selected;
    std::memcpy(h.lastAddress, address.data(), address.size());
    window_.setLastProjector(address);
}

bool Session::start(SearchCallback callback, bool headless, const ViewFactory& makeView) {
    // A second start and a null callback are both refused.
    if (started_ || callback == nullptr) return false;
    callback_ = callback;
    started_ = true;
    headerOf(block_).state = kBlockStarted;
    if (headless) {
        // The driver holds its own shared_ptr, so the session outlives removeSession until
        // runHeadless returns.
        driver_ = std::thread([self = shared_from_this()] { self->runHeadless(); });
        return true;
    }
    // keep holds the session through open(), whose first report may reach a callback that destroys
    // the handle.
    auto keep = shared_from_this();
    window_.open();
    // Destroyed during that first report: no view is made, but the start itself succeeded.
    if (destroyed_) return true;
    view_ = makeView(*this);
    if (!view_) return false;
    view_->refresh();
    return true;
}

void Session::restart(int how) {
    if (destroyed_ || !view_) return;
    if (how == SW_RESTART_FRONT) view_->raise();
    view_->refresh();
}

void Session::destroy() {
    // exchange lets only the first call go on; later calls return at once.
    if (destroyed_.exchange(true)) return;
    // The wake releases a driver blocked in mailbox_.wait so it can see destroyed_.
    mailbox_.wake();
    if (driver_.joinable()) {
        // The driver stops its own searches on the way out.
        endDriver();
        return;
    }
    view_.reset();
    searchRunner_.stop();
    addressRunner_.stop();
}

void Session::report(int code) {
    if (destroyed_ || callback_ == nullptr) return;
    // Eight slots are used in turn: the ninth report, with nextResult_ 8, reuses slot 0, the first
    // report's result.
    auto& slot = results_[nextResult_++ % kKeptResults];
    if (!slot) slot = std::make_unique<SearchResult>();
    // The slot is filled before the callback, so it shows the window as of this report.
    window_.result(*slot);
    if (view_) view_->refresh();
    callback_(code, 0, slot.get());
}

SearchPlan Session::plan() const {
    SearchPlan plan;
    plan.broadcasts = broadcastTargets(searchSubnets(subnets_));
    plan.searchPort = searchPort();
    plan.controlPort = controlPort();
    // A longer listening window keeps the probes' time after it.
    const auto probing = plan.limit - plan.listen;
    plan.listen = searchTimeFromEnvironment("LANTERRA_SEEKWIRE_LISTEN_MS", plan.listen);
    plan.limit = searchTimeFromEnvironment("LANTERRA_SEEKWIRE_LIMIT_MS", plan.listen + probing);
    // No single probe may run longer than the whole search.
    plan.probeLimit = std::min(plan.probeLimit, plan.limit);
    return plan;
}

void Session::startSearch(const std::vector<DirectTarget>& direct) {
    SearchPlan p = plan();
    p.direct = direct;
    searchGeneration_ = searchRunner_.start(std::move(p));
}

void Session::probeAddress(const std::string& text) {
    SearchPlan p = plan();
    // Without broadcasts only the typed address is asked.
    p.broadcasts.clear();
    p.direct = {{text, SW_FOUND_TYPED}};
    // Address messages do not carry the text, so addressProbed gets it from here.
    addressText_ = text;
    addressGeneration_ = addressRunner_.start(std::move(p));
}

void Session::apply(std::vector<SearchMessage> messages) {
    // A message of a search since replaced by a newer one is dropped.
    for (SearchMessage& m : messages) {
        // A callback reached from the window may have destroyed the session; the rest of the batch
        // is not applied.
        if (destroyed_) return;
        if (m.origin == SearchMessage::Origin::Address) {
            if (m.generation != addressGeneration_) continue;
            if (m.kind == SearchMessage::Kind::Found) {
                addressFound_ = m.entry;
            } else {
                // The answer is taken and cleared before addressProbed, so the next probe starts
                // empty; a Finished with no Found gives nullopt, which the window reports as no
                // answer.
                auto found = std::move(addressFound_);
                addressFound_.reset();
                window_.addressProbed(addressText_, found);
            }
        } else {
            if (m.generation != searchGeneration_) continue;
            if (m.kind == SearchMessage::Kind::Found)
                window_.found(m.entry);
            else
                window_.searchFinished(m.outcome);
        }
    }
    if (view_ && !destroyed_) view_->refresh();
}

void Session::pump() {
    if (destroyed_) return;
    // keep holds the session while apply() calls into the window, whose callbacks may destroy the
    // handle.
    auto keep = shared_from_this();
    apply(mailbox_.take());
}

void Session::act(const std::function<void(SelectWindow&)>& f) {
    if (destroyed_) return;
    auto keep = shared_from_this();
    f(window_);
    if (view_ && !destroyed_) view_->refresh();
}

void Session::waitWhileBusy() {
    while (!destroyed_ && (window_.searching() || window_.probing())) apply(mailbox_.wait());
}

void Session::runHeadless() {
    window_.open();
    // The first scripted answer is read only after the first search and any probe have finished.
    waitWhileBusy();
    while (!destroyed_ && !window_.finished()) {
        bool defaulted = false;
        std::string line = ui::ui().takeAnswer(kDefaultAnswer, &defaulted);
        answer(line, defaulted);
        waitWhileBusy();
    }
    // The driver stops its own searches, because destroy() only ends the driver and returns.
    searchRunner_.stop();
    addressRunner_.stop();
}

void Session::answer(const std::string& text, bool defaulted) {
    ParsedAnswer parsed = parseAnswerLine(text);
    if (parsed.kind == AnswerKind::Unknown) {
        // A line naming no button of the window takes its default, as a
        // message box does.
        parsed = parseAnswerLine(kDefaultAnswer);
        defaulted = true;
    }
    // The event is recorded with the window as it is before the answer acts.
    ui::ui().record(selectionEvent(window_, defaulted ? kDefaultAnswer : text, defaulted));
    switch (parsed.kind) {
        case AnswerKind::Select:
            // Return: the row chosen (in advance, the last projector), else the first one.
            if (window_.selected() >= 0 && window_.canSelect())
                window_.pressSelect();
            else
                window_.selectFirst();
            break;
        case AnswerKind::SelectAddress:
            window_.selectAddress(parsed.address);
            break;
        case AnswerKind::Search:
            window_.pressSearch();
            break;
        case AnswerKind::Help:
            window_.pressHelp();
            break;
        case AnswerKind::Cancel:
            window_.pressCancel();
            break;
        case AnswerKind::Close:
            window_.close();
            break;
        case AnswerKind::Unknown:
            break;
    }
}

}  // namespace lanterra::pjsearch
