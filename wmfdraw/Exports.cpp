/*
 * Exposes drawWmfToHdc as the C-linkage DrawWMFtoHDC, returning kDrawFailed whenever it throws.
 */
#include "wmfdraw/WmfDraw.h"
#include "wmfdraw/include/metaplot.h"

extern "C" METAPLOT_API int DrawWMFtoHDC(const char* path, int width, int height, uintptr_t hdc) {
    try {
        return lanterra::metaplot::drawWmfToHdc(path, width, height, hdc);
    } catch (...) {
        // No exception may cross the C boundary, so any throw becomes the failure code.
        return lanterra::metaplot::kDrawFailed;
    }
}
