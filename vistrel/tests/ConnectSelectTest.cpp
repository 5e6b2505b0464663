// The connection selection over a fake search library: what the add-in hands
// Seekwire, how the callback's reports reach the user-interface thread, and
// what a choice does (the setting saved, the waiting slide sent).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "vistrel/ConnectSelect.h"
#include "vistrel/NetsetraLibrary.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/frmPjSearchCallDlg.h"
#include "vistrel/tests/VistrelFixture.h"

namespace lanterra::vistrel {
namespace {

using testing::VistrelTest;

// A search library that records its calls; tests play the user through
// report(), from a thread of its own as the real one does when headless.
struct FakeSeekwire {
    // The block gives Create a non-null address to hand back as the handle.
    static inline std::array<uint8_t, SW_BLOCK_SIZE> block{};
    static inline std::vector<std::string> calls;
    // This copies what the add-in passes to SetLastPJ. Tests read byte 0 as whether a choice was
    // made, and the projector's text from byte 4.
    static inline std::array<uint8_t, SW_LAST_PROJECTOR_BYTES> last{};
    // Start stores the add-in's callback here, and report() calls it.
    static inline SeekwireCallback callback = nullptr;
    static inline bool failCreate = false;
    static inline int32_t startResult = 1;

    // The five function pointers are, in order, Create, SetLastPJ, Start, Restart and Destroy,
    // each logging under those names.
    static constexpr SeekwireApi kApi{
        [](int32_t kind, int32_t owner, uint32_t flags, const void* adapters) -> uintptr_t {
            std::string list = "0";
            for (auto* a = static_cast<const SeekwireAdapterInfo*>(adapters); a; a = a->Next) {
                list = list == "0" ? "" : list + ";";
                list +=
                    std::string(a->CurrentIpAddress->IpAddress) + "/" + a->CurrentIpAddress->IpMask;
            }
            calls.push_back("Create " + std::to_string(kind) + "," + std::to_string(owner) + "," +
                            std::to_string(flags) + "," + list);
            // With failCreate set, Create returns handle 0, which the add-in reports as a failure.
            return failCreate ? 0 : reinterpret_cast<uintptr_t>(block.data());
        },
        [](uintptr_t, const void* info) {
            calls.push_back("SetLastPJ");
            // A fixed SW_LAST_PROJECTOR_BYTES bytes are copied from what the add-in hands over.
            std::memcpy(last.data(), info, last.size());
        },
        [](uintptr_t, SeekwireCallback cb) {
            calls.push_back("Start");
            callback = cb;
            return startResult;
        },
        [](uintptr_t, int32_t how) { calls.push_back("Restart " + std::to_string(how)); },
        [](uintptr_t) { calls.push_back("Destroy"); },
    };

    // reset() runs in both SetUp and TearDown. The block is never cleared because its contents are
    // never read.
    static void reset() {
        calls.clear();
        last = {};
        callback = nullptr;
        failCreate = false;
        startResult = 1;
    }

    // A search result listing (address, selectable) pairs.
    static std::vector<uint8_t> result(const std::vector<std::pair<std::string, int32_t>>& entries,
                                       int32_t count = -1) {
        // The extra zero byte past SW_RESULT_COPY_SIZE and the zero fill end each address, since
        // only its characters are copied in. A count other than -1 overrides the number of
        // entries, so that bad counts can be tried.
        std::vector<uint8_t> r(SW_RESULT_COPY_SIZE + 1, 0);
        int32_t n = count != -1 ? count : static_cast<int32_t>(entries.size());
        std::memcpy(r.data() + SW_RESULT_COUNT_OFFSET, &n, 4);
        for (size_t i = 0; i < entries.size(); ++i) {
            uint8_t* e = r.data() + SW_RESULT_ENTRIES_OFFSET + i * SW_ENTRY_SIZE;
            std::memcpy(e + SW_ENTRY_ADDRESS_OFFSET, entries[i].first.data(),
                        entries[i].first.size());
            std::memcpy(e + SW_ENTRY_SELECTABLE_OFFSET, &entries[i].second, 4);
        }
        return r;
    }

