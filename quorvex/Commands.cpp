/*
 * Carries out the projector commands and queries on top of exchangeCommand, which sends one
 * command-table row with its data bytes. A successful answer is read through lastReply(), which
 * holds only the latest reply, so each needed value is read or saved before the next exchange.
 * Most queries first refuse the all-connections number -1, then choose commands by connection
 * kind: kind 3 reads the kSetting and kStatusSelector answers, while other kinds read the
 * kBasicStatus answer at fixed offsets. Results go to optional out pointers through put.
 */
#include "quorvex/Commands.h"

#include <algorithm>
#include <cstring>

#include "linqwire/include/linqwire.h"
#include "quorvex/CommandTable.h"
#include "quorvex/Exchange.h"
#include "quorvex/Library.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl::commands {

namespace {

constexpr int kMaxProjectorName = 48;
constexpr int kNameData = 50;
// Used as the lamp limit when the lamp answer gives zero, which also keeps the division in
// getHourMeter away from zero.
constexpr uint32_t kDefaultLampLimit = 7200000;
constexpr int kUsageUnknown = 360000;
// An input change gets a longer wait than other commands; setInput restores the normal one.
constexpr int kInputWaitMs = 280;
constexpr int kNormalWaitMs = 50;

template <typename T>
void put(T* out, int value) {
    if (out != nullptr) *out = value;
}

// Queries cannot go to every connection at once.
bool queryOnAll(int number) {
    // -1 addresses every connection: each connection's status is set to -2, and the caller returns
    // PJ_ERR_NO_CONNECTION without any exchange.
    if (number != -1) return false;
    setEveryStatus(-2);
    return true;
}

bool isKind3(int number) {
    return kindOf(number) == kOtherKind;
}

// Copies a zero-terminated text of the reply data starting at k, at most
// room - 1 characters, and terminates it.
void copyText(const ReplyView& r, int k, char* out, int room) {
    int n = 0;
    // Example: room 4 and data "ABCDE" give "ABC" and a zero; room must be at least 1.
    while (n < room - 1 && r.data(k + n) != 0) {
        out[n] = char(r.data(k + n));
        ++n;
    }
    out[n] = '\0';
}

void copyData(const ReplyView& r, int k, int count, unsigned char* out) {
    for (int i = 0; i < count; ++i) out[i] = r.data(k + i);
}

PJSignalRecord signalRecord(const ReplyView& r, int k) {
    // Reads seven reply bytes: a little-endian 32-bit value at k, a 16-bit one at k+4 and one byte
    // at k+6.
    return PJSignalRecord{r.le32(k), uint16_t(r.le16(k + 4)), r.data(k + 6)};
}

int onOff(int number, int on, Row onRow, Row offRow) {
    // Only 1 selects the on row; 0, 2 or any other value sends the off command.
    return exchangeCommand(number, on == 1 ? onRow : offRow, {});
}

// The signal fields shared by both source queries.
struct Signal {
    int signal = 0;
    int sub = 0;
    PJSignalRecord rec1{}, rec2{};
    int form = 0;  // the basic status's form byte (kinds 0..2)
};

int readSignal(int number, Signal& s) {
    // For kind 3 the kSetting byte is kept in c before the second exchange replaces the reply, and
    // rec1, rec2 and form stay zero. On both paths the signal reads as 0 when that byte is 100 or
    // 101.
    if (isKind3(number)) {
        int r = exchangeCommand(number, kSetting, {0x02});
        if (r != 0) return r;
        uint8_t c = lastReply().data(1);
        r = exchangeCommand(number, kStatusSelector, {0x02});
        if (r != 0) return r;
        ReplyView d = lastReply();
        s.signal = c == 100 || c == 101 ? 0 : d.data(4);
        s.sub = d.data(5);
        return 0;
    }
    int r = exchangeCommand(number, kBasicStatus, {});
    if (r != 0) return r;
    ReplyView d = lastReply();
    s.signal = d.data(5) == 100 || d.data(5) == 101 ? 0 : d.data(7);
    // Only the low four bits carry the sub value, so 0x3A gives 10.
    s.sub = d.data(8) & 0x0F;
    s.rec1 = signalRecord(d, 12);
    s.rec2 = signalRecord(d, 20);
    s.form = d.data(70);
    return 0;
}

// The form of the gain query the projector understands.
int gainForm(int number, int& form) {
    // Takes the form from byte 13 of the selector answer or byte 70 of the basic status, and
    // returns the exchange's result.
    if (isKind3(number)) {
        int r = exchangeCommand(number, kStatusSelector, {0x00});
        form = lastReply().data(13);
        return r;
    }
    int r = exchangeCommand(number, kBasicStatus, {});
    form = lastReply().data(70);
    return r;
}

bool fixedUsage(const ReplyView& r) {
    // True for an answer starting 04 00 02; getUsageInformation then reports usage as unknown and
    // getProjectorName refuses.
    return r.data(0) == 0x04 && r.data(1) == 0x00 && r.data(2) == 0x02;
}

}  // namespace

