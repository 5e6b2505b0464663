/*
 * Finding the object for a ProgID takes two lookups. First backendName turns the ProgID into a
 * backend name, from the class registry or from the table of installed programs. Then findBackend
 * turns that name into a Backend, from the map filled by installBackend or from the built-in
 * LibreOffice backend. Names are lowercased when stored and when looked up, so case never matters.
 */
#include "office/OfficeFactory.h"

#include <map>
#include <mutex>

#include "office/LibreOfficeBackend.h"
#include "platform/registry/Registry.h"

namespace lanterra::office {

namespace {

// Guards only the installed() map; libreOfficeBackend() is called after the lock is released.
std::mutex g_mutex;

// A function-local static, so the map exists on first use whatever order static objects are set up
// in.
std::map<std::string, std::shared_ptr<Backend>, std::less<>>& installed() {
    static std::map<std::string, std::shared_ptr<Backend>, std::less<>> backends;
    return backends;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// A ProgID missing from the class registry takes its name from the installed program as it is;
// findBackend lowercases it later. A registered one needs a non-empty REG_SZ Backend value, or it
// counts as NotRegistered.
Result<std::string> backendName(std::string_view progId) {
    if (!reg::classIdInClassRegistry(progId)) {
        const reg::InstalledClass* installed = reg::installedClassFound(progId);
        if (!installed) return Result<std::string>::failure(Status::NotRegistered);
        return Result<std::string>::success(std::string(installed->backend));
    }
    reg::Value value;
    auto hkcr = reg::Registry::forRoot(reg::Root::ClassesRoot);
    if (hkcr.getValue(progId, "Backend", value) != reg::Status::Ok ||
        value.type != reg::ValueType::Sz || value.asString().empty()) {
        return Result<std::string>::failure(Status::NotRegistered);
    }
    return Result<std::string>::success(lower(value.asString()));
}

void installBackend(std::string_view name, std::shared_ptr<Backend> backend) {
    std::lock_guard lock(g_mutex);
    auto key = lower(name);
    if (backend) {
        installed()[key] = std::move(backend);
    } else {
        installed().erase(key);
    }
}

// The installed map is searched first, so a backend installed as "libreoffice" takes the place of
// the built-in one until it is removed.
std::shared_ptr<Backend> findBackend(std::string_view name) {
    auto key = lower(name);
    {
        std::lock_guard lock(g_mutex);
        auto it = installed().find(key);
        if (it != installed().end()) return it->second;
    }
    if (key == kLibreOfficeBackend) return libreOfficeBackend();
    return nullptr;
}

Result<std::shared_ptr<Application>> getApplication(std::string_view progId) {
    using R = Result<std::shared_ptr<Application>>;
    auto name = backendName(progId);
    if (!name.ok()) return R::failure(name.status);
    auto backend = findBackend(name.value);
    if (!backend) return R::failure(Status::NotRegistered);
    return backend->application(progId);
}

bool isMainWindowOpen(std::string_view progId, std::string_view windowClass) {
    auto name = backendName(progId);
    if (!name.ok()) return false;
    auto backend = findBackend(name.value);
    return backend && backend->mainWindowOpen(windowClass);
}

Status registerProgId(std::string_view progId, std::string_view clsid, std::string_view backend) {
    // A backslash would split the key path that key + "\\CLSID" builds, so it is refused, as is an
    // empty ProgID.
    if (progId.empty() || progId.find('\\') != std::string_view::npos) {
        return Status::InvalidArgument;
    }
    auto hkcr = reg::Registry::forRoot(reg::Root::ClassesRoot);
    std::string key(progId);
    if (hkcr.setString(key + "\\CLSID", "", clsid) != reg::Status::Ok ||
        hkcr.setString(key, "Backend", backend) != reg::Status::Ok) {
        return Status::Failed;
    }
    return Status::Ok;
}

}  // namespace lanterra::office
