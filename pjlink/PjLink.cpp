// The flat C exports: session and listener numbers, argument checks, and the
// decoding of each command's answer into the caller's buffers.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "pjlink/Search.h"
#include "pjlink/Session.h"
#include "pjlink/include/lanterra_pjlink.h"

using namespace lanterra::pjlink;

namespace {

// Size of the listener table; listener numbers are its slot indices, 0 to 15.
constexpr int kMaxListeners = 16;
// Upper bound, ten minutes, for every timeout and wait argument taken from the caller.
constexpr int kMaxTimeoutMs = 600000;
// Largest lamp hour count accepted in a LAMP answer.
constexpr int kMaxLampHours = 99999;

// Pairs a Session with its own mutex, so only one command exchange runs on a session at a time.
// The table lock is held only while the shared_ptr is fetched, not during network I/O.
struct OpenSession {
    std::mutex use;
    Session session;
    OpenSession(uint32_t address, uint16_t port, std::string password, int timeoutMs)
        : session(address, port, std::move(password), timeoutMs) {}
};

// Pairs a listener with a mutex that PjLinkNoticeWait holds for its whole wait.
struct OpenListener {
    std::mutex use;
    NoticeListener listener;
};

// Guards both tables and the address set. Every holder only reads or swaps pointers, so it is
// never held across a network call.
std::mutex g_tables;
// Slots hold shared_ptr so that a session closed by one thread stays alive until a call running on
// it in another thread drops its copy.
std::array<std::shared_ptr<OpenSession>, PJLINK_MAX_SESSIONS> g_sessions;
std::array<std::shared_ptr<OpenListener>, kMaxListeners> g_listeners;
// Read by knownProjector to accept notices. Entries are only added, here and by
// PjLinkNoticeExpect, and they stay after the session closes.
std::set<uint32_t> g_projectorAddresses;  // every address a session was opened to

// Returns null for a number outside the table or an empty slot; callers turn that into
// PJLINK_ERR_NO_SESSION.
template <typename T, size_t N>
std::shared_ptr<T> lookup(std::array<std::shared_ptr<T>, N>& table, int number) {
    std::lock_guard lock(g_tables);
    if (number < 0 || number >= int(N)) return nullptr;
    return table[size_t(number)];
}

// Puts the entry in the lowest free slot and returns that index as the caller's number, so a
// closed number is reused. When every slot is taken, the entry is dropped on return, which
// discards an already opened session or listener.
template <typename T, size_t N>
int store(std::array<std::shared_ptr<T>, N>& table, std::shared_ptr<T> entry) {
    std::lock_guard lock(g_tables);
    for (size_t i = 0; i < N; ++i) {
        if (!table[i]) {
            table[i] = std::move(entry);
            return int(i);
        }
    }
    return PJLINK_ERR_TOO_MANY;
}

template <typename T, size_t N>
int release(std::array<std::shared_ptr<T>, N>& table, int number) {
    // Declared before the lock so that it is destroyed after the lock is released. The session or
    // listener destructor therefore runs outside g_tables.
    std::shared_ptr<T> gone;
    std::lock_guard lock(g_tables);
    // Listeners report a bad number with the same PJLINK_ERR_NO_SESSION code as sessions.
    if (number < 0 || number >= int(N) || !table[size_t(number)]) return PJLINK_ERR_NO_SESSION;
    gone = std::move(table[size_t(number)]);
    return PJLINK_OK;
}

bool knownProjector(uint32_t address) {
    std::lock_guard lock(g_tables);
    return g_projectorAddresses.count(address) != 0;
}

// Copies text with its terminating NUL, or fails whole. For example, "ABC" into size 3 needs 4
// bytes, so out becomes an empty string and PJLINK_ERR_BUFFER is returned. A null out or a size
// below 1 gives PJLINK_ERR_ARGUMENT without writing anything.
int copyText(const std::string& text, char* out, int size) {
    if (out == nullptr || size < 1) return PJLINK_ERR_ARGUMENT;
    if (text.size() + 1 > size_t(size)) {
        out[0] = '\0';
        return PJLINK_ERR_BUFFER;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return PJLINK_OK;
}

// An empty string counts as not numeric, so an empty answer fails every digit check.
bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits on each single space and keeps empty pieces. "1200 1" gives "1200" and "1"; "" gives one
// empty word, and "a  b" gives "a", "", "b". The start <= size condition makes the last piece,
// even an empty one, get pushed.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Runs one command on a session.
int run(int number, char classDigit, const char* command, const std::string& parameter,
        Reply& reply, bool needsClass2) {
    // The session is locked before the class check and the exchange, so both see the same state. A
    // class-1 projector gets PJLINK_ERR_NEEDS_CLASS_2 without any command being sent.
    auto open = lookup(g_sessions, number);
    if (!open) return PJLINK_ERR_NO_SESSION;
    std::lock_guard lock(open->use);
    if (needsClass2 && open->session.projectorClass() < 2) return PJLINK_ERR_NEEDS_CLASS_2;
    return open->session.exchange(classDigit, command, parameter, reply);
}

// A set command: the projector must answer OK.
int runSet(int number, char classDigit, const char* command, const std::string& parameter,
           bool needsClass2 = false) {
    Reply reply;
    int result = run(number, classDigit, command, parameter, reply, needsClass2);
    // Errors from the exchange pass through unchanged; only a successful exchange whose answer is
    // not OK becomes PJLINK_ERR_BAD_REPLY.
    if (result == PJLINK_OK && reply.kind != Reply::Kind::Ok) return PJLINK_ERR_BAD_REPLY;
    return result;
}

// A query: the projector must answer a value.
int runQuery(int number, char classDigit, const char* command, const std::string& parameter,
             std::string& value, bool needsClass2 = false) {
    Reply reply;
    int result = run(number, classDigit, command, parameter, reply, needsClass2);
    if (result == PJLINK_OK && reply.kind != Reply::Kind::Value) return PJLINK_ERR_BAD_REPLY;
    // value is copied even when result is an error, so callers must test result before using it.
    value = reply.value;
    return result;
}

// The class digit for commands both classes have (INPT, INST): a class 2
// projector is asked in class 2, which knows its further inputs.
char inputClass(int number) {
    // An unknown session falls back to '1'. The run that follows then reports
    // PJLINK_ERR_NO_SESSION itself.
    auto open = lookup(g_sessions, number);
    return open && open->session.projectorClass() >= 2 ? '2' : '1';
}

// Maps a PJLINK_TEXT_* selector to its query. class2 both picks the class digit '2' and makes run
// refuse class-1 projectors.
struct TextCommand {
    int which;
    const char* command;
    bool class2;
};
constexpr TextCommand kTextCommands[] = {
    {PJLINK_TEXT_NAME, "NAME", false},
    {PJLINK_TEXT_MANUFACTURER, "INF1", false},
    {PJLINK_TEXT_PRODUCT, "INF2", false},
    {PJLINK_TEXT_OTHER, "INFO", false},
    {PJLINK_TEXT_SERIAL_NUMBER, "SNUM", true},
    {PJLINK_TEXT_SOFTWARE_VERSION, "SVER", true},
    {PJLINK_TEXT_INPUT_RESOLUTION, "IRES", true},
    {PJLINK_TEXT_RECOMMENDED_RESOLUTION, "RRES", true},
    {PJLINK_TEXT_LAMP_MODEL, "RLMP", true},
    {PJLINK_TEXT_FILTER_MODEL, "RFIL", true},
};

struct ResultText {
    int result;
    const char* text;
};
// Texts for PjLinkResultText; a result not listed here is reported as "Unknown result N.".
constexpr ResultText kResultTexts[] = {
    {PJLINK_OK, "Done."},
    {PJLINK_ERR_ARGUMENT, "An argument is missing or out of range."},
    {PJLINK_ERR_NO_SESSION, "There is no such session or listener."},
    {PJLINK_ERR_TOO_MANY, "Too many sessions or listeners are open."},
    {PJLINK_ERR_BUFFER, "The buffer is too small for the projector's answer."},
    {PJLINK_ERR_NEEDS_CLASS_2, "The projector is PJLink class 1; the command needs class 2."},
    {PJLINK_ERR_HOST, "The projector's host name cannot be resolved."},
    {PJLINK_ERR_CONNECT, "The projector cannot be reached (connection refused or unreachable)."},
    {PJLINK_ERR_TIMEOUT, "The projector did not answer in time."},
    {PJLINK_ERR_CLOSED, "The projector closed the connection without answering."},
    {PJLINK_ERR_SEND, "The command could not be sent to the projector."},
    {PJLINK_ERR_SOCKET, "No network socket could be opened or bound."},
    {PJLINK_ERR_BAD_GREETING, "The device did not greet as a PJLink projector."},
    {PJLINK_ERR_BAD_REPLY, "The projector's answer does not follow PJLink."},
    {PJLINK_ERR_LINE_TOO_LONG, "The projector sent a line that is too long."},
    {PJLINK_ERR_UNEXPECTED_ERRA,
     "The projector reported a password error although it asked for no password."},
    {PJLINK_ERR_PASSWORD_NEEDED, "The projector asks for a PJLink password; none was given."},
    {PJLINK_ERR_WRONG_PASSWORD, "The projector refused the PJLink password."},
    {PJLINK_ERR_NO_MD5,
     "The PJLink password cannot be sent: this system's crypto library offers no MD5 "
     "(FIPS mode)."},
    {PJLINK_ERR_UNDEFINED_COMMAND, "The projector does not support the command (ERR1)."},
    {PJLINK_ERR_OUT_OF_PARAMETER, "The projector does not accept the value (ERR2)."},
    {PJLINK_ERR_UNAVAILABLE_TIME, "The projector cannot do that now (ERR3)."},
    {PJLINK_ERR_PROJECTOR_FAILURE, "The projector reports a failure (ERR4)."},
};

}  // namespace

extern "C" {

PJLINK_API int PjLinkOpen(const char* host, int port, const char* password, int timeoutMs) {
    if (host == nullptr || port < 0 || port > 65535 || timeoutMs < 0 || timeoutMs > kMaxTimeoutMs)
        return PJLINK_ERR_ARGUMENT;
    // A null password is treated as an empty one.
    std::string secret = password == nullptr ? "" : password;
    // An overlong password is rejected before any lookup or connection.
    if (secret.size() > PJLINK_MAX_PASSWORD) return PJLINK_ERR_ARGUMENT;
    // Zero selects the default timeout. The chosen value bounds the opening below and is also
    // handed to the Session.
    if (timeoutMs == 0) timeoutMs = PJLINK_DEFAULT_TIMEOUT_MS;
    // One limit for the lookup, the connection, the greeting and the class.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint32_t address = 0;
    int result = resolveHost(host, address, deadline);
    if (result != PJLINK_OK) return result;
    // Port 0 selects the standard PJLink port.
    auto open = std::make_shared<OpenSession>(address, uint16_t(port == 0 ? PJLINK_PORT : port),
                                              secret, timeoutMs);
    result = open->session.open(deadline);
    // On failure the new session is dropped here, so no slot is used and no address is recorded.
    if (result != PJLINK_OK) return result;
    {
        std::lock_guard lock(g_tables);
        // Recorded before store. If the table then turns out full, PJLINK_ERR_TOO_MANY is returned
        // while the address stays known for notices.
        g_projectorAddresses.insert(address);
    }
    return store(g_sessions, std::move(open));
}

PJLINK_API int PjLinkClose(int session) {
    return release(g_sessions, session);
}

PJLINK_API int PjLinkSetTimeout(int session, int timeoutMs) {
    // Unlike PjLinkOpen, zero is rejected here rather than replaced by the default.
    if (timeoutMs <= 0 || timeoutMs > kMaxTimeoutMs) return PJLINK_ERR_ARGUMENT;
    auto open = lookup(g_sessions, session);
    if (!open) return PJLINK_ERR_NO_SESSION;
    std::lock_guard lock(open->use);
    open->session.setTimeout(timeoutMs);
    return PJLINK_OK;
}

PJLINK_API int PjLinkGetClass(int session) {
    auto open = lookup(g_sessions, session);
    if (!open) return PJLINK_ERR_NO_SESSION;
    std::lock_guard lock(open->use);
    // Returns the class number on success, so callers tell it from an error code by value.
    return open->session.projectorClass();
}

// Truncates instead of failing. With size 5, "Done." yields "Done" because one byte is kept for
// the NUL. A null out or a size below 1 returns out untouched.
PJLINK_API const char* PjLinkResultText(int result, char* out, int size) {
    if (out == nullptr || size < 1) return out;
    std::string text = "Unknown result " + std::to_string(result) + ".";
    // The loop does not break; each result is listed once, so at most one entry matches.
    for (const auto& entry : kResultTexts)
        if (entry.result == result) text = entry.text;
    size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return out;
}

PJLINK_API int PjLinkSetPower(int session, int on) {
    return runSet(session, '1', "POWR", on ? "1" : "0");
}

PJLINK_API int PjLinkGetPower(int session, int* state) {
    if (state == nullptr) return PJLINK_ERR_ARGUMENT;
    std::string value;
    int result = runQuery(session, '1', "POWR", "?", value);
    if (result != PJLINK_OK) return result;
    // Only a single digit 0 to 3 is accepted, and it is stored as that number.
    if (value.size() != 1 || value[0] < '0' || value[0] > '3') return PJLINK_ERR_BAD_REPLY;
    *state = value[0] - '0';
    return PJLINK_OK;
}

PJLINK_API int PjLinkSetInput(int session, const char* code) {
    if (code == nullptr || !isInputCode(code)) return PJLINK_ERR_ARGUMENT;
    // Class-1 input codes go out in the session's own class. Other codes are sent in class 2 and
    // need a class-2 projector.
    bool class1 = isClass1InputCode(code);
    return runSet(session, class1 ? inputClass(session) : '2', "INPT", code, !class1);
}

PJLINK_API int PjLinkGetInput(int session, char* code, int size) {
    if (code == nullptr || size < 1) return PJLINK_ERR_ARGUMENT;
    std::string value;
    int result = runQuery(session, inputClass(session), "INPT", "?", value);
    if (result != PJLINK_OK) return result;
    if (!isInputCode(value)) return PJLINK_ERR_BAD_REPLY;
    return copyText(value, code, size);
}

PJLINK_API int PjLinkGetInputList(int session, char* out, int size) {
    if (out == nullptr || size < 1) return PJLINK_ERR_ARGUMENT;
    std::string value;
    int result = runQuery(session, inputClass(session), "INST", "?", value);
    if (result != PJLINK_OK) return result;
    // Each space-separated word must be an input code. An empty answer or a double space gives an
    // empty word, which must also pass isInputCode. The raw text is copied unchanged.
    for (const auto& code : words(value))
        if (!isInputCode(code)) return PJLINK_ERR_BAD_REPLY;
    return copyText(value, out, size);
}

PJLINK_API int PjLinkSetMute(int session, int what, int on) {
    if (what < PJLINK_MUTE_VIDEO || what > PJLINK_MUTE_BOTH) return PJLINK_ERR_ARGUMENT;
    // The parameter is the mute kind digit followed by the state, for example what 3 with on set
    // gives "31".
    return runSet(session, '1', "AVMT", std::to_string(what) + (on ? "1" : "0"));
}

PJLINK_API int PjLinkGetMute(int session, int* video, int* audio) {
    if (video == nullptr || audio == nullptr) return PJLINK_ERR_ARGUMENT;
    std::string value;
    int result = runQuery(session, '1', "AVMT", "?", value);
    if (result != PJLINK_OK) return result;
    // Expects exactly a kind digit 1 to 3 and a state digit 0 or 1.
    if (value.size() != 2 || value[0] < '1' || value[0] > '3' ||
        (value[1] != '0' && value[1] != '1'))
        return PJLINK_ERR_BAD_REPLY;
    int what = value[0] - '0';
    bool on = value[1] == '1';
    *video = on && (what & PJLINK_MUTE_VIDEO) ? 1 : 0;
    *audio = on && (what & PJLINK_MUTE_AUDIO) ? 1 : 0;
    return PJLINK_OK;
}

PJLINK_API int PjLinkGetErrors(int session, int* parts) {
    if (parts == nullptr) return PJLINK_ERR_ARGUMENT;
    std::string value;
    int result = runQuery(session, '1', "ERST", "?", value);
    if (result != PJLINK_OK) return result;
    // The answer must be exactly PJLINK_PARTS digits, each 0 to 2. parts must have room for
    // PJLINK_PARTS ints.
    if (value.size() != PJLINK_PARTS ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '2'; }))
        return PJLINK_ERR_BAD_REPLY;
    for (int i = 0; i < PJLINK_PARTS; ++i) parts[i] = value[size_t(i)] - '0';
    return PJLINK_OK;
}

