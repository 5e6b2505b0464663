// pjctl: a projector from the command line, for people who run projectors
// without the presentation add-in. Built on the exports of libquorvex.so and
// libnetsetra.so alone, as any application would be; see --help.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "netsetra/DeviceGroups.h"
#include "netsetra/include/netsetra.h"
#include "pjctl/Children.h"
#include "pjctl/ExitCodes.h"
#include "pjctl/PjLinkWatch.h"
#include "pjctl/PrivateTemp.h"
#include "pjctl/ProjectorCommands.h"
#include "pjctl/ProjectorLink.h"
#include "pjctl/ProjectorSearch.h"
#include "pjctl/QuorvexWatch.h"
#include "pjctl/Report.h"
#include "pjctl/ResultTable.h"
#include "pjctl/ToolArgs.h"
#include "pjctl/WatchLoop.h"
#include "platform/fs/NoCase.h"
#include "platform/version/ProgramVersion.h"
#include "quorvex/examples/user_language.h"
#include "quorvex/include/quorvex.h"

namespace {

using namespace lanterra::pjctl::tool;

// Ends the process when --timeout runs out or on Ctrl-C / SIGTERM, whatever
// the library is waiting for: a silent projector or a search must not hold a
// script. The signals are taken by this thread alone (every other thread,
// the libraries' too, has them blocked), so the ending removes the private
// temporary folder before the process goes.
class ProcessEnd {
  public:
    ProcessEnd(Report& report, std::optional<int> limitMs, std::string tempFolder)
        : report_(report), limitMs_(limitMs), tempFolder_(std::move(tempFolder)) {
        sigemptyset(&signals_);
        for (int s : {SIGINT, SIGTERM, kWake}) sigaddset(&signals_, s);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        thread_ = std::thread([this] { run(); });
    }
    ~ProcessEnd() {
        done_ = true;
        pthread_kill(thread_.native_handle(), kWake);
        thread_.join();
    }

