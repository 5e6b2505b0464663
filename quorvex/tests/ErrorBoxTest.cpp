// The error box after a failing call, and the connect dialog wait.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ui/Ui.h"
#include "quorvex/ErrorBox.h"
#include "quorvex/Library.h"
#include "quorvex/tests/SimulatorFixture.h"

namespace lanterra::pjctl::testing {
namespace {

using Action = FaultRule::Action;
const std::string kNoResponse = "There is no projector response.";
const std::string kNetworkAdvice = "The connection environment might be experiencing";

// Fixture for the error-box tests. It selects the English texts, keeps the reply wait short and
// sets small LAN recovery values, so that each failing call returns quickly.
class ErrorBoxes : public SimulatorTest {
  protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        // Language 0 is asserted to give English, and every text comparison below depends on it.
        ASSERT_EQ(PJSetDllLanguage(0), 0);  // English texts
        // A 50 ms reply wait keeps each Silence fault from slowing the test.
        PJCommDevSetAckTimeout(50);
        PJSetLanRecoveryParameter(1, 0);
    }
};

// No call to PJCommDevSetErrorMessageDisplay is made here, so the -3 failure must leave the
// recorded box list empty.
TEST_F(ErrorBoxes, NothingIsShownWhileBoxesAreOff) {
    int n = openSerial();
    sim_.addFault(fault(Action::Silence, 0x0200));
    // 0x0200 is the code that PJSetPower(n, 1) sends (kPowerOn in the exchange tests). With
    // Silence the simulator never answers it, so the call ends with -3.
    EXPECT_EQ(PJSetPower(n, 1), -3);
    EXPECT_TRUE(messageBoxes().empty());
}

TEST_F(ErrorBoxes, FailingCommandShowsItsTextWithTheNetworkAdvice) {
    // A nullptr caption leaves the default caption, which the first box shows as "Quorvex.dll
    // Error".
    ASSERT_EQ(PJCommDevSetErrorMessageDisplay(1, 0, nullptr), 0);
    int serial = openSerial();
    int network = openTcp();
    sim_.addFault(fault(Action::Silence, 0x0200));
    EXPECT_EQ(PJSetPower(serial, 1), -3);
    EXPECT_EQ(PJSetPower(network, 1), -3);
    auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]["caption"], "Quorvex.dll Error");
    EXPECT_EQ(boxes[0]["text"], kNoResponse);
    // The network box begins with the same no-reply text (rfind at 0 checks the prefix) and also
    // carries the network advice, which the serial box lacks.
    std::string text = boxes[1]["text"];
    EXPECT_EQ(text.rfind(kNoResponse, 0), 0u);
    EXPECT_NE(text.find(kNetworkAdvice), std::string::npos);
}

// A projector's own error reply (-100 here) is not a communication failure, and like success it
// raises no box.
TEST_F(ErrorBoxes, SuccessAndProjectorErrorsShowNothing) {
    ASSERT_EQ(PJCommDevSetErrorMessageDisplay(1, 0, nullptr), 0);
    int n = openTcp();
    EXPECT_EQ(PJSetPower(n, 1), 0);
    sim_.addFault(fault(Action::ErrorReply, 0x0200, 1));
    EXPECT_EQ(PJSetPower(n, 1), -100);
    EXPECT_TRUE(messageBoxes().empty());
}

