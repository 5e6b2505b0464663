/*
 * Simulates a projector that answers binary command frames. Each frame passes through respond(),
 * which logs it, applies any fault rules, answers it from the projector state through answer() and
 * wraps the reply in a reply or error frame. Lamp warm-up and cool-down run on a steady clock that
 * advanceClock() checks whenever a frame arrives. A viewer block is held as pending and copied
 * into the transfer buffer by settle() at the next respond() or forgetViewerFiles(), so data_ must
 * keep that block's bytes until then. Finished viewer files move to received_, and their buffers
 * are reused through spare_.
 */
#include "pjsim/Projector.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "linqwire/FrameAssembler.h"

namespace lanterra::pjsim {

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v little-endian into two bytes and grows the buffer when they lie past its end, so a
// reply can be filled in any order.
void put16(Bytes& d, size_t at, uint32_t v) {
    if (d.size() < at + 2) d.resize(at + 2);
    d[at] = uint8_t(v);
    d[at + 1] = uint8_t(v >> 8);
}
// Writes the low half at `at` and the high half at at+2, which gives four bytes little-endian.
void put32(Bytes& d, size_t at, uint32_t v) {
    put16(d, at, v & 0xFFFF);
    put16(d, at + 2, v >> 16);
}
// Writes at most room-1 characters followed by a NUL, so a text of room characters or more is cut.
// For example, room 16 keeps 15 characters and the terminator.
void putText(Bytes& d, size_t at, const std::string& text, size_t room) {
    if (d.size() < at + room) d.resize(at + room);
    size_t n = std::min(text.size(), room - 1);
    std::memcpy(d.data() + at, text.data(), n);
    d[at + n] = 0;
}
// Reads past the end return 0 and never fault, so a short command reads its missing fields as
// zero.
uint16_t get16(const Bytes& d, size_t at) {
    return at + 2 <= d.size() ? uint16_t(d[at] | (d[at + 1] << 8)) : 0;
}
// Yields 0 unless all four bytes are present, even when the first two are.
uint32_t get32(const Bytes& d, size_t at) {
    return at + 4 <= d.size() ? uint32_t(get16(d, at)) | (uint32_t(get16(d, at + 2)) << 16) : 0;
}
// A missing byte reads as 0, the same as a field sent as zero.
uint8_t at(const Bytes& d, size_t i) {
    return i < d.size() ? d[i] : 0;
}

// A reply frame carries the command's high byte with 0x20 set, and its low byte unchanged.
Bytes replyFrame(int code, const Bytes& data) {
    return transport::buildFrame(uint8_t((code >> 8) | 0x20), uint8_t(code), data.data(),
                                 data.size());
}
// An error frame sets 0xA0 on the high byte instead of 0x20, which marks the command as refused.
Bytes errorFrame(int code, const Bytes& data) {
    return transport::buildFrame(uint8_t((code >> 8) | 0xA0), uint8_t(code), data.data(),
                                 data.size());
}

}  // namespace

// Only these three gains exist, so a gain set or query with any other key is answered as unknown.
Projector::Projector() {
    state_.gains[{0, 0}] = Gain{};                  // brightness
    state_.gains[{1, 0}] = Gain{};                  // contrast
    state_.gains[{5, 0}] = Gain{20, 0, 63, 20, 1};  // volume
}

// loggedEnds_ holds cumulative end offsets into loggedBytes_. Each frame is the stretch from the
// previous end to its own.
std::vector<std::vector<uint8_t>> Projector::commands() const {
    std::vector<Bytes> frames;
    frames.reserve(loggedEnds_.size());
    size_t begin = 0;
    for (size_t end : loggedEnds_) {
        frames.emplace_back(loggedBytes_.begin() + std::ptrdiff_t(begin),
                            loggedBytes_.begin() + std::ptrdiff_t(end));
        begin = end;
    }
    return frames;
}

// Counts logged frames whose first two bytes form code. A frame shorter than two bytes is never
// counted.
int Projector::countCommands(int code) const {
    int count = 0;
    size_t begin = 0;
    for (size_t end : loggedEnds_) {
        if (end - begin >= 2 && commandCode(loggedBytes_[begin], loggedBytes_[begin + 1]) == code)
            ++count;
        begin = end;
    }
    return count;
}

