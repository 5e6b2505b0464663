// The checks before an index is written: what happens to each image whose
// numbered name is already taken in the index folder, how many bytes the index
// needs on the drive, and whether the drive has them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lanterra::pictavo {

// Results of the same-name decision.
enum SameName : int {
    kSameNameCancel = -1,
    kSameNameNothing = 0,  // nothing to move (in place, or skipped)
    kSameNameNew = 1,
    kSameNameOverwrite = 2,
    kSameNameConv = 3,
};

// True when creation may go on. The item flags must be cleared before.
bool CheckIndex(std::string_view indexPath);

// Bytes the index needs on the drive (4 KB units), -1 when the check was
// cancelled or a size could not be read. Sets the item flags and destinations,
// the table page count, and clears the table page list.
int64_t RequiredSize(std::string_view indexPath);

// For item i: sets its destination and flags. *replaced names the file an
// overwrite replaces.
int SameNameDecision(int itemIndex, std::string_view indexFolder, std::string* replaced = nullptr);

// The stored answer when asking is off, else the overwrite dialog's answer.
int AskOverwrite(std::string_view message, std::string_view fileLine);

// "" when the drive has room for `required` bytes, "Err" when its free space
// cannot be read (after the message), otherwise the free space as text ("2K",
// "3M", "3G").
std::string FreeSpaceText(std::string_view driveRoot, int64_t required);
// The free byte count as the message shows it.
std::string FreeSpaceUnits(uint64_t freeBytes);

// "#,0": 1234567 -> "1,234,567".
std::string WithThousands(int64_t value);

}  // namespace lanterra::pictavo
