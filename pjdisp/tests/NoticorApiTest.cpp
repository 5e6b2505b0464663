// The exports of libnoticor.so in headless mode, as the control library
// calls them.
#include "pjdisp/include/noticor.h"

#include "pjdisp/tests/HeadlessFixture.h"

namespace {

class NoticorApi : public lanterra::pjdisp::testing::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        // Every test starts with the string offset 4000, and the expected English error texts
        // below depend on it.
        PjDispSetDllLanguage(4000);
    }
};

TEST_F(NoticorApi, ErrorBoxEdgeCases) {
    // Only the two of these four calls that return 0 leave log records, so the log holds exactly
    // two.
    EXPECT_EQ(PJDispErrorMessageBox(4, -100, 0, "", 0), -1);
    EXPECT_EQ(PJDispErrorMessageBox(4, -3, 0, "", 0), 0);
    EXPECT_EQ(PJDispErrorMessageBox(1, -8, 1, "", 0), 0);
    EXPECT_EQ(PJDispErrorMessageBox(44, -3, 0, "", 0), -1);
    auto records = log();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["caption"], "Quorvex.dll Error");
    EXPECT_EQ(records[0]["text"], "There is no projector response.");
    EXPECT_EQ(records[1]["text"],
              "Communications Device Open\n(-8) : PJCommDevOpen\n\nFailure in the connection.");
}

TEST_F(NoticorApi, IndicatorRoundTripWithScriptedCancel) {
    script({"OK", "OK", "Cancel"});
    ASSERT_EQ(PjDispOpenIndicDialog("C:\\a\\b.jpg", 100, 0), 0);
    // A second open is refused with -1 while the first indicator is still open.
    EXPECT_EQ(PjDispOpenIndicDialog("C:\\a\\c.jpg", 100, 0), -1);
    EXPECT_EQ(PjDispUpdateStatusIndicDialog(1, 0, 0), 0);
    EXPECT_EQ(PjDispUpdateStatusIndicDialog(2, 3, PjDispTickCount()), 0);
    EXPECT_EQ(PjDispUpdateBlockIndicDialog(1), 0);  // Cancel pressed here
    int state = 0;
    PjDispCheckIndicDialog(&state);
    EXPECT_EQ(state, -2);
    // After Cancel, block updates and every close return 1 until a fresh open. Closing the
    // reopened indicator returns 0 once, then -1 because nothing is open.
    EXPECT_EQ(PjDispUpdateBlockIndicDialog(2), 1);
    EXPECT_EQ(PjDispCloseIndicDialog(), 1);
    EXPECT_EQ(PjDispCloseIndicDialog(), 1);
    ASSERT_EQ(PjDispOpenIndicDialog(nullptr, 1, 0), 0);
    EXPECT_EQ(PjDispCloseIndicDialog(), 0);
    EXPECT_EQ(PjDispCloseIndicDialog(), -1);
}

TEST_F(NoticorApi, ConnectDialogRoundTrip) {
    ASSERT_EQ(PjDispOpenConnectDialog("10.1.2.3", 7142), 0);
    EXPECT_EQ(PjDispCheckConnectDialog(), 0);
    EXPECT_EQ(PjDispCloseConnectDialog(), 0);
    // Once closed, the connect dialog reports -1 on check. The open is confirmed afterwards
    // through the host in the log's extra fields.
    EXPECT_EQ(PjDispCheckConnectDialog(), -1);
    bool opened = false;
    for (const auto& r : log())
        if (extra(r, "action") == "open" && extra(r, "host") == "10.1.2.3") opened = true;
    EXPECT_TRUE(opened);
}

}  // namespace
