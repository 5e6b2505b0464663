#include "platform/ui/CommandLineUi.h"

#include <stdlib.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/ui/UiCommon.h"

namespace lanterra::ui {

namespace {

class EchoingUi final : public Ui {
  public:
    EchoingUi(std::shared_ptr<Ui> inner, std::ostream& err,
              std::function<bool(const MessageBox&)> wanted)
        : inner_(std::move(inner)), err_(err), wanted_(std::move(wanted)) {}
    bool headless() const override { return inner_->headless(); }
    int messageBox(const MessageBox& box) override {
        if (!wanted_ || wanted_(box)) err_ << terminalText(box.text) << std::endl;
        return inner_->messageBox(box);
    }
    void setWaitCursor(bool wait) override { inner_->setWaitCursor(wait); }
    void pumpMessages() override { inner_->pumpMessages(); }
    TimerId startTimer(int ms, bool repeating, std::function<void()> onTick) override {
        return inner_->startTimer(ms, repeating, std::move(onTick));
    }
    void stopTimer(TimerId id) override { inner_->stopTimer(id); }
    int runLoop() override { return inner_->runLoop(); }
    void quit(int code) override { inner_->quit(code); }
    void registerWindow(std::string_view t, std::function<void()> a) override {
        inner_->registerWindow(t, std::move(a));
    }
    void unregisterWindow(std::string_view t) override { inner_->unregisterWindow(t); }
    bool findWindow(std::string_view t) override { return inner_->findWindow(t); }
    bool bringToFront(std::string_view t) override { return inner_->bringToFront(t); }
    void record(const Event& e) override { inner_->record(e); }
    std::string takeAnswer(std::string_view d, bool* defaulted) override {
        return inner_->takeAnswer(d, defaulted);
    }

  private:
    std::shared_ptr<Ui> inner_;
    std::ostream& err_;
    std::function<bool(const MessageBox&)> wanted_;
};

}  // namespace

std::shared_ptr<Ui> makeEchoingUi(std::shared_ptr<Ui> inner, std::ostream& err,
                                  std::function<bool(const MessageBox&)> wanted) {
    return std::make_shared<EchoingUi>(std::move(inner), err, std::move(wanted));
}

void useCommandLineUi(bool echoBoxes) {
    const char* wanted = std::getenv("LANTERRA_UI");
    if (wanted == nullptr || std::string_view(wanted) != "qt")
        ::setenv("LANTERRA_UI", "headless", 1);
    if (echoBoxes) ::setenv("LANTERRA_UI_ECHO", "1", 1);
    setUi(makeUiFromEnvironment());
}

}  // namespace lanterra::ui
