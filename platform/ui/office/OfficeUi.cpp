// The UI inside the office's process: message boxes of the office's own
// toolkit, waits that let the office's loop run, and timers run from that
// loop. Records and scripted answers are the headless UI's, so a run in the
// office is checked the same way as any other.
#include <com/sun/star/awt/MessageBoxButtons.hpp>
#include <com/sun/star/awt/MessageBoxResults.hpp>
#include <com/sun/star/awt/MessageBoxType.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XMessageBoxFactory.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/ui/ForwardingUi.h"
#include "platform/ui/QtEntry.h"
#include "platform/ui/UiCommon.h"
#include "platform/ui/office/Form.h"
#include "platform/ui/office/MainThread.h"
#include "platform/ui/office/OfficeContext.h"
#include "platform/ui/office/UnoText.h"

namespace lanterra::ui::office {

namespace uno = css::uno;
namespace awt = css::awt;

namespace {

awt::MessageBoxType boxType(Icon icon) {
    switch (icon) {
        case Icon::Stop:
            return awt::MessageBoxType_ERRORBOX;
        case Icon::Question:
            return awt::MessageBoxType_QUERYBOX;
        case Icon::Exclamation:
            return awt::MessageBoxType_WARNINGBOX;
        case Icon::Information:
            return awt::MessageBoxType_INFOBOX;
        case Icon::None:
            break;
    }
    return awt::MessageBoxType_MESSAGEBOX;
}

sal_Int32 buttonSet(Buttons set) {
    switch (set) {
        case Buttons::Ok:
            return awt::MessageBoxButtons::BUTTONS_OK;
        case Buttons::OkCancel:
            return awt::MessageBoxButtons::BUTTONS_OK_CANCEL;
        case Buttons::AbortRetryIgnore:
            return awt::MessageBoxButtons::BUTTONS_ABORT_IGNORE_RETRY;
        case Buttons::YesNoCancel:
            return awt::MessageBoxButtons::BUTTONS_YES_NO_CANCEL;
        case Buttons::YesNo:
            return awt::MessageBoxButtons::BUTTONS_YES_NO;
        case Buttons::RetryCancel:
            return awt::MessageBoxButtons::BUTTONS_RETRY_CANCEL;
    }
    return awt::MessageBoxButtons::BUTTONS_OK;
}

struct DefaultFlag {
    int answer;
    sal_Int32 flag;
};
constexpr DefaultFlag kDefaultFlags[] = {
    {IdOk, awt::MessageBoxButtons::DEFAULT_BUTTON_OK},
    {IdCancel, awt::MessageBoxButtons::DEFAULT_BUTTON_CANCEL},
    {IdAbort, awt::MessageBoxButtons::DEFAULT_BUTTON_CANCEL},
    {IdRetry, awt::MessageBoxButtons::DEFAULT_BUTTON_RETRY},
    {IdIgnore, awt::MessageBoxButtons::DEFAULT_BUTTON_IGNORE},
    {IdYes, awt::MessageBoxButtons::DEFAULT_BUTTON_YES},
    {IdNo, awt::MessageBoxButtons::DEFAULT_BUTTON_NO},
};

sal_Int32 defaultFlag(int answer) {
    for (const auto& entry : kDefaultFlags)
        if (entry.answer == answer) return entry.flag;
    return 0;
}

// The toolkit's result as the answer of the box's set: its Cancel result is
// the Abort of Abort / Retry / Ignore.
int answerOf(sal_Int16 result, Buttons set) {
    switch (result) {
        case awt::MessageBoxResults::OK:
            return IdOk;
        case awt::MessageBoxResults::CANCEL:
            return set == Buttons::AbortRetryIgnore ? IdAbort : IdCancel;
        case awt::MessageBoxResults::YES:
            return IdYes;
        case awt::MessageBoxResults::NO:
            return IdNo;
        case awt::MessageBoxResults::RETRY:
            return IdRetry;
        case awt::MessageBoxResults::IGNORE:
            return IdIgnore;
        default:
            return 0;
    }
}

// A notice's window comes this long after it was asked for. It is asked for
// from a slide step, right as the show changes slides, and the show drops the
// keys that reach it while it settles after a change (about 20 ms, and longer
// while its loop is held): making the window there held the loop for several
// milliseconds, and the presenter's next press fell into that moment. A
// fault over sooner never shows its window.
constexpr int kNoticeDelayMs = 100;

// A notice's window: the box's text and an OK button, in font units.
constexpr int kNoticeWidth = 240;
constexpr int kNoticeMargin = 8;
constexpr int kNoticeLineHeight = 10;
constexpr int kNoticeCharsPerLine = 56;
constexpr int kNoticeButtonWidth = 50;
constexpr int kNoticeButtonHeight = 14;

int noticeLines(const std::string& text) {
    int lines = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const size_t length = (end == std::string::npos ? text.size() : end) - start;
        lines += 1 + static_cast<int>(length) / kNoticeCharsPerLine;
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

class OfficeUi final : public ForwardingUi {
  public:
    explicit OfficeUi(uno::Reference<uno::XComponentContext> context)
        : ForwardingUi(makeHeadlessUi()), context_(std::move(context)) {
        std::lock_guard lock(instancesMutex());
        instances().insert(this);
    }
    ~OfficeUi() override {
        std::lock_guard lock(instancesMutex());
        instances().erase(this);
    }

    // Every instance's due timers, from the office's loop (the extension's
    // tick): a thread of our own posting into that loop upsets the GTK 3
    // plugin.
    static void runDueTimers() {
        std::vector<OfficeUi*> all;
        {
            std::lock_guard lock(instancesMutex());
            all.assign(instances().begin(), instances().end());
        }
        for (OfficeUi* each : all) each->inner().pumpMessages();
    }

    bool headless() const override { return false; }

    int messageBox(const MessageBox& box) override {
        const int fallback = answerFromCaption(defaultCaption(box));
        int answer = 0;
        try {
            uno::Reference<awt::XMessageBoxFactory> factory(awt::Toolkit::create(context_),
                                                            uno::UNO_QUERY_THROW);
            auto dialog =
                factory->createMessageBox(activeWindowPeer(), boxType(box.icon),
                                          buttonSet(box.buttons) | defaultFlag(fallback),
                                          toUno(box.caption), toUno(terminalText(box.text)));
            if (dialog.is()) answer = answerOf(dialog->execute(), box.buttons);
        } catch (const uno::Exception&) {
        }
        // Closed without a button, or not shown at all: the default button.
        const bool defaulted = answer == 0;
        if (defaulted) answer = fallback;
        record(messageBoxEvent(box, captionFromAnswer(answer), defaulted));
        return answer;
    }

    // A window of our own rather than the toolkit's message box: that one is
    // modal and takes the keyboard from the show.
    NoticeId showNotice(const MessageBox& box) override {
        const NoticeId id = ForwardingUi::showNotice(box);
        waiting_[id] = inner().startTimer(kNoticeDelayMs, false, [this, id, box] {
            waiting_.erase(id);
            openNotice(id, box);
        });
        return id;
    }

    void closeNotice(NoticeId id) override {
        if (auto found = waiting_.find(id); found != waiting_.end()) {
            inner().stopTimer(found->second);
            waiting_.erase(found);
        } else if (auto shown = notices_.find(id); shown != notices_.end()) {
            // From inside its own OK click too: the form lets its window go
            // once the office's loop is back.
            notices_.erase(shown);
        } else {
            return;
        }
        ForwardingUi::closeNotice(id);
    }

    void setWaitCursor(bool) override {}

    void pumpMessages() override {
        pumpImpressEvents(context_);
        inner().pumpMessages();
    }

  private:
    void openNotice(NoticeId id, const MessageBox& box) {
        try {
            const std::string text = terminalText(box.text);
            const int textHeight = noticeLines(text) * kNoticeLineHeight;
            const int height = textHeight + 3 * kNoticeMargin + kNoticeButtonHeight;
            auto form = std::make_shared<Form>(box.caption, kNoticeWidth, height);
            form->addLabel(
                "text",
                Place{kNoticeMargin, kNoticeMargin, kNoticeWidth - 2 * kNoticeMargin, textHeight},
                text, true);
            auto close = [this, id] { closeNotice(id); };
            form->addButton("ok",
                            Place{kNoticeWidth - kNoticeMargin - kNoticeButtonWidth,
                                  height - kNoticeMargin - kNoticeButtonHeight, kNoticeButtonWidth,
                                  kNoticeButtonHeight},
                            "OK", close, true);
            form->onClose(close);
            form->showKeepingFocus();
            notices_[id] = std::move(form);
        } catch (...) {
        }
    }

    // Never destroyed: the add-in's library may end its user interface from
    // its own exit handlers, after this library's statics would be gone.
    static std::mutex& instancesMutex() {
        static auto* mutex = new std::mutex;
        return *mutex;
    }
    static std::set<OfficeUi*>& instances() {
        static auto* all = new std::set<OfficeUi*>;
        return *all;
    }

    uno::Reference<uno::XComponentContext> context_;
    std::map<NoticeId, std::shared_ptr<Form>> notices_;
    std::map<NoticeId, TimerId> waiting_;  // asked for, its window not made yet
};

}  // namespace

}  // namespace lanterra::ui::office

LANTERRA_QT_ENTRY void lanterra_awt_tick() {
    lanterra::ui::office::OfficeUi::runDueTimers();
}

LANTERRA_QT_ENTRY lanterra::ui::Ui* lanterra_make_windowed_ui() {
    auto context = lanterra::ui::office::officeContext();
    if (!context.is()) return nullptr;
    return new lanterra::ui::office::OfficeUi(context);
}