    // The user's action, reported from another thread.
    static void report(int32_t code, std::vector<uint8_t> data = {}, int32_t value = 0) {
        // A failed assertion here returns only from report(), not from the test.
        ASSERT_NE(callback, nullptr);
        // data is captured by reference, which works because the thread is joined before report()
        // returns. An empty vector is passed as a null pointer.
        std::thread([code, value, &data] {
            callback(code, value, data.empty() ? nullptr : data.data());
        }).join();
    }
};

class ConnectSelectTest : public VistrelTest {
  protected:
    void SetUp() override {
        VistrelTest::SetUp();
        FakeSeekwire::reset();
        SetSeekwireForTest(&FakeSeekwire::kApi);
        // Two fixed adapters take the place of the machine's real ones, so Create's arguments are
        // predictable.
        SetAdapterSourceForTest([] {
            return std::vector<NetworkAddress>{{"lo", "127.0.0.1", "255.0.0.0"},
                                               {"eth0", "192.168.10.5", "255.255.255.0"}};
        });
    }
    void TearDown() override {
        // The base teardown runs first, while the fake is still installed, and only then are the
        // fakes dropped.
        VistrelTest::TearDown();
        SetAdapterSourceForTest(nullptr);
        FakeSeekwire::reset();
    }
    // A report counts as handled once the callback timer has been turned off again.
    bool handled() { return !state().searchCallDlg.callBackTimerEnabled(); }
    std::string lanAddress() { return state().settings.device.LanAddress; }
};

TEST_F(ConnectSelectTest, StartHandsOverTheLastProjectorAndRuns) {
    connect();
    std::snprintf(state().settings.device.LanAddress, sizeof state().settings.device.LanAddress,
                  "192.168.10.20");
    StartConnectSelect(state(), kSelectFromMenu);
    EXPECT_EQ(FakeSeekwire::calls,
              (std::vector<std::string>{
                  "Create 2068,0,268435456,127.0.0.1/255.0.0.0;192.168.10.5/255.255.255.0",
                  "SetLastPJ", "Start"}));
    // The projector's text is handed over before Start, and the first byte stays 0 because nothing
    // was chosen in this run.
    EXPECT_EQ(FakeSeekwire::last[0], 0);  // nothing chosen yet in this run
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(FakeSeekwire::last.data() + 4)),
              "192.168.10.20");
    EXPECT_EQ(state().select.mode, kSelectFromMenu);

    // A second start lets go of the first selection, and tells that one was chosen.
    state().select.connectionSelected = 1;
    FakeSeekwire::calls.clear();
    StartConnectSelect(state(), kSelectFromMenu);
    EXPECT_EQ(FakeSeekwire::calls.front(), "Destroy");
    EXPECT_EQ(FakeSeekwire::last[0], 1);
}

TEST_F(ConnectSelectTest, WithoutAdaptersTheLibraryLooksForThemItself) {
    // With no adapters Create gets "0", which leaves Seekwire to find the adapters itself.
    SetAdapterSourceForTest([] { return std::vector<NetworkAddress>{}; });
    StartConnectSelect(state(), kSelectFromMenu);
    EXPECT_EQ(FakeSeekwire::calls.front(), "Create 2068,0,268435456,0");
}

TEST_F(ConnectSelectTest, AChoiceFromTheMenuIsSavedAndSendsNothing) {
    connect();
    StartConnectSelect(state(), kSelectFromMenu);
    FakeSeekwire::report(kSearchChosen, FakeSeekwire::result({{"10.1.1.1", 0}, {"10.2.2.2", 1}}));
    ASSERT_TRUE(pumpUntil([this] { return state().select.mode == kSelectChosen; }));
    EXPECT_TRUE(ConnectionSelected(state().select));
    EXPECT_EQ(lanAddress(), "10.2.2.2");
    EXPECT_EQ(state().settings.device.SelectDevice, NETSETRA_LAN);
    EXPECT_EQ(state().settings.device.LanType, 0);
    // After a choice the handle is destroyed and set to 0. A choice started from the menu arms no
    // slide transfer.
    EXPECT_EQ(state().select.handle, 0u);
    EXPECT_EQ(FakeSeekwire::calls.back(), "Destroy");
    EXPECT_FALSE(state().searchCallDlg.slideTransferTimerEnabled());
}

