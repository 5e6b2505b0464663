// A service without windows (switching projectors, rendering metafiles)
// through the libraries themselves: its error boxes become records and Qt is
// never mapped into the process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "metaplot/include/metaplot.h"
#include "pjsim/Simulator.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/tests/WmfWriter.h"
#include "quorvex/include/quorvex.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file into a string.
std::string readAll(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The lines of /proc/self/maps that name a Qt library.
std::string mappedQt() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    // Any mapping whose line contains libQt counts, whichever Qt library it is.
    while (std::getline(maps, line))
        if (line.find("libQt") != std::string::npos) found += line + "\n";
    return found;
}

TEST(QtFreeProcess, ErrorBoxAndMetafileWithoutWindowsNeverMapQt) {
    const fs::path dir = fs::temp_directory_path() / ("qt-free-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("LANTERRA_ROOT", dir.c_str(), 1);
    ::setenv("LANTERRA_UI", "headless", 1);
    ::setenv("LANTERRA_LANGID", "1033", 1);
    ::setenv("LANTERRA_UI_LOG", (dir / "ui.jsonl").c_str(), 1);

    lanterra::pjsim::Simulator sim;
    int port = sim.startTcp();
    ASSERT_GT(port, 0);
    lanterra::pjsim::FaultRule silence;  // every command unanswered
    sim.addFault(silence);
    // Turning the error display on makes the failing command produce a message box, which the
    // headless UI records in the log.
    ASSERT_EQ(PJCommDevSetErrorMessageDisplay(1, 0, nullptr), 0);
    // A short acknowledgement timeout and the recovery setting keep the failing call against the
    // silent simulator brief.
    PJCommDevSetAckTimeout(50);
    PJSetLanRecoveryParameter(1, 0);
    int number = PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", std::to_string(port).c_str(), 2000);
    ASSERT_GE(number, 0);
    EXPECT_LT(PJSetPower(number, 1), 0);
    PJCommDevClose(number);
    EXPECT_NE(readAll(dir / "ui.jsonl").find("\"kind\":\"messagebox\""), std::string::npos);

    lanterra::gdi::testing::WmfWriter wmf;
    // A solid brush of colour 0 fills the rectangle from 0,0 to 50,50, so pixel 10,10 lies inside
    // it and must read 0.
    wmf.createBrush(lanterra::gdi::BS_SOLID, 0).selectObject(0).rectangle(0, 0, 50, 50);
    const auto bytes = wmf.placeable(0, 0, 100, 100, 1);
    const fs::path file = dir / "slide.wmf";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const lanterra::gdi::HDC dc = lanterra::gdi::CreateBitmapDC(100, 100);
    EXPECT_EQ(DrawWMFtoHDC(file.c_str(), 100, 100, dc), 0);
    EXPECT_EQ(lanterra::gdi::GetPixel(dc, 10, 10), 0u);
    lanterra::gdi::DeleteDC(dc);

    // Checked only after both the error box and the metafile, so neither path may have pulled Qt
    // in.
    EXPECT_EQ(mappedQt(), "");
    // Unloads the dialog library before the sandbox folder is removed.
    PJExitProcDll();
    ::unsetenv("LANTERRA_UI_LOG");
    fs::remove_all(dir);
}

}  // namespace
