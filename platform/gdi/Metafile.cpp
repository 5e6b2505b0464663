/*
 * Reads 16-bit Windows metafiles and plays their records onto a device context. SetMetaFileBitsEx
 * checks the header and stores a copy of the bytes in a process-wide handle table. EnumMetaFile
 * walks the records after the 18-byte header and hands each one to a callback, together with a
 * Playback that lives for that single enumeration. PlayMetaFileRecord is the usual callback: it
 * wraps the record in Params, checks the parameter count before any read, and maps the record onto
 * the matching drawing or state call. Records that create objects fill Playback slots, which later
 * records select or delete by slot index.
 */
#include "platform/gdi/Metafile.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/HandleTable.h"

namespace lanterra::gdi {

// State shared by every record of one enumeration. EnumMetaFile builds a fresh one for each call,
// so objects and the vertex count never carry over from one enumeration to the next.
struct Playback {
    enum class Kind { Pen, Brush, Font, Palette, Region };
    // A created object; only the member that matches kind is set, and the others keep their
    // defaults.
    struct Object {
        Kind kind = Kind::Pen;
        Pen pen;
        Brush brush;
        Font font;
        std::optional<Rect> region;  // bounding box; nullopt for an empty region
    };
    // The size is fixed at the header's object count. An empty entry is a slot that was never
    // filled or has been deleted, and records refer to objects by their index here.
    std::vector<std::optional<Object>> objects;
    // A running total over all records, checked against kVertexBudget by spend().
    std::uint64_t vertices = 0;
};

namespace {

// Owned by the handle table. objectCount comes from header bytes 10 and 11.
struct MetafileData {
    std::vector<std::uint8_t> bytes;  // header and records
    std::uint16_t objectCount = 0;
};

// A function-local static, so the table is built on first use and shared by every handle this file
// hands out.
HandleTable<MetafileData>& metafiles() {
    static HandleTable<MetafileData> table;
    return table;
}

constexpr std::uint16_t META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035,
                        META_SETPALENTRIES = 0x0037, META_CREATEPALETTE = 0x00F7,
                        META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104,
                        META_SETRELABS = 0x0105, META_SETPOLYFILLMODE = 0x0106,
                        META_SETSTRETCHBLTMODE = 0x0107, META_SETTEXTCHAREXTRA = 0x0108,
                        META_RESTOREDC = 0x0127, META_INVERTREGION = 0x012A,
                        META_PAINTREGION = 0x012B, META_SELECTCLIPREGION = 0x012C,
                        META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E,
                        META_RESIZEPALETTE = 0x0139, META_DIBCREATEPATTERNBRUSH = 0x0142,
                        META_SETLAYOUT = 0x0149, META_DELETEOBJECT = 0x01F0,
                        META_CREATEPATTERNBRUSH = 0x01F9, META_SETBKCOLOR = 0x0201,
                        META_SETTEXTCOLOR = 0x0209, META_SETTEXTJUSTIFICATION = 0x020A,
                        META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
                        META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E,
                        META_OFFSETWINDOWORG = 0x020F, META_OFFSETVIEWPORTORG = 0x0211,
                        META_LINETO = 0x0213, META_MOVETO = 0x0214, META_OFFSETCLIPRGN = 0x0220,
                        META_FILLREGION = 0x0228, META_SETMAPPERFLAGS = 0x0231,
                        META_SELECTPALETTE = 0x0234, META_CREATEPENINDIRECT = 0x02FA,
                        META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
                        META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_SCALEWINDOWEXT = 0x0410,
                        META_SCALEVIEWPORTEXT = 0x0412, META_EXCLUDECLIPRECT = 0x0415,
                        META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418,
                        META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F,
                        META_ANIMATEPALETTE = 0x0436, META_TEXTOUT = 0x0521,
                        META_POLYPOLYGON = 0x0538, META_ROUNDRECT = 0x061C,
                        META_CREATEREGION = 0x06FF, META_ARC = 0x0817, META_PIE = 0x081A,
                        META_CHORD = 0x0830, META_BITBLT = 0x0922, META_DIBBITBLT = 0x0940,
                        META_EXTTEXTOUT = 0x0A32, META_STRETCHBLT = 0x0B23,
                        META_DIBSTRETCHBLT = 0x0B41, META_SETDIBTODEV = 0x0D33,
                        META_STRETCHDIB = 0x0F43;

// The parameters of one record, every read checked by the caller through has().
class Params {
  public:
    // Parameters are 16-bit words stored after the size (two words) and the function (one word).
    explicit Params(MetaRecord r) : r_(r) {
        // The count uses the smaller of the size the record claims and the bytes it actually has.
        // For example, a claimed size of 100 words on a 10-byte span gives 5 words, so 2
        // parameters.
        const std::uint64_t words = std::min<std::uint64_t>(recordSizeWords(r), r.size() / 2);
        count_ = words >= 3 ? std::size_t(words - 3) : 0;
    }
    std::size_t count() const { return count_; }
    // True when indices 0 to n-1 can be read, so a record with count 2 passes has(2) but fails
    // has(3).
    bool has(std::size_t n) const { return n <= count_; }
    std::uint16_t u(std::size_t i) const { return recordParam(r_, i); }
    int s(std::size_t i) const { return std::int16_t(recordParam(r_, i)); }
    // Word i is the low half and word i+1 the high half, so this needs has(i + 2).
    std::uint32_t u32(std::size_t i) const { return u(i) | (std::uint32_t(u(i + 1)) << 16); }
    // The bytes from parameter i to the end of the record.
    std::span<const std::uint8_t> bytesFrom(std::size_t i) const {
        // i must not exceed count(). The span then ends exactly where the counted parameters end.
        return r_.subspan(6 + 2 * i, 2 * (count_ - i));
    }

