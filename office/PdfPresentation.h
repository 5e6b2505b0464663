// A presentation served from a PDF of it, one page per slide: Slides.Count,
// PageSetup (in whole points) and Slides(i).Export, which renders the page to
// exactly the size asked for, a few pages ahead of the caller.
#pragma once

#include <memory>
#include <string>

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

    std::shared_ptr<PdfDocument> pdf_;
    std::unique_ptr<RenderAhead> renderer_;
    std::string fullName_;
};

}  // namespace lanterra::office
