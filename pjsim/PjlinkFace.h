// The simulator's PJLink face: the projector a Simulator holds also answers
// PJLink on TCP (greeting, optional password, one reply per command line),
// answers the class 2 search on UDP and pushes status notices (power, input,
// errors, and LKUP when asked) to a listener, from a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pjsim/PjlinkAnswers.h"
#include "pjsim/Simulator.h"

namespace lanterra::pjsim {

struct PjlinkSettings {
    int projectorClass = 1;
    std::string password;  // empty: no password asked
    // "" : derived from the TCP address and port the face listens on, so
    // that simulators on 127.0.0.x tell apart as projectors do.
    std::string mac;
    // Where notices go: the address of the last client that sent a command,
    // at this UDP port, unless notifyTo() names a listener.
    uint16_t notifyPort = 4352;
    // Like a projector, the face closes a connection idle for this long.
    int idleCloseMs = 30000;
    // The status questions are answered "not now" while the lamp warms up or
    // cools down.
    bool busyWhileLampChanges = false;
    // How long each reply takes, as a projector's own processor needs some
    // milliseconds to answer (0: at once).
    int replyDelayMs = 0;
};

class PjlinkFace {
  public:
    PjlinkFace(Simulator& simulator, PjlinkSettings settings);
    ~PjlinkFace();
    PjlinkFace(const PjlinkFace&) = delete;
    PjlinkFace& operator=(const PjlinkFace&) = delete;

    // Listens on TCP address:port (port 0 picks one); with udpPort >= 0 also
    // answers searches on UDP (0.0.0.0 hears broadcasts; 0 picks a port).
    // Returns the TCP port, -1 on failure.
    int start(const std::string& address, uint16_t port, int udpPort = -1,
              const std::string& udpAddress = "0.0.0.0");
    void stop();
    int udpPort() const { return udpPort_; }
    // The MAC address it answers the search with and sends in LKUP.
    std::string mac() const { return mac_; }

    // Sends notices to address:port from now on (a dotted IPv4 address).
    void notifyTo(const std::string& address, uint16_t port);
    // Sends "%2LKUP=<mac>" to the notice destination (class 2 only).
    void sendLinkUp();
    int searchesAnswered() const { return searches_; }
    int noticesSent() const { return notices_; }
    int connectionsAccepted() const { return accepted_; }
    int openConnections() const { return open_; }

  private:
    struct Client;
    void run();
    void accept();
    bool serve(Client& client);  // false: close it
    void answerSearch();
    void sendNotice(const std::string& line);
    void noticeChanges();
    std::string randomNumber();

    Simulator& simulator_;
    PjlinkSettings settings_;
    PjlinkAnswers answers_;
    std::mutex mutex_;           // the notice destination and the answers' own state
    uint32_t boundAddress_ = 0;  // answers and notices go out from it
    std::string mac_;
    uint32_t notifyAddress_ = 0;
    uint16_t notifyPort_ = 0;
    std::string lastPower_, lastInput_, lastErrors_;
    std::vector<std::unique_ptr<Client>> clients_;
    int listenFd_ = -1, udpFd_ = -1, wakeFd_ = -1;
    int udpPort_ = -1;
    uint32_t randomSeed_ = 0x2545F491;
    std::atomic<int> searches_{0}, notices_{0}, accepted_{0}, open_{0};
    std::thread thread_;
};

}  // namespace lanterra::pjsim
