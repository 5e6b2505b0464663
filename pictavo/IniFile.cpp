/*
 * Keeps the program's one Settings instance and moves it to and from the settings file.
 * LoadSettings feeds each record from RecordReader to ApplySettingRecord, which parses,
 * range-checks and stores a value and marks its slot read. ApplyDefaults then fills only the slots
 * left unread. SettingsFileText rebuilds the whole file, including its comment lines from the
 * resolution and format tables, and SaveSettings writes it. The unreadFile state, set by
 * LoadSettings when the file exists but cannot be read, lets SaveSettings skip writing defaults
 * over it. The file also locates the program, work, data and kit folders, and maps resolution
 * codes and format rows.
 */
#include "pictavo/IniFile.h"

#include <optional>
#include <sstream>

#include "pictavo/AppState.h"
#include "pictavo/Resource.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;

Settings& settings() {
    // This is a function-local static, built on first use and shared by every caller.
    static Settings s;
    return s;
}

// ---- tables ---------------------------------------------------------------

namespace {

struct ResolutionRow {
    int code;
    int16_t width, height, indexNumber;
    const char* comment;
};

// The row order is the order of the comment lines in the saved file.
constexpr ResolutionRow kResolutions[] = {
    {7, 640, 480, 1, ";7:  640 X 480 (Panoset:VGA)"},
    {8, 800, 600, 2, ";8:  800 X 600 (Panoset:SVGA)"},
    {9, 1024, 768, 4, ";9: 1024 X 768 (Panoset:XGA)"},
    {10, 1280, 800, 6, ";10:1280 X 800 (Panoset:WXGA)"},
    {11, 1280, 1024, 10, ";11:1280 X 1024 (Panoset:SXGA)"},
    {12, 1360, 768, 7, ";12:1360 X 768 (Panoset:)"},
    {13, 1400, 1050, 5, ";13:1400 X 1050 (Panoset:SXGA+)"},
    {14, 1650, 1050, 8, ";14:1650 X 1050 (Panoset:)"},
    {15, 1920, 1080, 9, ";15:1920 X 1080 (Panoset:)"},
    {16, 768, 1024, 11, ";16: 768 X 1024 (Panoset:)"},
    {17, 768, 1360, 12, ";17: 768 X 1360 (Panoset:)"},
    {18, 800, 1280, 13, ";18: 800 X 1280 (Panoset:)"},
    {19, 1024, 1280, 14, ";19:1024 X 1280 (Panoset:)"},
    {20, 1050, 1650, 15, ";20:1050 X 1650 (Panoset:)"},
    {21, 1080, 1920, 16, ";21:1080 X 1920 (Panoset:)"},
};

// This is a linear search. Codes outside the table, such as 1 to 6 or 22, give nullptr.
const ResolutionRow* findResolution(int code) {
    for (const auto& row : kResolutions)
        if (row.code == code) return &row;
    return nullptr;
}

struct FormatRow {
    FormatParams params;
    const char* comment;
};

// A row's position is the SaveImageFormat value stored in the file.
constexpr FormatRow kFormats[] = {
    {{6, 1, 2}, ";0:BMP    2colors"},
    {{6, 4, 2}, ";1:BMP   16colors"},
    {{6, 8, 2}, ";2:BMP  256colors"},
    {{6, 24, 2}, ";3:BMP Fullcolors"},
    {{23, 24, 10}, ";4:JPEG NORMAL"},
    {{23, 24, 2}, ";5:JPEG High Quality Mode"},
    {{23, 24, 45}, ";6:JPEG High Compress Mode"},
    {{75, 8, 2}, ";7:PNG  256colors"},
    {{75, 24, 2}, ";8:PNG Fullcolors"},
    {{2, 8, 2}, ";9:GIF"},
};
// This row is used when a format index is out of range or was never read.
constexpr int kDefaultFormatIndex = 4;

}  // namespace

// For example, code 1 gives 576 x 432 and code 12 gives 1360 x 768. Code 22, which
// ApplySettingRecord accepts, is not in the table and gives 640 x 480.
Resolution ResolutionForCode(int code) {
    // Codes of earlier versions keep their old sizes.
    switch (code) {
        case 1:
        case 4:
            return {576, 432};
        case 3:
            return {800, 600};
        default:
            break;
    }
    if (const auto* row = findResolution(code)) return {row->width, row->height};
    return {640, 480};
}

