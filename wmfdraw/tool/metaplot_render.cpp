// metaplot-render FILE.wmf WIDTH HEIGHT OUT.png: draws a placeable metafile
// through DrawWMFtoHDC into a bitmap context and saves it as PNG. Prints the
// result code and exits with it (2 for a usage or output error).
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fs/FileSystem.h"
#include "platform/gdi/Gdi.h"
#include "wmfdraw/include/metaplot.h"

namespace {

bool parseSize(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < 1 || v > 32767) return false;
    out = int(v);
    return true;
}

bool savePng(const lanterra::gdi::PixelView& pixels, const char* path) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        pixels.data, CAIRO_FORMAT_RGB24, pixels.width, pixels.height, pixels.stride);
    const bool ok = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0;
    if (argc != 5 || !parseSize(argv[2], width) || !parseSize(argv[3], height)) {
        std::fprintf(stderr, "usage: metaplot-render FILE.wmf WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    // The library takes the Windows form of the path, as the converter hands it.
    std::error_code ec;
    const std::filesystem::path host = std::filesystem::absolute(argv[1], ec);
    std::string path = ec ? std::string(argv[1])
                          : lanterra::fs::fileSystem().toWindows(host);
    if (path.empty()) path = argv[1];

    const lanterra::gdi::HDC dc = lanterra::gdi::CreateBitmapDC(width, height);
    if (!dc) {
        std::fprintf(stderr, "metaplot-render: cannot create a %d x %d bitmap\n", width, height);
        return 2;
    }
    const int result = DrawWMFtoHDC(path.c_str(), width, height, dc);
    std::printf("%d\n", result);
    int status = result;
    if (result != 1 && !savePng(lanterra::gdi::GetDCPixels(dc), argv[4])) {
        std::fprintf(stderr, "metaplot-render: cannot write %s\n", argv[4]);
        status = 2;
    }
    lanterra::gdi::DeleteDC(dc);
    return status;
}