// The codes are 3 for warming, 4 for on, 5 for cooling and 0 for standby. status() and
// statusSelector() report this value.
uint8_t Projector::powerCode() const {
    if (state_.power) return state_.lampWarming ? 3 : 4;
    return state_.lampCooling ? 5 : 0;
}

// Ends a lamp change once its time has passed. respond() and settle() call it, so the state moves
// only when a frame arrives.
void Projector::advanceClock() {
    if (!state_.lampWarming && !state_.lampCooling) return;
    // A state set from outside (a test, --cooling) stays until a power
    // command starts the clock.
    if (lampChangeEnds_ == std::chrono::steady_clock::time_point{}) return;
    const int ms = state_.lampWarming ? state_.warmUpMs : state_.coolDownMs;
    // With cool-down at zero or below, the lamp stays cooling until a test clears it. A warm-up of
    // zero ends at the first check.
    if (ms <= 0 && state_.lampCooling) return;  // cools until a test ends it
    if (ms > 0 && std::chrono::steady_clock::now() < lampChangeEnds_) return;
    state_.lampWarming = false;
    state_.lampCooling = false;
}

// Warm-up starts only when the power goes from off to on. Powering on while already on keeps the
// running warm-up, but it still cancels any cool-down.
void Projector::powerOn() {
    if (!state_.power) {
        state_.lampWarming = state_.warmUpMs > 0;
        lampChangeEnds_ =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(state_.warmUpMs);
    }
    state_.power = true;
    state_.lampCooling = false;
}

// Cool-down starts only on the change from on to off, and it always ends warming.
void Projector::powerOff() {
    if (state_.power) {
        state_.lampCooling = true;
        lampChangeEnds_ =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(state_.coolDownMs);
    }
    state_.power = false;
    state_.lampWarming = false;
}

namespace {

// What a projector in standby still answers: power, status and information.
bool takenInStandby(int code) {
    // Power on and off stay allowed, as do all of group 0, 0x01A1 and group 3 except the three
    // commands that change settings (0x0310, 0x038B, 0x0328).
    const int group = code >> 8;
    return code == commandCode(0x02, 0x00) || code == commandCode(0x02, 0x01) || group == 0x00 ||
           code == commandCode(0x01, 0xA1) ||
           (group == 0x03 && code != commandCode(0x03, 0x10) && code != commandCode(0x03, 0x8B) &&
            code != commandCode(0x03, 0x28));
}

constexpr uint8_t kStandbyError1 = 0x02, kStandbyError2 = 0x0D;

}  // namespace

