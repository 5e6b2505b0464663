// Renders the pages of a PDF one page ahead of the caller, on a thread of its
// own. The converter asks for slides in order and, while it encodes and saves
// one image, the next is drawn on another core.
#pragma once

#include <future>
#include <memory>
#include <optional>

#include "office/PdfDocument.h"

namespace lanterra::office {

class RenderAhead {
  public:
    // Takes a document of its own: a Poppler document is used by one thread
    // at a time, and this one is used by nobody else.
    explicit RenderAhead(std::unique_ptr<PdfDocument> document);
    ~RenderAhead();  // waits for a page still being drawn
    RenderAhead(const RenderAhead&) = delete;
    RenderAhead& operator=(const RenderAhead&) = delete;

    // Page index at width x height, as PdfDocument::render draws it; the page
    // after it at the same size is started before this returns.
    std::optional<BgrImage> render(int index, int width, int height);

  private:
    struct Request {
        int index = 0, width = 0, height = 0;
        friend bool operator==(const Request&, const Request&) = default;
    };
    void startAhead(const Request& request);

    std::unique_ptr<PdfDocument> document_;
    Request ahead_{};
    std::future<std::optional<BgrImage>> pending_;
};

}  // namespace lanterra::office
