/*
 * Holds the single connection between Impress and the add-in library and carries office events
 * into it on Impress's main thread. connect loads the library and builds the ImpressApplication.
 * It then registers listeners for document events, office termination and extension changes, and
 * starts a ticker and the converter channel. disconnectNow removes all of these again. Calls into
 * the add-in run under the recursive mutex and through the AddInGate, with the command bars
 * committed afterwards. broadcastStates copies the commands' enabled states into a side map under
 * its own mutex, so status listeners on other threads never wait for the add-in.
 */
#include "vistrel/impress/Extension.h"

#include <osl/process.h>

#include <algorithm>
#include <chrono>
#include <com/sun/star/deployment/XExtensionManager.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/TerminationVetoException.hpp>
#include <com/sun/star/frame/XTerminateListener.hpp>
#include <com/sun/star/frame/theGlobalEventBroadcaster.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/XModifyBroadcaster.hpp>
#include <com/sun/star/util/XModifyListener.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

#include "vistrel/host/AddInGate.h"
#include "vistrel/impress/AddInLibrary.h"
#include "vistrel/impress/ConverterChannel.h"
#include "vistrel/impress/ImpressHost.h"
#include "vistrel/impress/MainThread.h"
#include "vistrel/impress/OfficeWindows.h"
#include "vistrel/impress/UnoText.h"

namespace lanterra::vistrel::impress {

namespace uno = css::uno;
using rtl::OUString;

namespace {

constexpr const char* kExtensionId = "org.lanterra.vistrel";
// How often the add-in's timers and the show tracking get their turn.
constexpr int kTickMs = 20;
// How long Impress's ending, asked for on another thread, waits for the
// add-in's disconnection on the main thread.
constexpr auto kEndingWait = std::chrono::seconds(10);

// $VISTREL_TRACE set: what reaches the extension, on soffice's standard error.
void trace(const std::string& text) {
    // Read once on first use: changing the variable later in the same process has no effect.
    static const bool on = std::getenv("VISTREL_TRACE") != nullptr;
    if (on) std::cerr << "vistrel: " << text << std::endl;
}

// An office started without a user interface (the converter's own, or any
// "soffice --headless" of a script) loads the shared extension too: the
// add-in has nobody to show a projector to there, and its work folder, its
// pipe for the converter and its timers would only get in the way.
bool officeIsHeadless() {
    // Either spelling among the arguments is enough. The raw string comes back acquired and the
    // OUString takes it over with SAL_NO_ACQUIRE, so it is released once, when argument goes out
    // of scope.
    const sal_uInt32 count = osl_getCommandArgCount();
    for (sal_uInt32 i = 0; i < count; ++i) {
        rtl_uString* raw = nullptr;
        osl_getCommandArg(i, &raw);
        const OUString argument(raw, SAL_NO_ACQUIRE);
        if (argument == "--headless" || argument == "-headless") return true;
    }
    return false;
}

// A C callback for the library: the raw context pointer handed over with it in setHostPump is
// wrapped in a new Reference for the pump call. The pointer stays valid because State::context
// keeps its own reference, and disconnectNow never clears that.
void pumpTrampoline(void* context) {
    auto* ctx = static_cast<uno::XComponentContext*>(context);
    pumpImpressEvents(uno::Reference<uno::XComponentContext>(ctx));
}

class DocumentEvents : public cppu::WeakImplHelper1<css::document::XDocumentEventListener> {
  public:
    explicit DocumentEvents(std::function<void(const css::document::DocumentEvent&)> onEvent)
        : onEvent_(std::move(onEvent)) {}
    void SAL_CALL documentEventOccured(const css::document::DocumentEvent& event) override {
        onEvent_(event);
    }
    void SAL_CALL disposing(const css::lang::EventObject&) override {}

