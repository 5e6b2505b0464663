#include "platform/ui/office/Form.h"

#include <com/sun/star/awt/Key.hpp>
#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XActionListener.hpp>
#include <com/sun/star/awt/XButton.hpp>
#include <com/sun/star/awt/XCheckBox.hpp>
#include <com/sun/star/awt/XControl.hpp>
#include <com/sun/star/awt/XControlContainer.hpp>
#include <com/sun/star/awt/XControlModel.hpp>
#include <com/sun/star/awt/XExtendedToolkit.hpp>
#include <com/sun/star/awt/XItemListener.hpp>
#include <com/sun/star/awt/XKeyListener.hpp>
#include <com/sun/star/awt/XLayoutConstrains.hpp>
#include <com/sun/star/awt/XListBox.hpp>
#include <com/sun/star/awt/XRadioButton.hpp>
#include <com/sun/star/awt/XTextComponent.hpp>
#include <com/sun/star/awt/XTextListener.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XTopWindowListener.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <cppuhelper/implbase5.hxx>
#include <iostream>
#include <map>
#include <rtl/ref.hxx>

#include "platform/ui/office/MainThread.h"
#include "platform/ui/office/OfficeContext.h"
#include "platform/ui/office/Screens.h"
#include "platform/ui/office/ShowDisplay.h"
#include "platform/ui/office/UnoText.h"

namespace lanterra::ui::office {

namespace uno = css::uno;
namespace awt = css::awt;
using css::beans::XPropertySet;
using rtl::OUString;

namespace {

enum class Kind { Label, Group, Button, Radio, Check, Progress, Edit, List };

const char* modelService(Kind kind) {
    switch (kind) {
        case Kind::Label:
            return "com.sun.star.awt.UnoControlFixedTextModel";
        case Kind::Group:
            return "com.sun.star.awt.UnoControlGroupBoxModel";
        case Kind::Button:
            return "com.sun.star.awt.UnoControlButtonModel";
        case Kind::Radio:
            return "com.sun.star.awt.UnoControlRadioButtonModel";
        case Kind::Check:
            return "com.sun.star.awt.UnoControlCheckBoxModel";
        case Kind::Progress:
            return "com.sun.star.awt.UnoControlProgressBarModel";
        case Kind::Edit:
            return "com.sun.star.awt.UnoControlEditModel";
        case Kind::List:
            return "com.sun.star.awt.UnoControlListBoxModel";
    }
    return "";
}

// A label measures texts in the dialog's font; it never shows.
constexpr const char* kMeasureLabel = "lanterraMeasure";
// Without a window to ask, a character of the dialog font is about this wide.
constexpr int kFallbackCharPixels = 7;

}  // namespace

struct Form::State {
    struct Control {
        Kind kind;
        std::function<void()> onClick;
        std::function<void(bool)> onToggle;
        std::function<void(const std::string&)> onText;
        std::function<void(int)> onSelect, onActivate;
    };

    uno::Reference<uno::XComponentContext> context;
    uno::Reference<css::lang::XMultiServiceFactory> modelFactory;
    uno::Reference<css::container::XNameContainer> models;
    uno::Reference<awt::XControl> dialog;
    std::map<std::string, Control> controls;
    std::function<void()> onClose;
    std::weak_ptr<State> self;
    // While set, the window that keeps the keyboard whenever the form is
    // activated (a running slide show or its presenter console).
    uno::Reference<awt::XWindow> keyboardOwner;
    bool updating = false;  // values set by the view, not by the user
    bool peer = false;
    bool placed = false;
    bool shown = false;

