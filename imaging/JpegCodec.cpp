/*
 * Decodes and encodes JPEG through libjpeg, turning its errors into result codes with setjmp and
 * longjmp. installErrors routes error_exit and all warnings except a few harmless ones to
 * failJpeg, which records a code and jumps back to the setjmp in runHeader, runDecode or
 * runEncode. Decoding runs runHeader and then runDecode on one heap-held DecodeJob, and may choose
 * a reduced scale from the wanted size. Encoding runs runEncode on an EncodeJob. Both jobs release
 * the libjpeg state in their destructors. Quality factors map linearly onto libjpeg's scaling
 * percentage.
 */
#include "imaging/JpegCodec.h"

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace lanterra::imaging {

namespace {

constexpr int kFormatJpeg = 23;

struct ErrorManager {
    // code starts as kErrCorrupt for any failure that failJpeg does not remap.
    jpeg_error_mgr pub;  // first, so libjpeg's pointer is ours
    std::jmp_buf jump;
    int code = kErrCorrupt;
};

[[noreturn]] void failJpeg(j_common_ptr c) {
    auto* err = reinterpret_cast<ErrorManager*>(c->err);
    // Memory and backing-store failures and oversized images map to kErrTooLarge. Every other
    // error keeps the current code.
    switch (c->err->msg_code) {
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:
        case JERR_TFILE_CREATE:
            err->code = kErrTooLarge;
            break;
        case JERR_IMAGE_TOO_BIG:
            err->code = kErrTooLarge;
            break;
        default:
            break;
    }
    // Jumps back to the setjmp of whichever run function is active, abandoning the rest of
    // libjpeg's call.
    std::longjmp(err->jump, 1);
}

// libjpeg only warns about damaged entropy data and fills the rest of the
// picture with grey; a truncated file must fail instead.
void onMessage(j_common_ptr c, int level) {
    // Negative levels are warnings. Non-negative levels are trace messages and are ignored.
    if (level >= 0) return;
    switch (c->err->msg_code) {
        case JWRN_ADOBE_XFORM:
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_JFIF_MAJOR:
        case JWRN_BOGUS_ICC:
            return;  // harmless, common in camera files
        default:
            failJpeg(c);
    }
}

// Suppresses libjpeg's default message output.
void quiet(j_common_ptr) {}

void installErrors(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = failJpeg;
    err.pub.emit_message = onMessage;
    err.pub.output_message = quiet;
}

// Everything the setjmp frames touch lives on the heap, so a longjmp out of
// libjpeg leaves no automatic C++ object half-changed.
struct DecodeJob {
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    Bitmap result;
    std::vector<uint8_t> cmyk;
    bool created = false;
    // created guards the destroy call, so a job whose create step never ran is not destroyed.
    ~DecodeJob() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

int runHeader(DecodeJob& job, std::string_view data) {
    // setjmp returns nonzero when failJpeg jumps back here, with the code it recorded in job.err.
    if (setjmp(job.err.jump)) return job.err.code;
    jpeg_create_decompress(&job.cinfo);
    job.created = true;
    // Limits libjpeg's working memory to 1 GiB.
    job.cinfo.mem->max_memory_to_use = 1024L << 20;
    // libjpeg reads the input in place, so data must stay alive until decoding ends.
    jpeg_mem_src(&job.cinfo, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&job.cinfo, TRUE);
    return kOk;
}

int runDecode(DecodeJob& job, const DecodeOptions& options) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    if (setjmp(job.err.jump)) return job.err.code;
    // Dimensions are capped at 2^30 before the int cast, so a huge header value cannot wrap to a
    // negative size.
    if (int r = checkSize(static_cast<int>(std::min<JDIMENSION>(cinfo.image_width, 1 << 30)),
                          static_cast<int>(std::min<JDIMENSION>(cinfo.image_height, 1 << 30)),
                          options.limits);
        r != kOk)
        return r;

    const int nominalBits = cinfo.num_components == 1 ? 8 : 24;
    // CMYK and YCCK files decode to CMYK and are converted below. Grey and colour files both come
    // out as 3-byte BGR, with nominalBits keeping 8 for grey.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;

    const JpegScale scale =
        reducedJpegScale(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height),
                         options.wantWidth, options.wantHeight);
    cinfo.scale_num = scale.num;
    cinfo.scale_denom = scale.denom;
    // Computes output_width and output_height for the chosen scale before allocation, so the
    // bitmap matches the reduced size.
    jpeg_calc_output_dimensions(&cinfo);
    if (int r = job.result.allocate(static_cast<int>(cinfo.output_width),
                                    static_cast<int>(cinfo.output_height), options.limits);
        r != kOk)
        return r;
    job.result.bits = nominalBits;
    if (cmyk) job.cmyk.resize(static_cast<size_t>(cinfo.output_width) * 4);

    jpeg_start_decompress(&cinfo);
    // After jpeg_start_decompress, checks again that the output layout matches the allocation,
    // since rows are written straight into the bitmap.
    if (cinfo.output_components != (cmyk ? 4 : 3) ||
        static_cast<int>(cinfo.output_width) != job.result.width ||
        static_cast<int>(cinfo.output_height) != job.result.height)
        return kErrCorrupt;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        // BGR rows decode straight into the bitmap. CMYK rows go through a scratch buffer of 4
        // bytes per pixel.
        JSAMPROW row = cmyk ? job.cmyk.data() : job.result.row(y);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return kErrCorrupt;
        if (cmyk) {
            // Adobe writes CMYK inverted; plain CMYK is rare but read the other way.
            const bool inverted = cinfo.saw_Adobe_marker;
            uint8_t* dst = job.result.row(y);
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
                const uint8_t* p = job.cmyk.data() + 4 * x;
                int c = p[0], m = p[1], ye = p[2], k = p[3];
                // Adobe files store inverted values, where 255 means no ink, which is what the
                // formula expects; plain CMYK is flipped first. For example, Adobe values c=255,
                // m=0, y=0, k=255 give red 255, green 0, blue 0.
                if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
                dst[3 * x] = static_cast<uint8_t>(ye * k / 255);
                dst[3 * x + 1] = static_cast<uint8_t>(m * k / 255);
                dst[3 * x + 2] = static_cast<uint8_t>(c * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    return kOk;
}

struct EncodeJob {
    jpeg_compress_struct cinfo{};
    ErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool created = false;
    ~EncodeJob() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

int runEncode(EncodeJob& job, const Bitmap& image, int bits, int factor, std::string_view app1) {
    jpeg_compress_struct& cinfo = job.cinfo;
    // Any encode error returns kErrEncode, whatever code failJpeg recorded.
    if (setjmp(job.err.jump)) return kErrEncode;
    jpeg_create_compress(&cinfo);
    job.created = true;
    jpeg_mem_dest(&cinfo, &job.buffer, &job.size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    // The input stays 3-component BGR. The grayscale colorspace makes libjpeg store only
    // luminance.
    if (bits == 8) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_set_linear_quality(&cinfo, jpegScaleForFactor(factor), TRUE);
    // Suppressing the JFIF APP0 makes the Exif APP1 the first marker after SOI.
    if (!app1.empty()) cinfo.write_JFIF_header = FALSE;  // Exif wants APP1 first
    jpeg_start_compress(&cinfo, TRUE);
    // Markers must be written after jpeg_start_compress and before the first scanline.
    if (!app1.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                          static_cast<unsigned>(app1.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows but only reads them when compressing.
        JSAMPROW row = const_cast<JSAMPROW>(image.row(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return kOk;
}

}  // namespace

int jpegScaleForFactor(int factor) {
    return 5 * std::clamp(factor, kMinQualityFactor, kMaxQualityFactor);
}

int jpegQualityForFactor(int factor) {
    const int scale = jpegScaleForFactor(factor);
    // Inverts libjpeg's quality-to-scaling curve. Factor 10 gives scale 50 and quality 75; factor
    // 40 gives scale 200 and quality 25.
    return std::max(1, scale <= 100 ? (200 - scale) / 2 : 5000 / scale);
}

JpegScale reducedJpegScale(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
    // Invalid sizes, or no target in either direction, give the default JpegScale. So does a
    // target above half the source in either direction.
    if (sourceWidth <= 0 || sourceHeight <= 0 || (targetWidth <= 0 && targetHeight <= 0)) return {};
    // A free direction asks for one pixel, which every scale covers.
    const int64_t wantW = std::max(targetWidth, 1), wantH = std::max(targetHeight, 1);
    if (2 * wantW > sourceWidth || 2 * wantH > sourceHeight) return {};
    // Tries 1/8, then 1/4, then 1/2, taking the first whose rounded-up size still covers the
    // target. For a 4000×3000 source, 400×300 gets 1/8 (500×375) and 600×450 gets 1/4 (1000×750).
    for (unsigned denom : {8u, 4u, 2u}) {
        const int64_t d = denom;
        if ((sourceWidth + d - 1) / d >= wantW && (sourceHeight + d - 1) / d >= wantH)
            return {1, denom};
    }
    return {1, 2};  // not reached: half the source always covers the target
}

bool looksLikeJpeg(std::string_view data) {
    return data.size() >= 3 && static_cast<uint8_t>(data[0]) == 0xFF &&
           static_cast<uint8_t>(data[1]) == 0xD8 && static_cast<uint8_t>(data[2]) == 0xFF;
}

int readJpegInfo(std::string_view data, ImageInfo& info) {
    if (!looksLikeJpeg(data)) return kErrUnknownFormat;
    auto job = std::make_unique<DecodeJob>();
    installErrors(job->err);
    job->cinfo.err = &job->err.pub;
    if (int r = runHeader(*job, data); r != kOk) return r;
    info = {kFormatJpeg, static_cast<int>(job->cinfo.image_width),
            static_cast<int>(job->cinfo.image_height), job->cinfo.num_components == 1 ? 8 : 24};
    return kOk;
}

int decodeJpeg(std::string_view data, const DecodeOptions& options, Bitmap& out) {
    if (!looksLikeJpeg(data)) return kErrUnknownFormat;
    std::unique_ptr<DecodeJob> job;
    try {
        job = std::make_unique<DecodeJob>();
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    installErrors(job->err);
    job->cinfo.err = &job->err.pub;
    if (int r = runHeader(*job, data); r != kOk) return r;
    if (int r = runDecode(*job, options); r != kOk) return r;
    out = std::move(job->result);
    return kOk;
}

int encodeJpeg(const Bitmap& image, int bits, int factor, std::string_view app1, std::string& out) {
    if (image.empty()) return kErrNoBitmap;
    if (bits != 8 && bits != 24) return kErrBadArgument;
    if (factor < kMinQualityFactor || factor > kMaxQualityFactor) return kErrBadArgument;
    // A segment's 16-bit length field counts its own two bytes, so the payload is at most 65533
    // bytes.
    if (app1.size() > 65533) return kErrBadArgument;
    auto job = std::make_unique<EncodeJob>();
    installErrors(job->err);
    job->cinfo.err = &job->err.pub;
    if (int r = runEncode(*job, image, bits, factor, app1); r != kOk) return r;
    try {
        // job->buffer comes from jpeg_mem_dest and is released with std::free in EncodeJob's
        // destructor after this copy.
        out.assign(reinterpret_cast<const char*>(job->buffer), job->size);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return kOk;
}

}  // namespace lanterra::imaging
