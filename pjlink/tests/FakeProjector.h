// A projector that breaks the rules on purpose: a TCP server on loopback that
// sends a scripted greeting and, for each line it receives, the next
// scripted reply bytes exactly as given (no CR added), from a thread of its
// own. The library's tests use it for the answers pjsim never gives.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lanterra::pjlink::testing {

struct Script {
    std::string greeting = "PJLINK 0\r";
    std::vector<std::string> replies;  // one per line received; none left: silence
    bool closeAfterGreeting = false;
};

class FakeProjector {
  public:
    explicit FakeProjector(Script script);
    ~FakeProjector();
    FakeProjector(const FakeProjector&) = delete;
    FakeProjector& operator=(const FakeProjector&) = delete;

    uint16_t port() const { return port_; }
    std::vector<std::string> received();  // the lines received, without CR

  private:
    void run();
    void serve(int fd);

    Script script_;
    int listenFd_ = -1, wakeFd_ = -1;
    uint16_t port_ = 0;
    size_t nextReply_ = 0;
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

}  // namespace lanterra::pjlink::testing
