// The program's dialogs from start-up to the shutdown, without windows.
#include "pictavo/DialogHost.h"

#include <gtest/gtest.h>

#include "pictavo/AppState.h"
#include "pictavo/IniFile.h"
#include "pictavo/frmPptDialog.h"
#include "pictavo/tests/IndexSandbox.h"
#include "platform/registry/Registry.h"

namespace lanterra::pictavo {
namespace {

// Fixture that runs the dialog host on scripted answers. PowerPoint.Application is registered in
// the sandbox registry, and both dialogs are reset before each test.
class DialogHostTest : public testing::IndexSandbox {
  protected:
    void SetUp() override {
        IndexSandbox::SetUp();
        // Gives PowerPoint.Application a class id in the classes root, so that start-up finds a
        // presentation program.
        auto hkcr = lanterra::reg::Registry::forRoot(lanterra::reg::Root::ClassesRoot);
        ASSERT_EQ(hkcr.setString("PowerPoint.Application\\CLSID", "",
                                 "{00000000-0000-0000-0000-000000000001}"),
                  lanterra::reg::Status::Ok);
        // The presentation the answers name as E:\deck.pptx.
        put(card() / "deck.pptx", "slides");
        // The dialogs are process-wide objects, so each test starts with fresh ones.
        pptDialog() = frmPptDialog{};
        indexDialog() = frmIndexDialog{};
    }
    // Collects the dialog events as "<dialog> <event>" strings in order. State and action events
    // are left out, so only opens, hides and closes remain.
    std::vector<std::string> dialogEvents() const {
        std::vector<std::string> out;
        for (const auto& e : events("dialog")) {
            std::string name, event;
            for (const auto& [k, v] : e.extra) {
                if (k == "dialog") name = v;
                if (k == "event") event = v;
            }
            if (event != "state" && event != "action") out.push_back(name + " " + event);
        }
        return out;
    }
};

TEST_F(DialogHostTest, NormalModeLeadsFromThePresentationToTheIndexDialogAndShutsDown) {
    // Each line answers the next prompt: the path and Next on the presentation dialog, drive F:
    // and Cancel on the index dialog, then Yes to confirm the exit.
    answers("Path:E:\\deck.pptx\nNext\nDrive:F:\nCancel\nYes\n");
    DialogHost host("/E");
    ASSERT_TRUE(Startup("/E", host));
    EXPECT_EQ(host.Run(), 0);
    // The presentation dialog is only hidden while the index dialog is up, and it closes last.
    EXPECT_EQ(dialogEvents(), (std::vector<std::string>{"frmPptDialog open", "frmIndexDialog open",
                                                        "frmPptDialog hide", "frmIndexDialog close",
                                                        "frmPptDialog close"}));
    EXPECT_FALSE(pptDialog().loaded());
    // The shutdown saved the settings the dialogs changed.
    const std::string ini = get(workFolder() / "pictavo3.ini");
    // The ini is written with Windows line ends, and the drive is stored with a trailing
    // backslash.
    EXPECT_NE(ini.find("IndexDrive=F:\\\r\n"), std::string::npos) << ini;
}

TEST_F(DialogHostTest, ExportModeOpensTheIndexDialogFirst) {
    answers("Close\nYes\n");
    // The leading "1" with /E starts in export mode, where the index dialog opens alone.
    DialogHost host("1 /E");
    ASSERT_TRUE(Startup("1 /E", host));
    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(dialogEvents(),
              (std::vector<std::string>{"frmIndexDialog open", "frmIndexDialog close"}));
    EXPECT_EQ(events("dialog").front().caption, "Export to Viewer");
}

TEST_F(DialogHostTest, ExitOnThePresentationDialogEndsTheProgram) {
    answers("Exit\n");
    DialogHost host("");
    // An empty command line opens the presentation dialog. Exit ends the run with code 0 and still
    // writes the ini.
    ASSERT_TRUE(Startup("", host));
    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(dialogEvents(),
              (std::vector<std::string>{"frmPptDialog open", "frmPptDialog close"}));
    EXPECT_TRUE(std::filesystem::exists(workFolder() / "pictavo3.ini"));
}

TEST_F(DialogHostTest, APresentationWithBlanksFromAFileManagerOpensWhole) {
    // A desktop entry hands the file over as one argument; the command line
    // joined from the arguments splits it at its blanks.
    put(card() / "My Talk.pptx", "slides");
    const std::string file = (card() / "My Talk.pptx").string();
    answers("Exit\n");
    // The second argument hands over the file as one whole, so the blank in its name survives
    // although the joined command line splits there.
    DialogHost host("/E " + file, file);
    ASSERT_TRUE(Startup("/E " + file, host));
    // The host file is shown in its Windows form on drive E:.
    EXPECT_EQ(pptDialog().path(), "E:\\My Talk.pptx");
    EXPECT_EQ(host.Run(), 0);
}

}  // namespace
}  // namespace lanterra::pictavo
