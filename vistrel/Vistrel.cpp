// libvistrel.so's exports: the add-in's registration and its object.
#include "vistrel/include/vistrel.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/registry/Registry.h"
#include "platform/ui/ForwardingUi.h"
#include "platform/ui/QtEntry.h"
#include "vistrel/AddInDesigner1.h"

namespace {

namespace reg = lanterra::reg;

constexpr const char* kAddinKey =
    "Software\\Microsoft\\Office\\PowerPoint\\Addins\\" VISTREL_PROG_ID;
constexpr const char* kFriendlyName = "Lanterra";
constexpr const char* kDescription =
    "PowerPointのスライドショーの実行中に、スライドショーの画像をプロジェクターへ連動して"
    "転送する機能を追加します。";
constexpr uint32_t kLoadAtStartup = 3;

std::atomic<int> g_objects{0};

// The add-in's UI with the host program's pump added to every wait.
class HostPumpUi : public lanterra::ui::ForwardingUi {
  public:
    HostPumpUi(std::shared_ptr<lanterra::ui::Ui> inner, void (*pump)(void*), void* context)
        : ForwardingUi(std::move(inner)), pump_(pump), context_(context) {}
    void pumpMessages() override {
        pump_(context_);
        inner().pumpMessages();
    }

  private:
    void (*pump_)(void*);
    void* context_;
};

// The UI in place before the host's pump was added, put back when it goes.
std::shared_ptr<lanterra::ui::Ui> g_uiBeforePump;

}  // namespace

extern "C" {

VISTREL_API int DllRegisterServer(void) {
    try {
        auto hive = reg::Registry::forRoot(reg::Root::CurrentUser);
        if (hive.setString(kAddinKey, "FriendlyName", kFriendlyName) != reg::Status::Ok ||
            hive.setString(kAddinKey, "Description", kDescription) != reg::Status::Ok ||
            hive.setDword(kAddinKey, "LoadBehavior", kLoadAtStartup) != reg::Status::Ok)
            return VISTREL_CANNOT_REGISTER;
        return VISTREL_OK;
    } catch (...) {
        return VISTREL_CANNOT_REGISTER;
    }
}

VISTREL_API int DllUnregisterServer(void) {
    try {
        auto hive = reg::Registry::forRoot(reg::Root::CurrentUser);
        reg::Status s = hive.deleteKey(kAddinKey);
        return s == reg::Status::Ok || s == reg::Status::NotFound ? VISTREL_OK
                                                                  : VISTREL_CANNOT_REGISTER;
    } catch (...) {
        return VISTREL_CANNOT_REGISTER;
    }
}

VISTREL_API int DllCanUnloadNow(void) {
    return g_objects.load() == 0 ? VISTREL_OK : VISTREL_FALSE;
}

VISTREL_API int DllGetClassObject(const char* progId, void** object) {
    if (object == nullptr) return VISTREL_INVALID_ARGUMENT;
    *object = nullptr;
    if (progId == nullptr || std::strcmp(progId, VISTREL_PROG_ID) != 0)
        return VISTREL_CLASS_NOT_AVAILABLE;
    auto* addIn = new (std::nothrow) lanterra::vistrel::AddInDesigner1();
    if (addIn == nullptr) return VISTREL_CLASS_NOT_AVAILABLE;
    ++g_objects;
    *object = static_cast<lanterra::vistrel::AddIn*>(addIn);
    return VISTREL_OK;
}

VISTREL_API void VistrelSetHostPump(void (*pump)(void*), void* context) {
    namespace ui = lanterra::ui;
    if (g_uiBeforePump) {
        ui::setUi(g_uiBeforePump);
        g_uiBeforePump.reset();
    }
    if (pump == nullptr) return;
    // setUi hands back the UI it replaces; the first call makes it from the
    // environment as ui() would.
    auto current = ui::setUi(nullptr);
    if (!current) current = ui::makeUiFromEnvironment();
    g_uiBeforePump = current;
    ui::setUi(std::make_shared<HostPumpUi>(current, pump, context));
}

VISTREL_API void VistrelPumpMessages(void) {
    // The host's own tick: the add-in's messages only, not the host's pump again.
    // Windows of the office's own toolkit run their timers from the office's
    // loop already, and a pump of theirs would run that loop inside the tick.
    if (lanterra::ui::insideOffice() && !lanterra::ui::ui().headless()) return;
    if (g_uiBeforePump)
        g_uiBeforePump->pumpMessages();
    else
        lanterra::ui::ui().pumpMessages();
}

VISTREL_API void VistrelReleaseObject(void* object) {
    if (object == nullptr) return;
    delete static_cast<lanterra::vistrel::AddIn*>(object);
    --g_objects;
}

}  // extern "C"
