/*
 * Builds the Qt window of the presentation selection dialog, wires it to frmPptDialog, and adds a
 * Qt file open dialog for it. PptView creates one PptWindow on the first show and reuses it. The
 * window passes the path typing, buttons, F1 and the close box to the dialog, and refresh writes
 * the dialog's path back. openFile maps the start folder to a host path, runs a non-native
 * QFileDialog (widened by FitColumns, with filters from QtFileFilter) and maps the chosen file
 * back through toWindows.
 */
#include "pictavo/views/PptDialogView.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "pictavo/views/ViewCommon.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::pictavo {

namespace {

using views::q;

// Wide enough for a name beside size, type and date in the window font.
constexpr int kDialogWidthChars = 110;

class PptWindow final : public QDialog {
  public:
    // The window keeps a reference to the dialog, so the frmPptDialog must outlive it.
    explicit PptWindow(frmPptDialog& dialog) : dialog_(dialog) {
        setObjectName("frmPptDialog");
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        views::ApplyWindowFont(this);

        auto* layout = new QVBoxLayout(this);
        frame1_ = new QGroupBox;
        frame1_->setObjectName("Frame1");
        auto* row = new QHBoxLayout(frame1_);
        text2_ = new QLineEdit;
        text2_->setObjectName("Text2");
        text2_->setMinimumWidth(360);
        views::ApplyNativeFont(text2_);
        command2_ = button("Command2");
        row->addWidget(text2_, 1);
        row->addWidget(command2_);
        layout->addWidget(frame1_);

        auto* bottom = new QHBoxLayout;
        label1_ = new QLabel;
        label1_->setObjectName("Label1");
        command3_ = button("Command3");
        command1_ = button("Command1");
        command4_ = button("Command4");
        bottom->addWidget(label1_);
        bottom->addStretch(1);
        bottom->addWidget(command3_);
        bottom->addWidget(command1_);
        bottom->addWidget(command4_);
        layout->addLayout(bottom);

        // textEdited fires only on typing, so refresh writing the path back is not reported again.
        connect(text2_, &QLineEdit::textEdited,
                [this](const QString& text) { dialog_.SetPath(text.toStdString()); });
        // Enter in the path box is Next and goes no further.
        connect(text2_, &QLineEdit::returnPressed, [this] { dialog_.Next(); });
        connect(command2_, &QPushButton::clicked, [this] { dialog_.Browse(); });
        connect(command1_, &QPushButton::clicked, [this] { dialog_.Next(); });
        connect(command3_, &QPushButton::clicked, [this] { dialog_.Help(); });
        connect(command4_, &QPushButton::clicked, [this] { dialog_.Unload(); });
    }

    // Captions and the version text are set on each show only; refresh updates just the path.
    void load() {
        setWindowTitle(q(dialog_.Caption()));
        frame1_->setTitle(q(dialog_.FrameCaption()));
        command2_->setText(q(dialog_.BrowseCaption()));
        command1_->setText(q(dialog_.NextCaption()));
        command3_->setText(q(dialog_.HelpCaption()));
        command4_->setText(q(dialog_.ExitCaption()));
        label1_->setText(q(dialog_.versionText()));
        refresh();
    }

    // Comparing first keeps the cursor in place when the path is unchanged.
    void refresh() {
        const QString path = q(dialog_.path());
        if (text2_->text() != path) text2_->setText(path);
    }

    // Sets the flag that lets later close events through; hide() itself sends none.
    void closeForGood() {
        closing_ = true;
        hide();
    }

  protected:
    // Only F1 is taken here; other keys go on to QDialog.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_F1) {
            dialog_.Help();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    // The close box unloads the dialog, which ends the program.
    void closeEvent(QCloseEvent* event) override {
        if (closing_) {
            event->accept();
            return;
        }
        event->ignore();
        dialog_.Unload();
    }
    // The window has no Cancel button: Escape does nothing.
    void reject() override {}

  private:
    // With autoDefault off, no push button becomes the dialog default, so nothing besides
    // returnPressed reacts to Enter.
    QPushButton* button(const char* name) {
        auto* push = new QPushButton;
        push->setObjectName(name);
        push->setAutoDefault(false);
        // No text composition on the buttons.
        push->setAttribute(Qt::WA_InputMethodEnabled, false);
        return push;
    }

