/*
 * Holds a lazily created, process-wide binding to the converter shared library and wraps its
 * entries as plain functions. Each wrapper looks its entry up at call time, gets kConverterMissing
 * when the entry is absent, and otherwise maps the library's result into the caller's set of
 * codes, where an unlisted code becomes -16. destroyConverterLibrary deletes the binding, and the
 * next converterLibrary() call creates a new one.
 */
#include "pjctl/ConverterLibrary.h"

namespace lanterra::pjctl {

namespace {
// Created on first need and destroyed by the unload hook of Quorvex, like the
// dialog library's binding.
ConverterLibrary* g_library = nullptr;
}  // namespace

ConverterLibrary& converterLibrary() {
    if (g_library == nullptr) {
        g_library = new ConverterLibrary(
            "libconvoria.so",
            {"PjConvOpenFile", "PjConvGetInformation", "PjConvSetImageSize", "PjConvCloseFile",
             "PJConvCaptureWindow", "PJConvCheckCaptureStatus", "PJConvSetImageQuality"});
    }
    return *g_library;
}

bool converterLibraryCreated() {
    return g_library != nullptr;
}

void destroyConverterLibrary() {
    delete g_library;
    g_library = nullptr;
}

namespace converter {

namespace {
template <typename Function, typename... Args>
int call(ConverterEntry entry, Args... args) {
    // A null entry is never called; the wrapper returns kConverterMissing instead.
    auto* f = converterLibrary().get<Function>(entry);
    return f ? f(args...) : kConverterMissing;
}
}  // namespace

// Example: the library's -6 comes back as -15 and -1 as -10, while 0, -2 and -99 pass through
// unchanged.
int mapFileResult(int r) {
    switch (r) {
        case 0:
            return 0;
        case -99:
            return -99;
        case -6:
            return -15;
        case -3:
            return -12;
        case -2:
            return -2;
        case -1:
            return -10;
        default:
            return -16;
    }
}

// Listed codes pass through as they are; any other, such as -5, becomes -16.
int mapCaptureResult(int r) {
    switch (r) {
        case 0:
        case -1:
        case -2:
        case -4:
        case -9:
        case -14:
        case -22:
        case -23:
        case -24:
        case -99:
            return r;
        default:
            return -16;
    }
}

int mapQualityResult(int r) {
    return r == 0 || r == -9 ? r : -16;
}

// Walks the indices from kConvOpenFile through kConvCloseFile, so every file entry between them
// must be present for this to return true.
bool fileEntriesAvailable() {
    for (size_t e = kConvOpenFile; e <= kConvCloseFile; ++e)
        if (converterLibrary().entry(e) == nullptr) return false;
    return true;
}

int openFile(const char* path, int rotation, int screenWidth, int screenHeight) {
    int r = call<int(const char*, int, int, int)>(kConvOpenFile, path, rotation, screenWidth,
                                                  screenHeight);
    // kConverterMissing skips the mapping and is returned as it is.
    return r == kConverterMissing ? r : mapFileResult(r);
}
int getInformation(PjConvFileInformation* info) {
    int r = call<int(PjConvFileInformation*)>(kConvGetInformation, info);
    return r == kConverterMissing ? r : mapFileResult(r);
}
int setImageSize(int width, int height) {
    int r = call<int(int, int)>(kConvSetImageSize, width, height);
    return r == kConverterMissing ? r : mapFileResult(r);
}
int closeFile() {
    // The close result is returned unmapped.
    return call<int()>(kConvCloseFile);
}
int captureWindow(uint32_t window, const char* path, int width, int height, int mode) {
    return mapCaptureResult(call<int(uint32_t, const char*, int, int, int)>(
        kConvCaptureWindow, window, path, width, height, mode));
}
int checkCaptureStatus(int action) {
    return mapCaptureResult(call<int(int)>(kConvCheckCaptureStatus, action));
}
int setImageQuality(int quality) {
    int r = call<int(int)>(kConvSetImageQuality, quality);
    return r == kConverterMissing ? r : mapQualityResult(r);
}

}  // namespace converter

}  // namespace lanterra::pjctl
