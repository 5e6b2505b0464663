// Viewer file transfer: an image file, passed through the converter, sent to
// the projector's built-in viewer in numbered blocks after a start header,
// with the transfer indicator of the dialog library; the same transfer to a
// network projector chosen by its stored setting; the viewer queries; and the
// indicator exports callers drive themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorvex/Library.h"

namespace lanterra::pjctl::viewer {

// Modes of PJSetPcViewerFile: 0 and 3 send every block in one call, 1 and 4
// one block per call, 2 closes a transfer.
enum Mode : int {
    kAllBlocks = 0,
    kOneBlock = 1,
    kClose = 2,
    kAllBlocksNoCache = 3,
    kOneBlockNoCache = 4
};
// images: 0 no indicator, 1 closed when the file is done, 2 left open for the next.
enum Indicator : int { kNoIndicator = 0, kIndicatorClose = 1, kIndicatorKeep = 2 };

// A caller's path as the full drive path ("C:\DATA\A.JPG"): drive paths
// with "." and ".." applied, host paths translated, relative paths taken
// from the working folder. nullopt when it has no drive form.
std::optional<std::string> absolutePath(const char* path);

// The viewer header (row 26): start (end = false) or end header.
std::vector<uint8_t> header(bool end, const ViewerFileInformation& file, const char* path,
                            int rotation, uint16_t blockSize);

// The size an image of w × h takes on a W × H screen; -16 when the screen
// size is unusable or the image cannot be fitted, else 0.
int fitImage(int w, int h, int screenWidth, int screenHeight, int& outWidth, int& outHeight);

// Codes after which the connection's received data is flushed.
bool flushesAfter(int code);

int setPcViewerFile(int number, const char* path, int mode, int show, int rotation, int images);
int getPcViewerInformation(int number, int* out1, int* out2, int* out3, int* out4);
int clearPcViewerCacheFile(int number);
int setPcViewerBlockSize(int size);
int setImageFile(int setting, const char* path, int mode);

// The indicator exports.
int openPcViewerDialog(const char* path);
int closePcViewerDialog();
int setPcViewerDialogProcessMessage(int type);
int checkPcViewerDialog(int* out);
int setPcViewerDialogMessage(const char* text, int mode);
int isDialogCancel();

}  // namespace lanterra::pjctl::viewer
