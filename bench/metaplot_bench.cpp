// Metaplot at 1024 x 768 on our fixtures and on generated heavy metafiles,
// against libwmf's in-process gd renderer on the same files in the same run.
// After the runs the ratio of the medians (Metaplot / libwmf) is printed per
// file; the target is at most 0.5.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "metaplot/WmfDraw.h"
#include "platform/gdi/tests/WmfWriter.h"
#include "platform/ui/Ui.h"

#ifdef METAPLOT_BENCH_LIBWMF
#include <libwmf/api.h>
#include <libwmf/gd.h>
#endif

namespace {

namespace stdfs = std::filesystem;
using lanterra::gdi::testing::WmfWriter;

// Both renderers draw into this one size: it sizes the bitmap DC for Metaplot and the gd image for
// libwmf, so their times compare like for like.
constexpr int kWidth = 1024, kHeight = 768;

// Builds a mixed metafile: a pen, a brush and a bold font selected in creation order, then a line,
// a polygon, an ellipse, text on a transparent background (setBkMode(1)) and a stretched bitmap,
// and finally a second brush in slot 3 that patBlt paints with.
std::vector<std::uint8_t> slide() {
    // Each pixel packs red = x*4 and green = y*4 with blue fixed at 0x80. Since x and y stay below
    // 64, each channel fits in a byte; for example, x=10, y=5 gives 0x281480.
    const auto dib = WmfWriter::dib(64, 64, 24, [](int x, int y) {
        return std::uint32_t((x * 4) << 16 | (y * 4) << 8 | 0x80);
    });
    WmfWriter w;
    w.createPen(0, 8, 0xFF0000)
        .createBrush(0, 0x00FFFF)
        .createFont(-100, "Arial", 700)
        .selectObject(0)
        .selectObject(1)
        .selectObject(2)
        .moveTo(0, 40)
        .lineTo(4000, 40)
        .polygon({{200, 300}, {1600, 300}, {1600, 1800}, {200, 1800}})
        .ellipse(1800, 300, 2600, 1100)
        .setBkMode(1)
        .textOut(2000, 1400, "Quarterly results")
        .stretchDib(2800, 1800, 1000, 1000, 64, 64, dib)
        .createBrush(0, 0)
        .selectObject(3)
        .patBlt(100, 2000, 1, 900, 0x00F00021);
    // The last argument of placeable matches the number of objects each generator creates: 4 here,
    // then 2, 1 and 0 in the others.
    return w.placeable(0, 0, 4000, 3000, 4);
}

// Each pass creates a brush in slot 1, draws one quadrilateral with it and then deletes it, so the
// same slot is reused on every pass.
std::vector<std::uint8_t> polygons(int count) {
    WmfWriter w;
    w.createPen(0, 1, 0x000000).selectObject(0);
    for (int i = 0; i < count; ++i) {
        // The position steps by 37 and 53 and wraps. For example, i=100 gives x = 3700 % 3800 =
        // 3700 and y = 5300 % 2800 = 2500.
        const int x = (i * 37) % 3800, y = (i * 53) % 2800;
        // The product wraps in 32-bit unsigned arithmetic, and only the low 24 bits are kept. For
        // example, i=1 gives 0x9E3779B1, which masks to 0x3779B1.
        w.createBrush(0, std::uint32_t(i * 2654435761u) & 0xFFFFFF).selectObject(1);
        w.polygon({{x, y}, {x + 200, y + 20}, {x + 150, y + 180}, {x + 10, y + 120}});
        w.deleteObject(1);
    }
    return w.placeable(0, 0, 4000, 3000, 2);
}

// The font is created and selected once, and then count copies of the same string are drawn at
// positions that wrap.
std::vector<std::uint8_t> textRuns(int count) {
    WmfWriter w;
    w.createFont(-60, "Times New Roman").selectObject(0).setBkMode(1);
    for (int i = 0; i < count; ++i)
        w.textOut((i * 97) % 3500, (i * 61) % 2900, "The quick brown fox");
    return w.placeable(0, 0, 4000, 3000, 1);
}

std::vector<std::uint8_t> bitmaps(int count) {
    // Shifting x left by 17 puts x*2 in the red byte, and shifting y left by 9 puts y*2 in green;
    // both fit because the side is 128. For example, x=3, y=5 gives red 6, green 10 and blue 6.
    const auto dib = WmfWriter::dib(128, 128, 24, [](int x, int y) {
        return std::uint32_t(x << 17 | y << 9 | ((x ^ y) & 0xFF));
    });
    WmfWriter w;
    for (int i = 0; i < count; ++i)
        w.stretchDib((i * 131) % 3600, (i * 71) % 2600, 400, 400, 128, 128, dib);
    return w.placeable(0, 0, 4000, 3000, 0);
}

struct Fixture {
    std::string name;
    std::string path;
};

// A function-local static shared by writeFixtures, benchmark registration and the ratio printout.
// writeFixtures must fill it before main registers anything.
std::vector<Fixture>& fixtures() {
    static std::vector<Fixture> list;
    return list;
}

void writeFixtures(const stdfs::path& dir) {
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {"slide", slide()},
        {"polygons5000", polygons(5000)},
        {"text2000", textRuns(2000)},
        {"dibs200", bitmaps(200)},
    };
    for (const auto& [name, bytes] : files) {
        const stdfs::path path = dir / (std::string(name) + ".wmf");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // any benchmark reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        fixtures().push_back({name, path.string()});
    }
}

