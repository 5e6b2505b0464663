// The simulator on real links, seen from a plain socket.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "linqwire/FrameAssembler.h"
#include "pjsim/SearchResponder.h"
#include "pjsim/Simulator.h"
#include "seekwire/Datagram.h"

namespace lanterra::pjsim {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Blocking TCP connect to the loopback port; on failure the socket is closed and -1 returned,
// which the refusal test reads as a refused connection.
int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool canBindLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return bound;
}

// Reads one frame within timeoutMs; empty on silence.
Bytes readFrame(int fd, int timeoutMs) {
    // Waits in 20 ms poll slices so the deadline is checked even when nothing arrives; a read of 0
    // (peer closed) or an error ends the wait at once with an empty result. The assembler lives
    // only for this call, so bytes read past the first frame are not kept for the next call.
    transport::FrameAssembler rx;
    uint8_t out[transport::kMaxFrameSize];
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        uint8_t buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return {};
        rx.feed(buf, size_t(n));
        // takeFrame gives 0 until a whole frame has been fed, so partial input just loops for more
        // bytes.
        if (size_t len = rx.takeFrame(out)) return Bytes(out, out + len);
    }
    return {};
}

TEST(Simulator, AnswersAStatusQueryOverTcp) {
    Simulator sim;
    int port = sim.startTcp();
    ASSERT_GT(port, 0);
    int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    // The reply must echo the second byte of the query, and the simulator must have counted
    // exactly one command keyed by the two bytes as 0x00C0.
    Bytes q = transport::buildFrame(0x00, 0xC0);
    ASSERT_EQ(::write(fd, q.data(), q.size()), ssize_t(q.size()));
    Bytes reply = readFrame(fd, 2000);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[1], 0xC0);
    EXPECT_EQ(sim.countCommands(0x00C0), 1);
    ::close(fd);
}

TEST(Simulator, DelayAndSilenceAndRefusal) {
    Simulator sim;
    int port = sim.startTcp();
    // The test pins only the effect of this delay rule: nothing within the first 100 ms, then a
    // reply within the second after.
    sim.addFault({FaultRule::Action::Delay, -1, 1, 200});
    // This rule keys on 0x0088, the two bytes of the query sent further down, which must then get
    // no answer within 200 ms.
    sim.addFault({FaultRule::Action::Silence, 0x0088, -1});
    int fd = connectTo(port);
    Bytes q = transport::buildFrame(0x00, 0x81);
    ASSERT_EQ(::write(fd, q.data(), q.size()), ssize_t(q.size()));
    EXPECT_TRUE(readFrame(fd, 100).empty()) << "not yet";
    EXPECT_FALSE(readFrame(fd, 1000).empty());

    Bytes e = transport::buildFrame(0x00, 0x88);
    ASSERT_EQ(::write(fd, e.data(), e.size()), ssize_t(e.size()));
    EXPECT_TRUE(readFrame(fd, 200).empty());
    ::close(fd);

    // While refusing, connect fails, yet the listening port is still held, as checked below.
    sim.refuseConnections(true);
    EXPECT_LT(connectTo(port), 0);
    // The port stays the simulator's while it refuses: were it free, another
    // program could take it, or a client's reconnect could be given it as its
    // own port and connect to itself.
    EXPECT_FALSE(canBindLoopback(port));
    // Turning refusal off must make the very same port accept again, with no restart.
    sim.refuseConnections(false);
    int again = connectTo(port);
    EXPECT_GE(again, 0);
    ::close(again);
}

TEST(Simulator, AnswersOverAPty) {
    Simulator sim;
    // startPty gives the path of a terminal device the simulator answers on, empty on failure;
    // O_NOCTTY keeps the test from taking it as its controlling terminal.
    std::string path = sim.startPty();
    ASSERT_FALSE(path.empty());
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    Bytes q = transport::buildFrame(0x00, 0xC0);
    ASSERT_EQ(::write(fd, q.data(), q.size()), ssize_t(q.size()));
    Bytes reply = readFrame(fd, 2000);
    ASSERT_FALSE(reply.empty());
    // Over the pty only the first byte of the reply is checked.
    EXPECT_EQ(reply[0], 0x20);
    ::close(fd);
}

}  // namespace
}  // namespace lanterra::pjsim

namespace lanterra::pjsim {
namespace {

// Several simulators on 127.0.0.x are told apart by where their answers to
// the search come from, whatever address the responder listens on.
TEST(SearchResponder, AnswersFromTheProjectorsOwnAddress) {
    Simulator sim;
    const int tcp = sim.startTcp("127.0.0.2");
    ASSERT_GT(tcp, 0);
    const struct {
        const char* answerFrom;
        const char* seenFrom;
    } cases[] = {{"127.0.0.2", "127.0.0.2"}, {"", "127.0.0.1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answerFrom);
        // A fresh responder per case, on port 0 so the kernel chooses a free UDP port, which start
        // returns; the TCP port passed in is what the answer must advertise.
        SearchResponder responder(sim);
        const int udp = responder.start("0.0.0.0", 0, uint16_t(tcp), c.answerFrom);
        ASSERT_GT(udp, 0);
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const auto query = pjsearch::buildQuery({1, 0x1234});
        const sockaddr_in to = loopback(udp);
        ASSERT_GT(::sendto(fd, query.data(), query.size(), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  0);
        pollfd p{fd, POLLIN, 0};
        // Waits up to 5 s for the single answer datagram; any other poll result fails the case.
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        uint8_t bytes[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &length);
        ::close(fd);
        // parseAnswer is only tried on a non-empty datagram; an error or empty read yields no
        // answer and fails the assertion.
        const auto answer = n > 0 ? pjsearch::parseAnswer(bytes, size_t(n)) : std::nullopt;
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->controlPort, tcp);
        char seen[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &from.sin_addr, seen, sizeof seen);
        // The sender address of the datagram, not its contents, is what tells the two cases apart.
        EXPECT_STREQ(seen, c.seenFrom);
    }
}

}  // namespace
}  // namespace lanterra::pjsim
