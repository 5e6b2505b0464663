// The socket file behind a named UNO pipe of this user: where it lives (one
// rule for the office that offers the pipe and the client that looks for it)
// and how the side that offers it makes it reachable by its owner only
// without holding up the thread that opened the pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace lanterra::office {

// Where the office's runtime puts the socket of this user's pipe pipeName:
// "<folder>/OSL_PIPE_<uid>_<pipeName>", the folder /tmp when this user may
// write there, else /var/tmp.
std::filesystem::path pipeSocketPath(const std::string& pipeName);

// Which socket file is there: its inode and change time (an inode number
// alone may be given again to the file that replaces it).
struct SocketIdentity {
    ino_t inode = 0;
    int64_t changedNs = 0;
    bool operator==(const SocketIdentity&) const = default;
};
// Nothing when there is no socket at path.
std::optional<SocketIdentity> socketIdentity(const std::filesystem::path& path);

// Leaves this user's socket at owner read and write only; false, with the
// reason in *why, when it is not this user's socket or cannot be changed.
bool restrictToOwner(const std::filesystem::path& socket, std::string* why = nullptr);

// Waits on a thread of its own for the socket that replaces `stale` at
// `socket` (the office opens a pipe on a thread of its own, shortly after it
// is asked to), restricts it, and tells onFailure why when the socket did not
// appear or could not be restricted within the wait: the caller withdraws
// the pipe then. onFailure runs on that thread.
// How long the socket is waited for: steps times step.
struct PipeSocketWait {
    int steps = 200;
    std::chrono::milliseconds step{10};
};

class PipeSocketRestriction {
  public:
    using Restrict = std::function<bool(const std::filesystem::path&, std::string* why)>;
    using Wait = PipeSocketWait;
    enum class Outcome { Waiting, Restricted, Failed };

    PipeSocketRestriction(std::filesystem::path socket, std::optional<SocketIdentity> stale,
                          std::function<void(const std::string& why)> onFailure,
                          Restrict restrict = restrictToOwner, Wait wait = {});
    // Stops waiting; onFailure is not called once this returns.
    ~PipeSocketRestriction();
    PipeSocketRestriction(const PipeSocketRestriction&) = delete;
    PipeSocketRestriction& operator=(const PipeSocketRestriction&) = delete;

    // Blocks until the socket is restricted or the restriction failed.
    Outcome awaitOutcome();

  private:
    void run();

    const std::filesystem::path socket_;
    const std::optional<SocketIdentity> stale_;
    const std::function<void(const std::string&)> onFailure_;
    const Restrict restrict_;
    const Wait wait_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    Outcome outcome_ = Outcome::Waiting;
    std::thread worker_;
};

}  // namespace lanterra::office
