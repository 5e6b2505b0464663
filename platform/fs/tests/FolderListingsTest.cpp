#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

#include "platform/fs/FileSystem.h"
#include "platform/fs/FolderListings.h"
#include "platform/fs/tests/SandboxFixture.h"

namespace lanterra::fs {
namespace {

namespace stdfs = std::filesystem;
using testing::SandboxTest;

class FolderListingsTest : public SandboxTest {
  protected:
    stdfs::path folder() const { return drive() / "demo"; }
};

// Writing an index adds one image after the other and looks each new name up
// first: with a listing, that is a lookup, not a read of the whole folder.
TEST_F(FolderListingsTest, NewNamesInABigFolderAreLookedUpWithoutReadingIt) {
    for (int i = 1; i <= 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "DEMO%04d.JPG", i);
        put(folder() / name, "x");
    }
    auto port = makeHostFileSystem();
    port->deferSyncs(true);  // the test is about lookups, not the disk
    ASSERT_TRUE(port->fileExists("E:\\DEMO\\demo0001.jpg"));  // lists the folder and the root
    const uint64_t reads = folderReads();
    for (int i = 301; i <= 400; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "E:\\demo\\demo%04d.jpg", i);
        EXPECT_FALSE(port->fileExists(name));
        ASSERT_TRUE(port->writeFile(name, "new image", false));
        EXPECT_TRUE(port->fileExists(std::string(name).replace(3, 4, "DEMO")));
    }
    EXPECT_EQ(folderReads(), reads);
    EXPECT_EQ(port->toHost("E:\\DEMO\\DEMO0350.JPG"), folder() / "demo0350.jpg");
    EXPECT_EQ(port->toHost("E:\\DEMO\\demo0007.jpg"), folder() / "DEMO0007.JPG");
}

// Whoever changes the folder, the next lookup sees it.
TEST_F(FolderListingsTest, EveryChangeToAListedFolderIsSeenByTheNextLookup) {
    put(folder() / "first.txt", "x");
    ASSERT_EQ(findInFolderNoCase(folder(), "FIRST.TXT"), "first.txt");
    struct Step {
        const char* what;
        std::function<void(const stdfs::path&)> change;
        const char* asked;
        std::optional<std::string> found;
    };
    const Step steps[] = {
        {"created", [](const stdfs::path& f) { put(f / "New.TXT", "x"); }, "NEW.txt", "New.TXT"},
        {"renamed", [](const stdfs::path& f) { stdfs::rename(f / "New.TXT", f / "Other.txt"); },
         "new.txt", std::nullopt},
        {"renamed to", [](const stdfs::path&) {}, "OTHER.TXT", "Other.txt"},
        {"a second spelling", [](const stdfs::path& f) { put(f / "OTHER.TXT", "y"); }, "other.txt",
         "OTHER.TXT"},  // the first in byte order
        {"first spelling deleted", [](const stdfs::path& f) { stdfs::remove(f / "OTHER.TXT"); },
         "other.txt", "Other.txt"},
        {"deleted", [](const stdfs::path& f) { stdfs::remove(f / "Other.txt"); }, "other.txt",
         std::nullopt},
        {"a folder made", [](const stdfs::path& f) { stdfs::create_directory(f / "Table"); },
         "TABLE", "Table"},
        {"the folder itself made anew",
         [](const stdfs::path& f) {
             stdfs::remove_all(f);
             put(f / "Again.txt", "x");
         },
         "again.TXT", "Again.txt"},
        {"gone", [](const stdfs::path& f) { stdfs::remove_all(f); }, "again.txt", std::nullopt},
    };
    for (const auto& step : steps) {
        step.change(folder());
        EXPECT_EQ(findInFolderNoCase(folder(), step.asked), step.found) << step.what;
    }
}

// A forked child (a test's second converter, a benchmark's measuring child)
// has listings of its own: what it looks up takes nothing from its parent's.
TEST_F(FolderListingsTest, AForkedChildLeavesItsParentsListingsAlone) {
    put(folder() / "first.txt", "x");
    ASSERT_EQ(findInFolderNoCase(folder(), "FIRST.TXT"), "first.txt");
    const pid_t child = ::fork();
    if (child == 0) {
        put(folder() / "Child.txt", "x");
        const bool seen = findInFolderNoCase(folder(), "CHILD.TXT") == "Child.txt";
        ::_exit(seen ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(findInFolderNoCase(folder(), "child.TXT"), "Child.txt");
}

}  // namespace
}  // namespace lanterra::fs
