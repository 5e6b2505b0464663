/*
 * Qt windows for the indicator and the connect dialog, behind the IndicatorView and ConnectView
 * interfaces. Each window is a CancelDialog whose title-bar close, Escape key and Cancel button
 * all call `cancel()` on the owning Indicator or ConnectDialog. A view rewrites every widget from
 * the model on each `show()` call, and makes the window visible only the first time. Destroying a
 * view hides the window and defers its deletion. The factories return null when there is no
 * QApplication, and the exported entries release ownership to the caller, with static_asserts
 * tying their signatures to the header's entry types.
 */
#include "noticor/views/DialogViews.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>
#include <type_traits>

#include "platform/ui/QtEntry.h"

namespace lanterra::pjdisp::views {

namespace {

constexpr int kPathWidthPx = 380;

// The dialog font of strings 200..202 (face, character set, height).
QFont dialogFont(const Strings& strings) {
    // Starts from the application font, so that an empty face or height string leaves that part
    // unchanged.
    QFont font = QApplication::font();
    std::string face = strings.text(ids::kFontFace);
    // The string's face comes first in the family list, with the current family kept as a fallback
    // in case that face is missing.
    if (!face.empty()) font.setFamilies({QString::fromStdString(face), font.family()});
    int height = std::atoi(strings.text(ids::kFontHeight).c_str());
    // A height of 0, which includes text that `atoi` cannot read, keeps the size. Otherwise the
    // absolute value is used in pixels, so "-12" gives 12 px.
    if (height != 0) font.setPixelSize(std::abs(height));
    return font;
}

// A dialog whose window close counts as Cancel.
class CancelDialog : public QDialog {
  public:
    explicit CancelDialog(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {
        // The view, not Qt, decides when the window is deleted, so closing it must not free it.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setModal(false);
    }
    void closeEvent(QCloseEvent* event) override {
        // The close is ignored, so the window stays as it is. The owner's cancel then decides what
        // happens, and may destroy the view.
        event->ignore();
        if (onCancel_) onCancel_();
    }
    // Escape arrives here. `QDialog::reject` is not called, so the window neither hides nor ends
    // on its own.
    void reject() override {
        if (onCancel_) onCancel_();
    }

  private:
    std::function<void()> onCancel_;
};

QProgressBar* animation(QWidget* parent) {
    // The parent owns the bar and deletes it with the window.
    auto* busy = new QProgressBar(parent);
    busy->setObjectName("animation");
    busy->setRange(0, 0);  // an endless busy indicator
    busy->setTextVisible(false);
    busy->setFixedHeight(10);
    return busy;
}

// Owns the window; destroying the view (on close or Cancel, possibly from
// inside the window's own click handler) only hides it and defers deletion.
template <typename Base>
class WindowView : public Base {
  public:
    // `window_` is a QPointer, so it is null if Qt has already deleted the window. `deleteLater`
    // is used because this destructor can run inside the window's own click handler, and deleting
    // it there would free the object whose handler is still running.
    ~WindowView() override {
        if (window_) {
            window_->hide();
            window_->deleteLater();
        }
    }

  protected:
    QPointer<CancelDialog> window_;
};

class IndicatorWindow : public WindowView<IndicatorView> {
  public:
    IndicatorWindow(Indicator& indicator, const Strings& strings, uint16_t language) {
        // The indicator is captured by reference, so it must outlive the window's close and Cancel
        // callbacks.
        window_ = new CancelDialog([&indicator] { indicator.cancel(); });
        window_->setObjectName("IndicDialog");
        window_->setFont(dialogFont(strings));
        auto* layout = new QVBoxLayout(window_);
        layout->addWidget(animation(window_));
        path_ = new QLabel(window_);
        path_->setObjectName("path");
        path_->setFixedWidth(kPathWidthPx);
        // A non-empty face for the user's language is tried first on the path label only, falling
        // back to the window's family. With an empty face, the label keeps the window font.
        std::string face = pathFontFace(language);
        if (!face.empty()) {
            QFont f = window_->font();
            f.setFamilies({QString::fromStdString(face), f.family()});
            path_->setFont(f);
        }
        layout->addWidget(path_);
        status_ = new QLabel(window_);
        status_->setObjectName("status");
        layout->addWidget(status_);
        remaining_ = new QLabel(window_);
        remaining_->setObjectName("remaining");
        layout->addWidget(remaining_);
        bar_ = new QProgressBar(window_);
        bar_->setObjectName("progress");
        // The model's `progress` is set directly, so it is on a 0..30000 scale. For example, 15000
        // fills half the bar.
        bar_->setRange(0, 30000);
        bar_->setTextVisible(false);
        layout->addWidget(bar_);
        cancel_ = new QPushButton(window_);
        cancel_->setObjectName("cancel");
        QObject::connect(cancel_, &QPushButton::clicked, [&indicator] { indicator.cancel(); });
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(cancel_);
        layout->addLayout(row);
        // Room for the fixed-width path label plus 40 px of margins.
        window_->setMinimumWidth(kPathWidthPx + 40);
    }