// Each frame is logged before the length check, cut to kLoggedFrameBytes. A frame under six bytes
// is logged but gets no reply.
Response Projector::respond(const Bytes& frame) {
    // This must run before data_ is overwritten below, because the pending viewer block from the
    // previous frame is copied out of data_.
    settle();
    loggedBytes_.insert(loggedBytes_.end(), frame.begin(),
                        frame.begin() + std::ptrdiff_t(std::min(frame.size(), kLoggedFrameBytes)));
    loggedEnds_.push_back(loggedBytes_.size());
    Response response;
    if (frame.size() < 6) return response;
    int code = commandCode(frame[0], frame[1]);
    Bytes& data = data_;
    // The payload leaves out the five leading bytes and the last byte of the frame.
    data.assign(frame.begin() + 5, frame.end() - 1);

    bool silence = false, drop = false, otherFirst = false;
    std::optional<FaultRule> errorRule, lengthRule;
    // Every rule for this code, or for any code (-1), applies. Delays add up, while for ErrorReply
    // and WrongLength the last matching rule wins. A positive count is used up even when the frame
    // is dropped or silenced, and the rule is removed at zero. A count of zero or less keeps the
    // rule.
    for (auto it = faults_.begin(); it != faults_.end();) {
        if (it->command != -1 && it->command != code) {
            ++it;
            continue;
        }
        switch (it->action) {
            case FaultRule::Action::Silence:
                silence = true;
                break;
            case FaultRule::Action::Drop:
                drop = true;
                break;
            case FaultRule::Action::Delay:
                response.delayMs += it->delayMs;
                break;
            case FaultRule::Action::OtherReplyFirst:
                otherFirst = true;
                break;
            case FaultRule::Action::ErrorReply:
                errorRule = *it;
                break;
            case FaultRule::Action::WrongLength:
                lengthRule = *it;
                break;
        }
        if (it->count > 0 && --it->count == 0) {
            it = faults_.erase(it);
        } else {
            ++it;
        }
    }
    if (drop) {
        response.drop = true;
        return response;
    }
    if (silence) return response;

    bool error = false;
    uint8_t e1 = 0, e2 = 0;
    // viewerBlock() sets dropPending_ in answer() when it hits dropAtBlock_. Clearing it here
    // keeps one frame's drop from reaching the next.
    dropPending_ = false;
    advanceClock();
    // An error rule injected for this command wins over the standby refusal.
    if (state_.refuseInStandby && !state_.power && !takenInStandby(code) && !errorRule) {
        FaultRule refusal;
        refusal.action = FaultRule::Action::ErrorReply;
        refusal.e1 = kStandbyError1;
        refusal.e2 = kStandbyError2;
        errorRule = refusal;
    }
    // A command answered with an injected error is refused: it changes
    // nothing, as a projector that refuses a command does not carry it out.
    Bytes reply = errorRule ? Bytes{} : answer(code, data, error, e1, e2);
    if (dropPending_) {
        response.drop = true;
        return response;
    }
    if (errorRule) {
        error = true;
        e1 = errorRule->e1;
        e2 = errorRule->e2;
    }
    // An error from answer() with no codes set is sent as {0, 0}, because e1 and e2 start at zero.
    if (error) reply = {e1, e2};
    if (!error) {
        // Canned replies replace the computed one but leave its effects on state. Patches then
        // overwrite single bytes and grow the reply as needed. For example, patching offset 3 of a
        // one-byte reply gives four bytes.
        if (auto r = state_.replies.find(code); r != state_.replies.end()) reply = r->second;
        if (auto p = state_.patches.find(code); p != state_.patches.end()) {
            for (auto [offset, value] : p->second) {
                if (reply.size() <= offset) reply.resize(offset + 1);
                reply[offset] = value;
            }
        }
    }
    if (lengthRule) {
        // By default the reply is made one byte short, for example 16 bytes become 15, and an
        // empty reply becomes one byte. An error becomes three bytes. A positive delayMs on the
        // rule sets the length outright. The result never exceeds kMaxFrameData.
        size_t length = reply.empty() ? 1 : reply.size() - 1;
        if (error) length = 3;
        if (lengthRule->delayMs > 0) length = size_t(lengthRule->delayMs);
        reply.resize(std::min(length, transport::kMaxFrameData));
    }
    if (otherFirst) {
        // The unrequested reply is to 0x0081, or to 0x00C0 when 0x0081 was itself asked, so it
        // never repeats the code asked.
        int other =
            code == commandCode(0x00, 0x81) ? commandCode(0x00, 0xC0) : commandCode(0x00, 0x81);
        response.frames.push_back(replyFrame(other, Bytes(16, 0)));
    }
    response.frames.push_back(error ? errorFrame(code, reply) : replyFrame(code, reply));
    return response;
}

// Builds a 128-byte status block with a fixed 1024x768 resolution at 60 and fixed values besides.
// Only power, input, signal, mutes, the cooling flag, the power code and gainForm follow the
// state.
std::vector<uint8_t> Projector::status() const {
    const auto& s = state_;
    Bytes d(128, 0);
    d[0] = 0;
    d[2] = 1;  // input reported as a plain number in byte 6
    d[3] = s.power ? 1 : 0;
    d[5] = s.power ? 0 : 100;
    d[6] = s.input;
    d[7] = s.signalType;
    d[8] = 0;
    put32(d, 12, 1024);
    put16(d, 16, 768);
    d[18] = 60;
    put32(d, 20, 1344);
    put16(d, 24, 806);
    d[26] = 0;
    d[28] = s.pictureMute;
    d[29] = s.soundMute;
    d[30] = s.osdMute;
    for (int i = 0; i < 5; ++i) put16(d, 34 + 2 * size_t(i), uint32_t(i + 1));
    d[67] = s.lampCooling ? 1 : 0;
    d[68] = powerCode();
    d[69] = 0;
    d[70] = s.gainForm;
    return d;
}

