/*
 * Draws the settings form as a Qt window whose controls mirror a frmPVSet, which holds all the
 * state. SettingsView is the form's View: Show creates a SettingsWindow centred on the primary
 * screen, and Close hides it and defers its deletion. Every click or edit in the window goes to
 * the form, and refresh then copies the form's state back into the controls, with syncing_ set so
 * that signals raised by those writes are not fed back. An application-wide event filter catches
 * keys for the address fields, the port field and Escape and routes them to the form's
 * IpAddressEntry and key rules. InstallSettingsFormView attaches the view only when the UI is not
 * headless.
 */
#include "vistrel/views/frmPVSetView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>
#include <array>

#include "platform/ui/QtFont.h"

namespace lanterra::vistrel {

namespace {

constexpr int kAddressFieldWidthPx = 36;
constexpr int kPortFieldWidthPx = 64;
constexpr int kUsbListHeightPx = 64;

// Converts to QString and turns CRLF into the LF line break Qt widgets use.
QString q(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace("\r\n", "\n");
    return s;
}

// Builds the name_index object names, e.g. ("txtIpInp", 3) gives "txtIpInp_3".
QString indexed(const char* name, int index) {
    return QString("%1_%2").arg(name).arg(index);
}

// Windows virtual-key code of a Qt key; 0 for keys the form has no rule for.
int virtualKey(const QKeyEvent& event) {
    // The keypad modifier separates the keypad's decimal key from the main keyboard. A keypad
    // period or comma gives kVkDecimal, a main period gives kVkPeriod, and a main comma gives 0.
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (event.key()) {
        case Qt::Key_Backspace:
            return kVkBack;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kVkReturn;
        case Qt::Key_Escape:
            return kVkEscape;
        case Qt::Key_End:
            return kVkEnd;
        case Qt::Key_Home:
            return kVkHome;
        case Qt::Key_Left:
            return kVkLeft;
        case Qt::Key_Up:
            return kVkUp;
        case Qt::Key_Right:
            return kVkRight;
        case Qt::Key_Down:
            return kVkDown;
        case Qt::Key_Delete:
            return kVkDelete;
        case Qt::Key_Period:
            return keypad ? kVkDecimal : kVkPeriod;
        case Qt::Key_Comma:
            return keypad ? kVkDecimal : 0;  // the keypad's decimal key
        default:
            return 0;
    }
}

// The character a key types, or 0.
char typedChar(const QKeyEvent& event) {
    // Only a first character below 0x80 counts, so non-ASCII text yields 0. Backspace and
    // Return/Enter still get their control characters even when the event carries no text.
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).unicode() < 0x80)
        return static_cast<char>(text.at(0).unicode());
    if (event.key() == Qt::Key_Backspace) return '\b';
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return '\r';
    return 0;
}

class SettingsWindow final : public QWidget {
  public:
    explicit SettingsWindow(frmPVSet& form) : form_(form) {
        setObjectName("frmPVSet");
        setWindowFlag(Qt::Dialog);
        // Closing must never delete the window by itself, because SettingsView holds it and
        // deletes it.
        setAttribute(Qt::WA_DeleteOnClose, false);
        build();
        refresh();
        // Installed on the whole application so that keys reach eventFilter before the focused
        // line edit handles them. The destructor removes it again.
        qApp->installEventFilter(this);
    }
    ~SettingsWindow() override { qApp->removeEventFilter(this); }

    // The form's state into the controls.
    void refresh();

