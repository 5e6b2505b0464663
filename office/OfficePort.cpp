/*
 * Holds the message text for each Status, the default slide rendering, and the process-wide
 * clipboard. The clipboard is created in memory on first use and can be replaced, with one mutex
 * guarding the shared pointer.
 */
#include "office/OfficePort.h"

#include <mutex>

namespace lanterra::office {

const char* statusText(Status s) {
    switch (s) {
        case Status::Ok:
            return "ok";
        case Status::Failed:
            return "the call failed";
        case Status::InvalidArgument:
            return "invalid argument";
        case Status::NotSupported:
            return "not supported by this program";
        case Status::NotRunning:
            return "the program is not running";
        case Status::NotRegistered:
            return "the program is not registered";
        case Status::FileNotFound:
            return "file not found";
        case Status::Timeout:
            return "the program did not finish in time";
        case Status::ObjectGone:
            return "the object has been closed";
    }
    return "unknown status";
}

// Returns NotSupported so that a backend that only writes files need not override it; the caller
// then exports to a file instead.
Status Presentation::renderSlide(int32_t, int32_t, int32_t, lanterra::imaging::Bitmap&) {
    return Status::NotSupported;
}

namespace {

// held_ tells "nothing set" apart from an empty metafile that was set: metafile() fails only
// before the first setMetafile or after clear().
class MemoryClipboard : public Clipboard {
  public:
    Status setMetafile(std::vector<uint8_t> placeableWmf) override {
        std::lock_guard lock(mutex_);
        data_ = std::move(placeableWmf);
        held_ = true;
        return Status::Ok;
    }
    Result<std::vector<uint8_t>> metafile() const override {
        std::lock_guard lock(mutex_);
        if (!held_) return Result<std::vector<uint8_t>>::failure(Status::Failed);
        return Result<std::vector<uint8_t>>::success(data_);
    }
    void clear() override {
        std::lock_guard lock(mutex_);
        data_.clear();
        held_ = false;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<uint8_t> data_;
    bool held_ = false;
};

std::mutex g_clipboardMutex;
std::shared_ptr<Clipboard> g_clipboard;

}  // namespace

// The reference stays valid only while this clipboard is current; setClipboard hands the old one
// back, and the caller must keep it while older references are still used.
Clipboard& clipboard() {
    std::lock_guard lock(g_clipboardMutex);
    if (!g_clipboard) g_clipboard = std::make_shared<MemoryClipboard>();
    return *g_clipboard;
}

// previous is null when clipboard() has never been called.
std::shared_ptr<Clipboard> setClipboard(std::shared_ptr<Clipboard> c) {
    std::lock_guard lock(g_clipboardMutex);
    auto previous = std::move(g_clipboard);
    g_clipboard = c ? std::move(c) : std::make_shared<MemoryClipboard>();
    return previous;
}

}  // namespace lanterra::office
