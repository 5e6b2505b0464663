// The add-in's road of one slide on loopback: from the next-slide event of
// the scripted program (1024 x 768 exports) to the simulator holding the
// slide, with the parts of that time, and in the same run the bare
// PJSetPcViewerFile of the same exported file on an open connection.
//
// Each slide event of a saved presentation shows the slide sent ahead at the
// event before and sends the next one, so one full transfer per event, like
// the bare call. `ratio` is the event's time without the export over the bare
// call (target <= 1.2). Ours and the bare call run back to back per slide so
// that both see the same machine. A second run with an edited presentation
// has nothing ahead: its time to the screen is set beside the first's.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bench/Stats.h"
#include "pjsim/Simulator.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Ui.h"
#include "vistrel/AddInDesigner1.h"
#include "vistrel/AddInState.h"
#include "vistrel/CommandBarSetup.h"
#include "vistrel/ConnectSelect.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/QuorvexLibrary.h"
#include "vistrel/SlideExec.h"
#include "vistrel/testing/ScriptedHost.h"

namespace {

using lanterra::bench::median;

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;
using lanterra::vistrel::QuorvexApi;

// The presentation gets kSlides + 1 slides; the first is opened by the menu press and not
// measured, so each run times slides 2 to kSlides, which is 24 events.
constexpr int kSlides = 25;
// Compared in the command hook with the first two bytes of each frame read as a big-endian code.
constexpr int kViewerHeader = lanterra::pjsim::commandCode(0x01, 0xA2);

// Seconds elapsed since t, as a double.
double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Time spent in each group of Quorvex calls during one event.
struct Parts {
    // One bucket per group of wrapped Quorvex entries; the sum from total() is what gets taken off
    // an event's time to leave the add-in's own share.
    double open = 0, status = 0, info = 0, control = 0, send = 0, close = 0, dialog = 0;
    double total() const { return open + status + info + control + send + close + dialog; }
};
// Global because the wrapping lambdas capture nothing and reach it by name; runShow resets it
// before each event.
Parts g_parts;
// The unwrapped table; runShow makes its bare calls through it, so they never land in g_parts.
const QuorvexApi* g_real = nullptr;
// Starts as a copy of the real table, so every entry that installTimedQuorvex does not replace
// still calls the real one.
QuorvexApi g_timed{};

// Runs f, adds its wall time in seconds to bucket and hands back f's result; f must return a
// value.
template <typename F>
auto timed(double& bucket, F&& f) {
    auto t = Clock::now();
    auto r = f();
    bucket += since(t);
    return r;
}

// Replaces entries in the copy with timers: opening and the open-status check share the open
// bucket, and the six indicator and error-box entries share dialog. The copy is installed last, so
// the add-in only ever sees the finished table.
void installTimedQuorvex() {
    g_real = lanterra::vistrel::Quorvex();
    g_timed = *g_real;
    g_timed.PJCommDevOpen = [](int k, const char* a, const char* p, int w) {
        return timed(g_parts.open, [&] { return g_real->PJCommDevOpen(k, a, p, w); });
    };
    g_timed.PJCommDevCheckOpenStatusDialog = [](int n, int d) {
        return timed(g_parts.open, [&] { return g_real->PJCommDevCheckOpenStatusDialog(n, d); });
    };
    g_timed.PJGetStatus = [](int n, int* a, int* b, int* c, int* d, int* e) {
        return timed(g_parts.status, [&] { return g_real->PJGetStatus(n, a, b, c, d, e); });
    };
    g_timed.PJGetPcViewerInformation = [](int n, int* a, int* b, int* c, int* d) {
        return timed(g_parts.info, [&] { return g_real->PJGetPcViewerInformation(n, a, b, c, d); });
    };
    g_timed.PJSetViewerControl = [](int n, int c) {
        return timed(g_parts.control, [&] { return g_real->PJSetViewerControl(n, c); });
    };
    g_timed.PJSetPcViewerFile = [](int n, const char* p, int m, int s, int r, int i) {
        return timed(g_parts.send, [&] { return g_real->PJSetPcViewerFile(n, p, m, s, r, i); });
    };
    g_timed.PJCommDevClose = [](int n) {
        return timed(g_parts.close, [&] { return g_real->PJCommDevClose(n); });
    };
    g_timed.PJCommDevOpenPcViewerDialog = [](const char* p) {
        return timed(g_parts.dialog, [&] { return g_real->PJCommDevOpenPcViewerDialog(p); });
    };
    g_timed.PJCommDevClosePcViewerDialog = [] {
        return timed(g_parts.dialog, [&] { return g_real->PJCommDevClosePcViewerDialog(); });
    };
    g_timed.PJCommDevSetPcViewerDialogMessage = [](const char* t, int m) {
        return timed(g_parts.dialog,
                     [&] { return g_real->PJCommDevSetPcViewerDialogMessage(t, m); });
    };
    g_timed.PJCommDevSetPcViewerDialogProcessMessage = [](int t) {
        return timed(g_parts.dialog,
                     [&] { return g_real->PJCommDevSetPcViewerDialogProcessMessage(t); });
    };
    g_timed.PJCommDevSetErrorMessageDisplay = [](int m, int d, const char* c) {
        return timed(g_parts.dialog,
                     [&] { return g_real->PJCommDevSetErrorMessageDisplay(m, d, c); });
    };
    lanterra::vistrel::SetQuorvexForTest(&g_timed);
}

// When the simulator was told to show each file (its end header answered).
struct Shown {
    // The simulator's command hook writes the map while runShow reads it, so both sides take this
    // lock.
    std::mutex mutex;
    // Keyed by the name in the frame; a name shown again keeps only its latest time.
    std::map<std::string, Clock::time_point> at;
};

// One entry per measured slide in each vector, in slide order, so index i of each belongs to the
// same event.
struct Run {
    std::vector<double> total, exportTime, quorvex, own, toScreen, bare, bareQuiet, indicator;
    Parts parts;  // summed
};

// saved chooses the saved presentation, where each event sends the next slide ahead, or the edited
// one, where nothing is sent ahead.
Run runShow(lanterra::pjsim::Simulator& sim, Shown& shown, bool saved, int port) {
    Run run;
    lanterra::vistrel::testing::ScriptedHost host;
    lanterra::vistrel::AddInDesigner1 addIn(host.processStarter());
    host.connect(addIn);
    installTimedQuorvex();
    lanterra::vistrel::AddInState& state = *addIn.state();
    DeviceSetting& d = state.settings.device;
    d.SelectDevice = NETSETRA_LAN;
    d.LanType = 0;
    std::snprintf(d.LanAddress, sizeof d.LanAddress, "127.0.0.1");
    d.LanPortNo = static_cast<uint32_t>(port);
    state.select.connectionSelected = 1;

    lanterra::vistrel::testing::PresentationSetup setup;
    setup.slides = kSlides + 1;
    setup.saved = saved;
    host.open(setup);
    host.press(lanterra::vistrel::kTagMenuSlideExec);  // slide 1: never sent ahead, not counted

    const QuorvexApi* q = g_real;
    const std::string portText = std::to_string(port);
    // Opened on the real table before the loop, so the bare calls pay for no connect; the handle
    // is not checked.
    const int bareHandle = q->PJCommDevOpen(NETSETRA_LAN, "127.0.0.1", portText.c_str(), 2000);
    for (int slide = 2; slide <= kSlides; ++slide) {
        g_parts = Parts{};
        // Exports made during this event are the ones appended after this count; their seconds are
        // summed into exportTime.
        size_t exportsBefore = host.exports().size();
        const auto t = Clock::now();
        host.nextSlide();
        const double total = since(t);
        double exportTime = 0;
        auto exports = host.exports();
        for (size_t i = exportsBefore; i < exports.size(); ++i) exportTime += exports[i].seconds;

        // The suffix the shown name must end with; for slide 3 of 26 it is "PVtalk(3-26-0).bmp".
        std::string name =
            "PVtalk(" + std::to_string(slide) + "-" + std::to_string(kSlides + 1) + "-0).bmp";
        double toScreen = 0;
        {
            std::lock_guard lock(shown.mutex);
            // Only times at or after the event start count, which also skips entries of the same
            // name left by the earlier run; with several matches the last in map order wins, and
            // none leaves 0.
            for (auto& [file, when] : shown.at)
                if (file.size() >= name.size() &&
                    file.compare(file.size() - name.size(), name.size(), name) == 0 && when >= t)
                    toScreen = std::chrono::duration<double>(when - t).count();
        }
        run.total.push_back(total);
        run.exportTime.push_back(exportTime);
        run.quorvex.push_back(g_parts.total());
        // The add-in's own time: whatever the event took beyond exports and wrapped Quorvex calls.
        run.own.push_back(total - exportTime - g_parts.total());
        run.toScreen.push_back(toScreen);
        run.parts.open += g_parts.open, run.parts.status += g_parts.status;
        run.parts.info += g_parts.info, run.parts.control += g_parts.control;
        run.parts.send += g_parts.send, run.parts.close += g_parts.close;
        run.parts.dialog += g_parts.dialog;
        // Kept per event so main can take the indicator's time off each event for the comparison
        // without it.
        run.indicator.push_back(g_parts.dialog);

        // The bare call: the same exported file under a name the projector
        // does not hold yet, on a connection opened beforehand.
        if (!exports.empty()) {
            // The latest export so far, which comes from an earlier event when this one exported
            // nothing.
            auto source = lanterra::fs::fileSystem().toHost(exports.back().file);
            // The s or u suffix keeps the two runs' copies apart; for slide 5 of the saved run the
            // name ends in "bare5s.bmp".
            std::string copy = state.workFolder.folder + "\\bare" + std::to_string(slide) +
                               (saved ? "s" : "u") + ".bmp";
            auto target = lanterra::fs::fileSystem().toHost(copy);
            if (source && target) {
                stdfs::copy_file(*source, *target, stdfs::copy_options::overwrite_existing);
                auto b = Clock::now();
                q->PJSetPcViewerFile(bareHandle, copy.c_str(), 0, 1, 0, 1);
                run.bare.push_back(since(b));
                // Once more under another name without the indicator, whose
                // closing pauses 200 ms on both sides of the comparison.
                std::string quiet = copy + ".q.bmp";
                auto quietHost = lanterra::fs::fileSystem().toHost(quiet);
                stdfs::copy_file(*source, *quietHost, stdfs::copy_options::overwrite_existing);
                b = Clock::now();
                // Differs from the call above only in its last argument.
                q->PJSetPcViewerFile(bareHandle, quiet.c_str(), 0, 1, 0, 0);
                run.bareQuiet.push_back(since(b));
                stdfs::remove(*target);
                stdfs::remove(*quietHost);
            }
        }
        // Dropped after every slide so the simulator does not keep the run's files.
        sim.forgetViewerFiles();
    }
    // Teardown order: bare connection, then the show, then the host, and last the real table is
    // put back with nullptr.
    q->PJCommDevClose(bareHandle);
    host.endShow();
    host.disconnect(lanterra::vistrel::kRemoveHostShutdown);
    lanterra::vistrel::SetQuorvexForTest(nullptr);
    return run;
}

double ms(double s) {
    return s * 1000.0;
}

}  // namespace

