/*
 * Resolves a ProgID to its CLSID, first from the ClassesRoot hive and then from a built-in table.
 * A table entry counts only when its program can be found. That program comes from the entry's
 * environment variable when the variable is set and non-empty, otherwise from the entry's default
 * program name.
 */
#include <cstdlib>

#include "platform/fs/NoCase.h"
#include "platform/fs/ShellOpen.h"
#include "platform/registry/Registry.h"

namespace lanterra::reg {

namespace {

// Entries are found by ProgID without regard to case. The fourth field names the environment
// variable that overrides the program, and the fifth is the default program name.
constexpr InstalledClass kInstalledClasses[] = {
    {kOfficeProgId, "{2E4A4A27-6F4B-4F53-9E4C-4C414E544552}", "libreoffice", "LANTERRA_SOFFICE",
     "soffice"},
};

bool validProgId(std::string_view progId) {
    // A "\" would reach into another key's subtree instead of naming a ProgID.
    return !progId.empty() && progId.find('\\') == std::string_view::npos;
}

}  // namespace

const InstalledClass* installedClass(std::string_view progId) {
    for (const auto& installed : kInstalledClasses)
        if (fs::equalsNoCase(installed.progId, progId)) return &installed;
    return nullptr;
}

std::string classProgram(const InstalledClass& installed) {
    const std::string variable(installed.programVariable);
    const char* named = std::getenv(variable.c_str());
    // An unset variable, or one set to an empty string, falls back to defaultProgram.
    return (named && *named) ? std::string(named) : std::string(installed.defaultProgram);
}

const InstalledClass* installedClassFound(std::string_view progId) {
    const InstalledClass* installed = installedClass(progId);
    return installed && fs::programFound(classProgram(*installed)) ? installed : nullptr;
}

bool classIdInClassRegistry(std::string_view progId, std::string* clsid) {
    if (!validProgId(progId)) return false;
    Hive hive;
    if (Registry::forRoot(Root::ClassesRoot).read(hive) != Status::Ok) return false;
    // Only a direct child of the hive root is looked up, so the ProgID is matched as a single key
    // name.
    const Key* progKey = hive.root.child(progId);
    const Key* classKey = progKey ? progKey->child("CLSID") : nullptr;
    if (!classKey) return false;
    // A CLSID key without a default value still counts as found, and clsid is then set to an empty
    // string.
    if (clsid) {
        const Value* v = classKey->value("");
        *clsid = v ? v->asString() : std::string();
    }
    return true;
}

bool classIdFromProgId(std::string_view progId, std::string* clsid) {
    // The hive wins over the table. A null clsid only tests whether the class exists.
    if (classIdInClassRegistry(progId, clsid)) return true;
    const InstalledClass* installed = installedClassFound(progId);
    if (!installed) return false;
    if (clsid) *clsid = installed->clsid;
    return true;
}

}  // namespace lanterra::reg
