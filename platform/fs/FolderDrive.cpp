/*
 * Lends one drive letter to a folder on top of another port. Each Windows path going in passes
 * through map, which rewrites only paths on the lent letter into paths under the folder. Each
 * Windows path coming back (from toWindows, the temp and shell folders, and the program folder)
 * passes through unmap, which rewrites paths under the folder into the letter's form. Every other
 * call goes to the inner port with the mapped path and no other change. The inner port is reached
 * through ForwardingFileSystem's inner().
 */
#include "platform/fs/FolderDrive.h"

#include <algorithm>

#include "platform/fs/PathMap.h"

namespace lanterra::fs {

// The letter is stored through foldCase, and trailing backslashes are stripped from the folder. So
// "C:\tmp\cards\one\" and "C:\tmp\cards\one" give the same base, and map can append a rest that
// starts with "\".
FolderDrive::FolderDrive(std::shared_ptr<FileSystem> inner, char letter, std::string folder)
    : ForwardingFileSystem(std::move(inner)), letter_(foldCase(letter)), base_(std::move(folder)) {
    while (!base_.empty() && base_.back() == '\\') base_.pop_back();
}

// Example with base "C:\tmp\cards\one": "Z:\X\A.JPG" becomes "C:\tmp\cards\one\X\A.JPG", and "Z:"
// alone becomes the folder's root "C:\tmp\cards\one\". Paths on any other letter pass through
// untouched.
std::string FolderDrive::map(std::string_view path) const {
    if (driveLetterOf(path) != letter_) return std::string(path);
    std::string rest(path.substr(2));
    if (rest.empty()) rest = "\\";
    return base_ + rest;
}

// The base must match without regard to case and end at a component boundary. So
// "C:\tmp\cards\onetwo" stays as it is. "C:\tmp\cards\one" becomes "Z:\", and "C:\tmp\cards\one\X"
// becomes "Z:\X".
std::string FolderDrive::unmap(std::string path) const {
    const size_t n = base_.size();
    if (path.size() >= n && equalsNoCase(std::string_view(path).substr(0, n), base_) &&
        (path.size() == n || path[n] == '\\'))
        return std::string(1, letter_) + ":" + (path.size() == n ? "\\" : path.substr(n));
    return path;
}

std::optional<std::filesystem::path> FolderDrive::toHost(std::string_view path) const {
    return inner().toHost(map(path));
}

std::string FolderDrive::toWindows(const std::filesystem::path& host) const {
    // The inner port gives the folder's own Windows path, which unmap then turns into the lent
    // letter's form.
    return unmap(inner().toWindows(host));
}

std::vector<std::string> FolderDrive::drives() const {
    auto all = inner().drives();
    // The lent letter is added and the list sorted, to keep the letter order that drives()
    // promises.
    all.push_back(std::string(1, letter_) + ":");
    std::sort(all.begin(), all.end());
    return all;
}

bool FolderDrive::fileExists(std::string_view path) const {
    return inner().fileExists(map(path));
}

bool FolderDrive::folderExists(std::string_view path) const {
    return inner().folderExists(map(path));
}

std::optional<uint32_t> FolderDrive::attributes(std::string_view path) const {
    return inner().attributes(map(path));
}

bool FolderDrive::setReadOnly(std::string_view path, bool readOnly) {
    return inner().setReadOnly(map(path), readOnly);
}

std::optional<uint64_t> FolderDrive::fileSize(std::string_view path) const {
    return inner().fileSize(map(path));
}

// Only the pattern needs mapping, because the entries carry bare names.
std::vector<DirEntry> FolderDrive::list(std::string_view pattern) const {
    return inner().list(map(pattern));
}

std::optional<DirEntry> FolderDrive::entry(std::string_view path) const {
    // This goes to the inner port's entry, so a port that looks up one name directly keeps doing
    // so.
    return inner().entry(map(path));
}

bool FolderDrive::copyFile(std::string_view from, std::string_view to, bool failIfExists) {
    // Both ends are mapped on their own, so a copy may run between the lent drive and any other
    // drive.
    return inner().copyFile(map(from), map(to), failIfExists);
}

bool FolderDrive::moveFile(std::string_view from, std::string_view to) {
    return inner().moveFile(map(from), map(to));
}

bool FolderDrive::deleteFile(std::string_view path) {
    return inner().deleteFile(map(path));
}

bool FolderDrive::createFolder(std::string_view path) {
    return inner().createFolder(map(path));
}

bool FolderDrive::removeFolder(std::string_view path) {
    return inner().removeFolder(map(path));
}

std::optional<std::string> FolderDrive::readFile(std::string_view path) const {
    return inner().readFile(map(path));
}

bool FolderDrive::writeFile(std::string_view path, std::string_view bytes, bool append) {
    return inner().writeFile(map(path), bytes, append);
}

std::unique_ptr<FileReader> FolderDrive::openRead(std::string_view path) const {
    return inner().openRead(map(path));
}

std::optional<uint64_t> FolderDrive::freeSpace(std::string_view path) const {
    return inner().freeSpace(map(path));
}

bool FolderDrive::writable(std::string_view folder) const {
    return inner().writable(map(folder));
}

bool FolderDrive::syncDrive(std::string_view path) {
    // The mapped path makes the inner port sync the drive that really holds the folder.
    return inner().syncDrive(map(path));
}

std::string FolderDrive::tempPath() const {
    // Paths coming back go through unmap, so a temporary folder inside the lent folder shows under
    // the lent letter.
    return unmap(inner().tempPath());
}

uint32_t FolderDrive::tempFileName(std::string_view folder, std::string_view prefix,
                                   uint32_t unique, std::string& out) {
    // The folder goes in mapped and the name comes out unmapped, so the caller sees the lent
    // letter. The number the inner port returns is passed through unchanged, 0 included.
    const uint32_t n = inner().tempFileName(map(folder), prefix, unique, out);
    out = unmap(out);
    return n;
}

std::string FolderDrive::shellFolder(ShellFolder folder) const {
    return unmap(inner().shellFolder(folder));
}

int FolderDrive::shellOpen(std::string_view path) {
    return inner().shellOpen(map(path));
}

std::string FolderDrive::programFolder() const {
    return unmap(inner().programFolder());
}

}  // namespace lanterra::fs