int setPower(int number, int power) {
    return onOff(number, power, kPowerOn, kPowerOff);
}

int setInput(int number, int input) {
    // The longer wait applies to this one exchange, and the normal one is put back whatever its
    // result.
    LqDdcCiSetWaitTime(kInputWaitMs, -1);
    int r = exchangeCommand(number, kInput, {0x01, uint8_t(input)});
    LqDdcCiSetWaitTime(kNormalWaitMs, -1);
    return r;
}

int setPictureMute(int number, int on) {
    return onOff(number, on, kPictureMuteOn, kPictureMuteOff);
}
int setSoundMute(int number, int on) {
    return onOff(number, on, kSoundMuteOn, kSoundMuteOff);
}
int setOsdMute(int number, int on) {
    return onOff(number, on, kOsdMuteOn, kOsdMuteOff);
}

int setGain(int number, int target, int b, int c, int value) {
    int r = exchangeCommand(number, kSetGain,
                            {uint8_t(target), uint8_t(b), uint8_t(c), uint8_t(value & 0xFF),
                             uint8_t((value >> 8) & 0xFF)});
    return r == PJ_ERR_MALFORMED_ERROR_REPLY ? PJ_ERR_GAIN_REFUSED : r;
}

int setProjectorName(int number, const char* name) {
    if (name == nullptr) return PJ_ERR_ARGUMENT;
    // strnlen reads at most 49 bytes, so a longer name is refused without scanning its end; 48
    // characters are accepted.
    size_t length = strnlen(name, kMaxProjectorName + 1);
    if (length > size_t(kMaxProjectorName)) return PJ_ERR_PROJECTOR_NAME_TOO_LONG;
    // data[0] stays zero and the name fills bytes 1..48, so byte 49 is always a zero terminator.
    uint8_t data[kNameData] = {};
    std::memcpy(data + 1, name, length);
    int r = exchangeCommand(number, kSetName, data, kNameData);
    if (r != 0) return r;
    // Reply byte 1 of 1 means refused, 2 means too long, and any other value means success.
    switch (lastReply().data(1)) {
        case 1:
            return PJ_ERR_NAME_REFUSED;
        case 2:
            return PJ_ERR_PROJECTOR_NAME_TOO_LONG;
        default:
            return 0;
    }
}

int setViewerControl(int number, int control) {
    // control is checked before queryOnAll, so a bad control on -1 gives PJ_ERR_ARGUMENT;
    // setImageSensorControl checks in the opposite order.
    if (control < 0 || control > 3) return PJ_ERR_ARGUMENT;
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    int r = exchangeCommand(number, kSetting, {0x02});
    if (r != 0) return r;
    // Viewer control is allowed only when byte 3 of the setting answer is 7.
    if (lastReply().data(3) != 7) return PJ_ERR_NO_VIEWER_CONTROL;
    r = exchangeCommand(number, kViewerMode, {uint8_t(control)});
    if (r != 0) return r;
    return lastReply().data(0) != 0 ? -11 : 0;
}

int setImageSensorControl(int number, int value) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    if (value < 0 || value > 4) return PJ_ERR_ARGUMENT;
    return exchangeCommand(number, kSensorControl, {0x00, uint8_t(value)});
}