  private:
    void run() {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs_.value_or(0));
        while (!done_) {
            auto left = std::chrono::seconds(1) + std::chrono::nanoseconds(0);
            if (limitMs_)
                left = std::min<std::chrono::nanoseconds>(left,
                                                          until - std::chrono::steady_clock::now());
            if (limitMs_ && left.count() <= 0) {
                end(timedOut(*limitMs_));
                return;
            }
            const timespec wait{time_t(left.count() / 1'000'000'000),
                                long(left.count() % 1'000'000'000)};
            const int taken = sigtimedwait(&signals_, nullptr, &wait);
            if (taken == SIGINT || taken == SIGTERM) {
                end(Failure{kExitInterrupted, std::nullopt, "interrupted"});
                return;
            }
        }
    }
    void end(const Failure& failure) {
        if (!report_.failFirst(failure)) return;  // the result is out already
        PrivateTemp::remove(tempFolder_);
        std::_Exit(failure.exitStatus);
    }

    // Wakes the thread when the command is done.
    static constexpr int kWake = SIGUSR2;
    Report& report_;
    std::optional<int> limitMs_;
    std::string tempFolder_;
    sigset_t signals_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The active LAN setting, handed to the search as the projector used last.
struct ActiveLan {
    std::string name, address;
};
ActiveLan activeLan() {
    const int count = PJGetDeviceCount();
    for (int i = 0; i < count; ++i) {
        DeviceSetting s{};
        if (PJGetDeviceSetting(i, &s) != NETSETRA_OK) break;
        if (s.Current == 1 && s.SelectDevice == NETSETRA_LAN && s.LanType == 0)
            return {std::string(s.SettingName, strnlen(s.SettingName, sizeof s.SettingName)),
                    std::string(s.LanAddress, strnlen(s.LanAddress, sizeof s.LanAddress))};
    }
    return {};
}

// The search's share of --timeout: all of it for search, half of it for
// --found, which leaves the rest to the projectors found.
SearchRequest searchRequest(const Request& request, std::optional<int> timeoutMs) {
    SearchRequest r = searchTimes(request.searchWaitMs, timeoutMs);
    r.lastAddress = activeLan().address;
    r.subnets = request.subnets;
    return r;
}

// The library's reply wait and resends, for every kind of link.
void applyLinkSettings(const Request& request) {
    if (!request.replyTimeoutMs && !request.retries) return;
    for (int kind : {PJ_DEVICE_SERIAL, PJ_DEVICE_NETWORK, PJ_DEVICE_USB, PJ_DEVICE_OTHER})
        PJCommDevSetAckTimeoutAndReSendCount(kind, request.replyTimeoutMs.value_or(-1),
                                             request.retries.value_or(-1));
}

// search --save: the one projector that can be selected becomes a device
// setting. With several the choice is the user's (--subnet narrows it).
std::optional<Failure> saveFound(const std::string& name, const std::vector<FoundProjector>& found,
                                 Report& report) {
    // A taken name says so first: the search's list is no matter then.
    Failure unread;
    if (const auto all = allSettings(unread))
        for (const auto& d : *all)
            if (lanterra::fs::equalsNoCase(d.name, name))
                return Failure{kExitUsage, std::nullopt,
                               "--save: a device setting is named \"" + name + "\" already"};
    // Only what this search listed as selectable: answers outside --subnet
    // and those contradicting a stored setting are not.
    std::vector<const FoundProjector*> selectable;
    for (const auto& p : found)
        if (p.selectable) selectable.push_back(&p);
    if (selectable.size() != 1)
        return Failure{kExitSearchFailed, std::nullopt,
                       "--save: " + std::to_string(selectable.size()) +
                           " projectors can be selected, not one; narrow the search with "
                           "--subnet, or add the setting with pjdevices add; nothing was saved"};
    const FoundProjector& p = *selectable.front();
    if (auto failure = saveNetworkSetting(name, p.address, p.port)) return failure;
    report.values()["saved"] = {{"name", name}, {"address", p.address}, {"port", p.port}};
    report.line("saved as device setting \"" + name + "\": " + p.address + ":" +
                std::to_string(p.port));
    return std::nullopt;
}

// One projector of a command run on several.
struct Job {
    std::string label;
    std::optional<DeviceAddress> device;
    std::optional<Failure> failure;  // known before anything is opened
    std::string storedName;          // the device setting's name, "" for an address
};

std::optional<std::vector<Job>> collectJobs(const Request& request, Failure& failure) {
    std::vector<Job> jobs;
    // No target at all: the active device setting, as for one projector.
    PasswordFile passwords(request.passwordFile);
    std::vector<Target> targets = request.targets;
    if (targets.empty() && !request.allDevices && !request.foundProjectors &&
        request.groups.empty())
        targets.push_back(Target{});
    // Each member of a group, shown by its setting name.
    std::vector<std::string> labels;
    for (const Target& t : targets) labels.push_back(t.label());
    if (!request.groups.empty()) {
        // A group's members are stored settings, reached by name.
        std::string error;
        const auto groups = lanterra::devset::readDeviceGroups(error);
        if (!groups) {
            failure = Failure{kExitNoDevice, std::nullopt, error};
            return std::nullopt;
        }
        for (const auto& name : request.groups) {
            const lanterra::devset::DeviceGroup* group =
                lanterra::devset::findDeviceGroup(*groups, name);
            if (group == nullptr) {
                failure =
                    Failure{kExitNoDevice, std::nullopt,
                            "there is no group \"" + name + "\" (pjdevices groups lists them)"};
                return std::nullopt;
            }
            for (const auto& member : group->members) {
                // A projector in two of the groups given is run once.
                if (std::any_of(labels.begin(), labels.end(), [&](const std::string& l) {
                        return lanterra::fs::equalsNoCase(l, member);
                    }))
                    continue;
                Target t;
                t.link = Link::Device;
                t.device = "name:" + member;
                targets.push_back(t);
                labels.push_back(member);
            }
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        Job job{labels[i], std::nullopt, std::nullopt, ""};
        if (t.link == Link::Device) job.storedName = labels[i];
        Failure f;
        job.device = resolveTarget(t, f);
        if (job.device && !passwords.addTo(*job.device, f)) job.device.reset();
        if (!job.device) job.failure = f;
        jobs.push_back(job);
    }
    if (request.allDevices) {
        const auto all = allSettings(failure);
        if (!all) return std::nullopt;
        for (auto d : *all) {
            Failure f;
            if (!passwords.addTo(d.device, f)) {
                jobs.push_back({d.name, std::nullopt, f, d.name});
                continue;
            }
            jobs.push_back({d.name, d.device, std::nullopt, d.name});
        }
    }
    if (request.foundProjectors) {
        std::vector<FoundProjector> found;
        const auto share =
            request.timeoutMs ? std::optional<int>(*request.timeoutMs / 2) : std::nullopt;
        if (auto f = findProjectors(searchRequest(request, share), found)) {
            failure = *f;
            return std::nullopt;
        }
        size_t selectable = 0;
        for (const auto& p : found) {
            if (!p.selectable) continue;
            ++selectable;
            jobs.push_back(
                {p.address + ":" + std::to_string(p.port),
                 DeviceAddress{PJ_DEVICE_NETWORK, p.address, std::to_string(p.port), std::nullopt},
                 std::nullopt, ""});
        }
        if (selectable == 0 && jobs.empty()) {
            failure = Failure{kExitSearchFailed, std::nullopt,
                              "--found: the search found no projector that can be selected"};
            return std::nullopt;
        }
    }
    return jobs;
}

// In a child: the command on one projector, its result one JSON line.
int runJob(const Job& job, const Request& request) {
    if (request.command == Command::Watch && job.device)
        return job.device->pjlink ? watchPjLink(*job.device->pjlink, request)
                                  : watchQuorvex(*job.device, request);
    Report report(commandName(request.command), true, false);
    if (job.failure) return report.fail(*job.failure);
    const auto commandFailure = runOnDevice(*job.device, request, report);
    return commandFailure ? report.fail(*commandFailure) : report.succeed();
}

// Every line names its projector alike, whichever protocol it speaks: the
// target as given, the stored setting's name (null for an address), where it
// is reached and by which protocol.
nlohmann::ordered_json withTarget(const Job& job, const nlohmann::ordered_json& rest) {
    using Json = nlohmann::ordered_json;
    Json out = {{"target", job.label}};
    out["name"] = job.storedName.empty() ? Json() : Json(job.storedName);
    if (!job.device) {
        out["address"] = nullptr;
        out["protocol"] = nullptr;
    } else if (job.device->pjlink) {
        out["address"] = job.device->pjlink->host + ":" + std::to_string(job.device->pjlink->port);
        out["protocol"] = "pjlink";
    } else {
        out["address"] = job.device->parameter.empty() || job.device->kind != PJ_DEVICE_NETWORK
                             ? job.device->address
                             : job.device->address + ":" + job.device->parameter;
        out["protocol"] = "quorvex";
    }
    out.update(rest);
    return out;
}

// The local time in ISO 8601 with its offset ("2024-05-03T14:20:04+02:00"),
// so that lines read alike across days, zones and summer time.
std::string clockTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string time(text, n);
    if (time.size() >= 5) time.insert(time.size() - 2, ":");  // +0200 -> +02:00
    return time;
}

// Several projectors at once, or watch: each in a child process, one line
// per projector (watch: one per change).
int runOnEach(const Request& request) {
    const std::string command = commandName(request.command);
    const auto start = std::chrono::steady_clock::now();
    Failure failure;
    const auto jobs = collectJobs(request, failure);
    // What --timeout leaves after the search of --found.
    std::optional<int> limitMs = request.timeoutMs;
    if (limitMs) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        limitMs = std::max(1, *limitMs - int(spent.count()));
    }
    if (!jobs) {
        Report report(command, request.json);
        return report.fail(failure);
    }
    const bool watching = request.command == Command::Watch;
    bool outputFailed = false;
    auto print = [&](const std::string& text) {
        if (!outputFailed && !writeOut(text)) outputFailed = true;
    };
    const auto onLine = [&](size_t i, const std::string& line) {
        if (!watching) return;
        const auto event = nlohmann::ordered_json::parse(line, nullptr, false);
        if (event.is_discarded()) return;
        if (request.json) {
            nlohmann::ordered_json out = {{"time", clockTime()}};
            out.update(withTarget((*jobs)[i], event));
            print(out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                  "\n");
        } else if (event.contains("ok")) {  // a target that could not be watched
            print(clockTime() + "  " + (*jobs)[i].label + "  " +
                  event["error"].value("message", "failed") + "\n");
        } else {
            print(clockTime() + "  " + (*jobs)[i].label + "  " + watchEventText(event) + "\n");
        }
    };
    // Every PJLink notice comes to this process and goes on to the watch of
    // the projector that sent it.
    std::vector<std::string> pjlinkHosts;
    for (const Job& job : *jobs)
        pjlinkHosts.push_back(job.device && job.device->pjlink ? job.device->pjlink->host : "");
    NoticeRelay relay(pjlinkHosts);
    const ParentInput notices{[&] { return relay.open(); }, [&] { return relay.ready(); }};
    // A watch closes its connections when told to stop; any other command
    // just ends (the parent removes what it left).
    const auto result = runChildren(
        jobs->size(), [&](size_t i) { return runJob((*jobs)[i], request); }, limitMs, onLine,
        watching ? StopBy::Finishing : StopBy::Exiting, watching ? &notices : nullptr);

    int status = kExitOk;
    std::vector<nlohmann::ordered_json> results;
    for (size_t i = 0; i < jobs->size(); ++i) {
        const ChildOutcome& o = result.outcomes[i];
        int exit = o.exitStatus;
        nlohmann::ordered_json line;
        if (!o.lines.empty()) line = nlohmann::ordered_json::parse(o.lines.back(), nullptr, false);
        if (watching) {
            // Watching ends by a stop; a target that could not be watched failed.
            if (exit > 0 && exit != kExitInterrupted && status == kExitOk) status = exit;
            continue;
        }
        if (!o.finished || line.is_discarded() || !line.is_object()) {
            Failure f{kExitAbnormal, std::nullopt, "the command ended abnormally"};
            if (result.ending == Ending::TimedOut) f = timedOut(request.timeoutMs.value_or(0));
            if (result.ending == Ending::Interrupted)
                f = Failure{kExitInterrupted, std::nullopt, "interrupted"};
            exit = f.exitStatus;
            line = {{"command", command},
                    {"ok", false},
                    {"exit", exit},
                    {"error", {{"code", nullptr}, {"message", f.message}}}};
        }
        results.push_back(withTarget((*jobs)[i], line));
        if (exit != kExitOk && status == kExitOk) status = exit;
    }
    if (!watching) {
        // --problems: a building's check fits a screen; the exit status
        // still tells of every projector.
        if (request.problems)
            std::erase_if(results, [](const nlohmann::ordered_json& r) {
                return r.value("ok", false) && !r.contains("exit") &&
                       r.value("status", "fine") == "fine";
            });
        // The table's health summary: the worst item stands for the items.
        if (request.command == Command::Health && !request.verbose && !request.json)
            for (auto& r : results) r.erase("items");
        if (request.json) {
            for (const auto& r : results)
                print(r.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                      "\n");
        } else {
            print(resultTable(results));
        }
    }
    return outputFailed ? kExitOutput : status;
}

int run(const Request& request, Report& report) {
    if (request.command == Command::Search) {
        std::vector<FoundProjector> found;
        SearchRequest search = searchRequest(request, request.timeoutMs);
        if (!request.passwordFile.empty()) {
            Failure failure;
            const auto password = readPasswordFile(request.passwordFile, failure);
            if (!password) return report.fail(failure);
            search.pjlinkPassword = *password;
        }
        if (auto failure = runSearch(search, activeLan().name, report, found))
            return report.fail(*failure);
        if (!request.saveName.empty()) {
            if (auto failure = saveFound(request.saveName, found, report))
                return report.fail(*failure);
        }
        return report.succeed();
    }
    Failure failure;
    const Target target = request.targets.empty() ? Target{} : request.targets.front();
    auto device = resolveTarget(target, failure);
    PasswordFile passwords(request.passwordFile);
    if (!device || !passwords.addTo(*device, failure)) return report.fail(failure);
    const auto commandFailure = runOnDevice(*device, request, report);
    return commandFailure ? report.fail(*commandFailure) : report.succeed();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto request = parseRequest(args, error);
    if (!request) {
        std::fprintf(stderr, "pjctl: %s\nTry pjctl --help.\n", error.c_str());
        // A script that asked for JSON gets its object even for a wrong line.
        if (std::find(args.begin(), args.end(), "--json") != args.end()) {
            Report report(commandWord(args), true, false);
            report.fail(Failure{kExitUsage, std::nullopt, error});
        }
        return kExitUsage;
    }
    // A closed standard output is a failed write, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (request->version) {
        const std::string line =
            std::string("pjctl (Lanterra) ") + lanterra::version::projectVersion() + "\n";
        return writeOut(line) ? kExitOk : kExitOutput;
    }
    if (request->help) return writeOut(usageText(request->command)) ? kExitOk : kExitOutput;
    // Windows only when asked for: a script never waits on one. The search
    // window needs an application's event loop to call back, which a command
    // has not, so the search always runs without it.
    ::setenv("LANTERRA_UI", "headless", request->command == Command::Search ? 1 : 0);
    PJSetDllLanguage(user_dll_language());
    applyLinkSettings(*request);

    // Only send has the converter write files.
    std::optional<PrivateTemp> temp;
    if (request->command == Command::Send) temp.emplace();
    if (fansOut(*request)) {
        const int status = runOnEach(*request);
        PJExitProcDll();
        return status;
    }
    Report report(commandName(request->command), request->json);
    int status = kExitOk;
    {
        ProcessEnd ending(report, request->timeoutMs, temp ? temp->path() : std::string());
        status = run(*request, report);
    }
    PJExitProcDll();
    return status;
}