TEST_F(ConnectSelectTest, ATypedHostNameTooLongForTheAddressGoesToTheHostName) {
    connect();
    StartConnectSelect(state(), kSelectFromMenu);
    const std::string name = "projector-in-the-great-hall.example.org";
    FakeSeekwire::report(kSearchChosen, FakeSeekwire::result({{name, 1}}));
    ASSERT_TRUE(pumpUntil([this] { return state().select.mode == kSelectChosen; }));
    // A name too long for the address field is saved as a host name, with LanType 1.
    EXPECT_EQ(state().settings.device.LanType, 1);
    EXPECT_EQ(std::string(state().settings.device.HostName), name);
}

TEST_F(ConnectSelectTest, AProjectorChosenWithItsPortIsReachedOnThatPort) {
    connect();
    struct Case {
        const char* what;
        int32_t port;  // in the chosen entry
        uint32_t saved;
    };
    const Case cases[] = {
        {"typed as host:port", 4352, 4352},
        {"no port of its own", 0, 7000},
        {"a port out of range", 70000, 7000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stored setting's port: the window starts from the list's active setting.
        state().settings.device.LanPortNo = 7000;
        ASSERT_TRUE(SaveSettings(state().settings));
        StartConnectSelect(state(), kSelectFromMenu);
        auto chosen = FakeSeekwire::result({{"10.3.3.3", 1}});
        std::memcpy(chosen.data() + SW_RESULT_ENTRIES_OFFSET + SW_ENTRY_PORT_OFFSET, &c.port, 4);
        FakeSeekwire::report(kSearchChosen, chosen);
        ASSERT_TRUE(pumpUntil([this] { return state().select.mode == kSelectChosen; }));
        EXPECT_EQ(lanAddress(), "10.3.3.3");
        // Port 4352 is kept, while 0 and 70000, which is out of range, both fall back to the
        // stored 7000.
        EXPECT_EQ(state().settings.device.LanPortNo, c.saved);
    }
}

// This reads at most 30 bytes of text from byte 4 of the handed-over copy and stops at the first
// zero.
std::string lastProjectorOffered() {
    return std::string(reinterpret_cast<const char*>(FakeSeekwire::last.data() + 4),
                       strnlen(reinterpret_cast<const char*>(FakeSeekwire::last.data() + 4), 30));
}

// Impress starts again (a new connection reads the stored list): the
// projector chosen last is offered where it listens, its port included.
TEST_F(ConnectSelectTest, TheProjectorChosenIsOfferedAgainAfterARestartWithItsPort) {
    struct Case {
        const char* what;
        int32_t port;  // in the chosen entry
        std::string offered;
    };
    const Case cases[] = {
        {"a port of its own", 7143, "10.3.3.3:7143"},
        {"the default port", 7142, "10.3.3.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case connects and disconnects twice, so the second connection reads the chosen
        // setting back from the stored list.
        connect();
        StartConnectSelect(state(), kSelectFromMenu);
        auto chosen = FakeSeekwire::result({{"10.3.3.3", 1}});
        std::memcpy(chosen.data() + SW_RESULT_ENTRIES_OFFSET + SW_ENTRY_PORT_OFFSET, &c.port, 4);
        FakeSeekwire::report(kSearchChosen, chosen);
        ASSERT_TRUE(pumpUntil([this] { return state().select.mode == kSelectChosen; }));
        host_->disconnect(kRemoveHostShutdown);

        connect();
        EXPECT_EQ(state().settings.device.LanPortNo, uint32_t(c.port));
        StartConnectSelect(state(), kSelectFromMenu);
        // Port 7142 is treated as the default and left out, while 7143 is appended as ":7143".
        EXPECT_EQ(lastProjectorOffered(), c.offered);
        host_->disconnect(kRemoveHostShutdown);
    }
}

// The active setting of the list is the one offered, also when another
// program (pjdevices select) made another one active after the connection.
TEST_F(ConnectSelectTest, TheActiveSettingOfTheListIsOffered) {
    DeviceSetting records[2] = {DefaultDeviceSetting(), DefaultDeviceSetting()};
    std::snprintf(records[0].LanAddress, sizeof records[0].LanAddress, "10.0.0.1");
    records[1].LanType = 1;
    std::snprintf(records[1].HostName, sizeof records[1].HostName, "hall.example");
    records[1].LanPortNo = 4352;
    const NetsetraApi* store = Netsetra();
    ASSERT_NE(store, nullptr);
    // Two records are stored with record 0 active: an address, and a host name on port 4352.
    ASSERT_EQ(store->PJSetDeviceSettingAll(2, records), NETSETRA_OK);
    ASSERT_EQ(store->PJSetGlimmoraFilerSettingNumber(0), NETSETRA_OK);
    connect();
    StartConnectSelect(state(), kSelectFromMenu);
    EXPECT_EQ(lastProjectorOffered(), "10.0.0.1");
    // Changing the active number after the connection changes what the next start offers, so each
    // start reads the list again.
    ASSERT_EQ(store->PJSetGlimmoraFilerSettingNumber(1), NETSETRA_OK);
    StartConnectSelect(state(), kSelectFromMenu);
    EXPECT_EQ(lastProjectorOffered(), "hall.example:4352");
}

TEST(LastProjectorTextTest, WhereTheSettingReachesTheProjector) {
    struct Case {
        const char* what;
        uint8_t lanType;
        const char* address;
        const char* host;
        uint32_t port;
        std::string expected;
    };
    // The setting's address is used when LanType is 0, its host name when LanType is 1. A port
    // other than 7142 or 0 is appended after ':'. A host name that is empty, or too long together
    // with its port, falls back to the address field.
    const Case cases[] = {
        {"an address on the default port", 0, "192.168.0.10", "", 7142, "192.168.0.10"},
        {"an address on another port", 0, "192.168.0.10", "", 65535, "192.168.0.10:65535"},
        {"a host name", 1, "...", "hall.example", 7142, "hall.example"},
        {"a host name on another port", 1, "...", "hall.example", 7000, "hall.example:7000"},
        {"a port no projector has", 0, "192.168.0.10", "", 0, "192.168.0.10"},
        {"too long with its port: the address field", 1, "10.1.1.1", "projector.great-hall.example",
         7000, "10.1.1.1"},
        {"no host name: the address field", 1, "10.1.1.1", "", 7000, "10.1.1.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSetting d = DefaultDeviceSetting();
        d.LanType = c.lanType;
        std::snprintf(d.LanAddress, sizeof d.LanAddress, "%s", c.address);
        std::snprintf(d.HostName, sizeof d.HostName, "%s", c.host);
        d.LanPortNo = c.port;
        EXPECT_EQ(LastProjectorText(d), c.expected);
    }
}

struct AddressCase {
    // A count of -1 means the number of entries given.
    std::vector<std::pair<std::string, int32_t>> entries;
    int32_t count;
    std::string expected;
};

class SelectedAddressTest : public ::testing::TestWithParam<AddressCase> {};

// The first selectable entry among the first count entries wins, and when there is none it is
// entry 0. An oversized count is limited to the entries there are, a negative count scans nothing
// and gives entry 0, and an empty result gives "".
TEST_P(SelectedAddressTest, TheFirstSelectableEntryElseEntryZero) {
    const AddressCase& c = GetParam();
    auto r = FakeSeekwire::result(c.entries, c.count);
    EXPECT_EQ(SelectedProjector(r.data(), SW_RESULT_COPY_SIZE).address, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Results, SelectedAddressTest,
    ::testing::Values(AddressCase{{{"10.0.0.1", 1}, {"10.0.0.2", 1}}, -1, "10.0.0.1"},
                      AddressCase{{{"10.0.0.1", 0}, {"10.0.0.2", 5}}, -1, "10.0.0.2"},
                      AddressCase{{{"10.0.0.1", 0}, {"10.0.0.2", 0}}, -1, "10.0.0.1"},
                      // Entries beyond the count do not count.
                      AddressCase{{{"10.0.0.1", 0}, {"10.0.0.2", 1}}, 1, "10.0.0.1"},
                      // A hostile count reads no further than the last entry.
                      AddressCase{{{"10.0.0.1", 0}}, 100000, "10.0.0.1"},
                      AddressCase{{{"10.0.0.1", 0}, {"10.0.0.2", 1}}, -7, "10.0.0.1"},
                      AddressCase{{}, 0, ""}));

// A result whose bytes are all 'A' (flags, counts and texts without a zero):
// an address is read within its own field, and never past the copied result.
TEST(SelectedProjectorTest, AnUnterminatedAddressEndsWithItsFieldOrTheResult) {
    struct Case {
        const char* what;
        size_t lastSelectable;  // entries before it are not selectable
        size_t size;            // of the result handed over
        size_t expected;        // address bytes read
    };
    const Case cases[] = {
        {"the first entry", 0, SW_RESULT_COPY_SIZE, SW_ADDRESS_BYTES},
        {"the last entry", SW_MAX_PROJECTORS - 1, SW_RESULT_COPY_SIZE, SW_ADDRESS_BYTES},
        {"a result cut inside the address", 0,
         SW_RESULT_ENTRIES_OFFSET + SW_ENTRY_ADDRESS_OFFSET + 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every byte is 'A', so every selectable flag is nonzero and the count field is huge as
        // well. Zeroing the flags before lastSelectable makes that entry the first selectable one.
        std::vector<uint8_t> r(SW_RESULT_COPY_SIZE, 'A');
        for (size_t i = 0; i < c.lastSelectable; ++i)
            std::memset(r.data() + SW_RESULT_ENTRIES_OFFSET + i * SW_ENTRY_SIZE +
                            SW_ENTRY_SELECTABLE_OFFSET,
                        0, 4);
        // The address read stops at SW_ADDRESS_BYTES, or at the end of the size handed over, 10
        // bytes in the cut result.
        EXPECT_EQ(SelectedProjector(r.data(), c.size).address, std::string(c.expected, 'A'));
    }
}

struct CodeCase {
    int32_t code;
    int32_t value;
    std::string lastCall;
    int16_t mode;
};

class SearchCodeTest : public ConnectSelectTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(SearchCodeTest, EachCodeIsHandledOnTheUserInterfaceThread) {
    const CodeCase& c = GetParam();
    connect();
    StartConnectSelect(state(), kSelectFromMenu);
    // The report comes from another thread; pumpUntil lets the UI thread pick it up through the
    // callback timer.
    FakeSeekwire::report(c.code, {}, c.value);
    ASSERT_TRUE(pumpUntil([this] { return handled(); }));
    EXPECT_EQ(FakeSeekwire::calls.back(), c.lastCall);
    EXPECT_EQ(state().select.mode, c.mode);
    // None of these codes makes a selection.
    EXPECT_FALSE(ConnectionSelected(state().select));
}

// Cancelled and closed destroy the handle and end the selection. Help restarts with 0, and 2004,
// 2007 and 2009 restart with 1. A cancel with value 1 and unknown codes leave the last call at
// Start.
INSTANTIATE_TEST_SUITE_P(Codes, SearchCodeTest,
                         ::testing::Values(CodeCase{kSearchCancelled, 0, "Destroy", kSelectEnded},
                                           CodeCase{kSearchClosed, 0, "Destroy", kSelectEnded},
                                           CodeCase{kSearchHelp, 0, "Restart 0", kSelectFromMenu},
                                           CodeCase{2004, 0, "Restart 1", kSelectFromMenu},
                                           CodeCase{2007, 0, "Restart 1", kSelectFromMenu},
                                           CodeCase{2009, 0, "Restart 1", kSelectFromMenu},
                                           // Other values and codes are passed over.
                                           CodeCase{kSearchCancelled, 1, "Start", kSelectFromMenu},
                                           CodeCase{2010, 0, "Start", kSelectFromMenu},
                                           CodeCase{1999, 0, "Start", kSelectFromMenu}));

TEST_F(ConnectSelectTest, HelpFromTheWindowOpensTheHelpFile) {
    // The build's help is there; no program here can open it.
    setEnv("LANTERRA_OPENER", (rootPath() / "no-opener").string());
    connect();
    StartConnectSelect(state(), kSelectFromMenu);
    FakeSeekwire::report(kSearchHelp);
    ASSERT_TRUE(pumpUntil([this] { return handled(); }));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Opening of the help file failed."}));
}

TEST_F(ConnectSelectTest, ReportsFollowingAChoiceDoNotLoseIt) {
    connect();
    StartConnectSelect(state(), kSelectFromMenu);
    FakeSeekwire::report(kSearchChosen, FakeSeekwire::result({{"10.9.9.9", 1}}));
    // A report arriving after the choice must not undo the saved address.
    FakeSeekwire::report(2005);
    ASSERT_TRUE(pumpUntil([this] { return state().select.mode == kSelectChosen; }));
    EXPECT_EQ(lanAddress(), "10.9.9.9");
}

TEST_F(ConnectSelectTest, FailuresOfTheLibraryAreShownInPlainBoxes) {
    connect();
    FakeSeekwire::failCreate = true;
    StartConnectSelect(state(), kSelectFromMenu);
    // A failed Create gives two boxes and goes no further; Start returning 0 gives its own box.
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"ConnectSelectCreate() Failed.!!", "Handle Error!!"}));
    FakeSeekwire::failCreate = false;
    FakeSeekwire::startResult = 0;
    StartConnectSelect(state(), kSelectFromMenu);
    EXPECT_EQ(boxTexts().back(), "ConnectSelectStart() is FALSE.");
}

TEST_F(ConnectSelectTest, WithoutSeekwireTheCommandGivesMessage803) {
    SetSeekwireForTest(nullptr);
    // A library name that cannot be found leaves Seekwire unloaded, so the Communication Settings
    // command shows the 803 text.
    ResetSeekwire("libseekwire-missing.so");
    connect();
    ASSERT_TRUE(host_->press(kTagMenuCommSetting));
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"An application required in program execution cannot be "
                                        "found.\r\nReinstallation is required."}));
}

