/*
 * Drives an installed presentation program to turn the slides of a presentation into images.
 * PptLink::Open finds the program, attaches to it or starts it, and remembers its window state if
 * it was already running. It then hides the window and opens the presentation, or in export mode
 * takes the active one. RenderSlide exports a slide as a bitmap on major version 9 and later.
 * Older versions copy the slide to the clipboard and draw the metafile with a library loaded at
 * run time. Close restores the user's program, or quits a program that Open started.
 */
#include "pictavo/PptConvert.h"

#include <cctype>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/Image.h"
#include "office/OfficeFactory.h"
#include "pictavo/AppState.h"
#include "pictavo/MainMod.h"
#include "pictavo/frmConvDialog.h"
#include "platform/fs/FileSystem.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace office = lanterra::office;
namespace fsys = lanterra::fs;
namespace img = lanterra::imaging;

namespace {

// This pause is used after a slide is copied to the clipboard, and after a file export when the
// program does not report that the export is complete on return.
constexpr auto kRenderPause = std::chrono::milliseconds(200);

using DrawWmfToHdc = int (*)(const char*, int, int, uintptr_t);

// The metafile drawing library is loaded by file name at its first use and
// stays loaded until the process ends (held where the leak checker sees it).
DrawWmfToHdc metaplot() {
    struct Loaded {
        std::unique_ptr<fsys::LoadedLibrary> library;
        DrawWmfToHdc draw = nullptr;
    };
    // The library is loaded only once. If it is missing, draw stays null for the rest of the
    // process, and every metafile render fails.
    static const Loaded* const loaded = [] {
        auto* l = new Loaded{fsys::fileSystem().loadLibrary("libmetaplot.so")};
        if (l->library) l->draw = reinterpret_cast<DrawWmfToHdc>(l->library->entry("DrawWMFtoHDC"));
        return l;
    }();
    return loaded->draw;
}

// A temporary file "PVPxxxx.tmp" in the temporary folder, created empty.
std::string temporaryFile(std::string_view prefix) {
    auto& fs = fsys::fileSystem();
    std::string name;
    // A return of 0 means no name was made. The empty string that results is what callers treat as
    // kRenderNoTempName.
    if (fs.tempFileName(fs.tempPath(), prefix, 0, name) == 0) return {};
    return name;
}

}  // namespace

int16_t MajorVersion(std::string_view versionText) {
    auto digit = [&](size_t i) {
        return i < versionText.size() && std::isdigit(static_cast<unsigned char>(versionText[i]));
    };
    // Example: "9.0" gives 9, and "12.0" gives 1, then 12. A text that does not start with a digit
    // gives 0, which counts as older than 8 at every version check.
    if (!digit(0)) return 0;
    int16_t major = static_cast<int16_t>(versionText[0] - '0');
    if (major == 1 && digit(1)) major = static_cast<int16_t>(10 + (versionText[1] - '0'));
    return major;
}

PptLink::PptLink()
    : sleep_([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }) {}

PptLink::~PptLink() {
    Close();
}

std::string PptLink::lastError() const {
    // While the link is attached, the error comes from the application. After Close, it is the
    // copy that Close took before releasing the application.
    return application_ ? application_->lastError() : lastError_;
}

void PptLink::hideWindow() {
    // Below version 8, the application window is set to normal rather than minimized, and no
    // assistant is touched.
    if (majorVersion_ < 8) {
        application_->setAppWindowState(office::kWindowNormal);
    } else {
        application_->setWindowState(office::kWindowMinimized);
        application_->setAssistantVisible(false);
    }
}

int16_t PptLink::Open(std::string_view presentationPath) {
    // Close runs first, so a second Open releases the earlier program and presentation and
    // restores them as Close would.
    Close();
    lastError_.clear();
    exportMode_ = app().exportMode;
    programIndex_ = DetectPresentationProgram();
    if (programIndex_ < 0) return kOpenNoProgram;
    const PresentationProgram& program = PresentationPrograms()[programIndex_];

    wasRunning_ = office::isMainWindowOpen(program.progId, program.windowClass);
    // Export mode converts the presentation open in the user's program.
    if (!wasRunning_ && exportMode_) return kOpenNoProgram;

    auto application = office::getApplication(program.progId);
    if (!application.ok() || !application.value) {
        lastError_ = office::statusText(application.status);
        return kOpenNoApplication;
    }
    application_ = application.value;
    application_->setNoticeTexts(notices_);

    if (auto version = application_->version(); version.ok())
        majorVersion_ = MajorVersion(version.value);

    // The state is saved only for a program that was already running, because that is the only
    // case in which Close restores it.
    if (wasRunning_) {
        if (majorVersion_ < 8) {
            if (auto state = application_->appWindowState(); state.ok())
                savedWindowState_ = state.value;
        } else {
            if (auto state = application_->windowState(); state.ok())
                savedWindowState_ = state.value;
            if (auto assistant = application_->assistantVisible(); assistant.ok())
                savedAssistantVisible_ = assistant.value;
        }
    }

    // hideWindow runs both before and after the program is made visible, so the last window state
    // set is the hidden one.
    if (!exportMode_) hideWindow();
    if (majorVersion_ < 8)
        application_->setAppWindowVisible(true);
    else
        application_->setVisible(true);
    if (!exportMode_) hideWindow();

    auto presentation =
        exportMode_ ? application_->activePresentation() : application_->open(presentationPath);
    if (!presentation.ok() || !presentation.value) return kOpenNoPresentation;
    presentation_ = presentation.value;

    // The converter's window is brought back in front of the program's window.
    lanterra::ui::ui().bringToFront(app().windowTitle);
    return kOpenOk;
}

