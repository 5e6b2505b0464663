// The library as the projector control library meets it: opened by file name,
// its entries bound by name, nothing else visible.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "convoria/include/convoria.h"
#include "convoria/tests/TestSupport.h"
#include "imaging/PngCodec.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::imgconv {
namespace {

using namespace ::testing;
using namespace testsupport;

// Each test loads the library afresh by its file name. RTLD_NOW makes any unresolved symbol fail
// the load at once, and RTLD_LOCAL keeps its symbols out of the global scope, so only dlsym on
// this handle can reach them.
class ConvoriaLibrary : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        lib_ = dlopen(LANTERRA_BINARY_DIR "/lib/libconvoria.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
    }
    void TearDown() override {
        // The check matters for a test that has already unloaded the library and cleared lib_, so
        // it is not closed twice.
        if (lib_) dlclose(lib_);
        SandboxTest::TearDown();
    }
    template <typename F>
    F entry(const char* name) {
        // dlsym gives null for a name the library does not export, so callers check every entry
        // before calling it.
        return reinterpret_cast<F>(dlsym(lib_, name));
    }
    void* lib_ = nullptr;
};

TEST_F(ConvoriaLibrary, ExportsTheSevenEntriesAndNothingOfItsInside) {
    for (const char* name :
         {"PjConvOpenFile", "PjConvGetInformation", "PjConvSetImageSize", "PjConvCloseFile",
          "PJConvCaptureWindow", "PJConvCheckCaptureStatus", "PJConvSetImageQuality"}) {
        EXPECT_NE(dlsym(lib_, name), nullptr) << name;
    }
    // Mangled C++ names of functions from inside the library must not resolve, so only the C
    // entries are exported.
    EXPECT_EQ(dlsym(lib_, "_ZN8lanterra2fs10fileSystemEv"), nullptr);
    EXPECT_EQ(dlsym(lib_,
                    "_ZN8lanterra7imaging11decodeImageESt17basic_string_viewIcSt11char_"
                    "traitsIcEERKNS0_13DecodeOptionsERNS0_6BitmapEPNS0_9ImageInfoE"),
              nullptr);
}

TEST_F(ConvoriaLibrary, ConvertsThroughTheCInterfaceAndCleansUpAtUnload) {
    auto open = entry<int (*)(const char*, int, int, int)>("PjConvOpenFile");
    auto info = entry<int (*)(PjConvFileInformation*)>("PjConvGetInformation");
    auto size = entry<int (*)(int, int)>("PjConvSetImageSize");
    auto closeFile = entry<int (*)()>("PjConvCloseFile");
    auto quality = entry<int (*)(int)>("PJConvSetImageQuality");
    ASSERT_TRUE(open && info && size && closeFile && quality);

    std::string png;
    imaging::encodePng(quadrants(300, 200), 24, png);
    put(photo("slide.png"), png);
    // The C interface takes paths in Windows form, so the host path in the sandbox is converted
    // first.
    const std::string path = fs::fileSystem().toWindows(photo("slide.png"));

    // Only the named quality values are accepted; 3 and -1 both give -9.
    EXPECT_EQ(quality(3), -9);
    EXPECT_EQ(quality(-1), -9);
    EXPECT_EQ(quality(PJCONV_QUALITY_HIGH), 0);
    // Before any file is opened, a null record is a bad argument, and a real record reports that
    // nothing is open.
    EXPECT_EQ(info(nullptr), PJCONV_BAD_ARGUMENT);
    PjConvFileInformation record;
    EXPECT_EQ(info(&record), PJCONV_NOT_OPEN);
    EXPECT_EQ(open(nullptr, 0, 1024, 768), PJCONV_NO_FILE);
    EXPECT_EQ(open("", 0, 1024, 768), PJCONV_NO_FILE);

    // The 300 × 200 picture is turned clockwise within 1024 × 768, so the turn swaps its sides and
    // the information reads 200 wide, 300 high.
    ASSERT_EQ(open(path.c_str(), PJCONV_ROTATE_CLOCKWISE, 1024, 768), PJCONV_OK);
    ASSERT_EQ(info(&record), PJCONV_OK);
    EXPECT_EQ(record.width, 200);
    EXPECT_EQ(record.height, 300);
    EXPECT_EQ(size(100, 150), PJCONV_OK);
    ASSERT_EQ(info(&record), PJCONV_OK);
    EXPECT_EQ(record.width, 100);
    // convertedPath comes back in Windows form and is mapped to the host to check that the
    // converted file exists while open.
    const auto converted = fs::fileSystem().toHost(record.convertedPath);
    ASSERT_TRUE(converted && stdfs::exists(*converted));
    EXPECT_EQ(closeFile(), PJCONV_OK);
    EXPECT_FALSE(stdfs::exists(*converted));
    // After closing, calls that need an open file report PJCONV_NOT_OPEN again.
    EXPECT_EQ(size(100, 150), PJCONV_NOT_OPEN);

    // A file still open when the library goes is removed with it.
    ASSERT_EQ(open(path.c_str(), 0, 0, 0), PJCONV_OK);
    ASSERT_EQ(info(&record), PJCONV_OK);
    dlclose(lib_);
    // Clearing lib_ keeps TearDown from closing the handle a second time.
    lib_ = nullptr;
    EXPECT_FALSE(stdfs::exists(*fs::fileSystem().toHost(record.convertedPath)));
}

TEST_F(ConvoriaLibrary, CaptureWithoutADisplay) {
    auto capture = entry<int (*)(uint32_t, const char*, int, int, int)>("PJConvCaptureWindow");
    auto status = entry<int (*)(int)>("PJConvCheckCaptureStatus");
    ASSERT_TRUE(capture && status);
    // With DISPLAY unset, capture and status for slots 0 and 1 report no display, while slot 7 is
    // out of range.
    unsetEnv("DISPLAY");
    const std::string path = fs::fileSystem().toWindows(photo("shot.jpg"));
    EXPECT_EQ(capture(0, path.c_str(), 0, 0, PJCAPTURE_WAIT), PJCAPTURE_NO_DISPLAY);
    EXPECT_EQ(status(0), PJCAPTURE_NO_DISPLAY);
    EXPECT_EQ(status(1), PJCAPTURE_NO_DISPLAY);
    EXPECT_EQ(status(7), PJCAPTURE_BAD_ARGUMENT);
    EXPECT_EQ(capture(0, nullptr, 0, 0, PJCAPTURE_WAIT), PJCAPTURE_BAD_ARGUMENT);
}

}  // namespace
}  // namespace lanterra::imgconv
