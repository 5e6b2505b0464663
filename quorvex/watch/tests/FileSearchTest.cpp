/*
 * Tests the folder listing against real files in a sandbox. The cases cover growth past one block
 * and a single copy, each field of a record, the ways a folder may be written, failures dropping
 * earlier results, an unterminated name, and failing allocations through an injected realloc. They
 * also check the system file time arithmetic.
 */
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "platform/testing/SandboxTest.h"
#include "quorvex/watch/FileSearch.h"

namespace lanterra::pjctl::watch {
namespace {

namespace stdfs = std::filesystem;

class FileSearchTest : public lanterra::sandbox::SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        makeFolders({"list"});
    }

    // The name is cut one byte short of the field, so the zeroed request always stays terminated.
    SearchFolderRequest request(const std::string& folder) {
        SearchFolderRequest r{};
        std::strncpy(r.folder, folder.c_str(), sizeof r.folder - 1);
        return r;
    }
    std::string drivePath(const stdfs::path& p) { return fs::fileSystem().toWindows(p); }
    void write(const stdfs::path& p, size_t bytes) { std::ofstream(p) << std::string(bytes, 'x'); }
};

TEST_F(FileSearchTest, ThreeHundredVisibleEntriesGrowTheListAndCopyOnce) {
    for (int i = 0; i < 290; ++i) write(root_ / "list" / ("file" + std::to_string(i) + ".jpg"), 1);
    for (int i = 0; i < 10; ++i)
        stdfs::create_directory(root_ / "list" / ("dir" + std::to_string(i)));
    write(root_ / "list" / ".hidden", 5);
    stdfs::create_directory(root_ / "list" / ".hidden-folder");

    FileSearch search;
    const auto r = request(drivePath(root_ / "list"));
    ASSERT_EQ(search.search(&r), 300);
    // The first block holds 256. The 257th entry grows it by 256 more, so 300 entries end at a
    // capacity of 512.
    EXPECT_EQ(search.capacity(), 512u);

    // One record past the 300 stays untouched.
    std::vector<uint8_t> out(301 * sizeof(SearchFolderRecord), 0xAB);
    EXPECT_EQ(search.results(out.data()), 0);
    // 300 records × 300 bytes = 90000, so every byte from here on belongs to the 301st record and
    // must still read 0xAB.
    for (size_t i = 90000; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB) << i;
    const auto* records = reinterpret_cast<const SearchFolderRecord*>(out.data());
    int files = 0, folders = 0;
    for (int i = 0; i < 300; ++i) {
        // The two dot-named entries must be left out. Both the total of 300 and this name check
        // assert it.
        EXPECT_NE(records[i].name[0], '.');
        (records[i].isFile ? files : folders) += 1;
    }
    EXPECT_EQ(files, 290);
    EXPECT_EQ(folders, 10);

    // The results were taken: a second fetch copies nothing and still succeeds.
    std::vector<uint8_t> again(out.size(), 0xCD);
    EXPECT_EQ(search.results(again.data()), 0);
    EXPECT_EQ(again, std::vector<uint8_t>(out.size(), 0xCD));
}

