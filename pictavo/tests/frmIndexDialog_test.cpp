// The index output dialog driven without windows, with a stand-in conversion
// that leaves images in the work folder as the real one does.
#include "pictavo/frmIndexDialog.h"

#include <gtest/gtest.h>

#include "imaging/Image.h"
#include "pictavo/AppState.h"
#include "pictavo/IndexBase.h"
#include "pictavo/IniFile.h"
#include "pictavo/tests/IndexSandbox.h"

namespace lanterra::pictavo {
namespace {

namespace img = lanterra::imaging;
using testing::IndexSandbox;

class IndexDialogTest : public IndexSandbox {
  protected:
    void SetUp() override {
        IndexSandbox::SetUp();
        // Title passed to Show by these tests.
        app().windowTitle = "Pictavo 3.0";
        settings().indexDrive = "E:\\";
        // Each test starts from a new dialog, with hooks for unloading, the deck and the
        // conversion.
        dialog_ = frmIndexDialog{};
        dialog_.setOnUnload([this] { ++unloads_; });
        dialog_.setDeckSource([this] { return deck_; });
        // Records each conversion call so tests can check its parameters, then saves images and
        // returns a list as the conversion does.
        dialog_.setConverter([this](const ConvertParams& call) {
            calls_.push_back(call);
            return convert(call);
        });
    }

    // Saves slides_ images where the conversion would, and returns its list.
    std::string convert(const ConvertParams& call) {
        // Only the folder part of the output path, up to its last backslash, goes into the list;
        // the images themselves are written to runFolder(), which the dialog names as the output
        // folder.
        const std::string folder = call.outputPath.substr(0, call.outputPath.rfind('\\'));
        std::string list = folder;
        for (int i = 0; i < slides_; ++i) {
            img::Image image;
            // Each image gets a different blue value, so the saved files differ.
            image.CreateBitmap(320, 240, 24, img::Bgr{40, 80, static_cast<uint8_t>(60 * i)});
            char name[32];
            std::snprintf(name, sizeof name, "~PVT%04d.JPG", i + 1);
            EXPECT_EQ(image.Save(runFolder() / name, img::kFormatJpeg, 24, 10), img::kOk);
            // Each entry is a NUL, the name, a NUL and then "none".
            list += std::string(1, '\0') + name + std::string(1, '\0') + "none";
        }
        // Zero slides gives an empty string, the result of a failed conversion.
        return slides_ > 0 ? list : std::string();
    }

    // Text and icon of every message box logged, in order.
    std::vector<std::pair<std::string, std::string>> boxes() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : events("messagebox")) out.emplace_back(e.text, e.icon);
        return out;
    }
    void show() { dialog_.Show("Pictavo 3.0"); }

    frmIndexDialog dialog_;
    std::string deck_;  // the presentation being converted
    std::vector<ConvertParams> calls_;
    // Images each conversion produces; set to 0 to make it fail.
    int slides_ = 2;
    int unloads_ = 0;
};

TEST(StartDriveTest, ACardComesBeforeTheSystemDrive) {
    struct Case {
        std::vector<std::string> drives;
        const char* lastUsed;
        const char* expected;
    };
    const Case cases[] = {
        {{"C:", "E:", "F:"}, "C:\\", "E:"},  // the default, the program's drive
        {{"C:", "E:", "F:"}, "F:\\", "F:"},  // the card used last time
        {{"C:", "E:"}, "G:\\", "E:"},        // that card is gone
        {{"C:"}, "C:\\", "C:"},              // no card at all
        {{"C:"}, "", "C:"},
        {{}, "E:\\", ""},
        {{"C:", "D:"}, "d:\\slides", "D:"},  // any case, any folder
    };
    // A last-used drive other than C: is kept while still listed, matched in any case and ignoring
    // a folder after the letter. Otherwise a card drive is taken before C:, and an empty list
    // gives an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(StartDrive(c.drives, c.lastUsed), c.expected) << c.lastUsed;
}

