// Two real processes share one list: every completed write must survive and
// every read must see a whole hive.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "netsetra/include/netsetra.h"
#include "netsetra/tests/DevsetSandbox.h"

namespace lanterra::devset {
namespace {

constexpr int kProcesses = 2;
// Process 0 owns settings 0 to 7 and process 1 owns 8 to 15, so the two never write the same
// setting.
constexpr int kOwnSettings = 8;  // process p owns the settings p*8 ... p*8+7
constexpr int kRounds = 12;
// 2 × 8 gives 16 settings in the list.
constexpr int kSettings = kProcesses * kOwnSettings;

class SharedUse : public DevsetSandbox {
  protected:
    // HistSpeed carries index*1000+round+1, so index 3 in round 5 gives 3006 and round -1 gives
    // 3000; dividing by 1000 gives 3 for every round from -1 to 11.
    static DeviceSetting roundRecord(int index, int round) {
        DeviceSetting s = record("S" + std::to_string(index) + " r" + std::to_string(round),
                                 NETSETRA_LAN, 1000 + round, round % 2);
        s.HistSpeed = static_cast<uint32_t>(index * 1000 + round + 1);  // round -1 is the start
        return s;
    }
    static std::string roundName(int index, int round) {
        return "name " + std::to_string(index) + "/" + std::to_string(round);
    }

    // The body of one child process: 0 when every call gave what it must.
    static int hammer(int process) {
        for (int round = 0; round < kRounds; ++round) {
            for (int k = 0; k < kOwnSettings; ++k) {
                const int index = process * kOwnSettings + k;
                const DeviceSetting mine = roundRecord(index, round);
                if (PJSetDeviceSetting(index, &mine) != NETSETRA_OK) return 10;
                if (PJSetDeviceSettingName(index, roundName(index, round).c_str()) != NETSETRA_OK)
                    return 11;
                // Our own completed write reads back at once.
                DeviceSetting back;
                if (PJGetDeviceSetting(index, &back) != NETSETRA_OK) return 12;
                // A byte comparison of the whole record read back against the one just written.
                if (std::memcmp(&back, &mine, sizeof back) != 0) return 13;
                // The other process's settings are always whole records.
                const int other = (index + kOwnSettings) % kSettings;
                if (PJGetDeviceSetting(other, &back) != NETSETRA_OK) return 14;
                // A record from any round of that setting divides back to its index, whichever
                // round was last written.
                if (back.HistSpeed / 1000 != static_cast<uint32_t>(other)) return 15;
                if (PJGetDeviceCount() != kSettings) return 16;
                if (PJGetActiveDeviceCount() < 0) return 17;
                // Both processes set the filer number, so only its range is checked, not its
                // value.
                if (PJSetGlimmoraFilerSettingNumber(index) != NETSETRA_OK) return 18;
                int16_t filer = -1;
                if (PJGetGlimmoraFilerSettingNumber(&filer) != NETSETRA_OK || filer < 0 ||
                    filer >= kSettings)
                    return 19;
            }
        }
        return 0;
    }
};

TEST_F(SharedUse, TwoProcessesLoseNoCompletedWrite) {
    std::vector<DeviceSetting> start;
    for (int i = 0; i < kSettings; ++i) start.push_back(roundRecord(i, -1));
    // All 16 start records are stored before forking, so the count check in hammer holds from the
    // start.
    ASSERT_EQ(PJSetDeviceSettingAll(kSettings, start.data()), NETSETRA_OK);

    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        // The child leaves through _exit with hammer's code and skips atexit handlers, so it never
        // returns into the test framework.
        if (children[p] == 0) ::_exit(hammer(p));
    }
    for (int p = 0; p < kProcesses; ++p) {
        int status = 0;
        ASSERT_EQ(::waitpid(children[p], &status, 0), children[p]);
        ASSERT_TRUE(WIFEXITED(status)) << "process " << p;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "process " << p;
    }

    // The hive still parses, and it holds the last write of every setting.
    std::string error;
    // The hive must still parse as registry text after both processes finish.
    EXPECT_TRUE(reg::parseRegText(get(hiveFile()), "HKEY_CURRENT_USER", &error)) << error;
    EXPECT_EQ(PJGetDeviceCount(), kSettings);
    for (int i = 0; i < kSettings; ++i) {
        DeviceSetting back;
        ASSERT_EQ(PJGetDeviceSetting(i, &back), NETSETRA_OK);
        // The record from round 11 must have survived for every setting.
        const DeviceSetting last = roundRecord(i, kRounds - 1);
        EXPECT_EQ(std::memcmp(&back, &last, sizeof back), 0) << "setting " << i;
        char name[NETSETRA_NAME_SIZE];
        ASSERT_EQ(PJGetDeviceSettingName(i, name), NETSETRA_OK);
        EXPECT_EQ(std::string(name), roundName(i, kRounds - 1));
    }
    int16_t filer = -1;
    ASSERT_EQ(PJGetGlimmoraFilerSettingNumber(&filer), NETSETRA_OK);
    // The last filer write came from either process: index 7 from process 0 or index 15 from
    // process 1.
    EXPECT_TRUE(filer == kOwnSettings - 1 || filer == kSettings - 1) << filer;
}

}  // namespace
}  // namespace lanterra::devset
