// The exported transport over real links: TCP to the simulator and a
// pseudo-terminal pair under the sandbox's ports folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "linqwire/FrameAssembler.h"
#include "linqwire/include/linqwire.h"
#include "pjsim/Simulator.h"
#include "platform/testing/SandboxTest.h"

namespace {

using Bytes = std::vector<uint8_t>;
using lanterra::pjsim::FaultRule;
using lanterra::pjsim::Simulator;
using lanterra::transport::buildFrame;
using namespace std::chrono_literals;

// How long bytes written to the far end of a line may take to arrive; the
// tests wait for them, never for a set time.
constexpr int kArrivalLimitMs = 5000;

// A loopback port that does not complete a handshake: its listener does not
// accept and its queue is full, so the system drops further handshakes and a
// connect to it stays in progress (its handshake is sent again a second
// later) until makeRoom(). (An address outside the machine would put traffic
// on the network, and a host there may refuse at once.)
class UnansweredPort {
  public:
    // Binds to port 0 so the system picks a free loopback port, and getsockname reads the choice
    // back. If any of the three calls fails, full_ stays false and ok() reports it.
    UnansweredPort() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // Makes up to eight non-blocking connects, each given 200 ms to complete. The first one
        // still pending shows that the backlog of 0 is full.
        for (int i = 0; i < 8 && !full_; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
            pollfd p{fd, POLLOUT, 0};
            full_ = ::poll(&p, 1, 200) == 0;  // this handshake was dropped
            if (full_) {
                ::close(fd);  // gone, so it cannot take the room makeRoom() makes
            } else {
                // A completed connect stays queued on the listener, so it is kept open to hold its
                // place in the backlog.
                held_.push_back(fd);
            }
        }
    }
    ~UnansweredPort() {
        for (int fd : held_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    // True only once a handshake was seen to go unanswered.
    bool ok() const { return full_; }
    std::string port() const { return std::to_string(port_); }
    // Takes one queued connection: the next handshake goes through.
    void makeRoom() { held_.push_back(::accept(listener_, nullptr, nullptr)); }

  private:
    int listener_ = -1;
    int port_ = 0;
    bool full_ = false;
    std::vector<int> held_;  // the queued connections, and those taken
};

class Sandbox : public lanterra::sandbox::SandboxTest {
  protected:
    // Serial and USB names resolve through the ports folder under the sandbox root, so it must
    // exist before any device is created.
    void SetUp() override {
        SandboxTest::SetUp();
        makeFolders({"ports"});
    }
    // The transport is one shared table, so every number this test created is disconnected and
    // released to keep it from leaking into later tests.
    void TearDown() override {
        for (int n : devices_) {
            LqDisconnect(n);
            LqReleaseDevice(n);
        }
        SandboxTest::TearDown();
    }
    // Records the result only when it lies in 0..2047. An error of 2048 or more, such as
    // LQ_ADDRESS_FAILED (2003), is not recorded.
    int create(int kind, const char* address, const char* parameter) {
        int n = LqCreateDevice(kind, address, parameter);
        if (n >= 0 && n < LQ_MAX_DEVICES) devices_.push_back(n);
        return n;
    }
    // Polls the open status as a caller would; the last status seen.
    static int awaitOpen(int n) {
        // At most 200 polls 5 ms apart, about a second, then returns whatever status was last
        // seen, still LQ_CONNECTING if nothing changed.
        int status = LQ_CONNECTING;
        for (int i = 0; i < 200 && status == LQ_CONNECTING; ++i) {
            status = LqOpenStatus(n);
            if (status == LQ_CONNECTING) std::this_thread::sleep_for(5ms);
        }
        return status;
    }
    // Waits (without spinning) for one reply frame.
    static int receive(int n, Bytes& reply, int budgetMs = 2000) {
        // LqReceiveReply returns 0 while no frame is complete. A positive length trims reply to
        // the frame, and a negative code empties it. LqWaitReceive sleeps in 50 ms slices between
        // tries. When the budget runs out, the result is 0 with an empty reply.
        reply.assign(LQ_MAX_FRAME, 0);
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
        while (std::chrono::steady_clock::now() < end) {
            int r = LqReceiveReply(n, 1, reply.data());
            if (r != 0) {
                reply.resize(r > 0 ? size_t(r) : 0);
                return r;
            }
            LqWaitReceive(n, 50);
        }
        reply.clear();
        return 0;
    }
    int openTcp(int port) {
        // Kind 1 is the network kind, with the port passed as a decimal string. A connect with
        // wait 0 may finish at once (0) or continue in the background (LQ_CONNECTING).
        int n = create(1, "127.0.0.1", std::to_string(port).c_str());
        EXPECT_GE(n, 0);
        int r = LqConnect(n, 0);
        EXPECT_TRUE(r == 0 || r == LQ_CONNECTING) << r;
        EXPECT_EQ(awaitOpen(n), 0);
        return n;
    }

    std::vector<int> devices_;
};

// The query that the simulator answers with a frame starting 0x20 0xC0, as the tests check.
const Bytes kStatusQuery = buildFrame(0x00, 0xC0);

TEST_F(Sandbox, StatusQueryOverTcp) {
    Simulator sim;
    int port = sim.startTcp("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    int n = openTcp(port);
    int list[LQ_MAX_DEVICES];
    // Exactly one entry appears because the fixture released every device from earlier tests.
    ASSERT_EQ(LqListDevices(list), 1);
    EXPECT_EQ(list[0], n);

    ASSERT_EQ(LqSend(n, kStatusQuery.data(), int(kStatusQuery.size())), 0);
    EXPECT_EQ(LqSendResult(n), 0);
    Bytes reply;
    ASSERT_GT(receive(n, reply), 0);
    EXPECT_EQ(reply[0], 0x20);
    EXPECT_EQ(reply[1], 0xC0);
    // Data starts at byte 5 after the five header bytes, so index 8 is the fourth data byte.
    EXPECT_EQ(reply[5 + 3], 1) << "power on";
    // The last byte must equal the checksum of all the bytes before it.
    EXPECT_EQ(LqChecksum(reply.data(), int(reply.size() - 1)), reply.back());
}

TEST_F(Sandbox, OtherLoopbackAddressesAndDefaultPortParameter) {
    Simulator sim;
    int port = sim.startTcp("127.0.0.2", 0);
    ASSERT_GT(port, 0);
    // The spaces around the address are accepted; the connect below is expected to open.
    int n = create(1, " 127.0.0.2 ", std::to_string(port).c_str());
    LqConnect(n, 1000);
    EXPECT_EQ(awaitOpen(n), 0);
    // 70000 is beyond the largest TCP port, 65535, so creation fails with LQ_ADDRESS_FAILED and no
    // number is handed out.
    EXPECT_EQ(LqCreateDevice(1, "127.0.0.1", "70000"), LQ_ADDRESS_FAILED);
}

TEST_F(Sandbox, RefusedConnectionReports10061) {
    Simulator sim;
    int port = sim.startTcp("127.0.0.1", 0);
    sim.refuseConnections(true);
    int n = create(1, "127.0.0.1", std::to_string(port).c_str());
    int r = LqConnect(n, 0);
    if (r == LQ_CONNECTING) r = awaitOpen(n);
    EXPECT_EQ(r, LQ_CONNECT_FAILED);
    EXPECT_EQ(LqLastError(n), LQ_ERR_CONN_REFUSED);
    int list[LQ_MAX_DEVICES];
    // A failed connect leaves the number registered but not open, so the list is empty.
    EXPECT_EQ(LqListDevices(list), 0);

    // The same number connects once the projector listens again.
    sim.refuseConnections(false);
    r = LqConnect(n, 0);
    if (r == LQ_CONNECTING) r = awaitOpen(n);
    EXPECT_EQ(r, 0);
}

TEST_F(Sandbox, ResetConnectionReports10054) {
    Simulator sim;
    int port = sim.startTcp("127.0.0.1", 0);
    // A Drop rule matching the status query's first two bytes, 0x00 0xC0.
    sim.addFault(FaultRule{FaultRule::Action::Drop, 0x00C0, 1});
    int n = openTcp(port);
    ASSERT_EQ(LqSend(n, kStatusQuery.data(), int(kStatusQuery.size())), 0);
    Bytes reply;
    int r = receive(n, reply);
    // Whether the loss shows as a reset or as a close depends on timing, so either code passes.
    EXPECT_TRUE(r == LQ_RX_LINK_LOST || r == LQ_RX_CLOSED) << r;
    EXPECT_EQ(LqLastError(n), LQ_ERR_CONN_RESET);
    EXPECT_NE(LqSend(n, kStatusQuery.data(), int(kStatusQuery.size())), 0);
    // Once the link is lost, sends fail and LqSendResult keeps reporting the loss.
    EXPECT_EQ(LqSendResult(n), LQ_RX_LINK_LOST);

    // Disconnect and connect again: the link is usable as before.
    EXPECT_EQ(LqDisconnect(n), 0);
    int again = LqConnect(n, 0);
    if (again == LQ_CONNECTING) again = awaitOpen(n);
    ASSERT_EQ(again, 0);
    ASSERT_EQ(LqSend(n, kStatusQuery.data(), int(kStatusQuery.size())), 0);
    EXPECT_GT(receive(n, reply), 0);
}

TEST_F(Sandbox, ConnectReturnsAtOnceAndAbortStopsIt) {
    UnansweredPort unanswered;
    ASSERT_TRUE(unanswered.ok()) << "no loopback port could be made to drop handshakes";
    int n = create(1, "127.0.0.1", unanswered.port().c_str());
    auto start = std::chrono::steady_clock::now();
    // With wait 0 the call must return LQ_CONNECTING at once, well under 500 ms, even though the
    // handshake is never answered.
    ASSERT_EQ(LqConnect(n, 0), LQ_CONNECTING);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(LqOpenStatus(n), LQ_CONNECTING);
    // LqAbortConnect takes no number. Afterwards this connection reports LQ_CONNECT_ABORTED
    // instead of still connecting.
    EXPECT_EQ(LqAbortConnect(), 0);
    EXPECT_EQ(LqOpenStatus(n), LQ_CONNECT_ABORTED);
}

TEST_F(Sandbox, BroadcastSendReachesEveryOpenConnection) {
    Simulator a, b;
    int na = openTcp(a.startTcp());
    int nb = openTcp(b.startTcp());
    Bytes power = buildFrame(0x02, 0x01);
    // Number -1 targets every open connection. LqSendResult then confirms that each target took
    // all the bytes.
    ASSERT_EQ(LqSend(-1, power.data(), int(power.size())), 0);
    EXPECT_EQ(LqSendResult(na), 0);
    EXPECT_EQ(LqSendResult(nb), 0);
    Bytes reply;
    // Waiting for each reply makes sure both simulators handled the command before their power
    // state is read.
    ASSERT_GT(receive(na, reply), 0);
    ASSERT_GT(receive(nb, reply), 0);
    EXPECT_FALSE(a.state().power);
    EXPECT_FALSE(b.state().power);
}

TEST_F(Sandbox, WaitReceiveSleepsUntilDataOrDeadline) {
    Simulator sim;
    // A Delay rule for the status query with the value 150, which the 100 ms lower bound below
    // relies on.
    sim.addFault(FaultRule{FaultRule::Action::Delay, 0x00C0, 1, 150});
    int n = openTcp(sim.startTcp());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LqWaitReceive(n, 60), 0);
    // The 5 ms margin allows for clock granularity; the wait must not return early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 55ms);

    ASSERT_EQ(LqSend(n, kStatusQuery.data(), int(kStatusQuery.size())), 0);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(LqWaitReceive(n, 5000), 1);
    auto waited = std::chrono::steady_clock::now() - start;
    // The reply is held back, so the wake comes after at least 100 ms, but long before the 5000 ms
    // limit.
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 2000ms);
    Bytes reply;
    EXPECT_GT(receive(n, reply), 0);
}

// A connect that stays in progress until the port has room: LqWaitOpen
// sleeps through it and wakes once it has gone through.
TEST_F(Sandbox, WaitOpenSleepsUntilABackgroundConnectGoesThrough) {
    UnansweredPort unanswered;
    ASSERT_TRUE(unanswered.ok()) << "no loopback port could be made to drop handshakes";
    int n = create(1, "127.0.0.1", unanswered.port().c_str());
    ASSERT_EQ(LqConnect(n, 0), LQ_CONNECTING);
    auto start = std::chrono::steady_clock::now();
    // Nothing has happened yet, so the 80 ms wait times out with 0 and the connect is still in
    // progress.
    EXPECT_EQ(LqWaitOpen(n, 80), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 75ms);
    EXPECT_EQ(LqOpenStatus(n), LQ_CONNECTING);

    // Accepting one queued connection frees a backlog slot, so the resent handshake can complete;
    // the 9000 ms bound allows for the resend delay.
    unanswered.makeRoom();
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(LqWaitOpen(n, 10000), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 9000ms);
    EXPECT_EQ(LqOpenStatus(n), 0);
    EXPECT_EQ(LqWaitOpen(n, 10000), 1) << "an open link has nothing to wait for";

    // Unlike LqWaitReceive, -1 is not a wildcard here and counts as a bad number.
    EXPECT_EQ(LqWaitOpen(-1, 10), LQ_BAD_NUMBER);
    EXPECT_EQ(LqWaitOpen(2047, 10), LQ_NOT_REGISTERED);
}

TEST_F(Sandbox, ArgumentAndNumberErrors) {
    // Kind 3 is unsupported, LPT1 is not a COMn name, and 12345 is not an accepted bit rate.
    EXPECT_EQ(LqCreateDevice(3, "X", ""), LQ_PORT_NOT_SUPPORTED);
    EXPECT_EQ(LqCreateDevice(0, "LPT1", "9600"), LQ_PORT_NOT_SUPPORTED);
    EXPECT_EQ(LqCreateDevice(0, "COM1", "12345"), LQ_PORT_NOT_SUPPORTED);
    EXPECT_EQ(LqConnect(5000, 0), LQ_BAD_NUMBER);
    EXPECT_EQ(LqDisconnect(-7), -1);
    EXPECT_EQ(LqDisconnect(2047), -2);
    EXPECT_EQ(LqReleaseDevice(2047), -1);
    unsigned char buffer[LQ_MAX_FRAME];
    EXPECT_EQ(LqReceiveReply(2047, 1, buffer), LQ_RX_BAD_NUMBER);
    EXPECT_EQ(LqReceiveReply(0, 1, nullptr), LQ_RX_BAD_ARGUMENT);
    const unsigned char bytes[] = {1, 2, 0xFF};
    // 1 + 2 + 255 = 258, and 258 mod 256 = 2.
    EXPECT_EQ(LqChecksum(bytes, 3), 2);

    // A COM port whose link is missing is not supported.
    int n = create(0, "COM9", "9600");
    // Creating a serial device only records the name; the missing ports/com9 link is found at
    // connect time.
    ASSERT_GE(n, 0);
    EXPECT_EQ(LqConnect(n, 0), LQ_PORT_NOT_SUPPORTED);
    // The first disconnect closes the failed attempt, so the second finds it already closed.
    EXPECT_EQ(LqDisconnect(n), 0);
    EXPECT_EQ(LqDisconnect(n), -3) << "already closed";
}

TEST(Timers, ExpireAndReportRemainingTime) {
    // A 0 ms timer expires at once; only the low 16 bits carry LQ_TIMER_EXPIRED.
    EXPECT_EQ(LqStartTimer(0, 0), 0);
    EXPECT_EQ(LqTimerExpired(0) & 0xFFFF, 0xFFFF);
    LqStartTimer(1, 10000);
    EXPECT_EQ(LqTimerExpired(1), 0);
    EXPECT_GT(LqTimerRemaining(1), 9000);
    // Timers run 0..LQ_TIMER_COUNT-1, so timer 5 is out of range.
    EXPECT_EQ(LqStartTimer(5, 10), -1);
    EXPECT_EQ(LqTimerExpired(-1), -1);
}

TEST(DdcCi, WaitTimeIsKept) {
    // -1 applies the value to every channel, and LqDdcCiGetWaitTime then reports it back.
    EXPECT_EQ(LqDdcCiSetWaitTime(280, -1), 0);
    EXPECT_EQ(LqDdcCiGetWaitTime(), 280);
    LqDdcCiSetWaitTime(50, -1);
    EXPECT_EQ(LqDdcCiGetWaitTime(), 50);
}

// A pseudo-terminal pair the test drives by hand: the transport opens the
// slave through ports/com<n>, the test plays the projector on the master.
class PtyLink : public Sandbox {
  protected:
    void SetUp() override {
        Sandbox::SetUp();
        // The master must be granted and unlocked before its slave can be opened; ptsname gives
        // the slave's path for the ports/com3 link.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        std::filesystem::create_symlink(::ptsname(master_), root_ / "ports" / "com3");
        number_ = create(0, "COM3", "38400");
        ASSERT_GE(number_, 0);
        // A serial open completes inside the call, so 0 is expected immediately rather than
        // LQ_CONNECTING.
        ASSERT_EQ(LqConnect(number_, 0), 0);
        ASSERT_EQ(LqOpenStatus(number_), 0);
    }
    void TearDown() override {
        // The base teardown releases the transport's devices before the master is closed.
        Sandbox::TearDown();
        if (master_ >= 0) ::close(master_);
    }
    void writeMaster(const Bytes& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    int master_ = -1;
    int number_ = -1;
};

TEST_F(PtyLink, ReplySplitIntoSingleBytesIsReassembled) {
    Bytes reply = buildFrame(0x20, 0xC0, Bytes(40, 0x33));
    unsigned char buffer[LQ_MAX_FRAME];
    // Every byte but the last arrives separately, and no frame may be delivered early. 40 data
    // bytes make a 46-byte frame.
    for (size_t i = 0; i + 1 < reply.size(); ++i) {
        writeMaster({reply[i]});
        std::this_thread::sleep_for(1ms);
        ASSERT_EQ(LqReceiveReply(number_, 1, buffer), 0) << "after byte " << i;
    }
    writeMaster({reply.back()});
    Bytes got;
    ASSERT_EQ(receive(number_, got), int(reply.size()));
    EXPECT_EQ(got, reply);
}

TEST_F(PtyLink, GarbageIsSkipped) {
    Bytes bad = buildFrame(0x20, 0x81, Bytes(4, 0));
    bad.back() ^= 1;
    Bytes good = buildFrame(0x22, 0x00);
    // Three noise bytes, then a frame with one checksum bit flipped, then a good frame; only the
    // good one must come out.
    Bytes line{0x00, 0x13, 0x11};
    line.insert(line.end(), bad.begin(), bad.end());
    line.insert(line.end(), good.begin(), good.end());
    writeMaster(line);
    Bytes got;
    ASSERT_EQ(receive(number_, got), int(good.size()));
    EXPECT_EQ(got, good);
}

TEST_F(PtyLink, CommandsReachTheLineAndRawRepliesAreTaken) {
    ASSERT_EQ(LqSend(number_, kStatusQuery.data(), int(kStatusQuery.size())), 0);
    Bytes seen(kStatusQuery.size());
    ASSERT_EQ(::read(master_, seen.data(), seen.size()), ssize_t(seen.size()));
    EXPECT_EQ(seen, kStatusQuery);

    // Raw: an unframed answer is handed over as it is.
    writeMaster({0x06, 0x07});
    unsigned char buffer[LQ_MAX_FRAME];
    int r = 0;
    // Polls up to 100 times with a 50 ms hold-back limit, sleeping between tries until the two
    // unframed bytes are handed over.
    for (int i = 0; i < 100 && r == 0; ++i) {
        r = ReceiveData2(number_, 1, buffer, 50);
        if (r == 0) LqWaitReceive(number_, 20);
    }
    EXPECT_EQ(r, 2);

    // Raw: the head of a frame is held back until the rest arrives.
    Bytes frame = buildFrame(0x20, 0xC0, Bytes{9, 9});
    // Three bytes are fewer than the header, so a raw read with a 1000 ms limit must hold them
    // back and return 0.
    writeMaster(Bytes(frame.begin(), frame.begin() + 3));
    ASSERT_EQ(LqWaitReceive(number_, kArrivalLimitMs), 1);  // the head is there to be read
    EXPECT_EQ(ReceiveData2(number_, 1, buffer, 1000), 0);
    writeMaster(Bytes(frame.begin() + 3, frame.end()));
    r = 0;
    for (int i = 0; i < 100 && r == 0; ++i) {
        LqWaitReceive(number_, 20);
        r = ReceiveData2(number_, 1, buffer, 1000);
    }
    // Once the tail arrives, the whole frame comes out: 5 header bytes, 2 data bytes and 1
    // checksum byte, 8 in all.
    EXPECT_EQ(r, int(frame.size()));
}

TEST_F(PtyLink, LinesAndFlushAndSecondOpener) {
    EXPECT_EQ(LqSetLine(number_, LQ_DTR_ON), 0);
    EXPECT_EQ(LqSetLine(number_, LQ_RTS_OFF), 0);
    // 9 is none of the LQ_RTS_/LQ_DTR_ codes, so the result is -5.
    EXPECT_EQ(LqSetLine(number_, 9), -5);

    writeMaster(buildFrame(0x22, 0x00));
    ASSERT_EQ(LqWaitReceive(number_, kArrivalLimitMs), 1);  // a reply to flush
    EXPECT_EQ(LqFlush(number_), 0);
    unsigned char buffer[LQ_MAX_FRAME];
    // The flush discarded the buffered reply, so nothing remains to receive.
    EXPECT_EQ(LqReceiveReply(number_, 1, buffer), 0);

    // Another opener of the same port is told it is in use.
    int second = create(0, "com3", "9600");
    ASSERT_GE(second, 0);
    EXPECT_EQ(LqConnect(second, 0), LQ_PORT_IN_USE);
}

TEST_F(PtyLink, SimulatorAnswersOverItsOwnPty) {
    Simulator sim;
    // The simulator makes its own ports/com4 link, which the transport then opens as COM4.
    std::string path = sim.startPty(4);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::is_symlink(root_ / "ports" / "com4"));
    int n = create(0, "COM4", "19200");
    ASSERT_EQ(LqConnect(n, 0), 0);
    ASSERT_EQ(LqSend(n, kStatusQuery.data(), int(kStatusQuery.size())), 0);
    Bytes reply;
    ASSERT_GT(receive(n, reply), 0);
    EXPECT_EQ(reply[0], 0x20);
    EXPECT_EQ(reply[1], 0xC0);
    int tcpPeer = -1;
    (void)tcpPeer;
    EXPECT_EQ(LqSetLine(n, LQ_DTR_ON), 0);
}

}  // namespace
