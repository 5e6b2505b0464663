// The add-in's work folder: private to the user, never another user's folder
// or a link, emptied without following links, and the only place files are
// written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "vistrel/WorkFolder.h"
#include "vistrel/tests/AddinSandbox.h"
#include "vistrel/tests/VistrelFixture.h"

namespace lanterra::vistrel {
namespace {

namespace stdfs = std::filesystem;

// An account that is not the one running the tests.
constexpr uid_t kOtherUser = 65534;

// lstat reports a link's own mode rather than its target's; the mask keeps the permission and
// special bits, and 0 on failure never equals an expected mode.
mode_t modeOf(const stdfs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Maps a Windows-form path to its host path, or to an empty path when there is no mapping.
stdfs::path hostOf(std::string_view windowsPath) {
    return lanterra::fs::fileSystem().toHost(windowsPath).value_or(stdfs::path());
}

class WorkFolderTest : public testing::AddinSandbox {
  protected:
    stdfs::path hostTemp() const { return rootPath() / "temp"; }
    stdfs::path hostWork() const { return hostTemp() / "Vistrel"; }
    static std::string windowsTemp() { return lanterra::fs::fileSystem().tempPath(); }
};

TEST_F(WorkFolderTest, CreatedInTheTemporaryFolderForTheUserAlone) {
    // With the umask cleared, the 0700 seen afterwards is what CreateWorkFolder set, not what a
    // mask left; the umask is restored straight away.
    const mode_t umaskBefore = ::umask(0);
    CreateWorkFolder(state().workFolder);
    ::umask(umaskBefore);
    EXPECT_TRUE(state().workFolder.ready);
    // tempPath() is joined to "Vistrel" without a separator, so it is expected to end in one.
    EXPECT_EQ(state().workFolder.folder, windowsTemp() + "Vistrel");
    EXPECT_TRUE(stdfs::is_directory(hostWork()));
    EXPECT_EQ(modeOf(hostWork()), 0700u);
}

TEST_F(WorkFolderTest, AnExistingFolderOfTheUserIsTakenAndMadePrivate) {
    // put creates the folder along with the file; opening it to 0777 lets the test see it narrowed
    // back to 0700 with its contents kept.
    put(hostWork() / "PV0001.bmp", "bmp");
    ::chmod(hostWork().c_str(), 0777);
    CreateWorkFolder(state().workFolder);
    EXPECT_TRUE(state().workFolder.ready);
    EXPECT_TRUE(stdfs::exists(hostWork() / "PV0001.bmp"));
    EXPECT_EQ(modeOf(hostWork()), 0700u);
}

TEST_F(WorkFolderTest, WhenReadyNothingIsDoneAgain) {
    CreateWorkFolder(state().workFolder);
    // With ready already set, the second call must leave this altered folder untouched.
    state().workFolder.folder = "X:\\elsewhere";
    CreateWorkFolder(state().workFolder);
    EXPECT_EQ(state().workFolder.folder, "X:\\elsewhere");
}

// What another user planted in the folder's place is neither used, nor
// emptied, nor replaced by a shared folder.
TEST_F(WorkFolderTest, APlantedFolderIsRefusedAndLeftAsItIs) {
    const stdfs::path elsewhere = rootPath() / "elsewhere";
    struct Case {
        const char* what;
        void (*plant)(const stdfs::path& work, const stdfs::path& elsewhere);
        stdfs::path (*kept)(const stdfs::path& work, const stdfs::path& elsewhere);
    };
    // Each case plants something at the work path, and kept names a file that must survive both
    // the refusal and RemoveWorkFolder.
    const Case cases[] = {
        {"file", [](const stdfs::path& w, const stdfs::path&) { put(w, "not a folder"); },
         [](const stdfs::path& w, const stdfs::path&) { return w; }},
        {"link to a folder of the user",
         [](const stdfs::path& w, const stdfs::path& e) {
             put(e / "keep.dat", "keep");
             put(e / "PVtalk(1-5-0).bmp", "planted");
             // The work path itself becomes a link to a folder that the user owns.
             stdfs::create_directory_symlink(e, w);
         },
         [](const stdfs::path&, const stdfs::path& e) { return e / "keep.dat"; }},
        {"folder of another user",
         [](const stdfs::path& w, const stdfs::path&) {
             put(w / "PVtalk(1-5-0).bmp", "planted");
             // The ASSERT stops the case if ownership cannot be handed to the other account.
             ASSERT_EQ(::chown(w.c_str(), kOtherUser, kOtherUser), 0);
         },
         [](const stdfs::path& w, const stdfs::path&) { return w / "PVtalk(1-5-0).bmp"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant(hostWork(), elsewhere);
        CreateWorkFolder(state().workFolder);
        EXPECT_FALSE(state().workFolder.ready);
        EXPECT_EQ(state().workFolder.folder, "");
        EXPECT_FALSE(
            InWorkFolder(state().workFolder, windowsTemp() + "Vistrel\\PVtalk(1-5-0).bmp"));
        // Disconnection after a refused folder deletes nothing anywhere.
        state().workFolder.folder = windowsTemp() + "Vistrel";
        RemoveWorkFolder(state().workFolder);
        EXPECT_TRUE(stdfs::exists(c.kept(hostWork(), elsewhere)));
        // Cleared between cases so that each case plants into an empty place.
        stdfs::remove_all(hostWork());
        stdfs::remove_all(elsewhere);
    }
}

TEST_F(WorkFolderTest, RemovalLeavesNothingInsideAndFollowsNoLink) {
    const stdfs::path outside = rootPath() / "outside";
    put(outside / "keep.dat", "keep");
    put(outside / "PV0001.bmp", "keep");
    CreateWorkFolder(state().workFolder);
    for (const char* name : {"PV0001.bmp", "pv0002.BMP", "other.bmp", "look.dat", "keep.txt"})
        put(hostWork() / name, "x");
    // A link to a file and a link to a folder named like an image: removal must drop the links
    // without touching what they point to.
    stdfs::create_symlink(outside / "keep.dat", hostWork() / "link.dat");
    stdfs::create_directory_symlink(outside, hostWork() / "PVfolder");
    RemoveWorkFolder(state().workFolder);
    EXPECT_FALSE(state().workFolder.ready);
    // symlink_status is used so that a leftover dangling link still counts as existing.
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(hostWork())));
    EXPECT_TRUE(stdfs::exists(outside / "keep.dat"));
    EXPECT_TRUE(stdfs::exists(outside / "PV0001.bmp"));
    // A fresh folder for the next show.
    CreateWorkFolder(state().workFolder);
    EXPECT_TRUE(state().workFolder.ready);
    EXPECT_TRUE(stdfs::is_directory(hostWork()));
}

TEST_F(WorkFolderTest, RemoveBeforeCreateDoesNothing) {
    // An image-like file lies directly in the temporary folder; removing before any create must
    // not sweep it.
    put(hostTemp() / "PV0001.bmp", "x");
    RemoveWorkFolder(state().workFolder);
    EXPECT_TRUE(stdfs::exists(hostTemp() / "PV0001.bmp"));
    EXPECT_FALSE(state().workFolder.ready);
}

TEST_F(WorkFolderTest, OnlyFilesDirectlyInsideTheReadyFolderMayBeWritten) {
    EXPECT_FALSE(
        InWorkFolder(state().workFolder, windowsTemp() + "Vistrel\\PV1.bmp"));  // not ready yet
    CreateWorkFolder(state().workFolder);
    const std::string work = state().workFolder.folder;
    // Paths are normalised first: "." and a step down then back up stay inside. Only a file
    // directly in the folder counts, so a subfolder, the folder itself, its parent, a sibling with
    // the same prefix and a relative name are all outside, and forward slashes count as
    // separators.
    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {work + "\\PVtalk(1-5-0).bmp", true},
        {work + "\\.\\PV1.bmp", true},
        {work + "\\PVa\\..\\PV1.bmp", true},
        {work + "\\PVa\\..\\..\\x(1-5-0).bmp", false},
        {work + "\\PVa/../../x(1-5-0).bmp", false},
        {work + "\\PVa\\PV1.bmp", false},
        {work, false},
        {work + "\\..", false},
        {work + "x\\PV1.bmp", false},
        {windowsTemp() + "PV1.bmp", false},
        {"PV1.bmp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InWorkFolder(state().workFolder, c.path), c.inside) << c.path;
}

// The images of a show stay within the bound, with room for the next step's
// two: those shown longest ago (never shown first) go, the slide on the
// screen and the one ahead never; nothing but slide images is touched.
TEST_F(WorkFolderTest, ImagesShownLongestAgoGoFirst) {
    // With every image 1000 bytes, the bounds count whole images. In the second case 5000 bytes
    // against 6000, less room for two more, means one image goes; PV3 was shown longest ago. In
    // the third, PV7 was never shown, so it goes first. In the last, PV3.png and notes.dat are
    // neither counted nor removed, so only PV1 goes.
    constexpr uint64_t kImage = 1000;
    struct Case {
        const char* what;
        std::vector<std::string> files;  // kImage bytes each
        std::vector<std::string> shownBefore;
        std::string shown, ahead;
        uint64_t bound;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"within the bound",
         {"PV1.bmp", "PV2.bmp", "PV3.bmp"},
         {"PV1.bmp"},
         "PV2.bmp",
         "PV3.bmp",
         5 * kImage,
         {"PV1.bmp", "PV2.bmp", "PV3.bmp"}},
        {"least recently shown first",
         {"PV1.bmp", "PV2.bmp", "PV3.bmp", "PV4.bmp", "PV5.bmp"},
         {"PV3.bmp", "PV1.bmp", "PV2.bmp"},
         "PV4.bmp",
         "PV5.bmp",
         6 * kImage,
         {"PV1.bmp", "PV2.bmp", "PV4.bmp", "PV5.bmp"}},
        {"never shown before shown",
         {"PV1.bmp", "PV2.bmp", "PV7.bmp", "PV8.bmp"},
         {"PV1.bmp"},
         "PV2.bmp",
         "PV8.bmp",
         5 * kImage,
         {"PV1.bmp", "PV2.bmp", "PV8.bmp"}},
        {"the screen's and the one ahead even beyond the bound",
         {"PV1.bmp", "PV2.bmp", "PV3.bmp"},
         {"PV1.bmp"},
         "PV2.bmp",
         "PV3.bmp",
         kImage,
         {"PV2.bmp", "PV3.bmp"}},
        {"other files stay",
         {"PV1.bmp", "PV2.bmp", "notes.dat", "PV3.png"},
         {},
         "PV2.bmp",
         "",
         3 * kImage,
         {"PV2.bmp", "PV3.png", "notes.dat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorkFolderState work;
        CreateWorkFolder(work);
        ASSERT_TRUE(work.ready);
        work.bound = c.bound;
        const stdfs::path host = hostOf(work.folder);
        for (const auto& name : c.files) put(host / name, std::string(kImage, 'x'));
        work.shown = c.shownBefore;
        // With no slide ahead an empty string is passed instead of a bare folder path.
        KeepWithinBound(work, work.folder + "\\" + c.shown,
                        c.ahead.empty() ? "" : work.folder + "\\" + c.ahead);
        std::vector<std::string> left;
        for (const auto& entry : stdfs::directory_iterator(host))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        // The slide on screen is expected to be appended to shown as the most recent one.
        EXPECT_EQ(work.shown.back(), c.shown);
        RemoveWorkFolder(work);
    }
}

// Outside a sandbox: the user's runtime folder when it is really theirs,
// else a fresh folder of its own in the temporary folder.
class WorkFolderOnTheHostTest : public WorkFolderTest {
  protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        runtime_ = rootPath() / "run";
        temp_ = rootPath() / "tmp";
        stdfs::create_directories(runtime_);
        stdfs::create_directories(temp_);
        ::chmod(runtime_.c_str(), 0700);
        // With both variables unset and TMPDIR at temp_, each test chooses where the folder goes
        // by setting XDG_RUNTIME_DIR or leaving it unset.
        unsetEnv("LANTERRA_ROOT");
        unsetEnv("XDG_RUNTIME_DIR");
        setEnv("TMPDIR", temp_.string());
    }
    void TearDown() override {
        // Removed here as well, so a failed assertion leaves no folder behind.
        RemoveWorkFolder(state().workFolder);
        WorkFolderTest::TearDown();
    }
    stdfs::path runtime_, temp_;
};

TEST_F(WorkFolderOnTheHostTest, TheRuntimeFolderOfTheUserHoldsIt) {
    setEnv("XDG_RUNTIME_DIR", runtime_.string());
    CreateWorkFolder(state().workFolder);
    ASSERT_TRUE(state().workFolder.ready);
    const stdfs::path host = hostOf(state().workFolder.folder);
    EXPECT_EQ(host.parent_path(), runtime_);
    // On the host the name carries a suffix after "Vistrel-", unlike the fixed name used in the
    // sandbox.
    EXPECT_TRUE(host.filename().string().starts_with("Vistrel-")) << host;
    EXPECT_EQ(modeOf(host), 0700u);
    EXPECT_TRUE(InWorkFolder(state().workFolder, state().workFolder.folder + "\\PV1.bmp"));
    RemoveWorkFolder(state().workFolder);
    EXPECT_FALSE(stdfs::exists(host));
}

// Two offices of one user: the one that ends first leaves the other's images
// alone, and a folder whose office was killed goes with the next start.
TEST_F(WorkFolderOnTheHostTest, EachOfficeHasItsOwnFolder) {
    setEnv("XDG_RUNTIME_DIR", runtime_.string());
    WorkFolderState first, second;
    CreateWorkFolder(first);
    CreateWorkFolder(second);
    ASSERT_TRUE(first.ready && second.ready);
    ASSERT_NE(first.folder, second.folder);
    const stdfs::path image = hostOf(second.folder) / "PVtalk(1-5-0).bmp";
    put(image, "bmp");
    RemoveWorkFolder(first);
    EXPECT_TRUE(stdfs::exists(image));

    // Left behind by an office that was killed: no process holds it.
    const stdfs::path abandoned = runtime_ / "Vistrel-gone01";
    put(abandoned / "PVtalk(2-5-0).bmp", "bmp");
    CreateWorkFolder(first);
    EXPECT_FALSE(stdfs::exists(abandoned));
    EXPECT_TRUE(stdfs::exists(image)) << "a running office's folder was removed";
    RemoveWorkFolder(first);
    RemoveWorkFolder(second);
}

TEST_F(WorkFolderOnTheHostTest, ElseAFreshFolderNeverThePlantedOne) {
    const struct {
        const char* what;
        bool runtimeOfOtherUser;
    } cases[] = {{"no runtime folder", false}, {"runtime folder of another user", true}};
    const stdfs::path planted = temp_ / "Vistrel";
    put(planted / "PVtalk(1-5-0).bmp", "planted");
    // A folder owned by another user sits where a fixed name in TMPDIR would point.
    ASSERT_EQ(::chown(planted.c_str(), kOtherUser, kOtherUser), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.runtimeOfOtherUser) {
            // A runtime folder owned by another user must be passed over in favour of temp_.
            ASSERT_EQ(::chown(runtime_.c_str(), kOtherUser, kOtherUser), 0);
            setEnv("XDG_RUNTIME_DIR", runtime_.string());
        }
        CreateWorkFolder(state().workFolder);
        ASSERT_TRUE(state().workFolder.ready);
        const stdfs::path host = hostOf(state().workFolder.folder);
        EXPECT_EQ(host.parent_path(), temp_);
        EXPECT_NE(host, planted);
        EXPECT_EQ(modeOf(host), 0700u);
        // Nothing may be created inside the runtime folder that was passed over.
        EXPECT_FALSE(stdfs::exists(runtime_ / "Vistrel"));
        const std::string first = state().workFolder.folder;
        put(host / "PVtalk(1-5-0).bmp", "x");
        RemoveWorkFolder(state().workFolder);
        EXPECT_FALSE(stdfs::exists(host));
        // Every show gets a new one.
        CreateWorkFolder(state().workFolder);
        EXPECT_NE(state().workFolder.folder, first);
        RemoveWorkFolder(state().workFolder);
    }
    EXPECT_TRUE(stdfs::exists(planted / "PVtalk(1-5-0).bmp"));
}

// A long talk: the images never take more than the bound, at any export or
// after any slide, and every slide still reaches the projector, in order.
// A small screen and bound keep the run short; the bound is passed many
// times over all the same.
class WorkFolderTalkTest : public testing::VistrelTest {};

TEST_F(WorkFolderTalkTest, ALongTalkStaysWithinTheBound) {
    constexpr int32_t kSlides = 300;
    // A 320 x 240 24-bit image is about 230 KB, and 2 MiB divided by that is roughly 9.
    constexpr uint64_t kBound = uint64_t{2} << 20;  // about 9 images of 320 x 240
    host_->screen() = ScreenInfo{320, 240, 24, 1};
    connect();
    selectSimulator();
    state().workFolder.bound = kBound;
    uint64_t most = 0;
    // Measured at every export and after every step, so the peak within a step is caught too.
    auto measure = [&] { most = std::max(most, WorkFolderImageBytes(state().workFolder)); };
    host_->onExport([&](int32_t) { measure(); });
    openAndRun(kSlides);
    // Ends when the show stops or when the last slide is on screen.
    while (host_->showRunning() && host_->currentSlide() < kSlides) {
        ASSERT_TRUE(host_->nextSlide());
        measure();
    }
    EXPECT_LE(most, kBound);
    // The bound must really have been approached, or the run proves nothing about staying within
    // it.
    EXPECT_GT(most, kBound / 2) << "the talk never came near the bound";
    std::vector<std::string> shown;
    for (const auto& name : received())
        if (name.ends_with(" shown")) shown.push_back(name);
    ASSERT_EQ(shown.size(), size_t{kSlides});
    for (int32_t i = 0; i < kSlides; ++i)
        EXPECT_EQ(shown[size_t(i)], "PVtalk(" + std::to_string(i + 1) + "-" +
                                        std::to_string(kSlides) + "-0).bmp shown");
    // Decoding the last file checks the picture itself, not just its name, against slide 300.
    EXPECT_EQ(slideShownIn(sim_.viewerFiles().size() - 1), kSlides);
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace lanterra::vistrel