// Only selectors 0 and 2 carry data. Any other selector returns 16 zero bytes.
std::vector<uint8_t> Projector::statusSelector(uint8_t selector) const {
    const auto& s = state_;
    Bytes d(16, 0);
    if (selector == 0) {
        d[2] = 0;
        d[13] = s.gainForm;
    } else if (selector == 2) {
        d[1] = powerCode();
        d[2] = s.lampCooling ? 16 : 0;
        d[3] = s.input;
        d[4] = s.signalType;
        d[5] = 0;
        d[6] = s.pictureMute;
        d[7] = s.soundMute;
        d[8] = s.osdMute;
    }
    return d;
}

std::vector<uint8_t> Projector::setting(uint8_t selector) const {
    Bytes d(32, 0);
    switch (selector) {
        case 0:
            d[0] = 1;
            d[2] = 1;
            for (int i = 0; i < 5; ++i) put16(d, 5 + 2 * size_t(i), uint32_t(10 + i));
            break;
        case 1:
            d[0] = 1;
            break;
        case 2:
            d[1] = state_.power ? 0 : 100;
            d[3] = 7;
            break;
        default:
            // For an unknown selector, each byte holds its own index (0 to 31), so a reader can
            // see which bytes it took.
            for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(i);
            break;
    }
    return d;
}

std::vector<uint8_t> Projector::information() const {
    Bytes d(98, 0);
    // The name takes 48 characters plus a NUL in the first 49 bytes. The four counters follow at
    // 82, 86, 90 and 94.
    putText(d, 0, state_.name, 49);
    put32(d, 82, state_.lampUsage);
    put32(d, 86, state_.counter1);
    put32(d, 90, state_.counter2);
    put32(d, 94, state_.counter3);
    return d;
}

