// The presentation program served by LibreOffice Impress and Poppler.
//
// Presentations.Open turns the file into a PDF once (soffice --headless
// --convert-to pdf, hidden slides included so that slide and page numbers
// match), with a LibreOffice profile of its own under application data and a
// time limit; a PDF is read as it is, without LibreOffice. From then on the
// slides are the PDF's pages: Slides.Count, PageSetup (in whole points) and
// Slides(i).Export, which renders the page to exactly the size asked for.
//
// An Impress the user runs with the Vistrel extension, answering on this
// user's pipe (RunningOffice.h), is the running program: the export mode
// converts its active presentation (RunningOfficeBackend.h).
//
// Environment: LANTERRA_SOFFICE names the soffice program (default "soffice"
// on PATH); LANTERRA_SOFFICE_TIMEOUT the time limit in seconds (default 120).
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "office/OfficePort.h"

namespace lanterra::office {

// The object-model version the backend implements: high enough for the
// export path of the converter.
inline constexpr const char* kLibreOfficeVersion = "12.0";

std::shared_ptr<Backend> libreOfficeBackend();

// Settings read from the environment at each Presentations.Open.
std::string sofficeProgram();
// Whether sofficeProgram() names an executable file (looked up on PATH when
// it holds no "/"): LibreOffice counts as an installed presentation program
// only then.
bool sofficeAvailable();
std::chrono::milliseconds sofficeTimeLimit();
// The LibreOffice profile folder: <root>/appdata/lanterra/lo-profile in a
// sandbox, else under the XDG data folder.
std::filesystem::path sofficeProfileFolder();
// file:// URL of a host path, with the characters a URL cannot hold escaped.
std::string fileUrl(const std::filesystem::path& path);
// The host path of a local file:// URL, escapes decoded; nullopt for any other
// URL (another host, another scheme, a broken escape, an escaped NUL).
std::optional<std::filesystem::path> pathOfFileUrl(std::string_view url);

}  // namespace lanterra::office
