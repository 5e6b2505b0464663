// A file-system port that passes every call through and counts the ones that
// ask the disk about a path, so a test can show that a check never looked.
#pragma once

#include <atomic>
#include <memory>

#include "platform/fs/FileSystem.h"

namespace pictavo {

// Wraps another port and forwards every call to it unchanged; only calls that read something about
// a path or the disk raise the counter, while path translation and every call that changes the
// disk do not.
class ProbeFileSystem final : public lanterra::fs::FileSystem {
  public:
    explicit ProbeFileSystem(std::shared_ptr<lanterra::fs::FileSystem> inner)
        : inner_(std::move(inner)) {}

    // The count of counted calls so far. Nothing resets it, so a test reads it before and after
    // the code under check and compares the two values.
    int queries() const { return queries_; }

    // toHost and toWindows are forwarded without counting, so translating a path alone leaves
    // queries() unchanged.
    std::optional<std::filesystem::path> toHost(std::string_view p) const override {
        return inner_->toHost(p);
    }
    std::string toWindows(const std::filesystem::path& p) const override {
        return inner_->toWindows(p);
    }
    // The comma expression runs count() before the inner call and then yields the inner result, so
    // the call is counted even if the inner call throws.
    std::vector<std::string> drives() const override { return count(), inner_->drives(); }
    bool fileExists(std::string_view p) const override { return count(), inner_->fileExists(p); }
    bool folderExists(std::string_view p) const override {
        return count(), inner_->folderExists(p);
    }
    std::optional<uint32_t> attributes(std::string_view p) const override {
        return count(), inner_->attributes(p);
    }
    // setReadOnly, copying, moving, deleting, creating or removing folders and writing are
    // forwarded uncounted: only queries count.
    bool setReadOnly(std::string_view p, bool r) override { return inner_->setReadOnly(p, r); }
    std::optional<uint64_t> fileSize(std::string_view p) const override {
        return count(), inner_->fileSize(p);
    }
    std::vector<lanterra::fs::DirEntry> list(std::string_view p) const override {
        return count(), inner_->list(p);
    }
    bool copyFile(std::string_view f, std::string_view t, bool x) override {
        return inner_->copyFile(f, t, x);
    }
    bool moveFile(std::string_view f, std::string_view t) override {
        return inner_->moveFile(f, t);
    }
    bool deleteFile(std::string_view p) override { return inner_->deleteFile(p); }
    bool createFolder(std::string_view p) override { return inner_->createFolder(p); }
    bool removeFolder(std::string_view p) override { return inner_->removeFolder(p); }
    std::optional<std::string> readFile(std::string_view p) const override {
        return count(), inner_->readFile(p);
    }
    bool writeFile(std::string_view p, std::string_view b, bool a) override {
        return inner_->writeFile(p, b, a);
    }
    std::optional<uint64_t> freeSpace(std::string_view p) const override {
        return count(), inner_->freeSpace(p);
    }
    // tempPath, tempFileName, shellFolder and shellOpen are forwarded uncounted as well.
    std::string tempPath() const override { return inner_->tempPath(); }
    uint32_t tempFileName(std::string_view f, std::string_view p, uint32_t u,
                          std::string& out) override {
        return inner_->tempFileName(f, p, u, out);
    }
    std::string shellFolder(lanterra::fs::ShellFolder f) const override {
        return inner_->shellFolder(f);
    }
    int shellOpen(std::string_view p) override { return inner_->shellOpen(p); }

  private:
    // count() is const so that the const query methods can call it; this works only because
    // queries_ is mutable.
    void count() const { ++queries_; }

    // Shared ownership keeps the inner port alive for as long as the probe exists.
    std::shared_ptr<lanterra::fs::FileSystem> inner_;
    // Atomic, so the count stays exact when several threads call const methods at once.
    mutable std::atomic<int> queries_{0};
};

}  // namespace pictavo
