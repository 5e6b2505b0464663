/*
 * Reads a version string from the ELF note with type kFileVersionNoteType and name
 * kFileVersionNoteName, taken either from a file on disk or from an image in memory. Both entry
 * points wrap their source in a ReadAt callback that refuses reads past the end. fromElf checks
 * the identification bytes, picks the 32- or 64-bit layout and whether to swap bytes, and then
 * scans SHT_NOTE sections; PT_NOTE segments are scanned only when the section header table is
 * absent, implausible or unreadable. findNote walks one note block and returns the descriptor text
 * up to its first zero byte.
 */
#include "quorvex/FileVersion.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

namespace lanterra::pjctl {

namespace {

// Notes larger than this are not ours; reading stops there.
constexpr uint64_t kMaxNoteBlock = 1 << 20;
// Caps the size of a section or program header table that is read (1 MiB).
constexpr size_t kMaxHeaderTable = 1 << 20;

// Random access to the file, whether read from disk or held in memory.
using ReadAt = std::function<bool(uint64_t offset, void* out, size_t size)>;

// Decodes fields in the file's byte order; word reads an address-sized field, 8 bytes for 64-bit
// files and 4 for 32-bit ones.
struct Reader {
    ReadAt read;
    bool is64 = false;
    bool swap = false;

    uint16_t u16(const unsigned char* p) const {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return swap ? uint16_t(__builtin_bswap16(v)) : v;
    }
    uint32_t u32(const unsigned char* p) const {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return swap ? __builtin_bswap32(v) : v;
    }
    uint64_t u64(const unsigned char* p) const {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return swap ? __builtin_bswap64(v) : v;
    }
    uint64_t word(const unsigned char* p) const { return is64 ? u64(p) : u32(p); }
};

bool hostIsLittleEndian() {
    uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Walks the notes of one SHT_NOTE section or PT_NOTE segment.
std::optional<std::string> findNote(const Reader& r, uint64_t offset, uint64_t size) {
    if (size == 0 || size > kMaxNoteBlock) return std::nullopt;
    std::vector<unsigned char> block(size);
    if (!r.read(offset, block.data(), block.size())) return std::nullopt;
    size_t at = 0;
    auto align4 = [](uint64_t n) { return (n + 3) & ~uint64_t(3); };
    // Each note starts with three 32-bit words (name size, descriptor size, type), so fewer than
    // 12 bytes left cannot hold another note.
    while (at + 12 <= block.size()) {
        uint32_t nameSize = r.u32(&block[at]);
        uint32_t descSize = r.u32(&block[at + 4]);
        uint32_t type = r.u32(&block[at + 8]);
        uint64_t nameAt = at + 12;
        // Name and descriptor are padded to 4 bytes: a nameSize of 5 puts the descriptor 8 bytes
        // after the name.
        uint64_t descAt = nameAt + align4(nameSize);
        uint64_t end = descAt + align4(descSize);
        if (descAt + descSize > block.size()) return std::nullopt;
        // The size counted includes the terminating zero, so a note name must carry it to match.
        size_t ourName = std::strlen(kFileVersionNoteName) + 1;
        if (type == kFileVersionNoteType && nameSize == ourName &&
            std::memcmp(&block[nameAt], kFileVersionNoteName, ourName) == 0) {
            const char* text = reinterpret_cast<const char*>(&block[descAt]);
            return std::string(text, strnlen(text, descSize));
        }
        // Stops when the padding of the last note runs past the block.
        if (end > block.size()) break;
        at = size_t(end);
    }
    return std::nullopt;
}

std::optional<std::string> fromElf(const ReadAt& read) {
    unsigned char ident[EI_NIDENT];
    if (!read(0, ident, sizeof ident)) return std::nullopt;
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
    Reader r{read};
    if (ident[EI_CLASS] == ELFCLASS64) {
        r.is64 = true;
    } else if (ident[EI_CLASS] != ELFCLASS32) {
        return std::nullopt;
    }
    if (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB) return std::nullopt;
    // Swaps when the file's order differs from the host's, e.g. a big-endian file read on a
    // little-endian host.
    r.swap = (ident[EI_DATA] == ELFDATA2LSB) != hostIsLittleEndian();

    unsigned char header[sizeof(Elf64_Ehdr)];
    size_t headerSize = r.is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (!read(0, header, headerSize)) return std::nullopt;
    // Offsets of the fields that differ between the two classes.
    uint64_t phoff = r.word(header + (r.is64 ? 32 : 28));
    uint64_t shoff = r.word(header + (r.is64 ? 40 : 32));
    uint16_t phentsize = r.u16(header + (r.is64 ? 54 : 42));
    uint16_t phnum = r.u16(header + (r.is64 ? 56 : 44));
    uint16_t shentsize = r.u16(header + (r.is64 ? 58 : 46));
    uint16_t shnum = r.u16(header + (r.is64 ? 60 : 48));

    size_t minSection = r.is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    // Uses the section table only when its count, entry size and total size are plausible.
    if (shoff != 0 && shnum != 0 && shentsize >= minSection &&
        size_t(shnum) * shentsize <= kMaxHeaderTable) {
        std::vector<unsigned char> table(size_t(shnum) * shentsize);
        if (read(shoff, table.data(), table.size())) {
            for (size_t i = 0; i < shnum; ++i) {
                const unsigned char* s = &table[i * shentsize];
                if (r.u32(s + 4) != SHT_NOTE) continue;
                uint64_t offset = r.word(s + (r.is64 ? 24 : 16));
                uint64_t size = r.word(s + (r.is64 ? 32 : 20));
                if (auto found = findNote(r, offset, size)) return found;
            }
            // Once the section table is read, a file without a matching note section yields
            // nothing; the segments are not tried.
            return std::nullopt;
        }
    }
    // Without section headers (sstrip'ed files) the note segments still tell.
    size_t minSegment = r.is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
    if (phoff == 0 || phnum == 0 || phentsize < minSegment ||
        size_t(phnum) * phentsize > kMaxHeaderTable)
        return std::nullopt;
    std::vector<unsigned char> table(size_t(phnum) * phentsize);
    if (!read(phoff, table.data(), table.size())) return std::nullopt;
    for (size_t i = 0; i < phnum; ++i) {
        const unsigned char* p = &table[i * phentsize];
        if (r.u32(p) != PT_NOTE) continue;
        // The segment's offset and file size sit at different places in the two classes, since
        // 64-bit entries put the flags before them.
        uint64_t offset = r.is64 ? r.u64(p + 8) : r.u32(p + 4);
        uint64_t size = r.is64 ? r.u64(p + 32) : r.u32(p + 16);
        if (auto found = findNote(r, offset, size)) return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> readFileVersion(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::error_code ec;
    uint64_t fileSize = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    return fromElf([&](uint64_t offset, void* out, size_t size) {
        // Comparing size with fileSize - offset, after checking offset, avoids overflowing offset
        // + size.
        if (offset > fileSize || size > fileSize - offset) return false;
        // Clears the failure state of an earlier short read so the seek and read can work.
        in.clear();
        in.seekg(std::streamoff(offset));
        in.read(static_cast<char*>(out), std::streamsize(size));
        return bool(in);
    });
}

std::optional<std::string> fileVersionFromImage(const unsigned char* bytes, size_t size) {
    if (bytes == nullptr) return std::nullopt;
    return fromElf([&](uint64_t offset, void* out, size_t count) {
        if (offset > size || count > size - offset) return false;
        std::memcpy(out, bytes + offset, count);
        return true;
    });
}

}  // namespace lanterra::pjctl
