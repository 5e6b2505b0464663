/*
 * Loads a shared library on demand and binds a whole name table at once. handle_ is set only after
 * every name has resolved, so a failed bind leaves nothing loaded and the next call tries again.
 * Once bound, later binds return kLoadOk without rewriting entries.
 */
#include "addin/BoundLibrary.h"

#include "platform/fs/SharedLibrary.h"

namespace vistrel {

namespace {
// An address inside the add-in's code: libraries are looked for beside it.
void anchor() {}
}  // namespace

int32_t BoundLibrary::bind(const char* const* names, void** entries, size_t count) {
    if (handle_ == nullptr) {
        // The anchor's address tells the loader to look beside the add-in's own code.
        void* handle = lanterra::fs::openLibrary(fileName_, reinterpret_cast<const void*>(&anchor));
        if (handle == nullptr) return kLoadErrorDll;
        for (size_t i = 0; i < count; ++i) {
            entries[i] = lanterra::fs::libraryEntry(handle, names[i]);
            if (entries[i] == nullptr) {
                // Every slot is cleared, including those filled before the missing name.
                for (size_t j = 0; j < count; ++j) entries[j] = nullptr;
                lanterra::fs::closeLibrary(handle);
                return kLoadErrorEntry;
            }
        }
        handle_ = handle;
    }
    return kLoadOk;
}

void BoundLibrary::unload() {
    lanterra::fs::closeLibrary(handle_);
    handle_ = nullptr;
}

// The old file is unloaded first, or the next bind would keep using its handle.
void BoundLibrary::setFileName(std::string fileName) {
    unload();
    fileName_ = std::move(fileName);
}

}  // namespace vistrel
