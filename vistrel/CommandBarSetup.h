// The add-in's command bar: the "Orvane Lanterra" popup in the program's
// "Tools" menu, the toolbar of the same name, the states of their commands and
// their removal when the user unloads the add-in. Controls are found again by
// their tags, so a later connection reuses what an earlier one made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Ui.h"
#include "vistrel/HostPort.h"

namespace lanterra::vistrel {

struct Paths;

inline constexpr std::string_view kProgId = "Vistrel.AddInDesigner1";
inline constexpr std::string_view kToolsBar = "Tools";
inline constexpr std::string_view kToolbarName = "Orvane Lanterra";

// Tags of the menu popup and its items.
inline constexpr std::string_view kTagPopup = "#Vistrel";
inline constexpr std::string_view kTagMenuCardViewer = "#CardView-Exec3";
inline constexpr std::string_view kTagMenuSlideExec = "#Slide-Exec3";
inline constexpr std::string_view kTagMenuCommSetting = "#Comm-Setting3";
inline constexpr std::string_view kTagMenuSetting = "#Setting3";
inline constexpr std::string_view kTagMenuHelp = "#Help3";
// Tags of the toolbar buttons.
inline constexpr std::string_view kTagButtonCardViewer = "@CardViewerT3";
inline constexpr std::string_view kTagButtonSlideExec = "@Slide-ExecT3";
inline constexpr std::string_view kTagButtonCommSetting = "@CommSettingT3";
inline constexpr std::string_view kTagButtonSetting = "@SettingT3";
inline constexpr std::string_view kTagButtonHelp = "@HelpT3";

// Registry values of the toolbar (HKCU, the add-in's key).
inline constexpr std::string_view kValueToolBarLeft = "ToolBarLeft";
inline constexpr std::string_view kValueToolBarTop = "ToolBarTop";
inline constexpr std::string_view kValueToolBarRowIndex = "ToolBarRowIndex";
inline constexpr std::string_view kValueFirstStart = "FirstStart";

// Modes of UpdateCommandStates.
enum CommandStateMode : int32_t {
    kStatesOpened = 0,   // a presentation was made or opened
    kStatesClosing = 1,  // a presentation is closing and still counted
    kStatesConnect = 2,  // the add-in was just connected
};

// Finds the control with tag on bar and returns it unchanged; otherwise adds
// one of type with caption and tag (buttons also get style and the add-in as
// their action), and the face of pictureId (0: none) or faceId (0: none).
// width 0 leaves the width alone. nullptr when the control cannot be made.
std::shared_ptr<CommandBarControl> AddBarControl(CommandBar& bar, std::string_view tag,
                                                 std::string_view caption, int32_t type,
                                                 int32_t style, int32_t pictureId,
                                                 int32_t faceId = 0, bool beginGroup = false,
                                                 int32_t width = 0);

// The popup with its five items in "Tools". A failure shows the add-in error
// box once and returns false.
bool AddMenuPopup(Application& app);
// The toolbar: made and placed where the user left it, unless it exists.
void CreateToolbar(Application& app);
// The toolbar is hidden at the very first connection only.
void CheckFirstStart(Application& app);
// "Viewer Output" and "Run Slide Show" are enabled only while a presentation
// is open.
void UpdateCommandStates(Application& app, int32_t mode);
// Removes popup and toolbar, keeping the toolbar's place for next time;
// every step on its own.
void RemoveCommands(Application& app);

// Opens the help file of the display language; message 812 when it fails.
void OpenHelpFile(const Paths& paths);

// A message of the catalogue in a box titled with message 700, topmost.
void ShowAddinMessage(int32_t messageId, lanterra::ui::Icon icon);
void ShowAddinText(const std::string& text, lanterra::ui::Icon icon);

}  // namespace lanterra::vistrel
