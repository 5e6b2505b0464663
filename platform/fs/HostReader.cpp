/*
 * A buffered sequential reader over an open descriptor. read() serves bytes from a 64 KiB buffer
 * and refills it with one read system call when it runs dry, while seek() moves the descriptor and
 * drops whatever is buffered. next_ and end_ mark the unread span of buffer_.
 */
#include "platform/fs/HostReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/fs/Fd.h"

namespace lanterra::fs {

namespace {

// Sixteen of the viewer's blocks to one system call: a transfer waits for
// each block's answer, and every step between answer and next send shows.
constexpr size_t kBufferBytes = 64 * 1024;

class HostReader final : public FileReader {
  public:
    explicit HostReader(Fd fd) : fd_(std::move(fd)), buffer_(kBufferBytes) {}

    std::optional<size_t> read(char* into, size_t size) override {
        size_t done = 0;
        while (done < size) {
            if (next_ == end_) {
                // A read as large as the buffer goes straight to the caller.
                const bool direct = size - done >= buffer_.size();
                const auto n = readSome(direct ? into + done : buffer_.data(),
                                        direct ? size - done : buffer_.size());
                if (!n) return std::nullopt;
                // End of file: returns what has been gathered so far, which may be less than size
                // or zero.
                if (*n == 0) break;
                if (direct) {
                    done += *n;
                    continue;
                }
                next_ = 0;
                end_ = *n;
            }
            const size_t take = std::min(size - done, end_ - next_);
            std::memcpy(into + done, buffer_.data() + next_, take);
            next_ += take;
            done += take;
        }
        return done;
    }

    bool seek(uint64_t offset) override {
        // Buffered bytes belong to the old position, so they are dropped even when lseek fails.
        next_ = end_ = 0;
        return ::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) >= 0;
    }

  private:
    std::optional<size_t> readSome(char* into, size_t size) {
        for (;;) {
            // Returns 0 at end of file; an interrupted read is retried, and any other error gives
            // nullopt.
            const ssize_t n = ::read(fd_.get(), into, size);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno != EINTR) return std::nullopt;
        }
    }

    Fd fd_;
    std::vector<char> buffer_;
    size_t next_ = 0;
    size_t end_ = 0;
};

}  // namespace

std::unique_ptr<FileReader> openHostReader(const std::filesystem::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) return nullptr;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return std::make_unique<HostReader>(std::move(fd));
}

}  // namespace lanterra::fs
