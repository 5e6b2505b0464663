// The settings form's window under Qt's offscreen platform: its captions in
// both languages with a screenshot (<build>/screenshots), and clicks and keys
// on its controls reaching the form. Message boxes stay headless records.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <set>

#include "platform/ui/tests/Screenshot.h"
#include "vistrel/clsRegEdit.h"
#include "vistrel/tests/AddinSandbox.h"
#include "vistrel/views/frmPVSetView.h"

namespace lanterra::vistrel {
namespace {

// Creates the application once per process. The offscreen platform must be set before
// construction, and argc and argv are static because QApplication keeps referring to them for its
// whole lifetime.
QApplication& application() {
    static int argc = 1;
    static char name[] = "vistrel_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        new QApplication(argc, argv);
    }
    return *static_cast<QApplication*>(QApplication::instance());
}

// The form's texts use CRLF line ends while Qt controls hold LF, so expected texts are normalised
// before they are compared.
QString q(const std::string& text) {
    return QString::fromStdString(text).replace("\r\n", "\n");
}

using lanterra::ui::testing::screenshot;

// The text a control shows as its caption.
QString captionOf(QWidget* control) {
    // Buttons, group boxes and labels are checked in that order. Any other widget gives a marker
    // no catalogue text equals, so the comparison fails visibly.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* frame = qobject_cast<QGroupBox*>(control)) return frame->title();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    return "<no caption>";
}

class FormViewTest : public testing::AddinSandbox {
  protected:
    void SetUp() override {
        AddinSandbox::SetUp();
        application();
        // This double always reports a change on refresh and 3 connected devices against 2 at
        // start, so a refresh always adds USB3.
        static const QuorvexApi usb = [] {
            QuorvexApi t{};
            t.PJSetPcViewerBlockSize = [](int) { return 0; };
            t.USBStart = [](intptr_t) { return 2; };
            t.USBConnectPjChangeCheck = [](intptr_t) { return 1; };
            t.USBConnectPjUpdate = [](intptr_t) { return 3; };
            t.USBConnectPjGet = [](intptr_t) { return 3; };
            return t;
        }();
        SetQuorvexForTest(&usb);
        form.setView(MakeSettingsFormView());
    }
    // The view goes first, then deferred deletions are flushed explicitly, because processEvents
    // alone does not run them; the sandbox is torn down last.
    void TearDown() override {
        form.setView(nullptr);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AddinSandbox::TearDown();
    }

    // Returns the visible top-level window named frmPVSet, or null when Show produced none, which
    // callers ASSERT against.
    QWidget* open() {
        form.Show();
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmPVSet" && w->isVisible()) return w;
        return nullptr;
    }
    template <typename T>
    static T* child(QWidget* window, const QString& name) {
        // An EXPECT rather than an ASSERT, so a missing control is reported while the test goes on
        // with null.
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // A click on the indicator end: a stretched option's middle may lie
    // beyond its text, where it does not take clicks.
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        // x = 8 lands on the indicator at the button's left end, which takes clicks even when the
        // button is stretched wider than its text.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
    }
    // Each key to whichever control has the focus now, as a keyboard would.
    static void type(QWidget* window, const QString& keys) {
        for (QChar ch : keys) {
            // Focus can move as keys are typed, for example from one address field to the next, so
            // the target is looked up again for every character; the window is used when focus is
            // elsewhere.
            QWidget* target = QApplication::focusWidget();
            if (target == nullptr || target->window() != window) target = window;
            // Letters are sent as their uppercase code because Qt's letter keys use uppercase
            // codes; digits map to their own codes.
            const Qt::Key key = ch == '.' ? Qt::Key_Period : Qt::Key(ch.toUpper().unicode());
            QTest::keyClick(target, key, Qt::NoModifier);
        }
    }
    static clsRegEdit userKey() {
        // No root is set, so reads go to whatever root clsRegEdit uses by default.
        clsRegEdit key;
        key.SubKey = std::string(kVistrelKey);
        return key;
    }

    frmPVSet& form = state().settingsForm;
};

TEST_F(FormViewTest, EveryCaptionShowsInBothLanguages) {
    for (int32_t language : {kEnglish, kJapanese}) {
        const std::string tag = language == kJapanese ? "-ja" : "-en";
        SCOPED_TRACE(tag);
        SetLanguageOffset(language);
        QWidget* window = open();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), q(form.Caption()));
        for (const auto& caption : frmPVSet::Captions()) {
            const QString name = QString::fromUtf8(caption.control.data(),
                                                   static_cast<qsizetype>(caption.control.size()));
            // Controls missing from the window are reported by child and skipped, so the loop
            // still checks the rest.
            if (QWidget* control = child<QWidget>(window, name)) {
                EXPECT_EQ(captionOf(control), q(frmPVSet::ControlText(caption.control)))
                    << name.toStdString();
            }
        }
        EXPECT_EQ(child<QLabel>(window, "lblVer")->text(), q(form.VersionText()));
        auto* tabs = child<QTabBar>(window, "tabPVSetting");
        ASSERT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->tabText(0), q(ResString(kMsgImageTab)));
        // Page 0 is the communication page, hidden at load; only page 1, the image page, is
        // visible, with optQuality_0 checked.
        EXPECT_FALSE(child<QWidget>(window, "fraTab_0")->isVisible());
        EXPECT_TRUE(child<QWidget>(window, "fraTab_1")->isVisible());
        EXPECT_TRUE(child<QAbstractButton>(window, "optQuality_0")->isChecked());
        screenshot(window, "frmPVSet" + tag);
        child<QPushButton>(window, "cmdCancel")->click();
        EXPECT_FALSE(window->isVisible());
        // Pending deletions are flushed so that the next language opens its own window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FormViewTest, ClicksOnTheImagePageAreStoredByOk) {
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    click(child<QAbstractButton>(window, "optQuality_2"));
    click(child<QAbstractButton>(window, "optPortRait_1"));
    click(child<QAbstractButton>(window, "chkAnimation"));
    EXPECT_EQ(form.qualityOption(), frmPVSet::kOptHighQuality);
    EXPECT_EQ(form.rotationOption(), frmPVSet::kOptCounterclockwise);
    EXPECT_TRUE(form.animationChecked());
    click(child<QAbstractButton>(window, "cmdOK"));
    EXPECT_FALSE(form.shown());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(userKey().GetDWORD("Compress", -1), kHighQuality);
    EXPECT_EQ(userKey().GetDWORD("CaptureRotate", -1), kRotateCounterclockwise);
    EXPECT_EQ(userKey().GetDWORD("Animation", -1), 1);
}

