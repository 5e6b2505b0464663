/*
 * Tests per-process work folders created below a Windows-style folder. Each ProcessFolder::create
 * call makes a new, empty folder whose name starts with the given prefix and whose Windows path
 * ends in a backslash. Destroying the object removes the folder together with its files.
 * RemoveAbandonedProcessFolders deletes only the prefixed folders whose creating process has
 * ended, and returns how many it took. A helper forks a child that is killed before it can clean
 * up, which leaves such an abandoned folder behind.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "platform/fs/FileSystem.h"
#include "platform/fs/ProcessFolder.h"
#include "platform/fs/tests/SandboxFixture.h"

namespace lanterra::fs {
namespace {

namespace stdfs = std::filesystem;
using testing::SandboxTest;

class ProcessFolderTest : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        setFileSystem(nullptr);
        stdfs::create_directories(work());
    }
    stdfs::path work() const { return drive() / "work"; }
    static std::string windowsWork() { return "E:\\work\\"; }
    std::set<std::string> foldersInWork() const {
        std::set<std::string> names;
        for (const auto& entry : stdfs::directory_iterator(work()))
            if (entry.is_directory()) names.insert(entry.path().filename().string());
        return names;
    }
    static std::string nameOf(const ProcessFolder& folder) {
        std::string path = folder.path();
        path.pop_back();
        return path.substr(path.rfind('\\') + 1);
    }

    // A child process that makes its folder, puts a file in it, says its
    // name and then waits to be killed: a converter that never ends well.
    std::string folderOfAKilledProcess() {
        int names[2];
        EXPECT_EQ(::pipe(names), 0);
        const pid_t child = ::fork();
        // The child reports the folder name through the pipe and then blocks. SIGKILL therefore
        // ends it without running any destructor, and the folder stays behind.
        if (child == 0) {
            ::close(names[0]);
            auto folder = ProcessFolder::create(windowsWork(), "run-");
            // A failed create sends "-", so the parent still gets an answer it can check.
            const std::string name = folder ? nameOf(*folder) : std::string("-");
            put(work() / name / "~PVT0001.PIC", "half a conversion");
            (void)!::write(names[1], name.data(), name.size());
            ::close(names[1]);
            ::pause();
            ::_exit(0);
        }
        ::close(names[1]);
        char buffer[64] = {};
        // A single read of at most 63 bytes takes the whole name, which the child writes in one
        // call; the last byte of the buffer stays zero.
        const ssize_t got = ::read(names[0], buffer, sizeof buffer - 1);
        ::close(names[0]);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // A failed read yields an empty name, which the caller's prefix check then rejects.
        return std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0);
    }
};

TEST_F(ProcessFolderTest, EachProcessFolderIsNewAndGoesWithItsOwner) {
    auto one = ProcessFolder::create(windowsWork(), "run-");
    auto two =
        ProcessFolder::create("E:\\WORK", "run-");  // case and separator as the port takes them
    ASSERT_TRUE(one && two);
    EXPECT_NE(one->path(), two->path());
    // The first twelve characters are the folder given plus the prefix.
    EXPECT_EQ(one->path().substr(0, 12), "E:\\work\\run-");
    EXPECT_EQ(one->path().back(), '\\');
    const std::string oneName = nameOf(*one);
    EXPECT_TRUE(stdfs::is_empty(work() / oneName));  // for the caller's files alone
    put(work() / oneName / "~PVT0001.PIC", "image");
    // Releasing the object removes its folder even with a file inside, while the second folder
    // stays.
    one.reset();
    EXPECT_FALSE(stdfs::exists(work() / oneName));
    EXPECT_TRUE(stdfs::is_directory(work() / nameOf(*two)));

    EXPECT_EQ(ProcessFolder::create("Q:\\nowhere", "run-"), nullptr);  // no such drive
    // An existing drive with a missing folder also yields no object.
    EXPECT_EQ(ProcessFolder::create("E:\\missing\\", "run-"), nullptr);
}

TEST_F(ProcessFolderTest, CleanUpTakesOnlyTheFoldersOfEndedProcesses) {
    auto running = ProcessFolder::create(windowsWork(), "run-");
    ASSERT_TRUE(running);
    put(work() / nameOf(*running) / "~PVT0001.PIC", "in use");
    const std::string killed = folderOfAKilledProcess();
    ASSERT_EQ(killed.rfind("run-", 0), 0u) << killed;
    ASSERT_TRUE(stdfs::exists(work() / killed / "~PVT0001.PIC"));
    stdfs::create_directories(work() / "other");
    put(work() / "run-file", "not a folder");
    put(work() / "pictavo3.ini", "settings");

    // Only the killed child's folder counts. The running folder, the unprefixed folder, the
    // prefixed plain file and the settings file all stay.
    EXPECT_EQ(RemoveAbandonedProcessFolders(windowsWork(), "run-"), 1);
    EXPECT_EQ(foldersInWork(), (std::set<std::string>{nameOf(*running), "other"}));
    EXPECT_EQ(get(work() / nameOf(*running) / "~PVT0001.PIC"), "in use");
    EXPECT_TRUE(stdfs::exists(work() / "run-file"));
    EXPECT_TRUE(stdfs::exists(work() / "pictavo3.ini"));
    // A missing folder removes nothing.
    EXPECT_EQ(RemoveAbandonedProcessFolders("E:\\missing\\", "run-"), 0);
}

TEST_F(ProcessFolderTest, AForkedChildNeitherOwnsNorRemovesItsParentsFolder) {
    auto folder = ProcessFolder::create(windowsWork(), "run-");
    ASSERT_TRUE(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child records whether it believes it owns the folder and then releases its copy;
        // exit code 1 marks a wrong claim.
        const bool owned = folder->ownedByThisProcess();
        folder.reset();
        ::_exit(owned ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent still owns the folder after the child's release, and the folder survives it.
    EXPECT_TRUE(folder->ownedByThisProcess());
    EXPECT_TRUE(stdfs::is_directory(work() / nameOf(*folder)));
    EXPECT_EQ(RemoveAbandonedProcessFolders(windowsWork(), "run-"), 0);  // still locked here
}

}  // namespace
}  // namespace lanterra::fs
