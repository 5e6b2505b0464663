// pjctl as an admin runs it, against simulators on loopback:
//  - status and power on to 16 projectors in one command, against the same
//    command to one projector (wall time, median of interleaved passes);
//  - a building of 40 stored projectors, 20 of our own and 20 PJLink (class
//    1 and 2), each answering after 20 ms: --all status and --group ...
//    input hdmi against the same command to one projector of each protocol,
//    and the peak memory of the whole run (pjctl and every child at once);
//  - the peak memory of send for a 9000 x 9000 photo to a 1024 x 768
//    projector, against the same send of a photo of the projector's size.
// A timed tool run, not a Google Benchmark: each figure is a whole process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "pjsim/PjlinkFace.h"
#include "pjsim/Simulator.h"

namespace {

namespace fs = std::filesystem;
using lanterra::pjsim::Simulator;

constexpr int kProjectors = 16;
constexpr int kPasses = 15;
constexpr int kLargeSide = 9000;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
constexpr int kAnswerMs = 20;      // a projector's own time to answer
constexpr int kBuildingEach = 20;  // projectors of each protocol in the building
constexpr int kBuildingPasses = 9;
constexpr const char* kGroup = "building";
constexpr auto kMemorySample = std::chrono::milliseconds(5);

struct Run {
    int exit = -1;
    double seconds = 0;
    long peakKb = 0;  // the process's largest resident size
};

// Runs pjctl with args, its output thrown away; onStart gets its process id.
Run pjctl(const std::string& program, const std::vector<std::string>& args,
          const std::function<void(pid_t)>& onStart = {}) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);  // nothing buffered is written by the child too
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execv(program.c_str(), argv.data());
        std::_Exit(127);
    }
    if (onStart) onStart(pid);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKb = usage.ru_maxrss;
    return r;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A photo written a row at a time, so the benchmark itself stays small.
