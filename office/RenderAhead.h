// Renders the pages of a PDF ahead of the caller, on threads of their own.
// The converter asks for slides in order and, while it encodes and saves one
// image, the next ones are drawn on the other cores.
#pragma once

#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "office/PdfDocument.h"

namespace lanterra::office {

class RenderAhead {
  public:
    // Draws up to `depth` pages ahead, each with a document of its own (a
    // Poppler document is used by one thread at a time); `document` is the
    // first of them and the others are copies of it.
    RenderAhead(std::unique_ptr<PdfDocument> document, int depth);
    ~RenderAhead();  // waits for the pages still being drawn
    RenderAhead(const RenderAhead&) = delete;
    RenderAhead& operator=(const RenderAhead&) = delete;

    // Page index at width x height, as PdfDocument::render draws it; the pages
    // after it at the same size are started before this returns.
    std::optional<BgrImage> render(int index, int width, int height);

    // Pages drawn ahead by default: one per core (at least two). Drawing a
    // page takes about twice what the caller then does with it.
    static int defaultDepth();

  private:
    struct Request {
        int index = 0, width = 0, height = 0;
        friend bool operator==(const Request&, const Request&) = default;
    };
    struct InFlight {
        Request request;
        PdfDocument* document = nullptr;
        std::future<std::optional<BgrImage>> image;
    };
    void drain();
    std::optional<BgrImage> drawHere(PdfDocument& document, const Request& wanted);
    void topUp(Request after);
    // Whether the pages being drawn all come after the one wanted, at its size.
    bool drawingAheadOf(const Request& wanted) const;

    std::vector<std::unique_ptr<PdfDocument>> documents_;
    // Draws a page asked for before the ones being drawn (the first slide
    // again, a step back) on the caller's thread, and leaves those alone.
    std::unique_ptr<PdfDocument> behind_;
    std::vector<PdfDocument*> idle_;
    std::deque<InFlight> inFlight_;
    // The last page drawn on the caller's thread, kept: the converter shows
    // the first slide, then asks for it again to save it while the pages
    // after it are being drawn.
    std::optional<Request> keptRequest_;
    std::optional<BgrImage> kept_;
};

}  // namespace lanterra::office
