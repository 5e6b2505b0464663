// A file-system port that passes every call through and counts the ones that
// ask the disk about a path, so a test can show that a check never looked.
#pragma once

#include <atomic>
#include <memory>

#include "platform/fs/ForwardingFileSystem.h"

namespace lanterra::pictavo {

// Only the overrides below are counted. Any call this class does not override passes through
// without adding to the count.
class ProbeFileSystem final : public lanterra::fs::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;

    int queries() const { return queries_; }

    // The comma operator counts first and then returns the inner result, so a query is counted
    // even when the inner call fails.
    std::vector<std::string> drives() const override { return count(), inner().drives(); }
    bool fileExists(std::string_view p) const override { return count(), inner().fileExists(p); }
    bool folderExists(std::string_view p) const override {
        return count(), inner().folderExists(p);
    }
    std::optional<uint32_t> attributes(std::string_view p) const override {
        return count(), inner().attributes(p);
    }
    std::optional<uint64_t> fileSize(std::string_view p) const override {
        return count(), inner().fileSize(p);
    }
    std::vector<lanterra::fs::DirEntry> list(std::string_view p) const override {
        return count(), inner().list(p);
    }
    std::optional<lanterra::fs::DirEntry> entry(std::string_view p) const override {
        return count(), inner().entry(p);
    }
    std::optional<std::string> readFile(std::string_view p) const override {
        return count(), inner().readFile(p);
    }
    std::unique_ptr<lanterra::fs::FileReader> openRead(std::string_view p) const override {
        return count(), inner().openRead(p);
    }
    std::optional<uint64_t> freeSpace(std::string_view p) const override {
        return count(), inner().freeSpace(p);
    }

  private:
    void count() const { ++queries_; }

    // It is atomic and mutable so the const queries can count, and calls from several threads lose
    // no counts.
    mutable std::atomic<int> queries_{0};
};

}  // namespace lanterra::pictavo
