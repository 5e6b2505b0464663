// The converter's windows under Qt's offscreen platform: a sandbox whose UI
// port shows real windows, a queue of hands for the modal windows that come up
// (message boxes, the options, the overwrite question, the review), and
// screenshots into the build folder.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <deque>
#include <functional>
#include <set>
#include <string>

#include "pictavo/IniFile.h"
#include "pictavo/frmIndexDialog.h"
#include "pictavo/frmPptDialog.h"
#include "pictavo/tests/IndexSandbox.h"
#include "pictavo/views/DialogViews.h"
#include "pictavo/views/IndexViews.h"
#include "platform/ui/tests/Screenshot.h"

namespace lanterra::pictavo::testing {

class QtWindows : public IndexSandbox {
  protected:
    void SetUp() override {
        IndexSandbox::SetUp();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("LANTERRA_UI", "qt", 1);
        lanterra::ui::setUi(lanterra::ui::makeQtUi());
        pptDialog() = frmPptDialog{};
        indexDialog() = frmIndexDialog{};
        InstallIndexViews();
        InstallDialogViews();
        hands_ = new QTimer;
        hands_->setInterval(10);
        QObject::connect(hands_, &QTimer::timeout, [this] { lendAHand(); });
        hands_->start();
    }
    void TearDown() override {
        delete hands_;
        RemoveDialogViews();
        RemoveIndexViews();
        for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
        QApplication::processEvents();
        lanterra::ui::setUi(lanterra::ui::makeHeadlessUi());
        setenv("LANTERRA_UI", "headless", 1);
        IndexSandbox::TearDown();
    }

    // The next thing the user does, in order. A hand gets the active modal
    // window (or null) and returns false to wait.
    using Hand = std::function<bool(QWidget*)>;
    void then(Hand hand) { hands.push_back(std::move(hand)); }
    // Something done while no modal window is up. It runs from a timer of its
    // own, so the modal windows it opens get their hands too.
    void thenDo(std::function<void()> action) {
        then([action](QWidget* modal) {
            if (modal != nullptr) return false;
            QTimer::singleShot(0, action);
            return true;
        });
    }
    // Waits until a window with this name or title is visible.
    void thenWaitFor(const QString& name) {
        then([name](QWidget*) { return topLevel(name) != nullptr; });
    }
    // The next message box: screenshot (when named) and press the button.
    void thenBox(QMessageBox::StandardButton button, std::string screenshotName = {}) {
        then([this, button, screenshotName](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box == nullptr || box->button(button) == nullptr) return false;
            boxTexts.push_back(box->text().toStdString());
            if (!screenshotName.empty()) screenshot(box, screenshotName);
            box->button(button)->click();
            return true;
        });
    }

    // Runs the program's loop until quit() or the time is up.
    void runLoop(int seconds = 60) {
        QTimer::singleShot(seconds * 1000, [] { lanterra::ui::ui().quit(99); });
        EXPECT_EQ(lanterra::ui::ui().runLoop(), 0) << "the loop ran out of time";
    }
    // Lets the windows settle for a moment outside any loop of the program.
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }

    static QWidget* topLevel(const QString& name) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() &&
                (window->objectName() == name || window->windowTitle() == name))
                return window;
        return nullptr;
    }

    static void screenshot(QWidget* window, const std::string& name) {
        lanterra::ui::testing::screenshot(window, name);
    }

    std::deque<Hand> hands;
    std::vector<std::string> boxTexts;

  private:
    void lendAHand() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && !modal->isVisible()) return;
        if (hands.empty()) return;
        Hand hand = hands.front();
        if (hand(modal)) hands.pop_front();
    }

    QTimer* hands_ = nullptr;
};

}  // namespace lanterra::pictavo::testing
