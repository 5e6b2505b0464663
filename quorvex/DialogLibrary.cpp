#include "quorvex/DialogLibrary.h"

#include "quorvex/Library.h"

namespace lanterra::pjctl {

namespace {
// Created on first need and destroyed only by the unload hook of Quorvex,
// which closes the dialogs first: static teardown could otherwise unload the
// library before the hook runs.
DialogLibrary* g_library = nullptr;
bool g_showRunning = false;
}  // namespace

DialogLibrary& dialogLibrary() {
    if (g_library == nullptr) {
        g_library = new DialogLibrary(
            "libnoticor.so",
            {"PjDispOpenIndicDialog", "PjDispUpdateStatusIndicDialog",
             "PjDispUpdateBlockIndicDialog", "PjDispUpdatePathMsgIndicDialog",
             "PjDispCloseIndicDialog", "PjDispCheckIndicDialog", "PjDispOpenConnectDialog",
             "PjDispCheckConnectDialog", "PjDispCloseConnectDialog", "PjDispSetDllLanguage",
             "PJDispErrorMessageBox", "PJDispGetErrorMessage", "PjDispSetShowMode",
             "PjDispCloseErrorNotice"});
    }
    return *g_library;
}

bool dialogLibraryCreated() {
    return g_library != nullptr;
}

void destroyDialogLibrary() {
    delete g_library;
    g_library = nullptr;
}

namespace dialogs {

namespace {
template <typename Function, typename... Args>
int call(DialogEntry entry, Args... args) {
    auto* f = dialogLibrary().get<Function>(entry);
    return f ? f(args...) : kDialogLibraryMissing;
}

// Before a dialog or a box: the show mode, in case the library was loaded anew.
void restoreShowMode() {
    if (g_showRunning) call<int(int)>(kSetShowMode, 1);
}
}  // namespace

int setShowMode(int running) {
    g_showRunning = running != 0;
    return call<int(int)>(kSetShowMode, g_showRunning ? 1 : 0);
}
int closeErrorNotice() {
    return call<int()>(kCloseErrorNotice);
}

int openIndic(const char* path, int totalBlocks, unsigned int startTick) {
    restoreShowMode();
    return call<int(const char*, int, unsigned int)>(kOpenIndic, path, totalBlocks, startTick);
}
int updateStatusIndic(int state, int blocks, unsigned int startTick) {
    return call<int(int, int, unsigned int)>(kUpdateStatusIndic, state, blocks, startTick);
}
int updateBlockIndic(int sent) {
    return call<int(int)>(kUpdateBlockIndic, sent);
}
int updatePathMsgIndic(const char* text, int mode) {
    return call<int(const char*, int)>(kUpdatePathMsgIndic, text, mode);
}
int closeIndic() {
    return call<int()>(kCloseIndic);
}
int checkIndic(int* out) {
    return call<int(int*)>(kCheckIndic, out);
}
int openConnect(const char* host, int port) {
    restoreShowMode();
    return call<int(const char*, int)>(kOpenConnect, host, port);
}
int checkConnect() {
    return call<int()>(kCheckConnect);
}
int closeConnect() {
    return call<int()>(kCloseConnect);
}
int setLanguage(int offset) {
    return call<int(int)>(kSetLanguage, offset);
}
int errorMessageBox(int functionId, int code, int detail, const char* caption, int networkHint) {
    restoreShowMode();
    return call<int(int, int, int, const char*, int)>(kErrorMessageBox, functionId, code, detail,
                                                      caption, networkHint);
}

int getErrorMessage(int functionId, int code, char* out, int outSize) {
    // The dialog library starts in Japanese each time it is loaded again
    // (after PJExitProcDll), so the text is asked for in the language set.
    if (dialogLibrary().entry(kGetErrorMessage) == nullptr) return kDialogLibraryMissing;
    setLanguage(library().languageOffset);
    return call<int(int, int, int, char*, int)>(kGetErrorMessage, functionId, code, 0, out,
                                                outSize);
}

bool indicatorAvailable() {
    for (size_t e = kOpenIndic; e <= kCheckIndic; ++e)
        if (dialogLibrary().entry(e) == nullptr) return false;
    return true;
}

}  // namespace dialogs

}  // namespace lanterra::pjctl