  private:
    std::function<void(const css::document::DocumentEvent&)> onEvent_;
};

class Termination : public cppu::WeakImplHelper1<css::frame::XTerminateListener> {
  public:
    explicit Termination(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {}
    void SAL_CALL queryTermination(const css::lang::EventObject&) override {}
    void SAL_CALL notifyTermination(const css::lang::EventObject&) override { onEnd_(); }
    void SAL_CALL disposing(const css::lang::EventObject&) override {}

  private:
    std::function<void()> onEnd_;
};

class Modified : public cppu::WeakImplHelper1<css::util::XModifyListener> {
  public:
    explicit Modified(std::function<void()> onModified) : onModified_(std::move(onModified)) {}
    void SAL_CALL modified(const css::lang::EventObject&) override { onModified_(); }
    void SAL_CALL disposing(const css::lang::EventObject&) override {}

  private:
    std::function<void()> onModified_;
};

// One entry per registration. source is the dispatch object reported back as each event's Source.
struct StatusEntry {
    uno::Reference<css::frame::XStatusListener> listener;
    std::string url;
    uno::Reference<uno::XInterface> source;
};

}  // namespace

// Held through a shared_ptr so posted tasks and listeners can keep a weak_ptr to it and do nothing
// once it is gone.
struct Extension::State {
    mutable std::recursive_mutex mutex;
    std::shared_ptr<AddInGate> gate;
    uno::Reference<uno::XComponentContext> context;
    std::unique_ptr<AddInLibrary> library;
    std::shared_ptr<ImpressApplication> app;
    std::unique_ptr<MainThreadTicker> ticker;
    std::unique_ptr<ConverterChannel> channel;
    uno::Reference<css::document::XDocumentEventListener> documentEvents;
    uno::Reference<css::frame::XTerminateListener> termination;
    uno::Reference<css::util::XModifyListener> extensionsChanged;
    // Makes a library that fails to load be reported once, however many connection attempts
    // follow.
    bool loadFailureReported = false;

