// The exported entries of libseekwire.so.
#include "seekwire/include/seekwire.h"

#include "platform/ui/QtEntry.h"
#include "platform/ui/Ui.h"
#include "seekwire/Session.h"
#include "seekwire/views/SelectViews.h"

using namespace lanterra;
using namespace lanterra::pjsearch;

namespace {

// Runs f and returns its value, or onFailure if anything is thrown; noexcept keeps any exception
// from crossing the extern "C" entries.
template <typename R, typename F>
R guarded(R onFailure, F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return onFailure;
    }
}

template <typename F>
void guardedVoid(F&& f) noexcept {
    try {
        f();
    } catch (...) {
    }
}

}  // namespace

extern "C" {

uintptr_t ConnectSelectCreate(int32_t kind, int32_t owner, uint32_t flags,
                              const void* adapterList) {
    // Any exception while the session is built makes the caller get 0 instead of a handle.
    return guarded<uintptr_t>(0, [&] {
        auto subnets = subnetsFromList(static_cast<const SeekwireAdapterInfo*>(adapterList));
        // The session enters the handle table before its handle is returned, so every later entry
        // can find it through findSession.
        return registerSession(std::make_shared<Session>(kind, owner, flags, std::move(subnets)));
    });
}

void ConnectSelectSetLastPJ(uintptr_t handle, const void* lastProjector) {
    guardedVoid([&] {
        if (auto session = findSession(handle))
            session->setLastProjector(static_cast<const uint8_t*>(lastProjector));
    });
}

int32_t ConnectSelectStart(uintptr_t handle, SearchCallback callback) {
    return guarded<int32_t>(0, [&] {
        auto session = findSession(handle);
        if (!session) return 0;
        bool headless = ui::ui().headless();
        // Returns an empty view when the Qt entry cannot be found; session->start then returns
        // false and the caller gets 0.
        auto makeWindow = [](Session& s) {
            std::unique_ptr<SelectView> view;
            if (auto* make = ui::qtEntry<views::SelectWindowEntry>(views::kSelectWindowEntry))
                view.reset(make(s));
            return view;
        };
        return session->start(callback, headless, makeWindow) ? 1 : 0;
    });
}

void ConnectSelectRestart(uintptr_t handle, int32_t how) {
    guardedVoid([&] {
        if (auto session = findSession(handle)) session->restart(how);
    });
}

void ConnectSelectDestroy(uintptr_t handle) {
    guardedVoid([&] {
        // Taking the session out of the table first makes later calls with this handle find
        // nothing, while the returned shared_ptr keeps it alive through destroy().
        if (auto session = removeSession(handle)) session->destroy();
    });
}

}  // extern "C"
