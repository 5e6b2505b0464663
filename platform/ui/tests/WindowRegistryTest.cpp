/*
 * Tests the window registry that lets a second process find a window by its title and bring it
 * forward. It covers cross-process use with both Ui implementations, an owner that died, two
 * owners of one title, a handler that unregisters itself, and sandbox roots. inChild and the forks
 * run the second side in a child process that ends with _exit.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ui/WindowRegistry.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace lanterra::ui {
namespace {

// Runs body in a child process and returns its exit code.
template <typename Body>
int inChild(Body body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Returns -1 when the child did not exit normally, as after a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SingleInstanceTest : public testing::UiSandbox, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        UiSandbox::SetUp();
        if (GetParam()) setEnv("QT_QPA_PLATFORM", "offscreen");
        ui_ = GetParam() ? makeQtUi() : makeHeadlessUi();
    }
    std::shared_ptr<Ui> ui_;
};

TEST_P(SingleInstanceTest, SecondProcessFindsTheFirstAndBringsItToFront) {
    const std::string title = "Export to Viewer";
    int activations = 0;
    // The handler quits the loop with 5, so runLoop returning 5 shows that the child's
    // bringToFront reached this process; the 10 s timer would quit with 99 instead.
    ui_->registerWindow(title, [&] {
        ++activations;
        ui_->quit(5);
    });
    ui_->startTimer(10'000, false, [&] { ui_->quit(99); });  // never hang

    // The second start: a process of its own that knows nothing but the title.
    pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        auto other = makeHeadlessUi();
        bool ok = other->findWindow(title) && !other->findWindow("Another title") &&
                  other->bringToFront(title);
        ::_exit(ok ? 0 : 1);
    }
    EXPECT_EQ(ui_->runLoop(), 5);
    EXPECT_EQ(activations, 1);
    int status = 0;
    ::waitpid(second, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ui_->unregisterWindow(title);
    EXPECT_FALSE(ui_->findWindow(title));
    EXPECT_FALSE(ui_->bringToFront(title));
}

INSTANTIATE_TEST_SUITE_P(Both, SingleInstanceTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Qt" : "Headless"; });

using WindowRegistryTest = testing::UiSandbox;

TEST_F(WindowRegistryTest, OwnerThatDiedCountsAsAbsentAndItsSocketIsRemoved) {
    const std::string title = "Pictavo 3.0";
    EXPECT_EQ(inChild([&] {
                  WindowRegistry windows;
                  if (!windows.registerWindow(title, [] {})) return 1;
                  ::_exit(0);  // gone without unregistering, as after a crash
              }),
              0);
    // The child's socket file outlives it. findWindow must then report the title absent and delete
    // the file, after which registering the title again works.
    std::string path = windowSocketPath(title);
    ASSERT_TRUE(std::filesystem::exists(path));
    WindowRegistry windows;
    EXPECT_FALSE(windows.findWindow(title));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(windows.registerWindow(title, [] {}));
    EXPECT_TRUE(windows.findWindow(title));
}

TEST_F(WindowRegistryTest, EarlierOwnerLeavingDoesNotRemoveTheLaterOne) {
    WindowRegistry first, second;
    ASSERT_TRUE(first.registerWindow("Same", [] {}));
    // Both registrations succeed; the second owner must survive the first one's unregisterWindow.
    ASSERT_TRUE(second.registerWindow("Same", [] {}));
    first.unregisterWindow("Same");
    EXPECT_TRUE(second.findWindow("Same"));
}

TEST_F(WindowRegistryTest, HandlerMayUnregisterItsOwnWindow) {
    WindowRegistry windows;
    int calls = 0;
    windows.registerWindow("Self", [&] {
        ++calls;
        windows.unregisterWindow("Self");
    });
    // bringToFront only sends the request; serve handles it here, running the handler, which
    // unregisters the window from inside its own call.
    ASSERT_TRUE(windows.bringToFront("Self"));
    EXPECT_TRUE(windows.serve());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(windows.findWindow("Self"));
}

TEST_F(WindowRegistryTest, RuntimeFolderIsPrivateToTheUser) {
    std::string folder = runtimeFolder();
    EXPECT_EQ(folder, root_.string() + "/run");
    struct stat info {};
    // lstat looks at the folder itself, not at a link target; only the permission bits are
    // compared.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(WindowRegistryTest, DeepSandboxRootStillWorksAndStaysApart) {
    // A 90-character folder name makes every path under the root long; switching LANTERRA_ROOT
    // back shows that a registration is seen only under its own root.
    std::string deep = root_.string() + "/" + std::string(90, 'd');
    setEnv("LANTERRA_ROOT", deep);
    WindowRegistry windows;
    ASSERT_TRUE(windows.registerWindow("Deep", [] {}));
    EXPECT_TRUE(windows.findWindow("Deep"));
    setEnv("LANTERRA_ROOT", root_.string());
    EXPECT_FALSE(windows.findWindow("Deep")) << "another sandbox does not see it";
}

}  // namespace
}  // namespace lanterra::ui
