// A shared library loaded by file name at run time, its entries bound by
// export name on first use and kept until unload. The file is looked for
// beside libquorvex.so first, then by the usual search.
#pragma once

#include <array>
#include <string>

namespace lanterra::pjctl {

template <size_t N>
class RuntimeLibrary {
  public:
    RuntimeLibrary(const char* fileName, std::array<const char*, N> entryNames)
        : fileName_(fileName), names_(entryNames) {}
    ~RuntimeLibrary() { unload(); }
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

    bool load();
    bool loaded() const { return handle_ != nullptr; }
    void unload();
    // The entry's address, loading the library if needed; nullptr when the
    // library or the entry is missing.
    void* entry(size_t index);
    template <typename Function>
    Function* get(size_t index) {
        return reinterpret_cast<Function*>(entry(index));
    }

  private:
    const char* fileName_;
    std::array<const char*, N> names_;
    std::array<void*, N> entries_{};
    void* handle_ = nullptr;
};

// Opens fileName from the folder of libquorvex.so, else by name alone.
void* openBesideLibrary(const char* fileName);
void closeLibrary(void* handle);
void* findEntry(void* handle, const char* name);
// The folder holding this library ("" when it cannot be told).
std::string ownFolder();

template <size_t N>
bool RuntimeLibrary<N>::load() {
    if (handle_ == nullptr) handle_ = openBesideLibrary(fileName_);
    return handle_ != nullptr;
}

template <size_t N>
void RuntimeLibrary<N>::unload() {
    if (handle_ == nullptr) return;
    closeLibrary(handle_);
    handle_ = nullptr;
    entries_.fill(nullptr);
}

template <size_t N>
void* RuntimeLibrary<N>::entry(size_t index) {
    if (index >= N || !load()) return nullptr;
    if (entries_[index] == nullptr) entries_[index] = findEntry(handle_, names_[index]);
    return entries_[index];
}

}  // namespace lanterra::pjctl