std::vector<uint8_t> Projector::answer(int code, const Bytes& data, bool& error, uint8_t& e1,
                                       uint8_t& e2) {
    auto& s = state_;
    switch (code) {
        case commandCode(0x02, 0x00):
            powerOn();
            return {};
        case commandCode(0x02, 0x01):
            powerOff();
            return {};
        case commandCode(0x02, 0x03): {
            // The terminal is taken from data[1]. One not listed in terminals is answered 0xFF and
            // the input stays as it was.
            uint8_t input = at(data, 1);
            if (std::find(s.terminals.begin(), s.terminals.end(), input) == s.terminals.end())
                return {0xFF};
            s.input = input;
            return {0x00};
        }
        case commandCode(0x02, 0x10):
            s.pictureMute = true;
            return {};
        case commandCode(0x02, 0x11):
            s.pictureMute = false;
            return {};
        case commandCode(0x02, 0x12):
            s.soundMute = true;
            return {};
        case commandCode(0x02, 0x13):
            s.soundMute = false;
            return {};
        case commandCode(0x02, 0x14):
            s.osdMute = true;
            return {};
        case commandCode(0x02, 0x15):
            s.osdMute = false;
            return {};
        case commandCode(0x03, 0x10): {
            // A gain is keyed by data[0] and data[1]. The value at data[3..4] is clamped to the
            // gain's range, so for volume 90 becomes 63.
            auto it = s.gains.find({at(data, 0), at(data, 1)});
            if (it == s.gains.end()) {
                error = true;
                e1 = 1;
                e2 = 1;
                return {};
            }
            Gain& g = it->second;
            g.current = std::clamp<uint16_t>(get16(data, 3), g.minimum, g.maximum);
            return {0x00};
        }
        case commandCode(0x00, 0xC0):
            return status();
        case commandCode(0x03, 0x03):
        case commandCode(0x03, 0x04):
        case commandCode(0x03, 0x05): {
            Bytes d(16, 0);
            auto it = s.gains.find({at(data, 0), at(data, 1)});
            if (it == s.gains.end()) {
                d[0] = 0xFF;
                return d;
            }
            const Gain& g = it->second;
            // Byte 0 is 0 for 0x0303 and 2 for the other two queries. The range, default and
            // current values follow, with the step at byte 13.
            d[0] = code == commandCode(0x03, 0x03) ? 0 : 2;
            put16(d, 1, g.minimum);
            put16(d, 3, g.maximum);
            put16(d, 5, g.defaultValue);
            put16(d, 7, g.current);
            d[13] = g.step;
            return d;
        }
        case commandCode(0x03, 0x8A):
            return information();
        case commandCode(0x03, 0x8C): {
            Bytes d(16, 0);
            put32(d, 0, s.lampUsage);
            put32(d, 4, s.lampUsageExtra);
            put32(d, 8, s.lampLimit);
            put32(d, 12, s.filterUsage);
            return d;
        }
        case commandCode(0x00, 0x92): {
            Bytes d(40, 0);
            std::memcpy(d.data() + 3, s.sourceText.data(),
                        std::min<size_t>(s.sourceText.size(), 15));
            d[38] = s.horizontalPolarity;
            d[39] = s.verticalPolarity;
            return d;
        }
        case commandCode(0x00, 0x88):
            return Bytes(s.errorStatus.begin(), s.errorStatus.end());
        case commandCode(0x01, 0x80): {
            // An upload is refused with 0 when its size is zero or larger than maxLogoSize.
            // Accepting a new one discards any unfinished upload.
            uint32_t size = get32(data, 0);
            if (size == 0 || size > s.maxLogoSize) return {0x00};
            logoUpload_ = LogoUpload{size, get16(data, 4), 0, {}, 0, 0};
            return {0x01};
        }
        case commandCode(0x01, 0x81):
            if (!logoUpload_) return {0x01};
            logoUpload_->format = at(data, 0);
            return {0x00};
        case commandCode(0x01, 0x82):
            return logoBlock(data);
        case commandCode(0x01, 0x84): {
            Bytes d(2, 0);
            // The checksum is the 16-bit wrapping sum of all logo bytes received, or 0 without an
            // upload.
            put16(d, 0, logoUpload_ ? logoUpload_->sum : 0);
            return d;
        }
        case commandCode(0x01, 0x85): {
            // After each logo block, this answers "busy" (1) logoBusyPolls times before it reports
            // ready (0).
            if (logoUpload_ && logoUpload_->busyLeft > 0) {
                --logoUpload_->busyLeft;
                return {0x01};
            }
            return {0x00};
        }
        case commandCode(0x01, 0x86):
            if (!logoUpload_) return {0x01};
            // Bytes past the declared size are dropped before the logo is stored, and the upload
            // then ends.
            logoUpload_->bytes.resize(
                std::min<size_t>(logoUpload_->bytes.size(), logoUpload_->size));
            logo_ = Logo{logoUpload_->format, logoUpload_->bytes};
            logoUpload_.reset();
            return {0x00};
        case commandCode(0x00, 0x81): {
            Bytes d(16, 0);
            // Bit 0x20 marks cooling and bit 0x10 marks power on. All other bits and bytes are
            // zero.
            d[0] = uint8_t((s.lampCooling ? 0x20 : 0) | (s.power ? 0x10 : 0));
            return d;
        }
        case commandCode(0x01, 0xA0):
            // Sub-command 0 asks whether the viewer is supported. Sub-command 2 empties the cache,
            // and any other sub-command is acknowledged without effect.
            if (at(data, 0) == 0) return {uint8_t(s.viewerSupported ? 1 : 0)};
            if (!s.viewerSupported) {
                error = true;
                return {};
            }
            if (at(data, 0) == 2) cache_.clear();
            return {0x00};
        case commandCode(0x01, 0xA1): {
            if (!s.viewerSupported) {
                error = true;
                return {};
            }
            Bytes d(8, 0);
            put16(d, 0, 1);
            put16(d, 2, uint32_t(cache_.size()));
            put16(d, 4, s.screenWidth);
            put16(d, 6, s.screenHeight);
            return d;
        }
        case commandCode(0x01, 0xA2):
            return viewerHeader(data, error, e1, e2);
        case commandCode(0x01, 0xA3): {
            // viewerBlock() may set dropPending_ here, and respond() then sends no reply at all.
            return viewerBlock(data, dropPending_);
        }
        case commandCode(0x00, 0x85):
            return setting(at(data, 0));
        case commandCode(0x03, 0x95): {
            Bytes d(8, 0);
            put32(d, 4, s.usageRemaining);
            return d;
        }
        case commandCode(0x00, 0xC1): {
            // A count byte is followed by the terminal numbers in list order.
            Bytes d{uint8_t(s.terminals.size())};
            d.insert(d.end(), s.terminals.begin(), s.terminals.end());
            return d;
        }
        case commandCode(0x00, 0xC2): {
            // The index in data[1] is 1-based. Zero or one past the list is answered {1, 0}.
            size_t index = at(data, 1);
            if (index == 0 || index > s.terminalNames.size()) return {0x01, 0x00};
            const std::string& n = s.terminalNames[index - 1];
            Bytes d{0x00, uint8_t(n.size())};
            d.insert(d.end(), n.begin(), n.end());
            d.push_back(0);
            return d;
        }
        case commandCode(0x03, 0x8B): {
            // The name starts at data[1] and ends at the first NUL. A name longer than 48
            // characters is refused with {0, 2} and the old name stays.
            std::string name(
                reinterpret_cast<const char*>(data.data()) + std::min<size_t>(1, data.size()),
                data.size() > 1 ? data.size() - 1 : 0);
            name = name.substr(0, name.find('\0'));
            if (name.size() > 48) return {0x00, 0x02};
            s.name = name;
            return {0x00, 0x00};
        }
        case commandCode(0x00, 0xD0): {
            Bytes d(20, 0);
            // The length byte and the text both stop at 15 characters, matching the 16 bytes
            // putText keeps.
            d[2] = uint8_t(std::min<size_t>(s.sourceName.size(), 15));
            putText(d, 3, s.sourceName, 16);
            return d;
        }
        case commandCode(0x01, 0x88): {
            std::string text(data.begin(), data.end());
            text = text.substr(0, text.find('\0'));
            // With no passcode set, any text is accepted.
            return {uint8_t(s.logoPasscode.empty() || text == s.logoPasscode ? 0 : 1)};
        }
        case commandCode(0x01, 0x90):
            s.viewerControl = at(data, 0);
            return {0x00};
        case commandCode(0x03, 0x28):
            s.imageSensor = at(data, 1);
            return {0x00};
        case commandCode(0x03, 0x29):
            return {0x00, s.imageSensor, 0x00, 0x00};
        case commandCode(0x03, 0x2B): {
            Bytes d(966, 0);
            put16(d, 2, 16);
            put16(d, 4, 12);
            // Fills the pattern bytes with i*7 cut to eight bits, after the 16 and 12 at bytes 2
            // and 4.
            for (size_t i = 6; i < d.size(); ++i) d[i] = uint8_t(i * 7);
            return d;
        }
        case commandCode(0x03, 0x96): {
            // A first byte above 1 is an error with e1 = 1; e2 stays 0 from respond(). In data[1],
            // 0 selects lamp usage, 2 the limit and any other value the extra counter.
            if (at(data, 0) > 1) {
                error = true;
                e1 = 1;
                return {};
            }
            Bytes d(8, 0);
            d[0] = at(data, 0);
            d[1] = at(data, 1);
            uint32_t value = at(data, 1) == 0   ? s.lampUsage
                             : at(data, 1) == 2 ? s.lampLimit
                                                : s.lampUsageExtra;
            put32(d, 2, value);
            return d;
        }
        case commandCode(0x00, 0xBF):
            return statusSelector(at(data, 0));
        default:
            // A command this projector does not know: "not supported".
            error = true;
            e1 = 0;
            e2 = 0;
            return {};
    }
}

