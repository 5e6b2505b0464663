// Viewer file transfer against the simulator: what arrives is compared byte
// for byte with the converted file the library sent.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "imaging/Bitmap.h"
#include "imaging/JpegCodec.h"
#include "imaging/PngCodec.h"
#include "platform/fs/FaultyFileSystem.h"
#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"
#include "quorvex/ConverterLibrary.h"
#include "quorvex/Library.h"
#include "quorvex/Viewer.h"
#include "quorvex/tests/SimulatorFixture.h"

namespace lanterra::pjctl {
namespace {

using namespace lanterra::pjctl::testing;
namespace stdfs = std::filesystem;

// Command codes for a viewer header (0x01 0xA2) and a viewer block (0x01 0xA3); the tests count or
// scan the simulator's command log by these to see which frames the library sent.
constexpr int kViewerHeader = pjsim::commandCode(0x01, 0xA2);
constexpr int kViewerBlock = pjsim::commandCode(0x01, 0xA3);

// Fixture over SimulatorTest: it writes pictures under root_, reads the library's record of its
// last transfer through library().viewer, and inspects the simulator's command log. Counts taken
// from that log are cumulative, so tests compare them before and after a call.
class ViewerTest : public SimulatorTest {
  protected:
    // A photo-like picture as PNG; returns its drive path.
    std::string picture(const std::string& name, int w, int h) {
        // Each pixel comes from its coordinates, so the picture is the same on every run; pixel
        // (2,1) gets red 2*7+1 = 15, green 3, blue (2^1)*5 = 15, and larger values wrap in
        // uint8_t, so x = 40, y = 0 gives red 24.
        imaging::Bitmap b;
        b.allocate(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.set(x, y, {uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t((x ^ y) * 5)});
        std::string png;
        imaging::encodePng(b, 24, png);
        std::ofstream(root_ / name, std::ios::binary)
            .write(png.data(), std::streamsize(png.size()));
        // The library's exports take drive paths, so the host file under root_ is returned in the
        // Windows form that toWindows gives.
        return fs::fileSystem().toWindows(root_ / name);
    }
    // Static, so the static helpers and the lambdas in the tests can read the last transfer
    // without a fixture instance.
    static const ViewerTransfer& sent() { return library().viewer; }
    // What the last transfer sent, converted once more: its own temporary
    // file went with the transfer.
    static std::string convertedBytes() {
        // Reopening the sent path with the same rotation and projector size makes the converter
        // build the same picture again; an empty string comes back if the open fails or the
        // converted path has no host form.
        const ViewerTransfer& t = sent();
        if (converter::openFile(t.path, t.rotation, t.projectorWidth, t.projectorHeight) != 0)
            return {};
        PjConvFileInformation info{};
        std::string bytes;
        // The bytes are copied before closeFile, so they are already in hand whatever closeFile
        // does to the converted file.
        if (converter::getInformation(&info) == 0) {
            if (auto host = fs::fileSystem().toHost(info.convertedPath)) bytes = get(*host);
        }
        converter::closeFile();
        return bytes;
    }
    // The converter's temporary files in the temporary folder.
    static size_t conversionFiles() {
        // Counts files in the temporary folder that match pjc*.tmp; the tests read this to learn
        // whether a transfer's converted file still exists.
        return fs::fileSystem().list(fs::fileSystem().tempPath() + "pjc*.tmp").size();
    }
    static std::string received(const pjsim::ViewerFile& f) {
        // Turns the simulator's byte vector into a string, so it compares directly with
        // convertedBytes() and get().
        return std::string(f.bytes.begin(), f.bytes.end());
    }
    int headersSent() { return sim_.countCommands(kViewerHeader); }
    bool abortSent() {
        // A block frame whose bytes 5 to 8 are FF FF 00 00 is the one the mode-2 and Cancel tests
        // expect; frames shorter than 9 bytes are skipped before any of those bytes is indexed.
        for (const auto& frame : sim_.commands()) {
            if (frame.size() >= 9 && pjsim::commandCode(frame[0], frame[1]) == kViewerBlock &&
                frame[5] == 0xFF && frame[6] == 0xFF && frame[7] == 0 && frame[8] == 0) {
                return true;
            }
        }
        return false;
    }
    // The block size that makes the converted file exactly `blocks` blocks.
    int blockSizeFor(int blocks) const {
        // Rounds up, so the last block takes the remainder: a converted size of 10000 with 3
        // blocks gives (10000 + 2) / 3 = 3334, that is blocks of 3334, 3334 and 3332, where 3333
        // would have made four. It needs an earlier transfer, since convertedSize comes from
        // sent().
        return int((sent().file.convertedSize + uint32_t(blocks) - 1) / uint32_t(blocks));
    }
};

// ---- pure rules ----

TEST(ViewerFit, ScalesToTheScreenKeepingTheShape) {
    struct Case {
        // Picture w x h, screen W x H, expected result, and the expected fitted size. 1200x1600 on
        // 1024x768 is limited by height, 1200 * 768 / 1600 = 576; 1025x100 becomes 1024x99 because
        // 100 * 1024 / 1025 = 99.9 is truncated; a screen side of 0 or -1 gives -16.
        int w, h, W, H, expected, outW, outH;
    };
    for (const Case& c :
         {Case{1600, 1200, 1024, 768, 0, 1024, 768}, Case{1600, 1200, 1024, 1024, 0, 1024, 768},
          Case{1200, 1600, 1024, 768, 0, 576, 768}, Case{800, 600, 1024, 768, 0, 800, 600},
          Case{1025, 100, 1024, 768, 0, 1024, 99}, Case{1600, 1200, 0, 768, -16, 1600, 1200},
          Case{1600, 1200, 1024, -1, -16, 1600, 1200}}) {
        int w = 0, h = 0;
        EXPECT_EQ(viewer::fitImage(c.w, c.h, c.W, c.H, w, h), c.expected)
            << c.w << "x" << c.h << " on " << c.W << "x" << c.H;
        // The output sizes are compared only on success; after -16 the test makes no claim about
        // them.
        if (c.expected == 0) {
            EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " on " << c.W << "x" << c.H;
            EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " on " << c.W << "x" << c.H;
        }
    }
}

TEST(ViewerHeader, LaysOutTheFileAndTheName) {
    // Zeroed first, so every field the test does not set shows up as zero in the header bytes.
    ViewerFileInformation info{};
    info.width = 1024;
    info.height = 768;
    info.converted = 1;
    info.convertedSize = 0x00012345;
    info.fileSize = 999;
    info.year = 124, info.month = 0, info.day = 31, info.hour = 23, info.minute = 59,
    info.second = 58;
    const auto h = viewer::header(false, info, "C:\\DATA\\A.JPG", 1, 4000);
    // 34 fixed bytes plus 14 name bytes: the 13-character path followed by the digit 1, with the 0
    // at index 47 after it.
    ASSERT_EQ(h.size(), 34u + 14u);
    const std::vector<uint8_t> head(h.begin(), h.begin() + 19);
    // Multi-byte fields are little-endian: bytes 1 to 4 hold convertedSize 0x00012345, bytes 13
    // and 14 the width 1024 (0x0400), bytes 15 and 16 the height 768 (0x0300), and bytes 17 and 18
    // the block size 4000 (0x0FA0).
    EXPECT_EQ(head, (std::vector<uint8_t>{0, 0x45, 0x23, 0x01, 0x00, 124, 0, 1, 31, 23, 59, 58, 0,
                                          0x00, 0x04, 0x00, 0x03, 0xA0, 0x0F}));
    for (int i = 19; i < 32; ++i) EXPECT_EQ(h[size_t(i)], 0) << i;
    EXPECT_EQ(h[32], 14);
    EXPECT_EQ(std::string(h.begin() + 33, h.begin() + 47), "C:\\DATA\\A.JPG1");
    EXPECT_EQ(h[47], 0);

    info.converted = 0;
    // With end set and converted 0, the size field carries fileSize 999 and bytes 17 and 18 hold 0
    // instead of the block size.
    const auto end = viewer::header(true, info, "C:\\A.JPG", 0, 4000);
    EXPECT_EQ(end[0], 1);
    EXPECT_EQ(end[1] | end[2] << 8, 999);
    EXPECT_EQ(end[17], 0);
    EXPECT_EQ(end[18], 0);
    // The length byte is 8, the bare "C:\\A.JPG" with no digit after it.
    EXPECT_EQ(end[32], 8);

    // A 255-character name keeps its length: the digit takes the last place.
    const std::string longName = "C:\\" + std::string(252, 'a');
    const auto full = viewer::header(false, info, longName.c_str(), 3, 4000);
    EXPECT_EQ(full[32], 255);
    EXPECT_EQ(full[33 + 254], '3');
    EXPECT_EQ(full.size(), 34u + 255u);
}

TEST(ViewerResults, ConverterAndCaptureCodesAreMapped) {
    // 0, -99 and -2 pass through unchanged, a few other negatives are moved to their own codes,
    // and the rest, including -4, -7 and the positive 5, become -16.
    for (auto [from, to] : std::vector<std::pair<int, int>>{{0, 0},
                                                            {-99, -99},
                                                            {-6, -15},
                                                            {-3, -12},
                                                            {-2, -2},
                                                            {-1, -10},
                                                            {-4, -16},
                                                            {-7, -16},
                                                            {5, -16}}) {
        EXPECT_EQ(converter::mapFileResult(from), to) << from;
    }
    // mapCaptureResult passes these codes through as they are, while every other code tried here,
    // positive 1 included, becomes -16.
    for (int passes : {0, -1, -2, -4, -9, -14, -22, -23, -24, -99})
        EXPECT_EQ(converter::mapCaptureResult(passes), passes);
    for (int other : {1, -3, -5, -16, -25, -100})
        EXPECT_EQ(converter::mapCaptureResult(other), -16);
    // mapQualityResult keeps -9 but turns -1 into -16.
    EXPECT_EQ(converter::mapQualityResult(-9), -9);
    EXPECT_EQ(converter::mapQualityResult(-1), -16);
}

TEST(ViewerPaths, AreMadeAbsoluteDrivePaths) {
    // The drive letter is upper-cased, "." and "x\.." are resolved, and forward slashes become
    // backslashes; an empty or null path and a drive-relative "C:relative.jpg" give nullopt, while
    // a bare name is resolved against the current directory.
    EXPECT_EQ(viewer::absolutePath("c:\\Data\\.\\x\\..\\A.JPG"), "C:\\Data\\A.JPG");
    EXPECT_EQ(viewer::absolutePath("C:/Data/A.JPG"), "C:\\Data\\A.JPG");
    EXPECT_EQ(viewer::absolutePath(""), std::nullopt);
    EXPECT_EQ(viewer::absolutePath(nullptr), std::nullopt);
    EXPECT_EQ(viewer::absolutePath("C:relative.jpg"), std::nullopt);
    const auto relative = viewer::absolutePath("photo.jpg");
    ASSERT_TRUE(relative.has_value());
    EXPECT_EQ(fs::fileSystem().toHost(*relative), stdfs::current_path() / "photo.jpg");
}

TEST(ViewerBlockSize, OnlyOneTo4000) {
    // Resetting before and after keeps the block size set here out of the other tests; 229 shows
    // the reset default is 4000 and that a refused value leaves it unchanged.
    resetLibrary();
    EXPECT_EQ(PJSetPcViewerBlockSize(4001), -1);
    EXPECT_EQ(library().viewerBlockSize, 4000);
    EXPECT_EQ(PJSetPcViewerBlockSize(0), -1);
    // 0x10000 + 100 = 65636 passes the 1 to 4000 check because only its low 16 bits, 100, are
    // checked and stored.
    EXPECT_EQ(PJSetPcViewerBlockSize(0x10000 + 100), 0);  // the low 16 bits count
    EXPECT_EQ(library().viewerBlockSize, 100);
    EXPECT_EQ(PJSetPcViewerBlockSize(1), 0);
    resetLibrary();
}

// ---- transfers ----

TEST_F(ViewerTest, AWholeTransferOverTcpArrivesAsConverted) {
    const int n = openTcp();
    const std::string path = picture("slide.png", 300, 200);
    // The arguments after the path are the mode, whether to show, a digit added to the name, and
    // the indicator; mode 0 sends the whole file in one call.
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 1, 0, 0), 0);
    const auto files = sim_.viewerFiles();
    ASSERT_EQ(files.size(), 1u);
    // The library's own converted file is gone once the transfer ends, so the comparison is with a
    // fresh conversion of the same picture.
    EXPECT_EQ(received(files[0]), convertedBytes());
    EXPECT_TRUE(imaging::looksLikeJpeg(received(files[0])));
    EXPECT_EQ(files[0].name, path);
    EXPECT_EQ(files[0].width, 300);
    EXPECT_EQ(files[0].height, 200);
    // No block size was set, so the reset default of 4000 applies.
    EXPECT_EQ(files[0].blockSize, 4000);
    EXPECT_TRUE(files[0].shown);
    EXPECT_EQ(sent().state, kViewerFinished);
}

TEST_F(ViewerTest, AWholeTransferOverASerialLine) {
    // The same transfer goes over serial port 3 with 1000-byte blocks, so it takes more blocks
    // than the TCP test.
    const int n = openSerial(3);
    ASSERT_EQ(PJSetPcViewerBlockSize(1000), 0);
    const std::string path = picture("serial.png", 120, 90);
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 0, 2, 0), 0);
    const auto files = sim_.viewerFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(received(files[0]), convertedBytes());
    // The digit 2 is appended to the name the projector receives.
    EXPECT_EQ(files[0].name, path + "2");
    EXPECT_FALSE(files[0].shown) << "show 0 sends no end header";
}

