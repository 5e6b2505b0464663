// Owns one POSIX file descriptor and closes it on the way out; and writes
// all of a text to a descriptor.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace lanterra::fs {

// Writes all of bytes, going on after a short or interrupted write; false
// when the descriptor refuses the rest.
inline bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    ~Fd() { reset(); }

    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Hands the descriptor over; this owns none afterwards.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // close() reports the last write errors of some file systems, so the
    // result is for a writer to check.
    bool close() {
        const int fd = release();
        return fd < 0 || ::close(fd) == 0;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

}  // namespace lanterra::fs
