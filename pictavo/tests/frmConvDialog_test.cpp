/*
 * Drives the slide conversion dialog without a window, against a scripted presentation program
 * inside the conversion sandbox. GetImageFileList checks the parameters and starts the program. It
 * then either saves every slide at once when autoFlag is set, or lets answers or a view script
 * step through a review with the dialog's buttons. The result is a list read with SplitImageList
 * and is empty on any failure. The tests check message boxes logged in ui.log, images in the run
 * folder, button enabling and focus, and that each CreateObject is matched by a Quit with no
 * temporary files left.
 */
#include "pictavo/frmConvDialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "pictavo/AppState.h"
#include "pictavo/IniFile.h"
#include "pictavo/tests/ConversionSandbox.h"
#include "platform/fs/FaultyFileSystem.h"

namespace lanterra::pictavo::testing {
namespace {

using Button = frmConvDialog::Button;
using Strings = std::vector<std::string>;

// A view that runs a test's steps while the dialog is shown, and a hook on
// each repaint (the save-all loop repaints after every slide).
class ScriptedView : public frmConvDialog::View {
  public:
    std::function<void(frmConvDialog&)> whileShown;
    // Called with the shown dialog on each repaint; the pointer check skips repaints that come
    // before showModal has recorded the dialog.
    std::function<void(frmConvDialog&)> onRefresh;
    frmConvDialog* dialog = nullptr;
    // Counts close calls; the save-all test expects exactly one.
    int closes = 0;

    // The dialog runs to its end inside this call, so the save-all loop and all its repaints
    // happen before showModal returns.
    void showModal(frmConvDialog& d) override {
        dialog = &d;
        d.RunWithoutWindow();
    }
    void refresh(const frmConvDialog&) override {
        if (onRefresh && dialog) onRefresh(*dialog);
    }
    void close() override { ++closes; }
};

class ConvDialogTest : public ConversionSandbox {
  protected:
    void SetUp() override {
        ConversionSandbox::SetUp();
        dialog_.link().setSleep(recordSleeps());
        script().exportCompleteOnReturn = true;
    }

    // Gives parameters that pass every check, so each test changes only the fields it is about.
    ConvertParams params(bool autoFlag = true) {
        ConvertParams p;
        p.presentationPath = presentation();
        p.outputPath = outputPath();
        p.formatKind = 1;
        p.bitsPerPixel = 24;
        p.qualityFactor = 10;
        p.sizeNumber = 3;  // 576 x 432 keeps the tests quick
        // True saves all slides without review; false leaves the review to the answers or a view
        // script.
        p.autoFlag = autoFlag;
        return p;
    }
    std::string run(const ConvertParams& p) { return dialog_.GetImageFileList(p); }
    // Maps each listed path to the slide number drawn in its image, so tests check which slides
    // were saved and in which order, not only how many.
    std::vector<int> slidesSaved(const std::string& result) {
        std::vector<int> slides;
        for (const auto& path : SplitImageList(result))
            slides.push_back(slideInFile(*lanterra::fs::fileSystem().toHost(path)));
        return slides;
    }
    // Every start of the program must have been matched by a quit, and no temporary file may
    // remain.
    void expectProgramLeftAsFound() {
        EXPECT_EQ(office_->count("Quit"), office_->count("CreateObject"));
        EXPECT_TRUE(temporaryFiles().empty()) << temporaryFiles().size();
    }

