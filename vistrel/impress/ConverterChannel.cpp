#include "vistrel/impress/ConverterChannel.h"

#include <iostream>

#include "office/RunningOfficePipe.h"
#include "vistrel/impress/MainThread.h"
#include "vistrel/impress/UnoText.h"

namespace lanterra::vistrel::impress {

namespace uno = css::uno;

ConverterChannel::ConverterChannel(const uno::Reference<uno::XComponentContext>& context)
    : context_(context) {
    const auto socket = lanterra::office::pipeSocketPath(lanterra::office::runningOfficePipeName());
    // An office that ended without closing its pipe left the socket file: the
    // acceptor replaces it with a new one, and only that one is to be
    // restricted (the old one would be, and the new one left open).
    const auto stale = lanterra::office::socketIdentity(socket);
    try {
        auto factory = context->getServiceManager();
        // The connection string, and true: accept from now on.
        auto args = sequenceOf(
            {uno::Any(toUno(lanterra::office::runningOfficeConnection())), uno::Any(true)});
        offer_->acceptor.set(factory->createInstanceWithArgumentsAndContext(
                                 "com.sun.star.office.Acceptor", args, context),
                             uno::UNO_QUERY);
    } catch (const uno::Exception&) {
        offer_->acceptor.clear();
        return;
    }
    if (!offer_->acceptor.is()) return;
    restriction_ = std::make_unique<lanterra::office::PipeSocketRestriction>(
        socket, stale, [this](const std::string& why) { withdraw(why); });
}

ConverterChannel::~ConverterChannel() {
    // The restriction's thread ends first: it may be withdrawing the pipe.
    restriction_.reset();
    // The office's acceptor stops accepting, and drops its connections, when
    // its last reference goes.
    std::lock_guard lock(offer_->mutex);
    offer_->acceptor.clear();
}

bool ConverterChannel::offered() const {
    std::lock_guard lock(offer_->mutex);
    return offer_->acceptor.is();
}

void ConverterChannel::withdraw(const std::string& why) {
    // Said whether or not tracing is on: the converter will find no office
    // to use, and this is where the user learns why.
    std::cerr << "vistrel: the converter's pipe is withdrawn: " << why << std::endl;
    std::weak_ptr<Offer> weak = offer_;
    // Closing Impress takes no more tasks: the channel goes with it anyway.
    postToMainThread(context_, [weak] {
        uno::Reference<css::lang::XInitialization> acceptor;
        if (auto offer = weak.lock()) {
            std::lock_guard lock(offer->mutex);
            acceptor = std::move(offer->acceptor);
            offer->acceptor.clear();
        }
        // Let go outside the lock: its end waits for the office's own
        // acceptor thread.
        acceptor.clear();
    });
}

}  // namespace lanterra::vistrel::impress
