// "pictavo-cli index", "delete" and "list": a viewer index from existing
// images, its deletion, and the indexes of a drive.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pictavo/CardChanges.h"

namespace lanterra::pictavo {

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
// A character an index name may hold besides its one ".".
bool IsIndexNameCharacter(char c);

// For the other commands that write an index (convert). Each returns a guard
// that undoes its change when released.
// The drive of a --drive argument: a letter, or a folder lent a free letter
// while the guard lives; nullopt after printing why not.
std::optional<char> OpenDriveArgument(const std::string& arg, std::ostream& err,
                                      std::shared_ptr<void>& guard);
// The drive check before anything is written: the root must exist and take
// writes. False after printing the system's message (and why, for a
// write-protected card).
bool CheckDriveForWriting(char letter, const char* command, std::ostream& err);
// Message boxes other than plain information are printed to err.
std::shared_ptr<void> EchoMessagesTo(std::ostream& err);
// How a command that writes an index ends, for scripts (--json): the index,
// whether it was made, its slides, and what a failed run could not take back.
void PrintCreationJson(std::ostream& out, const std::string& index, bool created, size_t slides,
                       const std::vector<NotRestored>& notRestored);
// The closing line of a failed creation on err: the index was not made and,
// when so, that the card was not put back whole (the files and why follow).
void PrintCreationFailure(std::ostream& err, const char* command, const std::string& index,
                          const std::vector<NotRestored>& notRestored);
// Same-name questions are asked on the terminal (when stdin is one and the UI
// is headless); null guard when they are not.
std::shared_ptr<void> AskOverwriteOnTerminal();

}  // namespace lanterra::pictavo
