/*
 * Lists one folder into a heap block of fixed 300-byte records and hands the block to the caller
 * in one copy. search converts the folder name, lists it through the platform file system, grows
 * the block 256 records at a time and fills each record. results then copies the block and clears
 * the ready flag, so each listing is fetched once. Every public method takes the same mutex, and a
 * new search or clear drops the previous block first.
 */
#include "quorvex/watch/FileSearch.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fs/FileSystem.h"
#include "platform/fs/PathMap.h"

namespace lanterra::pjctl::watch {

namespace {

// These are the negative results search returns in place of a record count. The system attribute
// bit sits beside fs::kHidden so that both are tested with one mask.
constexpr int kCannotList = -2;
constexpr int kBadArgument = -9;
constexpr int kNoMemory = -11;
constexpr uint32_t kSystem = 0x04;  // the system attribute bit

// Seconds from 1601-01-01 (the system file time's start) to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600;

std::string listingFolder(const SearchFolderRequest& request) {
    // strnlen stops at the 256-byte field, so a name with no terminator is taken whole and not
    // read past the field.
    std::string folder(request.folder, strnlen(request.folder, sizeof request.folder));
    if (!folder.empty() && folder.front() == '/') {
        folder = fs::fileSystem().toWindows(std::filesystem::path(folder));
    }
    return folder;
}

void fill(SearchFolderRecord& record, const fs::DirEntry& entry) {
    // Zeroing first keeps name and time terminated, because each copy below stops one byte short
    // of its field. It also leaves time empty when localtime_r fails.
    std::memset(&record, 0, sizeof record);
    record.isFile = (entry.attributes & fs::kDirectory) ? 0 : 1;
    std::memcpy(record.name, entry.name.data(),
                std::min(entry.name.size(), sizeof record.name - 1));
    record.sizeLow = static_cast<uint32_t>(entry.size);
    record.sizeHigh = static_cast<uint32_t>(entry.size >> 32);
    const time_t t = static_cast<time_t>(entry.modified);
    struct tm local {};
    if (localtime_r(&t, &local)) {
        char text[64];
        // Each field is two digits: tm_year 123 prints as 23 and tm_mon 10 as 11. That gives 17
        // characters, which fit the 20-byte field.
        std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_year % 100,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        std::memcpy(record.time, text, std::min(std::strlen(text), sizeof record.time - 1));
    }
    const uint64_t fileTime = systemFileTime(entry.modified);
    record.writeTimeLow = static_cast<uint32_t>(fileTime);
    record.writeTimeHigh = static_cast<uint32_t>(fileTime >> 32);
}

}  // namespace

uint64_t systemFileTime(int64_t unixSeconds) {
    // For 0 this is 11644473600 s × 10,000,000 ticks = 116444736000000000. A time at or before
    // 1601 yields 0 rather than wrapping the unsigned result.
    const int64_t since1601 = unixSeconds + kEpochDifference;
    return since1601 <= 0 ? 0 : static_cast<uint64_t>(since1601) * 10'000'000u;
}

// A null function falls back to a captureless lambda around std::realloc, so grow never calls
// through a null pointer.
FileSearch::FileSearch(Reallocate reallocate)
    : reallocate_(reallocate ? reallocate : [](void* p, size_t n) { return std::realloc(p, n); }) {}

FileSearch::~FileSearch() {
    clear();
}

void FileSearch::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::free(records_);
    records_ = nullptr;
    capacity_ = count_ = 0;
    ready_ = false;
}

size_t FileSearch::capacity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return capacity_;
}

// grow is called with mutex_ held. On failure records_ keeps the old block, as with realloc, so
// the caller can still free it. capacity_ moves only once the new block is in hand.
bool FileSearch::grow() {
    const size_t wanted = capacity_ + kSearchGrowth;
    void* grown = reallocate_(records_, wanted * sizeof(SearchFolderRecord));
    if (!grown) return false;
    records_ = static_cast<SearchFolderRecord*>(grown);
    capacity_ = wanted;
    return true;
}

int FileSearch::search(const SearchFolderRequest* request) {
    if (!request) return kBadArgument;
    clear();
    std::string folder = listingFolder(*request);
    fs::FileSystem& files = fs::fileSystem();
    std::lock_guard<std::mutex> lock(mutex_);
    // The first block is obtained before the folder is checked, so a failed allocation reports -11
    // even for a folder that cannot be listed.
    if (!grow()) return kNoMemory;
    if (folder.empty() || !files.folderExists(folder)) {
        std::free(records_);
        records_ = nullptr;
        capacity_ = 0;
        return kCannotList;
    }
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    for (const fs::DirEntry& entry : files.list(folder + "*.*")) {
        if (entry.attributes & (fs::kHidden | kSystem)) continue;
        // When the block is full it grows by 256 more. If that fails, the partial listing is
        // discarded whole, leaving capacity 0 and nothing ready.
        if (count_ == capacity_ && !grow()) {
            std::free(records_);
            records_ = nullptr;
            capacity_ = count_ = 0;
            return kNoMemory;
        }
        fill(records_[count_++], entry);
    }
    // ready_ is set only after every entry is filled, so an empty folder is still a ready listing
    // of 0 records.
    ready_ = true;
    return static_cast<int>(count_);
}

// out must hold count_ × 300 bytes. The count comes only from search, because this always returns
// 0.
int FileSearch::results(void* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_ && out) {
        if (count_) std::memcpy(out, records_, count_ * sizeof(SearchFolderRecord));
        ready_ = false;
    }
    return 0;
}

FileSearch& fileSearch() {
    static FileSearch search;
    return search;
}

}  // namespace lanterra::pjctl::watch