    // Used by tests that run one conversion; tests with several runs make a fresh frmConvDialog
    // per case so no state carries over.
    frmConvDialog dialog_;
};

TEST_F(ConvDialogTest, ParamsFromSettings) {
    // Each row gives a format index, a thumbnail base and an auto mode, then the expected kind,
    // bits, quality, size number and autoFlag, which is true exactly when auto mode is 0.
    struct Case {
        int formatIndex, thumbnailBase, autoMode;
        int16_t kind, bits, quality, sizeNumber;
        bool autoFlag;
    } cases[] = {
        {3, 9, 0, 0, 24, 2, 4, true},   {4, 15, 1, 1, 24, 10, 9, false},
        {6, 10, 0, 1, 24, 45, 6, true}, {7, 7, 0, 2, 8, 2, 1, true},
        {9, 9, 0, 3, 8, 2, 4, true},
    };
    for (const auto& c : cases) {
        // The settings store a format as code, bits and quality, so FormatFromIndex fills them;
        // index 4 with base 15 and auto mode 1 must come back as kind 1, 24 bits, quality 10, size
        // 9 and autoFlag false.
        const FormatParams format = FormatFromIndex(c.formatIndex);
        settings().formatCode = format.formatCode;
        settings().bitsPerPixel = format.bitsPerPixel;
        settings().qualityFactor = format.qualityFactor;
        settings().viewThumbnailBase = static_cast<int16_t>(c.thumbnailBase);
        settings().autoMode = static_cast<int16_t>(c.autoMode);
        // The paths are only carried into the result; no row depends on them.
        const ConvertParams p = ParamsFromSettings("E:\\A.PPT", "C:\\W\\~PVT0000.PIC");
        EXPECT_EQ(p.formatKind, c.kind) << c.formatIndex;
        EXPECT_EQ(p.bitsPerPixel, c.bits) << c.formatIndex;
        EXPECT_EQ(p.qualityFactor, c.quality) << c.formatIndex;
        EXPECT_EQ(p.sizeNumber, c.sizeNumber) << c.thumbnailBase;
        // Every row expects reserved to be 2.
        EXPECT_EQ(p.reserved, 2);
        EXPECT_EQ(p.autoFlag, c.autoFlag);
    }
}

TEST_F(ConvDialogTest, ParameterChecksShowTheLastFailingMessage) {
    struct Case {
        const char* what;
        std::function<void(ConvertParams&)> change;
        std::string message;
        // Whether the program is started before the checks fail; only a missing output folder
        // keeps it from starting.
        bool opensProgram;
    } cases[] = {
        {"missing presentation", [](ConvertParams& p) { p.presentationPath = "E:\\NONE.PPTX"; },
         "There was an error in loading PowerPoint.", true},
        {"empty presentation path", [](ConvertParams& p) { p.presentationPath = ""; },
         "There was an error in loading PowerPoint.", true},
        {"missing output folder", [](ConvertParams& p) { p.outputPath = "E:\\NOPE\\~PVT0000.PIC"; },
         "Output directory does not exist.", false},
        {"format kind 4", [](ConvertParams& p) { p.formatKind = 4; },
         "Specification of the image format is different.", true},
        {"12 bits for JPEG", [](ConvertParams& p) { p.bitsPerPixel = 12; },
         "Specification of the number of colors is different.", true},
        {"16 bits for PNG",
         [](ConvertParams& p) {
             p.formatKind = 2;
             p.bitsPerPixel = 16;
         },
         "Specification of the number of colors is different.", true},
        {"quality 1", [](ConvertParams& p) { p.qualityFactor = 1; },
         "Save quality specification exceeds range.", true},
        {"size 17", [](ConvertParams& p) { p.sizeNumber = 17; }, "Size specification is different.",
         true},
        {"kind and quality both wrong: quality comes last",
         [](ConvertParams& p) {
             p.formatKind = 7;
             p.qualityFactor = 300;
         },
         "Save quality specification exceeds range.", true},
        {"missing folder and bad size: size comes last, no program",
         [](ConvertParams& p) {
             p.outputPath = "E:\\NOPE\\~PVT0000.PIC";
             p.sizeNumber = -1;
         },
         "Size specification is different.", false},
    };
    for (const auto& c : cases) {
        // Removing ui.log clears the message record, so messageTexts sees only this case's boxes.
        std::filesystem::remove(root_ / "ui.log");
        office_->clearCalls();
        // Presentations.Open of the double does not look at the file; a real
        // program fails on a missing one, and so does this double when told.
        office_->clearFailures();
        ConvertParams p = params();
        c.change(p);
        // Only the cases that change the presentation path make opening fail, which is what
        // produces the loading message.
        if (p.presentationPath != presentation()) office_->failOn("Presentations.Open");
        frmConvDialog dialog;
        EXPECT_EQ(dialog.GetImageFileList(p), "") << c.what;
        // Exactly one box is shown, with the message of the last failing check after "Error:",
        // even when two checks fail as in the last two rows.
        EXPECT_EQ(messageTexts(), Strings{"Error:" + c.message}) << c.what;
        EXPECT_EQ(office_->count("CreateObject"), c.opensProgram ? 1 : 0) << c.what;
        EXPECT_EQ(office_->count("Quit"), office_->count("CreateObject")) << c.what;
        EXPECT_FALSE(dialog.shown()) << c.what;
    }
    // No case gets far enough to save an image.
    EXPECT_TRUE(savedImages().empty());
    auto events = log();
    ASSERT_FALSE(events.empty());
    // Caption and icon are read from the first message box logged.
    const auto box = std::find_if(events.begin(), events.end(),
                                  [](const auto& e) { return e.kind == "messagebox"; });
    EXPECT_EQ(box->caption, "PowerPoint File Importation");
    EXPECT_EQ(box->icon, "stop");
}

TEST_F(ConvDialogTest, MissingPresentationThatTheProgramOpensAnyway) {
    // The file copy is read after the program opened the presentation, so its
    // failure is the last message.
    ConvertParams p = params();
    p.presentationPath = "E:\\NONE.PPTX";
    // Called directly, CheckParameters returns the code 113 after the loading message.
    EXPECT_EQ(dialog_.CheckParameters(p), "There was an error in loading PowerPoint. (113)");
    p.outputPath = "E:\\NOPE\\X0000.PIC";
    // With the output folder also missing, its message is returned instead; as the cases above
    // show, the program is then not started, so nothing reports the presentation.
    EXPECT_EQ(dialog_.CheckParameters(p), "Output directory does not exist.");
    p.outputPath = outputPath();
    p.presentationPath = presentation();
    // Valid parameters return an empty string and put the presentation path into the caption.
    EXPECT_EQ(dialog_.CheckParameters(p), "");
    EXPECT_EQ(dialog_.caption(), "PowerPoint File Importation - E:\\DECK.PPTX");
}

TEST_F(ConvDialogTest, UnreadableFileCopyGives108With113) {
    // Wraps the host file system so that reading any .PPTX fails, and installs it for every later
    // file access through lanterra::fs::fileSystem().
    auto faulty =
        std::make_shared<lanterra::fs::FaultyFileSystem>(lanterra::fs::makeHostFileSystem());
    lanterra::fs::setFileSystem(faulty);
    faulty->failReadsMatching("*.PPTX");
    EXPECT_EQ(run(params()), "");
    EXPECT_EQ(messageTexts(), Strings{"Error:There was an error in loading PowerPoint. (113)"});
    // Even after this failure the program is quit and the temporary files are removed.
    expectProgramLeftAsFound();
}

TEST_F(ConvDialogTest, AutoFlagSavesEverySlideAndClosesByItself) {
    script().slideCount = 5;
    auto view = std::make_shared<ScriptedView>();
    dialog_.setView(view);
    // With autoFlag set, showModal runs the dialog, which saves all five slides and closes itself.
    const std::string result = run(params());
    EXPECT_EQ(slidesSaved(result), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(savedImages(), (Strings{"~PVT0000.PIC", "~PVT0001.PIC", "~PVT0002.PIC",
                                      "~PVT0003.PIC", "~PVT0004.PIC"}));
    // A list of several images starts with the run folder minus its last character, followed by a
    // NUL and then the names; one image gives a plain full path instead.
    EXPECT_EQ(result.substr(0, RunFolder().size()),
              RunFolder().substr(0, RunFolder().size() - 1) + '\0');
    EXPECT_TRUE(dialog_.closed());
    EXPECT_EQ(view->closes, 1);
    // The label shows current / total and the progress is a percentage.
    EXPECT_EQ(dialog_.label(), "5 / 5");
    EXPECT_EQ(dialog_.progress(), 100);
    EXPECT_TRUE(messageTexts().empty());
    expectProgramLeftAsFound();
    // Size number 3 saves images 576 pixels wide.
    EXPECT_EQ(loadHost(runFolder() / "~PVT0000.PIC").Width(), 576);
}

TEST_F(ConvDialogTest, SingleSlideGivesOneFullPath) {
    script().slideCount = 1;
    EXPECT_EQ(run(params()), RunFolder() + "~PVT0000.PIC");
}

// A 960 x 540 slide is saved at size number 4 twice: aspect mode 1 follows the slide's shape and
// gives 576 rows, while mode 0 keeps 768.
TEST_F(ConvDialogTest, AspectOfTheSlideDecidesTheImageSize) {
    script().slideCount = 1;
    script().slideWidth = 960;
    script().slideHeight = 540;
    ConvertParams p = params();
    p.sizeNumber = 4;
    settings().aspectMode = 1;
    EXPECT_EQ(loadHost(*lanterra::fs::fileSystem().toHost(run(p))).Height(), 576);
    // A second dialog is needed because dialog_ has already run; aspectMode is changed before that
    // run, not before the parameters are built.
    frmConvDialog again;
    settings().aspectMode = 0;
    EXPECT_EQ(loadHost(*lanterra::fs::fileSystem().toHost(again.GetImageFileList(p))).Height(),
              768);
}

TEST_F(ConvDialogTest, NoSlides) {
    script().slideCount = 0;
    EXPECT_EQ(run(params()), "");
    // This message has no "Error:" prefix, and the program is still quit.
    EXPECT_EQ(messageTexts(), Strings{"Acquisition of the number of slides was not possible."});
    expectProgramLeftAsFound();
}

TEST_F(ConvDialogTest, MoreThan400SlidesAsksAndSavesTheFirst400) {
    script().slideCount = 401;
    // Each line of answers replies to the next box in order; Yes accepts converting only the first
    // 400 slides.
    answers("Yes\n");
    ConvertParams p = params();
    p.formatKind = 0;
    p.bitsPerPixel = 1;
    p.sizeNumber = 1;
    settings().aspectMode = 0;
    const std::string result = run(p);
    EXPECT_EQ(SplitImageList(result).size(), 400u);
    // The slide count and the question are joined by a CR in one box.
    EXPECT_EQ(messageTexts(),
              Strings{"Slides 401\rUp to 400 slides can be converted. Continue to create ?"});
    EXPECT_EQ(office_->count("Slides.Export"), 401);  // slide 1 twice, slide 401 never
    EXPECT_EQ(savedImages().size(), 400u);
}

TEST_F(ConvDialogTest, MoreThan400SlidesAnsweredNo) {
    script().slideCount = 401;
    answers("No\n");
    EXPECT_EQ(run(params()), "");
    // Answering No stops before any slide is exported, and the program is still quit.
    EXPECT_EQ(office_->count("Slides.Export"), 0);
    expectProgramLeftAsFound();
}

TEST_F(ConvDialogTest, FirstSlideThatCannotBeRendered) {
    // Failing the first export stops before the dialog is shown.
    office_->failOn("Slides.Export", 1);
    EXPECT_EQ(run(params()), "");
    EXPECT_EQ(messageTexts(), Strings{"There was an error in the slide display."});
    EXPECT_FALSE(dialog_.shown());
    expectProgramLeftAsFound();
}

TEST_F(ConvDialogTest, FailuresDuringSaveAllCloseWithAnEmptyList) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string message;
    } cases[] = {
        {"slide 3 cannot be rendered", [this] { office_->failOn("Slides.Export", 3); },
         "There was an error in the slide display."},
        {"the work folder is full: Cancel",
         [this] {
             // Copies of the third image, ~PVT0002.PIC, fail, so the save asks what to do and
             // Cancel ends the run.
             auto faulty = std::make_shared<lanterra::fs::FaultyFileSystem>(
                 lanterra::fs::makeHostFileSystem());
             lanterra::fs::setFileSystem(faulty);
             faulty->failCopiesMatching("~PVT0002.PIC");
             answers("Cancel\n");
         },
         "Image cannot be saved."},
        {"slide 3 cannot be saved, slide 4 not rendered: the first fault is told",
         [this] {
             auto faulty = std::make_shared<lanterra::fs::FaultyFileSystem>(
                 lanterra::fs::makeHostFileSystem());
             lanterra::fs::setFileSystem(faulty);
             faulty->failCopiesMatching("~PVT0002.PIC");
             // The fifth export call renders slide 4, since slide 1 is exported twice as the
             // 400-slide test counts; the message must still be the earlier save failure.
             office_->failOn("Slides.Export", 5);
             answers("Cancel\n");
         },
         "Image cannot be saved."},
    };
    script().slideCount = 6;
    // Pictures encoded on other threads are still saved, and fail, in slide order.
    for (unsigned workers : {0u, 3u}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + ", encoders " + std::to_string(workers);
            // Failures, file system, message log and saved images are reset so each case starts
            // like a fresh run.
            office_->clearFailures();
            lanterra::fs::setFileSystem(nullptr);
            std::filesystem::remove(root_ / "ui.log");
            for (const auto& name : savedImages()) std::filesystem::remove(runFolder() / name);
            c.arrange();
            frmConvDialog dialog;
            dialog.setEncodingWorkers(workers);
            // Each new dialog needs its own recorded sleep, like dialog_ in SetUp.
            dialog.link().setSleep(recordSleeps());
            EXPECT_EQ(dialog.GetImageFileList(params()), "") << what;
            EXPECT_TRUE(dialog.closed()) << what;
            const Strings texts = messageTexts();
            ASSERT_FALSE(texts.empty()) << what;
            // Only the last box is compared, because the save question may come before it.
            EXPECT_EQ(texts.back(), c.message) << what;
            EXPECT_EQ(office_->count("Quit"), office_->count("CreateObject"));
            EXPECT_TRUE(temporaryFiles().empty()) << what;
        }
    }
}

