// A temporary folder of pjctl's own for the files the image converter writes
// while sending: handed to the libraries through $LANTERRA_TEMP and removed
// whole however pjctl ends (done, --timeout, Ctrl-C), so no converted image
// is left behind.
#pragma once

#include <string>

namespace lanterra::pjctl::tool {

class PrivateTemp {
  public:
    PrivateTemp();  // inside the user's temporary folder; "" path when it cannot be made
    ~PrivateTemp() { remove(path_); }
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;

    const std::string& path() const { return path_; }
    // Removes a folder made so (from the thread that ends the program too).
    static void remove(const std::string& path);

  private:
    std::string path_;
};

}  // namespace lanterra::pjctl::tool
