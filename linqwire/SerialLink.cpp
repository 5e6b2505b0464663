// Serial lines and USB links (which appear as serial devices): raw 8N1 at the
// given bit rate, no flow control, written on termios so that pseudo-terminals
// work as well as real ports.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "linqwire/Link.h"
#include "linqwire/include/linqwire.h"

namespace lanterra::transport {

namespace {

struct RateEntry {
    unsigned rate;
    speed_t speed;
};
constexpr RateEntry kRates[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

speed_t speedFor(unsigned rate) {
    for (const auto& e : kRates)
        if (e.rate == rate) return e.speed;
    return B0;
}

class SerialLink : public Link {
  public:
    SerialLink(std::string path, unsigned rate) : path_(std::move(path)), rate_(rate) {
        zeroReadIsClose_ = false;
    }
    ~SerialLink() override { closeFd(); }

    int connect(int) override {
        if (state_ == State::Open) return 0;
        closeFd();
        lastError_ = 0;
        fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            int err = errno;
            lastError_ = mapSystemError(err);
            return failWith(err == EBUSY ? LQ_PORT_IN_USE : LQ_PORT_NOT_SUPPORTED);
        }
        // Another application holding the port must not see our bytes mixed
        // into its own.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return failWith(LQ_PORT_IN_USE);
        termios t{};
        if (::tcgetattr(fd_, &t) != 0) {
            lastError_ = mapSystemError(errno);
            return failWith(LQ_PORT_NOT_SUPPORTED);
        }
        ::cfmakeraw(&t);
        t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_iflag &= ~(IXON | IXOFF | IXANY);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::cfsetispeed(&t, speedFor(rate_));
        ::cfsetospeed(&t, speedFor(rate_));
        if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
            lastError_ = mapSystemError(errno);
            return failWith(LQ_PORT_NOT_SUPPORTED);
        }
        ::tcflush(fd_, TCIOFLUSH);
        state_ = State::Open;
        return 0;
    }

    int openStatus() override {
        if (state_ == State::Open) return 0;
        if (state_ == State::Failed) return failureCode_;
        return LQ_CONNECT_FAILED;
    }

    void close() override {
        closeFd();
        state_ = State::Closed;
    }

    bool hasModemLines() const override { return true; }

    int setLine(int code) override {
        if (state_ != State::Open) return -4;
        int bit = (code == LQ_RTS_ON || code == LQ_RTS_OFF) ? TIOCM_RTS : TIOCM_DTR;
        bool on = code == LQ_RTS_ON || code == LQ_DTR_ON;
        if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0) return 0;
        // Pseudo-terminals and some USB bridges have no modem lines; there is
        // nothing to switch, which is not a failure of the link.
        if (errno == ENOTTY || errno == EINVAL) return 0;
        return -6;
    }

  private:
    int failWith(int code) {
        closeFd();
        failureCode_ = code;
        state_ = State::Failed;
        return code;
    }

    std::string path_;
    unsigned rate_;
};

}  // namespace

bool isSupportedBitRate(unsigned bitRate) {
    return speedFor(bitRate) != B0;
}

std::unique_ptr<Link> makeSerialLink(std::string devicePath, unsigned bitRate) {
    return std::make_unique<SerialLink>(std::move(devicePath), bitRate);
}

}  // namespace lanterra::transport
