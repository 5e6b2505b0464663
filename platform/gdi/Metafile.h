// Windows metafiles (the 16-bit record format) on the raster device context:
// creating a metafile from its bytes, enumerating its records and playing them
// one by one, as GDI's SetMetaFileBitsEx, EnumMetaFile and PlayMetaFileRecord do.
//
// Everything read from the metafile is bounded: a record that claims more
// bytes than are left, a point count beyond its record, an object index beyond
// the header's object count, a DIB larger than its record, a save depth beyond
// the cap or more vertices than the per-metafile budget make playing fail; a
// record type that is not known is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/gdi/Gdi.h"

namespace lanterra::gdi {

using HMETAFILE = std::uintptr_t;  // 0 = none

// Record function numbers that callers look at.
constexpr std::uint16_t META_EOF = 0x0000, META_PATBLT = 0x061D, META_ESCAPE = 0x0626;

// Bytes of one record: a 32-bit size in 16-bit words, the function, parameters.
using MetaRecord = std::span<const std::uint8_t>;
inline std::uint32_t recordSizeWords(MetaRecord r) {
    return std::uint32_t(r[0]) | (std::uint32_t(r[1]) << 8) | (std::uint32_t(r[2]) << 16) |
           (std::uint32_t(r[3]) << 24);
}
inline std::uint16_t recordFunction(MetaRecord r) {
    return std::uint16_t(r[4] | (r[5] << 8));
}
// Parameter i (16-bit word i after the function); the caller checks the size.
inline std::uint16_t recordParam(MetaRecord r, std::size_t i) {
    return std::uint16_t(r[6 + 2 * i] | (r[7 + 2 * i] << 8));
}

// Most vertices one metafile may draw (shapes count as their outline points).
constexpr std::uint64_t kVertexBudget = 16u << 20;

// The object table and budgets of one enumeration (GDI's HANDLETABLE).
struct Playback;

// Checks the 18-byte header and keeps a copy of the bytes; 0 when the bytes
// are not a metafile.
HMETAFILE SetMetaFileBitsEx(std::size_t size, const std::uint8_t* bits);
bool DeleteMetaFile(HMETAFILE metafile);
bool IsMetaFile(HMETAFILE metafile);

using EnumMetaFileProc = std::function<bool(HDC, Playback&, MetaRecord)>;
// Calls proc for each record up to the end record (or the end of the bytes).
// False when proc returns false or a record's size does not fit the bytes left.
// The pen, brush and font selected before are selected again at the end.
bool EnumMetaFile(HDC hdc, HMETAFILE metafile, const EnumMetaFileProc& proc);
bool PlayMetaFileRecord(HDC hdc, Playback& playback, MetaRecord record);

}  // namespace lanterra::gdi
