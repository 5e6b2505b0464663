// The process table as the office's process handling reads it: a stopped
// process of a group, whatever its command name holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "office/ProcessTable.h"
#include "platform/testing/Poll.h"

namespace lanterra::office {
namespace {

// A child in a group of its own whose name ends in ") " as a stat field
// would, so that only the last parenthesis ends the name.
class GroupChild {
  public:
    GroupChild() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_NAME, "x) S 1 1 (y");
            for (;;) ::pause();
        }
        ::setpgid(pid_, pid_);
    }
    ~GroupChild() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_;
};

std::optional<ProcessStat> statOf(pid_t pid) {
    return readProcessStat("/proc/" + std::to_string(pid) + "/stat");
}

TEST(ProcessTable, ReadsStateParentAndGroupPastAnyCommandName) {
    GroupChild child;
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(sandbox::pollUntil(std::chrono::seconds(5), [&] {
        const auto stat = statOf(child.pid());
        return stat && stat->group == child.pid();
    }));
    const auto running = statOf(child.pid());
    EXPECT_EQ(running->parent, ::getpid());
    EXPECT_NE(running->state, 'T');

    ::kill(child.pid(), SIGSTOP);
    EXPECT_TRUE(sandbox::pollUntil(std::chrono::seconds(5), [&] {
        const auto stat = statOf(child.pid());
        return stat && stat->state == 'T';
    }));

    const auto members = processesOfGroup(child.pid());
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].first.filename().string(), std::to_string(child.pid()));
    EXPECT_TRUE(processesOfGroup(::getpgrp()).size() >= 1u);
}

TEST(ProcessTable, AProcessThatIsGoneHasNoStat) {
    pid_t pid = 0;
    {
        GroupChild child;
        pid = child.pid();
    }
    EXPECT_FALSE(statOf(pid));
    EXPECT_TRUE(processesOfGroup(pid).empty());
    EXPECT_FALSE(readProcessStat("/proc/self/no-such-file"));
}

}  // namespace
}  // namespace lanterra::office
