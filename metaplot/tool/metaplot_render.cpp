// metaplot-render FILE.wmf WIDTH HEIGHT OUT.png: draws a placeable metafile
// through DrawWMFtoHDC into a bitmap context and saves it as PNG. Prints the
// result code and exits with it (2 for a usage or output error).
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "metaplot/include/metaplot.h"
#include "platform/fs/FileSystem.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/CommandLineUi.h"
#include "platform/version/ProgramVersion.h"

namespace {

// Only a whole decimal number from 1 to 32767 passes. "640px" fails because end stops at 'p', and
// "0" or an empty string gives v = 0, which is below 1.
bool parseSize(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < 1 || v > 32767) return false;
    out = int(v);
    return true;
}

// The surface draws straight on the bitmap's own pixel memory with its stride, so no copy is made.
// RGB24 ignores the fourth byte of each pixel.
bool savePng(const lanterra::gdi::PixelView& pixels, const char* path) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        pixels.data, CAIRO_FORMAT_RGB24, pixels.width, pixels.height, pixels.stride);
    const bool ok = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

constexpr const char* kUsage =
    "usage: metaplot-render FILE.wmf WIDTH HEIGHT OUT.png\n"
    "prints the result code of DrawWMFtoHDC and exits with it (0 drawn, 1 not a readable\n"
    "placeable metafile, 3 drawing failed, 4 releasing failed; 2 bad arguments or output).\n"
    "No window is shown unless LANTERRA_UI=qt; the library's messages go to stderr.\n";

int main(int argc, char** argv) {
    if (lanterra::version::versionAsked(argc, argv))
        return lanterra::version::printVersion("metaplot-render");
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    lanterra::ui::useCommandLineUi(true);
    int width = 0, height = 0;
    if (argc != 5 || !parseSize(argv[2], width) || !parseSize(argv[3], height)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The library takes the Windows form of the path, as the converter hands it.
    std::error_code ec;
    const std::filesystem::path host = std::filesystem::absolute(argv[1], ec);
    // If the absolute path cannot be formed, the argument is passed as given; an empty converted
    // path falls back the same way.
    std::string path = ec ? std::string(argv[1]) : lanterra::fs::fileSystem().toWindows(host);
    if (path.empty()) path = argv[1];

    const lanterra::gdi::HDC dc = lanterra::gdi::CreateBitmapDC(width, height);
    if (!dc) {
        std::fprintf(stderr, "metaplot-render: cannot create a %d x %d bitmap\n", width, height);
        return 2;
    }
    const int result = DrawWMFtoHDC(path.c_str(), width, height, dc);
    // The result goes to stdout before the PNG is attempted, so it is printed even when saving
    // fails.
    std::printf("%d\n", result);
    int status = result;
    // Result 1 means nothing was read, so no PNG is written. After 3 or 4, the PNG still holds
    // whatever was drawn. A failed write replaces the exit status with 2.
    if (result != 1 && !savePng(lanterra::gdi::GetDCPixels(dc), argv[4])) {
        std::fprintf(stderr, "metaplot-render: cannot write %s\n", argv[4]);
        status = 2;
    }
    // The context is released on both paths that follow a successful CreateBitmapDC.
    lanterra::gdi::DeleteDC(dc);
    return status;
}
