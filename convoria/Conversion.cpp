/*
 * Turns one picture file into a temporary baseline JPEG and keeps the values that the information
 * record reports. open maps the caller's path to a drive path and reads the file through the
 * file-system port. It then decodes the picture, reduced when a screen size is given, turns it,
 * reserves a temporary file and has writeConverted write the JPEG there. setSize rescales the kept
 * picture and rewrites the same file, and close deletes the file and clears every field. isOpen
 * depends only on convertedPath_, and conversionResult maps decoder codes to PJCONV_ results.
 */
#include "convoria/Conversion.h"

#include <time.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <new>

#include "convoria/Rotate.h"
#include "imaging/Image.h"
#include "imaging/JpegCodec.h"
#include "imaging/Raster.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathMap.h"

namespace lanterra::imgconv {

// The record crosses to callers built for 32-bit and 64-bit alike: every field
// at its natural alignment, no padding anywhere.
static_assert(sizeof(PjConvFileInformation) == 300);
// Two 16-bit sizes come first, then 4-byte fields. The path buffer spans bytes 12 to 271, which is
// 260 bytes, and six ints follow from byte 276 up to the total of 300.
static_assert(offsetof(PjConvFileInformation, width) == 0);
static_assert(offsetof(PjConvFileInformation, height) == 2);
static_assert(offsetof(PjConvFileInformation, converted) == 4);
static_assert(offsetof(PjConvFileInformation, convertedSize) == 8);
static_assert(offsetof(PjConvFileInformation, convertedPath) == 12);
static_assert(offsetof(PjConvFileInformation, fileSize) == 272);
static_assert(offsetof(PjConvFileInformation, second) == 276);
static_assert(offsetof(PjConvFileInformation, minute) == 280);
static_assert(offsetof(PjConvFileInformation, hour) == 284);
static_assert(offsetof(PjConvFileInformation, day) == 288);
static_assert(offsetof(PjConvFileInformation, month) == 292);
static_assert(offsetof(PjConvFileInformation, year) == 296);

namespace {

// Decoder results in the converter's terms: a file that is no picture at all
// differs from a picture that is broken or too big to work on.
int conversionResult(int imagingResult) {
    // Every code not listed here, kErrTooLarge among them, becomes PJCONV_DAMAGED. setSize turns
    // kErrTooLarge into PJCONV_BAD_ARGUMENT itself before it reaches this function.
    switch (imagingResult) {
        case imaging::kOk:
            return PJCONV_OK;
        case imaging::kErrUnknownFormat:
        case imaging::kErrUnsupported:
            return PJCONV_BAD_FORMAT;
        case imaging::kErrNoMemory:
            return PJCONV_NO_MEMORY;
        case imaging::kErrFileRead:
            return PJCONV_READ_FAILED;
        case imaging::kErrBadArgument:
            return PJCONV_BAD_ARGUMENT;
        default:
            return PJCONV_DAMAGED;
    }
}

}  // namespace

int qualityFactorFor(int qualityCode) {
    switch (qualityCode) {
        case PJCONV_QUALITY_HIGH:
            return 4;  // IJG quality 90
        case PJCONV_QUALITY_NORMAL:
            return 10;  // 75
        case PJCONV_QUALITY_COMPRESSED:
            return 25;  // 40
        default:
            // PJConvSetImageQuality refuses a code when this function gives -1 for it.
            return -1;
    }
}

void setLocalTime(int64_t seconds, PjConvFileInformation& info) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    // A failed conversion may leave local partly written, so it is zeroed again and every field
    // then reads 0.
    if (!localtime_r(&t, &local)) std::memset(&local, 0, sizeof local);
    info.second = local.tm_sec;
    info.minute = local.tm_min;
    info.hour = local.tm_hour;
    info.day = local.tm_mday;
    // The fields are copied as struct tm holds them: tm_mon counts from 0 and tm_year from 1900.
    info.month = local.tm_mon;
    info.year = local.tm_year;
}

std::string drivePathOf(std::string_view path) {
    // A path with a drive letter passes through unchanged, and an absolute host path such as
    // /tmp/a.jpg is mapped by the port. A relative path gives an empty string, which open reports
    // as PJCONV_NO_FILE.
    if (fs::driveLetterOf(path)) return std::string(path);
    if (!path.empty() && path.front() == '/') {
        return fs::fileSystem().toWindows(std::filesystem::path(path));
    }
    return {};
}

// The port is reached once here so that it outlives this object when both are
// process-wide statics: the temporary file is removed through it at unload.
ImageConversion::ImageConversion() {
    (void)fs::fileSystem();
}

ImageConversion::~ImageConversion() {
    close();
}

