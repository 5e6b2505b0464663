// The add-in object the presentation program connects: on connection it
// hooks the program's events, puts its popup into "Tools" and its toolbar up,
// and readies settings and work folder; on disconnection it lets go of all of
// it again. The five commands of menu and toolbar arrive here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "addin/HostPort.h"
#include "addin/SlideShowTransfer.h"

namespace lanterra::vistrel {

// What the add-in holds for the whole connection.
struct ConnectionState {
    std::shared_ptr<Application> application;
    OpePowerPoint events;  // pptApp is set while connected
    bool asianLocale = false;
    std::shared_ptr<ProcessStarter> starter;
    // The add-in object the state belongs to while it is connected: another
    // object neither takes it over nor tears it down.
    const AddIn* owner = nullptr;
};
ConnectionState& connection();

// The screen of the connected program.
Result<ScreenInfo> HostScreen();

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

  private:
    std::shared_ptr<ProcessStarter> starter_;
};

}  // namespace lanterra::vistrel
