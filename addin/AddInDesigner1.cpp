/*
 * Connects the add-in to the presentation program and tears it down again, using one process-wide
 * ConnectionState. An object claims that state in onConnection and releases it in onDisconnection
 * or its destructor. An object that finds the state owned by another leaves it untouched.
 * onConnection sets the locale and language, publishes the application and starter, then builds
 * the menu, toolbar, paths, work folder and settings in that order. controlClicked sends each menu
 * or toolbar tag to one of five handlers; the card viewer handler starts the converter program in
 * export mode with a language switch.
 */
#include "addin/AddInDesigner1.h"

#include "addin/CommandBarSetup.h"
#include "addin/ConnectSelect.h"
#include "addin/PathsAndSettings.h"
#include "addin/Resource.h"
#include "addin/SharedRoutines.h"
#include "addin/SlideExec.h"
#include "addin/frmPVSet.h"
#include "addin/host/HostProcessStarter.h"
#include "platform/ui/Ui.h"

namespace lanterra::vistrel {

namespace ui = lanterra::ui;

namespace {

// The converter's export mode: it finds the running program by itself.
constexpr std::string_view kExportModeArgument = "1";

}  // namespace

// A function-local static: one state for the whole process, built on first call and shared by
// every add-in object and by free functions such as HostScreen.
ConnectionState& connection() {
    static ConnectionState state;
    return state;
}

Result<ScreenInfo> HostScreen() {
    const auto& app = connection().application;
    // There is no application before a connection, after one made with a null application, and
    // after onDisconnection resets it.
    if (!app) return Result<ScreenInfo>::failure(Status::NotRunning);
    return app->screen();
}

// Every offset not listed, including unknown ones, falls to the default and gives "/E".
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

// Only the eight ids listed return true; any other id, including 0, gives false.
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
    ConnectionState& c = connection();
    // When another object owns the state, this destructor does nothing, so a second instance going
    // away cannot unload the owner's settings form.
    if (c.owner != nullptr && c.owner != this) return;
    c.owner = nullptr;
    UnloadSettingsForm();
}

void AddInDesigner1::onConnection(std::shared_ptr<Application> application, ConnectMode) {
    ConnectionState& c = connection();
    if (c.owner != nullptr && c.owner != this) return;
    // Ownership is taken only when an application is given; a null application leaves the state
    // unowned but still resets locale, language and defaults below.
    c.owner = application ? this : nullptr;
    c.asianLocale = IsAsianLanguage(ui::userDefaultLangId());
    SelectLanguage();
    SetCommDefaults();
    // The application and starter are stored before the menu and toolbar are built, so anything
    // reaching them through connection() finds them set.
    c.application = application;
    c.starter = starter_;
    c.events.setApplication(application);
    // With a null application the events were just detached and no commands, paths or settings are
    // set up.
    if (!application) return;
    AddMenuPopup(*application);
    CreateToolbar(*application);
    CheckFirstStart(*application);
    SetPaths();
    // The work folder counts as not ready until CreateWorkFolder runs again for this connection.
    workFolder().ready = false;
    CreateWorkFolder();
    LoadSettings();
    LoadFontSettings();
    // A projector chosen in an earlier connection is forgotten, so ConnectionSelected() stays
    // false until the user picks again.
    ClearConnectionSelected();
    UpdateCommandStates(*application, kStatesConnect);
}

void AddInDesigner1::onDisconnection(RemoveMode mode) {
    ConnectionState& c = connection();
    if (c.owner != nullptr && c.owner != this) return;
    c.owner = nullptr;
    // Commands are taken out of the program only when the user closed the add-in; other removal
    // modes leave them in place.
    if (mode == kRemoveUserClosed && c.application) RemoveCommands(*c.application);
    c.events.setApplication(nullptr);
    // From here on HostScreen() fails and mnuSlideExec2_Click does nothing.
    c.application.reset();
    // The selection window and its timers go with the add-in; a slide parked
    // for it would otherwise be sent after the add-in is gone.
    EndConnectSelect();
    // The selection window is ended first, then any transfer, then the work folder it may use.
    AbandonTransfer();
    RemoveWorkFolder();
}

// Each command has a menu tag and a toolbar tag that share one handler; an unknown tag does
// nothing, and cancelDefault is never written.
void AddInDesigner1::controlClicked(std::string_view tag, bool&) {
    if (tag == kTagMenuCardViewer || tag == kTagButtonCardViewer) return mnuCardViewer2_Click();
    if (tag == kTagMenuSlideExec || tag == kTagButtonSlideExec) return mnuSlideExec2_Click();
    if (tag == kTagMenuCommSetting || tag == kTagButtonCommSetting) return mnuCommSetting2_Click();
    if (tag == kTagMenuSetting || tag == kTagButtonSetting) return mnuSetting2_Click();
    if (tag == kTagMenuHelp || tag == kTagButtonHelp) return mnuHelp2_Click();
}

void AddInDesigner1::mnuCardViewer2_Click() {
    // Arguments are the export mode and the language switch: if LanguageOffsetValue() gives
    // kGerman they are {"1", "/G"}. started is false both when starter_ is null and when the start
    // fails.
    const bool started = starter_ && starter_->start(paths().converterProgram,
                                                     {std::string(kExportModeArgument),
                                                      LanguageSwitch(LanguageOffsetValue())});
    if (!started) ShowAddinMessage(kMsgAppMissing, ui::Icon::Stop);
}

void AddInDesigner1::mnuSlideExec2_Click() {
    // Qualified so the free function of the same name runs rather than this member; without a
    // connected application the click is ignored.
    if (const auto& app = connection().application) lanterra::vistrel::mnuSlideExec2_Click(*app);
}

void AddInDesigner1::mnuCommSetting2_Click() {
    // The window opens in menu mode, which drops any show waiting for an earlier window.
    StartConnectSelect(kSelectFromMenu);
}

void AddInDesigner1::mnuSetting2_Click() {
    ShowSettingsForm();
}

void AddInDesigner1::mnuHelp2_Click() {
    OpenHelpFile();
}

}  // namespace lanterra::vistrel
