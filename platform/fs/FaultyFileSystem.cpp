/*
 * Wraps another file-system port and refuses or limits chosen calls so tests can reach error
 * paths. All fault settings live in fields guarded by one mutex; each overridden call takes the
 * lock, checks the settings, forwards to the wrapped port through inner(), and for changes that
 * add or remove bytes adjusts the drive's budget only after the wrapped call succeeded. Paths are
 * mapped to drives with driveLetterOf and matched against patterns by pathMatches; reads past a
 * byte limit are cut off by a wrapping reader.
 */
#include "platform/fs/FaultyFileSystem.h"

#include <algorithm>

#include "platform/fs/PathMap.h"

namespace lanterra::fs {

namespace {

// An empty pattern matches nothing, which is how the empty string clears a fault. The path is
// normalised to backslashes first; a pattern holding a backslash is matched against that whole
// path, else against the text after the last backslash or colon: for E:/DEMO/A.IDX, *.IDX is
// compared with A.IDX, and for E:X.JPG the name is X.JPG.
bool pathMatches(std::string_view pattern, std::string_view path) {
    if (pattern.empty()) return false;
    std::string normal(path);
    std::replace(normal.begin(), normal.end(), '/', '\\');
    if (pattern.find('\\') != std::string_view::npos) return wildcardMatch(pattern, normal);
    const size_t sep = normal.find_last_of("\\:");
    return wildcardMatch(pattern, sep == std::string::npos ? normal : normal.substr(sep + 1));
}

// The setters key the maps by this form of the letter while the path checks look them up by
// driveLetterOf, so the two must produce the same form.
char upperDrive(char drive) {
    return foldCase(drive);
}

// Gives the first `left` bytes of the file, then fails every read.
class FailingReader final : public FileReader {
  public:
    FailingReader(std::unique_ptr<FileReader> inner, uint64_t readable)
        : inner_(std::move(inner)), readable_(readable) {}

    // A read that would reach past readable_ fails whole, not as a short read: with 100 readable
    // bytes and position 90, a 20-byte read returns nullopt although 10 bytes remain. position_
    // grows only by what the wrapped reader actually gave.
    std::optional<size_t> read(char* into, size_t size) override {
        if (position_ + size > readable_) return std::nullopt;
        auto n = inner_->read(into, size);
        if (n) position_ += *n;
        return n;
    }
    // Seeking moves the cut-off position too, so seeking back below the limit makes reads work
    // again; a failed inner seek leaves position_ as it was.
    bool seek(uint64_t offset) override {
        if (!inner_->seek(offset)) return false;
        position_ = offset;
        return true;
    }

  private:
    std::unique_ptr<FileReader> inner_;
    uint64_t readable_;
    uint64_t position_ = 0;
};

}  // namespace

FaultyFileSystem::FaultyFileSystem(std::shared_ptr<FileSystem> inner)
    : ForwardingFileSystem(std::move(inner)) {}

// Sets rather than adds: the budget becomes exactly bytes, whatever was left before.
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

// Stored as an absolute call number: after 5 copies, n = 3 makes call 8 fail; n of 0 or below
// clears.
void FaultyFileSystem::failNthCopy(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    failingCopy_ = n > 0 ? copyCalls_ + n : 0;
}

void FaultyFileSystem::failCopiesMatching(std::string pattern) {
    std::lock_guard<std::mutex> lock(mutex_);
    failingCopyPattern_ = std::move(pattern);
}

void FaultyFileSystem::failReadsMatching(std::string pattern, uint64_t readableBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    unreadablePattern_ = std::move(pattern);
    readableBytes_ = readableBytes;
}

void FaultyFileSystem::failWritesMatching(std::string pattern) {
    std::lock_guard<std::mutex> lock(mutex_);
    unwritablePattern_ = std::move(pattern);
}

// copyCalls_ is left alone, so copiesSeen and later failNthCopy offsets keep counting from
// construction.
void FaultyFileSystem::clearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    budgets_.clear();
    readOnlyDrives_.clear();
    failingCopy_ = 0;
    failingCopyPattern_.clear();
    unreadablePattern_.clear();
    readableBytes_ = 0;
    unwritablePattern_.clear();
}

int FaultyFileSystem::copiesSeen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return copyCalls_;
}

// A read-only drive answers false without asking the wrapped port; the lock is released before the
// forwarded call.
bool FaultyFileSystem::writable(std::string_view folder) const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (readOnlyLocked(folder)) return false;
    }
    return inner().writable(folder);
}

bool FaultyFileSystem::readOnlyLocked(std::string_view path) const {
    auto it = readOnlyDrives_.find(driveLetterOf(path));
    return it != readOnlyDrives_.end() && it->second;
}

bool FaultyFileSystem::unreadableLocked(std::string_view path) const {
    return pathMatches(unreadablePattern_, path);
}

// Checks only, taking nothing: a drive with no budget always fits, and chargeLocked takes the
// bytes after the change succeeds.
bool FaultyFileSystem::fitsLocked(std::string_view path, uint64_t growth) const {
    auto it = budgets_.find(driveLetterOf(path));
    return it == budgets_.end() || growth <= it->second;
}