// Returns the number of lamps the projector reported, even when room is smaller, and fills only
// the first room entries. For example, "1200 1 300 0" gives a count of 2; with room 1 only
// lamps[0] = {1200, 1} is written. room 0 with a null array just counts.
PJLINK_API int PjLinkGetLamps(int session, PjLinkLamp* lamps, int room) {
    if (room < 0 || (lamps == nullptr && room > 0)) return PJLINK_ERR_ARGUMENT;
    std::string value;
    int result = runQuery(session, '1', "LAMP", "?", value);
    if (result != PJLINK_OK) return result;
    std::vector<std::string> items = words(value);
    // Pairs of hours and state are expected. An empty answer splits into one empty word and fails
    // here as odd.
    if (items.size() % 2 != 0 || items.size() / 2 > PJLINK_MAX_LAMPS) return PJLINK_ERR_BAD_REPLY;
    int count = int(items.size() / 2);
    for (int i = 0; i < count; ++i) {
        const std::string& hours = items[size_t(2 * i)];
        const std::string& on = items[size_t(2 * i + 1)];
        // The length test runs before std::stoi, so stoi only ever sees at most five digits and
        // cannot exceed int range.
        if (!allDigits(hours) || hours.size() > 5 || std::stoi(hours) > kMaxLampHours ||
            (on != "0" && on != "1"))
            return PJLINK_ERR_BAD_REPLY;
        if (i < room) lamps[i] = PjLinkLamp{std::stoi(hours), on == "1" ? 1 : 0};
    }
    return count;
}

