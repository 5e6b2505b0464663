// Fuzzes the whole road of DrawWMFtoHDC: the bytes are written as a file and
// drawn into a small bitmap context. Any result is fine; a crash, a sanitizer
// report or a read outside the file is not.
//
// Seeds: with FUZZ_WMF_SEEDS=DIR set, the fixtures of the tests are written
// into DIR as a starting corpus before fuzzing begins.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "metaplot/WmfDraw.h"
#include "platform/gdi/tests/WmfWriter.h"
#include "platform/ui/Ui.h"

namespace {

using lanterra::gdi::testing::WmfWriter;

// Interface stub for runs without a screen: it reports headless, answers every message box with
// OK, starts no timer (id 0), runs no loop, finds no window, and takeAnswer hands back its first
// argument.
class QuietUi : public lanterra::ui::Ui {
  public:
    bool headless() const override { return true; }
    int messageBox(const lanterra::ui::MessageBox&) override { return lanterra::ui::IdOk; }
    void setWaitCursor(bool) override {}
    void pumpMessages() override {}
    TimerId startTimer(int, bool, std::function<void()>) override { return 0; }
    void stopTimer(TimerId) override {}
    int runLoop() override { return 0; }
    void quit(int) override {}
    void registerWindow(std::string_view, std::function<void()>) override {}
    void unregisterWindow(std::string_view) override {}
    bool findWindow(std::string_view) override { return false; }
    bool bringToFront(std::string_view) override { return false; }
    void record(const lanterra::ui::Event&) override {}
    std::string takeAnswer(std::string_view a, bool*) override { return std::string(a); }
};

// Builds two placeable metafiles with the test writer and stores them in dir. One exercises pens,
// brushes, a font, shapes, clipping, raster operations, text, a device-independent bitmap and a
// pattern brush; the other holds no records. The file names become the seed names.
void writeSeeds(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    // A 3×3 8-bit bitmap whose pixel values, x + y, run from 0 to 4, beside a list of five
    // colours.
    const auto dib = WmfWriter::dib(3, 3, 8, [](int x, int y) { return std::uint32_t(x + y); },
                                    false, {0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    WmfWriter shapes;
    shapes.createPen(2, 1, 0xFF)
        .createBrush(2, 0xFF00, 3)
        .createFont(-20, "Arial", 700, 450, 128)
        .selectObject(0)
        .selectObject(1)
        .selectObject(2)
        .setWindowOrg(0, 0)
        .setWindowExt(200, 200)
        .moveTo(1, 1)
        .lineTo(100, 50)
        .polygon({{0, 0}, {50, 0}, {0, 50}})
        .polyPolygon({{{0, 0}, {9, 0}, {9, 9}}, {{20, 20}, {30, 20}, {30, 30}}})
        .ellipse(10, 10, 60, 40)
        .roundRect(5, 5, 80, 80, 10, 10)
        .arcLike(0x081A, 0, 0, 50, 50, 50, 25, 25, 0)
        .setPixel(3, 3, 0xFF)
        .saveDC()
        .intersectClip(0, 0, 90, 90)
        .excludeClip(10, 10, 20, 20)
        .restoreDC(-1)
        .setRop2(7)
        .rectangle(0, 0, 30, 30)
        .textOut(10, 10, "Hi")
        .extTextOut(10, 40, 6, std::array<int, 4>{0, 0, 50, 50}.data(), "\x82\xA0x", {10, 0, 5})
        .stretchDib(0, 0, 40, 40, 3, 3, dib)
        .createDibPatternBrush(dib)
        .selectObject(3)
        .patBlt(3, 3, 1, 1, 0x00F00021)
        .escape(15, {1, 2})
        .deleteObject(0);
    const std::pair<const char*, std::vector<std::uint8_t>> seeds[] = {
        {"shapes.wmf", shapes.placeable(0, 0, 200, 200, 4)},
        {"empty.wmf", WmfWriter().placeable(-10, -10, 10, 10, 0)},
    };
    // Each seed is written in binary mode, and the temporary stream closes at the end of the
    // statement.
    for (const auto& [name, bytes] : seeds)
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Built once per process and carrying the process id, so parallel fuzzing processes that share the
// temporary folder never overwrite each other's input.
std::string& inputPath() {
    static std::string path =
        std::filesystem::temp_directory_path() / ("fuzz-wmf-" + std::to_string(getpid()) + ".wmf");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Installs the quiet interface before any drawing, so message boxes and timers requested
    // during drawing get the stub answers. Seeds are written only when FUZZ_WMF_SEEDS is set.
    lanterra::ui::setUi(std::make_shared<QuietUi>());
    if (const char* dir = std::getenv("FUZZ_WMF_SEEDS")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        // The inner scope closes the stream and flushes the bytes before drawWmfToHdc opens the
        // file by name. trunc drops any tail left by a longer earlier input.
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // A fresh 64×48 context for each input, the same size as the one passed to the drawing. It is
    // deleted afterwards, so no drawing state carries over between inputs.
    const auto dc = lanterra::gdi::CreateBitmapDC(64, 48);
    lanterra::metaplot::drawWmfToHdc(inputPath().c_str(), 64, 48, dc);
    lanterra::gdi::DeleteDC(dc);
    return 0;
}
