// Builds Windows metafiles record by record for tests, benchmarks and fuzz
// seeds: the standard metafile, or the placeable file around it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lanterra::gdi::testing {

// Appends each record's bytes to records_ and keeps the largest record size; metafile() and
// placeable() wrap those bytes in headers. Every record call returns *this so calls chain.
class WmfWriter {
  public:
    using Words = std::vector<std::uint16_t>;

    // One record with the given parameter words and optional trailing bytes
    // (padded to a whole word).
    WmfWriter& record(std::uint16_t function, const Words& params,
                      const std::vector<std::uint8_t>& tail = {}) {
        std::vector<std::uint8_t> r;
        // Three header words (32-bit size and 16-bit function) plus the parameters plus the tail
        // rounded up to words, e.g. a rectangle is 3 + 4 = 7 and a 5-byte tail adds 3.
        const std::size_t words = 3 + params.size() + (tail.size() + 1) / 2;
        put32(r, std::uint32_t(words));
        put16(r, function);
        for (std::uint16_t w : params) put16(r, w);
        r.insert(r.end(), tail.begin(), tail.end());
        // An odd tail gets a zero byte so the bytes match the word count and the next record
        // starts on a word.
        if (tail.size() % 2) r.push_back(0);
        records_.insert(records_.end(), r.begin(), r.end());
        // The largest record, in words, goes into the metafile header.
        maxRecord_ = std::max<std::uint32_t>(maxRecord_, std::uint32_t(words));
        return *this;
    }
    // Raw bytes appended as they are (for damaged files).
    WmfWriter& raw(const std::vector<std::uint8_t>& bytes) {
        // Neither the record sizes nor maxRecord_ are checked or updated, which lets tests write
        // inconsistent records.
        records_.insert(records_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // Goes through int16_t so negatives become two's-complement words, e.g. -1 becomes 0xFFFF.
    static std::uint16_t w(int v) { return std::uint16_t(std::int16_t(v)); }
    static Words color(std::uint32_t c) {
        // Low word first, e.g. 0x00CC0020 becomes {0x0020, 0x00CC}.
        return {std::uint16_t(c & 0xFFFF), std::uint16_t(c >> 16)};
    }

    WmfWriter& setMapMode(int mode) { return record(0x0103, {w(mode)}); }
    // Coordinates are written y before x; the box records below likewise write bottom, right, top,
    // left.
    WmfWriter& setWindowOrg(int x, int y) { return record(0x020B, {w(y), w(x)}); }
    WmfWriter& setWindowExt(int x, int y) { return record(0x020C, {w(y), w(x)}); }
    WmfWriter& setBkMode(int mode) { return record(0x0102, {w(mode)}); }
    WmfWriter& setBkColor(std::uint32_t c) { return record(0x0201, color(c)); }
    WmfWriter& setTextColor(std::uint32_t c) { return record(0x0209, color(c)); }
    WmfWriter& setTextAlign(int align) { return record(0x012E, {w(align)}); }
    WmfWriter& setRop2(int rop) { return record(0x0104, {w(rop)}); }
    WmfWriter& saveDC() { return record(0x001E, {}); }
    WmfWriter& restoreDC(int level) { return record(0x0127, {w(level)}); }
    WmfWriter& createPen(int style, int width, std::uint32_t c) {
        // Style, a width, a zero word, then the colour's two words.
        Words p{w(style), w(width), 0};
        for (auto x : color(c)) p.push_back(x);
        return record(0x02FA, p);
    }
    WmfWriter& createBrush(int style, std::uint32_t c, int hatch = 0) {
        Words p{w(style)};
        for (auto x : color(c)) p.push_back(x);
        p.push_back(w(hatch));
        return record(0x02FC, p);
    }
    WmfWriter& createDibPatternBrush(const std::vector<std::uint8_t>& dib) {
        // Two fixed parameter words precede the packed DIB, which goes in as the tail.
        return record(0x0142, {5, 0}, dib);
    }
    WmfWriter& createFont(int height, std::string_view face, int weight = 400, int escapement = 0,
                          int charset = 0) {
        std::vector<std::uint8_t> name(face.begin(), face.end());
        name.push_back(0);
        // The escapement is written in two words, and the charset sits in the high byte of its
        // word; the face name travels as a NUL-terminated tail.
        return record(0x02FB,
                      {w(height), 0, w(escapement), w(escapement), w(weight), 0,
                       std::uint16_t(charset << 8), 0, 0},
                      name);
    }
    WmfWriter& selectObject(int index) { return record(0x012D, {w(index)}); }
    WmfWriter& deleteObject(int index) { return record(0x01F0, {w(index)}); }
    WmfWriter& intersectClip(int l, int t, int r, int b) {
        return record(0x0416, {w(b), w(r), w(t), w(l)});
    }
    WmfWriter& excludeClip(int l, int t, int r, int b) {
        return record(0x0415, {w(b), w(r), w(t), w(l)});
    }
    WmfWriter& moveTo(int x, int y) { return record(0x0214, {w(y), w(x)}); }
    WmfWriter& lineTo(int x, int y) { return record(0x0213, {w(y), w(x)}); }
    WmfWriter& rectangle(int l, int t, int r, int b) {
        return record(0x041B, {w(b), w(r), w(t), w(l)});
    }
    WmfWriter& ellipse(int l, int t, int r, int b) {
        return record(0x0418, {w(b), w(r), w(t), w(l)});
    }
    WmfWriter& roundRect(int l, int t, int r, int b, int cw, int ch) {
        return record(0x061C, {w(ch), w(cw), w(b), w(r), w(t), w(l)});
    }
    // function: 0x0817 arc, 0x081A pie, 0x0830 chord
    WmfWriter& arcLike(std::uint16_t function, int l, int t, int r, int b, int xs, int ys, int xe,
                       int ye) {
        return record(function, {w(ye), w(xe), w(ys), w(xs), w(b), w(r), w(t), w(l)});
    }
    WmfWriter& setPixel(int x, int y, std::uint32_t c) {
        Words p = color(c);
        p.push_back(w(y));
        p.push_back(w(x));
        return record(0x041F, p);
    }
    // function: 0x0324 polygon, 0x0325 polyline
    WmfWriter& poly(std::uint16_t function, std::initializer_list<std::pair<int, int>> points) {
        // A point count, then x, y pairs.
        Words p{w(int(points.size()))};
        for (auto [x, y] : points) p.push_back(w(x)), p.push_back(w(y));
        return record(function, p);
    }
    WmfWriter& polygon(std::initializer_list<std::pair<int, int>> points) {
        return poly(0x0324, points);
    }
    WmfWriter& polyline(std::initializer_list<std::pair<int, int>> points) {
        return poly(0x0325, points);
    }
    WmfWriter& polyPolygon(const std::vector<std::vector<std::pair<int, int>>>& polygons) {
        // The polygon count, each polygon's vertex count, then all points in order.
        Words p{w(int(polygons.size()))};
        for (const auto& poly : polygons) p.push_back(w(int(poly.size())));
        for (const auto& poly : polygons)
            for (auto [x, y] : poly) p.push_back(w(x)), p.push_back(w(y));
        return record(0x0538, p);
    }
    WmfWriter& textOut(int x, int y, std::string_view text) {
        Words p{w(int(text.size()))};
        // Two bytes per word, low byte first; an odd length leaves the last high byte 0. The
        // position follows the string, y first.
        for (std::size_t i = 0; i < text.size(); i += 2)
            p.push_back(std::uint8_t(text[i]) |
                        (i + 1 < text.size() ? std::uint8_t(text[i + 1]) << 8 : 0));
        p.push_back(w(y));
        p.push_back(w(x));
        return record(0x0521, p);
    }
    WmfWriter& extTextOut(int x, int y, int options, const int* rect, std::string_view text,
                          const std::vector<int>& dx = {}) {
        // Position, length and options come first; the four rectangle words are written only when
        // rect is given, then the packed string and any spacing words.
        Words p{w(y), w(x), w(int(text.size())), w(options)};
        if (rect)
            for (int i = 0; i < 4; ++i) p.push_back(w(rect[i]));
        for (std::size_t i = 0; i < text.size(); i += 2)
            p.push_back(std::uint8_t(text[i]) |
                        (i + 1 < text.size() ? std::uint8_t(text[i + 1]) << 8 : 0));
        for (int d : dx) p.push_back(w(d));
        return record(0x0A32, p);
    }
    WmfWriter& patBlt(int x, int y, int width, int height, std::uint32_t rop) {
        // The raster operation's two words, then height, width, y and x.
        Words p = color(rop);
        for (int v : {height, width, y, x}) p.push_back(w(v));
        return record(0x061D, p);
    }
    WmfWriter& escape(int code, const std::vector<std::uint8_t>& data) {
        // Code and byte count, with the data as the tail.
        return record(0x0626, {w(code), w(int(data.size()))}, data);
    }
    WmfWriter& stretchDib(int x, int y, int width, int height, int srcW, int srcH,
                          const std::vector<std::uint8_t>& dib, std::uint32_t rop = 0x00CC0020) {
        Words p = color(rop);
        // Destination x, y, width and height are the last four words; the source width and height
        // are the second and third, and the remaining words are written as 0.
        for (int v : {0, srcH, srcW, 0, 0, height, width, y, x}) p.push_back(w(v));
        return record(0x0F43, p, dib);
    }

    // A packed DIB; pixel(x, y) gives 0x00RRGGBB (or an index for bpp <= 8)
    // for the row y counted from the top.
    template <typename F>
    static std::vector<std::uint8_t> dib(int width, int height, int bpp, F pixel,
                                         bool topDown = false,
                                         const std::vector<std::uint32_t>& palette = {}) {
        std::vector<std::uint8_t> d;
        // A 40-byte info header, little-endian throughout.
        put32(d, 40);
        put32(d, std::uint32_t(width));
        // A negative height marks rows stored top row first.
        put32(d, std::uint32_t(topDown ? -height : height));
        put16(d, 1);
        put16(d, std::uint16_t(bpp));
        // Compression 0, then zero image size and resolutions.
        put32(d, 0);
        put32(d, 0);
        put32(d, 0);
        put32(d, 0);
        // The colour count equals the palette entries written just after the header.
        put32(d, std::uint32_t(palette.size()));
        put32(d, 0);
        for (std::uint32_t c : palette) put32(d, c);
        // Rows are padded to 32-bit multiples, e.g. width 4 at 24 bpp gives (96 + 31) / 32 * 4 =
        // 12 bytes, width 2 at 1 bpp gives 4.
        const std::size_t stride = ((std::size_t(width) * bpp + 31) / 32) * 4;
        for (int row = 0; row < height; ++row) {
            // Bottom-up order writes the last image row first, so pixel() always sees y counted
            // from the top.
            const int y = topDown ? row : height - 1 - row;
            std::vector<std::uint8_t> line(stride, 0);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = pixel(x, y);
                switch (bpp) {
                    case 1:
                        // The first pixel takes the most significant bit.
                        line[x / 8] |= std::uint8_t((v & 1) << (7 - x % 8));
                        break;
                    case 4:
                        // Even x goes in the high nibble.
                        line[x / 2] |= std::uint8_t((v & 15) << (x % 2 ? 0 : 4));
                        break;
                    case 8:
                        line[x] = std::uint8_t(v);
                        break;
                    case 24:
                        // Bytes are blue, green, red.
                        line[3 * x] = v & 0xFF, line[3 * x + 1] = (v >> 8) & 0xFF,
                                 line[3 * x + 2] = (v >> 16) & 0xFF;
                        break;
                    case 32:
                        // The fourth byte of each pixel stays 0.
                        line[4 * x] = v & 0xFF, line[4 * x + 1] = (v >> 8) & 0xFF,
                                 line[4 * x + 2] = (v >> 16) & 0xFF;
                        break;
                }
            }
            d.insert(d.end(), line.begin(), line.end());
        }
        return d;
    }

    // The standard metafile: 18-byte header, the records, an end record.
    std::vector<std::uint8_t> metafile(int objects, bool withEnd = true) const {
        std::vector<std::uint8_t> body = records_;
        // The end record is three words with function 0.
        if (withEnd) put32(body, 3), put16(body, 0);
        std::vector<std::uint8_t> out;
        // Type 1, header size 9 words, version 0x0300.
        put16(out, 1);
        put16(out, 9);
        put16(out, 0x0300);
        // Total size in words, header included.
        put32(out, std::uint32_t((18 + body.size()) / 2));
        put16(out, std::uint16_t(objects));
        // The number of parameters that follows is written as 0.
        put32(out, maxRecord_);
        put16(out, 0);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // The placeable file: key, handle, bounding box, units per inch,
    // reserved, checksum, then the metafile.
    std::vector<std::uint8_t> placeable(int left, int top, int right, int bottom, int objects,
                                        bool withEnd = true) const {
        std::vector<std::uint8_t> out;
        // The placeable key, then a zero handle word.
        put32(out, 0x9AC6CDD7);
        put16(out, 0);
        for (int v : {left, top, right, bottom}) put16(out, w(v));
        // 1440 units per inch, then a zero reserved doubleword.
        put16(out, 1440);
        put32(out, 0);
        std::uint16_t sum = 0;
        // XOR of the ten words written so far, 20 bytes, little-endian.
        for (std::size_t i = 0; i < out.size(); i += 2) sum ^= out[i] | (out[i + 1] << 8);
        put16(out, sum);
        const auto mf = metafile(objects, withEnd);
        out.insert(out.end(), mf.begin(), mf.end());
        return out;
    }

    static void put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
        // Low byte first.
        v.push_back(x & 0xFF);
        v.push_back(x >> 8);
    }
    static void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
        put16(v, x & 0xFFFF);
        put16(v, x >> 16);
    }

  private:
    std::vector<std::uint8_t> records_;
    // Starts at 3, the end record's size, so the header's maximum covers it even with no other
    // records.
    std::uint32_t maxRecord_ = 3;
};

}  // namespace lanterra::gdi::testing
