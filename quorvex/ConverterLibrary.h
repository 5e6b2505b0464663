// The binding of libconvoria.so, the image converter and window capture:
// loaded by file name on first need, its seven entries resolved by name and
// kept until the library is unloaded. Results come back in this library's
// codes.
#pragma once

#include <cstdint>

#include "convoria/include/convoria.h"
#include "quorvex/RuntimeLibrary.h"

namespace lanterra::pjctl {

enum ConverterEntry : size_t {
    kConvOpenFile,
    kConvGetInformation,
    kConvSetImageSize,
    kConvCloseFile,
    kConvCaptureWindow,
    kConvCheckCaptureStatus,
    kConvSetImageQuality,
    kConverterEntries
};

using ConverterLibrary = RuntimeLibrary<kConverterEntries>;

ConverterLibrary& converterLibrary();
bool converterLibraryCreated();
// Unloads the library and frees the binding (at unload of Quorvex).
void destroyConverterLibrary();

// The converter or one of its entries cannot be found.
constexpr int kConverterMissing = -22;

namespace converter {

// The file entries' results: 0, -99, -6 → -15, -3 → -12, -2, -1 → -10, the
// rest -16.
int mapFileResult(int r);
// The capture entries' results: the codes a caller knows pass, the rest -16.
int mapCaptureResult(int r);
// The quality entry's result: 0 and -9 pass, the rest -16.
int mapQualityResult(int r);

// True when the four file entries resolve.
bool fileEntriesAvailable();

// Typed calls with mapped results; kConverterMissing when the entry is missing.
int openFile(const char* path, int rotation, int screenWidth, int screenHeight);
int getInformation(PjConvFileInformation* info);
int setImageSize(int width, int height);
int closeFile();
int captureWindow(uint32_t window, const char* path, int width, int height, int mode);
int checkCaptureStatus(int action);
int setImageQuality(int quality);

}  // namespace converter

}  // namespace lanterra::pjctl