  private:
    MetaRecord r_;
    std::size_t count_ = 0;
};

// The total is added before the comparison, so once the budget is exceeded every later spend in
// the same enumeration fails as well.
bool spend(Playback& pb, std::uint64_t vertices) {
    pb.vertices += vertices;
    return pb.vertices <= kVertexBudget;
}

// Takes the lowest empty slot, so deleted slots are reused. For example, with two slots, a pen
// takes 0, a brush takes 1; after slot 0 is deleted, a font takes 0.
bool addObject(Playback& pb, Playback::Object object) {
    for (auto& slot : pb.objects) {
        if (!slot) {
            slot = std::move(object);
            return true;
        }
    }
    return false;  // more objects alive than the header declared
}

// Points are stored as x then y word pairs. The caller must first check has(first + 2 * count).
std::vector<Point> readPoints(const Params& p, std::size_t first, std::size_t count) {
    std::vector<Point> points(count);
    for (std::size_t i = 0; i < count; ++i)
        points[i] = {p.s(first + 2 * i), p.s(first + 2 * i + 1)};
    return points;
}

// A monochrome pattern bitmap in the old device-dependent form.
Brush patternBrushFromBitmap16(const Params& p) {
    // If the checks below fail, this default brush is what gets stored, so the slot numbering
    // stays intact.
    Brush brush;
    brush.style = BS_PATTERN;
    brush.color = 0;
    // Parameter 0 is not read. Parameters 1 to 3 give the width, height and row stride in bytes,
    // and the bits start at parameter 14.
    const int width = p.s(1), height = p.s(2), widthBytes = p.s(3);
    const int planes = p.u(4) & 0xFF, bitsPixel = p.u(4) >> 8;
    const std::span<const std::uint8_t> bits = p.bytesFrom(14);
    // With width above zero, the stride check also rejects a negative stride. Together with the
    // size check, it keeps every index computed in the loop below inside bits.
    if (planes != 1 || bitsPixel != 1 || width <= 0 || height <= 0 || widthBytes * 8 < width ||
        std::size_t(widthBytes) * std::size_t(height) > bits.size())
        return brush;  // kept as a slot holder that paints black
    brush.pattern.width = width;
    brush.pattern.height = height;
    brush.pattern.pixels.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bits are read most significant first. For example, x = 10 reads byte 1 of the row at
            // bit 5.
            const bool set = (bits[std::size_t(y) * widthBytes + x / 8] >> (7 - x % 8)) & 1;
            // A set bit becomes white and a clear bit becomes black.
            brush.pattern.pixels[std::size_t(y) * width + x] = set ? 0xFFFFFF : 0;
        }
    return brush;
}

// Each character counts as one vertex against the budget.
bool playText(HDC hdc, Playback& pb, const Params& p, bool extended) {
    if (!extended) {
        if (!p.has(1)) return false;
        const std::size_t length = p.u(0);
        // The text is packed two bytes per word and padded to a whole word. For example, length 5
        // takes 3 words, so y is parameter 4, x is parameter 5, and 6 parameters are needed.
        const std::size_t textWords = (length + 1) / 2;
        if (!p.has(1 + textWords + 2)) return false;
        if (!spend(pb, length)) return false;
        const auto bytes = p.bytesFrom(1);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), length);
        return TextOutA(hdc, p.s(1 + textWords + 1), p.s(1 + textWords), text);
    }
    // The extended form holds y, x, length and options, then an optional clip or opaque rectangle,
    // then the text, then optional per-character advances.
    if (!p.has(4)) return false;
    const int y = p.s(0), x = p.s(1);
    const std::size_t length = p.u(2);
    const std::uint32_t options = p.u(3);
    std::size_t at = 4;
    std::optional<Rect> rect;
    if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        if (!p.has(8)) return false;
        rect = Rect{p.s(4), p.s(5), p.s(6), p.s(7)};
        at = 8;
    }
    const std::size_t textWords = (length + 1) / 2;
    if (!p.has(at + textWords)) return false;
    if (!spend(pb, length)) return false;
    const auto bytes = p.bytesFrom(at);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), length);
    std::vector<int> dx;
    // Advances are used only when the record holds one word per character. For example, length 3
    // with no rectangle puts the text at 4 and 5 and the advances at 6 to 8, so has(9) is needed.
    // Otherwise, null is passed.
    if (p.has(at + textWords + length)) {
        dx.resize(length);
        for (std::size_t i = 0; i < length; ++i) dx[i] = p.s(at + textWords + i);
    }
    return ExtTextOutA(hdc, x, y, options, rect ? &*rect : nullptr, text,
                       dx.empty() ? nullptr : dx.data());
}