// Code 6 is not in the table but still maps to 2. Any other unknown code gives 1.
int16_t IndexResolutionNumber(int code) {
    switch (code) {
        case 1:
        case 4:
            return 3;
        case 3:
        case 6:
            return 2;
        default:
            break;
    }
    if (const auto* row = findResolution(code)) return row->indexNumber;
    return 1;
}

void ResolutionFromCode() {
    auto r = ResolutionForCode(settings().viewThumbnailBase);
    app().projectorWidth = r.width;
    app().projectorHeight = r.height;
}

FormatParams FormatFromIndex(int index) {
    // For example, -1, the SaveImageFormat fallback, selects row 4.
    if (index < 0 || index > 9) index = kDefaultFormatIndex;
    return kFormats[index].params;
}

// This reverses FormatFromIndex for the table's rows. {23,24,2} gives 5 and {23,24,10} gives 4.
// Unlisted format codes fall through to the JPEG rows by quality factor, and BMP bit depths other
// than 1, 4 and 24 give row 2.
int16_t IndexFromFormat(int formatCode, int bitsPerPixel, int qualityFactor) {
    if (formatCode == 6 || formatCode == 14 || formatCode == 74) {
        if (bitsPerPixel == 1) return 0;
        if (bitsPerPixel == 4) return 1;
        if (bitsPerPixel == 24) return 3;
        return 2;
    }
    if (formatCode == 75) return bitsPerPixel == 8 ? 7 : 8;
    if (formatCode == 2) return 9;
    if (qualityFactor == 2) return 5;
    if (qualityFactor == 45) return 6;
    return 4;
}

// ---- folders --------------------------------------------------------------

namespace {

constexpr const char* kKitFolderName = "Panoset";

std::string withBackslash(std::string path) {
    // The separator is added unless the path already ends in either separator, so an empty path
    // becomes "\".
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    return path;
}

}  // namespace

std::string ProgramFolder() {
    // The value is cached in app() after the first call. An empty answer from the file system
    // becomes "C:\".
    if (app().programFolder.empty()) {
        const std::string folder = fsys::fileSystem().programFolder();
        app().programFolder = folder.empty() ? "C:\\" : withBackslash(folder);
    }
    return app().programFolder;
}

std::string DocumentsFolder() {
    return withBackslash(fsys::fileSystem().shellFolder(fsys::ShellFolder::Documents));
}

std::string WorkFolder() {
    auto& fs = fsys::fileSystem();
    std::string path = fs.shellFolder(fsys::ShellFolder::AppData);
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    path += "Orvane Lanterra\\Pictavo 3.0";
    // Each missing ancestor is created from index 3, just past "X:\", then the folder itself. The
    // path is returned whether or not the creation succeeded.
    if (!fs.folderExists(path) && path.size() > 3) {
        // One level at a time from the drive root, as the folder may be new.
        for (size_t i = 3; i < path.size(); ++i) {
            if (path[i] == '\\') {
                std::string part = path.substr(0, i);
                if (!fs.folderExists(part)) fs.createFolder(part);
            }
        }
        if (!fs.folderExists(path)) fs.createFolder(path);
    }
    return withBackslash(path);
}

std::string SettingsFilePath() {
    return WorkFolder() + std::string(kSettingsFileName);
}

std::string DataFolder() {
    auto& fs = fsys::fileSystem();
    const std::string program = withBackslash(ProgramFolder());
    // A program folder holding the kit folder is used as it is. Otherwise "share\lanterra\" beside
    // the program folder's parent is tried. For example, "C:\App\bin\" gives
    // "C:\App\share\lanterra\" if that exists.
    if (fs.folderExists(program + kKitFolderName)) return program;
    // Searching from size minus 2 skips the program folder's own trailing backslash.
    const size_t parent = program.rfind('\\', program.size() - 2);
    if (parent == std::string::npos) return program;
    const std::string installed = program.substr(0, parent + 1) + "share\\lanterra\\";
    return fs.folderExists(installed) ? installed : program;
}

std::string KitFolder() {
    return DataFolder() + kKitFolderName + "\\";
}

