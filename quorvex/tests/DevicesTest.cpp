// Opening, checking and closing devices, and the settings of the library.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "linqwire/include/linqwire.h"
#include "quorvex/Library.h"
#include "quorvex/tests/SimulatorFixture.h"

namespace lanterra::pjctl::testing {
namespace {

using namespace std::chrono_literals;

using Devices = SimulatorTest;

// Counts the connections the transport has registered, using LqListDevices' return value and
// discarding the list itself.
int openConnections() {
    int list[LQ_MAX_DEVICES];
    return LqListDevices(list);
}

TEST_F(Devices, UnknownKindIsRefusedWithoutRegistering) {
    int before = openConnections();
    // Kinds 4 and -1 give -10. Neither the transport's list nor the library's table gains an
    // entry.
    EXPECT_EQ(PJCommDevOpen(4, "127.0.0.1", std::to_string(port_).c_str(), 0), -10);
    EXPECT_EQ(PJCommDevOpen(-1, "127.0.0.1", std::to_string(port_).c_str(), 0), -10);
    EXPECT_EQ(openConnections(), before);
    EXPECT_EQ(library().connections.count(), 0);
}

TEST_F(Devices, BackgroundConnectIsPolledUntilOpen) {
    uint32_t before = tickCount();
    // A timeout of 0 opens in the background. The function result starts at -1 or 0, and the check
    // is polled up to 200 times, 5 ms apart, which is about one second, until it stops returning
    // -1.
    int n = track(PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", std::to_string(port_).c_str(), 0));
    ASSERT_GE(n, 0);
    int status = PJGetFunctionResult(n);
    EXPECT_TRUE(status == -1 || status == 0) << status;
    EXPECT_GE(PJGetConnectLogTime(n) - before, 0u);
    // The connect log time is stamped at open, so it is nonzero.
    EXPECT_NE(PJGetConnectLogTime(n), 0u);
    int r = -1;
    for (int i = 0; i < 200 && r == -1; ++i) {
        r = PJCommDevCheckOpenStatus(n);
        if (r == -1) std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(PJGetFunctionResult(n), 0);
    int power = -1;
    EXPECT_EQ(PJGetStatus(n, &power, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(power, 1);
}

TEST_F(Devices, DottedAddressWithLeadingZerosOpensThePlainAddress) {
    // Read as octal, 127.0.0.010 would be 127.0.0.8.
    Simulator& other = addSimulator();
    int port = other.startTcp("127.0.0.10");
    ASSERT_GT(port, 0);
    int n = track(
        PJCommDevOpen(PJ_DEVICE_NETWORK, "127.000.000.010", std::to_string(port).c_str(), 2000));
    ASSERT_GE(n, 0);
    EXPECT_EQ(PJSetPower(n, 1), 0);
    EXPECT_EQ(other.countCommands(0x0200), 1);
    EXPECT_STREQ(library().connectRecord.address, "");  // only a background open records it
}

TEST_F(Devices, RefusedConnectionFailsAndReportsTheSystemError) {
    sim_.refuseConnections(true);
    // A refused open with a 2000 ms timeout returns -8, and PJ_LAST_OPENED reports the system's
    // refusal code. The next open clears that entry, leaving only the new connection at index 0
    // with last error 0.
    int r = PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", std::to_string(port_).c_str(), 2000);
    EXPECT_EQ(r, -8);
    EXPECT_EQ(PJCommDevGetLastError(PJ_LAST_OPENED), LQ_ERR_CONN_REFUSED);
    // The failed registration goes at the next open.
    sim_.refuseConnections(false);
    int n = openTcp();
    EXPECT_EQ(library().connections.count(), 1);
    EXPECT_EQ(PJCommDevGetLastError(PJ_LAST_OPENED), 0);
    EXPECT_EQ(library().connections.at(0).number, n);
}

TEST_F(Devices, BackgroundConnectThatIsRefusedFailsAtTheCheck) {
    sim_.refuseConnections(true);
    int n = PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", std::to_string(port_).c_str(), 0);
    if (n < 0) {  // the system may refuse a loopback connect at once
        EXPECT_EQ(n, -8);
        return;
    }
    int r = -1;
    for (int i = 0; i < 200 && r == -1; ++i) {
        r = PJCommDevCheckOpenStatus(n);
        if (r == -1) std::this_thread::sleep_for(5ms);
    }
    // After a refused background connect, the check returns -8 and the function result becomes -2.
    // The entry stays in the table with closed set to 1.
    EXPECT_EQ(r, -8);
    EXPECT_EQ(PJGetFunctionResult(n), -2);
    ASSERT_NE(library().connections.find(n), nullptr);
    EXPECT_EQ(library().connections.find(n)->closed, 1);
}

TEST_F(Devices, SerialPortOpensAndUnknownPortIsNotSupported) {
    // COM3 at 38400 opens and takes commands. An unknown port fails, and an unsupported bit rate
    // on COM3 gives -2.
    int n = openSerial(3);
    EXPECT_EQ(PJSetPower(n, 1), 0);
    EXPECT_LT(PJCommDevOpen(PJ_DEVICE_SERIAL, "COM9", "38400", 0), 0);
    EXPECT_EQ(PJCommDevOpen(PJ_DEVICE_SERIAL, "COM3", "12345", 0), -2);
}

// What went wrong in the transport reaches the caller as the library's own
// result for it.
TEST_F(Devices, TransportFailuresBecomeTheirResults) {
    // Holding COM1 here is what makes the first case report the port as in use.
    openSerial(1);  // holds COM1
    struct Case {
        const char* what;
        std::function<int()> call;
        int expected;
    };
    // Port 70000 lies above the 16-bit range of TCP ports, and an empty host cannot be resolved.
    const Case cases[] = {
        {"a serial port another connection holds",
         [] { return PJCommDevOpen(PJ_DEVICE_SERIAL, "COM1", "38400", 0); }, PJ_ERR_PORT_IN_USE},
        {"a bit rate the port does not take",
         [] { return PJCommDevOpen(PJ_DEVICE_SERIAL, "COM1", "12345", 0); },
         PJ_ERR_PORT_NOT_SUPPORTED},
        {"a serial port that is not there",
         [] { return PJCommDevOpen(PJ_DEVICE_SERIAL, "COM9", "38400", 0); },
         PJ_ERR_PORT_NOT_SUPPORTED},
        {"a network port out of range",
         [] { return PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", "70000", 0); }, PJ_ERR_ADDRESS},
        {"no host at all", [] { return PJCommDevOpen(PJ_DEVICE_NETWORK, "", "7142", 0); },
         PJ_ERR_HOST_NOT_FOUND},
        {"a number nobody registered", [] { return PJCommDevCheckOpenStatus(1999); },
         PJ_ERR_DEVICE_ID},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
}

TEST_F(Devices, CloseReleasesAndASecondCloseFails) {
    int n = openTcp();
    // Clearing opened_ leaves closing n to this test. A second close returns -1, and the slot's
    // function result becomes -2.
    opened_.clear();
    EXPECT_EQ(PJCommDevClose(n), 0);
    EXPECT_EQ(PJGetFunctionResult(n), -2);
    EXPECT_EQ(library().connections.find(n), nullptr);
    EXPECT_EQ(PJCommDevClose(n), -1);
}

TEST_F(Devices, CloseShiftsLaterEntriesDown) {
    int a = openTcp();
    int b = openTcp();
    int c = openTcp();
    // Closing the middle of three entries moves the third down to index 1, so the table stays
    // packed in open order.
    EXPECT_EQ(PJCommDevClose(b), 0);
    ASSERT_EQ(library().connections.count(), 2);
    EXPECT_EQ(library().connections.at(0).number, a);
    EXPECT_EQ(library().connections.at(1).number, c);
}

TEST_F(Devices, StatusAndActivityOutsideTheTable) {
    // Numbers outside the table give -2 from PJGetFunctionResult and 0 from PJGetConnectLogTime.
    EXPECT_EQ(PJGetFunctionResult(2048), -2);
    EXPECT_EQ(PJGetFunctionResult(-1), -2);
    EXPECT_EQ(PJGetFunctionResult(7), -2);  // after load every slot is -2
    EXPECT_EQ(PJGetConnectLogTime(-5), 0u);
    EXPECT_EQ(PJGetConnectLogTime(2048), 0u);
}

TEST_F(Devices, LastErrorForEveryConnectionMarksThemAll) {
    EXPECT_EQ(PJCommDevGetLastError(PJ_LAST_OPENED), -2);  // nothing registered yet
    int a = openTcp();
    int b = openTcp();
    EXPECT_EQ(PJGetFunctionResult(a), 0);
    // Asking for -1 returns -2 and sets every connection's function result to -2. b's own last
    // error is still 0 afterwards.
    EXPECT_EQ(PJCommDevGetLastError(-1), -2);
    EXPECT_EQ(PJGetFunctionResult(a), -2);
    EXPECT_EQ(PJGetFunctionResult(b), -2);
    EXPECT_EQ(PJCommDevGetLastError(b), 0);
}

TEST_F(Devices, ModemLines) {
    int serial = openSerial(2);
    int network = openTcp();
    // DTR and RTS take only 0 or 1, and other values give -9. A network connection or an
    // unregistered number gives -2.
    EXPECT_EQ(PJCommDevSetDTR(serial, 1), 0);
    EXPECT_EQ(PJCommDevSetRTS(serial, 0), 0);
    EXPECT_EQ(PJCommDevSetDTR(serial, 2), -9);
    EXPECT_EQ(PJCommDevSetRTS(serial, -1), -9);
    EXPECT_EQ(PJCommDevSetDTR(network, 1), -2);  // no modem lines on a socket
    EXPECT_EQ(PJCommDevSetRTS(1999, 1), -2);
}

TEST_F(Devices, SettingsRefuseValuesOutOfRangeAndKeepTheOldOnes) {
    Timing defaults;
    // Out-of-range values return -1 and leave the timing arrays unchanged. Only indices 0 to 3
    // exist, as the -1 for index 4 shows.
    EXPECT_EQ(PJSetCommDevReSendCounter(100), -1);
    EXPECT_EQ(PJSetCommDevReSendCounter(-1), -1);
    EXPECT_EQ(library().timing.resendCount, defaults.resendCount);
    EXPECT_EQ(PJCommDevSetAckTimeout(-1), -1);
    EXPECT_EQ(library().timing.ackTimeoutMs, defaults.ackTimeoutMs);
    EXPECT_EQ(PJCommDevSetAckTimeoutAndReSendCount(4, 10, 10), -1);
    EXPECT_EQ(PJCommDevSetAckTimeoutAndReSendCount(-1, 10, 10), -1);

    // The three-argument setter changes one index, and -1 for either value leaves it unchanged.
    // (2, -1, 4) sets resend count 4 at index 2 only; (3, 250, -1) sets a 250 ms timeout at index
    // 3 only.
    EXPECT_EQ(PJCommDevSetAckTimeoutAndReSendCount(2, -1, 4), 0);
    EXPECT_EQ(library().timing.resendCount, (std::array<int, 4>{2, 1, 4, 2}));
    EXPECT_EQ(library().timing.ackTimeoutMs, defaults.ackTimeoutMs);
    EXPECT_EQ(PJCommDevSetAckTimeoutAndReSendCount(3, 250, -1), 0);
    EXPECT_EQ(library().timing.ackTimeoutMs, (std::array<int, 4>{1000, 1000, 1000, 250}));

    // The single-value setters fill all four entries.
    EXPECT_EQ(PJSetCommDevReSendCounter(7), 0);
    EXPECT_EQ(library().timing.resendCount, (std::array<int, 4>{7, 7, 7, 7}));
    EXPECT_EQ(PJCommDevSetAckTimeout(300), 0);
    EXPECT_EQ(library().timing.ackTimeoutMs, (std::array<int, 4>{300, 300, 300, 300}));

    // Recovery tries must be 1 to 99 and the wait 0 or more. Refusals give -9 and keep the old
    // value of 3.
    EXPECT_EQ(PJSetLanRecoveryParameter(0, 10), -9);
    EXPECT_EQ(PJSetLanRecoveryParameter(100, 10), -9);
    EXPECT_EQ(PJSetLanRecoveryParameter(5, -1), -9);
    EXPECT_EQ(library().timing.recoveryTries, 3);
    EXPECT_EQ(PJSetLanRecoveryParameter(99, 0), 0);
    EXPECT_EQ(library().timing.recoveryTries, 99);
    EXPECT_EQ(library().timing.recoveryWaitMs, 0);
}

TEST_F(Devices, LanguageOffsets) {
    // Language 1 maps to offset 0 and language 0 to 4000. Languages 2 to 6 step up by 4000 from
    // 8000. Out-of-range languages give -9 and keep the last offset.
    const std::pair<int, int> table[] = {{0, 4000},  {1, 0},     {2, 8000}, {3, 12000},
                                         {4, 16000}, {5, 20000}, {6, 24000}};
    for (auto [language, offset] : table) {
        EXPECT_EQ(PJSetDllLanguage(language), 0);
        EXPECT_EQ(library().languageOffset, offset);
    }
    EXPECT_EQ(PJSetDllLanguage(7), -9);
    EXPECT_EQ(PJSetDllLanguage(-1), -9);
    EXPECT_EQ(library().languageOffset, 24000);
}

TEST_F(Devices, ForwardersReachTheTransport) {
    EXPECT_EQ(Demo_USBPjCountSet(1, 2), -1);
    EXPECT_EQ(DdcCiGetList(0), 0);
    // A wait time of 123 reads back through the transport and is then put back to 50.
    EXPECT_EQ(DdcCiSetWaitTime(123, -1), 0);
    EXPECT_EQ(LqDdcCiGetWaitTime(), 123);
    DdcCiSetWaitTime(50, -1);
    // A usb2 link in the test root's ports directory makes USBConnectPjGet find one projector,
    // numbered 2.
    std::filesystem::create_symlink("/dev/null", root_ / "ports" / "usb2");
    int links[32] = {};
    EXPECT_EQ(USBConnectPjGet(reinterpret_cast<intptr_t>(links)), 1);
    EXPECT_EQ(links[0], 2);
    EXPECT_EQ(USBConnectPjChangeCheck(0), 0);
}

}  // namespace
}  // namespace lanterra::pjctl::testing
