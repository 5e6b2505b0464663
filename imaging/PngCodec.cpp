/*
 * Reads and writes PNG in memory through libpng. Decoding runs openRead for the header and then
 * readPixels, which has libpng turn every colour type into blue, green, red, alpha rows and lays
 * them over white into the 24-bit bitmap; readPngInfo stops after the header. Encoding writes
 * 24-bit rows as they are, or for 8 bits first reduces the picture to a palette and indices. Any
 * libpng error longjmps back to the function that last set the jump target.
 */
#include "imaging/PngCodec.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/Quantizer.h"

namespace lanterra::imaging {

namespace {

constexpr int kFormatPng = 75;
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Source {
    std::string_view data;
    size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    // at only grows after this check, so size minus at cannot underflow; a short read raises a
    // libpng error that ends as kErrCorrupt.
    if (length > src->data.size() - src->at) png_error(png, "truncated");
    std::memcpy(out, src->data.data() + src->at, length);
    src->at += length;
}

void ignoreWarning(png_structp, png_const_charp) {}
// libpng error handlers must not return, so this jumps back to the setjmp in openRead, readPixels
// or runWrite and drops the message.
[[noreturn]] void failQuietly(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void writeToString(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    // An exception must not cross libpng's C frames, so running out of memory becomes a libpng
    // error and runWrite returns kErrEncode.
    try {
        out->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}
void flushNothing(png_structp) {}

// State the setjmp frames use lives on the heap (see JpegCodec.cpp).
struct ReadJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Source source;
    Bitmap result;
    std::vector<uint8_t> rows;  // BGRA, one row or the whole picture when interlaced
    int nominalBits = 24;
    ~ReadJob() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Gives the bits per pixel the file stores, which is reported as the picture's depth even though
// decoded pixels are always 3 bytes. A palette of depth 2 counts as 4, grey of depth 2 or 4 counts
// as 8, and any type with alpha counts as 32.
int nominalBitsOf(int colorType, int depth) {
    switch (colorType) {
        case PNG_COLOR_TYPE_PALETTE:
            return depth == 1 ? 1 : depth <= 4 ? 4 : 8;
        case PNG_COLOR_TYPE_GRAY:
            return depth == 1 ? 1 : 8;
        case PNG_COLOR_TYPE_RGB:
            return 24;
        default:
            return 32;  // grey or colour with alpha
    }
}

int openRead(ReadJob& job, std::string_view data) {
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    if (!job.png) return kErrNoMemory;
    job.info = png_create_info_struct(job.png);
    if (!job.info) return kErrNoMemory;
    job.source = {data, 0};
    // This jump target is only valid while openRead runs, so readPixels sets its own before it
    // calls libpng again.
    if (setjmp(png_jmpbuf(job.png))) return kErrCorrupt;
    png_set_read_fn(job.png, &job.source, readFromMemory);
    // Sizes are checked against our own limits once the header is read, which
    // tells a picture that is too large from a damaged one.
    png_set_user_limits(job.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // A single ancillary chunk may take at most 16 << 20 bytes.
    png_set_chunk_malloc_max(job.png, 16u << 20);
    png_read_info(job.png, job.info);
    job.nominalBits =
        nominalBitsOf(png_get_color_type(job.png, job.info), png_get_bit_depth(job.png, job.info));
    return kOk;
}

void toBgr(const uint8_t* bgra, int width, uint8_t* dst) {
    for (int x = 0; x < width; ++x, bgra += 4, dst += 3) {
        // Composites over white with rounding: a = 255 keeps c, a = 0 gives 255, and c = 0 with a
        // = 128 gives 32512 / 255 = 127.
        const unsigned a = bgra[3];
        for (int c = 0; c < 3; ++c)
            dst[c] = static_cast<uint8_t>((bgra[c] * a + 255u * (255u - a) + 127u) / 255u);
    }
}

int readPixels(ReadJob& job, const Limits& limits) {
    png_structp png = job.png;
    png_infop info = job.info;
    if (setjmp(png_jmpbuf(png))) return kErrCorrupt;
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    // The size is checked against the caller's limits before any pixel memory is taken.
    if (int r = checkSize(width, height, limits); r != kOk) return r;
    if (int r = job.result.allocate(width, height, limits); r != kOk) return r;
    job.result.bits = job.nominalBits;

    // After these transforms every colour type and depth arrives as 8-bit B, G, R, A: palettes and
    // low depths expand, 16 bits are cut, grey becomes RGB, and a 0xFF alpha is added where the
    // file has none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // The loops below assume exactly four bytes per pixel, so any other row size is treated as
    // corrupt.
    if (png_get_rowbytes(png, info) != rowBytes) return kErrCorrupt;

    // Each interlace pass refines rows in place, so the whole picture stays in memory until the
    // last pass; without interlacing one row buffer is reused.
    job.rows.resize(passes > 1 ? rowBytes * height : rowBytes);
    if (passes == 1) {
        for (int y = 0; y < height; ++y) {
            png_read_row(png, job.rows.data(), nullptr);
            toBgr(job.rows.data(), width, job.result.row(y));
        }
    } else {
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < height; ++y)
                png_read_row(png, job.rows.data() + rowBytes * y, nullptr);
        for (int y = 0; y < height; ++y)
            toBgr(job.rows.data() + rowBytes * y, width, job.result.row(y));
    }
    // Reads the chunks after the image data, so damage there also fails the decode.
    png_read_end(png, nullptr);
    return kOk;
}

struct WriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string out;
    std::vector<png_color> palette;
    std::vector<uint8_t> indices;
    ~WriteJob() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

int runWrite(WriteJob& job, const Bitmap& image, int bits) {
    png_structp png = job.png;
    png_infop info = job.info;
    // Any libpng error from here on, including a failed allocation in writeToString, returns
    // kErrEncode.
    if (setjmp(png_jmpbuf(png))) return kErrEncode;
    png_set_write_fn(png, &job.out, writeToString, flushNothing);
    const auto w = static_cast<png_uint_32>(image.width),
               h = static_cast<png_uint_32>(image.height);
    if (bits == 8) {
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, job.palette.data(), static_cast<int>(job.palette.size()));
    } else {
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    png_write_info(png, info);
    // Only 24-bit rows need the swap, because the bitmap stores blue first; palette indices are
    // written as they are.
    if (bits == 24) png_set_bgr(png);
    for (int y = 0; y < image.height; ++y) {
        // png_write_row takes a non-const pointer. Index rows are width bytes each, with no
        // padding.
        auto row = const_cast<png_bytep>(
            bits == 8 ? job.indices.data() + static_cast<size_t>(y) * image.width : image.row(y));
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return kOk;
}

}  // namespace

bool looksLikePng(std::string_view data) {
    return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

int readPngInfo(std::string_view data, ImageInfo& info) {
    if (!looksLikePng(data)) return kErrUnknownFormat;
    auto job = std::make_unique<ReadJob>();
    if (int r = openRead(*job, data); r != kOk) return r;
    info = {kFormatPng, static_cast<int>(png_get_image_width(job->png, job->info)),
            static_cast<int>(png_get_image_height(job->png, job->info)), job->nominalBits};
    return kOk;
}

int decodePng(std::string_view data, const DecodeOptions& options, Bitmap& out) {
    if (!looksLikePng(data)) return kErrUnknownFormat;
    auto job = std::make_unique<ReadJob>();
    if (int r = openRead(*job, data); r != kOk) return r;
    if (int r = readPixels(*job, options.limits); r != kOk) return r;
    out = std::move(job->result);
    return kOk;
}

int encodePng(const Bitmap& image, int bits, std::string& out) {
    if (image.empty()) return kErrNoBitmap;
    if (bits != 8 && bits != 24) return kErrBadArgument;
    auto job = std::make_unique<WriteJob>();
    // The palette is built before any libpng structure exists, so a reducer failure returns with
    // nothing to release; its entries are reordered to red, green, blue.
    if (bits == 8) {
        std::vector<Bgr> palette;
        if (int r = reduceColours(image, 256, palette, job->indices); r != kOk) return r;
        for (const Bgr& c : palette) job->palette.push_back({c.r, c.g, c.b});
    }
    job->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    if (!job->png) return kErrNoMemory;
    job->info = png_create_info_struct(job->png);
    if (!job->info) return kErrNoMemory;
    if (int r = runWrite(*job, image, bits); r != kOk) return r;
    // out is only replaced on success, so every failure leaves it as it was.
    out = std::move(job->out);
    return kOk;
}

}  // namespace lanterra::imaging
