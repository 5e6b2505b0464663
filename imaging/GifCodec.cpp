/*
 * Reads and writes GIF images through giflib, keeping all bytes in memory. Decoding feeds giflib
 * from a Source cursor over the input, and encoding appends giflib's output to a std::string.
 * Reader ties the giflib handle's lifetime to a scope, so every early return in decodeGif and
 * readGifInfo closes it. Decoding walks the records up to the first image, remembers the
 * transparent index from any graphics control extension on the way, and paints that frame onto a
 * white canvas of the logical screen size. Encoding reduces the bitmap to at most 256 colours and
 * writes it as one non-interlaced frame with a global colour table.
 */
#include "imaging/GifCodec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/Quantizer.h"

namespace lanterra::imaging {

namespace {

constexpr int kFormatGif = 2;

struct Source {
    std::string_view data;
    size_t at = 0;
};

// Copies at most the bytes left after the cursor and advances it. A negative length reads nothing,
// and a request past the end returns a short count, which is how giflib learns the data ran out.
int readFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* src = static_cast<Source*>(gif->UserData);
    size_t n = std::min(static_cast<size_t>(std::max(length, 0)), src->data.size() - src->at);
    std::memcpy(out, src->data.data() + src->at, n);
    src->at += n;
    return static_cast<int>(n);
}

// Returning 0 instead of length on allocation failure reports a short write to giflib, so no
// exception crosses the C library.
int writeToString(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::string*>(gif->UserData);
    try {
        out->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return length;
}

// giflib keeps a pointer to source as its UserData, so source must stay in place while gif is
// open. A null gif after construction means the header could not be read.
struct Reader {
    Source source;
    GifFileType* gif = nullptr;
    explicit Reader(std::string_view data) : source{data, 0} {
        int error = 0;
        gif = DGifOpen(&source, readFromMemory, &error);
    }
    ~Reader() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

}  // namespace

bool looksLikeGif(std::string_view data) {
    return data.size() >= 6 && (data.substr(0, 6) == "GIF87a" || data.substr(0, 6) == "GIF89a");
}

int readGifInfo(std::string_view data, ImageInfo& info) {
    if (!looksLikeGif(data)) return kErrUnknownFormat;
    Reader reader(data);
    if (!reader.gif) return kErrCorrupt;
    // GIF pixels are palette indices, hence 8 bits. The size reported is the logical screen's, not
    // the first frame's.
    info = {kFormatGif, reader.gif->SWidth, reader.gif->SHeight, 8};
    return kOk;
}

int decodeGif(std::string_view data, const DecodeOptions& options, Bitmap& out) {
    if (!looksLikeGif(data)) return kErrUnknownFormat;
    Reader reader(data);
    GifFileType* gif = reader.gif;
    if (!gif) return kErrCorrupt;

    int transparent = NO_TRANSPARENT_COLOR;
    std::vector<GifPixelType> line;
    Bitmap result;
    // Each pass consumes one record. Extensions are read and skipped, so only the first image
    // descriptor ends the loop and later frames are never read.
    while (true) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return kErrCorrupt;
        if (type == TERMINATE_RECORD_TYPE) return kErrCorrupt;  // no frame at all
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return kErrCorrupt;
            // ext[0] is the sub-block length, and a graphics control block needs 4 bytes. A later
            // extension before the image replaces the transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // All remaining sub-blocks must be drained, otherwise the next DGifGetRecordType would
            // start in the middle of the extension.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return kErrCorrupt;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif) == GIF_ERROR) return kErrCorrupt;
        const GifImageDesc& frame = gif->Image;
        // A local colour table takes precedence over the global one. A frame with neither cannot
        // be coloured.
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!map) return kErrCorrupt;
        if (frame.Width <= 0 || frame.Height <= 0) return kErrCorrupt;
        if (int r = checkSize(frame.Width, frame.Height, options.limits); r != kOk) return r;
        // The canvas is the logical screen. A screen of zero size falls back to the frame's own
        // size.
        int width = gif->SWidth, height = gif->SHeight;
        if (width <= 0 || height <= 0) width = frame.Width, height = frame.Height;
        if (int r = result.allocate(width, height, options.limits); r != kOk) return r;
        result.bits = 8;
        // Starting white leaves pixels that the frame does not cover, or marks transparent, white.
        std::fill(result.pixels.begin(), result.pixels.end(), 0xFF);

        line.resize(static_cast<size_t>(frame.Width));
        auto putLine = [&](int y) {
            const int dy = frame.Top + y;
            // Rows and columns outside the canvas are clipped. Indices past the colour map's count
            // are left white instead of reading beyond Colors.
            if (dy < 0 || dy >= height) return;
            for (int x = 0; x < frame.Width; ++x) {
                const int dx = frame.Left + x, index = line[x];
                if (dx >= width || index == transparent) continue;
                if (index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                result.set(dx, dy, {c.Blue, c.Green, c.Red});
            }
        };
        if (frame.Interlace) {
            // Interlaced rows arrive in four passes: every 8th row from 0, every 8th from 4, every
            // 4th from 2, then every 2nd from 1. For a 5-row frame the order is 0, 4, 2, 1, 3.
            static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
                    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return kErrCorrupt;
                    putLine(y);
                }
        } else {
            for (int y = 0; y < frame.Height; ++y) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return kErrCorrupt;
                putLine(y);
            }
        }
        out = std::move(result);
        return kOk;
    }
}

int encodeGif(const Bitmap& image, int bits, std::string& out) {
    if (image.empty()) return kErrNoBitmap;
    if (bits != 8) return kErrBadArgument;
    // GIF stores dimensions in 16 bits.
    if (image.width > 65535 || image.height > 65535) return kErrTooLarge;
    std::vector<Bgr> palette;
    std::vector<uint8_t> indices;
    if (int r = reduceColours(image, 256, palette, indices); r != kOk) return r;

    // depth is the smallest exponent with 2^depth at least the palette size, and never below 1.
    // For example, 5 colours give depth 3: a table of 8 entries whose last 3 are black.
    int depth = 1;
    while ((1 << depth) < static_cast<int>(palette.size())) ++depth;
    std::vector<GifColorType> colours(size_t{1} << depth, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    ColorMapObject* map = GifMakeMapObject(1 << depth, colours.data());
    if (!map) return kErrNoMemory;

    std::string bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, writeToString, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return kErrEncode;
    }
    bool ok = EGifPutScreenDesc(gif, image.width, image.height, depth, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height; ++y)
        ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * image.width, image.width) ==
             GIF_OK;
    // The file is closed even after a failed write so the handle is freed. A failing close, which
    // flushes the output, also counts as an encode error.
    if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
    GifFreeMapObject(map);
    if (!ok) return kErrEncode;
    out = std::move(bytes);
    return kOk;
}

}  // namespace lanterra::imaging