bool KitCheck() {
    auto& fs = fsys::fileSystem();
    const std::string kit = KitFolder();
    // The kit counts as present only when all three of these files exist.
    for (const char* name : {"frame", "pvbase.jpv", "pvmulti.jpv"})
        if (!fs.fileExists(kit + name)) return false;
    return true;
}

// ---- loading --------------------------------------------------------------

namespace {

// The digits of a value, with a "-" kept only before the first digit; the
// fallback when nothing is left. nullopt when the text is no 16-bit number.
std::optional<int16_t> numberOf(std::string_view value, std::string_view fallback) {
    std::string taken;
    // Other characters are dropped, so "1-2" gives "12", "-5x" gives "-5", and "abc" gives the
    // fallback.
    for (char c : value) {
        if (c >= '0' && c <= '9')
            taken += c;
        else if (c == '-' && taken.empty())
            taken += c;
    }
    if (taken.empty()) taken = fallback;
    bool negative = taken[0] == '-';
    size_t start = negative ? 1 : 0;
    // The fallback applies only when nothing was taken, so a value of "-" or "x-y" fails rather
    // than falling back.
    if (start == taken.size()) return std::nullopt;  // a lone "-"
    int64_t v = 0;
    for (size_t i = start; i < taken.size(); ++i) {
        v = v * 10 + (taken[i] - '0');
        // This stops long digit runs before they overflow. Allowing 32768 lets "-32768" through,
        // while "32768" fails below.
        if (v > 32768) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < -32768 || v > 32767) return std::nullopt;
    return static_cast<int16_t>(v);
}

// A folder value is taken when it is an absolute drive path whose folder exists.
std::string folderOrDefault(std::string_view value, const std::string& fallback) {
    // Only the parent folder of the value must exist. For example, "C:\Data" is taken when "C:\"
    // exists, and "C:\Data\" needs "C:\Data" itself.
    if (value.size() <= 2 || value.substr(1, 2) != ":\\") return fallback;
    std::string_view folder = value;
    if (value.size() > 3) {
        size_t last = value.rfind('\\');
        folder = value.substr(0, last == 2 ? 3 : last);
    }
    if (!fsys::fileSystem().folderExists(folder)) return fallback;
    return std::string(value);
}

// Both bounds are inclusive.
int16_t inRange(int16_t v, int lo, int hi, int16_t otherwise) {
    return (v < lo || v > hi) ? otherwise : v;
}

void setFormat(int index) {
    // An out-of-range index already becomes row 4 inside FormatFromIndex.
    auto p = FormatFromIndex(index);
    settings().formatCode = p.formatCode;
    settings().bitsPerPixel = p.bitsPerPixel;
    settings().qualityFactor = p.qualityFactor;
}

// Reads records the way a comma-separated text field is read: a record ends at
// a comma or a line end; one that starts with a double quote ends at the
// closing quote. Blanks around an unquoted record are dropped.
class RecordReader {
  public:
    // The stream is held by reference, so it must outlive the reader.
    explicit RecordReader(std::istream& in) : in_(in) {}

    // Leading blanks are skipped even before a quote. For example, ` a b ,"x,y"z\r\n` yields "a b"
    // and then "x,y". False comes only at end of input before any non-blank character, so ",,"
    // yields empty records.
    bool next(std::string& record) {
        record.clear();
        int c = in_.get();
        while (c == ' ' || c == '\t') c = in_.get();
        if (c == EOF) return false;
        if (c == '"') {
            while ((c = in_.get()) != EOF && c != '"') append(record, c);
            // Whatever follows the closing quote up to the delimiter is dropped.
            while (c != EOF && c != ',' && c != '\r' && c != '\n') c = in_.get();
        } else {
            while (c != EOF && c != ',' && c != '\r' && c != '\n') {
                append(record, c);
                c = in_.get();
            }
            while (!record.empty() && (record.back() == ' ' || record.back() == '\t'))
                record.pop_back();
        }
        // CR LF counts as one record end. A lone CR or LF also ends a record.
        if (c == '\r' && in_.peek() == '\n') in_.get();
        return true;
    }

  private:
    // A record longer than any setting can be is cut: nothing needs its tail.
    static void append(std::string& record, int c) {
        // Characters past the limit are still read, so the stream stays in step with the
        // delimiters.
        if (record.size() < kMaxRecord) record += static_cast<char>(c);
    }
    static constexpr size_t kMaxRecord = 64 * 1024;
    std::istream& in_;
};

}  // namespace

