#include "pjctl/PjLinkWatch.h"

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
// Notices are waited for in steps, so that a stop is seen soon.
constexpr int kNoticeStepMs = 50;
constexpr int kNotOpen = -1;
// The power a projector has when it answers "not now" to the power query.
constexpr const char* kBusy = "busy";

class PjLinkLink : public WatchedLink {
  public:
    PjLinkLink(PjLinkAddress address, int intervalMs)
        : address_(std::move(address)), intervalMs_(intervalMs) {}
    ~PjLinkLink() override {
        close();
        if (listener_ >= 0) PjLinkNoticeClose(listener_);
    }
    bool isOpen() const override { return session_ != kNotOpen; }
    bool open(Failure& failure) override {
        session_ = openPjLink(address_, kReopenWaitMs, failure).value_or(kNotOpen);
        // Only a class 2 projector pushes notices; a port another program
        // holds leaves the watch asking at the interval.
        if (isOpen() && listener_ < 0 && PjLinkGetClass(session_) >= 2)
            listener_ = PjLinkNoticeOpen(pjlinkNoticePort());
        return isOpen();
    }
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
        Json errors = r < 0 ? Json() : Json::array();
        if (r >= 0)
            for (const auto& item : readPjLinkErrors(parts))
                if (item.severity != Severity::Fine)
                    errors.push_back({{"item", item.name}, {"state", severityName(item.severity)}});
        return Json{{"power", busy ? kBusy : pjlinkPowerName(power)},
                    {"input", haveInput ? Json(code) : Json()},
                    {"mute", haveMute ? Json{{"picture", video != 0}, {"sound", audio != 0}}
                                      : Json{{"picture", nullptr}, {"sound", nullptr}}},
                    {"errors", errors}};
    }
    void close() override {
        if (session_ != kNotOpen) PjLinkClose(session_);
        session_ = kNotOpen;
    }
    bool waitForNews() override {
        if (listener_ < 0) {
            pauseUnlessStopped(intervalMs_);
            return false;
        }
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs_);
        while (!stopRequested() && std::chrono::steady_clock::now() < until) {
            PjLinkNotice notice{};
            if (PjLinkNoticeWait(listener_, kNoticeStepMs, &notice) == PJLINK_OK) return true;
        }
        return false;
    }

  private:
    PjLinkAddress address_;
    int intervalMs_;
    int session_ = kNotOpen;
    int listener_ = -1;
};

}  // namespace

int pjlinkNoticePort() {
    const char* port = std::getenv("LANTERRA_PJLINK_NOTICE_PORT");
    if (port != nullptr && *port != '\0') {
        const int value = std::atoi(port);
        if (value > 0 && value < 65536) return value;
    }
    return PJLINK_PORT;
}

int watchPjLink(const PjLinkAddress& address, const Request& request) {
    PjLinkLink link(address, request.intervalMs);
    return watchLink(link);
}

}  // namespace lanterra::pjctl::tool
