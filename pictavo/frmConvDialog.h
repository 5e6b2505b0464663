// The conversion dialog: the conversion entry GetImageFileList (parameter
// checks, opening the presentation, the first slide), the save-all action, and
// the slide review (previous, next, save one, completed, cancel, Esc) with its
// button rules. The logic is here; a view shows it, and without one the dialog
// runs windowless, taking the review's button presses from the UI port's
// scripted answers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/Image.h"
#include "pictavo/ImageSaver.h"
#include "pictavo/PptConvert.h"

namespace lanterra::pictavo {

// The parameters of GetImageFileList, in the order the entry takes them.
struct ConvertParams {
    std::string presentationPath;  // ignored in export mode
    std::string outputPath;        // output folder + first file name ("...\~PVT0000.PIC")
    int16_t formatKind = 1;        // 0 bitmap, 1 JPEG, 2 PNG, 3 GIF
    int16_t bitsPerPixel = 24;
    int16_t qualityFactor = 10;
    int16_t sizeNumber = 4;  // 0 the screen, else the index resolution number
    int16_t reserved = 2;
    bool autoFlag = true;  // save all slides without review
};

// The parameters the index output dialog derives from the settings.
ConvertParams ParamsFromSettings(std::string presentationPath, std::string outputPath);

// The auto flag of the conversion as last stored for the dialog's timer.
int16_t& StoredAutoFlag();

inline constexpr int kMaxSlides = 400;

class frmConvDialog {
  public:
    enum class Button {
        None,
        ImagePrev,            // 1012 "< Previous page"
        ImageSkip,            // 1011 "Next page >"
        ImageToFileSingle,    // 6 "&Output"
        ImageToFileContinue,  // 7 "Output &All"
        EndDialog,            // 1010 "Completed"
        Command1,             // 501 "Cancel"
    };

    class View {
      public:
        virtual ~View() = default;
        // Shows the dialog modally and returns once it has closed. Without a
        // window of its own a view lets the dialog run windowless.
        virtual void showModal(frmConvDialog& dialog) { dialog.RunWithoutWindow(); }
        // Preview, label, bar, caption or buttons changed (also the repaint of
        // the save-all loop after each slide).
        virtual void refresh(const frmConvDialog&) {}
        virtual void close() {}
    };

    frmConvDialog();
    ~frmConvDialog();
    frmConvDialog(const frmConvDialog&) = delete;
    frmConvDialog& operator=(const frmConvDialog&) = delete;

    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
    // Threads that encode the slides' pictures while the next slides are
    // drawn (save-all); the files are written in slide order either way. 0
    // encodes each picture on the dialog's thread. Default: one per core.
    void setEncodingWorkers(unsigned workers) { encodingWorkers_ = workers; }
    static unsigned defaultEncodingWorkers();
    // The number every dialog made from now on in this process starts with
    // (nullopt: one per core); 0 makes each save-all write a slide's file
    // before it draws the next one, as a process's tests may need.
    static void setDefaultEncodingWorkers(std::optional<unsigned> workers);

    // The conversion: returns the image list (empty when nothing was saved).
    std::string GetImageFileList(const ConvertParams& params);

    // Runs every check and opens the presentation when the output folder
    // exists; returns the text of the last failing check, empty when all pass.
    std::string CheckParameters(const ConvertParams& params);

    // The dialog's events.
    void OnTimer();
    void ImagePrev();
    void ImageSkip();
    void ImageToFileSingle();
    void ImageToFileContinue();  // the save-all action
    void EndDialog();
    void Cancel();
    void Escape();
    // Any way of closing the window; false when refused because an action runs.
    bool RequestClose();
    // Presses a button by its caption ("&Output" or "Output", "Completed", ...,
    // and "Esc"); false when there is no such button or it is disabled.
    bool Press(std::string_view caption);

    // Renders a slide into the picture (preview, label, bar); 0 or a render code.
    int16_t RenderSlide(int slide);

    // The windowless dialog: lets the timer fire, then presses the buttons the
    // UI port's answers name until the dialog closes; when they run out the
    // dialog is cancelled.
    void RunWithoutWindow();

    bool Enabled(Button button) const;
    Button focus() const { return focus_; }
    static std::string ButtonCaption(Button button);

    const std::string& caption() const { return caption_; }
    const std::string& label() const { return label_; }
    int progress() const { return progress_; }
    int currentSlide() const { return currentSlide_; }
    int slideCount() const { return slideCount_; }
    int savedCount() const { return savedCount_; }
    bool running() const { return running_; }
    bool stopRequested() const { return stop_; }
    bool discardList() const { return discardList_; }
    bool shown() const { return shown_; }
    bool closed() const { return closed_; }
    const std::string& imageList() const { return list_; }
    const std::string& outputFolder() const { return folder_; }
    const lanterra::imaging::Image& picture() const { return picture_; }
    PptLink& link() { return link_; }

  private:
    void Load();
    void showModal();
    void closeDialog();
    void stopTimer();
    void refresh();
    void applyEnabling();
    void focusAfter(Button pressed, Button fallback);
    void step(int delta, Button pressed);
    int16_t saveCurrent();
    class PendingSaves;
    bool saveOldestPending(PendingSaves& pending);
    bool saveAllPending(PendingSaves& pending);
    void showStop(int messageId);
    bool answerTooManySlides();

    PptLink link_;
    lanterra::imaging::Image picture_;
    std::shared_ptr<View> view_;

    std::string caption_;
    std::string label_;
    int progress_ = 0;
    int currentSlide_ = 1;
    int slideCount_ = 0;
    int savedCount_ = 0;
    bool stop_ = false;
    bool running_ = false;
    bool discardList_ = true;
    bool shown_ = false;
    bool closed_ = false;
    bool timerPending_ = false;
    int timerId_ = 0;
    unsigned encodingWorkers_ = defaultEncodingWorkers();
    Button focus_ = Button::None;
    bool enabled_[7] = {};

    std::string folder_;
    std::string currentName_;
    std::string list_;
    std::string result_;
    int16_t formatCode_ = 23;
    int16_t bitsPerPixel_ = 24;
    int16_t qualityFactor_ = 10;
    int16_t sizeNumber_ = 4;
    int16_t reserved_ = 2;
};

}  // namespace lanterra::pictavo
