#include "addin/impress/ConverterChannel.h"

#include <iostream>

#include "addin/impress/UnoText.h"
#include "office/RunningOfficePipe.h"

namespace lanterra::vistrel::impress {

namespace uno = css::uno;

ConverterChannel::ConverterChannel(const uno::Reference<uno::XComponentContext>& context) {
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
        acceptor_.set(factory->createInstanceWithArgumentsAndContext("com.sun.star.office.Acceptor",
                                                                     args, context),
                      uno::UNO_QUERY);
    } catch (const uno::Exception&) {
        acceptor_.clear();
        return;
    }
    if (!acceptor_.is()) return;
    restriction_ = std::make_unique<lanterra::office::PipeSocketRestriction>(
        socket, stale, [this](const std::string& why) { withdraw(why); });
}

ConverterChannel::~ConverterChannel() {
    // The restriction's thread ends first: it may withdraw the acceptor too.
    restriction_.reset();
    // The office's acceptor stops accepting, and drops its connections, when
    // its last reference goes.
    std::lock_guard lock(mutex_);
    acceptor_.clear();
}

bool ConverterChannel::offered() const {
    std::lock_guard lock(mutex_);
    return acceptor_.is();
}

void ConverterChannel::withdraw(const std::string& why) {
    // Said whether or not tracing is on: the converter will find no office
    // to use, and this is where the user learns why.
    std::cerr << "vistrel: the converter's pipe is withdrawn: " << why << std::endl;
    std::lock_guard lock(mutex_);
    acceptor_.clear();
}

}  // namespace lanterra::vistrel::impress