int getStatus(int number, int* out1, int* out2, int* out3, int* out4, int* out5) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    if (isKind3(number)) {
        int r = exchangeCommand(number, kSetting, {0x01});
        if (r != 0) return r;
        int s = lastReply().data(0);
        r = exchangeCommand(number, kStatusSelector, {0x02});
        if (r != 0) return r;
        ReplyView d = lastReply();
        put(out1, d.data(1) == 3 || d.data(1) == 4 ? 1 : 0);
        // With setting byte 0, out2 joins two bytes, so 2 and 3 give 2 + 15 - 5 = 12; with 1 or 2
        // it is the first byte alone, and any other value leaves out2 untouched.
        if (s == 0) put(out2, d.data(3) + 5 * d.data(4) - 5);
        if (s == 1 || s == 2) put(out2, d.data(3));
        put(out3, d.data(6));
        put(out4, d.data(7));
        put(out5, d.data(8));
        return 0;
    }
    int r = exchangeCommand(number, kBasicStatus, {});
    if (r != 0) return r;
    ReplyView d = lastReply();
    put(out1, d.data(3));
    if (d.data(2) == 0) put(out2, d.data(6) + 5 * d.data(7) - 5);
    if (d.data(2) == 1 || d.data(2) == 2) put(out2, d.data(6));
    put(out3, d.data(28));
    put(out4, d.data(29));
    put(out5, d.data(30));
    return 0;
}

int getRunningStatus(int number, int* out1, int* out2, int* out3, int* out4) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    if (isKind3(number)) {
        int r = exchangeCommand(number, kStatusSelector, {0x02});
        if (r != 0) return r;
        ReplyView d = lastReply();
        put(out1, d.data(1));
        put(out2, d.data(2) == 16 && (d.data(1) == 3 || d.data(1) == 4) ? 1 : 0);
        r = exchangeCommand(number, kSetting, {0x01});
        if (r != 0) return r;
        put(out3, lastReply().data(0));
    } else {
        int r = exchangeCommand(number, kBasicStatus, {});
        if (r != 0) return r;
        ReplyView d = lastReply();
        put(out1, d.data(68));
        put(out2, d.data(67) & 1);
        put(out3, d.data(2));
    }
    // out4 needs a third exchange, made only when it is wanted; it is bit 4 of the first byte, so
    // 0x30 gives 1 and 0x20 gives 0.
    if (out4 == nullptr) return 0;
    int r = exchangeCommand(number, kRunningStatus, {});
    if (r == 0) *out4 = (lastReply().data(0) >> 4) & 1;
    return r;
}

int getGain(int number, int target, int b, int* current, int* a, int* bOut, int* valid) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    int form = 0;
    int r = gainForm(number, form);
    if (r != 0) return r;
    if (form == 0) {
        r = exchangeCommand(number, kGainQuery2, {uint8_t(target), uint8_t(b)});
    } else {
        r = exchangeCommand(number, kGainQuery3, {uint8_t(target), uint8_t(b), 0x01});
    }
    if (r == PJ_ERR_MALFORMED_ERROR_REPLY) return PJ_ERR_GAIN_REFUSED;
    if (r != 0) return r;
    ReplyView d = lastReply();
    // With form 0, valid is always 1; otherwise only a first byte of 2 makes it 1.
    put(valid, form != 0 ? (d.data(0) == 2 ? 1 : 0) : 1);
    put(current, int(d.le16(7)));
    put(a, int(d.le16(1)));
    put(bOut, int(d.le16(3)));
    // All outputs are filled before a form-0 answer starting 0xFF turns into -149.
    return form == 0 && d.data(0) == 0xFF ? -149 : 0;
}

int getGain2(int number, int target, int b, int* current, int* a, int* bOut, int* valid, int* step,
             int* d) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    int form = 0;
    int r = gainForm(number, form);
    if (r != 0) return r;
    uint8_t t = uint8_t(target), bb = uint8_t(b);
    // Kind 3 always uses the three-byte query. For other kinds, form 0 uses the two-byte query and
    // forms above 1 use the newest.
    if (isKind3(number) || form == 1) {
        r = exchangeCommand(number, kGainQuery3, {t, bb, 0x01});
    } else if (form == 0) {
        r = exchangeCommand(number, kGainQuery2, {t, bb});
    } else {
        r = exchangeCommand(number, kGainQueryNew, {t, bb, 0x01});
    }
    if (r == PJ_ERR_MALFORMED_ERROR_REPLY) return PJ_ERR_GAIN_REFUSED;
    if (r != 0) return r;
    ReplyView v = lastReply();
    put(valid, form != 0 ? (v.data(0) == 2 ? 1 : 0) : 1);
    put(current, int(v.le16(7)));
    put(a, int(v.le16(1)));
    put(bOut, int(v.le16(3)));
    // step comes from byte 13 only for forms 2 and up, and d is written only for forms other than
    // 0.
    put(step, form >= 2 ? v.data(13) : 1);
    if (form != 0) put(d, int(v.le16(5)));
    return form == 0 && v.data(0) == 0xFF ? -149 : 0;
}

