/*
 * Keeps each registry root as a .reg text file in the registry folder and offers key and value
 * operations on it. Every read takes a shared flock on a sibling .lock file when it can open one,
 * then parses the whole file. Every change goes through update, which takes an exclusive lock,
 * loads the hive, lets a callback edit the tree, then writes the new text to a temporary file that
 * is renamed over the old one. Failures return a Status and store a message in lastError_, which
 * each read and update clears first.
 */
#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs/Fd.h"
#include "platform/fs/FileSystem.h"
#include "platform/registry/HiveText.h"

namespace lanterra::reg {

namespace {

std::string systemError(const std::string& what, const std::filesystem::path& path) {
    // Reads errno when called, so it must be built before any other call that may change errno.
    return what + " " + path.string() + ": " + std::strerror(errno);
}

using fs::Fd;
using fs::writeAll;

bool lockFd(int fd, int operation) {
    // Retries when a signal interrupts the wait.
    while (::flock(fd, operation) != 0)
        if (errno != EINTR) return false;
    return true;
}

// mkdir -p, where every folder made here is private to the user.
bool makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // Existing folders are left as they are. The final stat confirms the whole path is a
        // directory, since EEXIST also covers a file standing in the way.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Checks every value and subkey name in the tree, depth first; the root's own name is not checked.
bool hiveNamesValid(const Key& key) {
    for (const Value& v : key.values)
        if (!validValueName(v.name)) return false;
    for (const Key& sub : key.subkeys)
        if (!validKeyName(sub.name) || !hiveNamesValid(sub)) return false;
    return true;
}

}  // namespace

const char* statusText(Status s) {
    switch (s) {
        case Status::Ok:
            return "ok";
        case Status::NotFound:
            return "not found";
        case Status::BadHive:
            return "the hive file cannot be parsed (left as it is)";
        case Status::IoError:
            return "the hive file cannot be read, locked or written";
        case Status::WrongType:
            return "the value has another type";
        case Status::BadName:
            return "a key or value name that cannot be stored";
    }
    return "unknown status";
}

Registry::Registry(std::filesystem::path hiveFile, std::string rootName)
    : file_(std::move(hiveFile)), rootName_(std::move(rootName)) {}

Registry Registry::forRoot(Root root) {
    auto folder = fs::registryFolder();
    switch (root) {
        case Root::LocalMachine:
            return Registry(folder / "HKLM.reg", "HKEY_LOCAL_MACHINE");
        case Root::CurrentUser:
            return Registry(folder / "HKCU.reg", "HKEY_CURRENT_USER");
        case Root::ClassesRoot:
            break;
    }
    // ClassesRoot, and any value outside the listed roots, maps to the HKCR file.
    return Registry(folder / "HKCR.reg", "HKEY_CLASSES_ROOT");
}

// This is a const method, so readers can report errors through lastError_.
Status Registry::fail(Status s, std::string message) const {
    lastError_ = std::move(message);
    return s;
}

namespace {

// Loads the hive file; the caller holds the lock. raw receives the file bytes.
Status loadHive(const std::filesystem::path& file, const std::string& rootName, Hive& out,
                std::string& raw, std::string& error) {
    raw.clear();
    out = Hive{};
    out.root.name = rootName;
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A missing file is an empty hive, not an error.
        if (errno == ENOENT) return Status::Ok;
        error = systemError("cannot open", file);
        return Status::IoError;
    }
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = systemError("cannot read", file);
            return Status::IoError;
        }
        if (n == 0) break;
        raw.append(buf, static_cast<size_t>(n));
    }
    // An empty file is also an empty hive. Any other content must parse with rootName as its only
    // root.
    if (raw.empty()) return Status::Ok;
    std::string parseError;
    auto hive = parseRegText(raw, rootName, &parseError);
    if (!hive) {
        error = file.string() + ": " + parseError;
        // The file is left untouched on a parse failure, and update then stops before writing.
        return Status::BadHive;
    }
    out = std::move(*hive);
    return Status::Ok;
}

}  // namespace

Status Registry::read(Hive& out) const {
    lastError_.clear();
    std::filesystem::path lockPath = file_;
    lockPath += ".lock";
    // Writers replace the file by rename, so a reader that cannot open the lock
    // file (a read-only store) still sees one whole version.
    int lockFdNumber = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // If the lock file cannot be opened at all, the read goes ahead without a lock.
    if (lockFdNumber < 0) lockFdNumber = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    Fd lock(lockFdNumber);
    if (lock.get() >= 0 && !lockFd(lock.get(), LOCK_SH))
        return fail(Status::IoError, systemError("cannot lock", lockPath));
    std::string raw, error;
    Status s = loadHive(file_, rootName_, out, raw, error);
    if (s != Status::Ok) return fail(s, error);
    return Status::Ok;
}

