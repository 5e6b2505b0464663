// The UNO face of the extension: the job Impress runs when it starts (it
// connects the add-in) and the protocol handler of vnd.lanterra.vistrel:,
// whose five commands are what the menu, the toolbar, shortcuts and scripts
// dispatch.
#include <uno/lbnames.h>

#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/lang/XInitialization.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/implbase4.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>

#include "vistrel/impress/CommandBars.h"
#include "vistrel/impress/Extension.h"
#include "vistrel/impress/MainThread.h"
#include "vistrel/impress/UnoText.h"

namespace lanterra::vistrel::impress {

namespace uno = css::uno;
using rtl::OUString;

namespace {

// The same string serves as the job's implementation name and as its only service name:
// jobServices and getSupportedServiceNames both return it.
constexpr const char* kJobName = "org.lanterra.vistrel.StartJob";
constexpr const char* kHandlerName = "org.lanterra.vistrel.ProtocolHandler";
// The handler reports the office's generic protocol-handler service, while kHandlerName names this
// implementation of it.
constexpr const char* kHandlerService = "com.sun.star.frame.ProtocolHandler";

class StartJob : public cppu::WeakImplHelper2<css::task::XJob, css::lang::XServiceInfo> {
  public:
    explicit StartJob(uno::Reference<uno::XComponentContext> context)
        : context_(std::move(context)) {}

    // The job's arguments are ignored and an empty Any is returned at once. The connection itself
    // is posted to the main thread with kConnectStartup, so the add-in never runs on the thread
    // that executed the job. The context is copied into the lambda so the task holds its own
    // reference rather than this object.
    uno::Any SAL_CALL execute(const uno::Sequence<css::beans::NamedValue>&) override {
        auto context = context_;
        postToMainThread(context,
                         [context] { Extension::instance().connect(context, kConnectStartup); });
        return uno::Any();
    }
    OUString SAL_CALL getImplementationName() override {
        return OUString::createFromAscii(kJobName);
    }
    sal_Bool SAL_CALL supportsService(const OUString& name) override {
        return cppu::supportsService(this, name);
    }
    uno::Sequence<OUString> SAL_CALL getSupportedServiceNames() override {
        return sequenceOf({OUString::createFromAscii(kJobName)});
    }