TEST_F(ConnectSelectTest, DisconnectionEndsTheSelectionAndItsTimers) {
    connect();
    StartConnectSelect(state(), kSelectFromMenu);
    host_->disconnect(kRemoveHostShutdown);
    // Disconnection destroys the search handle as well.
    EXPECT_EQ(FakeSeekwire::calls.back(), "Destroy");
    EXPECT_EQ(addIn_->state(), nullptr) << "the search window's timers outlived the add-in";
}

TEST_F(ConnectSelectTest, ReportsFromSeekwiresThreadDuringADisconnectionNeverReachAGoneState) {
    connect();
    StartConnectSelect(state(), kSelectFromMenu);
    ASSERT_NE(FakeSeekwire::callback, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    // Reports the add-in passes over (value 1), so only their way in counts.
    std::thread seekwire([&] {
        while (!stop) {
            FakeSeekwire::callback(kSearchOtherFirst, 1, nullptr);
            ++sent;
        }
    });
    while (sent < 100) std::this_thread::yield();
    host_->disconnect(kRemoveHostShutdown);
    const int sentAtDisconnection = sent;
    while (sent < sentAtDisconnection + 100) std::this_thread::yield();
    stop = true;
    seekwire.join();
    EXPECT_EQ(addIn_->state(), nullptr);
    // A new connection starts with nothing of the old one's reports.
    connect();
    // The inbox is read under its own mutex, since the callback thread writes to it.
    std::lock_guard lock(state().inbox.mutex);
    EXPECT_TRUE(state().inbox.reports.empty());
}

// ---- the first show of a run waits for the choice ----

class FirstSlideTest : public ConnectSelectTest {
  protected:
    void SetUp() override {
        ConnectSelectTest::SetUp();
        connect();
        simPort_ = sim_.startTcp();
        state().settings.device.LanPortNo = static_cast<uint32_t>(simPort_);
    }
    static std::vector<uint8_t> simulatorChosen() {
        return FakeSeekwire::result({{"127.0.0.1", 1}});
    }
    // This counts how many times a search window was started.
    static int starts() {
        return static_cast<int>(
            std::count(FakeSeekwire::calls.begin(), FakeSeekwire::calls.end(), "Start"));
    }
};

TEST_F(FirstSlideTest, TheProjectorIsChosenBeforeTheShowCoversTheScreen) {
    openAndRun(3);
    // The window is up; the show is not.
    EXPECT_EQ(state().select.mode, kSelectBeforeShow);
    EXPECT_FALSE(host_->showRunning());
    EXPECT_TRUE(host_->exports().empty());
    FakeSeekwire::report(kSearchChosen, simulatorChosen());
    // The choice starts the show and sends slide 1 as shown and slide 2 ahead.
    ASSERT_TRUE(pumpUntil([&] { return !sim_.viewerFiles().empty(); }));
    EXPECT_TRUE(host_->showRunning());
    EXPECT_EQ(host_->currentSlide(), 1);
    EXPECT_EQ(received(),
              (std::vector<std::string>{"PVtalk(1-3-0).bmp shown", "PVtalk(2-3-0).bmp ahead"}));
    // Later slides and later shows go without asking again.
    host_->nextSlide();
    host_->endShow();
    ASSERT_TRUE(host_->press(kTagMenuSlideExec));
    EXPECT_TRUE(host_->showRunning());
    // Only one window was started, for the first show.
    EXPECT_EQ(starts(), 1);
    EXPECT_GE(sim_.viewerFiles().size(), 3u);
}

TEST_F(FirstSlideTest, ClosingTheChoiceRunsTheShowWithoutAskingAtEverySlide) {
    // Either way of closing the window lets the show run. Nothing is sent and no new window opens
    // during it, and the next show asks again.
    for (int32_t code : {kSearchCancelled, kSearchClosed}) {
        SCOPED_TRACE(code);
        const int before = starts();
        openAndRun(3);
        EXPECT_FALSE(host_->showRunning());
        FakeSeekwire::report(code);
        ASSERT_TRUE(pumpUntil([&] { return host_->showRunning(); }));
        host_->nextSlide();
        host_->nextSlide();
        EXPECT_EQ(starts(), before + 1) << "asked again during the show";
        EXPECT_TRUE(sim_.viewerFiles().empty());
        EXPECT_TRUE(host_->exports().empty());
        host_->endShow();
        host_->closeActive();
    }
    // The next show asks again.
    openAndRun(3);
    EXPECT_EQ(state().select.mode, kSelectBeforeShow);
    EXPECT_FALSE(host_->showRunning());
}

TEST_F(FirstSlideTest, WithoutTheChoiceWindowTheShowStillRuns) {
    FakeSeekwire::failCreate = true;
    // When Create fails the show still starts, and the two boxes are not repeated at the next
    // slide.
    openAndRun(3);
    EXPECT_TRUE(host_->showRunning());
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"ConnectSelectCreate() Failed.!!", "Handle Error!!"}));
    host_->nextSlide();
    EXPECT_EQ(boxTexts().size(), 2u) << "not asked again at the next slide";
}

