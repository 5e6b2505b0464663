// One physical link behind a connection number: a TCP socket or a serial
// line. The transport keeps the frame buffers; a link only opens, moves bytes
// and closes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lanterra::transport {

class Link {
  public:
    enum class State { Idle, Connecting, Open, Failed, Lost, Closed };

    virtual ~Link();

    // Starts opening (or reopening). waitMs > 0 waits that long for the link.
    // Returns 0 open, LQ_CONNECTING, or an LQ_ error code.
    virtual int connect(int waitMs) = 0;
    // 0 open, LQ_CONNECTING, or the code of the failure.
    virtual int openStatus() = 0;
    virtual void close() = 0;
    // Cuts a connection attempt short; the status becomes LQ_CONNECT_ABORTED.
    virtual void abortConnect() {}
    virtual bool hasModemLines() const { return false; }
    virtual int setLine(int code) = 0;

    // Non-blocking: bytes read, 0 nothing now, -1 the link is gone (state Lost).
    ssize_t readSome(uint8_t* buffer, size_t capacity);
    // Writes everything, waiting for room up to timeoutMs; false when the link
    // failed (state Lost) or stayed full.
    bool writeAll(const uint8_t* bytes, size_t length, int timeoutMs);

    int fd() const { return fd_; }
    // An epoll set holding the open descriptor, made on first need, or -1. A
    // waiter registered once is woken much more cheaply than poll's, which
    // sets up and tears down its wait on every call; a stop-and-wait sender
    // pays that on every block.
    int readWaitFd();
    State state() const { return state_; }
    bool isOpen() const { return state_ == State::Open; }
    int lastError() const { return lastError_; }

  protected:
    virtual ssize_t writeSome(const uint8_t* bytes, size_t length);
    void closeFd();
    void fail(int systemErrno, State state);

    int fd_ = -1;
    State state_ = State::Idle;
    int lastError_ = 0;
    int failureCode_ = 0;  // what openStatus reports once Failed
    // A socket read of 0 bytes is the peer's close; a raw tty answers 0 when
    // nothing is there (a hung-up line reports EIO instead).
    bool zeroReadIsClose_ = true;

  private:
    int epollFd_ = -1;
    bool watched_ = false;  // fd_ is in the epoll set
};

// errno -> the socket error numbers callers expect (10054 reset, 10061 refused).
int mapSystemError(int systemErrno);

std::unique_ptr<Link> makeTcpLink(std::string host, uint16_t port);
// Opens a serial device; bitRate must be one termios knows.
std::unique_ptr<Link> makeSerialLink(std::string devicePath, unsigned bitRate);
bool isSupportedBitRate(unsigned bitRate);

}  // namespace lanterra::transport
