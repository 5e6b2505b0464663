/*
 * Watches one projector reached through the control library by handing a QuorvexLink to watchLink,
 * which drives it through the WatchedLink methods: open when it is not open, read a state, close
 * after a failed read, then waitForNews. readState folds three library queries into one JSON
 * object, so two equal reads count as no change. number_ holds the open device number, and
 * kNotOpen means there is none.
 */
#include "pjctl/QuorvexWatch.h"

#include <array>
#include <optional>

#include "pjctl/Children.h"
#include "pjctl/Health.h"
#include "pjctl/WatchLoop.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl::tool {

namespace {

using Json = nlohmann::ordered_json;

// A projector that went away is looked for again with this wait per try.
constexpr int kReopenWaitMs = 3000;
// Preset into input before PJGetStatus; if it is still -1 afterwards, the state reports input as
// null.
constexpr int kNotReported = -1;
constexpr int kNotOpen = -1;

// What a change is measured on: power, input, mutes and the error status.
std::optional<Json> readState(int n, Failure& failure) {
    int power = 0, input = kNotReported, picture = 0, sound = 0, osd = 0;
    int r = PJGetStatus(n, &power, &input, &picture, &sound, &osd);
    if (r < 0) {
        failure = libraryFailure(PJ_FUNC_GET_STATUS, r);
        return std::nullopt;
    }
    int running = 0, cooling = 0, unused = 0;
    // Only cooling is used. Power 1 gives "on" whatever cooling says, and power 0 with a nonzero
    // cooling gives "cooling".
    r = PJGetRunningStatus(n, &running, &cooling, &unused, nullptr);
    if (r < 0) {
        failure = libraryFailure(PJ_FUNC_GET_RUNNING_STATUS, r);
        return std::nullopt;
    }
    std::array<uint8_t, PJ_ERROR_STATUS_SIZE> status{};
    r = PJGetErrorStatus(n, status.data());
    if (r < 0) {
        failure = libraryFailure(PJ_FUNC_GET_ERROR_STATUS, r);
        return std::nullopt;
    }
    Json errors = Json::array();
    // Fine items are left out, so a healthy projector has an empty errors array, and any item that
    // changes severity changes the state.
    for (const auto& item : readErrorStatus(status))
        if (item.severity != Severity::Fine)
            errors.push_back({{"item", item.name}, {"state", severityName(item.severity)}});
    // Input is reported as a decimal string, so terminal 3 gives "3".
    return Json{{"power", power == 1 ? "on"
                          : cooling  ? "cooling"
                                     : "standby"},
                {"input", input == kNotReported ? Json() : Json(std::to_string(input))},
                {"mute", {{"picture", picture != 0}, {"sound", sound != 0}, {"osd", osd != 0}}},
                {"errors", errors}};
}

// A projector of our own, asked at the interval.
class QuorvexLink : public WatchedLink {
  public:
    QuorvexLink(const DeviceAddress& device, int intervalMs)
        : device_(device), intervalMs_(intervalMs) {}
    bool isOpen() const override { return number_ != kNotOpen; }
    bool open(Failure& failure) override {
        // value_or turns an empty result from openDevice into kNotOpen, so isOpen then reports
        // false and failure carries the reason.
        number_ = openDevice(device_, kReopenWaitMs, failure).value_or(kNotOpen);
        return isOpen();
    }
    std::optional<Json> read(Failure& failure) override { return readState(number_, failure); }
    void close() override {
        // Resetting number_ lets close be called again without a second PJCommDevClose.
        if (number_ != kNotOpen) PJCommDevClose(number_);
        number_ = kNotOpen;
    }
    bool waitForNews() override { return waitForParentNews(intervalMs_); }

  private:
    DeviceAddress device_;
    int intervalMs_;
    int number_ = kNotOpen;
};

}  // namespace

int watchQuorvex(const DeviceAddress& device, const Request& request) {
    QuorvexLink link(device, request.intervalMs);
    return watchLink(link);
}

}  // namespace lanterra::pjctl::tool
