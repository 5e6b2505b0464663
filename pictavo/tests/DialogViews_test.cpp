// The converter's Qt windows under the offscreen platform: every window shown
// in English and Japanese with its captions and a screenshot (written to
// <build>/screenshots), and the dialogs driven by clicks in the program's loop.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTreeView>

#include "imaging/Image.h"
#include "pictavo/AppState.h"
#include "pictavo/DialogHost.h"
#include "pictavo/Resource.h"
#include "pictavo/frmBar.h"
#include "pictavo/frmIndexOption.h"
#include "pictavo/frmIndexOwrite.h"
#include "pictavo/frmSplash.h"
#include "pictavo/tests/QtWindows.h"
#include "pictavo/views/PptDialogView.h"
#include "platform/registry/Registry.h"

namespace lanterra::pictavo {
namespace {

namespace img = lanterra::imaging;
using views_test = testing::QtWindows;

// Turns the UTF-8 text of GetText into a QString, for comparison with widget text.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Finds a child widget by its object name. A missing widget records a failure naming it, and null
// is still returned.
template <typename T>
T* child(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Fixture with a deck and an index file on the card drive E:. The index dialog lists the index
// file.
class DialogViewsTest : public views_test {
  protected:
    void SetUp() override {
        QtWindows::SetUp();
        put(card() / "deck.pptx", "slides");
        put(card() / "talk.idx", "x");
        settings().indexDrive = "E:\\";
        app().windowTitle = "Pictavo 3.0";
    }
    // Offset 0 selects Japanese (language id 1041, East Asian font); any other offset selects
    // English (1033). The tests pass 4000 for English.
    void language(int32_t offset) {
        app().languageOffset = offset;
        app().userLangId = offset == 0 ? 1041 : 1033;
        app().eastAsianFont = offset == 0;
    }
};

TEST_F(DialogViewsTest, EveryWindowShowsItsCaptionsInBothLanguages) {
    // Runs once in English (4000) and once in Japanese (0), tagging the screenshots "-en" and
    // "-ja".
    for (int32_t offset : {4000, 0}) {
        const std::string tag = offset == 0 ? "-ja" : "-en";
        language(offset);
        // Fresh dialogs and views for each language, so every caption is built in the language
        // just set.
        pptDialog() = frmPptDialog{};
        indexDialog() = frmIndexDialog{};
        InstallDialogViews();
        // Next on the presentation dialog opens the index dialog at the position it hands over.
        pptDialog().setOnNext([](WindowPosition at) { indexDialog().Show("Pictavo 3.0", at); });

        pptDialog().Show("Pictavo 3.0", "E:\\deck.pptx");
        // Lets Qt process the pending events, so the window is shown and laid out before it is
        // looked up.
        settle();
        QWidget* ppt = topLevel("frmPptDialog");
        ASSERT_NE(ppt, nullptr);
        EXPECT_EQ(ppt->windowTitle(), "Pictavo 3.0");
        EXPECT_EQ(child<QGroupBox>(ppt, "Frame1")->title(), q(GetText(msg::kTypePresentationName)));
        EXPECT_EQ(child<QLineEdit>(ppt, "Text2")->text(), "E:\\deck.pptx");
        EXPECT_EQ(child<QPushButton>(ppt, "Command2")->text(), q(GetText(msg::kBrowse)));
        EXPECT_EQ(child<QPushButton>(ppt, "Command1")->text(), q(GetText(msg::kNextButton)));
        EXPECT_EQ(child<QPushButton>(ppt, "Command3")->text(), q(GetText(msg::kHelp)));
        EXPECT_EQ(child<QPushButton>(ppt, "Command4")->text(), q(GetText(msg::kExitButton)));
        EXPECT_EQ(child<QLabel>(ppt, "Label1")->text(), "Version 3.09");
        screenshot(ppt, "frmPptDialog" + tag);

        child<QPushButton>(ppt, "Command1")->click();
        settle();
        EXPECT_FALSE(ppt->isVisible());
        QWidget* index = topLevel("frmIndexDialog");
        ASSERT_NE(index, nullptr);
        // The index dialog opens where the presentation dialog stood.
        EXPECT_EQ(index->pos(), ppt->pos());
        EXPECT_EQ(child<QLabel>(index, "Label2")->text(), q(GetText(msg::kTypeIndexNameAndPlace)));
        EXPECT_EQ(child<QLabel>(index, "Label1")->text(), q(GetText(msg::kCardDrive)));
        EXPECT_EQ(child<QLabel>(index, "Label3")->text(), q(GetText(msg::kIndexNameLabel)));
        // Each drive with the folder it stands for.
        auto* drives = child<QComboBox>(index, "drvList");
        EXPECT_EQ(drives->currentData().toString(), "E:");
        // Each entry shows the drive letter followed by its host folder, and carries the letter
        // alone as its data.
        EXPECT_TRUE(drives->currentText().startsWith("E:  /"))
            << drives->currentText().toStdString();
        EXPECT_EQ(child<QPushButton>(index, "Command6")->text(), q(GetText(msg::kBrowse)));
        auto* files = child<QListWidget>(index, "filList");
        ASSERT_EQ(files->count(), 1);
        EXPECT_EQ(files->item(0)->text(), "talk.idx");
        // The name is suggested from the deck, with .idx in place of its extension.
        EXPECT_EQ(child<QLineEdit>(index, "Text1")->text(), "deck.idx");  // the deck's name
        EXPECT_EQ(child<QCheckBox>(index, "Check1")->text(), q(GetText(msg::kConfirmSlideView)));
        EXPECT_EQ(child<QPushButton>(index, "Command1_0")->text(), q(GetText(msg::kExport)));
        EXPECT_EQ(child<QPushButton>(index, "Command1_1")->text(), q(GetText(msg::kDeleteButton)));
        EXPECT_EQ(child<QPushButton>(index, "Command2")->text(), q(GetText(msg::kCancelButton)));
        EXPECT_EQ(child<QPushButton>(index, "Command4")->text(), q(GetText(msg::kOptionsButton)));
        EXPECT_EQ(child<QPushButton>(index, "Command5")->text(), q(GetText(msg::kHelp)));
        screenshot(index, "frmIndexDialog" + tag);

        // The modal windows, each shown, captured and sent away.
        auto captureAndReject = [this](const std::string& name, const QString& title) {
            then([=](QWidget* modal) {
                if (modal == nullptr) return false;
                EXPECT_EQ(modal->windowTitle(), title) << name;
                screenshot(modal, name);
                qobject_cast<QDialog*>(modal)->reject();
                return true;
            });
        };
        captureAndReject("frmIndexOption" + tag, q(GetText(msg::kOptionsCaption)));
        // The Options button opens the options dialog, which the handler queued above closes.
        child<QPushButton>(index, "Command4")->click();
        captureAndReject("frmIndexOwrite" + tag, q(GetText(msg::kOverwriteCaption)));
        // Rejecting the overwrite question makes ShowQuestion return -1.
        EXPECT_EQ(overwriteDialog().ShowQuestion(GetText(msg::kOverwriteSameName),
                                                 "#1 E:\\DEMO\\DEMO0001.JPG"),
                  -1);

        progressWindow().ShowProgress(GetText(msg::kCreatingIndexFile), GetText(msg::kFileLabel),
                                      "E:\\DEMO.IDX", 60);
        settle();
        // The progress window is found by its caption, the first text given to ShowProgress.
        QWidget* bar = topLevel(q(GetText(msg::kCreatingIndexFile)));
        ASSERT_NE(bar, nullptr);
        screenshot(bar, "frmBar" + tag);
        progressWindow().Unload();

        splashWindow().Show("LibreOffice Impress");
        settle();
        // The splash carries the program title as its caption.
        QWidget* splash = topLevel(q(GetText(msg::kProgramTitle)));
        ASSERT_NE(splash, nullptr);
        screenshot(splash, "frmSplash" + tag);
        splashWindow().Close();

        // Queues a Yes for the next message box and saves a screenshot of it.
        thenBox(QMessageBox::Yes, "messagebox" + tag);
        // Cancel asks to confirm the exit, and the Yes queued above unloads the index dialog.
        child<QPushButton>(index, "Command2")->click();
        EXPECT_FALSE(indexDialog().loaded());
        EXPECT_EQ(boxTexts.back(), GetText(msg::kConfirmExit));
        pptDialog().Unload();
        settle();
        // Every queued handler has been used up; a handler left over means its window never came.
        EXPECT_TRUE(hands.empty());
    }
}

// The conversion blocks right after the splash comes up, so what the window
// painted by then is all the user sees: it used to be an empty box.
TEST_F(DialogViewsTest, SplashShowsItsMessageBeforeTheProgramStarts) {
    for (int32_t offset : {4000, 0}) {
        const std::string tag = offset == 0 ? "-ja" : "-en";
        language(offset);
        // No events are processed between Show and the checks below, so the window must already
        // hold its text here.
        splashWindow().Show("LibreOffice Impress");  // no events run after this
        QWidget* splash = topLevel(q(GetText(msg::kProgramTitle)));
        ASSERT_NE(splash, nullptr);
        auto* label = child<QLabel>(splash, "lblSplash");
        // The program name is followed by the text for starting.
        EXPECT_EQ(label->text(), q("LibreOffice Impress " + GetText(msg::kStarting)));
        // Sized to its text and its caption, nothing cut.
        EXPECT_GE(label->width(), label->sizeHint().width()) << tag;
        EXPECT_GE(label->height(), label->sizeHint().height()) << tag;
        EXPECT_GE(splash->width(),
                  QFontMetrics(splash->font()).horizontalAdvance(splash->windowTitle()))
            << tag;
        // The label must be at least as wide and as tall as its size hint, the window at least as
        // wide as its caption, and the font at least 12 points.
        EXPECT_GE(label->font().pointSizeF(), 12) << tag;
        // What the screen holds of the window, not a fresh rendering of it.
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(splash->winId())
                                 .toImage()
                                 .copy(label->geometry());
        // Counts the dark pixels (gray below 96) in the label area; more than 100 means that text
        // was drawn.
        int ink = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qGray(shown.pixel(x, y)) < 96) ++ink;
        EXPECT_GT(ink, 100) << tag << ": the message is not on the screen";
        screenshot(splash, "frmSplash-text" + tag);
        splashWindow().Close();
    }
}

// The bar used to run backwards: its up arrow lowered the seconds.
TEST_F(DialogViewsTest, UpOnTheDurationBarAndInItsBoxesIsMoreTime) {
    // Starts at 5 seconds, the lowest value the dialog allows.
    settings().autoTimer = 5;
    then([&](QWidget* modal) {
        if (modal == nullptr) return false;
        auto* bar = child<QScrollBar>(modal, "vsbTime");
        auto* seconds = child<QLineEdit>(modal, "txtTimeInp_2");
        auto* minutes = child<QLineEdit>(modal, "txtTimeInp_1");
        EXPECT_EQ(seconds->text(), "05");
        // The range holds 32767 - 5 steps, one for each second above the minimum of 5.
        EXPECT_EQ(bar->maximum() - bar->minimum(), 32767 - 5);

        // Builds a style option from the bar's current state, so the style can report where it
        // draws the arrow.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        // On a vertical bar SC_ScrollBarSubLine is the top arrow, which lowers the bar's value.
        // The test expects it to add a second.
        const QRect upArrow = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                           QStyle::SC_ScrollBarSubLine, bar);
        // A click on the arrow takes 5 seconds to 6.
        QTest::mouseClick(bar, Qt::LeftButton, {}, upArrow.center());
        EXPECT_EQ(seconds->text(), "06");
        // Up adds a second (7), and Down takes it away again (6).
        QTest::keyClick(bar, Qt::Key_Up);
        EXPECT_EQ(seconds->text(), "07");
        QTest::keyClick(bar, Qt::Key_Down);
        EXPECT_EQ(seconds->text(), "06");
        // Up in the seconds box also adds a second.
        QTest::keyClick(seconds, Qt::Key_Up);
        EXPECT_EQ(seconds->text(), "07");
        // Up in the minutes box adds a minute, giving 1 minute 7 seconds.
        QTest::keyClick(minutes, Qt::Key_Up);
        EXPECT_EQ(minutes->text(), "01");
        // The first Down gives 0 minutes 7 seconds. The second would go below zero, so it stops at
        // the five-second minimum instead.
        QTest::keyClick(minutes, Qt::Key_Down);
        QTest::keyClick(minutes, Qt::Key_Down);  // not below five seconds
        EXPECT_EQ(minutes->text(), "00");
        EXPECT_EQ(seconds->text(), "05");
        qobject_cast<QDialog*>(modal)->reject();
        return true;
    });
    // Rejecting the dialog makes ShowDialog return false.
    EXPECT_FALSE(optionsDialog().ShowDialog());
    EXPECT_TRUE(hands.empty());
}

TEST_F(DialogViewsTest, EnterF1EscapeAndTheCloseBox) {
    // The opener is a program that does nothing, so that no real viewer is started during the
    // test.
    setenv("LANTERRA_OPENER", "/bin/true", 1);
    int unloads = 0;
    // Counts unloads of the presentation dialog, for the close-box check at the end.
    pptDialog().setOnUnload([&] { ++unloads; });
    pptDialog().setOnNext([](WindowPosition at) { indexDialog().Show("Pictavo 3.0", at); });
    pptDialog().Show("Pictavo 3.0", "");
    settle();
    QWidget* ppt = topLevel("frmPptDialog");
    ASSERT_NE(ppt, nullptr);

    // F1 anywhere: the help file is missing in the sandbox.
    thenBox(QMessageBox::Ok);
    // F1 brings up a message box, which the Ok queued above answers.
    QTest::keyClick(ppt, Qt::Key_F1);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], "Opening of the help file failed.");
    // Escape does nothing here; Enter in the path box is Next.
    QTest::keyClick(ppt, Qt::Key_Escape);
    EXPECT_TRUE(ppt->isVisible());
    auto* text2 = child<QLineEdit>(ppt, "Text2");
    QTest::keyClicks(text2, "E:\\deck.pptx");
    EXPECT_EQ(pptDialog().path(), "E:\\deck.pptx");
    // Return in the path box acts as Next.
    QTest::keyClick(text2, Qt::Key_Return);
    settle();
    EXPECT_FALSE(ppt->isVisible());
    QWidget* index = topLevel("frmIndexDialog");
    ASSERT_NE(index, nullptr);

    // Escape in the index dialog is its Cancel: asked, and No keeps it.
    thenBox(QMessageBox::No);
    // The No queued above keeps the index dialog loaded.
    QTest::keyClick(index, Qt::Key_Escape);
    EXPECT_TRUE(indexDialog().loaded());
    EXPECT_EQ(boxTexts.back(), "Are you sure you want to exit?");

    // The drive list and a click in the file list.
    auto* drives = child<QComboBox>(index, "drvList");
    // Choosing a drive by its data sets the dialog's drive.
    drives->setCurrentIndex(drives->findData("F:"));
    EXPECT_EQ(indexDialog().drive(), "F:");
    // Back to E:, whose folder holds talk.idx.
    drives->setCurrentIndex(drives->findData("E:"));
    auto* files = child<QListWidget>(index, "filList");
    ASSERT_EQ(files->count(), 1);
    // A click on the file's row puts its name into the name box.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(files->item(0)).center());
    EXPECT_EQ(child<QLineEdit>(index, "Text1")->text(), "talk.idx");

    // The close box of the presentation dialog unloads it.
    indexDialog().setOnUnload([] {});
    // Shown again because Next hid it, and then closed through its close box.
    ppt->show();
    ppt->close();
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(pptDialog().loaded());
}

