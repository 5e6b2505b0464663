// The command bar: popup and toolbar made once and found again by tag, the
// command states, the first start and the removal by the user.
#include <gtest/gtest.h>

#include "vistrel/ButtonFaces.h"
#include "vistrel/CommandBarSetup.h"
#include "vistrel/clsRegEdit.h"
#include "vistrel/tests/VistrelFixture.h"

namespace lanterra::vistrel {
namespace {

using testing::PresentationSetup;
using testing::VistrelTest;

class CommandBarTest : public VistrelTest {
  protected:
    // Only SubKey is set, so the key works on clsRegEdit's default root. The first-start flag and
    // the toolbar's position are read there.
    static clsRegEdit userKey() {
        clsRegEdit reg;
        reg.SubKey = std::string(kVistrelKey);
        return reg;
    }
};

TEST_F(CommandBarTest, ConnectionMakesThePopupAndTheToolbar) {
    connect();
    // Menu buttons have style 2 and face 0, while toolbar buttons have style 1 and a face. Viewer
    // Output and Run Slide Show are disabled because no presentation is open.
    EXPECT_EQ(
        host_->describeBars(),
        "bar Tools visible=1 pos=1 left=0 top=0 row=0\n"
        "  popup #Vistrel 'Orvane Lanterra' enabled=1 visible=1\n"
        "    button #CardView-Exec3 'Viewer Output' style=2 enabled=0 visible=1 face=0\n"
        "    button #Slide-Exec3 'Run Slide Show' style=2 enabled=0 visible=1 face=0\n"
        "    button #Comm-Setting3 'Communication Settings' style=2 enabled=1 visible=1 "
        "face=0\n"
        "    button #Setting3 'Setting' style=2 enabled=1 visible=1 face=0\n"
        "    button #Help3 'Help' style=2 enabled=1 visible=1 face=0\n"
        // The very first connection hides the new toolbar.
        "bar Orvane Lanterra visible=0 pos=1 left=0 top=0 row=0\n"
        "  button @CardViewerT3 'Viewer Output' style=1 enabled=0 visible=1 face=1\n"
        "  button @Slide-ExecT3 'Run Slide Show' style=1 enabled=0 visible=1 face=1\n"
        "  button @CommSettingT3 'Communication Settings' style=1 enabled=1 visible=1 "
        "face=1\n"
        // The settings button's tool tip is the settings window's title.
        "  button @SettingT3 'Orvane Lanterra / Settings' style=1 enabled=1 visible=1 face=1\n"
        "  button @HelpT3 'Help' style=1 enabled=1 visible=1 face=1\n");
    // The first connection records the first start as 1, which is why the new toolbar is hidden
    // only that once.
    EXPECT_EQ(userKey().GetDWORD(kValueFirstStart, 0), 1);
    // Every button runs the add-in.
    for (const auto& call : host_->calls()) {
        if (call.member == "Control.OnAction=") {
            EXPECT_EQ(call.args, "!<Vistrel.AddInDesigner1>");
        }
    }
}

TEST_F(CommandBarTest, ALaterConnectionReusesTheControlsAsTheyAre) {
    connect();
    // A host shutdown leaves the bars in place for the next connection, as
    // ClosingTheProgramLeavesBothInPlace shows.
    host_->disconnect(kRemoveHostShutdown);
    // The user renamed a button and showed the toolbar meanwhile.
    auto bar = host_->application()->commandBar(kToolbarName).value;
    bar->findControl(kTagButtonHelp).value->setCaption("My help");
    bar->setVisible(true);
    // The call log is cleared so that only the second connection's calls are counted.
    host_->clearCalls();

    connect();
    for (auto tag : {kTagPopup, kTagMenuHelp, kTagButtonHelp, kTagButtonSlideExec})
        EXPECT_EQ(host_->countControls(tag), 1) << tag;
    EXPECT_EQ(bar->findControl(kTagButtonHelp).value->caption().value, "My help");
    EXPECT_TRUE(bar->visible().value);
    // Controls are found by tag and reused as they are: nothing is added and no caption is
    // written, so the user's caption and visibility survive.
    EXPECT_EQ(host_->count("Bar.Controls.Add"), 0);
    EXPECT_EQ(host_->count("CommandBars.Add"), 0);
    EXPECT_EQ(host_->count("Control.Caption="), 0);
}

TEST_F(CommandBarTest, AddBarControlReturnsAFoundControlUnchanged) {
    auto tools = host_->application()->commandBar("Tools").value;
    auto first = AddBarControl(*tools, "#x", "One", kControlButton, kButtonCaption, 0);
    ASSERT_TRUE(first);
    host_->clearCalls();
    // A second call with the same tag but a new caption, style and face returns the existing
    // control untouched; the log shows only a find and a caption read.
    auto again = AddBarControl(*tools, "#x", "Two", kControlButton, kButtonIcon, kFaceHelp);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->caption().value, "One");
    EXPECT_EQ(host_->barLog(),
              (std::vector<std::string>{"Tools Bar.FindControl #x", "#x Control.Caption"}));
}

TEST_F(CommandBarTest, CommandsFollowTheOpenPresentations) {
    connect();
    auto enabled = [&](std::string_view tag) {
        auto tools = host_->application()->commandBar("Tools").value;
        auto bar = host_->application()->commandBar(kToolbarName).value;
        auto c = tools->findControl(tag).value;
        if (!c) c = bar->findControl(tag).value;
        return c->enabled().value;
    };
    const std::string_view gated[] = {kTagMenuSlideExec, kTagMenuCardViewer, kTagButtonSlideExec,
                                      kTagButtonCardViewer};
    // The four commands that need a presentation are disabled after connection while none is open.
    for (auto tag : gated) EXPECT_FALSE(enabled(tag)) << tag;
    host_->open(PresentationSetup{});
    for (auto tag : gated) EXPECT_TRUE(enabled(tag)) << tag;
    PresentationSetup second;
    second.fullName = "Presentation2";
    second.slides = 1;
    host_->newPresentation(second);
    host_->closeActive();
    // Closing one of two presentations keeps them enabled.
    for (auto tag : gated) EXPECT_TRUE(enabled(tag)) << tag;
    // The close event comes while the last presentation is still counted.
    host_->closeActive();
    // The add-in must not count the presentation being closed, or the commands would stay enabled.
    for (auto tag : gated) EXPECT_FALSE(enabled(tag)) << tag;
    EXPECT_TRUE(enabled(kTagMenuHelp));
}

TEST_F(CommandBarTest, UnloadingByTheUserSavesThePlaceAndRemovesBoth) {
    connect();
    auto bar = host_->application()->commandBar(kToolbarName).value;
    bar->setLeft(120);
    bar->setTop(40);
    bar->setRowIndex(3);
    // A removal by the user saves the toolbar's left, top and row index to the user key and
    // deletes the toolbar and the popup.
    host_->disconnect(kRemoveUserClosed);
    EXPECT_FALSE(host_->barExists(std::string(kToolbarName)));
    EXPECT_EQ(host_->countControls(kTagPopup), 0);
    EXPECT_EQ(host_->countControls(kTagMenuHelp), 0);
    EXPECT_EQ(userKey().GetDWORD(kValueToolBarLeft, -1), 120);
    EXPECT_EQ(userKey().GetDWORD(kValueToolBarTop, -1), 40);
    EXPECT_EQ(userKey().GetDWORD(kValueToolBarRowIndex, -1), 3);

    // Loaded again, the toolbar comes back where it was, and visible.
    connect();
    // After a removal by the user the toolbar comes back visible=1, unlike the first connection,
    // and at the saved place.
    EXPECT_NE(host_->describeBars().find("bar Orvane Lanterra visible=1 pos=1 left=120 top=40 "
                                         "row=3"),
              std::string::npos);
}

TEST_F(CommandBarTest, ClosingTheProgramLeavesBothInPlace) {
    connect();
    host_->disconnect(kRemoveHostShutdown);
    EXPECT_TRUE(host_->barExists(std::string(kToolbarName)));
    EXPECT_EQ(host_->countControls(kTagPopup), 1);
    // On host shutdown nothing is saved, so reading the position gives the -1 default.
    EXPECT_EQ(userKey().GetDWORD(kValueToolBarLeft, -1), -1);
}

TEST_F(CommandBarTest, RemovalGoesOnPastAFailedStep) {
    connect();
    // A failing Control.Delete does not stop the removal: the toolbar still goes and the position
    // is still saved, with top 0 because it was never moved.
    host_->failOn("Control.Delete");
    host_->disconnect(kRemoveUserClosed);
    EXPECT_FALSE(host_->barExists(std::string(kToolbarName)));
    EXPECT_EQ(userKey().GetDWORD(kValueToolBarTop, -1), 0);
}

TEST_F(CommandBarTest, AFailingMenuShowsTheAddinErrorOnceAndTheToolbarStillComes) {
    // The count 2 makes the second Bar.Controls.Add call fail.
    host_->failOn("Bar.Controls.Add", 2);  // the first item of the popup
    connect();
    auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Error!");
    // rfind(..., 0) == 0 checks that the text starts with this prefix; the error number that
    // follows it varies.
    EXPECT_EQ(shown[0].text.rfind("An error occurred in the COM add-in named 'Orvane Lanterra'.\r\n"
                                  "Error #:",
                                  0),
              0u);
    // The toolbar is still built after the menu failed.
    EXPECT_EQ(host_->countControls(kTagButtonHelp), 1);
}

TEST_F(CommandBarTest, ButtonFacesAreSixteenPixelPicturesOfTheirOwn) {
    std::vector<std::vector<uint8_t>> seen;
    for (int32_t id :
         {kFaceSlideExec, kFaceSetting, kFaceCardViewer, kFaceHelp, kFaceCommSetting}) {
        auto face = LoadFace(id);
        ASSERT_TRUE(face) << id;
        // Each face is 16 by 16 pixels of three bytes each, 768 bytes in all.
        EXPECT_EQ(face->bgr.size(), 16u * 16 * 3);
        for (const auto& other : seen) EXPECT_NE(other, face->bgr) << id;
        seen.push_back(face->bgr);
    }
    // An id that is none of the five faces gives no face.
    EXPECT_FALSE(LoadFace(102));
}

}  // namespace
}  // namespace lanterra::vistrel
