// The simulator's answer to the projector search: a UDP socket that answers
// every search query with the projector's name, power state and control
// port, from a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "pjsim/Simulator.h"

namespace lanterra::pjsim {

class SearchResponder {
  public:
    explicit SearchResponder(Simulator& simulator) : simulator_(simulator) {}
    ~SearchResponder() { stop(); }
    SearchResponder(const SearchResponder&) = delete;
    SearchResponder& operator=(const SearchResponder&) = delete;

    // Listens on address:port (0.0.0.0 hears broadcasts; port 0 picks a free
    // one) and advertises controlPort. Answers go out from answerFrom (the
    // address the projector is reached at, so that several simulators on
    // 127.0.0.x are told apart); "" answers from the listening socket.
    // Returns the UDP port, -1 on failure.
    int start(const std::string& address, uint16_t port, uint16_t controlPort,
              const std::string& answerFrom = "");
    void stop();
    int answered() const { return answered_; }

  private:
    void run();

    Simulator& simulator_;
    uint16_t controlPort_ = 0;
    int fd_ = -1;
    int answerFd_ = -1;  // bound to the answering address, or -1
    int wakeFd_ = -1;
    std::atomic<int> answered_{0};
    std::thread thread_;
};

}  // namespace lanterra::pjsim
