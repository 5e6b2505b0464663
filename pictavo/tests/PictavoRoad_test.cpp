// The whole road of the program, from the presentation dialog to a finished
// index on the card, with the scripted presentation program: once in Qt's
// event loop by clicks, once headless from the answers file. Also the review
// window on its own in both languages.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "office/testing/ScriptedOffice.h"
#include "office/testing/SyntheticSlide.h"
#include "pictavo/AppState.h"
#include "pictavo/DialogHost.h"
#include "pictavo/ImageSaver.h"
#include "pictavo/Resource.h"
#include "pictavo/tests/QtWindows.h"
#include "pictavo/views/ConvDialogView.h"

namespace lanterra::pictavo {
namespace {

namespace office = lanterra::office;

// The slide a saved image shows (its background colour), -1 when unreadable.
int slideInFile(const std::filesystem::path& file) {
    // Loads the image, converts it to 24 bits and copies each row into a tightly packed BGR
    // buffer, dropping any stride padding, before asking the scripted program which slide the
    // colour belongs to.
    lanterra::imaging::Image picture;
    if (picture.Load(file) != 0) return -1;
    picture.ConvertTo24();
    office::BgrImage bgr;
    bgr.width = picture.Width();
    bgr.height = picture.Height();
    bgr.pixels.resize(static_cast<size_t>(bgr.width) * bgr.height * 3);
    for (int y = 0; y < bgr.height; ++y)
        std::copy_n(picture.Pixels() + y * picture.Stride(), bgr.width * 3,
                    bgr.pixels.data() + static_cast<size_t>(y) * bgr.width * 3);
    return office::testing::identifySlide(bgr);
}

// Looks up a named child widget and records a test failure if it is missing; the nullptr it then
// returns ends the test at its first use.
template <typename T>
T* child(QWidget* window, const char* name) {
    T* found = window ? window->findChild<T*>(name) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A fixture for the road: the scripted program with three slides and the
// deck on the card.
template <typename Base>
class RoadFixture : public Base {
  protected:
    void SetUp() override {
        // Before the base installs the windows, if it does.
        pptDialog() = frmPptDialog{};
        indexDialog() = frmIndexDialog{};
        Base::SetUp();
        // Puts the deck on the card, installs the scripted program so that exports complete as
        // soon as they return, and clears the clipboard.
        this->put(this->card() / "deck.pptx", "presentation bytes");
        office_ = std::make_shared<office::testing::ScriptedOffice>();
        ASSERT_EQ(office_->install(), office::Status::Ok);
        office_->script().exportCompleteOnReturn = true;
        office::setClipboard(nullptr);
    }
    void TearDown() override {
        office_->uninstall();
        Base::TearDown();
    }
    // The finished index: its lines and the slides its images show.
    void expectIndexOfSlides(const std::vector<int>& slides) {
        // The index must begin with the header marker. Images are looked for from demo0001.jpg to
        // one past the expected count, so an extra image shows up as an extra entry.
        const std::string index = this->get(this->card() / "demo.idx");
        ASSERT_FALSE(index.empty());
        EXPECT_EQ(index.rfind("#RODUDIREZIZA_VOZIVA", 0), 0u);
        std::vector<int> shown;
        for (int i = 1; i <= static_cast<int>(slides.size()) + 1; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "demo%04d.jpg", i);
            const auto file = this->card() / "demo" / name;
            if (std::filesystem::exists(file)) shown.push_back(slideInFile(file));
        }
        EXPECT_EQ(shown, slides);
    }
    std::shared_ptr<office::testing::ScriptedOffice> office_;
};

class RoadTest : public RoadFixture<testing::QtWindows> {};

// Every step is queued before host.Run(): wait for a dialog, act in it, answer a box. Run then
// plays the steps in order inside Qt's event loop.
TEST_F(RoadTest, ClicksLeadFromThePresentationToTheIndexOnTheCard) {
    DialogHost host("");
    ASSERT_TRUE(Startup("", host));

    thenWaitFor("frmPptDialog");
    thenDo([this] {
        QWidget* ppt = topLevel("frmPptDialog");
        QTest::keyClicks(child<QLineEdit>(ppt, "Text2"), "E:\\deck.pptx");
        child<QPushButton>(ppt, "Command1")->click();
    });
    thenWaitFor("frmIndexDialog");
    thenDo([this] {
        QWidget* index = topLevel("frmIndexDialog");
        child<QComboBox>(index, "drvList")->setCurrentText("E:");
        auto* name = child<QLineEdit>(index, "Text1");
        name->selectAll();
        QTest::keyClicks(name, "demo");
        child<QCheckBox>(index, "Check1")->click();  // review each slide
        child<QPushButton>(index, "Command1_0")->click();
    });
    thenBox(QMessageBox::Ok);  // "Start index output."
    // The review: Output on slide 1, Next, Output on slide 2, Completed.
    auto press = [this](const char* button, std::string shot = {}) {
        then([this, button, shot](QWidget* modal) {
            if (modal == nullptr || modal->objectName() != "frmConvDialog") return false;
            auto* push = modal->findChild<QPushButton*>(button);
            if (push == nullptr || !push->isEnabled()) return false;
            if (!shot.empty()) screenshot(modal, shot);
            push->click();
            return true;
        });
    };
    // Output on slide 1, Skip, then Output on slide 2, so the index holds slides 1 and 2 only,
    // although the deck has three.
    press("btnImageToFileSingle", "frmConvDialog-road");
    press("btnImageSkip");
    press("btnImageToFileSingle");
    press("btnEndDialog");
    thenBox(QMessageBox::Ok);  // "Index has been created."
    thenWaitFor("frmIndexDialog");
    thenDo([this] { child<QPushButton>(topLevel("frmIndexDialog"), "Command2")->click(); });
    thenBox(QMessageBox::Yes);  // "Are you sure you want to exit?"

    // After one minute the event loop is made to quit with code 99, so a stuck step fails the Run
    // check instead of hanging the test.
    QTimer::singleShot(60000, [] { lanterra::ui::ui().quit(99); });
    EXPECT_EQ(host.Run(), 0);
    EXPECT_TRUE(hands.empty()) << hands.size() << " steps left";
    ASSERT_GE(boxTexts.size(), 3u);
    EXPECT_EQ(boxTexts[0], "Start index output.");
    EXPECT_EQ(boxTexts[1], "e:\\demo.idx : Index has been created.");
    expectIndexOfSlides({1, 2});
    const std::string ini = get(workFolder() / "pictavo3.ini");
    // The chosen drive and the AutoMode value are written to the settings file with CRLF line
    // endings.
    EXPECT_NE(ini.find("IndexDrive=E:\\\r\n"), std::string::npos);
    EXPECT_NE(ini.find("AutoMode=1\r\n"), std::string::npos);
}

TEST_F(RoadTest, ReviewWindowInBothLanguages) {
    // Runs once with offset 4000 and once with offset 0, which also sets the east Asian font. The
    // window opens without auto mode, so it waits for the queued step to close it.
    for (int32_t offset : {4000, 0}) {
        app().languageOffset = offset;
        app().eastAsianFont = offset == 0;
        ConvertParams params = ParamsFromSettings("E:\\deck.pptx", RunFolder() + "~PVT0001.PIC");
        params.autoFlag = false;
        then([&](QWidget* modal) {
            if (modal == nullptr || modal->objectName() != "frmConvDialog") return false;
            EXPECT_EQ(modal->windowTitle(),
                      QString::fromStdString(GetText(msg::kProgramTitle) + " - E:\\deck.pptx"));
            const auto* lead = child<QLabel>(modal, "LEAD1");
            EXPECT_EQ(lead->geometry(), QRect(8, 72, 481, 361));
            EXPECT_EQ(child<QLabel>(modal, "Label1")->text(),
                      QString::fromStdString("1" + GetText(msg::kSlideOfSlides) + "3"));
            // Slide 1 of 3 gives 100 * 1 / 3 = 33 once the fraction is dropped.
            EXPECT_EQ(child<QProgressBar>(modal, "ProgressBar1")->value(), 33);
            const std::pair<const char*, int32_t> buttons[] = {
                {"btnImagePrev", 1012},        {"btnImageSkip", 1011}, {"btnImageToFileSingle", 6},
                {"btnImageToFileContinue", 7}, {"btnEndDialog", 1010}, {"Command1", 501}};
            for (const auto& [name, id] : buttons)
                EXPECT_EQ(child<QPushButton>(modal, name)->text(),
                          QString::fromStdString(GetText(id)));
            // On slide 1 with nothing saved.
            EXPECT_FALSE(child<QPushButton>(modal, "btnImagePrev")->isEnabled());
            EXPECT_FALSE(child<QPushButton>(modal, "btnEndDialog")->isEnabled());
            EXPECT_TRUE(child<QPushButton>(modal, "btnImageToFileContinue")->isEnabled());
            screenshot(modal, offset == 0 ? "frmConvDialog-ja" : "frmConvDialog-en");
            // Escape with no action running closes it, and nothing is kept.
            QTest::keyClick(modal, Qt::Key_Escape);
            return true;
        });
        // Closing with nothing saved makes ConvertPresentation return an empty image list.
        EXPECT_EQ(ConvertPresentation(params), "");
        EXPECT_TRUE(hands.empty());
    }
}

// With autoFlag set, no input is needed: the list names three images, and the i-th shows slide i +
// 1.
TEST_F(RoadTest, AutoFlagSavesEverySlideWithoutInput) {
    ConvertParams params = ParamsFromSettings("E:\\deck.pptx", RunFolder() + "~PVT0001.PIC");
    params.autoFlag = true;
    const auto paths = SplitImageList(ConvertPresentation(params));
    ASSERT_EQ(paths.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slideInFile(*lanterra::fs::fileSystem().toHost(paths[static_cast<size_t>(i)])),
                  i + 1);
}

// Frames are fitted into 481 by 361 with fractions dropped. 1024x768 gives 481x360 at the top;
// 1920x1080 gives 481x270 with (361 - 270) / 2 = 45 above it; 768x1024 gives 270x361 with (481 -
// 270) / 2 = 105 to its left; a zero size gives an empty rectangle.
TEST(PreviewFit, KeepsTheAspectRatioCentred) {
    EXPECT_EQ(FitPreview(1024, 768), (PreviewRect{0, 0, 481, 360}));
    EXPECT_EQ(FitPreview(1920, 1080), (PreviewRect{0, 45, 481, 270}));
    EXPECT_EQ(FitPreview(768, 1024), (PreviewRect{105, 0, 270, 361}));
    EXPECT_EQ(FitPreview(0, 0), (PreviewRect{0, 0, 0, 0}));
}

class HeadlessRoadTest : public RoadFixture<testing::IndexSandbox> {};

// The answers file drives the same road without windows, one answer per line taken in order, and
// afterwards both dialogs must be unloaded.
TEST_F(HeadlessRoadTest, AnswersLeadFromThePresentationToTheIndexOnTheCard) {
    answers(
        "Path:E:\\deck.pptx\nNext\nDrive:E:\nName:demo\nReview:on\nExport\nOK\n"
        "&Output\nNext page >\n&Output\nCompleted\nOK\nClose\nYes\n");
    DialogHost host("");
    ASSERT_TRUE(Startup("", host));
    EXPECT_EQ(host.Run(), 0);
    expectIndexOfSlides({1, 2});
    EXPECT_FALSE(pptDialog().loaded());
    EXPECT_FALSE(indexDialog().loaded());
}

}  // namespace
}  // namespace lanterra::pictavo
