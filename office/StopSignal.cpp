/*
 * Notes SIGINT and SIGTERM in a flag and a self-pipe while a StopOnSignals lives. The handler
 * stores the signal number and writes one byte to the nonblocking pipe, so a poll on
 * stopDescriptor wakes, and clearStopSignal empties both. The destructor restores the earlier
 * handlers and closes the pipe.
 */
#include "office/StopSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace lanterra::office {

namespace {

volatile sig_atomic_t gSignal = 0;
// A self-pipe: waits on a child or a timer wake up at once when it fills.
int gPipe[2] = {-1, -1};
struct sigaction gPrevious[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};

extern "C" void noteStop(int signal) {
    const int saved = errno;
    gSignal = signal;
    if (gPipe[1] >= 0) {
        const char byte = 1;
        // The pipe is nonblocking, so when it is full the byte is dropped instead of blocking in
        // the handler; the read end stays readable either way.
        [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    }
    errno = saved;
}

}  // namespace

StopOnSignals::StopOnSignals() {
    gSignal = 0;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &action, &gPrevious[i]);
}

StopOnSignals::~StopOnSignals() {
    for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    for (int& fd : gPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

int stopSignal() {
    return gSignal;
}

int stopDescriptor() {
    return gPipe[0];
}

void clearStopSignal() {
    gSignal = 0;
    char drain[64];
    if (gPipe[0] >= 0)
        while (::read(gPipe[0], drain, sizeof drain) > 0) {
        }
}

}  // namespace lanterra::office
