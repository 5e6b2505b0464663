// Shared libraries loaded by file name at run time (LoadLibraryA,
// GetProcAddress, GetModuleFileNameA of a module): the logic of a deliverable
// binds the libraries it calls by name through here, so that it needs no
// loader header of its own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lanterra::fs {

// The host folder of the loaded object (program or library) that holds
// address; empty when it cannot be told.
std::filesystem::path objectFolder(const void* address);

// Opens fileName from the folder of the object holding besideAddress, then
// from the lib/ folder beside that folder (a program in bin/ linking the
// caller statically), then by the loader's search. The folders are tried by
// path because a search by name alone depends on which object calls the
// loader, and a sanitizer runtime changes that. nullptr when none loads.
void* openLibrary(std::string_view fileName, const void* besideAddress);
void* libraryEntry(void* library, const char* name);  // nullptr when missing
void closeLibrary(void* library);                     // nullptr is ignored

}  // namespace lanterra::fs
