// A headless soffice standing in for the user's Impress with the Vistrel
// extension: it accepts UNO connections on the pipe the extension would offer
// (runningOfficeConnection() of the sandbox in LANTERRA_ROOT, or any other
// connection string) and has a deck open. It runs in a process group of its
// own, with a profile in the sandbox, and is killed with its group when the
// stand-in goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace lanterra::office::testing {

class RunningOfficeStandIn {
  public:
    RunningOfficeStandIn() = default;
    ~RunningOfficeStandIn();
    RunningOfficeStandIn(const RunningOfficeStandIn&) = delete;
    RunningOfficeStandIn& operator=(const RunningOfficeStandIn&) = delete;

    // Why tests of a running office cannot run here ("" when they can).
    static std::string missingPrerequisite();

    // Starts soffice with `deck` open, accepting on `connection` (none when
    // empty), and waits until the deck can be reached through that
    // connection, at most `limit`. False, with the reason in error(), when it
    // does not come up.
    bool start(const std::filesystem::path& sandbox, const std::filesystem::path& deck,
               const std::string& connection,
               std::chrono::milliseconds limit = std::chrono::seconds(120));

    // Freezes and thaws the whole office, as a hung program would be. The
    // freeze returns once every thread of the office has stopped.
    void freeze();
    void thaw();
    // Asks the office's whole group to end, killing what is left after a
    // while, and reaps it.
    void stop();
    // Kills the whole group at once, as a crash would end it, and reaps it.
    void kill();

    bool running() const { return pid_ > 0; }
    // How the office ended, if it ended before it was asked to ("" while it
    // runs): what a test that lost it should print, with the office's log.
    std::string endedBeforeItsTime();
    const std::string& logFile() const { return log_; }
    const std::string& error() const { return error_; }

  private:
    void end(bool gracefully);

    pid_t pid_ = -1;
    std::string log_;
    std::string pipeSocket_;  // the acceptor's socket, which a kill leaves behind
    std::string error_;
};

// Whether every thread a link to the office started has ended, so that the
// process runs no more than `baseline` threads, waiting a while for them. A
// thread of a link that outlives it is a fault of the link; and a UNO thread
// still ending when a test program exits trips the leak checker, which stops
// every thread to look at it.
bool linkThreadsEnded(int baseline);

// Makes a deck with tools/sample-deck/make-deck.sh (flat ODF): false when the
// script fails.
bool makeSampleDeck(const std::filesystem::path& out, const std::string& options);

}  // namespace lanterra::office::testing