PJLINK_API int PjLinkGetText(int session, int which, char* out, int size) {
    if (out == nullptr || size < 1) return PJLINK_ERR_ARGUMENT;
    // Only the first entry whose which matches is queried. If no entry matches, the loop falls
    // through to PJLINK_ERR_ARGUMENT without contacting the projector.
    for (const auto& entry : kTextCommands) {
        if (entry.which != which) continue;
        std::string value;
        int result =
            runQuery(session, entry.class2 ? '2' : '1', entry.command, "?", value, entry.class2);
        if (result != PJLINK_OK) return result;
        return copyText(value, out, size);
    }
    return PJLINK_ERR_ARGUMENT;
}

PJLINK_API int PjLinkGetInputName(int session, const char* code, char* out, int size) {
    if (code == nullptr || !isInputCode(code) || out == nullptr || size < 1)
        return PJLINK_ERR_ARGUMENT;
    std::string value;
    // The parameter is "?" followed by the input code, for example "?31".
    int result = runQuery(session, '2', "INNM", std::string("?") + code, value, true);
    if (result != PJLINK_OK) return result;
    return copyText(value, out, size);
}

PJLINK_API int PjLinkGetFilterHours(int session, int* hours) {
    if (hours == nullptr) return PJLINK_ERR_ARGUMENT;
    std::string value;
    int result = runQuery(session, '2', "FILT", "?", value, true);
    if (result != PJLINK_OK) return result;
    // At most five digits are allowed, which keeps std::stoi within int range.
    if (!allDigits(value) || value.size() > 5) return PJLINK_ERR_BAD_REPLY;
    *hours = std::stoi(value);
    return PJLINK_OK;
}

