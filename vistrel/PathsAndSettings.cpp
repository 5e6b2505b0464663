/*
 * Finds the converter, the image utility and the help, and loads and saves the add-in's settings.
 * The settings come from three places: the Netsetra device store for the projector record, the
 * tuning file in the programs folder for the communication values, and the vistrel key of
 * clsRegEdit for the user's choices and the programs folder. LoadSettings reads the device record,
 * then the tuning file, then the user's values. SaveSettings writes the device record first and
 * stops when that fails. Paths are built in Windows form with backslashes; host folders found on
 * disk are converted through the file-system port.
 */
#include "vistrel/PathsAndSettings.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SharedLibrary.h"
#include "platform/fs/ShellOpen.h"
#include "vistrel/NetsetraLibrary.h"
#include "vistrel/QuorvexLibrary.h"
#include "vistrel/Resource.h"
#include "vistrel/SharedRoutines.h"
#include "vistrel/clsRegEdit.h"

namespace lanterra::vistrel {

namespace fsys = lanterra::fs;

namespace {

// Its address lies inside this library, so objectFolder can tell where the library was loaded
// from.
void anchor() {}

constexpr std::string_view kConverterName = "\\Pictavo.exe";
// The converter's program file as this system installs it.
constexpr const char* kConverterProgramFile = "pictavo";
constexpr std::string_view kUtilityName = "\\GlimmoraLite2.exe";
constexpr std::string_view kExeSuffix = ".exe";
// Where the lanterra package installs the programs.
constexpr const char* kInstalledProgramsFolder = "/usr/bin";
// USB link numbers go from 1 to 127.
constexpr uint16_t kMaxUsbNumber = 127;
// The buffer each tuning value is read into, terminator included.
constexpr size_t kTuningValueBuffer = 128;

clsRegEdit vistrelKey(uint32_t root) {
    clsRegEdit reg;
    reg.RegKey = root;
    reg.SubKey = std::string(kVistrelKey);
    return reg;
}

std::string withoutTrailingSeparator(std::string folder) {
    // Removes one trailing backslash only.
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

// ---- the image utility's settings file (GetPrivateProfileStringA) ----------

std::string_view trimmed(std::string_view text) {
    // Only spaces and tabs are trimmed: "  a b \t" gives "a b".
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of key in section, or nullopt when the file has neither; cut to
// the caller's buffer like the system's reader does.
std::optional<std::string> profileString(std::string_view fileText, std::string_view section,
                                         std::string_view key, size_t bufferSize) {
    // A UTF-8 byte order mark before the first line is skipped.
    if (fileText.starts_with("\xEF\xBB\xBF")) fileText.remove_prefix(3);
    bool inSection = false;
    while (!fileText.empty()) {
        const auto end = fileText.find('\n');
        std::string_view line = fileText.substr(0, end);
        // A last line with no newline is still read.
        fileText = end == std::string_view::npos ? std::string_view() : fileText.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // Section names match with case and surrounding spaces ignored; a "[" line with no "]"
            // puts the lines after it outside every section until the next header.
            inSection = close != std::string_view::npos &&
                        fsys::equalsNoCase(trimmed(line.substr(1, close - 1)), section);
            continue;
        }
        const auto eq = line.find('=');
        // Lines before any section header and lines with no "=" are skipped.
        if (!inSection || eq == std::string_view::npos) continue;
        if (!fsys::equalsNoCase(trimmed(line.substr(0, eq)), key)) continue;
        std::string_view value = trimmed(line.substr(eq + 1));
        // Matching quotes are removed: 'abc' gives abc; a value like "abc' keeps its quotes.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // The first matching key wins; bufferSize counts the terminator, so a buffer of 128 keeps
        // at most 127 characters.
        return std::string(value.substr(0, bufferSize - 1));
    }
    return std::nullopt;
}

// A text that is no number would have made a block size or time-out of 0,
// which stalls every transfer; such a value keeps the key's default.
int32_t numberOr(const std::optional<std::string>& text, int32_t fallback) {
    if (!text) return fallback;
    std::string_view digits = trimmed(*text);
    // from_chars does not take a leading '+', so it is dropped first: "+64" gives 64.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Only text with no leading number is refused: "12abc" gives 12, and "-5" is taken as -5.
    if (error != std::errc() || end == digits.data()) return fallback;
    return value;
}

// ---- the device record -------------------------------------------------------

// A stored USB number that no USB link can have would put the form's list
// beyond its end; it falls back to USB1.
int16_t usbNumberOf(uint32_t stored) {
    // A stored 0 or 200 both give USB1.
    return stored >= 1 && stored <= kMaxUsbNumber ? static_cast<int16_t>(stored) : 1;
}

void loadDeviceRecord(Settings& s) {
    // Set first, so a LAN record or a failed read leaves USB1.
    s.usbNumber = 1;
    const NetsetraApi* store = Netsetra();
    // No store is treated like an empty list: the defaults are used.
    const int32_t count = store ? store->PJGetDeviceCount() : -1;
    if (count <= 0) {
        s.settingNumber = 0;
        s.device = DefaultDeviceSetting();
        s.devSettingName.fill(0);
        return;
    }

    int16_t number = 0;
    // The stored setting number is used only when it lies inside the list; otherwise the first
    // record with Current set is taken, else record 0. A failed read ends the search.
    if (store->PJGetGlimmoraFilerSettingNumber(&number) != NETSETRA_OK || number < 0 ||
        number >= count) {
        number = 0;
        DeviceSetting probe{};
        for (int32_t i = 0; i < count; ++i) {
            if (store->PJGetDeviceSetting(i, &probe) != NETSETRA_OK) break;
            if (probe.Current != 0) {
                number = static_cast<int16_t>(i);
                break;
            }
        }
    }
    s.settingNumber = number;

    DeviceSetting record{};
    // A record that cannot be read gives the same defaults as an empty store.
    if (store->PJGetDeviceSetting(number, &record) != NETSETRA_OK) {
        s.settingNumber = 0;
        s.device = DefaultDeviceSetting();
        s.devSettingName.fill(0);
        return;
    }
    // The record that was taken is marked current in memory.
    if (record.Current == 0) record.Current = 1;
    // A USB record keeps its USB number in LanPortNo; in memory the port goes back to the default,
    // and saveDeviceRecord puts the number back before writing.
    if (record.SelectDevice == NETSETRA_USB) {
        s.usbNumber = usbNumberOf(record.LanPortNo);
        record.LanPortNo = kDefaultLanPort;
    }
    s.device = record;
    std::array<char, NETSETRA_NAME_SIZE> name{};
    if (store->PJGetDeviceSettingName(number, name.data()) != NETSETRA_OK) name.fill(0);
    // The terminator is forced even when the store filled the whole buffer.
    name.back() = 0;
    s.devSettingName = name;
}

// Writes the device record into the list; true when every store call made
// succeeded.
bool saveDeviceRecord(Settings& s) {
    if (s.device.SelectDevice == NETSETRA_USB)
        s.device.LanPortNo = static_cast<uint32_t>(s.usbNumber);
    const NetsetraApi* store = Netsetra();
    if (store == nullptr) return false;
    const int32_t count = store->PJGetDeviceCount();

    // An index inside the list: that record is overwritten in place.
    if (count > 0 && s.settingNumber < count)
        return store->PJSetDeviceSetting(s.settingNumber, &s.device) == NETSETRA_OK;

    // An index past the end: the record is appended and the whole list is written again. With
    // count 3 and settingNumber 5, records 0 to 2 are read back, the device goes at index 3 and
    // settingNumber becomes 3, which is then stored as the setting number.
    if (count > 0) {
        std::vector<DeviceSetting> records(static_cast<size_t>(count) + 1);
        // A record that cannot be read would be written back as blanks: the
        // list stays as it is instead.
        for (int32_t i = 0; i < count; ++i)
            if (store->PJGetDeviceSetting(i, &records[static_cast<size_t>(i)]) != NETSETRA_OK)
                return false;
        records.back() = s.device;
        s.settingNumber = static_cast<int16_t>(count);
        if (store->PJSetDeviceSettingAll(count + 1, records.data()) != NETSETRA_OK) return false;
        return store->PJSetGlimmoraFilerSettingNumber(s.settingNumber) == NETSETRA_OK;
    }

    // An empty store: the list becomes this one record, at index 0.
    if (store->PJSetDeviceSettingAll(1, &s.device) != NETSETRA_OK) return false;
    s.settingNumber = 0;
    return store->PJSetGlimmoraFilerSettingNumber(0) == NETSETRA_OK;
}

}  // namespace

// ---- paths and work folder -----------------------------------------------------

std::filesystem::path ProgramsFolderNear(const std::filesystem::path& codeFolder) {
    // The code folder, then ../bin, then ../../bin; the first that holds the converter as a
    // regular file wins.
    const std::filesystem::path candidates[] = {codeFolder, codeFolder / ".." / "bin",
                                                codeFolder / ".." / ".." / "bin"};
    for (const auto& candidate : candidates) {
        std::error_code ec;
        const auto folder = candidate.lexically_normal();
        if (std::filesystem::is_regular_file(folder / kConverterProgramFile, ec))
            return folder.has_filename() ? folder : folder.parent_path();
    }
    // Nothing found: the code folder itself, which DefaultAppPath compares against to tell that
    // the search failed.
    return codeFolder;
}

std::string DefaultAppPath() {
    const void* code = reinterpret_cast<const void*>(&anchor);
    const auto folder = fsys::objectFolder(code);
    // Without the library's folder there is no default path, and an empty text is returned.
    if (folder.empty()) return {};
    auto programs = ProgramsFolderNear(folder);
    // Loaded through a link (the shared extension folder links the installed
    // libraries): the programs are near the library's real place.
    if (programs == folder) programs = ProgramsFolderNear(fsys::objectRealFolder(code));
    // A package of its own (the extension unpacked into the user's profile):
    // the converter where the programs are, on PATH.
    if (programs == folder) {
        const auto converter = fsys::programPath(kConverterProgramFile);
        if (!converter.empty()) programs = converter.parent_path();
    }
    // soffice started with a PATH of its own: where the package puts it.
    if (programs == folder) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(
                std::filesystem::path(kInstalledProgramsFolder) / kConverterProgramFile, ec))
            programs = kInstalledProgramsFolder;
    }
    // Converted to Windows form, with any trailing backslash removed.
    return withoutTrailingSeparator(fsys::fileSystem().toWindows(programs));
}