std::vector<uint8_t> Projector::viewerHeader(const Bytes& data, bool& error, uint8_t& e1,
                                             uint8_t& e2) {
    const auto& s = state_;
    if (!s.viewerSupported) {
        error = true;
        return {};
    }
    // Ending a transfer returns 1 when a completed or cached file is shown and 0 when there is
    // none. Every received copy with that name is marked shown.
    if (at(data, 0) == 1) {
        // End header: show the file just completed (or the one the projector held).
        if (lastComplete_) {
            lastComplete_->shown = true;
            onScreen_ = lastComplete_->name;
            for (auto& f : received_)
                if (f.name == lastComplete_->name) f.shown = true;
            return {0x01};
        }
        return {0x00};
    }
    // The header is read at fixed offsets: size at 1, a seven-byte stamp at 5, width at 13, height
    // at 15, block size at 17, and a name length at 32 with the name from 33. The name is cut to
    // the bytes present.
    if (data.size() < 34) {
        error = true;
        e1 = 2;
        e2 = 0;
        return {};
    }
    ViewerFile file;
    file.declaredSize = get32(data, 1);
    std::copy(data.begin() + 5, data.begin() + 12, file.stamp.begin());
    file.width = get16(data, 13);
    file.height = get16(data, 15);
    file.blockSize = get16(data, 17);
    size_t nameLength = std::min<size_t>(data[32], data.size() - 33);
    file.name.assign(reinterpret_cast<const char*>(data.data()) + 33, nameLength);
    if (file.blockSize == 0) {
        error = true;
        e1 = 2;
        e2 = 0;
        return {};
    }
    if (s.refuseOversize && (file.width > s.screenWidth || file.height > s.screenHeight)) {
        error = true;
        e1 = 5;
        e2 = 1;
        return {};
    }
    Bytes d(16, 0);
    // A file matching a cached one by name, size and stamp is answered with d[0] = 1 and no
    // transfer. Any transfer already under way is left in place.
    for (const auto& held : cache_) {
        if (held.name == file.name && held.declaredSize == file.declaredSize &&
            held.stamp == file.stamp) {
            lastComplete_ = held;
            d[0] = 1;
            return d;
        }
    }
    // The block count is the size divided by the block size, rounded up. For example, 1000 bytes
    // in 256-byte blocks give 4 blocks and a 1024-byte buffer.
    file.blocks = uint16_t((file.declaredSize + file.blockSize - 1) / file.blockSize);
    // d[1] reports the cache: 1 when there is none, 2 when full, 0 otherwise.
    d[1] = !s.hasCache ? 1 : s.cacheFull ? 2 : 0;
    put16(d, 14, file.blocks);
    // The previous transfer's buffer is offered for reuse before the spare is taken for this one.
    if (transfer_) recycle(std::move(transfer_->file.bytes));
    file.bytes = std::exchange(spare_, {});
    // Each block writes its whole stretch, zero past what it carries, so the
    // memory needs no clearing first.
    file.bytes.resize(size_t(file.blocks) * file.blockSize);
    const uint16_t blocks = file.blocks;
    transfer_ = Transfer{std::move(file), std::vector<bool>(blocks, false), blocks, false};
    lastComplete_.reset();
    // A zero-size file completes at once and goes to received_, but it is never cached.
    if (file.blocks == 0) {
        transfer_->complete = true;
        keepReceived(transfer_->file, false);
    }
    return d;
}

