// The temporary folder and GetTempFileNameA-style names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lanterra::fs {

// $LANTERRA_TEMP when it names a folder (a program's private temporary
// folder, which it removes whole however it ends), else <root>/temp
// (created), else $TMPDIR, else /tmp; Windows form ending in "\".
std::string temporaryFolder();

// folder + up to three characters of prefix + four upper-case hex digits +
// ".tmp". unique == 0: a free number is found starting from the clock and the
// file is created exclusively; otherwise only the name is built, from the low
// 16 bits. Returns the number (unique itself when given), 0 on failure.
uint32_t makeTempFileName(std::string_view folder, std::string_view prefix, uint32_t unique,
                          std::string& out);

}  // namespace lanterra::fs