// Positive deltas use the budget up, clamped at zero; negative ones give bytes back and may raise
// it above its setting: a 4096 budget after a 1000-byte write is 3096, and deleting a 1000-byte
// file that predates the budget then makes it 4096 again, a second such delete 5096.
void FaultyFileSystem::chargeLocked(std::string_view path, int64_t delta) {
    auto it = budgets_.find(driveLetterOf(path));
    if (it == budgets_.end()) return;
    if (delta >= 0) {
        it->second -= std::min<uint64_t>(it->second, static_cast<uint64_t>(delta));
    } else {
        it->second += static_cast<uint64_t>(-delta);
    }
}

bool FaultyFileSystem::setReadOnly(std::string_view path, bool readOnly) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Refused on a read-only drive; the lock stays held through the forwarded call.
    if (readOnlyLocked(path)) return false;
    return inner().setReadOnly(path, readOnly);
}

bool FaultyFileSystem::copyFile(std::string_view from, std::string_view to, bool failIfExists) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The call is counted before any check, so refused copies also advance copiesSeen and the
    // failNthCopy count.
    ++copyCalls_;
    if (copyCalls_ == failingCopy_) return false;
    if (pathMatches(failingCopyPattern_, from) || pathMatches(failingCopyPattern_, to)) {
        return false;
    }
    if (unreadableLocked(from) || readOnlyLocked(to)) return false;
    // A source or destination with no known size counts as 0 bytes. Growth may be negative:
    // copying a 1000-byte file over a 3000-byte one gives -2000, skips the budget check and
    // returns 2000 bytes to the drive.
    const int64_t size = static_cast<int64_t>(inner().fileSize(from).value_or(0));
    const int64_t replaced = static_cast<int64_t>(inner().fileSize(to).value_or(0));
    const int64_t growth = size - replaced;
    if (growth > 0 && !fitsLocked(to, static_cast<uint64_t>(growth))) return false;
    if (!inner().copyFile(from, to, failIfExists)) return false;
    chargeLocked(to, growth);
    return true;
}

bool FaultyFileSystem::moveFile(std::string_view from, std::string_view to) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readOnlyLocked(from) || readOnlyLocked(to)) return false;
    // Within one drive a move skips the unreadable check and the budget and goes straight through;
    // across drives the bytes are taken from the destination's budget and given back to the
    // source's.
    const bool acrossDrives = driveLetterOf(from) != driveLetterOf(to);
    if (!acrossDrives) return inner().moveFile(from, to);
    if (unreadableLocked(from)) return false;
    const int64_t size = static_cast<int64_t>(inner().fileSize(from).value_or(0));
    if (!fitsLocked(to, static_cast<uint64_t>(size))) return false;
    if (!inner().moveFile(from, to)) return false;
    chargeLocked(to, size);
    chargeLocked(from, -size);
    return true;
}

bool FaultyFileSystem::deleteFile(std::string_view path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readOnlyLocked(path)) return false;
    // A file with no known size gives nothing back when deleted.
    const int64_t size = static_cast<int64_t>(inner().fileSize(path).value_or(0));
    if (!inner().deleteFile(path)) return false;
    chargeLocked(path, -size);
    return true;
}

bool FaultyFileSystem::createFolder(std::string_view path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readOnlyLocked(path)) return false;
    return inner().createFolder(path);
}

bool FaultyFileSystem::removeFolder(std::string_view path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readOnlyLocked(path)) return false;
    return inner().removeFolder(path);
}

std::optional<std::string> FaultyFileSystem::readFile(std::string_view path) const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unreadableLocked(path)) return std::nullopt;
    }
    return inner().readFile(path);
}

std::unique_ptr<FileReader> FaultyFileSystem::openRead(std::string_view path) const {
    uint64_t readable = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Files not matching the pattern get the wrapped reader as it is; for matching ones
        // readableBytes_ is copied out under the lock so the rest runs without it.
        if (!unreadableLocked(path)) return inner().openRead(path);
        readable = readableBytes_;
    }
    // 0 readable bytes means the file does not open at all.
    if (readable == 0) return nullptr;
    auto reader = inner().openRead(path);
    if (!reader) return nullptr;
    return std::make_unique<FailingReader>(std::move(reader), readable);
}

bool FaultyFileSystem::writeFile(std::string_view path, std::string_view bytes, bool append) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readOnlyLocked(path) || pathMatches(unwritablePattern_, path)) return false;
    const int64_t written = static_cast<int64_t>(bytes.size());
    const int64_t growth =
        append ? written : written - static_cast<int64_t>(inner().fileSize(path).value_or(0));
    if (growth > 0 && !fitsLocked(path, static_cast<uint64_t>(growth))) return false;
    if (!inner().writeFile(path, bytes, append)) return false;
    chargeLocked(path, growth);
    return true;
}

std::optional<uint64_t> FaultyFileSystem::freeSpace(std::string_view path) const {
    // The wrapped port is asked before the lock is taken; the answer is the smaller of real free
    // space and budget, and no real answer stays no answer even with a budget set.
    auto real = inner().freeSpace(path);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = budgets_.find(driveLetterOf(path));
    if (it == budgets_.end() || !real) return real;
    return std::min(*real, it->second);
}

uint32_t FaultyFileSystem::tempFileName(std::string_view folder, std::string_view prefix,
                                        uint32_t unique, std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a call with unique 0 is refused on a read-only drive; with a given unique value it
    // passes through.
    if (unique == 0 && readOnlyLocked(folder)) return 0;
    return inner().tempFileName(folder, prefix, unique, out);
}

}  // namespace lanterra::fs