int ImageConversion::open(std::string_view path, int rotation, int qualityFactor, int screenWidth,
                          int screenHeight) {
    // The previous conversion and its temporary file are removed first, so even a rejected call
    // leaves nothing open.
    close();
    if (rotation < PJCONV_ROTATE_NONE || rotation > PJCONV_ROTATE_COUNTERCLOCKWISE ||
        qualityFactor < imaging::kMinQualityFactor) {
        return PJCONV_BAD_ARGUMENT;
    }
    const std::string source = drivePathOf(path);
    fs::FileSystem& files = fs::fileSystem();
    if (source.empty() || !files.fileExists(source)) return PJCONV_NO_FILE;

    auto bytes = files.readFile(source);
    if (!bytes) return PJCONV_READ_FAILED;
    if (bytes->empty()) return PJCONV_BAD_FORMAT;  // no signature to go by
    int64_t modified = 0;
    const auto host = files.toHost(source);
    // The modification time comes from listing the source path. The entry whose name matches the
    // host file name ends the loop; with no match the last entry's time stays, and an empty
    // listing leaves 0.
    for (const fs::DirEntry& entry : files.list(source)) {
        modified = entry.modified;
        if (host && entry.name == host->filename().string()) break;
    }

    // The picture before it is turned: a quarter turn swaps the screen's sides.
    const bool quarterTurn =
        rotation == PJCONV_ROTATE_CLOCKWISE || rotation == PJCONV_ROTATE_COUNTERCLOCKWISE;
    imaging::DecodeOptions options;
    if (screenWidth > 0 && screenHeight > 0) {
        // Example: a 1024 x 768 screen with a clockwise turn asks the decoder for 768 x 1024, the
        // shape the picture has before it is turned.
        options.wantWidth = quarterTurn ? screenHeight : screenWidth;
        options.wantHeight = quarterTurn ? screenWidth : screenHeight;
    }
    imaging::Bitmap decoded;
    if (int r = imaging::decodeImage(*bytes, options, decoded); r != imaging::kOk) {
        return conversionResult(r);
    }
    const uint64_t fileSize = bytes->size();
    // The file's bytes are released before the turn, which allocates a second bitmap.
    bytes.reset();
    imaging::Bitmap turned;
    // The rotation code is passed to rotateClockwise as the number of clockwise quarter turns.
    if (rotation == PJCONV_ROTATE_NONE) {
        turned = std::move(decoded);
    } else if (int r = rotateClockwise(decoded, rotation, turned); r != imaging::kOk) {
        return conversionResult(r);
    }
    // The record stores the width and height as 16-bit values, so a larger picture cannot be
    // reported.
    if (turned.width > UINT16_MAX || turned.height > UINT16_MAX) return PJCONV_DAMAGED;

    std::string temp;
    // A result of 0 from tempFileName counts as failure; any other result leaves the path in temp.
    if (files.tempFileName(files.tempPath(), "pjc", 0, temp) == 0) return PJCONV_WRITE_FAILED;
    // The path must fit the record's buffer with room for its terminating zero; otherwise the
    // reserved file is deleted again.
    if (temp.size() >= PJCONV_PATH_SIZE) {
        files.deleteFile(temp);
        return PJCONV_WRITE_FAILED;
    }
    // These fields are set before writing because writeConverted writes to convertedPath_, and
    // close() needs that path on failure to delete the file.
    convertedPath_ = temp;
    fileSize_ = fileSize;
    modified_ = modified;
    if (int r = writeConverted(turned, qualityFactor); r != PJCONV_OK) {
        close();
        return r;
    }
    // The turned picture is kept only on success; setSize scales from it rather than from the
    // JPEG.
    picture_ = std::move(turned);
    return PJCONV_OK;
}

// Encodes 24-bit JPEG data in memory and writes the whole file. The size and dimensions are
// updated only after the write succeeds.
int ImageConversion::writeConverted(const imaging::Bitmap& picture, int qualityFactor) {
    std::string jpeg;
    if (int r = imaging::encodeJpeg(picture, 24, qualityFactor, {}, jpeg); r != imaging::kOk) {
        return conversionResult(r);
    }
    if (!fs::fileSystem().writeFile(convertedPath_, jpeg)) return PJCONV_WRITE_FAILED;
    convertedSize_ = static_cast<uint32_t>(jpeg.size());
    width_ = picture.width;
    height_ = picture.height;
    return PJCONV_OK;
}

int ImageConversion::information(PjConvFileInformation& info) const {
    if (!isOpen()) return PJCONV_NOT_OPEN;
    // The record is zeroed first, so the copied path, which open kept shorter than the buffer,
    // ends with a zero.
    std::memset(&info, 0, sizeof info);
    info.width = static_cast<uint16_t>(width_);
    info.height = static_cast<uint16_t>(height_);
    info.converted = 1;
    info.convertedSize = convertedSize_;
    std::memcpy(info.convertedPath, convertedPath_.data(), convertedPath_.size());
    info.fileSize = static_cast<uint32_t>(fileSize_);
    setLocalTime(modified_, info);
    return PJCONV_OK;
}

int ImageConversion::setSize(int width, int height, int qualityFactor) {
    if (!isOpen()) return PJCONV_NOT_OPEN;
    if (qualityFactor < imaging::kMinQualityFactor) return PJCONV_BAD_ARGUMENT;
    // A size the imaging library calls too large is reported as a bad argument from the caller,
    // not as damage.
    if (int r = imaging::checkSize(width, height, {}); r != imaging::kOk) {
        return r == imaging::kErrTooLarge ? PJCONV_BAD_ARGUMENT : conversionResult(r);
    }
    imaging::Bitmap sized;
    // Scaling always starts from the picture kept by open, so repeated calls do not resample an
    // earlier result. The new JPEG replaces the old one at the same path.
    if (int r = imaging::resize(picture_, width, height, imaging::kResizeResample, sized);
        r != imaging::kOk) {
        return conversionResult(r);
    }
    return writeConverted(sized, qualityFactor);
}

int ImageConversion::close() {
    // With nothing open only the fields are reset, so a second call does nothing more, and the
    // result is always PJCONV_OK.
    if (!convertedPath_.empty()) fs::fileSystem().deleteFile(convertedPath_);
    convertedPath_.clear();
    picture_.release();
    convertedSize_ = 0;
    width_ = height_ = 0;
    fileSize_ = 0;
    modified_ = 0;
    return PJCONV_OK;
}

}  // namespace lanterra::imgconv