TEST_F(ViewerTest, OneBlockPerCallContinuesTheSameFileAndRestartsForAnother) {
    const int n = openTcp();
    const std::string path = picture("three.png", 160, 120);
    // A first send with show 0 gives the converted size that blockSizeFor needs; clearing the
    // cache afterwards keeps the projector from holding the file, which would stop it being sent
    // again.
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 0, 0, 0), 0);  // learn the converted size
    ASSERT_EQ(PJClearPcViewerCacheFile(n), 0);
    ASSERT_EQ(PJSetPcViewerBlockSize(blockSizeFor(3)), 0);
    const int headersBefore = headersSent();

    // Mode 1 sends one block per call and returns the blocks still to go: 2, then 1, then 0.
    EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 1, 1, 0, 0), 2);
    EXPECT_EQ(sent().state, kViewerBlocksRemain);
    EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 1, 1, 0, 0), 1);
    EXPECT_EQ(headersSent(), headersBefore + 1) << "the second call goes on without a header";
    EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 1, 1, 0, 0), 0);
    EXPECT_EQ(headersSent(), headersBefore + 2) << "start and end header";
    const auto files = sim_.viewerFiles();
    // Two files, because the unshown first send also reached the simulator; files[1] is the
    // three-block transfer.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].blocks, 3);
    EXPECT_EQ(received(files[1]), convertedBytes());

    // Another path in the middle of a transfer starts over with its own header.
    ASSERT_EQ(PJClearPcViewerCacheFile(n), 0);
    // Clearing the cache again lets the same path start over; the switch to another path then
    // sends only the new start header, with no end header for the one that was left.
    EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 1, 1, 0, 0), 2);
    const std::string other = picture("other.png", 160, 120);
    const int before = headersSent();
    EXPECT_GT(PJSetPcViewerFile(n, other.c_str(), 1, 1, 0, 0), 0);
    EXPECT_EQ(headersSent(), before + 1);
    EXPECT_STREQ(sent().path, other.c_str());

    // Mode 2 ends it: the projector is told to drop what it holds.
    EXPECT_EQ(PJSetPcViewerFile(n, other.c_str(), 2, 1, 0, 0), 0);
    EXPECT_TRUE(abortSent());
    EXPECT_EQ(sent().state, kViewerFinished);
}

