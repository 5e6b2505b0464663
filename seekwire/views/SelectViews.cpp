/*
 * Builds the Qt window for choosing a connection: a non-modal dialog with a status line, a
 * four-column list of entries, an address field and four buttons. Each user action becomes a call
 * on the session's SelectWindow through session_.act. A timer calls session_.pump on every tick,
 * and refresh copies the SelectWindow's message, entries, selection and button states back into
 * the widgets. While refresh writes the widgets, updating_ keeps the signals those writes raise
 * from being sent back to the session. The window is also made through an exported plain function,
 * so it can be looked up by name.
 */
#include "seekwire/views/SelectViews.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/ui/QtEntry.h"
#include "seekwire/HeadlessRecord.h"

namespace lanterra::pjsearch::views {

namespace {

// How often the window takes what the search thread found.
constexpr int kPumpIntervalMs = 20;

// Closing the window is reported, not carried out: the caller destroys it.
class SelectDialog : public QDialog {
  public:
    // The one hook both closing paths call; while it is unset, neither the close box nor Escape
    // has any effect.
    std::function<void()> onClose;
    void closeEvent(QCloseEvent* event) override {
        // Ignoring the event keeps the dialog on screen, so whether it goes is left to the
        // callback and the view's owner.
        event->ignore();
        if (onClose) onClose();
    }
    // QDialog calls reject on Escape; the base is not called, so the dialog does not hide itself.
    void reject() override {
        if (onClose) onClose();
    }
};

// Holds no copy of the entries: every refresh rebuilds the widgets from session_.window().
class SelectWindowView : public SelectView {
  public:
    explicit SelectWindowView(Session& session) : session_(session) {
        // The dialog has no parent, and every widget below is its child, so they all go when it is
        // deleted; window_ is a QPointer and reads null once the dialog is destroyed.
        window_ = new SelectDialog;
        window_->setObjectName("connectSelect");
        window_->setWindowTitle(kWindowTitle);
        window_->setModal(false);
        auto* layout = new QVBoxLayout(window_);
        status_ = new QLabel(window_);
        status_->setObjectName("status");
        layout->addWidget(status_);
        list_ = new QTreeWidget(window_);
        list_->setObjectName("list");
        list_->setColumnCount(4);
        list_->setHeaderLabels({"Name", "Address", "Power", "Can be chosen"});
        list_->setRootIsDecorated(false);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->header()->setStretchLastSection(true);
        list_->setMinimumSize(460, 180);
        layout->addWidget(list_);
        auto* addressRow = new QHBoxLayout;
        addressRow->addWidget(new QLabel("Address or host name:", window_));
        address_ = new QLineEdit(window_);
        address_->setObjectName("address");
        addressRow->addWidget(address_);
        layout->addLayout(addressRow);
        auto* buttons = new QHBoxLayout;
        select_ = button("select", "&Select", buttons);
        search_ = button("search", "Search &again", buttons);
        help_ = button("help", "&Help", buttons);
        cancel_ = button("cancel", "Cancel", buttons);
        layout->addLayout(buttons);
        select_->setDefault(true);

        // Wraps a step on the SelectWindow into a slot that does nothing while updating_ is set,
        // so setCurrentItem and the other writes in refresh do not come back as user actions.
        auto act = [this](std::function<void(SelectWindow&)> f) {
            return [this, f = std::move(f)] {
                if (!updating_) session_.act(f);
            };
        };
        connections_.push_back(QObject::connect(
            list_, &QTreeWidget::currentItemChanged, window_, act([this](SelectWindow& w) {
                // With no current item, indexOfTopLevelItem gets nullptr and passes -1 to choose.
                w.choose(list_->indexOfTopLevelItem(list_->currentItem()));
            })));
        connections_.push_back(QObject::connect(list_, &QTreeWidget::itemDoubleClicked, window_,
                                                act([](SelectWindow& w) {
                                                    // The typed text is emptied before pressSelect, so a
                                                    // double click selects with nothing typed.
                                                    w.setTyped("");
                                                    w.pressSelect();
                                                })));
        connections_.push_back(QObject::connect(
            address_, &QLineEdit::textChanged, window_,
            act([this](SelectWindow& w) { w.setTyped(address_->text().toStdString()); })));
        connections_.push_back(QObject::connect(select_, &QPushButton::clicked, window_,
                                                act([](SelectWindow& w) { w.pressSelect(); })));
        connections_.push_back(QObject::connect(search_, &QPushButton::clicked, window_,
                                                act([](SelectWindow& w) { w.pressSearch(); })));
        connections_.push_back(QObject::connect(help_, &QPushButton::clicked, window_,
                                                act([](SelectWindow& w) { w.pressHelp(); })));
        connections_.push_back(QObject::connect(cancel_, &QPushButton::clicked, window_,
                                                act([](SelectWindow& w) { w.pressCancel(); })));
        // The close box and Escape reach SelectWindow::close through the same updating_ gate as
        // the buttons.
        window_->onClose = act([](SelectWindow& w) { w.close(); });
        // A child of window_, so it is deleted with the dialog; refresh stops it once the session
        // has finished, and the destructor stops it too.
        pump_ = new QTimer(window_);
        pump_->setInterval(kPumpIntervalMs);
        connections_.push_back(
            QObject::connect(pump_, &QTimer::timeout, window_, [this] { session_.pump(); }));
        pump_->start();
        window_->show();
    }

