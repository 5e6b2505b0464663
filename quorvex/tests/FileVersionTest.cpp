/*
 * Builds small ELF images in memory and checks that the version is found as the descriptor of a
 * note owned by "Lanterra" with type 1. The images come in both classes and both byte orders, with
 * the notes reached through a section header or a program header. ElfImage collects notes with
 * addNote, then build lays out the header, the notes and one table entry, and put writes every
 * field in the chosen byte order. Other tests check images cut short or damaged, files on disk and
 * this test program itself.
 */
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "quorvex/FileVersion.h"

namespace lanterra::pjctl {
namespace {

// A minimal ELF image: the header, then the notes, then one SHT_NOTE section
// header (or, withSections = false, one PT_NOTE program header instead).
struct ElfImage {
    // Selects the 64-bit class and layout; false builds a 32-bit image.
    bool is64 = true;
    bool bigEndian = false;
    // True places a SHT_NOTE section header, and false places a PT_NOTE program header.
    bool withSections = true;
    // The encoded notes, placed straight after the ELF header by build.
    std::vector<uint8_t> notes;

    // Grows out when needed, then writes size bytes of value. For example, 0x0102 with size 2 is
    // written as 02 01 little-endian and 01 02 big-endian.
    void put(std::vector<uint8_t>& out, size_t at, uint64_t value, int size) const {
        if (out.size() < at + size_t(size)) out.resize(at + size_t(size));
        for (int i = 0; i < size; ++i) {
            int shift = bigEndian ? (size - 1 - i) * 8 : i * 8;
            out[at + size_t(i)] = uint8_t(value >> shift);
        }
    }

    void addNote(const std::string& name, uint32_t type, const std::string& desc) {
        size_t at = notes.size();
        put(notes, at, name.size() + 1, 4);
        put(notes, at + 4, desc.size() + 1, 4);
        put(notes, at + 8, type, 4);
        // Rounds up to a multiple of 4, for example (5 + 3) & ~3 = 8.
        auto pad = [](size_t n) { return (n + 3) & ~size_t(3); };
        // Resizing fills with zeros, which supplies the NUL terminators and the padding that
        // memcpy leaves out.
        notes.resize(at + 12 + pad(name.size() + 1) + pad(desc.size() + 1), 0);
        std::memcpy(&notes[at + 12], name.c_str(), name.size());
        std::memcpy(&notes[at + 12 + pad(name.size() + 1)], desc.c_str(), desc.size());
    }