int getHourMeter(int number, int* lamp, int* c1, int* c2, int* c3, int* remaining) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    int first;
    int e = 0, s = 0;
    if (isKind3(number)) {
        first = exchangeCommand(number, kStatusSelector, {0x00});
        e = lastReply().data(13);
        s = lastReply().data(2);
    } else {
        first = exchangeCommand(number, kBasicStatus, {});
        e = lastReply().data(70);
        s = lastReply().data(0);
    }
    // The lamp query is made only when the first exchange succeeded and either e is nonzero or s
    // exceeds 2.
    bool lampDetail = first == 0 && (e != 0 || s > 2);

    // The information query runs even after a failed first exchange. Its counters fill c1..c3, and
    // a failed first exchange then returns its result.
    int information = exchangeCommand(number, kInformation, {});
    if (information == 0) {
        ReplyView d = lastReply();
        put(c1, int(d.le32(86)));
        put(c2, int(d.le32(90)));
        put(c3, int(d.le32(94)));
    }
    if (first != 0) return information;
    if (!lampDetail) {
        if (information != 0) return information;
        // No exchange has happened since the information query, so lastReply is still its answer
        // and byte 82 gives the lamp.
        put(lamp, int(lastReply().le32(82)));
        put(remaining, 0);
        return 0;
    }
    int lampResult = exchangeCommand(number, kLamp, {});
    if (lampResult == 0) {
        ReplyView d = lastReply();
        // The sum and the percentage in 64 bits: lamp values above 21474836
        // would overflow the product in 32.
        uint64_t used = uint64_t(d.le32(0)) + d.le32(4);
        put(lamp, int(uint32_t(used)));
        if (s != 0 && remaining != nullptr) {
            uint64_t limit = d.le32(8) != 0 ? d.le32(8) : kDefaultLampLimit;
            // The percentage left has a floor of -10. 3,600,000 used out of the default 7,200,000
            // gives 50; 8,000,000 gives 100 - 111 = -11, reported as -10. remaining is untouched
            // when s is 0.
            int64_t left = 100 - int64_t(used * 100 / limit);
            *remaining = int(std::max<int64_t>(left, -10));
        }
    }
    return information != 0 ? information : lampResult;
}

int getSourceInformation(int number, char* text, PJSignalRecord* rec1, PJSignalRecord* rec2, int* h,
                         int* v, int* signal, int* sub) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    Signal s;
    int r = readSignal(number, s);
    if (r != 0) return r;
    r = exchangeCommand(number, kSource, {0xFF});
    if (r != 0) return r;
    ReplyView d = lastReply();
    if (text != nullptr)
        copyData(d, 3, PJ_SOURCE_TEXT_SIZE, reinterpret_cast<unsigned char*>(text));
    // Kind 3 gives no signal records, so rec1 and rec2 are left as they were.
    if (!isKind3(number)) {
        if (rec1 != nullptr) std::memcpy(rec1, &s.rec1, sizeof s.rec1);
        if (rec2 != nullptr) std::memcpy(rec2, &s.rec2, sizeof s.rec2);
    }
    put(h, d.data(38));
    put(v, d.data(39));
    put(signal, s.signal);
    put(sub, s.sub);
    return 0;
}

void polarityText(int signal, int h, int v, char* out) {
    // Only signals 1, 4 and 6 get polarity text. h and v read 0 as (+), 1 as (-) and anything else
    // as blank, so 1, 0, 1 gives "H:(+) V:(-)", eleven characters plus the zero.
    if (signal != 1 && signal != 4 && signal != 6) {
        std::strcpy(out, "---");
        return;
    }
    const char* hText = h == 0 ? "H:(+)" : h == 1 ? "H:(-)" : "H:( )";
    const char* vText = v == 0 ? " V:(+)" : v == 1 ? " V:(-)" : " V:( )";
    std::strcpy(out, hText);
    std::strcat(out, vText);
}

