#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "platform/fs/FaultyFileSystem.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Libraries.h"
#include "platform/fs/ShellOpen.h"
#include "platform/fs/tests/SandboxFixture.h"

namespace lanterra::fs {
namespace {

namespace stdfs = std::filesystem;
using testing::SandboxTest;

class HostFsTest : public SandboxTest {
  protected:
    // The base SetUp runs before the port is made, so the port is created against the prepared
    // sandbox.
    void SetUp() override {
        SandboxTest::SetUp();
        fs_ = makeHostFileSystem();
    }
    // Mode 0444 removes every write bit; the port reports such a file as kReadOnly and refuses to
    // delete or overwrite it.
    static void makeReadOnly(const stdfs::path& p) { ::chmod(p.c_str(), 0444); }
    std::shared_ptr<FileSystem> fs_;
};

// Reduces entries to their names so that a listing's order can be compared as a plain vector.
std::vector<std::string> names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

// Regular files always report kArchive, a leading dot adds kHidden, a cleared write bit adds
// kReadOnly, and folders, including the drive root, report only kDirectory.
TEST_F(HostFsTest, AttributesFollowModeBitsAndDotNames) {
    put(drive() / "plain.txt", "x");
    put(drive() / "locked.txt", "x");
    makeReadOnly(drive() / "locked.txt");
    put(drive() / ".hidden", "x");
    stdfs::create_directories(drive() / "folder");

    EXPECT_EQ(fs_->attributes("E:\\PLAIN.TXT"), uint32_t{kArchive});
    EXPECT_EQ(fs_->attributes("E:\\locked.txt"), uint32_t{kArchive | kReadOnly});
    EXPECT_EQ(fs_->attributes("E:\\.HIDDEN"), uint32_t{kArchive | kHidden});
    EXPECT_EQ(fs_->attributes("E:\\Folder"), uint32_t{kDirectory});
    EXPECT_EQ(fs_->attributes("E:\\"), uint32_t{kDirectory});
    EXPECT_FALSE(fs_->attributes("E:\\missing"));

    EXPECT_TRUE(fs_->fileExists("E:\\plain.txt"));
    EXPECT_FALSE(fs_->fileExists("E:\\folder"));
    EXPECT_TRUE(fs_->folderExists("E:\\FOLDER"));
    // A bare E: with no backslash counts as the root folder.
    EXPECT_TRUE(fs_->folderExists("E:"));
    EXPECT_FALSE(fs_->folderExists("E:\\plain.txt"));
    EXPECT_EQ(fs_->fileSize("E:\\plain.txt"), 1u);

    // setReadOnly round-trips: setting and then clearing it returns the attributes to plain
    // kArchive.
    EXPECT_TRUE(fs_->setReadOnly("E:\\plain.txt", true));
    EXPECT_EQ(fs_->attributes("E:\\plain.txt"), uint32_t{kArchive | kReadOnly});
    EXPECT_TRUE(fs_->setReadOnly("E:\\plain.txt", false));
    EXPECT_EQ(fs_->attributes("E:\\plain.txt"), uint32_t{kArchive});
}

// The names mix letter cases so the checks show that matching and sorting ignore case, for example
// ~pvt0001.BMP sorts before ~PVT0002.bmp.
TEST_F(HostFsTest, ListAppliesWildcardsAndSortsByName) {
    for (const char* name : {"~PVT0002.bmp", "~pvt0001.BMP", "~PVT0003", "table1.jpg", "TABLE2.JPG",
                             "table3.png", "index.idx", "b.IDX", "a.idx.bak"}) {
        put(drive() / "demo" / name, std::string(3, 'z'));
    }
    stdfs::create_directories(drive() / "demo" / "sub.idx");

    // ~PVT*.* also matches ~PVT0003, which has no dot, so *.* here matches names with or without
    // an extension.
    EXPECT_EQ(names(fs_->list("E:\\DEMO\\~PVT*.*")),
              (std::vector<std::string>{"~pvt0001.BMP", "~PVT0002.bmp", "~PVT0003"}));
    // *.idx includes the folder sub.idx but not a.idx.bak, because the pattern must match the
    // whole name.
    EXPECT_EQ(names(fs_->list("E:\\demo\\*.idx")),
              (std::vector<std::string>{"b.IDX", "index.idx", "sub.idx"}));
    EXPECT_EQ(names(fs_->list("e:/demo/table*.jpg")),
              (std::vector<std::string>{"table1.jpg", "TABLE2.JPG"}));
    // Nine files plus the folder sub.idx make 10 entries.
    EXPECT_EQ(fs_->list("E:\\demo\\*.*").size(), 10u);  // no "." or ".."
    // A path that ends at the folder, with no pattern, lists nothing.
    EXPECT_TRUE(fs_->list("E:\\demo\\").empty());
    EXPECT_TRUE(fs_->list("E:\\nosuch\\*.*").empty());

    auto idx = fs_->list("E:\\demo\\*.idx");
    EXPECT_EQ(idx[0].size, 3u);
    // idx is sorted as b.IDX, index.idx, sub.idx, so index 2 is the folder.
    EXPECT_EQ(idx[2].attributes, uint32_t{kDirectory});
    EXPECT_GT(idx[0].modified, 0);
}

// entry() asks for one name; it must show what a listing of that name shows,
// which is what the port's generic entry() (through list) gives.
TEST_F(HostFsTest, EntryShowsOneNameAsTheListingDoes) {
    put(drive() / "demo" / "Photo.JPG", "12345");
    put(drive() / "demo" / ".hidden", "1");
    put(drive() / "demo" / "locked.bmp", "22");
    makeReadOnly(drive() / "demo" / "locked.bmp");
    stdfs::create_directories(drive() / "demo" / "sub");
    const FaultyFileSystem throughListing(fs_);  // keeps the generic entry()

    struct Case {
        const char* path;
        const char* name;  // nullptr: no entry
    };
    // Wildcard paths match entries in list, but entry() takes one literal name, so they give
    // nothing; so do a folder path with a trailing backslash and a bare drive.
    const Case cases[] = {
        {"E:\\demo\\Photo.JPG", "Photo.JPG"},
        {"e:/DEMO/photo.jpg", "Photo.JPG"},
        {"E:\\demo\\.hidden", ".hidden"},
        {"E:\\demo\\locked.bmp", "locked.bmp"},
        {"E:\\demo\\sub", "sub"},
        {"E:\\demo\\missing.jpg", nullptr},
        {"E:\\demo\\*.jpg", nullptr},
        {"E:\\demo\\Photo.JP?", nullptr},
        {"E:\\demo\\", nullptr},
        {"E:", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto direct = fs_->entry(c.path);
        const auto listed = throughListing.entry(c.path);
        // Both lookups must agree on whether an entry exists before their fields are compared.
        ASSERT_EQ(direct.has_value(), c.name != nullptr);
        ASSERT_EQ(listed.has_value(), c.name != nullptr);
        if (!direct) continue;
        EXPECT_EQ(direct->name, c.name);
        EXPECT_EQ(direct->name, listed->name);
        EXPECT_EQ(direct->attributes, listed->attributes);
        EXPECT_EQ(direct->size, listed->size);
        EXPECT_EQ(direct->modified, listed->modified);
    }
    EXPECT_EQ(fs_->entry("E:\\demo\\Photo.JPG")->size, 5u);
    EXPECT_EQ(fs_->entry("E:\\demo\\sub")->attributes, uint32_t{kDirectory});
}

TEST_F(HostFsTest, CopyKeepsBytesAndRespectsTheDestination) {
    std::string bytes;
    // Multiplying by 7, which is odd, and casting to char goes through all 256 byte values, so any
    // change to bytes during the copy would show.
    for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7);
    put(drive() / "src.bin", bytes);
    put(drive() / "old.bin", "old");

    // The third argument asks for failure when the destination exists, as the next check shows.
    EXPECT_TRUE(fs_->copyFile("E:\\SRC.BIN", "E:\\copy.bin", true));
    EXPECT_EQ(get(drive() / "copy.bin"), bytes);

    EXPECT_FALSE(fs_->copyFile("E:\\src.bin", "E:\\old.bin", true));  // fail if exists
    EXPECT_EQ(get(drive() / "old.bin"), "old");
    // With overwrite allowed, OLD.BIN resolves to the existing old.bin, which is replaced.
    EXPECT_TRUE(fs_->copyFile("E:\\src.bin", "E:\\OLD.BIN", false));
    EXPECT_EQ(get(drive() / "old.bin"), bytes);

    EXPECT_FALSE(fs_->copyFile("E:\\missing", "E:\\x", false));
    EXPECT_FALSE(fs_->copyFile("E:\\src.bin", "E:\\nosuch\\x", false));
    // SRC.bin resolves to the source itself, and that copy must fail without changing the source.
    EXPECT_FALSE(fs_->copyFile("E:\\src.bin", "E:\\SRC.bin", false));  // onto itself
    EXPECT_EQ(get(drive() / "src.bin"), bytes);
    // No temporary file is left behind by the failures.
    EXPECT_EQ(names(fs_->list("E:\\*.*")),
              (std::vector<std::string>{"copy.bin", "old.bin", "src.bin"}));
}

// Each way of replacing or removing a read-only file fails, including append mode and a move onto
// it.
TEST_F(HostFsTest, ReadOnlyFilesAreNeitherDeletedNorOverwritten) {
    put(drive() / "src.txt", "new");
    put(drive() / "locked.txt", "keep");
    makeReadOnly(drive() / "locked.txt");

    EXPECT_FALSE(fs_->deleteFile("E:\\locked.txt"));
    EXPECT_FALSE(fs_->copyFile("E:\\src.txt", "E:\\locked.txt", false));
    EXPECT_FALSE(fs_->writeFile("E:\\locked.txt", "new", false));
    EXPECT_FALSE(fs_->writeFile("E:\\locked.txt", "new", true));
    EXPECT_FALSE(fs_->moveFile("E:\\src.txt", "E:\\locked.txt"));
    EXPECT_EQ(get(drive() / "locked.txt"), "keep");
    EXPECT_EQ(get(drive() / "src.txt"), "new");

    // Once the read-only flag is cleared, the same delete succeeds.
    EXPECT_TRUE(fs_->setReadOnly("E:\\locked.txt", false));
    EXPECT_TRUE(fs_->deleteFile("E:\\locked.txt"));
    EXPECT_FALSE(stdfs::exists(drive() / "locked.txt"));
}

TEST_F(HostFsTest, MoveRenamesAndNeverReplaces) {
    put(drive() / "a.txt", "A");
    put(drive() / "b.txt", "B");
    // B.TXT resolves to the existing b.txt, so the move is refused rather than replacing it.
    EXPECT_FALSE(fs_->moveFile("E:\\a.txt", "E:\\B.TXT"));
    EXPECT_EQ(get(drive() / "b.txt"), "B");

    EXPECT_TRUE(fs_->moveFile("E:\\A.TXT", "E:\\sub_missing_is_fine.txt"));
    EXPECT_EQ(get(drive() / "sub_missing_is_fine.txt"), "A");
    EXPECT_FALSE(stdfs::exists(drive() / "a.txt"));

    // Only the case changes.
    EXPECT_TRUE(fs_->moveFile("E:\\b.txt", "E:\\B.TXT"));
    // A move that changes only the letter case is taken as a rename, not as a clash with an
    // existing name, and the new spelling is kept on disk.
    EXPECT_EQ(get(drive() / "B.TXT"), "B");
    EXPECT_FALSE(stdfs::exists(drive() / "b.txt"));

    stdfs::create_directories(drive() / "dir");
    // Folders move as files do.
    EXPECT_TRUE(fs_->moveFile("E:\\DIR", "E:\\dir2"));
    EXPECT_TRUE(stdfs::is_directory(drive() / "dir2"));
    EXPECT_FALSE(fs_->moveFile("E:\\missing", "E:\\x"));
}

TEST_F(HostFsTest, MoveAcrossFileSystemsCopiesThenDeletes) {
    // /dev/shm is a tmpfs; when it is the same file system as the sandbox the
    // rename path runs instead, which must give the same result.
    std::string shm = "/dev/shm/lanterra-fs-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer.
    if (::mkdtemp(shm.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
    // A link named r in the sandbox's drives folder gives the port an R: drive that lives on
    // /dev/shm.
    stdfs::create_directory_symlink(shm, root_ / "drives" / "r");
    put(drive() / "photo.jpg", "jpegbytes");

    // The destination keeps the spelling given in the call, Photo.jpg.
    EXPECT_TRUE(fs_->moveFile("E:\\photo.jpg", "R:\\Photo.jpg"));
    EXPECT_EQ(get(stdfs::path(shm) / "Photo.jpg"), "jpegbytes");
    EXPECT_FALSE(stdfs::exists(drive() / "photo.jpg"));

    // A failing copy (no such folder on R:) loses nothing.
    put(drive() / "second.jpg", "2");
    // The failed move must keep the source where it was.
    EXPECT_FALSE(fs_->moveFile("E:\\second.jpg", "R:\\nosuch\\second.jpg"));
    EXPECT_EQ(get(drive() / "second.jpg"), "2");
    // The tmpfs folder lies outside the sandbox, so the test removes it itself.
    stdfs::remove_all(shm);
}

TEST_F(HostFsTest, FoldersOneLevelAndEmptyOnly) {
    EXPECT_TRUE(fs_->createFolder("E:\\DEMO"));
    // A second create fails because the folder exists under any spelling.
    EXPECT_FALSE(fs_->createFolder("E:\\demo"));  // exists, in any case
    EXPECT_FALSE(fs_->createFolder("E:\\a\\b"));  // one level only
    put(drive() / "DEMO" / "x", "x");
    // A folder that still holds a file is not removed.
    EXPECT_FALSE(fs_->removeFolder("E:\\demo"));  // not empty
    EXPECT_FALSE(fs_->deleteFile("E:\\demo"));    // a folder is no file
    EXPECT_TRUE(fs_->deleteFile("E:\\demo\\X"));
    EXPECT_TRUE(fs_->removeFolder("E:\\demo"));
    EXPECT_FALSE(stdfs::exists(drive() / "DEMO"));
}

TEST_F(HostFsTest, WriteFileReplacesWholeOrAppends) {
    EXPECT_TRUE(fs_->writeFile("E:\\ppt.ini", "first", false));
    ::chmod((drive() / "ppt.ini").c_str(), 0640);
    // PPT.INI resolves to the existing ppt.ini; its whole content is replaced and the mode set
    // just before stays as it was.
    EXPECT_TRUE(fs_->writeFile("E:\\PPT.INI", "second", false));
    EXPECT_EQ(get(drive() / "ppt.ini"), "second");
    struct stat st {};
    ASSERT_EQ(::stat((drive() / "ppt.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // replacing keeps the mode

    // Append mode adds to the end instead of replacing.
    EXPECT_TRUE(fs_->writeFile("E:\\ppt.ini", "+more", true));
    EXPECT_EQ(fs_->readFile("E:\\ppt.ini"), "second+more");
    EXPECT_TRUE(fs_->writeFile("E:\\log.txt", "a", true));  // append creates
    EXPECT_EQ(fs_->readFile("e:\\LOG.TXT"), "a");

    EXPECT_FALSE(fs_->writeFile("E:\\nosuch\\x", "a", false));
    // readFile returns an empty result for a path that does not exist.
    EXPECT_FALSE(fs_->readFile("E:\\nosuch"));
    // Only the two written files are listed, so no temporary file is left behind by the writes.
    EXPECT_EQ(names(fs_->list("E:\\*")), (std::vector<std::string>{"log.txt", "ppt.ini"}));

    // The explicit length keeps the leading NUL; the CR, LF and 0xff bytes must come back
    // unchanged, with no text-mode translation.
    const std::string binary("\0\r\n\xff", 4);
    EXPECT_TRUE(fs_->writeFile("E:\\bin", binary, false));
    EXPECT_EQ(fs_->readFile("E:\\bin"), binary);
}

TEST_F(HostFsTest, WriteThroughSymlinkReplacesTheTarget) {
    put(root_ / "real.txt", "old");
    stdfs::create_symlink(root_ / "real.txt", drive() / "link.txt");
    // The write goes to the link's target: the link stays a link and the target gets the new
    // content.
    EXPECT_TRUE(fs_->writeFile("E:\\link.txt", "new", false));
    EXPECT_TRUE(stdfs::is_symlink(drive() / "link.txt"));
    EXPECT_EQ(get(root_ / "real.txt"), "new");
}

// Deferred syncs change when the bytes reach the disk, never what is written.
TEST_F(HostFsTest, DeferredSyncsStillWriteEverythingAndOneSyncEndsThem) {
    put(drive() / "photo.jpg", "jpeg");
    // While syncs are deferred, every write and copy must still complete in full.
    fs_->deferSyncs(true);
    EXPECT_TRUE(fs_->writeFile("E:\\demo.idx", "index", false));
    EXPECT_TRUE(fs_->writeFile("E:\\demo.idx", "+more", true));
    EXPECT_TRUE(fs_->copyFile("E:\\photo.jpg", "E:\\copy.jpg", false));
    // copy.jpg now exists, so a copy asking to fail on an existing destination must fail.
    EXPECT_TRUE(fs_->copyFile("E:\\photo.jpg", "E:\\copy.jpg", true) == false);
    fs_->deferSyncs(false);
    EXPECT_EQ(get(drive() / "demo.idx"), "index+more");
    EXPECT_EQ(get(drive() / "copy.jpg"), "jpeg");
    EXPECT_TRUE(fs_->syncDrive("E:\\"));
    EXPECT_TRUE(fs_->syncDrive("E:\\not\\yet\\written.jpg"));  // nearest existing folder
    // Q: is not a drive of the sandbox, so the sync fails.
    EXPECT_FALSE(fs_->syncDrive("Q:\\"));
    // No stray temporary file of the writes is left beside them.
    EXPECT_EQ(names(fs_->list("E:\\*")),
              (std::vector<std::string>{"copy.jpg", "demo.idx", "photo.jpg"}));
}

TEST_F(HostFsTest, FreeSpaceIsTheCallersShare) {
    // freeSpace returns an optional value, and it is empty for an unknown drive.
    auto free = fs_->freeSpace("E:\\");
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
    EXPECT_TRUE(fs_->freeSpace("E:\\not\\yet\\written.jpg"));  // nearest existing folder
    EXPECT_FALSE(fs_->freeSpace("Q:\\"));
}

TEST_F(HostFsTest, TempPathIsTheSandboxTempFolder) {
    const std::string temp = fs_->tempPath();
    ASSERT_FALSE(temp.empty());
    // The temp path ends with a backslash so that names can be appended directly.
    EXPECT_EQ(temp.back(), '\\');
    EXPECT_EQ(*fs_->toHost(temp), root_ / "temp");
    EXPECT_TRUE(stdfs::is_directory(root_ / "temp"));
}

TEST_F(HostFsTest, APrivateTemporaryFolderWinsWhenItExists) {
    stdfs::create_directories(root_ / "own");
    ::setenv("LANTERRA_TEMP", (root_ / "own").c_str(), 1);
    EXPECT_EQ(*fs_->toHost(fs_->tempPath()), root_ / "own");
    ::setenv("LANTERRA_TEMP", (root_ / "gone").c_str(), 1);  // not there: the usual one
    EXPECT_EQ(*fs_->toHost(fs_->tempPath()), root_ / "temp");
    ::unsetenv("LANTERRA_TEMP");
}

TEST_F(HostFsTest, TempFileNameBuildsOrCreatesNames) {
    std::string name;
    // The prefix is cut to three characters and the number written as four upper-case hex digits:
    // PPTX and 0x1a2b give PPT1A2B.tmp, and the number is returned unchanged.
    EXPECT_EQ(fs_->tempFileName("E:\\", "PPTX", 0x1a2b, name), 0x1a2bu);
    EXPECT_EQ(name, "E:\\PPT1A2B.tmp");
    EXPECT_FALSE(stdfs::exists(drive() / "PPT1A2B.tmp"));  // a given number creates nothing

    EXPECT_EQ(fs_->tempFileName("E:\\work", "~", 0x12345, name), 0x12345u);
    // Only the low 16 bits reach the name: 0x12345 gives 2345, while the full value is still
    // returned.
    EXPECT_EQ(name, "E:\\work\\~2345.tmp");
    EXPECT_EQ(fs_->tempFileName("E:\\", "", 7, name), 7u);
    EXPECT_EQ(name, "E:\\0007.tmp");

    std::set<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        // Passing 0 makes the port choose a number from 1 to 0xFFFF, create an empty file under
        // that name and not reuse a name it has created.
        const uint32_t number = fs_->tempFileName("E:\\", "lt", 0, name);
        ASSERT_NE(number, 0u);
        ASSERT_LE(number, 0xFFFFu);
        char expected[32];
        std::snprintf(expected, sizeof expected, "E:\\lt%04X.tmp", number);
        EXPECT_EQ(name, expected);
        EXPECT_TRUE(fs_->fileExists(name));
        EXPECT_EQ(fs_->fileSize(name), 0u);
        EXPECT_TRUE(seen.insert(name).second) << "number reused: " << name;
    }
    // A missing folder or an unknown drive gives 0, which means no name was made.
    EXPECT_EQ(fs_->tempFileName("E:\\nosuch", "lt", 0, name), 0u);
    EXPECT_EQ(fs_->tempFileName("Q:\\", "lt", 0, name), 0u);
}

TEST_F(HostFsTest, ShellFoldersLiveInTheSandbox) {
    const std::string docs = fs_->shellFolder(ShellFolder::Documents);
    const std::string appdata = fs_->shellFolder(ShellFolder::AppData);
    // Shell folders come back without a trailing backslash, unlike tempPath.
    EXPECT_NE(docs.back(), '\\');
    EXPECT_EQ(*fs_->toHost(docs), root_ / "documents");
    EXPECT_EQ(*fs_->toHost(appdata), root_ / "appdata");
    EXPECT_TRUE(fs_->folderExists(docs));
    EXPECT_TRUE(fs_->folderExists(appdata));
}

TEST_F(HostFsTest, ShellOpenStartsTheOpenerWithTheHostPath) {
    put(drive() / "Demo" / "Help File.pdf", "%PDF");
    const stdfs::path record = root_ / "opened.txt";
    const stdfs::path script = root_ / "opener.sh";
    // The script writes to a .part file and then renames it, so the polling loop never reads a
    // half-written record.
    put(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.string() + ".part'\nmv '" +
                    record.string() + ".part' '" + record.string() + "'\n");
    ::chmod(script.c_str(), 0755);
    // LANTERRA_OPENER names the program used to open files.
    setEnv("LANTERRA_OPENER", script.c_str());

    // 42 means the opener was started. The lower-case path resolves to the host path, and the
    // opener receives it as one argument even though it contains a space.
    EXPECT_EQ(fs_->shellOpen("E:\\DEMO\\help file.PDF"), 42);
    // The opener runs on its own, so the test polls for up to 500 × 10 ms = 5 s.
    for (int i = 0; i < 500 && !stdfs::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(get(record), (drive() / "Demo" / "Help File.pdf").string());

    // A missing file gives 2 and an opener that cannot be started gives 31; a folder path is
    // passed on like a file.
    EXPECT_EQ(fs_->shellOpen("E:\\DEMO\\missing.pdf"), 2);
    setEnv("LANTERRA_OPENER", (root_ / "no-such-opener").c_str());
    EXPECT_EQ(fs_->shellOpen("E:\\DEMO\\help file.PDF"), 31);
    setEnv("LANTERRA_OPENER", "/bin/true");
    EXPECT_EQ(fs_->shellOpen("E:\\DEMO"), 42);
}

// Reads cross the reader's own buffer in both directions: pieces smaller
// than it, one larger than it, and a seek that drops what it held.
TEST_F(HostFsTest, ReaderGivesTheFileInPiecesAndSeeks) {
    // The size is 200 × 1024 + 7 = 204807 bytes; the reads of 4000, 4000, 102400 and 1 take 110401
    // bytes, which leaves 94406 for the final read.
    std::string bytes(200 * 1024 + 7, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 % 251);
    put(drive() / "Photo.jpg", bytes);

    auto reader = fs_->openRead("E:\\PHOTO.JPG");
    ASSERT_TRUE(reader);
    std::string got;
    for (size_t piece : {size_t{4000}, size_t{4000}, size_t{100 * 1024}, size_t{1}}) {
        std::string part(piece, '\0');
        ASSERT_EQ(reader->read(part.data(), piece), piece);
        got += part;
    }
    std::string rest(bytes.size(), '\0');
    // The read asks for more than is left and returns the number of bytes actually read.
    const auto tail = reader->read(rest.data(), rest.size());
    ASSERT_TRUE(tail);
    got += rest.substr(0, *tail);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(reader->read(rest.data(), 10), 0u);  // at the end

    ASSERT_TRUE(reader->seek(3 * 4000));
    std::string block(4000, '\0');
    ASSERT_EQ(reader->read(block.data(), block.size()), block.size());
    EXPECT_EQ(block, bytes.substr(3 * 4000, 4000));
    // Seeking past the end succeeds, and the next read gives 0 bytes.
    ASSERT_TRUE(reader->seek(bytes.size() + 10));
    EXPECT_EQ(reader->read(block.data(), block.size()), 0u);

    EXPECT_FALSE(fs_->openRead("E:\\missing.jpg"));
    // A folder gives no reader.
    EXPECT_FALSE(fs_->openRead("E:\\"));  // a folder
    EXPECT_FALSE(fs_->openRead("Q:\\photo.jpg"));
}

TEST_F(HostFsTest, ProgramFolderIsTheDriveFormOfTheRunningProgram) {
    // The port's programFolder must map back to the folder holding the running executable.
    const auto program = stdfs::read_symlink("/proc/self/exe");
    EXPECT_EQ(fs_->toHost(fs_->programFolder()), program.parent_path());
}

TEST_F(HostFsTest, LibrariesLoadByNameAndBindByExport) {
    auto library = fs_->loadLibrary("libm.so.6");
    ASSERT_TRUE(library);
    EXPECT_NE(library->entry("cos"), nullptr);
    EXPECT_EQ(library->entry("no_such_export"), nullptr);
    EXPECT_FALSE(fs_->loadLibrary("libno-such-library.so"));
    // A path names only that file, and the sandbox has no libm.so.6, so the load fails even though
    // the library can be found by its bare name.
    EXPECT_FALSE(fs_->loadLibrary((root_ / "libm.so.6").string()));  // that file only
}

// Installed without the development package, a library of ours is there only
// under its SONAME ("libnoticor.so.3"), and the bare name still finds it.
TEST_F(HostFsTest, ALibraryIsFoundUnderItsVersionedName) {
    Dl_info info{};
    const auto cosine = static_cast<double (*)(double)>(&::cos);
    // dladdr gives the file that holds cos, which is copied to serve as a real library to load.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(cosine), &info), 0);
    // The process id in the name keeps test runs from using the same file at the same time.
    const std::string stem = "liblanterra-probe-" + std::to_string(::getpid()) + ".so";
    const stdfs::path versioned =
        hostProgramFolder() / ".." / "lib" / (stem + "." LANTERRA_ABI_VERSION);
    stdfs::copy_file(info.dli_fname, versioned);
    auto library = fs_->loadLibrary(stem);
    // The copy is removed before any assertion, so a failure does not leave it behind.
    stdfs::remove(versioned);
    ASSERT_TRUE(library);
    EXPECT_NE(library->entry("cos"), nullptr);
}

// Host paths and Windows paths are both taken where callers accept either.
TEST_F(HostFsTest, WindowsFormKeepsDrivePathsAndMapsHostPaths) {
    // setFileSystem returns the previous port, which is restored at the end of the test.
    auto previous = setFileSystem(fs_);
    EXPECT_EQ(windowsFormOf("E:\\Deck\\a.ppt"), "E:\\Deck\\a.ppt");
    // The .. is resolved before mapping, so deck\..\a.ppt becomes E:\a.ppt.
    EXPECT_EQ(windowsFormOf((drive() / "deck" / ".." / "a.ppt").string()), "E:\\a.ppt");
    EXPECT_EQ(windowsFormOf(""), "");
    ASSERT_EQ(::chdir(drive().c_str()), 0);
    // A relative name is resolved against the working directory, which is the E: folder here.
    EXPECT_EQ(windowsFormOf("b.ppt"), "E:\\b.ppt");
    // Returning to the root directory keeps later tests from running inside the sandbox drive.
    ASSERT_EQ(::chdir("/"), 0);

    // Once C: is a folder of the sandbox, a host path outside every drive is
    // no file on any of them, rather than the same name under C:.
    put(root_ / "outside" / "x.ppt", "x");
    EXPECT_NE(windowsFormOf((root_ / "outside" / "x.ppt").string()), "");
    stdfs::create_directories(drive('c'));
    // Once drive c exists in the sandbox, the same host path maps to nothing.
    EXPECT_EQ(windowsFormOf((root_ / "outside" / "x.ppt").string()), "");
    EXPECT_EQ(windowsFormOf((drive() / "a.ppt").string()), "E:\\a.ppt");
    setFileSystem(previous);
}

TEST_F(HostFsTest, AProgramIsFoundOnThePathOnlyAsAnExecutableFile) {
    const stdfs::path first = root_ / "first", second = root_ / "second";
    put(first / "plain", "not a program");
    stdfs::create_directories(first / "folder");
    put(second / "plain", "#!/bin/sh\n");
    put(second / "folder", "#!/bin/sh\n");
    put(second / "tool", "#!/bin/sh\n");
    for (const char* name : {"plain", "folder", "tool"}) ::chmod((second / name).c_str(), 0755);
    // The empty element between the colons must be skipped, not treated as a folder to search.
    setEnv("PATH", (first.string() + "::" + second.string()).c_str());
    const struct {
        const char* program;
        stdfs::path found;
    } cases[] = {
        {"plain", second / "plain"},    // the first one is not executable
        {"folder", second / "folder"},  // nor is a folder
        {"tool", second / "tool"},     {"missing", {}}, {"", {}},
    };
    // programPath and programFound must agree: found exactly when a path comes back.
    for (const auto& c : cases) {
        EXPECT_EQ(lanterra::fs::programPath(c.program), c.found) << c.program;
        EXPECT_EQ(lanterra::fs::programFound(c.program), !c.found.empty()) << c.program;
    }
    // A path is taken as it is, never looked up.
    EXPECT_EQ(lanterra::fs::programPath((second / "tool").string()), second / "tool");
    // An explicit path is not looked up on PATH; a file that cannot be run gives an empty result.
    EXPECT_TRUE(lanterra::fs::programPath((first / "plain").string()).empty());
}

// A stock desktop has no program for CHM files: xdg-open was started anyway
// and failed where nobody saw it.
TEST_F(HostFsTest, ShellOpenAsksTheDesktopForAProgramAndPagesFallBackToTheBrowser) {
    put(drive() / "help.chm", "ITSF");
    put(drive() / "help" / "index.html", "<html></html>");
    const stdfs::path bin = root_ / "bin";
    const stdfs::path record = root_ / "opened.txt";
    stdfs::create_directories(bin);
    auto tool = [&](const std::string& name, const std::string& body) {
        put(bin / name, "#!/bin/sh\n" + body + "\n");
        ::chmod((bin / name).c_str(), 0755);
    };
    // Shell built-ins only: the programs of the machine are off the path.
    const std::string records = "printf '%s %s' \"${0##*/}\" \"$1\" > '" + record.string() + "'";
    auto opened = [&](const std::string& expected) {
        std::string text;
        // Polls for up to 5 s until the expected text appears, then deletes the record so the next
        // check starts clean.
        for (int i = 0; i < 500 && text != expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (stdfs::exists(record)) text = get(record);
        }
        stdfs::remove(record);
        return text;
    };
    unsetEnv("LANTERRA_OPENER");
    unsetEnv("BROWSER");
    // Only the test's tools are on PATH, so what the machine has installed cannot answer.
    setEnv("PATH", bin.c_str());
    const std::string chm = (drive() / "help.chm").string();
    const std::string page = (drive() / "help" / "index.html").string();

    // Nothing to start.
    EXPECT_EQ(fs_->shellOpen("E:\\HELP.CHM"), kShellNoAssociation);
    EXPECT_EQ(fs_->shellOpen("E:\\HELP\\INDEX.HTML"), kShellNoAssociation);
    // A browser takes the pages, never the CHM file.
    tool("x-www-browser", records);
    // With x-www-browser present, the HTML page opens in it.
    EXPECT_EQ(fs_->shellOpen("E:\\HELP\\INDEX.HTML"), 42);
    EXPECT_EQ(opened("x-www-browser " + page), "x-www-browser " + page);
    // The browser is never given the CHM file.
    EXPECT_EQ(fs_->shellOpen("E:\\HELP.CHM"), kShellNoAssociation);
    // xdg-open only where the desktop names a program for the type.
    tool("xdg-open", records);
    // This xdg-mime answers only the filetype query and prints nothing for any other query, so
    // xdg-open is not used.
    tool("xdg-mime", "[ \"$2\" = filetype ] && echo application/vnd.ms-htmlhelp; exit 0");
    EXPECT_EQ(fs_->shellOpen("E:\\HELP.CHM"), kShellNoAssociation);
    // When any other query also gets an answer, the port hands the CHM file to xdg-open.
    tool("xdg-mime",
         "[ \"$2\" = filetype ] && echo application/vnd.ms-htmlhelp || echo xchm.desktop");
    EXPECT_EQ(fs_->shellOpen("E:\\HELP.CHM"), 42);
    EXPECT_EQ(opened("xdg-open " + chm), "xdg-open " + chm);
}

// An opener that finds no program ends at once with an error on its standard
// error, where nobody sees it: that is no opening, and the next opener, if
// any, gets the file.
TEST_F(HostFsTest, AnOpenerThatFailsAtOnceIsNoOpening) {
    put(drive() / "help" / "index.html", "<html></html>");
    const stdfs::path bin = root_ / "bin";
    stdfs::create_directories(bin);
    auto tool = [&](const std::string& name, const std::string& body) {
        put(bin / name, "#!/bin/sh\n" + body + "\n");
        ::chmod((bin / name).c_str(), 0755);
    };
    // The tool writes to standard error and exits with status 1 at once.
    const std::string fails = "echo \"Couldn't find a suitable web browser!\" >&2; exit 1";
    unsetEnv("LANTERRA_OPENER");
    unsetEnv("BROWSER");
    setEnv("PATH", bin.c_str());
    struct Case {
        const char* what;
        std::string xdgOpen;  // "" for none
        std::string browser;  // x-www-browser; "" for none
        int expected;
    };
    const Case cases[] = {
        {"the desktop's opener fails, no browser", fails, "", kShellNoAssociation},
        {"the desktop's opener fails, the browser takes it", fails, "exit 0", 42},
        {"the browser fails", "", fails, kShellNoAssociation},
        {"the browser stays open", "", "exec /bin/sleep 2", 42},
        {"the browser is killed", "", "kill -9 $$", kShellNoAssociation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with no tools, so tools from the previous case cannot answer.
        for (const char* name : {"xdg-open", "xdg-mime", "x-www-browser"})
            stdfs::remove(bin / name);
        if (!c.xdgOpen.empty()) {
            tool("xdg-open", c.xdgOpen);
            // xdg-mime returns a program for any other query, so xdg-open is the one tried first.
            tool("xdg-mime", "[ \"$2\" = filetype ] && echo text/html || echo browser.desktop");
        }
        if (!c.browser.empty()) tool("x-www-browser", c.browser);
        EXPECT_EQ(fs_->shellOpen("E:\\HELP\\INDEX.HTML"), c.expected);
    }
    // A custom opener that fails is a failure too.
    tool("custom-opener", fails);
    setEnv("LANTERRA_OPENER", (bin / "custom-opener").c_str());
    // A failing custom opener also gives kShellNoAssociation.
    EXPECT_EQ(fs_->shellOpen("E:\\HELP\\INDEX.HTML"), kShellNoAssociation);
}

TEST(ProcessFileSystem, SetFileSystemSwapsAndRestores) {
    auto mine = makeHostFileSystem();
    auto previous = setFileSystem(mine);
    // fileSystem() returns the port that was just installed.
    EXPECT_EQ(&fileSystem(), mine.get());
    // Installing nullptr returns the port it replaces. Afterwards fileSystem() is another
    // instance, which still lists drives.
    EXPECT_EQ(setFileSystem(nullptr), mine);
    EXPECT_NE(&fileSystem(), mine.get());
    EXPECT_FALSE(fileSystem().drives().empty());
    setFileSystem(previous);
}

}  // namespace
}  // namespace lanterra::fs