// The converted picture lives as long as its transfer can go on, so a process
// that ends without unloading the library leaves nothing behind.
TEST_F(ViewerTest, TheConvertedFileGoesWhenItsTransferEnds) {
    const int n = openTcp();
    const std::string path = picture("three.png", 160, 120);
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 1, 0, 0), 0);
    // A whole transfer removes its converted file before returning.
    EXPECT_EQ(conversionFiles(), 0u) << "after a whole transfer";

    ASSERT_EQ(PJClearPcViewerCacheFile(n), 0);
    ASSERT_EQ(PJSetPcViewerBlockSize(blockSizeFor(3)), 0);
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 1, 1, 0, 0), 2);
    // While blocks remain the converted file stays, because later calls read their blocks from it.
    EXPECT_EQ(conversionFiles(), 1u) << "kept while blocks remain";
    EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 2, 1, 0, 0), 0);
    EXPECT_EQ(conversionFiles(), 0u) << "after a transfer ended early";
}

// A faulty port in place of the host's for one test, whatever way it ends.
class FaultyPort {
  public:
    // faulty_ is declared before previous_, so it already exists when previous_'s initializer
    // installs it; swapping the two members would install a null pointer.
    FaultyPort()
        : faulty_(std::make_shared<fs::FaultyFileSystem>(fs::makeHostFileSystem())),
          previous_(fs::setFileSystem(faulty_)) {}
    // Putting the earlier file system back in the destructor means later tests see the host file
    // system even when an ASSERT leaves the test early.
    ~FaultyPort() { fs::setFileSystem(previous_); }
    // Lets a test set which reads should fail on the installed file system.
    fs::FaultyFileSystem* operator->() { return faulty_.get(); }

