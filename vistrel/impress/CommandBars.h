// The add-in's command bars over Impress's own user-interface configuration
// (the module configuration of presentation documents), so that they persist
// per user from one Impress run to the next:
// - "Tools" is the Tools menu of the menu bar; its controls are the entries of
//   this extension in it (a popup holds its items in its own bar);
// - every other bar is a custom toolbar, private:resource/toolbar/custom_<name>,
//   named by its UIName, placed and shown through the window state
//   configuration and the layout manager of each open presentation window.
// A control's tag is kept as its command URL: the five commands have their
// dispatch URLs (vnd.lanterra.vistrel:RunSlideShow, ...), other tags a URL that
// carries the tag. Changes are held in memory and written by commit(), which
// the extension calls after each call into the add-in returns.
#pragma once

#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vistrel/HostPort.h"

namespace lanterra::vistrel::impress {

inline constexpr std::string_view kProtocol = "vnd.lanterra.vistrel:";

// The dispatch URL of a control's tag, and back (inMenu: the control is in
// the menu, whose tags differ from the toolbar's for the same command).
std::string commandUrlOfTag(std::string_view tag);
std::string tagOfCommandUrl(std::string_view url, bool inMenu);
// The dispatch URLs of the five commands.
std::vector<std::string> commandUrls();
// The resource of the custom toolbar named name.
std::string toolbarResourceOf(std::string_view name);

struct ControlModel;
struct BarModel {
    std::string name;
    std::string resource;  // empty for the Tools menu and for popups' bars
    bool isMenu = false;   // Tools, or the bar of a popup in it
    int32_t position = kBarTop;
    int32_t left = 0;
    int32_t top = 0;
    int32_t rowIndex = 0;
    bool visible = true;
    bool removed = false;
    bool dirty = false;
    // Name, place or visibility set by the add-in: the window state is
    // written. Otherwise it stays as Impress and the user keep it (a toolbar
    // shown with View > Toolbars stays shown).
    bool stateDirty = false;
    BarModel* root = nullptr;  // the bar written as a whole (Tools for its popups)
    std::vector<std::shared_ptr<ControlModel>> controls;
};

struct ControlModel {
    int32_t type = kControlButton;
    std::string caption;
    std::string tag;
    int32_t style = kButtonCaption;
    bool enabled = true;
    bool visible = true;
    bool beginGroup = false;
    std::optional<FacePicture> face;
    std::shared_ptr<BarModel> popup;  // type kControlPopup
    std::weak_ptr<BarModel> owner;
};

class CommandBarStore {
  public:
    explicit CommandBarStore(css::uno::Reference<css::uno::XComponentContext> context);
    ~CommandBarStore();

    // Reads the Tools menu's entries of this extension and the custom
    // toolbars. False (and an empty store) when the configuration cannot be read.
    bool load();
    // Writes what changed since load() or the last commit and stores it.
    void commit();

    std::shared_ptr<CommandBar> bar(std::string_view name);
    int32_t barCount() const;
    std::shared_ptr<CommandBar> barAt(int32_t index);  // from 1
    std::shared_ptr<CommandBar> addBar();

    // Whether the command of url may run: false when a control carrying it
    // is disabled.
    bool commandEnabled(std::string_view url) const;
    // Told after each commit, so dispatch states follow the controls.
    void onStatesChanged(std::function<void()> observer) { statesChanged_ = std::move(observer); }

    void markDirty(BarModel& bar) {
        (bar.root ? *bar.root : bar).dirty = true;
        dirty_ = true;
    }
    void markStateDirty(BarModel& bar) {
        bar.stateDirty = true;
        markDirty(bar);
    }
    // A control's enabled state only changes the commands' dispatch states.
    void markStatesChanged() { dirty_ = true; }
    std::shared_ptr<CommandBar> wrap(const std::shared_ptr<BarModel>& bar);

  private:
    void writeMenu();
    void writeToolbar(BarModel& bar);
    void writeWindowState(const BarModel& bar);
    void applyToFrames(const BarModel& bar);
    void writeFaces(const BarModel& bar);

    css::uno::Reference<css::uno::XComponentContext> context_;
    std::shared_ptr<BarModel> tools_;
    std::vector<std::shared_ptr<BarModel>> toolbars_;
    std::vector<std::string> removedResources_;
    bool dirty_ = false;
    std::function<void()> statesChanged_;
    // False once the store is gone: port objects the add-in keeps after that
    // answer ObjectGone instead of touching freed memory.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lanterra::vistrel::impress
