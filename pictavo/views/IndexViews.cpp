/*
 * Qt views for the progress bar (frmBar), the overwrite question (frmIndexOwrite), the splash
 * (frmSplash) and the index options (frmIndexOption). InstallIndexViews attaches one of each to
 * the shared logic objects unless the UI is headless, and RemoveIndexViews detaches them. The
 * progress window is built once and reused; the splash window is rebuilt on each show and
 * destroyed on close. The overwrite and options dialogs are built for each modal run, destroyed on
 * return, and hand back the user's answer. The options view sends each edit to frmIndexOption and
 * then re-reads all of its time controls from it.
 */
#include "pictavo/views/IndexViews.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>

#include "pictavo/MainMod.h"
#include "pictavo/Resource.h"
#include "pictavo/frmBar.h"
#include "pictavo/frmIndexOption.h"
#include "pictavo/frmIndexOwrite.h"
#include "pictavo/frmSplash.h"
#include "platform/ui/QtFont.h"

namespace lanterra::pictavo {

namespace {

// Converts the logic's std::string text for Qt.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Gives a window the program's window font, converted from the UI port's font.
void styleWindow(QWidget* window) {
    window->setFont(lanterra::ui::toQFont(WindowFont()));
}

// adjustSize comes first so the rectangle reflects the laid-out size. For example, with an
// available area of 1920×1040 and a 400×200 window, the centres (959,519) and (199,99) put the
// window's corner at (760,420). With no primary screen, the window stays where it is.
void centreOnScreen(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->adjustSize();
        window->move(area.center() - window->rect().center());
    }
}

// The progress window is a member, built once. It is shown and centred by the first refresh after
// it was hidden.
class ProgressView final : public frmBar::View {
  public:
    ProgressView() {
        // There is no close box: only the logic's hide() takes the window away.
        window_.setWindowFlag(Qt::WindowCloseButtonHint, false);
        styleWindow(&window_);
        auto* layout = new QVBoxLayout(&window_);
        label5_ = new QLabel;
        label3_ = new QLabel;
        label3_->setMinimumWidth(360);
        bar_ = new QProgressBar;
        // A 0 to 100 range lets bar.percent() go in unscaled.
        bar_->setRange(0, 100);
        layout->addWidget(label5_);
        layout->addWidget(label3_);
        layout->addWidget(bar_);
    }
    // repaint paints at once instead of queueing an update, so each step shows even when no events
    // are processed between calls.
    void refresh(const frmBar& bar) override {
        window_.setWindowTitle(q(bar.caption()));
        label5_->setText(q(bar.line1()));
        label3_->setText(q(bar.line2()));
        bar_->setValue(bar.percent());
        if (!window_.isVisible()) {
            centreOnScreen(&window_);
            window_.show();
        }
        window_.repaint();
    }
    void hide() override { window_.hide(); }

  private:
    QDialog window_;
    QLabel* label5_;
    QLabel* label3_;
    QProgressBar* bar_;
};

class OverwriteView final : public frmIndexOwrite::View {
  public:
    // A new dialog is built for each question. The answer starts as the Cancel index and stays
    // that way unless a button is clicked.
    int showModal(const frmIndexOwrite& dialog) override {
        QDialog window;
        styleWindow(&window);
        window.setWindowTitle(q(dialog.Caption()));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(q(dialog.question())));
        auto* file = new QLabel(q(dialog.fileLine()));
        // The file line uses the native font when one is configured.
        if (auto native = NativeFont()) file->setFont(lanterra::ui::toQFont(*native));
        layout->addWidget(file);
        layout->addWidget(new QLabel(q(dialog.Note())));
        auto* grid = new QGridLayout;
        int clicked = frmIndexOwrite::kCancelIndex;
        int slot = 0;
        for (const auto& button : frmIndexOwrite::Buttons()) {
            auto* push = new QPushButton(q(dialog.ButtonCaption(button.index)));
            push->setAttribute(Qt::WA_InputMethodEnabled, false);
            // The lambda captures by reference. This is valid because exec() blocks until the
            // dialog is gone; the button index is captured by value.
            QObject::connect(push, &QPushButton::clicked, &window, [&, index = button.index] {
                clicked = index;
                window.accept();
            });
            // Buttons fill two columns: slots 0, 1 and 2 go to (0,0), (0,1) and (1,0).
            grid->addWidget(push, slot / 2, slot % 2);
            ++slot;
        }
        layout->addLayout(grid);
        centreOnScreen(&window);
        window.exec();  // Escape rejects: Cancel stays the answer
        return clicked;
    }
};