// Tells the caller apart from an index beyond the table (inRange false) and an empty slot (null
// with inRange true), because callers treat the two differently.
Playback::Object* objectAt(Playback& pb, std::size_t index, bool* inRange) {
    *inRange = index < pb.objects.size();
    if (!*inRange || !pb.objects[index]) return nullptr;
    return &*pb.objects[index];
}

}  // namespace

HMETAFILE SetMetaFileBitsEx(std::size_t size, const std::uint8_t* bits) {
    // 18 bytes is the nine-word header, whose type and header size are checked next.
    if (!bits || size < 18) return 0;
    const std::uint16_t type = bits[0] | (bits[1] << 8);
    const std::uint16_t headerWords = bits[2] | (bits[3] << 8);
    if ((type != 1 && type != 2) || headerWords != 9) return 0;
    auto data = std::make_unique<MetafileData>();
    // The bytes are copied, so the caller's buffer is not needed after the call. The handle is 0
    // when the table has no free slot.
    data->bytes.assign(bits, bits + size);
    data->objectCount = bits[10] | (bits[11] << 8);
    return metafiles().add(std::move(data));
}

bool DeleteMetaFile(HMETAFILE metafile) {
    // remove hands back ownership, so the data is destroyed at the end of this statement. A stale
    // or unknown handle returns false.
    return metafiles().remove(metafile) != nullptr;
}
bool IsMetaFile(HMETAFILE metafile) {
    return metafiles().find(metafile) != nullptr;
}

bool EnumMetaFile(HDC hdc, HMETAFILE metafile, const EnumMetaFileProc& proc) {
    const MetafileData* data = metafiles().find(metafile);
    if (!data || !IsDC(hdc)) return false;
    // Records select their own pen, brush and font. These are saved so they can be selected again
    // below on every exit path from the loop.
    const Pen pen = GetCurrentPen(hdc);
    const Brush brush = GetCurrentBrush(hdc);
    const Font font = GetCurrentFont(hdc);
    Playback playback;
    playback.objects.resize(data->objectCount);

    const std::span<const std::uint8_t> bytes(data->bytes);
    // The header was checked to be 18 bytes at creation. Each step forward is limited to the bytes
    // left, so offset never passes the end and the subtraction below cannot wrap.
    std::size_t offset = 18;
    bool ok = true;
    // A few bytes of padding after the last record are not a record.
    while (bytes.size() - offset >= 6) {
        const MetaRecord head = bytes.subspan(offset, 6);
        // The size is in words. A claim under 6 bytes could not hold a function, and a claim past
        // the end would read beyond the copy, so both fail the whole enumeration.
        const std::uint64_t length = std::uint64_t(recordSizeWords(head)) * 2;
        if (length < 6 || length > bytes.size() - offset) {
            ok = false;
            break;
        }
        const MetaRecord record = bytes.subspan(offset, std::size_t(length));
        // The end record stops the walk without being passed to proc.
        if (recordFunction(record) == META_EOF) break;
        if (!proc(hdc, playback, record)) {
            ok = false;
            break;
        }
        offset += std::size_t(length);
    }
    SelectPen(hdc, pen);
    SelectBrush(hdc, brush);
    SelectFont(hdc, font);
    return ok;
}

