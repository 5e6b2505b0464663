/*
 * Builds the Qt window of the index output dialog and adapts it to frmIndexDialog::View. IndexView
 * creates one IndexWindow on the first show and reuses it; each show reloads the captions, places
 * the window and brings it to the front. The window passes each user action (drive pick, file
 * click, name typing, review box, buttons, F1, Escape, close box) to frmIndexDialog. The logic
 * pushes its state back through refresh, which rewrites only the controls whose contents differ. A
 * close request is passed to the dialog, and the window only accepts a close after closeForGood
 * has run.
 */
#include "pictavo/views/IndexDialogView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "pictavo/views/ViewCommon.h"

namespace lanterra::pictavo {

namespace {

using views::q;

class IndexWindow final : public QDialog {
  public:
    // The window keeps a reference to the dialog, so the frmIndexDialog must outlive it.
    explicit IndexWindow(frmIndexDialog& dialog) : dialog_(dialog) {
        setObjectName("frmIndexDialog");
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        views::ApplyWindowFont(this);

        auto* layout = new QVBoxLayout(this);
        label2_ = new QLabel;
        label2_->setObjectName("Label2");
        label2_->setWordWrap(true);
        layout->addWidget(label2_);

        auto* grid = new QGridLayout;
        label1_ = new QLabel;
        label1_->setObjectName("Label1");
        drvList_ = new QComboBox;
        drvList_->setObjectName("drvList");
        drvList_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // A card mounted anywhere: a folder as the drive.
        browse_ = button("Command6");
        filList_ = new QListWidget;
        filList_->setObjectName("filList");
        filList_->setMinimumHeight(120);
        views::ApplyNativeFont(filList_);
        label3_ = new QLabel;
        label3_->setObjectName("Label3");
        text1_ = new QLineEdit;
        text1_->setObjectName("Text1");
        text1_->setMinimumWidth(220);
        views::ApplyNativeFont(text1_);
        grid->addWidget(label1_, 0, 0);
        grid->addWidget(drvList_, 0, 1);
        grid->addWidget(browse_, 0, 2);
        grid->addWidget(filList_, 1, 1);
        grid->addWidget(label3_, 2, 0);
        grid->addWidget(text1_, 2, 1);
        layout->addLayout(grid);

        check1_ = new QCheckBox;
        check1_->setObjectName("Check1");
        layout->addWidget(check1_);

        auto* buttons = new QHBoxLayout;
        export_ = button("Command1_0");
        delete_ = button("Command1_1");
        options_ = button("Command4");
        help_ = button("Command5");
        cancel_ = button("Command2");
        buttons->addWidget(options_);
        buttons->addWidget(help_);
        buttons->addStretch(1);
        buttons->addWidget(export_);
        buttons->addWidget(delete_);
        buttons->addWidget(cancel_);
        layout->addLayout(buttons);

        // Refresh changes this list under a QSignalBlocker, so only the user's picks reach
        // SelectDrive. An index of -1, from an emptied list, is skipped.
        connect(drvList_, &QComboBox::currentIndexChanged, [this](int index) {
            if (index >= 0) dialog_.SelectDrive(drvList_->itemData(index).toString().toStdString());
        });
        connect(browse_, &QPushButton::clicked, [this] { dialog_.Browse(); });
        // The item text is the file name exactly as refresh listed it from dialog_.files().
        connect(filList_, &QListWidget::itemClicked,
                [this](QListWidgetItem* item) { dialog_.SelectFile(item->text().toStdString()); });
        // textEdited fires only when the user types, not on refresh's setText, so the name written
        // back from the dialog is not sent to it again.
        connect(text1_, &QLineEdit::textEdited,
                [this](const QString& text) { dialog_.SetName(text.toStdString()); });
        // Enter in the name box is Export.
        connect(text1_, &QLineEdit::returnPressed, [this] { dialog_.Start(); });
        // clicked, unlike toggled, is not emitted by refresh's setChecked, so only user clicks
        // reach SetReview.
        connect(check1_, &QCheckBox::clicked, [this](bool on) { dialog_.SetReview(on); });
        connect(export_, &QPushButton::clicked, [this] { dialog_.Start(); });
        connect(delete_, &QPushButton::clicked, [this] { dialog_.Delete(); });
        connect(options_, &QPushButton::clicked, [this] { dialog_.Options(); });
        connect(help_, &QPushButton::clicked, [this] { dialog_.Help(); });
        connect(cancel_, &QPushButton::clicked, [this] { dialog_.RequestClose(); });
    }

    // Captions are set here on each show only; refresh touches just the controls that carry data.
    void load() {
        setWindowTitle(q(dialog_.Caption()));
        label2_->setText(q(dialog_.Instruction()));
        label1_->setText(q(dialog_.DriveLabel()));
        label3_->setText(q(dialog_.NameLabel()));
        check1_->setText(q(dialog_.ReviewCaption()));
        export_->setText(q(dialog_.ExportCaption()));
        delete_->setText(q(dialog_.DeleteCaption()));
        options_->setText(q(dialog_.OptionsCaption()));
        help_->setText(q(dialog_.HelpCaption()));
        browse_->setText(q(dialog_.BrowseCaption()));
        cancel_->setText(q(dialog_.CancelCaption()));
        refresh();
    }

