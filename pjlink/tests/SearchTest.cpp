// The class 2 search and status notices on loopback UDP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pjlink/Search.h"
#include "pjlink/tests/PjsimFixture.h"

namespace lanterra::pjlink::testing {
namespace {

// How long each search waits for answers.
constexpr int kSearchMs = 500;
// Upper bound for each wait on a notice.
constexpr int kNoticeMs = 3000;

class PjLinkSearchOnPjsim : public PjsimFixture {};

// Class 2 with search answers on a free UDP port and an upper-case MAC address.
TEST_F(PjLinkSearchOnPjsim, AClassTwoProjectorAnswersWithItsMacAddress) {
    pjsim::PjlinkSettings settings;
    settings.projectorClass = 2;
    settings.mac = "02:AB:00:00:00:07";
    ASSERT_GT(start(settings, true), 0);
    PjLinkFound found[4];
    // Exactly one answer: this face is the only responder on the searched port.
    EXPECT_EQ(PjLinkSearch(face_->udpPort(), 0, kSearchMs, found, 4), 1);
    EXPECT_STREQ(found[0].address, "127.0.0.1");
    // The MAC address comes back in lower case although it was set in upper case.
    EXPECT_STREQ(found[0].mac, "02:ab:00:00:00:07");
    EXPECT_EQ(face_->searchesAnswered(), 1);
}

// Several simulators on loopback addresses stand for several projectors: each
// answers from its own address with a MAC address of its own.
TEST_F(PjLinkSearchOnPjsim, EachSimulatorAnswersFromItsAddressWithItsOwnMac) {
    pjsim::PjlinkSettings settings;
    settings.projectorClass = 2;
    std::vector<std::string> macs;
    for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
        // Each face lives only for its own iteration, so one answers each search. Both use the
        // same settings with no MAC set, so the MAC addresses that differ come from the face
        // itself.
        pjsim::PjlinkFace face(simulator_, settings);
        ASSERT_GT(face.start(address, 0, 0), 0) << address;
        PjLinkFound found[4];
        ASSERT_EQ(PjLinkSearch(face.udpPort(), 0, kSearchMs, found, 4), 1) << address;
        EXPECT_STREQ(found[0].address, address);
        EXPECT_EQ(found[0].mac, face.mac()) << address;
        macs.push_back(found[0].mac);
    }
    EXPECT_NE(macs[0], macs[1]);
}

// With search enabled, a class 1 face still sends no answer.
TEST_F(PjLinkSearchOnPjsim, AClassOneProjectorDoesNotAnswer) {
    ASSERT_GT(start({}, true), 0);
    PjLinkFound found[4];
    EXPECT_EQ(PjLinkSearch(face_->udpPort(), 0, kSearchMs, found, 4), 0);
}

// Checked on the list alone: a test that searched with a setting leaving out
// loopback would send its datagram to the machine's real subnets if the
// limit failed.
TEST_F(PjLinkSearchOnPjsim, OnlyTheSubnetsOfTheSettingAreAsked) {
    // The subnet address is a host-order 32-bit value, so a top byte of 127 means loopback.
    auto loopbackOnly = [](const std::vector<pjsearch::Subnet>& subnets) {
        return std::all_of(subnets.begin(), subnets.end(),
                           [](const pjsearch::Subnet& s) { return (s.address >> 24) == 127; });
    };
    struct Case {
        const char* pjlink;    // nullptr: unset
        const char* seekwire;  // nullptr: unset
        bool someLoopback;
    } cases[] = {
        {"127.0.0.1/8", nullptr, true},     {nullptr, "127.0.0.1/8", true},
        {"127.0.0.1/8", "0.0.0.0/0", true}, {"", "127.0.0.1/8", false},
        {"not an address", nullptr, false}, {"127.0.0.1/33", nullptr, false},
    };
    for (const auto& c : cases) {
        if (c.pjlink)
            setEnv("LANTERRA_PJLINK_SUBNETS", c.pjlink);
        else
            unsetEnv("LANTERRA_PJLINK_SUBNETS");
        if (c.seekwire)
            setEnv("LANTERRA_SEEKWIRE_SUBNETS", c.seekwire);
        else
            unsetEnv("LANTERRA_SEEKWIRE_SUBNETS");
        // The variables are read again on each call, so every row sees its own settings.
        auto subnets = searchSubnets();
        // An empty list also passes the loopback check, so the next check says whether any subnet
        // came back.
        EXPECT_TRUE(loopbackOnly(subnets)) << (c.pjlink ? c.pjlink : "-");
        EXPECT_EQ(!subnets.empty(), c.someLoopback) << (c.pjlink ? c.pjlink : "-");
    }
}

class PjLinkNoticesOnPjsim : public PjsimFixture {
  protected:
    // The listener is opened on a free port before the face starts, and the face is then told to
    // send its notices there.
    void SetUp() override {
        PjsimFixture::SetUp();
        listener_ = PjLinkNoticeOpen(0);
        ASSERT_GE(listener_, 0);
        pjsim::PjlinkSettings settings;
        settings.projectorClass = 2;
        ASSERT_GT(start(settings), 0);
        face_->notifyTo("127.0.0.1", uint16_t(PjLinkNoticePort(listener_)));
    }
    void TearDown() override {
        PjLinkNoticeClose(listener_);
        PjsimFixture::TearDown();
    }
    // Sends bytes to the listener from a socket bound to a loopback address.
    void sendFrom(const char* address, const std::string& bytes) {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &at.sin_addr);
        // Binding the source address makes the datagram arrive from that loopback address, which
        // the listener uses to pick what it takes.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(PjLinkNoticePort(listener_)));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::close(fd);
    }
    int listener_ = -1;
};

