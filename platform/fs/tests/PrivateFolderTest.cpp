/*
 * Tests the helpers that make, take over and remove folders meant for the current user alone. A
 * folder is accepted only when it is a real directory owned by this user and not a link, and it is
 * then set to mode 0700. Fresh folders get distinct prefixed names under a parent that must
 * already exist. Removal deletes plain entries inside but leaves link targets, other users'
 * folders and sub-folders alone. A separate table checks, on the path text alone, whether a path
 * names an entry directly inside a folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/PrivateFolder.h"
#include "platform/fs/tests/SandboxFixture.h"

namespace lanterra::fs {
namespace {

namespace stdfs = std::filesystem;

// An account that is not the one running the tests.
constexpr uid_t kOtherUser = 65534;

class PrivateFolderTest : public testing::SandboxTest {
  protected:
    stdfs::path place(const char* name) const { return root_ / name; }
    static mode_t modeOf(const stdfs::path& p) {
        struct stat st {};
        // lstat reports a link's own mode rather than its target's. The mask keeps the permission,
        // set-id and sticky bits, and a missing path reads as 0.
        return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
};

TEST_F(PrivateFolderTest, MadeOrTakenOnlyWhenItIsARealFolderOfThisUser) {
    const stdfs::path target = place("target");
    stdfs::create_directories(target);
    const mode_t targetMode = modeOf(target);
    struct Case {
        const char* what;
        // Captureless lambdas convert to this plain function pointer.
        void (*prepare)(const stdfs::path& folder, const stdfs::path& target);
        bool taken;
    };
    const Case cases[] = {
        {"missing", [](const stdfs::path&, const stdfs::path&) {}, true},
        {"own folder open to all",
         [](const stdfs::path& f, const stdfs::path&) {
             stdfs::create_directory(f);
             ::chmod(f.c_str(), 0777);
         },
         true},
        {"link to an own folder",
         [](const stdfs::path& f, const stdfs::path& t) { stdfs::create_directory_symlink(t, f); },
         false},
        {"file", [](const stdfs::path& f, const stdfs::path&) { put(f, "x"); }, false},
        {"folder of another user",
         [](const stdfs::path& f, const stdfs::path&) {
             stdfs::create_directory(f);
             // A fatal assertion here returns only from this lambda. Giving a folder to another
             // account needs the right to do so, and without that right the case fails rather than
             // passing silently.
             ASSERT_EQ(::chown(f.c_str(), kOtherUser, kOtherUser), 0);
         },
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own numbered folder, so earlier cases cannot affect later ones.
        const stdfs::path folder = place("work") / std::to_string(n++);
        stdfs::create_directories(folder.parent_path());
        c.prepare(folder, target);
        // The mode is read before the call so that a refused case can show it was left untouched;
        // a missing folder reads as 0.
        const mode_t before = modeOf(folder);
        EXPECT_EQ(ensurePrivateFolder(folder), c.taken);
        if (c.taken) {
            // Even the folder opened to all is tightened to owner-only access.
            EXPECT_EQ(modeOf(folder), 0700u);
        } else {
            EXPECT_EQ(modeOf(folder), before);
        }
    }
    EXPECT_EQ(modeOf(target), targetMode);  // a link's target keeps its mode
    // A missing parent is not created, so the call fails.
    EXPECT_FALSE(ensurePrivateFolder(place("no such parent") / "work"));
}

TEST_F(PrivateFolderTest, FreshFoldersAreDistinctAndPrivate) {
    const stdfs::path a = makeFreshPrivateFolder(root_, "Work-");
    // Two calls with the same parent and prefix must give different names.
    const stdfs::path b = makeFreshPrivateFolder(root_, "Work-");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), root_);
    EXPECT_TRUE(a.filename().native().starts_with("Work-"));
    EXPECT_EQ(modeOf(a), 0700u);
    EXPECT_TRUE(isOwnFolder(a));
    // A parent that does not exist yields an empty path.
    EXPECT_TRUE(makeFreshPrivateFolder(place("missing"), "Work-").empty());
}

TEST_F(PrivateFolderTest, RemovalDeletesOnlyInsideAndNeverThroughALink) {
    const stdfs::path outside = place("outside");
    put(outside / "keep.dat", "keep");
    const stdfs::path folder = place("work");
    ASSERT_TRUE(ensurePrivateFolder(folder));
    put(folder / "PV1.bmp", "x");
    put(folder / "look.dat", "x");
    // Links to a file and to a folder outside are placed inside, so the removal must delete the
    // links and not what they point to.
    stdfs::create_symlink(outside / "keep.dat", folder / "link.dat");
    stdfs::create_directory_symlink(outside, folder / "linked folder");
    EXPECT_TRUE(removePrivateFolder(folder));
    // symlink_status also catches a leftover dangling link, which a plain exists check would not
    // see.
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(folder)));
    EXPECT_TRUE(stdfs::exists(outside / "keep.dat"));

    // The folder itself a link: nothing is deleted where it points.
    stdfs::create_directory_symlink(outside, folder);
    EXPECT_FALSE(removePrivateFolder(folder));
    EXPECT_TRUE(stdfs::exists(outside / "keep.dat"));
    // remove on a link deletes only the link, which frees the name for the next case.
    stdfs::remove(folder);

    // Another user's folder is left as it is.
    put(folder / "theirs.bmp", "x");
    // The folder is given away after it is filled, so the refusal rests on ownership alone.
    ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_FALSE(removePrivateFolder(folder));
    EXPECT_TRUE(stdfs::exists(folder / "theirs.bmp"));

    // A sub-folder keeps the folder: it was not the add-in's to delete.
    const stdfs::path nested = place("nested");
    ASSERT_TRUE(ensurePrivateFolder(nested));
    put(nested / "sub" / "file", "x");
    put(nested / "PV2.bmp", "x");
    EXPECT_FALSE(removePrivateFolder(nested));
    // The plain file beside the sub-folder is still deleted, even though the call reports failure.
    EXPECT_FALSE(stdfs::exists(nested / "PV2.bmp"));
    EXPECT_TRUE(stdfs::exists(nested / "sub" / "file"));
}

TEST_F(PrivateFolderTest, EntryDirectlyInsideAfterDotsAreApplied) {
    // The folder need not exist, because the answer comes from the path text after its dots are
    // applied.
    const stdfs::path folder = "/run/user/7/Work";
    const struct {
        const char* path;
        bool inside;
    } cases[] = {
        {"/run/user/7/Work/PVtalk(1-5-0).bmp", true},
        {"/run/user/7/Work/./PV.bmp", true},
        {"/run/user/7/Work/sub/../PV.bmp", true},
        {"/run/user/7/Work/../x.bmp", false},
        {"/run/user/7/Work/../../x.bmp", false},
        {"/run/user/7/Work/sub/PV.bmp", false},
        {"/run/user/7/Work", false},
        {"/run/user/7/Work/", false},
        {"/run/user/7/Work/..", false},
        {"/run/user/7/Workshop/PV.bmp", false},
        {"/run/user/7/WorkPV.bmp", false},
    };
    // A name that merely begins with the folder's text, the folder itself and anything two levels
    // down all count as outside. Each case is tried with and without a trailing slash on the
    // folder.
    for (const auto& c : cases) {
        EXPECT_EQ(namesEntryDirectlyInside(folder, c.path), c.inside) << c.path;
        EXPECT_EQ(namesEntryDirectlyInside(folder.native() + "/", c.path), c.inside) << c.path;
    }
}

}  // namespace
}  // namespace lanterra::fs