PJLINK_API int PjLinkSetFreeze(int session, int on) {
    return runSet(session, '2', "FREZ", on ? "1" : "0", true);
}

PJLINK_API int PjLinkGetFreeze(int session, int* on) {
    if (on == nullptr) return PJLINK_ERR_ARGUMENT;
    std::string value;
    int result = runQuery(session, '2', "FREZ", "?", value, true);
    if (result != PJLINK_OK) return result;
    if (value != "0" && value != "1") return PJLINK_ERR_BAD_REPLY;
    *on = value == "1" ? 1 : 0;
    return PJLINK_OK;
}

PJLINK_API int PjLinkAdjustVolume(int session, int which, int up) {
    if (which != PJLINK_VOLUME_SPEAKER && which != PJLINK_VOLUME_MICROPHONE)
        return PJLINK_ERR_ARGUMENT;
    // Speaker and microphone use separate commands; a nonzero up sends "1" and zero sends "0".
    return runSet(session, '2', which == PJLINK_VOLUME_SPEAKER ? "SVOL" : "MVOL", up ? "1" : "0",
                  true);
}

PJLINK_API int PjLinkSearch(int port, int answerPort, int waitMs, PjLinkFound* found, int room) {
    // waitMs 0 is accepted here and gives a search that only reads datagrams already waiting.
    if (port < 0 || port > 65535 || answerPort < 0 || answerPort > 65535 || waitMs < 0 ||
        waitMs > kMaxTimeoutMs || room < 0 || (found == nullptr && room > 0))
        return PJLINK_ERR_ARGUMENT;
    std::vector<Found> answers;
    // Port 0 selects the standard PJLink port, while answerPort is passed through unchanged.
    int result =
        search(uint16_t(port == 0 ? PJLINK_PORT : port), uint16_t(answerPort), waitMs, answers);
    if (result != PJLINK_OK) return result;
    // Copies at most room answers but returns the full count, so a caller can size its array and
    // call again.
    for (size_t i = 0; i < answers.size() && int(i) < room; ++i) {
        copyField(found[i].address, lanterra::pjsearch::dottedAddress(answers[i].address));
        copyField(found[i].mac, answers[i].mac);
    }
    return int(answers.size());
}

