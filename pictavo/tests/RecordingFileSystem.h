// A file-system port that passes every call through and notes, for each one,
// the thread it came from, and for each call that changes the disk, its name
// and paths in order: a test can show that a run wrote the same files in the
// same order and kept every call on one thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/ForwardingFileSystem.h"

namespace lanterra::pictavo::testing {

// Read calls note only their thread. Calls that change the disk note their thread and also add one
// text entry.
class RecordingFileSystem final : public lanterra::fs::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;

    // Both logs are returned as copies taken under the lock, so a caller can inspect them while
    // other threads keep recording.
    std::vector<std::string> changes() const {
        std::lock_guard lock(mutex_);
        return changes_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    // Clearing both logs lets one fixture compare a second run with a first.
    void clear() {
        std::lock_guard lock(mutex_);
        changes_.clear();
        threads_.clear();
    }

    bool fileExists(std::string_view p) const override { return seen(), inner().fileExists(p); }
    bool folderExists(std::string_view p) const override { return seen(), inner().folderExists(p); }
    std::optional<uint32_t> attributes(std::string_view p) const override {
        return seen(), inner().attributes(p);
    }
    std::optional<uint64_t> fileSize(std::string_view p) const override {
        return seen(), inner().fileSize(p);
    }
    std::vector<lanterra::fs::DirEntry> list(std::string_view p) const override {
        return seen(), inner().list(p);
    }
    std::optional<lanterra::fs::DirEntry> entry(std::string_view p) const override {
        return seen(), inner().entry(p);
    }
    std::optional<std::string> readFile(std::string_view p) const override {
        return seen(), inner().readFile(p);
    }
    std::unique_ptr<lanterra::fs::FileReader> openRead(std::string_view p) const override {
        return seen(), inner().openRead(p);
    }
    std::optional<uint64_t> freeSpace(std::string_view p) const override {
        return seen(), inner().freeSpace(p);
    }

    // Each change is logged before the inner call, so a change that fails is still in the log.
    bool setReadOnly(std::string_view p, bool readOnly) override {
        return changed("setReadOnly", p), inner().setReadOnly(p, readOnly);
    }
    bool copyFile(std::string_view from, std::string_view to, bool failIfExists) override {
        return changed("copyFile", from, to), inner().copyFile(from, to, failIfExists);
    }
    bool moveFile(std::string_view from, std::string_view to) override {
        return changed("moveFile", from, to), inner().moveFile(from, to);
    }
    bool deleteFile(std::string_view p) override {
        return changed("deleteFile", p), inner().deleteFile(p);
    }
    bool createFolder(std::string_view p) override {
        return changed("createFolder", p), inner().createFolder(p);
    }
    bool removeFolder(std::string_view p) override {
        return changed("removeFolder", p), inner().removeFolder(p);
    }
    bool writeFile(std::string_view p, std::string_view bytes, bool append) override {
        return changed("writeFile", p), inner().writeFile(p, bytes, append);
    }
    // The flag takes the path slot, giving entries such as "deferSyncs on".
    void deferSyncs(bool defer) override {
        changed("deferSyncs", defer ? "on" : "off");
        inner().deferSyncs(defer);
    }
    bool syncDrive(std::string_view p) override {
        return changed("syncDrive", p), inner().syncDrive(p);
    }

  private:
    // seen takes the lock itself, so changed calls it before taking its own. std::mutex is not
    // recursive, and locking it twice would deadlock.
    void seen() const {
        std::lock_guard lock(mutex_);
        threads_.push_back(std::this_thread::get_id());
    }
    // Entries read "copyFile A B" or "deleteFile A". An empty second path is left out, so it looks
    // the same as a one-path call.
    void changed(std::string_view call, std::string_view path, std::string_view other = {}) const {
        seen();
        std::lock_guard lock(mutex_);
        changes_.push_back(std::string(call) + " " + std::string(path) +
                           (other.empty() ? "" : " " + std::string(other)));
    }

    // The logs are mutable because the const read overrides must record too.
    mutable std::mutex mutex_;
    mutable std::vector<std::string> changes_;
    mutable std::vector<std::thread::id> threads_;
};

}  // namespace lanterra::pictavo::testing
