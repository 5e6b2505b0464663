// The thumbnail stamp of a JPEG file: an APP1 Exif block whose IFD1 carries a
// small JPEG (JPEGInterchangeFormat / JPEGInterchangeFormatLength), the place
// where cameras put it and where file browsers and viewers look for it.
#pragma once

#include <string>
#include <string_view>

namespace lanterra::imaging {

// Largest APP1 payload a JPEG segment can hold.
constexpr size_t kMaxApp1Size = 65533;

// Builds the APP1 payload ("Exif\0\0", TIFF header, IFD0, Exif IFD, IFD1 and the
// thumbnail) for a main picture of imageWidth × imageHeight. Returns kOk,
// kErrBadArgument when the thumbnail does not fit into one segment, or kErrEncode.
int buildExifThumbnailBlock(std::string_view thumbnailJpeg, int imageWidth, int imageHeight,
                            std::string& app1);

}  // namespace lanterra::imaging