  protected:
    // The close button is ignored and turned into Cancel, so only the form's Close call hides the
    // window.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        form_.Cancel();
    }
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build();
    QWidget* buildImagePage();
    QWidget* buildCommPage();
    QGroupBox* buildLanFrame();
    QGroupBox* buildSerialFrame();
    QGroupBox* buildUsbFrame();
    QButtonGroup* options(const char* name, int count, QLayout* into);
    QLabel* label(const char* name);
    int addressFieldOf(QObject* object) const;
    bool addressKey(int field, QKeyEvent* event);
    void addressSelected(int field);

    // Borrowed; the window and every lambda it connects use this form until the window is
    // destroyed.
    frmPVSet& form_;
    // True while refresh writes into controls, so that selection and focus signals raised by those
    // writes are not passed back to the form.
    bool syncing_ = false;
    QTabBar* tabs_ = nullptr;
    // Indexed by frmPVSet::kCommTab and kImageTab.
    std::array<QWidget*, 2> pages_{};
    QButtonGroup* quality_ = nullptr;
    QButtonGroup* rotation_ = nullptr;
    QCheckBox* animation_ = nullptr;
    QLabel* animationInfo_ = nullptr;
    QButtonGroup* device_ = nullptr;
    // Indexed by device option (kOptLan, kOptSerial, kOptUsb). refresh shows only the frames the
    // form marks visible.
    std::array<QGroupBox*, frmPVSet::kOptionCount> deviceFrames_{};
    QButtonGroup* lanType_ = nullptr;
    QFrame* addressBack_ = nullptr;
    // One edit per address field; dots_ holds one label between each neighbouring pair.
    std::array<QLineEdit*, IpAddressEntry::kFields> address_{};
    std::array<QLabel*, IpAddressEntry::kFields - 1> dots_{};
    QLineEdit* hostName_ = nullptr;
    QLineEdit* port_ = nullptr;
    QComboBox* serialPort_ = nullptr;
    QComboBox* usb_ = nullptr;
    QPlainTextEdit* usbList_ = nullptr;
    QGroupBox* setName_ = nullptr;
    QLineEdit* setNameText_ = nullptr;
};

QLabel* SettingsWindow::label(const char* name) {
    auto* text = new QLabel(q(frmPVSet::ControlText(name)));
    text->setObjectName(name);
    return text;
}

// Builds count radio buttons named name_0 to name_(count-1), each with its index as id. idClicked
// therefore delivers the option number the form expects.
QButtonGroup* SettingsWindow::options(const char* name, int count, QLayout* into) {
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < count; ++i) {
        const QString control = indexed(name, i);
        auto* option = new QRadioButton(q(frmPVSet::ControlText(control.toStdString())));
        option->setObjectName(control);
        group->addButton(option, i);
        into->addWidget(option);
    }
    return group;
}

