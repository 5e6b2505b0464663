// The office the user is working in, reached over the UNO connection its
// extension offers (RunningOfficePipe.h). The UNO client lives in a module
// loaded at run time (liblanterra_office_uno.so), so that nothing else links
// the office's runtime: without the module, or when the pipe does not answer,
// there is simply no running office.
//
// Every call has a time limit: a remote office that stops answering ends the
// link (Timeout), one that goes away mid-call ends it too (ObjectGone), and
// later calls on an ended link fail at once with ObjectGone.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "office/OfficePort.h"

namespace lanterra::office {

// The presentation document the link is bound to, as the office describes it.
struct RunningDocument {
    std::string url;    // file:// URL; empty for a presentation never saved
    std::string title;  // the window's title ("deck.odp", "Untitled 1")
};

class RunningOfficeLink {
  public:
    virtual ~RunningOfficeLink() = default;

    // Binds the link to the presentation the user works in: the desktop's
    // current component when it is a presentation, else the first one open.
    // NotRunning when no presentation is open.
    virtual Status bindActivePresentation(RunningDocument& document) = 0;
    // The bound document's modified flag, read live.
    virtual Result<bool> modified() = 0;
    virtual Result<int32_t> slideCount() = 0;
    // The whole presentation, hidden slides included, as a PDF at hostPath.
    // Stores a copy only: the document keeps its location and modified flag.
    virtual Status exportPdf(const std::string& hostPath) = 0;
    // Slide index (0-based) as a PNG of width x height at hostPath.
    virtual Status exportSlidePng(int32_t index, const std::string& hostPath, int32_t width,
                                  int32_t height) = 0;
    // What went wrong in the last failed call.
    virtual std::string lastError() const = 0;
};

struct RunningOfficeLimits {
    std::chrono::milliseconds connect{5000};  // reaching the office and its context
    std::chrono::milliseconds query{10000};   // a question about the document
    std::chrono::milliseconds work{120000};   // an export of the whole deck or a slide
};

// The module's one export, looked up by name.
inline constexpr const char* kRunningOfficeModule = "liblanterra_office_uno.so";
inline constexpr const char* kRunningOfficeEntry = "lanterra_office_connect";
// Returns a link the caller owns (delete), or nullptr with the reason in
// error (at most errorSize bytes, NUL included).
using RunningOfficeConnect = RunningOfficeLink* (*)(const char* connection,
                                                    const RunningOfficeLimits* limits, char* error,
                                                    size_t errorSize);

// A link to this user's running office (runningOfficeConnection() of this
// sandbox, once its socket proves to be this user's); nullptr, with the
// reason in error when asked, when there is none or it does not answer in time.
std::unique_ptr<RunningOfficeLink> connectRunningOffice(const RunningOfficeLimits& limits,
                                                        std::string* error = nullptr);
// A link over any UNO connection string, without the socket check.
std::unique_ptr<RunningOfficeLink> connectOffice(const std::string& connection,
                                                 const RunningOfficeLimits& limits,
                                                 std::string* error = nullptr);

// The limits used by the backend: connect and query fixed, work from
// sofficeTimeLimit() (LANTERRA_SOFFICE_TIMEOUT).
RunningOfficeLimits runningOfficeLimits();

// Whether the socket behind the pipe name is this user's own: OSL keeps named
// pipes in /tmp, where another user could create the name first and pose as
// the office. False, with the reason in why, when it is missing, not a
// socket or owned by someone else.
bool runningOfficePipeTrusted(const std::string& pipeName, std::string* why = nullptr);

}  // namespace lanterra::office
