// Deletion of an index from its drive: the files its lines name, the index
// folder with its sub-folders, the index file and its folder index entry.
// Read-only files are never deleted, and nothing outside the index file's
// drive is touched, whatever a line names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lanterra::pictavo {

// Deletes the index X:\name.idx; the outcome is shown in message boxes.
// Returns true when "Index has been deleted." was shown.
bool DeleteIndex(std::string_view indexPath);

// The upper-case paths an index line names (fields 1, 2 and 12), moved onto
// the index file's drive. Names that would leave the drive ("..", another
// root, a drive-relative name) are left out.
std::vector<std::string> FilesNamedByLine(std::string_view line, std::string_view indexPath);

// The index lines (lines not beginning with "#") of an index file's text after
// its header line, as the deletion reads them: a line ends at CR, one LF right
// after it is skipped, a last line without CR is not taken. nullopt-like
// failure: `valid` false when the header is not the index header.
struct IndexFileLines {
    bool valid = false;
    std::vector<std::string> lines;
};
IndexFileLines ReadIndexLines(std::string_view text);

}  // namespace lanterra::pictavo