TEST_F(FileSearchTest, RecordHoldsKindNameSizesAndTimes) {
    const stdfs::path big = root_ / "list" / "Big Movie.mp4";
    { std::ofstream(big) << "x"; }
    stdfs::resize_file(big, (5ull << 32) + 7);  // sparse: over 4 GiB without the disk space
    stdfs::create_directory(root_ / "list" / "Sub");
    const time_t when = 1700000000;
    struct utimbuf times {
        when, when
    };
    ASSERT_EQ(utime(big.c_str(), &times), 0);

    FileSearch search;
    const auto r = request(drivePath(root_ / "list"));
    ASSERT_EQ(search.search(&r), 2);
    SearchFolderRecord records[2];
    search.results(records);
    // The checks take the file first and Sub second, in the order the listing returned them.
    const SearchFolderRecord& file = records[0];
    EXPECT_EQ(file.isFile, 1);
    EXPECT_STREQ(file.name, "Big Movie.mp4");
    // (5 << 32) + 7 splits into a high word of 5 and a low word of 7.
    EXPECT_EQ(file.sizeLow, 7u);
    EXPECT_EQ(file.sizeHigh, 5u);
    struct tm local {};
    // The expected text is built the same way as in fill, so the check holds in whatever time zone
    // the test runs.
    localtime_r(&when, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_year % 100,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    EXPECT_STREQ(file.time, text);
    const uint64_t fileTime = (uint64_t{file.writeTimeHigh} << 32) | file.writeTimeLow;
    // The expected value is (1700000000 + 11644473600) × 10,000,000.
    EXPECT_EQ(fileTime, 133444736000000000ull);  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(records[1].isFile, 0);
    EXPECT_STREQ(records[1].name, "Sub");
    EXPECT_EQ(records[1].sizeLow, 0u);
}

TEST_F(FileSearchTest, TheSameFolderHoweverItIsWritten) {
    write(root_ / "list" / "a.txt", 3);
    write(root_ / "list" / "b.txt", 4);
    const std::string base = drivePath(root_ / "list");
    // The folder is given as the drive path bare, with a backslash and with a slash, then as the
    // host path bare and with a slash. Each must list the same two files.
    for (const std::string& folder : {base, base + "\\", base + "/", (root_ / "list").string(),
                                      (root_ / "list").string() + "/"}) {
        FileSearch search;
        const auto r = request(folder);
        EXPECT_EQ(search.search(&r), 2) << folder;
        SearchFolderRecord records[2];
        search.results(records);
        EXPECT_STREQ(records[0].name, "a.txt") << folder;
        EXPECT_STREQ(records[1].name, "b.txt") << folder;
    }
}

TEST_F(FileSearchTest, FailuresDropThePreviousResults) {
    write(root_ / "list" / "a.txt", 3);
    write(root_ / "file.txt", 3);
    FileSearch search;
    // A null request is refused before any listing is attempted.
    EXPECT_EQ(search.search(nullptr), -9);
    for (const std::string& folder : {drivePath(root_ / "none"), drivePath(root_ / "file.txt"),
                                      std::string(""), std::string("list")}) {
        // Each bad folder follows a good listing, so the -2 must also drop the one record that
        // listing left ready.
        const auto good = request(drivePath(root_ / "list"));
        ASSERT_EQ(search.search(&good), 1);
        const auto bad = request(folder);
        EXPECT_EQ(search.search(&bad), -2) << folder;
        SearchFolderRecord record;
        std::memset(&record, 0x5A, sizeof record);
        EXPECT_EQ(search.results(&record), 0);
        EXPECT_EQ(record.isFile, 0x5A) << "nothing to fetch after a failed listing: " << folder;
    }

    // An empty folder is a listing of nothing, not a failure.
    stdfs::create_directory(root_ / "empty");
    const auto empty = request(drivePath(root_ / "empty"));
    EXPECT_EQ(search.search(&empty), 0);
    EXPECT_EQ(search.results(nullptr), 0);
}

TEST_F(FileSearchTest, AFolderNameFillingTheWholeFieldIsReadNoFurther) {
    SearchFolderRequest r;
    std::memset(&r, 'a', sizeof r);  // no terminator anywhere
    FileSearch search;
    // strnlen caps the name at the 256-byte field, and 256 'a's name no existing folder.
    EXPECT_EQ(search.search(&r), -2);
}

// Lets the first `allowed` allocations through and fails the rest.
std::atomic<int> g_allowed{0};
// fetch_sub returns the value before the decrement, so a count of n lets n calls reach realloc.
void* limitedRealloc(void* p, size_t n) {
    return g_allowed.fetch_sub(1) > 0 ? std::realloc(p, n) : nullptr;
}

TEST_F(FileSearchTest, RunningOutOfMemoryLeavesNothingReady) {
    for (int i = 0; i < 257; ++i) write(root_ / "list" / ("f" + std::to_string(i)), 1);
    const auto r = request(drivePath(root_ / "list"));
    FileSearch search(limitedRealloc);

    g_allowed = 0;  // not even the first block
    EXPECT_EQ(search.search(&r), -11);
    g_allowed = 1;  // the first block, but no growth at the 257th entry
    EXPECT_EQ(search.search(&r), -11);
    // The partial listing was freed, not kept, so capacity is back to 0 and results leaves the
    // buffer untouched.
    EXPECT_EQ(search.capacity(), 0u);
    SearchFolderRecord record;
    std::memset(&record, 0x5A, sizeof record);
    search.results(&record);
    EXPECT_EQ(record.isFile, 0x5A);

    // Two allocations, of 256 and then 512 records, hold all 257 entries.
    g_allowed = 2;
    EXPECT_EQ(search.search(&r), 257);
}

TEST(SystemFileTime, CountsHundredsOfNanosecondsFrom1601) {
    // 0 is 11644473600 s after 1601, times 10,000,000 ticks per second. The 1601 start itself and
    // anything earlier give 0.
    EXPECT_EQ(systemFileTime(0), 116444736000000000ull);
    EXPECT_EQ(systemFileTime(-11644473600), 0u);
    EXPECT_EQ(systemFileTime(-20000000000), 0u);
}

}  // namespace
}  // namespace lanterra::pjctl::watch
