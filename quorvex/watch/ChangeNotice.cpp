/*
 * Watches a folder, and with subtree every folder below it, through one inotify descriptor paired
 * with an eventfd that stop() signals to wake a blocked wait(). create opens both descriptors and
 * adds the watches through addTree. wait polls both, drains all queued events through drain and
 * reports Change, Stop or Failed. folders_ maps each watch descriptor to its folder, so a new
 * subfolder named in an event can be watched by its full path and a removed watch forgotten.
 * stopped_ and failed_ stay set once set, so each later wait returns at once.
 */
#include "quorvex/watch/ChangeNotice.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/fs/WakeEvent.h"

namespace lanterra::pjctl::watch {

namespace stdfs = std::filesystem;

namespace {

// What the system's notification filter 27 asks for: file names (1), folder
// names (2), sizes (8) and last writes (16). Attribute changes are not in it.
constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY;
// Asked for only on the root folder, so deleting the root ends the watch, while a deleted
// subfolder only loses its own watch.
constexpr uint32_t kSelf = IN_DELETE_SELF;

}  // namespace

std::unique_ptr<ChangeNotice> ChangeNotice::create(const stdfs::path& folder, bool subtree) {
    const int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0) return nullptr;
    const int stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopFd < 0) {
        close(inotifyFd);
        return nullptr;
    }
    std::unique_ptr<ChangeNotice> notice(new ChangeNotice(inotifyFd, stopFd, subtree));
    // If the root cannot be watched, the destructor of notice closes both descriptors.
    if (!notice->addTree(folder, true)) return nullptr;
    return notice;
}

ChangeNotice::ChangeNotice(int inotifyFd, int stopFd, bool subtree)
    : inotifyFd_(inotifyFd), stopFd_(stopFd), subtree_(subtree) {}

ChangeNotice::~ChangeNotice() {
    close(inotifyFd_);
    close(stopFd_);
}

// The kernel watches one folder per watch; a subtree is every folder in it,
// and folders that appear later are added as they are seen.
bool ChangeNotice::addTree(const stdfs::path& folder, bool required) {
    // IN_ONLYDIR makes a path that is not a folder fail, so create returns nullptr for a plain
    // file.
    const uint32_t mask = kChanges | IN_ONLYDIR | (required ? kSelf : 0);
    const int wd = inotify_add_watch(inotifyFd_, folder.c_str(), mask);
    // A subfolder that cannot be watched returns true and is skipped; only the root's failure
    // counts.
    if (wd < 0) return !required;
    if (required) rootWatch_ = wd;
    folders_[wd] = folder;
    if (!subtree_) return true;
    std::error_code ec;
    // The error_code overloads end the listing quietly on an error, and symlinked folders are
    // skipped, so a link that points back up the tree cannot make the walk endless.
    for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) addTree(it->path(), false);
    }
    return true;
}

bool ChangeNotice::drain(bool& changed) {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(inotifyFd_, buffer, sizeof buffer);
        // Reads do not block, so EAGAIN means the queue is empty and the drain succeeded; EINTR is
        // also treated as success, and any other error fails the watch.
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        if (n == 0) return false;
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            // memcpy copies the event header out of the buffer; the name follows the header, and
            // len counts its padding, so the next event begins sizeof(inotify_event) + len bytes
            // further on.
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);

            // An overflowed queue means events were lost, so it is reported as a change.
            if (event.mask & IN_Q_OVERFLOW) changed = true;
            // The root being deleted, unwatched or unmounted ends the watch: the change is
            // reported and drain returns false, so wait reports Failed.
            if (event.wd == rootWatch_ && (event.mask & (kSelf | IN_IGNORED | IN_UNMOUNT))) {
                changed = true;
                return false;
            }
            if (event.mask & IN_IGNORED) {
                folders_.erase(event.wd);
                continue;
            }
            if (event.mask & kChanges) changed = true;
            // The kernel does not extend watches to new folders, so a folder created or moved in
            // gets its own watch, and watches for the folders inside it, joined to the parent path
            // recorded for the event's watch.
            if (subtree_ && (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO)) &&
                event.len > 0) {
                if (auto parent = folders_.find(event.wd); parent != folders_.end()) {
                    addTree(parent->second / name, false);
                }
            }
        }
    }
}

ChangeNotice::Wake ChangeNotice::wait() {
    if (stopped_) return Wake::Stop;
    if (failed_) return Wake::Failed;
    for (;;) {
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return Wake::Failed;
        }
        // The stop descriptor is checked first, so a stop wins when both descriptors are ready.
        if (fds[0].revents) {
            uint64_t value;
            // Reading resets the eventfd counter; the count itself is not used.
            [[maybe_unused]] ssize_t n = read(stopFd_, &value, sizeof value);
            // Changes made before the stop still count, whether or not this
            // thread woke for them before the stop came.
            bool changed = false;
            failed_ = !drain(changed);
            if (!changed) return Wake::Stop;
            // Pending changes are returned first: a file written just before stop() gives Change,
            // and stopped_ makes the next wait return Stop.
            stopped_ = true;
            return Wake::Change;
        }
        if (fds[1].revents) {
            bool changed = false;
            // A failed drain that also saw changes returns Change first; failed_ then makes the
            // next wait return Failed.
            failed_ = !drain(changed);
            // The last changes still count before the watch ends.
            if (changed) return Wake::Change;
            // With neither a change nor a failure, such as when only a subfolder's watch was
            // removed, the loop polls again.
            if (failed_) return Wake::Failed;
        }
    }
}

// Touches only stopFd_, which is why it can be called from any thread while wait() blocks.
void ChangeNotice::stop() {
    fs::signalWakeEvent(stopFd_);
}

}  // namespace lanterra::pjctl::watch
