#include "platform/fs/FileSystem.h"

#include <mutex>

#include "platform/fs/HostFileSystem.h"

namespace lanterra::fs {

namespace {

std::mutex& portMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<FileSystem>& hostInstance() {
    static std::shared_ptr<FileSystem> host = makeHostFileSystem();
    return host;
}

std::shared_ptr<FileSystem>& currentInstance() {
    static std::shared_ptr<FileSystem> current = hostInstance();
    return current;
}

}  // namespace

std::shared_ptr<FileSystem> makeHostFileSystem() {
    return std::make_shared<HostFileSystem>();
}

// The reference stays valid while the instance is installed: a test swaps the
// port while no other thread uses it, and keeps what setFileSystem returns.
FileSystem& fileSystem() {
    std::lock_guard<std::mutex> lock(portMutex());
    return *currentInstance();
}

std::shared_ptr<FileSystem> setFileSystem(std::shared_ptr<FileSystem> fs) {
    std::lock_guard<std::mutex> lock(portMutex());
    std::shared_ptr<FileSystem> previous = std::move(currentInstance());
    currentInstance() = fs ? std::move(fs) : hostInstance();
    return previous;
}

}  // namespace lanterra::fs
