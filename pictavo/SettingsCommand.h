// "pictavo-cli settings": shows and changes pictavo3.ini.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lanterra::pictavo {

// Returns the process exit code: 0 done, 1 the file could not be saved,
// 2 bad arguments.
int RunSettingsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lanterra::pictavo
