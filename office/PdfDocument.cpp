#include "office/PdfDocument.h"

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace lanterra::office {

namespace {

// Poppler reports every oddity of a damaged file on stderr; the caller gets
// the failure from the result instead.
void quietPoppler() {
    static std::once_flag once;
    std::call_once(
        once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

bool quarterTurned(const poppler::page& page) {
    auto o = page.orientation();
    return o == poppler::page::landscape || o == poppler::page::seascape;
}

}  // namespace

struct PdfDocument::Impl {
    // Poppler reads from these while the document lives; copies made for
    // other threads read the same bytes, which nothing ever changes.
    std::shared_ptr<const std::vector<char>> bytes;
    std::unique_ptr<poppler::document> doc;
};

namespace {

std::unique_ptr<poppler::document> openDocument(const std::vector<char>& bytes) {
    return std::unique_ptr<poppler::document>(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
}

}  // namespace

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::load(std::vector<char> bytes, std::string* error) {
    quietPoppler();
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
        if (error) *error = bytes.empty() ? "the PDF is empty" : "the PDF is too large";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::make_shared<const std::vector<char>>(std::move(bytes));
    impl->doc = openDocument(*impl->bytes);
    if (!impl->doc) {
        if (error) *error = "the file is not a readable PDF";
        return nullptr;
    }
    if (impl->doc->is_locked()) {
        if (error) *error = "the PDF is protected by a password";
        return nullptr;
    }
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

std::unique_ptr<PdfDocument> PdfDocument::clone() const {
    auto impl = std::make_unique<Impl>();
    impl->bytes = impl_->bytes;
    impl->doc = openDocument(*impl->bytes);
    if (!impl->doc) return nullptr;
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

int PdfDocument::pageCount() const {
    return impl_->doc->pages();
}

std::optional<PdfDocument::Size> PdfDocument::pageSize(int index) const {
    if (index < 0 || index >= pageCount()) return std::nullopt;
    std::unique_ptr<poppler::page> page(impl_->doc->create_page(index));
    if (!page) return std::nullopt;
    auto box = page->page_rect(poppler::crop_box);
    Size size{box.width(), box.height()};
    if (quarterTurned(*page)) std::swap(size.width, size.height);
    if (!(size.width > 0) || !(size.height > 0)) return std::nullopt;
    return size;
}

std::optional<BgrImage> PdfDocument::render(int index, int width, int height) const {
    auto size = pageSize(index);
    if (!size || width <= 0 || height <= 0) return std::nullopt;
    std::unique_ptr<poppler::page> page(impl_->doc->create_page(index));
    if (!page) return std::nullopt;

    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing |
                              poppler::page_renderer::text_hinting);
    renderer.set_paper_color(0xFFFFFFFF);
    renderer.set_image_format(poppler::image::format_bgr24);
    // One resolution per axis makes the page cover exactly width x height;
    // the slice then cuts off any fraction of a pixel rounding leaves over.
    const double xres = width * 72.0 / size->width;
    const double yres = height * 72.0 / size->height;
    poppler::image img = renderer.render_page(page.get(), xres, yres, 0, 0, width, height);
    if (!img.is_valid() || img.width() != width || img.height() != height ||
        img.format() != poppler::image::format_bgr24) {
        return std::nullopt;
    }
    BgrImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        std::memcpy(out.at(0, y), img.const_data() + static_cast<size_t>(y) * img.bytes_per_row(),
                    rowBytes);
    }
    return out;
}

}  // namespace lanterra::office
