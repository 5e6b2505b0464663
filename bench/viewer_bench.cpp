// Viewer file transfer throughput on loopback TCP: a 1 MB JPEG sent to the
// simulator in 4000-byte blocks (PJSetImageFile, so the converter's work is
// not in the figure), set against the stop-and-wait bound measured in the
// same run: 4000-byte messages each answered by 6 bytes over a bare loopback
// socket. Each block waits for its answer, so the bound is what any sender of
// this protocol could reach here; the counter `ratio`, the median over the
// passes, is ours over it (target >= 0.9). CPU time is the caller's thread per
// transfer. A third figure, the same block frames written to the simulator
// through the bare transport, separates the simulator's own share from the
// library's (`ratio_to_bare`).
//
// A projector answers from a processor of its own, so the answering side (the
// simulator's thread, the bound's echo thread) runs on one core and the sender
// on another. Left to the scheduler, two threads that hand a message back and
// forth land on one core in some passes and on two in others, and a pass on
// one core is ten times faster than a pass on two: the bound and ours would be
// measured under different conditions. LANTERRA_BENCH_PLACEMENT=shared puts
// both sides on one core, =free leaves them to the scheduler.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Stats.h"
#include "linqwire/FrameAssembler.h"
#include "linqwire/include/linqwire.h"
#include "pjsim/Simulator.h"
#include "platform/registry/Registry.h"
#include "quorvex/include/quorvex.h"

