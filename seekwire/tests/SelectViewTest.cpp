// The Qt window under the offscreen platform: it fills from the search
// thread, its buttons report on the window's own thread, and a callback that
// destroys the selection from inside a click is harmless.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <thread>

#include "pjsim/SearchResponder.h"
#include "pjsim/Simulator.h"
#include "seekwire/views/SelectViews.h"

namespace lanterra::pjsearch {
namespace {

// Creates the process's single QApplication on first use, or reuses one that already exists.
// QT_QPA_PLATFORM is set before construction, since that is when Qt reads it. argc and argv are
// static because QApplication keeps references to them for its whole lifetime.
QApplication& application() {
    static int argc = 1;
    static char name[] = "seekwire_view_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
    return *static_cast<QApplication*>(QApplication::instance());
}

// The visible top-level widget named connectSelect, or null once the window has been closed or
// hidden.
QWidget* selectWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "connectSelect" && w->isVisible()) return w;
    return nullptr;
}

// threads records the thread of each callback, in step with codes; destroyOnCancel, when set, is
// destroyed from inside the Cancel callback.
struct Seen {
    std::vector<int> codes;
    std::vector<std::thread::id> threads;
    std::string chosen;
    std::shared_ptr<Session> destroyOnCancel;
};
Seen* gSeen = nullptr;

void callback(int32_t code, int32_t, void* data) {
    gSeen->codes.push_back(code);
    gSeen->threads.push_back(std::this_thread::get_id());
    // data is read as a SearchResult only for SELECTED, taking entry 0's address.
    if (code == SW_CODE_SELECTED) gSeen->chosen = static_cast<SearchResult*>(data)->PJData[0].ucIP;
    if (code == SW_CODE_CANCELLED && gSeen->destroyOnCancel) gSeen->destroyOnCancel->destroy();
}

class SelectViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        gSeen = &seen_;
        tcpPort_ = sim_.startTcp("127.0.0.1", 0);
        udpPort_ = responder_.start("127.0.0.1", 0, uint16_t(tcpPort_));
        ASSERT_GT(udpPort_, 0);
        ::setenv("LANTERRA_SEEKWIRE_UDP_PORT", std::to_string(udpPort_).c_str(), 1);
        // A session limited to one subnet and started with the Qt window maker, so each test finds
        // the window already shown.
        session_ = std::make_shared<Session>(2068, 0, 0x10000000,
                                             std::vector<Subnet>{{0x7F000001, 0xFFFFFFFF}});
        ASSERT_TRUE(session_->start(callback, false, views::makeSelectWindow));
    }
    void TearDown() override {
        session_->destroy();
        // Runs the events still pending after destroy before the next test starts.
        QApplication::processEvents();
        ::unsetenv("LANTERRA_SEEKWIRE_UDP_PORT");
        gSeen = nullptr;
    }

    // Runs the window's events until the search has ended; the search's own
    // limit bounds it.
    void waitForSearch() {
        // Callbacks reach seen_ only while this thread processes events, so the loop blocks on
        // events and checks again after each batch.
        while (std::find(seen_.codes.begin(), seen_.codes.end(), SW_CODE_SEARCH_FINISHED) ==
               seen_.codes.end())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    Seen seen_;
    pjsim::Simulator sim_;
    pjsim::SearchResponder responder_{sim_};
    int tcpPort_ = 0, udpPort_ = 0;
    std::shared_ptr<Session> session_;
};

TEST_F(SelectViewTest, ListsTheProjectorAndReportsTheChoiceOnTheWindowsThread) {
    QWidget* window = selectWindow();
    ASSERT_NE(window, nullptr);
    waitForSearch();
    auto* list = window->findChild<QTreeWidget*>("list");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "PJSIM");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "127.0.0.1");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "on");
    auto* select = window->findChild<QPushButton*>("select");
    EXPECT_FALSE(select->isEnabled()) << "nothing chosen yet";
    // Choosing the row is what enables Select.
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_TRUE(select->isEnabled());

    // The grab is saved under the build directory; only a non-null image is checked.
    std::filesystem::create_directories(std::string(LANTERRA_BINARY_DIR) + "/screenshots");
    QImage shot = window->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(QString(LANTERRA_BINARY_DIR) + "/screenshots/seekwire-select-en.png");

    select->click();
    ASSERT_FALSE(seen_.codes.empty());
    EXPECT_EQ(seen_.codes.back(), SW_CODE_SELECTED);
    EXPECT_EQ(seen_.chosen, "127.0.0.1");
    // Every callback, search codes included, ran on this test's thread, the one running the
    // window's events.
    for (auto id : seen_.threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(selectWindow(), nullptr) << "the window is gone after a choice";
}

TEST_F(SelectViewTest, ButtonsReportTheirCodes) {
    QWidget* window = selectWindow();
    ASSERT_NE(window, nullptr);
    waitForSearch();
    window->findChild<QPushButton*>("help")->click();
    EXPECT_EQ(seen_.codes.back(), SW_CODE_HELP);
    window->findChild<QPushButton*>("search")->click();
    EXPECT_EQ(seen_.codes.back(), SW_CODE_SEARCH_STARTED);
    // Searching again empties the list at once.
    EXPECT_EQ(window->findChild<QTreeWidget*>("list")->topLevelItemCount(), 0);
    // Typing an address makes Select ask it.
    window->findChild<QLineEdit*>("address")->setText("127.0.0.1");
    EXPECT_TRUE(window->findChild<QPushButton*>("select")->isEnabled());
    window->close();
    EXPECT_EQ(seen_.codes.back(), SW_CODE_CLOSED);
}

TEST_F(SelectViewTest, ACallbackDestroyingTheSelectionFromInsideAClick) {
    // The callback destroys this same session when Cancel arrives, from inside the click.
    seen_.destroyOnCancel = session_;
    QWidget* window = selectWindow();
    ASSERT_NE(window, nullptr);
    window->findChild<QPushButton*>("cancel")->click();
    // Reset so that seen_ holds no extra reference to the session after the click.
    seen_.destroyOnCancel.reset();
    EXPECT_EQ(seen_.codes.back(), SW_CODE_CANCELLED);
    // The window disappears only after the pending events run.
    QApplication::processEvents();
    EXPECT_EQ(selectWindow(), nullptr);
    EXPECT_TRUE(session_->destroyed());
}

}  // namespace
}  // namespace lanterra::pjsearch
