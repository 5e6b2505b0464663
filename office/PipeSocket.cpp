/*
 * Locates the socket file of a named pipe, identifies which socket file sits at a path, and
 * narrows a socket's permissions to its owner. PipeSocketRestriction runs a worker thread that
 * polls for a socket differing from the stale one and restricts it once. The worker reports
 * failure through onFailure and then publishes the outcome under mutex_; the destructor stops the
 * polling and joins the thread.
 */
#include "office/PipeSocket.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace lanterra::office {

std::filesystem::path pipeSocketPath(const std::string& pipeName) {
    // access checks write permission for the real user id. With uid 1000 and pipe name conv, the
    // result is /tmp/OSL_PIPE_1000_conv.
    const char* folder = ::access("/tmp", W_OK) == 0 ? "/tmp" : "/var/tmp";
    return std::filesystem::path(folder) /
           ("OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipeName);
}

std::optional<SocketIdentity> socketIdentity(const std::filesystem::path& path) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link pointing at a socket is not taken for one.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
    return SocketIdentity{info.st_ino,
                          int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec};
}

bool restrictToOwner(const std::filesystem::path& socket, std::string* why) {
    std::string reason;
    struct stat info {};
    // The checks run in order: is it a socket, is it owned by this user, and then chmod only if
    // group or others hold any bit. On success, *why is set to the empty string.
    if (::lstat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
        reason = socket.string() + " is not a socket";
    } else if (info.st_uid != ::getuid()) {
        reason = socket.string() + " belongs to another user";
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 &&
               ::chmod(socket.c_str(), S_IRUSR | S_IWUSR) != 0) {
        reason = socket.string() + " cannot be restricted to its owner: " + std::strerror(errno);
    }
    if (why) *why = reason;
    return reason.empty();
}

PipeSocketRestriction::PipeSocketRestriction(std::filesystem::path socket,
                                             std::optional<SocketIdentity> stale,
                                             std::function<void(const std::string&)> onFailure,
                                             Restrict restrict, Wait wait)
    : socket_(std::move(socket)),
      stale_(stale),
      onFailure_(std::move(onFailure)),
      restrict_(std::move(restrict)),
      wait_(wait) {
    worker_ = std::thread([this] { run(); });
}

PipeSocketRestriction::~PipeSocketRestriction() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

PipeSocketRestriction::Outcome PipeSocketRestriction::awaitOutcome() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return outcome_ != Outcome::Waiting; });
    return outcome_;
}

void PipeSocketRestriction::run() {
    std::string why = socket_.string() + " did not appear";
    bool restricted = false;
    for (int i = 0; i < wait_.steps; ++i) {
        {
            std::unique_lock lock(mutex_);
            // The first look happens at once; later ones wait one step each. A stop during the
            // wait returns with outcome_ still Waiting.
            if (i > 0 && changed_.wait_for(lock, wait_.step, [this] { return stopping_; })) return;
            if (stopping_) return;
        }
        const auto identity = socketIdentity(socket_);
        // A missing socket, or the stale one, keeps the polling going. With the defaults, 200
        // steps of 10 ms give the new socket about two seconds to appear.
        if (!identity || identity == stale_) continue;
        // A socket of this pipe that is there now is the new one: restricted
        // it is, or the pipe goes.
        restricted = restrict_(socket_, &why);
        break;
    }
    // The failure is told before the outcome, so that whoever awaits the
    // outcome finds the pipe withdrawn already.
    if (!restricted && onFailure_) onFailure_(why);
    {
        std::lock_guard lock(mutex_);
        outcome_ = restricted ? Outcome::Restricted : Outcome::Failed;
    }
    changed_.notify_all();
}

}  // namespace lanterra::office