int getSourceInformation2(int number, char* text, char* name1, char* name2, char* name3) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    Signal s;
    int r = readSignal(number, s);
    if (r != 0) return r;
    int form = s.form;
    if (isKind3(number)) {
        r = exchangeCommand(number, kStatusSelector, {0x00});
        if (r != 0) return r;
        form = lastReply().data(13);
    }
    int result = exchangeCommand(number, kSource, {0xFF});
    // A failed source query is not returned at once: text stays unfilled and the polarity shows as
    // blank.
    int h = 2, v = 2;  // unknown polarity unless the source query answered
    if (result == 0) {
        ReplyView d = lastReply();
        if (text != nullptr)
            copyData(d, 3, PJ_SOURCE_TEXT_SIZE, reinterpret_cast<unsigned char*>(text));
        h = d.data(38);
        v = d.data(39);
    }
    char* names[3] = {name1, name2, name3};
    bool filled[3] = {false, false, false};
    if (form >= 2) {
        for (int j = 1; j <= 3; ++j) {
            if (names[j - 1] == nullptr) continue;
            // Names 1..3 use selectors 3..5 and are accepted only when reply byte 2 is below 16;
            // names not asked for are not queried.
            result = exchangeCommand(number, kSourceName, {0xFF, uint8_t(j + 2), 0x01});
            if (result == 0 && lastReply().data(2) < 16) {
                copyText(lastReply(), 3, names[j - 1], PJ_SOURCE_NAME_SIZE);
                filled[j - 1] = true;
            }
        }
    }
    if (!isKind3(number)) {
        // On other kinds, names the projector did not give fall back to the raw signal-record
        // bytes; name3 falls back to the polarity text.
        if (name1 != nullptr && !filled[0]) std::memcpy(name1, &s.rec1, sizeof s.rec1);
        if (name2 != nullptr && !filled[1]) std::memcpy(name2, &s.rec2, sizeof s.rec2);
    }
    if (name3 != nullptr && !filled[2]) polarityText(s.signal, h, v, name3);
    // result is that of the last exchange: the final name query, or else the source query.
    return result;
}

int getErrorStatus(int number, unsigned char* out12) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    int r = exchangeCommand(number, kErrorStatus, {});
    if (r == 0 && out12 != nullptr) copyData(lastReply(), 0, PJ_ERROR_STATUS_SIZE, out12);
    return r;
}

int getPjSettingInformation(int number, PJSettingInformation* record) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    if (record == nullptr) return PJ_ERR_ARGUMENT;
    PJSettingInformation& out = *record;
    if (isKind3(number)) {
        // Kind 3 starts from an empty record with bytes[2] set to 3, so the setting query below
        // always runs for it.
        out = PJSettingInformation{};
        out.bytes[2] = 3;
    } else {
        int r = exchangeCommand(number, kBasicStatus, {});
        if (r != 0) return r;
        ReplyView d = lastReply();
        out.bytes[0] = d.data(0);
        out.bytes[1] = d.data(69);
        out.bytes[2] = d.data(70);
        out.bytes[3] = out.bytes[4] = out.bytes[5] = 0;
        for (int i = 0; i < 5; ++i) out.values[i] = uint16_t(d.le16(34 + 2 * i));
    }
    if (out.bytes[2] != 0) {
        int r = exchangeCommand(number, kSetting, {0x00});
        if (r != 0) return r;
        ReplyView d = lastReply();
        // The setting answer replaces the record, and its byte 2, now in bytes[2], decides whether
        // the extended block is asked for.
        for (int i = 0; i < 5; ++i) out.bytes[i] = d.data(i);
        out.bytes[5] = 0;
        for (int i = 0; i < 5; ++i) out.values[i] = uint16_t(d.le16(5 + 2 * i));
    }
    std::memset(out.extra, 0, sizeof out.extra);
    // The extended block is optional: a projector that does not answer it
    // still gives the record above.
    if (out.bytes[2] >= 3 && exchangeCommand(number, kSetting, {0x04}) == 0)
        copyData(lastReply(), 0, int(sizeof out.extra), out.extra);
    return 0;
}

