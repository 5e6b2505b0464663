// pjctl: a projector from the command line, for people who run projectors
// without the presentation add-in. Built on the exports of libquorvex.so and
// libnetsetra.so alone, as any application would be; see --help.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devset/include/netsetra.h"
#include "pjctl/examples/user_language.h"
#include "pjctl/include/quorvex.h"
#include "pjctl/tool/ExitCodes.h"
#include "pjctl/tool/ProjectorCommands.h"
#include "pjctl/tool/ProjectorLink.h"
#include "pjctl/tool/ProjectorSearch.h"
#include "pjctl/tool/Report.h"
#include "pjctl/tool/ToolArgs.h"
#include "platform/version/ProgramVersion.h"

namespace {

using namespace lanterra::pjctl::tool;

// How long the link may take to come up, and a search to report. A shorter
// --timeout ends the command first; a longer one gives the search its time.
constexpr int kOpenWaitMs = 5000;
constexpr int kSearchWaitMs = 8000;
constexpr int kSearchGraceMs = 1000;

// Ends the process when --timeout runs out, whatever the library is waiting
// for: a silent projector or a search must not hold a script.
class Watch {
  public:
    Watch(Report& report, int limitMs) : report_(report), limitMs_(limitMs) {
        thread_ = std::thread([this] { run(); });
    }
    ~Watch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, std::chrono::milliseconds(limitMs_), [this] { return done_; }))
            return;
        const Failure timedOut{kExitTimeout, std::nullopt,
                               "timed out after " + seconds() + " s (--timeout)"};
        if (report_.failFirst(timedOut)) std::_Exit(kExitTimeout);
    }
    std::string seconds() const {
        char text[32];
        std::snprintf(text, sizeof text, "%g", limitMs_ / 1000.0);
        return text;
    }

    Report& report_;
    int limitMs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

// The address of the active LAN setting, handed to the search as the
// projector used last.
std::string activeLanAddress() {
    const int count = PJGetDeviceCount();
    for (int i = 0; i < count; ++i) {
        DeviceSetting s{};
        if (PJGetDeviceSetting(i, &s) != NETSETRA_OK) break;
        if (s.Current == 1 && s.SelectDevice == NETSETRA_LAN && s.LanType == 0)
            return std::string(s.LanAddress, strnlen(s.LanAddress, sizeof s.LanAddress));
    }
    return {};
}

int run(const Request& request, Report& report) {
    if (request.command == Command::Search) {
        const int budget = std::max(kSearchWaitMs, request.timeoutMs.value_or(0) + kSearchGraceMs);
        if (auto failure = runSearch(activeLanAddress(), budget, report))
            return report.fail(*failure);
        return report.succeed();
    }
    Failure failure;
    const auto device = resolveTarget(request.target, failure);
    if (!device) return report.fail(failure);
    const auto number = openDevice(*device, kOpenWaitMs, failure);
    if (!number) return report.fail(failure);
    const auto commandFailure = runOnProjector(*number, request, report);
    PJCommDevClose(*number);
    return commandFailure ? report.fail(*commandFailure) : report.succeed();
}

}  // namespace

int main(int argc, char** argv) {
    if (lanterra::version::versionAsked(argc, argv))
        return lanterra::version::printVersion("pjctl");
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto request = parseRequest(args, error);
    if (!request) {
        std::fprintf(stderr, "pjctl: %s\nTry pjctl --help.\n", error.c_str());
        // A script that asked for JSON gets its object even for a wrong line.
        if (std::find(args.begin(), args.end(), "--json") != args.end()) {
            Report report("", true, false);
            report.fail(Failure{kExitUsage, std::nullopt, error});
        }
        return kExitUsage;
    }
    if (request->help) {
        std::fputs(usageText(request->command).c_str(), stdout);
        return kExitOk;
    }
    // Windows only when asked for: a script never waits on one. The search
    // window needs an application's event loop to call back, which a command
    // has not, so the search always runs without it.
    ::setenv("LANTERRA_UI", "headless", request->command == Command::Search ? 1 : 0);
    PJSetDllLanguage(user_dll_language());

    Report report(commandName(request->command), request->json);
    int status = kExitOk;
    {
        std::optional<Watch> watch;
        if (request->timeoutMs) watch.emplace(report, *request->timeoutMs);
        status = run(*request, report);
    }
    PJExitProcDll();
    return status;
}
