// The UI without windows: boxes are recorded and answered from the script,
// and the message loop is a loop over a steady clock.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/ui/UiCommon.h"

namespace lanterra::ui {
namespace {

using Clock = std::chrono::steady_clock;

class HeadlessUi final : public UiCommon {
  public:
    bool headless() const override { return true; }

    int messageBox(const MessageBox& box) override {
        std::vector<std::string> captions = buttonCaptions(box.buttons);
        std::string fallback = defaultCaption(box);
        bool defaulted = false;
        std::string scripted = takeAnswer(fallback, &defaulted);
        int scriptedId = answerFromCaption(scripted);
        auto match = std::find_if(captions.begin(), captions.end(), [&](const std::string& c) {
            return scriptedId != 0 && answerFromCaption(c) == scriptedId;
        });
        bool foreign = match == captions.end() && !defaulted;
        std::string answer = match != captions.end() ? *match : fallback;
        Event event = messageBoxEvent(box, answer, defaulted || foreign);
        // The script named a button this box does not have; keep what it said
        // so a mismatched script is easy to spot.
        if (foreign) event.extra.emplace_back("scripted", scripted);
        record(event);
        echoOnStandardError(box);
        return answerFromCaption(answer);
    }

    void setWaitCursor(bool) override {}

    void pumpMessages() override {
        windows_.serve();
        runDueTimers();
    }

    TimerId startTimer(int milliseconds, bool repeating, std::function<void()> onTick) override {
        TimerId id = nextTimerId_++;
        auto interval = std::chrono::milliseconds(std::max(milliseconds, 1));
        timers_[id] = Timer{Clock::now() + interval, interval, repeating, std::move(onTick)};
        return id;
    }

    void stopTimer(TimerId id) override { timers_.erase(id); }

    int runLoop() override {
        while (!quitRequested_) {
            pumpMessages();
            if (quitRequested_) break;
            waitForWork();
        }
        quitRequested_ = false;
        return quitCode_;
    }

    void quit(int code) override {
        quitRequested_ = true;
        quitCode_ = code;
    }

  private:
    // Command-line programs ask for this: their user reads the terminal.
    static void echoOnStandardError(const MessageBox& box) {
        const char* echo = std::getenv("LANTERRA_UI_ECHO");
        if (echo == nullptr || *echo == '\0') return;
        std::fprintf(stderr, "%s\n", terminalText(box.text).c_str());
    }

    struct Timer {
        Clock::time_point due;
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> onTick;
    };

    void runDueTimers() {
        Clock::time_point now = Clock::now();
        std::vector<TimerId> due;
        for (const auto& [id, timer] : timers_) {
            if (timer.due <= now) due.push_back(id);
        }
        for (TimerId id : due) {
            // A tick may stop this or any other timer, or start new ones.
            auto found = timers_.find(id);
            if (found == timers_.end()) continue;
            std::function<void()> onTick = found->second.onTick;
            if (found->second.repeating) {
                found->second.due += found->second.interval;
                // A loop that fell behind does not fire a burst of late ticks.
                if (found->second.due <= now) found->second.due = now + found->second.interval;
            } else {
                timers_.erase(found);
            }
            if (onTick) onTick();
        }
    }

    // Sleeps until the next timer is due or another process knocks.
    void waitForWork() {
        int timeout = -1;
        if (!timers_.empty()) {
            Clock::time_point next = Clock::time_point::max();
            for (const auto& [id, timer] : timers_) next = std::min(next, timer.due);
            auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }
        std::vector<pollfd> fds;
        for (int fd : windows_.descriptors()) fds.push_back(pollfd{fd, POLLIN, 0});
        if (fds.empty() && timeout < 0) timeout = 60'000;  // nothing can wake us but a quit
        ::poll(fds.data(), fds.size(), timeout);
    }

    std::map<TimerId, Timer> timers_;
    TimerId nextTimerId_ = 1;
    bool quitRequested_ = false;
    int quitCode_ = 0;
};

}  // namespace

std::shared_ptr<Ui> makeHeadlessUi() {
    return std::make_shared<HeadlessUi>();
}

}  // namespace lanterra::ui
