#include "platform/fs/FaultyFileSystem.h"

#include <algorithm>

#include "platform/fs/PathMap.h"

namespace lanterra::fs {

namespace {

bool pathMatches(std::string_view pattern, std::string_view path) {
    if (pattern.empty()) return false;
    std::string normal(path);
    std::replace(normal.begin(), normal.end(), '/', '\\');
    if (pattern.find('\\') != std::string_view::npos) return wildcardMatch(pattern, normal);
    const size_t sep = normal.find_last_of("\\:");
    return wildcardMatch(pattern, sep == std::string::npos ? normal : normal.substr(sep + 1));
}

char upperDrive(char drive) {
    return foldCase(drive);
}

}  // namespace

FaultyFileSystem::FaultyFileSystem(std::shared_ptr<FileSystem> inner) : inner_(std::move(inner)) {}

void FaultyFileSystem::setCardBudget(char drive, uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    budgets_[upperDrive(drive)] = bytes;
}

void FaultyFileSystem::clearCardBudget(char drive) {
    std::lock_guard<std::mutex> lock(mutex_);
    budgets_.erase(upperDrive(drive));
}

std::optional<uint64_t> FaultyFileSystem::cardBudget(char drive) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = budgets_.find(upperDrive(drive));
    if (it == budgets_.end()) return std::nullopt;
    return it->second;
}

void FaultyFileSystem::setReadOnlyDrive(char drive, bool readOnly) {
    std::lock_guard<std::mutex> lock(mutex_);
    readOnlyDrives_[upperDrive(drive)] = readOnly;
}

void FaultyFileSystem::failNthCopy(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    failingCopy_ = n > 0 ? copyCalls_ + n : 0;
}

void FaultyFileSystem::failCopiesMatching(std::string pattern) {
    std::lock_guard<std::mutex> lock(mutex_);
    failingCopyPattern_ = std::move(pattern);
}

void FaultyFileSystem::failReadsMatching(std::string pattern) {
    std::lock_guard<std::mutex> lock(mutex_);
    unreadablePattern_ = std::move(pattern);
}

void FaultyFileSystem::clearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    budgets_.clear();
    readOnlyDrives_.clear();
    failingCopy_ = 0;
    failingCopyPattern_.clear();
    unreadablePattern_.clear();
}

int FaultyFileSystem::copiesSeen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return copyCalls_;
}

bool FaultyFileSystem::readOnlyLocked(std::string_view path) const {
    auto it = readOnlyDrives_.find(driveLetterOf(path));
    return it != readOnlyDrives_.end() && it->second;
}

bool FaultyFileSystem::unreadableLocked(std::string_view path) const {
    return pathMatches(unreadablePattern_, path);
}

bool FaultyFileSystem::fitsLocked(std::string_view path, uint64_t growth) const {
    auto it = budgets_.find(driveLetterOf(path));
    return it == budgets_.end() || growth <= it->second;
}

void FaultyFileSystem::chargeLocked(std::string_view path, int64_t delta) {
    auto it = budgets_.find(driveLetterOf(path));
    if (it == budgets_.end()) return;
    if (delta >= 0) {
        it->second -= std::min<uint64_t>(it->second, static_cast<uint64_t>(delta));
    } else {
        it->second += static_cast<uint64_t>(-delta);
    }
}

std::optional<std::filesystem::path> FaultyFileSystem::toHost(std::string_view windowsPath) const {
    return inner_->toHost(windowsPath);
}

std::string FaultyFileSystem::toWindows(const std::filesystem::path& hostPath) const {
    return inner_->toWindows(hostPath);
}

std::vector<std::string> FaultyFileSystem::drives() const {
    return inner_->drives();
}

bool FaultyFileSystem::fileExists(std::string_view path) const {
    return inner_->fileExists(path);
}

bool FaultyFileSystem::folderExists(std::string_view path) const {
    return inner_->folderExists(path);
}

std::optional<uint32_t> FaultyFileSystem::attributes(std::string_view path) const {
    return inner_->attributes(path);
}