int getInputTerminalInformation(int number, unsigned char* out) {
    if (out == nullptr) return 0;
    int r = exchangeCommand(number, kTerminalInformation, {});
    if (r != 0) return r;
    ReplyView d = lastReply();
    int n = d.data(0);
    copyData(d, 1, n, out);
    // On success, returns the count from reply byte 0, which is the number of bytes copied from
    // byte 1 onward.
    return n;
}

int getInputTerminalName(int number, int a, int b, char* out) {
    if (out == nullptr) return 0;
    int r = exchangeCommand(number, kTerminalName, {uint8_t(b), uint8_t(a)});
    if (r != 0) return r;
    ReplyView d = lastReply();
    if (d.data(0) != 0) {
        setStatus(number, PJ_ERR_ARGUMENT);
        return PJ_ERR_ARGUMENT;
    }
    // Copies one byte more than reply byte 1 says, starting at byte 2: a 5 copies 6 bytes.
    copyData(d, 2, d.data(1) + 1, reinterpret_cast<unsigned char*>(out));
    return 0;
}

int getUsageInformation(int number, int* lamp, int* b, int* c, int* d, int* e, int* f) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    int r = exchangeCommand(number, kSetting, {0x00});
    if (r != 0) return r;
    // The fixed test reads this answer before the lamp query replaces it.
    bool fixed = fixedUsage(lastReply());
    r = exchangeCommand(number, kLamp, {0x00});
    if (r != 0) return r;
    put(lamp, int(lastReply().le32(0)));
    put(b, int(lastReply().le32(8)));
    put(c, int(lastReply().le32(12)));
    r = exchangeCommand(number, kInformation, {});
    if (r != 0) return r;
    put(d, int(lastReply().le32(86)));
    put(f, int(lastReply().le32(94)));
    if (e == nullptr) return 0;
    // Usage is not asked for when e is null or the setting answer was the fixed one.
    if (fixed) {
        *e = kUsageUnknown;
        return 0;
    }
    r = exchangeCommand(number, kUsage, {});
    if (r == 0) {
        *e = int(lastReply().le32(4));
    } else if (r == PJ_ERR_MALFORMED_ERROR_REPLY || r == PJ_ERR_PROJECTOR_NOT_SUPPORTED) {
        *e = kUsageUnknown;
        // A malformed error reply or an unsupported projector reports usage as unknown and counts
        // as success.
        r = 0;
    } else if (r == PJ_ERR_USAGE_NOT_ANSWERED) {
        *e = -1;
        // An unanswered usage query sets both e and d to -1 and counts as success; other errors
        // are returned with e untouched.
        put(d, -1);
        r = 0;
    }
    return r;
}

int getProjectorName(int number, char* out) {
    if (out == nullptr) return 0;
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    int r = exchangeCommand(number, kSetting, {0x00});
    if (r != 0) return r;
    if (fixedUsage(lastReply())) return PJ_ERR_USAGE_NOT_ANSWERED;
    r = exchangeCommand(number, kInformation, {});
    if (r != 0) return r;
    // Copies at most PJ_PROJECTOR_NAME_SIZE - 1 characters from byte 0, then a zero.
    copyText(lastReply(), 0, out, PJ_PROJECTOR_NAME_SIZE);
    return 0;
}

int getImageSensorInformation(int number, int* out) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    if (out == nullptr) return PJ_ERR_ARGUMENT;
    int r = exchangeCommand(number, kSensorInformation, {0x00});
    if (r == 0) *out = lastReply().data(1);
    return r;
}

int getImageSensorPicture(int number, int selector, int* width, int* height,
                          unsigned char* out972) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    if (isKind3(number)) return PJ_ERR_NOT_ON_KIND_3;
    if (width == nullptr || height == nullptr) return PJ_ERR_ARGUMENT;
    int r = exchangeCommand(number, kSensorPicture, {uint8_t(selector), 0x00});
    if (r != 0) return r;
    *width = int(lastReply().le16(2));
    *height = int(lastReply().le16(4));
    if (out972 != nullptr) {
        // The whole raw reply is copied, cut to PJ_SENSOR_PICTURE_SIZE, and any rest of the buffer
        // is zeroed.
        int n = std::min(replyLength(), int(PJ_SENSOR_PICTURE_SIZE));
        std::memcpy(out972, replyBytes(), size_t(n));
        std::memset(out972 + n, 0, size_t(PJ_SENSOR_PICTURE_SIZE - n));
    }
    return 0;
}