PJLINK_API int PjLinkNoticeOpen(int port) {
    if (port < 0 || port > 65535) return PJLINK_ERR_ARGUMENT;
    auto open = std::make_shared<OpenListener>();
    // The port actually bound is kept by the listener, and PjLinkNoticePort reports it.
    int result = open->listener.open(uint16_t(port));
    if (result != PJLINK_OK) return result;
    return store(g_listeners, std::move(open));
}

PJLINK_API int PjLinkNoticePort(int listener) {
    auto open = lookup(g_listeners, listener);
    return open ? int(open->listener.port()) : int(PJLINK_ERR_NO_SESSION);
}

PJLINK_API int PjLinkNoticeWait(int listener, int waitMs, PjLinkNotice* notice) {
    if (notice == nullptr || waitMs < 0 || waitMs > kMaxTimeoutMs) return PJLINK_ERR_ARGUMENT;
    auto open = lookup(g_listeners, listener);
    if (!open) return PJLINK_ERR_NO_SESSION;
    std::lock_guard lock(open->use);
    // Only notices from addresses known through PjLinkOpen or PjLinkNoticeExpect are returned. The
    // listener's mutex is held for up to waitMs, so a second wait on the same listener blocks
    // behind this one, while Port, Descriptor and Dropped take no lock.
    return open->listener.wait(waitMs, knownProjector, *notice);
}

