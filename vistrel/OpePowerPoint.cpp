/*
 * Passes the program's events into the add-in's shared state. Presentation events only refresh the
 * command states. The slide show events drive the transfer, and only while transferActive is set.
 * slideShowBegin prepares a fresh work folder and Quorvex; each slide or build event records the
 * shown slide through readSlide and hands the window to SlideEvent; slideShowEnd ends the transfer
 * and clears its flags.
 */
#include "vistrel/OpePowerPoint.h"

#include "vistrel/AddInState.h"
#include "vistrel/CommandBarSetup.h"
#include "vistrel/QuorvexLibrary.h"
#include "vistrel/Resource.h"
#include "vistrel/SlideShowTransfer.h"
#include "vistrel/WorkFolder.h"
#include "vistrel/frmPVSet.h"

namespace lanterra::vistrel {

namespace ui = lanterra::ui;

void OpePowerPoint::setApplication(std::shared_ptr<Application> app) {
    // The old application is unhooked before it is replaced, so it no longer calls this receiver;
    // the destructor relies on this with nullptr.
    if (pptApp_) pptApp_->setEventSink(nullptr);
    pptApp_ = std::move(app);
    if (pptApp_) pptApp_->setEventSink(this);
}

void OpePowerPoint::newPresentation(const std::shared_ptr<Presentation>&) {
    if (pptApp_) UpdateCommandStates(*pptApp_, kStatesOpened);
}

void OpePowerPoint::presentationOpen(const std::shared_ptr<Presentation>&) {
    if (pptApp_) UpdateCommandStates(*pptApp_, kStatesOpened);
}

void OpePowerPoint::presentationClose(const std::shared_ptr<Presentation>&) {
    if (pptApp_) UpdateCommandStates(*pptApp_, kStatesClosing);
}

void OpePowerPoint::slideShowBegin(const std::shared_ptr<SlideShowWindow>&) {
    TransferState& t = state_.transfer;
    if (!t.transferActive) return;
    // A fresh, empty work folder for every show: its files are the show's cache.
    RemoveWorkFolder(state_.workFolder);
    CreateWorkFolder(state_.workFolder);
    const QuorvexApi* q = Quorvex();
    if (!q) {
        // Turning the transfer off makes every later slide event of this show return at once.
        t.transferActive = false;
        ShowAddinMessage(kMsgAppMissing, ui::Icon::Stop);
        return;
    }
    q->PJSetImageQuality(state_.settings.compress);
    // No window of the transfer may take the presenter's keys.
    SetQuorvexShowMode(true);
    t.buildCounter = 0;
}

bool OpePowerPoint::readSlide(SlideShowWindow& window, bool withCount) {
    TransferState& t = state_.transfer;
    auto number = window.slideNumber();
    auto pres = window.presentation();
    if (!number.ok() || !pres.ok() || !pres.value) return false;
    // The slide number is narrowed to int16_t.
    t.slideNumber = static_cast<int16_t>(number.value);
    if (withCount) {
        auto count = pres.value->slideCount();
        if (count.ok()) t.slideCount = static_cast<int16_t>(count.value);
    }
    if (auto name = pres.value->name(); name.ok()) t.presentationName = name.value;
    if (auto full = pres.value->fullName(); full.ok()) t.presentationFullName = full.value;
    return true;
}

void OpePowerPoint::slideShowNextSlide(const std::shared_ptr<SlideShowWindow>& window) {
    TransferState& t = state_.transfer;
    if (!t.transferActive || !window) return;
    if (!readSlide(*window, true)) return;
    // A new slide starts the build count again; each build event on it then raises the count.
    t.buildCounter = 0;
    // A step already running takes this slide when it ends.
    SlideEvent(state_, window);
}

void OpePowerPoint::slideShowNextBuild(const std::shared_ptr<SlideShowWindow>& window) {
    TransferState& t = state_.transfer;
    // Builds are sent only when the animation setting is 1.
    if (!t.transferActive || state_.settings.animation != 1 || !window) return;
    if (!readSlide(*window, false)) return;
    ++t.buildCounter;
    SlideEvent(state_, window);
}

void OpePowerPoint::slideShowEnd(const std::shared_ptr<Presentation>&) {
    EndShowTransfer(state_);
    // Cleared after EndShowTransfer, so the next show transfers only once transferActive is set
    // again.
    state_.transfer.transferActive = false;
    state_.transfer.selectionDeclined = false;
    UnloadSettingsForm(state_.settingsForm);
}

}  // namespace lanterra::vistrel
