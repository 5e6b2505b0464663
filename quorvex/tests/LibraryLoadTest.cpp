// libquorvex.so as a caller sees it: loaded by file name, its dialog library
// found beside it (or missing), its file version, and the example program.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "pjsim/Simulator.h"
#include "platform/testing/ThreadCount.h"
#include "quorvex/include/quorvex.h"

namespace {

namespace fs = std::filesystem;
// Every test loads the built libraries by absolute path from here, so dlopen never falls back to
// the loader's search path and a stale installed copy cannot be picked up.
const fs::path kLib = fs::path(LANTERRA_BINARY_DIR) / "lib";

// Looks up an exported C entry point and casts it to a function of type F, for example int(int);
// the result is null when the symbol is not exported, which is why callers assert it before
// calling.
template <typename F>
F* entry(void* handle, const char* name) {
    return reinterpret_cast<F*>(dlsym(handle, name));
}

// Each test gets its own dlopen of the library; RTLD_NOW makes unresolved dependencies fail here
// in SetUp, and RTLD_LOCAL keeps its symbols out of the global namespace so only dlsym on this
// handle can reach them.
class LoadedLibrary : public testing::Test {
  protected:
    void SetUp() override {
        handle_ = dlopen((kLib / "libquorvex.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    void TearDown() override {
        // Guarded because the watcher test closes the handle itself and sets it to null.
        if (handle_) dlclose(handle_);
    }
    void* handle_ = nullptr;
};

// The version is written into a caller buffer with no length given, and the result is 0 on
// success, -2 for a file with no readable version (missing, or another library) and -1 for a null
// argument.
TEST_F(LoadedLibrary, FileVersionIsReadFromTheFileItself) {
    auto version = entry<int(const char*, char*)>(handle_, "PJGetFileVersion");
    ASSERT_NE(version, nullptr);
    char out[256];
    EXPECT_EQ(version((kLib / "libquorvex.so").c_str(), out), 0);
    EXPECT_STREQ(out, QUORVEX_FILE_VERSION);
    // A drive path such as C:\x\lib\libquorvex.so, built from the real path by prefixing C: and
    // turning each slash into a backslash, must reach the same file.
    std::string drivePath = "C:" + (kLib / "libquorvex.so").string();
    for (char& c : drivePath)
        if (c == '/') c = '\\';
    EXPECT_EQ(version(drivePath.c_str(), out), 0);
    // liblinqwire.so exists beside it, so -2 covers an existing file without this version as well
    // as a missing one.
    EXPECT_EQ(version((kLib / "liblinqwire.so").c_str(), out), -2);
    EXPECT_EQ(version("/nonexistent", out), -2);
    EXPECT_EQ(version(nullptr, out), -1);
    EXPECT_EQ(version((kLib / "libquorvex.so").c_str(), nullptr), -1);
}

TEST_F(LoadedLibrary, DialogLibraryIsFoundBesideIt) {
    // exitProc is only used after the language call succeeded, so its lookup is not asserted
    // separately.
    auto language = entry<int(int)>(handle_, "PJSetDllLanguage");
    auto exitProc = entry<int()>(handle_, "PJExitProcDll");
    ASSERT_NE(language, nullptr);
    // 0 means the dialog library was found next to libquorvex.so; the MissingDialogLibrary test
    // shows the same call giving -21 when it is absent.
    EXPECT_EQ(language(0), 0);
    EXPECT_EQ(exitProc(), 0);
    EXPECT_EQ(language(1), 0);  // loaded again after the unload
}

TEST_F(LoadedLibrary, OnlyTheInterfaceIsExported) {
    EXPECT_NE(dlsym(handle_, "PJGetStatus"), nullptr);
    EXPECT_NE(dlsym(handle_, "Demo_USBPjCountSet"), nullptr);
    // A mangled C++ name from inside the library must not resolve, while the C interface names
    // above do.
    EXPECT_EQ(dlsym(handle_, "_ZN8lanterra2ui2uiEv"), nullptr);  // lanterra::ui::ui()
}

TEST_F(LoadedLibrary, FolderServicesAndAWatcherStoppedAtUnload) {
    auto notice = entry<int(int, const char*, int, int32_t*)>(handle_, "PJNoticeDirectoryChange");
    auto search = entry<int(const PJSearchFolderRequest*)>(handle_, "SearchFolderFiles");
    auto results = entry<int(PJSearchFolderRecord*)>(handle_, "GetSearchFolderFiles");
    ASSERT_TRUE(notice && search && results);
    // The process id in the folder name keeps parallel test processes from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / ("quorvex-watch-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // One byte, hence sizeLow of 1 in the record below.
    std::ofstream(dir / "slide.jpg") << "x";

    PJSearchFolderRequest request{};
    std::snprintf(request.folder, sizeof request.folder, "%s", dir.c_str());
    // One file in the folder gives 1; a null request gives -9.
    ASSERT_EQ(search(&request), 1);
    PJSearchFolderRecord record{};
    EXPECT_EQ(results(&record), 0);
    EXPECT_STREQ(record.name, "slide.jpg");
    EXPECT_EQ(record.sizeLow, 1u);
    EXPECT_EQ(search(nullptr), -9);

    // The library's watcher thread writes this counter while the test reads it, so every read goes
    // through atomic_ref.
    int32_t counter = 0;
    // Taken before the watcher starts, so the count after unload can be compared with it.
    const int threads = lanterra::sandbox::baselineThreadCount();
    EXPECT_EQ(notice(PJ_WATCH_QUERY, nullptr, 0, nullptr), PJ_WATCH_NOT_RUNNING);
    ASSERT_EQ(notice(PJ_WATCH_START, dir.c_str(), 0, &counter), 0);
    EXPECT_EQ(notice(PJ_WATCH_QUERY, nullptr, 0, nullptr), PJ_WATCH_RUNNING);
    std::ofstream(dir / "next.jpg") << "x";
    // Polls for at most 1000 × 5 ms = 5 s until the watcher reports next.jpg.
    for (int i = 0; i < 1000 && std::atomic_ref<int32_t>(counter).load() == 0; ++i) usleep(5000);
    EXPECT_GE(std::atomic_ref<int32_t>(counter).load(), 1);

    // Unloading with the watcher running stops its thread before the code goes.
    dlclose(handle_);
    handle_ = nullptr;
    // The watcher's thread must be gone once dlclose returns; otherwise it would run in unmapped
    // code.
    ASSERT_TRUE(lanterra::sandbox::threadsDropTo(threads));
    const int32_t atUnload = std::atomic_ref<int32_t>(counter).load();
    // A file created after unload must leave the counter where it was, showing nothing still
    // writes to this stack variable.
    std::ofstream(dir / "after.jpg") << "x";
    EXPECT_EQ(std::atomic_ref<int32_t>(counter).load(), atUnload);
    fs::remove_all(dir);
}

// In a fresh process, so that no earlier test has the dialog library loaded.
TEST(MissingDialogLibrary, GivesMinus21) {
    // The threadsafe style runs the child by re-executing the test binary, so no library loaded by
    // earlier tests is in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits 10 if the copy will not load, 1 if the language call did not give -21, 2 if
    // the error display call did not give -1 and 0 when both match.
    EXPECT_EXIT(
        {
            fs::path dir =
                fs::temp_directory_path() / ("quorvex-alone-" + std::to_string(getpid()));
            fs::create_directories(dir);
            // The link library under every name it has (libquorvex.so links
            // it by its versioned SONAME).
            fs::copy_file(kLib / "libquorvex.so", dir / "libquorvex.so",
                          fs::copy_options::overwrite_existing);
            for (const auto& file : fs::directory_iterator(kLib))
                if (file.path().filename().string().starts_with("liblinqwire.so"))
                    fs::copy_file(file.path(), dir / file.path().filename(),
                                  fs::copy_options::overwrite_existing);
            void* h = dlopen((dir / "libquorvex.so").c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!h) _exit(10);
            int language = entry<int(int)>(h, "PJSetDllLanguage")(0);
            int boxes = entry<int(int, int, const char*)>(h, "PJCommDevSetErrorMessageDisplay")(
                1, 0, nullptr);
            fs::remove_all(dir);
            _exit(language == -21 ? (boxes == -1 ? 0 : 2) : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ExampleProgram, SwitchesTheProjectorOnAndReadsItsStatus) {
    lanterra::pjsim::Simulator sim;
    // Power is forced off first, so the final check proves the program switched it on.
    sim.with([](auto& p) {
        p.state().power = false;
        return 0;
    });
    int port = sim.startTcp();
    ASSERT_GT(port, 0);
    std::string command =
        (fs::path(LANTERRA_BINARY_DIR) / "bin" / "power_on").string() + " " + std::to_string(port);
    // Only the program's first output line is read; pclose returning 0 means it exited with status
    // 0.
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, out), nullptr);
    EXPECT_EQ(pclose(out), 0);
    EXPECT_STREQ(line, "result 0 power 1 input 1 mutes 0 0 0\n");
    EXPECT_TRUE(sim.state().power);
}

}  // namespace