  private:
    std::shared_ptr<fs::FaultyFileSystem> faulty_;
    std::shared_ptr<fs::FileSystem> previous_;
};

// The results the library returns when the converted file cannot be opened, or cannot be read
// through, in the middle of a transfer.
constexpr int kCannotOpen = -11;
constexpr int kReadFailed = -15;

// The file is read while it goes out, so it can fail between two blocks:
// the transfer stops with the read error instead of sending what it has not
// read, and the projector is never told to show a part.
TEST_F(ViewerTest, AFileThatFailsBetweenTwoCallsStopsTheTransfer) {
    const int n = openTcp();
    const std::string path = picture("three.png", 160, 120);
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 0, 0, 0), 0);  // learn the converted size
    // Three blocks, so the first call leaves two and the file can be disturbed between calls.
    const int blockSize = blockSizeFor(3);
    ASSERT_EQ(PJSetPcViewerBlockSize(blockSize), 0);

    struct Case {
        const char* what;
        std::function<void(FaultyPort&, const stdfs::path&)> fault;
        int result;
    };
    // Removing the file makes the next open fail; cutting it to one block leaves nothing to read
    // for the second block; failing reads from 1.5 blocks on, e.g. offset 5001 with 3334-byte
    // blocks, falls inside the second block.
    const Case cases[] = {
        {"vanishes", [](FaultyPort&, const stdfs::path& file) { stdfs::remove(file); },
         kCannotOpen},
        {"is cut short",
         [&](FaultyPort&, const stdfs::path& file) { stdfs::resize_file(file, size_t(blockSize)); },
         kReadFailed},
        {"cannot be read on",
         [&](FaultyPort& port, const stdfs::path&) {
             port->failReadsMatching(sent().file.convertedPath, uint64_t(blockSize) * 3 / 2);
         },
         kReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 2, 1, 0, 0), 0);  // no transfer to go on
        // Each case starts clean: the cache is cleared so the projector takes the file again, and
        // the transfer begins under this case's port.
        ASSERT_EQ(PJClearPcViewerCacheFile(n), 0);
        const size_t shownBefore = sim_.viewerFiles().size();
        // Installed before the transfer starts and removed at the end of each iteration, so only
        // this case's transfer reads through it.
        FaultyPort port;
        ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 1, 1, 0, 0), 2);
        // The host form of the converted path lets std::filesystem remove or cut the file.
        const auto converted = fs::fileSystem().toHost(sent().file.convertedPath);
        ASSERT_TRUE(converted);
        c.fault(port, *converted);
        EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 1, 1, 0, 0), c.result);
        EXPECT_EQ(sent().state, kViewerFailed);
        // No new file reaches the simulator, so the projector was never told to show a partial
        // picture.
        EXPECT_EQ(sim_.viewerFiles().size(), shownBefore);
    }
}

