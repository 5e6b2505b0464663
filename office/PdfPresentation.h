// A presentation served from a PDF of it, one page per slide: Slides.Count,
// PageSetup (in whole points) and Slides(i).Export, which renders the page to
// exactly the size asked for, a few pages ahead of the caller.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "office/BmpFile.h"
#include "office/OfficePort.h"

namespace lanterra::office {

class PdfDocument;
class RenderAhead;

class PdfPresentation : public Presentation {
  public:
    PdfPresentation(std::unique_ptr<PdfDocument> pdf, std::string fullName);
    ~PdfPresentation() override;

    bool isOpen() const { return pdf_ != nullptr; }

    Result<int32_t> slideCount() override;
    Status exportSlide(int32_t slide, std::string_view file, std::string_view filter, int32_t width,
                       int32_t height) override;
    Status renderSlide(int32_t slide, int32_t width, int32_t height,
                       lanterra::imaging::Bitmap& into) override;
    Status copySlide(int32_t) override;
    Result<double> slideWidth() override;
    Result<double> slideHeight() override;
    Status close() override;
    Status remove() override;
    Result<std::string> name() override;
    Result<std::string> fullName() override;
    // Nothing here ever changes the presentation.
    Result<bool> saved() override;

  private:
    Result<double> pageSide(bool width);
    // The checks of Export that do not concern the file.
    Status checkSlideAndSize(int32_t slide, int32_t width, int32_t height) const;
    std::optional<BgrImage> draw(int32_t slide, int32_t width, int32_t height);

    std::shared_ptr<PdfDocument> pdf_;
    std::unique_ptr<RenderAhead> renderer_;
    std::string fullName_;
};

}  // namespace lanterra::office
