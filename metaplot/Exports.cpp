#include "platform/Guarded.h"
#include "wmfdraw/WmfDraw.h"
#include "wmfdraw/include/metaplot.h"

extern "C" METAPLOT_API int DrawWMFtoHDC(const char* path, int width, int height, uintptr_t hdc) {
    return lanterra::guarded(lanterra::metaplot::kDrawFailed, [&] {
        return lanterra::metaplot::drawWmfToHdc(path, width, height, hdc);
    });
}