// Within one call the next block is read while the projector answers the
// last one; a read that fails there stops the loop before anything unread goes.
TEST_F(ViewerTest, AReadFailingWhileABlockIsAnsweredStopsTheTransfer) {
    const int n = openTcp();
    const std::string path = picture("three.png", 160, 120);
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 0, 0, 0), 0);
    const int blockSize = blockSizeFor(3);
    ASSERT_EQ(PJSetPcViewerBlockSize(blockSize), 0);
    ASSERT_EQ(PJClearPcViewerCacheFile(n), 0);
    // Counting starts after the earlier whole transfer, so only this call's blocks are compared.
    const int blocksBefore = sim_.countCommands(kViewerBlock);
    {
        // The inner scope puts the host file system back before the checks that follow.
        FaultyPort port;
        // Reads fail from 2 blocks in, the start of the third block, which is read while the
        // projector answers the second.
        port->failReadsMatching("pjc*.tmp", uint64_t(blockSize) * 2);
        EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 1, 0, 0), kReadFailed);
    }
    EXPECT_EQ(sent().state, kViewerFailed);
    EXPECT_EQ(sim_.countCommands(kViewerBlock), blocksBefore + 2) << "the two blocks read";
    // The one file is the whole transfer from the first call; the failed one added none.
    EXPECT_EQ(sim_.viewerFiles().size(), 1u) << "only the first, whole transfer";
}