// Keeps only the largest buffer seen as the spare, so the next transfer can often resize it
// without allocating.
void Projector::recycle(std::vector<uint8_t>&& bytes) {
    if (bytes.capacity() > spare_.capacity()) spare_ = std::move(bytes);
}

void Projector::forgetViewerFiles() {
    // A block still pending is written first, so the file it may complete is cleared with the
    // rest.
    settle();
    for (ViewerFile& f : received_) recycle(std::move(f.bytes));
    received_.clear();
}

// The file moves to the received list; the cache and the file to show next
// need only its name, size and stamp, not a copy of its bytes.
void Projector::keepReceived(ViewerFile& file, bool mayCache) {
    // The bytes are moved out so that the copy made for the cache and lastComplete_ carries only
    // the description. They are then restored and go into received_.
    std::vector<uint8_t> bytes = std::move(file.bytes);
    ViewerFile described = file;
    file.bytes = std::move(bytes);
    received_.push_back(std::move(file));
    if (mayCache && state_.hasCache && !state_.cacheFull) cache_.push_back(described);
    lastComplete_ = std::move(described);
}

std::vector<uint8_t> Projector::viewerBlock(const Bytes& data, bool& drop) {
    // The reply echoes the block number and count, padded to four bytes.
    Bytes echo(data.begin(), data.begin() + std::min<size_t>(4, data.size()));
    echo.resize(4, 0);
    uint16_t number = get16(data, 0);
    uint16_t count = get16(data, 2);
    if (number == 0xFFFF) {  // abort
        // A completed transfer's buffer already belongs to received_, so only an unfinished one is
        // recycled.
        if (transfer_ && !transfer_->complete) recycle(std::move(transfer_->file.bytes));
        transfer_.reset();
        return echo;
    }
    // The drop at dropAtBlock_ happens once. That block is neither answered nor stored, so the
    // sender must resend it.
    if (dropAtBlock_ >= 0 && number == dropAtBlock_) {
        dropAtBlock_ = -1;
        drop = true;
        return {};
    }
    // A block resent after the last one arrived changes nothing: the file
    // has been handed over already.
    if (!transfer_ || transfer_->complete || number >= transfer_->file.blocks) return echo;
    // The copy is limited to the count claimed, the block size and the payload actually present.
    const size_t n = std::min<size_t>(
        {count, transfer_->file.blockSize, data.size() - std::min<size_t>(4, data.size())});
    // Only the block's place and length are noted. Its bytes stay in data_ until settle() copies
    // them at the next respond().
    pendingBlock_ = PendingBlock{number, n};
    return echo;
}

