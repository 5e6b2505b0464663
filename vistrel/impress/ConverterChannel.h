// The converter's way into this Impress: a UNO connection on the pipe named
// for this user and sandbox (office/RunningOfficePipe.h), offered while the
// add-in is connected. The pipe's socket is made reachable by this user only,
// from a thread of its own so that Impress never waits for it; a pipe whose
// socket cannot be restricted is withdrawn on Impress's main thread (the
// office's acceptor is let go there, where every other call into it comes
// from), and the office's log says why.
#pragma once

#include <com/sun/star/lang/XInitialization.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <memory>
#include <mutex>

#include "office/PipeSocket.h"

namespace lanterra::vistrel::impress {

class ConverterChannel {
  public:
    explicit ConverterChannel(const css::uno::Reference<css::uno::XComponentContext>& context);
    ~ConverterChannel();  // withdraws the connection
    ConverterChannel(const ConverterChannel&) = delete;
    ConverterChannel& operator=(const ConverterChannel&) = delete;

    bool offered() const;

  private:
    // The office's acceptor, shared with a withdrawal posted to Impress's
    // main thread, which may come after this channel is gone.
    struct Offer {
        std::mutex mutex;
        css::uno::Reference<css::lang::XInitialization> acceptor;
    };
    void withdraw(const std::string& why);

    css::uno::Reference<css::uno::XComponentContext> context_;
    std::shared_ptr<Offer> offer_ = std::make_shared<Offer>();
    std::unique_ptr<lanterra::office::PipeSocketRestriction> restriction_;
};

}  // namespace lanterra::vistrel::impress
