/*
 * Shows the conversion dialog frmConvDialog as a Qt window. ConvView implements
 * frmConvDialog::View: showModal builds a ConvWindow on the stack and runs it modally, and refresh
 * and close reach that window only while showModal is running. ConvWindow lays out six buttons at
 * fixed positions, four above a black preview label and two below it. Each refresh copies the
 * caption, label, progress, button captions, enabled state, focus and picture from the dialog, and
 * each click is routed to the matching dialog method. Close requests and Escape go to the dialog,
 * and the window only really closes after closeForGood, so the dialog decides when it ends.
 */
#include "pictavo/views/ConvDialogView.h"

#include <QCloseEvent>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <array>

#include "pictavo/views/ViewCommon.h"

namespace lanterra::pictavo {

namespace {

using Button = frmConvDialog::Button;
using views::q;

// The order of kButtons is used by position: entries 0 to 3 form the top row, 4 and 5 the bottom
// row, and buttons_ uses the same index.
struct ButtonPlace {
    Button button;
    const char* name;
};
constexpr std::array<ButtonPlace, 6> kButtons = {{
    {Button::ImagePrev, "btnImagePrev"},
    {Button::ImageSkip, "btnImageSkip"},
    {Button::ImageToFileSingle, "btnImageToFileSingle"},
    {Button::ImageToFileContinue, "btnImageToFileContinue"},
    {Button::EndDialog, "btnEndDialog"},
    {Button::Command1, "Command1"},
}};

// The QImage built over picture's pixels does not own them, so copy() makes the result independent
// of picture. Other bit depths are converted on a copy and passed back through the 24-bit branch.
QImage previewImage(const lanterra::imaging::Image& picture) {
    if (picture.Empty()) return {};
    if (picture.BitsPerPixel() == 24) {
        return QImage(picture.Pixels(), picture.Width(), picture.Height(),
                      static_cast<qsizetype>(picture.Stride()), QImage::Format_BGR888)
            .copy();
    }
    lanterra::imaging::Image copy = picture;
    copy.ConvertTo24();
    return previewImage(copy);
}

class ConvWindow final : public QDialog {
  public:
    explicit ConvWindow(frmConvDialog& dialog) : dialog_(dialog) {
        setObjectName("frmConvDialog");
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        views::ApplyWindowFont(this);
        constexpr int kButtonWidth = 116;
        constexpr int kButtonHeight = 26;
        constexpr int kGap = 5;
        // Stepping and saving above the preview, finishing below it.
        int x = kPreviewLeft;
        // x moves 121 pixels per button, the 116 width plus the 5 gap.
        for (size_t i = 0; i < 4; ++i) {
            auto* push = button(kButtons[i]);
            push->setGeometry(x, 8, kButtonWidth, kButtonHeight);
            x += kButtonWidth + kGap;
        }
        label1_ = new QLabel(this);
        label1_->setObjectName("Label1");
        label1_->setGeometry(kPreviewLeft, 40, 120, kButtonHeight);
        progress_ = new QProgressBar(this);
        progress_->setObjectName("ProgressBar1");
        progress_->setRange(0, 100);
        progress_->setTextVisible(false);
        // The bar starts 124 pixels right of the label's left edge and fills the rest of the
        // preview width.
        progress_->setGeometry(kPreviewLeft + 124, 44, kPreviewWidth - 124, 18);
        lead1_ = new QLabel(this);
        lead1_->setObjectName("LEAD1");
        lead1_->setGeometry(kPreviewLeft, kPreviewTop, kPreviewWidth, kPreviewHeight);
        lead1_->setStyleSheet("background: black");
        const int bottom = kPreviewTop + kPreviewHeight + 8;
        auto* end = button(kButtons[4]);
        auto* cancel = button(kButtons[5]);
        // The bottom row is right-aligned: Command1 sits flush with the preview's right edge, and
        // EndDialog one button width plus the gap to its left.
        cancel->setGeometry(kPreviewLeft + kPreviewWidth - kButtonWidth, bottom, kButtonWidth,
                            kButtonHeight);
        end->setGeometry(kPreviewLeft + kPreviewWidth - 2 * kButtonWidth - kGap, bottom,
                         kButtonWidth, kButtonHeight);
        // The width gives the preview equal margins on both sides.
        setFixedSize(kPreviewLeft * 2 + kPreviewWidth, bottom + kButtonHeight + 8);
    }

