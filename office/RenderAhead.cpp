#include "office/RenderAhead.h"

#include <system_error>

namespace lanterra::office {

RenderAhead::RenderAhead(std::unique_ptr<PdfDocument> document) : document_(std::move(document)) {}

RenderAhead::~RenderAhead() {
    if (pending_.valid()) pending_.wait();
}

std::optional<BgrImage> RenderAhead::render(int index, int width, int height) {
    const Request wanted{index, width, height};
    std::optional<BgrImage> image;
    if (pending_.valid()) {
        // Always collected, so that the document is free for this thread.
        std::optional<BgrImage> drawn = pending_.get();
        if (ahead_ == wanted) image = std::move(drawn);
    }
    if (!image) image = document_->render(index, width, height);
    if (index + 1 < document_->pageCount()) startAhead({index + 1, width, height});
    return image;
}

void RenderAhead::startAhead(const Request& request) {
    try {
        pending_ = std::async(std::launch::async, [this, request] {
            return document_->render(request.index, request.width, request.height);
        });
        ahead_ = request;
    } catch (const std::system_error&) {
        // No thread to spare: pages are then drawn when asked for.
        pending_ = {};
    }
}

}  // namespace lanterra::office
