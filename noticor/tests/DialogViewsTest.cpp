// The Qt views under the offscreen platform: what they show, a screenshot,
// and Cancel by the button.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <set>

#include "noticor/tests/HeadlessFixture.h"
#include "noticor/views/DialogViews.h"

namespace lanterra::pjdisp {
namespace {

// Makes one QApplication on the offscreen platform for the whole test program and reuses any
// instance that already exists. argc and argv are static because QApplication keeps references to
// them for as long as it lives.
QApplication& application() {
    static int argc = 1;
    static char name[] = "noticor_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
    return *static_cast<QApplication*>(QApplication::instance());
}

// Only a visible top-level window counts, so a window that has been hidden or closed is not found.
QWidget* topLevel(const char* objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible()) return w;
    return nullptr;
}

QString labelText(QWidget* window, const char* name) {
    auto* label = window->findChild<QLabel*>(name);
    // A missing child gives a marked text instead of null, so a failed lookup shows its name in
    // the assertion message.
    return label ? label->text() : QString("<missing %1>").arg(name);
}

// A screenshot that is more than a blank rectangle.
void screenshot(QWidget* window, const std::string& file) {
    QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Every second pixel in each direction is sampled. More than three distinct colours means that
    // text and controls were actually drawn.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(LANTERRA_BINARY_DIR) + "/" + file)));
}

class ViewsTest : public testing::HeadlessFixture {
  protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        application();
        strings.setOffset(kEnglishOffset);
    }
    DialogHost host() {
        // The clock is the fixture's own now, so tests move time by hand. The host's wait hook
        // runs Qt's event queue instead of sleeping.
        return DialogHost{[]() -> ui::Ui& { return ui::ui(); }, [this] { return now; },
                          [](int) { QApplication::processEvents(); }};
    }
    Strings strings;
    uint32_t now = 5000;
};

TEST_F(ViewsTest, IndicatorShowsItsTexts) {
    Indicator ind(strings, host(),
                  [this](Indicator& i) { return views::makeIndicatorWindow(i, strings, 1033); });
    // Open gives 100 blocks, sending sets 40, and 10 are sent 20 s later. The title shows 25 %.
    // The remaining time is 30 blocks left at 2 s each, which is 60 s. The bar is 10000 + 10 *
    // 20000 / 40 = 15000.
    ASSERT_EQ(ind.open("C:\\Presentations\\Quarterly review\\SLIDE0001.JPG", 100, now), 0);
    ind.updateStatus(2, 40, now);
    now += 20000;
    ind.updateBlock(10);
    QApplication::processEvents();

    QWidget* w = topLevel("IndicDialog");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "25 % / SLIDE0001.JPG");
    EXPECT_EQ(labelText(w, "status"), "Number of Send Blocks : 10 / 40");
    EXPECT_EQ(labelText(w, "remaining"), "Estimated Remaining Time : 00:01:00");
    EXPECT_TRUE(labelText(w, "path").endsWith("SLIDE0001.JPG"));
    EXPECT_EQ(w->findChild<QProgressBar*>("progress")->value(), 15000);
    EXPECT_EQ(w->findChild<QPushButton*>("cancel")->text(), "Cancel");
    screenshot(w, "pjdisp-indicator.png");

    // Clicking Cancel hides the window, after which the indicator answers 1 to updates and to
    // close.
    w->findChild<QPushButton*>("cancel")->click();
    QApplication::processEvents();
    EXPECT_FALSE(ind.windowShown());
    EXPECT_EQ(ind.updateBlock(11), 1);
    EXPECT_EQ(ind.close(), 1);
}

TEST_F(ViewsTest, LongPathIsShortenedToTheLabel) {
    Indicator ind(strings, host(),
                  [this](Indicator& i) { return views::makeIndicatorWindow(i, strings, 1033); });
    // A 200-character folder cannot fit in the label. The shown line must end in ...name.jpg, and
    // its drawn width must stay within the label's width.
    std::string path = "C:\\" + std::string(200, 'f') + "\\name.jpg";
    ind.open(path.c_str(), 1, now);
    QApplication::processEvents();
    QWidget* w = topLevel("IndicDialog");
    ASSERT_TRUE(w);
    QString line = labelText(w, "path");
    EXPECT_TRUE(line.contains("...name.jpg"));
    auto* label = w->findChild<QLabel*>("path");
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(line), label->width());
    ind.close();
}

TEST_F(ViewsTest, ConnectDialogShowsHostAndPortAndCancels) {
    ConnectDialog dialog(strings, host(),
                         [this](ConnectDialog& d) { return views::makeConnectWindow(d, strings); });
    ASSERT_EQ(dialog.open("192.168.0.20", 7142), 0);
    QApplication::processEvents();
    QWidget* w = topLevel("ConnectDialog");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Connection being made with projector...");
    EXPECT_EQ(labelText(w, "host"), "192.168.0.20");
    EXPECT_EQ(labelText(w, "port"), "7142");
    screenshot(w, "pjdisp-connect.png");

    w->close();  // the system close counts as Cancel
    QApplication::processEvents();
    // After the window is closed, check reports 1 as it would for a Cancel press, and close
    // returns 1.
    EXPECT_EQ(dialog.check(), 1);
    EXPECT_EQ(dialog.close(), 1);
}

}  // namespace
}  // namespace lanterra::pjdisp
