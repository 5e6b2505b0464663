#include "pjctl/Children.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "pjctl/ExitCodes.h"

namespace lanterra::pjctl::tool {

namespace {

using Clock = std::chrono::steady_clock;

// A child told to stop gets this long to close its connection before it is
// killed.
constexpr auto kStopGrace = std::chrono::milliseconds(3000);
constexpr size_t kReadChunk = 4096;

volatile std::sig_atomic_t g_stopRequested = 0;
int g_signalWrite = -1;

void onStopInChild(int) {
    g_stopRequested = 1;
}

void onStopExitChild(int) {
    std::_Exit(kExitInterrupted);
}

void onSignalInParent(int) {
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(g_signalWrite, &byte, 1);
}

struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::string partial;
    bool toldToStop = false;
};

void startChild(size_t index, const ChildWork& work, std::vector<Child>& children, int signalRead,
                StopBy stopBy) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    if (pid == 0) {
        struct sigaction stop {};
        stop.sa_handler = stopBy == StopBy::Finishing ? onStopInChild : onStopExitChild;
        ::sigaction(SIGTERM, &stop, nullptr);
        ::sigaction(SIGINT, &stop, nullptr);
        ::close(signalRead);
        ::close(g_signalWrite);
        for (const Child& c : children)
            if (c.fd >= 0) ::close(c.fd);
        ::close(out[0]);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[1]);
        const int status = work(index);
        std::fflush(stdout);
        std::_Exit(status);
    }
    ::close(out[1]);
    children[index].pid = pid;
    children[index].fd = out[0];
}

void tellToStop(std::vector<Child>& children) {
    for (Child& c : children) {
        if (c.fd >= 0 && !c.toldToStop) {
            ::kill(c.pid, SIGTERM);
            c.toldToStop = true;
        }
    }
}

// Reads what a child wrote; false at its end.
bool readFrom(size_t index, Child& c, ChildOutcome& outcome, const LineSink& onLine) {
    char buffer[kReadChunk];
    const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n > 0) {
        c.partial.append(buffer, size_t(n));
        for (size_t end; (end = c.partial.find('\n')) != std::string::npos;) {
            std::string line = c.partial.substr(0, end);
            c.partial.erase(0, end + 1);
            if (onLine) onLine(index, line);
            outcome.lines.push_back(std::move(line));
        }
        return true;
    }
    if (!c.partial.empty()) {
        if (onLine) onLine(index, c.partial);
        outcome.lines.push_back(c.partial);
    }
    ::close(c.fd);
    c.fd = -1;
    int status = 0;
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.finished = WIFEXITED(status) && !c.toldToStop;
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

}  // namespace

bool stopRequested() {
    return g_stopRequested != 0;
}

ChildrenResult runChildren(size_t count, const ChildWork& work, std::optional<int> limitMs,
                           const LineSink& onLine, StopBy stopBy) {
    ChildrenResult result;
    result.outcomes.resize(count);
    int signalPipe[2];
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return result;
    g_signalWrite = signalPipe[1];
    struct sigaction onSignal {
    }, oldInt{}, oldTerm{};
    onSignal.sa_handler = onSignalInParent;
    ::sigaction(SIGINT, &onSignal, &oldInt);
    ::sigaction(SIGTERM, &onSignal, &oldTerm);

    std::fflush(nullptr);  // nothing buffered is written twice
    std::vector<Child> children(count);
    for (size_t i = 0; i < count; ++i) startChild(i, work, children, signalPipe[0], stopBy);

    const auto start = Clock::now();
    std::optional<Clock::time_point> deadline;
    if (limitMs) deadline = start + std::chrono::milliseconds(*limitMs);
    std::optional<Clock::time_point> killAt;
    for (;;) {
        std::vector<pollfd> fds{{signalPipe[0], POLLIN, 0}};
        std::vector<size_t> owner{count};
        for (size_t i = 0; i < count; ++i) {
            if (children[i].fd < 0) continue;
            fds.push_back({children[i].fd, POLLIN, 0});
            owner.push_back(i);
        }
        if (fds.size() == 1) break;
        const auto now = Clock::now();
        if (deadline && now >= *deadline && !killAt) {
            result.ending = Ending::TimedOut;
            tellToStop(children);
            killAt = now + kStopGrace;
        }
        if (killAt && now >= *killAt) {
            for (Child& c : children)
                if (c.fd >= 0) ::kill(c.pid, SIGKILL);
        }
        std::optional<Clock::time_point> next = killAt ? killAt : deadline;
        int waitMs = -1;
        if (next)
            waitMs = int(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count() + 1));
        if (killAt && now >= *killAt) waitMs = -1;  // killed: their ends come
        if (::poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            char drain[16];
            while (::read(signalPipe[0], drain, sizeof drain) > 0) {
            }
            if (!killAt) {
                result.ending = Ending::Interrupted;
                tellToStop(children);
                killAt = Clock::now() + kStopGrace;
            }
        }
        for (size_t k = 1; k < fds.size(); ++k) {
            if (fds[k].revents & (POLLIN | POLLHUP | POLLERR))
                readFrom(owner[k], children[owner[k]], result.outcomes[owner[k]], onLine);
        }
    }
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    g_signalWrite = -1;
    return result;
}

}  // namespace lanterra::pjctl::tool
