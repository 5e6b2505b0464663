#include "platform/ui/WindowRegistry.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/fs/NameHash.h"

namespace lanterra::ui {
namespace {

// A folder we made ourselves or one that is ours alone; anything else (a
// symlink, another user's folder) could let another user capture the names.
bool ensurePrivateFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if (info.st_uid != ::getuid()) return false;
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// -1 when nobody listens there.
int connectTo(const std::string& path) {
    sockaddr_un address{};
    if (path.empty() || !fillAddress(path, address)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Serialises "is it stale, then remove or bind" between processes, so a
// process clearing a stale name never removes a socket that was just bound.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder) {
        fd_ = ::open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};

std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

void sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data.remove_prefix(static_cast<size_t>(sent));
    }
}

}  // namespace

std::string runtimeFolder() {
    std::string folder;
    if (const char* root = std::getenv("LANTERRA_ROOT"); root != nullptr && *root != '\0') {
        folder = std::string(root) + "/run";
    } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0') {
        folder = std::string(xdg) + "/lanterra";
    } else {
        folder = "/tmp/lanterra-" + std::to_string(::getuid());
    }
    return ensurePrivateFolder(folder) ? folder : std::string();
}

std::string windowSocketPath(std::string_view title) {
    std::string folder = runtimeFolder();
    if (folder.empty()) return {};
    std::string name = "window-" + fs::nameHash(title) + ".sock";
    std::string path = folder + "/" + name;
    sockaddr_un address{};
    if (path.size() < sizeof address.sun_path) return path;
    // A deep sandbox root does not fit a socket address; keep its names apart
    // from other sandboxes' by the folder's hash.
    std::string fallback = "/tmp/lanterra-" + std::to_string(::getuid());
    if (!ensurePrivateFolder(fallback)) return {};
    return fallback + "/" + fs::nameHash(folder) + "-" + name;
}

WindowRegistry::~WindowRegistry() {
    for (auto& [title, entry] : entries_) close(entry);
}

void WindowRegistry::close(Entry& entry) {
    if (entry.fd < 0) return;
    ::close(entry.fd);
    entry.fd = -1;
    // Only our own socket file: a later owner may have taken the name over.
    struct stat info {};
    if (::lstat(entry.path.c_str(), &info) == 0 && info.st_dev == entry.device &&
        info.st_ino == entry.inode) {
        ::unlink(entry.path.c_str());
    }
}

bool WindowRegistry::registerWindow(std::string_view title, std::function<void()> onActivate) {
    unregisterWindow(title);
    std::string path = windowSocketPath(title);
    sockaddr_un address{};
    if (path.empty() || !fillAddress(path, address)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    Entry entry;
    {
        FolderLock lock(folderOf(path));
        ::unlink(path.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 8) != 0) {
            ::close(fd);
            return false;
        }
        struct stat info {};
        ::lstat(path.c_str(), &info);
        entry.device = info.st_dev;
        entry.inode = info.st_ino;
    }
    entry.fd = fd;
    entry.path = path;
    entry.onActivate = std::move(onActivate);
    entries_.emplace(std::string(title), std::move(entry));
    if (onChange_) onChange_();
    return true;
}

void WindowRegistry::unregisterWindow(std::string_view title) {
    auto found = entries_.find(title);
    if (found == entries_.end()) return;
    close(found->second);
    entries_.erase(found);
    if (onChange_) onChange_();
}

bool WindowRegistry::findWindow(std::string_view title) {
    std::string path = windowSocketPath(title);
    if (path.empty()) return false;
    int fd = connectTo(path);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Nobody listens: the owner is gone without cleaning up. Check again under
    // the lock so that a name bound in the meantime survives.
    FolderLock lock(folderOf(path));
    fd = connectTo(path);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path.c_str());
    return false;
}

bool WindowRegistry::bringToFront(std::string_view title) {
    int fd = connectTo(windowSocketPath(title));
    if (fd < 0) return false;
    sendAll(fd, "activate\n");
    ::close(fd);
    return true;
}

std::vector<int> WindowRegistry::descriptors() const {
    std::vector<int> fds;
    for (const auto& [title, entry] : entries_) fds.push_back(entry.fd);
    return fds;
}

bool WindowRegistry::serve() {
    std::vector<std::function<void()>> activations;
    for (auto& [title, entry] : entries_) {
        for (;;) {
            int client = ::accept4(entry.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) break;
            // The peer writes right after connecting; a peer that only checks
            // for the title closes without a word.
            std::string request;
            char buffer[64];
            while (request.size() < 64 && request.find('\n') == std::string::npos) {
                pollfd wait{client, POLLIN, 0};
                if (::poll(&wait, 1, 500) <= 0) break;
                ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<size_t>(got));
            }
            ::close(client);
            if (request.rfind("activate", 0) == 0 && entry.onActivate) {
                activations.push_back(entry.onActivate);
            }
        }
    }
    // Called after the loop: a handler may register or unregister titles.
    for (auto& activate : activations) activate();
    return !activations.empty();
}

}  // namespace lanterra::ui