bool ApplySettingRecord(std::string_view record, bool* known) {
    if (known) *known = false;
    // Empty records, section headers, comments and records without "=" are ignored and count as
    // success.
    if (record.empty() || record[0] == '[' || record[0] == ';') return true;
    size_t eq = record.find('=');
    if (eq == std::string_view::npos) return true;
    // Keys are compared exactly, with no trimming around "=", so "AutoTimer = 3" matches no key.
    std::string_view key = record.substr(0, eq);
    std::string_view value = record.substr(eq + 1);
    auto& s = settings();

    struct NumberKey {
        std::string_view name;
        SettingSlot slot;
        std::string_view fallback;
    };
    static constexpr NumberKey kNumbers[] = {
        {"ViewThumbnailBase", kSlotViewThumbnailBase, "9"},
        {"SaveImageFormat", kSlotSaveImageFormat, "-1"},
        {"AutoTimer", kSlotAutoTimer, "-1"},
        {"AutoMode", kSlotAutoMode, "0"},
        {"TableMultiFileMake", kSlotTableMultiFileMake, "0"},
        {"AspectMode", kSlotAspectMode, "0"},
    };
    for (const auto& k : kNumbers) {
        if (key != k.name) continue;
        if (known) *known = true;
        // The fallback is used when the value holds no digit. For example, "ViewThumbnailBase="
        // reads as 9.
        auto n = numberOf(value, k.fallback);
        if (!n) return false;
        switch (k.slot) {
            case kSlotViewThumbnailBase:
                s.viewThumbnailBase = inRange(*n, 7, 22, 9);
                break;
            case kSlotSaveImageFormat:
                setFormat(*n);
                break;
            case kSlotAutoTimer:
                // Values 0 to 4 become 5. For example, 3 gives 5, while -1 and 10 are kept as they
                // are.
                s.autoTimer = (*n >= 0 && *n <= 4) ? int16_t{5} : *n;
                break;
            case kSlotAutoMode:
                s.autoMode = inRange(*n, 0, 1, 0);
                break;
            case kSlotTableMultiFileMake:
                s.tableMultiFileMake = inRange(*n, 0, 1, 0);
                break;
            default:
                // Only AspectMode reaches this branch, and an out-of-range value becomes 1.
                s.aspectMode = inRange(*n, 0, 1, 1);
                break;
        }
        // The mark keeps ApplyDefaults off this slot. A repeated key simply overwrites, so the
        // last one wins.
        s.read[k.slot] = true;
        return true;
    }

    struct FolderKey {
        std::string_view name;
        SettingSlot slot;
        std::string Settings::*field;
        bool documents;
    };
    static const FolderKey kFolders[] = {
        {"PowerPointDirectory", kSlotPowerPointDirectory, &Settings::powerPointDirectory, false},
        {"IndexDrive", kSlotIndexDrive, &Settings::indexDrive, false},
        {"PowerPointPutDirectory", kSlotPowerPointPutDirectory, &Settings::powerPointPutDirectory,
         true},
    };
    for (const auto& k : kFolders) {
        if (key != k.name) continue;
        if (known) *known = true;
        // The fallback is computed per record. An unusable path becomes the Documents folder for
        // PowerPointPutDirectory and the program folder for the others, and the slot is still
        // marked read.
        s.*k.field = folderOrDefault(value, k.documents ? DocumentsFolder() : ProgramFolder());
        s.read[k.slot] = true;
        return true;
    }
    return true;
}

bool LoadSettingsFrom(std::istream& in) {
    RecordReader reader(in);
    std::string record;
    // Reading stops at the first number that cannot be parsed. Records applied before it stay
    // applied.
    while (reader.next(record))
        if (!ApplySettingRecord(record)) return false;
    // Reaching end of input is not a failure; only a stream error is.
    return !in.bad();
}

