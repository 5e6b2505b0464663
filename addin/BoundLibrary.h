// A library the add-in calls by file name and export name. It is loaded at the
// first call of one of its functions and every entry the add-in uses is bound
// then, so a caller either gets the whole table or a load error to report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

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
    bool bound() const { return handle_ != nullptr; }
    void unload();
    // Another file for the next load (tests, or a library moved by setup).
    void setFileName(std::string fileName);
    const std::string& fileName() const { return fileName_; }

  private:
    std::string fileName_;
    void* handle_ = nullptr;
};

}  // namespace vistrel
