// "pictavo-cli index", "delete" and "list": a viewer index from existing
// images, its deletion, and the indexes of a drive.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pictavo {

// Each returns the process exit code: 0 done, 1 the operation failed (the
// reason is printed), 2 bad arguments.
int RunIndexCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunDeleteCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The index file path "X:\NAME.IDX" for a name typed by the user, or the
// catalogue message that refuses it (first), as the index dialog checks names
// for creation.
struct IndexNameCheck {
    std::string path;
    std::string error;
};
IndexNameCheck CheckIndexName(char drive, const std::string& name);

}  // namespace pictavo
