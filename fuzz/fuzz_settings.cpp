// Feeds arbitrary bytes to the settings reader as the text of pictavo3.ini.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "converter/AppState.h"
#include "converter/IniFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto root = std::filesystem::temp_directory_path() / "lanterra-fuzz-settings";
    std::filesystem::create_directories(root / "appdata");
    setenv("LANTERRA_ROOT", root.c_str(), 1);
    setenv("LANTERRA_UI", "headless", 1);
    pictavo::app().programFolder = "C:\\";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pictavo::settings() = pictavo::Settings{};
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    pictavo::LoadSettingsFrom(in);
    pictavo::ApplyDefaults();
    // Whatever was read must be writable and read back to the same numbers.
    const pictavo::Settings before = pictavo::settings();
    std::istringstream again(pictavo::SettingsFileText());
    pictavo::settings() = pictavo::Settings{};
    if (!pictavo::LoadSettingsFrom(again)) std::abort();
    const auto& after = pictavo::settings();
    if (after.viewThumbnailBase != before.viewThumbnailBase ||
        after.autoTimer != before.autoTimer || after.formatCode != before.formatCode ||
        after.aspectMode != before.aspectMode || after.autoMode != before.autoMode)
        std::abort();
    return 0;
}
