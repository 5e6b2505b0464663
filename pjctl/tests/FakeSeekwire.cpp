// A stand-in for libseekwire.so with the five exports pjctl binds, so that the
// command's side of a search is tested without a network: FAKE_SEEKWIRE_MODE
// "list" reports two projectors from a thread of its own, as the library does
// without its window; "fail-create" and "fail-start" refuse; "silent" never
// calls back; "search-failed" reports that no datagram could be sent. Built
// without ConnectSelectRestart when FAKE_SEEKWIRE_NO_RESTART is defined.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Callback = void (*)(int32_t, int32_t, void*);

constexpr size_t kBlockSize = 13084;
constexpr size_t kCountOffset = 152, kEntriesOffset = 156, kEntrySize = 128;

struct Selection {
    std::thread thread;
    std::vector<unsigned char> block = std::vector<unsigned char>(kBlockSize, 0);
};

std::string mode() {
    const char* m = std::getenv("FAKE_SEEKWIRE_MODE");
    return m ? m : "list";
}

void put32(std::vector<unsigned char>& b, size_t at, int32_t v) {
    std::memcpy(&b[at], &v, 4);
}

void addEntry(std::vector<unsigned char>& b, int index, const char* name, const char* address,
              int32_t power, int32_t port, int32_t selectable) {
    const size_t at = kEntriesOffset + size_t(index) * kEntrySize;
    std::memcpy(&b[at], name, std::strlen(name));
    std::memcpy(&b[at + 32], address, std::strlen(address));
    put32(b, at + 96, power);
    put32(b, at + 100, port);
    put32(b, at + 104, selectable);
    put32(b, kCountOffset, index + 1);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uintptr_t ConnectSelectCreate(int32_t, int32_t, uint32_t,
                                                                     const void*) {
    if (mode() == "fail-create") return 0;
    return reinterpret_cast<uintptr_t>(new Selection);
}

__attribute__((visibility("default"))) void ConnectSelectSetLastPJ(uintptr_t, const void*) {}

__attribute__((visibility("default"))) int32_t ConnectSelectStart(uintptr_t handle,
                                                                  Callback callback) {
    auto* s = reinterpret_cast<Selection*>(handle);
    const std::string m = mode();
    if (m == "fail-start") return 0;
    if (m == "silent") return 1;
    s->thread = std::thread([s, callback, m] {
        callback(2004, 0, s->block.data());
        if (m == "search-failed") {
            callback(2009, 0, s->block.data());
            return;
        }
        addEntry(s->block, 0, "HALL", "127.0.0.1", 1, 7142, 1);
        addEntry(s->block, 1, "", "127.0.0.3", -1, 7142, 0);
        callback(2005, 0, s->block.data());
    });
    return 1;
}

#ifndef FAKE_SEEKWIRE_NO_RESTART
__attribute__((visibility("default"))) void ConnectSelectRestart(uintptr_t, int32_t) {}
#endif

__attribute__((visibility("default"))) void ConnectSelectDestroy(uintptr_t handle) {
    auto* s = reinterpret_cast<Selection*>(handle);
    if (s == nullptr) return;
    if (s->thread.joinable()) s->thread.join();
    delete s;
}

}  // extern "C"
