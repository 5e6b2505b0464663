/*
 * Mirrors Impress's Tools menu and its custom toolbars as trees of BarModel and ControlModel, and
 * writes changes back to the Impress module's UI configuration. load() reads the extension's own
 * entries from the Tools popup, plus every toolbar under the custom prefix together with its
 * window state. BarObject and ControlObject wrap these models for the add-in, and their setters
 * mark the bar content-dirty or state-dirty through the store. commit() rewrites each dirty bar,
 * stores the configuration and the image manager, then runs the states-changed callback. Handles
 * reach the store through a shared alive flag that the store's destructor clears, so after that
 * they report ObjectGone.
 */
#include "vistrel/impress/CommandBars.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexContainer.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/io/SequenceInputStream.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/ui/DockingArea.hpp>
#include <com/sun/star/ui/ImageType.hpp>
#include <com/sun/star/ui/ItemStyle.hpp>
#include <com/sun/star/ui/ItemType.hpp>
#include <com/sun/star/ui/UIElementType.hpp>
#include <com/sun/star/ui/XImageManager.hpp>
#include <com/sun/star/ui/XUIConfigurationManager.hpp>
#include <com/sun/star/ui/XUIConfigurationPersistence.hpp>
#include <com/sun/star/ui/theModuleUIConfigurationManagerSupplier.hpp>
#include <com/sun/star/ui/theWindowStateConfiguration.hpp>

#include "vistrel/impress/UnoText.h"

