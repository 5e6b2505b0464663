#include "noticor/ConnectDialog.h"

namespace lanterra::pjdisp {

namespace {
constexpr size_t kMaxHost = 255;
}

ConnectDialog::ConnectDialog(const Strings& strings, DialogHost host, ViewFactory makeView)
    : strings_(strings), host_(std::move(host)), makeView_(std::move(makeView)) {}

const ConnectModel& ConnectDialog::model() const {
    static const ConnectModel empty;
    return dialog_ ? dialog_->model : empty;
}

int ConnectDialog::open(const char* host, int port) {
    if (dialog_ && !dialog_->cancelled) return -1;
    dialog_.reset();
    auto d = std::make_unique<Dialog>();
    auto& m = d->model;
    m.title = strings_.text(ids::kConnecting);
    m.hostLabel = strings_.text(ids::kHost);
    m.host = std::string(host ? host : "").substr(0, kMaxHost);
    m.portLabel = strings_.text(ids::kPort);
    m.port = std::to_string(unsigned(port) & 0xFFFF);
    m.cancelText = strings_.text(ids::kCancel);
    cancelledAtClose_ = false;
    dialog_ = std::move(d);
    dialog_->view = makeView_ ? makeView_(*this) : nullptr;
    if (!dialog_->view) {
        dialog_.reset();
        return -2;
    }
    dialog_->view->show(dialog_->model);
    record("open");
    host_.ui().pumpMessages();
    return 0;
}

int ConnectDialog::check() {
    if (!dialog_) return cancelledAtClose_ ? 1 : -1;
    ui::Ui& u = host_.ui();
    if (u.headless() && !dialog_->cancelled) {
        // Each check is where a scripted user may press Cancel.
        bool defaulted = false;
        std::string answer = u.takeAnswer("", &defaulted);
        if (!defaulted && (answer == "Cancel" || answer == dialog_->model.cancelText)) cancel();
    }
    return dialog_->cancelled ? 1 : 0;
}

int ConnectDialog::close() {
    if (!dialog_) return cancelledAtClose_ ? 1 : -1;
    bool cancelled = dialog_->cancelled;
    dialog_->view.reset();
    record("close");
    dialog_.reset();
    host_.sleepMs(200);
    host_.ui().pumpMessages();
    return cancelled ? 1 : 0;
}

void ConnectDialog::cancel() {
    if (!dialog_ || dialog_->cancelled) return;
    dialog_->cancelled = true;
    cancelledAtClose_ = true;
    record("cancel");
    dialog_->view.reset();
}

void ConnectDialog::record(const char* action, const std::string& answer) {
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
    host_.ui().record(e);
}

}  // namespace lanterra::pjdisp
