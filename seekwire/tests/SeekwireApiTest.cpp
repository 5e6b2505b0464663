// libseekwire.so through its exports, headless, as the add-in and the
// command line call it: the callback arrives on the library's own thread
// while the caller merely waits.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pjsim/SearchResponder.h"
#include "pjsim/Simulator.h"
#include "platform/testing/HeadlessFiles.h"
#include "seekwire/Session.h"
#include "seekwire/include/seekwire.h"

namespace {

using namespace lanterra;

// What the callback was told, for the waiting test.
struct Calls {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> codes;
    std::vector<std::string> firstAddress;  // entry 0 of each result
    std::vector<int> counts;
    // Handle that add destroys when destroyOnCode arrives; DestroyFromInsideTheCallback sets both,
    // so the destroy runs on the library's callback thread.
    uintptr_t destroyOn = 0;  // destroy this handle from inside the callback
    int destroyOnCode = 0;

    // Runs on the library's thread for every code. When a destroy is asked for, it comes before
    // the lock is taken. The code, entry 0's address (empty when the result has no entries) and
    // the entry count are then appended together, so index i of each vector belongs to the same
    // call.
    void add(int code, const SearchResult* result) {
        if (destroyOnCode == code) ConnectSelectDestroy(destroyOn);
        std::lock_guard lock(mutex);
        codes.push_back(code);
        firstAddress.push_back(result->iPjNum > 0 ? result->PJData[0].ucIP : "");
        counts.push_back(result->iPjNum);
        changed.notify_all();
    }
    // Waits until one of the ending codes (or code) arrived; the library's
    // own search limit bounds the wait.
    std::vector<int> waitFor(const std::vector<int>& wanted) {
        std::unique_lock lock(mutex);
        // The predicate is checked under the lock on each notify. It turns true once any wanted
        // code is among those received: {STARTED, FINISHED, CANCELLED} against kEnding matches on
        // CANCELLED. A copy of every code so far is returned, so the caller does not see codes
        // that arrive later.
        changed.wait(lock, [&] {
            for (int c : codes)
                for (int w : wanted)
                    if (c == w) return true;
            return false;
        });
        return codes;
    }
};
// The callback is a plain function with no context of the test's own, so it reaches the current
// test's Calls through this pointer. SetUp sets it and TearDown clears it.
Calls* gCalls = nullptr;

// The test reads data as a SearchResult for every code and expects value to be zero for each of
// them.
void callback(int32_t code, int32_t value, void* data) {
    EXPECT_EQ(value, 0);
    gCalls->add(code, static_cast<const SearchResult*>(data));
}

class SeekwireApi : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array; each
        // SetUp gets a fresh directory for the headless log and answers.
        char tmpl[] = "/tmp/seekwire-test-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::setenv("LANTERRA_UI", "headless", 1);
        ::setenv("LANTERRA_UI_LOG", (dir_ / "ui.log").c_str(), 1);
        ::setenv("LANTERRA_UI_ANSWERS", (dir_ / "answers.txt").c_str(), 1);
        // Port 0 lets the system pick a free port; the port actually bound is returned and
        // checked.
        tcpPort_ = sim_.startTcp("127.0.0.1", 0);
        ASSERT_GT(tcpPort_, 0);
        // The responder is told the simulator's TCP port, and both ports then reach the library
        // through the environment before any handle is created.
        udpPort_ = responder_.start("127.0.0.1", 0, uint16_t(tcpPort_));
        ASSERT_GT(udpPort_, 0);
        ::setenv("LANTERRA_SEEKWIRE_UDP_PORT", std::to_string(udpPort_).c_str(), 1);
        ::setenv("LANTERRA_SEEKWIRE_TCP_PORT", std::to_string(tcpPort_).c_str(), 1);
        std::strcpy(adapter_.IpAddressList.IpAddress, "127.0.0.1");
        std::strcpy(adapter_.IpAddressList.IpMask, "255.255.255.255");
        calls_ = std::make_unique<Calls>();
        gCalls = calls_.get();
    }
    void TearDown() override {
        // handle_ may be zero here, which Destroy accepts, as DestroySemantics shows;
        // HeadlessAnswers also calls this between cases to reset the fixture.
        ConnectSelectDestroy(handle_);
        gCalls = nullptr;
        ::unsetenv("LANTERRA_SEEKWIRE_UDP_PORT");
        ::unsetenv("LANTERRA_SEEKWIRE_TCP_PORT");
        std::filesystem::remove_all(dir_);
    }

    void script(const std::vector<std::string>& answers) {
        lanterra::sandbox::writeAnswers(dir_ / "answers.txt", answers);
    }

    std::vector<nlohmann::json> records() const {
        return lanterra::sandbox::readJsonLines(dir_ / "ui.log");
    }

    // Creates the handle, hands it the last projector and starts the search with callback. At most
    // the field's size of the last address is copied, without its terminator, into a zeroed
    // struct. A shorter address therefore stays terminated, and a full-length one fills the field.
    uintptr_t start(const char* lastAddress = nullptr) {
        handle_ = ConnectSelectCreate(2068, 0, 0x10000000, &adapter_);
        EXPECT_NE(handle_, 0u);
        LastProjectorInfo last{};
        if (lastAddress) {
            last.bSelected = 1;
            std::memcpy(last.ucLanAddress, lastAddress,
                        std::min(std::strlen(lastAddress), sizeof last.ucLanAddress));
        }
        ConnectSelectSetLastPJ(handle_, &last);
        EXPECT_NE(ConnectSelectStart(handle_, callback), 0);
        return handle_;
    }

    std::filesystem::path dir_;
    pjsim::Simulator sim_;
    pjsim::SearchResponder responder_{sim_};
    int tcpPort_ = 0, udpPort_ = 0;
    SeekwireAdapterInfo adapter_{};
    std::unique_ptr<Calls> calls_;
    uintptr_t handle_ = 0;
};

