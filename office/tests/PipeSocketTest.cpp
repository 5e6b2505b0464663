// The pipe's socket: one place for its path, and the restriction to its
// owner that runs beside Impress and withdraws a pipe it cannot restrict.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>

#include "office/PipeSocket.h"
#include "office/RunningOffice.h"
#include "office/RunningOfficePipe.h"

namespace lanterra::office {
namespace {

namespace stdfs = std::filesystem;
using Outcome = PipeSocketRestriction::Outcome;

// A socket file at path, open to everyone as an office's is under umask 0.
bool makeSocket(const stdfs::path& path) {
    std::error_code ec;
    stdfs::remove(path, ec);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const mode_t before = ::umask(0);
    const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(before);
    ::close(fd);
    return made;
}

mode_t permissions(const stdfs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

class PipeSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/lanterra-pipe-socket-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        stdfs::remove_all(folder_, ec);
    }
    stdfs::path folder_;
};

// Every way the socket comes (or does not): the restriction never holds up
// the caller (the socket is made only after it started), and what it cannot
// restrict it reports, for the pipe to be withdrawn.
TEST_F(PipeSocketTest, TheSocketIsRestrictedOrThePipeReportedForWithdrawal) {
    constexpr uid_t kNobody = 65534;
    const PipeSocketRestriction::Restrict refuse = [](const stdfs::path&, std::string* why) {
        *why = "refused";
        return false;
    };
    struct Case {
        const char* what;
        bool staleBefore;                               // an earlier office's socket is there
        std::function<bool(const stdfs::path&)> after;  // false: cannot be done here
        PipeSocketRestriction::Restrict restrict;
        Outcome outcome;
        const char* why;  // in the report
    };
    const Case cases[] = {
        {"a new socket", false, makeSocket, restrictToOwner, Outcome::Restricted, ""},
        {"a socket whose restriction fails", false, makeSocket, refuse, Outcome::Failed, "refused"},
        {"a socket of another user", false,
         [](const stdfs::path& p) {
             return ::geteuid() == 0 && makeSocket(p) && ::chown(p.c_str(), kNobody, -1) == 0;
         },
         restrictToOwner, Outcome::Failed, "another user"},
        {"no socket at all", false, [](const stdfs::path&) { return true; }, restrictToOwner,
         Outcome::Failed, "did not appear"},
        {"only the earlier office's socket", true, [](const stdfs::path&) { return true; },
         restrictToOwner, Outcome::Failed, "did not appear"},
        {"the earlier office's socket replaced", true, makeSocket, restrictToOwner,
         Outcome::Restricted, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const stdfs::path socket = folder_ / "OSL_PIPE_test";
        std::error_code ec;
        stdfs::remove(socket, ec);
        std::optional<SocketIdentity> stale;
        if (c.staleBefore) {
            ASSERT_TRUE(makeSocket(socket));
            stale = socketIdentity(socket);
            // A new file's change time differs from the old one's.
            ::usleep(20000);
        }
        std::string reported;
        std::atomic<int> reports{0};
        PipeSocketRestriction restriction(
            socket, stale,
            [&](const std::string& why) {
                reported = why;
                ++reports;
            },
            c.restrict, PipeSocketRestriction::Wait{20, std::chrono::milliseconds(10)});
        if (!c.after(socket)) continue;  // chown needs root
        EXPECT_EQ(restriction.awaitOutcome(), c.outcome);
        EXPECT_EQ(reports, c.outcome == Outcome::Failed ? 1 : 0);
        EXPECT_NE(reported.find(c.why), std::string::npos) << reported;
        if (c.outcome == Outcome::Restricted) {
            EXPECT_EQ(permissions(socket), 0600u);
        }
    }
}

TEST_F(PipeSocketTest, EndedWhileWaitingItReportsNothingAndDoesNotWait) {
    std::atomic<int> reports{0};
    const auto started = std::chrono::steady_clock::now();
    {
        PipeSocketRestriction restriction(folder_ / "never", std::nullopt,
                                          [&](const std::string&) { ++reports; });
    }
    EXPECT_EQ(reports, 0);
    // Far below the wait's two seconds, however loaded the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

// The office that offers the pipe and the converter that looks for it land
// on the same socket file.
TEST_F(PipeSocketTest, BothSidesFindTheSameSocket) {
    const std::string names[] = {runningOfficePipeName(),
                                 "lanterra-test-" + std::to_string(::getpid()),
                                 "lanterra-test-" + std::to_string(::getpid()) + "-b"};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const stdfs::path socket = pipeSocketPath(name);
        EXPECT_EQ(socket.filename(), "OSL_PIPE_" + std::to_string(::getuid()) + "_" + name);
        if (name == names[0] && stdfs::exists(stdfs::symlink_status(socket))) continue;  // in use
        ASSERT_TRUE(makeSocket(socket));
        PipeSocketRestriction offering(socket, std::nullopt, nullptr);
        EXPECT_EQ(offering.awaitOutcome(), Outcome::Restricted);
        std::string why;
        EXPECT_TRUE(runningOfficePipeTrusted(name, &why)) << why;
        EXPECT_EQ(permissions(socket), 0600u);
        std::error_code ec;
        stdfs::remove(socket, ec);
    }
}

}  // namespace
}  // namespace lanterra::office
