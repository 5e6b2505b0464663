// The index output dialog: the target drive and the index name, and from here
// the conversion with the index creation, or the deletion of an index. Also
// the options, the help file, and the program's end.
//
// A Qt view shows it when one is installed. Without a view (headless runs) the
// dialog records its state through the UI port and takes what the user does
// from the scripted answers, one action a line:
//   Drive:<X:>     choose a drive in the drive list
//   Browse         choose a folder (then Folder:<path> or Cancel)
//   Folder:<path>  take that folder (host or drive form) as the card
//   File:<name>    click an index file in the file list
//   Name:<text>    type <text> into the index name box
//   Review:on|off  set "Confirm slide View"
//   Export, Enter  start the conversion and the index creation
//   Delete         delete the named index
//   Options        open the options (the options dialog takes OK or Cancel)
//   Help, F1       open the help file
//   Cancel, Close  leave (asks "Are you sure you want to exit?", then Yes or
//                  No); also what happens when the answers run out
// The button captions ("Export", "Delete", ...) are understood as well.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pictavo/CardFolder.h"
#include "pictavo/frmConvDialog.h"
#include "pictavo/frmPptDialog.h"

namespace lanterra::pictavo {

// The drive the dialog starts on: the last one used when it is a card or
// removable drive (any but C:, the system's own), else the first such drive,
// else the last one used while it is there, else the first drive.
inline constexpr const char* kSystemDrive = "C:";
std::string StartDrive(const std::vector<std::string>& drives, std::string_view lastUsed);

// The index name a deck proposes: its file name without the extension, cut
// to what an index name may be (the characters allowed, no leading "_", 8
// at most). Empty when nothing of it is usable ("講義.pptx", "con.odp").
inline constexpr size_t kIndexStemMax = 8;
std::string IndexStemForDeck(std::string_view presentation);

class frmIndexDialog {
  public:
    enum class Mode { Create, Delete };

    class View {
      public:
        virtual ~View() = default;
        // Shows the window modeless at the position (centred when negative).
        virtual void show(frmIndexDialog& dialog, WindowPosition at) = 0;
        // Drive list, file list, name or check box changed.
        virtual void refresh(const frmIndexDialog& dialog) = 0;
        virtual void hide() = 0;
        // The window goes for good.
        virtual void close() = 0;
        virtual WindowPosition position() const = 0;
        // A folder chosen by the user, in host form; nullopt when cancelled.
        // startFolder is a host folder, or empty for the user's home.
        virtual std::optional<std::string> chooseFolder(const std::string& title,
                                                        const std::string& startFolder) {
            (void)title;
            (void)startFolder;
            return std::nullopt;
        }
    };

    // The conversion entry: the image list, empty when nothing was saved.
    using Converter = std::function<std::string(const ConvertParams&)>;
    // The presentation to be converted, a path or a file name: the one the
    // presentation dialog names, or in the export mode the one open in the
    // presentation program.
    using DeckSource = std::function<std::string()>;

    // Loads the dialog (captions, drives, the drive of IndexDrive, its index
    // files, a name proposal, the review box) and shows it.
    void Show(std::string_view caption, WindowPosition at = {});

    // Captions, from the catalogue.
    const std::string& Caption() const { return caption_; }
    std::string DriveLabel() const;      // 505 "Card Drive"
    std::string NameLabel() const;       // 3700 "Index name:"
    std::string Instruction() const;     // 1001
    std::string ExportCaption() const;   // 3801
    std::string DeleteCaption() const;   // 503
    std::string CancelCaption() const;   // 501
    std::string OptionsCaption() const;  // 504
    std::string HelpCaption() const;     // 3803
    std::string ReviewCaption() const;   // 506
    std::string BrowseCaption() const;   // 1003

    // drvList: drive letters ("C:", "E:"), the selected one.
    const std::vector<std::string>& drives() const { return drives_; }
    const std::string& drive() const { return drive_; }
    // A letter ("E:") or the host folder at a drive's root ("/media/me/CARD").
    void SelectDrive(std::string_view drive);
    // What the drive list shows for a drive: its letter and the host folder
    // it stands for ("E:  /media/me/CARD").
    std::string DriveTitle(const std::string& drive) const;
    // Any folder as the card: a drive's root selects that drive, any other
    // folder gets a letter of its own. Host ("/home/me/card") or drive form.
    void ChooseFolder(std::string_view folder);
    // The folder choice window, then ChooseFolder.
    void Browse();
    // filList: the "*.idx" files in the root of the selected drive.
    const std::vector<std::string>& files() const { return files_; }
    void SelectFile(std::string_view name);
    // Text1: the index name.
    const std::string& name() const { return name_; }
    void SetName(std::string_view text);
    // Check1: "Confirm slide View", kept in AutoMode.
    bool review() const { return review_; }
    void SetReview(bool on);

    // "X:\NAME.IDX" for the name box (".idx" added when the name has no ".").
    std::string IndexFilePath() const;
    // The deck's name ("deck.idx", "deck1.idx", ..., "Lectur~1.idx" where
    // the number does not fit), or "noname.idx", "noname1.idx", ... without
    // one: the first free on the drive and not in the file list.
    std::string DefaultName() const;
    // The checks before Start (Create) or Delete, each failure with its
    // message box; the questions answered No also stop.
    bool Validate(Mode mode);

    // Export: validate, ask, convert, create the index.
    void Start();
    void Delete();
    void Options();
    void Help();
    // Cancel and the close box: asks; on Yes the temporary files go and the
    // dialog is unloaded, which ends the program. Returns true when it closed.
    bool RequestClose();

    bool loaded() const { return loaded_; }
    bool visible() const { return visible_; }

    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
    void setConverter(Converter converter) { converter_ = std::move(converter); }
    void setDeckSource(DeckSource source) { deckSource_ = std::move(source); }
    void setOnUnload(std::function<void()> onUnload) { onUnload_ = std::move(onUnload); }

  private:
    void readDrives();
    std::string restoreChosenFolder(const std::string& stored);
    void storeDrive();
    std::optional<std::string> scriptedChooseFolder(const std::string& title,
                                                    const std::string& startFolder);
    void readFiles();
    void refresh();
    void hide();
    void reappear();
    void unload();
    ConvertParams conversionCall() const;
    void recordState(std::string_view event) const;
    void scheduleScriptedStep();
    void scriptedStep();

    std::string caption_;
    std::vector<std::string> drives_;
    std::string drive_;
    std::vector<std::string> files_;
    std::string name_;
    std::string deckStem_;
    CardFolder card_;
    bool review_ = false;
    bool loaded_ = false;
    bool visible_ = false;
    bool busy_ = false;
    bool stepPending_ = false;
    WindowPosition position_;
    std::shared_ptr<View> view_;
    Converter converter_;
    DeckSource deckSource_;
    std::function<void()> onUnload_;
};

frmIndexDialog& indexDialog();

}  // namespace lanterra::pictavo
