// The exported entries of libnoticor.so. The library keeps one indicator and
// one connect dialog; windows are Qt views, from the Qt module, unless the UI
// port is headless.
#include "noticor/include/noticor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "noticor/ConnectDialog.h"
#include "noticor/DialogHost.h"
#include "noticor/ErrorBox.h"
#include "noticor/IndicDialog.h"
#include "noticor/StringTable.h"
#include "noticor/views/DialogViews.h"
#include "platform/Guarded.h"
#include "platform/ui/QtEntry.h"

using namespace lanterra;
using namespace lanterra::pjdisp;

namespace {

// Without windows, or when the Qt module lacks the view, the dialog runs
// with a plain view that records instead of showing.
template <typename View, typename Plain, typename Entry, typename... Args>
std::unique_ptr<View> makeView(const char* entryName, Args&&... args) {
    std::unique_ptr<View> view;
    if (!ui::ui().headless()) {
        if (auto* make = ui::qtEntry<Entry>(entryName)) view.reset(make(args...));
    }
    if (!view) view = std::make_unique<Plain>();
    return view;
}

struct Library {
    Strings strings;
    Indicator indicator{
        strings, defaultHost(), [this](Indicator& i) {
            return makeView<IndicatorView, PlainIndicatorView, views::IndicatorWindowEntry>(
                views::kIndicatorWindowEntry, i, strings, ui::userDefaultLangId());
        }};
    ConnectDialog connect{
        strings, defaultHost(), [this](ConnectDialog& d) {
            return makeView<ConnectView, PlainConnectView, views::ConnectWindowEntry>(
                views::kConnectWindowEntry, d, strings);
        }};
    bool showRunning = false;
    ErrorNotice notice;
};

// During a show the indicator and the connect dialog come only for a
// transfer that takes long enough to be worth watching.
constexpr uint32_t kShowAppearDelayMs = 500;

Library& library() {
    static Library* lib = new Library;  // kept until exit: views may outlive static teardown
    return *lib;
}

using lanterra::guarded;

// Cuts a UTF-8 text to the room given without splitting a character.
void copyText(const std::string& text, char* out, size_t room) {
    size_t n = std::min(text.size(), room - 1);
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

extern "C" {

int PjDispOpenIndicDialog(const char* path, int totalBlocks, unsigned int startTick) {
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

int PjDispSetDllLanguage(int offset) {
    library().strings.setOffset(offset);
    return 0;
}

int PJDispErrorMessageBox(int functionId, int code, int detail, const char* caption,
                          int networkHint) {
    return guarded(-1, [&] {
        Library& lib = library();
        return showErrorBox(ui::ui(), lib.strings, functionId, code, detail, caption, networkHint,
                            lib.showRunning ? &lib.notice : nullptr);
    });
}

int PJDispGetErrorMessage(int functionId, int code, int detail, char* out, int outSize) {
    return guarded(-1, [&] {
        if (out == nullptr || outSize < 1) return -9;
        auto text = errorBoxText(library().strings, functionId, code, detail, 0);
        copyText(text ? *text : std::string(), out, size_t(outSize));
        return text ? int(text->size()) : -1;
    });
}

int PjDispSetShowMode(int running) {
    return guarded(-1, [&] {
        Library& lib = library();
        lib.showRunning = running != 0;
        const uint32_t delay = lib.showRunning ? kShowAppearDelayMs : 0;
        lib.indicator.setAppearDelay(delay);
        lib.connect.setAppearDelay(delay);
        if (!lib.showRunning) lib.notice.close(ui::ui());
        return 0;
    });
}

int PjDispCloseErrorNotice(void) {
    return guarded(-1, [&] {
        Library& lib = library();
        const bool was = lib.notice.showing();
        lib.notice.close(ui::ui());
        return was ? 1 : 0;
    });
}

unsigned int PjDispTickCount(void) {
    return tickCount();
}

}  // extern "C"
