// The hidden form that carries the search's two timers: tmrCallBackProc
// (1 ms) turns a callback from Seekwire's thread into work on the
// user-interface thread; tmrSlideTransfer (100 ms) sends the slide that waited
// for the choice. The form is never shown.
#pragma once

#include <atomic>
#include <functional>

#include "platform/ui/Ui.h"

namespace lanterra::vistrel {

class frmPjSearchCallDlg {
  public:
    static constexpr int kCallBackIntervalMs = 1;
    static constexpr int kSlideTransferIntervalMs = 100;

    frmPjSearchCallDlg() = default;
    // The timers call into the form: none outlives it.
    ~frmPjSearchCallDlg() { Unload(); }
    frmPjSearchCallDlg(const frmPjSearchCallDlg&) = delete;
    frmPjSearchCallDlg& operator=(const frmPjSearchCallDlg&) = delete;

    // On the user-interface thread: readies the callback timer.
    void Load(std::function<void()> onCallBack, std::function<void()> onSlideTransfer);
    // Once no selection runs, nothing is left to look for: the presentation
    // program is not woken every millisecond for nothing.
    void StopCallBackTimer();
    // Stops both timers; a report not yet handled is dropped.
    void Unload();
    bool loaded() const { return callBackTimer_ != 0 || slideTransfer_ != 0; }

    // Any thread: arms tmrCallBackProc; false when it was armed already.
    bool EnableCallBackTimer();
    bool callBackTimerEnabled() const { return callBackArmed_.load(); }
    // User-interface thread.
    void EnableSlideTransferTimer();
    bool slideTransferTimerEnabled() const { return slideTransfer_ != 0; }

  private:
    void tick();

    std::atomic<bool> callBackArmed_{false};
    lanterra::ui::Ui::TimerId callBackTimer_ = 0;
    lanterra::ui::Ui::TimerId slideTransfer_ = 0;
    std::function<void()> onCallBack_;
    std::function<void()> onSlideTransfer_;
};

}  // namespace lanterra::vistrel
