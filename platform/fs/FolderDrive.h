// Lends a free drive letter to a folder: "Z:\X" is the folder's "\X", and the
// folder's own paths come back in the drive's form. Everything else goes to
// the port underneath.
#pragma once

#include "platform/fs/ForwardingFileSystem.h"

namespace lanterra::fs {

// Overrides every path-taking method of the port. deferSyncs and loadLibrary are not overridden
// and reach the inner port through ForwardingFileSystem unchanged.
class FolderDrive final : public ForwardingFileSystem {
  public:
    // folder: a Windows path ("C:\tmp\cards\one").
    FolderDrive(std::shared_ptr<FileSystem> inner, char letter, std::string folder);

    std::optional<std::filesystem::path> toHost(std::string_view path) const override;
    std::string toWindows(const std::filesystem::path& host) const override;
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
    bool syncDrive(std::string_view path) override;

    std::string tempPath() const override;
    uint32_t tempFileName(std::string_view folder, std::string_view prefix, uint32_t unique,
                          std::string& out) override;
    std::string shellFolder(ShellFolder folder) const override;
    int shellOpen(std::string_view path) override;
    std::string programFolder() const override;

  private:
    // The Windows path on the inner port for a path on the lent letter. Paths on other letters
    // come back as given.
    std::string map(std::string_view path) const;
    // The reverse of map for a path the inner port returned. Paths outside the folder come back as
    // given.
    std::string unmap(std::string path) const;

    // Stored through foldCase, and compared with driveLetterOf in map.
    char letter_;
    // The folder's Windows path without a trailing backslash, so that map and unmap can join and
    // split at "\".
    std::string base_;
};

}  // namespace lanterra::fs
