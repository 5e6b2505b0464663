/*
 * Builds an EXIF APP1 block that carries a JPEG thumbnail, using libexif. Each small add helper
 * creates one zero-filled entry of a given format and count, attaches it to an IFD and stores one
 * value in Intel byte order. buildExifThumbnailBlock chains the helpers with &&, so the first
 * failure stops the rest, hands the thumbnail bytes to the ExifData and lets libexif serialise
 * everything. The result is copied out only if it stays within kMaxApp1Size.
 */
#include "imaging/ExifStamp.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <cstdlib>
#include <cstring>

#include "imaging/Bitmap.h"

namespace lanterra::imaging {

namespace {

constexpr ExifByteOrder kOrder = EXIF_BYTE_ORDER_INTEL;

// Entries are made by hand so that every value is what we say, not a default
// of the library version at hand.
ExifEntry* addEntry(ExifData* ed, ExifIfd ifd, ExifTag tag, ExifFormat format,
                    unsigned long components) {
    // The entry and its data come from one default allocator. Once the entry is in the IFD, both
    // local references are dropped, and the returned pointer stays usable only while the IFD holds
    // the entry.
    ExifMem* mem = exif_mem_new_default();
    ExifEntry* e = exif_entry_new_mem(mem);
    // For example, one RATIONAL takes 8 bytes and four UNDEFINED components take 4.
    const unsigned size = exif_format_get_size(format) * static_cast<unsigned>(components);
    e->data = static_cast<unsigned char*>(exif_mem_alloc(mem, size));
    if (!e->data) {
        exif_entry_unref(e);
        exif_mem_unref(mem);
        return nullptr;
    }
    std::memset(e->data, 0, size);
    e->size = size;
    e->tag = tag;
    e->format = format;
    e->components = components;
    exif_content_add_entry(ed->ifd[ifd], e);
    exif_entry_unref(e);  // the IFD holds it now
    exif_mem_unref(mem);
    return e;
}

bool addShort(ExifData* ed, ExifIfd ifd, ExifTag tag, ExifShort value) {
    ExifEntry* e = addEntry(ed, ifd, tag, EXIF_FORMAT_SHORT, 1);
    if (e) exif_set_short(e->data, kOrder, value);
    return e;
}

bool addLong(ExifData* ed, ExifIfd ifd, ExifTag tag, ExifLong value) {
    ExifEntry* e = addEntry(ed, ifd, tag, EXIF_FORMAT_LONG, 1);
    if (e) exif_set_long(e->data, kOrder, value);
    return e;
}

// The denominator is always 1, so 96 is stored as 96/1.
bool addRational(ExifData* ed, ExifIfd ifd, ExifTag tag, ExifLong numerator) {
    ExifEntry* e = addEntry(ed, ifd, tag, EXIF_FORMAT_RATIONAL, 1);
    if (e) exif_set_rational(e->data, kOrder, ExifRational{numerator, 1});
    return e;
}

// Takes a five-character array so that a four-character literal with its terminator fits; only the
// first four bytes are stored.
bool addBytes(ExifData* ed, ExifIfd ifd, ExifTag tag, const char (&bytes)[5]) {
    ExifEntry* e = addEntry(ed, ifd, tag, EXIF_FORMAT_UNDEFINED, 4);
    if (e) std::memcpy(e->data, bytes, 4);
    return e;
}

bool addResolution(ExifData* ed, ExifIfd ifd) {
    return addRational(ed, ifd, EXIF_TAG_X_RESOLUTION, 96) &&
           addRational(ed, ifd, EXIF_TAG_Y_RESOLUTION, 96) &&
           addShort(ed, ifd, EXIF_TAG_RESOLUTION_UNIT, 2);  // inches
}

}  // namespace

int buildExifThumbnailBlock(std::string_view thumbnailJpeg, int imageWidth, int imageHeight,
                            std::string& app1) {
    if (thumbnailJpeg.empty() || thumbnailJpeg.size() > kMaxApp1Size) return kErrBadArgument;
    ExifData* ed = exif_data_new();
    if (!ed) return kErrNoMemory;
    // Turning this option off keeps libexif from adjusting or adding entries beyond the ones made
    // here.
    exif_data_unset_option(ed, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_data_type(ed, EXIF_DATA_TYPE_COMPRESSED);
    exif_data_set_byte_order(ed, kOrder);

    static const char kExifVersion[5] = "0220", kFlashPix[5] = "0100";
    static const char kComponents[5] = {1, 2, 3, 0, 0};  // Y Cb Cr
    bool ok =
        addResolution(ed, EXIF_IFD_0) && addShort(ed, EXIF_IFD_0, EXIF_TAG_YCBCR_POSITIONING, 1) &&
        addBytes(ed, EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION, kExifVersion) &&
        addBytes(ed, EXIF_IFD_EXIF, EXIF_TAG_COMPONENTS_CONFIGURATION, kComponents) &&
        addBytes(ed, EXIF_IFD_EXIF, EXIF_TAG_FLASH_PIX_VERSION, kFlashPix) &&
        addShort(ed, EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, 1) &&  // sRGB
        addLong(ed, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, static_cast<ExifLong>(imageWidth)) &&
        addLong(ed, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION,
                static_cast<ExifLong>(imageHeight)) &&
        addShort(ed, EXIF_IFD_1, EXIF_TAG_COMPRESSION, 6) &&  // JPEG thumbnail
        addResolution(ed, EXIF_IFD_1);

    // libexif writes JPEGInterchangeFormat and its length into IFD1 itself.
    if (ok) {
        // The thumbnail is stored as the ExifData's data, from which libexif writes IFD1's offset
        // and length.
        ed->data = static_cast<unsigned char*>(std::malloc(thumbnailJpeg.size()));
        ok = ed->data != nullptr;
        if (ok) {
            std::memcpy(ed->data, thumbnailJpeg.data(), thumbnailJpeg.size());
            ed->size = static_cast<unsigned>(thumbnailJpeg.size());
        }
    }
    unsigned char* block = nullptr;
    unsigned int size = 0;
    // On success, the save allocates the serialised block, and std::free below releases it.
    if (ok) exif_data_save_data(ed, &block, &size);
    exif_data_unref(ed);
    // Every failure that clears ok comes from an allocation, so it maps to kErrNoMemory. A missing
    // block after a successful build means serialisation failed.
    if (!ok || !block) {
        std::free(block);
        return ok ? kErrEncode : kErrNoMemory;
    }
    int result = kOk;
    // The check is repeated here because the header and IFDs add to the thumbnail's size, and a
    // block above kMaxApp1Size is refused.
    if (size > kMaxApp1Size)
        result = kErrBadArgument;
    else
        app1.assign(reinterpret_cast<const char*>(block), size);
    std::free(block);
    return result;
}

}  // namespace lanterra::imaging