TEST_F(DialogViewsTest, BrowseOpensTheFileDialogInTheLastFolder) {
    put(card() / "talks" / "q3.odp", "x");
    // The last folder is stored in Windows form and maps to card()/talks.
    settings().powerPointDirectory = "E:\\talks";
    pptDialog().Show("Pictavo 3.0", "");
    settle();
    QWidget* ppt = topLevel("frmPptDialog");
    ASSERT_NE(ppt, nullptr);
    auto* browse = child<QPushButton>(ppt, "Command2");

    // Cancel changes nothing.
    then([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        if (files == nullptr) return false;
        EXPECT_EQ(files->windowTitle(), "Opening of the PowerPoint file");
        // Compared with the canonical path, since the dialog reports the resolved folder.
        EXPECT_EQ(std::filesystem::path(files->directory().absolutePath().toStdString()),
                  std::filesystem::canonical(card() / "talks"));
        // Each filter names every kind of file it shows.
        EXPECT_EQ(files->nameFilters().size(), 2);
        for (const QString& filter : files->nameFilters()) {
            // Each filter has the form "label (patterns)": the label is the text before the last "
            // (", and the patterns are the rest.
            const QString label = filter.left(filter.lastIndexOf(" ("));
            const QString patterns = filter.mid(label.size());
            // A kind of file must be named in upper case in the label exactly when it is among the
            // patterns. The blank or closing parenthesis after each pattern keeps "*.ppt" from
            // matching "*.pptx".
            for (const char* pattern : {"*.ppt", "*.pptm", "*.pptx", "*.odp", "*.fodp", "*.pdf"})
                EXPECT_EQ(label.contains(QString(pattern).toUpper()),
                          patterns.contains(QString(pattern) + " ") ||
                              patterns.contains(QString(pattern) + ")"))
                    << filter.toStdString() << " " << pattern;
        }
        EXPECT_TRUE(files->nameFilters()[1].contains("*.fodp"));
        // Size, type and date are not cut.
        auto* list = files->findChild<QTreeView*>("treeView");
        EXPECT_EQ(files->viewMode(), QFileDialog::Detail);
        // The tree view is found by the name the Qt file dialog gives it, and it is checked only
        // when found.
        if (list != nullptr) {
            const QModelIndex folder = list->rootIndex();
            // Columns 1 to 3 hold size, type and date. Each must be at least as wide as its header
            // hint and as every cell text in the folder.
            for (int column = 1; column <= 3; ++column) {
                const int width = list->header()->sectionSize(column);
                EXPECT_GE(width, list->header()->sectionSizeHint(column)) << column;
                for (int row = 0; row < list->model()->rowCount(folder); ++row) {
                    const QString text =
                        list->model()->index(row, column, folder).data().toString();
                    EXPECT_GE(width, list->fontMetrics().horizontalAdvance(text))
                        << text.toStdString();
                }
            }
        }
        screenshot(files, "FileOpenDialog-en");
        files->reject();
        return true;
    });
    browse->click();
    // Cancel leaves both the path and the last folder as they were.
    EXPECT_EQ(pptDialog().path(), "");
    EXPECT_EQ(settings().powerPointDirectory, "E:\\talks");

    then([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        if (files == nullptr) return false;
        files->selectFile(QString::fromStdString((card() / "talks" / "q3.odp").string()));
        // Accepting through QDialog takes the selected file, as the Open button does.
        static_cast<QDialog*>(files)->accept();  // as the Open button does
        return true;
    });
    browse->click();
    // The host path maps back to E:\talks\q3.odp, and the last folder stays because the file lies
    // in it.
    EXPECT_EQ(pptDialog().path(), "E:\\talks\\q3.odp");
    EXPECT_EQ(child<QLineEdit>(ppt, "Text2")->text(), "E:\\talks\\q3.odp");
    EXPECT_EQ(settings().powerPointDirectory, "E:\\talks");
    // The handler is cleared before unloading, so Unload runs no callback.
    pptDialog().setOnUnload(nullptr);
    pptDialog().Unload();
}

// QtFileFilter turns "label|patterns" pairs into Qt filters of the form "label (patterns)", joined
// with ";;". Semicolons become blanks, and each pattern is repeated in upper case. A pattern whose
// upper case is the same, such as "*.*", is not repeated.
TEST(QtFileFilter, PatternsInBothCases) {
    EXPECT_EQ(QtFileFilter("PowerPoint (*.PPT, *.PPTM, *.PPTX)|*.ppt;*.pptm;*.pptx;*.odp;*.pdf"),
              "PowerPoint (*.PPT, *.PPTM, *.PPTX) (*.ppt *.pptm *.pptx *.odp *.pdf *.PPT *.PPTM "
              "*.PPTX *.ODP *.PDF)");
    EXPECT_EQ(QtFileFilter("All|*.*"), "All (*.*)");
    EXPECT_EQ(QtFileFilter("A (*.A)|*.a|B, C (*.B, *.C)|*.b;*.c"),
              "A (*.A) (*.a *.A);;B, C (*.B, *.C) (*.b *.c *.B *.C)");
}

}  // namespace
}  // namespace lanterra::pictavo
