/*
 * Runs one forked child per unit of work and reads each child's stdout pipe in the parent with
 * poll. The parent turns SIGINT and SIGTERM into a byte on a self-pipe, so its poll loop sees a
 * signal as readable data; it then sends SIGTERM to each live child and, after kStopGrace,
 * SIGKILL. Each child also gets a non-blocking news pipe, and the parent writes a byte to it when
 * ParentInput reports news; the child waits for that byte with waitForParentNews. readFrom splits
 * the output into lines and, at end of pipe, reaps the child and records its outcome. The loop
 * ends when no child pipe is left open.
 */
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
// killed (the kernel then closes it): a watch or a script must end soon
// after its time or Ctrl-C, even while a projector keeps it waiting.
constexpr auto kStopGrace = std::chrono::milliseconds(150);
// Bytes taken per readFrom call; longer output just takes more poll rounds.
constexpr size_t kReadChunk = 4096;

// Set by the child's stop handler under StopBy::Finishing; volatile sig_atomic_t so that the
// work's loop sees the handler's store.
volatile std::sig_atomic_t g_stopRequested = 0;
// Write end of the parent's self-pipe, global so that the signal handler can reach it; -1 outside
// runChildren.
int g_signalWrite = -1;
int g_newsRead = -1;  // in a child: the parent's news

void onStopInChild(int) {
    g_stopRequested = 1;
}

// Under StopBy::Exiting the child ends inside the handler with kExitInterrupted; _Exit runs no
// destructors and flushes no stdio buffers.
void onStopExitChild(int) {
    std::_Exit(kExitInterrupted);
}

// Only write(2) is called here, which is async-signal-safe; the pipe is non-blocking, so a full
// pipe drops the byte instead of blocking the handler, and one pending byte is enough to wake
// poll.
void onSignalInParent(int) {
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(g_signalWrite, &byte, 1);
}

// Parent-side state of one child; fd -1 means its output has ended and it was reaped, or it never
// started.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    int news = -1;  // the parent's end of the child's news pipe
    std::string partial;
    bool toldToStop = false;
};

// On a pipe or fork failure the slot keeps fd -1, so runChildren treats that child as already
// ended with a default outcome (finished false, exitStatus -1).
void startChild(size_t index, const ChildWork& work, std::vector<Child>& children, int signalRead,
                StopBy stopBy) {
    int out[2], news[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(news, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {out[0], out[1], news[0], news[1]}) ::close(fd);
        return;
    }
    if (pid == 0) {
        struct sigaction stop {};
        stop.sa_handler = stopBy == StopBy::Finishing ? onStopInChild : onStopExitChild;
        ::sigaction(SIGTERM, &stop, nullptr);
        ::sigaction(SIGINT, &stop, nullptr);
        ::close(signalRead);
        ::close(g_signalWrite);
        // Children are forked in turn, so this child inherits the parent's ends for every earlier
        // sibling; it closes them and keeps only its own pipes.
        for (const Child& c : children) {
            if (c.fd >= 0) ::close(c.fd);
            if (c.news >= 0) ::close(c.news);
        }
        ::close(out[0]);
        ::close(news[1]);
        // The child keeps its news read end, which is non-blocking, for waitForParentNews.
        g_newsRead = news[0];
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[1]);
        // stdout now goes into the pipe, so whatever the work prints reaches the parent.
        const int status = work(index);
        // _Exit does not flush stdio, so without this flush the last buffered lines would be lost.
        std::fflush(stdout);
        std::_Exit(status);
    }
    ::close(out[1]);
    ::close(news[0]);
    // The parent has closed its copy of the write end, so out[0] reaches end of file once the
    // child's copy closes.
    children[index].pid = pid;
    children[index].fd = out[0];
    children[index].news = news[1];
}

// The news pipe is non-blocking: if the child has not drained earlier bytes, the write fails and
// is ignored.
void tellNews(Child& c) {
    const char byte = 1;
    // A full pipe already holds news the child has not taken.
    if (c.news >= 0) [[maybe_unused]]
        auto n = ::write(c.news, &byte, 1);
}