// Up and Down in a duration box step it, as on a spin control.
class UpDownKeys final : public QObject {
  public:
    // The filter is parented to its box, so it is destroyed with it.
    UpDownKeys(QObject* parent, std::function<void(int)> step)
        : QObject(parent), step_(std::move(step)) {}
    // Up steps by +1 and Down by -1, and the key is consumed so the line edit never sees it. All
    // other events pass through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                step_(key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void(int)> step_;
};

class SplashView final : public frmSplash::View {
  public:
    void show(const frmSplash& splash) override {
        // Each show builds a fresh window, and assigning it destroys any earlier one.
        window_ = std::make_unique<QDialog>();
        window_->setObjectName("frmSplash");
        styleWindow(window_.get());
        window_->setWindowTitle(q(splash.Caption()));
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        auto* label = new QLabel(q(splash.label()));
        label->setObjectName("lblSplash");
        label->setAlignment(Qt::AlignCenter);
        // The one thing the window says while the user waits: larger than
        // the controls' text, and never narrower than the caption above it.
        QFont font = label->font();
        // A 9 pt font becomes 13.5 pt; a 7 pt font would give 10.5 pt and is raised to 12.
        font.setPointSizeF(std::max(font.pointSizeF() * 1.5, kMinimumPointSize));
        label->setFont(font);
        layout->addWidget(label);
        const QFontMetrics captionMetrics(window_->font());
        // The minimum width is the caption's width plus 96 pixels for the frame's buttons, so the
        // title is not cut short.
        window_->setMinimumWidth(captionMetrics.horizontalAdvance(window_->windowTitle()) +
                                 kTitleBarButtons);
        centreOnScreen(window_.get());
        window_->show();
        // The presentation program starts right after this and nothing
        // repaints until it is up: paint once the window is really on the
        // screen, or the user sees an empty box the whole time.
        QElapsedTimer waited;
        waited.start();
        // Events are processed in slices of up to 20 ms until the window is exposed or 2000 ms
        // have passed. The paint and the flush below follow in either case.
        while (!window_->windowHandle()->isExposed() && waited.elapsed() < kMapWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        window_->repaint();
        QCoreApplication::processEvents();
    }
    // Destroying the dialog removes it from the screen.
    void close() override { window_.reset(); }

  private:
    static constexpr int kMargin = 24;
    static constexpr double kMinimumPointSize = 12;
    static constexpr int kTitleBarButtons = 96;  // room for the frame's own buttons
    static constexpr int kMapWaitMs = 2000;
    std::unique_ptr<QDialog> window_;
};

class OptionsView final : public frmIndexOption::View {
  public:
    // Returns true only after OK, once the combo choices and OK have reached the dialog. Cancel,
    // Escape or the close box call dialog.Cancel and return false.
    bool exec(frmIndexOption& dialog) override {
        QDialog window;
        styleWindow(&window);
        window.setWindowTitle(q(dialog.Caption()));
        auto* layout = new QVBoxLayout(&window);

        layout->addWidget(new QLabel(q(GetText(msg::kDisplayResolution))));
        auto* combo1 = new QComboBox;
        for (const auto& item : dialog.ResolutionItems()) combo1->addItem(q(item));
        // The combos start at the dialog's items and are read back only on OK.
        combo1->setCurrentIndex(dialog.resolutionItem());
        layout->addWidget(combo1);

        layout->addWidget(new QLabel(q(GetText(msg::kAutoConversionMethod))));
        auto* combo2 = new QComboBox;
        for (const auto& item : dialog.FormatItems()) combo2->addItem(q(item));
        combo2->setCurrentIndex(dialog.formatItem());
        layout->addWidget(combo2);
        auto* note = new QLabel(q(GetText(msg::kAutoConversionExplained)));
        note->setWordWrap(true);
        layout->addWidget(note);

        auto* check1 = new QCheckBox(q(GetText(msg::kLockAspectRatio)));
        check1->setChecked(dialog.aspectChecked());
        // The initial setChecked runs before this connection, so only the user's changes reach
        // ClickAspect.
        QObject::connect(check1, &QCheckBox::toggled, [&](bool on) { dialog.ClickAspect(on); });
        layout->addWidget(check1);

        auto* frame1 = new QGroupBox(q(GetText(msg::kSlideSwitching)));
        auto* frameLayout = new QVBoxLayout(frame1);
        auto* follow = new QRadioButton(q(GetText(msg::kFollowDisplayDevice)));
        auto* duration = new QRadioButton(q(GetText(msg::kSetDuration)));
        (dialog.followDevice() ? follow : duration)->setChecked(true);
        frameLayout->addWidget(follow);
        frameLayout->addWidget(duration);
        auto* timeRow = new QHBoxLayout;
        QLineEdit* boxes[3];
        // The validator accepts digits only, including an empty box. It is shared by the three
        // boxes and owned by the window.
        auto* validator = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), &window);
        for (int i = 0; i < 3; ++i) {
            boxes[i] = new QLineEdit;
            boxes[i]->setValidator(validator);
            boxes[i]->setMaximumWidth(48);
            timeRow->addWidget(boxes[i]);
            if (i < 2) timeRow->addWidget(new QLabel(":"));
        }
        timeRow->addWidget(new QLabel(q(GetText(msg::kTimeFormat))));
        // Up on the bar is more time, as on a spin control. A vertical bar
        // grows downwards (its arrows, keys and wheel alike), so it holds the
        // seconds negated.
        auto* scroll = new QScrollBar(Qt::Vertical);
        scroll->setObjectName("vsbTime");
        // For example, 90 seconds is held as -90. The up arrow lowers the value to -91, which
        // Scroll receives as 91.
        scroll->setRange(-frmIndexOption::kScrollMax, -frmIndexOption::kScrollMin);
        timeRow->addWidget(scroll);
        frameLayout->addLayout(timeRow);
        layout->addWidget(frame1);

