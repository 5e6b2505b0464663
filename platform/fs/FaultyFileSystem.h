// A file-system port that fails on purpose, for testing error paths.
//
// It wraps another port (usually the host one over a sandbox) and passes every
// call through, except where a fault is set:
//
//   auto faulty = std::make_shared<FaultyFileSystem>(makeHostFileSystem());
//   faulty->setCardBudget('E', 4096);            // a full card after 4 KiB more
//   faulty->setReadOnlyDrive('F', true);         // a write-protected card
//   faulty->failNthCopy(3);                      // the third copy from now fails
//   faulty->failCopiesMatching("*.JPG");         // every copy of a JPEG fails
//   faulty->failReadsMatching("E:\\DEMO\\*.IDX"); // these files cannot be read
//   faulty->failWritesMatching("table2.jpg");     // nor can this one be written
//   auto previous = setFileSystem(faulty);
//   ...
//   setFileSystem(previous);
//
// Faults:
//  - Card budget (full card): bytes that may still be added to a drive. A
//    writeFile, copyFile or a moveFile from another drive that would add more
//    than the remaining budget fails and changes nothing; the ones that fit use
//    it up. Replacing a file counts only the growth, deleting a file gives its
//    size back. freeSpace on that drive reports the remaining budget (or the
//    real free space, when smaller).
//  - Read-only drive: every change on it fails (write, copy onto it, move to
//    or from it, delete, set read-only, create or remove a folder, a created temp name).
//    Reads, listings and name-only tempFileName calls still work; writable()
//    says false.
//  - Failing copy: failNthCopy(n) makes the n-th copyFile call from now on fail
//    (1 = the next one); failCopiesMatching(pattern) fails every copyFile whose
//    source or destination matches. A failed copy leaves the destination as it
//    was.
//  - Failing write: failWritesMatching(pattern) fails every writeFile to a
//    matching path; the file stays as it was.
//  - Unreadable files: readFile and copyFile (and a moveFile across drives)
//    from a path matching the pattern fail. A reader from openRead fails
//    once it has given the first `readableBytes` bytes (0: it does not open),
//    as a card pulled or a sector gone bad in the middle of a transfer.
// Patterns use the Windows wildcard rules of wildcardMatch. A pattern with a
// "\" is matched against the whole path (separators as "\"), else against
// the file name alone. All setters and calls are thread-safe.
#pragma once

#include <map>
#include <mutex>

#include "platform/fs/ForwardingFileSystem.h"

namespace lanterra::fs {

class FaultyFileSystem final : public ForwardingFileSystem {
  public:
    explicit FaultyFileSystem(std::shared_ptr<FileSystem> inner);

    void setCardBudget(char drive, uint64_t bytes);
    void clearCardBudget(char drive);
    std::optional<uint64_t> cardBudget(char drive) const;  // what is left
    void setReadOnlyDrive(char drive, bool readOnly);
    void failNthCopy(int n);                                                  // 0 clears
    void failCopiesMatching(std::string pattern);                             // empty clears
    void failReadsMatching(std::string pattern, uint64_t readableBytes = 0);  // empty clears
    void failWritesMatching(std::string pattern);                             // empty clears
    void clearFaults();
    int copiesSeen() const;  // copyFile calls since construction

    bool setReadOnly(std::string_view path, bool readOnly) override;
    bool copyFile(std::string_view from, std::string_view to, bool failIfExists) override;
    bool moveFile(std::string_view from, std::string_view to) override;
    bool deleteFile(std::string_view path) override;
    bool createFolder(std::string_view path) override;
    bool removeFolder(std::string_view path) override;

    std::optional<std::string> readFile(std::string_view path) const override;
    bool writeFile(std::string_view path, std::string_view bytes, bool append) override;
    std::unique_ptr<FileReader> openRead(std::string_view path) const override;
    std::optional<uint64_t> freeSpace(std::string_view path) const override;
    bool writable(std::string_view folder) const override;

    uint32_t tempFileName(std::string_view folder, std::string_view prefix, uint32_t unique,
                          std::string& out) override;

  private:
    bool readOnlyLocked(std::string_view path) const;
    bool unreadableLocked(std::string_view path) const;
    // Takes `growth` bytes from the budget of the drive of `path`; false (and
    // nothing taken) when they do not fit.
    bool fitsLocked(std::string_view path, uint64_t growth) const;
    void chargeLocked(std::string_view path, int64_t delta);

    mutable std::mutex mutex_;
    std::map<char, uint64_t> budgets_;
    std::map<char, bool> readOnlyDrives_;
    int copyCalls_ = 0;
    int failingCopy_ = 0;  // absolute call number that fails, 0 = none
    std::string failingCopyPattern_;
    std::string unreadablePattern_;
    uint64_t readableBytes_ = 0;
    std::string unwritablePattern_;
};

}  // namespace lanterra::fs