// The choice is asked for again during a show (it was lost meanwhile): the
// slides that follow keep the open window, with what the user did in it, and
// the choice sends the slide on the screen by then. The window was opened by
// the show itself, or (true) from the menu.
class SlideChangeWhileChoosingTest : public FirstSlideTest,
                                     public ::testing::WithParamInterface<bool> {};

TEST_P(SlideChangeWhileChoosingTest, TheOpenWindowIsKept) {
    selectSimulator();
    openAndRun(4);
    ASSERT_TRUE(host_->showRunning());
    // The simulator is selected, so the show sends without asking; the loss is then simulated with
    // ClearConnectionSelected.
    ASSERT_TRUE(pumpUntil([&] { return !sim_.viewerFiles().empty(); }));
    ClearConnectionSelected(state().select);
    if (GetParam()) {
        ASSERT_TRUE(host_->press(kTagMenuCommSetting));
    }
    host_->nextSlide();
    host_->nextSlide();
    // The one window, opened either from the menu or by the first slide change, is neither
    // replaced nor destroyed at later slides.
    EXPECT_EQ(starts(), 1) << "a new window at a slide change";
    EXPECT_EQ(std::count(FakeSeekwire::calls.begin(), FakeSeekwire::calls.end(), "Destroy"), 0);
    EXPECT_EQ(state().select.mode, kSelectFromSlideShow);
    const size_t sent = sim_.viewerFiles().size();
    FakeSeekwire::report(kSearchChosen, simulatorChosen());
    ASSERT_TRUE(pumpUntil([&] { return sim_.viewerFiles().size() > sent; }));
    // The choice sends slide 3, the one on the screen by then, not the slide that was current when
    // the window opened.
    EXPECT_EQ(received()[sent], "PVtalk(3-4-0).bmp shown");
}