    // Touched from other threads (document events, status listeners of
    // frames and scripts): apart from the add-in's lock, which the main
    // thread holds for as long as the add-in runs, waits included.
    std::mutex sideMutex;
    std::shared_ptr<ImpressApplication> appForEvents;
    std::vector<StatusEntry> statusListeners;
    std::map<std::string, bool> enabled;  // by command URL; absent: enabled
};

Extension& Extension::instance() {
    // Never destroyed: the office may end through exit() on any thread (its
    // window plugin does so when the display goes), and tearing the add-in
    // down from the exit handlers then called into a half-ended office.
    static Extension* const extension = new Extension;
    return *extension;
}

Extension::Extension() : state_(std::make_shared<State>()) {}

bool Extension::connected() const {
    std::lock_guard lock(state_->mutex);
    return state_->app != nullptr;
}

void Extension::connect(const uno::Reference<uno::XComponentContext>& context, ConnectMode mode) {
    std::lock_guard lock(state_->mutex);
    auto& s = *state_;
    if (s.app) return;
    // Decided once per process: a headless office never connects, and every later connect or
    // dispatch returns here.
    static const bool headless = officeIsHeadless();
    if (headless) {
        trace("a headless office: the add-in is not connected");
        return;
    }
    // Made on the first connection, which runs on the main thread, and kept:
    // a call posted to a gate outlives the connection it was meant for.
    if (!s.gate)
        s.gate = std::make_shared<AddInGate>([context](std::function<void()> task) {
            return postToMainThread(context, std::move(task));
        });
    // connectNow runs as a call through the gate, so the add-in's onConnection is counted like any
    // other entry into it.
    s.gate->enter([&] { connectNow(context, mode); });
}

void Extension::connectNow(const uno::Reference<uno::XComponentContext>& context,
                           ConnectMode mode) {
    auto& s = *state_;
    s.context = context;
    // A failure to set up windows is only printed; the connection goes on without them.
    if (auto error = setUpOfficeWindows(context); !error.empty())
        std::cerr << "vistrel: the add-in's windows are not shown: " << error << "\n";
    auto library = std::make_unique<AddInLibrary>();
    // On a load failure nothing is kept and s.app stays null. connected() therefore stays false,
    // and the next connect, including the one a dispatch makes, tries loading again.
    if (!library->loaded()) {
        if (!s.loadFailureReported)
            std::cerr << "vistrel: the add-in is not loaded: " << library->error() << "\n";
        s.loadFailureReported = true;
        return;
    }
    s.library = std::move(library);
    s.library->setHostPump(&pumpTrampoline, context.get());
    std::weak_ptr<State> weak = state_;
    // Every call the application hands back is posted to the main thread and run through
    // enterAddIn. That path holds State only weakly and checks app, so a call posted before a
    // disconnection is dropped when it runs.
    s.app =
        std::make_shared<ImpressApplication>(context, [weak, context](std::function<void()> call) {
            postToMainThread(context, [weak, call] { enterAddIn(weak, call); });
        });
    {
        std::lock_guard side(s.sideMutex);
        // This is the copy that threads other than the main one read under sideMutex, because the
        // main mutex is held for the whole of a call into the add-in.
        s.appForEvents = s.app;
    }
    s.app->bars().onStatesChanged([this] { broadcastStates(); });
    // The add-in sees the application before any listener or ticker exists. The commit right after
    // writes whatever bars it set up and, through onStatesChanged, broadcasts their states.
    s.library->addIn()->onConnection(s.app, mode);
    s.app->bars().commit();

    try {
        s.documentEvents = new DocumentEvents([weak](const css::document::DocumentEvent& event) {
            auto st = weak.lock();
            if (!st) return;
            const std::string name = fromUno(event.EventName);
            Model document(event.Source, uno::UNO_QUERY);
            std::shared_ptr<ImpressApplication> app;
            {
                std::lock_guard guard(st->sideMutex);
                app = st->appForEvents;
            }
            if (!app) return;
            // Still counted until the add-in has been told of the close.
            if (name == "OnPrepareUnload" || name == "OnUnload") app->closing(document);
            trace("document event " + name);
            // Only these four events reach the add-in. Any other, such as a save, is traced and
            // dropped here on the sending thread.
            if (name != "OnNew" && name != "OnLoad" && name != "OnPrepareUnload" &&
                name != "OnUnload")
                return;
            // The task checks app again when it runs, since a disconnection may fall between
            // posting and running.
            postToMainThread(st->context, [weak, name, document] {
                enterAddIn(weak, [weak, name, document] {
                    if (auto st2 = weak.lock(); st2 && st2->app)
                        st2->app->documentEvent(name, document);
                });
            });
        });
        uno::Reference<css::document::XDocumentEventBroadcaster> broadcaster(
            css::frame::theGlobalEventBroadcaster::get(context), uno::UNO_QUERY_THROW);
        broadcaster->addDocumentEventListener(s.documentEvents);
    } catch (const uno::Exception&) {
    }
    try {
        // Impress ends on whatever thread asked it to (a remote client's
        // bridge thread): the add-in is disconnected on the main thread, once
        // no call of it is on the stack, and the ending waits for that.
        s.termination = new Termination([gate = s.gate, weak] {
            const auto outcome = gate->callFromAnyThread(
                [weak] {
                    if (weak.lock()) instance().disconnectNow(kRemoveHostShutdown);
                },
                kEndingWait, true);
            if (outcome != AddInGate::Outcome::Done)
                std::cerr << "vistrel: the add-in was not disconnected before Impress ended\n";
        });
        css::frame::Desktop::create(context)->addTerminateListener(s.termination);
    } catch (const uno::Exception&) {
    }
    try {
        uno::Reference<css::deployment::XExtensionManager> manager;
        // If the singleton cannot be read, manager stays empty, changes is not set, and no
        // listener is added.
        context->getValueByName("/singletons/com.sun.star.deployment.ExtensionManager") >>= manager;
        uno::Reference<css::util::XModifyBroadcaster> changes(manager, uno::UNO_QUERY);
        if (changes.is()) {
            // Every change to the installed extensions is checked on the main thread. The add-in
            // is disconnected when this extension is no longer deployed for the user, and also
            // when the query throws, since present then stays false. this refers to the instance
            // that is never destroyed.
            s.extensionsChanged = new Modified([weak, manager, this] {
                auto st = weak.lock();
                if (!st) return;
                postToMainThread(st->context, [manager, this] {
                    bool present = false;
                    try {
                        present = manager
                                      ->getDeployedExtension(
                                          "user", OUString::createFromAscii(kExtensionId), "",
                                          uno::Reference<css::ucb::XCommandEnvironment>())
                                      .is();
                    } catch (const uno::Exception&) {
                    }
                    if (!present) disconnect(kRemoveUserClosed);
                });
            });
            changes->addModifyListener(s.extensionsChanged);
        }
    } catch (const uno::Exception&) {
    }
    // Every 20 ms the tick takes the main mutex and runs through the gate. app is checked again
    // after the add-in's messages are pumped, because one of them may have disconnected it;
    // bars().commit() would otherwise reach a null app.
    s.ticker = std::make_unique<MainThreadTicker>(context, kTickMs, [weak] {
        auto st = weak.lock();
        if (!st) return;
        std::lock_guard guard(st->mutex);
        if (!st->app) return;
        st->gate->tick([&] {
            tickOfficeWindows();
            st->library->pumpAddInMessages();
            if (!st->app) return;
            st->app->tick();
            st->app->bars().commit();
        });
    });
    // The converter's pipe is offered only once the add-in is connected, and disconnectNow
    // withdraws it.
    s.channel = std::make_unique<ConverterChannel>(context);
    // Replaces the empty map, in which every command counts as enabled, with the states of the
    // add-in's controls.
    broadcastStates();
}

// app is tested before entering, so posted calls after a disconnection are dropped. It is tested
// again after, because the call itself may have disconnected the add-in.
void Extension::enterAddIn(const std::weak_ptr<State>& weak, const std::function<void()>& call) {
    auto st = weak.lock();
    if (!st) return;
    std::lock_guard guard(st->mutex);
    if (!st->app) return;
    st->gate->enter(call);
    if (st->app) st->app->bars().commit();
}

void Extension::disconnect(RemoveMode mode) {
    std::lock_guard lock(state_->mutex);
    if (!state_->app) return;
    // Never under the add-in's own frames: a removal that arrives while the
    // add-in waits is carried out once its outermost call has returned.
    state_->gate->whenOutermost([this, mode] { disconnectNow(mode); });
}

void Extension::disconnectNow(RemoveMode mode) {
    std::lock_guard lock(state_->mutex);
    auto& s = *state_;
    if (!s.app) return;
    trace(s.gate->onMainThread() ? "disconnection on the main thread"
                                 : "disconnection off the main thread");
    // The ticker and channel go first, so no tick and no converter connection enter during the
    // teardown. The office listeners are removed next.
    s.ticker.reset();
    s.channel.reset();
    try {
        if (s.documentEvents.is()) {
            uno::Reference<css::document::XDocumentEventBroadcaster> broadcaster(
                css::frame::theGlobalEventBroadcaster::get(s.context), uno::UNO_QUERY);
            if (broadcaster.is()) broadcaster->removeDocumentEventListener(s.documentEvents);
        }
    } catch (const uno::Exception&) {
    }
    try {
        if (s.termination.is())
            css::frame::Desktop::create(s.context)->removeTerminateListener(s.termination);
    } catch (const uno::Exception&) {
    }
    try {
        uno::Reference<css::deployment::XExtensionManager> manager;
        s.context->getValueByName("/singletons/com.sun.star.deployment.ExtensionManager") >>=
            manager;
        uno::Reference<css::util::XModifyBroadcaster> changes(manager, uno::UNO_QUERY);
        if (changes.is() && s.extensionsChanged.is())
            changes->removeModifyListener(s.extensionsChanged);
    } catch (const uno::Exception&) {
    }
    s.documentEvents.clear();
    s.termination.clear();
    s.extensionsChanged.clear();
    // app is moved out before the add-in is told, so re-entrant checks of s.app already see it
    // disconnected. Resetting appForEvents stops the event threads from forwarding anything more.
    auto app = std::move(s.app);
    {
        std::lock_guard side(s.sideMutex);
        s.appForEvents.reset();
    }
    // The add-in is told with the moved-out application still alive. Its bars are then committed
    // so its last changes are written, and the library is released only after this last call into
    // the add-in.
    s.library->addIn()->onDisconnection(mode);
    app->bars().commit();
    app->setEventSink(nullptr);
    s.library.reset();
    broadcastStates();
}

void Extension::dispatch(const uno::Reference<uno::XComponentContext>& context,
                         const std::string& url) {
    std::lock_guard lock(state_->mutex);
    // A command that arrives before the add-in is connected connects it first with
    // kConnectAfterStartup. If that fails, the command is dropped.
    if (!state_->app) connect(context, kConnectAfterStartup);
    trace(
        "dispatch " + url +
        (state_->app && state_->app->bars().commandEnabled(url) ? " (enabled)" : " (not enabled)"));
    // A command with no app, with a disabled control or with no menu tag is dropped after the
    // trace. For example, a URL whose control the add-in disabled arrives here when a script
    // dispatches it directly.
    if (!state_->app || !state_->app->bars().commandEnabled(url)) return;
    const std::string tag = tagOfCommandUrl(url, true);
    if (tag.empty()) return;
    state_->gate->enter([&] {
        // When noticeShowEnd reports true, the trace notes that the show's end came before this
        // command.
        if (state_->app->noticeShowEnd()) trace("the show's end told before " + url);
        bool cancelDefault = false;
        // cancelDefault is set up for the add-in but not read afterwards: the command has no
        // default action here.
        state_->library->addIn()->controlClicked(tag, cancelDefault);
        if (state_->app) state_->app->bars().commit();
    });
}

bool Extension::commandEnabled(const std::string& url) const {
    // The map is read under sideMutex only, so this answers from any thread without waiting for a
    // call in the add-in to finish.
    std::lock_guard lock(state_->sideMutex);
    auto it = state_->enabled.find(url);
    // Before the add-in is connected a command connects it; it is not greyed.
    return it == state_->enabled.end() || it->second;
}

void Extension::addStatusListener(const uno::Reference<css::frame::XStatusListener>& listener,
                                  const std::string& url,
                                  const uno::Reference<uno::XInterface>& source) {
    // A null listener is ignored. Otherwise it is stored first and then given the current state at
    // once, called outside sideMutex, with any exception it throws swallowed.
    if (!listener.is()) return;
    {
        std::lock_guard lock(state_->sideMutex);
        state_->statusListeners.push_back({listener, url, source});
    }
    css::frame::FeatureStateEvent event;
    event.Source = source;
    event.FeatureURL.Complete = toUno(url);
    event.IsEnabled = commandEnabled(url);
    event.Requery = false;
    try {
        listener->statusChanged(event);
    } catch (const uno::Exception&) {
    }
}

void Extension::removeStatusListener(const uno::Reference<css::frame::XStatusListener>& listener,
                                     const std::string& url) {
    std::lock_guard lock(state_->sideMutex);
    // Every entry matching both listener and URL is removed, so duplicate registrations go
    // together.
    std::erase_if(state_->statusListeners,
                  [&](const StatusEntry& e) { return e.listener == listener && e.url == url; });
}

// On the main thread, after the add-in changed its controls.
void Extension::broadcastStates() {
    // Without an app the map stays empty, so every listener is told "enabled". After a
    // disconnection, for example, the commands stay available and a dispatch reconnects.
    std::map<std::string, bool> enabled;
    if (state_->app)
        for (const auto& url : commandUrls())
            enabled[url] = state_->app->bars().commandEnabled(url);
    // Listeners and their states are copied under sideMutex and called after it is released, so a
    // listener that adds or removes itself from statusChanged does not deadlock.
    std::vector<std::pair<StatusEntry, bool>> targets;
    {
        std::lock_guard lock(state_->sideMutex);
        state_->enabled = enabled;
        for (const auto& entry : state_->statusListeners) {
            auto it = enabled.find(entry.url);
            targets.emplace_back(entry, it == enabled.end() || it->second);
        }
    }
    for (const auto& [entry, on] : targets) {
        css::frame::FeatureStateEvent event;
        event.Source = entry.source;
        event.FeatureURL.Complete = toUno(entry.url);
        event.IsEnabled = on;
        event.Requery = false;
        try {
            entry.listener->statusChanged(event);
        } catch (const uno::Exception&) {
        }
    }
}

}  // namespace lanterra::vistrel::impress
