// Searches on loopback against the simulator: what is found, what is not,
// and that a search always ends.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "pjsim/SearchResponder.h"
#include "pjsim/Simulator.h"
#include "platform/testing/LoopbackSocket.h"
#include "seekwire/Adapters.h"
#include "seekwire/Datagram.h"
#include "seekwire/Search.h"

namespace lanterra::pjsearch {
namespace {

using namespace std::chrono_literals;
constexpr uint32_t kLoopback = 0x7F000001;

class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port; startTcp returns it, and a positive value
        // means the simulator listens.
        tcpPort_ = sim_.startTcp("127.0.0.1", 0);
        ASSERT_GT(tcpPort_, 0);
        pjsim::ProjectorState state = sim_.state();
        // "HALL-1" is the name the probe's information query returns. The second simulator in the
        // datagram test keeps "PJSIM" and answers with that.
        state.name = "HALL-1";
        sim_.setState(state);
    }

    // The plan sends only to loopback, on this test's UDP port, and probes this test's control
    // port instead of the defaults.
    SearchPlan planFor(uint16_t udpPort) const {
        SearchPlan plan;
        plan.broadcasts = {kLoopback};
        plan.searchPort = udpPort;
        plan.controlPort = uint16_t(tcpPort_);
        return plan;
    }

    // Each reported entry is collected in the order it arrives, and the outcome is handed back
    // only when asked for.
    std::vector<ProjectorEntry> run(const SearchPlan& plan, SearchOutcome* outcome = nullptr) {
        std::vector<ProjectorEntry> found;
        SearchOutcome o = search_.run(plan, [&](const ProjectorEntry& e) { found.push_back(e); });
        if (outcome) *outcome = o;
        return found;
    }

    pjsim::Simulator sim_;
    int tcpPort_ = 0;
    // Members are destroyed in reverse order, so the search goes before the simulator it may still
    // be talking to.
    Search search_;
};

TEST_F(SearchTest, FindsTheSimulatorByItsDatagramAnswer) {
    pjsim::SearchResponder responder(sim_);
    int udp = responder.start("127.0.0.1", 0, uint16_t(tcpPort_));
    ASSERT_GT(udp, 0);
    SearchOutcome outcome;
    auto found = run(planFor(uint16_t(udp)), &outcome);
    EXPECT_TRUE(outcome.sent);
    // Repeated answers to the repeated queries are merged into one entry.
    ASSERT_EQ(found.size(), 1u) << "three queries, one projector";
    EXPECT_EQ(found[0].address, "127.0.0.1");
    EXPECT_EQ(found[0].name, "HALL-1");
    EXPECT_EQ(found[0].port, tcpPort_);
    EXPECT_EQ(found[0].power, SW_POWER_ON);
    EXPECT_TRUE(found[0].selectable);
    EXPECT_EQ(found[0].found, SW_FOUND_BROADCAST);
    // The simulator received the counted command exactly once, so the repeated answers did not
    // lead to repeated probes.
    EXPECT_EQ(sim_.countCommands(0x00C0), 1);
}

TEST_F(SearchTest, TheProbeReportsPowerAndNameOfTheProjectorItself) {
    struct Case {
        bool power, cooling;
        int expected;
    };
    // With power off and the lamp cooling, the entry reports SW_POWER_COOLING rather than standby.
    const Case cases[] = {{true, false, SW_POWER_ON},
                          {false, false, SW_POWER_STANDBY},
                          {false, true, SW_POWER_COOLING}};
    for (const Case& c : cases) {
        pjsim::ProjectorState state = sim_.state();
        state.power = c.power;
        state.lampCooling = c.cooling;
        sim_.setState(state);
        // With the broadcasts cleared, only the typed "localhost:port" target is searched. It is
        // split into host and port, and the entry keeps the host text "localhost".
        SearchPlan plan = planFor(0);
        plan.broadcasts.clear();
        plan.direct = {{"localhost:" + std::to_string(tcpPort_), SW_FOUND_TYPED}};
        SearchOutcome outcome;
        auto found = run(plan, &outcome);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].power, c.expected);
        EXPECT_EQ(found[0].name, "HALL-1") << "asked by the information query";
        EXPECT_EQ(found[0].address, "localhost");
        EXPECT_EQ(found[0].found, SW_FOUND_TYPED);
        // An empty missing list means every direct target answered.
        EXPECT_TRUE(outcome.missing.empty());
    }
}