TEST_F(FormViewTest, EscapeOnAnyControlClosesWithoutSaving) {
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    auto* animation = child<QAbstractButton>(window, "chkAnimation");
    click(animation);
    QTest::keyClick(animation, Qt::Key_Escape);
    EXPECT_FALSE(form.shown());
    EXPECT_FALSE(window->isVisible());
    // -1 means Escape wrote nothing, even after the click on the animation box.
    EXPECT_EQ(userKey().GetDWORD("Animation", -1), -1);
}

TEST_F(FormViewTest, CommunicationPageControlsReachTheForm) {
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    // The page is taken off the strip at load; shown here to be driven.
    child<QWidget>(window, "fraTab_0")->show();
    QApplication::processEvents();

    click(child<QAbstractButton>(window, "optSelDevice_2"));
    EXPECT_EQ(form.deviceOption(), frmPVSet::kOptUsb);
    EXPECT_FALSE(child<QWidget>(window, "fraSetDevice_0")->isVisible());
    EXPECT_TRUE(child<QWidget>(window, "fraSetDevice_2")->isVisible());
    EXPECT_EQ(child<QPlainTextEdit>(window, "txtUsbList")->toPlainText(), "USB1\nUSB2\n");
    click(child<QAbstractButton>(window, "cmdUsbRef"));
    EXPECT_EQ(child<QPlainTextEdit>(window, "txtUsbList")->toPlainText(), "USB1\nUSB2\nUSB3\n");

    click(child<QAbstractButton>(window, "optSelDevice_0"));
    click(child<QAbstractButton>(window, "optIpHost_1"));
    EXPECT_FALSE(child<QWidget>(window, "txtIpInp_0")->isEnabled());
    EXPECT_TRUE(child<QWidget>(window, "txtIpHost")->isEnabled());
    click(child<QAbstractButton>(window, "optIpHost_0"));
    EXPECT_TRUE(child<QWidget>(window, "txtIpInp_0")->isEnabled());
    EXPECT_FALSE(child<QWidget>(window, "txtIpHost")->isEnabled());

    auto* port = child<QLineEdit>(window, "txtPort");
    port->setFocus();
    // The port starts as "7142". The letter and the period are refused and the digits are
    // appended, giving "714280" in both the widget and the form.
    QTest::keyClicks(port, "8a.0");
    EXPECT_EQ(port->text(), "714280");
    EXPECT_EQ(form.portText(), "714280");
}

TEST_F(FormViewTest, AddressKeysMoveThroughTheFields) {
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    child<QWidget>(window, "fraTab_0")->show();
    window->activateWindow();
    child<QLineEdit>(window, "txtIpInp_0")->setFocus();
    QApplication::processEvents();

    // Each period moves focus to the next field, so after the fourth part the focus stays in
    // txtIpInp_3.
    type(window, "192.168.1.20");
    const char* typed[] = {"192", "168", "1", "20"};
    for (int i = 0; i < IpAddressEntry::kFields; ++i) {
        auto* field = child<QLineEdit>(window, QString("txtIpInp_%1").arg(i));
        EXPECT_EQ(field->text(), typed[i]) << i;
        EXPECT_EQ(form.address().field(i).text, typed[i]) << i;
    }
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "txtIpInp_3");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "txtIpInp_0");
    // Editing is the form's: a paste or select-all behind its back is used up.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_TRUE(logged().empty());
    // The typed 9 turns the field into "992", above 255. The message is logged, the whole field is
    // selected and focus stays on the first field.
    type(window, "9");
    auto* first = child<QLineEdit>(window, "txtIpInp_0");
    EXPECT_EQ(first->text(), "992");
    const auto events = logged();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, ResString(kMsgIpInvalid));
    EXPECT_EQ(first->selectedText(), "992");
    EXPECT_EQ(QApplication::focusWidget(), first);

    // Typing replaces the selection. The third digit completes the field and moves focus on,
    // selecting all of field 1's "168".
    type(window, "255");
    EXPECT_EQ(first->text(), "255");
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "txtIpInp_1");
    EXPECT_EQ(child<QLineEdit>(window, "txtIpInp_1")->selectedText(), "168");
}

}  // namespace
}  // namespace lanterra::vistrel
