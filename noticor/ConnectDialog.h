// The connect dialog: shown while a network connection is being made, with
// the host, the port, an animation and Cancel. At most one exists.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "noticor/DialogHost.h"
#include "noticor/StringTable.h"

namespace lanterra::pjdisp {

struct ConnectModel {
    std::string title;
    std::string hostLabel, host;
    std::string portLabel, port;
    std::string cancelText;
};

class ConnectView {
  public:
    virtual ~ConnectView() = default;
    virtual void show(const ConnectModel& model) = 0;
};

class PlainConnectView : public ConnectView {
  public:
    void show(const ConnectModel&) override {}
};

class ConnectDialog {
  public:
    using ViewFactory = std::function<std::unique_ptr<ConnectView>(ConnectDialog&)>;

    ConnectDialog(const Strings& strings, DialogHost host, ViewFactory makeView);
    ~ConnectDialog();

    int open(const char* host, int port);
    int check();
    int close();
    void cancel();
    // As the indicator's: 0 shows the window at open; otherwise it appears
    // once the connection has taken this long, and one that never appeared
    // costs no pause at close.
    void setAppearDelay(uint32_t milliseconds) { appearDelay_ = milliseconds; }

    bool hasDialog() const { return dialog_ != nullptr; }
    bool windowShown() const { return dialog_ && dialog_->view != nullptr; }
    const ConnectModel& model() const;

  private:
    struct Dialog {
        std::unique_ptr<ConnectView> view;
        ConnectModel model;
        bool cancelled = false;
        uint32_t openTick = 0;
        int appearTimer = 0;
        bool everShown = false;
    };
    void record(const char* action, const std::string& answer = {});
    bool makeView();
    void appearIfDue();
    void stopAppearTimer();

    const Strings& strings_;
    DialogHost host_;
    ViewFactory makeView_;
    std::unique_ptr<Dialog> dialog_;
    bool cancelledAtClose_ = false;
    uint32_t appearDelay_ = 0;
};

}  // namespace lanterra::pjdisp
