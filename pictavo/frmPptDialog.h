// The presentation selection dialog: the first window of the normal mode. The
// user types or browses for the presentation and goes on to the index output
// dialog with Next; Help opens the help file, Exit ends the program.
//
// A Qt view shows it when one is installed. Without a view (headless runs) the
// dialog records its state through the UI port and takes what the user does
// from the scripted answers, one action a line:
//   Path:<text>   type <text> into the path box
//   Browse        open the file dialog; the next answer is Open:<path> or Cancel
//   Next, Enter   go on (Enter in the path box does the same)
//   Help, F1      open the help file
//   Exit, Close   leave the program (also when the answers run out)
// The button captions ("&Next >", "Browse...") are understood as well.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanterra::pictavo {

// Left and top of a window in pixels; negative: centred on the screen.
struct WindowPosition {
    int left = -1;
    int top = -1;
};

// What the system's file-open dialog is asked for.
struct FileOpenRequest {
    std::string title;
    // Windows form: "description|pattern;pattern".
    std::string filter;
    // Windows form; the dialog starts there.
    std::string initialFolder;
    // OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST
    uint32_t flags = 0x1804;
};

class frmPptDialog {
  public:
    class View {
      public:
        virtual ~View() = default;
        // Shows the window modeless at the position (centred when negative).
        virtual void show(frmPptDialog& dialog, WindowPosition at) = 0;
        // The path box changed.
        virtual void refresh(const frmPptDialog& dialog) = 0;
        virtual void hide() = 0;
        // The window goes for good.
        virtual void close() = 0;
        virtual WindowPosition position() const = 0;
        // The system's file-open dialog: the chosen file in Windows form, or
        // nullopt when the user cancelled.
        virtual std::optional<std::string> openFile(const FileOpenRequest& request) = 0;
    };

    // Loads the dialog (captions, version text, the presentation named on the
    // command line) and shows it.
    void Show(std::string_view caption, std::string_view commandLine, WindowPosition at = {});

    const std::string& Caption() const { return caption_; }
    std::string BrowseCaption() const;  // 1003
    std::string NextCaption() const;    // 5
    std::string HelpCaption() const;    // 3803
    std::string ExitCaption() const;    // 502
    std::string FrameCaption() const;   // 1002
    const std::string& versionText() const { return version_; }

    // Text2: the presentation path; the index output dialog reads it.
    const std::string& path() const { return path_; }
    void SetPath(std::string_view text);

    // The checks of Next, each failure with its message box.
    bool CheckPath();
    // The system's file dialog; a choice fills the path and PowerPointDirectory.
    void Browse();
    FileOpenRequest BrowseRequest() const;
    // Checks the path, then opens the index output dialog where this one stands
    // and hides this one.
    void Next();
    void Help();
    // Exit and the window's close box: the dialog goes, and the program ends.
    void Unload();

    bool loaded() const { return loaded_; }
    bool visible() const { return visible_; }

    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
    // Opens the index output dialog at the position given (Next).
    void setOnNext(std::function<void(WindowPosition)> onNext) { onNext_ = std::move(onNext); }
    // Runs when the dialog is unloaded (ends the program's loop).
    void setOnUnload(std::function<void()> onUnload) { onUnload_ = std::move(onUnload); }

  private:
    void recordState(std::string_view event) const;
    void scheduleScriptedStep();
    void scriptedStep();
    std::optional<std::string> scriptedOpenFile(const FileOpenRequest& request);

    std::string caption_;
    std::string version_;
    std::string path_;
    bool loaded_ = false;
    bool visible_ = false;
    bool stepPending_ = false;
    std::shared_ptr<View> view_;
    std::function<void(WindowPosition)> onNext_;
    std::function<void()> onUnload_;
};

frmPptDialog& pptDialog();

// "Version 3.09": major, ".", minor with at least two digits.
std::string VersionText(int major, int minor);
// The program's version text, from the build's version numbers.
std::string ProgramVersionText();

// The first command-line word that names a presentation (ends in ".ppt" or one
// of the other extensions the file dialog offers, any case); "" when none.
std::string PresentationFromCommandLine(std::string_view commandLine);
// The same from the program's arguments one by one, so that a path with blanks
// (as a file manager hands it over) stays whole.
std::string PresentationFromArguments(const std::vector<std::string>& arguments);

// "CON", "AUX", "NUL", "PRN", "COM1".."COM9", "LPT1".."LPT9" (any case).
bool IsReservedDeviceName(std::string_view name);

// A path the user wrote in host form ("/home/me/deck.ppt") in the drive form
// the converter works with; anything else unchanged.
std::string DriveFormPath(std::string_view text);

// An answer of the script matches an action word or a caption ("&Next >"
// matches "Next >" and "next >"): "&" dropped, case ignored.
bool AnswerIs(std::string_view answer, std::string_view word);

}  // namespace lanterra::pictavo
