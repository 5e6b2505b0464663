#include "pictavo/ThumbnailStream.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "platform/fs/FileSystem.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;
namespace img = lanterra::imaging;

namespace {

std::atomic<int> gWorkers{-1};

// Jobs in hand per worker: enough to keep a worker busy while the calling
// thread paints and saves a page, few enough that memory does not grow with
// the run (each holds one image file until its job starts).
constexpr size_t kJobsPerWorker = 4;

}  // namespace

ReducedThumbnail ReduceThumbnail(const std::optional<std::string>& data, Size display) {
    ReducedThumbnail out;
    auto& thumbnail = out.image;
    if (!data) {
        out.result = img::kErrFileRead;
        return out;
    }
    img::ImageInfo info;
    if (out.result = img::GetFileInfo(std::string_view(*data), info); out.result != img::kOk)
        return out;
    const auto size = ThumbnailSize(info.width, info.height, display.width, display.height);
    if (size.width <= 0 || size.height <= 0) {
        out.result = img::kErrCorrupt;
        return out;
    }
    img::DecodeOptions hint;
    hint.wantWidth = size.width;
    hint.wantHeight = size.height;
    if (out.result = thumbnail.LoadMemory(*data, 0, 0, 1, hint); out.result != img::kOk) return out;
    if (out.result = thumbnail.Size(size.width, size.height, img::kResizeResample);
        out.result != img::kOk)
        return out;
    if (thumbnail.BitsPerPixel() != 24) {
        out.result = thumbnail.SaveMemory(out.bitmap, img::kFormatBmp, 24, 2);
        thumbnail.Release();
    }
    return out;
}

int FinishThumbnail(ReducedThumbnail reduced, img::Image& thumbnail) {
    if (reduced.result != img::kOk) return reduced.result;
    if (reduced.bitmap.empty()) {
        thumbnail = std::move(reduced.image);
        return img::kOk;
    }
    // Other depths become 24 bits through a 24-bit bitmap in the work folder.
    auto& fs = fsys::fileSystem();
    const std::string temporary = FreeTemporaryName(".tmp");
    if (temporary.empty() || !fs.writeFile(temporary, reduced.bitmap)) return img::kErrFileWrite;
    reduced.bitmap.clear();
    thumbnail.Release();
    auto reread = fs.readFile(temporary);
    fs.deleteFile(temporary);
    if (!reread) return img::kErrFileRead;
    return thumbnail.LoadMemory(*reread);
}

void SetThumbnailWorkers(int workers) {
    gWorkers = workers;
}

unsigned ThumbnailWorkers() {
    const int workers = gWorkers;
    if (workers >= 0) return static_cast<unsigned>(workers);
    return std::max(1u, std::thread::hardware_concurrency());
}

ThumbnailStream::ThumbnailStream(std::vector<int> items, Size display)
    : items_(std::move(items)),
      display_(display),
      workers_(ThumbnailWorkers()),
      // Without workers one file is read just before its turn, as a plain loop would.
      work_(workers_, workers_ == 0 ? 1 : kJobsPerWorker * workers_) {}

void ThumbnailStream::handIn() {
    const auto& destinations = indexItems().destinations;
    while (handedIn_ < items_.size() && work_.hasRoom()) {
        const auto item = static_cast<size_t>(items_[handedIn_++]);
        // The image was written under its lower-case path: asked for so, the
        // port finds it at once instead of searching the folder for a match.
        auto data = fsys::fileSystem().readFile(Lower(destinations[item]));
        work_.submit([data = std::move(data), display = display_] {
            return ReduceThumbnail(data, display);
        });
    }
}

int ThumbnailStream::next(img::Image& thumbnail) {
    handIn();
    if (work_.empty()) return img::kErrNoBitmap;
    ReducedThumbnail reduced = work_.next();
    // The freed place goes to the next file at once, so the workers go on
    // while this thread paints.
    if (workers_ > 0) handIn();
    return FinishThumbnail(std::move(reduced), thumbnail);
}

}  // namespace lanterra::pictavo
