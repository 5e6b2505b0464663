// The UI with Qt 6 Widgets windows, built into the Qt module. It records the
// same events as the headless one when $LANTERRA_UI_LOG is set, so a windowed
// run can be checked too.
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/ui/QtEntry.h"
#include "platform/ui/UiCommon.h"

namespace lanterra::ui {
namespace {

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
        case Icon::Stop:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonMap {
    int answer;
    QMessageBox::StandardButton button;
};
constexpr ButtonMap kButtons[] = {
    {IdOk, QMessageBox::Ok},       {IdCancel, QMessageBox::Cancel}, {IdAbort, QMessageBox::Abort},
    {IdRetry, QMessageBox::Retry}, {IdIgnore, QMessageBox::Ignore}, {IdYes, QMessageBox::Yes},
    {IdNo, QMessageBox::No},
};

QMessageBox::StandardButton qtButton(int answer) {
    for (const auto& entry : kButtons) {
        if (entry.answer == answer) return entry.button;
    }
    return QMessageBox::NoButton;
}

int answerOf(QMessageBox::StandardButton button) {
    for (const auto& entry : kButtons) {
        if (entry.button == button) return entry.answer;
    }
    return 0;
}

// Beside the caption a title bar holds the window's icon and its buttons.
constexpr int kTitleBarRoomPx = 160;

// A box sizes itself to its text; a caption longer than a short text would be
// cut in the title bar ("Expor...ewer"), so the box is made wide enough for it.
void keepTitleWhole(QMessageBox& dialog) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid == nullptr) return;
    const int width = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                          .horizontalAdvance(dialog.windowTitle()) +
                      kTitleBarRoomPx;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// QApplication keeps references to argc and argv for its whole life.
int gArgc = 1;
char gProgram[] = "lanterra";
char* gArgv[] = {gProgram, nullptr};

class QtUi final : public UiCommon {
  public:
    QtUi() {
        if (QCoreApplication::instance() == nullptr) {
            // Deliberately never destroyed: tearing Qt down during static
            // destruction crashes more often than it frees anything useful.
            new QApplication(gArgc, gArgv);
        }
        windows_.setOnChange([this] { watchWindows(); });
    }

    ~QtUi() override {
        windows_.setOnChange(nullptr);
        dropNotifiers();
        for (auto& [id, timer] : timers_) delete timer;
        if (waiting_) QApplication::restoreOverrideCursor();
    }

    bool headless() const override { return false; }

    int messageBox(const MessageBox& box) override {
        QMessageBox dialog;
        dialog.setWindowTitle(QString::fromStdString(box.caption));
        dialog.setText(QString::fromStdString(box.text));
        dialog.setIcon(qtIcon(box.icon));
        QMessageBox::StandardButtons buttons;
        for (const auto& caption : buttonCaptions(box.buttons)) {
            buttons |= qtButton(answerFromCaption(caption));
        }
        dialog.setStandardButtons(buttons);
        int defaultAnswer = answerFromCaption(defaultCaption(box));
        dialog.setDefaultButton(qtButton(defaultAnswer));
        if (box.topmost) dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
        keepTitleWhole(dialog);
        dialog.exec();
        int answer = answerOf(dialog.standardButton(dialog.clickedButton()));
        // Closed without a button (no escape button, or the loop was quit):
        // the default button is what the user gets.
        bool defaulted = answer == 0;
        if (defaulted) answer = defaultAnswer;
        record(messageBoxEvent(box, captionFromAnswer(answer), defaulted));
        return answer;
    }

    void setWaitCursor(bool wait) override {
        if (wait == waiting_) return;
        waiting_ = wait;
        if (wait) {
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        } else {
            QApplication::restoreOverrideCursor();
        }
    }

    void pumpMessages() override {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TimerId startTimer(int milliseconds, bool repeating, std::function<void()> onTick) override {
        TimerId id = nextTimerId_++;
        auto* timer = new QTimer();
        timer->setSingleShot(!repeating);
        timer->setInterval(std::max(milliseconds, 1));
        QObject::connect(timer, &QTimer::timeout, [this, id, onTick = std::move(onTick)] {
            auto found = timers_.find(id);
            if (found == timers_.end()) return;
            std::function<void()> tick = onTick;  // the handler may stop this timer
            if (found->second->isSingleShot()) stopTimer(id);
            if (tick) tick();
        });
        timers_[id] = timer;
        timer->start();
        return id;
    }

    void stopTimer(TimerId id) override {
        auto found = timers_.find(id);
        if (found == timers_.end()) return;
        found->second->stop();
        found->second->deleteLater();  // may be inside its own timeout signal
        timers_.erase(found);
    }

    int runLoop() override {
        if (!quitPending_) {
            inLoop_ = true;
            quitCode_ = QApplication::exec();
            inLoop_ = false;
        }
        quitPending_ = false;
        return quitCode_;
    }

    void quit(int code) override {
        quitCode_ = code;
        if (inLoop_) {
            QCoreApplication::exit(code);
        } else {
            quitPending_ = true;
        }
    }

  private:
    void dropNotifiers() {
        for (auto& notifier : notifiers_) {
            if (notifier) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
        }
        notifiers_.clear();
    }

    void watchWindows() {
        dropNotifiers();
        for (int fd : windows_.descriptors()) {
            auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
            QObject::connect(notifier, &QSocketNotifier::activated, [this] { windows_.serve(); });
            notifiers_.emplace_back(notifier);
        }
    }

    std::map<TimerId, QTimer*> timers_;
    std::vector<QPointer<QSocketNotifier>> notifiers_;
    TimerId nextTimerId_ = 1;
    bool waiting_ = false;
    bool inLoop_ = false;
    bool quitPending_ = false;
    int quitCode_ = 0;
};

}  // namespace
}  // namespace lanterra::ui

// Looked up by makeQtUi() of the UI core.
LANTERRA_QT_ENTRY lanterra::ui::Ui* lanterra_make_windowed_ui() {
    return new lanterra::ui::QtUi;
}
