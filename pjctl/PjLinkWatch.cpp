/*
 * Watches a PJLink projector through a WatchedLink that watchLink drives, and relays the
 * projector's pushed notices in the parent. PjLinkLink opens a session with a fixed reopen wait.
 * Its read asks power, input, mute and error status and builds one JSON state from them, close
 * ends the session, and waitForNews waits the interval through waitForParentNews. NoticeRelay
 * holds one notice listener for all watches. open looks up each watched host's address once, and
 * ready drains the notices already queued and maps each sender address back to the indexes of the
 * watches that use it.
 */
#include "pjctl/PjLinkWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "pjctl/Children.h"
#include "pjctl/Health.h"
#include "pjctl/WatchLoop.h"
#include "pjlink/include/lanterra_pjlink.h"

namespace lanterra::pjctl::tool {

namespace {

using Json = nlohmann::ordered_json;

// A projector that went away is looked for again with this wait per try.
constexpr int kReopenWaitMs = 3000;
// How long the relay waits for a watched host name to be looked up.
constexpr int kLookupWaitMs = 2000;
// session_ holds this whenever no session is open; isOpen and close both test it, so a second
// close does nothing.
constexpr int kNotOpen = -1;
// The power a projector has when it answers "not now" to the power query.
constexpr const char* kBusy = "busy";

class PjLinkLink : public WatchedLink {
  public:
    // The address is kept so that every reopen after a lost projector uses the same host, port and
    // password.
    PjLinkLink(PjLinkAddress address, int intervalMs)
        : address_(std::move(address)), intervalMs_(intervalMs) {}
    // A session still open when the watch ends is closed here.
    ~PjLinkLink() override { close(); }
    bool isOpen() const override { return session_ != kNotOpen; }
    bool open(Failure& failure) override {
        // A failed open leaves session_ at kNotOpen through value_or, so the return of isOpen is
        // the outcome; openPjLink has filled failure by then.
        session_ = openPjLink(address_, kReopenWaitMs, failure).value_or(kNotOpen);
        return isOpen();
    }
    // Only the power and error queries can end a read with a failure. A failed input or mute query
    // just makes that field null, so one unanswered question does not lose the whole state.
    std::optional<Json> read(Failure& failure) override {
        // "Not now" (ERR3), which some projectors answer to every question
        // while warming up or cooling down, is an answer: the projector is
        // there and busy.
        int power = 0;
        int r = PjLinkGetPower(session_, &power);
        if (r < 0 && r != PJLINK_ERR_UNAVAILABLE_TIME) {
            failure = pjlinkFailure(r);
            return std::nullopt;
        }
        const bool busy = r == PJLINK_ERR_UNAVAILABLE_TIME;
        char code[PJLINK_TEXT_SIZE] = "";
        const bool haveInput = PjLinkGetInput(session_, code, sizeof code) >= 0;
        int video = 0, audio = 0;
        const bool haveMute = PjLinkGetMute(session_, &video, &audio) >= 0;
        int parts[PJLINK_PARTS] = {};
        r = PjLinkGetErrors(session_, parts);
        if (r < 0 && r != PJLINK_ERR_UNAVAILABLE_TIME) {
            failure = pjlinkFailure(r);
            return std::nullopt;
        }
        // errors is null when the projector answered ERR3 to the error query, else an array of the
        // items that are not Fine. A projector with nothing wrong gives [], not null.
        Json errors = r < 0 ? Json() : Json::array();
        if (r >= 0)
            for (const auto& item : readPjLinkErrors(parts))
                if (item.severity != Severity::Fine)
                    errors.push_back({{"item", item.name}, {"state", severityName(item.severity)}});
        // The mute object always has both keys, with nulls when the mute query failed, so a reader
        // never has to test for a key.
        return Json{{"power", busy ? kBusy : pjlinkPowerName(power)},
                    {"input", haveInput ? Json(code) : Json()},
                    {"mute", haveMute ? Json{{"picture", video != 0}, {"sound", audio != 0}}
                                      : Json{{"picture", nullptr}, {"sound", nullptr}}},
                    {"errors", errors}};
    }
    // session_ is reset even after PjLinkClose, so isOpen reports false and the next open starts
    // fresh.
    void close() override {
        if (session_ != kNotOpen) PjLinkClose(session_);
        session_ = kNotOpen;
    }
    bool waitForNews() override { return waitForParentNews(intervalMs_); }

  private:
    PjLinkAddress address_;
    int intervalMs_;
    int session_ = kNotOpen;
};

}  // namespace

// An unset, empty or out-of-range value falls back to PJLink's port. For example "0" or "70000"
// gives PJLINK_PORT, and "4353" gives 4353.
int pjlinkNoticePort() {
    const char* port = std::getenv("LANTERRA_PJLINK_NOTICE_PORT");
    if (port != nullptr && *port != '\0') {
        const int value = std::atoi(port);
        if (value > 0 && value < 65536) return value;
    }
    return PJLINK_PORT;
}

NoticeRelay::~NoticeRelay() {
    if (listener_ >= 0) PjLinkNoticeClose(listener_);
}

// No listener is opened when every host is "", and that includes an empty list, because all_of on
// an empty range is true. A host that is "" or cannot be looked up within kLookupWaitMs keeps ""
// in addresses_, so no notice ever matches it.
int NoticeRelay::open() {
    if (std::all_of(hosts_.begin(), hosts_.end(), [](const auto& h) { return h.empty(); }))
        return -1;
    listener_ = PjLinkNoticeOpen(pjlinkNoticePort());
    if (listener_ < 0) return -1;
    addresses_.assign(hosts_.size(), "");
    for (size_t i = 0; i < hosts_.size(); ++i) {
        char address[PJLINK_ADDRESS_SIZE] = "";
        if (!hosts_[i].empty() &&
            PjLinkNoticeExpect(hosts_[i].c_str(), kLookupWaitMs, address, sizeof address) >= 0)
            addresses_[i] = address;
    }
    return PjLinkNoticeDescriptor(listener_);
}

// The wait is 0 ms, so the loop only drains notices already queued. Watches that share an address
// are all told, and an index can appear more than once when several notices from one address
// arrived.
std::vector<size_t> NoticeRelay::ready() {
    std::vector<size_t> told;
    PjLinkNotice notice{};
    while (listener_ >= 0 && PjLinkNoticeWait(listener_, 0, &notice) == PJLINK_OK) {
        for (size_t i = 0; i < addresses_.size(); ++i)
            if (!addresses_[i].empty() && addresses_[i] == notice.address) told.push_back(i);
    }
    return told;
}

// The link lives on this stack frame, so its destructor closes the session when watchLink returns.
int watchPjLink(const PjLinkAddress& address, const Request& request) {
    PjLinkLink link(address, request.intervalMs);
    return watchLink(link);
}

}  // namespace lanterra::pjctl::tool
