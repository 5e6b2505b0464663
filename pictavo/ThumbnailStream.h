// The thumbnails of the table pages: each image is decoded and reduced on a
// worker thread while the pages are drawn, and handed back in item order.
//
// The file-system port and the UI port stay on the calling thread: files are
// read there before their job is handed in, and the 24-bit conversion, which
// goes through a file of the work folder, is finished there when the result
// is taken. Workers only decode, reduce and encode in memory, so a run writes
// the same files, in the same order and with the same bytes, with or without
// them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/Image.h"
#include "pictavo/IndexBase.h"
#include "pictavo/OrderedWork.h"

namespace lanterra::pictavo {

// An image reduced to its thumbnail in memory; what is left to do on the
// calling thread rides along.
struct ReducedThumbnail {
    int result = 0;  // imaging result code
    lanterra::imaging::Image image;
    std::string bitmap;  // a thumbnail of another depth as a 24-bit BMP, to go through a file
};

// Decodes and reduces the bytes of an image file (nullopt: it could not be
// read) to the thumbnail for the display size. Touches no port.
ReducedThumbnail ReduceThumbnail(const std::optional<std::string>& data, Size display);

// Makes a reduced thumbnail the finished 24-bit one. Calling thread only.
int FinishThumbnail(ReducedThumbnail reduced, lanterra::imaging::Image& thumbnail);

// Threads that reduce thumbnails beside the calling thread: -1 (the default)
// one per processor, 0 none (everything on the calling thread).
void SetThumbnailWorkers(int workers);
unsigned ThumbnailWorkers();

// The thumbnails of a list of items, read ahead and reduced on the workers,
// taken back in list order.
class ThumbnailStream {
  public:
    ThumbnailStream(std::vector<int> items, Size display);

    // The next item's thumbnail, as LoadThumbnail gives it.
    int next(lanterra::imaging::Image& thumbnail);

  private:
    void handIn();

    std::vector<int> items_;
    size_t handedIn_ = 0;
    Size display_;
    unsigned workers_;
    // Last: destroyed first, so that no worker runs past the members above.
    OrderedWork<ReducedThumbnail> work_;
};

}  // namespace lanterra::pictavo