bool PptLink::ReadFileCopy(std::string_view presentationPath) {
    fileCopy_ = fsys::fileSystem().readFile(presentationPath);
    return fileCopy_.has_value();
}

int16_t PptLink::SlideCount() {
    if (!presentation_) return -1;
    auto count = presentation_->slideCount();
    // -1 covers four cases: no presentation, a failed call, a negative count, and a count above
    // 32767.
    if (!count.ok() || count.value < 0 || count.value > std::numeric_limits<int16_t>::max())
        return -1;
    return static_cast<int16_t>(count.value);
}

double PptLink::SlideWidth() {
    if (!presentation_) return 0;
    auto width = presentation_->slideWidth();
    return width.ok() ? width.value : 0;
}

double PptLink::SlideHeight() {
    if (!presentation_) return 0;
    auto height = presentation_->slideHeight();
    return height.ok() ? height.value : 0;
}

int16_t PptLink::RenderSlide(int slide, int width, int height, img::Image& into) {
    if (!presentation_) return kRenderFailed;
    // Example: majorVersion_ 12 exports, while 8 copies a metafile.
    return majorVersion_ >= 9 ? renderByExport(slide, width, height, into)
                              : renderByMetafile(slide, width, height, into);
}

int16_t PptLink::renderByExport(int slide, int width, int height, img::Image& into) {
    // A program that hands the picture over in memory spares the file.
    img::Bitmap picture;
    // Only NotSupported falls through to the file export. Any other failure ends the render
    // without trying a file.
    switch (presentation_->renderSlide(slide, width, height, picture)) {
        case office::Status::NotSupported:
            break;
        case office::Status::Ok:
            return into.Adopt(std::move(picture)) == img::kOk ? kRenderOk : kRenderFailed;
        default:
            return kRenderFailed;
    }
    auto& fs = fsys::fileSystem();
    const std::string file = temporaryFile("PVP");
    if (file.empty()) return kRenderNoTempName;
    // Once the temporary file exists, every path goes through the deleteFile below.
    int16_t result = kRenderFailed;
    if (presentation_->exportSlide(slide, file, "BMP", width, height) == office::Status::Ok) {
        // A program that writes the file after Export returns needs the pause;
        // one that declares its export complete saves it (80 s on 400 slides).
        if (!application_->exportCompleteOnReturn()) sleep_(kRenderPause);
        if (auto bytes = fs.readFile(file); bytes && into.LoadMemory(*bytes, 0, 0, 1) == img::kOk)
            result = kRenderOk;
    }
    fs.deleteFile(file);
    return result;
}

int16_t PptLink::renderByMetafile(int slide, int width, int height, img::Image& into) {
    auto& fs = fsys::fileSystem();
    if (presentation_->copySlide(slide) != office::Status::Ok) return kRenderFailed;
    sleep_(kRenderPause);
    auto metafile = office::clipboard().metafile();
    if (!metafile.ok()) return kRenderFailed;
    const std::string file = temporaryFile("PVP");
    // When no name can be made, no file exists, so there is nothing to delete.
    if (file.empty()) return kRenderNoTempName;

    int16_t result = kRenderFailed;
    const auto& bytes = metafile.value;
    // The drawing library takes a file name, so the clipboard bytes are written to the temporary
    // file first.
    DrawWmfToHdc draw = metaplot();
    img::Image canvas;
    if (draw &&
        fs.writeFile(file,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) &&
        canvas.CreateBitmap(width, height, 24) == img::kOk) {
        namespace gdi = lanterra::gdi;
        gdi::HDC dc = gdi::CreatePixelDC(canvas.Pixels(), width, height,
                                         static_cast<int>(canvas.Stride()), 24);
        if (dc != 0) {
            const int drawn = draw(file.c_str(), width, height, dc);
            // The DC is flushed before it is deleted, so the drawing has reached canvas's pixels
            // before the canvas is moved out.
            gdi::GdiFlush(dc);
            gdi::DeleteDC(dc);
            // A return of 0 from draw counts as success. On any failure, into is left unchanged.
            if (drawn == 0) {
                into = std::move(canvas);
                result = kRenderOk;
            }
        }
    }
    fs.deleteFile(file);
    return result;
}

void PptLink::Close() {
    if (application_) {
        // The error is copied before the application is released, so lastError() still reports it
        // after Close.
        lastError_ = application_->lastError();
        if (wasRunning_) {
            // Export mode converted the user's own open presentation, so it is neither closed nor
            // removed, and the window is left as it is.
            if (!exportMode_) {
                if (presentation_) {
                    if (majorVersion_ >= 8)
                        presentation_->close();
                    else
                        presentation_->remove();
                }
                if (majorVersion_ >= 8) {
                    if (savedWindowState_) application_->setWindowState(*savedWindowState_);
                    if (savedAssistantVisible_)
                        application_->setAssistantVisible(*savedAssistantVisible_);
                } else if (savedWindowState_) {
                    application_->setAppWindowState(*savedWindowState_);
                }
            }
        } else {
            // The program was started by Open, so it is quit.
            application_->quit();
        }
    }
    // All state is cleared, so a second Close, such as the one in the destructor, finds no
    // application and only resets.
    presentation_.reset();
    application_.reset();
    fileCopy_.reset();
    savedWindowState_.reset();
    savedAssistantVisible_.reset();
}

std::string GetImageFileList(const ConvertParams& params) {
    // A dialog object is made just for this call, and its file list is returned.
    frmConvDialog dialog;
    return dialog.GetImageFileList(params);
}

}  // namespace lanterra::pictavo