int getLampTimeInformation(int number, int lamp, int* out0, int* out2, int* out3) {
    if (lamp < 0 || lamp > 1) return PJ_ERR_ARGUMENT;
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    const uint8_t selectors[3] = {0x00, 0x02, 0x03};
    int* outs[3] = {out0, out2, out3};
    // Selectors 0, 2 and 3 fill out0, out2 and out3 in turn; a failure stops the loop, and outputs
    // already written stay written.
    for (int i = 0; i < 3; ++i) {
        int r = exchangeCommand(number, kLampTime, {uint8_t(lamp), selectors[i]});
        if (r != 0) return r;
        put(outs[i], int(lastReply().le32(2)));
    }
    return 0;
}

int getTestPatternInformation(int number, int* out) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    int r = exchangeCommand(number, kSetting, {0x00});
    if (r != 0) return r;
    int version = lastReply().data(2);
    r = exchangeCommand(number, kSetting, {0x02});
    if (r != 0) return r;
    ReplyView d = lastReply();
    // Below setting version 3, byte 5 equal to 1 counts; from 3 on, byte 8 equal to 3 counts. Only
    // 1 is ever written, so otherwise out keeps its value.
    if (out != nullptr && ((version < 3 && d.data(5) == 1) || (version >= 3 && d.data(8) == 3)))
        *out = 1;
    return 0;
}

int getLogoAuthority(int number, const char* text) {
    if (queryOnAll(number)) return PJ_ERR_NO_CONNECTION;
    int r;
    // Without text the command goes with no data; with text the zero terminator is sent too,
    // length + 1 bytes.
    if (text == nullptr) {
        r = exchangeCommand(number, kLogoAuthority, {});
    } else {
        size_t length = strnlen(text, kMaxData);
        if (length >= size_t(kMaxData))
            return PJ_ERR_ARGUMENT;  // the text and its zero must fit one frame
        r = exchangeCommand(number, kLogoAuthority, reinterpret_cast<const uint8_t*>(text),
                            int(length + 1));
    }
    if (r != 0) return r;
    // A nonzero first byte is both stored as the connection's status and returned.
    if (lastReply().data(0) != 0) {
        setStatus(number, PJ_ERR_WRONG_PASSCODE);
        return PJ_ERR_WRONG_PASSCODE;
    }
    return 0;
}

namespace {

int checkRaw(int number, const unsigned char* frame, int length) {
    if (frame == nullptr || length < 1 || length > kMaxFrame) return PJ_ERR_ARGUMENT;
    // Frames must be 1..kMaxFrame bytes. A single kind 3 connection refuses frames over 125 bytes,
    // while -1 skips the kind check.
    if (number != -1 && isKind3(number) && length > 125) return PJ_ERR_NOT_ON_KIND_3;
    return 0;
}

void copyReply(unsigned char* replyOut, int* replyLengthOut) {
    int n = replyLength();
    // Copies whatever length the last reply has, so replyOut must hold it; the length is reported
    // even without a buffer.
    if (replyOut != nullptr && n > 0) std::memcpy(replyOut, replyBytes(), size_t(n));
    put(replyLengthOut, n);
}

}  // namespace

int anyCommand(int number, const unsigned char* frame, int length, unsigned char* replyOut,
               int* replyLengthOut) {
    if (int bad = checkRaw(number, frame, length)) return bad;
    ExchangeOptions options;
    // A reply is asked for only when the caller gave a buffer, and it is copied out even when the
    // exchange failed.
    options.wantReply = replyOut != nullptr;
    int r = exchangeCommand(number, kRawFrame, frame, length, options);
    copyReply(replyOut, replyLengthOut);
    return r;
}

int anyCommandEx(int number, const unsigned char* frame, int length, unsigned char* replyOut,
                 int* replyLengthOut, int waitMs) {
    if (int bad = checkRaw(number, frame, length)) return bad;
    // Sends through exchangeRawOnce with the caller's waitMs instead of the table-driven
    // exchangeCommand.
    int r = exchangeRawOnce(number, frame, length, waitMs);
    copyReply(replyOut, replyLengthOut);
    return r;
}

}  // namespace lanterra::pjctl::commands
