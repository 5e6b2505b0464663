// Feeds arbitrary bytes to the settings reader as the text of pictavo3.ini.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "pictavo/AppState.h"
#include "pictavo/IniFile.h"

// Runs once before any input: points LANTERRA_ROOT at a temporary folder with an appdata subfolder
// and selects the headless interface, so loading settings never touches a real installation or
// opens a window.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto root = std::filesystem::temp_directory_path() / "lanterra-fuzz-settings";
    std::filesystem::create_directories(root / "appdata");
    setenv("LANTERRA_ROOT", root.c_str(), 1);
    setenv("LANTERRA_UI", "headless", 1);
    lanterra::pictavo::app().programFolder = "C:\\";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Resets the shared settings before each input, so values read from an earlier input cannot
    // leak into this one.
    lanterra::pictavo::settings() = lanterra::pictavo::Settings{};
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    lanterra::pictavo::LoadSettingsFrom(in);
    lanterra::pictavo::ApplyDefaults();
    // Whatever was read must be writable and read back to the same numbers.
    const lanterra::pictavo::Settings before = lanterra::pictavo::settings();
    // The round trip: text written from the loaded and defaulted settings is read into a cleared
    // record and must give back the same five numbers. A load that reports failure aborts as well.
    std::istringstream again(lanterra::pictavo::SettingsFileText());
    lanterra::pictavo::settings() = lanterra::pictavo::Settings{};
    if (!lanterra::pictavo::LoadSettingsFrom(again)) std::abort();
    const auto& after = lanterra::pictavo::settings();
    if (after.viewThumbnailBase != before.viewThumbnailBase ||
        after.autoTimer != before.autoTimer || after.formatCode != before.formatCode ||
        after.aspectMode != before.aspectMode || after.autoMode != before.autoMode)
        std::abort();
    return 0;
}
