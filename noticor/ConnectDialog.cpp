/*
 * Runs the life of the single connect dialog. open builds the model from localized strings and
 * then either shows the view at once or arms a timer. check polls for a cancel, and cancel and
 * close take the dialog down. All state of the current dialog lives in dialog_, so a null dialog_
 * means none is open. cancelledAtClose_ outlives the dialog, so check and close after a cancelled
 * dialog still return 1. Each step is recorded as a UI event, and open and close pump messages
 * before they return.
 */
#include "noticor/ConnectDialog.h"

namespace lanterra::pjdisp {

namespace {
// Longer host strings are cut to this many bytes in the model.
constexpr size_t kMaxHost = 255;
// After the window closes, before the caller goes on.
constexpr int kClosePauseMs = 200;
}  // namespace

ConnectDialog::ConnectDialog(const Strings& strings, DialogHost host, ViewFactory makeView)
    : strings_(strings), host_(std::move(host)), makeView_(std::move(makeView)) {}

ConnectDialog::~ConnectDialog() {
    // Stops a pending appear timer, whose callback captures this.
    stopAppearTimer();
}

const ConnectModel& ConnectDialog::model() const {
    // Callers get this empty model when no dialog is open.
    static const ConnectModel empty;
    return dialog_ ? dialog_->model : empty;
}

int ConnectDialog::open(const char* host, int port) {
    // A dialog that was cancelled but never closed is replaced; an active one makes open fail with
    // -1.
    if (dialog_ && !dialog_->cancelled) return -1;
    stopAppearTimer();
    dialog_.reset();
    auto d = std::make_unique<Dialog>();
    auto& m = d->model;
    m.title = strings_.text(ids::kConnecting);
    m.hostLabel = strings_.text(ids::kHost);
    m.host = std::string(host ? host : "").substr(0, kMaxHost);
    m.portLabel = strings_.text(ids::kPort);
    // Keeps the low 16 bits: 70000 becomes 4464 and -1 becomes 65535.
    m.port = std::to_string(unsigned(port) & 0xFFFF);
    m.cancelText = strings_.text(ids::kCancel);
    cancelledAtClose_ = false;
    d->openTick = host_.tick();
    dialog_ = std::move(d);
    if (appearDelay_ == 0) {
        // A factory that gives no view drops the dialog, and open returns -2.
        if (!makeView()) {
            dialog_.reset();
            return -2;
        }
    } else {
        // The connection's own waits pump: the window comes when it is due
        // even while nothing asks for the dialog.
        dialog_->appearTimer = host_.ui().startTimer(int(appearDelay_), false, [this] {
            if (!dialog_) return;
            dialog_->appearTimer = 0;
            appearIfDue();
        });
    }
    record("open");
    host_.ui().pumpMessages();
    return 0;
}

bool ConnectDialog::makeView() {
    auto& d = *dialog_;
    d.view = makeView_ ? makeView_(*this) : nullptr;
    if (!d.view) return false;
    d.everShown = true;
    d.view->show(d.model);
    return true;
}

void ConnectDialog::appearIfDue() {
    if (!dialog_) return;
    auto& d = *dialog_;
    if (d.view || d.everShown || d.cancelled || appearDelay_ == 0) return;
    // Unsigned subtraction survives clock wrap: openTick 0xFFFFFF00 and tick 0x100 give 512
    // elapsed.
    if (host_.tick() - d.openTick < appearDelay_) return;
    stopAppearTimer();
    if (makeView()) record("appear");
}

void ConnectDialog::stopAppearTimer() {
    if (!dialog_ || !dialog_->appearTimer) return;
    host_.ui().stopTimer(dialog_->appearTimer);
    dialog_->appearTimer = 0;
}

int ConnectDialog::check() {
    // With no dialog, 1 means the last one was cancelled and -1 means none was.
    if (!dialog_) return cancelledAtClose_ ? 1 : -1;
    appearIfDue();
    ui::Ui& u = host_.ui();
    // Only a window that is up can be cancelled.
    if (u.headless() && dialog_->view && !dialog_->cancelled) {
        // Each check is where a scripted user may press Cancel.
        bool defaulted = false;
        std::string answer = u.takeAnswer("", &defaulted);
        // Accepts either the literal "Cancel" or the localized button text.
        if (!defaulted && (answer == "Cancel" || answer == dialog_->model.cancelText)) cancel();
    }
    return dialog_->cancelled ? 1 : 0;
}

int ConnectDialog::close() {
    if (!dialog_) return cancelledAtClose_ ? 1 : -1;
    // Both flags are read here because the reset below destroys the dialog.
    bool cancelled = dialog_->cancelled;
    const bool everShown = dialog_->everShown;
    stopAppearTimer();
    dialog_->view.reset();
    // record dereferences dialog_, so it must run before the reset.
    record("close");
    dialog_.reset();
    // A window that never appeared costs no pause.
    if (everShown) host_.sleepMs(kClosePauseMs);
    host_.ui().pumpMessages();
    return cancelled ? 1 : 0;
}

void ConnectDialog::cancel() {
    if (!dialog_ || dialog_->cancelled) return;
    dialog_->cancelled = true;
    cancelledAtClose_ = true;
    stopAppearTimer();
    // Recorded while the view still exists, so the shown field says whether the window was up at
    // cancel.
    record("cancel");
    dialog_->view.reset();
}

void ConnectDialog::record(const char* action, const std::string& answer) {
    // Precondition: dialog_ is non-null.
    const auto& m = dialog_->model;
    ui::Event e;
    e.kind = "dialog";
    e.caption = m.title;
    e.text = m.hostLabel + " " + m.host + " " + m.portLabel + " " + m.port;
    e.buttons = {m.cancelText};
    e.answer = answer;
    e.extra = {{"dialog", "connect"},
               {"action", action},
               {"host", m.host},
               {"port", m.port},
               {"cancelled", dialog_->cancelled ? "1" : "0"}};
    // The shown field is added only when an appear delay is set.
    if (appearDelay_ != 0) e.extra.emplace_back("shown", dialog_->view ? "1" : "0");
    host_.ui().record(e);
}

}  // namespace lanterra::pjdisp
