/*
 * Runs a headless soffice as a child in its own process group, with the deck open and optionally
 * accepting UNO on a connection, and waits until the deck can be bound through it. freeze, thaw,
 * stop and kill act on the whole group by signalling -pid_. end also removes the pipe socket that
 * a kill leaves behind. missingPrerequisite, linkThreadsEnded and makeSampleDeck let tests skip,
 * check for leftover link threads, and build input decks.
 */
#include "office/testing/RunningOfficeStandIn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "office/LibreOfficeBackend.h"
#include "office/ProcessTable.h"
#include "office/RunningOffice.h"
#include "platform/testing/Poll.h"
#include "platform/testing/ThreadCount.h"

namespace lanterra::office::testing {

namespace stdfs = std::filesystem;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(200);

// Whether every thread of every process in the group is stopped.
bool groupStopped(pid_t group) {
    // A thread counts as stopped when it is stopped, stopped under tracing ('t'), a zombie or
    // dead; a thread whose stat cannot be read is passed over.
    for (const auto& [folder, process] : processesOfGroup(group)) {
        std::error_code gone;  // a process may end while it is looked at
        for (stdfs::directory_iterator thread(folder / "task", gone), end; !gone && thread != end;
             thread.increment(gone)) {
            const auto stat = readProcessStat(thread->path() / "stat");
            if (stat && stat->state != 'T' && stat->state != 't' && stat->state != 'Z' &&
                stat->state != 'X')
                return false;
        }
    }
    return true;
}

}  // namespace

RunningOfficeStandIn::~RunningOfficeStandIn() {
    stop();
}

std::string RunningOfficeStandIn::missingPrerequisite() {
    if (!sofficeAvailable()) return "LibreOffice (soffice) is not installed";
    std::string error;
    // Asking a connection nobody offers tells whether the UNO module loads.
    connectOffice("pipe,name=lanterra-nobody-listens;urp;StarOffice.ComponentContext",
                  RunningOfficeLimits{}, &error);
    // Only an error that names the module means the UNO client is missing; a refused connection is
    // the expected outcome.
    if (error.find(kRunningOfficeModule) != std::string::npos) return error;
    return {};
}

bool RunningOfficeStandIn::start(const stdfs::path& sandbox, const stdfs::path& deck,
                                 const std::string& connection, std::chrono::milliseconds limit) {
    stop();
    error_.clear();
    const stdfs::path profile = sandbox / "standin-profile";
    std::vector<std::string> args = {sofficeProgram(), "-env:UserInstallation=" + fileUrl(profile),
                                     "--headless",     "--invisible",
                                     "--nologo",       "--norestore",
                                     "--nodefault"};
    if (!connection.empty()) args.push_back("--accept=" + connection);
    args.push_back(deck.string());
    log_ = (sandbox / "standin-soffice.log").string();
    const std::string& log = log_;

    // argv is built before fork, so the child only calls setpgid, open, dup2 and execvp.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        error_ = "fork failed";
        return false;
    }
    // Both child and parent set the group, so it exists whichever runs first, and a signal to
    // -pid_ reaches soffice and what it starts.
    if (pid == 0) {
        ::setpgid(0, 0);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    pid_ = pid;
    constexpr std::string_view kPipe = "pipe,name=";
    // For a pipe connection the socket path is where OSL puts it: pipe,name=p;urp gives
    // /tmp/OSL_PIPE_<uid>_p, which end removes.
    if (connection.rfind(kPipe, 0) == 0) {
        const auto name = connection.substr(kPipe.size(), connection.find(';') - kPipe.size());
        pipeSocket_ = "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + name;
    }
    if (connection.empty()) return true;

    // Up once the deck can be bound through the connection; the acceptor
    // answers a little before the deck has loaded.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    RunningOfficeLimits quick;
    // Short connect and query limits, so one hanging attempt cannot use up most of the limit.
    quick.connect = quick.query = std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A child that has exited is reaped here, and start fails at once instead of polling until
        // the deadline.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "soffice ended before it was ready (see " + log + ")";
            return false;
        }
        if (auto link = connectOffice(connection, quick, &error_)) {
            RunningDocument document;
            if (link->bindActivePresentation(document) == Status::Ok) return true;
            // The acceptor may answer before the deck has loaded; the reason is kept for the
            // timeout message.
            error_ = link->lastError();
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    error_ = "soffice was not ready in time: " + error_;
    // kill, not stop: an office that never came up gets no grace period.
    kill();
    return false;
}

std::string RunningOfficeStandIn::endedBeforeItsTime() {
    // Reaps without blocking: while soffice still runs this returns empty and pid_ is kept.
    if (pid_ <= 0) return {};
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return {};
    pid_ = -1;
    if (WIFSIGNALED(status))
        return "soffice was ended by signal " + std::to_string(WTERMSIG(status));
    return "soffice exited with code " + std::to_string(WEXITSTATUS(status));
}

void RunningOfficeStandIn::freeze() {
    // Sends SIGSTOP to the whole group, then waits up to five seconds for every thread to show as
    // stopped.
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGSTOP);
    // The stop reaches the office's other threads only once the thread that
    // takes the signal has run: on a busy machine a thread of the office's
    // UNO pool was seen to answer a call made meanwhile.
    sandbox::pollUntil(std::chrono::seconds(5), [this] { return groupStopped(pid_); });
}

void RunningOfficeStandIn::thaw() {
    if (pid_ > 0) ::kill(-pid_, SIGCONT);
}

void RunningOfficeStandIn::stop() {
    end(true);
}

void RunningOfficeStandIn::kill() {
    end(false);
}

void RunningOfficeStandIn::end(bool gracefully) {
    constexpr auto kGrace = std::chrono::seconds(10);
    // The group is continued first so that a frozen office can act on SIGTERM during the grace
    // period.
    if (pid_ > 0) {
        ::kill(-pid_, SIGCONT);
        int status = 0;
        bool reaped = false;
        if (gracefully) {
            ::kill(-pid_, SIGTERM);
            const auto deadline = std::chrono::steady_clock::now() + kGrace;
            // Polls every 50 ms for up to ten seconds; reaped records whether waitpid already took
            // the child, so it is not waited for twice.
            while (!(reaped = ::waitpid(pid_, &status, WNOHANG) == pid_) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        // The group too: soffice.bin outlives the launcher that started it.
        ::kill(-pid_, SIGKILL);
        // A blocking wait after SIGKILL, so the child does not stay behind as a zombie.
        if (!reaped) ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (!pipeSocket_.empty()) {
        std::error_code ec;
        stdfs::remove(pipeSocket_, ec);
        pipeSocket_.clear();
    }
}

bool linkThreadsEnded(int baseline) {
    constexpr auto kLimit = std::chrono::seconds(10);
    return sandbox::threadsDropTo(baseline, kLimit);
}

bool makeSampleDeck(const stdfs::path& out, const std::string& options) {
    const std::string tool = std::string(LANTERRA_SOURCE_DIR) + "/tools/sample-deck/make-deck.sh";
    // The output path is single-quoted, options go in as they are so that several can be passed,
    // output is discarded, and only the exit code counts.
    const std::string command = tool + " " + options + " '" + out.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace lanterra::office::testing
