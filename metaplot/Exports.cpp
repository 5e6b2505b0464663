/*
 * C entry point: forwards to drawWmfToHdc through lanterra::guarded, passing kDrawFailed as its
 * fallback result.
 */
#include "metaplot/WmfDraw.h"
#include "metaplot/include/metaplot.h"
#include "platform/Guarded.h"

extern "C" METAPLOT_API int DrawWMFtoHDC(const char* path, int width, int height, uintptr_t hdc) {
    return lanterra::guarded(lanterra::metaplot::kDrawFailed, [&] {
        return lanterra::metaplot::drawWmfToHdc(path, width, height, hdc);
    });
}
