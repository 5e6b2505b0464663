// Playing a placeable metafile file into a caller's device context, scaled to
// a pixel size, with the message boxes and result codes of DrawWMFtoHDC.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"

namespace lanterra::metaplot {

// Result codes of DrawWMFtoHDC.
enum Result : int { kDrawn = 0, kLoadFailed = 1, kDrawFailed = 3, kDeleteFailed = 4 };

// String resources of the library.
enum MessageId : int {
    kReEnter = 1,
    kLoadFail = 2,
    kDibCreationFail = 3,  // kept with the others; nothing shows it
    kDrawFail = 4,
    kDeleteFail = 5,
    kDibCopyFail = 6,  // kept with the others; nothing shows it
};

// The text of a message in the resource language for the user language id:
// Japanese for Japanese users, English for everyone else.
std::string messageText(int id, std::uint16_t langId);
// The caption a message box gets when its owner names none.
std::string defaultCaption(std::uint16_t langId);

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::size_t kStandardHeaderSize = 18;
// A metafile larger than this is refused at load rather than read into memory.
constexpr std::uint64_t kMaxFileSize = std::uint64_t(512) << 20;

struct BoundingBox {
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// The load step: the metafile of a placeable metafile file, or 0. path is a
// Windows path (translated by the file-system port) or a host path.
gdi::HMETAFILE loadPlaceableMetafile(const char* path, BoundingBox* box);

// The record filter: escapes are skipped, pattern fills widened until they
// cover a device pixel in each direction, everything else played as it is.
bool playFilteredRecord(gdi::HDC hdc, gdi::Playback& playback, gdi::MetaRecord record);

// DrawWMFtoHDC.
int drawWmfToHdc(const char* path, int width, int height, gdi::HDC hdc);

}  // namespace lanterra::metaplot
