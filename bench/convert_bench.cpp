// A 100-slide .pptx to a finished viewer index (1024 x 768 JPEG, table and
// multi files on) with the LibreOffice backend, against the bare pipeline that
// only makes the images: soffice --convert-to pdf, then pdftoppm scaled to
// 1024 x 768. Both use a warmed LibreOffice profile of their own.
//
// Counters: ratio = ours / anchor (target: at most 0.9), and
// our_ms_per_slide = (ours - the anchor's soffice time) / slides, the cost of
// our code per slide with the PDF conversion taken out; each the median of
// five passes that run the anchors and ours back to back.
//
// A headless-only LibreOffice profile runs the office's drawing self-test at
// every start (ours is stamped so that it does not: office/OfficeProfile.h).
// ratio_stamped_anchor = ours / the same anchor with its profile stamped too,
// so that what our own code gains shows apart from what the stamp gains.
//
// Needs soffice, pdftoppm and the sample deck generator; skips otherwise.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/Stats.h"
#include "office/OfficeFactory.h"
#include "office/OfficeProfile.h"
#include "pictavo/ConvertCommand.h"
#include "pictavo/IndexBase.h"
#include "pictavo/IniFile.h"

namespace {

using lanterra::bench::median;
using lanterra::bench::seconds;

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSlides = 100;

struct Fixture {
    stdfs::path root;
    stdfs::path deck;
    stdfs::path anchorProfile;
    stdfs::path stampedAnchorProfile;
    std::string skip;
    double anchorSeconds = 0;
    double anchorSofficeSeconds = 0;
};

int sh(const std::string& command) {
    return std::system(command.c_str());
}

void removeFixtureFolder();

Fixture& fixture() {
    static Fixture f = [] {
        Fixture f;
        if (sh("command -v soffice >/dev/null && command -v pdftoppm >/dev/null") != 0) {
            f.skip = "soffice and pdftoppm are needed";
            return f;
        }
        std::string pattern = (stdfs::temp_directory_path() / "convert-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            f.skip = "no temporary folder";
            return f;
        }
        f.root = pattern;
        for (const char* sub : {"registry", "appdata", "documents", "temp", "drives/e", "deck"})
            stdfs::create_directories(f.root / sub);
        const std::string generator =
            std::string(LANTERRA_SOURCE_DIR) + "/tools/sample-deck/make-deck.sh";
        const auto deckDir = f.root / "deck";
        if (sh(generator + " --slides " + std::to_string(kSlides) + " --pptx " +
               (deckDir / "deck.fodp").string() + " >/dev/null 2>&1") != 0 ||
            sh(generator + " --slides 1 --pptx " + (deckDir / "warm.fodp").string() +
               " >/dev/null 2>&1") != 0) {
            f.skip = "the sample deck could not be made";
            return f;
        }
        f.deck = deckDir / "deck.pptx";
        f.anchorProfile = f.root / "anchor-profile";

        ::setenv("LANTERRA_ROOT", f.root.c_str(), 1);
        ::setenv("LANTERRA_UI", "headless", 1);
        ::setenv("LANTERRA_UI_LOG", (f.root / "ui.log").c_str(), 1);
        lanterra::office::registerProgId("com.sun.star.ServiceManager",
                                         "{2E4A4A27-6F4B-4F53-9E4C-4C414E544552}", "libreoffice");
        // Warm both LibreOffice profiles with a one-slide deck.
        sh("soffice -env:UserInstallation=file://" + f.anchorProfile.string() +
           " --headless --convert-to pdf --outdir " + (f.root / "anchor").string() + " " +
           (deckDir / "warm.pptx").string() + " >/dev/null 2>&1");
        f.stampedAnchorProfile = f.root / "stamped-anchor-profile";
        stdfs::copy(f.anchorProfile, f.stampedAnchorProfile, stdfs::copy_options::recursive);
        lanterra::office::stampProfileVersion(f.stampedAnchorProfile);
        std::ostringstream out, err;
        lanterra::pictavo::RunConvertCommand(
            {(deckDir / "warm.pptx").string(), "--drive", "E:", "--name", "warm"}, out, err);
        return f;
    }();
    // Registered once the fixture stands, so it runs before the fixture goes.
    static const bool removedAtExit = std::atexit(removeFixtureFolder) == 0;
    (void)removedAtExit;
    return f;
}

void removeFixtureFolder() {
    std::error_code ec;
    if (!fixture().root.empty()) stdfs::remove_all(fixture().root, ec);
}

// The anchor: soffice to PDF, then pdftoppm to 1024 x 768 JPEGs. Seconds in
// all and for the soffice step alone.
std::pair<double, double> runAnchor(const Fixture& f, const stdfs::path& profile) {
    const auto out = f.root / "anchor";
    stdfs::remove_all(out);
    stdfs::create_directories(out);
    const auto start = Clock::now();
    sh("soffice -env:UserInstallation=file://" + profile.string() +
       " --headless --convert-to pdf --outdir " + out.string() + " " + f.deck.string() +
       " >/dev/null 2>&1");
    const double soffice = seconds(start);
    sh("pdftoppm -jpeg -scale-to-x 1024 -scale-to-y 768 " + (out / "deck.pdf").string() + " " +
       (out / "slide").string());
    return {seconds(start), soffice};
}

// Ours: the whole road to a finished index. Seconds, or a negative number
// with the error in `error`.
double runOurs(const Fixture& f, std::string& error) {
    stdfs::remove_all(f.root / "drives" / "e");
    stdfs::create_directories(f.root / "drives" / "e");
    const auto start = Clock::now();
    std::ostringstream out, err;
    const int code = lanterra::pictavo::RunConvertCommand(
        {f.deck.string(), "--drive", "E:", "--name", "bench", "--resolution", "9", "--format", "4",
         "--table", "1", "--overwrite", "all"},
        out, err);
    const double elapsed = seconds(start);
    if (code != 0) {
        error = err.str();
        return -1;
    }
    return elapsed;
}

// Each pass runs the anchor and ours back to back, so that both meet the
// same machine: the figures quoted are the medians over the passes.
void BM_PptxToViewerIndexAgainstAnchor(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.skip.empty()) {
        state.SkipWithError(f.skip.c_str());
        return;
    }
    std::vector<double> anchors, soffices, ours, ratios, perSlide, stampedRatios;
    for (auto _ : state) {
        const auto [anchor, soffice] = runAnchor(f, f.anchorProfile);
        const double stampedAnchor = runAnchor(f, f.stampedAnchorProfile).first;
        std::string error;
        const double mine = runOurs(f, error);
        if (mine < 0) {
            state.SkipWithError(("convert failed: " + error).c_str());
            return;
        }
        state.SetIterationTime(mine);
        anchors.push_back(anchor);
        soffices.push_back(soffice);
        ours.push_back(mine);
        ratios.push_back(mine / anchor);
        stampedRatios.push_back(mine / stampedAnchor);
        perSlide.push_back((mine - soffice) * 1000 / kSlides);
    }
    state.counters["slides"] = kSlides;
    state.counters["anchor_s"] = median(anchors);
    state.counters["soffice_s"] = median(soffices);
    state.counters["ours_s"] = median(ours);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_stamped_anchor"] = median(stampedRatios);
    state.counters["our_ms_per_slide"] = median(perSlide);
}

BENCHMARK(BM_PptxToViewerIndexAgainstAnchor)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
