#include "quorvex/CommandTable.h"

namespace lanterra::pjctl {

namespace {
// Every answer repeats byte 1 and sets bit 5 of byte 0.
constexpr CommandEntry row(uint8_t b0, uint8_t b1) {
    return CommandEntry{b0, b1, 0x00, 0x00, uint8_t(b0 | 0x20), b1};
}
}  // namespace

const std::array<CommandEntry, kCommandRows> kCommandTable = {{
    row(0x02, 0x00),  // 0 power on
    row(0x02, 0x01),  // 1 power off
    row(0x02, 0x03),  // 2 input
    row(0x02, 0x10),  // 3 picture mute on
    row(0x02, 0x11),  // 4 picture mute off
    row(0x02, 0x12),  // 5 sound mute on
    row(0x02, 0x13),  // 6 sound mute off
    row(0x02, 0x14),  // 7 on-screen mute on
    row(0x02, 0x15),  // 8 on-screen mute off
    row(0x03, 0x10),  // 9 gain
    row(0x00, 0xC0),  // 10 basic status
    row(0x03, 0x03),  // 11 gain query, 2-byte form
    row(0x03, 0x04),  // 12 gain query, 3-byte form
    row(0x03, 0x8A),  // 13 information (name and counters)
    row(0x03, 0x8C),  // 14 lamp
    row(0x00, 0x92),  // 15 source
    row(0x00, 0x88),  // 16 error status
    row(0x01, 0x80),  // 17 logo start
    row(0x01, 0x81),  // 18 logo header
    row(0x01, 0x82),  // 19 logo block
    row(0x01, 0x84),  // 20 logo sum
    row(0x01, 0x85),  // 21 logo poll
    row(0x01, 0x86),  // 22 logo finish
    row(0x00, 0x81),  // 23 running status
    row(0x01, 0xA0),  // 24 viewer query/control
    row(0x01, 0xA1),  // 25 viewer information
    row(0x01, 0xA2),  // 26 viewer header
    row(0x01, 0xA3),  // 27 viewer block
    row(0x00, 0x85),  // 28 setting with selector
    row(0x03, 0x95),  // 29 usage
    row(0x00, 0xC1),  // 30 input terminal information
    row(0x00, 0xC2),  // 31 input terminal name
    row(0x03, 0x8B),  // 32 projector name
    row(0x03, 0x05),  // 33 gain query, newest form
    row(0x00, 0xD0),  // 34 source name
    row(0x01, 0x88),  // 35 logo authority
    row(0x01, 0x90),  // 36 viewer mode
    row(0x03, 0x28),  // 37 image sensor control
    row(0x03, 0x29),  // 38 image sensor information
    row(0x03, 0x2B),  // 39 image sensor picture
    row(0x03, 0x96),  // 40 lamp time
    row(0x00, 0xBF),  // 41 status with selector (kind 3)
}};

}  // namespace lanterra::pjctl
