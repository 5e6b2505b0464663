/*
 * Exercises the Qt implementation of Ui on the offscreen platform: message boxes and what they
 * log, box width against the caption, face-to-font mapping and the wait cursor. messageBox is
 * modal and blocks, so each box test calls clickWhenShown first. Its timer fires inside the box's
 * own event loop, inspects the box and answers it. The events read back through logged() come from
 * the log file the sandbox set up.
 */
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/QtFont.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace lanterra::ui {
namespace {

class QtUiTest : public testing::UiSandbox {
  protected:
    void SetUp() override {
        UiSandbox::SetUp();
        // Qt reads QT_QPA_PLATFORM when its application starts, so it is set before makeQtUi; the
        // offscreen platform lets the tests run without a display.
        setEnv("QT_QPA_PLATFORM", "offscreen");
        ui_ = makeQtUi();
    }
    // Clicks a button of the box once it is shown.
    void clickWhenShown(QMessageBox::StandardButton button,
                        std::function<void(QMessageBox*)> inspect = nullptr) {
        // The 50 ms single shot runs only once messageBox has entered its modal loop; button and
        // inspect are captured by value because the lambda outlives this call.
        QTimer::singleShot(50, [button, inspect] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (inspect) inspect(box);
            // NoButton stands for closing the window without pressing any button.
            if (button == QMessageBox::NoButton) {
                box->close();
            } else {
                box->button(button)->click();
            }
        });
    }
    std::shared_ptr<Ui> ui_;
};

TEST_F(QtUiTest, MessageBoxIsAnsweredAndRecorded) {
    clickWhenShown(QMessageBox::Retry, [](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "Pictavo 3.0");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    });
    // The test expects Exclamation to appear as Qt's Warning icon, and the box to default to
    // Cancel and stay on top; Retry is clicked, so the log shows an answer that was not defaulted.
    MessageBox box{"Pictavo 3.0", "Card full", Icon::Exclamation, Buttons::RetryCancel, 1, true};
    EXPECT_EQ(ui_->messageBox(box), IdRetry);
    auto events = logged();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].caption, "Pictavo 3.0");
    EXPECT_EQ(events[0].answer, "Retry");
    EXPECT_EQ(events[0].icon, "exclamation");
    EXPECT_FALSE(events[0].defaulted);
}

TEST_F(QtUiTest, AShortBoxIsWideEnoughForItsWholeCaption) {
    const std::string caption = "Export to Viewer, a caption far longer than the text below";
    int width = 0, needed = 0;
    clickWhenShown(QMessageBox::Ok, [&](QMessageBox* box) {
        width = box->width();
        // needed is the caption's width in the title-bar font; the box, with its short text, must
        // still be wider.
        needed = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                     .horizontalAdvance(QString::fromStdString(caption));
    });
    ui_->messageBox({caption, "OK?", Icon::Question, Buttons::Ok, 0});
    EXPECT_GT(width, needed);
}

TEST_F(QtUiTest, ClosingABoxWithCancelAnswersCancel) {
    clickWhenShown(QMessageBox::NoButton);
    EXPECT_EQ(ui_->messageBox({"C", "T", Icon::Question, Buttons::YesNoCancel, 0}), IdCancel);
}

struct FontCase {
    Font font;
    const char* family;  // what an installed font must resolve to; "" = only not bold
};

TEST_F(QtUiTest, WindowsFacesMapToInstalledFonts) {
    const FontCase cases[] = {
        {{"MS Sans Serif", 8}, "Liberation Sans"},
        {{"Arial", 10, true}, "Liberation Sans"},
        {{"tahoma", 9}, "Liberation Sans"},
        {{"Times New Roman", 12}, "Liberation Serif"},
        {{"Courier New", 10}, "Liberation Mono"},
        {{"MS UI Gothic", 9, false, 128}, ""},
        {{"No Such Face", 9}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font.face);
        QFont font = toQFont(c.font);
        EXPECT_EQ(font.pointSize(), c.font.size);
        EXPECT_EQ(font.bold(), c.font.bold);
        if (*c.family != '\0') {
            EXPECT_EQ(QFontInfo(font).family(), c.family);
        }
    }
    // fontFamilies lists the families tried for a face; the fourth field of Font decides which CJK
    // family appears, whatever the face.
    EXPECT_TRUE(fontFamilies({"MS UI Gothic", 9}).contains("Noto Sans CJK JP"));
    EXPECT_TRUE(fontFamilies({"Arial", 9, false, 134}).contains("Noto Sans CJK SC"));
}

// Two true calls and one false leave no override cursor, so repeated true calls do not stack.
TEST_F(QtUiTest, WaitCursorNestsOnce) {
    ui_->setWaitCursor(true);
    ui_->setWaitCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui_->setWaitCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace lanterra::ui