std::string AppPath() {
    // An AppPath stored under the machine key comes before every computed folder.
    std::string path = vistrelKey(HKEY_LOCAL_MACHINE).GetString("AppPath", "");
    if (path.empty()) return DefaultAppPath();
    // A folder named the host's way ("/usr/bin") is taken in its drive form.
    if (path.front() == '/') path = fsys::windowsFormOf(path);
    return withoutTrailingSeparator(path);
}

namespace {

// The help beside the programs (the build), else in the data folder of the
// installed layout (<prefix>/share/lanterra beside <prefix>/bin), else beside
// the add-in's own code (the extension added for one user carries it).
std::string HelpFolderNear(const std::string& programs) {
    auto& fs = fsys::fileSystem();
    const auto holdsHelp = [&fs](const std::string& folder) {
        // A folder counts as holding the help only when the English help file is in it.
        return fs.fileExists(folder + "\\" + std::string(kHelpFileEnglish));
    };
    if (holdsHelp(programs)) return programs;
    if (const size_t parent = programs.rfind('\\'); parent != std::string::npos) {
        // "C:\x\bin" gives "C:\x\share\lanterra"; this folder is taken as soon as it exists, and
        // the help file in it is not checked.
        const std::string installed = programs.substr(0, parent) + "\\share\\lanterra";
        if (fs.folderExists(installed)) return installed;
    }
    const auto code = fsys::objectFolder(reinterpret_cast<const void*>(&anchor));
    if (!code.empty()) {
        const std::string own = withoutTrailingSeparator(fs.toWindows(code));
        if (holdsHelp(own)) return own;
    }
    // No help found anywhere: the programs folder.
    return programs;
}

}  // namespace

