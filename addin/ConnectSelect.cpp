/*
 * Runs Seekwire's connection-selection window and carries its reports to the user-interface
 * thread. StartConnectSelect ends any earlier window, clears pending reports, loads the timer
 * dialog, builds the adapter list, then creates the window, passes it the last projector and
 * starts it. SearchCallback, on any thread, copies each report into the mutex-guarded inbox and
 * arms the callback timer. onCallBackTimer drains the inbox in order into HandleSearchResult. On a
 * choice, HandleSearchResult saves the projector as a LAN device setting and, depending on the
 * mode, arms the slide-transfer timer or runs the waiting show. connectSelect(), transfer() and
 * settings() hold the state these steps share.
 */
#include "addin/ConnectSelect.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "addin/CommandBarSetup.h"
#include "addin/PathsAndSettings.h"
#include "addin/Resource.h"
#include "addin/SharedRoutines.h"
#include "addin/SlideExec.h"
#include "addin/SlideShowTransfer.h"
#include "addin/frmPjSearchCallDlg.h"
#include "addin/host/HostAdapters.h"
#include "platform/ui/Ui.h"

namespace lanterra::vistrel {

namespace ui = lanterra::ui;

namespace {

// A port from the result is used only within 1..65535.
constexpr int32_t kHighestPort = 65535;

struct Report {
    int32_t code = 0;
    int32_t value = 0;
    std::vector<uint8_t> data;
};

// Reports wait here between Seekwire's thread and the user-interface thread.
// Each keeps its own copy of the result: the block Seekwire points at is
// its own and may change or go as soon as the callback returns, and a choice
// must not be lost to a report that follows it.
struct Inbox {
    std::mutex mutex;
    std::deque<Report> reports;
};

Inbox& inbox() {
    static Inbox box;
    return box;
}

void plainBox(const char* text) {
    ui::MessageBox box;
    box.caption = "Vistrel";
    box.text = text;
    box.buttons = ui::Buttons::Ok;
    ui::ui().messageBox(box);
}

// memcpy reads the four bytes at any alignment, in host byte order.
int32_t readInt(const uint8_t* p) {
    int32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Reads NUL-terminated text bounded both by SW_ADDRESS_BYTES and by the block's end: with size 200
// and offset 188 at most 12 bytes are read, and an offset at or past size gives "".
std::string readText(const uint8_t* result, size_t size, size_t offset) {
    if (offset >= size) return {};
    const size_t limit = std::min(size_t{SW_ADDRESS_BYTES}, size - offset);
    const uint8_t* p = result + offset;
    size_t n = 0;
    while (n < limit && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

void onCallBackTimer() {
    // The lock is held only while one report is taken, so HandleSearchResult runs unlocked;
    // reports the callback adds meanwhile are drained by this same loop.
    for (;;) {
        Report report;
        {
            std::lock_guard lock(inbox().mutex);
            if (inbox().reports.empty()) break;
            report = std::move(inbox().reports.front());
            inbox().reports.pop_front();
        }
        HandleSearchResult(report.code, report.value, report.data);
    }
    // The timer keeps running while a window is open and stops once its handle is gone.
    if (connectSelect().handle == 0) searchCallDlg().StopCallBackTimer();
}

void onSlideTransferTimer() {
    TransferState& t = transfer();
    // While a transfer is busy the timer returns at once and the window stays pending for a later
    // tick.
    if (t.busy != 0) return;
    auto window = std::move(t.pendingWindow);
    // Cleared explicitly so the slot is empty whatever the moved-from state holds.
    t.pendingWindow.reset();
    SendLatestSlide(window);
}

void saveChoice(const ChosenProjector& chosen) {
    const std::string& address = chosen.address;
    DeviceSetting& device = settings().device;
    device.SelectDevice = NETSETRA_LAN;
    // A projector typed as host:port is reached on that port, not the one
    // set before; an entry without a port of its own keeps the setting's.
    if (chosen.port > 0 && chosen.port <= kHighestPort) device.LanPortNo = uint32_t(chosen.port);
    // A typed host name longer than the address field would be cut into a
    // different name: it goes where host names go.
    if (address.size() < sizeof device.LanAddress) {
        device.LanType = 0;
        TextToBytes(std::span<char>(device.LanAddress), address);
    } else {
        device.LanType = 1;
        TextToBytes(std::span<char>(device.HostName), address);
    }
    // The choice is written out at once, not only kept in memory.
    SaveSettings();
}

AdapterSource& adapterSourceSlot() {
    static AdapterSource source = nullptr;
    return source;
}

AdapterSource adapterSource() {
    // A null slot means the host's own addresses are used.
    return adapterSourceSlot() ? adapterSourceSlot() : &HostNetworkAddresses;
}

}  // namespace

void SetAdapterSourceForTest(AdapterSource source) {
    adapterSourceSlot() = source;
}

// An empty input gives an empty vector. Each Next points into this vector's own buffer; a move
// keeps those pointers valid, but a copy would still point at the original.
std::vector<SeekwireAdapterInfo> BuildAdapterList(const std::vector<NetworkAddress>& addresses) {
    // One adapter per address keeps every entry whole in one block, with
    // nothing pointing outside it.
    std::vector<SeekwireAdapterInfo> list(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        SeekwireAdapterInfo& a = list[i];
        std::memset(&a, 0, sizeof a);
        a.Next = i + 1 < addresses.size() ? &list[i + 1] : nullptr;
        // Indices start at 1: three addresses give Index 1, 2 and 3, and the third has a null
        // Next.
        a.ComboIndex = a.Index = static_cast<uint32_t>(i + 1);
        TextToBytes(std::span<char>(a.AdapterName), addresses[i].adapter);
        TextToBytes(std::span<char>(a.Description), addresses[i].adapter);
        TextToBytes(std::span<char>(a.IpAddressList.IpAddress), addresses[i].address);
        TextToBytes(std::span<char>(a.IpAddressList.IpMask), addresses[i].mask);
        // Each adapter's current address is its own IpAddressList.
        a.CurrentIpAddress = &a.IpAddressList;
    }
    return list;
}

ConnectSelectState& connectSelect() {
    static ConnectSelectState state;
    return state;
}

bool ConnectionSelected() {
    return connectSelect().connectionSelected == 1;
}
void ClearConnectionSelected() {
    connectSelect().connectionSelected = 0;
}

// The handle is cleared even when the library cannot be loaded to destroy it.
void DestroyConnectSelect() {
    ConnectSelectState& s = connectSelect();
    if (s.handle == 0) return;
    if (const SeekwireApi* sw = Seekwire()) sw->ConnectSelectDestroy(s.handle);
    s.handle = 0;
}

void EndConnectSelect() {
    // The handle goes first, then the dialog that owns the timers, then unhandled reports, so no
    // queued choice is acted on afterwards.
    DestroyConnectSelect();
    searchCallDlg().Unload();
    std::lock_guard lock(inbox().mutex);
    inbox().reports.clear();
    connectSelect().mode = kSelectNone;
}

void StartConnectSelect(int16_t mode) {
    // Reports queued for the earlier window are dropped just below, so they cannot act on the new
    // one.
    DestroyConnectSelect();
    // A show waiting for an earlier window gives way to the new one's purpose.
    if (mode != kSelectBeforeShow) transfer().showAfterChoice.reset();
    {
        std::lock_guard lock(inbox().mutex);
        inbox().reports.clear();
    }
    ConnectSelectState& s = connectSelect();
    const SeekwireApi* sw = Seekwire();
    if (!sw) {
        // Without the library no window opens; the mode is marked ended and the user gets the
        // missing-program message.
        s.mode = kSelectEnded;
        ShowAddinMessage(kMsgAppMissing, ui::Icon::Stop);
        return;
    }
    // The timer dialog exists before the window starts, so the first callback can arm its timer.
    searchCallDlg().Load(onCallBackTimer, onSlideTransferTimer);

    // Seekwire reads the list while it creates; none (0) lets it find the
    // adapters itself.
    const auto adapters = BuildAdapterList(adapterSource()());
    s.handle = sw->ConnectSelectCreate(kSelectKind, 0, kSelectFlags,
                                       adapters.empty() ? nullptr : adapters.data());
    if (s.handle == 0) plainBox("ConnectSelectCreate() Failed.!!");

    if (s.handle != 0) {
        LastProjectorInfo last{};
        // The saved LAN address is handed back as the last projector, copied byte for byte at the
        // field's size.
        last.bSelected = s.connectionSelected == 1 ? 1 : 0;
        std::memcpy(last.ucLanAddress, settings().device.LanAddress, sizeof last.ucLanAddress);
        sw->ConnectSelectSetLastPJ(s.handle, &last);
    }

    if (s.handle == 0) {
        plainBox("Handle Error!!");
    } else {
        if (sw->ConnectSelectStart(s.handle, &SearchCallback) == 0)
            plainBox("ConnectSelectStart() is FALSE.");
    }
    // The mode is recorded even when create failed; the callback timer is then stopped, as no
    // reports can come.
    s.mode = mode;
    if (s.handle == 0) searchCallDlg().StopCallBackTimer();
}

void SelectForSlideShow() {
    ConnectSelectState& s = connectSelect();
    if (s.handle == 0) {
        StartConnectSelect(kSelectFromSlideShow);
        return;
    }
    // A window opened from the menu now also has a slide waiting for it.
    if (s.mode == kSelectFromMenu) s.mode = kSelectFromSlideShow;
}

void SearchCallback(int32_t code, int32_t value, void* data) {
    // When data is null the report keeps an empty vector; otherwise exactly SW_RESULT_COPY_SIZE
    // bytes are copied before the callback returns.
    Report report{code, value, {}};
    if (data != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        report.data.assign(bytes, bytes + SW_RESULT_COPY_SIZE);
    }
    {
        std::lock_guard lock(inbox().mutex);
        inbox().reports.push_back(std::move(report));
    }
    // The timer is armed after the lock is released, so the user-interface thread takes the report
    // on its next tick.
    searchCallDlg().EnableCallBackTimer();
}

ChosenProjector SelectedProjector(const uint8_t* result, size_t size) {
    if (result == nullptr) return {};
    auto entryAt = [&](int32_t i) {
        const size_t entry = SW_RESULT_ENTRIES_OFFSET + static_cast<size_t>(i) * SW_ENTRY_SIZE;
        ChosenProjector chosen{readText(result, size, entry + SW_ENTRY_ADDRESS_OFFSET), 0};
        if (entry + SW_ENTRY_PORT_OFFSET + sizeof(int32_t) <= size)
            chosen.port = readInt(result + entry + SW_ENTRY_PORT_OFFSET);
        return chosen;
    };
    // A block too short to hold the count gives entry 0.
    if (size < SW_RESULT_COUNT_OFFSET + 4) return entryAt(0);
    // The count is clamped to 0..SW_MAX_PROJECTORS: a count of 3 in which only entry 2's flag is
    // nonzero gives entry 2, and a negative count gives entry 0.
    int32_t count = std::clamp(readInt(result + SW_RESULT_COUNT_OFFSET), 0, SW_MAX_PROJECTORS);
    for (int32_t i = 0; i < count; ++i) {
        const size_t flag = SW_RESULT_ENTRIES_OFFSET + static_cast<size_t>(i) * SW_ENTRY_SIZE +
                            SW_ENTRY_SELECTABLE_OFFSET;
        // The scan stops at the first flag that would run past size.
        if (flag + 4 > size) break;
        if (readInt(result + flag) != 0) return entryAt(i);
    }
    return entryAt(0);
}

void HandleSearchResult(int32_t code, int32_t value, const std::vector<uint8_t>& data) {
    // Reports with a nonzero value, or with a code outside kSearchChosen..kSearchOtherLast, are
    // dropped.
    if (value != 0 || code < kSearchChosen || code > kSearchOtherLast) return;
    ConnectSelectState& s = connectSelect();
    const SeekwireApi* sw = Seekwire();
    switch (code) {
        case kSearchChosen: {
            s.connectionSelected = 1;
            // The mirror is zeroed before the copy, so a short or empty report leaves zeros where
            // SelectedProjector reads.
            std::fill(s.result.begin(), s.result.end(), uint8_t{0});
            std::copy_n(data.begin(), std::min(data.size(), s.result.size()), s.result.begin());
            saveChoice(SelectedProjector(s.result.data(), s.result.size()));
            // The window is destroyed only after the choice has been saved.
            DestroyConnectSelect();
            // A slide waits only when the window was opened for the show and no transfer is busy.
            if (s.mode == kSelectFromSlideShow && transfer().busy == 0)
                searchCallDlg().EnableSlideTransferTimer();
            // The mode is read before it becomes kSelectChosen, so the waiting show runs with true
            // only if one was waiting.
            const bool showWaits = s.mode == kSelectBeforeShow;
            s.mode = kSelectChosen;
            if (showWaits) RunShowAfterChoice(true);
            break;
        }
        case kSearchHelp:
            // Help keeps the window open and brings it to the front before the help file opens.
            if (sw && s.handle != 0) sw->ConnectSelectRestart(s.handle, SW_RESTART_FRONT);
            OpenHelpFile();
            break;
        case kSearchCancelled:
        // Cancel and close end the window the same way; a show waiting for it runs with false.
        case kSearchClosed: {
            DestroyConnectSelect();
            const bool showWaits = s.mode == kSelectBeforeShow;
            s.mode = kSelectEnded;
            if (showWaits) RunShowAfterChoice(false);
            break;
        }
        default:
            // Codes 2004..2009 let the search continue in the open window.
            if (sw && s.handle != 0) sw->ConnectSelectRestart(s.handle, SW_RESTART_CONTINUE);
            break;
    }
}

}  // namespace lanterra::vistrel
