// The converter's settings file "pictavo3.ini" in the per-user work folder,
// and the tables that turn stored codes into a projector resolution and into
// the imaging parameters of an image format.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace lanterra::pictavo {

// Read-flag slots: 0 and 1 belong to no key.
enum SettingSlot {
    kSlotSaveImageFormat = 2,
    kSlotViewThumbnailBase,
    kSlotAutoTimer,
    kSlotPowerPointPutDirectory,
    kSlotPowerPointDirectory,
    kSlotIndexDrive,
    kSlotAutoMode,
    kSlotTableMultiFileMake,
    kSlotAspectMode,
    kSlotCount
};

struct Settings {
    int16_t viewThumbnailBase = 9;
    int16_t formatCode = 23;  // imaging format: 6 BMP, 23 JPEG, 75 PNG, 2 GIF
    int16_t bitsPerPixel = 24;
    int16_t qualityFactor = 10;
    int16_t autoTimer = -1;
    std::string powerPointDirectory;
    std::string indexDrive;
    int16_t autoMode = 0;
    int16_t tableMultiFileMake = 0;
    std::string powerPointPutDirectory;
    int16_t aspectMode = 1;
    std::array<bool, kSlotCount> read{};
};

Settings& settings();

struct Resolution {
    int16_t width;
    int16_t height;
};
Resolution ResolutionForCode(int code);
// Sets the projector width and height of app() from the resolution code.
void ResolutionFromCode();
int16_t IndexResolutionNumber(int code);

struct FormatParams {
    int16_t formatCode;
    int16_t bitsPerPixel;
    int16_t qualityFactor;
};
FormatParams FormatFromIndex(int index);
int16_t IndexFromFormat(int formatCode, int bitsPerPixel, int qualityFactor);

inline constexpr std::string_view kProgramTitle = "Pictavo 3.0";
inline constexpr std::string_view kSettingsFileName = "pictavo3.ini";

// Folders in Windows form, each ending with "\".
std::string WorkFolder();  // created level by level when missing
std::string ProgramFolder();
std::string DocumentsFolder();
std::string SettingsFilePath();

// True when the file was absent or read to its end; false after a read error
// (values read so far stay, the rest take their defaults).
bool LoadSettings();
// Reads the records of a settings file's text; false at a read error.
bool LoadSettingsFrom(std::istream& in);
// Gives every key whose read flag is clear its default.
void ApplyDefaults();
// One "Key=Value" record, by the rules of loading. Returns false on a read
// error (a number beyond 16 bits, a lone "-"). known is set when the key is
// one of the file's keys.
bool ApplySettingRecord(std::string_view record, bool* known = nullptr);
// The file's text, as SaveSettings writes it.
std::string SettingsFileText();
// Rewrites the file; on failure shows message 3001 and returns false.
bool SaveSettings();

// The folder of the kit and the help: the program's own folder when the kit is
// there (the build), else "<prefix>\share\lanterra\" when the program lives in
// "<prefix>\bin\" (an installed copy); the program's folder when neither is.
std::string DataFolder();
// The kit folder "Panoset\" in the data folder holds "frame", "pvbase.jpv" and
// "pvmulti.jpv".
std::string KitFolder();
bool KitCheck();

}  // namespace lanterra::pictavo
