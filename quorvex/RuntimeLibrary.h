// A shared library loaded by file name at run time, its entries bound by
// export name on first use and kept until unload. The file-system port finds
// it, beside libquorvex.so first.
#pragma once

#include <array>
#include <memory>

#include "platform/fs/FileSystem.h"

namespace lanterra::pjctl {

template <size_t N>
class RuntimeLibrary {
  public:
    RuntimeLibrary(const char* fileName, std::array<const char*, N> entryNames)
        : fileName_(fileName), names_(entryNames) {}
    ~RuntimeLibrary() { unload(); }
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

    bool load() {
        if (!library_) library_ = fs::fileSystem().loadLibrary(fileName_);
        return library_ != nullptr;
    }
    bool loaded() const { return library_ != nullptr; }
    void unload() {
        library_.reset();
        entries_.fill(nullptr);
    }
    // The entry's address, loading the library if needed; nullptr when the
    // library or the entry is missing.
    void* entry(size_t index) {
        if (index >= N || !load()) return nullptr;
        if (entries_[index] == nullptr) entries_[index] = library_->entry(names_[index]);
        return entries_[index];
    }
    template <typename Function>
    Function* get(size_t index) {
        return reinterpret_cast<Function*>(entry(index));
    }

  private:
    const char* fileName_;
    std::array<const char*, N> names_;
    std::array<void*, N> entries_{};
    std::unique_ptr<fs::LoadedLibrary> library_;
};

}  // namespace lanterra::pjctl
