#include "office/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "office/ProcessTable.h"
#include "office/StopSignal.h"
#include "platform/fs/Fd.h"

extern char** environ;

namespace lanterra::office {

namespace {

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

// True while a process of the group is alive (zombies waiting for their
// reaper do not count).
bool groupAlive(pid_t group) {
    if (::kill(-group, 0) != 0 && errno == ESRCH) return false;
    for (const auto& [folder, stat] : processesOfGroup(group))
        if (stat.state != 'Z') return true;
    return false;
}

// The group may hold children that outlived the program we started
// (soffice's own helpers); they go with it. SIGKILL takes effect a moment
// later, so wait (briefly) until they are really gone.
void killGroup(pid_t group) {
    if (::kill(-group, SIGKILL) != 0) return;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (groupAlive(group) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Readable once the process has exited, so that the wait ends at its exit
// rather than at the next look; none (-1) where the kernel has no pidfd.
fs::Fd exitDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return fs::Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return fs::Fd();
#endif
}

}  // namespace

ChildOutcome runWithTimeLimit(const std::vector<std::string>& argv,
                              std::chrono::milliseconds limit) {
    ChildOutcome outcome;
    if (argv.empty() || argv[0].empty()) {
        outcome.code = EINVAL;
        outcome.error = "no program given";
        return outcome;
    }
    if (stopSignal() != 0) {
        outcome.kind = ChildOutcome::Interrupted;
        outcome.code = stopSignal();
        outcome.error = argv[0] + " was not started: the run was interrupted";
        return outcome;
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    SpawnSetup setup;
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null",
                                         fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // A group of its own, so that one kill reaches everything it starts; and
    // default signal handling, whatever the caller has set up.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    posix_spawnattr_setflags(
        &setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const bool searchPath = argv[0].find('/') == std::string::npos;
    int rc = searchPath
                 ? posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ)
                 : posix_spawn(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
    if (rc != 0) {
        outcome.code = rc;
        outcome.error = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return outcome;
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    const fs::Fd exited = exitDescriptor(pid);
    // Without a descriptor to wait on, how long until the next look.
    auto pause = std::chrono::milliseconds(5);
    int status = 0;
    for (;;) {
        // Seen exited but not reaped: until it is reaped its id cannot be
        // reused, so the group kill below cannot reach a stranger.
        siginfo_t info{};
        int w = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (w == 0 && info.si_pid == pid) break;
        if (w < 0 && errno != EINTR) {
            killGroup(pid);
            outcome.code = errno;
            outcome.error = std::string("waiting for the program failed: ") + std::strerror(errno);
            return outcome;
        }
        if (stopSignal() != 0) {
            killGroup(pid);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            outcome.kind = ChildOutcome::Interrupted;
            outcome.code = stopSignal();
            outcome.error = argv[0] + " was ended: the run was interrupted";
            return outcome;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            killGroup(pid);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            outcome.kind = ChildOutcome::TimedOut;
            outcome.error =
                argv[0] + " did not finish within " + std::to_string(limit.count()) + " ms";
            return outcome;
        }
        // The exit and a stop each wake the wait at once.
        pollfd wake[2] = {{stopDescriptor(), POLLIN, 0}, {exited.get(), POLLIN, 0}};
        auto wait = pause;
        if (exited.ok()) {
            wait = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                std::chrono::steady_clock::now());
            wait = std::clamp(wait, std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
        }
        ::poll(wake, 2, static_cast<int>(wait.count()));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    killGroup(pid);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        outcome.kind = ChildOutcome::Exited;
        outcome.code = WEXITSTATUS(status);
        if (outcome.code != 0)
            outcome.error = argv[0] + " exited with status " + std::to_string(outcome.code);
    } else {
        outcome.kind = ChildOutcome::Signalled;
        outcome.code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        outcome.error = argv[0] + " was ended by signal " + std::to_string(outcome.code);
    }
    return outcome;
}

}  // namespace lanterra::office