    frmPptDialog& dialog_;
    QGroupBox* frame1_;
    QLineEdit* text2_;
    QLabel* label1_;
    QPushButton* command1_;
    QPushButton* command2_;
    QPushButton* command3_;
    QPushButton* command4_;
    bool closing_ = false;
};

class PptView final : public frmPptDialog::View {
  public:
    void show(frmPptDialog& dialog, WindowPosition at) override {
        // The window stays bound to the dialog of the first show.
        if (!window_) window_ = std::make_unique<PptWindow>(dialog);
        window_->load();
        views::PlaceWindow(window_.get(), at);
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    void refresh(const frmPptDialog&) override {
        if (window_) window_->refresh();
    }
    void hide() override {
        if (window_) window_->hide();
    }
    void close() override {
        if (window_) window_->closeForGood();
    }
    WindowPosition position() const override {
        return window_ ? views::PositionOf(window_.get()) : WindowPosition{};
    }
    // When the start folder has no host path, the folder is empty and QFileDialog chooses where to
    // start. Before the first show, the file dialog has no parent.
    std::optional<std::string> openFile(const FileOpenRequest& request) override {
        auto& fs = lanterra::fs::fileSystem();
        QString folder;
        if (auto host = fs.toHost(request.initialFolder)) folder = q(host->string());
        QFileDialog files(window_.get(), q(request.title), folder, q(QtFileFilter(request.filter)));
        files.setObjectName("FileOpenDialog");
        // The non-native dialog is the one with the Qt widget tree that FitColumns searches for
        // its "treeView".
        files.setOption(QFileDialog::DontUseNativeDialog, true);
        // The list shows the filter's own description, not Qt's pattern list.
        files.setOption(QFileDialog::HideNameFilterDetails, true);
        files.setFileMode(QFileDialog::ExistingFile);
        files.setViewMode(QFileDialog::Detail);
        FitColumns(files);
        files.setAcceptMode(QFileDialog::AcceptOpen);
        // Cancel, or an accept with nothing selected, gives nullopt.
        if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty())
            return std::nullopt;
        return fs.toWindows(std::filesystem::path(files.selectedFiles().front().toStdString()));
    }

  private:
    std::unique_ptr<PptWindow> window_;
};

}  // namespace

// Finds the dialog's internal list by its object name "treeView"; when it is absent, nothing
// changes.
void FitColumns(QFileDialog& files) {
    auto* list = files.findChild<QTreeView*>("treeView");
    if (list == nullptr) return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    // Size, type and date as wide as their longest entry, as the folder's
    // entries come in; the name takes what is left.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // For example, with 7-pixel 'x' characters the room is 770 pixels: a 600-wide dialog grows to
    // 770, and a 900-wide one keeps its width.
    const int room = list->fontMetrics().horizontalAdvance(QString(kDialogWidthChars, 'x'));
    files.resize(std::max(files.width(), room), files.height());
}

// For example, "Slides|*.ppt;*.pptx" splits into "Slides" and "*.ppt;*.pptx" and becomes "Slides
// (*.ppt *.pptx *.PPT *.PPTX)".
std::string QtFileFilter(const std::string& windowsFilter) {
    std::vector<std::string> parts;
    // Splitting runs up to and including the end, so a trailing '|' yields an empty last part. A
    // leftover odd part is dropped by the pair loop below.
    for (size_t start = 0; start <= windowsFilter.size();) {
        size_t end = windowsFilter.find('|', start);
        if (end == std::string::npos) end = windowsFilter.size();
        parts.push_back(windowsFilter.substr(start, end - start));
        start = end + 1;
    }
    // With no '|', the text is returned unchanged.
    if (parts.size() < 2) return windowsFilter;
    std::string filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string lower, upper;
        const std::string& patterns = parts[i + 1];
        for (size_t start = 0; start <= patterns.size();) {
            size_t end = patterns.find(';', start);
            if (end == std::string::npos) end = patterns.size();
            const std::string pattern = patterns.substr(start, end - start);
            // Empty patterns, from ";;" or a trailing ';', are skipped.
            if (!pattern.empty()) {
                if (!lower.empty()) lower += ' ';
                lower += pattern;
                std::string upperPattern = pattern;
                for (auto& c : upperPattern)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // The upper-case copy is added only when it differs, so "*.*" is listed once.
                if (upperPattern != pattern) upper += ' ' + upperPattern;
            }
            start = end + 1;
        }
        // Description and pattern pairs are joined with ";;".
        if (!filters.empty()) filters += ";;";
        filters += parts[i] + " (" + lower + upper + ")";
    }
    return filters;
}

std::shared_ptr<frmPptDialog::View> MakePptDialogView() {
    return std::make_shared<PptView>();
}

}  // namespace lanterra::pictavo