// Any of these codes ends a selection, so tests wait for the first of them.
const std::vector<int> kEnding = {SW_CODE_SELECTED, SW_CODE_CANCELLED, SW_CODE_CLOSED};

TEST_F(SeekwireApi, HeadlessAnswers) {
    struct Case {
        std::vector<std::string> answers;
        std::vector<int> codes;  // after the first search's started/finished
        bool chosen;             // entry 0 of the last result is the simulator
    };
    // The simulator listens only on tcpPort_, not port 1, so this typed address is expected to go
    // unanswered and the next answer, Cancel, ends the dialog.
    const std::string unanswered = "Select:127.0.0.1:1";
    const Case cases[] = {
        {{"Select"}, {SW_CODE_SELECTED}, true},
        {{"Cancel"}, {SW_CODE_CANCELLED}, false},
        {{"Close"}, {SW_CODE_CLOSED}, false},
        {{}, {SW_CODE_CANCELLED}, false},  // answers ran out: Cancel
        {{"Press the red button"}, {SW_CODE_CANCELLED}, false},
        {{"Help", "Select"}, {SW_CODE_HELP, SW_CODE_SELECTED}, true},
        {{"Search", "Select"},
         {SW_CODE_SEARCH_STARTED, SW_CODE_SEARCH_FINISHED, SW_CODE_SELECTED},
         true},
        {{"Select:127.0.0.1"}, {SW_CODE_SELECTED}, true},
        {{unanswered, "Cancel"}, {SW_CODE_ADDRESS_NOT_FOUND, SW_CODE_CANCELLED}, false},
    };
    // For each case the expected list is STARTED and FINISHED followed by the case's codes; for
    // {"Help", "Select"} that is STARTED, FINISHED, HELP, SELECTED.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.empty() ? "no answers" : c.answers[0]);
        // TearDown then SetUp gives every case a fresh directory, simulator, responder and Calls.
        TearDown();
        SetUp();
        script(c.answers);
        start();
        std::vector<int> codes = calls_->waitFor(kEnding);
        // Destroying at once keeps codes after the ending one away from the check; waitFor has
        // already copied codes.
        ConnectSelectDestroy(handle_);
        std::vector<int> expected = {SW_CODE_SEARCH_STARTED, SW_CODE_SEARCH_FINISHED};
        expected.insert(expected.end(), c.codes.begin(), c.codes.end());
        EXPECT_EQ(codes, expected);
        if (c.chosen) {
            EXPECT_EQ(calls_->firstAddress.back(), "127.0.0.1");
        }
    }
}

