/*
 * Answers case-insensitive name lookups from cached, case-folded folder listings, through one
 * process-wide Listings object behind a mutex. A lookup first rebuilds the inotify queue if the
 * process has forked since it was made. It then applies every queued event to the listings, and
 * answers from the listing if the folder is already cached. An uncached folder is watched first
 * and read second, and the listing is stored under both its watch number and its path. Network
 * folders, failed watches and a missing inotify fall back to reading the folder on each lookup. At
 * most kMaxListedFolders listings are kept before all are dropped.
 */
#include "platform/fs/FolderListings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/fs/NoCase.h"

namespace lanterra::fs {

namespace stdfs = std::filesystem;

namespace {

// Folders listed at once; past it the listings start again from none.
constexpr size_t kMaxListedFolders = 64;

// Only events that add or remove a name are asked for; writes to file contents do not change a
// listing. IN_ONLYDIR makes the watch fail for anything but a folder, which then falls back to an
// uncached read.
constexpr uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Remote changes never reach inotify on these.
bool isNetworkFileSystem(const stdfs::path& folder) {
    struct statfs info {};
    // A folder whose file system cannot be told is handled as if it were remote, so it is read on
    // every lookup.
    if (::statfs(folder.c_str(), &info) != 0) return true;
    switch (static_cast<uint32_t>(info.f_type)) {
        case 0x6969u:      // NFS
        case 0xFF534D42u:  // CIFS
        case 0xFE534D42u:  // SMB2
        case 0x517Bu:      // SMB
        case 0x65735546u:  // FUSE
        case 0x01021997u:  // 9P
            return true;
        default:
            return false;
    }
}

// The same folding is used for the stored keys and for the name looked up, so the two match.
std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = foldCase(c);
    return out;
}

// Counts every call of readFolder, cached or not, so a lookup answered from a listing leaves it
// unchanged.
std::atomic<uint64_t> gReads{0};

// Every name of folder, folded, with its spellings; nullopt when it cannot be read.
std::optional<std::unordered_map<std::string, std::set<std::string>>> readFolder(
    const stdfs::path& folder) {
    ++gReads;
    // The closedir deleter closes the directory on every return path.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    std::unordered_map<std::string, std::set<std::string>> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        // A std::set keeps the spellings in byte order, so begin() is the first spelling in byte
        // order.
        names[folded(name)].emplace(name);
    }
    return names;
}

std::optional<std::string> firstOf(
    const std::unordered_map<std::string, std::set<std::string>>& names, const std::string& name) {
    const auto found = names.find(folded(name));
    // A key can remain with an empty set after every spelling of it was deleted; such a key counts
    // as no match.
    if (found == names.end() || found->second.empty()) return std::nullopt;
    return *found->second.begin();
}

class Listings {
  public:
    Listings() { start(); }
    ~Listings() {
        if (notify_ >= 0) ::close(notify_);
    }

    std::optional<std::string> find(const stdfs::path& folder, const std::string& name) {
        std::lock_guard lock(mutex_);
        // A forked child shares its parent's queue: reading it would take the
        // parent's changes away. It starts over with a queue of its own.
        if (owner_ != ::getpid()) {
            if (notify_ >= 0) ::close(notify_);
            watches_.clear();
            byFolder_.clear();
            start();
        }
        // Without inotify (inotify_init1 failed) nothing is cached, and every lookup reads the
        // folder.
        if (notify_ < 0) return uncached(folder, name);
        applyChanges();
        // Listings are keyed by the path's native string. Two spellings of one folder therefore
        // look it up under different keys, but the kernel gives both the same watch number.
        if (const auto listed = byFolder_.find(folder.native()); listed != byFolder_.end())
            return firstOf(watches_.at(listed->second).names, name);
        if (isNetworkFileSystem(folder)) return uncached(folder, name);
        // Dropping all listings bounds the memory and the kernel watches. The folder being looked
        // up is then listed afresh.
        if (byFolder_.size() >= kMaxListedFolders) forgetAll();
        // Watched first, then read: a change in between is both read and
        // queued, and applying it again changes nothing.
        const int watch = ::inotify_add_watch(notify_, folder.c_str(), kWatchedChanges);
        if (watch < 0) return uncached(folder, name);
        auto names = readFolder(folder);
        // An unreadable folder is not watched or cached. The nullopt tells the caller that the
        // folder could not be read, not that no name matched.
        if (!names) {
            ::inotify_rm_watch(notify_, watch);
            return std::nullopt;
        }
        // inotify returns an existing watch number when the folder is already watched under
        // another path. Forgetting the old entry first removes the other path's key, which would
        // otherwise point at this listing.
        forgetWatch(watch);  // a watch number reused for another path of the same folder
        watches_[watch] = {folder.native(), std::move(*names)};
        byFolder_[folder.native()] = watch;
        return firstOf(watches_[watch].names, name);
    }

