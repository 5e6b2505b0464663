// The projector commands: two command bytes, the header bytes and the two
// bytes that start the projector's answer to each.
#pragma once

#include <array>
#include <cstdint>

namespace lanterra::pjctl {

struct CommandEntry {
    uint8_t command0;
    uint8_t command1;
    uint8_t header;        // frame byte 2
    uint8_t headerNibble;  // high four bits of frame byte 3
    uint8_t reply0;
    uint8_t reply1;
};

// Row numbers, named by what uses them.
enum Row : int {
    kRawFrame = -1,  // a frame supplied whole by the caller
    kPowerOn = 0,
    kPowerOff = 1,
    kInput = 2,
    kPictureMuteOn = 3,
    kPictureMuteOff = 4,
    kSoundMuteOn = 5,
    kSoundMuteOff = 6,
    kOsdMuteOn = 7,
    kOsdMuteOff = 8,
    kSetGain = 9,
    kBasicStatus = 10,
    kGainQuery2 = 11,
    kGainQuery3 = 12,
    kInformation = 13,
    kLamp = 14,
    kSource = 15,
    kErrorStatus = 16,
    kLogoStart = 17,
    kLogoHeader = 18,
    kLogoBlock = 19,
    kLogoSum = 20,
    kLogoPoll = 21,
    kLogoFinish = 22,
    kRunningStatus = 23,
    kViewerControl = 24,
    kViewerInformation = 25,
    kViewerHeader = 26,
    kViewerBlock = 27,
    kSetting = 28,
    kUsage = 29,
    kTerminalInformation = 30,
    kTerminalName = 31,
    kSetName = 32,
    kGainQueryNew = 33,
    kSourceName = 34,
    kLogoAuthority = 35,
    kViewerMode = 36,
    kSensorControl = 37,
    kSensorInformation = 38,
    kSensorPicture = 39,
    kLampTime = 40,
    kStatusSelector = 41,
};

constexpr int kCommandRows = 42;

extern const std::array<CommandEntry, kCommandRows> kCommandTable;

}  // namespace lanterra::pjctl
