/*
 * Lays command frames from the command table and checks replies against them. buildFrame writes
 * five header bytes, the data and a trailing checksum. expectedReply gives the two bytes the
 * answer must start with. checkReply sorts a reply into match, unrelated or error code, and
 * decodeErrorReply maps the two error bytes through fixed bands.
 */
#include "quorvex/Frame.h"

#include <algorithm>
#include <cstring>

#include "quorvex/CommandTable.h"

namespace lanterra::pjctl {

int buildFrame(int row, const uint8_t* data, int length, uint8_t* out, ChecksumFunction checksum) {
    if (row < 0 || row >= kCommandRows || length < 0 || length > kMaxData) return -1;
    if (length > 0 && data == nullptr) return -1;
    const CommandEntry& e = kCommandTable[size_t(row)];
    out[0] = e.command0;
    out[1] = e.command1;
    out[2] = e.header;
    // High nibble from the table, low nibble the top four bits of the 12-bit length: length 300
    // gives (nibble << 4) | 1 here and 0x2C in the next byte.
    out[3] = uint8_t((e.headerNibble << 4) | (length >> 8));
    out[4] = uint8_t(length & 0xFF);
    if (length > 0) std::memcpy(out + 5, data, size_t(length));
    out[5 + length] = uint8_t(checksum(out, length + 5));
    return length + 6;
}

ExpectedReply expectedReply(int row, const uint8_t* sentFrame) {
    if (row >= 0 && row < kCommandRows) {
        const CommandEntry& e = kCommandTable[size_t(row)];
        return {e.reply0, e.reply1};
    }
    return {uint8_t(sentFrame[0] | 0x20), sentFrame[1]};
}

int decodeErrorReply(uint8_t e1, uint8_t e2) {
    struct Band {
        int base;
        int last;  // highest E2 with a code of its own
    };
    static constexpr Band kBands[] = {
        {-100, 8}, {-110, 8}, {-120, 18}, {-140, 8}, {-150, 8}, {-160, 8},
    };
    if (e1 < 6) {
        const Band& b = kBands[e1];
        // An E2 past a band's last own code folds into the one code below it: E1 2 with E2 5 gives
        // -125, while E2 20 gives -120 - 18 - 1 = -139.
        return e2 <= b.last ? b.base - e2 : b.base - b.last - 1;
    }
    if (e1 == 6) return -179;
    if (e1 == 7) return -189;
    return -190;
}

int checkReply(int row, ExpectedReply expected, const uint8_t* reply, int length) {
    if (reply == nullptr || length < 2) return 1;
    if (reply[0] == expected.byte0 && reply[1] == expected.byte1) {
        if (row == kInput && ReplyView(reply, length).data(0) == 0xFF) return kInputRefused;
        return 0;
    }
    // A reply whose first byte differs only in bit 7 is the error form. Its data must be exactly
    // the two error bytes, or the result is -190.
    if ((reply[0] & 0x7F) == expected.byte0 && reply[1] == expected.byte1) {
        ReplyView view(reply, length);
        if (length < 5 || declaredDataLength(reply) != 2) return -190;
        return decodeErrorReply(view.data(0), view.data(1));
    }
    return 1;
}

ReplyView::ReplyView(const uint8_t* bytes, int length) : bytes_(bytes), dataLength_(0) {
    if (bytes != nullptr && length > 5)
        dataLength_ = std::min(declaredDataLength(bytes), length - 5);
}

}  // namespace lanterra::pjctl
