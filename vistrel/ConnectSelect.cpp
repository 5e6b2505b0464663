/*
 * Runs the projector search window of the Seekwire library and turns its choice into saved
 * settings. StartConnectSelect creates and starts the window with the host's network addresses and
 * the last projector. SearchCallback queues each report in the inbox under its mutex and enables a
 * timer; on that timer onCallBackTimer drains the queue into HandleSearchResult. That saves a
 * chosen projector, restarts the window for help or other codes, or ends it, and by the mode the
 * window was opened in starts a slide transfer or the show waiting for the choice.
 */
#include "vistrel/ConnectSelect.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/Ui.h"
#include "vistrel/AddInState.h"
#include "vistrel/CommandBarSetup.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/Resource.h"
#include "vistrel/SharedRoutines.h"
#include "vistrel/SlideExec.h"
#include "vistrel/SlideShowTransfer.h"
#include "vistrel/frmPjSearchCallDlg.h"
#include "vistrel/host/HostAdapters.h"

namespace lanterra::vistrel {

namespace ui = lanterra::ui;

namespace {

// Ports at most 0 or above this value are not taken from a choice or shown with the last
// projector.
constexpr int32_t kHighestPort = 65535;

void plainBox(const char* text) {
    ui::MessageBox box;
    box.caption = "Vistrel";
    box.text = text;
    box.buttons = ui::Buttons::Ok;
    ui::ui().messageBox(box);
}

// memcpy reads a 32-bit value at any alignment, in host byte order.
int32_t readInt(const uint8_t* p) {
    int32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Stops at the first NUL, at SW_ADDRESS_BYTES, or at the block's end, whichever comes first; an
// offset past the end gives an empty string.
std::string readText(const uint8_t* result, size_t size, size_t offset) {
    if (offset >= size) return {};
    const size_t limit = std::min(size_t{SW_ADDRESS_BYTES}, size - offset);
    const uint8_t* p = result + offset;
    size_t n = 0;
    while (n < limit && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

void clearInbox(SearchInbox& inbox) {
    std::lock_guard lock(inbox.mutex);
    inbox.reports.clear();
}

// Each report is moved out under the lock and handled after release, so a callback can queue
// meanwhile without waiting.
void onCallBackTimer(AddInState& state) {
    for (;;) {
        SearchReport report;
        {
            std::lock_guard lock(state.inbox.mutex);
            if (state.inbox.reports.empty()) break;
            report = std::move(state.inbox.reports.front());
            state.inbox.reports.pop_front();
        }
        HandleSearchResult(state, report.code, report.value, report.data);
    }
    // The timer keeps polling while a window handle remains.
    if (state.select.handle == 0) state.searchCallDlg.StopCallBackTimer();
}

void onSlideTransferTimer(AddInState& state) {
    TransferState& t = state.transfer;
    // A busy transfer leaves the pending window for a later tick.
    if (t.busy != 0) return;
    auto window = std::move(t.pendingWindow);
    // Cleared before sending, so a later tick does not send to the same window again.
    t.pendingWindow.reset();
    SendLatestSlide(state, window);
}

void saveChoice(Settings& settings, const ChosenProjector& chosen) {
    const std::string& address = chosen.address;
    DeviceSetting& device = settings.device;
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
    SaveSettings(settings);
}

// nullptr selects the host's real addresses; tests set a source of their own.
AdapterSource& adapterSourceSlot() {
    static AdapterSource source = nullptr;
    return source;
}

AdapterSource adapterSource() {
    return adapterSourceSlot() ? adapterSourceSlot() : &HostNetworkAddresses;
}

}  // namespace

void SetAdapterSourceForTest(AdapterSource source) {
    adapterSourceSlot() = source;
}

std::vector<SeekwireAdapterInfo> BuildAdapterList(const std::vector<NetworkAddress>& addresses) {
    // One adapter per address keeps every entry whole in one block, with
    // nothing pointing outside it.
    std::vector<SeekwireAdapterInfo> list(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        SeekwireAdapterInfo& a = list[i];
        std::memset(&a, 0, sizeof a);
        // Entries chain by Next into the vector's own storage, so it must stay alive and in place
        // while Seekwire reads it; Index runs 1 to n.
        a.Next = i + 1 < addresses.size() ? &list[i + 1] : nullptr;
        a.ComboIndex = a.Index = static_cast<uint32_t>(i + 1);
        TextToBytes(std::span<char>(a.AdapterName), addresses[i].adapter);
        TextToBytes(std::span<char>(a.Description), addresses[i].adapter);
        TextToBytes(std::span<char>(a.IpAddressList.IpAddress), addresses[i].address);
        TextToBytes(std::span<char>(a.IpAddressList.IpMask), addresses[i].mask);
        a.CurrentIpAddress = &a.IpAddressList;
    }
    return list;
}

bool ConnectionSelected(const ConnectSelectState& select) {
    return select.connectionSelected == 1;
}
void ClearConnectionSelected(ConnectSelectState& select) {
    select.connectionSelected = 0;
}

void DestroyConnectSelect(ConnectSelectState& s) {
    // A zero handle means no window, so a second call does nothing.
    if (s.handle == 0) return;
    // The handle is zeroed even when the library cannot be bound.
    if (const SeekwireApi* sw = Seekwire()) sw->ConnectSelectDestroy(s.handle);
    s.handle = 0;
}

void EndConnectSelect(AddInState& state) {
    DestroyConnectSelect(state.select);
    state.searchCallDlg.Unload();
    // Reports still queued are dropped, so none from this window reaches HandleSearchResult.
    clearInbox(state.inbox);
    state.select.mode = kSelectNone;
}

void StartConnectSelect(AddInState& state, int16_t mode) {
    ConnectSelectState& s = state.select;
    DestroyConnectSelect(s);
    // A show waiting for an earlier window gives way to the new one's purpose.
    if (mode != kSelectBeforeShow) state.transfer.showAfterChoice.reset();
    clearInbox(state.inbox);
    const SeekwireApi* sw = Seekwire();
    if (!sw) {
        // No callback timer is loaded in this case.
        s.mode = kSelectEnded;
        ShowAddinMessage(kMsgAppMissing, ui::Icon::Stop);
        return;
    }
    state.searchCallDlg.Load([&state] { onCallBackTimer(state); },
                             [&state] { onSlideTransferTimer(state); });

    // Seekwire reads the list while it creates; none (0) lets it find the
    // adapters itself.
    const auto adapters = BuildAdapterList(adapterSource()());
    s.handle = sw->ConnectSelectCreate(kSelectKind, 0, kSelectFlags,
                                       adapters.empty() ? nullptr : adapters.data());
    if (s.handle == 0) plainBox("ConnectSelectCreate() Failed.!!");

    // With a zero handle no last projector is passed and no start is tried; mode is still set and
    // the timer stopped below.
    if (s.handle != 0) {
        LoadActiveDevice(state.settings);
        LastProjectorInfo last{};
        last.bSelected = s.connectionSelected == 1 ? 1 : 0;
        const std::string text = LastProjectorText(state.settings.device);
        // Copied without its terminator, cut to the field; last{} leaves the rest zero.
        std::memcpy(last.ucLanAddress, text.data(),
                    std::min(text.size(), sizeof last.ucLanAddress));
        sw->ConnectSelectSetLastPJ(s.handle, &last);
    }

    if (s.handle == 0) {
        plainBox("Handle Error!!");
    } else {
        if (sw->ConnectSelectStart(s.handle, &SearchCallback) == 0)
            plainBox("ConnectSelectStart() is FALSE.");
    }
    s.mode = mode;
    if (s.handle == 0) state.searchCallDlg.StopCallBackTimer();
}

void SelectForSlideShow(AddInState& state) {
    ConnectSelectState& s = state.select;
    if (s.handle == 0) {
        // An open window is reused and only its mode changes.
        StartConnectSelect(state, kSelectFromSlideShow);
        return;
    }
    // A window opened from the menu now also has a slide waiting for it.
    if (s.mode == kSelectFromMenu) s.mode = kSelectFromSlideShow;
}

void SearchCallback(int32_t code, int32_t value, void* data) {
    // SW_RESULT_COPY_SIZE bytes are copied now, so the report does not refer to data after the
    // call returns.
    SearchReport report{code, value, {}};
    if (data != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        report.data.assign(bytes, bytes + SW_RESULT_COPY_SIZE);
    }
    WithConnectedState([&report](AddInState& state) {
        {
            std::lock_guard lock(state.inbox.mutex);
            state.inbox.reports.push_back(std::move(report));
        }
        state.searchCallDlg.EnableCallBackTimer();
    });
}

std::string LastProjectorText(const DeviceSetting& device) {
    constexpr size_t kRoom = sizeof(LastProjectorInfo::ucLanAddress);
    const std::string address =
        BytesToText(std::span<const char>(device.LanAddress), sizeof device.LanAddress);
    const std::string where =
        device.LanType == 0
            ? address
            : BytesToText(std::span<const char>(device.HostName), sizeof device.HostName);
    // An empty host name falls back to the address text; with LanType 0 this is an empty string.
    if (where.empty()) return address.substr(0, kRoom);
    std::string text = where;
    // A port is appended only when in range and not kDefaultLanPort: host pj with non-default port
    // 5000 gives pj:5000.
    if (device.LanPortNo != kDefaultLanPort && device.LanPortNo > 0 &&
        device.LanPortNo <= uint32_t(kHighestPort))
        text += ":" + std::to_string(device.LanPortNo);
    // Text too long for the field falls back to the bare address, dropping host and port rather
    // than cutting them.
    return text.size() > kRoom ? address.substr(0, kRoom) : text;
}

ChosenProjector SelectedProjector(const uint8_t* result, size_t size) {
    if (result == nullptr) return {};
    auto entryAt = [&](int32_t i) {
        const size_t entry = SW_RESULT_ENTRIES_OFFSET + static_cast<size_t>(i) * SW_ENTRY_SIZE;
        // The port is read only if its four bytes lie in the block; otherwise it stays 0, which
        // saveChoice ignores.
        ChosenProjector chosen{readText(result, size, entry + SW_ENTRY_ADDRESS_OFFSET), 0};
        if (entry + SW_ENTRY_PORT_OFFSET + sizeof(int32_t) <= size)
            chosen.port = readInt(result + entry + SW_ENTRY_PORT_OFFSET);
        return chosen;
    };
    if (size < SW_RESULT_COUNT_OFFSET + 4) return entryAt(0);
    // Clamping keeps the loop within the entry table; the first entry with a nonzero selectable
    // flag wins, else entry 0.
    int32_t count = std::clamp(readInt(result + SW_RESULT_COUNT_OFFSET), 0, SW_MAX_PROJECTORS);
    for (int32_t i = 0; i < count; ++i) {
        const size_t flag = SW_RESULT_ENTRIES_OFFSET + static_cast<size_t>(i) * SW_ENTRY_SIZE +
                            SW_ENTRY_SELECTABLE_OFFSET;
        if (flag + 4 > size) break;
        if (readInt(result + flag) != 0) return entryAt(i);
    }
    return entryAt(0);
}

void HandleSearchResult(AddInState& state, int32_t code, int32_t value,
                        const std::vector<uint8_t>& data) {
    // Reports with a nonzero value or a code outside kSearchChosen to kSearchOtherLast are
    // dropped.
    if (value != 0 || code < kSearchChosen || code > kSearchOtherLast) return;
    ConnectSelectState& s = state.select;
    const SeekwireApi* sw = Seekwire();
    switch (code) {
        case kSearchChosen: {
            s.connectionSelected = 1;
            // Zeroed first so a short report keeps no bytes of an earlier one; data longer than
            // the buffer is cut.
            std::fill(s.result.begin(), s.result.end(), uint8_t{0});
            std::copy_n(data.begin(), std::min(data.size(), s.result.size()), s.result.begin());
            saveChoice(state.settings, SelectedProjector(s.result.data(), s.result.size()));
            DestroyConnectSelect(s);
            if (s.mode == kSelectFromSlideShow && state.transfer.busy == 0)
                state.searchCallDlg.EnableSlideTransferTimer();
            // The waiting show runs only after the window is destroyed and the mode set to
            // kSelectChosen.
            const bool showWaits = s.mode == kSelectBeforeShow;
            s.mode = kSelectChosen;
            if (showWaits) RunShowAfterChoice(state, true);
            break;
        }
        case kSearchHelp:
            // Help keeps the window, brought to the front before the help file opens.
            if (sw && s.handle != 0) sw->ConnectSelectRestart(s.handle, SW_RESTART_FRONT);
            OpenHelpFile(state.paths);
            break;
        case kSearchCancelled:
        case kSearchClosed: {
            DestroyConnectSelect(s);
            const bool showWaits = s.mode == kSelectBeforeShow;
            s.mode = kSelectEnded;
            // A cancelled or closed window still runs a waiting show, passing false.
            if (showWaits) RunShowAfterChoice(state, false);
            break;
        }
        default:
            // Any other code in range restarts the window to continue.
            if (sw && s.handle != 0) sw->ConnectSelectRestart(s.handle, SW_RESTART_CONTINUE);
            break;
    }
}

}  // namespace lanterra::vistrel