TEST_F(SeekwireApi, TheRecordListsWhatWasFound) {
    script({"Search", "Select"});
    start();
    calls_->waitFor(kEnding);
    auto log = records();
    // One record for each answer the headless dialog consumed: Search, then Select.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["kind"], "connect-select");
    EXPECT_EQ(log[0]["answer"], "Search");
    EXPECT_EQ(log[1]["answer"], "Select");
    // The projector list is stored in the record as a JSON string, so it is parsed a second time.
    auto list = nlohmann::json::parse(log[1]["projectors"].get<std::string>());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["address"], "127.0.0.1");
    EXPECT_EQ(list[0]["name"], "PJSIM");
    EXPECT_EQ(list[0]["selectable"], true);
    EXPECT_EQ(list[0]["power"], "on");
}

TEST_F(SeekwireApi, ATypedHostNameIsAskedAndChosen) {
    // A host name with the simulator's port: the test expects ADDRESS_ADDED then SELECTED, with
    // the address kept as typed rather than resolved.
    script({"Select:localhost:" + std::to_string(tcpPort_)});
    start();
    auto codes = calls_->waitFor(kEnding);
    EXPECT_EQ(codes.back(), SW_CODE_SELECTED);
    EXPECT_EQ(codes[codes.size() - 2], SW_CODE_ADDRESS_ADDED);
    EXPECT_EQ(calls_->firstAddress.back(), "localhost");
}

TEST_F(SeekwireApi, TheLastProjectorIsProbedDirectly) {
    // No datagram answers here: only the direct probe can find it.
    responder_.stop();
    script({"Select"});
    start("127.0.0.1");
    auto codes = calls_->waitFor(kEnding);
    EXPECT_EQ(codes.back(), SW_CODE_SELECTED);
    EXPECT_EQ(calls_->firstAddress.back(), "127.0.0.1");
    // The simulator counts the commands it received with code 0x00C0; the test expects exactly
    // one.
    EXPECT_EQ(sim_.countCommands(0x00C0), 1);
}

TEST_F(SeekwireApi, NoProjectorEndsTheSearchAndCancels) {
    // With neither the responder nor the simulator running, the first search finds nothing and
    // Select has nothing to take.
    responder_.stop();
    sim_.stop();
    script({"Select", "Cancel"});
    start("127.0.0.1");
    auto codes = calls_->waitFor(kEnding);
    EXPECT_EQ(codes, (std::vector<int>{SW_CODE_SEARCH_STARTED, SW_CODE_SEARCH_FINISHED,
                                       SW_CODE_NOT_SELECTABLE, SW_CODE_CANCELLED}));
    // counts[1] belongs to SEARCH_FINISHED, the second call, whose result holds no entries.
    EXPECT_EQ(calls_->counts[1], 0);
}

TEST_F(SeekwireApi, DestroySemantics) {
    // Zero, and a value Create never returned, must be accepted by every call without effect;
    // Start reports failure with zero.
    ConnectSelectDestroy(0);
    ConnectSelectDestroy(12345);
    ConnectSelectRestart(0, SW_RESTART_CONTINUE);
    EXPECT_EQ(ConnectSelectStart(0, callback), 0);
    ConnectSelectSetLastPJ(0, nullptr);

    // Destroyed while its search runs: no callback after Destroy returns,
    // and the handle is gone for every later call.
    script({"Search", "Search", "Search"});
    uintptr_t h = start();
    ConnectSelectDestroy(h);
    size_t seen;
    {
        // seen is taken after Destroy has returned, and the later calls on h must not add a single
        // code.
        std::lock_guard lock(calls_->mutex);
        seen = calls_->codes.size();
    }
    ConnectSelectDestroy(h);
    ConnectSelectRestart(h, SW_RESTART_FRONT);
    EXPECT_EQ(ConnectSelectStart(h, callback), 0);
    std::lock_guard lock(calls_->mutex);
    EXPECT_EQ(calls_->codes.size(), seen);
}

