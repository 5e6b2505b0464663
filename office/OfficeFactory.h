// Creating the application object by ProgID, as CreateObject/GetObject do,
// over the class registry in HKCR.reg and the programs installed on the machine: a ProgID key with
// a CLSID subkey is registered, and its Backend value (REG_SZ) names the backend that serves it.
// "libreoffice" is built in; others (the scripted double) are installed by
// whoever provides them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "office/OfficePort.h"

namespace lanterra::office {

inline constexpr std::string_view kLibreOfficeBackend = "libreoffice";
inline constexpr std::string_view kScriptedBackend = "scripted";

// The backend name registered for progId. NotRegistered when the ProgID has
// no CLSID subkey or no Backend value. A ProgID the class registry does not
// register is served by the backend of the installed program that provides it
// (reg::installedClassFound), LibreOffice's when soffice is there.
Result<std::string> backendName(std::string_view progId);

// Makes a backend available under name (replacing one of that name);
// nullptr removes it (the built-in LibreOffice backend comes back).
void installBackend(std::string_view name, std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> findBackend(std::string_view name);

// The application object of the ProgID's backend (attaching or starting).
Result<std::shared_ptr<Application>> getApplication(std::string_view progId);
// FindWindowA(windowClass) for the program the ProgID stands for.
bool isMainWindowOpen(std::string_view progId, std::string_view windowClass);

// Registers progId with the given class id and backend, as setting up does.
Status registerProgId(std::string_view progId, std::string_view clsid, std::string_view backend);

}  // namespace lanterra::office