TEST_F(ConvDialogTest, SaveAllWritesTheSameFilesInTheSameOrderWhateverTheEncoders) {
    script().slideCount = 9;
    // Removes earlier images, runs a fresh dialog with the given number of encoders, and reads
    // every listed file byte for byte next to its path.
    auto filesOf = [&](unsigned workers) {
        for (const auto& name : savedImages()) std::filesystem::remove(runFolder() / name);
        frmConvDialog dialog;
        dialog.setEncodingWorkers(workers);
        dialog.link().setSleep(recordSleeps());
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& path : SplitImageList(dialog.GetImageFileList(params()))) {
            std::ifstream in(*lanterra::fs::fileSystem().toHost(path), std::ios::binary);
            files.emplace_back(path, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        return files;
    };
    // Zero workers is the reference that the runs with 1 and 4 workers must match name for name
    // and byte for byte.
    const auto alone = filesOf(0);
    ASSERT_EQ(alone.size(), 9u);
    for (unsigned workers : {1u, 4u}) {
        const auto together = filesOf(workers);
        ASSERT_EQ(together.size(), alone.size()) << workers;
        for (size_t i = 0; i < alone.size(); ++i) {
            EXPECT_EQ(together[i].first, alone[i].first) << workers;
            // Comparing with == inside EXPECT_TRUE keeps a failure from printing whole image
            // contents.
            EXPECT_TRUE(together[i].second == alone[i].second) << workers << " " << i;
        }
    }
}

TEST_F(ConvDialogTest, EscDuringSaveAllStopsBeforeTheNextSaveAndKeepsTheDialogOpen) {
    script().slideCount = 5;
    struct Case {
        const char* end;
        // The reply to the box after Esc: Completed keeps the two images saved before slide 3, and
        // Cancel keeps none.
        size_t images;
    } cases[] = {{"Completed", 2}, {"Cancel", 0}};
    for (const auto& c : cases) {
        office_->clearCalls();
        frmConvDialog dialog;
        dialog.link().setSleep(recordSleeps());
        auto view = std::make_shared<ScriptedView>();
        bool stillOpen = false;
        // On the repaint for slide 3 the run is still going. Close and Cancel must be ignored,
        // then Escape asks it to stop. The stopRequested test keeps this from repeating on later
        // repaints.
        view->onRefresh = [&](frmConvDialog& d) {
            if (d.running() && d.currentSlide() == 3 && !d.stopRequested()) {
                // Closing is refused and Cancel does nothing while the run goes on.
                EXPECT_FALSE(d.RequestClose());
                d.Cancel();
                EXPECT_FALSE(d.closed());
                d.Escape();
            }
            // Records, at the first repaint after the run stopped, whether the dialog is still
            // open.
            if (!d.running() && d.stopRequested()) stillOpen = !d.closed();
        };
        dialog.setView(view);
        answers(std::string(c.end) + "\n");
        const std::string result = dialog.GetImageFileList(params());
        EXPECT_TRUE(stillOpen) << c.end;
        // The run stops at slide 3 before saving it.
        EXPECT_EQ(dialog.currentSlide(), 3) << c.end;
        EXPECT_EQ(SplitImageList(result).size(), c.images) << c.end;
        // clearCalls at the top of each case makes this count only the case's own Quit.
        EXPECT_EQ(office_->count("Quit"), 1);
        for (const auto& name : savedImages()) std::filesystem::remove(runFolder() / name);
    }
}

TEST_F(ConvDialogTest, ReviewSavesTheChosenSlides) {
    script().slideCount = 4;
    struct Case {
        const char* what;
        std::string answers;
        std::vector<int> slides;
    } cases[] = {
        {"save 1, next, save 2, completed", "&Output\nNext page >\nOutput\nCompleted\n", {1, 2}},
        {"the same ended with Cancel", "&Output\nNext page >\nOutput\nCancel\n", {}},
        {"skip to 3, back to 2, save",
         "Next page >\nNext page >\n< Previous page\nOutput\nCompleted\n",
         {2}},
        {"Esc ends the review", "Output\nEsc\n", {}},
        {"answers run out: the close box", "Output\n", {}},
        {"Output All from the review", "Next page >\nOutput &All\n", {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        for (const auto& name : savedImages()) std::filesystem::remove(runFolder() / name);
        answers(c.answers);
        frmConvDialog dialog;
        dialog.link().setSleep(recordSleeps());
        EXPECT_EQ(slidesSaved(dialog.GetImageFileList(params(false))), c.slides) << c.what;
        EXPECT_TRUE(dialog.closed()) << c.what;
    }
}

// Runs a test's steps once the dialog's timer has fired.
class StepView : public frmConvDialog::View {
  public:
    explicit StepView(std::function<void(frmConvDialog&)> steps) : steps_(std::move(steps)) {}
    // Pumps messages until a button has the focus or the dialog is closed, then runs the steps
    // directly on the dialog.
    void showModal(frmConvDialog& d) override {
        while (!d.closed() && d.focus() == Button::None) lanterra::ui::ui().pumpMessages();
        steps_(d);
    }

  private:
    std::function<void(frmConvDialog&)> steps_;
};

// Returns '1' or '0' for each of six buttons in the order previous, skip, single, all, end,
// cancel, as in the column names of the next test.
std::string buttonStates(const frmConvDialog& d) {
    std::string s;
    for (Button b : {Button::ImagePrev, Button::ImageSkip, Button::ImageToFileSingle,
                     Button::ImageToFileContinue, Button::EndDialog, Button::Command1})
        s += d.Enabled(b) ? '1' : '0';
    return s;
}

TEST_F(ConvDialogTest, ButtonsFollowTheReview) {
    script().slideCount = 3;
    //            prev skip single all end cancel
    dialog_.setView(std::make_shared<StepView>([](frmConvDialog& d) {
        // On slide 1 of 3, Previous and End are off and the focus is on Cancel.
        EXPECT_EQ(buttonStates(d), "011101");
        EXPECT_EQ(d.focus(), Button::Command1);
        d.ImageToFileSingle();
        // Saving one slide stays on slide 1, turns off Output All and turns on End.
        EXPECT_EQ(buttonStates(d), "011011");
        EXPECT_EQ(d.focus(), Button::ImageToFileSingle);
        EXPECT_EQ(d.label(), "1 / 3");
        d.ImageSkip();
        EXPECT_EQ(buttonStates(d), "111011");
        EXPECT_EQ(d.focus(), Button::ImageSkip);
        d.ImageSkip();
        // On the last slide Skip is off and the focus moves to Previous.
        EXPECT_EQ(buttonStates(d), "101011");
        EXPECT_EQ(d.focus(), Button::ImagePrev);
        EXPECT_EQ(slideShown(d.picture()), 3);
        // Pressing a disabled button by caption does nothing and returns false.
        EXPECT_FALSE(d.Press("Next page >"));
        d.ImagePrev();
        EXPECT_EQ(d.currentSlide(), 2);
        EXPECT_EQ(d.label(), "2 / 3");
        // Two of three slides truncates to 66.
        EXPECT_EQ(d.progress(), 66);
        d.EndDialog();
    }));
    EXPECT_EQ(slidesSaved(run(params(false))), std::vector<int>{1});
}

TEST_F(ConvDialogTest, After400SavedImagesSavingIsDisabled) {
    script().slideCount = 2;
    ConvertParams p = params(false);
    p.formatKind = 0;
    p.bitsPerPixel = 1;
    dialog_.setView(std::make_shared<StepView>([](frmConvDialog& d) {
        // Saving the same slide 399 times leaves saving on; the 400th save turns it off and moves
        // the focus to Cancel.
        for (int i = 0; i < 399; ++i) d.ImageToFileSingle();
        EXPECT_TRUE(d.Enabled(Button::ImageToFileSingle));
        d.ImageToFileSingle();
        EXPECT_FALSE(d.Enabled(Button::ImageToFileSingle));
        EXPECT_EQ(d.focus(), Button::Command1);
        d.EndDialog();
    }));
    EXPECT_EQ(SplitImageList(run(p)).size(), 400u);
}

TEST_F(ConvDialogTest, ExportModeConvertsTheOpenPresentationAndLeavesIt) {
    app().exportMode = true;
    script().running = true;
    // The program is already running with an open presentation, so the path in the parameters is
    // not used.
    script().activePresentation = "C:\\talks\\open.pptx";
    script().slideCount = 2;
    ConvertParams p = params();
    p.presentationPath = "ignored";
    EXPECT_EQ(SplitImageList(run(p)).size(), 2u);
    // "WindowState=" counts assignments to the window state; none of these may happen in export
    // mode.
    for (const char* member : {"Close", "Quit", "WindowState=", "Presentations.Open"})
        EXPECT_EQ(office_->count(member), 0) << member;
    EXPECT_EQ(office_->count("ActivePresentation"), 1);
    for (const auto& e : log()) EXPECT_NE(e.kind, "splash");
}

TEST_F(ConvDialogTest, SplashShowsTheProgramWhileItStarts) {
    script().slideCount = 1;
    run(params());
    Strings splash;
    // Splash entries are the logged events with the dialog's caption that are not message boxes;
    // the first must announce the program starting.
    for (const auto& e : log())
        if (e.caption == "PowerPoint File Importation" && e.kind != "messagebox")
            splash.push_back(e.kind + ":" + e.text);
    ASSERT_FALSE(splash.empty());
    EXPECT_NE(splash.front().find("PowerPoint 2007 Starting..."), std::string::npos)
        << splash.front();
}

}  // namespace
}  // namespace lanterra::pictavo::testing