    void show(const IndicatorModel& m) override {
        // Returns when the window is already gone, since the QPointer is then null.
        if (!window_) return;
        window_->setWindowTitle(QString::fromStdString(m.title));
        path_->setText(QString::fromStdString(m.pathLine));
        status_->setText(QString::fromStdString(m.status));
        remaining_->setText(QString::fromStdString(m.remaining));
        cancel_->setText(QString::fromStdString(m.cancelText));
        bar_->setValue(m.progress);
        // Only the first `show()` makes the window visible, raises it and gives it focus. Later
        // calls only refresh the text.
        if (!window_->isVisible()) {
            window_->show();
            window_->raise();
            window_->activateWindow();
        }
        // Paints at once, rather than waiting for the event loop to process a later update.
        window_->repaint();
    }

    // The path label has a fixed width. `textWidth` measures with the label's own font, so the
    // caller can compare the two to see whether a path line fits.
    int pathWidth() const override { return kPathWidthPx; }
    int textWidth(const std::string& text) const override {
        return QFontMetrics(path_->font()).horizontalAdvance(QString::fromStdString(text));
    }

  private:
    QLabel* path_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* remaining_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

class ConnectWindow : public WindowView<ConnectView> {
  public:
    ConnectWindow(ConnectDialog& dialog, const Strings& strings) {
        window_ = new CancelDialog([&dialog] { dialog.cancel(); });
        window_->setObjectName("ConnectDialog");
        window_->setFont(dialogFont(strings));
        auto* layout = new QVBoxLayout(window_);
        layout->addWidget(animation(window_));
        auto* grid = new QGridLayout;
        hostLabel_ = new QLabel(window_);
        host_ = new QLabel(window_);
        host_->setObjectName("host");
        portLabel_ = new QLabel(window_);
        port_ = new QLabel(window_);
        port_->setObjectName("port");
        grid->addWidget(hostLabel_, 0, 0);
        grid->addWidget(host_, 0, 1);
        grid->addWidget(portLabel_, 1, 0);
        grid->addWidget(port_, 1, 1);
        layout->addLayout(grid);
        cancel_ = new QPushButton(window_);
        cancel_->setObjectName("cancel");
        QObject::connect(cancel_, &QPushButton::clicked, [&dialog] { dialog.cancel(); });
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(cancel_);
        layout->addLayout(row);
        window_->setMinimumWidth(320);
    }

    void show(const ConnectModel& m) override {
        if (!window_) return;
        window_->setWindowTitle(QString::fromStdString(m.title));
        hostLabel_->setText(QString::fromStdString(m.hostLabel));
        host_->setText(QString::fromStdString(m.host));
        portLabel_->setText(QString::fromStdString(m.portLabel));
        port_->setText(QString::fromStdString(m.port));
        cancel_->setText(QString::fromStdString(m.cancelText));
        if (!window_->isVisible()) {
            window_->show();
            window_->raise();
            window_->activateWindow();
        }
        window_->repaint();
    }

  private:
    // Raw pointers owned by the window through Qt parenting; they are used only while `window_` is
    // non-null.
    QLabel *hostLabel_ = nullptr, *host_ = nullptr, *portLabel_ = nullptr, *port_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace

std::unique_ptr<IndicatorView> makeIndicatorWindow(Indicator& indicator, const Strings& strings,
                                                   uint16_t userLanguageId) {
    // With no QApplication there is nothing to draw with, so the caller gets null.
    if (!QApplication::instance()) return nullptr;
    return std::make_unique<IndicatorWindow>(indicator, strings, userLanguageId);
}

std::unique_ptr<ConnectView> makeConnectWindow(ConnectDialog& dialog, const Strings& strings) {
    if (!QApplication::instance()) return nullptr;
    return std::make_unique<ConnectWindow>(dialog, strings);
}

}  // namespace lanterra::pjdisp::views

namespace views = lanterra::pjdisp::views;

LANTERRA_QT_ENTRY lanterra::pjdisp::IndicatorView* pjdisp_make_indicator_window(
    lanterra::pjdisp::Indicator& indicator, const lanterra::pjdisp::Strings& strings,
    uint16_t userLanguageId) {
    // Ownership passes to the caller as a raw pointer; a null from the factory passes through
    // unchanged.
    return views::makeIndicatorWindow(indicator, strings, userLanguageId).release();
}

LANTERRA_QT_ENTRY lanterra::pjdisp::ConnectView* pjdisp_make_connect_window(
    lanterra::pjdisp::ConnectDialog& dialog, const lanterra::pjdisp::Strings& strings) {
    return views::makeConnectWindow(dialog, strings).release();
}

// The entries must keep the types the library calls them by.
static_assert(std::is_same_v<decltype(pjdisp_make_indicator_window), views::IndicatorWindowEntry>);
static_assert(std::is_same_v<decltype(pjdisp_make_connect_window), views::ConnectWindowEntry>);