TEST(IndexStemForDeckTest, TheDecksNameCutToAnIndexName) {
    const struct {
        const char* presentation;
        const char* stem;
    } cases[] = {
        {"E:\\talks\\deck.pptx", "deck"},
        {"/home/me/Talks/Lecture 3.odp", "Lecture3"},
        {"C:\\x\\Introduction to optics.pptx", "Introduc"},
        {"deck.v2.final.pptx", "deckv2fi"},  // one "." only: the extension's
        {"E:\\__draft.ppt", "draft"},        // no leading "_"
        {"E:\\a_b.ppt", "a_b"},
        {"E:\\\xe8\xac\x9b\xe7\xbe\xa9.pptx", ""},  // nothing an index name may hold
        {"E:\\con.odp", ""},                        // a device's name
        {"E:\\com1.odp", ""},
        {"noext", "noext"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexStemForDeck(c.presentation), c.stem) << c.presentation;
}

TEST_F(IndexDialogTest, TheDeckNamesTheProposal) {
    put(card() / "deck.idx", "x");
    put(card() / "Lecture3.idx", "x");
    const struct {
        const char* deck;
        const char* proposal;
    } cases[] = {
        {"E:\\talks\\slides.pptx", "slides.idx"},
        {"E:\\talks\\deck.pptx", "deck1.idx"},       // taken: the next free
        {"/home/me/Lecture 3.odp", "Lectur~1.idx"},  // no room for the number
        {"E:\\con.pptx", "noname.idx"},
        {"", "noname.idx"},
    };
    for (const auto& c : cases) {
        deck_ = c.deck;
        show();
        EXPECT_EQ(dialog_.name(), c.proposal) << c.deck;
        // Nothing is taken on F:, so the plain stem is proposed there.
        dialog_.SelectDrive("F:");  // a proposal follows the drive
        EXPECT_EQ(dialog_.name(), IndexStemForDeck(c.deck).empty()
                                      ? std::string("noname.idx")
                                      : IndexStemForDeck(c.deck) + ".idx")
            << c.deck;
        // SelectDrive stored F:\, so the next show would start on F: without this reset.
        settings().indexDrive = "E:\\";
    }
}

// Without a source of its own the dialog takes the presentation dialog's deck.
TEST_F(IndexDialogTest, TheDeckOfThePresentationDialogNamesTheIndex) {
    // With no deck source the dialog reads the path set on pptDialog().
    dialog_.setDeckSource(nullptr);
    pptDialog() = frmPptDialog{};
    pptDialog().SetPath("E:\\talks\\optics.pptx");
    show();
    EXPECT_EQ(dialog_.name(), "optics.idx");
}

// A card mounted where no drive is looked for: the folder gets a letter of
// its own, takes the index like a drive's root, and is the drive next time.
TEST_F(IndexDialogTest, AnyFolderCanBeTheCard) {
    const std::filesystem::path mounted = root_ / "mnt" / "CARD";
    put(mounted / "old.idx", "x");
    // The drive form of the mounted folder is what the settings keep.
    const std::string mountedWindows = windows(mounted);
    deck_ = "E:\\talks\\optics.pptx";
    show();
    ASSERT_EQ(dialog_.drive(), "E:");

    // The folder window is answered with "Folder:" and a host path.
    answers("Folder:" + mounted.string() + "\n");
    dialog_.Browse();
    // The folder gets the letter Z:, added at the end of the drive list; its title is the letter,
    // two spaces and the host path.
    EXPECT_EQ(dialog_.drive(), "Z:");
    EXPECT_EQ(dialog_.drives().back(), "Z:");
    EXPECT_EQ(dialog_.DriveTitle("Z:"), "Z:  " + mounted.string());
    EXPECT_EQ(dialog_.files(), (std::vector<std::string>{"old.idx"}));
    EXPECT_EQ(dialog_.name(), "optics.idx");
    // The settings keep the folder's drive form with a backslash, not the lent letter.
    EXPECT_EQ(settings().indexDrive, mountedWindows + "\\");

    answers("OK\n");
    dialog_.Start();
    ASSERT_EQ(calls_.size(), 1u);
    // The index lies at the folder's root and its two images in a subfolder named after it.
    EXPECT_TRUE(std::filesystem::exists(mounted / "optics.idx"));
    EXPECT_EQ(filesUnder(mounted / "optics").size(), 2u)
        << ::testing::PrintToString(filesUnder(mounted));
    // The message gives the path with the letter in lower case.
    EXPECT_EQ(boxes().back().first, "z:\\optics.idx : Index has been created.");

    // The next run (a new process: the port without the lent letter) starts on
    // that folder again, under its letter.
    lanterra::fs::setFileSystem(nullptr);
    // A new dialog starts on the folder again, lists both indexes and proposes optics1.idx, as
    // optics.idx is now taken.
    frmIndexDialog next;
    next.setDeckSource([] { return std::string("E:\\optics.pptx"); });
    next.Show("Pictavo 3.0");
    EXPECT_EQ(next.drive(), "Z:");
    EXPECT_EQ(next.files(), (std::vector<std::string>{"old.idx", "optics.idx"}));
    EXPECT_EQ(next.name(), "optics1.idx");
}

TEST_F(IndexDialogTest, AChosenFolderThatIsADriveOrNothing) {
    const std::filesystem::path mounted = root_ / "mnt" / "CARD";
    std::filesystem::create_directories(mounted / "sub");
    const std::string mountedWindows = windows(mounted);
    show();
    const struct {
        std::string folder;
        const char* drive;
        const char* message;  // empty: none
    } cases[] = {
        {otherDrive().string() + "/", "F:", ""},  // a drive's root is that drive
        {mounted.string(), "Z:", ""},
        {(mounted / "sub").string(), "Z:", ""},  // inside the lent one: the letter moves
        {(root_ / "nowhere").string(), "Z:", "The drive is not ready."},
        {"E:", "E:", ""},
        {mountedWindows, "Z:", ""},  // drive form too
    };
    // Cases run in order on one dialog, so each starts from the drive the last one left.
    for (const auto& c : cases) {
        std::filesystem::remove(root_ / "ui.log");
        dialog_.ChooseFolder(c.folder);
        EXPECT_EQ(dialog_.drive(), c.drive) << c.folder;
        const auto shown = boxes();
        // An empty message means no box may be shown.
        if (*c.message == 0) {
            EXPECT_TRUE(shown.empty()) << c.folder;
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.folder;
            EXPECT_EQ(shown[0].first, c.message);
        }
    }
    // The last case chose the mounted folder again after the letter had moved to sub, so its drive
    // form is what is stored.
    EXPECT_EQ(settings().indexDrive, mountedWindows + "\\");
    // Cancelling the folder window changes nothing.
    answers("Cancel\n");
    // Cancel keeps Z:, and only this call opened a folder window; ChooseFolder opens none.
    dialog_.Browse();
    EXPECT_EQ(dialog_.drive(), "Z:");
    EXPECT_EQ(events("folderdialog").size(), 1u);
}

// The program folder is where IndexDrive starts: no folder of its own.
TEST_F(IndexDialogTest, TheProgramFolderIsNoChosenCard) {
    // An IndexDrive equal to the program folder selects E: and adds no Z: to the list.
    settings().indexDrive = app().programFolder;
    show();
    EXPECT_EQ(dialog_.drive(), "E:");
    EXPECT_EQ(dialog_.drives(), (std::vector<std::string>{"C:", "E:", "F:"}));
}

TEST_F(IndexDialogTest, LoadRestoresDriveListsIndexFilesAndProposesAName) {
    // Only files ending in .idx in any case are listed. notes.txt and the folder named folder.idx
    // are left out, and OTHER.IDX sorts first.
    put(card() / "talk.idx", "x");
    put(card() / "OTHER.IDX", "x");
    put(card() / "notes.txt", "x");
    std::filesystem::create_directories(card() / "folder.idx");
    settings().autoMode = 1;
    show();
    EXPECT_EQ(dialog_.drive(), "E:");
    EXPECT_EQ(dialog_.drives(), (std::vector<std::string>{"C:", "E:", "F:"}));
    EXPECT_EQ(dialog_.files(), (std::vector<std::string>{"OTHER.IDX", "talk.idx"}));
    // No deck is set, so the proposal is noname.idx.
    EXPECT_EQ(dialog_.name(), "noname.idx");
    // Auto mode 1 shows as the review box checked.
    EXPECT_TRUE(dialog_.review());
    EXPECT_EQ(dialog_.DriveLabel(), "Card Drive");
    EXPECT_EQ(dialog_.NameLabel(), "Index name:");
    EXPECT_EQ(dialog_.ExportCaption(), "Export");
    EXPECT_EQ(dialog_.ReviewCaption(), "Confirm slide View");

    dialog_.SelectFile("talk.idx");
    EXPECT_EQ(dialog_.name(), "talk.idx");
    dialog_.SetReview(false);
    // Clearing the review box stores auto mode 0.
    EXPECT_EQ(settings().autoMode, 0);
}

TEST_F(IndexDialogTest, DefaultNameSkipsNamesTakenAsFileOrFolder) {
    // NONAME.IDX counts whatever its case, and the folder noname1.idx counts too, so noname2.idx
    // is the first free; noname3.idx does not matter.
    put(card() / "NONAME.IDX", "x");
    std::filesystem::create_directories(card() / "noname1.idx");
    put(card() / "noname3.idx", "x");
    show();
    EXPECT_EQ(dialog_.name(), "noname2.idx");
}

TEST_F(IndexDialogTest, ChangingTheDriveRereadsItsFilesAndStoresIt) {
    put(otherDrive() / "f1.idx", "x");
    put(card() / "noname.idx", "x");
    show();
    // noname.idx is taken on E:, so the proposal there is noname1.idx.
    EXPECT_EQ(dialog_.name(), "noname1.idx");
    // A lower-case letter is accepted and shown in upper case.
    dialog_.SelectDrive("f:");
    EXPECT_EQ(dialog_.drive(), "F:");
    EXPECT_EQ(dialog_.files(), (std::vector<std::string>{"f1.idx"}));
    EXPECT_EQ(dialog_.name(), "noname.idx");  // the proposal follows the drive
    // The chosen drive is stored with a trailing backslash.
    EXPECT_EQ(settings().indexDrive, "F:\\");
    dialog_.SetName("mine");
    dialog_.SelectDrive("E:");
    EXPECT_EQ(dialog_.name(), "mine");  // a typed name stays
    dialog_.SelectDrive("Q:");          // no such drive
    EXPECT_EQ(dialog_.drive(), "E:");
}

// A card is known to its user by where it is mounted, not by its letter.
TEST_F(IndexDialogTest, DriveCanBeChosenByTheFolderAtItsRoot) {
    show();
    struct Case {
        std::string folder;
        const char* drive;  // the selected drive afterwards
    } cases[] = {
        {otherDrive().string(), "F:"},
        {card().string() + "/", "E:"},
        {(otherDrive() / ".." / "f").string(), "F:"},
        {(card() / "sub").string(), "F:"},  // not a drive's root: nothing changes
        {(root_ / "nowhere").string(), "F:"},
    };
    std::filesystem::create_directories(card() / "sub");
    for (const auto& c : cases) {
        // SelectDrive takes a host folder as well as a letter; a path that reaches a root through
        // ".." counts as that root.
        dialog_.SelectDrive(c.folder);
        EXPECT_EQ(dialog_.drive(), c.drive) << c.folder;
    }
}

TEST_F(IndexDialogTest, NameRulesInCreateMode) {
    show();
    // Shown for names with forbidden characters, more than one dot, no stem or more than eight
    // characters.
    const std::string nameRule =
        "The index name must be 8 alphanumeric characters or less.\nLong file names cannot be "
        "used.";
    const struct {
        const char* name;
        std::string path;
        std::string message;  // empty: accepted
    } cases[] = {
        {"", "", "Enter Index name"},
        {"demo", "E:\\DEMO.IDX", ""},
        {"Demo.Idx", "E:\\DEMO.IDX", ""},
        {"demo.txt", "E:\\DEMO.TXT",
         "Extensions other than 'IDX' cannot be specified. Check the file name."},
        {"ab^c", "E:\\AB^C.IDX", ""},
        {"a|b", "", nameRule},
        {"a.b.idx", "", nameRule},
        {"abcdefghi", "", nameRule},
        {"abcdefgh", "E:\\ABCDEFGH.IDX", ""},
        {".idx", "", nameRule},
        {"con", "", "This file name cannot be used."},
        {"com1.idx", "", "This file name cannot be used."},
        {"com10", "E:\\COM10.IDX", ""},
        {"_x", "", "Cannot use '_' at first character of file name."},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(root_ / "ui.log");
        dialog_.SetName(c.name);
        // Only rows with a path check it; refused names may form no path.
        if (!c.path.empty()) {
            EXPECT_EQ(dialog_.IndexFilePath(), c.path) << c.name;
        }
        // Validate passes exactly when no message is shown.
        EXPECT_EQ(dialog_.Validate(frmIndexDialog::Mode::Create), c.message.empty()) << c.name;
        const auto shown = boxes();
        if (c.message.empty()) {
            EXPECT_TRUE(shown.empty()) << c.name;
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.name;
            EXPECT_EQ(shown[0].first, c.message);
            // Each refusal uses the exclamation icon.
            EXPECT_EQ(shown[0].second, "exclamation");
        }
    }
}

TEST_F(IndexDialogTest, WhatAlreadyLiesOnTheDriveIsAskedOrRefused) {
    show();
    // Files are added after show, so the checks look at the drive at validation time.
    put(card() / "old.idx", "x");
    std::filesystem::create_directories(card() / "dir.idx");
    std::filesystem::create_directories(card() / "half");
    const struct {
        const char* name;
        const char* answer;
        bool passes;
        std::string message;
    } cases[] = {
        {"old", "No", false, "e:\\old.idx\r\nThis file already exists. Replace existing file ?"},
        {"old", "Yes", true, "e:\\old.idx\r\nThis file already exists. Replace existing file ?"},
        {"dir", "", false,
         "Index cannot be created under this name. There is the same folder name with the index."},
        {"half", "No", false,
         "\r\nThere is a file in the transfer folder for image file. Continue to create index?"},
        {"half", "Yes", true,
         "\r\nThere is a file in the transfer folder for image file. Continue to create index?"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(root_ / "ui.log");
        answers(std::string(c.answer) + "\n");
        dialog_.SetName(c.name);
        EXPECT_EQ(dialog_.Validate(frmIndexDialog::Mode::Create), c.passes) << c.name << c.answer;
        // Each case shows exactly one box.
        ASSERT_EQ(boxes().size(), 1u) << c.name;
        EXPECT_EQ(boxes()[0].first, c.message);
    }
}

TEST_F(IndexDialogTest, DriveThatIsNotReadyAndDeleteModeChecks) {
    show();
    dialog_.SetName("demo");
    EXPECT_FALSE(dialog_.Validate(frmIndexDialog::Mode::Delete));
    // The not-found message gives the path in upper case.
    EXPECT_EQ(boxes().back().first, "E:\\DEMO.IDX:  Cannot be found. Check the file name.");
    put(card() / "demo.idx", "x");
    EXPECT_TRUE(dialog_.Validate(frmIndexDialog::Mode::Delete));
    // Delete mode does not apply the name rules of creation.
    std::filesystem::remove(root_ / "ui.log");
    dialog_.SetName("_x");
    EXPECT_EQ(dialog_.Validate(frmIndexDialog::Mode::Delete), false);
    EXPECT_EQ(boxes().back().first, "E:\\_X.IDX:  Cannot be found. Check the file name.");

    // Only the indexes of the drive root, where the list shows them.
    put(card() / "sub" / "deep.idx", "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE\r\n");
    // Names with a folder, either separator, ".." or a drive letter are refused, and the file
    // under sub is left as it was.
    for (const char* name : {"sub\\deep.idx", "sub/deep.idx", "..\\e\\demo.idx", "F:demo"}) {
        dialog_.SetName(name);
        EXPECT_FALSE(dialog_.Validate(frmIndexDialog::Mode::Delete)) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(card() / "sub" / "deep.idx"));

    // Without the card's folder, the create checks report the drive as not ready.
    std::filesystem::remove_all(card());
    std::filesystem::remove(root_ / "ui.log");
    dialog_.SetName("demo");
    EXPECT_FALSE(dialog_.Validate(frmIndexDialog::Mode::Create));
    EXPECT_EQ(boxes().back().first, "The drive is not ready.");
}

// A write-protected card used to be found only when the first converted
// image could not be moved onto it.
TEST_F(IndexDialogTest, WriteProtectedCardIsRefusedBeforeAnySlideIsConverted) {
    put(card() / "old.idx", "x");
    show();
    dialog_.SetName("demo");
    // Removes the owner's write permission from the card folder.
    std::filesystem::permissions(card(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    answers("OK\n");
    // The write check runs before the conversion, so the converter is never called and no index is
    // written.
    dialog_.Start();
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(boxes().back(),
              (std::pair<std::string, std::string>{"The drive is not ready.", "exclamation"}));
    EXPECT_FALSE(std::filesystem::exists(card() / "demo.idx"));
    // Deleting is refused by the card itself, as before.
    dialog_.SetName("old");
    EXPECT_TRUE(dialog_.Validate(frmIndexDialog::Mode::Delete));
    std::filesystem::permissions(card(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    // With write permission back, the create checks pass again.
    EXPECT_TRUE(dialog_.Validate(frmIndexDialog::Mode::Create));
}

TEST_F(IndexDialogTest, StartConvertsAndCreatesTheIndexOnTheCard) {
    settings().viewThumbnailBase = 15;  // 1920 x 1080: index resolution number 9
    // The format code is passed on as kind 2, with its bits and quality unchanged.
    settings().formatCode = 75;
    settings().bitsPerPixel = 8;
    settings().qualityFactor = 2;
    show();
    dialog_.SetName("demo");
    answers("OK\n");
    dialog_.Start();

    ASSERT_EQ(calls_.size(), 1u);
    const ConvertParams& call = calls_[0];
    // The dialog asks for the images in the run folder, named from ~PVT0001.PIC.
    EXPECT_EQ(call.outputPath, windows(runFolder()) + "\\~PVT0001.PIC");
    EXPECT_EQ(call.formatKind, 2);
    EXPECT_EQ(call.bitsPerPixel, 8);
    EXPECT_EQ(call.qualityFactor, 2);
    EXPECT_EQ(call.sizeNumber, 9);
    EXPECT_EQ(call.reserved, 2);
    EXPECT_TRUE(call.autoFlag);  // review box clear

    EXPECT_TRUE(std::filesystem::exists(card() / "demo.idx"));
    // Named in the save format's extension.
    EXPECT_TRUE(std::filesystem::exists(card() / "demo" / "demo0001.png"));
    // The images are renamed to the stem and a four-digit number from 0001.
    EXPECT_TRUE(std::filesystem::exists(card() / "demo" / "demo0002.png"));
    EXPECT_EQ(boxes().back().first, "e:\\demo.idx : Index has been created.");
    // Hidden while the index was written, back afterwards with the new file.
    EXPECT_TRUE(dialog_.visible());
    EXPECT_EQ(events("dialog", "frmIndexDialog").size(), 3u);  // open, hide, show
    EXPECT_EQ(dialog_.files(), (std::vector<std::string>{"demo.idx"}));
}

TEST_F(IndexDialogTest, StartStopsAtTheQuestionOrAnEmptyList) {
    show();
    dialog_.SetName("demo");
    // Cancel at the confirmation stops before any conversion.
    answers("Cancel\n");
    dialog_.Start();
    EXPECT_TRUE(calls_.empty());

    // An empty result creates no index, and the dialog is shown again.
    slides_ = 0;
    answers("OK\n");
    dialog_.Start();
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(card() / "demo.idx"));
    EXPECT_TRUE(dialog_.visible());
}

TEST_F(IndexDialogTest, ReviewBoxAndExportModeShapeTheCall) {
    app().exportMode = true;
    settings().autoMode = 1;
    show();
    dialog_.SetName("demo");
    answers("OK\n");
    dialog_.Start();
    ASSERT_EQ(calls_.size(), 1u);
    // In export mode the review box is passed as autoFlag false and the presentation path is left
    // empty.
    EXPECT_FALSE(calls_[0].autoFlag);
    EXPECT_EQ(calls_[0].presentationPath, "");
}

TEST_F(IndexDialogTest, DeleteAsksWithTheFolderThenDeletesAndEmptiesTheName) {
    show();
    dialog_.SetName("demo");
    answers("OK\n");
    dialog_.Start();
    ASSERT_TRUE(std::filesystem::exists(card() / "demo.idx"));
    settings().indexDrive = "C:\\";

    std::filesystem::remove(root_ / "ui.log");
    answers("Cancel\n");
    dialog_.Delete();
    ASSERT_EQ(boxes().size(), 1u);
    // The question joins "Index", the path and ": Delete", then names the image folder that goes
    // with it.
    EXPECT_EQ(boxes()[0].first,
              "Indexe:\\demo.idx: Delete\r\n\r\n( All the files under e:\\demo will be deleted. )");
    EXPECT_EQ(boxes()[0].second, "exclamation");
    EXPECT_TRUE(std::filesystem::exists(card() / "demo.idx"));

    // One OK confirms the deletion and one closes the box that follows.
    answers("OK\nOK\n");
    dialog_.Delete();
    EXPECT_FALSE(std::filesystem::exists(card() / "demo.idx"));
    EXPECT_FALSE(std::filesystem::exists(card() / "demo"));
    EXPECT_TRUE(dialog_.files().empty());
    EXPECT_EQ(dialog_.name(), "");
    EXPECT_EQ(settings().indexDrive, "E:\\");
}

TEST_F(IndexDialogTest, ClosingAsksAndOnYesTidiesTheWorkFolder) {
    show();
    put(runFolder() / "~PVT0007.JPG", "x");
    answers("No\n");
    // No keeps the dialog loaded.
    EXPECT_FALSE(dialog_.RequestClose());
    EXPECT_TRUE(dialog_.loaded());
    EXPECT_EQ(boxes().back().first, "Are you sure you want to exit?");
    answers("Yes\n");
    // Yes unloads it once and deletes the images left in the run folder.
    EXPECT_TRUE(dialog_.RequestClose());
    EXPECT_FALSE(dialog_.loaded());
    EXPECT_EQ(unloads_, 1);
    EXPECT_FALSE(std::filesystem::exists(runFolder() / "~PVT0007.JPG"));
}

TEST_F(IndexDialogTest, ScriptNamesAnIndexExportsAndLeaves) {
    // The loop uses the replies in order: drive F:, name talk, review on then off so autoFlag ends
    // true, Enter to start; the rest answer the boxes that follow and close the dialog.
    answers("Drive:F:\nName:talk\nReview:on\nReview:off\nEnter\nOK\nOK\nCancel\nNo\nClose\n");
    // Quitting on unload lets runLoop return once the dialog is gone.
    dialog_.setOnUnload([this] {
        ++unloads_;
        lanterra::ui::ui().quit();
    });
    show();
    lanterra::ui::ui().runLoop();
    EXPECT_EQ(unloads_, 1);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_TRUE(calls_[0].autoFlag);
    EXPECT_TRUE(std::filesystem::exists(otherDrive() / "talk.idx"));
    // Running out of answers closed it with the default Yes.
    const auto shown = boxes();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back().first, "Are you sure you want to exit?");
}

}  // namespace
}  // namespace lanterra::pictavo
