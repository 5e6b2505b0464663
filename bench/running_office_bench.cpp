// The export mode against today's road: one deck made into a viewer index
// (1024 x 768 JPEG) through the Impress the user has open (a headless soffice
// accepting on the extension's pipe, deck loaded) and through a fresh soffice
// of the converter's own (Presentations.Open of the file, warmed profile).
//
// Counters: fresh_s and running_s, the medians of the passes (each pass runs
// both back to back), ratio = fresh / running (how many times faster the
// running office is) and running_to_fresh = running / fresh, the export
// mode's time as a share of the fresh soffice's (target: at most 0.3).
//
// A second benchmark compares the two ways of getting the slides out of the
// running office: one PDF of the deck drawn by Poppler (what the backend
// does) against one GraphicExportFilter PNG per slide, both at 1024 x 768;
// ratio = per-slide PNG / PDF.
//
// Needs soffice and the UNO module; skips otherwise.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Stats.h"
#include "office/OfficeFactory.h"
#include "office/PdfDocument.h"
#include "office/RunningOffice.h"
#include "office/RunningOfficePipe.h"
#include "office/testing/RunningOfficeStandIn.h"
#include "pictavo/ConvertCommand.h"

namespace {

using lanterra::bench::median;
using lanterra::bench::seconds;

namespace stdfs = std::filesystem;
namespace office = lanterra::office;
using Clock = std::chrono::steady_clock;

constexpr int kSlides = 40;
constexpr int kWidth = 1024, kHeight = 768;

struct Fixture {
    stdfs::path root;
    stdfs::path deck;
    std::string skip;
    office::testing::RunningOfficeStandIn office;
};

void removeFixture();

Fixture& fixture() {
    static Fixture* f = [] {
        auto* f = new Fixture;
        f->skip = office::testing::RunningOfficeStandIn::missingPrerequisite();
        if (!f->skip.empty()) return f;
        std::string pattern = (stdfs::temp_directory_path() / "running-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            f->skip = "no temporary folder";
            return f;
        }
        f->root = pattern;
        for (const char* sub : {"registry", "appdata", "documents", "temp", "drives/e"})
            stdfs::create_directories(f->root / sub);
        ::setenv("LANTERRA_ROOT", f->root.c_str(), 1);
        ::setenv("LANTERRA_UI", "headless", 1);
        ::setenv("LANTERRA_UI_LOG", (f->root / "ui.log").c_str(), 1);
        office::registerProgId("com.sun.star.ServiceManager",
                               "{2E4A4A27-6F4B-4F53-9E4C-4C414E544552}", "libreoffice");
        f->deck = f->root / "documents" / "deck.fodp";
        if (!office::testing::makeSampleDeck(f->deck, "--slides " + std::to_string(kSlides))) {
            f->skip = "the sample deck could not be made";
            return f;
        }
        // Warm the converter's own profile, then open the deck in the office.
        std::ostringstream out, err;
        lanterra::pictavo::RunConvertCommand({f->deck.string(), "--drive", "E:", "--name", "warm"},
                                             out, err);
        if (!f->office.start(f->root, f->deck, office::runningOfficeConnection()))
            f->skip = "the stand-in office did not start: " + f->office.error();
        std::atexit(removeFixture);
        return f;
    }();
    return *f;
}

void removeFixture() {
    Fixture& f = fixture();
    f.office.stop();
    std::error_code ec;
    if (!f.root.empty()) stdfs::remove_all(f.root, ec);
}

// One conversion into a fresh index; seconds, or negative with the error.
double convert(const Fixture& f, std::vector<std::string> source, std::string& error) {
    stdfs::remove_all(f.root / "drives" / "e");
    stdfs::create_directories(f.root / "drives" / "e");
    std::vector<std::string> args = std::move(source);
    for (const char* a : {"--drive", "E:", "--name", "bench", "--resolution", "9", "--format", "4",
                          "--overwrite", "all"})
        args.push_back(a);
    std::ostringstream out, err;
    const auto start = Clock::now();
    const int code = lanterra::pictavo::RunConvertCommand(args, out, err);
    const double elapsed = seconds(start);
    if (code != 0) {
        error = err.str();
        return -1;
    }
    return elapsed;
}

void BM_RunningOfficeAgainstFreshSoffice(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.skip.empty()) {
        state.SkipWithError(f.skip.c_str());
        return;
    }
    std::vector<double> fresh, running, ratios, shares;
    for (auto _ : state) {
        std::string error;
        const double ownOffice = convert(f, {f.deck.string()}, error);
        const double userOffice = convert(f, {"--running"}, error);
        if (ownOffice < 0 || userOffice < 0) {
            state.SkipWithError(("convert failed: " + error).c_str());
            return;
        }
        state.SetIterationTime(userOffice);
        fresh.push_back(ownOffice);
        running.push_back(userOffice);
        ratios.push_back(ownOffice / userOffice);
        shares.push_back(userOffice / ownOffice);
    }
    state.counters["slides"] = kSlides;
    state.counters["fresh_s"] = median(fresh);
    state.counters["running_s"] = median(running);
    state.counters["ratio"] = median(ratios);
    state.counters["running_to_fresh"] = median(shares);
}

void BM_PdfAgainstPngPerSlide(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.skip.empty()) {
        state.SkipWithError(f.skip.c_str());
        return;
    }
    auto link = office::connectRunningOffice(office::runningOfficeLimits());
    office::RunningDocument document;
    if (!link || link->bindActivePresentation(document) != office::Status::Ok) {
        state.SkipWithError("the running office does not answer");
        return;
    }
    const stdfs::path out = f.root / "temp" / "bench-out";
    std::vector<double> pdfs, pngs, ratios;
    for (auto _ : state) {
        stdfs::remove_all(out);
        stdfs::create_directories(out);
        auto start = Clock::now();
        bool ok = link->exportPdf((out / "deck.pdf").string()) == office::Status::Ok;
        if (ok) {
            std::ifstream in(out / "deck.pdf", std::ios::binary);
            auto pdf = office::PdfDocument::load(
                std::vector<char>(std::istreambuf_iterator<char>(in), {}));
            for (int i = 0; ok && pdf && i < pdf->pageCount(); ++i)
                ok = pdf->render(i, kWidth, kHeight).has_value();
            ok = ok && pdf && pdf->pageCount() == kSlides;
        }
        const double pdfSeconds = seconds(start);
        start = Clock::now();
        for (int i = 0; ok && i < kSlides; ++i) {
            ok = link->exportSlidePng(i, (out / ("s" + std::to_string(i) + ".png")).string(),
                                      kWidth, kHeight) == office::Status::Ok;
        }
        const double pngSeconds = seconds(start);
        if (!ok) {
            state.SkipWithError(("export failed: " + link->lastError()).c_str());
            return;
        }
        state.SetIterationTime(pdfSeconds);
        pdfs.push_back(pdfSeconds);
        pngs.push_back(pngSeconds);
        ratios.push_back(pngSeconds / pdfSeconds);
    }
    state.counters["slides"] = kSlides;
    state.counters["pdf_s"] = median(pdfs);
    state.counters["png_per_slide_s"] = median(pngs);
    state.counters["ratio"] = median(ratios);
}

BENCHMARK(BM_RunningOfficeAgainstFreshSoffice)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);
BENCHMARK(BM_PdfAgainstPngPerSlide)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