// Each child is signalled at most once, and children whose output has ended (fd -1) are skipped
// because they are already reaped.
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
    // One read per call, made after poll reported the descriptor ready; 0 is end of file, and any
    // error other than EINTR is taken as the end too.
    const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n > 0) {
        c.partial.append(buffer, size_t(n));
        // Example: partial "a\nb" delivers line "a" and keeps "b" for the next read.
        for (size_t end; (end = c.partial.find('\n')) != std::string::npos;) {
            std::string line = c.partial.substr(0, end);
            c.partial.erase(0, end + 1);
            if (onLine) onLine(index, line);
            outcome.lines.push_back(std::move(line));
        }
        return true;
    }
    // At the end, a last line without a newline is still delivered.
    if (!c.partial.empty()) {
        if (onLine) onLine(index, c.partial);
        outcome.lines.push_back(c.partial);
    }
    ::close(c.fd);
    c.fd = -1;
    if (c.news >= 0) ::close(c.news);
    c.news = -1;
    int status = 0;
    // Reaps the child, retrying when a signal interrupts the wait.
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that was sent SIGTERM counts as not finished even if it exited normally; a child
    // ended by a signal gets exitStatus -1.
    outcome.finished = WIFEXITED(status) && !c.toldToStop;
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

}  // namespace

bool stopRequested() {
    return g_stopRequested != 0;
}

// Example: with ms 500 and no news, it polls for the time left and returns false once that reaches
// zero; a signal interrupts poll, so the loop re-checks stopRequested and returns false on a stop.
bool waitForParentNews(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!stopRequested()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        if (g_newsRead < 0) {
            // A stop interrupts the sleep.
            ::poll(nullptr, 0, int(left));
            continue;
        }
        pollfd p{g_newsRead, POLLIN, 0};
        if (::poll(&p, 1, int(left)) > 0 && (p.revents & POLLIN)) {
            char drain[64];
            // Drains every pending byte, so several notices count as one.
            while (::read(g_newsRead, drain, sizeof drain) > 0) {
            }
            return true;
        }
    }
    return false;
}

ChildrenResult runChildren(size_t count, const ChildWork& work, std::optional<int> limitMs,
                           const LineSink& onLine, StopBy stopBy, const ParentInput* input) {
    ChildrenResult result;
    result.outcomes.resize(count);
    int signalPipe[2];
    // Without the self-pipe no child starts: every outcome stays default and the ending stays
    // Done.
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
    // Opened after the forks: no child holds it, and no thread it may start
    // is copied into one.
    const int inputFd = input != nullptr && input->open ? input->open() : -1;

    const auto start = Clock::now();
    std::optional<Clock::time_point> deadline;
    if (limitMs) deadline = start + std::chrono::milliseconds(*limitMs);
    std::optional<Clock::time_point> killAt;
    for (;;) {
        // Rebuilt each round. The first two slots are the self-pipe and the input descriptor (poll
        // ignores a negative fd, so an inputFd of -1 does no harm), then one slot per child still
        // open; owner maps each slot to its child, with count for the two fixed slots.
        std::vector<pollfd> fds{{signalPipe[0], POLLIN, 0}, {inputFd, POLLIN, 0}};
        std::vector<size_t> owner{count, count};
        for (size_t i = 0; i < count; ++i) {
            if (children[i].fd < 0) continue;
            fds.push_back({children[i].fd, POLLIN, 0});
            owner.push_back(i);
        }
        // Only the fixed slots are left: every child has ended or never started.
        if (fds.size() == 2) break;
        const auto now = Clock::now();
        // The limit is acted on once; after that killAt, not deadline, drives the wait.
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
        // Waits until the next event, plus 1 ms because duration_cast truncates: 149.6 ms left
        // becomes 149, so poll waits 150.
        if (next)
            waitMs = int(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count() + 1));
        if (killAt && now >= *killAt) waitMs = -1;  // killed: their ends come
        // EINTR, as from the parent's own signal, just starts another round.
        if (::poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            char drain[16];
            while (::read(signalPipe[0], drain, sizeof drain) > 0) {
            }
            // A signal after a stop has begun, whether by time or by signal, changes neither the
            // ending nor the grace.
            if (!killAt) {
                result.ending = Ending::Interrupted;
                tellToStop(children);
                killAt = Clock::now() + kStopGrace;
            }
        }
        // POLLIN can only be set when inputFd >= 0, which needs a non-null input with open().
        if (fds[1].revents & POLLIN) {
            for (size_t i : input->ready())
                if (i < count) tellNews(children[i]);
        }
        // POLLHUP and POLLERR also go to readFrom, where the read reports the end and the child is
        // reaped.
        for (size_t k = 2; k < fds.size(); ++k) {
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
