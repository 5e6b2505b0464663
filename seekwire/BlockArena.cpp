#include "seekwire/BlockArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <new>

namespace lanterra::pjsearch {

namespace {

// Blocks are cut from ranges reserved this many at a time, one mapping each,
// so that released blocks cost no mapping of their own.
constexpr size_t kBlocksPerRange = 256;

size_t pageRounded(size_t bytes) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

struct Arena {
    std::mutex mutex;
    uint8_t* range = nullptr;
    size_t next = kBlocksPerRange;  // the next unused block of range
    size_t slot = 0;
};

Arena& arena() {
    static auto* a = new Arena;  // lives to the end: blocks may outlive statics
    return *a;
}

}  // namespace

uint8_t* takeBlock(size_t bytes) {
    Arena& a = arena();
    std::lock_guard lock(a.mutex);
    const size_t slot = pageRounded(bytes);
    if (a.slot != slot || a.next == kBlocksPerRange) {
        void* range = ::mmap(nullptr, slot * kBlocksPerRange, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED) throw std::bad_alloc();
        a.range = static_cast<uint8_t*>(range);
        a.next = 0;
        a.slot = slot;
    }
    return a.range + slot * a.next++;
}

void releaseBlock(uint8_t* block, size_t bytes) {
    if (block != nullptr) ::madvise(block, pageRounded(bytes), MADV_DONTNEED);
}

}  // namespace lanterra::pjsearch