TEST_F(ViewerTest, APictureLargerThanTheScreenIsFittedAndAnnouncedAgain) {
    // A 320x240 screen makes the 800x600 picture too large; it has the same 4:3 shape, so it fits
    // to exactly 320x240.
    sim_.with([](auto& p) {
        p.state().screenWidth = 320;
        p.state().screenHeight = 240;
        return 0;
    });
    const int n = openTcp();
    const std::string path = picture("big.png", 800, 600);
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 1, 0, 0), 0);
    // The first start header is refused, the picture is fitted and announced again, and an end
    // header follows.
    EXPECT_EQ(headersSent(), 3) << "refused, fitted, end";
    const auto files = sim_.viewerFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].width, 320);
    EXPECT_EQ(files[0].height, 240);
    imaging::Bitmap decoded;
    const std::string bytes = received(files[0]);
    // Decoding checks the picture's real pixel size as well as the size the header stated.
    ASSERT_EQ(imaging::decodeJpeg(bytes, {}, decoded), imaging::kOk);
    EXPECT_EQ(decoded.width, 320);
    EXPECT_EQ(decoded.height, 240);
}

TEST_F(ViewerTest, AFileTheProjectorHoldsIsNotSentAgain) {
    const int n = openTcp();
    const std::string path = picture("again.png", 200, 100);
    // Sent once with the cache left as it is, so the projector keeps the file.
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 1, 0, 0), 0);
    const int blocks = sim_.countCommands(kViewerBlock);
    // The second identical send adds no block and no file: the projector already holds it.
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 1, 0, 0), 0);
    EXPECT_EQ(sim_.countCommands(kViewerBlock), blocks);
    EXPECT_EQ(sim_.viewerFiles().size(), 1u);
}

TEST_F(ViewerTest, RefusalsAndBadRequests) {
    const int n = openTcp();
    const std::string path = picture("x.png", 40, 30);
    // Mode 5 and digit 4 are out of range and give -9; an empty or null path gives -10.
    EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 5, 1, 0, 0), -9);
    EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 1, 4, 0), -9);
    EXPECT_EQ(PJSetPcViewerFile(n, "", 0, 1, 0, 0), -10);
    EXPECT_EQ(PJSetPcViewerFile(n, nullptr, 0, 1, 0, 0), -10);
    // An unknown connection gives -2, and PJGetFunctionResult then reports the same -2.
    EXPECT_EQ(PJSetPcViewerFile(-1, path.c_str(), 0, 1, 0, 0), -2);
    EXPECT_EQ(PJGetFunctionResult(n), -2);
    // A 267-character path is refused with -14 before any file work.
    const std::string longPath = "C:\\" + std::string(260, 'a') + ".png";
    EXPECT_EQ(PJSetPcViewerFile(n, longPath.c_str(), 0, 1, 0, 0), -14);

    // A damaged picture: the converter's code, mapped.
    std::ofstream(root_ / "bad.jpg") << "\xFF\xD8\xFF\xE0 not really";
    const std::string bad = fs::fileSystem().toWindows(root_ / "bad.jpg");
    // A file that starts like a JPEG but holds text gives -16, a text file named .png gives -12,
    // and a file that does not exist gives -10, each after the converter's code is mapped.
    EXPECT_EQ(PJSetPcViewerFile(n, bad.c_str(), 0, 1, 0, 0), -16);
    std::ofstream(root_ / "text.png") << "plain text";
    const std::string text = fs::fileSystem().toWindows(root_ / "text.png");
    EXPECT_EQ(PJSetPcViewerFile(n, text.c_str(), 0, 1, 0, 0), -12);
    const std::string missing = fs::fileSystem().toWindows(root_ / "none.png");
    EXPECT_EQ(PJSetPcViewerFile(n, missing.c_str(), 0, 1, 0, 0), -10);
    // A failed call leaves the transfer marked as failed.
    EXPECT_EQ(sent().state, kViewerFailed);

    // Both simulators are told they have no viewer, and m is the connection to the second one.
    sim_.with([](auto& p) {
        p.state().viewerSupported = false;
        return 0;
    });
    const int m = openTcp(addSimulator());
    more_.back()->with([](auto& p) {
        p.state().viewerSupported = false;
        return 0;
    });
    // Sending and clearing the cache both give -20 on a projector without a viewer; after
    // setKind(m, 3) the send gives -25.
    EXPECT_EQ(PJSetPcViewerFile(m, path.c_str(), 0, 1, 0, 0), -20);
    EXPECT_EQ(PJClearPcViewerCacheFile(m), -20);
    setKind(m, 3);
    EXPECT_EQ(PJSetPcViewerFile(m, path.c_str(), 0, 1, 0, 0), -25);
}

