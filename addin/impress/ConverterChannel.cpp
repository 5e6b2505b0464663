#include "addin/impress/ConverterChannel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "addin/impress/UnoText.h"
#include "office/RunningOfficePipe.h"

namespace lanterra::vistrel::impress {

namespace uno = css::uno;

namespace {
// The acceptor opens its pipe on a thread of its own, shortly after it starts.
constexpr int kSocketWaitSteps = 200;
constexpr auto kSocketWaitStep = std::chrono::milliseconds(10);

// Which socket file is there: its inode and change time (an inode number
// alone may be given again to the file that replaces it).
struct SocketIdentity {
    ino_t inode = 0;
    int64_t changedNs = 0;
    bool operator==(const SocketIdentity&) const = default;
};

std::optional<SocketIdentity> socketIdentity(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
    return SocketIdentity{info.st_ino,
                          int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec};
}
}  // namespace

std::optional<std::filesystem::path> pipeSocketOf(const std::string& pipeName) {
    // Named pipes of a user live as OSL_PIPE_<uid>_<name> in the system's
    // temporary folder, or the alternative one.
    const std::string file = "OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipeName;
    for (const char* folder : {"/tmp", "/var/tmp"}) {
        std::filesystem::path candidate = std::filesystem::path(folder) / file;
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)))
            return candidate;
    }
    return std::nullopt;
}

bool restrictToOwner(const std::filesystem::path& socket) {
    struct stat info {};
    if (::lstat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0) return true;
    return ::chmod(socket.c_str(), S_IRUSR | S_IWUSR) == 0;
}

ConverterChannel::ConverterChannel(const uno::Reference<uno::XComponentContext>& context) {
    const std::string name = lanterra::office::runningOfficePipeName();
    // An office that ended without closing its pipe left the socket file: the
    // acceptor replaces it with a new one, and only that one is to be
    // restricted (the old one would be, and the new one left open).
    std::optional<SocketIdentity> stale;
    if (auto old = pipeSocketOf(name)) stale = socketIdentity(*old);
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
    for (int i = 0; i < kSocketWaitSteps; ++i) {
        if (auto socket = pipeSocketOf(name)) {
            const auto identity = socketIdentity(*socket);
            if (identity && identity != stale) {
                restrictToOwner(*socket);
                return;
            }
        }
        std::this_thread::sleep_for(kSocketWaitStep);
    }
}

ConverterChannel::~ConverterChannel() {
    // The office's acceptor stops accepting, and drops its connections, when
    // its last reference goes.
    acceptor_.clear();
}

}  // namespace lanterra::vistrel::impress