bool PlayMetaFileRecord(HDC hdc, Playback& pb, MetaRecord record) {
    // Fewer than 6 bytes cannot hold the size and function that recordFunction reads.
    if (record.size() < 6 || !IsDC(hdc)) return false;
    const Params p(record);
    // Parameters appear in reverse order of the call's arguments. For example, SETWINDOWORG has y
    // in parameter 0 and x in parameter 1.
    auto need = [&](std::size_t n) { return p.has(n); };
    switch (recordFunction(record)) {
        // State.
        case META_SAVEDC:
            return SaveDC(hdc) != 0;
        case META_RESTOREDC:
            return need(1) && RestoreDC(hdc, p.s(0));
        case META_SETBKMODE:
            // The comma expression turns a call whose result is ignored into true, so only a short
            // record fails.
            return need(1) && (SetBkMode(hdc, p.u(0)), true);
        case META_SETMAPMODE:
            return need(1) && (SetMapMode(hdc, p.u(0)), true);
        case META_SETROP2:
            return need(1) && (SetROP2(hdc, p.u(0)), true);
        case META_SETPOLYFILLMODE:
            return need(1) && (SetPolyFillMode(hdc, p.u(0)), true);
        case META_SETTEXTCHAREXTRA:
            return need(1) && (SetTextCharacterExtra(hdc, p.s(0)), true);
        case META_SETTEXTALIGN:
            return need(1) && (SetTextAlign(hdc, p.u(0)), true);
        case META_SETBKCOLOR:
            return need(2) && (SetBkColor(hdc, p.u32(0)), true);
        case META_SETTEXTCOLOR:
            return need(2) && (SetTextColor(hdc, p.u32(0)), true);
        case META_SETWINDOWORG:
            return need(2) && SetWindowOrgEx(hdc, p.s(1), p.s(0));
        case META_SETWINDOWEXT:
            return need(2) && SetWindowExtEx(hdc, p.s(1), p.s(0));
        case META_SETVIEWPORTORG:
            return need(2) && SetViewportOrgEx(hdc, p.s(1), p.s(0));
        case META_SETVIEWPORTEXT:
            return need(2) && SetViewportExtEx(hdc, p.s(1), p.s(0));
        case META_OFFSETWINDOWORG:
            return need(2) && OffsetWindowOrgEx(hdc, p.s(1), p.s(0));
        case META_OFFSETVIEWPORTORG:
            return need(2) && OffsetViewportOrgEx(hdc, p.s(1), p.s(0));
        case META_SCALEWINDOWEXT:
            return need(4) && ScaleWindowExtEx(hdc, p.s(3), p.s(2), p.s(1), p.s(0));
        case META_SCALEVIEWPORTEXT:
            return need(4) && ScaleViewportExtEx(hdc, p.s(3), p.s(2), p.s(1), p.s(0));
        case META_MOVETO:
            return need(2) && MoveToEx(hdc, p.s(1), p.s(0));
        case META_SETRELABS:
        case META_SETSTRETCHBLTMODE:
        case META_SETTEXTJUSTIFICATION:
        case META_SETMAPPERFLAGS:
        case META_SETLAYOUT:
        case META_REALIZEPALETTE:
        case META_SELECTPALETTE:
        case META_SETPALENTRIES:
        case META_ANIMATEPALETTE:
        case META_RESIZEPALETTE:
        case META_ESCAPE:
            // These records are accepted without any effect, so enumeration goes on.
            return true;

        // Clipping.
        case META_INTERSECTCLIPRECT:
            return need(4) && IntersectClipRect(hdc, p.s(3), p.s(2), p.s(1), p.s(0));
        case META_EXCLUDECLIPRECT:
            return need(4) && ExcludeClipRect(hdc, p.s(3), p.s(2), p.s(1), p.s(0));
        case META_OFFSETCLIPRGN:
            return need(2) && OffsetClipRgn(hdc, p.s(1), p.s(0));
        // A region object with a box clips to that box, and an empty region clips to a zero
        // rectangle. Any other result, including an index beyond the table, removes clipping.
        case META_SELECTCLIPREGION: {
            if (!need(1)) return false;
            bool inRange = false;
            const Playback::Object* o = objectAt(pb, p.u(0), &inRange);
            if (o && o->kind == Playback::Kind::Region) {
                const Rect empty{0, 0, 0, 0};
                return SelectClipRect(hdc, o->region ? &*o->region : &empty);
            }
            return SelectClipRect(hdc, nullptr);
        }

        // Objects.
        case META_CREATEPENINDIRECT: {
            if (!need(5)) return false;
            Playback::Object o;
            o.kind = Playback::Kind::Pen;
            // Parameter 0 is the style, 1 the width, 2 is skipped, and 3 and 4 hold the color with
            // its top byte masked off.
            o.pen = {p.u(0), p.s(1), p.u32(3) & 0xFFFFFF};
            return addObject(pb, std::move(o));
        }
        case META_CREATEBRUSHINDIRECT: {
            if (!need(4)) return false;
            Playback::Object o;
            o.kind = Playback::Kind::Brush;
            o.brush.style = p.u(0);
            o.brush.color = p.u32(1) & 0xFFFFFF;
            o.brush.hatch = p.u(3);
            // Pattern styles need a bitmap this record cannot carry.
            if (o.brush.style > BS_HATCHED) o.brush.style = BS_SOLID;
            return addObject(pb, std::move(o));
        }
        case META_DIBCREATEPATTERNBRUSH: {
            if (!need(2)) return false;
            Playback::Object o;
            o.kind = Playback::Kind::Brush;
            o.brush.style = BS_DIBPATTERNPT;
            // When parameter 0 is BS_PATTERN, the colors are read as RGB whatever parameter 1
            // says. A DIB that fails to decode fails the record and creates no object.
            const int usage = p.u(0) == BS_PATTERN ? DIB_RGB_COLORS : p.u(1);
            if (!DecodeDib(p.bytesFrom(2), usage, o.brush.pattern)) return false;
            return addObject(pb, std::move(o));
        }
        case META_CREATEPATTERNBRUSH: {
            // Fourteen words of bitmap header come before the bits, as read in
            // patternBrushFromBitmap16.
            if (!need(14)) return false;
            Playback::Object o;
            o.kind = Playback::Kind::Brush;
            o.brush = patternBrushFromBitmap16(p);
            return addObject(pb, std::move(o));
        }
        case META_CREATEFONTINDIRECT: {
            if (!need(9)) return false;
            Playback::Object o;
            o.kind = Playback::Kind::Font;
            Font& f = o.font;
            f.height = p.s(0);
            f.width = p.s(1);
            f.escapement = p.s(2);
            // Parameter 3 is skipped. Parameters 5 and 6 each pack two byte fields, low byte
            // first, and parameters 7 and 8 are skipped too.
            f.weight = p.s(4);
            f.italic = (p.u(5) & 0xFF) != 0;
            f.underline = (p.u(5) >> 8) != 0;
            f.strikeOut = (p.u(6) & 0xFF) != 0;
            f.charset = p.u(6) >> 8;
            // The face name stops at the first zero byte, at 32 bytes, or at the end of the
            // record, whichever comes first.
            const auto face = p.bytesFrom(9);
            for (std::size_t i = 0; i < face.size() && i < 32 && face[i]; ++i)
                f.face += char(face[i]);
            return addObject(pb, std::move(o));
        }
        case META_CREATEPALETTE: {
            // Palettes have no effect, but they still take a slot so that later indices line up.
            Playback::Object o;
            o.kind = Playback::Kind::Palette;
            return addObject(pb, std::move(o));
        }
        case META_CREATEREGION: {
            Playback::Object o;
            o.kind = Playback::Kind::Region;
            // The region is reduced to the bounding box in parameters 7 to 10. A missing or
            // degenerate box leaves an empty region, which is still added.
            if (p.has(11)) {
                const Rect box{p.s(7), p.s(8), p.s(9), p.s(10)};
                if (box.left < box.right && box.top < box.bottom) o.region = box;
            }
            return addObject(pb, std::move(o));
        }
        case META_SELECTOBJECT: {
            if (!need(1)) return false;
            bool inRange = false;
            const Playback::Object* o = objectAt(pb, p.u(0), &inRange);
            // Unlike the clip-region record, an index beyond the table fails here.
            if (!inRange) return false;
            if (!o) return true;  // an empty slot selects nothing, as GDI fails quietly
            switch (o->kind) {
                case Playback::Kind::Pen:
                    return SelectPen(hdc, o->pen);
                case Playback::Kind::Brush:
                    return SelectBrush(hdc, o->brush);
                case Playback::Kind::Font:
                    return SelectFont(hdc, o->font);
                case Playback::Kind::Region: {
                    const Rect empty{0, 0, 0, 0};
                    return SelectClipRect(hdc, o->region ? &*o->region : &empty);
                }
                case Playback::Kind::Palette:
                    return true;
            }
            return true;
        }
        case META_DELETEOBJECT: {
            if (!need(1)) return false;
            // Deleting a slot that is already empty succeeds.
            if (p.u(0) >= pb.objects.size()) return false;
            pb.objects[p.u(0)].reset();
            return true;
        }
        // Parameter 0 is the region and, for FILLREGION only, parameter 1 is the brush. Each
        // region is painted as its bounding rectangle.
        case META_FILLREGION:
        case META_PAINTREGION:
        case META_INVERTREGION: {
            if (!need(1)) return false;
            bool inRange = false;
            const Playback::Object* region = objectAt(pb, p.u(0), &inRange);
            if (!inRange) return false;
            if (!region || region->kind != Playback::Kind::Region || !region->region) return true;
            const Rect& r = *region->region;
            const std::uint16_t function = recordFunction(record);
            if (function == META_INVERTREGION)
                return PatBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
            // PAINTREGION uses the brush currently selected in the context.
            if (function == META_PAINTREGION) return FillRect(hdc, r, GetCurrentBrush(hdc));
            if (!need(2)) return false;
            const Playback::Object* brush = objectAt(pb, p.u(1), &inRange);
            if (!inRange) return false;
            if (!brush || brush->kind != Playback::Kind::Brush) return true;
            return FillRect(hdc, r, brush->brush);
        }

        // Shapes.
        case META_LINETO:
            return need(2) && spend(pb, 2) && LineTo(hdc, p.s(1), p.s(0));
        case META_POLYLINE:
        case META_POLYGON: {
            if (!need(1)) return false;
            const std::size_t n = p.u(0);
            // For example, n = 3 needs parameters 0 to 6 and spends 3 vertices.
            if (!need(1 + 2 * n) || !spend(pb, n)) return false;
            const auto points = readPoints(p, 1, n);
            return recordFunction(record) == META_POLYLINE ? Polyline(hdc, points.data(), int(n))
                                                           : Polygon(hdc, points.data(), int(n));
        }
        case META_POLYPOLYGON: {
            if (!need(1)) return false;
            const std::size_t polygons = p.u(0);
            // The per-polygon counts follow the polygon count, and the points follow the counts.
            // For example, counts 3 and 4 give a total of 7, so 1 + 2 + 14 = 17 parameters are
            // needed. Each count is at most 65535, so the total stays small.
            if (!need(1 + polygons)) return false;
            std::vector<int> counts(polygons);
            std::size_t total = 0;
            for (std::size_t i = 0; i < polygons; ++i) total += counts[i] = p.u(1 + i);
            if (!need(1 + polygons + 2 * total) || !spend(pb, total)) return false;
            const auto points = readPoints(p, 1 + polygons, total);
            return PolyPolygon(hdc, points.data(), counts.data(), int(polygons));
        }
        case META_RECTANGLE:
            // Shapes spend a fixed cost: 4 for rectangles and ellipses, 8 for rounded rectangles
            // and arcs.
            return need(4) && spend(pb, 4) && Rectangle(hdc, p.s(3), p.s(2), p.s(1), p.s(0));
        case META_ELLIPSE:
            return need(4) && spend(pb, 4) && Ellipse(hdc, p.s(3), p.s(2), p.s(1), p.s(0));
        case META_ROUNDRECT:
            return need(6) && spend(pb, 8) &&
                   RoundRect(hdc, p.s(5), p.s(4), p.s(3), p.s(2), p.s(1), p.s(0));
        case META_ARC:
        case META_PIE:
        case META_CHORD: {
            if (!need(8) || !spend(pb, 8)) return false;
            const int args[8] = {p.s(7), p.s(6), p.s(5), p.s(4), p.s(3), p.s(2), p.s(1), p.s(0)};
            const std::uint16_t function = recordFunction(record);
            auto shape = function == META_ARC ? Arc : function == META_PIE ? Pie : Chord;
            return shape(hdc, args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                         args[7]);
        }
        case META_SETPIXEL:
            // The color is in parameters 0 and 1, y in 2 and x in 3.
            return need(4) && spend(pb, 1) && (SetPixel(hdc, p.s(3), p.s(2), p.u32(0)), true);

        // Text.
        case META_TEXTOUT:
            return playText(hdc, pb, p, false);
        case META_EXTTEXTOUT:
            return playText(hdc, pb, p, true);

        // Bitmaps. A blit record without a bitmap is a pattern operation.
        case META_PATBLT:
            return need(6) && PatBlt(hdc, p.s(5), p.s(4), p.s(3), p.s(2), p.u32(0));
        case META_BITBLT:
        case META_STRETCHBLT:
        case META_DIBBITBLT:
        case META_DIBSTRETCHBLT: {
            const std::uint16_t function = recordFunction(record);
            const bool stretch = function == META_STRETCHBLT || function == META_DIBSTRETCHBLT;
            // The high byte of each blit function number matches the parameter count of its
            // bitmap-less form. For example, META_BITBLT 0x0922 gives 9 parameters, so a 12-word
            // record means there is no bitmap.
            const std::size_t fixed = stretch ? 11 : 9;  // parameters of the bitmap-less form
            if (recordSizeWords(record) == (function >> 8) + 3u) {
                if (!need(fixed)) return false;
                // The four values come before the two raster-operation words, which are read by
                // u32(0).
                const std::size_t b = fixed - 4;  // height, width, y, x at the end
                return PatBlt(hdc, p.s(b + 3), p.s(b + 2), p.s(b + 1), p.s(b), p.u32(0));
            }
            // Blits that carry a device-dependent bitmap are accepted without drawing.
            if (function == META_BITBLT || function == META_STRETCHBLT) return true;
            if (stretch) {
                if (!need(10)) return false;
                return StretchDIBits(hdc, p.s(9), p.s(8), p.s(7), p.s(6), p.s(5), p.s(4), p.s(3),
                                     p.s(2), p.bytesFrom(10), DIB_RGB_COLORS, p.u32(0));
            }
            if (!need(8)) return false;
            // The destination width and height are passed again as the source size, so the DIB is
            // copied without scaling.
            return StretchDIBits(hdc, p.s(7), p.s(6), p.s(5), p.s(4), p.s(3), p.s(2), p.s(5),
                                 p.s(4), p.bytesFrom(8), DIB_RGB_COLORS, p.u32(0));
        }
        case META_STRETCHDIB:
            if (!need(11)) return false;
            // Parameter 2 is the color usage passed to StretchDIBits. The DIB bytes start at
            // parameter 11.
            return StretchDIBits(hdc, p.s(10), p.s(9), p.s(8), p.s(7), p.s(6), p.s(5), p.s(4),
                                 p.s(3), p.bytesFrom(11), p.u(2), p.u32(0));
        case META_SETDIBTODEV:
            if (!need(9)) return false;
            // Parameter 0 is the color usage. The width and height are used for both the source
            // and the destination, with SRCCOPY as the raster operation.
            return StretchDIBits(hdc, p.s(8), p.s(7), p.s(6), p.s(5), p.s(4), p.s(3), p.s(6),
                                 p.s(5), p.bytesFrom(9), p.u(0), SRCCOPY);
        default:
            // Unknown records return true, so one unknown record does not stop the rest of the
            // metafile from playing.
            return true;  // not known here: skipped
    }
}

}  // namespace lanterra::gdi
