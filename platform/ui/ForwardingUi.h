// A UI that hands everything to another one; a wrapper overrides only what it
// changes (echoing boxes to a terminal, a test's message handler).
#pragma once

#include <memory>
#include <utility>

#include "platform/ui/Ui.h"

namespace lanterra::ui {

// Each override passes its arguments straight to inner_ and returns its result, so a subclass that
// overrides one method keeps the inner port's behaviour for every other one.
class ForwardingUi : public Ui {
  public:
    // inner must not be null, since every method dereferences it without a check.
    explicit ForwardingUi(std::shared_ptr<Ui> inner) : inner_(std::move(inner)) {}

    bool headless() const override { return inner_->headless(); }
    int messageBox(const MessageBox& box) override { return inner_->messageBox(box); }
    void setWaitCursor(bool wait) override { inner_->setWaitCursor(wait); }
    void pumpMessages() override { inner_->pumpMessages(); }
    // The callback is moved on to the inner port, which decides when it runs.
    TimerId startTimer(int ms, bool repeating, std::function<void()> onTick) override {
        return inner_->startTimer(ms, repeating, std::move(onTick));
    }
    void stopTimer(TimerId id) override { inner_->stopTimer(id); }
    int runLoop() override { return inner_->runLoop(); }
    void quit(int code) override { inner_->quit(code); }
    void registerWindow(std::string_view title, std::function<void()> onActivate) override {
        inner_->registerWindow(title, std::move(onActivate));
    }
    void unregisterWindow(std::string_view title) override { inner_->unregisterWindow(title); }
    bool findWindow(std::string_view title) override { return inner_->findWindow(title); }
    bool bringToFront(std::string_view title) override { return inner_->bringToFront(title); }
    NoticeId showNotice(const MessageBox& box) override { return inner_->showNotice(box); }
    void closeNotice(NoticeId id) override { inner_->closeNotice(id); }
    void record(const Event& event) override { inner_->record(event); }
    // defaulted is handed on untouched; the inner port decides whether and when to set it.
    std::string takeAnswer(std::string_view defaultAnswer, bool* defaulted) override {
        return inner_->takeAnswer(defaultAnswer, defaulted);
    }

  protected:
    // Lets a subclass reach the wrapped port without exposing the pointer. For example, EchoingUi
    // echoes the box first and then calls inner().messageBox.
    Ui& inner() { return *inner_; }

  private:
    // Shared ownership keeps the wrapped port alive for as long as any wrapper of it exists.
    std::shared_ptr<Ui> inner_;
};

}  // namespace lanterra::ui
