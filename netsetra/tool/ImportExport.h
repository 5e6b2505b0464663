// pjdevices export and import: every setting of both kinds with its groups,
// to and from a JSON or CSV file.
#pragma once

#include <string>

namespace lanterra::devset {

// Writes FILE.json or FILE.csv. A PJLink password goes into a file of its own
// in FILE's folder "<stem>-passwords/", readable by the user alone, which
// the row names; the file of settings holds no password. The exit status.
int exportDevices(const std::string& file);

// Checks every row of the file, then stores them all in one step, or
// nothing; each refused row is reported with its line. The exit status.
int importDevices(const std::string& file, bool replace);

}  // namespace lanterra::devset