    ~SelectWindowView() override {
        // May run inside one of the window's own handlers (a callback
        // destroying the handle): cut every connection, hide, delete later.
        for (auto& c : connections_) QObject::disconnect(c);
        // window_ is null when the dialog has already been destroyed; then there is nothing left
        // to hide or delete.
        if (window_) {
            // Cleared first, so a close that arrives before the deferred delete no longer calls
            // into this destroyed object.
            window_->onClose = nullptr;
            pump_->stop();
            window_->hide();
            window_->deleteLater();
        }
    }

    void refresh() override {
        if (!window_) return;
        const SelectWindow& w = session_.window();
        // A finished session leaves the dialog hidden but alive; it is deleted only when this view
        // is destroyed.
        if (w.finished()) {
            pump_->stop();
            window_->hide();
            return;
        }
        updating_ = true;
        status_->setText(QString::fromStdString(w.message()));
        const auto& entries = w.entries();
        // Rows are reused in place. With 5 rows and 3 entries, rows 4 and 3 are deleted and rows 0
        // to 2 are rewritten; with 2 rows and 3 entries, row 2 is appended by the loop.
        while (list_->topLevelItemCount() > int(entries.size()))
            delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
        for (size_t i = 0; i < entries.size(); ++i) {
            QTreeWidgetItem* item = list_->topLevelItem(int(i));
            if (item == nullptr) item = new QTreeWidgetItem(list_);
            const ProjectorEntry& e = entries[i];
            item->setText(0, QString::fromStdString(e.name));
            item->setText(1, QString::fromStdString(e.address));
            item->setText(2, powerText(e.power));
            item->setText(3, e.selectable ? "yes" : "no");
        }
        // A negative selection clears the current item; this fires currentItemChanged, which the
        // updating_ flag keeps from reaching choose.
        list_->setCurrentItem(w.selected() >= 0 ? list_->topLevelItem(w.selected()) : nullptr);
        select_->setEnabled(w.canSelect());
        address_->setEnabled(!w.probing());
        updating_ = false;
    }

    // show comes first, so a window hidden by refresh or the destructor path is brought back
    // before it is raised and activated.
    void raise() override {
        if (!window_) return;
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

  private:
    // Buttons are parented to window_ and appear in the row in the order they are made.
    QPushButton* button(const char* name, const char* text, QHBoxLayout* row) {
        auto* b = new QPushButton(text, window_);
        b->setObjectName(name);
        row->addWidget(b);
        return b;
    }

    Session& session_;
    QPointer<SelectDialog> window_;
    QLabel* status_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton *select_ = nullptr, *search_ = nullptr, *help_ = nullptr, *cancel_ = nullptr;
    QTimer* pump_ = nullptr;
    std::vector<QMetaObject::Connection> connections_;
    // True only while refresh writes the widgets; read by every slot built with act.
    bool updating_ = false;
};

}  // namespace

std::unique_ptr<SelectView> makeSelectWindow(Session& session) {
    return std::make_unique<SelectWindowView>(session);
}

}  // namespace lanterra::pjsearch::views

// Ownership of the view passes to the caller through release; the caller must delete it.
LANTERRA_QT_ENTRY lanterra::pjsearch::SelectView* pjsearch_make_select_window(
    lanterra::pjsearch::Session& session) {
    return lanterra::pjsearch::views::makeSelectWindow(session).release();
}
// Ties the exported function's type to SelectWindowEntry, so a symbol found by kSelectWindowEntry
// and cast to that type has the matching signature.
static_assert(std::is_same_v<decltype(pjsearch_make_select_window),
                             lanterra::pjsearch::views::SelectWindowEntry>);