// Programs without windows print the box's text themselves.
TEST_F(ErrorBoxes, MessageTextOfAResultWithoutABox) {
    int n = openSerial();
    sim_.addFault(fault(Action::Silence, 0x0200));
    const int result = PJSetPower(n, 1);
    ASSERT_EQ(result, -3);
    // "stale" proves that the buffer is rewritten, because the comparisons below fail if it is
    // left as it was.
    char text[256] = "stale";
    // The return value is the length of the text written, not counting its terminator.
    EXPECT_EQ(PJGetErrorMessage(PJ_FUNC_SET_POWER, result, text, sizeof text),
              int(kNoResponse.size()));
    EXPECT_EQ(text, kNoResponse);
    // 26 is the length of "Failure in the connection.", the open-failure text for -8.
    EXPECT_EQ(PJGetErrorMessage(PJ_FUNC_COMMDEV_OPEN, -8, text, sizeof text), 26);
    EXPECT_STREQ(text, "Failure in the connection.");
    // Pairs with no text: success, a projector error reply, code -99 of the viewer-file call and
    // the unknown function number 99. Each returns -1 and leaves the buffer empty.
    const struct {
        int function, code;
    } none[] = {{PJ_FUNC_SET_POWER, 0},
                {PJ_FUNC_SET_POWER, -100},
                {PJ_FUNC_SET_PC_VIEWER_FILE, -99},
                {99, -3}};
    for (const auto& c : none) {
        EXPECT_EQ(PJGetErrorMessage(c.function, c.code, text, sizeof text), -1) << c.code;
        EXPECT_STREQ(text, "");
    }
    // A null buffer with a nonzero size is refused with -9.
    EXPECT_EQ(PJGetErrorMessage(PJ_FUNC_SET_POWER, -3, nullptr, 10), -9);
    // PJGetErrorMessage only fills the buffer and never adds a box.
    EXPECT_TRUE(messageBoxes().empty());

    // The language holds after the dialog library was unloaded and loaded again.
    ASSERT_EQ(PJSetDllLanguage(1), 0);
    // Language 1 must give a non-empty no-reply text that differs from the English one.
    ASSERT_GT(PJGetErrorMessage(PJ_FUNC_SET_POWER, -3, text, sizeof text), 0);
    const std::string japanese = text;
    EXPECT_NE(japanese, kNoResponse);
    // PJExitProcDll runs before the next lookup, and that lookup must still give the language-1
    // text.
    PJExitProcDll();
    ASSERT_GT(PJGetErrorMessage(PJ_FUNC_SET_POWER, -3, text, sizeof text), 0);
    EXPECT_EQ(text, japanese);
}

TEST_F(ErrorBoxes, SuppressedCodesAreNotShown) {
    // "Projector" becomes the caption of every box shown afterwards.
    ASSERT_EQ(PJCommDevSetErrorMessageDisplay(1, 0, "Projector"), 0);
    int n = openSerial();
    sim_.addFault(fault(Action::Silence, 0x0200));
    // A second argument of 0 adds the code to the suppression list. Adding -3 twice still leaves a
    // single entry, so the one removal at the next step is enough to show boxes again.
    EXPECT_EQ(PJCommDevSetNoErrorMessage(-3, 0), 0);
    EXPECT_EQ(PJCommDevSetNoErrorMessage(-3, 0), 0);  // once is enough
    EXPECT_EQ(PJSetPower(n, 1), -3);
    EXPECT_TRUE(messageBoxes().empty());
    // A second argument of 1 removes the code, so the next -3 failure is shown again.
    EXPECT_EQ(PJCommDevSetNoErrorMessage(-3, 1), 0);
    EXPECT_EQ(PJSetPower(n, 1), -3);
    auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["caption"], "Projector");
}

TEST_F(ErrorBoxes, SuppressionListHoldsAtMost256Codes) {
    // Adds 300 distinct codes, -1000 to -1299. The list keeps 256 of them.
    for (int code = 0; code < 300; ++code) PJCommDevSetNoErrorMessage(-1000 - code, 0);
    EXPECT_EQ(library().errorBox.suppressedCount, 256);
    // Removing -1000 lowers the count to 255. This shows that the first code added was among those
    // kept.
    PJCommDevSetNoErrorMessage(-1000, 1);
    EXPECT_EQ(library().errorBox.suppressedCount, 255);
}

TEST_F(ErrorBoxes, DetailedTextOfAFailedOpen) {
    // The second argument 1 selects the detailed text checked below, and "" is given as the
    // caption.
    ASSERT_EQ(PJCommDevSetErrorMessageDisplay(1, 1, ""), 0);
    // With connections refused, the network open fails with -8.
    sim_.refuseConnections(true);
    EXPECT_EQ(PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", std::to_string(port_).c_str(), 2000),
              -8);
    // "COM7" with "999" is refused with -2. Its box is serial, so it has no network advice.
    EXPECT_EQ(PJCommDevOpen(PJ_DEVICE_SERIAL, "COM7", "999", 0), -2);
    auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    std::string text = boxes[0]["text"];
    // The detailed layout is the function's title, then "(code) : function name", then a blank
    // line, then the message text.
    EXPECT_EQ(text.rfind("Communications Device Open\n(-8) : PJCommDevOpen\n\nFailure in the "
                         "connection.",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(kNetworkAdvice), std::string::npos);
    std::string serial = boxes[1]["text"];
    EXPECT_NE(serial.find("Specified COMM port is not supported."), std::string::npos);
    EXPECT_EQ(serial.find(kNetworkAdvice), std::string::npos);
}

// Cases traced: for the open, -8 gets the hint and -3 does not. Recovery-style failures of the
// dialog check, the raw command and the viewer file get it. The settings query and close do not,
// and with the first argument false, the power call does not.
TEST_F(ErrorBoxes, NetworkHintRules) {
    EXPECT_TRUE(networkHint(true, kFnOpen, -8));
    EXPECT_TRUE(networkHint(true, kFnCheckOpenStatusDialog, -7));
    EXPECT_FALSE(networkHint(true, kFnOpen, -3));
    EXPECT_TRUE(networkHint(true, kFnAnyCommandEx, -5));
    EXPECT_TRUE(networkHint(true, kFnSetPcViewerFile, -4));
    EXPECT_FALSE(networkHint(true, kFnGetPjSettingInformation, -3));
    EXPECT_FALSE(networkHint(true, kFnClose, -3));
    EXPECT_FALSE(networkHint(false, kFnSetPower, -3));
}

// A listener whose accept queue is full: a connect to it stays pending.
class Blackhole {
  public:
    // Binding to port 0 lets the system choose a free loopback port, which getsockname then reads
    // back.
    Blackhole() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 0);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        // Four non-blocking connects that are never accepted fill the zero-length backlog, so the
        // test's own connect cannot complete.
        for (int i = 0; i < 4; ++i) {
            int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(c);
        }
    }
    // The filler sockets are closed before the listener that queued them.
    ~Blackhole() {
        for (int c : fillers_) ::close(c);
        ::close(fd_);
    }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
    // Sockets owned by this object and closed in the destructor.
    std::vector<int> fillers_;
};