    std::vector<uint8_t> build() const {
        size_t header = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
        // The notes follow the header at once, and the table follows the notes.
        size_t notesAt = header;
        size_t tableAt = notesAt + notes.size();
        std::vector<uint8_t> out(tableAt, 0);
        std::memcpy(out.data(), ELFMAG, SELFMAG);
        out[EI_CLASS] = is64 ? ELFCLASS64 : ELFCLASS32;
        out[EI_DATA] = bigEndian ? ELFDATA2MSB : ELFDATA2LSB;
        out[EI_VERSION] = EV_CURRENT;
        if (!notes.empty()) std::memcpy(out.data() + notesAt, notes.data(), notes.size());
        int w = is64 ? 8 : 4;
        // Section table: entry 0 is the required null section, and entry 1 holds SHT_NOTE, the
        // notes' offset at +24 (+16 for 32-bit) and their size at +32 (+20).
        if (withSections) {
            size_t entry = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
            put(out, is64 ? 40 : 32, tableAt, w);  // e_shoff
            put(out, is64 ? 58 : 46, entry, 2);    // e_shentsize
            put(out, is64 ? 60 : 48, 2, 2);        // e_shnum: a null section, then the notes
            out.resize(tableAt + 2 * entry, 0);
            size_t s = tableAt + entry;
            put(out, s + 4, SHT_NOTE, 4);
            put(out, s + (is64 ? 24 : 16), notesAt, w);
            put(out, s + (is64 ? 32 : 20), notes.size(), w);
        } else {
            // A single program header: p_type at 0, p_offset at +8 (+4 for 32-bit) and p_filesz at
            // +32 (+16).
            size_t entry = is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
            put(out, is64 ? 32 : 28, tableAt, w);  // e_phoff
            put(out, is64 ? 54 : 42, entry, 2);    // e_phentsize
            put(out, is64 ? 56 : 44, 1, 2);        // e_phnum
            out.resize(tableAt + entry, 0);
            put(out, tableAt, PT_NOTE, 4);
            put(out, tableAt + (is64 ? 8 : 4), notesAt, w);
            put(out, tableAt + (is64 ? 32 : 16), notes.size(), w);
        }
        return out;
    }
};

std::optional<std::string> versionOf(const ElfImage& image) {
    auto bytes = image.build();
    return fileVersionFromImage(bytes.data(), bytes.size());
}

TEST(FileVersion, FoundAmongOtherNotesInEveryLayout) {
    for (bool is64 : {true, false}) {
        for (bool bigEndian : {false, true}) {
            for (bool withSections : {true, false}) {
                ElfImage image;
                image.is64 = is64;
                image.bigEndian = bigEndian;
                image.withSections = withSections;
                // The matching note comes last, behind another owner's note and a note of the
                // right owner with type 2, so the search must go past both.
                image.addNote("GNU", 3, "build-id-bytes");
                image.addNote("Lanterra", 2, "not the version");
                image.addNote("Lanterra", 1, "3.0.9.0");
                EXPECT_EQ(versionOf(image), "3.0.9.0") << is64 << bigEndian << withSections;
            }
        }
    }
}

TEST(FileVersion, AbsentWhenNoNoteOfOurs) {
    ElfImage image;
    image.addNote("GNU", 1, "3.0.9.0");
    // The owner name must match exactly, so the shorter prefix does not count. An image with no
    // notes gives nothing either.
    image.addNote("Lanterr", 1, "3.0.9.0");
    EXPECT_EQ(versionOf(image), std::nullopt);
    EXPECT_EQ(versionOf(ElfImage{}), std::nullopt);
}

TEST(FileVersion, DamagedImagesGiveNothing) {
    ElfImage image;
    image.addNote("Lanterra", 1, "3.0.9.0");
    auto bytes = image.build();
    // Every cut of the file, and garbage instead of a header.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(fileVersionFromImage(bytes.data(), n), std::nullopt) << n;
    std::vector<uint8_t> text(100, 'x');
    EXPECT_EQ(fileVersionFromImage(text.data(), text.size()), std::nullopt);
    EXPECT_EQ(fileVersionFromImage(nullptr, 0), std::nullopt);
    // A note whose descriptor size runs past its section.
    ElfImage liar;
    liar.addNote("Lanterra", 1, "3.0.9.0");
    // Overwrites the note's descsz field at offset 4, so the declared descriptor runs past the
    // notes' end.
    liar.put(liar.notes, 4, 0x7FFFFFFF, 4);
    EXPECT_EQ(versionOf(liar), std::nullopt);
}

TEST(FileVersion, ThisProgramCarriesTheVersionGivenToItsTarget) {
    // Expects the running test executable to carry the version note 9.8.7.6.
    EXPECT_EQ(readFileVersion("/proc/self/exe"), "9.8.7.6");
}

TEST(FileVersion, MissingOrForeignFiles) {
    EXPECT_EQ(readFileVersion("/nonexistent/file"), std::nullopt);
    auto dir = std::filesystem::temp_directory_path() / "pjctl_fileversion_test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "plain.txt") << "no ELF here";
    EXPECT_EQ(readFileVersion(dir / "plain.txt"), std::nullopt);
    // A missing path, a text file and a directory all give nothing. The directory is removed
    // afterwards.
    EXPECT_EQ(readFileVersion(dir), std::nullopt);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lanterra::pjctl
