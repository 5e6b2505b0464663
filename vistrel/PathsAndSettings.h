// The add-in's program paths (its work folder: WorkFolder.h), its settings in
// memory and their storage: the device record through Netsetra, the tuning
// values of the image utility's "Glimmora2.ini", the image settings in the
// current user's key.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "netsetra/include/netsetra.h"
#include "vistrel/WorkFolder.h"

namespace lanterra::vistrel {

// ---- paths -------------------------------------------------------------------

struct Paths {
    std::string converterProgram;  // Windows form, "...\Pictavo.exe"
    std::string helpFolder;        // no trailing "\"
    std::string utilityProgram;    // "...\GlimmoraLite2.exe"
};
// The add-in's help files, in the help folder.
inline constexpr std::string_view kHelpFileEnglish = "PictavoaHelpE.chm";
inline constexpr std::string_view kHelpFileJapanese = "PictavoaHelpJ.chm";
// From `AppPath` (HKLM); an empty one stands for the programs' folder. The
// help folder is the programs' folder when the help is there, else the data
// folder of the installed layout (<prefix>\share\lanterra).
void SetPaths(Paths& paths);
// Whether the converter program is where paths name it (or without ".exe",
// as programs are named here).
bool ConverterPresent(const Paths& paths);
// The folder an empty AppPath stands for (Windows form, no trailing "\"): the
// programs' folder near libvistrel.so (ProgramsFolderNear), else the folder
// of the converter on PATH, else the one the packages install it into.
std::string DefaultAppPath();
// Where the converter is, seen from the folder of the add-in's code: that
// folder itself, or the bin/ of the tree it sits in (build/lib -> build/bin,
// /usr/lib/<arch> -> /usr/bin); the folder itself when none holds it.
std::filesystem::path ProgramsFolderNear(const std::filesystem::path& codeFolder);
// `AppPath` as stored (a host path in its drive form), or DefaultAppPath()
// when empty.
std::string AppPath();

// ---- settings ----------------------------------------------------------------

inline constexpr uint32_t kDefaultLanPort = 7142;

enum Compress : uint8_t { kHighQuality = 0, kNormalQuality = 1, kHighCompression = 2 };
enum CaptureRotate : uint8_t { kNoRotate = 0, kRotateClockwise = 1, kRotateCounterclockwise = 3 };

// Communication values: built-in defaults (SetCommDefaults), then the tuning
// values of "Glimmora2.ini" (LoadSettings).
struct CommSettings {
    int32_t blockSize = 1000;
    int32_t serialReSendCount = 2;
    int32_t serialAckTimeout = 3000;
    int32_t lanReSendCount = 1;
    int32_t lanAckTimeout = 12000;
    int32_t usbReSendCount = 5;
    int32_t usbAckTimeout = 3000;
    // Message 700 as handed to PJCommDevSetErrorMessageDisplay.
    std::array<char, 256> errorCaption{};
};

struct Settings {
    DeviceSetting device{};
    int16_t settingNumber = 0;
    std::array<char, NETSETRA_NAME_SIZE> devSettingName{};  // display name
    int16_t usbNumber = 1;
    int16_t availableUsb = -1;  // -1: USBStart not asked yet
    CommSettings comm;
    uint8_t compress = kHighCompression;
    uint8_t captureRotate = kNoRotate;
    int16_t animation = 0;
};

// The built-in resend counts and time-outs, and the error box caption.
void SetCommDefaults(CommSettings& comm);
// The LAN record used when no device list exists.
DeviceSetting DefaultDeviceSetting();

inline constexpr std::string_view kTuningFileName = "Glimmora2.ini";
inline constexpr std::string_view kTuningSection = "Communication Settings";
// The seven tuning values of a settings file's text into comm; a missing
// section or key, or a value that is no number, gives that key's default.
void ReadTuningValues(std::string_view fileText, CommSettings& comm);
// The same from the file (Windows path; a missing file gives the defaults),
// then hands the block size to Quorvex.
void LoadTuningValues(std::string_view iniPath, CommSettings& comm);

// Storage -> memory. Errors of single steps are passed over; no message.
void LoadSettings(Settings& settings);
// The active setting of the device list (another program, pjdevices among
// them, may have chosen another one since LoadSettings) into memory; nothing
// changes while there is no list.
void LoadActiveDevice(Settings& settings);
// Memory -> storage. The display name and the registry values are written
// only when the device list was written. Returns whether it was.
bool SaveSettings(Settings& settings);

}  // namespace lanterra::vistrel
