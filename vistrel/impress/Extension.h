// The extension's one add-in connection inside Impress: loads the add-in,
// connects it with Impress as its host, hands it the document and slide show
// events and the five commands, keeps the dispatch states of the commands in
// step with the add-in's controls, offers the converter its UNO connection,
// and disconnects it when Impress ends or the extension is removed.
#pragma once

#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <memory>
#include <string>

#include "vistrel/HostPort.h"

namespace lanterra::vistrel::impress {

class Extension {
  public:
    static Extension& instance();

    // On Impress's main thread. connect does nothing when connected already;
    // a disconnection asked for while a call of the add-in runs (its waits
    // let Impress run) is carried out once the outermost call returns.
    void connect(const css::uno::Reference<css::uno::XComponentContext>& context, ConnectMode mode);
    void disconnect(RemoveMode mode);
    bool connected() const;

    // A dispatch of one of the commands (its URL), on the main thread; an
    // extension that was added while Impress ran connects first.
    void dispatch(const css::uno::Reference<css::uno::XComponentContext>& context,
                  const std::string& url);

    bool commandEnabled(const std::string& url) const;
    void addStatusListener(const css::uno::Reference<css::frame::XStatusListener>& listener,
                           const std::string& url,
                           const css::uno::Reference<css::uno::XInterface>& source);
    void removeStatusListener(const css::uno::Reference<css::frame::XStatusListener>& listener,
                              const std::string& url);

    struct State;

  private:
    Extension();
    void connectNow(const css::uno::Reference<css::uno::XComponentContext>& context,
                    ConnectMode mode);
    void disconnectNow(RemoveMode mode);
    // A call posted from a listener of Impress, on the main thread: into the
    // add-in through its gate while the add-in is connected.
    static void enterAddIn(const std::weak_ptr<State>& weak, const std::function<void()>& call);
    void broadcastStates();
    std::shared_ptr<State> state_;
};

}  // namespace lanterra::vistrel::impress