TEST_F(PjLinkNoticesOnPjsim, PowerInputErrorsAndLinkUpReachTheListener) {
    ASSERT_GE(open(), 0);
    // A link-up notice carries the face's MAC address as its value.
    face_->sendLinkUp();
    PjLinkNotice notice;
    ASSERT_EQ(PjLinkNoticeWait(listener_, kNoticeMs, &notice), PJLINK_OK);
    EXPECT_STREQ(notice.address, "127.0.0.1");
    EXPECT_STREQ(notice.command, "LKUP");
    EXPECT_EQ(notice.value, face_->mac());

    // Each row makes one change and expects exactly one notice. The order matters: power goes off
    // through PJLink before the other face turns it back on.
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* command;
        const char* value;
    } cases[] = {
        {"power through PJLink", [&] { ASSERT_EQ(PjLinkSetPower(session_, 0), PJLINK_OK); }, "POWR",
         "0"},
        {"power through the other face",
         [&] {
             auto s = simulator_.state();
             s.power = true;
             simulator_.setState(s);
         },
         "POWR", "1"},
        {"input", [&] { ASSERT_EQ(PjLinkSetInput(session_, "21"), PJLINK_OK); }, "INPT", "21"},
        {"errors",
         [&] {
             auto s = simulator_.state();
             // Temperature status 2 must appear as the third digit of the six-digit error value.
             s.errorStatus[PJLINK_PART_TEMPERATURE] = 2;
             simulator_.setState(s);
         },
         "ERST", "002000"},
    };
    for (const auto& c : cases) {
        c.change();
        ASSERT_EQ(PjLinkNoticeWait(listener_, kNoticeMs, &notice), PJLINK_OK) << c.name;
        EXPECT_STREQ(notice.command, c.command) << c.name;
        EXPECT_STREQ(notice.value, c.value) << c.name;
    }
}

TEST_F(PjLinkNoticesOnPjsim, AreTakenOnlyFromProjectorsASessionWasOpenedTo) {
    ASSERT_GE(open(), 0);  // to 127.0.0.1
    // Neither datagram is delivered: the first comes from an address with no session, and the
    // second comes from the right address but is no notice. Both are counted as dropped.
    sendFrom("127.0.0.2", "%2POWR=1\r");
    sendFrom("127.0.0.1", "not a notice\r");
    PjLinkNotice notice;
    EXPECT_EQ(PjLinkNoticeWait(listener_, 300, &notice), PJLINK_ERR_TIMEOUT);
    EXPECT_EQ(PjLinkNoticeDropped(listener_), 2);
    sendFrom("127.0.0.1", "%2POWR=1\r");
    EXPECT_EQ(PjLinkNoticeWait(listener_, kNoticeMs, &notice), PJLINK_OK);
    EXPECT_STREQ(notice.value, "1");
}

TEST_F(PjLinkNoticesOnPjsim, ComeFromTheAddressTheSimulatorListensOn) {
    face_.reset();
    pjsim::PjlinkSettings settings;
    settings.projectorClass = 2;
    face_ = std::make_unique<pjsim::PjlinkFace>(simulator_, settings);
    port_ = face_->start("127.0.0.4", 0);
    ASSERT_GT(port_, 0);
    face_->notifyTo("127.0.0.1", uint16_t(PjLinkNoticePort(listener_)));
    session_ = PjLinkOpen("127.0.0.4", port_, nullptr, 3000);
    ASSERT_GE(session_, 0);
    face_->sendLinkUp();
    PjLinkNotice notice;
    ASSERT_EQ(PjLinkNoticeWait(listener_, kNoticeMs, &notice), PJLINK_OK);
    // The notice's address is the face's listen address, and it is taken, not dropped.
    EXPECT_STREQ(notice.address, "127.0.0.4");
    EXPECT_EQ(PjLinkNoticeDropped(listener_), 0);
}

TEST_F(PjLinkNoticesOnPjsim, AClassOneProjectorSendsNone) {
    face_.reset();
    ASSERT_GT(start({}), 0);
    face_->notifyTo("127.0.0.1", uint16_t(PjLinkNoticePort(listener_)));
    ASSERT_GE(open(), 0);
    ASSERT_EQ(PjLinkSetPower(session_, 0), PJLINK_OK);
    face_->sendLinkUp();
    PjLinkNotice notice;
    EXPECT_EQ(PjLinkNoticeWait(listener_, 300, &notice), PJLINK_ERR_TIMEOUT);
    // noticesSent() of 0 shows the face sent nothing, not that the listener dropped it.
    EXPECT_EQ(face_->noticesSent(), 0);
}

}  // namespace
}  // namespace lanterra::pjlink::testing