TEST_F(SearchTest, ADatagramAnswerWithoutTheProtocolIsListedButNotSelectable) {
    // It answers the search but its control port is shut (or silent).
    struct Case {
        const char* what;
        bool silent;
    };
    // The control port either refuses connections or accepts them and stays silent. The 300 ms
    // probe limit bounds the silent case. In both cases the entry comes only from the datagram.
    for (const Case& c : {Case{"port shut", false}, Case{"status query unanswered", true}}) {
        SCOPED_TRACE(c.what);
        pjsim::Simulator other;
        int port = other.startTcp("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        if (c.silent) {
            pjsim::FaultRule silence;
            silence.action = pjsim::FaultRule::Action::Silence;
            other.addFault(silence);
        } else {
            other.refuseConnections(true);
        }
        pjsim::SearchResponder responder(other);
        int udp = responder.start("127.0.0.1", 0, uint16_t(port));
        SearchPlan plan = planFor(uint16_t(udp));
        plan.probeLimit = 300ms;
        auto found = run(plan);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_FALSE(found[0].selectable);
        EXPECT_EQ(found[0].name, "PJSIM");
    }
}

TEST_F(SearchTest, NobodyAnsweringEndsTheSearchWithNothing) {
    // Nothing listens on these UDP ports. The last-projector target and the empty typed text both
    // end up in missing, while the datagram still counts as sent.
    SearchPlan plan = planFor(sandbox::unusedLoopbackPort(SOCK_DGRAM));
    plan.direct = {
        {"127.0.0.1:" + std::to_string(sandbox::unusedLoopbackPort(SOCK_DGRAM)), SW_FOUND_LAST},
        {"", SW_FOUND_TYPED}};
    SearchOutcome outcome;
    auto found = run(plan, &outcome);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(outcome.sent);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.missing.size(), 2u);
}

TEST_F(SearchTest, StopEndsASearchAtOnceFromAnotherThread) {
    SearchPlan plan = planFor(sandbox::unusedLoopbackPort(SOCK_DGRAM));
    // A ten-minute limit means only stop can end this run within the test.
    plan.listen = plan.limit = 10min;
    SearchOutcome outcome;
    std::thread runner([&] { outcome = search_.run(plan, [](const ProjectorEntry&) {}); });
    // stop may land before run begins, and run still returns stopped, so the request persists
    // until reset.
    search_.stop();  // before or while it runs: either way it returns
    runner.join();
    EXPECT_TRUE(outcome.stopped);
    // After reset, a new run is no longer stopped, and its 50 ms limit ends it normally.
    search_.reset();
    plan.listen = plan.limit = 50ms;
    EXPECT_FALSE(search_.run(plan, [](const ProjectorEntry&) {}).stopped);
}

// A hostile neighbour answers every query with damaged or foreign datagrams
// before the real projector does; none of them becomes an entry.
TEST_F(SearchTest, DamagedAndForeignAnswersAreIgnored) {
    uint16_t udp = 0;
    // The rogue socket takes the search port's place; loopbackSocket sets udp to the port it
    // bound.
    const int rogue = sandbox::loopbackSocket(SOCK_DGRAM, udp);
    ASSERT_GE(rogue, 0);

    std::thread neighbour([&] {
        uint8_t bytes[64];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // Only the first query is read, and its sender address is where every reply goes.
        ssize_t n = ::recvfrom(rogue, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from),
                               &fromLength);
        auto query = parseQuery(bytes, size_t(n));
        if (!query) return;
        Answer foreign;
        // An id one off the search's own makes this an answer to another search, so it is ignored.
        foreign.searchId = query->searchId + 1;  // an answer to some other search
        foreign.name = "FOREIGN";
        std::string damaged = buildAnswer({query->sequence, query->searchId, 7142, 1, "X"});
        // A name length of 40 points past the end of the datagram.
        damaged[15] = 40;  // a name length past the end
        std::vector<std::string> sends = {buildAnswer(foreign), damaged, std::string(3, 'S'),
                                          std::string(1500, '\xff')};
        Answer real;
        real.sequence = query->sequence;
        real.searchId = query->searchId;
        real.controlPort = uint16_t(tcpPort_);
        real.name = "REAL";
        // The valid answer is sent last, after the runt of 3 bytes and the 1500-byte one, so it
        // must survive the junk before it.
        sends.push_back(buildAnswer(real));
        for (const auto& s : sends)
            ::sendto(rogue, s.data(), s.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    });
    auto found = run(planFor(udp));
    neighbour.join();
    ::close(rogue);
    ASSERT_EQ(found.size(), 1u);
    // The probe asks for a name only when the entry has none, so the datagram's "REAL" is kept
    // rather than the simulator's "HALL-1".
    EXPECT_EQ(found[0].name, "REAL");
    EXPECT_TRUE(found[0].selectable);
}

