// Single instance by window title without a window system: each registered
// title is a Unix-domain socket in a per-user runtime folder, named by a hash
// of the title. A second process finds the title by connecting and asks the
// owner to come to the front by sending "activate".
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lanterra::ui {

// <LANTERRA_ROOT>/run, else $XDG_RUNTIME_DIR/lanterra, else /tmp/lanterra-<uid>;
// created with mode 0700. Empty when it cannot be made or is not ours.
std::string runtimeFolder();

class WindowRegistry {
  public:
    WindowRegistry() = default;
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;
    ~WindowRegistry();

    // A later registration of the same title takes the name over, like a second
    // window with the same title. Returns false when the socket cannot be made.
    bool registerWindow(std::string_view title, std::function<void()> onActivate);
    void unregisterWindow(std::string_view title);
    bool findWindow(std::string_view title);
    bool bringToFront(std::string_view title);

    // Listening descriptors, for a message loop to wait on.
    std::vector<int> descriptors() const;
    // Serves pending requests and calls onActivate for each "activate"; returns
    // whether any request was served. Never blocks for long.
    bool serve();
    // Called whenever the set of descriptors changes (a Qt loop re-arms its
    // socket notifiers).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  private:
    struct Entry {
        int fd = -1;
        std::string path;
        dev_t device = 0;
        ino_t inode = 0;
        std::function<void()> onActivate;
    };
    void close(Entry& entry);

    std::map<std::string, Entry, std::less<>> entries_;
    std::function<void()> onChange_;
};

// The socket path that stands for a title ("" when there is no runtime folder).
std::string windowSocketPath(std::string_view title);

}  // namespace lanterra::ui