void SettingsWindow::build() {
    setWindowTitle(q(form_.Caption()));
    setFont(lanterra::ui::toQFont(form_.formFont()));
    auto* layout = new QVBoxLayout(this);

    tabs_ = new QTabBar;
    tabs_->setObjectName("tabPVSetting");
    for (const auto& caption : form_.TabCaptions()) tabs_->addTab(q(caption));
    layout->addWidget(tabs_);
    // Building the comm page creates hostName_ and setNameText_, which the locale font step at the
    // end of build dereferences. Both pages must therefore exist before that step.
    pages_[frmPVSet::kCommTab] = buildCommPage();
    pages_[frmPVSet::kImageTab] = buildImagePage();
    // The strip is set once: after load only the image page is left on it.
    for (size_t page = 0; page < pages_.size(); ++page) {
        layout->addWidget(pages_[page]);
        // Only the page whose index equals the form's current tab starts visible.
        pages_[page]->setVisible(static_cast<int>(page) == form_.currentTab());
    }
    // Without the comm tab the strip holds a single tab, so index 0 is used instead of the form's
    // tab number.
    tabs_->setCurrentIndex(form_.commTabPresent() ? form_.currentTab() : 0);

    auto* bottom = new QHBoxLayout;
    auto* version = new QLabel(q(form_.VersionText()));
    version->setObjectName("lblVer");
    bottom->addWidget(version);
    bottom->addStretch();
    auto* ok = new QPushButton(q(frmPVSet::ControlText("cmdOK")));
    ok->setObjectName("cmdOK");
    auto* cancel = new QPushButton(q(frmPVSet::ControlText("cmdCancel")));
    cancel->setObjectName("cmdCancel");
    // OK and Cancel only call the form. Any closing comes back through SettingsView::Close.
    connect(ok, &QPushButton::clicked, this, [this] { form_.OK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { form_.Cancel(); });
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    // A locale font, when the form has one, is applied only to the host name and setting name
    // fields.
    if (const auto& font = form_.localeFont()) {
        const QFont local = lanterra::ui::toQFont(*font);
        hostName_->setFont(local);
        setNameText_->setFont(local);
    }
}

QWidget* SettingsWindow::buildImagePage() {
    auto* page = new QWidget;
    page->setObjectName(indexed("fraTab", frmPVSet::kImageTab));
    auto* layout = new QVBoxLayout(page);

    auto* qualityFrame = new QGroupBox(q(frmPVSet::ControlText("fraQuality")));
    qualityFrame->setObjectName("fraQuality");
    quality_ = options("optQuality", frmPVSet::kOptionCount, new QVBoxLayout(qualityFrame));
    layout->addWidget(qualityFrame);
    // The click goes to the form first and refresh redraws everything afterwards, because the form
    // may change more than the clicked group.
    connect(quality_, &QButtonGroup::idClicked, this, [this](int id) {
        form_.ClickQuality(id);
        refresh();
    });

    auto* rotationFrame = new QGroupBox(q(frmPVSet::ControlText("fraPortRait")));
    rotationFrame->setObjectName("fraPortRait");
    rotation_ = options("optPortRait", frmPVSet::kOptionCount, new QVBoxLayout(rotationFrame));
    layout->addWidget(rotationFrame);
    connect(rotation_, &QButtonGroup::idClicked, this, [this](int id) {
        form_.ClickRotation(id);
        refresh();
    });

    auto* animationFrame = new QGroupBox(q(frmPVSet::ControlText("fraAnimation")));
    animationFrame->setObjectName("fraAnimation");
    auto* animationLayout = new QVBoxLayout(animationFrame);
    animation_ = new QCheckBox(q(frmPVSet::ControlText("chkAnimation")));
    animation_->setObjectName("chkAnimation");
    animationLayout->addWidget(animation_);
    animationInfo_ = label("lblAnimeInfo");
    animationLayout->addWidget(animationInfo_);
    layout->addWidget(animationFrame);
    connect(animation_, &QCheckBox::clicked, this, [this](bool checked) {
        form_.ClickAnimation(checked);
        refresh();
    });
    return page;
}

QWidget* SettingsWindow::buildCommPage() {
    auto* page = new QWidget;
    page->setObjectName(indexed("fraTab", frmPVSet::kCommTab));
    auto* layout = new QVBoxLayout(page);

    auto* selection = new QGroupBox(q(frmPVSet::ControlText("fraSelDevice")));
    selection->setObjectName("fraSelDevice");
    device_ = options("optSelDevice", frmPVSet::kOptionCount, new QHBoxLayout(selection));
    layout->addWidget(selection);
    connect(device_, &QButtonGroup::idClicked, this, [this](int id) {
        form_.ClickDevice(id);
        refresh();
    });

    deviceFrames_[frmPVSet::kOptLan] = buildLanFrame();
    deviceFrames_[frmPVSet::kOptSerial] = buildSerialFrame();
    deviceFrames_[frmPVSet::kOptUsb] = buildUsbFrame();
    for (int i = 0; i < frmPVSet::kOptionCount; ++i) {
        deviceFrames_[static_cast<size_t>(i)]->setObjectName(indexed("fraSetDevice", i));
        layout->addWidget(deviceFrames_[static_cast<size_t>(i)]);
    }

    setName_ = new QGroupBox(q(frmPVSet::ControlText("fraSetName")));
    setName_->setObjectName("fraSetName");
    setNameText_ = new QLineEdit;
    setNameText_->setObjectName("txtSetName");
    (new QVBoxLayout(setName_))->addWidget(setNameText_);
    layout->addWidget(setName_);
    return page;
}

QGroupBox* SettingsWindow::buildLanFrame() {
    auto* frame = new QGroupBox(q(frmPVSet::ControlText("fraSetDevice_0")));
    auto* grid = new QGridLayout(frame);

    auto* choice = new QVBoxLayout;
    lanType_ = options("optIpHost", 2, choice);
    grid->addLayout(choice, 0, 0, 2, 1);
    connect(lanType_, &QButtonGroup::idClicked, this, [this](int id) {
        form_.ClickLanType(id);
        refresh();
    });

    addressBack_ = new QFrame;
    addressBack_->setObjectName("picIpInp");
    addressBack_->setFrameShape(QFrame::StyledPanel);
    // The filled background lets refresh grey the address panel by switching its background role.
    addressBack_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(addressBack_);
    row->setContentsMargins(2, 2, 2, 2);
    for (int i = 0; i < IpAddressEntry::kFields; ++i) {
        auto* field = new QLineEdit;
        field->setObjectName(indexed("txtIpInp", i));
        field->setFixedWidth(kAddressFieldWidthPx);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        // Editing is the form's: no paste or undo behind its back.
        field->setContextMenuPolicy(Qt::NoContextMenu);
        // Selection and caret moves keep the form's IpAddressEntry in step with the edit.
        // addressSelected ignores those that refresh itself causes.
        connect(field, &QLineEdit::selectionChanged, this, [this, i] { addressSelected(i); });
        connect(field, &QLineEdit::cursorPositionChanged, this, [this, i] { addressSelected(i); });
        address_[static_cast<size_t>(i)] = field;
        row->addWidget(field);
        if (i < IpAddressEntry::kFields - 1) {
            auto* dot = new QLabel(".");
            dot->setObjectName(indexed("lblIpInp", i));
            dots_[static_cast<size_t>(i)] = dot;
            row->addWidget(dot);
        }
    }
    grid->addWidget(addressBack_, 0, 1);

    hostName_ = new QLineEdit;
    hostName_->setObjectName("txtIpHost");
    // Limits typing to the form's host name length.
    hostName_->setMaxLength(static_cast<int>(frmPVSet::kHostNameLength));
    grid->addWidget(hostName_, 1, 1);
    // Unlike port edits, host name edits are not followed by refresh.
    connect(hostName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { form_.EditHostName(text.toStdString()); });

    grid->addWidget(label("lblPort"), 2, 0);
    port_ = new QLineEdit;
    port_->setObjectName("txtPort");
    port_->setFixedWidth(kPortFieldWidthPx);
    grid->addWidget(port_, 2, 1, Qt::AlignLeft);
    // refresh follows so that the form can rewrite the port text. refresh only calls setText when
    // the text differs, so an accepted edit keeps the cursor where it is.
    connect(port_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.EditPort(text.toStdString());
        refresh();
    });
    return frame;
}

