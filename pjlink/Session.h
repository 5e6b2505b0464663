// One projector over TCP: connects, reads the greeting, sends the password
// digest with the first command of each connection, and exchanges one
// command line for one reply line, all within the session's time limit. A
// connection the projector closed while idle is made again once per command.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "pjlink/Wire.h"

namespace lanterra::pjlink {

class Session {
  public:
    Session(uint32_t address, uint16_t port, std::string password, int timeoutMs);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects, authenticates and asks the class, all before deadline. A
    // PJLINK_ code.
    using Deadline = std::chrono::steady_clock::time_point;
    int open(Deadline deadline);
    void close();
    void setTimeout(int timeoutMs) { timeoutMs_ = timeoutMs; }
    int projectorClass() const { return class_; }
    uint32_t address() const { return address_; }

    // Sends "%<classDigit><command> <parameter>" and reads its reply. The
    // result is PJLINK_OK with reply.kind Value or Ok, or a PJLINK_ERR_ code:
    // the projector's ERR1..ERR4, a refused password, or what went wrong on
    // the way. After a fault of the stream the connection is closed, so the
    // next command starts clean.
    int exchange(char classDigit, std::string_view command, std::string_view parameter,
                 Reply& reply);

  private:
    int exchangeUntil(Deadline deadline, char classDigit, std::string_view command,
                      std::string_view parameter, Reply& reply);
    int connect(Deadline deadline);
    int sendAll(const std::string& bytes, Deadline deadline);
    int readLine(std::string& line, Deadline deadline);
    void drain();

    uint32_t address_;
    uint16_t port_;
    std::string password_;
    int timeoutMs_;
    int fd_ = -1;
    LineBuffer buffer_;
    Greeting greeting_;
    bool digestPending_ = false;
    int class_ = 1;
};

// The IPv4 address of host (dotted, or a name looked up within timeoutMs),
// host byte order. A PJLINK_ code.
int resolveHost(const char* host, uint32_t& address, Session::Deadline deadline);

}  // namespace lanterra::pjlink
