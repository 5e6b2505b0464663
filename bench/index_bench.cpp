// Index creation against the fastest thumbnail maker at hand.
//
// A whole creation of an index of 400 slide images (1024 x 768 JPEG) with
// table pages and the multi file (checks, moves, index file, folder index, 25
// table pages and the multi file) against the anchor: GraphicsMagick making
// only the 400 thumbnails with its size hint, on every core
// (gm mogrify -size 256x192 -thumbnail 128x96).
//
// Counters: ratio = ours / anchor (target: at most 0.6), one_thread_ratio the
// same with the thumbnails made on the calling thread alone; each the median
// of five passes that run the anchor and both creations back to back. After
// the benchmark the program prints the ratio, and the peak memory of
// creations of 40 and of 400 images, each run in a child process of its own
// (target: within 10 %).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/Stats.h"
#include "imaging/Image.h"
#include "pictavo/AppState.h"
#include "pictavo/IndexBase.h"
#include "pictavo/IndexCreate.h"
#include "pictavo/IniFile.h"
#include "pictavo/ThumbnailStream.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Ui.h"

namespace {

using lanterra::bench::median;
using lanterra::bench::seconds;

namespace fs = std::filesystem;

constexpr int kImages = 400;
fs::path gRoot;
double gCreation = 0, gAnchor = 0, gRatio = 0;

fs::path sources() {
    return gRoot / "sources";
}
fs::path card() {
    return gRoot / "drives" / "e";
}

// A slide-like picture: a gradient, coloured blocks and a little grain, which
// compresses to about what a rendered slide does.
void makeSlide(int n, const fs::path& file) {
    lanterra::imaging::Image image;
    image.CreateBitmap(1024, 768, 24, {255, 255, 255});
    std::mt19937 random(static_cast<unsigned>(n));
    uint8_t* pixels = image.Pixels();
    for (int y = 0; y < 768; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * image.Stride();
        for (int x = 0; x < 1024; ++x) {
            const bool block = ((x / 128 + y / 96 + n) % 5) == 0;
            const int grain = static_cast<int>(random() % 9) - 4;
            row[3 * x + 0] = static_cast<uint8_t>(std::clamp((block ? 40 : x / 5) + grain, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp((block ? 90 : y / 4) + grain, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp((n * 37) % 256 + grain, 0, 255));
        }
    }
    image.Save(file, lanterra::imaging::kFormatJpeg, 24, 10);
}

void setUp() {
    gRoot = fs::temp_directory_path() / ("lanterra-index-bench-" + std::to_string(::getpid()));
    fs::remove_all(gRoot);
    for (const char* sub : {"registry", "appdata", "documents", "temp", "drives/e", "program"})
        fs::create_directories(gRoot / sub);
    fs::copy(fs::path(LANTERRA_SOURCE_DIR) / "pictavo" / "Panoset", gRoot / "program" / "Panoset");
    setenv("LANTERRA_ROOT", gRoot.c_str(), 1);
    setenv("LANTERRA_UI", "headless", 1);
    unsetenv("LANTERRA_UI_LOG");
    unsetenv("LANTERRA_UI_ANSWERS");
    lanterra::ui::setUi(lanterra::ui::makeHeadlessUi());
    auto& fsys = lanterra::fs::fileSystem();
    lanterra::pictavo::app().programFolder = fsys.toWindows(gRoot / "program") + "\\";
    lanterra::pictavo::settings() = lanterra::pictavo::Settings{};
    lanterra::pictavo::settings().tableMultiFileMake = 1;
    fs::create_directories(sources());
    for (int i = 0; i < kImages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "slide%03d.jpg", i);
        makeSlide(i, sources() / name);
    }
}

// Empties the card and puts the first n converted images into the work folder.
void stage(int n) {
    for (const auto& entry : fs::directory_iterator(card())) fs::remove_all(entry.path());
    auto& fsys = lanterra::fs::fileSystem();
    const std::string work = lanterra::pictavo::WorkFolder();
    auto& items = lanterra::pictavo::indexItems();
    lanterra::pictavo::ResetIndexItems();
    items.resize(n);
    for (int i = 0; i < n; ++i) {
        char source[32], staged[32];
        std::snprintf(source, sizeof source, "slide%03d.jpg", i);
        std::snprintf(staged, sizeof staged, "~PVT%04d.JPG", i + 1);
        const auto host = fsys.toHost(work + staged);
        fs::copy_file(sources() / source, *host, fs::copy_options::overwrite_existing);
        items.sources[static_cast<size_t>(i)] = work + staged;
    }
}

// One creation of all images with the given thumbnail workers (-1: one per
// processor); seconds, or a negative number when it failed.
double createIndex(int workers) {
    stage(kImages);
    lanterra::pictavo::SetThumbnailWorkers(workers);
    const auto start = std::chrono::steady_clock::now();
    const bool created = lanterra::pictavo::CreateIndex("E:\\DEMO.IDX");
    const double took = seconds(start);
    lanterra::pictavo::SetThumbnailWorkers(-1);
    return created ? took : -1;
}

// The anchor: seconds, or a negative number when gm failed.
double makeAnchorThumbnails() {
    const fs::path folder = gRoot / "gm";
    const std::string command =
        "gm mogrify -size 256x192 -thumbnail 128x96 '" + folder.string() + "'/*.jpg";
    fs::remove_all(folder);
    fs::copy(sources(), folder);
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const double took = seconds(start);
    return rc == 0 ? took : -1;
}

// Each pass runs the anchor, the creation on every core and the creation on
// the calling thread alone back to back, so that all three meet the same
// machine; the figures quoted are the medians over the passes.
void BM_CreateIndexAgainstAnchor(benchmark::State& state) {
    std::vector<double> anchors, ours, single, ratios, singleRatios;
    for (auto _ : state) {
        const double anchor = makeAnchorThumbnails();
        if (anchor < 0) {
            state.SkipWithError("gm mogrify failed (is graphicsmagick installed?)");
            return;
        }
        const double mine = createIndex(-1);
        const double alone = createIndex(0);
        if (mine < 0 || alone < 0) {
            state.SkipWithError("creation failed");
            return;
        }
        state.SetIterationTime(mine);
        anchors.push_back(anchor);
        ours.push_back(mine);
        single.push_back(alone);
        ratios.push_back(mine / anchor);
        singleRatios.push_back(alone / anchor);
    }
    state.counters["images"] = kImages;
    state.counters["workers"] = lanterra::pictavo::ThumbnailWorkers();
    state.counters["anchor_s"] = median(anchors);
    state.counters["ours_s"] = median(ours);
    state.counters["one_thread_s"] = median(single);
    state.counters["ratio"] = median(ratios);
    state.counters["one_thread_ratio"] = median(singleRatios);
    gRatio = median(ratios);
    gCreation = median(ours);
    gAnchor = median(anchors);
}
BENCHMARK(BM_CreateIndexAgainstAnchor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Peak resident memory of one creation of n images, in a child process.
long peakKilobytes(int n) {
    const pid_t child = ::fork();
    if (child == 0) {
        stage(n);
        ::_exit(lanterra::pictavo::CreateIndex("E:\\DEMO.IDX") ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setUp();
    // Measured before the benchmarks grow this process: the children start
    // from the same small parent.
    const long peak40 = peakKilobytes(40);
    const long peak400 = peakKilobytes(kImages);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (gRatio > 0)
        std::printf(
            "creation of %d images: %.3f s; GraphicsMagick thumbnails: %.3f s; "
            "ratio %.2f (target <= 0.60), medians of interleaved passes\n",
            kImages, gCreation, gAnchor, gRatio);
    std::printf(
        "peak memory: 40 images %ld KiB, 400 images %ld KiB, 400/40 = %.3f (target <= 1.10)\n",
        peak40, peak400, peak40 > 0 ? static_cast<double>(peak400) / peak40 : 0.0);
    fs::remove_all(gRoot);
    return 0;
}
