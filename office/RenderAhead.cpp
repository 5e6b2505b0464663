/*
 * Keeps a pool of PdfDocument clones over the same bytes, each used by one thread at a time. idle_
 * holds the free documents, and inFlight_ holds the pages started on them, in increasing page
 * order at one size. render answers from the kept page, from behind_, from the front future, or on
 * the caller's thread. topUp then starts the following pages on idle documents.
 */
#include "office/RenderAhead.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace lanterra::office {

RenderAhead::RenderAhead(std::unique_ptr<PdfDocument> document, int depth) {
    if (!document) return;
    documents_.push_back(std::move(document));
    // Cloning stops at the first failure, so the pool may be smaller than depth.
    for (int i = 1; i < depth; ++i) {
        auto copy = documents_.front()->clone();
        if (!copy) break;
        documents_.push_back(std::move(copy));
    }
    for (auto& d : documents_) idle_.push_back(d.get());
    behind_ = documents_.front()->clone();
}

RenderAhead::~RenderAhead() {
    drain();
}

// hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into 2.
int RenderAhead::defaultDepth() {
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores, 2u, 4u));
}

void RenderAhead::drain() {
    for (auto& f : inFlight_) {
        if (f.image.valid()) f.image.wait();
        idle_.push_back(f.document);
    }
    inFlight_.clear();
}

std::optional<BgrImage> RenderAhead::render(int index, int width, int height) {
    if (documents_.empty()) return std::nullopt;
    const Request wanted{index, width, height};
    std::optional<BgrImage> image;
    if (kept_ && keptRequest_ == wanted) return kept_;
    if (behind_ && drawingAheadOf(wanted)) return drawHere(*behind_, wanted);
    // For example, with pages 1 to 3 in flight and page 1 asked for, the front's future is taken,
    // and topUp then starts page 4.
    if (!inFlight_.empty() && inFlight_.front().request == wanted) {
        InFlight f = std::move(inFlight_.front());
        inFlight_.pop_front();
        idle_.push_back(f.document);  // free once get() returns, even by throwing
        image = f.image.get();
    } else {
        // Out of the order guessed: what is being drawn is of no use.
        drain();
    }
    // idle_ holds at least one document here: the one just taken from the front, or all of them
    // after a drain.
    if (!image) image = drawHere(*idle_.back(), wanted);
    topUp(inFlight_.empty() ? wanted : inFlight_.back().request);
    return image;
}

std::optional<BgrImage> RenderAhead::drawHere(PdfDocument& document, const Request& wanted) {
    kept_.reset();
    kept_ = document.render(wanted.index, wanted.width, wanted.height);
    keptRequest_ = wanted;
    return kept_;
}

bool RenderAhead::drawingAheadOf(const Request& wanted) const {
    if (inFlight_.empty()) return false;
    const Request& next = inFlight_.front().request;
    return next.index > wanted.index && next.width == wanted.width && next.height == wanted.height;
}

void RenderAhead::topUp(Request after) {
    while (!idle_.empty() && after.index + 1 < documents_.front()->pageCount()) {
        const Request next{after.index + 1, after.width, after.height};
        PdfDocument* document = idle_.back();
        try {
            // If std::async cannot start a thread, the document stays in idle_ and no more pages
            // are started.
            auto image = std::async(std::launch::async, [document, next] {
                return document->render(next.index, next.width, next.height);
            });
            inFlight_.push_back({next, document, std::move(image)});
        } catch (const std::system_error&) {
            return;  // no thread to spare: pages are drawn when asked for
        }
        idle_.pop_back();
        after = next;
    }
}

}  // namespace lanterra::office
