// The folder listing: the visible entries of one folder collected into
// fixed-size records that the caller fetches in one copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace lanterra::pjctl::watch {

// The request: the folder, then two values the listing does not use.
struct SearchFolderRequest {
    char folder[256];  // zero-terminated; 256 characters without a terminator are taken whole
    uint16_t unused16;
    uint8_t unused8;
};

// One listed entry, 300 bytes.
struct SearchFolderRecord {
    uint8_t isFile;  // 1 file, 0 folder
    char name[263];  // zero-terminated
    uint32_t sizeLow;
    uint32_t sizeHigh;
    char time[20];          // local last write, "yy/mm/dd hh:mm:ss"
    uint32_t writeTimeLow;  // last write as a system file time: 100 ns since 1601
    uint32_t writeTimeHigh;
};

static_assert(sizeof(SearchFolderRequest) == 260);
static_assert(offsetof(SearchFolderRequest, unused16) == 256);
static_assert(offsetof(SearchFolderRequest, unused8) == 258);
static_assert(sizeof(SearchFolderRecord) == 300);
static_assert(offsetof(SearchFolderRecord, name) == 1);
static_assert(offsetof(SearchFolderRecord, sizeLow) == 264);
static_assert(offsetof(SearchFolderRecord, sizeHigh) == 268);
static_assert(offsetof(SearchFolderRecord, time) == 272);
static_assert(offsetof(SearchFolderRecord, writeTimeLow) == 292);
static_assert(offsetof(SearchFolderRecord, writeTimeHigh) == 296);

// The list grows by this many records at a time.
constexpr size_t kSearchGrowth = 256;

// Seconds since the Unix epoch as a system file time.
uint64_t systemFileTime(int64_t unixSeconds);

class FileSearch {
  public:
    using Reallocate = void* (*)(void*, size_t);
    // reallocate: how the record block is obtained and grown (tests make it fail).
    explicit FileSearch(Reallocate reallocate = nullptr);
    ~FileSearch();
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;

    // Lists the folder (a drive path or an absolute host path): the count of
    // records, -9 for a null request, -2 when the folder cannot be listed, -11
    // when memory runs out. "." and "..", hidden and system entries are left
    // out. The previous results are dropped first.
    int search(const SearchFolderRequest* request);
    // Copies count × 300 bytes to out when results are ready and out is not
    // null, and clears the ready flag; always 0.
    int results(void* out);
    // Drops the results (the library does this at unload).
    void clear();

    size_t capacity() const;

  private:
    bool grow();

    Reallocate reallocate_;
    mutable std::mutex mutex_;
    SearchFolderRecord* records_ = nullptr;
    size_t capacity_ = 0;
    size_t count_ = 0;
    bool ready_ = false;
};

// The process-wide listing of the library's exports.
FileSearch& fileSearch();

}  // namespace lanterra::pjctl::watch