// Only unread slots change, so a file that failed partway keeps its earlier values and gets
// defaults for the rest.
void ApplyDefaults() {
    auto& s = settings();
    if (!s.read[kSlotSaveImageFormat]) setFormat(kDefaultFormatIndex);
    if (!s.read[kSlotViewThumbnailBase]) s.viewThumbnailBase = 9;
    if (!s.read[kSlotAutoTimer]) s.autoTimer = -1;
    if (!s.read[kSlotPowerPointPutDirectory]) s.powerPointPutDirectory = DocumentsFolder();
    if (!s.read[kSlotPowerPointDirectory]) s.powerPointDirectory = ProgramFolder();
    if (!s.read[kSlotIndexDrive]) s.indexDrive = ProgramFolder();
    if (!s.read[kSlotAutoMode]) s.autoMode = 0;
    if (!s.read[kSlotTableMultiFileMake]) s.tableMultiFileMake = 0;
    if (!s.read[kSlotAspectMode]) s.aspectMode = 1;
}

namespace {

// A file that exists but could not be read holds the user's settings all the
// same; saving the defaults that stood in for it would destroy them. Until
// something is changed, there is nothing of ours to save over it.
struct UnreadFile {
    // kept is set only when the file exists but could not be read. defaultsText is the text the
    // defaults produced at that moment.
    bool kept = false;
    std::string defaultsText;
};
UnreadFile& unreadFile() {
    static UnreadFile state;
    return state;
}

}  // namespace

bool LoadSettings() {
    // Both the read marks and the unread state are reset, so each load starts fresh.
    settings().read.fill(false);
    unreadFile() = {};
    const std::string file = SettingsFilePath();
    auto& fs = fsys::fileSystem();
    // A missing file is not an error: the defaults apply and true is returned.
    if (!fs.fileExists(file)) {
        ApplyDefaults();
        return true;
    }
    bool ok = false;
    if (auto text = fs.readFile(file)) {
        std::istringstream in(std::move(*text));
        ok = LoadSettingsFrom(in);
        // Defaults are applied even after a parse failure, though false is still returned.
        ApplyDefaults();
    } else {
        ApplyDefaults();
        unreadFile() = {true, SettingsFileText()};
    }
    return ok;
}

// ---- saving ---------------------------------------------------------------

std::string SettingsFileText() {
    const auto& s = settings();
    std::string out;
    auto line = [&out](std::string_view text) {
        out += text;
        out += "\r\n";
    };
    auto entry = [&line](std::string_view key, const std::string& value) {
        line(std::string(key) + "=" + value);
    };
    line("[" + std::string(kProgramTitle) + "]");
    for (const auto& row : kResolutions) line(row.comment);
    entry("ViewThumbnailBase", std::to_string(s.viewThumbnailBase));
    for (const auto& row : kFormats) line(row.comment);
    // The format is stored as its table row, not as its three parameters.
    entry("SaveImageFormat",
          std::to_string(IndexFromFormat(s.formatCode, s.bitsPerPixel, s.qualityFactor)));
    line(";-1:Buttom");
    line(";xx:Auto");
    entry("AutoTimer", std::to_string(s.autoTimer));
    line(";Path");
    entry("PowerPointDirectory", s.powerPointDirectory);
    line(";Path");
    entry("IndexDrive", s.indexDrive);
    line(";0:Auto");
    line(";1:Manual");
    entry("AutoMode", std::to_string(s.autoMode));
    line(";0: No");
    line(";1: Yes");
    entry("TableMultiFileMake", std::to_string(s.tableMultiFileMake));
    line(";Path");
    entry("PowerPointPutDirectory", s.powerPointPutDirectory);
    line(";0:Resolution");
    line(";1:PPT Aspect");
    entry("AspectMode", std::to_string(s.aspectMode));
    return out;
}

bool SaveSettings() {
    // While the settings still match the defaults that stood in for an unread file, nothing is
    // written and success is reported. Any change alters the text and lets the write happen.
    if (unreadFile().kept && SettingsFileText() == unreadFile().defaultsText) return true;
    // The file is replaced whole and atomically: a failed save leaves the
    // previous file as it was.
    if (fsys::fileSystem().writeFile(SettingsFilePath(), SettingsFileText())) return true;
    // A failed write shows a message box with the window title and returns false.
    lanterra::ui::MessageBox box;
    box.caption = app().windowTitle;
    box.text = GetText(msg::kSettingsNotSaved);
    box.icon = lanterra::ui::Icon::Exclamation;
    lanterra::ui::ui().messageBox(box);
    return false;
}

}  // namespace lanterra::pictavo
