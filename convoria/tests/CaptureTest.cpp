/*
 * Tests the capture path in layers: converting raw server pixels, fitting sizes and reading file
 * types, then requests that are refused before any display is asked, then grabs from a private X
 * server. The display suite starts one 320×240 server for all its tests, points $DISPLAY at it and
 * draws three override-redirect windows with plain background colours, so the expected pixels are
 * known. The suite puts back the caller's $DISPLAY when it ends, and every test skips when no
 * server could be started. Colours are compared as Bgr, blue first.
 */
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "convoria/ScreenGrab.h"
#include "convoria/WindowCapture.h"
#include "convoria/include/convoria.h"
#include "convoria/tests/TestSupport.h"
#include "convoria/tests/XServer.h"
#include "imaging/Image.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::imgconv {
namespace {

using imaging::Bgr;
using imaging::Bitmap;
using namespace ::testing;
using namespace testsupport;

// Quality factor passed to every capture; it matters only for JPEG output.
constexpr int kNormal = 10;

// ---- pixels as the server sends them ----

struct LayoutCase {
    const char* name;
    PixelLayout layout;
    // Example for Bgrx32: the first pixel's little-endian bytes 00 80 FF 00 read as 0x00FF8000,
    // which the masks split into red FF, green 80 and blue 00.
    std::vector<uint8_t> row;  // two pixels: orange (255, 128, 0), then sky blue (0, 160, 255)
};

class PixelLayouts : public TestWithParam<LayoutCase> {};

TEST_P(PixelLayouts, ConvertToTheSameColours) {
    const LayoutCase& c = GetParam();
    ASSERT_TRUE(isSupported(c.layout));
    Bitmap out;
    out.allocate(2, 2);
    // The same row twice, to check the row stride with its padding.
    std::vector<uint8_t> data = c.row;
    // Pads the row to the layout's stride with 0xEE filler; for 24 bits per pixel and 32-bit
    // padding, 6 bytes of pixels become 8, so a wrong stride would read filler as colour.
    data.resize(rowBytes(c.layout, 2), 0xEE);
    const size_t stride = data.size();
    data.insert(data.end(), data.begin(), data.begin() + static_cast<long>(stride));
    ASSERT_TRUE(convertRows(data.data(), data.size(), c.layout, 2, 2, 0, out));
    for (int y = 0; y < 2; ++y) {
        // The tolerance of 4 allows for 5-6-5 pixels, whose low bits are lost when they are
        // widened back to 8 bits per channel.
        EXPECT_TRUE(near(out.at(0, y), {0, 128, 255}, 4))
            << int(out.at(0, y).r) << " " << int(out.at(0, y).g);
        EXPECT_TRUE(near(out.at(1, y), {255, 160, 0}, 4));
    }
    // One byte short of two full rows must be refused rather than read past the end of the buffer.
    EXPECT_FALSE(convertRows(data.data(), data.size() - 1, c.layout, 2, 2, 0, out));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, PixelLayouts,
    Values(LayoutCase{"Bgrx32",
                      {32, 32, false, 0xFF0000, 0xFF00, 0xFF},
                      {0x00, 0x80, 0xFF, 0x00, 0xFF, 0xA0, 0x00, 0x00}},
           LayoutCase{"Xrgb32BigEndian",
                      {32, 32, true, 0xFF0000, 0xFF00, 0xFF},
                      {0x00, 0xFF, 0x80, 0x00, 0x00, 0x00, 0xA0, 0xFF}},
           LayoutCase{"Rgb24PaddedRows",
                      {24, 32, false, 0xFF0000, 0xFF00, 0xFF},
                      {0x00, 0x80, 0xFF, 0xFF, 0xA0, 0x00}},
           // 5-6-5: orange = 11111 100000 00000, sky = 00000 101000 11111
           LayoutCase{"Rgb565", {16, 32, false, 0xF800, 0x07E0, 0x001F}, {0x00, 0xFC, 0x1F, 0x05}},
           LayoutCase{"Bgr32SwappedMasks",
                      {32, 32, false, 0xFF, 0xFF00, 0xFF0000},
                      {0xFF, 0x80, 0x00, 0x00, 0x00, 0xA0, 0xFF, 0x00}}),
    [](const TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// ---- sizes and file types ----

TEST(CaptureFit, KeepsTheShapeAndNeverGrows) {
    struct Case {
        int w, h, maxW, maxH, outW, outH;
    };
    // Among the cases, 0 means no bound, a bound larger than the picture never enlarges it, and
    // the last two cases cover a second bound that overrides the first and the one-pixel clamp.
    for (const Case& c : {Case{320, 240, 160, 160, 160, 120}, Case{320, 240, 0, 0, 320, 240},
                          Case{320, 240, 640, 480, 320, 240}, Case{320, 240, 0, 60, 80, 60},
                          Case{1600, 1200, 1024, 768, 1024, 768}, Case{100, 1000, 50, 50, 5, 50},
                          Case{1000, 1, 10, 10, 10, 1}}) {
        int w = 0, h = 0;
        fitWithin(c.w, c.h, c.maxW, c.maxH, w, h);
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
    }
}

TEST(CaptureFileType, ComesFromTheExtension) {
    EXPECT_EQ(captureFormatOf("C:\\a\\shot.JPG"), imaging::kFormatJpeg);
    EXPECT_EQ(captureFormatOf("C:\\a\\shot.jpeg"), imaging::kFormatJpeg);
    EXPECT_EQ(captureFormatOf("/tmp/shot.bmp"), imaging::kFormatBmp);
    EXPECT_EQ(captureFormatOf("C:\\a\\shot.Png"), imaging::kFormatPng);
    EXPECT_EQ(captureFormatOf("C:\\a\\shot.gif"), 0);
    // A dot that belongs to a folder name does not give the file a type.
    EXPECT_EQ(captureFormatOf("C:\\a.png\\shot"), 0);
    EXPECT_EQ(captureFormatOf("shot"), 0);
}

// ---- requests refused before any display is asked ----

class CaptureRequests : public SandboxTest {};

TEST_F(CaptureRequests, BadArgumentsAreRefusedFirst) {
    WindowCapture capture;
    // A valid drive path inside the sandbox, so each call below fails for only the one argument it
    // spoils.
    const std::string good = fs::fileSystem().toWindows(photo("shot.png"));
    EXPECT_EQ(capture.capture(0, nullptr, 0, 0, 0, kNormal), PJCAPTURE_BAD_ARGUMENT);
    EXPECT_EQ(capture.capture(0, "", 0, 0, 0, kNormal), PJCAPTURE_BAD_ARGUMENT);
    EXPECT_EQ(capture.capture(0, good.c_str(), -1, 0, 0, kNormal), PJCAPTURE_BAD_ARGUMENT);
    // Mode 2 is neither PJCAPTURE_WAIT nor PJCAPTURE_BACKGROUND.
    EXPECT_EQ(capture.capture(0, good.c_str(), 0, 0, 2, kNormal), PJCAPTURE_BAD_ARGUMENT);
    const std::string tooLong = "C:\\" + std::string(250, 'a') + ".png";
    EXPECT_EQ(capture.capture(0, tooLong.c_str(), 0, 0, 0, kNormal), PJCAPTURE_PATH_TOO_LONG);
    EXPECT_EQ(capture.capture(0, "C:\\shot.gif", 0, 0, 0, kNormal), PJCAPTURE_BAD_FILE_TYPE);
    // A name with neither a drive nor a leading slash is expected to give no drive path, which is
    // reported as a write failure.
    EXPECT_EQ(capture.capture(0, "shot.png", 0, 0, 0, kNormal), PJCAPTURE_WRITE_FAILED);
    EXPECT_EQ(capture.status(2), PJCAPTURE_BAD_ARGUMENT);
    // lastResult_ starts at 0, so with no capture made the status is PJCAPTURE_OK.
    EXPECT_EQ(capture.status(0), PJCAPTURE_OK);  // none made yet
}

TEST_F(CaptureRequests, WithoutADisplayTheResultSaysSo) {
    const std::string path = fs::fileSystem().toWindows(photo("shot.png"));
    WindowCapture capture;
    unsetEnv("DISPLAY");
    EXPECT_EQ(capture.capture(0, path.c_str(), 0, 0, PJCAPTURE_WAIT, kNormal),
              PJCAPTURE_NO_DISPLAY);
    // The failed result of a WAIT capture is also kept for status.
    EXPECT_EQ(capture.status(0), PJCAPTURE_NO_DISPLAY);
    setEnv("DISPLAY", ":4093");  // nothing listens there
    // The background request is accepted at once; the failure to reach the display only comes
    // through status.
    EXPECT_EQ(capture.capture(0, path.c_str(), 0, 0, PJCAPTURE_BACKGROUND, kNormal), PJCAPTURE_OK);
    int status = PJCAPTURE_BUSY;
    // Polls for up to 500 × 10 ms, five seconds, before giving up on the worker.
    for (int i = 0; i < 500 && status == PJCAPTURE_BUSY; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = capture.status(0);
    }
    EXPECT_EQ(status, PJCAPTURE_NO_DISPLAY);
    EXPECT_FALSE(stdfs::exists(photo("shot.png")));
}

// ---- a real display ----

class DisplayCapture : public SandboxTest {
  protected:
    static void SetUpTestSuite() {
        if (const char* d = std::getenv("DISPLAY")) savedDisplay_ = d;
        // A server that could not start gives an empty display name; screen_ then stays null and
        // SetUp skips each test.
        server_ = new testsupport::XServer(320, 240);
        if (server_->display().empty()) return;
        ::setenv("DISPLAY", server_->display().c_str(), 1);
        conn_ = xcb_connect(server_->display().c_str(), nullptr);
        if (xcb_connection_has_error(conn_)) return;
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        // Override-redirect keeps any window manager from moving or decorating the windows, so
        // they sit exactly where they are placed. edge_ runs past the screen's corner and hidden_
        // is never mapped.
        red_ = makeWindow(10, 20, 50, 40, 0xFF0000, true);
        edge_ = makeWindow(300, 200, 50, 50, 0x00FF00, true);
        hidden_ = makeWindow(100, 100, 30, 30, 0x0000FF, false);
        // The drawing requests must reach the server before a test grabs the screen.
        sync();
    }
    static void TearDownTestSuite() {
        if (conn_) xcb_disconnect(conn_);
        conn_ = nullptr;
        delete server_;
        server_ = nullptr;
        if (savedDisplay_.empty()) {
            ::unsetenv("DISPLAY");
        } else {
            ::setenv("DISPLAY", savedDisplay_.c_str(), 1);
        }
    }
    void SetUp() override {
        SandboxTest::SetUp();
        if (!screen_) GTEST_SKIP() << "Xvfb is not available";
    }

    static uint32_t makeWindow(int x, int y, int w, int h, uint32_t rgb, bool mapped) {
        const uint32_t id = xcb_generate_id(conn_);
        const uint32_t values[] = {rgb, 1};
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, id, screen_->root, int16_t(x), int16_t(y),
                          uint16_t(w), uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        if (mapped) xcb_map_window(conn_, id);
        return id;
    }
    static void sync() {
        // A reply-bearing request is a round trip, so every request sent before it has been
        // processed once the reply arrives.
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

    Bitmap load(const stdfs::path& file) {
        imaging::Image image;
        EXPECT_EQ(image.Load(file), imaging::kOk) << file;
        return image.bitmap();
    }
    std::string drivePath(const char* name) { return fs::fileSystem().toWindows(photo(name)); }

    static inline std::string savedDisplay_;
    static inline testsupport::XServer* server_ = nullptr;
    static inline xcb_connection_t* conn_ = nullptr;
    static inline xcb_screen_t* screen_ = nullptr;
    static inline uint32_t red_ = 0, edge_ = 0, hidden_ = 0;
};

TEST_F(DisplayCapture, WholeScreenShowsTheWindowsWhereTheyAre) {
    WindowCapture capture;
    ASSERT_EQ(capture.capture(0, drivePath("screen.png").c_str(), 0, 0, 0, kNormal), PJCAPTURE_OK);
    const Bitmap shot = load(photo("screen.png"));
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 240);
    EXPECT_EQ(shot.at(10, 20), (Bgr{0, 0, 255}));
    EXPECT_EQ(shot.at(59, 59), (Bgr{0, 0, 255}));
    // The red window covers x 10..59 and y 20..59; one pixel outside it, on either side, the test
    // expects black.
    EXPECT_EQ(shot.at(60, 60), (Bgr{0, 0, 0}));
    EXPECT_EQ(shot.at(9, 20), (Bgr{0, 0, 0}));
    EXPECT_EQ(shot.at(319, 239), (Bgr{0, 255, 0}));
    EXPECT_EQ(shot.at(110, 110), (Bgr{0, 0, 0})) << "an unmapped window shows nothing";
}

TEST_F(DisplayCapture, OneWindowClippedToTheScreen) {
    WindowCapture capture;
    ASSERT_EQ(capture.capture(red_, drivePath("red.bmp").c_str(), 0, 0, 0, kNormal), PJCAPTURE_OK);
    const Bitmap red = load(photo("red.bmp"));
    ASSERT_EQ(red.width, 50);
    ASSERT_EQ(red.height, 40);
    EXPECT_EQ(red.at(0, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(red.at(49, 39), (Bgr{0, 0, 255}));

    ASSERT_EQ(capture.capture(edge_, drivePath("edge.png").c_str(), 0, 0, 0, kNormal),
              PJCAPTURE_OK);
    const Bitmap edge = load(photo("edge.png"));
    // edge_ starts at (300, 200) on a 320×240 screen, so only 20×40 of its 50×50 shows and the
    // file holds just that part.
    EXPECT_EQ(edge.width, 20);
    EXPECT_EQ(edge.height, 40);
}

TEST_F(DisplayCapture, BoundedSizeScalesDownAsJpeg) {
    WindowCapture capture;
    ASSERT_EQ(capture.capture(0, drivePath("small.jpg").c_str(), 160, 160, 0, kNormal),
              PJCAPTURE_OK);
    const Bitmap small = load(photo("small.jpg"));
    EXPECT_EQ(small.width, 160);
    // 320×240 bounded by 160×160 keeps its shape at 160×120.
    EXPECT_EQ(small.height, 120);
    // Pixel (15, 20) of the half-size picture comes from (30, 40) of the screen, inside the red
    // window; JPEG loss makes this a near match.
    EXPECT_TRUE(near(small.at(15, 20), {0, 0, 255}));
}

TEST_F(DisplayCapture, WindowsThatCannotBeSeenAreRefused) {
    WindowCapture capture;
    EXPECT_EQ(capture.capture(hidden_, drivePath("h.png").c_str(), 0, 0, 0, kNormal),
              PJCAPTURE_NO_WINDOW);
    // An id that no window created by the test holds; like the unmapped window, it gives no
    // picture and no file.
    EXPECT_EQ(capture.capture(0x7FFFFFF, drivePath("h.png").c_str(), 0, 0, 0, kNormal),
              PJCAPTURE_NO_WINDOW);
    EXPECT_FALSE(stdfs::exists(photo("h.png")));
    // The grab works, but the folder does not exist, so the failure is reported as the write.
    EXPECT_EQ(capture.capture(0, "C:\\no\\such\\folder\\x.png", 0, 0, 0, kNormal),
              PJCAPTURE_WRITE_FAILED);
}

TEST_F(DisplayCapture, BackgroundCaptureReportsItsEnd) {
    WindowCapture capture;
    ASSERT_EQ(
        capture.capture(red_, drivePath("bg.png").c_str(), 0, 0, PJCAPTURE_BACKGROUND, kNormal),
        PJCAPTURE_OK);
    // The first status may already be the final one when the worker finishes quickly, so the loop
    // runs only while it is busy.
    int status = capture.status(0);
    for (int i = 0; i < 500 && status == PJCAPTURE_BUSY; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = capture.status(0);
    }
    EXPECT_EQ(status, PJCAPTURE_OK);
    EXPECT_EQ(load(photo("bg.png")).width, 50);
}

TEST_F(DisplayCapture, ACancelledGrabEndsWithoutAPicture) {
    std::atomic<bool> cancel{true};
    Bitmap picture;
    // With cancel set before the call, the grab stops before any pixels are read and leaves the
    // bitmap empty.
    EXPECT_EQ(grabWindow(0, picture, cancel), PJCAPTURE_CANCELLED);
    EXPECT_TRUE(picture.empty());
}

}  // namespace
}  // namespace lanterra::imgconv