PJLINK_API int PjLinkNoticeExpect(const char* host, int timeoutMs, char* address, int size) {
    // address must hold at least PJLINK_ADDRESS_SIZE bytes for the dotted form.
    if (host == nullptr || address == nullptr || size < PJLINK_ADDRESS_SIZE || timeoutMs < 0 ||
        timeoutMs > kMaxTimeoutMs)
        return PJLINK_ERR_ARGUMENT;
    if (timeoutMs == 0) timeoutMs = PJLINK_DEFAULT_TIMEOUT_MS;
    uint32_t resolved = 0;
    const int result = resolveHost(
        host, resolved, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    if (result != PJLINK_OK) return result;
    {
        std::lock_guard lock(g_tables);
        // Marks the address as a known projector without opening a session, so its notices pass
        // PjLinkNoticeWait.
        g_projectorAddresses.insert(resolved);
    }
    return copyText(lanterra::pjsearch::dottedAddress(resolved), address, size);
}

PJLINK_API int PjLinkNoticeDescriptor(int listener) {
    auto open = lookup(g_listeners, listener);
    // Returns the listener's descriptor, which a caller can poll before calling PjLinkNoticeWait.
    return open ? open->listener.descriptor() : int(PJLINK_ERR_NO_SESSION);
}

PJLINK_API int PjLinkNoticeDropped(int listener) {
    auto open = lookup(g_listeners, listener);
    return open ? open->listener.dropped() : PJLINK_ERR_NO_SESSION;
}

PJLINK_API int PjLinkNoticeClose(int listener) {
    return release(g_listeners, listener);
}

}  // extern "C"