bool ConverterPresent(const Paths& paths) {
    auto& fs = fsys::fileSystem();
    const std::string& program = paths.converterProgram;
    if (program.empty()) return false;
    if (fs.fileExists(program)) return true;
    // Otherwise the same name without a final ".exe" (case ignored) is looked for, so
    // "...\Pictavo.exe" is also found as "...\Pictavo".
    return program.size() > kExeSuffix.size() &&
           fsys::equalsNoCase(std::string_view(program).substr(program.size() - kExeSuffix.size()),
                              kExeSuffix) &&
           fs.fileExists(program.substr(0, program.size() - kExeSuffix.size()));
}

void SetPaths(Paths& p) {
    const std::string folder = AppPath();
    // kConverterName begins with a backslash, so the folder needs no separator of its own.
    p.converterProgram = folder + std::string(kConverterName);
    p.helpFolder = HelpFolderNear(folder);
    p.utilityProgram = folder + std::string(kUtilityName);
}

// ---- settings ----------------------------------------------------------------------

void SetCommDefaults(CommSettings& comm) {
    // Only the caption, the resend counts and the acknowledgement time-outs are reset; blockSize
    // keeps its value.
    TextToBytes(std::span<char>(comm.errorCaption), ResString(kMsgTitle));
    const CommSettings defaults;
    comm.serialReSendCount = defaults.serialReSendCount;
    comm.lanReSendCount = defaults.lanReSendCount;
    comm.usbReSendCount = defaults.usbReSendCount;
    comm.serialAckTimeout = defaults.serialAckTimeout;
    comm.lanAckTimeout = defaults.lanAckTimeout;
    comm.usbAckTimeout = defaults.usbAckTimeout;
}

