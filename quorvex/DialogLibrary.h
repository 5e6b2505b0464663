// The binding of libnoticor.so: its exports, resolved by name. The message
// text and show mode entries are newer than the others; a library without
// them loses only those.
#pragma once

#include "quorvex/RuntimeLibrary.h"

namespace lanterra::pjctl {

enum DialogEntry : size_t {
    kOpenIndic,
    kUpdateStatusIndic,
    kUpdateBlockIndic,
    kUpdatePathMsgIndic,
    kCloseIndic,
    kCheckIndic,
    kOpenConnect,
    kCheckConnect,
    kCloseConnect,
    kSetLanguage,
    kErrorMessageBox,
    kGetErrorMessage,
    kSetShowMode,
    kCloseErrorNotice,
    kDialogEntries
};

using DialogLibrary = RuntimeLibrary<kDialogEntries>;

DialogLibrary& dialogLibrary();
bool dialogLibraryCreated();
// Unloads the library and frees the binding (at unload of Quorvex).
void destroyDialogLibrary();

// Dialog library results when it or an entry cannot be found.
constexpr int kDialogLibraryMissing = -21;

// Typed calls; each returns kDialogLibraryMissing when the entry is missing.
namespace dialogs {
int openIndic(const char* path, int totalBlocks, unsigned int startTick);
int updateStatusIndic(int state, int blocks, unsigned int startTick);
int updateBlockIndic(int sent);
int updatePathMsgIndic(const char* text, int mode);
int closeIndic();
int checkIndic(int* out);
int openConnect(const char* host, int port);
int checkConnect();
int closeConnect();
int setLanguage(int offset);
int errorMessageBox(int functionId, int code, int detail, const char* caption, int networkHint);
// The short text of the error box for the code, in the library's language.
int getErrorMessage(int functionId, int code, char* out, int outSize);
// A slide show runs (or no longer does): kept here and handed on again before
// each dialog or box, since the dialog library forgets it when it is
// unloaded. 0, or kDialogLibraryMissing without the entry.
int setShowMode(int running);
// Closes the show's error notice: 1 when one was up.
int closeErrorNotice();
// True when all six indicator entries resolve.
bool indicatorAvailable();
}  // namespace dialogs

}  // namespace lanterra::pjctl
