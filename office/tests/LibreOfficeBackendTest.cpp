/*
 * Tests the LibreOffice backend in a sandbox. PDFs are read directly; any other file goes through
 * soffice, here mostly a shell script written by fakeSoffice that records its arguments and does
 * whatever the test asks. The tests cover slide count, page size, exports and in-memory renders,
 * argument checks, objects that answer ObjectGone after close or quit, the profile and its lock,
 * and cleanup of work folders and processes on timeout or stop. They also cover the environment
 * variables that choose soffice and its time limit. RealLibreOfficeTest repeats key cases with an
 * installed soffice, on decks built once per suite.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

#include "imaging/Bitmap.h"
#include "office/BmpFile.h"
#include "office/LibreOfficeBackend.h"
#include "office/ProcessTable.h"
#include "office/StopSignal.h"
#include "office/tests/OfficeSandbox.h"
#include "office/tests/SamplePdf.h"

namespace lanterra::office {
namespace {

namespace stdfs = std::filesystem;
using testing::makePdf;
using testing::OfficeSandbox;

// Gone, or a zombie nobody has reaped yet: either way it runs no more.
bool processRuns(pid_t pid) {
    // readProcessStat gives nothing once the /proc entry is gone, and a zombie's state letter is
    // 'Z'.
    const auto stat = readProcessStat("/proc/" + std::to_string(pid) + "/stat");
    return stat && stat->state != 'Z';
}

void expectColour(const BgrImage& img, int32_t x, int32_t y, int r, int g, int b) {
    const uint8_t* p = img.at(x, y);
    // Allows a tolerance of 3 per channel. The image is BGR, so red is p[2].
    EXPECT_NEAR(p[2], r, 3) << "red at " << x << "," << y;
    EXPECT_NEAR(p[1], g, 3) << "green at " << x << "," << y;
    EXPECT_NEAR(p[0], b, 3) << "blue at " << x << "," << y;
}

class LibreOfficeBackendTest : public OfficeSandbox {
  protected:
    void SetUp() override {
        // Both variables are cleared so a value set in the shell running the tests can't change
        // the results. Each test then gets a fresh Application.
        OfficeSandbox::SetUp();
        ::unsetenv("LANTERRA_SOFFICE");
        ::unsetenv("LANTERRA_SOFFICE_TIMEOUT");
        auto app = libreOfficeBackend()->application("PowerPoint.Application.12");
        ASSERT_TRUE(app.ok());
        app_ = app.value;
    }
    void TearDown() override {
        ::unsetenv("LANTERRA_SOFFICE");
        ::unsetenv("LANTERRA_SOFFICE_TIMEOUT");
        // The application is dropped before the sandbox it works in is taken down.
        app_.reset();
        OfficeSandbox::TearDown();
    }

    // A stand-in soffice: records its arguments in args.txt, finds --outdir
    // (as $outdir) and then runs body.
    stdfs::path fakeSoffice(const std::string& body) {
        auto script = root_ / "fake-soffice";
        // The script writes each argument on its own line into args.txt, then sets outdir to the
        // argument that follows --outdir, so body can write its PDF where the backend looks for
        // it.
        put(script,
            "#!/bin/bash\nprintf '%s\\n' \"$@\" > '" + (root_ / "args.txt").string() +
                "'\noutdir=; prev=\nfor a in \"$@\"; do [ \"$prev\" = --outdir ] && outdir=$a; "
                "prev=$a; done\n" +
                body + "\n");
        ::chmod(script.c_str(), 0755);
        ::setenv("LANTERRA_SOFFICE", script.c_str(), 1);
        // LANTERRA_SOFFICE now names this executable script until a test sets the variable again.
        return script;
    }

    bool workFoldersLeft() const {
        for (const auto& e : stdfs::directory_iterator(root_ / "temp")) {
            // rfind at position 0 is a prefix test on the folder name.
            if (e.path().filename().string().rfind("lanterra-lo-", 0) == 0) return true;
        }
        return false;
    }

    std::shared_ptr<Application> app_;
};

TEST_F(LibreOfficeBackendTest, PdfNeedsNoLibreOffice) {
    ::setenv("LANTERRA_SOFFICE", "/nonexistent/soffice", 1);
    // makePdf takes each page as width and height in points plus red, green and blue from 0 to 1,
    // as the colours checked in these tests show. soffice points nowhere, so the open must not
    // need it.
    put(driveE() / "Deck.pdf", makePdf({{720, 540, 1, 0, 0}, {720, 540, 0, 0, 1}}));
    // The drive path maps into driveE(). Name and full name come back exactly as they were asked
    // for, in capitals.
    auto p = app_->open("E:\\DECK.PDF");
    ASSERT_TRUE(p.ok()) << app_->lastError();
    EXPECT_EQ(p.value->slideCount().value, 2);
    EXPECT_EQ(p.value->slideWidth().value, 720);
    EXPECT_EQ(p.value->slideHeight().value, 540);
    EXPECT_EQ(p.value->name().value, "DECK.PDF");
    EXPECT_EQ(p.value->fullName().value, "E:\\DECK.PDF");
    EXPECT_TRUE(p.value->saved().value);

    ASSERT_EQ(p.value->exportSlide(2, "E:\\PVP2.TMP", "BMP", 1024, 768), Status::Ok);
    auto img = readBmp24(driveE() / "PVP2.TMP");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 1024);
    EXPECT_EQ(img->height, 768);
    // Checking opposite corners shows the page covers the whole 1024 x 768 picture.
    expectColour(*img, 0, 0, 0, 0, 255);
    expectColour(*img, 1023, 767, 0, 0, 255);
}

// Pages are drawn ahead on other threads; whatever order and size the slides
// are asked for in, each export is the page asked for.
TEST_F(LibreOfficeBackendTest, ExportsInAnyOrderGiveThePageAskedFor) {
    put(root_ / "four.pdf",
        makePdf(
            {{720, 540, 1, 0, 0}, {720, 540, 0, 1, 0}, {720, 540, 0, 0, 1}, {720, 540, 1, 1, 1}}));
    auto p = app_->open((root_ / "four.pdf").string());
    ASSERT_TRUE(p.ok()) << app_->lastError();
    const int colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    struct Ask {
        int slide, width, height;
    };
    // Repeats, backward steps and one other size (80 x 60) check that a page drawn ahead for
    // another slide or size is never handed out for this request.
    for (Ask a : {Ask{1, 64, 48},
                  {2, 64, 48},
                  {3, 64, 48},
                  {4, 64, 48},
                  {3, 64, 48},
                  {2, 80, 60},
                  {3, 64, 48},
                  {1, 64, 48},
                  {1, 64, 48}}) {
        ASSERT_EQ(p.value->exportSlide(a.slide, "E:\\PVP.TMP", "BMP", a.width, a.height),
                  Status::Ok);
        auto img = readBmp24(driveE() / "PVP.TMP");
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, a.width);
        EXPECT_EQ(img->height, a.height);
        const int* c = colours[a.slide - 1];
        expectColour(*img, a.width / 2, a.height / 2, c[0], c[1], c[2]);
    }
    // Closed while the next page is still being drawn.
    ASSERT_EQ(p.value->exportSlide(1, "E:\\PVP.TMP", "BMP", 2048, 1536), Status::Ok);
    // close must return while a 2048 x 1536 page may still be being drawn.
    EXPECT_EQ(p.value->close(), Status::Ok);
}

// The picture handed over in memory is the one the export writes, pixel for
// pixel, and the two ways share the pages drawn ahead.
TEST_F(LibreOfficeBackendTest, SlideInMemoryIsTheExportedFile) {
    // The middle page isn't 4:3, and widths of 333 and 97 give rows that aren't a multiple of four
    // bytes.
    put(root_ / "three.pdf",
        makePdf({{720, 540, 1, 0, 0}, {960.009, 540, 0, 1, 0}, {720, 540, 0.2, 0.4, 0.6}}));
    auto p = app_->open((root_ / "three.pdf").string());
    ASSERT_TRUE(p.ok()) << app_->lastError();
    for (int slide : {1, 2, 3, 3, 1}) {
        for (auto [w, h] : {std::pair{333, 97}, std::pair{64, 48}}) {
            SCOPED_TRACE(std::to_string(slide) + " " + std::to_string(w) + "x" + std::to_string(h));
            imaging::Bitmap inMemory;
            ASSERT_EQ(p.value->renderSlide(slide, w, h, inMemory), Status::Ok);
            ASSERT_EQ(p.value->exportSlide(slide, "E:\\PVP.TMP", "BMP", w, h), Status::Ok);
            auto file = readBmp24(driveE() / "PVP.TMP");
            ASSERT_TRUE(file);
            ASSERT_EQ(inMemory.width, w);
            ASSERT_EQ(inMemory.height, h);
            EXPECT_EQ(inMemory.bits, 24);
            // Comparing w * 3 bytes per row leaves out the file's row padding. Row y of the file,
            // read through at(0, y), is compared with row y of the bitmap.
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(std::memcmp(inMemory.row(y), file->at(0, y), size_t(w) * 3), 0) << y;
        }
    }
}

TEST_F(LibreOfficeBackendTest, ExportIsExactlyTheSizeAskedForWhateverTheShape) {
    put(root_ / "odd.pdf", makePdf({{960.009, 540, 0, 1, 0}}));
    auto p = app_->open((root_ / "odd.pdf").string());
    ASSERT_TRUE(p.ok()) << app_->lastError();
    EXPECT_EQ(p.value->slideWidth().value, 960);
    // 1024 x 576 matches the 16:9 page; the others, down to 1 x 1 and the tall 97 x 333, don't.
    // The corner checks show the page is stretched to fill them, not fitted inside with a border.
    const std::pair<int, int> sizes[] = {{1024, 576}, {1024, 768}, {1, 1}, {333, 97}, {97, 333}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ASSERT_EQ(p.value->exportSlide(1, (root_ / "x.bmp").string(), "BMP", w, h), Status::Ok);
        auto img = readBmp24(root_ / "x.bmp");
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, w);
        EXPECT_EQ(img->height, h);
        // Covered to the last pixel: no paper-white edge from rounding.
        expectColour(*img, w - 1, h - 1, 0, 255, 0);
        expectColour(*img, 0, 0, 0, 255, 0);
    }
}

struct SizeCase {
    double width, height;
    double slideWidth, slideHeight;
};

TEST_F(LibreOfficeBackendTest, PageSizeIsRoundedToWholePoints) {
    // Sizes round to the nearest whole point: 960.009 gives 960, 719.6 gives 720 and 540.4 gives
    // 540, while 0.5 and 1.4 both become 1.
    const SizeCase cases[] = {
        {960.009448818898, 540, 960, 540},
        {719.6, 540.4, 720, 540},
        {612, 792, 612, 792},
        {0.5, 1.4, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        put(root_ / "s.pdf", makePdf({{c.width, c.height, 1, 1, 1}}));
        auto p = app_->open((root_ / "s.pdf").string());
        ASSERT_TRUE(p.ok()) << app_->lastError();
        EXPECT_EQ(p.value->slideWidth().value, c.slideWidth);
        EXPECT_EQ(p.value->slideHeight().value, c.slideHeight);
    }
}

TEST_F(LibreOfficeBackendTest, ExportRefusesBadArguments) {
    put(root_ / "d.pdf", makePdf({{720, 540, 1, 1, 1}}));
    auto p = app_->open((root_ / "d.pdf").string()).value;
    ASSERT_TRUE(p);
    // Slides 0 and 2 lie outside the one-page deck, and BMP is the only filter. Width and height
    // must be positive and within limits that the last two cases exceed, one on width alone and
    // one on both.
    struct Case {
        int32_t slide;
        const char* filter;
        int32_t w, h;
        Status status;
    } cases[] = {
        {0, "BMP", 10, 10, Status::InvalidArgument},
        {2, "BMP", 10, 10, Status::InvalidArgument},
        {1, "JPG", 10, 10, Status::NotSupported},
        {1, "BMP", 0, 10, Status::InvalidArgument},
        {1, "BMP", 10, -5, Status::InvalidArgument},
        {1, "BMP", 100000, 10, Status::InvalidArgument},
        {1, "BMP", 16384, 16384, Status::InvalidArgument},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p->exportSlide(c.slide, (root_ / "x.bmp").string(), c.filter, c.w, c.h), c.status)
            << c.slide << " " << c.filter << " " << c.w << "x" << c.h;
        // In memory the filter is always BMP; the rest is checked alike.
        imaging::Bitmap picture;
        // renderSlide takes no filter, so the JPG case has no in-memory counterpart.
        if (std::string_view(c.filter) == "BMP") {
            EXPECT_EQ(p->renderSlide(c.slide, c.w, c.h, picture), c.status)
                << c.slide << " " << c.w << "x" << c.h;
        }
    }
    // A folder that doesn't exist fails the write as Failed, not FileNotFound. Copying a slide to
    // the clipboard isn't offered.
    EXPECT_EQ(p->exportSlide(1, (root_ / "missing-folder" / "x.bmp").string(), "BMP", 8, 8),
              Status::Failed);
    EXPECT_EQ(p->copySlide(1), Status::NotSupported);
}

TEST_F(LibreOfficeBackendTest, ClosedAndQuitObjectsAnswerNoMore) {
    put(root_ / "d.pdf", makePdf({{720, 540, 1, 1, 1}}));
    auto first = app_->open((root_ / "d.pdf").string()).value;
    auto second = app_->open((root_ / "d.pdf").string()).value;
    ASSERT_TRUE(first && second);
    // The newest open is the active presentation; closing it makes the earlier one active again.
    EXPECT_EQ(app_->activePresentation().value, second);
    ASSERT_EQ(second->close(), Status::Ok);
    EXPECT_EQ(second->slideCount().status, Status::ObjectGone);
    imaging::Bitmap picture;
    EXPECT_EQ(second->renderSlide(1, 8, 8, picture), Status::ObjectGone);
    EXPECT_EQ(app_->activePresentation().value, first);
    // After quit, every presentation and the application itself answer ObjectGone, and nothing
    // more opens.
    ASSERT_EQ(app_->quit(), Status::Ok);
    EXPECT_EQ(first->slideCount().status, Status::ObjectGone);
    EXPECT_EQ(app_->version().status, Status::ObjectGone);
    EXPECT_EQ(app_->open((root_ / "d.pdf").string()).status, Status::ObjectGone);
}

TEST_F(LibreOfficeBackendTest, WindowStateReadsBackWhatWasSet) {
    // There is no window to change: values that are set are stored and read back.
    EXPECT_EQ(app_->setWindowState(kWindowMinimized), Status::Ok);
    EXPECT_EQ(app_->windowState().value, kWindowMinimized);
    EXPECT_EQ(app_->setAssistantVisible(false), Status::Ok);
    EXPECT_EQ(app_->setVisible(true), Status::Ok);
    EXPECT_TRUE(app_->visible().value);
    EXPECT_EQ(app_->setNoticeTexts({"a", "b", "c", "d"}), Status::Ok);
    // The window of the object model before version 8 is not there.
    EXPECT_EQ(app_->appWindowState().status, Status::NotSupported);
}

TEST_F(LibreOfficeBackendTest, BadInputFails) {
    put(root_ / "broken.pdf", "%PDF-1.4\nthis is not a PDF at all\n");
    put(root_ / "empty.pptx", "");
    ::setenv("LANTERRA_SOFFICE", "/nonexistent/soffice", 1);
    // A missing file, an unmapped drive and a folder all give FileNotFound. A file that begins
    // like a PDF but isn't one gives Failed.
    EXPECT_EQ(app_->open((root_ / "missing.pptx").string()).status, Status::FileNotFound);
    EXPECT_EQ(app_->open("Q:\\NODRIVE\\X.PPT").status, Status::FileNotFound);
    EXPECT_EQ(app_->open(root_.string()).status, Status::FileNotFound);  // a folder
    EXPECT_EQ(app_->open((root_ / "broken.pdf").string()).status, Status::Failed);
    // No soffice to convert with: nothing is running that could open it.
    EXPECT_EQ(app_->open((root_ / "empty.pptx").string()).status, Status::NotRunning);
    // Every failure leaves a reason in lastError.
    EXPECT_FALSE(app_->lastError().empty());
}

TEST_F(LibreOfficeBackendTest, SofficeRunsWithItsOwnProfileAndHiddenSlides) {
    put(root_ / "made.pdf", makePdf({{720, 540, 1, 0, 0}, {720, 540, 0, 1, 0}, {720, 540, 0, 0, 1}},
                                    testing::kImpressCreator));
    // The script copies a ready PDF to $outdir/talk.pdf, named after the input file.
    fakeSoffice("cp '" + (root_ / "made.pdf").string() + "' \"$outdir/talk.pdf\"");
    put(driveE() / "talk.pptx", "PK not really");
    // The file is asked for in capitals while it is stored as talk.pptx; args[10] shows the host
    // path soffice was given.
    auto p = app_->open("E:\\TALK.PPTX");
    ASSERT_TRUE(p.ok()) << app_->lastError();
    EXPECT_EQ(p.value->slideCount().value, 3);

    std::vector<std::string> args;
    std::ifstream in(root_ / "args.txt");
    for (std::string line; std::getline(in, line);) args.push_back(line);
    // There are eleven arguments: the profile first, the filter string that exports hidden slides
    // at 7, and the input last.
    ASSERT_EQ(args.size(), 11u);
    EXPECT_EQ(args[0],
              "-env:UserInstallation=" + fileUrl(root_ / "appdata" / "lanterra" / "lo-profile"));
    EXPECT_NE(std::find(args.begin(), args.end(), "--headless"), args.end());
    EXPECT_EQ(args[7],
              "pdf:impress_pdf_Export:{\"ExportHiddenSlides\":{\"type\":\"boolean\",\"value\":"
              "\"true\"}}");
    EXPECT_EQ(args[10], (driveE() / "talk.pptx").string());
    // The work folder that held outdir is gone once the open returns.
    EXPECT_FALSE(workFoldersLeft());
}

// Two conversions at once (a script converting decks side by side) would
// share one profile, and the second LibreOffice would end with an error.
TEST_F(LibreOfficeBackendTest, AProfileInUseGivesTheConversionOneOfItsOwn) {
    put(root_ / "made.pdf", makePdf({{720, 540, 1, 0, 0}}, testing::kImpressCreator));
    fakeSoffice("cp '" + (root_ / "made.pdf").string() + "' \"$outdir/talk.pdf\"");
    put(driveE() / "talk.pptx", "PK not really");
    const auto shared = root_ / "appdata" / "lanterra" / "lo-profile";
    auto profileOfOneRun = [&] {
        auto p = app_->open("E:\\TALK.PPTX");
        EXPECT_TRUE(p.ok()) << app_->lastError();
        std::ifstream in(root_ / "args.txt");
        std::string first;
        std::getline(in, first);
        return first;
    };

    stdfs::create_directories(shared.parent_path());
    // Holding an exclusive flock on lo-profile.lock acts as a conversion already using the shared
    // profile.
    const int held = ::open((shared.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // another conversion is running
    const std::string own = profileOfOneRun();
    EXPECT_NE(own, "-env:UserInstallation=" + fileUrl(shared));
    // While the shared profile is busy, the conversion gets a private one inside its own work
    // folder under temp.
    EXPECT_NE(own.find("/temp/lanterra-lo-"), std::string::npos) << own;
    EXPECT_FALSE(workFoldersLeft());  // the profile went with its work folder
    ::close(held);

    // Once the lock is released, the shared profile is used again.
    EXPECT_EQ(profileOfOneRun(), "-env:UserInstallation=" + fileUrl(shared));
}

TEST_F(LibreOfficeBackendTest, FileUrlEscapesWhatAUrlCannotHold) {
    // Space and percent are percent-encoded, and é becomes its UTF-8 bytes. Letters, digits, '/',
    // '-', '_', '.' and '~' stay as they are.
    EXPECT_EQ(fileUrl("/a b/c%d/é"), "file:///a%20b/c%25d/%C3%A9");
    EXPECT_EQ(fileUrl("/plain/path-1_2.x~"), "file:///plain/path-1_2.x~");
}

TEST_F(LibreOfficeBackendTest, HangingSofficeIsEndedWithEverythingItStarted) {
    // The script saves its own PID, starts a background sleep, saves that PID and waits, so it
    // never ends by itself.
    fakeSoffice("echo $$ > '" + (root_ / "pid").string() + "'\nsleep 300 &\necho $! > '" +
                (root_ / "child").string() + "'\nwait");
    ::setenv("LANTERRA_SOFFICE_TIMEOUT", "1", 1);
    put(root_ / "slow.pptx", "x");
    const auto lock = root_ / "appdata" / "lanterra" / "lo-profile" / ".lock";
    // A lock file is left in the shared profile, as a killed soffice would leave it.
    put(lock, "held by the killed soffice");
    const auto start = std::chrono::steady_clock::now();
    auto p = app_->open((root_ / "slow.pptx").string());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(p.status, Status::Timeout);
    // The script would sleep 300 s, so finishing within 30 s shows the open stopped at the
    // one-second limit.
    EXPECT_LT(took, std::chrono::seconds(30));
    const pid_t shell = std::atoi(get(root_ / "pid").c_str());
    const pid_t child = std::atoi(get(root_ / "child").c_str());
    ASSERT_GT(shell, 0);
    ASSERT_GT(child, 0);
    // Both the script and the sleep it started must be ended, not only the process the backend ran
    // directly.
    EXPECT_FALSE(processRuns(shell));
    EXPECT_FALSE(processRuns(child));
    EXPECT_FALSE(workFoldersLeft());
    // The next start must not find the profile held.
    EXPECT_FALSE(stdfs::exists(lock));
}

TEST_F(LibreOfficeBackendTest, DyingOrUselessSofficeFailsTheOpen) {
    put(root_ / "deck.pptx", "x");
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"killed", "kill -KILL $$"},
        {"exit status", "exit 3"},
        {"no PDF written", "exit 0"},
        {"a broken PDF", "echo '%PDF-1.4 broken' > \"$outdir/deck.pdf\""},
        {"a helper left behind",
         "sleep 300 & echo $! > '" + (root_ / "child").string() + "'; exit 1"},
    };
    // Each of these failures of soffice must end as Failed with no work folder left. Only the last
    // case writes the child file, which is read after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakeSoffice(c.body);
        EXPECT_EQ(app_->open((root_ / "deck.pptx").string()).status, Status::Failed);
        EXPECT_FALSE(workFoldersLeft());
    }
    const pid_t child = std::atoi(get(root_ / "child").c_str());
    ASSERT_GT(child, 0);
    // The helper that the script left running must be ended as well.
    EXPECT_FALSE(processRuns(child));
}

// LibreOffice loads a file no presentation filter takes as a text document
// and exports its page all the same: only what it opened as a presentation
// or a drawing becomes slides.
TEST_F(LibreOfficeBackendTest, OnlyWhatTheOfficeOpensAsSlidesIsAPresentation) {
    put(root_ / "deck.pptx", "x");
    // The Creator field of the PDF decides. Impress and Draw count and anything else fails.
    // "(Impressum)" shows the match is on the whole name, not a prefix, and an empty string makes
    // a PDF without a Creator.
    const struct {
        const char* creator;
        bool slides;
    } cases[] = {
        {testing::kImpressCreator, true},
        {"(Draw)", true},
        {"(LibreOffice Impress)", true},
        {"<FEFF005700720069007400650072>", false},  // Writer
        {"(Calc)", false},
        {"(Math)", false},
        {"(Impressum)", false},
        {"()", false},
        {"", false},  // no Creator at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.creator);
        put(root_ / "made.pdf", makePdf({{720, 540, 1, 0, 0}}, c.creator));
        fakeSoffice("cp '" + (root_ / "made.pdf").string() + "' \"$outdir/deck.pdf\"");
        const auto p = app_->open((root_ / "deck.pptx").string());
        EXPECT_EQ(p.ok(), c.slides);
        if (!c.slides) {
            EXPECT_EQ(p.status, Status::Failed);
            // The reason names the file as no presentation.
            EXPECT_NE(app_->lastError().find("is not a presentation"), std::string::npos)
                << app_->lastError();
        }
        EXPECT_FALSE(workFoldersLeft());
    }
}

TEST_F(LibreOfficeBackendTest, SofficeIsAvailableOnlyAsAnExecutable) {
    ::setenv("LANTERRA_SOFFICE", "/nonexistent/soffice", 1);
    // Only an existing, executable file that isn't a folder counts. A bare name that can't be
    // found doesn't count either.
    EXPECT_FALSE(sofficeAvailable());
    put(root_ / "not-executable", "#!/bin/sh\n");
    ::setenv("LANTERRA_SOFFICE", (root_ / "not-executable").c_str(), 1);
    EXPECT_FALSE(sofficeAvailable());
    fakeSoffice("exit 0");
    EXPECT_TRUE(sofficeAvailable());
    ::setenv("LANTERRA_SOFFICE", "no-such-program-on-path", 1);
    EXPECT_FALSE(sofficeAvailable());
    stdfs::create_directories(root_ / "folder");
    ::setenv("LANTERRA_SOFFICE", (root_ / "folder").c_str(), 1);
    EXPECT_FALSE(sofficeAvailable());
}

TEST_F(LibreOfficeBackendTest, TimeLimitComesFromTheEnvironment) {
    using std::chrono::milliseconds;
    // The value is in seconds and may have a fraction. Empty, zero, negative, or anything that
    // isn't a plain number falls back to 120 s.
    const std::pair<const char*, milliseconds> cases[] = {
        {"", milliseconds(120000)},   {"2.5", milliseconds(2500)},   {"0", milliseconds(120000)},
        {"-4", milliseconds(120000)}, {"ten", milliseconds(120000)}, {"30s", milliseconds(120000)},
    };
    for (const auto& [text, limit] : cases) {
        ::setenv("LANTERRA_SOFFICE_TIMEOUT", text, 1);
        EXPECT_EQ(sofficeTimeLimit(), limit) << text;
    }
}
// Ctrl-C during a conversion used to leave soffice running.
TEST_F(LibreOfficeBackendTest, AStopEndsSofficeWithEverythingItStarted) {
    fakeSoffice("echo $$ > '" + (root_ / "pid").string() + "'\nsleep 300 &\necho $! > '" +
                (root_ / "child").string() + "'\nwait");
    put(root_ / "slow.pptx", "x");
    // With StopOnSignals in place, the SIGINT sent below is recorded by stopSignal instead of
    // ending the test process.
    StopOnSignals stopOnSignals;
    std::thread interrupter([&] {
        // Waits up to 3000 x 10 ms = 30 s for the script to write the child PID, so the signal
        // arrives after the sleep has started.
        for (int i = 0; i < 3000 && get(root_ / "child").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(::getpid(), SIGINT);
    });
    auto p = app_->open((root_ / "slow.pptx").string());
    interrupter.join();
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(stopSignal(), SIGINT);
    const pid_t shell = std::atoi(get(root_ / "pid").c_str());
    const pid_t child = std::atoi(get(root_ / "child").c_str());
    ASSERT_GT(shell, 0);
    ASSERT_GT(child, 0);
    EXPECT_FALSE(processRuns(shell));
    EXPECT_FALSE(processRuns(child));
    EXPECT_FALSE(workFoldersLeft());
    // Nothing more starts until the stop is forgotten.
    EXPECT_FALSE(app_->open((root_ / "slow.pptx").string()).ok());
    // clearStopSignal resets stopSignal to 0.
    clearStopSignal();
    EXPECT_EQ(stopSignal(), 0);
}

// With the real LibreOffice, on decks made by tools/sample-deck.
class RealLibreOfficeTest : public LibreOfficeBackendTest {
  protected:
    static void SetUpTestSuite() {
        // Without soffice the setup returns early with made_ still false, and SetUp then skips
        // each test.
        if (!sofficeAvailable()) return;
        std::string pattern = (stdfs::temp_directory_path() / "lanterra-decks-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        decks_ = pattern;
        const std::string tool =
            std::string(LANTERRA_SOURCE_DIR) + "/tools/sample-deck/make-deck.sh";
        const std::string wide =
            tool + " --slides 2 --aspect 16:9 '" + (decks_ / "wide.fodp").string() + "'";
        const std::string classic = tool + " --slides 3 --aspect 4:3 --hidden 2 --pptx '" +
                                    (decks_ / "classic.fodp").string() + "'";
        // A text document, made by the office itself.
        std::ofstream(decks_ / "letter.txt") << "Dear reader,\nthis is a letter.\n";
        // soffice converts the letter itself, with a profile inside decks_, to produce a real text
        // document.
        const std::string letter = "cd '" + decks_.string() + "' && '" + sofficeProgram() +
                                   "' -env:UserInstallation=" + fileUrl(decks_ / "profile") +
                                   " --headless --convert-to odt letter.txt >/dev/null 2>&1";
        // made_ is true only if all three commands exit with 0 and letter.odt exists.
        made_ = std::system(wide.c_str()) == 0 && std::system(classic.c_str()) == 0 &&
                std::system(letter.c_str()) == 0 && stdfs::exists(decks_ / "letter.odt");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing.
        if (!decks_.empty()) stdfs::remove_all(decks_, ec);
    }
    void SetUp() override {
        // The skip comes first, so a missing soffice skips the test instead of failing it.
        if (!sofficeAvailable()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
        ASSERT_TRUE(made_) << "tools/sample-deck/make-deck.sh failed";
        LibreOfficeBackendTest::SetUp();
    }

    // These are static, so the decks are made once and shared by every test in the suite.
    static inline stdfs::path decks_;
    static inline bool made_ = false;
};

// Background colours of slides 1 to 3 in tools/sample-deck/make-deck.sh.
constexpr int kDeckColours[3][3] = {{0xc0, 0x39, 0x2b}, {0x24, 0x71, 0xa3}, {0x1e, 0x84, 0x49}};

TEST_F(RealLibreOfficeTest, PptxSlidesComeOutInOrderWithHiddenOnes) {
    auto p = app_->open((decks_ / "classic.pptx").string());
    ASSERT_TRUE(p.ok()) << app_->lastError();
    EXPECT_EQ(p.value->slideCount().value, 3);  // slide 2 is hidden and still counts
    EXPECT_EQ(p.value->slideWidth().value, 720);
    EXPECT_EQ(p.value->slideHeight().value, 540);
    std::vector<uint8_t> centres[3];
    for (int32_t slide = 1; slide <= 3; ++slide) {
        SCOPED_TRACE(slide);
        auto file = root_ / ("s" + std::to_string(slide) + ".bmp");
        ASSERT_EQ(p.value->exportSlide(slide, file.string(), "BMP", 1024, 768), Status::Ok);
        auto img = readBmp24(file);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, 1024);
        EXPECT_EQ(img->height, 768);
        const auto& c = kDeckColours[slide - 1];
        // The background is checked near the top-left corner, away from the number.
        expectColour(*img, 4, 4, c[0], c[1], c[2]);
        // The number is drawn in white in the middle of the slide.
        int white = 0;
        // Counts near-white pixels across the middle of row 330.
        for (int32_t x = 300; x < 724; ++x) {
            const uint8_t* px = img->at(x, 330);
            white += (px[0] > 240 && px[1] > 240 && px[2] > 240) ? 1 : 0;
        }
        EXPECT_GT(white, 10);
    }
    EXPECT_FALSE(workFoldersLeft());
    // A new profile starts stamped: LibreOffice keeps the stamp when it
    // writes its settings back, and skipped its start-up self-test (which
    // leaves its log in the profile).
    const auto profile = root_ / "appdata" / "lanterra" / "lo-profile" / "user";
    EXPECT_NE(get(profile / "registrymodifications.xcu").find("ooSetupLastVersion"),
              std::string::npos);
    EXPECT_TRUE(stdfs::exists(profile / "config"));  // the office made the rest as usual
    EXPECT_FALSE(stdfs::exists(profile / "GraphicsRenderTests.log"));
}

TEST_F(RealLibreOfficeTest, TwoConversionsAtOnceBothFinish) {
    std::vector<std::thread> runs;
    // -1 marks a run that didn't get a count; each thread writes only its own element.
    std::vector<int> slides(2, -1);
    for (int i = 0; i < 2; ++i) {
        runs.emplace_back([&, i] {
            // Each thread has its own Application, so the two conversions run at the same time.
            auto app = libreOfficeBackend()->application("PowerPoint.Application.12");
            if (!app.ok()) return;
            auto p = app.value->open((decks_ / "wide.fodp").string());
            if (p.ok()) slides[i] = p.value->slideCount().value;
        });
    }
    for (auto& run : runs) run.join();
    EXPECT_EQ(slides, (std::vector<int>{2, 2}));
    EXPECT_FALSE(workFoldersLeft());
}

TEST_F(RealLibreOfficeTest, WideOdpPageIsWholePoints) {
    auto p = app_->open((decks_ / "wide.fodp").string());
    ASSERT_TRUE(p.ok()) << app_->lastError();
    EXPECT_EQ(p.value->slideCount().value, 2);
    EXPECT_EQ(p.value->slideWidth().value, 960);  // LibreOffice writes 960.009
    EXPECT_EQ(p.value->slideHeight().value, 540);
    ASSERT_EQ(p.value->exportSlide(2, (root_ / "w.bmp").string(), "BMP", 1024, 576), Status::Ok);
    auto img = readBmp24(root_ / "w.bmp");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 1024);
    EXPECT_EQ(img->height, 576);
    expectColour(*img, 4, 4, kDeckColours[1][0], kDeckColours[1][1], kDeckColours[1][2]);
}

// A zip archive holding one stored file.
std::string zipOf(const std::string& name, const std::string& content) {
    // This is the bitwise CRC-32 that zip stores. 0u - (crc & 1u) is all ones when the low bit is
    // set, so the polynomial is applied only then.
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : content) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
        return out;
    };
    const auto size = static_cast<uint32_t>(content.size());
    const auto nameSize = static_cast<uint32_t>(name.size());
    // The entry is stored without compression, so compressed and uncompressed sizes match. This
    // shared block holds the CRC, both sizes, the name length and an empty extra field.
    const std::string sizes = le(crc, 4) + le(size, 4) + le(size, 4) + le(nameSize, 2) + le(0, 2);
    const std::string local =
        "PK\x03\x04" + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + sizes + name + content;
    const std::string central = "PK\x01\x02" + le(20, 2) + le(20, 2) + le(0, 2) + le(0, 2) +
                                le(0, 4) + sizes + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) +
                                le(0, 4) + name;
    // The end record lists one entry, the central directory's size, and its offset. That offset
    // equals the local part's length, since the central directory follows it directly.
    return local + central + "PK\x05\x06" + le(0, 4) + le(1, 2) + le(1, 2) +
           le(static_cast<uint32_t>(central.size()), 4) +
           le(static_cast<uint32_t>(local.size()), 4) + le(0, 2);
}

// Files that are no presentation, however they are named: LibreOffice opens
// most of them as a text document, which must not come out as a slide.
TEST_F(RealLibreOfficeTest, WhatIsNoPresentationFailsTheOpen) {
    std::string noise(6000, '\0');
    std::mt19937 random(35);
    // A fixed seed keeps the noise the same on every run.
    for (char& c : noise) c = static_cast<char>(random());
    const std::string pptx = get(decks_ / "classic.pptx");
    ASSERT_GT(pptx.size(), 1000u);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"noise.pptx", noise},
        {"noise.ppt", noise},
        {"noise.odp", noise},
        {"notes.pptx", "Slides for Monday:\n1. Welcome\n2. Budget\n"},
        {"photos.pptx", zipOf("photo.txt", "not a slide in here\n")},
        {"cut.pptx", pptx.substr(0, pptx.size() / 2)},
        {"letter.odp", get(decks_ / "letter.odt")},
    };
    // The inputs are random bytes under three extensions, plain text, a zip with no presentation
    // in it, half of a real pptx, and a text document named .odp. Each must fail as Failed, with a
    // reason and no work folder left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(root_ / c.name, c.bytes);
        const auto p = app_->open((root_ / c.name).string());
        EXPECT_FALSE(p.ok());
        EXPECT_EQ(p.status, Status::Failed);
        EXPECT_FALSE(app_->lastError().empty());
        EXPECT_FALSE(workFoldersLeft());
    }
}

}  // namespace
}  // namespace lanterra::office
