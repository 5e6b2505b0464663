#include "pictavo/CardFolder.h"

#include <algorithm>

#include "platform/fs/FileSystem.h"
#include "platform/fs/FolderDrive.h"
#include "platform/fs/NoCase.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;

std::string CardFolder::lend(const std::string& folder) {
    std::string trimmed = folder;
    while (trimmed.size() > 3 && trimmed.back() == '\\') trimmed.pop_back();
    if (lent_ && fsys::equalsNoCase(trimmed, folder_)) return letter_;
    giveBack();

    // The previous port is kept: a caller may still hold a reference to it.
    base_ = fsys::setFileSystem(nullptr);
    fsys::setFileSystem(base_);
    const auto taken = base_->drives();
    // From the end of the alphabet, where a card plugged in later, which
    // takes the next letter after the others, does not meet it.
    char free = 0;
    for (char letter = 'Z'; letter > 'C' && free == 0; --letter)
        if (std::find(taken.begin(), taken.end(), std::string(1, letter) + ":") == taken.end())
            free = letter;
    if (free == 0) return {};

    lent_ = std::make_shared<fsys::FolderDrive>(base_, free, trimmed);
    retired_.push_back(fsys::setFileSystem(lent_));
    folder_ = trimmed;
    letter_ = std::string(1, free) + ":";
    return letter_;
}

void CardFolder::giveBack() {
    if (!lent_) return;
    auto current = fsys::setFileSystem(base_);
    // Someone else's port since: theirs stays.
    if (current != lent_) fsys::setFileSystem(current);
    retired_.push_back(std::move(current));
    retired_.push_back(std::move(lent_));
    lent_.reset();
    folder_.clear();
    letter_.clear();
}

}  // namespace lanterra::pictavo