        // This is set while show writes values, so the valueChanged that setValue emits is not
        // sent back as a user scroll.
        bool syncing = false;
        // Re-reads the boxes, the bar and the enabled state from the dialog. A box is rewritten
        // only when its text differs, so the cursor of the box being typed in stays put.
        auto show = [&] {
            syncing = true;
            for (int i = 0; i < 3; ++i)
                if (boxes[i]->text() != q(dialog.timeBoxes()[static_cast<size_t>(i)]))
                    boxes[i]->setText(q(dialog.timeBoxes()[static_cast<size_t>(i)]));
            scroll->setValue(-dialog.scrollValue());
            for (auto* box : boxes) box->setEnabled(dialog.durationEnabled());
            scroll->setEnabled(dialog.durationEnabled());
            syncing = false;
        };
        for (int i = 0; i < 3; ++i) {
            // After each edit the whole group is synced again, so the scroll bar and the other
            // boxes show whatever the dialog now holds.
            QObject::connect(boxes[i], &QLineEdit::textEdited, [&, i](const QString& text) {
                dialog.EditBox(i, text.toStdString());
                show();
            });
            // Enter in the first two boxes moves focus to the next box.
            if (i < 2)
                QObject::connect(boxes[i], &QLineEdit::returnPressed,
                                 [&, i] { boxes[i + 1]->setFocus(); });
            boxes[i]->setObjectName(QString("txtTimeInp_%1").arg(i));
            boxes[i]->installEventFilter(new UpDownKeys(boxes[i], [&, i](int direction) {
                dialog.StepBox(i, direction);
                show();
            }));
        }
        // Bar moves are negated back to seconds before they reach Scroll.
        QObject::connect(scroll, &QScrollBar::valueChanged, [&](int value) {
            if (syncing) return;
            dialog.Scroll(-value);
            show();
        });
        // Choosing Duration unchecks Follow, which emits toggled(false). This one connection
        // therefore reports both choices.
        QObject::connect(follow, &QRadioButton::toggled, [&](bool on) {
            dialog.SelectFollowDevice(on);
            show();
        });
        // The first sync sets the boxes' values and enabled state before the window is shown.
        show();

        auto* buttons = new QHBoxLayout;
        auto* ok = new QPushButton(q(GetText(msg::kOkButton)));
        auto* cancel = new QPushButton(q(GetText(msg::kCancelButton)));
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);

        centreOnScreen(&window);
        if (window.exec() != QDialog::Accepted) {
            dialog.Cancel();
            return false;
        }
        // The other settings reached the dialog while being edited. The two combos are read only
        // here, after OK.
        dialog.SelectResolution(combo1->currentIndex());
        dialog.SelectFormat(combo2->currentIndex());
        dialog.OK();
        return true;
    }
};

}  // namespace

void InstallIndexViews() {
    // In headless mode no view is attached.
    if (lanterra::ui::ui().headless()) return;
    progressWindow().setView(std::make_shared<ProgressView>());
    overwriteDialog().setView(std::make_shared<OverwriteView>());
    splashWindow().setView(std::make_shared<SplashView>());
    optionsDialog().setView(std::make_shared<OptionsView>());
}

// Detaching runs whether or not the views were installed.
void RemoveIndexViews() {
    progressWindow().setView(nullptr);
    overwriteDialog().setView(nullptr);
    splashWindow().setView(nullptr);
    optionsDialog().setView(nullptr);
}

}  // namespace lanterra::pictavo
