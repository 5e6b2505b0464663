#include "office/PdfDocument.h"

#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <climits>

namespace lanterra::office {

namespace {

// Poppler's settings for the whole process, made at the first load and kept.
// Poppler reports every oddity of a damaged file on stderr; the caller gets
// the failure from the result instead.
void startPoppler() {
    static const GlobalParamsIniter poppler([](ErrorCategory, Goffset, const char*) {});
}

bool quarterTurned(int rotate) {
    return rotate == 90 || rotate == 270;
}

}  // namespace

struct PdfDocument::Impl {
    // Poppler reads from these while the document lives; copies made for
    // other threads read the same bytes, which nothing ever changes.
    std::shared_ptr<const std::vector<char>> bytes;
    std::unique_ptr<PDFDoc> doc;
    // Made at the first page drawn and kept for the next ones: its fonts and
    // glyph caches are not built anew for every page.
    std::unique_ptr<SplashOutputDev> device;
};

namespace {

std::unique_ptr<PDFDoc> openDocument(const std::vector<char>& bytes) {
    // The document owns the stream; the stream only reads the bytes.
    return std::make_unique<PDFDoc>(
        new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull)));
}

}  // namespace

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::load(std::vector<char> bytes, std::string* error) {
    startPoppler();
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
        if (error) *error = bytes.empty() ? "the PDF is empty" : "the PDF is too large";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::make_shared<const std::vector<char>>(std::move(bytes));
    impl->doc = openDocument(*impl->bytes);
    if (!impl->doc->isOk()) {
        if (error)
            *error = impl->doc->getErrorCode() == errEncrypted
                         ? "the PDF is protected by a password"
                         : "the file is not a readable PDF";
        return nullptr;
    }
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

std::unique_ptr<PdfDocument> PdfDocument::clone() const {
    auto impl = std::make_unique<Impl>();
    impl->bytes = impl_->bytes;
    impl->doc = openDocument(*impl->bytes);
    if (!impl->doc->isOk()) return nullptr;
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

int PdfDocument::pageCount() const {
    return impl_->doc->getNumPages();
}

std::optional<PdfDocument::Size> PdfDocument::pageSize(int index) const {
    if (index < 0 || index >= pageCount()) return std::nullopt;
    const int page = index + 1;
    Size size{impl_->doc->getPageCropWidth(page), impl_->doc->getPageCropHeight(page)};
    if (quarterTurned(impl_->doc->getPageRotate(page))) std::swap(size.width, size.height);
    if (!(size.width > 0) || !(size.height > 0)) return std::nullopt;
    return size;
}

std::optional<BgrImage> PdfDocument::render(int index, int width, int height) const {
    auto size = pageSize(index);
    if (!size || width <= 0 || height <= 0) return std::nullopt;
    if (!impl_->device) {
        SplashColor paper = {0xFF, 0xFF, 0xFF};
        auto device = std::make_unique<SplashOutputDev>(splashModeBGR8, 4, false, paper);
        device->setFontAntialias(true);
        device->setVectorAntialias(true);
        device->setFreeTypeHinting(true, false);
        device->startDoc(impl_->doc.get());
        impl_->device = std::move(device);
    }
    // One resolution per axis makes the page cover exactly width x height;
    // the slice then cuts off any fraction of a pixel rounding leaves over.
    const double xres = width * 72.0 / size->width;
    const double yres = height * 72.0 / size->height;
    impl_->doc->displayPageSlice(impl_->device.get(), index + 1, xres, yres, 0, false, true, false,
                                 0, 0, width, height);
    SplashBitmap* drawn = impl_->device->getBitmap();
    if (!drawn || drawn->getWidth() != width || drawn->getHeight() != height ||
        drawn->getMode() != splashModeBGR8) {
        return std::nullopt;
    }
    // Row by row without the padding; appended, not written over zeros first.
    BgrImage out{width, height, {}};
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    out.pixels.reserve(rowBytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = drawn->getDataPtr() + static_cast<ptrdiff_t>(y) * drawn->getRowSize();
        out.pixels.insert(out.pixels.end(), row, row + rowBytes);
    }
    return out;
}

std::string PdfDocument::creator() const {
    const std::unique_ptr<GooString> entry = impl_->doc->getDocInfoCreator();
    if (!entry) return {};
    const std::string& text = entry->toStr();
    // A text string is UTF-16BE behind its byte-order mark, or one byte a
    // character; the program names wanted here are plain ASCII either way.
    const bool wide = GooString::hasUnicodeMarker(text);
    const size_t step = wide ? 2 : 1;
    std::string out;
    for (size_t i = wide ? 2 : 0; i + step - 1 < text.size(); i += step) {
        const bool ascii = !wide || text[i] == '\0';
        const auto c = static_cast<unsigned char>(text[i + step - 1]);
        if (ascii && c >= 0x20 && c < 0x7F) out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace lanterra::office