  private:
    uno::Reference<uno::XComponentContext> context_;
};

// Both tests must pass. A URL with the kProtocol prefix whose tagOfCommandUrl(…, true) comes back
// empty is refused just like a foreign one. As a result, queryDispatch returns null for it and
// dispatch drops it.
bool isOurCommand(const OUString& url) {
    const std::string text = fromUno(url);
    return text.rfind(kProtocol, 0) == 0 && !tagOfCommandUrl(text, true).empty();
}

class ProtocolHandler
    : public cppu::WeakImplHelper4<css::frame::XDispatchProvider, css::frame::XDispatch,
                                   css::lang::XInitialization, css::lang::XServiceInfo> {
  public:
    explicit ProtocolHandler(uno::Reference<uno::XComponentContext> context)
        : context_(std::move(context)) {}

    // Nothing passed at creation is kept: everything the handler needs comes from the context
    // given to its constructor.
    void SAL_CALL initialize(const uno::Sequence<uno::Any>&) override {}

    // One object is both provider and dispatch for every accepted URL. Target frame name and
    // search flags are ignored, so a command behaves the same whichever frame asks for it.
    uno::Reference<css::frame::XDispatch> SAL_CALL queryDispatch(const css::util::URL& url,
                                                                 const OUString&,
                                                                 sal_Int32) override {
        if (!isOurCommand(url.Complete)) return nullptr;
        return this;
    }
    // Answers each descriptor in order through queryDispatch, so the result has exactly one entry
    // per request, with null where the URL is not ours.
    uno::Sequence<uno::Reference<css::frame::XDispatch>> SAL_CALL
    queryDispatches(const uno::Sequence<css::frame::DispatchDescriptor>& requests) override {
        uno::Sequence<uno::Reference<css::frame::XDispatch>> out(requests.getLength());
        for (sal_Int32 i = 0; i < requests.getLength(); ++i)
            out.getArray()[i] = queryDispatch(requests[i].FeatureURL, requests[i].FrameName,
                                              requests[i].SearchFlags);
        return out;
    }

    // Runs from Impress's loop, not inside whatever called dispatch (a menu's
    // handler, a script on a bridge thread).
    void SAL_CALL dispatch(const css::util::URL& url,
                           const uno::Sequence<css::beans::PropertyValue>&) override {
        // The test is repeated here as well as in queryDispatch, so a foreign URL passed straight
        // to dispatch is dropped. The command text and context are copied by value into the posted
        // task because neither the URL argument nor this handler is held for it.
        if (!isOurCommand(url.Complete)) return;
        auto context = context_;
        const std::string command = fromUno(url.Complete);
        postToMainThread(context,
                         [context, command] { Extension::instance().dispatch(context, command); });
    }
    // Registration is left to Extension, which records this handler as the event Source and
    // answers the listener at once with the command's current enabled state. The URL is passed on
    // as text without the isOurCommand test.
    void SAL_CALL addStatusListener(const uno::Reference<css::frame::XStatusListener>& listener,
                                    const css::util::URL& url) override {
        Extension::instance().addStatusListener(listener, fromUno(url.Complete),
                                                static_cast<css::frame::XDispatch*>(this));
    }
    void SAL_CALL removeStatusListener(const uno::Reference<css::frame::XStatusListener>& listener,
                                       const css::util::URL& url) override {
        // Removal matches both listener and URL, so a listener registered for several commands
        // keeps its other registrations.
        Extension::instance().removeStatusListener(listener, fromUno(url.Complete));
    }

    OUString SAL_CALL getImplementationName() override {
        return OUString::createFromAscii(kHandlerName);
    }
    sal_Bool SAL_CALL supportsService(const OUString& name) override {
        return cppu::supportsService(this, name);
    }
    uno::Sequence<OUString> SAL_CALL getSupportedServiceNames() override {
        return sequenceOf({OUString::createFromAscii(kHandlerService)});
    }

  private:
    uno::Reference<uno::XComponentContext> context_;
};

// Each create function builds a new object per request with the given context. The name and
// service functions beside them must agree with what those objects report through XServiceInfo.
uno::Reference<uno::XInterface> SAL_CALL
createJob(const uno::Reference<uno::XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new StartJob(context));
}
uno::Sequence<OUString> SAL_CALL jobServices() {
    return sequenceOf({OUString::createFromAscii(kJobName)});
}
OUString SAL_CALL jobName() {
    return OUString::createFromAscii(kJobName);
}
uno::Reference<uno::XInterface> SAL_CALL
createHandler(const uno::Reference<uno::XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new ProtocolHandler(context));
}
uno::Sequence<OUString> SAL_CALL handlerServices() {
    return sequenceOf({OUString::createFromAscii(kHandlerService)});
}
OUString SAL_CALL handlerName() {
    return OUString::createFromAscii(kHandlerName);
}

// The all-null entry ends the table that component_getFactoryHelper searches by implementation
// name.
const cppu::ImplementationEntry kEntries[] = {
    {createJob, jobName, jobServices, cppu::createSingleComponentFactory, nullptr, 0},
    {createHandler, handlerName, handlerServices, cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

}  // namespace lanterra::vistrel::impress

extern "C" {

// Reports the language binding these components are built for, which the UNO runtime uses to
// decide how to call them.
SAL_DLLPUBLIC_EXPORT void SAL_CALL
component_getImplementationEnvironment(const char** environmentTypeName, uno_Environment**) {
    *environmentTypeName = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}

// The runtime's entry point: it returns a factory for kJobName or kHandlerName from kEntries, and
// null for any other name.
SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* implementationName,
                                                         void* serviceManager, void* registryKey) {
    return cppu::component_getFactoryHelper(implementationName, serviceManager, registryKey,
                                            lanterra::vistrel::impress::kEntries);
}

}  // extern "C"