namespace {

using lanterra::bench::median;
using lanterra::bench::seconds;

namespace fs = std::filesystem;
using lanterra::pjsim::Simulator;

constexpr size_t kFileBytes = 1 << 20;
constexpr size_t kBlock = 4000;
constexpr size_t kAnswer = 6;
constexpr int kSetting = 1;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A JPEG-shaped file of 1 MB: the transfer does not look inside it.
std::string makePhoto(const fs::path& folder) {
    std::string bytes(kFileBytes, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    bytes[0] = char(0xFF), bytes[1] = char(0xD8);
    bytes[kFileBytes - 2] = char(0xFF), bytes[kFileBytes - 1] = char(0xD9);
    const fs::path file = folder / "photo.jpg";
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return file.string();
}

bool readAll(int fd, uint8_t* buffer, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::recv(fd, buffer + got, n - got, 0);
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

bool writeAll(int fd, const uint8_t* buffer, size_t n) {
    size_t put = 0;
    while (put < n) {
        ssize_t r = ::send(fd, buffer + put, n - put, MSG_NOSIGNAL);
        if (r <= 0) return false;
        put += size_t(r);
    }
    return true;
}

// Where the sending and the answering threads run; -1 is anywhere.
struct Placement {
    int sender = -1, answerer = -1;
    const char* label = "sender and answerer where the scheduler puts them";
};
Placement g_placement;

Placement choosePlacement() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    const char* wanted = ::getenv("LANTERRA_BENCH_PLACEMENT");
    const std::string mode = wanted ? wanted : "apart";
    if (mode == "free" || cpus.empty()) return {};
    if (mode == "shared") return {cpus[0], cpus[0], "sender and answerer on one core"};
    if (cpus.size() < 2) return {};
    return {cpus[0], cpus[1], "sender and answerer each on a core of its own"};
}

void pinThisThread(int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

// CPU time of the bound's sending thread, to set beside ours.
double g_pingCpu = 0;
// The bound: `messages` stop-and-wait exchanges over a loopback TCP pair.
// Seconds taken, or a negative number when the socket failed.
double pingPong(size_t messages) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return -1;
    }
    std::thread server([&] {
        pinThisThread(g_placement.answerer);
        int fd = ::accept(listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::vector<uint8_t> in(kBlock);
        const uint8_t answer[kAnswer] = {0x21, 0xA3, 0x00, 0x00, 0x00, 0xC4};
        for (size_t i = 0; i < messages; ++i)
            if (!readAll(fd, in.data(), kBlock) || !writeAll(fd, answer, kAnswer)) break;
        ::close(fd);
    });
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    double taken = -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::vector<uint8_t> out(kBlock, 0x5A);
        uint8_t answer[kAnswer];
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = threadCpuSeconds();
        size_t i = 0;
        for (; i < messages; ++i)
            if (!writeAll(fd, out.data(), kBlock) || !readAll(fd, answer, kAnswer)) break;
        if (i == messages) taken = seconds(start);
        g_pingCpu += threadCpuSeconds() - cpu0;
    }
    ::close(fd);
    server.join();
    ::close(listener);
    return taken;
}

// The block frames alone, through the transport, to the same simulator.
double bareBlocks(int port, size_t blocks) {
    int n = LqCreateDevice(1, "127.0.0.1", std::to_string(port).c_str());
    if (n < 0 || LqConnect(n, 2000) != 0) return -1;
    std::vector<uint8_t> data(kBlock + 4, 0x5A);
    std::vector<unsigned char> reply(LQ_MAX_FRAME);
    const auto start = std::chrono::steady_clock::now();
    double taken = -1;
    size_t i = 0;
    for (; i < blocks; ++i) {
        data[0] = uint8_t(i), data[1] = uint8_t(i >> 8);
        data[2] = uint8_t(kBlock), data[3] = uint8_t(kBlock >> 8);
        const auto frame = lanterra::transport::buildFrame(0x01, 0xA3, data.data(), data.size());
        if (LqSend(n, frame.data(), int(frame.size())) != 0) break;
        int r = 0;
        do {
            LqWaitReceive(n, 10);  // the answer is never there yet: wait first
        } while ((r = LqReceiveReply(n, 1, reply.data())) == 0);
        if (r < 0) break;
    }
    if (i == blocks) taken = seconds(start);
    LqDisconnect(n);
    LqReleaseDevice(n);
    return taken;
}

void ViewerSendAgainstStopAndWait(benchmark::State& state) {
    char folder[] = "/tmp/viewer-bench-XXXXXX";
    if (!::mkdtemp(folder)) return state.SkipWithError("no temporary folder");
    ::setenv("LANTERRA_ROOT", folder, 1);
    ::setenv("LANTERRA_UI", "headless", 1);
    const std::string photo = makePhoto(folder);

    cpu_set_t original;
    CPU_ZERO(&original);
    ::sched_getaffinity(0, sizeof original, &original);
    g_placement = choosePlacement();
    g_pingCpu = 0;
    // The simulator's thread takes the affinity of the thread that starts it.
    pinThisThread(g_placement.answerer);
    Simulator sim;
    pinThisThread(g_placement.sender);
    state.SetLabel(g_placement.label);
    const int port = sim.startTcp();
    namespace reg = lanterra::reg;
    reg::Registry user = reg::Registry::forRoot(reg::Root::CurrentUser);
    const char* key = "Software\\Orvane Lanterra\\LANSettings";
    user.setString(key, "LanName" + std::to_string(kSetting), "127.0.0.1");
    user.setString(key, "LanPort" + std::to_string(kSetting), std::to_string(port));
    PJSetPcViewerBlockSize(int(kBlock));
    const size_t blocks = (kFileBytes + kBlock - 1) / kBlock;

    double ours = 0, bound = 0, bare = 0, cpu = 0;
    // Loopback wake-ups on a shared machine vary from pass to pass; the three
    // figures of one pass are taken back to back, and the median of the
    // per-pass ratios is the one quoted.
    std::vector<double> ratios, bareRatios;
    int pass = 0;
    for (auto _ : state) {
        // A new name each pass, so the projector does not find the file held.
        state.PauseTiming();
        // A projector shows a file and lets the memory go; a simulator that
        // kept every pass's file would fault in fresh pages for each one.
        sim.forgetViewerFiles();
        const std::string file = photo + "." + std::to_string(++pass) + ".jpg";
        fs::copy_file(photo, file, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        const double cpuStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const int r = PJSetImageFile(kSetting, file.c_str(), 0);
        const double oursTaken = seconds(start);
        ours += oursTaken;
        cpu += threadCpuSeconds() - cpuStart;
        if (r != 0) {
            state.SkipWithError(("PJSetImageFile: " + std::to_string(r)).c_str());
            break;
        }
        const double taken = pingPong(blocks);
        if (taken < 0) {
            state.SkipWithError("loopback ping-pong failed");
            break;
        }
        bound += taken;
        ratios.push_back((double(kFileBytes) / oursTaken) / (double(blocks * kBlock) / taken));
        const double bareTaken = bareBlocks(port, blocks);
        if (bareTaken < 0) {
            state.SkipWithError("bare transport failed");
            break;
        }
        bare += bareTaken;
        bareRatios.push_back((double(kFileBytes) / oursTaken) /
                             (double(blocks * kBlock) / bareTaken));
    }
    sim.stop();
    ::sched_setaffinity(0, sizeof original, &original);
    fs::remove_all(folder);
    ::unsetenv("LANTERRA_ROOT");
    if (ours <= 0 || bound <= 0) return;
    const double n = double(state.iterations());
    state.counters["ours_MBps"] = double(kFileBytes) * n / ours / 1e6;
    state.counters["bound_MBps"] = double(blocks * kBlock) * n / bound / 1e6;
    state.counters["ratio"] = median(ratios);
    state.counters["bare_MBps"] = double(blocks * kBlock) * n / bare / 1e6;
    state.counters["ratio_to_bare"] = median(bareRatios);
    state.counters["cpu_ms"] = cpu * 1e3 / n;
    state.counters["bound_cpu_ms"] = g_pingCpu * 1e3 / n;
    state.counters["wall_ms"] = ours * 1e3 / n;
}
BENCHMARK(ViewerSendAgainstStopAndWait)
    ->UseRealTime()
    ->Iterations(101)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
