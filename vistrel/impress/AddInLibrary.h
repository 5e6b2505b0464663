// libvistrel.so as the extension loads it: from beside the extension's own
// library, wherever the extension was unpacked (the package carries it, or a
// link to the installed one), never from a folder fixed at build time. The
// add-in in it then binds its projector libraries from its own folder.
#pragma once

#include <memory>
#include <string>

#include "vistrel/HostPort.h"

namespace lanterra::vistrel::impress {

class AddInLibrary {
  public:
    // Loads the library and makes the add-in object; loaded() tells whether
    // it worked, error() why not.
    AddInLibrary();
    ~AddInLibrary();  // ends the add-in object; the library stays mapped
    AddInLibrary(const AddInLibrary&) = delete;
    AddInLibrary& operator=(const AddInLibrary&) = delete;

    bool loaded() const { return addIn_ != nullptr; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    AddIn* addIn() const { return addIn_; }

    // The host's pump for the add-in's waits, and the add-in's own tick.
    void setHostPump(void (*pump)(void*), void* context);
    void pumpAddInMessages();

  private:
    void* handle_ = nullptr;
    AddIn* addIn_ = nullptr;
    std::string path_;
    std::string error_;
    void (*release_)(void*) = nullptr;
    void (*setPump_)(void (*)(void*), void*) = nullptr;
    void (*pumpMessages_)() = nullptr;
};

// The folders libvistrel.so is looked for in, in order.
std::vector<std::string> addInLibraryFolders();

}  // namespace lanterra::vistrel::impress
