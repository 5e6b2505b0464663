// The Qt window of the slide review dialog. Controls carry the dialog's
// control names as object names ("LEAD1", "btnImageSkip", "Command1", ...).
#pragma once

#include <memory>

#include "pictavo/frmConvDialog.h"

namespace lanterra::pictavo {

std::shared_ptr<frmConvDialog::View> MakeConvDialogView();

// The preview area: 120 and 1080 twips from the dialog's left and top,
// 7215 × 5415 twips, at 15 twips a pixel.
inline constexpr int kPreviewLeft = 8;
inline constexpr int kPreviewTop = 72;
inline constexpr int kPreviewWidth = 481;
inline constexpr int kPreviewHeight = 361;

struct PreviewRect {
    int left, top, width, height;
    friend bool operator==(const PreviewRect&, const PreviewRect&) = default;
};
// A width × height picture scaled into the preview area keeping its aspect
// ratio, centred; relative to the area's top left corner.
PreviewRect FitPreview(int width, int height);

}  // namespace lanterra::pictavo
