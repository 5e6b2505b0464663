/*
 * The base for ports that change only part of the behaviour of another port. Every method passes
 * its arguments unchanged to the inner port and returns its result unchanged. A subclass overrides
 * just the calls it changes and inherits plain forwarding for the rest. The methods the FileSystem
 * base defines itself (entry, writable, deferSyncs, syncDrive) are forwarded too, so the inner
 * port's own behaviour for them is kept rather than the base's defaults.
 */
#include "platform/fs/ForwardingFileSystem.h"

namespace lanterra::fs {

ForwardingFileSystem::ForwardingFileSystem(std::shared_ptr<FileSystem> inner)
    : inner_(inner ? std::move(inner) : makeHostFileSystem()) {}

std::optional<std::filesystem::path> ForwardingFileSystem::toHost(
    std::string_view windowsPath) const {
    return inner_->toHost(windowsPath);
}

std::string ForwardingFileSystem::toWindows(const std::filesystem::path& hostPath) const {
    return inner_->toWindows(hostPath);
}

std::vector<std::string> ForwardingFileSystem::drives() const {
    return inner_->drives();
}

bool ForwardingFileSystem::fileExists(std::string_view path) const {
    return inner_->fileExists(path);
}

bool ForwardingFileSystem::folderExists(std::string_view path) const {
    return inner_->folderExists(path);
}

std::optional<uint32_t> ForwardingFileSystem::attributes(std::string_view path) const {
    return inner_->attributes(path);
}

bool ForwardingFileSystem::setReadOnly(std::string_view path, bool readOnly) {
    return inner_->setReadOnly(path, readOnly);
}

std::optional<uint64_t> ForwardingFileSystem::fileSize(std::string_view path) const {
    return inner_->fileSize(path);
}

std::vector<DirEntry> ForwardingFileSystem::list(std::string_view pattern) const {
    return inner_->list(pattern);
}

std::optional<DirEntry> ForwardingFileSystem::entry(std::string_view path) const {
    // Forwarded rather than left to the base's default, which reads the whole folder through
    // list().
    return inner_->entry(path);
}

bool ForwardingFileSystem::copyFile(std::string_view from, std::string_view to, bool failIfExists) {
    return inner_->copyFile(from, to, failIfExists);
}

bool ForwardingFileSystem::moveFile(std::string_view from, std::string_view to) {
    return inner_->moveFile(from, to);
}

bool ForwardingFileSystem::deleteFile(std::string_view path) {
    return inner_->deleteFile(path);
}

bool ForwardingFileSystem::createFolder(std::string_view path) {
    return inner_->createFolder(path);
}

bool ForwardingFileSystem::removeFolder(std::string_view path) {
    return inner_->removeFolder(path);
}

std::optional<std::string> ForwardingFileSystem::readFile(std::string_view path) const {
    return inner_->readFile(path);
}

bool ForwardingFileSystem::writeFile(std::string_view path, std::string_view bytes, bool append) {
    return inner_->writeFile(path, bytes, append);
}

std::unique_ptr<FileReader> ForwardingFileSystem::openRead(std::string_view path) const {
    return inner_->openRead(path);
}

std::optional<uint64_t> ForwardingFileSystem::freeSpace(std::string_view path) const {
    return inner_->freeSpace(path);
}

bool ForwardingFileSystem::writable(std::string_view folder) const {
    // Forwarded, so a read-only mount under the inner port is still reported instead of the base's
    // constant true.
    return inner_->writable(folder);
}

void ForwardingFileSystem::deferSyncs(bool defer) {
    // Forwarded, so deferral reaches the inner port that does the writing, rather than stopping at
    // the base's empty method.
    inner_->deferSyncs(defer);
}

bool ForwardingFileSystem::syncDrive(std::string_view path) {
    // Forwarded, so the caller gets the inner port's real success or failure, not the base's
    // constant true.
    return inner_->syncDrive(path);
}

std::string ForwardingFileSystem::tempPath() const {
    return inner_->tempPath();
}

uint32_t ForwardingFileSystem::tempFileName(std::string_view folder, std::string_view prefix,
                                            uint32_t unique, std::string& out) {
    // The name comes back in out, as the inner port filled it; a subclass that moves paths has to
    // rewrite it itself.
    return inner_->tempFileName(folder, prefix, unique, out);
}

std::string ForwardingFileSystem::shellFolder(ShellFolder folder) const {
    return inner_->shellFolder(folder);
}

int ForwardingFileSystem::shellOpen(std::string_view path) {
    return inner_->shellOpen(path);
}

std::string ForwardingFileSystem::programFolder() const {
    return inner_->programFolder();
}

std::unique_ptr<LoadedLibrary> ForwardingFileSystem::loadLibrary(std::string_view fileName) {
    // Libraries are loaded by the inner port, with its search order, since no path is involved.
    return inner_->loadLibrary(fileName);
}

}  // namespace lanterra::fs
