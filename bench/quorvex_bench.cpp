// Quorvex against the simulator on loopback:
//  - PJGetStatus round trip, set against the same exchange done with the bare
//    transport (the simulator's and the kernel's share): the difference is
//    the library's own overhead per call;
//  - the CPU a one-second wait for a silent projector costs;
//  - PJSetPower to 64 projectors, broadcast against one by one.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "linqwire/include/linqwire.h"
#include "pjsim/Simulator.h"
#include "quorvex/include/quorvex.h"

using lanterra::pjsim::FaultRule;
using lanterra::pjsim::Simulator;

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int openTcp(Simulator& sim) {
    int port = sim.startTcp();
    return PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", std::to_string(port).c_str(), 2000);
}

void GetStatusRoundTrip(benchmark::State& state) {
    Simulator sim;
    int n = openTcp(sim);
    if (n < 0) return state.SkipWithError("open failed");
    int power = 0;
    for (auto _ : state) {
        if (PJGetStatus(n, &power, nullptr, nullptr, nullptr, nullptr) != 0)
            return state.SkipWithError("PJGetStatus failed");
    }
    PJCommDevClose(n);
}
BENCHMARK(GetStatusRoundTrip)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The same frame and reply through the transport alone, waiting the same way.
void TransportRoundTrip(benchmark::State& state) {
    Simulator sim;
    int port = sim.startTcp();
    int n = LqCreateDevice(1, "127.0.0.1", std::to_string(port).c_str());
    if (n < 0 || LqConnect(n, 2000) != 0) return state.SkipWithError("connect failed");
    const unsigned char frame[] = {0x00, 0xC0, 0x00, 0x00, 0x00, 0xC0};
    std::vector<unsigned char> reply(LQ_MAX_FRAME);
    for (auto _ : state) {
        LqSend(n, frame, sizeof frame);
        int r = 0;
        while ((r = LqReceiveReply(n, 1, reply.data())) == 0) LqWaitReceive(n, 10);
        if (r < 0) return state.SkipWithError("receive failed");
    }
    LqDisconnect(n);
    LqReleaseDevice(n);
}
BENCHMARK(TransportRoundTrip)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// One PJSetPower to a projector that never answers: a one-second wait.
void SilentWaitCpuShare(benchmark::State& state) {
    Simulator sim;
    int n = openTcp(sim);
    if (n < 0) return state.SkipWithError("open failed");
    FaultRule silence;
    silence.action = FaultRule::Action::Silence;
    sim.addFault(silence);
    PJCommDevSetAckTimeoutAndReSendCount(PJ_DEVICE_NETWORK, 1000, 0);
    PJSetLanRecoveryParameter(1, 0);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = threadCpuSeconds();
        // Network: the wait runs out, the link is rebuilt once, the budget
        // (one ack timeout) is spent: about one second of waiting.
        PJSetPower(n, 1);
        cpu += threadCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cpu_share_percent"] = 100.0 * cpu / wall;
    state.counters["wait_seconds"] = wall / double(state.iterations());
    PJCommDevSetAckTimeoutAndReSendCount(PJ_DEVICE_NETWORK, 1000, 1);
    PJSetLanRecoveryParameter(3, 500);
    PJCommDevClose(n);
}
BENCHMARK(SilentWaitCpuShare)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

struct Fleet {
    std::vector<std::unique_ptr<Simulator>> sims;
    std::vector<int> numbers;
    explicit Fleet(int count) {
        for (int i = 0; i < count; ++i) {
            sims.push_back(std::make_unique<Simulator>());
            numbers.push_back(openTcp(*sims.back()));
        }
    }
    ~Fleet() {
        for (int n : numbers) PJCommDevClose(n);
    }
    bool ok() const {
        for (int n : numbers)
            if (n < 0) return false;
        return true;
    }
};

constexpr int kFleet = 64;

void reportPerProjector(benchmark::State& state, std::chrono::steady_clock::time_point start) {
    double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    state.counters["per_projector_us"] = us / (double(state.iterations()) * kFleet);
}

void PowerBroadcast64(benchmark::State& state) {
    Fleet fleet(kFleet);
    if (!fleet.ok()) return state.SkipWithError("open failed");
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (PJSetPower(-1, 1) != 0) return state.SkipWithError("broadcast failed");
    reportPerProjector(state, start);
}
BENCHMARK(PowerBroadcast64)->UseRealTime()->Unit(benchmark::kMicrosecond);

void PowerOneByOne64(benchmark::State& state) {
    Fleet fleet(kFleet);
    if (!fleet.ok()) return state.SkipWithError("open failed");
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (int n : fleet.numbers)
            if (PJSetPower(n, 1) != 0) return state.SkipWithError("send failed");
    reportPerProjector(state, start);
}
BENCHMARK(PowerOneByOne64)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // A sandbox of our own, so that nothing of the user's is touched.
    char tmpl[] = "/tmp/quorvex-bench-XXXXXX";
    if (mkdtemp(tmpl) != nullptr) setenv("LANTERRA_ROOT", tmpl, 1);
    setenv("LANTERRA_UI", "headless", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(tmpl);
    return 0;
}