namespace lanterra::vistrel::impress {

namespace uno = css::uno;
namespace beans = css::beans;
namespace container = css::container;
using rtl::OUString;

namespace {

// The module identifier names both configuration managers, and applyToFrames uses it to pick
// Impress frames.
constexpr std::string_view kModule = "com.sun.star.presentation.PresentationDocument";
constexpr std::string_view kMenuBar = "private:resource/menubar/menubar";
// The Tools popup is found among the menubar's entries by this command URL.
constexpr std::string_view kToolsMenuUrl = ".uno:ToolsMenu";
// load reads only toolbar resources that start with this prefix, and toolbarResourceOf builds
// every resource name it writes from it.
constexpr std::string_view kCustomToolbarPrefix = "private:resource/toolbar/custom_";
// A tag that is not in kCommands travels in its URL after this prefix.
constexpr std::string_view kTagUrlPrefix = "Tag?";

// Maps a fixed URL path to the tag the add-in uses for it in a menu and on a toolbar. An empty
// toolbarTag means the command has no toolbar form.
struct Command {
    std::string_view path;  // after the protocol
    std::string_view menuTag;
    std::string_view toolbarTag;
};
// The popup itself has a URL too, so that it is found again like its items.
constexpr Command kCommands[] = {
    {"Menu", "#Vistrel", ""},
    {"ViewerOutput", "#CardView-Exec3", "@CardViewerT3"},
    {"RunSlideShow", "#Slide-Exec3", "@Slide-ExecT3"},
    {"CommSettings", "#Comm-Setting3", "@CommSettingT3"},
    {"Settings", "#Setting3", "@SettingT3"},
    {"Help", "#Help3", "@HelpT3"},
};

// substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The first property with this name whose value extracts to T wins. A same-named property of
// another type is passed over and the search goes on. The fallback is returned when none extracts.
template <typename T>
T propertyOr(const uno::Sequence<beans::PropertyValue>& props, const char* name, T fallback) {
    for (const auto& p : props)
        if (p.Name.equalsAscii(name)) {
            T value{};
            if (p.Value >>= value) return value;
        }
    return fallback;
}

beans::PropertyValue prop(const char* name, const uno::Any& value) {
    beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// The menus, the toolbars and the image manager all come from this module manager.
uno::Reference<css::ui::XUIConfigurationManager> moduleManager(
    const uno::Reference<uno::XComponentContext>& context) {
    auto supplier = css::ui::theModuleUIConfigurationManagerSupplier::get(context);
    return supplier->getUIConfigurationManager(toUno(kModule));
}

// Yields a null reference when the module's entry does not extract to a name container; callers
// check is().
uno::Reference<container::XNameContainer> windowStates(
    const uno::Reference<uno::XComponentContext>& context) {
    auto all = css::ui::theWindowStateConfiguration::get(context);
    uno::Reference<container::XNameContainer> states;
    all->getByName(toUno(kModule)) >>= states;
    return states;
}

// An undocked bar is floating whatever its area. The top area, and any area not listed, maps to
// kBarTop.
int32_t positionOf(bool docked, css::ui::DockingArea area) {
    if (!docked) return kBarFloating;
    switch (area) {
        case css::ui::DockingArea_DOCKINGAREA_BOTTOM:
            return kBarBottom;
        case css::ui::DockingArea_DOCKINGAREA_LEFT:
            return kBarLeft;
        case css::ui::DockingArea_DOCKINGAREA_RIGHT:
            return kBarRight;
        default:
            return kBarTop;
    }
}

// kBarFloating falls to the top area here. Floating itself is carried by the Docked property in
// writeWindowState.
css::ui::DockingArea areaOf(int32_t position) {
    switch (position) {
        case kBarBottom:
            return css::ui::DockingArea_DOCKINGAREA_BOTTOM;
        case kBarLeft:
            return css::ui::DockingArea_DOCKINGAREA_LEFT;
        case kBarRight:
            return css::ui::DockingArea_DOCKINGAREA_RIGHT;
        default:
            return css::ui::DockingArea_DOCKINGAREA_TOP;
    }
}

// The image sizes of toolbar buttons (small, large, 32 pixels), normal contrast.
constexpr sal_Int16 kToolbarImageSizes[] = {
    css::ui::ImageType::SIZE_DEFAULT, css::ui::ImageType::SIZE_LARGE, css::ui::ImageType::SIZE_32};

// A face as a PNG with the magenta pixels transparent.
std::vector<uint8_t> facePng(const FacePicture& face) {
    // Each of the kSize*kSize BGR pixels becomes BGRA. Alpha is 0 only for exact magenta
    // (255,0,255), so for example (254,0,255) stays opaque.
    constexpr int n = FacePicture::kSize;
    std::vector<uint8_t> bgra(n * n * 4);
    for (int i = 0; i < n * n; ++i) {
        const uint8_t b = face.bgr[i * 3], g = face.bgr[i * 3 + 1], r = face.bgr[i * 3 + 2];
        const bool clear = r == 255 && g == 0 && b == 255;
        bgra[i * 4] = b;
        bgra[i * 4 + 1] = g;
        bgra[i * 4 + 2] = r;
        bgra[i * 4 + 3] = clear ? 0 : 255;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = n;
    image.height = n;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only asks libpng for the size; the second writes the
    // PNG. An empty result means failure, and writeFaces skips it.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, bgra.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

}  // namespace

// A tag equal to an entry's menu or toolbar tag maps to that entry's fixed path, so "#Setting3"
// and "@SettingT3" both give the protocol plus "Settings". Any other tag X gives the protocol plus
// "Tag?X". The empty toolbarTag of "Menu" is never matched, so an empty tag gives the protocol
// plus "Tag?".
std::string commandUrlOfTag(std::string_view tag) {
    for (const auto& c : kCommands)
        if (tag == c.menuTag || (!c.toolbarTag.empty() && tag == c.toolbarTag))
            return std::string(kProtocol) + std::string(c.path);
    return std::string(kProtocol) + std::string(kTagUrlPrefix) + std::string(tag);
}

// A URL without the protocol yields an empty tag. A "Tag?" URL yields the text after the prefix. A
// fixed path yields the menu or toolbar tag according to inMenu, so the "Settings" URL reads back
// as "#Setting3" in a menu and as "@SettingT3" on a toolbar, and "Menu" on a toolbar yields empty.
std::string tagOfCommandUrl(std::string_view url, bool inMenu) {
    if (!startsWith(url, kProtocol)) return {};
    const auto path = url.substr(kProtocol.size());
    if (startsWith(path, kTagUrlPrefix)) return std::string(path.substr(kTagUrlPrefix.size()));
    for (const auto& c : kCommands)
        if (path == c.path) return std::string(inMenu ? c.menuTag : c.toolbarTag);
    return {};
}

// Only entries with a toolbar tag are listed, so the popup's own "Menu" URL is left out.
std::vector<std::string> commandUrls() {
    std::vector<std::string> urls;
    for (const auto& c : kCommands)
        if (!c.toolbarTag.empty()) urls.push_back(std::string(kProtocol) + std::string(c.path));
    return urls;
}

// Keeps only alphanumeric characters, lowercased. "My Bar 2!" becomes the prefix plus "mybar2",
// and a name with no alphanumerics becomes the prefix plus "toolbar". Different names can
// therefore give the same resource.
std::string toolbarResourceOf(std::string_view name) {
    std::string resource(kCustomToolbarPrefix);
    for (unsigned char ch : name)
        if (std::isalnum(ch)) resource += static_cast<char>(std::tolower(ch));
    if (resource.size() == kCustomToolbarPrefix.size()) resource += "toolbar";
    return resource;
}

// ---------------------------------------------------------------------------
// The port's objects over the models.

namespace {

// A member's value when its object still stands, else why it does not.
template <typename T>
Result<T> valueIfAlive(Status alive, const T& value) {
    if (alive != Status::Ok) return Result<T>::failure(alive);
    return Result<T>::success(value);
}

// Holds a raw pointer to the store together with the store's shared alive flag. Copies share the
// flag, so once the store's destructor clears it, get() returns null for every handle.
class StoreLink {
  public:
    StoreLink(CommandBarStore& store, std::shared_ptr<bool> alive)
        : store_(&store), alive_(std::move(alive)) {}
    CommandBarStore* get() const { return *alive_ ? store_ : nullptr; }

  private:
    CommandBarStore* store_;
    std::shared_ptr<bool> alive_;
};

// A handle over one ControlModel. findControl and control() each make a new handle, so several
// handles can wrap the same model. gone_ is set only on the handle through which remove() ran.
class ControlObject : public CommandBarControl {
  public:
    ControlObject(StoreLink link, std::shared_ptr<ControlModel> model)
        : link_(std::move(link)), model_(std::move(model)) {}

    Result<int32_t> type() override { return valueIfAlive(alive(), model_->type); }
    Result<std::string> caption() override { return valueIfAlive(alive(), model_->caption); }
    Status setCaption(std::string_view caption) override {
        return set([&] { model_->caption = caption; });
    }
    Result<std::string> tag() override { return valueIfAlive(alive(), model_->tag); }
    Status setTag(std::string_view tag) override {
        return set([&] { model_->tag = tag; });
    }
    Result<int32_t> style() override {
        // The type check comes before the alive check, so a popup whose bar is gone reports
        // NotSupported rather than ObjectGone.
        if (model_->type != kControlButton) return Result<int32_t>::failure(Status::NotSupported);
        return valueIfAlive(alive(), model_->style);
    }
    Status setStyle(int32_t style) override {
        if (model_->type != kControlButton) return Status::NotSupported;
        return set([&] { model_->style = style; });
    }
    Result<bool> enabled() override { return valueIfAlive(alive(), model_->enabled); }
    Status setEnabled(bool enabled) override {
        // Enabled is not written to the configuration. Instead of dirtying the bar it marks the
        // states changed, and commandEnabled reads it from the model.
        if (Status s = alive(); s != Status::Ok) return s;
        model_->enabled = enabled;
        link_.get()->markStatesChanged();
        return Status::Ok;
    }
    Result<bool> visible() override { return valueIfAlive(alive(), model_->visible); }
    Status setVisible(bool visible) override {
        return set([&] { model_->visible = visible; });
    }
    Status setBeginGroup(bool beginGroup) override {
        return set([&] { model_->beginGroup = beginGroup; });
    }
    // Every control of this extension dispatches its own URL to the
    // extension, which hands the tag to the add-in.
    Status setOnAction(std::string_view) override { return alive(); }
    Status setWidth(int32_t) override { return alive(); }
    Status setFace(const FacePicture& face) override {
        return set([&] { model_->face = face; });
    }
    // Reports NotSupported whether or not the object still stands.
    Status setFaceId(int32_t) override { return Status::NotSupported; }
    Result<std::shared_ptr<CommandBar>> popupBar() override {
        using R = Result<std::shared_ptr<CommandBar>>;
        if (Status s = alive(); s != Status::Ok) return R::failure(s);
        if (model_->type != kControlPopup || !model_->popup)
            return R::failure(Status::NotSupported);
        // The popup's BarModel gets a new BarObject that shares this handle's store link.
        return R::success(link_.get()->wrap(model_->popup));
    }
    Status remove() override {
        return set([&] {
            // Erases the model from its owning bar's list. set() then dirties the owner, so the
            // next commit rewrites the bar without it.
            if (auto owner = model_->owner.lock()) {
                auto& list = owner->controls;
                list.erase(std::remove(list.begin(), list.end(), model_), list.end());
            }
            gone_ = true;
        });
    }

  private:
    // Gone when this handle removed the control, when the store is destroyed, or when the owning
    // bar has expired or been removed. The owner is held weakly, so a control does not keep its
    // bar alive.
    Status alive() const {
        if (gone_ || link_.get() == nullptr) return Status::ObjectGone;
        auto owner = model_->owner.lock();
        if (!owner || owner->removed) return Status::ObjectGone;
        return Status::Ok;
    }
    // alive() has already confirmed that the owner can be locked, so the lock here yields the bar
    // to mark dirty.
    template <typename F>
    Status set(F change) {
        if (Status s = alive(); s != Status::Ok) return s;
        auto owner = model_->owner.lock();
        change();
        link_.get()->markDirty(*owner);
        return Status::Ok;
    }

    StoreLink link_;
    std::shared_ptr<ControlModel> model_;
    bool gone_ = false;
};

// Depth first: each control comes before its popup's contents. This lets findControl and
// commandEnabled see controls inside nested popups.
std::vector<std::shared_ptr<ControlModel>> allControls(const BarModel& bar) {
    std::vector<std::shared_ptr<ControlModel>> out;
    for (const auto& c : bar.controls) {
        out.push_back(c);
        if (c->popup) {
            auto inner = allControls(*c->popup);
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

// A handle over one BarModel. Content changes go through set() and mark the bar dirty so its items
// are rewritten. Placement and visibility go through setState() and mark only the window state.
class BarObject : public CommandBar {
  public:
    BarObject(StoreLink link, std::shared_ptr<BarModel> model)
        : link_(std::move(link)), model_(std::move(model)) {}

    Result<std::string> name() override { return valueIfAlive(alive(), model_->name); }
    Status setName(std::string_view name) override {
        // The menu keeps its name because bar() finds it by tools_->name.
        if (model_->isMenu) return Status::NotSupported;
        return setState([&] { model_->name = name; });
    }
    Result<int32_t> position() override { return valueIfAlive(alive(), model_->position); }
    Status setPosition(int32_t position) override {
        // Accepts only values from kBarLeft through kBarFloating inclusive.
        if (position < kBarLeft || position > kBarFloating) return Status::InvalidArgument;
        return setState([&] { model_->position = position; });
    }
    // Holds DockPos.X for a docked bar and Pos.X for a floating one, as load and writeWindowState
    // map it.
    Result<int32_t> left() override { return valueIfAlive(alive(), model_->left); }
    Status setLeft(int32_t left) override {
        return setState([&] { model_->left = left; });
    }
    Result<int32_t> top() override { return valueIfAlive(alive(), model_->top); }
    Status setTop(int32_t top) override {
        return setState([&] { model_->top = top; });
    }
    Result<int32_t> rowIndex() override { return valueIfAlive(alive(), model_->rowIndex); }
    Status setRowIndex(int32_t rowIndex) override {
        return setState([&] { model_->rowIndex = rowIndex; });
    }
    Result<bool> visible() override { return valueIfAlive(alive(), model_->visible); }
    Status setVisible(bool visible) override {
        return setState([&] { model_->visible = visible; });
    }
    // The first match in depth-first order is returned. No match is a success with null, not an
    // error.
    Result<std::shared_ptr<CommandBarControl>> findControl(std::string_view tag) override {
        using R = Result<std::shared_ptr<CommandBarControl>>;
        if (Status s = alive(); s != Status::Ok) return R::failure(s);
        for (const auto& c : allControls(*model_))
            if (c->tag == tag) return R::success(std::make_shared<ControlObject>(link_, c));
        return R::success(nullptr);
    }
    Result<std::shared_ptr<CommandBarControl>> addControl(int32_t type) override {
        using R = Result<std::shared_ptr<CommandBarControl>>;
        if (Status s = alive(); s != Status::Ok) return R::failure(s);
        if (type != kControlButton && type != kControlPopup)
            return R::failure(Status::InvalidArgument);
        // Impress's toolbars hold commands only; menus hold both.
        if (type == kControlPopup && !model_->isMenu) return R::failure(Status::NotSupported);
        auto control = std::make_shared<ControlModel>();
        control->type = type;
        // Captions in menus and icons on toolbars, the same defaults readItem gives, so new and
        // loaded controls agree.
        control->style = model_->isMenu ? kButtonCaption : kButtonIcon;
        control->owner = model_;
        if (type == kControlPopup) {
            control->popup = std::make_shared<BarModel>();
            control->popup->isMenu = true;
            // Every nested popup points to the top bar: it takes its owner's root, or the owner
            // itself when the owner is top-level.
            control->popup->root = model_->root ? model_->root : model_.get();
        }
        model_->controls.push_back(control);
        link_.get()->markDirty(*model_);
        return R::success(std::make_shared<ControlObject>(link_, control));
    }
    Result<int32_t> controlCount() override {
        return valueIfAlive(alive(), static_cast<int32_t>(model_->controls.size()));
    }
    // Indexes are 1-based over the top-level controls only. 0 or anything past the count is
    // InvalidArgument.
    Result<std::shared_ptr<CommandBarControl>> control(int32_t index) override {
        using R = Result<std::shared_ptr<CommandBarControl>>;
        if (Status s = alive(); s != Status::Ok) return R::failure(s);
        if (index < 1 || index > static_cast<int32_t>(model_->controls.size()))
            return R::failure(Status::InvalidArgument);
        return R::success(std::make_shared<ControlObject>(link_, model_->controls[index - 1]));
    }
    // Only sets the removed flag. At commit, writeToolbar deletes the resource, its window state
    // and its frame elements, and commit erases the model. The Tools menu cannot be removed.
    Status remove() override {
        if (model_->isMenu) return Status::NotSupported;
        return set([&] { model_->removed = true; });
    }

  private:
    Status alive() const {
        if (link_.get() == nullptr || model_->removed) return Status::ObjectGone;
        return Status::Ok;
    }
    template <typename F>
    Status set(F change) {
        if (Status s = alive(); s != Status::Ok) return s;
        change();
        link_.get()->markDirty(*model_);
        return Status::Ok;
    }
    template <typename F>
    Status setState(F change) {
        if (Status s = alive(); s != Status::Ok) return s;
        change();
        link_.get()->markStateDirty(*model_);
        return Status::Ok;
    }

    StoreLink link_;
    std::shared_ptr<BarModel> model_;
};

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// Declared ahead because readItem and readItems call each other for nested popups.
void readItems(const uno::Reference<container::XIndexAccess>& items, BarModel& bar,
               const std::shared_ptr<BarModel>& owner, bool onlyOurs);

// The tag is read according to the owner's kind, so an item with a foreign URL gets an empty tag.
// A nested container makes the item a popup, which is read in full, foreign entries included, with
// the popup as owner. Visibility defaults to true.
std::shared_ptr<ControlModel> readItem(const uno::Sequence<beans::PropertyValue>& props,
                                       const std::shared_ptr<BarModel>& owner) {
    auto control = std::make_shared<ControlModel>();
    const std::string url = fromUno(propertyOr<OUString>(props, "CommandURL", OUString()));
    control->tag = tagOfCommandUrl(url, owner->isMenu);
    control->caption = fromUno(propertyOr<OUString>(props, "Label", OUString()));
    control->visible = propertyOr<sal_Bool>(props, "IsVisible", true);
    control->owner = owner;
    control->style = owner->isMenu ? kButtonCaption : kButtonIcon;
    uno::Reference<container::XIndexAccess> sub =
        propertyOr<uno::Reference<container::XIndexAccess>>(props, "ItemDescriptorContainer",
                                                            nullptr);
    if (sub.is()) {
        control->type = kControlPopup;
        control->popup = std::make_shared<BarModel>();
        control->popup->isMenu = true;
        control->popup->root = owner->root ? owner->root : owner.get();
        readItems(sub, *control->popup, control->popup, false);
    }
    return control;
}

void readItems(const uno::Reference<container::XIndexAccess>& items, BarModel& bar,
               const std::shared_ptr<BarModel>& owner, bool onlyOurs) {
    // A separator (any non-DEFAULT type) is not kept as a control; it sets beginGroup on the next
    // kept control instead. A skipped foreign entry does not reset the flag, so for [ours, line,
    // foreign, ours] the last control begins a group. A leading line is dropped because the bar is
    // still empty.
    bool separator = false;
    for (sal_Int32 i = 0; i < items->getCount(); ++i) {
        uno::Sequence<beans::PropertyValue> props;
        // Entries that are not property sequences are skipped.
        if (!(items->getByIndex(i) >>= props)) continue;
        const sal_Int16 type = propertyOr<sal_Int16>(props, "Type", css::ui::ItemType::DEFAULT);
        if (type != css::ui::ItemType::DEFAULT) {
            separator = true;
            continue;
        }
        const std::string url = fromUno(propertyOr<OUString>(props, "CommandURL", OUString()));
        if (onlyOurs && !startsWith(url, kProtocol)) continue;
        auto control = readItem(props, owner);
        control->beginGroup = separator && !bar.controls.empty();
        separator = false;
        bar.controls.push_back(control);
    }
}

// The given object is used as a factory for an empty container. When it is not a factory the
// result is null, and writeItems then writes the popup without its items.
uno::Reference<container::XIndexContainer> newContainer(
    const uno::Reference<uno::XInterface>& factorySource,
    const uno::Reference<uno::XComponentContext>& context) {
    uno::Reference<css::lang::XSingleComponentFactory> factory(factorySource, uno::UNO_QUERY);
    if (!factory.is()) return nullptr;
    return uno::Reference<container::XIndexContainer>(factory->createInstanceWithContext(context),
                                                      uno::UNO_QUERY);
}

// Appends each control after what the target already holds. A beginGroup control gets a separator
// line only when the target is not empty, so in the menu the first of the extension's entries can
// follow Impress's own with a line. Style and visibility are written for toolbars only.
void writeItems(const BarModel& bar, const uno::Reference<container::XIndexContainer>& target,
                const uno::Reference<uno::XInterface>& factorySource,
                const uno::Reference<uno::XComponentContext>& context) {
    for (const auto& control : bar.controls) {
        if (control->beginGroup && target->getCount() > 0) {
            auto line = sequenceOf({prop("Type", uno::Any(css::ui::ItemType::SEPARATOR_LINE))});
            target->insertByIndex(target->getCount(), uno::Any(line));
        }
        std::vector<beans::PropertyValue> props{
            prop("CommandURL", uno::Any(toUno(commandUrlOfTag(control->tag)))),
            prop("Label", uno::Any(toUno(control->caption))),
            prop("Type", uno::Any(css::ui::ItemType::DEFAULT)),
            prop("HelpURL", uno::Any(OUString())),
        };
        if (!bar.isMenu) {
            // Caption maps to TEXT and icon-and-caption to ICON|TEXT; any other style maps to
            // ICON.
            const sal_Int16 style =
                control->style == kButtonCaption ? css::ui::ItemStyle::TEXT
                : control->style == kButtonIconAndCaption
                    ? static_cast<sal_Int16>(css::ui::ItemStyle::ICON | css::ui::ItemStyle::TEXT)
                    : css::ui::ItemStyle::ICON;
            props.push_back(prop("Style", uno::Any(style)));
            props.push_back(prop("IsVisible", uno::Any(control->visible)));
        }
        if (control->popup) {
            auto sub = newContainer(factorySource, context);
            if (sub.is()) {
                writeItems(*control->popup, sub, factorySource, context);
                props.push_back(prop("ItemDescriptorContainer", uno::Any(sub)));
            }
        }
        target->insertByIndex(target->getCount(),
                              uno::Any(uno::Sequence<beans::PropertyValue>(
                                  props.data(), static_cast<sal_Int32>(props.size()))));
    }
}

}  // namespace

CommandBarStore::CommandBarStore(uno::Reference<uno::XComponentContext> context)
    : context_(std::move(context)) {}

// Clears the flag that every StoreLink shares, so all handles report ObjectGone from now on.
CommandBarStore::~CommandBarStore() {
    *alive_ = false;
}

// Each call makes a new handle; every handle shares the store's alive flag.
std::shared_ptr<CommandBar> CommandBarStore::wrap(const std::shared_ptr<BarModel>& bar) {
    return std::make_shared<BarObject>(StoreLink(*this, alive_), bar);
}

// Replaces tools_ and toolbars_ with fresh models. It returns false on any UNO exception and keeps
// whatever was read before the exception.
bool CommandBarStore::load() {
    tools_ = std::make_shared<BarModel>();
    tools_->name = "Tools";
    tools_->isMenu = true;
    toolbars_.clear();
    try {
        auto manager = moduleManager(context_);
        uno::Reference<container::XIndexAccess> menu(manager->getSettings(toUno(kMenuBar), false),
                                                     uno::UNO_QUERY_THROW);
        // Each menubar entry with the Tools URL is read. Only items with the extension's protocol
        // enter tools_, so Impress's own items are never in the model.
        for (sal_Int32 i = 0; i < menu->getCount(); ++i) {
            uno::Sequence<beans::PropertyValue> props;
            if (!(menu->getByIndex(i) >>= props)) continue;
            if (fromUno(propertyOr<OUString>(props, "CommandURL", OUString())) != kToolsMenuUrl)
                continue;
            auto items = propertyOr<uno::Reference<container::XIndexAccess>>(
                props, "ItemDescriptorContainer", nullptr);
            if (items.is()) readItems(items, *tools_, tools_, true);
        }
        auto states = windowStates(context_);
        const auto infos = manager->getUIElementsInfo(css::ui::UIElementType::TOOLBAR);
        for (const auto& info : infos) {
            const std::string resource =
                fromUno(propertyOr<OUString>(info, "ResourceURL", OUString()));
            if (!startsWith(resource, kCustomToolbarPrefix)) continue;
            auto bar = std::make_shared<BarModel>();
            bar->resource = resource;
            // Uses the name from the element info, or the settings container's UIName property
            // when that is empty.
            bar->name = fromUno(propertyOr<OUString>(info, "UIName", OUString()));
            uno::Reference<container::XIndexAccess> items(
                manager->getSettings(toUno(resource), false), uno::UNO_QUERY);
            if (items.is()) {
                uno::Reference<beans::XPropertySet> barProps(items, uno::UNO_QUERY);
                if (barProps.is() && bar->name.empty()) {
                    OUString uiName;
                    barProps->getPropertyValue("UIName") >>= uiName;
                    bar->name = fromUno(uiName);
                }
                readItems(items, *bar, bar, false);
            }
            // Without a state entry the bar keeps its model defaults. Docked defaults to true and
            // the area to top. left comes from DockPos.X when docked, else from Pos.X. rowIndex
            // always comes from DockPos.Y and top from Pos.Y.
            if (states.is() && states->hasByName(toUno(resource))) {
                uno::Sequence<beans::PropertyValue> state;
                states->getByName(toUno(resource)) >>= state;
                const bool docked = propertyOr<sal_Bool>(state, "Docked", true);
                const auto area = propertyOr<css::ui::DockingArea>(
                    state, "DockingArea", css::ui::DockingArea_DOCKINGAREA_TOP);
                bar->position = positionOf(docked, area);
                const auto dockPos = propertyOr<css::awt::Point>(state, "DockPos", {});
                const auto pos = propertyOr<css::awt::Point>(state, "Pos", {});
                bar->left = docked ? dockPos.X : pos.X;
                bar->rowIndex = dockPos.Y;
                bar->top = pos.Y;
                bar->visible = propertyOr<sal_Bool>(state, "Visible", true);
            }
            toolbars_.push_back(bar);
        }
        // A freshly loaded model matches the configuration, so there is nothing to commit.
        dirty_ = false;
        return true;
    } catch (const uno::Exception&) {
        return false;
    }
}

// Does nothing unless something was marked dirty. The store's flag is cleared before writing,
// while the flags of bars not reached because of an exception stay set.
void CommandBarStore::commit() {
    if (!dirty_) return;
    dirty_ = false;
    try {
        if (tools_->dirty) writeMenu();
        tools_->dirty = false;
        // Each dirty toolbar is written and its flags cleared. A removed bar is erased only after
        // writeToolbar has deleted its resource.
        for (auto it = toolbars_.begin(); it != toolbars_.end();) {
            BarModel& bar = **it;
            if (bar.dirty) writeToolbar(bar);
            bar.dirty = false;
            if (bar.removed) {
                it = toolbars_.erase(it);
            } else {
                ++it;
            }
        }
        auto manager = moduleManager(context_);
        uno::Reference<css::ui::XUIConfigurationPersistence> persistence(manager, uno::UNO_QUERY);
        // The configuration is stored only when the manager reports it modified.
        if (persistence.is() && persistence->isModified()) persistence->store();
        // The faces are the image manager's own to store: storing the
        // configuration leaves them out, and the buttons lose their faces at
        // the next start.
        uno::Reference<css::ui::XUIConfigurationPersistence> faces(manager->getImageManager(),
                                                                   uno::UNO_QUERY);
        if (faces.is() && faces->isModified()) faces->store();
    } catch (const uno::Exception&) {
    }
    // The callback, when one is set, runs after the writes, even when one of them threw.
    if (statesChanged_) statesChanged_();
}

// Takes a writable copy of the menubar and works on the first entry with the Tools URL. If that
// entry has no item container, nothing is written. The menubar also serves as the factory for
// popup containers.
void CommandBarStore::writeMenu() {
    auto manager = moduleManager(context_);
    uno::Reference<container::XIndexContainer> menu(manager->getSettings(toUno(kMenuBar), true),
                                                    uno::UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < menu->getCount(); ++i) {
        uno::Sequence<beans::PropertyValue> props;
        if (!(menu->getByIndex(i) >>= props)) continue;
        if (fromUno(propertyOr<OUString>(props, "CommandURL", OUString())) != kToolsMenuUrl)
            continue;
        auto items = propertyOr<uno::Reference<container::XIndexContainer>>(
            props, "ItemDescriptorContainer", nullptr);
        if (!items.is()) return;
        // Our entries go and come back as the model has them, after Impress's own.
        for (sal_Int32 j = items->getCount() - 1; j >= 0; --j) {
            uno::Sequence<beans::PropertyValue> item;
            items->getByIndex(j) >>= item;
            // Walking from the end keeps the indexes of the entries not yet visited valid as
            // entries are removed.
            if (startsWith(fromUno(propertyOr<OUString>(item, "CommandURL", OUString())),
                           kProtocol))
                items->removeByIndex(j);
        }
        writeItems(*tools_, items, menu, context_);
        // props still refers to the edited container. The entry is put back into the menubar, and
        // the whole menubar is then replaced so the manager takes the change.
        menu->replaceByIndex(i, uno::Any(props));
        manager->replaceSettings(toUno(kMenuBar),
                                 uno::Reference<container::XIndexAccess>(menu, uno::UNO_QUERY));
        return;
    }
}

// The resource is derived from the current name. A bar that had a resource and is now removed or
// renamed first loses its old resource, its window state and its frame elements. For example,
// renaming "Old" to "New" drops custom_old before custom_new is written. The copy marked removed
// makes applyToFrames destroy the element without changing the model.
void CommandBarStore::writeToolbar(BarModel& bar) {
    auto manager = moduleManager(context_);
    const std::string resource = toolbarResourceOf(bar.name);
    if (!bar.resource.empty() && (bar.removed || bar.resource != resource)) {
        if (manager->hasSettings(toUno(bar.resource))) manager->removeSettings(toUno(bar.resource));
        auto states = windowStates(context_);
        if (states.is() && states->hasByName(toUno(bar.resource)))
            states->removeByName(toUno(bar.resource));
        BarModel gone = bar;
        gone.removed = true;
        applyToFrames(gone);
        if (bar.removed) return;
        bar.resource.clear();
    }
    // A bar removed before it ever got a resource has nothing to write.
    if (bar.removed) return;
    auto settings = manager->createSettings();
    uno::Reference<beans::XPropertySet> props(settings, uno::UNO_QUERY);
    if (props.is()) props->setPropertyValue("UIName", uno::Any(toUno(bar.name)));
    writeItems(bar, settings, settings, context_);
    // A resource that already exists is replaced, for example the bar's own resource, or one
    // derived from another bar's name; otherwise it is inserted.
    if (manager->hasSettings(toUno(resource)))
        manager->replaceSettings(toUno(resource),
                                 uno::Reference<container::XIndexAccess>(settings, uno::UNO_QUERY));
    else
        manager->insertSettings(toUno(resource),
                                uno::Reference<container::XIndexAccess>(settings, uno::UNO_QUERY));
    // True only when the bar already had this resource. New and renamed bars get their window
    // state and frame update even without stateDirty.
    const bool placed = bar.resource == resource;
    bar.resource = resource;
    writeFaces(bar);
    // A bar new to this profile (or renamed) gets its state; an existing one
    // only what the add-in set.
    if (!placed || bar.stateDirty) {
        writeWindowState(bar);
        applyToFrames(bar);
    }
    bar.stateDirty = false;
}

// A bar is docked unless it is floating. left goes to DockPos.X when docked and to Pos.X when
// floating, and the unused coordinate is 0. For example, a floating bar with left 100 and top 50
// writes DockPos (0,rowIndex) and Pos (100,50).
void CommandBarStore::writeWindowState(const BarModel& bar) {
    auto states = windowStates(context_);
    if (!states.is()) return;
    const bool docked = bar.position != kBarFloating;
    auto state = sequenceOf({
        prop("UIName", uno::Any(toUno(bar.name))),
        prop("Visible", uno::Any(bar.visible)),
        prop("Docked", uno::Any(docked)),
        prop("DockingArea", uno::Any(areaOf(bar.position))),
        prop("DockPos", uno::Any(css::awt::Point(docked ? bar.left : 0, bar.rowIndex))),
        prop("Pos", uno::Any(css::awt::Point(docked ? 0 : bar.left, bar.top))),
    });
    const OUString name = toUno(bar.resource);
    if (states->hasByName(name))
        states->replaceByName(name, uno::Any(state));
    else
        states->insertByName(name, uno::Any(state));
}

// Only frames showing an Impress document are touched, and a frame without a layout manager is
// skipped. A removed bar's element is destroyed, a visible one is created and shown, and any other
// is hidden.
void CommandBarStore::applyToFrames(const BarModel& bar) {
    auto desktop = css::frame::Desktop::create(context_);
    auto frames = desktop->getFrames();
    const OUString resource = toUno(bar.resource);
    for (sal_Int32 i = 0; i < frames->getCount(); ++i) {
        uno::Reference<css::frame::XFrame> frame;
        frames->getByIndex(i) >>= frame;
        if (!frame.is()) continue;
        auto controller = frame->getController();
        if (!controller.is()) continue;
        uno::Reference<css::lang::XServiceInfo> model(controller->getModel(), uno::UNO_QUERY);
        if (!model.is() || !model->supportsService(toUno(kModule))) continue;
        uno::Reference<beans::XPropertySet> frameProps(frame, uno::UNO_QUERY);
        uno::Reference<css::frame::XLayoutManager> layout;
        if (frameProps.is()) frameProps->getPropertyValue("LayoutManager") >>= layout;
        if (!layout.is()) continue;
        if (bar.removed) {
            layout->destroyElement(resource);
        } else if (bar.visible) {
            layout->createElement(resource);
            layout->showElement(resource);
        } else {
            layout->hideElement(resource);
        }
    }
}

// Only the bar's top-level controls that have a face are handled. Each face becomes a PNG, then a
// graphic through GraphicProvider, and is registered for every size in kToolbarImageSizes.
void CommandBarStore::writeFaces(const BarModel& bar) {
    auto manager = moduleManager(context_);
    uno::Reference<css::ui::XImageManager> images(manager->getImageManager(), uno::UNO_QUERY);
    if (!images.is()) return;
    auto provider = css::graphic::GraphicProvider::create(context_);
    for (const auto& control : bar.controls) {
        if (!control->face) continue;
        const auto png = facePng(*control->face);
        if (png.empty()) continue;
        uno::Sequence<sal_Int8> bytes(reinterpret_cast<const sal_Int8*>(png.data()),
                                      static_cast<sal_Int32>(png.size()));
        auto stream = css::io::SequenceInputStream::createStreamFromSequence(context_, bytes);
        auto query = sequenceOf({prop("InputStream", uno::Any(stream))});
        auto graphic = provider->queryGraphic(query);
        if (!graphic.is()) continue;
        // Images are keyed by command URL, so controls that share a tag share one face, and the
        // last one written wins.
        auto urls = sequenceOf({toUno(commandUrlOfTag(control->tag))});
        auto graphics = sequenceOf({graphic});
        // Every toolbar size the office may show: gen shows small icons, but
        // GTK and KDE desktops ask for large ones by default, and a command
        // with no image of that size is shown as text. The image manager
        // scales the face to each size.
        for (const sal_Int16 size : kToolbarImageSizes) {
            if (images->hasImage(size, urls[0]))
                images->replaceImages(size, urls, graphics);
            else
                images->insertImages(size, urls, graphics);
        }
    }
}

// Tools is matched by name first, then the first non-removed toolbar with that name. Returns null
// when nothing matches.
std::shared_ptr<CommandBar> CommandBarStore::bar(std::string_view name) {
    if (name == tools_->name) return wrap(tools_);
    for (const auto& bar : toolbars_)
        if (!bar->removed && bar->name == name) return wrap(bar);
    return nullptr;
}

// The count is the Tools menu plus every toolbar that is not removed.
int32_t CommandBarStore::barCount() const {
    int32_t n = 1;
    for (const auto& bar : toolbars_) n += bar->removed ? 0 : 1;
    return n;
}

// Indexes are 1-based: 1 is Tools, then the non-removed toolbars in order. For toolbars [A, B
// removed, C], index 2 is A and 3 is C. An index out of range gives null.
std::shared_ptr<CommandBar> CommandBarStore::barAt(int32_t index) {
    if (index == 1) return wrap(tools_);
    int32_t n = 1;
    for (const auto& bar : toolbars_)
        if (!bar->removed && ++n == index) return wrap(bar);
    return nullptr;
}

// The new bar has an empty name and no resource. Unless it is named first, commit writes it as the
// prefix plus "toolbar".
std::shared_ptr<CommandBar> CommandBarStore::addBar() {
    auto bar = std::make_shared<BarModel>();
    toolbars_.push_back(bar);
    markDirty(*bar);
    return wrap(bar);
}

// A URL is disabled when any non-removed control mapping to it is disabled, so one disabled copy
// disables the command everywhere. A URL no control uses counts as enabled.
bool CommandBarStore::commandEnabled(std::string_view url) const {
    std::vector<std::shared_ptr<ControlModel>> controls = allControls(*tools_);
    for (const auto& bar : toolbars_) {
        if (bar->removed) continue;
        auto more = allControls(*bar);
        controls.insert(controls.end(), more.begin(), more.end());
    }
    for (const auto& c : controls)
        if (!c->enabled && commandUrlOfTag(c->tag) == url) return false;
    return true;
}

}  // namespace lanterra::vistrel::impress
