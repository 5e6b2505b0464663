#include "vistrel/frmPjSearchCallDlg.h"

namespace lanterra::vistrel {

namespace ui = lanterra::ui;

void frmPjSearchCallDlg::Load(std::function<void()> onCallBack,
                              std::function<void()> onSlideTransfer) {
    onCallBack_ = std::move(onCallBack);
    onSlideTransfer_ = std::move(onSlideTransfer);
    if (callBackTimer_ != 0) return;
    // The port's timers belong to the user-interface thread, and a callback
    // may come from Seekwire's own thread: that thread only sets the flag,
    // which this timer looks at.
    callBackTimer_ = ui::ui().startTimer(kCallBackIntervalMs, true, [this] { tick(); });
}

void frmPjSearchCallDlg::StopCallBackTimer() {
    if (callBackTimer_ != 0) ui::ui().stopTimer(callBackTimer_);
    callBackTimer_ = 0;
}

void frmPjSearchCallDlg::Unload() {
    StopCallBackTimer();
    if (slideTransfer_ != 0) ui::ui().stopTimer(slideTransfer_);
    slideTransfer_ = 0;
    callBackArmed_ = false;
}

bool frmPjSearchCallDlg::EnableCallBackTimer() {
    return !callBackArmed_.exchange(true);
}

void frmPjSearchCallDlg::tick() {
    if (!callBackArmed_.exchange(false)) return;
    if (onCallBack_) onCallBack_();
}

void frmPjSearchCallDlg::EnableSlideTransferTimer() {
    if (slideTransfer_ != 0) return;
    slideTransfer_ = ui::ui().startTimer(kSlideTransferIntervalMs, false, [this] {
        slideTransfer_ = 0;
        if (onSlideTransfer_) onSlideTransfer_();
    });
}

}  // namespace lanterra::vistrel