  private:
    void start() {
        // IN_NONBLOCK lets applyChanges stop at an empty queue instead of blocking. On failure
        // notify_ is -1, and the lookup runs uncached.
        notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        owner_ = ::getpid();
    }

    struct Listing {
        std::string folder;
        std::unordered_map<std::string, std::set<std::string>> names;
    };

    // Static and lock-free by itself: it reads the folder and keeps nothing.
    static std::optional<std::string> uncached(const stdfs::path& folder, const std::string& name) {
        const auto names = readFolder(folder);
        return names ? firstOf(*names, name) : std::nullopt;
    }

    // Drops only the cached listing and its path key, without removing the kernel watch. It is
    // used where the kernel has already dropped the watch or has handed its number back for the
    // same folder.
    void forgetWatch(int watch) {
        const auto it = watches_.find(watch);
        if (it == watches_.end()) return;
        byFolder_.erase(it->second.folder);
        watches_.erase(it);
    }

    // Kernel watches are removed here too. The IN_IGNORED events this queues later find no listing
    // and do nothing.
    void forgetAll() {
        for (const auto& [watch, listing] : watches_) ::inotify_rm_watch(notify_, watch);
        watches_.clear();
        byFolder_.clear();
    }

    void applyChanges() {
        // The buffer is aligned for inotify_event, so each event can be read in place. The loop
        // reads until the non-blocking descriptor reports an empty queue.
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(notify_, buffer, sizeof buffer);
            if (got <= 0) {
                if (got < 0 && errno == EINTR) continue;
                return;  // EAGAIN: nothing more queued
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Each event is its header followed by len bytes of name, padded, so the next
                // event starts right after them.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                apply(*event);
            }
        }
    }

    void apply(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            // Changes were lost: no listing can be trusted now.
            forgetAll();
            return;
        }
        // The folder itself is gone, has moved or is no longer watched, so its listing and path
        // key are dropped.
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
            forgetWatch(event.wd);
            return;
        }
        const auto it = watches_.find(event.wd);
        // Events with no name concern the watched folder itself, not one of its entries.
        if (it == watches_.end() || event.len == 0) return;
        const std::string name(event.name);
        // Inserting and erasing a set element are idempotent, so an event for a change that the
        // first read already saw changes nothing. A rename inside the folder arrives as two
        // events, one removing the old name and one adding the new.
        auto& spellings = it->second.names[folded(name)];
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) spellings.insert(name);
        if (event.mask & (IN_DELETE | IN_MOVED_FROM)) spellings.erase(name);
    }

    std::mutex mutex_;
    // -1 when inotify is unavailable.
    int notify_ = -1;
    // The process that opened notify_; a different getpid() in find means the process has forked
    // since.
    pid_t owner_ = 0;
    // Listings by kernel watch number, the number inotify events carry.
    std::map<int, Listing> watches_;
    // Native folder path to watch number; every value here is a key of watches_, which is why at()
    // in find finds it.
    std::unordered_map<std::string, int> byFolder_;
};

Listings& listings() {
    // Built on the first lookup and closed at process exit.
    static Listings instance;
    return instance;
}

}  // namespace

std::optional<std::string> findInFolderNoCase(const stdfs::path& folder, const std::string& name) {
    return listings().find(folder, name);
}

uint64_t folderReads() {
    return gReads.load();
}

}  // namespace lanterra::fs