Status Registry::update(const std::function<bool(Hive&)>& change) {
    lastError_.clear();
    std::filesystem::path folder = file_.parent_path();
    if (folder.empty()) folder = ".";
    // The folder must exist for the lock file and for the temporary file placed next to the hive.
    if (!makeFolders(folder)) return fail(Status::IoError, systemError("cannot create", folder));
    std::filesystem::path lockPath = file_;
    lockPath += ".lock";
    Fd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) return fail(Status::IoError, systemError("cannot open", lockPath));
    if (!lockFd(lock.get(), LOCK_EX))
        return fail(Status::IoError, systemError("cannot lock", lockPath));

    Hive hive;
    std::string raw, error;
    Status s = loadHive(file_, rootName_, hive, raw, error);
    if (s != Status::Ok) return fail(s, error);
    // A callback returning false means no change: nothing is written and Ok is returned.
    if (!change(hive)) return Status::Ok;
    // The root keeps this registry's own name, whatever the callback did with it.
    hive.root.name = rootName_;
    // A name the text cannot hold would make the next read fail: refuse it here.
    if (!hiveNamesValid(hive.root))
        return fail(Status::BadName, "a key name is empty or holds \\, CR, LF or NUL");
    std::string text = formatRegText(hive);
    // Identical text skips the write, so an unchanged hive leaves the file as it is.
    if (text == raw) return Status::Ok;

    // The temporary file sits in the same folder so that rename replaces the hive in one step.
    std::string tempName = (folder / (file_.filename().string() + ".XXXXXX")).string();
    Fd temp(::mkostemp(tempName.data(), O_CLOEXEC));
    if (temp.get() < 0) return fail(Status::IoError, systemError("cannot create", tempName));
    // The fsync before rename makes the new content durable before it appears under the hive's
    // name.
    if (::fchmod(temp.get(), 0600) != 0 || !writeAll(temp.get(), text) ||
        ::fsync(temp.get()) != 0) {
        std::string message = systemError("cannot write", tempName);
        ::unlink(tempName.c_str());
        return fail(Status::IoError, message);
    }
    if (!temp.close() || ::rename(tempName.c_str(), file_.c_str()) != 0) {
        std::string message = systemError("cannot replace", file_);
        ::unlink(tempName.c_str());
        return fail(Status::IoError, message);
    }
    // Syncing the folder makes the rename itself durable. A failure here is reported even though
    // the new file is already in place.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0)
        return fail(Status::IoError, systemError("cannot sync", folder));
    return Status::Ok;
}

bool Registry::keyExists(std::string_view key, Status* status) const {
    Hive hive;
    Status s = read(hive);
    if (status) *status = s;
    // A failed read counts as absent; the status output tells a missing key apart from an
    // unreadable hive.
    return s == Status::Ok && hive.root.find(key) != nullptr;
}

Status Registry::createKey(std::string_view key) {
    // Checked before any lock is taken. An empty path passes, and create then returns the root, so
    // no key is added.
    if (!validKeyPath(key))
        return fail(Status::BadName, "key name holds CR, LF or NUL: " + std::string(key));
    return update([&](Hive& h) {
        h.root.create(key);
        return true;
    });
}

Status Registry::getValue(std::string_view key, std::string_view name, Value& out) const {
    Hive hive;
    if (Status s = read(hive); s != Status::Ok) return s;
    const Key* k = hive.root.find(key);
    if (!k) return fail(Status::NotFound, "no key " + std::string(key));
    const Value* v = k->value(name);
    if (!v) return fail(Status::NotFound, "no value \"" + std::string(name) + "\" in " + k->name);
    // The value is returned as a copy, found by name without regard to ASCII case.
    out = *v;
    return Status::Ok;
}

Status Registry::setValue(std::string_view key, Value v) {
    if (!validKeyPath(key))
        return fail(Status::BadName, "key name holds CR, LF or NUL: " + std::string(key));
    if (!validValueName(v.name)) return fail(Status::BadName, "value name holds NUL");
    return update([&](Hive& h) {
        // Missing keys on the path are created, and an existing value keeps its place and the
        // first spelling of its name.
        h.root.create(key).set(v);
        return true;
    });
}

Status Registry::setString(std::string_view key, std::string name, std::string_view text) {
    return setValue(key, Value::string(std::move(name), text));
}

Status Registry::setDword(std::string_view key, std::string name, uint32_t v) {
    return setValue(key, Value::dword(std::move(name), v));
}

Status Registry::setBinary(std::string_view key, std::string name, std::vector<uint8_t> bytes) {
    return setValue(key, Value::binary(std::move(name), std::move(bytes)));
}

Status Registry::deleteValue(std::string_view key, std::string_view name) {
    bool found = false;
    Status s = update([&](Hive& h) {
        Key* k = h.root.find(key);
        found = k && k->removeValue(name);
        // Returning found skips the write when there is nothing to remove.
        return found;
    });
    if (s == Status::Ok && !found)
        return fail(Status::NotFound,
                    "no value \"" + std::string(name) + "\" in " + std::string(key));
    return s;
}

Status Registry::deleteKey(std::string_view key) {
    // An empty key, or one made only of backslashes, names the root and is refused before any lock
    // is taken.
    if (key.find_first_not_of('\\') == std::string_view::npos)
        return fail(Status::BadName, "the root key cannot be deleted");
    bool found = false;
    Status s = update([&](Hive& h) {
        found = h.root.remove(key);
        return found;
    });
    if (s == Status::Ok && !found) return fail(Status::NotFound, "no key " + std::string(key));
    return s;
}

Status Registry::subkeys(std::string_view key, std::vector<std::string>& out) const {
    out.clear();
    Hive hive;
    if (Status s = read(hive); s != Status::Ok) return s;
    const Key* k = hive.root.find(key);
    if (!k) return fail(Status::NotFound, "no key " + std::string(key));
    // Names come out in stored order, spelled as they were first created.
    for (const Key& sub : k->subkeys) out.push_back(sub.name);
    return Status::Ok;
}

Status Registry::values(std::string_view key, std::vector<Value>& out) const {
    out.clear();
    Hive hive;
    if (Status s = read(hive); s != Status::Ok) return s;
    const Key* k = hive.root.find(key);
    if (!k) return fail(Status::NotFound, "no key " + std::string(key));
    out = k->values;
    return Status::Ok;
}

}  // namespace lanterra::reg
