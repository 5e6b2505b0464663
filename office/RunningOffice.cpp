/*
 * Finds and reaches the user's running office. The UNO client is looked up once in a module loaded
 * at run time, and a link is made only after the pipe's socket proves to be a socket owned by this
 * user. connectRunningOffice runs that check on runningOfficePipeName() and then passes
 * runningOfficeConnection() to connectOffice. connectOffice calls the module's entry with the
 * limits and a fixed error buffer. runningOfficeLimits keeps the default connect and query limits
 * and takes the work limit from sofficeTimeLimit().
 */
#include "office/RunningOffice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <mutex>

#include "office/LibreOfficeBackend.h"
#include "office/PipeSocket.h"
#include "office/RunningOfficePipe.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::office {

namespace {

// The UNO runtime cannot be unloaded once started: the module stays loaded
// until the process ends (held where the leak checker sees it).
RunningOfficeConnect moduleEntry(std::string& error) {
    struct Loaded {
        std::unique_ptr<fs::LoadedLibrary> library;
        RunningOfficeConnect connect = nullptr;
    };
    // A function-local static, so the lambda runs once even when the first calls come at the same
    // time. A failed load is remembered too, so later calls report the module missing without
    // trying again.
    static const Loaded* const loaded = [] {
        auto* l = new Loaded{fs::fileSystem().loadLibrary(kRunningOfficeModule)};
        if (l->library)
            l->connect =
                reinterpret_cast<RunningOfficeConnect>(l->library->entry(kRunningOfficeEntry));
        return l;
    }();
    if (!loaded->connect) error = std::string(kRunningOfficeModule) + " is not available";
    return loaded->connect;
}

}  // namespace

bool runningOfficePipeTrusted(const std::string& pipeName, std::string* why) {
    const std::string path = pipeSocketPath(pipeName).string();
    struct stat st {};
    std::string reason;
    // lstat, not stat, so a symbolic link put in the socket's place is judged itself rather than
    // what it points to.
    if (::lstat(path.c_str(), &st) != 0) {
        reason = "no office listens on " + path;
    } else if (!S_ISSOCK(st.st_mode)) {
        reason = path + " is not a socket";
    } else if (st.st_uid != ::getuid()) {
        reason = path + " belongs to another user";
    }
    if (why) *why = reason;
    return reason.empty();
}

RunningOfficeLimits runningOfficeLimits() {
    RunningOfficeLimits limits;
    limits.work = sofficeTimeLimit();
    return limits;
}

std::unique_ptr<RunningOfficeLink> connectOffice(const std::string& connection,
                                                 const RunningOfficeLimits& limits,
                                                 std::string* error) {
    std::string reason;
    std::unique_ptr<RunningOfficeLink> link;
    if (auto connect = moduleEntry(reason)) {
        // The module writes at most 512 bytes, NUL included, into this zeroed buffer; it is read
        // only when no link came back.
        std::array<char, 512> text{};
        link.reset(connect(connection.c_str(), &limits, text.data(), text.size()));
        if (!link) reason = text.data();
    }
    // On success the error is cleared, so a reason left by an earlier call does not linger.
    if (error) *error = link ? std::string() : reason;
    return link;
}

std::unique_ptr<RunningOfficeLink> connectRunningOffice(const RunningOfficeLimits& limits,
                                                        std::string* error) {
    // Without this user's socket there is nothing to ask, and the UNO
    // runtime need not be started at all.
    if (!runningOfficePipeTrusted(runningOfficePipeName(), error)) return nullptr;
    return connectOffice(runningOfficeConnection(), limits, error);
}

}  // namespace lanterra::office
