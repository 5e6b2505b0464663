/*
 * Builds one shared binding to the converter library with seven named entries, and wraps each
 * entry in a typed call whose result is turned into this library's codes. converterLibrary()
 * creates the binding on first use and destroyConverterLibrary() frees it, after which the next
 * use creates it again. Each wrapper looks its entry up through call(), which yields
 * kConverterMissing instead of calling when the entry is absent. File entries pass through
 * mapFileResult, capture entries through mapCaptureResult and the quality entry through
 * mapQualityResult.
 */
#include "quorvex/ConverterLibrary.h"

#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl {

namespace {
// Created on first need and destroyed by the unload hook of Quorvex, like the
// dialog library's binding.
ConverterLibrary* g_library = nullptr;
}  // namespace

// The entry names are listed in ConverterEntry order, so an entry's enum value indexes its name;
// reordering one list without the other binds the wrong function.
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

// Deleting a null pointer does nothing, so a call before any creation, or a second call, only
// leaves g_library null.
void destroyConverterLibrary() {
    delete g_library;
    g_library = nullptr;
}

namespace converter {

namespace {
// Function is the entry's full signature; get<Function> gives a pointer of that type, or null when
// the entry did not resolve.
template <typename Function, typename... Args>
int call(ConverterEntry entry, Args... args) {
    auto* f = converterLibrary().get<Function>(entry);
    return f ? f(args...) : kConverterMissing;
}
}  // namespace

// For example, PJCONV_READ_FAILED becomes PJ_ERR_FILE_READ, and any code not listed,
// kConverterMissing included, becomes PJ_ERR_CONVERSION.
int mapFileResult(int r) {
    switch (r) {
        case PJCONV_OK:
            return PJ_OK;
        case PJ_CANCELLED:
            return PJ_CANCELLED;
        case PJCONV_READ_FAILED:
            return PJ_ERR_FILE_READ;
        case PJCONV_BAD_FORMAT:
            return PJ_ERR_FILE_FORMAT;
        case PJCONV_NOT_OPEN:
            return PJ_ERR_NOTHING_OPEN;
        case PJCONV_NO_FILE:
            return PJ_ERR_NO_FILE;
        default:
            return PJ_ERR_CONVERSION;
    }
}

// The converter's capture results are the library's own codes; anything else
// it might give is a failed conversion.
int mapCaptureResult(int r) {
    switch (r) {
        case PJCAPTURE_OK:
        case PJCAPTURE_BUSY:
        case PJCAPTURE_NO_DISPLAY:
        case PJCAPTURE_NO_WINDOW:
        case PJCAPTURE_BAD_ARGUMENT:
        case PJCAPTURE_PATH_TOO_LONG:
        case PJ_ERR_NO_CONVERTER:
        case PJCAPTURE_WRITE_FAILED:
        case PJCAPTURE_BAD_FILE_TYPE:
        case PJCAPTURE_CANCELLED:
            return r;
        default:
            return PJ_ERR_CONVERSION;
    }
}

int mapQualityResult(int r) {
    // Any other result, such as an unknown converter code, becomes PJ_ERR_CONVERSION.
    return r == PJCONV_OK || r == PJ_ERR_ARGUMENT ? r : PJ_ERR_CONVERSION;
}

// Relies on the four file entries being contiguous in ConverterEntry from kConvOpenFile to
// kConvCloseFile; moving one out of that run drops it from the check.
bool fileEntriesAvailable() {
    for (size_t e = kConvOpenFile; e <= kConvCloseFile; ++e)
        if (converterLibrary().entry(e) == nullptr) return false;
    return true;
}

int openFile(const char* path, int rotation, int screenWidth, int screenHeight) {
    int r = call<int(const char*, int, int, int)>(kConvOpenFile, path, rotation, screenWidth,
                                                  screenHeight);
    // kConverterMissing is tested before mapping because mapFileResult would otherwise turn it
    // into PJ_ERR_CONVERSION.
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
    // The close result is returned as the converter gives it, without mapping.
    return call<int()>(kConvCloseFile);
}
int captureWindow(uint32_t window, const char* path, int width, int height, int mode) {
    // Here kConverterMissing also goes through mapCaptureResult, so it comes back unchanged only
    // if it equals one of the listed codes; otherwise it becomes PJ_ERR_CONVERSION.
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