QGroupBox* SettingsWindow::buildSerialFrame() {
    auto* frame = new QGroupBox(q(frmPVSet::ControlText("fraSetDevice_1")));
    auto* row = new QHBoxLayout(frame);
    row->addWidget(label("lblSelPort"));
    serialPort_ = new QComboBox;
    serialPort_->setObjectName("cboSelPort");
    for (const auto& item : form_.SerialPortItems()) serialPort_->addItem(q(item));
    row->addWidget(serialPort_);
    // activated fires only on a user's choice, not when refresh sets the current index, so refresh
    // does not echo the selection back to the form.
    connect(serialPort_, &QComboBox::activated, this,
            [this](int item) { form_.SelectSerialPort(item); });
    return frame;
}

QGroupBox* SettingsWindow::buildUsbFrame() {
    auto* frame = new QGroupBox(q(frmPVSet::ControlText("fraSetDevice_2")));
    auto* grid = new QGridLayout(frame);
    grid->addWidget(label("lblUsbPort"), 0, 0);
    usb_ = new QComboBox;
    usb_->setObjectName("cboUSB");
    for (const auto& item : form_.UsbItems()) usb_->addItem(q(item));
    grid->addWidget(usb_, 0, 1);
    connect(usb_, &QComboBox::activated, this, [this](int item) { form_.SelectUsb(item); });
    grid->addWidget(label("lblAvailUSB"), 1, 0);
    usbList_ = new QPlainTextEdit;
    usbList_->setObjectName("txtUsbList");
    usbList_->setReadOnly(true);
    usbList_->setFixedHeight(kUsbListHeightPx);
    grid->addWidget(usbList_, 1, 1);
    auto* refreshButton = new QPushButton(q(frmPVSet::ControlText("cmdUsbRef")));
    refreshButton->setObjectName("cmdUsbRef");
    grid->addWidget(refreshButton, 1, 2, Qt::AlignTop);
    // After the form rescans, refresh reloads the device list text.
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        form_.ClickUsbRefresh();
        refresh();
    });
    return frame;
}