    void refresh() {
        setWindowTitle(q(dialog_.caption()));
        label1_->setText(q(dialog_.label()));
        progress_->setValue(dialog_.progress());
        for (const auto& place : kButtons) {
            // The index comes from this entry's position in kButtons, the same slot button()
            // filled.
            QPushButton* push = buttons_[static_cast<size_t>(&place - kButtons.data())];
            push->setText(q(frmConvDialog::ButtonCaption(place.button)));
            push->setEnabled(dialog_.Enabled(place.button));
            // Focus is given only to an enabled button, since a disabled one cannot take it.
            if (dialog_.focus() == place.button && push->isEnabled()) push->setFocus();
        }
        const QImage picture = previewImage(dialog_.picture());
        // A null picture has size 0x0, so FitPreview returns an empty rectangle and nothing is
        // drawn.
        const PreviewRect fit = FitPreview(picture.width(), picture.height());
        QPixmap canvas(kPreviewWidth, kPreviewHeight);
        canvas.fill(Qt::black);
        if (!picture.isNull()) {
            QPainter painter(&canvas);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(fit.left, fit.top, fit.width, fit.height), picture);
        }
        lead1_->setPixmap(canvas);
        // The save-all loop repaints after each slide.
        repaint();
    }

    // closing_ is set first so the close that done() starts is accepted instead of passed to the
    // dialog.
    void closeForGood() {
        closing_ = true;
        done(QDialog::Accepted);
    }

  protected:
    // Closing is refused while an action runs.
    void closeEvent(QCloseEvent* event) override {
        if (closing_) {
            event->accept();
            return;
        }
        event->ignore();
        dialog_.RequestClose();
    }
    // Escape is sent to the dialog, which decides whether the window ends.
    void reject() override {
        if (closing_) {
            QDialog::reject();
            return;
        }
        dialog_.Escape();
    }

  private:
    QPushButton* button(const ButtonPlace& place) {
        auto* push = new QPushButton(this);
        push->setObjectName(place.name);
        // With auto-default off, Enter does not press whichever button has focus.
        push->setAutoDefault(false);
        // No text composition on the buttons.
        push->setAttribute(Qt::WA_InputMethodEnabled, false);
        const Button which = place.button;
        connect(push, &QPushButton::clicked, [this, which] { press(which); });
        buttons_[static_cast<size_t>(&place - kButtons.data())] = push;
        return push;
    }
    // Command1 maps to Cancel, and None does nothing.
    void press(Button which) {
        switch (which) {
            case Button::ImagePrev:
                dialog_.ImagePrev();
                break;
            case Button::ImageSkip:
                dialog_.ImageSkip();
                break;
            case Button::ImageToFileSingle:
                dialog_.ImageToFileSingle();
                break;
            case Button::ImageToFileContinue:
                dialog_.ImageToFileContinue();
                break;
            case Button::EndDialog:
                dialog_.EndDialog();
                break;
            case Button::Command1:
                dialog_.Cancel();
                break;
            case Button::None:
                break;
        }
    }

    frmConvDialog& dialog_;
    std::array<QPushButton*, 6> buttons_{};
    QLabel* label1_;
    QProgressBar* progress_;
    QLabel* lead1_;
    bool closing_ = false;
};

class ConvView final : public frmConvDialog::View {
  public:
    void showModal(frmConvDialog& dialog) override {
        // The window lives on the stack, and window_ points at it only while exec runs, so refresh
        // and close do nothing outside that time.
        ConvWindow window(dialog);
        window_ = &window;
        window.refresh();
        views::PlaceWindow(&window, {});
        // The size is fixed again after PlaceWindow positions the window.
        window.setFixedSize(window.size());
        window.exec();
        window_ = nullptr;
    }
    void refresh(const frmConvDialog&) override {
        if (window_) window_->refresh();
    }
    void close() override {
        if (window_) window_->closeForGood();
    }

  private:
    ConvWindow* window_ = nullptr;
};

}  // namespace

// Scales to the preview width first. If the resulting height is too tall, it scales to the preview
// height instead; both ways keep the aspect ratio, using 64-bit math. For example, an image twice
// as wide as tall gets h equal to half of kPreviewWidth. The result is centred, and a size of zero
// or less gives an empty rectangle at 0,0.
PreviewRect FitPreview(int width, int height) {
    if (width <= 0 || height <= 0) return {0, 0, 0, 0};
    int w = kPreviewWidth;
    int h = static_cast<int>(static_cast<int64_t>(height) * kPreviewWidth / width);
    if (h > kPreviewHeight) {
        h = kPreviewHeight;
        w = static_cast<int>(static_cast<int64_t>(width) * kPreviewHeight / height);
    }
    return {(kPreviewWidth - w) / 2, (kPreviewHeight - h) / 2, w, h};
}

std::shared_ptr<frmConvDialog::View> MakeConvDialogView() {
    return std::make_shared<ConvView>();
}

}  // namespace lanterra::pictavo