    // The signal blocker covers only the drive list, up to the closing brace. The file list, name
    // box and check box rely on their connected signals not firing on changes made from code.
    void refresh() {
        {
            const QSignalBlocker block(drvList_);
            // Each drive with the folder it stands for; the letter is the item's data.
            QStringList titles;
            for (const auto& drive : dialog_.drives()) titles << q(dialog_.DriveTitle(drive));
            QStringList shown;
            for (int i = 0; i < drvList_->count(); ++i) shown << drvList_->itemText(i);
            // The drive list is rebuilt only when the titles changed, so an unchanged list keeps
            // its items. The selection is set either way; findData gives -1 for a drive that is
            // not listed, which leaves nothing selected.
            if (shown != titles) {
                drvList_->clear();
                for (size_t i = 0; i < dialog_.drives().size(); ++i)
                    drvList_->addItem(titles[static_cast<int>(i)], q(dialog_.drives()[i]));
            }
            drvList_->setCurrentIndex(drvList_->findData(q(dialog_.drive())));
        }
        QStringList files;
        for (const auto& file : dialog_.files()) files << q(file);
        QStringList listed;
        for (int i = 0; i < filList_->count(); ++i) listed << filList_->item(i)->text();
        // The same rule applies to the file list: clear() also drops the current selection, so it
        // runs only when the names differ.
        if (listed != files) {
            filList_->clear();
            filList_->addItems(files);
        }
        // Comparing first leaves the cursor alone when the text already matches, since setText
        // moves it to the end.
        if (text1_->text() != q(dialog_.name())) text1_->setText(q(dialog_.name()));
        check1_->setChecked(dialog_.review());
    }

    // An empty start folder opens the picker at the home folder. Cancel gives an empty string,
    // which becomes nullopt.
    std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) {
        const QString folder = QFileDialog::getExistingDirectory(
            this, q(title), start.empty() ? QDir::homePath() : q(start));
        if (folder.isEmpty()) return std::nullopt;
        return folder.toStdString();
    }

    // hide() sends no close event. The flag lets any later close event through instead of being
    // turned into RequestClose.
    void closeForGood() {
        closing_ = true;
        hide();
    }

  protected:
    // Only F1 is taken here; Escape, Enter and all other keys go on to QDialog.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_F1) {
            dialog_.Help();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    // The close box does not close the window. It asks the dialog, which can answer through the
    // view's close().
    void closeEvent(QCloseEvent* event) override {
        if (closing_) {
            event->accept();
            return;
        }
        event->ignore();
        dialog_.RequestClose();
    }
    // Escape is the Cancel button.
    void reject() override { dialog_.RequestClose(); }

  private:
    // With autoDefault off, no button becomes the dialog default, so Enter in the name box acts
    // only through returnPressed.
    QPushButton* button(const char* name) {
        auto* push = new QPushButton;
        push->setObjectName(name);
        push->setAutoDefault(false);
        push->setAttribute(Qt::WA_InputMethodEnabled, false);
        return push;
    }

    frmIndexDialog& dialog_;
    QLabel* label1_;
    QLabel* label2_;
    QLabel* label3_;
    QComboBox* drvList_;
    QListWidget* filList_;
    QLineEdit* text1_;
    QCheckBox* check1_;
    QPushButton* browse_;
    QPushButton* export_;
    QPushButton* delete_;
    QPushButton* options_;
    QPushButton* help_;
    QPushButton* cancel_;
    // Stays false until closeForGood; while false, every close event is refused.
    bool closing_ = false;
};

// Until the first show there is no window, and refresh, hide, close and chooseFolder do nothing.
class IndexView final : public frmIndexDialog::View {
  public:
    void show(frmIndexDialog& dialog, WindowPosition at) override {
        // The window stays bound to the dialog of the first show; the dialog passed on later shows
        // is not used.
        if (!window_) window_ = std::make_unique<IndexWindow>(dialog);
        window_->load();
        views::PlaceWindow(window_.get(), at);
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    void refresh(const frmIndexDialog&) override {
        if (window_) window_->refresh();
    }
    void hide() override {
        if (window_) window_->hide();
    }
    void close() override {
        if (window_) window_->closeForGood();
    }
    WindowPosition position() const override {
        // Before the first show, this returns a default WindowPosition.
        return window_ ? views::PositionOf(window_.get()) : WindowPosition{};
    }
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& startFolder) override {
        // With no window, the result is nullopt, the same as a cancelled picker.
        return window_ ? window_->chooseFolder(title, startFolder) : std::nullopt;
    }

  private:
    std::unique_ptr<IndexWindow> window_;
};

}  // namespace

std::shared_ptr<frmIndexDialog::View> MakeIndexDialogView() {
    return std::make_shared<IndexView>();
}

}  // namespace lanterra::pictavo
