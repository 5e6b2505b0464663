/*
 * Tests ConnectDialog in the headless UI with English texts. They cover the model it fills from a
 * host and port, and the results of open, check and close through a Cancel, a second close and a
 * reopen. They also cover the -2 when no view can be made. Scripted answers stand for button
 * presses, and here the second check meets the Cancel.
 */
#include "noticor/ConnectDialog.h"
#include "noticor/tests/HeadlessFixture.h"

namespace lanterra::pjdisp {
namespace {

class ConnectTest : public testing::HeadlessFixture {
  protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        strings.setOffset(kEnglishOffset);
    }
    // With creatable false the factory returns null, which makes open fail with -2. The host's
    // clock always reads 0 and its sleep does nothing.
    ConnectDialog make(bool creatable = true) {
        return ConnectDialog(
            strings,
            DialogHost{[]() -> ui::Ui& { return ui::ui(); }, [] { return 0u; }, [](int) {}},
            [creatable](ConnectDialog&) -> std::unique_ptr<ConnectView> {
                if (!creatable) return nullptr;
                return std::make_unique<PlainConnectView>();
            });
    }
    Strings strings;
};

TEST_F(ConnectTest, ShowsHostAndPort) {
    ConnectDialog d = make();
    ASSERT_EQ(d.open("192.168.1.10", 7142), 0);
    EXPECT_EQ(d.model().title, "Connection being made with projector...");
    EXPECT_EQ(d.model().hostLabel, "Host");
    EXPECT_EQ(d.model().host, "192.168.1.10");
    EXPECT_EQ(d.model().portLabel, "Port");
    EXPECT_EQ(d.model().port, "7142");
    // A second open while a dialog is up is refused with -1.
    EXPECT_EQ(d.open("other", 1), -1);
    d.close();
    // Only the low 16 bits of the port are shown, so 65536 + 80 appears as 80.
    d.open("h", 65536 + 80);  // a 16-bit port
    EXPECT_EQ(d.model().port, "80");
    auto records = log();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(extra(records[0], "dialog"), "connect");
    EXPECT_EQ(extra(records[0], "port"), "7142");
}

TEST_F(ConnectTest, CancelAndTheFlagAfterClose) {
    ConnectDialog d = make();
    EXPECT_EQ(d.check(), -1);
    EXPECT_EQ(d.close(), -1);
    script({"OK", "Cancel"});
    d.open("h", 1);
    EXPECT_EQ(d.check(), 0);
    EXPECT_EQ(d.check(), 1);
    EXPECT_FALSE(d.windowShown());
    // After a Cancel the window is gone, but check and close keep answering 1 until the next open.
    // A close without a Cancel gives 0, and check then gives -1.
    EXPECT_EQ(d.close(), 1);
    EXPECT_EQ(d.check(), 1);
    EXPECT_EQ(d.close(), 1);
    EXPECT_EQ(d.open("h", 1), 0);
    EXPECT_EQ(d.check(), 0);  // answers ran out: nobody pressed anything
    EXPECT_EQ(d.close(), 0);
    EXPECT_EQ(d.check(), -1);
}

TEST_F(ConnectTest, CannotCreate) {
    ConnectDialog d = make(false);
    EXPECT_EQ(d.open("h", 1), -2);
    EXPECT_FALSE(d.hasDialog());
}

}  // namespace
}  // namespace lanterra::pjdisp
