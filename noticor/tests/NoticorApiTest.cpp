// The exports of libnoticor.so in headless mode, as the control library
// calls them.
#include <string>

#include "noticor/include/noticor.h"
#include "noticor/tests/HeadlessFixture.h"

namespace {

class NoticorApi : public lanterra::pjdisp::testing::HeadlessFixture {
  protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        // Each test starts in English on a fresh headless UI and log from the fixture.
        PjDispSetDllLanguage(4000);
    }
};

TEST_F(NoticorApi, ErrorBoxEdgeCases) {
    // -100 and function 44 have no text and return -1 without a record, which leaves two records.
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

TEST_F(NoticorApi, ErrorMessageTextIsTheBoxTextWithoutABox) {
    char text[256];
    // The result is the full length in bytes: 31 for the short text and 75 for the detailed one.
    EXPECT_EQ(PJDispGetErrorMessage(4, -3, 0, text, sizeof text), 31);
    EXPECT_STREQ(text, "There is no projector response.");
    EXPECT_EQ(PJDispGetErrorMessage(1, -8, 1, text, sizeof text), 75);
    EXPECT_STREQ(text,
                 "Communications Device Open\n(-8) : PJCommDevOpen\n\nFailure in the connection.");
    // Codes without a text leave an empty string rather than an old one.
    EXPECT_EQ(PJDispGetErrorMessage(4, -100, 0, text, sizeof text), -1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(PJDispGetErrorMessage(22, -99, 0, text, sizeof text), -1);
    // A null buffer or a size below 1 returns -9. Nothing is ever logged here because no box is
    // shown.
    EXPECT_EQ(PJDispGetErrorMessage(4, -3, 0, nullptr, 10), -9);
    EXPECT_EQ(PJDispGetErrorMessage(4, -3, 0, text, 0), -9);
    EXPECT_TRUE(log().empty());

    // A short buffer gets the start of the text; Japanese texts are never cut
    // inside a character.
    char small[6];
    // Six bytes hold five characters and the zero, while the result still reports the full 31.
    EXPECT_EQ(PJDispGetErrorMessage(4, -3, 0, small, sizeof small), 31);
    EXPECT_STREQ(small, "There");
    PjDispSetDllLanguage(0);
    ASSERT_GT(PJDispGetErrorMessage(4, -3, 0, text, sizeof text), 0);
    const std::string japanese = text;
    EXPECT_NE(japanese, "There is no projector response.");
    // Every room from 1 to the length plus one must give a prefix of the Japanese text. The byte
    // after that prefix must not be a UTF-8 continuation byte (10xxxxxx), so no character is
    // split.
    for (size_t room = 1; room <= japanese.size() + 1; ++room) {
        std::string cut(room, 'x');
        PJDispGetErrorMessage(4, -3, 0, cut.data(), int(room));
        const std::string got = cut.c_str();
        EXPECT_EQ(japanese.compare(0, got.size(), got), 0);
        EXPECT_TRUE(got.size() == japanese.size() ||
                    (static_cast<unsigned char>(japanese[got.size()]) & 0xC0) != 0x80)
            << room;
    }
}

TEST_F(NoticorApi, IndicatorRoundTripWithScriptedCancel) {
    // The answers go to the calls in order: OK to the two status updates and Cancel to block 1.
    // After that check writes -2 and later calls return 1. Close keeps answering 1 until the next
    // open; a plain close gives 0, and a second close gives -1.
    script({"OK", "OK", "Cancel"});
    ASSERT_EQ(PjDispOpenIndicDialog("C:\\a\\b.jpg", 100, 0), 0);
    EXPECT_EQ(PjDispOpenIndicDialog("C:\\a\\c.jpg", 100, 0), -1);
    EXPECT_EQ(PjDispUpdateStatusIndicDialog(1, 0, 0), 0);
    // PjDispTickCount supplies a start tick from the same clock the dialog measures with.
    EXPECT_EQ(PjDispUpdateStatusIndicDialog(2, 3, PjDispTickCount()), 0);
    EXPECT_EQ(PjDispUpdateBlockIndicDialog(1), 0);  // Cancel pressed here
    int state = 0;
    PjDispCheckIndicDialog(&state);
    EXPECT_EQ(state, -2);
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
    EXPECT_EQ(PjDispCheckConnectDialog(), -1);
    bool opened = false;
    // The open is found in the log by its action and host fields.
    for (const auto& r : log())
        if (extra(r, "action") == "open" && extra(r, "host") == "10.1.2.3") opened = true;
    EXPECT_TRUE(opened);
}

}  // namespace