bool FaultyFileSystem::setReadOnly(std::string_view path, bool readOnly) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readOnlyLocked(path)) return false;
    return inner_->setReadOnly(path, readOnly);
}

std::optional<uint64_t> FaultyFileSystem::fileSize(std::string_view path) const {
    return inner_->fileSize(path);
}

std::vector<DirEntry> FaultyFileSystem::list(std::string_view pattern) const {
    return inner_->list(pattern);
}

bool FaultyFileSystem::copyFile(std::string_view from, std::string_view to, bool failIfExists) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++copyCalls_;
    if (copyCalls_ == failingCopy_) return false;
    if (pathMatches(failingCopyPattern_, from) || pathMatches(failingCopyPattern_, to)) {
        return false;
    }
    if (unreadableLocked(from) || readOnlyLocked(to)) return false;
    const int64_t size = static_cast<int64_t>(inner_->fileSize(from).value_or(0));
    const int64_t replaced = static_cast<int64_t>(inner_->fileSize(to).value_or(0));
    const int64_t growth = size - replaced;
    if (growth > 0 && !fitsLocked(to, static_cast<uint64_t>(growth))) return false;
    if (!inner_->copyFile(from, to, failIfExists)) return false;
    chargeLocked(to, growth);
    return true;
}

bool FaultyFileSystem::moveFile(std::string_view from, std::string_view to) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readOnlyLocked(from) || readOnlyLocked(to)) return false;
    const bool acrossDrives = driveLetterOf(from) != driveLetterOf(to);
    if (!acrossDrives) return inner_->moveFile(from, to);
    if (unreadableLocked(from)) return false;
    const int64_t size = static_cast<int64_t>(inner_->fileSize(from).value_or(0));
    if (!fitsLocked(to, static_cast<uint64_t>(size))) return false;
    if (!inner_->moveFile(from, to)) return false;
    chargeLocked(to, size);
    chargeLocked(from, -size);
    return true;
}

bool FaultyFileSystem::deleteFile(std::string_view path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readOnlyLocked(path)) return false;
    const int64_t size = static_cast<int64_t>(inner_->fileSize(path).value_or(0));
    if (!inner_->deleteFile(path)) return false;
    chargeLocked(path, -size);
    return true;
}

bool FaultyFileSystem::createFolder(std::string_view path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readOnlyLocked(path)) return false;
    return inner_->createFolder(path);
}

bool FaultyFileSystem::removeFolder(std::string_view path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readOnlyLocked(path)) return false;
    return inner_->removeFolder(path);
}

std::optional<std::string> FaultyFileSystem::readFile(std::string_view path) const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unreadableLocked(path)) return std::nullopt;
    }
    return inner_->readFile(path);
}

bool FaultyFileSystem::writeFile(std::string_view path, std::string_view bytes, bool append) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readOnlyLocked(path)) return false;
    const int64_t written = static_cast<int64_t>(bytes.size());
    const int64_t growth =
        append ? written : written - static_cast<int64_t>(inner_->fileSize(path).value_or(0));
    if (growth > 0 && !fitsLocked(path, static_cast<uint64_t>(growth))) return false;
    if (!inner_->writeFile(path, bytes, append)) return false;
    chargeLocked(path, growth);
    return true;
}

std::optional<uint64_t> FaultyFileSystem::freeSpace(std::string_view path) const {
    auto real = inner_->freeSpace(path);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = budgets_.find(driveLetterOf(path));
    if (it == budgets_.end() || !real) return real;
    return std::min(*real, it->second);
}

std::string FaultyFileSystem::tempPath() const {
    return inner_->tempPath();
}

uint32_t FaultyFileSystem::tempFileName(std::string_view folder, std::string_view prefix,
                                        uint32_t unique, std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (unique == 0 && readOnlyLocked(folder)) return 0;
    return inner_->tempFileName(folder, prefix, unique, out);
}

std::string FaultyFileSystem::shellFolder(ShellFolder folder) const {
    return inner_->shellFolder(folder);
}

int FaultyFileSystem::shellOpen(std::string_view path) {
    return inner_->shellOpen(path);
}

}  // namespace lanterra::fs