INSTANTIATE_TEST_SUITE_P(OpenedBy, SlideChangeWhileChoosingTest, ::testing::Bool());

TEST_F(FirstSlideTest, AChoiceWhileATransferRunsSendsOnlyWithTheNextSlide) {
    openAndRun(3);
    // With a transfer marked busy, the choice is saved but arms no slide transfer; the next slide
    // change does the sending.
    state().transfer.busy = 1;
    FakeSeekwire::report(kSearchChosen, simulatorChosen());
    ASSERT_TRUE(pumpUntil([this] { return state().select.mode == kSelectChosen; }));
    EXPECT_FALSE(state().searchCallDlg.slideTransferTimerEnabled());
    state().transfer.busy = 0;
    EXPECT_TRUE(sim_.viewerFiles().empty());
    host_->nextSlide();
    EXPECT_EQ(received().front(), "PVtalk(2-3-0).bmp shown");
}

TEST_F(FirstSlideTest, RemovalWhileTheChosenProjectorGetsItsFirstSlideWaitsForTheStep) {
    openAndRun(3);
    bool removed = false;
    // The hook runs during the host's pumping and asks for the removal once, as soon as the first
    // export exists.
    host_->onPump([&] {
        // The choice's timer runs the show and sends slide 1; the extension
        // is removed while that step waits for the projector.
        if (removed || host_->exports().empty()) return;
        removed = true;
        host_->disconnect(kRemoveUserClosed);
        EXPECT_TRUE(host_->connected()) << "disconnected under the add-in's own frames";
    });
    FakeSeekwire::report(kSearchChosen, simulatorChosen());
    ASSERT_TRUE(pumpUntil([&] { return !host_->connected(); }));
    // The step that was running finished first: slide 1 is current and both of its files arrived.
    EXPECT_EQ(host_->currentSlide(), 1);
    EXPECT_EQ(received(),
              (std::vector<std::string>{"PVtalk(1-3-0).bmp shown", "PVtalk(2-3-0).bmp ahead"}));
    EXPECT_EQ(addIn_->state(), nullptr) << "the search window's timers outlived the add-in";
    // No file is left in the work folder.
    EXPECT_EQ(workFiles(), 0u);
}

TEST_F(FirstSlideTest, RemovalWhileTheWindowIsOpenEndsItAndALateChoiceSendsNothing) {
    openAndRun(3);
    // The removal is asked for at the first pump, while the choice window is still open.
    host_->onPump([&] { host_->disconnect(kRemoveUserClosed); });
    host_->pump();
    EXPECT_FALSE(host_->connected());
    EXPECT_EQ(addIn_->state(), nullptr) << "the search window's timers outlived the add-in";
    EXPECT_EQ(FakeSeekwire::calls.back(), "Destroy");
    FakeSeekwire::report(kSearchChosen, simulatorChosen());
    // Long enough for the choice's 1 ms timer, had it been armed.
    for (int i = 0; i < 50; ++i) {
        lanterra::ui::ui().pumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(sim_.viewerFiles().empty());
    EXPECT_TRUE(host_->exports().empty());
}

}  // namespace
}  // namespace lanterra::vistrel
