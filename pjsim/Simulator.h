// A projector on the wire: serves one Projector over TCP listeners (any
// loopback address, port 0 = pick a free one) and pseudo-terminals, on a
// thread of its own. Tests set state and faults and read back what arrived.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pjsim/Projector.h"

namespace lanterra::pjsim {

class Simulator {
  public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Listens on address:port; returns the port in use, -1 on failure.
    int startTcp(const std::string& address = "127.0.0.1", uint16_t port = 0);
    // Opens a pseudo-terminal and returns the path of its slave side ("" on
    // failure). com / usb > 0 also link <ports>/com<com> and <ports>/usb<usb>
    // to it (the links are removed again by stop()).
    std::string startPty(int com = 0, int usb = 0);
    void stop();

    // While refusing, the listeners are closed, so connects are refused by
    // the system; afterwards they listen again on the same ports.
    void refuseConnections(bool refuse);

    // Runs f on the projector under the simulator's lock, with every block
    // answered so far stored.
    template <typename F>
    auto with(F&& f) {
        std::lock_guard lock(mutex_);
        projector_.settle();
        return f(projector_);
    }
    ProjectorState state();
    void setState(const ProjectorState& state);
    void addFault(const FaultRule& rule);
    void clearFaults();
    void dropAtViewerBlock(int block);
    std::vector<ViewerFile> viewerFiles();
    std::string onScreen();  // the file the viewer shows
    // Frees the files kept so far; a long run (or a benchmark) keeps its
    // memory steady with it.
    void forgetViewerFiles();
    std::optional<Logo> logo();
    std::vector<std::vector<uint8_t>> commands();
    int countCommands(int code);
    int acceptedConnections() const { return accepted_; }
    // Network connections open now (closed by the client or not yet noticed
    // as closed count until the simulator has seen the end).
    int openConnections();
    // Writes bytes to every client as they are, outside any reply (tests).
    void inject(const std::vector<uint8_t>& bytes);

    // Called after each command is answered (the program prints a log line).
    void onCommand(std::function<void(const std::vector<uint8_t>&, const Response&)> callback);

  private:
    struct Watched;
    struct Listener;
    struct Client;
    struct Pending;
    void run();
    void wake();
    bool openListener(Listener& listener);
    void closeListener(Listener& listener);
    void watch(int fd, Watched* source);
    void unwatch(int fd);

    std::mutex mutex_;
    Projector projector_;
    std::function<void(const std::vector<uint8_t>&, const Response&)> onCommand_;

    std::mutex ioMutex_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::vector<std::string> links_;
    std::vector<int> slaveFds_;
    std::vector<std::vector<uint8_t>> injected_;
    bool refusing_ = false;
    uint64_t generation_ = 0;  // counts stop(): what a wait saw may be gone

    int wakeFd_ = -1;
    int epollFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

}  // namespace lanterra::pjsim