DeviceSetting DefaultDeviceSetting() {
    DeviceSetting d;
    // Every byte is zeroed, arrays included, before the LAN fields are set.
    std::memset(&d, 0, sizeof d);
    d.SelectDevice = NETSETRA_LAN;
    d.CommPort = 0;
    d.LanType = 0;
    d.LanPortNo = kDefaultLanPort;
    return d;
}

void ReadTuningValues(std::string_view fileText, CommSettings& comm) {
    const CommSettings defaults;
    // Each key falls back to its default when it is missing or is not a number.
    auto value = [&](std::string_view key, int32_t fallback) {
        return numberOr(profileString(fileText, kTuningSection, key, kTuningValueBuffer), fallback);
    };
    comm.blockSize = value("BlockSize", defaults.blockSize);
    comm.serialReSendCount = value("SerialReSendCount", defaults.serialReSendCount);
    comm.serialAckTimeout = value("SerialAckTimeout", defaults.serialAckTimeout);
    comm.lanReSendCount = value("LanReSendCount", defaults.lanReSendCount);
    comm.lanAckTimeout = value("LanAckTimeout", defaults.lanAckTimeout);
    comm.usbReSendCount = value("USBReSendCount", defaults.usbReSendCount);
    comm.usbAckTimeout = value("USBAckTimeout", defaults.usbAckTimeout);
}

void LoadTuningValues(std::string_view iniPath, CommSettings& comm) {
    const auto text = fsys::fileSystem().readFile(iniPath);
    // A file that is missing or cannot be read gives empty text, so every value takes its default.
    ReadTuningValues(text ? std::string_view(*text) : std::string_view(), comm);
    // Quorvex gets the block size only when it can be loaded.
    if (const QuorvexApi* pj = Quorvex()) pj->PJSetPcViewerBlockSize(comm.blockSize);
}

void LoadSettings(Settings& s) {
    // The tuning file is looked for in the programs folder.
    const std::string iniPath = AppPath() + "\\" + std::string(kTuningFileName);
    loadDeviceRecord(s);
    LoadTuningValues(iniPath, s.comm);
    const clsRegEdit user = vistrelKey(HKEY_CURRENT_USER);
    // Stored values are narrowed to the field types; missing ones take the defaults shown.
    s.compress = static_cast<uint8_t>(user.GetDWORD("Compress", kHighCompression));
    s.animation = static_cast<int16_t>(user.GetDWORD("Animation", 0));
    s.captureRotate = static_cast<uint8_t>(user.GetDWORD("CaptureRotate", kNoRotate));
}

void LoadActiveDevice(Settings& s) {
    const NetsetraApi* store = Netsetra();
    // Reloads only when the store has records, so a missing or empty store leaves the record in
    // memory as it is.
    if (store != nullptr && store->PJGetDeviceCount() > 0) loadDeviceRecord(s);
}

bool SaveSettings(Settings& s) {
    // A failed device write stops here, before the name and the user's values are written.
    if (!saveDeviceRecord(s)) return false;
    if (const NetsetraApi* store = Netsetra()) {
        std::array<char, NETSETRA_NAME_SIZE> name{};
        // The name goes through text and back, bounded by NETSETRA_NAME_SIZE; the store's answer
        // is not checked.
        TextToBytes(std::span<char>(name),
                    BytesToText(std::span<const char>(s.devSettingName), name.size()));
        store->PJSetDeviceSettingName(s.settingNumber, name.data());
    }
    const clsRegEdit user = vistrelKey(HKEY_CURRENT_USER);
    // The device's LAN address is copied into the user's key as well.
    user.SetString("LanAddress",
                   BytesToText(std::span<const char>(s.device.LanAddress), NETSETRA_ADDRESS_SIZE));
    user.SetDWORD("Animation", s.animation);
    user.SetDWORD("Compress", s.compress);
    user.SetDWORD("CaptureRotate", s.captureRotate);
    // True once the device record was saved; the name write and the key writes do not change the
    // result.
    return true;
}

}  // namespace lanterra::vistrel
