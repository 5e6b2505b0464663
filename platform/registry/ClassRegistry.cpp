#include "platform/registry/Registry.h"

namespace lanterra::reg {

bool classIdFromProgId(std::string_view progId, std::string* clsid) {
    // A "\" would reach into another key's subtree instead of naming a ProgID.
    if (progId.empty() || progId.find('\\') != std::string_view::npos) return false;
    Hive hive;
    if (Registry::forRoot(Root::ClassesRoot).read(hive) != Status::Ok) return false;
    const Key* progKey = hive.root.child(progId);
    const Key* classKey = progKey ? progKey->child("CLSID") : nullptr;
    if (!classKey) return false;
    if (clsid) {
        const Value* v = classKey->value("");
        *clsid = v ? v->asString() : std::string();
    }
    return true;
}

}  // namespace lanterra::reg
