// The file-system port over POSIX: Windows paths are mapped to host paths by
// PathMap, and Windows rules the core relies on are kept where POSIX differs
// (read-only files are not deleted or overwritten, even by root; a move never
// replaces an existing file).
#pragma once

#include <atomic>

#include "platform/fs/FileSystem.h"

namespace lanterra::fs {

class HostFileSystem final : public FileSystem {
  public:
    std::optional<std::filesystem::path> toHost(std::string_view windowsPath) const override;
    std::string toWindows(const std::filesystem::path& hostPath) const override;
    std::vector<std::string> drives() const override;

    bool fileExists(std::string_view path) const override;
    bool folderExists(std::string_view path) const override;
    std::optional<uint32_t> attributes(std::string_view path) const override;
    bool setReadOnly(std::string_view path, bool readOnly) override;
    std::optional<uint64_t> fileSize(std::string_view path) const override;
    std::vector<DirEntry> list(std::string_view pattern) const override;
    std::optional<DirEntry> entry(std::string_view path) const override;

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
    void deferSyncs(bool defer) override;
    bool syncDrive(std::string_view path) override;

    std::string tempPath() const override;
    uint32_t tempFileName(std::string_view folder, std::string_view prefix, uint32_t unique,
                          std::string& out) override;
    std::string shellFolder(ShellFolder folder) const override;
    int shellOpen(std::string_view path) override;

    std::string programFolder() const override;
    std::unique_ptr<LoadedLibrary> loadLibrary(std::string_view fileName) override;

  private:
    bool syncs() const { return !deferred_.load(std::memory_order_relaxed); }
    std::atomic<bool> deferred_{false};
};

}  // namespace lanterra::fs