// One host answers a search for thousands of control ports, as fast as the
// loopback carries it: the search still ends at its limit, with the answers
// it took capped.
TEST_F(SearchTest, AFloodOfAnswersFromOneHostEndsWithinTheLimit) {
    uint16_t udp = 0;
    const int flooder = sandbox::loopbackSocket(SOCK_DGRAM, udp);
    ASSERT_GE(flooder, 0);

    std::atomic<bool> searchOver{false};
    // A search stuck in the flood ends when the flood does.
    constexpr auto kFloodAtMost = 20s;
    std::thread flood([&] {
        uint8_t bytes[64];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(flooder, bytes, sizeof bytes, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        auto query = parseQuery(bytes, size_t(std::max<ssize_t>(n, 0)));
        if (!query) return;
        // Sent in batches, so that the flood outruns the reader.
        constexpr size_t kBatch = 256;
        std::vector<std::string> datagrams;
        // 16 × 256 = 4096 answers with ports 1024 to 5119, each a distinct projector because the
        // port differs.
        for (uint16_t port = 1024; port < 1024 + 16 * kBatch; ++port)
            datagrams.push_back(buildAnswer({query->sequence, query->searchId, port, 1, "FLOOD"}));
        std::vector<iovec> parts(datagrams.size());
        std::vector<mmsghdr> messages(datagrams.size());
        for (size_t i = 0; i < datagrams.size(); ++i) {
            parts[i] = {datagrams[i].data(), datagrams[i].size()};
            messages[i].msg_hdr.msg_name = &from;
            messages[i].msg_hdr.msg_namelen = fromLength;
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const auto end = std::chrono::steady_clock::now() + kFloodAtMost;
        // The batches cycle through the 4096 messages, and 4096 is a multiple of 256, so each
        // batch stays in range until the search is over or 20 s pass.
        for (size_t at = 0; !searchOver && std::chrono::steady_clock::now() < end;
             at = (at + kBatch) % messages.size())
            ::sendmmsg(flooder, &messages[at], kBatch, 0);
    });
    // A listen of 400 ms, a limit of 800 ms and a 100 ms probe limit keep the expected run far
    // below the flood's 20 s.
    SearchPlan plan = planFor(udp);
    plan.listen = 400ms;
    plan.limit = 800ms;
    plan.probeLimit = 100ms;
    const auto started = std::chrono::steady_clock::now();
    const auto found = run(plan);
    const auto took = std::chrono::steady_clock::now() - started;
    searchOver = true;
    flood.join();
    ::close(flooder);
    // Loose enough for a loaded machine; a search held by the flood takes
    // the flood's whole time.
    EXPECT_LT(took, kFloodAtMost / 2);
    // However many of the 4096 were taken, at most 16 × 101 = 1616 entries are reported.
    EXPECT_LE(found.size(), size_t(16 * SW_MAX_PROJECTORS));
}

TEST(SplitHostPort, Forms) {
    struct Case {
        const char* text;
        const char* host;
        uint16_t port;
    };
    // A port is split off only when it is a whole number from 1 to 65535. Otherwise the text stays
    // whole and the default applies. "fe80::1" is kept whole, although it ends in ":1".
    const Case cases[] = {{"10.0.0.1", "10.0.0.1", 7142},
                          {"10.0.0.1:80", "10.0.0.1", 80},
                          {"pj:0", "pj:0", 7142},
                          {"pj:99999", "pj:99999", 7142},
                          {"pj:", "pj:", 7142},
                          {"fe80::1", "fe80::1", 7142},
                          {"host.example:7143", "host.example", 7143}};
    for (const Case& c : cases) {
        std::string host;
        // The port starts at 0, so each case shows that splitHostPort sets it.
        uint16_t port = 0;
        splitHostPort(c.text, 7142, host, port);
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

}  // namespace
}  // namespace lanterra::pjsearch
