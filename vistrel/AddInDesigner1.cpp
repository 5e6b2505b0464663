#include "vistrel/AddInDesigner1.h"

#include "platform/ui/Ui.h"
#include "vistrel/AddInState.h"
#include "vistrel/CommandBarSetup.h"
#include "vistrel/ConnectSelect.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/Resource.h"
#include "vistrel/SharedRoutines.h"
#include "vistrel/SlideExec.h"
#include "vistrel/frmPVSet.h"
#include "vistrel/host/HostProcessStarter.h"

namespace lanterra::vistrel {

namespace ui = lanterra::ui;

namespace {

// The converter's export mode: it finds the running program by itself.
constexpr std::string_view kExportModeArgument = "1";
// How often a running converter is looked at: it aborts within a moment of
// its start when it finds no window system, and may crash later.
constexpr int kConverterWatchMs = 250;

}  // namespace

Result<ScreenInfo> HostScreen(const AddInState& state) {
    const auto& app = state.application;
    if (!app) return Result<ScreenInfo>::failure(Status::NotRunning);
    return app->screen();
}

std::string LanguageSwitch(int32_t offset) {
    switch (offset) {
        case kJapanese:
            return "/J";
        case kGerman:
            return "/G";
        case kFrench:
            return "/F";
        case kItalian:
            return "/I";
        case kSpanish:
            return "/SP";
        case kSwedish:
            return "/SW";
        default:
            return "/E";
    }
}

bool IsAsianLanguage(uint16_t langId) {
    switch (langId) {
        case 1028:
        case 1041:
        case 1042:
        case 2052:
        case 2066:
        case 3076:
        case 4100:
        case 5124:
            return true;
        default:
            return false;
    }
}

AddInDesigner1::AddInDesigner1(std::shared_ptr<ProcessStarter> starter)
    : starter_(starter ? std::move(starter) : MakeHostProcessStarter()) {}

AddInDesigner1::~AddInDesigner1() {
    // Let go without a disconnection: nothing of the state may stay hooked
    // into the program or the UI once it is gone.
    tearDown(false);
}

void AddInDesigner1::onConnection(std::shared_ptr<Application> application, ConnectMode) {
    if (!application) return;
    // A connection again without a disconnection starts afresh.
    tearDown(false);
    auto state = std::make_unique<AddInState>();
    // Another add-in object is connected: this one stays out of its way.
    if (!ClaimConnectedState(*state)) return;
    state_ = std::move(state);
    AddInState& s = *state_;
    s.asianLocale = IsAsianLanguage(ui::userDefaultLangId());
    SelectLanguage();
    SetCommDefaults(s.settings.comm);
    s.application = application;
    s.events.setApplication(application);
    AddMenuPopup(*application);
    CreateToolbar(*application);
    CheckFirstStart(*application);
    SetPaths(s.paths);
    CreateWorkFolder(s.workFolder);
    LoadSettings(s.settings);
    LoadFontSettings(s.fonts);
    ClearConnectionSelected(s.select);
    UpdateCommandStates(*application, kStatesConnect);
}

void AddInDesigner1::onDisconnection(RemoveMode mode) {
    tearDown(mode == kRemoveUserClosed);
}

void AddInDesigner1::tearDown(bool removeCommands) {
    stopConverterWatch();
    if (!state_) return;
    AddInState& s = *state_;
    ReleaseConnectedState(s);
    if (removeCommands && s.application) RemoveCommands(*s.application);
    s.events.setApplication(nullptr);
    s.application.reset();
    // The selection window and its timers go with the add-in; a slide parked
    // for it would otherwise be sent after the add-in is gone.
    EndConnectSelect(s);
    UnloadSettingsForm(s.settingsForm);
    AbandonTransfer(s.transfer);
    RemoveWorkFolder(s.workFolder);
    state_.reset();
}

void AddInDesigner1::controlClicked(std::string_view tag, bool&) {
    if (tag == kTagMenuCardViewer || tag == kTagButtonCardViewer) return mnuCardViewer2_Click();
    if (tag == kTagMenuSlideExec || tag == kTagButtonSlideExec) return mnuSlideExec2_Click();
    if (tag == kTagMenuCommSetting || tag == kTagButtonCommSetting) return mnuCommSetting2_Click();
    if (tag == kTagMenuSetting || tag == kTagButtonSetting) return mnuSetting2_Click();
    if (tag == kTagMenuHelp || tag == kTagButtonHelp) return mnuHelp2_Click();
}

void AddInDesigner1::mnuCardViewer2_Click() {
    if (!state_) return;
    // The extension added for one user, without the programs: say what is
    // missing rather than ask for a reinstallation.
    if (!ConverterPresent(state_->paths)) {
        ShowAddinMessage(kMsgConverterMissing, ui::Icon::Stop);
        return;
    }
    const bool started = starter_ && starter_->start(state_->paths.converterProgram,
                                                     {std::string(kExportModeArgument),
                                                      LanguageSwitch(LanguageOffsetValue())});
    if (!started) {
        ShowAddinMessage(kMsgAppMissing, ui::Icon::Stop);
        return;
    }
    watchConverter();
}

void AddInDesigner1::watchConverter() {
    stopConverterWatch();
    converterWatch_ = ui::ui().startTimer(kConverterWatchMs, true, [this] { checkConverter(); });
}

void AddInDesigner1::stopConverterWatch() {
    if (converterWatch_ == 0) return;
    ui::ui().stopTimer(converterWatch_);
    converterWatch_ = 0;
}

void AddInDesigner1::checkConverter() {
    const auto end = starter_ ? starter_->lastEnd() : std::nullopt;
    if (!end) return;
    stopConverterWatch();
    // An end of its own (its exit code) the converter has told the user about.
    if (end->signal == 0 || !state_) return;
    ShowAddinText(
        ResString(kMsgConverterEnded) + "\r\n(signal " + std::to_string(end->signal) + ")",
        ui::Icon::Stop);
}

void AddInDesigner1::mnuSlideExec2_Click() {
    if (!state_) return;
    // A copy: the show may run the add-in's whole road before it returns.
    if (const auto app = state_->application) lanterra::vistrel::mnuSlideExec2_Click(*state_, *app);
}

void AddInDesigner1::mnuCommSetting2_Click() {
    if (state_) StartConnectSelect(*state_, kSelectFromMenu);
}

void AddInDesigner1::mnuSetting2_Click() {
    if (state_) state_->settingsForm.Show();
}

void AddInDesigner1::mnuHelp2_Click() {
    if (state_) OpenHelpFile(state_->paths);
}

}  // namespace lanterra::vistrel
