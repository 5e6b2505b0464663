/*
 * Serves a presentation from a PDF, one page per slide; slides are numbered from 1, while
 * PdfDocument counts pages from 0. Export and render share one check of slide and size. They then
 * draw through RenderAhead when a second document could be opened for it, and otherwise directly
 * on the PDF. After close or remove, pdf_ is null and every query reports ObjectGone.
 */
#include "office/PdfPresentation.h"

#include <cmath>

#include "imaging/Bitmap.h"
#include "office/BmpFile.h"
#include "office/PdfDocument.h"
#include "office/RenderAhead.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/NoCase.h"

namespace lanterra::office {

namespace {

// Larger exports would only be a way to exhaust memory (16384 x 16384 x 3 is 768 MiB).
constexpr int32_t kMaxExportSide = 16384;
// The area is capped apart from the sides: 8192 x 8192 is exactly 64 Mi pixels and passes, while
// 8193 x 8192 fails even though both sides are under 16384.
constexpr int64_t kMaxExportPixels = int64_t{64} * 1024 * 1024;

std::string fileNamePart(std::string_view path) {
    auto cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace

PdfPresentation::PdfPresentation(std::unique_ptr<PdfDocument> pdf, std::string fullName)
    : pdf_(std::move(pdf)), fullName_(std::move(fullName)) {
    // Without a clone the renderer stays empty, and draw falls back to rendering on pdf_ on the
    // caller's thread.
    if (auto second = pdf_ ? pdf_->clone() : nullptr)
        renderer_ = std::make_unique<RenderAhead>(std::move(second), RenderAhead::defaultDepth());
}

PdfPresentation::~PdfPresentation() = default;

Result<int32_t> PdfPresentation::slideCount() {
    if (!pdf_) return Result<int32_t>::failure(Status::ObjectGone);
    return Result<int32_t>::success(pdf_->pageCount());
}

Status PdfPresentation::checkSlideAndSize(int32_t slide, int32_t width, int32_t height) const {
    if (!pdf_) return Status::ObjectGone;
    if (slide < 1 || slide > pdf_->pageCount()) return Status::InvalidArgument;
    if (width < 1 || height < 1 || width > kMaxExportSide || height > kMaxExportSide ||
        int64_t{width} * height > kMaxExportPixels) {
        return Status::InvalidArgument;
    }
    return Status::Ok;
}

// This is only called after checkSlideAndSize has passed, so pdf_ is set and the slide is in
// range; the 1-based slide becomes a 0-based page.
std::optional<BgrImage> PdfPresentation::draw(int32_t slide, int32_t width, int32_t height) {
    return renderer_ ? renderer_->render(slide - 1, width, height)
                     : pdf_->render(slide - 1, width, height);
}

Status PdfPresentation::exportSlide(int32_t slide, std::string_view file, std::string_view filter,
                                    int32_t width, int32_t height) {
    // Any exception thrown while checking, drawing or writing becomes Failed instead of leaving
    // the method.
    try {
        if (const Status checked = checkSlideAndSize(slide, width, height); checked != Status::Ok)
            return checked;
        // Only BMP is written, and the filter name is compared without regard to case.
        if (!fs::equalsNoCase(filter, "BMP")) return Status::NotSupported;
        // A path that names no drive is answered before the slide is drawn.
        if (!fs::fileSystem().toHost(fs::windowsFormOf(file))) return Status::FileNotFound;
        auto image = draw(slide, width, height);
        if (!image) return Status::Failed;
        return exportBmp24(file, *image);
    } catch (...) {
        return Status::Failed;
    }
}

Status PdfPresentation::renderSlide(int32_t slide, int32_t width, int32_t height,
                                    imaging::Bitmap& into) {
    try {
        if (const Status checked = checkSlideAndSize(slide, width, height); checked != Status::Ok)
            return checked;
        auto image = draw(slide, width, height);
        if (!image) return Status::Failed;
        return toBitmap(std::move(*image), into) ? Status::Ok : Status::Failed;
    } catch (...) {
        return Status::Failed;
    }
}

// Copying is never offered; the status only tells an open presentation from a closed one.
Status PdfPresentation::copySlide(int32_t) {
    return pdf_ ? Status::NotSupported : Status::ObjectGone;
}

Result<double> PdfPresentation::slideWidth() {
    return pageSide(true);
}

Result<double> PdfPresentation::slideHeight() {
    return pageSide(false);
}

Status PdfPresentation::close() {
    if (!pdf_) return Status::ObjectGone;
    // The renderer goes first, and its destructor waits for pages still being drawn. A second
    // close finds pdf_ null and returns ObjectGone.
    renderer_.reset();
    pdf_.reset();
    return Status::Ok;
}

Status PdfPresentation::remove() {
    return close();
}

Result<std::string> PdfPresentation::name() {
    if (!pdf_) return Result<std::string>::failure(Status::ObjectGone);
    return Result<std::string>::success(fileNamePart(fullName_));
}

Result<std::string> PdfPresentation::fullName() {
    if (!pdf_) return Result<std::string>::failure(Status::ObjectGone);
    return Result<std::string>::success(fullName_);
}

Result<bool> PdfPresentation::saved() {
    if (!pdf_) return Result<bool>::failure(Status::ObjectGone);
    return Result<bool>::success(true);
}

// LibreOffice writes page sizes from hundredths of a millimetre (960.009 for a
// 960-point slide); the slide size is a whole number of points.
Result<double> PdfPresentation::pageSide(bool width) {
    // Every slide is taken to share the first page's size. A PDF with no pages, or whose first
    // page has no positive size, gives Failed.
    if (!pdf_) return Result<double>::failure(Status::ObjectGone);
    auto size = pdf_->pageSize(0);
    if (!size) return Result<double>::failure(Status::Failed);
    return Result<double>::success(std::round(width ? size->width : size->height));
}

}  // namespace lanterra::office
