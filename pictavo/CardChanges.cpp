#include "pictavo/CardChanges.h"

#include "pictavo/IndexBase.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;

void CardChanges::begin() {
    changes_.clear();
    paths_.clear();
    recording_ = true;
}

void CardChanges::commit() {
    changes_.clear();
    paths_.clear();
    recording_ = false;
}

bool CardChanges::known(std::string_view path) {
    return !paths_.insert(Upper(path)).second;
}

void CardChanges::before(std::string_view path) {
    if (!recording_ || known(path)) return;
    Change change{Change::Kind::File, std::string(path), {}, std::nullopt, false};
    auto& fs = fsys::fileSystem();
    if (const auto entry = fs.entry(path)) {
        if (entry->attributes & fsys::kDirectory) return;
        // Put back, the file gets the name it had, in the case it had.
        change.path = ParentFolderOf(path) + "\\" + entry->name;
        change.bytes = fs.readFile(path);
        change.unreadable = !change.bytes;
    }
    changes_.push_back(std::move(change));
}

void CardChanges::movedIn(std::string_view destination, std::string_view source) {
    if (!recording_ || known(destination)) return;
    changes_.push_back(
        {Change::Kind::MovedIn, std::string(destination), std::string(source), std::nullopt});
}

void CardChanges::madeFolder(std::string_view folder) {
    if (!recording_ || known(folder)) return;
    changes_.push_back({Change::Kind::Folder, std::string(folder), {}, std::nullopt});
}

bool CardChanges::rollBack() {
    auto& fs = fsys::fileSystem();
    bool whole = true;
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        const std::string& path = change->path;
        switch (change->kind) {
            case Change::Kind::Folder:
                if (fs.folderExists(path)) whole = fs.removeFolder(path) && whole;
                break;
            case Change::Kind::MovedIn:
                if (!fs.fileExists(path)) break;
                // The image goes back where it came from, unless it is still there.
                if (!fs.fileExists(change->source))
                    whole = fs.moveFile(path, change->source) && whole;
                else
                    whole = fs.deleteFile(path) && whole;
                break;
            case Change::Kind::File:
                if (change->unreadable) break;
                if (change->bytes) {
                    const auto now = fs.readFile(path);
                    if (!now || *now != *change->bytes)
                        whole = fs.writeFile(path, *change->bytes) && whole;
                } else if (fs.fileExists(path)) {
                    whole = fs.deleteFile(path) && whole;
                }
                break;
        }
    }
    changes_.clear();
    paths_.clear();
    recording_ = false;
    return whole;
}

}  // namespace lanterra::pictavo
