// The shared library as the converter meets it: opened by file name, the
// export bound by name, drawing into a context made by the process's own
// device context library, messages going to the headless log.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/tests/WmfWriter.h"

namespace {

namespace stdfs = std::filesystem;
using DrawFn = int (*)(const char*, int, int, uintptr_t);

// The environment is set before dlopen so the library's calls see the temporary root, the headless
// UI, language 1033 and a log file where message boxes are recorded.
TEST(MetaplotLibrary, ExportDrawsIntoTheCallersContextAndLogsFailures) {
    // Naming the directory after the process id keeps concurrent test processes apart.
    const stdfs::path dir =
        stdfs::temp_directory_path() / ("metaplot-export-" + std::to_string(getpid()));
    stdfs::create_directories(dir);
    ::setenv("LANTERRA_ROOT", dir.c_str(), 1);
    ::setenv("LANTERRA_UI", "headless", 1);
    ::setenv("LANTERRA_LANGID", "1033", 1);
    ::setenv("LANTERRA_UI_LOG", (dir / "ui.jsonl").c_str(), 1);

    // RTLD_NOW binds every symbol at load, so an unresolved dependency fails this assert instead
    // of a later call.
    void* lib = dlopen(LANTERRA_BINARY_DIR "/lib/libmetaplot.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto draw = reinterpret_cast<DrawFn>(dlsym(lib, "DrawWMFtoHDC"));
    ASSERT_NE(draw, nullptr);
    // This is the Itanium-mangled name of lanterra::ui::ui(); only the METAPLOT_API entry point is
    // meant to be visible.
    EXPECT_EQ(dlsym(lib, "_ZN8lanterra2ui2uiEv"), nullptr);  // internals stay hidden

    lanterra::gdi::testing::WmfWriter w;
    w.createBrush(lanterra::gdi::BS_SOLID, 0).selectObject(0).rectangle(0, 0, 50, 50);
    // Box 0,0 to 100,100 on a 100 by 100 target is a 1:1 mapping; the last argument matches the
    // one brush object.
    const auto bytes = w.placeable(0, 0, 100, 100, 1);
    const std::string good = (dir / "good.wmf").string();
    std::ofstream(good, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    const lanterra::gdi::HDC dc = lanterra::gdi::CreateBitmapDC(100, 100);
    EXPECT_EQ(draw(good.c_str(), 100, 100, dc), 0);
    // Logical 10,10 lies inside the black 50 by 50 rectangle, while 80,80 only got the white fill.
    EXPECT_EQ(lanterra::gdi::GetPixel(dc, 10, 10), 0u);
    EXPECT_EQ(lanterra::gdi::GetPixel(dc, 80, 80), lanterra::gdi::rgb(255, 255, 255));

    const std::string missing = (dir / "none.wmf").string();
    // A missing file and a null path both give 1, load failed.
    EXPECT_EQ(draw(missing.c_str(), 100, 100, dc), 1);
    EXPECT_EQ(draw(nullptr, 100, 100, dc), 1);
    std::stringstream log;
    log << std::ifstream(dir / "ui.jsonl").rdbuf();
    // The logged load message ends with a space and the path as passed.
    EXPECT_NE(log.str().find("WMF load fail. " + missing), std::string::npos) << log.str();

    lanterra::gdi::DeleteDC(dc);
    dlclose(lib);
    ::unsetenv("LANTERRA_UI_LOG");
    stdfs::remove_all(dir);
}

// From a desktop session the program used to show "WMF load fail." in a box
// and wait for a click.
TEST(MetaplotRender, ADesktopSessionGetsTheMessageOnStandardErrorAndNoWindow) {
    // This runs the metaplot-render program rather than the library, with LANTERRA_UI and
    // QT_QPA_PLATFORM removed and DISPLAY set, and expects exit status 1 with the message in its
    // output.
    const stdfs::path dir =
        stdfs::temp_directory_path() / ("metaplot-render-" + std::to_string(getpid()));
    stdfs::create_directories(dir);
    std::ofstream(dir / "bad.wmf") << "not a metafile";
    const std::string program = LANTERRA_BINARY_DIR "/bin/metaplot-render";
    // Paths are single-quoted for the shell, and 2>&1 merges standard error into the pipe. The
    // result is the exit status, or -1 when popen fails or the child did not exit normally.
    auto run = [&](const std::string& arguments, std::string& output) {
        const std::string line =
            "env -u LANTERRA_UI -u QT_QPA_PLATFORM DISPLAY=:97 "
            "LANTERRA_LANGID=1033 LANTERRA_ROOT='" +
            dir.string() + "' " + program + " " + arguments + " 2>&1";
        FILE* pipe = ::popen(line.c_str(), "r");
        if (!pipe) return -1;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        const int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string output;
    EXPECT_EQ(run("'" + (dir / "bad.wmf").string() + "' 64 48 '" + (dir / "out.png").string() + "'",
                  output),
              1);
    EXPECT_NE(output.find("WMF load fail."), std::string::npos) << output;
    output.clear();
    EXPECT_EQ(run("--help", output), 0);
    EXPECT_NE(output.find("usage: metaplot-render"), std::string::npos) << output;
    stdfs::remove_all(dir);
}

}  // namespace
