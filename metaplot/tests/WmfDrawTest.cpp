/*
 * Tests drawWmfToHdc and its helpers in a sandbox fixture that installs a RecordingUi, so message
 * boxes are captured instead of shown. A test builds a metafile with WmfWriter, writes it under
 * the sandbox root and draws it into a bitmap context from canvas. It then checks the result code,
 * the recorded boxes and device pixels. SetUp pins the language id to 1033 so expected texts are
 * English; TearDown restores the previous UI and deletes every context canvas made.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "metaplot/WmfDraw.h"
#include "platform/fs/FaultyFileSystem.h"
#include "platform/gdi/tests/WmfWriter.h"
#include "platform/testing/SandboxTest.h"
#include "platform/ui/Ui.h"

namespace lanterra::metaplot {
namespace {

namespace stdfs = std::filesystem;
using gdi::rgb;
using gdi::testing::WmfWriter;

constexpr gdi::ColorRef kWhite = rgb(255, 255, 255);
constexpr gdi::ColorRef kBlack = 0;

// Records message boxes; onBox runs while a box is "shown", as a message
// handler of the caller would.
class RecordingUi : public ui::Ui {
  public:
    bool headless() const override { return true; }
    // The handler is moved out of onBox before it runs, so it fires for one box only. A box raised
    // from inside it, as by a nested draw call, is recorded without running it again. Returning
    // IdOk stands for the user pressing OK.
    int messageBox(const ui::MessageBox& box) override {
        boxes.push_back(box);
        if (onBox) {
            auto run = std::move(onBox);
            run();
        }
        return ui::IdOk;
    }
    void setWaitCursor(bool) override {}
    void pumpMessages() override {}
    TimerId startTimer(int, bool, std::function<void()>) override { return 0; }
    void stopTimer(TimerId) override {}
    int runLoop() override { return 0; }
    void quit(int) override {}
    void registerWindow(std::string_view, std::function<void()>) override {}
    void unregisterWindow(std::string_view) override {}
    bool findWindow(std::string_view) override { return false; }
    bool bringToFront(std::string_view) override { return false; }
    void record(const ui::Event&) override {}
    std::string takeAnswer(std::string_view answer, bool*) override { return std::string(answer); }

    std::vector<ui::MessageBox> boxes;
    std::function<void()> onBox;
};

class Metaplot : public lanterra::sandbox::SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        setEnv("LANTERRA_LANGID", "1033");
        recorder = std::make_shared<RecordingUi>();
        // setUi returns the UI it replaces, which TearDown puts back.
        previous = ui::setUi(recorder);
    }
    void TearDown() override {
        ui::setUi(previous);
        for (gdi::HDC dc : contexts) gdi::DeleteDC(dc);
        SandboxTest::TearDown();
    }
    // This overwrites any earlier file of that name under the sandbox root and returns its full
    // path.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const stdfs::path path = root_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    gdi::HDC canvas(int width, int height) {
        // Sides are clamped to at least one pixel, and every context is kept for TearDown to
        // delete.
        const gdi::HDC dc = gdi::CreateBitmapDC(std::max(width, 1), std::max(height, 1));
        contexts.push_back(dc);
        return dc;
    }
    int draw(const std::vector<std::uint8_t>& file, gdi::HDC dc, int width, int height) {
        // It always writes t.wmf, so each call replaces the file the last one wrote.
        return drawWmfToHdc(write("t.wmf", file).c_str(), width, height, dc);
    }
    // Column x of the device is ink from top to bottom.
    bool columnIs(gdi::HDC dc, int x, int height, gdi::ColorRef color) {
        for (int y = 0; y < height; ++y)
            if (gdi::GetPixel(dc, x, y) != color) return false;
        return true;
    }

    std::shared_ptr<RecordingUi> recorder;
    std::shared_ptr<ui::Ui> previous;
    std::vector<gdi::HDC> contexts;
};

// The file has no records and an object count of 0; the default box maps 1:1 onto a 100 by 100
// target.
std::vector<std::uint8_t> emptyPlaceable(int l = 0, int t = 0, int r = 100, int b = 100) {
    return WmfWriter().placeable(l, t, r, b, 0);
}

// Each malformed file gives kLoadFailed and exactly one box: the English load message, a space and
// the path, with caption Error and an OK button.
TEST_F(Metaplot, UnreadableFilesGiveLoadFailWithThePath) {
    const auto good = emptyPlaceable();
    auto wrongKey = good;
    // Flipping the lowest bit of the first byte breaks the 32-bit key.
    wrongKey[0] ^= 1;
    auto badStandardHeader = good;
    // Byte 22 is the first byte of the standard header, which loadPlaceableMetafile does not
    // inspect, so this rejection has to come from gdi::SetMetaFileBitsEx.
    badStandardHeader[22] = 9;
    // Files under 40 bytes (the 22-byte placeable header plus the 18-byte standard header) are
    // refused by the size check. The 21- and 39-byte cases are each one byte short of a limit.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"shorter than the key", {0xD7, 0xCD, 0xC6}},
        {"wrong key", wrongKey},
        {"key but short placeable header", {good.begin(), good.begin() + 21}},
        {"short standard header", {good.begin(), good.begin() + 22 + 17}},
        {"not a metafile after the header", badStandardHeader},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        recorder->boxes.clear();
        const std::string path = write("bad.wmf", bytes);
        const gdi::HDC dc = canvas(10, 10);
        EXPECT_EQ(drawWmfToHdc(path.c_str(), 10, 10, dc), kLoadFailed);
        ASSERT_EQ(recorder->boxes.size(), 1u);
        EXPECT_EQ(recorder->boxes[0].text, "WMF load fail. " + path);
        EXPECT_EQ(recorder->boxes[0].caption, "Error");
        EXPECT_EQ(recorder->boxes[0].buttons, ui::Buttons::Ok);
    }
    recorder->boxes.clear();
    // A file that does not exist fails at the size query and gives the same message.
    const std::string missing = (root_ / "missing.wmf").string();
    EXPECT_EQ(drawWmfToHdc(missing.c_str(), 10, 10, canvas(10, 10)), kLoadFailed);
    EXPECT_EQ(recorder->boxes.at(0).text, "WMF load fail. " + missing);
}

// The port resolves drive E and the upper-case names to drives/e/Slides/one.wmf under the root; a
// file found this way draws with no box.
TEST_F(Metaplot, WindowsPathsAreTranslatedThroughTheFileSystemPort) {
    stdfs::create_directories(root_ / "drives" / "e" / "Slides");
    std::ofstream(root_ / "drives" / "e" / "Slides" / "one.wmf", std::ios::binary)
        .write(reinterpret_cast<const char*>(emptyPlaceable().data()),
               std::streamsize(emptyPlaceable().size()));
    EXPECT_EQ(drawWmfToHdc("E:\\SLIDES\\ONE.WMF", 10, 10, canvas(10, 10)), kDrawn);
    EXPECT_TRUE(recorder->boxes.empty());
}

// A metafile that is there but cannot be read (a card pulled, a bad sector)
// is a load failure like a damaged one, not a blank drawing.
TEST_F(Metaplot, AFileThatCannotBeReadGivesLoadFail) {
    const std::string path = write("slide.wmf", emptyPlaceable());
    // Wrapping the host file system lets reads of a matching file fail, which must end in
    // kLoadFailed with the path in the message.
    auto faulty = std::make_shared<fs::FaultyFileSystem>(fs::makeHostFileSystem());
    auto previousFs = fs::setFileSystem(faulty);
    faulty->failReadsMatching("SLIDE.WMF");
    EXPECT_EQ(drawWmfToHdc(path.c_str(), 10, 10, canvas(10, 10)), kLoadFailed);
    ASSERT_EQ(recorder->boxes.size(), 1u);
    EXPECT_EQ(recorder->boxes[0].text, "WMF load fail. " + path);
    // With the fault cleared the same file draws, so the failure came from the read alone.
    faulty->clearFaults();
    EXPECT_EQ(drawWmfToHdc(path.c_str(), 10, 10, canvas(10, 10)), kDrawn);
    fs::setFileSystem(previousFs);
}

// Language ids are compared on their low ten bits. 1041 & 0x3FF is 0x11, Japanese; 1033 and 2057
// give 0x09 and 1031 gives 0x07, so all three get English.
TEST_F(Metaplot, MessagesFollowTheUserLanguage) {
    setEnv("LANTERRA_LANGID", "1041");
    // Two bytes fail the size check, so the load message and caption come out in Japanese.
    const std::string path = write("bad.wmf", {1, 2});
    EXPECT_EQ(drawWmfToHdc(path.c_str(), 10, 10, canvas(10, 10)), kLoadFailed);
    EXPECT_EQ(recorder->boxes.at(0).text, messageText(kLoadFail, 1041) + " " + path);
    EXPECT_EQ(recorder->boxes.at(0).caption, "エラー");
    EXPECT_NE(messageText(kLoadFail, 1041), messageText(kLoadFail, 1033));
    for (int id = 1; id <= 6; ++id) {
        EXPECT_FALSE(messageText(id, 1041).empty());
        EXPECT_FALSE(messageText(id, 1033).empty());
    }
    EXPECT_EQ(messageText(kReEnter, 1033), "ReEnter this Function. Do nothing.");
    EXPECT_EQ(messageText(kDrawFail, 2057), "WMF draw fail.");      // English (UK)
    EXPECT_EQ(messageText(kDeleteFail, 1031), "WMF delete fail.");  // German falls to English
    // Id 7 is past the six messages and yields an empty string.
    EXPECT_EQ(messageText(7, 1033), "");
}

// onBox makes a second call while the first call's load-failure box is up. busy is still set, so
// the nested call shows the re-enter box and returns kDrawn without drawing.
TEST_F(Metaplot, ASecondCallDuringTheMessageBoxIsRefused) {
    const std::string bad = write("bad.wmf", {1, 2, 3});
    const std::string good = write("good.wmf", emptyPlaceable());
    const gdi::HDC dc = canvas(10, 10);
    int nested = -1;
    recorder->onBox = [&] { nested = drawWmfToHdc(good.c_str(), 10, 10, dc); };
    EXPECT_EQ(drawWmfToHdc(bad.c_str(), 10, 10, dc), kLoadFailed);
    EXPECT_EQ(nested, kDrawn);
    ASSERT_EQ(recorder->boxes.size(), 2u);
    EXPECT_EQ(recorder->boxes[1].text, "ReEnter this Function. Do nothing.");
    // The flag is down again afterwards.
    recorder->boxes.clear();
    // BusyGuard cleared the flag when the outer call returned, so a later call draws with no box.
    EXPECT_EQ(drawWmfToHdc(good.c_str(), 10, 10, dc), kDrawn);
    EXPECT_TRUE(recorder->boxes.empty());
}

// The box 0,0 to 1000,750 is stretched onto each target. With PS_NULL there are no outlines, so
// only the black brush fills the two 20-unit corner squares, about 2 pixels wide at 102 by 77 (20
// * 102 / 1000 = 2.04).
TEST_F(Metaplot, BoundingBoxCornersLandOnTheImageCorners) {
    for (auto [width, height] : {std::pair{1024, 768}, std::pair{102, 77}}) {
        SCOPED_TRACE(width);
        WmfWriter w;
        w.createBrush(gdi::BS_SOLID, 0)
            .selectObject(0)
            .createPen(gdi::PS_NULL, 0, 0)
            .selectObject(1)
            .rectangle(0, 0, 20, 20)
            .rectangle(980, 730, 1000, 750);
        const gdi::HDC dc = canvas(width, height);
        ASSERT_EQ(draw(w.placeable(0, 0, 1000, 750, 2), dc, width, height), kDrawn);
        EXPECT_EQ(gdi::GetPixel(dc, 0, 0), kBlack);
        EXPECT_EQ(gdi::GetPixel(dc, width - 1, height - 1), kBlack);
        EXPECT_EQ(gdi::GetPixel(dc, width / 2, height / 2), kWhite);
        EXPECT_EQ(gdi::GetPixel(dc, width - 1, 0), kWhite);
    }
}

TEST_F(Metaplot, WindowExtentIsTheSumOfTheAbsoluteEdges) {
    // Left 100, right 500: extent 600, so the box's right edge lands at two
    // thirds of the image, not at its right edge.
    WmfWriter w;
    w.createBrush(gdi::BS_SOLID, 0).selectObject(0).patBlt(100, 0, 400, 100, gdi::PATCOPY);
    const gdi::HDC dc = canvas(600, 100);
    // drawWmfToHdc moves the window origin to the box's left edge, 100. Logical x 100 to 500 then
    // maps to device 0 to 400 at a scale of 600 / 600 = 1, so column 399 is black and column 400
    // is white.
    gdi::SetWindowOrgEx(dc, 0, 0);
    ASSERT_EQ(draw(w.placeable(100, 0, 500, 100, 1), dc, 600, 100), kDrawn);
    EXPECT_EQ(gdi::GetPixel(dc, 0, 50), kBlack);
    EXPECT_EQ(gdi::GetPixel(dc, 399, 50), kBlack);
    EXPECT_EQ(gdi::GetPixel(dc, 400, 50), kWhite);
}

// The box has negative edges, yet after drawing the map mode is MM_TEXT again and both origins are
// back. Logical 10,10 maps to 10 - 3 + 5 = 12 and 10 - 4 + 6 = 12.
TEST_F(Metaplot, TheCallersMappingComesBack) {
    const gdi::HDC dc = canvas(50, 50);
    gdi::SetWindowOrgEx(dc, 3, 4);
    gdi::SetViewportOrgEx(dc, 5, 6);
    ASSERT_EQ(draw(emptyPlaceable(-20, -30, 40, 50), dc, 50, 50), kDrawn);
    EXPECT_EQ(gdi::GetMapMode(dc), gdi::MM_TEXT);
    gdi::Point p{10, 10};
    gdi::LPtoDP(dc, &p, 1);
    EXPECT_EQ(p, (gdi::Point{12, 12}));
}

// The WHITENESS fill covers only 0,0 to width,height, here 10 by 10, so pixel 10,10 keeps the
// canvas's black.
TEST_F(Metaplot, OnlyTheTargetRectangleIsWhitened) {
    const gdi::HDC dc = canvas(20, 20);  // starts black
    ASSERT_EQ(draw(emptyPlaceable(), dc, 10, 10), kDrawn);
    EXPECT_EQ(gdi::GetPixel(dc, 9, 9), kWhite);
    EXPECT_EQ(gdi::GetPixel(dc, 10, 10), kBlack);
}

// The same picture drawn with and without escape records must give byte-identical pixel buffers
// over 100 rows of stride bytes, since playFilteredRecord drops every escape.
TEST_F(Metaplot, EscapesChangeNothing) {
    auto build = [](bool withEscapes) {
        WmfWriter w;
        w.createBrush(gdi::BS_SOLID, rgb(0, 0, 255)).selectObject(0);
        if (withEscapes) w.escape(15, {'%', '!', 'P', 'S'}).escape(0x1000, {});
        w.rectangle(10, 10, 60, 60);
        if (withEscapes) w.escape(1, {0xFF});
        return w.placeable(0, 0, 100, 100, 1);
    };
    const gdi::HDC plain = canvas(100, 100), escaped = canvas(100, 100);
    ASSERT_EQ(draw(build(false), plain, 100, 100), kDrawn);
    ASSERT_EQ(draw(build(true), escaped, 100, 100), kDrawn);
    const gdi::PixelView a = gdi::GetDCPixels(plain), b = gdi::GetDCPixels(escaped);
    EXPECT_EQ(std::memcmp(a.data, b.data, std::size_t(a.stride) * 100), 0);
}

// A 1-unit pattern fill at a tenth of the size still covers one device
// column (and one row); played without the widening it would vanish.
TEST_F(Metaplot, ThinPatternFillsStayVisible) {
    WmfWriter w;
    w.createBrush(gdi::BS_SOLID, 0)
        .selectObject(0)
        .patBlt(503, 0, 1, 1000, gdi::PATCOPY)   // a 1-unit column
        .patBlt(0, 257, 1000, 1, gdi::PATCOPY);  // a 1-unit row
    const auto file = w.placeable(0, 0, 1000, 1000, 1);

    // At full scale one logical unit is one device pixel, so column 503 is black over the first
    // 250 rows and column 504 stays white.
    const gdi::HDC full = canvas(1000, 1000);
    ASSERT_EQ(draw(file, full, 1000, 1000), kDrawn);
    EXPECT_TRUE(columnIs(full, 503, 250, kBlack));
    EXPECT_EQ(gdi::GetPixel(full, 504, 100), kWhite);

    // At 100 by 100 one unit is a tenth of a pixel. After widening, exactly one whole column and
    // one whole row are black.
    const gdi::HDC tenth = canvas(100, 100);
    ASSERT_EQ(draw(file, tenth, 100, 100), kDrawn);
    int inkColumns = 0;
    for (int x = 0; x < 100; ++x) inkColumns += columnIs(tenth, x, 100, kBlack);
    EXPECT_EQ(inkColumns, 1);
    int inkRows = 0;
    for (int y = 0; y < 100; ++y) {
        bool row = true;
        for (int x = 0; x < 100; ++x) row = row && gdi::GetPixel(tenth, x, y) == kBlack;
        inkRows += row;
    }
    EXPECT_EQ(inkRows, 1);

    // The same record played straight leaves nothing at this scale.
    const gdi::HDC straight = canvas(100, 100);
    gdi::PatBlt(straight, 0, 0, 100, 100, gdi::WHITENESS);
    gdi::SetMapMode(straight, gdi::MM_ANISOTROPIC);
    gdi::SetWindowExtEx(straight, 1000, 1000);
    gdi::SetViewportExtEx(straight, 100, 100);
    gdi::SelectBrush(straight, gdi::Brush{gdi::BS_SOLID, 0, 0, {}});
    gdi::PatBlt(straight, 503, 0, 1, 1000, gdi::PATCOPY);
    for (int x = 0; x < 100; ++x) EXPECT_FALSE(columnIs(straight, x, 100, kBlack));
}

// A zero width or height gives a zero viewport extent. The widening search must then stop at the
// end of the 16-bit range, and the call still returns kDrawn.
TEST_F(Metaplot, ZeroTargetSizeEndsTheWideningLoop) {
    WmfWriter w;
    w.createBrush(gdi::BS_SOLID, 0).selectObject(0).patBlt(5, 5, 1, 1, gdi::PATCOPY);
    const auto file = w.placeable(0, 0, 100, 100, 1);
    for (auto [width, height] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{0, 0}}) {
        const gdi::HDC dc = canvas(10, 10);
        EXPECT_EQ(draw(file, dc, width, height), kDrawn);
    }
}

// Everything a slide metafile holds, at full and a tenth of the size.
TEST_F(Metaplot, ShapesTextAndBitmapsLandWhereTheyShould) {
    // The 2 by 2, 24-bit DIB has one pixel, 0,0, that differs from the other three; the test
    // expects it in the drawn image's top-left quarter.
    const auto dib = WmfWriter::dib(
        2, 2, 24, [](int x, int y) { return (x == 0 && y == 0) ? 0xFF0000u : 0x00FF00u; });
    WmfWriter w;
    w.createPen(gdi::PS_SOLID, 10, rgb(0, 0, 255))     // 0
        .createBrush(gdi::BS_SOLID, rgb(255, 255, 0))  // 1
        .createFont(-120, "Arial", 700)                // 2
        .selectObject(0)
        .selectObject(1)
        .selectObject(2)
        .moveTo(0, 50)
        .lineTo(1000, 50)  // blue line across the top
        .polygon({{100, 200}, {400, 200}, {400, 500}, {100, 500}})
        .setBkMode(gdi::TRANSPARENT)
        .setTextColor(rgb(255, 0, 0))
        .textOut(500, 200, "MM")
        .stretchDib(600, 500, 400, 200, 2, 2, dib)
        .createBrush(gdi::BS_SOLID, 0)
        .selectObject(3)                         // 3: black
        .patBlt(50, 600, 1, 150, gdi::PATCOPY);  // a 1-unit rule
    const auto file = w.placeable(0, 0, 1000, 750, 4);

    for (int scale : {1, 10}) {
        SCOPED_TRACE(scale);
        const int width = 1024 / scale, height = 768 / scale;
        const gdi::HDC dc = canvas(width, height);
        ASSERT_EQ(draw(file, dc, width, height), kDrawn);
        // This maps a logical point to the device by the same integer ratio as the 1000 by 750 box
        // to the target.
        auto at = [&](int lx, int ly) {
            return gdi::GetPixel(dc, lx * width / 1000, ly * height / 750);
        };
        EXPECT_EQ(at(500, 50), rgb(0, 0, 255));     // line
        EXPECT_EQ(at(250, 350), rgb(255, 255, 0));  // polygon fill
        EXPECT_EQ(at(100, 350), rgb(0, 0, 255));    // polygon edge
        EXPECT_EQ(at(650, 540), rgb(255, 0, 0));    // DIB top-left quarter
        EXPECT_EQ(at(900, 650), rgb(0, 255, 0));    // DIB elsewhere
        EXPECT_EQ(at(500, 650), kWhite);
        // The rule covers one device column under it.
        const int column = int(50.0 * width / 1000);
        EXPECT_EQ(gdi::GetPixel(dc, column, int(680.0 * height / 750)), kBlack);
        // Red text ink to the right of x = 500 and below y = 200.
        int red = 0;
        for (int y = 200 * height / 750; y < 360 * height / 750; ++y)
            for (int x = 500 * width / 1000; x < 700 * width / 1000; ++x) {
                const gdi::ColorRef c = gdi::GetPixel(dc, x, y);
                red += gdi::redOf(c) > 200 && gdi::greenOf(c) < 80 && gdi::blueOf(c) < 80;
            }
        EXPECT_GT(red, scale == 1 ? 200 : 4);
    }
}

// Each damaged file loads but fails while drawing, giving one draw-fail box, kDrawFailed and the
// caller's MM_TEXT mapping restored.
TEST_F(Metaplot, DamagedMetafilesGiveDrawFail) {
    // A record header is a 32-bit size in 16-bit words followed by the 16-bit function 0x041B,
    // with no parameters.
    auto recordOfSize = [](std::uint32_t words) {
        std::vector<std::uint8_t> r;
        WmfWriter::put32(r, words);
        WmfWriter::put16(r, 0x041B);
        return r;
    };
    // The cases: 5000 words runs past the end of the file; index 9 exceeds the declared count of
    // 1; the pattern-fill record is too short for the six parameters playFilteredRecord reads; a
    // zero box gives a 0 by 0 window extent.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"record size beyond the file",
         WmfWriter().raw(recordOfSize(5000)).placeable(0, 0, 100, 100, 0)},
        {"object index beyond the count", WmfWriter().selectObject(9).placeable(0, 0, 100, 100, 1)},
        {"pattern fill missing its parameters",
         WmfWriter().record(0x061D, {0x21, 0xF0, 1}).placeable(0, 0, 100, 100, 0)},
        {"a zero bounding box", emptyPlaceable(0, 0, 0, 0)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        recorder->boxes.clear();
        const gdi::HDC dc = canvas(10, 10);
        EXPECT_EQ(draw(bytes, dc, 10, 10), kDrawFailed);
        ASSERT_EQ(recorder->boxes.size(), 1u);
        EXPECT_EQ(recorder->boxes[0].text, "WMF draw fail.");
        // This is checked on failure too, since the mapping is restored whenever SetMapMode
        // succeeded.
        EXPECT_EQ(gdi::GetMapMode(dc), gdi::MM_TEXT);
    }
}

// 12345 is not a context made by CreateBitmapDC. The file itself loads, so the failure is reported
// as a draw failure.
TEST_F(Metaplot, AnInvalidContextGivesDrawFail) {
    EXPECT_EQ(draw(emptyPlaceable(), gdi::HDC(12345), 10, 10), kDrawFailed);
    EXPECT_EQ(recorder->boxes.at(0).text, "WMF draw fail.");
}

// The false argument leaves out the end record; playback still draws the 50 by 50 black fill.
TEST_F(Metaplot, AMetafileWithoutItsEndRecordStillDraws) {
    WmfWriter w;
    w.createBrush(gdi::BS_SOLID, 0).selectObject(0).patBlt(0, 0, 50, 50, gdi::PATCOPY);
    const gdi::HDC dc = canvas(100, 100);
    EXPECT_EQ(draw(w.placeable(0, 0, 100, 100, 1, false), dc, 100, 100), kDrawn);
    EXPECT_EQ(gdi::GetPixel(dc, 10, 10), kBlack);
}

}  // namespace
}  // namespace lanterra::metaplot
