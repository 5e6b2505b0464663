/*
 * Puts the add-in's commands into the host: a popup under Tools and a toolbar, each control looked
 * up by its tag before one is added, so repeated connections reuse them. The toolbar's place is
 * read from the current user's registry key when it is made and written back when RemoveCommands
 * takes it down. CheckFirstStart hides it on the first connection only. UpdateCommandStates
 * enables the show and viewer commands from the count of open presentations.
 */
#include "vistrel/CommandBarSetup.h"

#include "platform/fs/FileSystem.h"
#include "vistrel/ButtonFaces.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/Resource.h"
#include "vistrel/clsRegEdit.h"

namespace lanterra::vistrel {

namespace ui = lanterra::ui;

namespace {

// ShellExecute results up to this one are failures.
constexpr int kShellLastError = 31;

// One command: the tag it is found by, the catalogue message for its caption, and a face resource
// id, 0 for none.
struct Item {
    std::string_view tag;
    int32_t caption;
    int32_t picture;
};

constexpr Item kMenuItems[] = {
    {kTagMenuCardViewer, kMsgViewerOutput, 0},
    {kTagMenuSlideExec, kMsgRunSlideShow, 0},
    {kTagMenuCommSetting, kMsgCommSettings, 0},
    {kTagMenuSetting, kMsgSetting, 0},
    {kTagMenuHelp, kMsgHelp, 0},
};

constexpr Item kToolbarButtons[] = {
    {kTagButtonCardViewer, kMsgViewerOutput, kFaceCardViewer},
    {kTagButtonSlideExec, kMsgRunSlideShow, kFaceSlideExec},
    {kTagButtonCommSetting, kMsgCommSettings, kFaceCommSetting},
    {kTagButtonSetting, kMsgSettingsTitle, kFaceSetting},
    {kTagButtonHelp, kMsgHelp, kFaceHelp},
};

// Text for AddMenuPopup's error box; any status not listed, such as Failed, gets the generic text.
const char* statusDescription(Status s) {
    switch (s) {
        case Status::Ok:
            return "No error";
        case Status::InvalidArgument:
            return "Invalid procedure call or argument";
        case Status::NotSupported:
            return "Object doesn't support this property or method";
        case Status::NotRunning:
            return "Object variable not set";
        case Status::ObjectGone:
            return "The object invoked has disconnected from its clients";
        default:
            return "Method failed";
    }
}

// A registry helper aimed at the add-in's key under HKEY_CURRENT_USER, made anew for each use.
clsRegEdit userKey() {
    clsRegEdit reg;
    reg.RegKey = HKEY_CURRENT_USER;
    reg.SubKey = std::string(kVistrelKey);
    return reg;
}

// Bars are indexed from 1 to the count; bars that fail to answer are skipped, and nullptr means no
// name matched or the count failed.
std::shared_ptr<CommandBar> findToolbar(Application& app) {
    auto count = app.commandBarCount();
    if (!count.ok()) return nullptr;
    for (int32_t i = 1; i <= count.value; ++i) {
        auto bar = app.commandBarAt(i);
        if (!bar.ok() || !bar.value) continue;
        auto name = bar.value->name();
        if (name.ok() && name.value == kToolbarName) return bar.value;
    }
    return nullptr;
}

// nullptr when the Tools bar or the tagged popup cannot be got.
std::shared_ptr<CommandBarControl> findPopup(Application& app) {
    auto tools = app.commandBar(kToolsBar);
    if (!tools.ok() || !tools.value) return nullptr;
    auto popup = tools.value->findControl(kTagPopup);
    return popup.ok() ? popup.value : nullptr;
}

}  // namespace

void ShowAddinText(const std::string& text, ui::Icon icon) {
    ui::MessageBox box;
    box.caption = ResString(kMsgTitle);
    box.text = text;
    box.icon = icon;
    box.buttons = ui::Buttons::Ok;
    box.topmost = true;
    ui::ui().messageBox(box);
}

void ShowAddinMessage(int32_t messageId, ui::Icon icon) {
    ShowAddinText(ResString(messageId), icon);
}

std::shared_ptr<CommandBarControl> AddBarControl(CommandBar& bar, std::string_view tag,
                                                 std::string_view caption, int32_t type,
                                                 int32_t style, int32_t pictureId, int32_t faceId,
                                                 bool beginGroup, int32_t width) {
    // An existing control is returned as it is; its caption, face and action are not refreshed.
    auto found = bar.findControl(tag);
    if (found.ok() && found.value) return found.value;

    auto added = bar.addControl(type);
    if (!added.ok() || !added.value) return nullptr;
    auto& control = *added.value;
    control.setBeginGroup(beginGroup);
    control.setCaption(caption);
    control.setTag(tag);
    // The type the made control reports decides, so a popup gets neither style nor action.
    auto actual = control.type();
    if (actual.ok() && actual.value == kControlButton) {
        control.setStyle(style);
        // The action wraps the ProgId: here it becomes !<Vistrel.AddInDesigner1>.
        control.setOnAction("!<" + std::string(kProgId) + ">");
    }
    if (width != 0) control.setWidth(width);
    // pictureId wins over faceId; an id LoadFace does not know leaves the control with no face,
    // faceId unused.
    if (pictureId != 0) {
        if (auto face = LoadFace(pictureId)) control.setFace(*face);
    } else if (faceId != 0) {
        control.setFaceId(faceId);
    }
    return added.value;
}

bool AddMenuPopup(Application& app) {
    // failure holds the first failing status; each later step runs only while it is still Ok, so
    // one box reports it.
    Status failure = Status::Ok;
    auto tools = app.commandBar(kToolsBar);
    if (!tools.ok()) failure = tools.status;
    if (failure == Status::Ok && !tools.value) failure = Status::InvalidArgument;
    std::shared_ptr<CommandBarControl> popup;
    if (failure == Status::Ok) {
        popup = AddBarControl(*tools.value, kTagPopup, ResString(kMsgTitle), kControlPopup, 0, 0);
        if (!popup) failure = Status::Failed;
    }
    std::shared_ptr<CommandBar> items;
    if (failure == Status::Ok) {
        auto bar = popup->popupBar();
        // A failed call passes its own status on; a call that succeeds with no bar counts as
        // Failed.
        if (!bar.ok() || !bar.value) failure = bar.ok() ? Status::Failed : bar.status;
        items = bar.value;
    }
    for (const Item& item : kMenuItems) {
        if (failure != Status::Ok) break;
        if (!AddBarControl(*items, item.tag, ResString(item.caption), kControlButton,
                           kButtonCaption, item.picture))
            failure = Status::Failed;
    }
    if (failure == Status::Ok) return true;

    ui::MessageBox box;
    box.caption = "Error!";
    // The number shown is the integer value of the Status enumerator.
    box.text = "An error occurred in the COM add-in named '" + ResString(kMsgTitle) + "'.\r\n" +
               "Error #:" + std::to_string(static_cast<int>(failure)) + "\r\n" +
               statusDescription(failure);
    box.icon = ui::Icon::None;
    ui::ui().messageBox(box);
    return false;
}

void CreateToolbar(Application& app) {
    auto bar = findToolbar(app);
    // Only a newly added bar is named, placed and shown; an existing one keeps its place and
    // visibility.
    if (!bar) {
        auto added = app.addCommandBar();
        if (!added.ok() || !added.value) return;
        bar = added.value;
        bar->setPosition(kBarTop);
        // Languages without texts would leave the bar nameless, and the next
        // connection, finding no bar of that name, would add another.
        std::string name = ResString(kMsgTitle);
        bar->setName(name.empty() ? kToolbarName : name);
        clsRegEdit reg = userKey();
        auto left = bar->left();
        // Each stored value defaults to the bar's current one, or 0 if that cannot be read.
        bar->setLeft(reg.GetDWORD(kValueToolBarLeft, left.ok() ? left.value : 0));
        auto top = bar->top();
        bar->setTop(reg.GetDWORD(kValueToolBarTop, top.ok() ? top.value : 0));
        auto row = bar->rowIndex();
        bar->setRowIndex(reg.GetDWORD(kValueToolBarRowIndex, row.ok() ? row.value : 0));
        bar->setVisible(true);
    }
    // Buttons are tried on existing bars too, so a missing one is added again; a failed add is
    // ignored.
    for (const Item& button : kToolbarButtons)
        AddBarControl(*bar, button.tag, ResString(button.caption), kControlButton, kButtonIcon,
                      button.picture);
}

void CheckFirstStart(Application& app) {
    clsRegEdit reg = userKey();
    // The flag is written before hiding, so even when no toolbar is found now it is never hidden
    // at a later connection.
    if (reg.GetDWORD(kValueFirstStart, 0) != 0) return;
    reg.SetDWORD(kValueFirstStart, 1);
    if (auto bar = findToolbar(app)) bar->setVisible(false);
}

void UpdateCommandStates(Application& app, int32_t mode) {
    auto count = app.presentationCount();
    int32_t open = count.ok() ? count.value : 0;
    // A closing presentation is still counted, so one is taken off: with 1 open, open becomes 0
    // and the commands are disabled.
    if (mode == kStatesClosing) --open;
    const bool enabled = open >= 1;

    if (auto popup = findPopup(app)) {
        auto items = popup->popupBar();
        if (items.ok() && items.value) {
            // Positions 1 and 2 are the viewer and slide show items, in the order kMenuItems adds
            // them.
            for (int32_t index : {1, 2}) {
                auto item = items.value->control(index);
                if (item.ok() && item.value) item.value->setEnabled(enabled);
            }
        }
    }
    if (auto bar = findToolbar(app)) {
        for (std::string_view tag : {kTagButtonSlideExec, kTagButtonCardViewer}) {
            auto button = bar->findControl(tag);
            if (button.ok() && button.value) button.value->setEnabled(enabled);
        }
    }
}

void RemoveCommands(Application& app) {
    // Each part is removed on its own, so a missing popup does not keep the toolbar, nor the
    // reverse.
    if (auto popup = findPopup(app)) popup->remove();
    if (auto bar = findToolbar(app)) {
        clsRegEdit reg = userKey();
        // Only values that could be read are saved; a failed read keeps what was stored before.
        if (auto left = bar->left(); left.ok()) reg.SetDWORD(kValueToolBarLeft, left.value);
        if (auto top = bar->top(); top.ok()) reg.SetDWORD(kValueToolBarTop, top.value);
        if (auto row = bar->rowIndex(); row.ok()) reg.SetDWORD(kValueToolBarRowIndex, row.value);
        bar->remove();
    }
}

void OpenHelpFile(const Paths& paths) {
    std::string folder = paths.helpFolder;
    std::string file =
        std::string(LanguageOffsetValue() == kJapanese ? kHelpFileJapanese : kHelpFileEnglish);
    // A backslash is added when missing, so an empty folder yields a lone backslash before the
    // file name.
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    // As the converter does: the HTML pages where no help viewer is registered.
    if (lanterra::fs::openHelpFile(folder + file) <= kShellLastError)
        ShowAddinMessage(kMsgHelpFailed, ui::Icon::Stop);
}

}  // namespace lanterra::vistrel
