// The link with the presentation program for one conversion: attaching to a
// running program or starting one, opening the presentation, counting and
// rendering its slides, and leaving the program as it was found. Also the
// conversion entry as one call for the index output dialog.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "office/OfficePort.h"

namespace lanterra::imaging {
class Image;
}

namespace lanterra::pictavo {

struct ConvertParams;

// Open results.
enum OpenResult : int16_t {
    kOpenOk = 0,
    kOpenNoProgram = -1,       // none registered, or (export mode) none running
    kOpenNoApplication = -2,   // the application object could not be obtained
    kOpenNoPresentation = -3,  // the presentation could not be opened / none active
};

// Render results (the caller turns every one into message 101).
enum RenderResult : int16_t {
    kRenderOk = 0,
    kRenderFailed = -1,  // export, copy, drawing or loading failed
    kRenderNoTempName = -2,
    kRenderBadSize = -10,  // unknown size number
};

// The major version from the program's Version text: the first character, or
// the first two when the first is "1" ("12.0" -> 12, "9.0" -> 9); 0 when the
// text holds no number there.
int16_t MajorVersion(std::string_view versionText);

class PptLink {
  public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    PptLink();
    ~PptLink();
    PptLink(const PptLink&) = delete;
    PptLink& operator=(const PptLink&) = delete;

    // Texts of the busy and pending notices handed to the program once it is
    // attached (messages 113 and 114 of the conversion dialog).
    void setNoticeTexts(lanterra::office::NoticeTexts texts) { notices_ = std::move(texts); }
    // The pause after Slides(i).Export and Slides(i).Copy (tests record it).
    void setSleep(Sleep sleep) { sleep_ = std::move(sleep); }

    // Detects the program, attaches or starts it, remembers and hides its
    // window, opens the presentation (export mode: takes the active one).
    int16_t Open(std::string_view presentationPath);
    // Reads the whole presentation file into memory while the conversion runs.
    bool ReadFileCopy(std::string_view presentationPath);
    // Slides.Count; -1 when it cannot be read or does not fit.
    int16_t SlideCount();
    // PageSetup.SlideWidth / SlideHeight in points; 0 when unreadable.
    double SlideWidth();
    double SlideHeight();
    // The slide as a 24-bit picture of width x height in `into`.
    int16_t RenderSlide(int slide, int width, int height, lanterra::imaging::Image& into);
    // Closes the presentation and restores the program, or quits the program
    // this link started; export mode leaves both alone. Safe to call twice.
    void Close();

    bool attached() const { return application_ != nullptr; }
    bool wasRunning() const { return wasRunning_; }
    int16_t majorVersion() const { return majorVersion_; }
    // The detected row of the program table; -1 before Open or when none.
    int16_t programIndex() const { return programIndex_; }
    size_t fileCopySize() const { return fileCopy_ ? fileCopy_->size() : 0; }
    // What went wrong in the program's last failed call (kept after Close).
    std::string lastError() const;

  private:
    int16_t renderByExport(int slide, int width, int height, lanterra::imaging::Image& into);
    int16_t renderByMetafile(int slide, int width, int height, lanterra::imaging::Image& into);
    void hideWindow();

    std::shared_ptr<lanterra::office::Application> application_;
    std::shared_ptr<lanterra::office::Presentation> presentation_;
    lanterra::office::NoticeTexts notices_;
    Sleep sleep_;
    bool wasRunning_ = false;
    bool exportMode_ = false;
    int16_t majorVersion_ = 0;
    int16_t programIndex_ = -1;
    // Restored only when they could be read.
    std::optional<int32_t> savedWindowState_;
    std::optional<bool> savedAssistantVisible_;
    std::optional<std::string> fileCopy_;
    std::string lastError_;
};

// The conversion entry for the index output dialog: runs GetImageFileList of a
// conversion dialog made for it and unloads the dialog. Returns the image list.
std::string GetImageFileList(const ConvertParams& params);

}  // namespace lanterra::pictavo
