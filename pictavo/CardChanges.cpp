#include "pictavo/CardChanges.h"

#include <algorithm>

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
    Change change{Change::Kind::File, std::string(path), {}, std::nullopt, std::nullopt};
    auto& fs = fsys::fileSystem();
    if (const auto entry = fs.entry(path)) {
        if (entry->attributes & fsys::kDirectory) return;
        // Put back, the file gets the name it had, in the case it had.
        change.path = ParentFolderOf(path) + "\\" + entry->name;
        change.bytes = fs.readFile(path);
        if (!change.bytes) change.unreadable = entry;
    }
    changes_.push_back(std::move(change));
}

void CardChanges::movedIn(std::string_view destination, std::string_view source) {
    if (!recording_ || known(destination)) return;
    changes_.push_back({Change::Kind::MovedIn, std::string(destination), std::string(source),
                        std::nullopt, std::nullopt});
}

void CardChanges::madeFolder(std::string_view folder) {
    if (!recording_ || known(folder)) return;
    changes_.push_back({Change::Kind::Folder, std::string(folder), {}, std::nullopt, std::nullopt});
}

namespace {

// What became of a file whose old content could not be read: nothing to say
// when it is as it was (same size and time), else how the run left it.
std::optional<std::string> unreadableFileLeft(const std::string& path, const fsys::DirEntry& was) {
    const auto now = fsys::fileSystem().entry(path);
    if (!now) return "deleted; its old content could not be read to put it back";
    if (now->size == was.size && now->modified == was.modified) return std::nullopt;
    return "replaced; its old content could not be read to put it back";
}

}  // namespace

std::vector<NotRestored> CardChanges::rollBack() {
    auto& fs = fsys::fileSystem();
    std::vector<NotRestored> left;
    const auto unless = [&](bool done, const std::string& path, std::string reason) {
        if (!done) left.push_back({path, std::move(reason)});
    };
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        const std::string& path = change->path;
        switch (change->kind) {
            case Change::Kind::Folder:
                // A folder that still holds something is kept for it: a file
                // left there is told of on its own, another's is no concern.
                if (fs.folderExists(path) && !fs.removeFolder(path) &&
                    fs.list(path + "\\*").empty())
                    left.push_back({path, "made by the run; could not be removed"});
                break;
            case Change::Kind::MovedIn:
                if (!fs.fileExists(path)) break;
                // The image goes back where it came from, unless it is still there.
                if (!fs.fileExists(change->source))
                    unless(fs.moveFile(path, change->source), path,
                           "could not be moved back to " + change->source);
                else
                    unless(fs.deleteFile(path), path, "copied in by the run; could not be deleted");
                break;
            case Change::Kind::File:
                if (change->unreadable) {
                    if (auto reason = unreadableFileLeft(path, *change->unreadable))
                        left.push_back({path, std::move(*reason)});
                } else if (change->bytes) {
                    const auto now = fs.readFile(path);
                    if (!now || *now != *change->bytes)
                        unless(fs.writeFile(path, *change->bytes), path,
                               "its old content could not be written back");
                } else if (fs.fileExists(path)) {
                    unless(fs.deleteFile(path), path, "made by the run; could not be deleted");
                }
                break;
        }
    }
    changes_.clear();
    paths_.clear();
    recording_ = false;
    // In the order the run made the changes, as the user would look for them.
    std::reverse(left.begin(), left.end());
    return left;
}

}  // namespace lanterra::pictavo