void Projector::settle() {
    advanceClock();
    if (!pendingBlock_) return;
    const PendingBlock block = *pendingBlock_;
    pendingBlock_.reset();
    // pendingBlock_ is only set while transfer_ holds a transfer with that block in range, so this
    // dereference needs no check.
    auto& t = *transfer_;
    const size_t offset = size_t(block.number) * t.file.blockSize;
    std::copy_n(data_.begin() + 4, block.count, t.file.bytes.begin() + std::ptrdiff_t(offset));
    // The rest of the block is zero-filled, so a short block leaves no stale bytes from the
    // recycled buffer. For example, block 3 of a 1000-byte file carries 232 bytes at offset 768,
    // followed by 24 zeros.
    std::fill_n(t.file.bytes.begin() + std::ptrdiff_t(offset + block.count),
                t.file.blockSize - block.count, 0);
    // A resent block overwrites its bytes but is counted only once toward missing.
    if (!t.have[block.number]) {
        t.have[block.number] = true;
        --t.missing;
    }
    if (!t.complete && t.missing == 0) {
        t.complete = true;
        // The buffer is cut back from whole blocks to the declared size before the file is kept
        // and may be cached.
        t.file.bytes.resize(std::min<size_t>(t.file.bytes.size(), t.file.declaredSize));
        keepReceived(t.file, true);
    }
}

std::vector<uint8_t> Projector::logoBlock(const Bytes& data) {
    // The reply echoes the first four bytes plus a status byte, which is 2 without an upload and 0
    // otherwise.
    Bytes d(data.begin(), data.begin() + std::min<size_t>(4, data.size()));
    d.resize(5, 0);
    if (!logoUpload_) {
        d[4] = 2;
        return d;
    }
    // Blocks carry at most 1024 bytes. They are appended in arrival order, whatever number they
    // carry, and each byte is added to the wrapping sum.
    uint16_t count = std::min<uint16_t>(get16(data, 2), 1024);
    size_t n = std::min<size_t>(count, data.size() > 4 ? data.size() - 4 : 0);
    for (size_t i = 0; i < n; ++i) {
        logoUpload_->bytes.push_back(data[4 + i]);
        logoUpload_->sum = uint16_t(logoUpload_->sum + data[4 + i]);
    }
    // Every block restarts the count of "busy" answers given by 0x0185.
    logoUpload_->busyLeft = state_.logoBusyPolls;
    return d;
}

}  // namespace lanterra::pjsim
