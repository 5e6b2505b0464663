// Where a loaded object lives (GetModuleFileNameA of a module), so that the
// logic of a deliverable needs no loader header of its own. Libraries are
// loaded by name through the file-system port (FileSystem::loadLibrary).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lanterra::fs {

// The host folder of the loaded object (program or library) that holds
// address; empty when it cannot be told.
std::filesystem::path objectFolder(const void* address);
// The same with links resolved: the folder the object's file really is in
// (an extension folder may hold links to the installed libraries).
std::filesystem::path objectRealFolder(const void* address);

}  // namespace lanterra::fs