void SettingsWindow::refresh() {
    syncing_ = true;
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while the buttons are set. An id that matches no button leaves every button unchecked.
    const auto checkOnly = [](QButtonGroup* group, int id) {
        // A group shows no choice only while it is not exclusive.
        group->setExclusive(false);
        for (QAbstractButton* button : group->buttons())
            button->setChecked(group->id(button) == id);
        group->setExclusive(true);
    };
    checkOnly(quality_, form_.qualityOption());
    checkOnly(rotation_, form_.rotationOption());
    animation_->setChecked(form_.animationChecked());
    animation_->setEnabled(form_.animationAvailable());
    animationInfo_->setText(q(form_.AnimationInfoText()));

    checkOnly(device_, form_.deviceOption());
    for (int i = 0; i < frmPVSet::kOptionCount; ++i)
        deviceFrames_[static_cast<size_t>(i)]->setVisible(form_.deviceFrameVisible(i));
    checkOnly(lanType_, form_.lanOption());
    addressBack_->setEnabled(form_.addressEnabled());
    addressBack_->setBackgroundRole(form_.addressEnabled() ? QPalette::Base : QPalette::Button);
    hostName_->setEnabled(form_.hostNameEnabled());
    hostName_->setBackgroundRole(form_.hostNameEnabled() ? QPalette::Base : QPalette::Button);

    const IpAddressEntry& entry = form_.address();
    for (int i = 0; i < IpAddressEntry::kFields; ++i) {
        const IpAddressEntry::Field& state = entry.field(i);
        QLineEdit* field = address_[static_cast<size_t>(i)];
        // setText is called only when the text differs, since setText moves the cursor. The form's
        // selection is then applied: a length above 0 selects, otherwise the caret goes to
        // selStart.
        if (field->text() != q(state.text)) field->setText(q(state.text));
        field->setMaxLength(state.maxLength);
        if (state.selLength > 0) {
            field->setSelection(state.selStart, state.selLength);
        } else {
            field->setCursorPosition(state.selStart);
        }
    }
    // Focus follows the entry's focused field. Any FocusIn this raises arrives while syncing_ is
    // set and is not passed back.
    if (entry.focus() != IpAddressEntry::kNoField) {
        QLineEdit* focused = address_[static_cast<size_t>(entry.focus())];
        if (!focused->hasFocus()) focused->setFocus(Qt::OtherFocusReason);
    }
    if (hostName_->text() != q(form_.hostName())) hostName_->setText(q(form_.hostName()));
    if (port_->text() != q(form_.portText())) port_->setText(q(form_.portText()));
    serialPort_->setCurrentIndex(form_.serialPortItem());
    usb_->setCurrentIndex(form_.usbItem());
    usbList_->setPlainText(q(form_.usbListText()));
    setName_->setVisible(form_.settingNameVisible());
    setNameText_->setText(q(form_.settingName()));
    syncing_ = false;
}

// Index of the address edit that is object, or kNoField for any other object.
int SettingsWindow::addressFieldOf(QObject* object) const {
    for (int i = 0; i < IpAddressEntry::kFields; ++i)
        if (object == address_[static_cast<size_t>(i)]) return i;
    return IpAddressEntry::kNoField;
}

