// The presentation program as the converter and the add-in see it: the few
// members of its automation object model that they call, each of which can
// fail on its own the way a late-bound automation call does. No call throws;
// every one returns a Status (and a value when it has one).
//
// Paths given to the program (Presentations.Open, Slides(i).Export) are in the
// Windows form the core composes ("C:\tmp\PVP1A.tmp"); a backend that works on
// host files translates them through the file-system port. A host path
// ("/tmp/x.pptx") is taken as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanterra::imaging {
struct Bitmap;
}

namespace lanterra::office {

enum class Status : int32_t {
    Ok = 0,
    Failed,           // the call ran and did not succeed
    InvalidArgument,  // slide number out of range, bad size, unknown filter
    NotSupported,     // the backend does not serve this member
    NotRunning,       // no running program, no active presentation
    NotRegistered,    // the ProgID is not registered or names no known backend
    FileNotFound,
    Timeout,     // the program did not finish in time and was ended
    ObjectGone,  // the presentation was closed or the application quit
};

const char* statusText(Status s);

template <typename T>
struct Result {
    Status status = Status::Failed;
    T value{};

    bool ok() const { return status == Status::Ok; }
    static Result success(T v) { return Result{Status::Ok, std::move(v)}; }
    static Result failure(Status s) { return Result{s, T{}}; }
};

// WindowState values of the application (ppWindowNormal, ...Minimized, ...Maximized).
enum WindowState : int32_t { kWindowNormal = 1, kWindowMinimized = 2, kWindowMaximized = 3 };

// The clipboard as far as Slides(i).Copy and its reader need it: one metafile
// (clipboard format 3) held as the bytes of a placeable WMF.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual Status setMetafile(std::vector<uint8_t> placeableWmf) = 0;
    virtual Result<std::vector<uint8_t>> metafile() const = 0;  // NotFound -> Failed
    virtual void clear() = 0;
};

// The process-wide clipboard (an in-memory one unless replaced).
Clipboard& clipboard();
// Replaces it (tests); nullptr restores the in-memory one. Returns the previous one.
std::shared_ptr<Clipboard> setClipboard(std::shared_ptr<Clipboard> c);

// A presentation object. Slide numbers count from 1, as Slides(i) does.
class Presentation {
  public:
    virtual ~Presentation() = default;

    virtual Result<int32_t> slideCount() = 0;  // Slides.Count
    // Slides(slide).Export(file, filter, width, height): the slide as an image
    // file of exactly width x height pixels.
    virtual Status exportSlide(int32_t slide, std::string_view file, std::string_view filter,
                               int32_t width, int32_t height) = 0;
    // The picture exportSlide writes with the "BMP" filter, handed over in
    // memory (24-bit) instead of through a file. NotSupported where the
    // program only writes files: the caller then exports to one.
    virtual Status renderSlide(int32_t slide, int32_t width, int32_t height,
                               lanterra::imaging::Bitmap& into);
    virtual Status copySlide(int32_t slide) = 0;  // Slides(slide).Copy, onto clipboard()
    virtual Result<double> slideWidth() = 0;      // PageSetup.SlideWidth, points
    virtual Result<double> slideHeight() = 0;     // PageSetup.SlideHeight, points
    virtual Status close() = 0;                   // Close
    virtual Status remove() = 0;                  // Delete (the older object model)
    virtual Result<std::string> name() = 0;       // Name: the file name
    virtual Result<std::string> fullName() = 0;   // FullName: the path
    virtual Result<bool> saved() = 0;             // Saved
};

// Texts the platform shows while a call into the program does not return.
struct NoticeTexts {
    std::string busyTitle, busyText;        // the server is busy
    std::string pendingTitle, pendingText;  // a request is pending
};

// The application object.
class Application {
  public:
    virtual ~Application() = default;

    virtual Result<std::string> version() = 0;  // Version, e.g. "12.0"
    virtual Result<int32_t> windowState() = 0;
    virtual Status setWindowState(int32_t state) = 0;
    virtual Result<bool> visible() = 0;
    virtual Status setVisible(bool v) = 0;
    virtual Result<bool> assistantVisible() = 0;  // Assistant.Visible
    virtual Status setAssistantVisible(bool v) = 0;
    // AppWindow.WindowState and AppWindow.Visible: the object model below version 8.
    virtual Result<int32_t> appWindowState() = 0;
    virtual Status setAppWindowState(int32_t state) = 0;
    virtual Result<bool> appWindowVisible() = 0;
    virtual Status setAppWindowVisible(bool v) = 0;

    // Presentations.Open(path, ReadOnly, Untitled, WithWindow).
    virtual Result<std::shared_ptr<Presentation>> open(std::string_view path, bool readOnly = false,
                                                       bool untitled = false,
                                                       bool withWindow = true) = 0;
    virtual Result<std::shared_ptr<Presentation>> activePresentation() = 0;
    virtual Status quit() = 0;
    virtual Status setNoticeTexts(const NoticeTexts& texts) = 0;

    // True when Slides(i).Export has finished writing its file by the time it
    // returns, so the caller need not wait before reading it.
    virtual bool exportCompleteOnReturn() const = 0;
    // What went wrong in the last call that failed, for messages and logs.
    virtual std::string lastError() const = 0;
};

// One kind of program behind ProgIDs of the class registry.
class Backend {
  public:
    virtual ~Backend() = default;
    // FindWindowA(windowClass, nullptr): is a main window of the program open?
    virtual bool mainWindowOpen(std::string_view windowClass) = 0;
    // The application object for the ProgID: attaches to the running program
    // or starts one.
    virtual Result<std::shared_ptr<Application>> application(std::string_view progId) = 0;
};

}  // namespace lanterra::office