// Each test gets its own Blackhole, built with the fixture, so its port is ready before any test
// body runs.
class ConnectWaits : public ErrorBoxes {
  protected:
    // A network connection left connecting in the background.
    int openPending() {
        // A timeout of 0 returns at once while the connect goes on in the background. A function
        // result of -1 marks it as still pending.
        int n = track(PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1",
                                    std::to_string(blackhole_.port()).c_str(), 0));
        EXPECT_GE(n, 0);
        EXPECT_EQ(PJGetFunctionResult(n), -1);
        return n;
    }
    Blackhole blackhole_;
};

TEST_F(ConnectWaits, UserCancelsTheConnectDialog) {
    int n = openPending();
    // Some systems complete a loopback connect even against a full queue, and then there is
    // nothing to wait on.
    if (PJCommDevCheckOpenStatus(n) != -1) GTEST_SKIP() << "the system completed the connect";
    // These answers are scripted for the dialogs that appear. The "Cancel" ends the wait with -99
    // and closes the connection.
    scriptAnswers({"", "Cancel"});
    EXPECT_EQ(PJCommDevCheckOpenStatusDialog(n, 0), -99);
    EXPECT_EQ(library().connections.find(n), nullptr);  // closed
    bool shown = false;
    // The wait dialog is found by its caption among the recorded UI events.
    for (const auto& e : uiEvents())
        if (e.value("kind", "") == "dialog" &&
            e.value("caption", "") == "Connection being made with projector...")
            shown = true;
    EXPECT_TRUE(shown);
}

TEST_F(ConnectWaits, CloseFromAMessageHandlerCancelsTheWait) {
    int n = openPending();
    if (PJCommDevCheckOpenStatus(n) != -1) GTEST_SKIP() << "the system completed the connect";
    // The variable starts at 1, so reading 0 proves that PJCommDevClose ran and succeeded.
    int closed = 1;
    // The timer fires during the dialog's message pumping, so the close is made from inside the
    // wait.
    ui::ui().startTimer(100, false, [&] { closed = PJCommDevClose(n); });
    // 60000 ms is far longer than the 100 ms timer, so the -99 result can only come from the
    // close.
    EXPECT_EQ(PJCommDevCheckOpenStatusDialog(n, 60000), -99);
    EXPECT_EQ(closed, 0);
    // The close must also clear the connect record and the waiting flag, or a later wait would
    // find stale state.
    EXPECT_EQ(library().connectRecord.number, -1);
    EXPECT_FALSE(library().connectWait.waiting);
}

TEST_F(ConnectWaits, OtherConnectionsGetAPlainCheck) {
    int n = openTcp();
    // A connection that is already fully open gets the plain status check: result 0 and no UI at
    // all.
    EXPECT_EQ(PJCommDevCheckOpenStatusDialog(n, 0), 0);
    EXPECT_TRUE(uiEvents().empty());
}

TEST_F(ConnectWaits, WaitEndsWhenTheConnectionOpens) {
    // port_ is the simulator's own listener, so the background connect completes and the wait
    // returns 0 well inside 5000 ms.
    int n = track(PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", std::to_string(port_).c_str(), 0));
    ASSERT_GE(n, 0);
    EXPECT_EQ(PJCommDevCheckOpenStatusDialog(n, 5000), 0);
}

}  // namespace
}  // namespace lanterra::pjctl::testing