bool writePhoto(const fs::path& path, int width, int height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned y = cinfo.next_scanline;
        for (int x = 0; x < width; ++x) {
            row[size_t(x) * 3] = JSAMPLE(x * 255 / width);
            row[size_t(x) * 3 + 1] = JSAMPLE(y * 255 / unsigned(height));
            row[size_t(x) * 3 + 2] = JSAMPLE((x ^ int(y)) & 0xFF);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

// Status and power on: 16 projectors in one command against one.
bool timeCommands(const std::string& program, const std::vector<std::string>& hosts,
                  const char* condition) {
    const std::vector<std::vector<std::string>> commands = {{"status"}, {"power", "on"}};
    for (const auto& command : commands) {
        std::vector<std::string> one{"--host", hosts[0]};
        std::vector<std::string> all;
        for (const auto& h : hosts) all.insert(all.end(), {"--host", h});
        one.insert(one.end(), command.begin(), command.end());
        all.insert(all.end(), command.begin(), command.end());
        std::vector<double> oneTimes, allTimes;
        for (int pass = 0; pass < kPasses; ++pass) {
            const Run a = pjctl(program, one), b = pjctl(program, all);
            if (a.exit != 0 || b.exit != 0) {
                std::fprintf(stderr, "pjctl %s failed (%d, %d)\n", command[0].c_str(), a.exit,
                             b.exit);
                return false;
            }
            oneTimes.push_back(a.seconds);
            allTimes.push_back(b.seconds);
        }
        const std::string name = command.size() > 1 ? command[0] + "_" + command[1] : command[0];
        std::printf("%-9s %-24s one projector %7.1f ms  x%d %7.1f ms  ratio %.2f (goal <= 1.5)\n",
                    name.c_str(), condition, median(oneTimes) * 1000, kProjectors,
                    median(allTimes) * 1000, median(allTimes) / median(oneTimes));
    }
    return true;
}

// The resident and proportional (shared pages split among their users) size
// of a process and all of its descendants, in kB, from /proc.
struct TreeMemory {
    long rssKb = 0, pssKb = 0;
    int processes = 0;
};

TreeMemory treeMemory(pid_t root) {
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid: the name may hold blanks, so read after ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[pid_t(std::stol(name))] = parent;
    }
    TreeMemory out;
    for (const auto& [pid, parent] : parents) {
        pid_t up = pid;
        while (up != root && up > 1 && parents.count(up)) up = parents[up];
        if (up != root) continue;
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string field;
        while (std::getline(rollup, field)) {
            // "Rss:   6500 kB"; the first line names the mappings instead.
            std::istringstream words(field);
            std::string key;
            long kb = 0;
            if (!(words >> key >> kb)) continue;
            if (key == "Rss:") out.rssKb += kb;
            if (key == "Pss:") out.pssKb += kb;
        }
        ++out.processes;
    }
    return out;
}

// The stored settings of the building, written as an import file for
// pjdevices, all in one group.
bool storeBuilding(const fs::path& bin, const fs::path& folder, const std::vector<std::string>& own,
                   const std::vector<std::string>& pjlink) {
    const fs::path file = folder / "building.csv";
    std::ofstream csv(file);
    csv << "name,protocol,address,port,groups\n";
    for (size_t i = 0; i < own.size(); ++i) {
        const auto colon = own[i].rfind(':');
        csv << "room" << i + 1 << ",quorvex," << own[i].substr(0, colon) << ","
            << own[i].substr(colon + 1) << "," << kGroup << "\n";
    }
    for (size_t i = 0; i < pjlink.size(); ++i) {
        const auto colon = pjlink[i].rfind(':');
        csv << "hall" << i + 1 << ",pjlink," << pjlink[i].substr(0, colon) << ","
            << pjlink[i].substr(colon + 1) << "," << kGroup << "\n";
    }
    csv.close();
    const Run r = pjctl((bin / "pjdevices").string(), {"import", file.string()});
    if (r.exit != 0) std::fprintf(stderr, "pjdevices import failed (%d)\n", r.exit);
    return r.exit == 0;
}

// --all status and --group input hdmi to the whole building against the same
// command to one projector of each protocol, then the peak memory of a run.
bool timeBuilding(const std::string& program) {
    const std::vector<std::string> input = {"input", "hdmi"};
    const struct {
        const char* name;
        std::vector<std::string> all, command;
    } runs[] = {
        {"--all status", {"--all"}, {"status"}},
        {"--group input hdmi", {"--group", kGroup}, input},
    };
    for (const auto& run : runs) {
        std::vector<std::string> all = run.all, ours{"--device", "room1"},
                                 theirs{"--device", "hall1"};
        for (auto* args : {&all, &ours, &theirs})
            args->insert(args->end(), run.command.begin(), run.command.end());
        std::vector<double> oursTimes, theirsTimes, allTimes;
        for (int pass = 0; pass < kBuildingPasses; ++pass) {
            const Run a = pjctl(program, ours), b = pjctl(program, theirs), c = pjctl(program, all);
            if (a.exit != 0 || b.exit != 0 || c.exit != 0) {
                std::fprintf(stderr, "pjctl %s failed (%d, %d, %d)\n", run.name, a.exit, b.exit,
                             c.exit);
                return false;
            }
            oursTimes.push_back(a.seconds);
            theirsTimes.push_back(b.seconds);
            allTimes.push_back(c.seconds);
        }
        // A mixed run cannot beat its slower kind: the slower one is the anchor.
        const double one = std::max(median(oursTimes), median(theirsTimes));
        std::printf(
            "building %-20s one: ours %6.1f ms, PJLink %6.1f ms  x%d %7.1f ms  "
            "ratio %.2f (goal <= 1.5)\n",
            run.name, median(oursTimes) * 1000, median(theirsTimes) * 1000, 2 * kBuildingEach,
            median(allTimes) * 1000, median(allTimes) / one);

        // The memory of a run apart from the timed ones, sampled while it runs.
        std::atomic<pid_t> running{0};
        std::atomic<bool> done{false};
        TreeMemory peak;
        std::thread sampler([&] {
            while (!done) {
                if (const pid_t pid = running) {
                    const TreeMemory now = treeMemory(pid);
                    if (now.pssKb > peak.pssKb) peak = now;
                }
                std::this_thread::sleep_for(kMemorySample);
            }
        });
        const Run r = pjctl(program, all, [&](pid_t pid) { running = pid; });
        done = true;
        sampler.join();
        std::printf(
            "building %-20s peak memory of the whole run: %.1f MB proportional "
            "(%.1f MB resident) over %d processes; pjctl alone %.1f MB resident\n",
            run.name, peak.pssKb / 1024.0, peak.rssKb / 1024.0, peak.processes, r.peakKb / 1024.0);
        if (r.exit != 0) return false;
    }
    return true;
}

bool measureSend(const std::string& program, const std::string& host, const fs::path& folder) {
    const fs::path small = folder / "screen.jpg", large = folder / "large.jpg";
    if (!writePhoto(small, kScreenWidth, kScreenHeight) ||
        !writePhoto(large, kLargeSide, kLargeSide)) {
        std::fprintf(stderr, "cannot write the photos into %s\n", folder.c_str());
        return false;
    }
    const Run anchor = pjctl(program, {"--host", host, "send", small.string()});
    const Run big = pjctl(program, {"--host", host, "send", large.string()});
    if (anchor.exit != 0 || big.exit != 0) {
        std::fprintf(stderr, "pjctl send failed (%d, %d)\n", anchor.exit, big.exit);
        return false;
    }
    std::printf(
        "send peak memory: %dx%d photo %.1f MB, %dx%d photo %.1f MB, ratio %.2f (goal < 100 MB)\n",
        kScreenWidth, kScreenHeight, anchor.peakKb / 1024.0, kLargeSide, kLargeSide,
        big.peakKb / 1024.0, double(big.peakKb) / double(anchor.peakKb));
    return true;
}

}  // namespace

