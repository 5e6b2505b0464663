// libvistrel.so loaded by name, as the presentation program loads it.
#include <gtest/gtest.h>

#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"
#include "vistrel/HostPort.h"
#include "vistrel/include/vistrel.h"
#include "vistrel/tests/AddinSandbox.h"

namespace lanterra::vistrel {
namespace {

class VistrelExportsTest : public testing::AddinSandbox {
  protected:
    void SetUp() override {
        AddinSandbox::SetUp();
        // Loaded by file name through the platform file system, so the library is found the way
        // the host program would find it.
        library_ = lanterra::fs::fileSystem().loadLibrary("libvistrel.so");
        ASSERT_NE(library_, nullptr);
    }
    void TearDown() override {
        // The library is unloaded before the sandbox it was loaded into is torn down.
        library_.reset();
        AddinSandbox::TearDown();
    }
    template <typename F>
    F entry(const char* name) {
        // Casts the raw entry address to the caller's function type; a missing export stays null,
        // which the ASSERTs then catch.
        return reinterpret_cast<F>(library_->entry(name));
    }
    std::unique_ptr<lanterra::fs::LoadedLibrary> library_;
};

TEST_F(VistrelExportsTest, RegistrationWritesTheAddinEntryAndTakesItAway) {
    auto reg = entry<int (*)()>("DllRegisterServer");
    auto unreg = entry<int (*)()>("DllUnregisterServer");
    ASSERT_TRUE(reg && unreg);
    const char* key = "Software\\Microsoft\\Office\\PowerPoint\\Addins\\Vistrel.AddInDesigner1";
    ASSERT_EQ(reg(), VISTREL_OK);
    auto hive = lanterra::reg::Registry::forRoot(lanterra::reg::Root::CurrentUser);
    lanterra::reg::Value v;
    ASSERT_EQ(hive.getValue(key, "LoadBehavior", v), lanterra::reg::Status::Ok);
    // LoadBehavior is expected as the four-byte little-endian value 3.
    EXPECT_EQ(v.data, (std::vector<uint8_t>{3, 0, 0, 0}));
    ASSERT_EQ(hive.getValue(key, "FriendlyName", v), lanterra::reg::Status::Ok);
    // The stored string includes its terminating zero, which end() - 1 drops before comparing.
    EXPECT_EQ(std::string(v.data.begin(), v.data.end() - 1), "Lanterra");
    EXPECT_EQ(unreg(), VISTREL_OK);
    EXPECT_FALSE(hive.keyExists(key));
    // Unregistering a second time, with the key already gone, must still succeed.
    EXPECT_EQ(unreg(), VISTREL_OK);
}

TEST_F(VistrelExportsTest, TheObjectIsMadeForItsProgIdOnly) {
    auto get = entry<int (*)(const char*, void**)>("DllGetClassObject");
    auto release = entry<void (*)(void*)>("VistrelReleaseObject");
    auto canUnload = entry<int (*)()>("DllCanUnloadNow");
    ASSERT_TRUE(get && release && canUnload);
    // Seeded with a non-null value so the next call can be seen to clear it on failure.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(get("Other.Addin", &object), VISTREL_CLASS_NOT_AVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(get(VISTREL_PROG_ID, nullptr), VISTREL_INVALID_ARGUMENT);
    ASSERT_EQ(get(VISTREL_PROG_ID, &object), VISTREL_OK);
    ASSERT_NE(object, nullptr);
    // While an object is alive the library must refuse to unload; releasing it is expected to
    // allow unloading again.
    EXPECT_EQ(canUnload(), VISTREL_FALSE);
    release(object);
    EXPECT_EQ(canUnload(), VISTREL_OK);
}

}  // namespace
}  // namespace lanterra::vistrel
