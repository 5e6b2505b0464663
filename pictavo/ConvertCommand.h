// "pictavo-cli convert": a presentation to a viewer index without windows,
// the whole road of the index output dialog with the review check box clear.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lanterra::pictavo {

// Returns the process exit code: 0 the index was created, 1 the conversion or
// the creation stopped (the system's message is printed), 2 bad arguments.
int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lanterra::pictavo