int main() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string program = (self.parent_path() / "pjctl").string();
    char folderTemplate[] = "/tmp/pjctl-bench-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (folder == nullptr) return 1;
    // Nothing of the user's: settings, temporary files and windows stay in
    // the sandbox.
    ::setenv("LANTERRA_ROOT", folder, 1);
    ::setenv("LANTERRA_UI", "headless", 1);
    ::setenv("LANTERRA_UI_LOG", (fs::path(folder) / "ui.log").c_str(), 1);

    std::vector<std::unique_ptr<Simulator>> simulators;
    std::vector<std::string> hosts;
    for (int i = 0; i < kProjectors; ++i) {
        simulators.push_back(std::make_unique<Simulator>());
        const std::string address = "127.0.0." + std::to_string(i + 1);
        const int port = simulators.back()->startTcp(address);
        if (port < 0) return 1;
        hosts.push_back(address + ":" + std::to_string(port));
    }
    // On loopback the 16 simulators and the 16 pjctl processes share the
    // machine's cores, so the first figure is bound by CPU; a projector takes
    // some milliseconds to answer from a processor of its own, which the
    // second gives each reply.
    bool ok = timeCommands(program, hosts, "(replies at once)");
    lanterra::pjsim::FaultRule answerTime;
    answerTime.action = lanterra::pjsim::FaultRule::Action::Delay;
    answerTime.delayMs = kAnswerMs;
    for (auto& s : simulators) s->addFault(answerTime);
    ok = ok && timeCommands(program, hosts, "(replies after 20 ms)");
    for (auto& s : simulators) s->clearFaults();
    ok = ok && measureSend(program, hosts[0], folder);
    for (auto& s : simulators) s->stop();
    simulators.clear();

    // The building: 20 of ours and 20 PJLink projectors (half of class 2),
    // each on an address of its own, each reply after 20 ms.
    std::vector<std::string> own, pjlink;
    std::vector<std::unique_ptr<lanterra::pjsim::PjlinkFace>> faces;
    for (int i = 0; ok && i < 2 * kBuildingEach; ++i) {
        simulators.push_back(std::make_unique<Simulator>());
        Simulator& sim = *simulators.back();
        sim.addFault(answerTime);
        const std::string address = "127.0.0." + std::to_string(i + 1);
        if (i < kBuildingEach) {
            const int port = sim.startTcp(address);
            ok = port > 0;
            own.push_back(address + ":" + std::to_string(port));
            continue;
        }
        lanterra::pjsim::PjlinkSettings settings;
        settings.projectorClass = i % 2 ? 2 : 1;
        settings.replyDelayMs = kAnswerMs;
        settings.notifyPort = 0;  // no notices: nobody listens for them here
        faces.push_back(std::make_unique<lanterra::pjsim::PjlinkFace>(sim, settings));
        const int port = faces.back()->start(address, 0);
        ok = port > 0;
        pjlink.push_back(address + ":" + std::to_string(port));
    }
    ok = ok && storeBuilding(self.parent_path(), folder, own, pjlink);
    ok = ok && timeBuilding(program);
    for (auto& f : faces) f->stop();
    for (auto& s : simulators) s->stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return ok ? 0 : 1;
}
