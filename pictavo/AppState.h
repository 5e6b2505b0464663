// Process-wide values that start-up fills and every later module reads.
#pragma once

#include <cstdint>
#include <string>

namespace lanterra::pictavo {

struct AppState {
    int32_t languageOffset = 4000;  // 0 Japanese, 4000 English, 8000.. texts absent
    bool eastAsianFont = false;
    int32_t userLangId = 1033;
    bool exportMode = false;
    bool pptDialogFirst = true;
    std::string windowTitle = "Pictavo 3.0";
    int16_t projectorWidth = 1024;
    int16_t projectorHeight = 768;
    std::string programFolder;  // Windows form, ends with "\"
};

AppState& app();

}  // namespace lanterra::pictavo
