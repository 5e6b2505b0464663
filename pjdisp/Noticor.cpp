// The exported entries of libnoticor.so. The library keeps one indicator and
// one connect dialog; windows are Qt views unless the UI port is headless.
#include "pjdisp/include/noticor.h"

#include "pjdisp/ConnectDialog.h"
#include "pjdisp/DialogHost.h"
#include "pjdisp/ErrorBox.h"
#include "pjdisp/IndicDialog.h"
#include "pjdisp/StringTable.h"
#include "pjdisp/views/DialogViews.h"
#include "platform/Guarded.h"

using namespace lanterra;
using namespace lanterra::pjdisp;

namespace {

// Holds the shared string table and the two dialogs. strings is declared first, so it is built
// before the dialogs that take it and before the view factories read it through the captured this.
// Each factory builds a plain view when the UI port is headless and a Qt window otherwise; only
// the indicator's window also gets the user's default language id.
struct Library {
    Strings strings;
    Indicator indicator{strings, defaultHost(), [this](Indicator& i) {
                            std::unique_ptr<IndicatorView> view;
                            if (ui::ui().headless())
                                view = std::make_unique<PlainIndicatorView>();
                            else
                                view = views::makeIndicatorWindow(i, strings,
                                                                  ui::userDefaultLangId());
                            return view;
                        }};
    ConnectDialog connect{strings, defaultHost(), [this](ConnectDialog& d) {
                              std::unique_ptr<ConnectView> view;
                              if (ui::ui().headless())
                                  view = std::make_unique<PlainConnectView>();
                              else
                                  view = views::makeConnectWindow(d, strings);
                              return view;
                          }};
};

Library& library() {
    // Built on the first call and never deleted, so no destructor of the dialogs or strings runs
    // at exit. Function-local static initialisation builds it once, even when several threads make
    // the first call together.
    static Library* lib = new Library;  // kept until exit: views may outlive static teardown
    return *lib;
}

using lanterra::guarded;

}  // namespace

extern "C" {

int PjDispOpenIndicDialog(const char* path, int totalBlocks, unsigned int startTick) {
    // Open passes -2 to guarded while the other dialog entries pass -1. The test shows that open
    // itself returns -1 when an indicator is already open.
    return guarded(-2, [&] { return library().indicator.open(path, totalBlocks, startTick); });
}

int PjDispUpdateStatusIndicDialog(int state, int blocks, unsigned int startTick) {
    return guarded(-1, [&] { return library().indicator.updateStatus(state, blocks, startTick); });
}

int PjDispUpdateBlockIndicDialog(int sent) {
    return guarded(-1, [&] { return library().indicator.updateBlock(sent); });
}

int PjDispUpdatePathMsgIndicDialog(const char* text, int mode) {
    return guarded(-1, [&] { return library().indicator.updatePathMessage(text, mode); });
}

int PjDispCloseIndicDialog(void) {
    return guarded(-1, [&] { return library().indicator.close(); });
}

int PjDispCheckIndicDialog(int* out) {
    return guarded(0, [&] { return library().indicator.check(out); });
}

int PjDispOpenConnectDialog(const char* host, int port) {
    return guarded(-2, [&] { return library().connect.open(host, port); });
}

int PjDispCheckConnectDialog(void) {
    return guarded(-1, [&] { return library().connect.check(); });
}

int PjDispCloseConnectDialog(void) {
    return guarded(-1, [&] { return library().connect.close(); });
}

// Not wrapped in guarded and always returns 0. The offset changes the one Strings object that the
// indicator, the connect dialog and the error box all read.
int PjDispSetDllLanguage(int offset) {
    library().strings.setOffset(offset);
    return 0;
}

int PJDispErrorMessageBox(int functionId, int code, int detail, const char* caption,
                          int networkHint) {
    return guarded(-1, [&] {
        return showErrorBox(ui::ui(), library().strings, functionId, code, detail, caption,
                            networkHint);
    });
}

unsigned int PjDispTickCount(void) { return tickCount(); }

}  // extern "C"