    uno::Reference<XPropertySet> model(const std::string& name) const {
        if (!models.is() || !models->hasByName(toUno(name))) return {};
        return uno::Reference<XPropertySet>(models->getByName(toUno(name)), uno::UNO_QUERY);
    }
    uno::Reference<awt::XControl> control(const std::string& name) const {
        uno::Reference<awt::XControlContainer> container(dialog, uno::UNO_QUERY);
        return container.is() ? container->getControl(toUno(name)) : nullptr;
    }
    void set(const std::string& name, const char* property, const uno::Any& value) {
        if (auto props = model(name); props.is()) {
            updating = true;
            try {
                props->setPropertyValue(toUno(property), value);
            } catch (const uno::Exception&) {
            }
            updating = false;
        }
    }
    // The window's peer is made by whatever needs it first (showing, or
    // measuring a text before): the close box and Escape are heard from then on.
    void makePeer();
    void giveKeyboardBack() const;
};

namespace {

// Hands the toolkit's events of one control (or the window) to the form,
// as long as the form is there.
class Listener
    : public cppu::WeakImplHelper5<awt::XActionListener, awt::XItemListener, awt::XKeyListener,
                                   awt::XTextListener, awt::XTopWindowListener> {
  public:
    Listener(std::weak_ptr<Form::State> state, std::string name)
        : state_(std::move(state)), name_(std::move(name)) {}

    void SAL_CALL actionPerformed(const awt::ActionEvent&) override {
        withControl([](Form::State& s, Form::State::Control& c, const std::string& name) {
            if (c.onClick) {
                c.onClick();
            } else {
                activateList(s, c, name);
            }
        });
    }
    void SAL_CALL itemStateChanged(const awt::ItemEvent& event) override {
        withControl([&event](Form::State& s, Form::State::Control& c, const std::string& name) {
            if (c.kind == Kind::Radio && c.onClick) {
                uno::Reference<awt::XRadioButton> radio(s.control(name), uno::UNO_QUERY);
                if (radio.is() && radio->getState()) c.onClick();
            } else if (c.kind == Kind::Check && c.onToggle) {
                uno::Reference<awt::XCheckBox> check(s.control(name), uno::UNO_QUERY);
                if (check.is()) c.onToggle(check->getState() != 0);
            } else if (c.kind == Kind::List && c.onSelect) {
                // Return in a list reports "no entry" (0xFFFF): not a row
                // the user picked, and no reason to drop the one picked.
                uno::Reference<awt::XListBox> list(s.control(name), uno::UNO_QUERY);
                if (list.is() && event.Selected >= 0 && event.Selected < list->getItemCount())
                    c.onSelect(event.Selected);
            }
        });
    }
    // Return in a list takes its row, as a double click does (the list keeps
    // the key from the window's default button).
    void SAL_CALL keyPressed(const awt::KeyEvent& event) override {
        if (event.KeyCode != awt::Key::RETURN || event.Modifiers != 0) return;
        withControl(&activateList);
    }
    void SAL_CALL keyReleased(const awt::KeyEvent&) override {}
    void SAL_CALL textChanged(const awt::TextEvent&) override {
        withControl([](Form::State& s, Form::State::Control& c, const std::string& name) {
            uno::Reference<awt::XTextComponent> text(s.control(name), uno::UNO_QUERY);
            if (c.onText && text.is()) c.onText(fromUno(text->getText()));
        });
    }
    void SAL_CALL windowClosing(const css::lang::EventObject&) override {
        auto state = state_.lock();
        if (!state || !state->onClose) return;
        auto onClose = state->onClose;  // may end the form
        onClose();
    }
    void SAL_CALL windowOpened(const css::lang::EventObject&) override {}
    void SAL_CALL windowClosed(const css::lang::EventObject&) override {}
    void SAL_CALL windowMinimized(const css::lang::EventObject&) override {}
    void SAL_CALL windowNormalized(const css::lang::EventObject&) override {}
    // The form never keeps the keyboard from the window that owns it: once
    // the toolkit (or the desktop) is done activating it, it goes back.
    void SAL_CALL windowActivated(const css::lang::EventObject&) override {
        auto state = state_.lock();
        if (!state || !state->keyboardOwner.is()) return;
        std::weak_ptr<Form::State> weak = state;
        postToMainThread(state->context, [weak] {
            if (auto s = weak.lock()) s->giveKeyboardBack();
        });
    }
    void SAL_CALL windowDeactivated(const css::lang::EventObject&) override {}
    void SAL_CALL disposing(const css::lang::EventObject&) override {}

  private:
    // A list's row taken (a double click, Return): the selected one.
    static void activateList(Form::State& s, Form::State::Control& c, const std::string& name) {
        uno::Reference<awt::XListBox> list(s.control(name), uno::UNO_QUERY);
        if (c.onActivate && list.is()) c.onActivate(list->getSelectedItemPos());
    }

    template <typename F>
    void withControl(F f) {
        auto state = state_.lock();
        if (!state || state->updating) return;
        auto found = state->controls.find(name_);
        if (found == state->controls.end()) return;
        Form::State::Control copy = found->second;  // a handler may end the form
        try {
            f(*state, copy, name_);
        } catch (const uno::Exception&) {
        }
    }

    std::weak_ptr<Form::State> state_;
    std::string name_;
};

}  // namespace

void Form::State::makePeer() {
    if (peer || !dialog.is()) return;
    peer = true;
    auto toolkit = awt::Toolkit::create(context);
    dialog->createPeer(uno::Reference<awt::XToolkit>(toolkit.get()), activeWindowPeer());
    uno::Reference<awt::XWindow> measure(control(kMeasureLabel), uno::UNO_QUERY);
    if (measure.is()) measure->setVisible(false);
    uno::Reference<awt::XTopWindow> top(dialog, uno::UNO_QUERY);
    if (top.is()) top->addTopWindowListener(new Listener(self, std::string()));
}

void Form::State::giveKeyboardBack() const {
    try {
        // Raised as the desktop activates a window, the top window gives the
        // keyboard to the child that had it (a pane of the presenter console);
        // asked for the focus itself, it would keep the keys to itself.
        uno::Reference<awt::XTopWindow> top(keyboardOwner, uno::UNO_QUERY);
        if (top.is()) top->toFront();
    } catch (const uno::Exception&) {
    }
}

namespace {

void place(const uno::Reference<XPropertySet>& props, Place p) {
    props->setPropertyValue("PositionX", uno::Any(sal_Int32(p.x)));
    props->setPropertyValue("PositionY", uno::Any(sal_Int32(p.y)));
    props->setPropertyValue("Width", uno::Any(sal_Int32(p.width)));
    props->setPropertyValue("Height", uno::Any(sal_Int32(p.height)));
}

}  // namespace

Form::Form(const std::string& title, int width, int height) : state_(std::make_shared<State>()) {
    auto& s = *state_;
    s.self = state_;
    s.context = officeContext();
    if (!s.context.is()) return;
    try {
        auto smgr = s.context->getServiceManager();
        auto model =
            smgr->createInstanceWithContext("com.sun.star.awt.UnoControlDialogModel", s.context);
        s.modelFactory.set(model, uno::UNO_QUERY_THROW);
        s.models.set(model, uno::UNO_QUERY_THROW);
        uno::Reference<XPropertySet> props(model, uno::UNO_QUERY_THROW);
        place(props, Place{0, 0, width, height});
        props->setPropertyValue("Title", uno::Any(toUno(title)));
        props->setPropertyValue("Moveable", uno::Any(true));
        props->setPropertyValue("Closeable", uno::Any(true));
        s.dialog.set(
            smgr->createInstanceWithContext("com.sun.star.awt.UnoControlDialog", s.context),
            uno::UNO_QUERY_THROW);
        s.dialog->setModel(uno::Reference<awt::XControlModel>(model, uno::UNO_QUERY_THROW));
        addLabel(kMeasureLabel, Place{0, 0, 1, 1}, "");
    } catch (const uno::Exception&) {
        s.dialog.clear();
    }
}

Form::~Form() {
    auto state = std::move(state_);
    state->controls.clear();
    state->onClose = nullptr;
    if (!state->dialog.is()) return;
    // May run inside one of the window's own handlers: hidden now, disposed
    // once the toolkit is out of them.
    try {
        uno::Reference<awt::XWindow> window(state->dialog, uno::UNO_QUERY);
        if (window.is()) window->setVisible(false);
    } catch (const uno::Exception&) {
    }
    // A hidden window hands the keyboard to its parent, the document's
    // window: the one that had it before gets it back instead.
    state->giveKeyboardBack();
    state->shown = false;
    state->keyboardOwner.clear();
    uno::Reference<css::lang::XComponent> dialog(state->dialog, uno::UNO_QUERY);
    postToMainThread(state->context, [dialog] {
        if (dialog.is()) dialog->dispose();
    });
}

namespace {

template <typename AddListener>
void addControl(Form::State& s, const std::string& name, Kind kind, Place where,
                std::initializer_list<std::pair<const char*, uno::Any>> properties,
                Form::State::Control callbacks, const std::shared_ptr<Form::State>& self,
                AddListener addListener) {
    if (!s.modelFactory.is()) return;
    try {
        uno::Reference<XPropertySet> props(
            s.modelFactory->createInstance(OUString::createFromAscii(modelService(kind))),
            uno::UNO_QUERY_THROW);
        place(props, where);
        for (const auto& [property, value] : properties)
            props->setPropertyValue(OUString::createFromAscii(property), value);
        s.models->insertByName(toUno(name), uno::Any(props));
        callbacks.kind = kind;
        s.controls[name] = std::move(callbacks);
        rtl::Reference<Listener> listener(new Listener(self, name));
        addListener(s.control(name), listener.get());
    } catch (const uno::Exception&) {
    }
}

void noListener(const uno::Reference<awt::XControl>&, Listener*) {}

}  // namespace

void Form::addLabel(const std::string& name, Place where, const std::string& text, bool multiLine) {
    addControl(*state_, name, Kind::Label, where,
               {{"Label", uno::Any(toUno(text))}, {"MultiLine", uno::Any(multiLine)}}, {}, state_,
               noListener);
}

void Form::addGroup(const std::string& name, Place where, const std::string& text) {
    addControl(*state_, name, Kind::Group, where, {{"Label", uno::Any(toUno(text))}}, {}, state_,
               noListener);
}

void Form::addButton(const std::string& name, Place where, const std::string& text,
                     std::function<void()> onClick, bool isDefault) {
    State::Control c{};
    c.onClick = std::move(onClick);
    addControl(*state_, name, Kind::Button, where,
               {{"Label", uno::Any(toUno(text))}, {"DefaultButton", uno::Any(isDefault)}},
               std::move(c), state_, [](const auto& control, Listener* listener) {
                   uno::Reference<awt::XButton> button(control, uno::UNO_QUERY);
                   if (button.is()) button->addActionListener(listener);
               });
}

void Form::addRadio(const std::string& name, Place where, const std::string& text,
                    std::function<void()> onClick) {
    State::Control c{};
    c.onClick = std::move(onClick);
    addControl(*state_, name, Kind::Radio, where, {{"Label", uno::Any(toUno(text))}}, std::move(c),
               state_, [](const auto& control, Listener* listener) {
                   uno::Reference<awt::XRadioButton> radio(control, uno::UNO_QUERY);
                   if (radio.is()) radio->addItemListener(listener);
               });
}

void Form::addCheck(const std::string& name, Place where, const std::string& text,
                    std::function<void(bool)> onToggle) {
    State::Control c{};
    c.onToggle = std::move(onToggle);
    addControl(*state_, name, Kind::Check, where, {{"Label", uno::Any(toUno(text))}}, std::move(c),
               state_, [](const auto& control, Listener* listener) {
                   uno::Reference<awt::XCheckBox> check(control, uno::UNO_QUERY);
                   if (check.is()) check->addItemListener(listener);
               });
}

void Form::addProgress(const std::string& name, Place where, int maximum) {
    addControl(*state_, name, Kind::Progress, where,
               {{"ProgressValueMin", uno::Any(sal_Int32(0))},
                {"ProgressValueMax", uno::Any(sal_Int32(maximum))},
                {"ProgressValue", uno::Any(sal_Int32(0))}},
               {}, state_, noListener);
}

void Form::addEdit(const std::string& name, Place where,
                   std::function<void(const std::string&)> onChange) {
    State::Control c{};
    c.onText = std::move(onChange);
    addControl(*state_, name, Kind::Edit, where, {}, std::move(c), state_,
               [](const auto& control, Listener* listener) {
                   uno::Reference<awt::XTextComponent> text(control, uno::UNO_QUERY);
                   if (text.is()) text->addTextListener(listener);
               });
}

void Form::addList(const std::string& name, Place where, std::function<void(int)> onSelect,
                   std::function<void(int)> onActivate) {
    State::Control c{};
    c.onSelect = std::move(onSelect);
    c.onActivate = std::move(onActivate);
    addControl(*state_, name, Kind::List, where,
               {{"Dropdown", uno::Any(false)}, {"MultiSelection", uno::Any(false)}}, std::move(c),
               state_, [](const auto& control, Listener* listener) {
                   uno::Reference<awt::XListBox> list(control, uno::UNO_QUERY);
                   if (!list.is()) return;
                   list->addItemListener(listener);
                   list->addActionListener(listener);
                   uno::Reference<awt::XWindow> window(control, uno::UNO_QUERY);
                   if (window.is()) window->addKeyListener(listener);
               });
}

void Form::setTitle(const std::string& title) {
    if (!state_->models.is()) return;
    try {
        uno::Reference<XPropertySet>(state_->models, uno::UNO_QUERY_THROW)
            ->setPropertyValue("Title", uno::Any(toUno(title)));
    } catch (const uno::Exception&) {
    }
}

void Form::setText(const std::string& name, const std::string& text) {
    auto found = state_->controls.find(name);
    if (found == state_->controls.end()) return;
    state_->set(name, found->second.kind == Kind::Edit ? "Text" : "Label", uno::Any(toUno(text)));
}

void Form::setValue(const std::string& name, int value) {
    state_->set(name, "ProgressValue", uno::Any(sal_Int32(value)));
}

void Form::setChecked(const std::string& name, bool checked) {
    state_->set(name, "State", uno::Any(sal_Int16(checked ? 1 : 0)));
}

void Form::setEnabled(const std::string& name, bool enabled) {
    state_->set(name, "Enabled", uno::Any(enabled));
}

void Form::setItems(const std::string& name, const std::vector<std::string>& items) {
    uno::Sequence<OUString> list(static_cast<sal_Int32>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) list.getArray()[i] = toUno(items[i]);
    state_->set(name, "StringItemList", uno::Any(list));
}

void Form::setSelected(const std::string& name, int row) {
    uno::Sequence<sal_Int16> selected;
    if (row >= 0) selected = uno::Sequence<sal_Int16>{static_cast<sal_Int16>(row)};
    state_->set(name, "SelectedItems", uno::Any(selected));
}

void Form::onClose(std::function<void()> onClose) {
    state_->onClose = std::move(onClose);
}

namespace {

// Where a form goes: the middle of the area (screen pixels), or of the
// office's window. A form is placed relative to that window, its parent.
void centre(const uno::Reference<awt::XWindow>& window, const std::optional<ScreenArea>& area) {
    uno::Reference<awt::XWindow> parent(activeWindowPeer(), uno::UNO_QUERY);
    const awt::Rectangle origin = parent.is() ? parent->getPosSize() : awt::Rectangle();
    awt::Rectangle outer(0, 0, origin.Width, origin.Height);
    if (area)
        outer = awt::Rectangle(area->x - origin.X, area->y - origin.Y, area->width, area->height);
    if (outer.Width <= 0 || outer.Height <= 0) return;
    const awt::Rectangle own = window->getPosSize();
    window->setPosSize(outer.X + std::max(0, (outer.Width - own.Width) / 2),
                       outer.Y + std::max(0, (outer.Height - own.Height) / 2), 0, 0,
                       awt::PosSize::POS);
}

}  // namespace

void Form::show() {
    auto& s = *state_;
    s.keyboardOwner.clear();  // shown as any window, unless showKeepingFocus says
    if (!s.dialog.is()) return;
    try {
        s.makePeer();
        uno::Reference<awt::XWindow> window(s.dialog, uno::UNO_QUERY_THROW);
        if (!s.placed) {
            s.placed = true;
            std::optional<ScreenArea> area;
            // During a show with the presenter console the presenter looks
            // at the console's screen, never at the projector's.
            if (s.keyboardOwner.is()) {
                const auto layout = officeScreens();
                if (layout.screens.size() > 1)
                    area = presenterArea(layout, showDisplaySetting(s.context));
            }
            centre(window, area);
        }
        window->setVisible(true);
        s.shown = true;
    } catch (const uno::Exception& e) {
        // Whoever asked cannot tell; the office's error output says why.
        std::cerr << "lanterra: a window could not be shown: " << fromUno(e.Message) << '\n';
    }
}

void Form::hide() {
    state_->keyboardOwner.clear();
    try {
        uno::Reference<awt::XWindow> window(state_->dialog, uno::UNO_QUERY);
        if (window.is() && state_->peer) window->setVisible(false);
    } catch (const uno::Exception&) {
    }
    // A hidden window hands the keyboard to its parent: the one that had it
    // before the form showed gets it back instead.
    state_->giveKeyboardBack();
    state_->shown = false;
    state_->keyboardOwner.clear();
}

namespace {

// The top window with the keyboard, where no child of the office's told it got
// the focus.
uno::Reference<awt::XWindow> activeTopWindow(
    const uno::Reference<uno::XComponentContext>& context) {
    try {
        uno::Reference<awt::XExtendedToolkit> toolkit(awt::Toolkit::create(context),
                                                      uno::UNO_QUERY);
// The one call that tells the window with the keyboard (a slide show's is not
// a frame the desktop lists); marked as deprecated, it is still served.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (toolkit.is())
            return uno::Reference<awt::XWindow>(toolkit->getActiveTopWindow(), uno::UNO_QUERY);
#pragma GCC diagnostic pop
    } catch (const uno::Exception&) {
    }
    return {};
}

}  // namespace

void Form::showKeepingFocus() {
    uno::Reference<awt::XWindow> focused = activeTopWindow(state_->context);
    uno::Reference<awt::XWindow> own(state_->dialog, uno::UNO_QUERY);
    if (focused.is() && focused != own) state_->keyboardOwner = focused;
    // Never raised nor activated on purpose: the toolkit and the desktop may
    // still activate it when it appears, and the form hands the keyboard back
    // then (windowActivated) as well as now.
    show();
    state_->giveKeyboardBack();
}

void Form::toFront() {
    show();
    try {
        uno::Reference<awt::XTopWindow> top(state_->dialog, uno::UNO_QUERY);
        if (top.is()) top->toFront();
    } catch (const uno::Exception&) {
    }
}

bool Form::visible() const {
    return state_->shown;
}

int Form::widthOf(const std::string& name) const {
    try {
        state_->makePeer();
        uno::Reference<awt::XWindow> window(state_->control(name), uno::UNO_QUERY);
        if (window.is()) return window->getPosSize().Width;
    } catch (const uno::Exception&) {
    }
    return 0;
}

int Form::textWidth(const std::string& text) const {
    try {
        state_->makePeer();
        state_->set(kMeasureLabel, "Label", uno::Any(toUno(text)));
        uno::Reference<awt::XLayoutConstrains> measure(state_->control(kMeasureLabel),
                                                       uno::UNO_QUERY);
        if (measure.is()) return measure->getPreferredSize().Width;
    } catch (const uno::Exception&) {
    }
    return static_cast<int>(text.size()) * kFallbackCharPixels;
}

}  // namespace lanterra::ui::office
