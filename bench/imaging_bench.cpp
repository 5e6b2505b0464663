// The image control's costs on the index creation path: a slide thumbnail
// (1024 × 768 JPEG to 128 × 96) with and without the reduced-scale decode, a
// table page with 16 thumbnails, and a slide saved with its Exif stamp. And on
// the add-in's path, per slide change: the exported slide's size checked (and,
// should the office have drawn it at a size of its own, resampled) against
// turning it into the JPEG the projector gets, which every slide costs anyway.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "imaging/Image.h"

using namespace lanterra::imaging;

namespace {

std::string slideJpeg() {
    Image img;
    img.CreateBitmap(1024, 768);
    for (int y = 0; y < 768; ++y) {
        uint8_t* row = img.Pixels() + img.Stride() * y;
        for (int x = 0; x < 1024; ++x) {
            row[3 * x] = static_cast<uint8_t>(x / 4);
            row[3 * x + 1] = static_cast<uint8_t>(y / 3);
            row[3 * x + 2] = static_cast<uint8_t>(((x / 64) + (y / 48)) % 2 ? 230 : 20);
        }
    }
    std::string bytes;
    img.SaveMemory(bytes, kFormatJpeg, 24, 10);
    return bytes;
}

void thumbnail(benchmark::State& state, bool hint) {
    const std::string slide = slideJpeg();
    DecodeOptions options;
    if (hint) options.wantWidth = 128, options.wantHeight = 96;
    for (auto _ : state) {
        Image img;
        if (img.LoadMemory(slide, 0, 0, 1, options) != kOk || img.Size(128, 96) != kOk)
            state.SkipWithError("thumbnail failed");
        benchmark::DoNotOptimize(img.Pixels());
    }
}

void BM_ThumbnailReducedDecode(benchmark::State& state) {
    thumbnail(state, true);
}
void BM_ThumbnailFullDecode(benchmark::State& state) {
    thumbnail(state, false);
}

void BM_TablePage(benchmark::State& state) {
    const std::string slide = slideJpeg();
    Image background;
    background.CreateBitmap(640, 480, 24, {40, 40, 40});
    std::string base;
    background.SaveMemory(base, kFormatJpeg, 24, 2);
    for (auto _ : state) {
        Image page;
        page.LoadMemory(base);
        for (int cell = 0; cell < 16; ++cell) {
            DecodeOptions options;
            options.wantWidth = 128, options.wantHeight = 96;
            Image thumb;
            thumb.LoadMemory(slide, 0, 0, 1, options);
            thumb.Size(127, 95);
            page.Paint(thumb, 16 + 160 * (cell % 4) + 0.5, 12 + 120 * (cell / 4) + 0.5);
        }
        std::string out;
        if (page.SaveMemory(out, kFormatJpeg, 24, 2) != kOk) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_SaveWithStamp(benchmark::State& state) {
    Image slide;
    slide.LoadMemory(slideJpeg());
    for (auto _ : state) {
        std::string out;
        if (slide.SaveWithStampMemory(out, kFormatJpeg, 24, 10, 24, 160, 120) != kOk)
            state.SkipWithError("save failed");
        benchmark::DoNotOptimize(out.data());
    }
}

// A folder of the run's own for the exported slides.
struct ExportFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lanterra-bench-" + std::to_string(::getpid()));
    ExportFolder() { std::filesystem::create_directories(path); }
    ~ExportFolder() { std::filesystem::remove_all(path); }
};

Image exportedSlide(int width, int height) {
    Image img;
    img.LoadMemory(slideJpeg());
    img.Size(width, height);
    return img;
}

// The anchor: the exported 1024 × 768 slide read and written as a JPEG file.
void BM_ExportedSlideToJpeg(benchmark::State& state) {
    ExportFolder folder;
    const auto bmp = folder.path / "slide.bmp", jpeg = folder.path / "slide.jpg";
    exportedSlide(1024, 768).Save(bmp, kFormatBmp, 24, 2);
    for (auto _ : state) {
        Image img;
        if (img.Load(bmp) != kOk || img.Save(jpeg, kFormatJpeg, 24, 10) != kOk)
            state.SkipWithError("conversion failed");
    }
}

// The office drew the slide at the asked size: the size is checked only.
void BM_FitExportedSlideOfItsSize(benchmark::State& state) {
    ExportFolder folder;
    const auto bmp = folder.path / "slide.bmp";
    exportedSlide(1024, 768).Save(bmp, kFormatBmp, 24, 2);
    for (auto _ : state)
        if (FitFileToSize(bmp, 1024, 768) != kOk) state.SkipWithError("fit failed");
}

// The office drew the slide at its screen's resolution (gen: 788 × 591 for a
// 4:3 slide): resampled to 1024 × 768 and written back.
void BM_FitExportedSlideResampled(benchmark::State& state) {
    ExportFolder folder;
    const auto bmp = folder.path / "slide.bmp";
    const Image small = exportedSlide(788, 591);
    for (auto _ : state) {
        state.PauseTiming();
        small.Save(bmp, kFormatBmp, 24, 2);
        state.ResumeTiming();
        if (FitFileToSize(bmp, 1024, 768) != kOk) state.SkipWithError("fit failed");
    }
}

}  // namespace

BENCHMARK(BM_ThumbnailReducedDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailFullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithStamp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportedSlideToJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitExportedSlideOfItsSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitExportedSlideResampled)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