TEST_F(ViewerTest, CacheAnswersOfTheStartHeader) {
    const int n = openTcp();
    const std::string path = picture("cache.png", 64, 48);
    // A full cache refuses the start header, which the call reports as -18.
    sim_.with([](auto& p) {
        p.state().cacheFull = true;
        return 0;
    });
    EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 1, 0, 0), -18);
    sim_.with([](auto& p) {
        p.state().cacheFull = false;
        p.state().hasCache = false;
        return 0;
    });
    // Without a cache mode 1 gives -19, while mode 3 sends the file anyway.
    EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 1, 1, 0, 0), -19);
    EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 3, 1, 0, 0), 0) << "mode 3 sends regardless";
    EXPECT_EQ(sim_.viewerFiles().size(), 1u);
}

TEST_F(ViewerTest, ViewerInformationGivesTheScreen) {
    const int n = openTcp();
    int a = -1, b = -1, w = -1, h = -1;
    // Only the screen size in the third and fourth outputs is checked; the simulator reports
    // 1024x768.
    EXPECT_EQ(PJGetPcViewerInformation(n, &a, &b, &w, &h), 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
}

TEST_F(ViewerTest, ADroppedLinkIsRecoveredAndTheFileStillArrivesWhole) {
    const int n = openTcp();
    // 500-byte blocks make the 300x300 picture take several blocks, so dropping the link at block
    // 2 happens mid-file.
    ASSERT_EQ(PJSetPcViewerBlockSize(500), 0);
    const std::string path = picture("drop.png", 300, 300);
    sim_.dropAtViewerBlock(2);
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 1, 0, 0), 0);
    const auto files = sim_.viewerFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(received(files[0]), convertedBytes());
    // A second accepted connection shows that the library reconnected, and the byte comparison
    // shows that it went on without losing or repeating data.
    EXPECT_GE(sim_.acceptedConnections(), 2);
}

TEST_F(ViewerTest, CancelInTheIndicatorStopsTheTransfer) {
    const int n = openTcp();
    // 200-byte blocks give enough updates for the scripted Cancel to come before the last block.
    ASSERT_EQ(PJSetPcViewerBlockSize(200), 0);
    const std::string path = picture("cancel.png", 300, 300);
    // The indicator takes one scripted answer per update: the first blocks go
    // through, then Cancel.
    scriptAnswers({"OK", "OK", "OK", "OK", "Cancel"});
    // The last argument 1 opens the indicator; Cancel makes the call return -99, send the abort
    // frame, show nothing and close the indicator.
    EXPECT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 1, 0, 1), -99);
    EXPECT_EQ(sent().state, kViewerCancelled);
    EXPECT_TRUE(abortSent());
    EXPECT_TRUE(sim_.viewerFiles().empty());
    EXPECT_FALSE(library().indicatorOpen);
    // The caller hears of the cancel once.
    EXPECT_EQ(PJCommDevIsDialogCancel(), -1);
    EXPECT_EQ(PJCommDevIsDialogCancel(), 0);
}

TEST_F(ViewerTest, WithTheIndicatorTheTransferShowsItsProgress) {
    const int n = openTcp();
    const std::string path = picture("shown.png", 200, 150);
    // Indicator 2 leaves it open after the file, and the next send with 1 closes it when done.
    ASSERT_EQ(PJSetPcViewerFile(n, path.c_str(), 0, 1, 0, 2), 0);
    EXPECT_TRUE(library().indicatorOpen) << "images 2 leaves it open for the next file";
    const std::string next = picture("next.png", 200, 150);
    ASSERT_EQ(PJSetPcViewerFile(n, next.c_str(), 0, 1, 0, 1), 0);
    EXPECT_FALSE(library().indicatorOpen);
    EXPECT_EQ(sim_.viewerFiles().size(), 2u);
    bool sawIndicator = false;
    // At least one UI event has to name the first file, which shows the indicator was updated for
    // it.
    for (const auto& e : uiEvents())
        sawIndicator |= e.dump().find("shown.png") != std::string::npos;
    EXPECT_TRUE(sawIndicator);
}

