/*
 * Loads the named library on the first successful bind and fills the caller's table from its
 * exports; a missing file or export keeps nothing loaded, so the next bind tries again.
 */
#include "vistrel/BoundLibrary.h"

#include "platform/fs/FileSystem.h"

namespace lanterra::vistrel {

int32_t BoundLibrary::bind(const char* const* names, void** entries, size_t count) {
    if (library_ == nullptr) {
        // Looked for beside the add-in's own code, then in lib/ beside it.
        auto library = lanterra::fs::fileSystem().loadLibrary(fileName_);
        if (library == nullptr) return kLoadErrorDll;
        for (size_t i = 0; i < count; ++i) {
            entries[i] = library->entry(names[i]);
            if (entries[i] == nullptr) {
                // Entries bound so far are wiped, and the local handle is dropped instead of kept
                // in library_.
                for (size_t j = 0; j < count; ++j) entries[j] = nullptr;
                return kLoadErrorEntry;
            }
        }
        // Stored only once every entry resolved; later binds skip loading and leave entries
        // untouched.
        library_ = std::move(library);
    }
    return kLoadOk;
}

void BoundLibrary::unload() {
    library_.reset();
}

void BoundLibrary::setFileName(std::string fileName) {
    unload();
    fileName_ = std::move(fileName);
}

}  // namespace lanterra::vistrel