// The environment is set and the headless UI installed before the simulator and any add-in exist.
int main() {
    char pattern[] = "/tmp/vistrel-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const stdfs::path root = pattern;
    ::setenv("LANTERRA_ROOT", root.c_str(), 1);
    ::setenv("LANTERRA_UI", "headless", 1);
    ::unsetenv("LANTERRA_UI_LOG");
    lanterra::ui::setUi(lanterra::ui::makeHeadlessUi());

    lanterra::pjsim::Simulator sim;
    const int port = sim.startTcp();
    if (port <= 0) return 1;
    Shown shown;
    sim.onCommand([&](const std::vector<uint8_t>& frame, const lanterra::pjsim::Response&) {
        // Needs bytes 0 to 38: the code, byte 5 and the name length at byte 37.
        if (frame.size() < 5 + 34) return;
        const int code = (frame[0] << 8) | frame[1];
        if (code != kViewerHeader || frame[5] != 1) return;
        const size_t length = frame[5 + 32];
        // The name starts at byte 38; a length of 20 needs at least 58 bytes, and a shorter frame
        // is ignored.
        if (5 + 33 + length > frame.size()) return;
        std::string name(reinterpret_cast<const char*>(frame.data() + 5 + 33), length);
        std::lock_guard lock(shown.mutex);
        shown.at[name] = Clock::now();
    });

    // Both runs share the simulator and the shown map, so the fresh run relies on the when >= t
    // test to skip names the first run already recorded.
    Run ahead = runShow(sim, shown, true, port);
    Run fresh = runShow(sim, shown, false, port);

    const double perSlide = median(ahead.total);
    const double exportMs = median(ahead.exportTime);
    // Export is taken off each slide before the median, which differs from subtracting the two
    // medians.
    const double withoutExport = median([&] {
        std::vector<double> v;
        for (size_t i = 0; i < ahead.total.size(); ++i)
            v.push_back(ahead.total[i] - ahead.exportTime[i]);
        return v;
    }());
    const double bare = median(ahead.bare);
    // The event count, which turns the summed parts into means per slide.
    const double n = static_cast<double>(ahead.total.size());
    std::printf("vistrel_bench: %d slides, 1024x768 exports, pjsim on loopback\n", kSlides - 1);
    std::printf(
        "event_to_projector_ms   %.2f (median per slide, saved: current shown, next sent ahead)\n",
        ms(perSlide));
    std::printf("  export_ms             %.2f\n", ms(exportMs));
    std::printf("  open_check_ms         %.2f (mean)\n", ms(ahead.parts.open / n));
    std::printf("  status_ms             %.2f (mean)\n", ms(ahead.parts.status / n));
    std::printf("  viewer_info_ms        %.2f (mean)\n", ms(ahead.parts.info / n));
    std::printf("  viewer_control_ms     %.2f (mean)\n", ms(ahead.parts.control / n));
    std::printf("  send_ms               %.2f (mean; conversion and blocks, both files)\n",
                ms(ahead.parts.send / n));
    std::printf("  close_ms              %.2f (mean)\n", ms(ahead.parts.close / n));
    std::printf(
        "  indicator_ms          %.2f (mean; the transfer indicator and error box switches)\n",
        ms(ahead.parts.dialog / n));
    std::printf("  addin_own_ms          %.2f (median; the rest)\n", ms(median(ahead.own)));
    std::printf("bare_PJSetPcViewerFile_ms %.2f (median, same file, open connection)\n", ms(bare));
    std::printf("ratio                   %.3f (event without export / bare; target <= 1.2)\n",
                bare > 0 ? withoutExport / bare : 0.0);
    std::vector<double> quietOurs;
    for (size_t i = 0; i < ahead.total.size(); ++i)
        quietOurs.push_back(ahead.total[i] - ahead.exportTime[i] - ahead.indicator[i]);
    const double bareQuiet = median(ahead.bareQuiet);
    std::printf("bare_no_indicator_ms    %.2f (median)\n", ms(bareQuiet));
    std::printf(
        "ratio_no_indicator      %.3f (event without export and indicator / bare without "
        "indicator)\n",
        bareQuiet > 0 ? median(quietOurs) / bareQuiet : 0.0);
    std::printf("to_screen_sent_ahead_ms %.2f (median, event to the show header)\n",
                ms(median(ahead.toScreen)));
    std::printf("to_screen_not_ahead_ms  %.2f (median, edited presentation: export and send)\n",
                ms(median(fresh.toScreen)));
    std::printf("event_not_ahead_ms      %.2f (median)\n", ms(median(fresh.total)));

    sim.stop();
    std::error_code ec;
    stdfs::remove_all(root, ec);
    return 0;
}