void metaplot(benchmark::State& state, const std::string& path) {
    // The DC is made once, outside the loop, so the timing covers only drawWmfToHdc, which opens
    // and parses the file on every iteration.
    const auto dc = lanterra::gdi::CreateBitmapDC(kWidth, kHeight);
    for (auto _ : state) {
        const int result = lanterra::metaplot::drawWmfToHdc(path.c_str(), kWidth, kHeight, dc);
        if (result != 0) state.SkipWithError("DrawWMFtoHDC failed");
    }
    lanterra::gdi::DeleteDC(dc);
}

#ifdef METAPLOT_BENCH_LIBWMF
// Each iteration creates the API, opens the file, scans it for its bounding box and plays it into
// a gd image, so file parsing is timed here just as it is for Metaplot.
void libwmf(benchmark::State& state, const std::string& path) {
    // These are static, non-const char arrays because options.fontdirs takes char**.
    static char fontDir[] = "/usr/share/fonts/truetype/liberation2";
    static char* fontDirs[] = {fontDir, nullptr};
    for (auto _ : state) {
        wmfAPI_Options options{};
        options.function = wmf_gd_function;
        options.fontdirs = fontDirs;
        wmfAPI* api = nullptr;
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_FONTDIRS;
        if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
            state.SkipWithError("wmf_api_create failed");
            break;
        }
        wmfD_Rect bbox;
        bool ok =
            wmf_file_open(api, path.c_str()) == wmf_E_None && wmf_scan(api, 0, &bbox) == wmf_E_None;
        if (ok) {
            wmf_gd_t* gd = WMF_GD_GetData(api);
            gd->type = wmf_gd_image;
            gd->width = kWidth;
            gd->height = kHeight;
            gd->bbox = bbox;
            ok = wmf_play(api, 0, &bbox) == wmf_E_None;
            // DoNotOptimize keeps the rendered image observable, so the play cannot be discarded.
            benchmark::DoNotOptimize(gd->gd_image);
        }
        // The API is destroyed before the failure check, so a failed run still releases it.
        wmf_api_destroy(api);  // frees the gd image too
        if (!ok) {
            state.SkipWithError("libwmf could not play the file");
            break;
        }
    }
}
#endif

// Collects the medians to print the ratios after the normal report.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Only median aggregates are stored, keyed by the registered name (for example
    // "metaplot/slide"), before the console output is printed as usual.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

// A null UI so that benchmark runs never wait on a box.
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

}  // namespace

int main(int argc, char** argv) {
    // Installed before any drawing, so any message box returns IdOk at once.
    lanterra::ui::setUi(std::make_shared<QuietUi>());
    // The process id keeps concurrent runs from sharing a directory.
    const stdfs::path dir =
        stdfs::temp_directory_path() / ("metaplot-bench-" + std::to_string(getpid()));
    stdfs::create_directories(dir);
    writeFixtures(dir);
    for (const Fixture& f : fixtures()) {
        // Five repetitions give the median that RatioReporter picks up, and f.path is bound as the
        // benchmark's extra argument.
        benchmark::RegisterBenchmark(("metaplot/" + f.name).c_str(), metaplot, f.path)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
#ifdef METAPLOT_BENCH_LIBWMF
        benchmark::RegisterBenchmark(("libwmf/" + f.name).c_str(), libwmf, f.path)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
#endif
    }
    // Initialize follows registration, so filter flags apply to the benchmarks just registered.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef METAPLOT_BENCH_LIBWMF
    std::printf("\nmedian time ratio metaplot / libwmf (target <= 0.5):\n");
    for (const Fixture& f : fixtures()) {
        const auto a = reporter.medians.find("metaplot/" + f.name);
        const auto b = reporter.medians.find("libwmf/" + f.name);
        // A ratio is printed only when both medians exist and libwmf's is positive. For example,
        // 12 ms against 30 ms prints 0.400.
        if (a != reporter.medians.end() && b != reporter.medians.end() && b->second > 0)
            std::printf("  %-14s %.3f\n", f.name.c_str(), a->second / b->second);
    }
#else
    std::printf("\nlibwmf development files not found: no ratio printed\n");
#endif
    benchmark::Shutdown();
    stdfs::remove_all(dir);
    return 0;
}
