/*
 * Reduces a picture to a palette with libimagequant. The BGR rows are copied into an opaque RGBA
 * buffer, which is quantised and then remapped to one index byte per pixel, and the palette is
 * copied back in blue, green, red order. Every libimagequant object is released at the end,
 * whatever the outcome.
 */
#include "imaging/LiqQuantizer.h"

#include <libimagequant.h>

#include <vector>

namespace lanterra::imaging {

namespace {

class LiqQuantizer final : public Quantizer {
  public:
    int quantize(const Bitmap& image, int maxColours, std::vector<Bgr>& palette,
                 std::vector<uint8_t>& indices) override {
        if (image.empty()) return kErrNoBitmap;
        if (maxColours < 2 || maxColours > 256) return kErrBadArgument;
        const size_t pixelCount = static_cast<size_t>(image.width) * image.height;
        std::vector<uint8_t> rgba(pixelCount * 4);
        for (int y = 0, i = 0; y < image.height; ++y) {
            const uint8_t* p = image.row(y);
            for (int x = 0; x < image.width; ++x, p += 3, i += 4) {
                // Bitmap rows are blue, green, red, while libimagequant reads red, green, blue,
                // alpha, so the channels swap and alpha is always opaque.
                rgba[i] = p[2], rgba[i + 1] = p[1], rgba[i + 2] = p[0], rgba[i + 3] = 255;
            }
        }
        liq_attr* attr = liq_attr_create();
        if (!attr) return kErrNoMemory;
        liq_set_max_colors(attr, maxColours);
        liq_image* input = liq_image_create_rgba(attr, rgba.data(), image.width, image.height, 0);
        liq_result* result = nullptr;
        // The result stays kErrEncode unless both quantising and remapping succeed, and the
        // palette is only replaced once remapping has succeeded.
        int r = kErrEncode;
        if (input && liq_image_quantize(input, attr, &result) == LIQ_OK) {
            liq_set_dithering_level(result, maxColours <= 16 ? 0.0f : 1.0f);
            indices.resize(pixelCount);
            if (liq_write_remapped_image(result, input, indices.data(), indices.size()) == LIQ_OK) {
                const liq_palette* pal = liq_get_palette(result);
                palette.clear();
                // The palette takes as many entries as libimagequant reports, which may be fewer
                // than maxColours.
                for (unsigned i = 0; i < pal->count; ++i)
                    palette.push_back({pal->entries[i].b, pal->entries[i].g, pal->entries[i].r});
                r = kOk;
            }
        }
        if (result) liq_result_destroy(result);
        if (input) liq_image_destroy(input);
        liq_attr_destroy(attr);
        return r;
    }
};

}  // namespace

std::shared_ptr<Quantizer> makeLiqQuantizer() {
    return std::make_shared<LiqQuantizer>();
}

}  // namespace lanterra::imaging
