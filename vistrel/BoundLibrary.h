// A library the add-in calls by file name and export name. It is loaded at the
// first call of one of its functions and every entry the add-in uses is bound
// then, so a caller either gets the whole table or a load error to report.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fs/FileSystem.h"

namespace lanterra::vistrel {

// The run-time errors a call into a missing library raises in the system:
// the file cannot be loaded (48), or it lacks an entry the add-in uses (453).
enum LoadError : int32_t {
    kLoadOk = 0,
    kLoadErrorDll = 48,
    kLoadErrorEntry = 453,
};

class BoundLibrary {
  public:
    explicit BoundLibrary(std::string fileName) : fileName_(std::move(fileName)) {}
    ~BoundLibrary() { unload(); }
    BoundLibrary(const BoundLibrary&) = delete;
    BoundLibrary& operator=(const BoundLibrary&) = delete;

    // Loads the file and fills entries[i] from names[i]. All or nothing: after
    // a failure no entry is set and the error is kept for the next call, which
    // tries again (the library may have been installed meanwhile).
    int32_t bind(const char* const* names, void** entries, size_t count);
    bool bound() const { return library_ != nullptr; }
    void unload();
    // Another file for the next load (tests, or a library moved by setup).
    void setFileName(std::string fileName);
    const std::string& fileName() const { return fileName_; }

  private:
    std::string fileName_;
    std::unique_ptr<lanterra::fs::LoadedLibrary> library_;
};

// The function table of one library: Api is a struct of function pointers,
// one per name, in the order of the names. Tests may put a table of their own
// in its place.
template <typename Api, size_t N>
class BoundTable {
    static_assert(sizeof(Api) == N * sizeof(void*), "one name per member");

  public:
    BoundTable(const char* fileName, const std::array<const char*, N>& names)
        : library_(fileName), names_(names) {}

    // The whole table, or nullptr with the load error in *loadError.
    const Api* get(int32_t* loadError) {
        if (substitute_ != nullptr) {
            if (loadError) *loadError = kLoadOk;
            return substitute_;
        }
        const bool wasBound = library_.bound();
        const int32_t error = library_.bind(names_.data(), entries_.data(), N);
        if (loadError) *loadError = error;
        if (error != kLoadOk) return nullptr;
        // Function and object pointers have one size here; the table is filled
        // member by member from the bound addresses.
        if (!wasBound) std::memcpy(&api_, entries_.data(), sizeof api_);
        return &api_;
    }
    void reset(std::string fileName) {
        library_.setFileName(std::move(fileName));
        entries_.fill(nullptr);
        api_ = {};
    }
    void substitute(const Api* api) { substitute_ = api; }

  private:
    BoundLibrary library_;
    std::array<const char*, N> names_;
    std::array<void*, N> entries_{};
    Api api_{};
    const Api* substitute_ = nullptr;
};

}  // namespace lanterra::vistrel