TEST_F(ViewerTest, TheNetworkImageFileGoesUnconvertedOverAKeptConnection) {
    const std::string path = picture("lan.png", 100, 80);
    // LanName2 and LanPort2 point network setting 2 at this simulator, which is why setting 3
    // below gives -9.
    reg::Registry hkcu = reg::Registry::forRoot(reg::Root::CurrentUser);
    ASSERT_EQ(hkcu.setString("Software\\Orvane Lanterra\\LANSettings", "LanName2", "127.0.0.1"),
              reg::Status::Ok);
    ASSERT_EQ(
        hkcu.setString("Software\\Orvane Lanterra\\LANSettings", "LanPort2", std::to_string(port_)),
        reg::Status::Ok);
    // A block size of a third of the raw file, rounded up (1000 bytes would give 334), makes three
    // calls.
    ASSERT_EQ(PJSetPcViewerBlockSize(int((stdfs::file_size(root_ / "lan.png") + 2) / 3)), 0);

    // Each call sends one block over a connection the library keeps between calls and closes after
    // the last block, so the simulator accepts only one connection.
    EXPECT_EQ(PJSetImageFile(2, path.c_str(), 1), 2);
    EXPECT_GE(library().imageFileConnection.number, 0);
    EXPECT_EQ(PJSetImageFile(2, path.c_str(), 1), 1);
    EXPECT_EQ(PJSetImageFile(2, path.c_str(), 1), 0);
    EXPECT_EQ(library().imageFileConnection.number, -1) << "closed once the file is done";
    EXPECT_EQ(sim_.acceptedConnections(), 1) << "one connection for the three calls";
    const auto files = sim_.viewerFiles();
    ASSERT_EQ(files.size(), 1u);
    // The raw file arrives byte for byte, and width 0 shows that it was not converted.
    EXPECT_EQ(received(files[0]), get(root_ / "lan.png"));
    EXPECT_TRUE(files[0].shown);
    EXPECT_EQ(files[0].width, 0) << "not converted";

    // Setting 3, setting 0 and mode 3 all give -9, and an empty path gives -10.
    EXPECT_EQ(PJSetImageFile(3, path.c_str(), 0), -9) << "no such setting";
    EXPECT_EQ(PJSetImageFile(0, path.c_str(), 0), -9);
    EXPECT_EQ(PJSetImageFile(2, path.c_str(), 3), -9);
    EXPECT_EQ(PJSetImageFile(2, "", 0), -10);
}

TEST_F(ViewerTest, CaptureAndQualityGoToTheConverter) {
    // Quality 7 gives -9, while 2 and 1 are accepted.
    EXPECT_EQ(PJSetImageQuality(7), -9);
    EXPECT_EQ(PJSetImageQuality(2), 0);
    EXPECT_EQ(PJSetImageQuality(1), 0);
    // DISPLAY is removed so that capture has no display to use; it is put back afterwards only if
    // it was set before.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");
    const std::string shot = fs::fileSystem().toWindows(root_ / "shot.png");
    // With no display, capture and its status check both give -2; a .gif target gives -24.
    EXPECT_EQ(PJCaptureWindow(0, shot.c_str(), 0, 0, 0), -2);
    EXPECT_EQ(PJCheckCaptureStatus(0), -2);
    EXPECT_EQ(PJCaptureWindow(0, "C:\\shot.gif", 0, 0, 0), -24);
    if (display) ::setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(ViewerTest, IndicatorExportsDrivenByTheCaller) {
    // Closing an indicator that is not open returns 0, while sending it message 0 gives -1.
    EXPECT_EQ(PJCommDevClosePcViewerDialog(), 0);
    EXPECT_EQ(PJCommDevSetPcViewerDialogProcessMessage(0), -1) << "not open";
    // Message 4 gives -9 even while nothing is open, so the argument is checked first.
    EXPECT_EQ(PJCommDevSetPcViewerDialogProcessMessage(4), -9);
    const std::string longPath = "C:\\" + std::string(300, 'b');
    // A 303-character path is refused with -14 and opens nothing.
    EXPECT_EQ(PJCommDevOpenPcViewerDialog(longPath.c_str()), -14);
    ASSERT_EQ(PJCommDevOpenPcViewerDialog("C:\\DATA\\SHOW.JPG"), 0);
    EXPECT_TRUE(library().indicatorOpen);
    int state = 99;
    EXPECT_EQ(PJCommDevCheckPcViewerDialog(&state), 0);
    EXPECT_NE(state, 99);
    // A null state pointer is accepted and still returns 0.
    EXPECT_EQ(PJCommDevCheckPcViewerDialog(nullptr), 0);
    EXPECT_EQ(PJCommDevSetPcViewerDialogProcessMessage(3), 0);
    EXPECT_EQ(PJCommDevIsDialogCancel(), 0);
    EXPECT_EQ(PJCommDevClosePcViewerDialog(), 0);
    EXPECT_FALSE(library().indicatorOpen);
}

}  // namespace
}  // namespace lanterra::pjctl
