// The add-in object the presentation program connects: on connection it
// hooks the program's events, puts its popup into "Tools" and its toolbar up,
// and readies settings and work folder; on disconnection it lets go of all of
// it again. The five commands of menu and toolbar arrive here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Ui.h"
#include "vistrel/HostPort.h"

namespace lanterra::vistrel {

struct AddInState;

// The screen of the program state is connected to.
Result<ScreenInfo> HostScreen(const AddInState& state);

// The converter's language switch for a language offset: "/J", "/E", ...
std::string LanguageSwitch(int32_t offset);

// User language ids that take the Asian dialog fonts.
bool IsAsianLanguage(uint16_t langId);

class AddInDesigner1 : public AddIn {
  public:
    // starter: how the converter is started; nullptr takes the host's own.
    explicit AddInDesigner1(std::shared_ptr<ProcessStarter> starter = nullptr);
    ~AddInDesigner1() override;
    AddInDesigner1(const AddInDesigner1&) = delete;
    AddInDesigner1& operator=(const AddInDesigner1&) = delete;

    void onConnection(std::shared_ptr<Application> application, ConnectMode mode) override;
    void onDisconnection(RemoveMode mode) override;
    void controlClicked(std::string_view tag, bool& cancelDefault) override;

    void mnuCardViewer2_Click();
    void mnuSlideExec2_Click();
    void mnuCommSetting2_Click();
    void mnuSetting2_Click();
    void mnuHelp2_Click();

    // The add-in's state while this object is connected, else nullptr. For
    // what drives the add-in from outside (the scripted host's tools, tests).
    AddInState* state() { return state_.get(); }

  private:
    // Lets go of everything the connection holds; the command bars are
    // removed too when removeCommands.
    void tearDown(bool removeCommands);

    // Watches the converter started last until it ends; one that is killed
    // (an abort: no window system it can use) is reported, not passed over.
    void watchConverter();
    void stopConverterWatch();
    void checkConverter();

    std::shared_ptr<ProcessStarter> starter_;
    std::unique_ptr<AddInState> state_;
    lanterra::ui::Ui::TimerId converterWatch_ = 0;
};

}  // namespace lanterra::vistrel