// Reports a selection as its start and length, or a bare caret as its position with length 0.
void SettingsWindow::addressSelected(int field) {
    if (syncing_) return;
    QLineEdit* edit = address_[static_cast<size_t>(field)];
    if (edit->hasSelectedText()) {
        form_.address().Select(field, edit->selectionStart(),
                               static_cast<int>(edit->selectedText().size()));
    } else {
        form_.address().Select(field, edit->cursorPosition(), 0);
    }
}

bool SettingsWindow::addressKey(int field, QKeyEvent* event) {
    // Tab keeps moving the focus between controls.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) return false;
    IpAddressEntry& entry = form_.address();
    // Releases go to KeyUp, and auto-repeat releases are skipped so that a held key gives one
    // KeyUp. Every release is consumed.
    if (event->type() == QEvent::KeyRelease) {
        if (!event->isAutoRepeat()) entry.KeyUp(field, virtualKey(*event));
        return true;
    }
    // The virtual key goes to KeyDown first. Only when KeyDown does not use it up is the typed
    // character sent to KeyPress.
    const bool usedUp = entry.KeyDown(field, virtualKey(*event));
    if (!usedUp) {
        if (const char ch = typedChar(*event)) entry.KeyPress(field, ch);
    }
    // The key handled above may leave the form no longer shown, and then the controls are not
    // touched.
    if (form_.shown()) refresh();
    // The event is always consumed, so the edit never changes its own text. All text arrives
    // through refresh.
    return true;
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only widgets inside this window are handled; events for other windows pass through
    // untouched.
    if (widget == nullptr || widget->window() != this) return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            // Any focus change inside this window reports the address field gaining focus, or
            // kNoField when another control gains it.
            if (!syncing_) form_.address().Focus(addressFieldOf(watched));
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::KeyPress && virtualKey(*key) == kVkEscape) {
                // Escape anywhere closes the form; refreshing a closed form
                // would touch a window on its way out.
                form_.FormKeyDown(kVkEscape);
                return true;
            }
            const int field = addressFieldOf(watched);
            // An address field's keys are always handled by addressKey, apart from Tab and
            // Backtab.
            if (field != IpAddressEntry::kNoField) return addressKey(field, key);
            if (watched == port_ && event->type() == QEvent::KeyPress) {
                const char ch = typedChar(*key);
                // The key is swallowed when PortKeyPress rejects its character. Keys with no
                // character, such as arrows or Delete, reach the edit.
                return ch != 0 && !frmPVSet::PortKeyPress(ch);
            }
            return false;
        }
        default:
            return false;
    }
}

class SettingsView final : public frmPVSet::View {
  public:
    void Show(frmPVSet& form) override {
        // Each Show creates a new window. The QPointer becomes null by itself if Qt deletes that
        // window.
        window_ = new SettingsWindow(form);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            window_->adjustSize();
            // Centres the window, using its adjusted size, on the primary screen's available area.
            window_->move(screen->availableGeometry().center() - window_->rect().center());
        }
        window_->show();
        window_->activateWindow();
    }
    void Activate() override {
        if (!window_) return;
        window_->raise();
        window_->activateWindow();
    }
    void Close() override {
        if (!window_) return;
        // Closing comes from the window's own buttons and keys: it goes
        // once they have returned.
        window_->hide();
        window_->deleteLater();
        // With the pointer cleared, later Activate and Close calls do nothing, and the destructor
        // does not delete a window already queued by deleteLater.
        window_ = nullptr;
    }
    // Deletes a window that is still open when the view goes; a null pointer makes this a no-op.
    ~SettingsView() override { delete window_.data(); }

  private:
    QPointer<SettingsWindow> window_;
};

}  // namespace

std::shared_ptr<frmPVSet::View> MakeSettingsFormView() {
    return std::make_shared<SettingsView>();
}

void InstallSettingsFormView(frmPVSet& form) {
    // With a headless UI no Qt window is made and the form's view is left as it is.
    if (ui::ui().headless()) return;
    form.setView(MakeSettingsFormView());
}

void RemoveSettingsFormView(frmPVSet& form) {
    UnloadSettingsForm(form);
}

}  // namespace lanterra::vistrel