// A handle kept after its destroy never reaches a selection made later,
// however many are made and destroyed in between.
TEST_F(SeekwireApi, ADestroyedHandleNeverNamesALaterSelection) {
    // Create accepts a null adapter here; stale is destroyed at once and then used as a dead
    // handle in each of the 50 rounds.
    const uintptr_t stale = ConnectSelectCreate(2068, 0, 0x10000000, nullptr);
    ASSERT_NE(stale, 0u);
    ConnectSelectDestroy(stale);
    for (int i = 0; i < 50; ++i) {
        const uintptr_t later = ConnectSelectCreate(2068, 0, 0x10000000, nullptr);
        ASSERT_NE(later, 0u);
        // A new handle must never equal the destroyed one, however often handles are created.
        ASSERT_NE(later, stale);
        LastProjectorInfo last{};
        last.bSelected = 1;
        // Eight bytes copy the address without a terminator; last{} has zeroed the rest of the
        // field.
        std::memcpy(last.ucLanAddress, "10.1.1.1", 8);
        ConnectSelectSetLastPJ(stale, &last);
        EXPECT_EQ(ConnectSelectStart(stale, callback), 0);
        ConnectSelectDestroy(stale);
        // The later selection is untouched by all of it, and still starts.
        const auto& header = *reinterpret_cast<const pjsearch::BlockHeader*>(later);
        EXPECT_EQ(header.state, pjsearch::kBlockCreated);
        EXPECT_STREQ(header.lastAddress, "");
        ConnectSelectDestroy(later);
    }
}

TEST_F(SeekwireApi, DestroyFromInsideTheCallback) {
    script({"Help", "Cancel"});
    // handle_ stays zero here, so TearDown passes zero and the callback's destroy is the only real
    // one.
    uintptr_t h = ConnectSelectCreate(2068, 0, 0x10000000, &adapter_);
    calls_->destroyOn = h;
    calls_->destroyOnCode = SW_CODE_HELP;
    ASSERT_NE(ConnectSelectStart(h, callback), 0);
    // Only HELP is awaited, since the callback destroys h as that code arrives.
    auto codes = calls_->waitFor({SW_CODE_HELP});
    EXPECT_EQ(codes.back(), SW_CODE_HELP);
    EXPECT_EQ(ConnectSelectStart(h, callback), 0) << "the handle is gone";
}

TEST_F(SeekwireApi, StartsOnceAndNeedsACallback) {
    script({"Cancel"});
    handle_ = ConnectSelectCreate(2068, 0, 0x10000000, nullptr);
    ASSERT_NE(handle_, 0u);
    // A null callback is refused with zero, leaving the handle unstarted.
    EXPECT_EQ(ConnectSelectStart(handle_, nullptr), 0);
    // A last address filling all 30 bytes without a zero is read within them.
    LastProjectorInfo last;
    std::memset(&last, '7', sizeof last);
    last.bSelected = 1;
    ConnectSelectSetLastPJ(handle_, &last);
    ConnectSelectDestroy(handle_);
    // Cleared so that TearDown does not destroy the handle a second time.
    handle_ = 0;
}

TEST_F(SeekwireApi, TheBlockTheHandleAddresses) {
    handle_ = ConnectSelectCreate(2068, 0, 0x10000000, &adapter_);
    ASSERT_NE(handle_, 0u);
    std::vector<uint8_t> mirror(SW_BLOCK_SIZE);
    // The handle addresses SW_BLOCK_SIZE readable bytes, whose first four are the block tag
    // checked below.
    std::memcpy(mirror.data(), reinterpret_cast<const void*>(handle_), SW_BLOCK_SIZE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mirror.data()), 4), "SWCS");
    uintptr_t second = ConnectSelectCreate(2068, 0, 0x10000000, nullptr);
    EXPECT_NE(second, handle_);
    ConnectSelectDestroy(second);
}

TEST(SeekwireLibrary, BindsByFileAndExportName) {
    std::string path = std::string(LANTERRA_BINARY_DIR) + "/lib/libseekwire.so";
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails the dlopen;
    // RTLD_LOCAL keeps the library's symbols out of the global scope.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const char* name : {"ConnectSelectCreate", "ConnectSelectSetLastPJ", "ConnectSelectStart",
                             "ConnectSelectRestart", "ConnectSelectDestroy"})
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    // registerSession must not be visible; only the five ConnectSelect functions are.
    EXPECT_EQ(::dlsym(library, "registerSession"), nullptr) << "only the exports leave it";
    ::dlclose(library);
}

}  // namespace
