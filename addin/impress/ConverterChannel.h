// The converter's way into this Impress: a UNO connection on the pipe named
// for this user and sandbox (office/RunningOfficePipe.h), offered while the
// add-in is connected. The pipe's socket is made reachable by this user only.
#pragma once

#include <com/sun/star/lang/XInitialization.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <filesystem>
#include <optional>

namespace lanterra::vistrel::impress {

class ConverterChannel {
  public:
    explicit ConverterChannel(const css::uno::Reference<css::uno::XComponentContext>& context);
    ~ConverterChannel();  // withdraws the connection
    ConverterChannel(const ConverterChannel&) = delete;
    ConverterChannel& operator=(const ConverterChannel&) = delete;

    bool offered() const { return acceptor_.is(); }

  private:
    css::uno::Reference<css::lang::XInitialization> acceptor_;
};

// The socket file of a named UNO pipe of this user, where it exists.
std::optional<std::filesystem::path> pipeSocketOf(const std::string& pipeName);
// Leaves the socket at owner read and write only; false when it could not.
bool restrictToOwner(const std::filesystem::path& socket);

}  // namespace lanterra::vistrel::impress
