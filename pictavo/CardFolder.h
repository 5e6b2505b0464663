// A card mounted somewhere other than where drives are looked for (a folder
// the user chose): a free drive letter is lent to that folder for the rest of
// the run, so the index code, which knows cards only by their letters, writes
// into it as into a drive's root.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lanterra::fs {
class FileSystem;
}

namespace lanterra::pictavo {

class CardFolder {
  public:
    CardFolder() = default;
    CardFolder(const CardFolder&) = delete;
    CardFolder& operator=(const CardFolder&) = delete;
    CardFolder(CardFolder&&) = default;
    CardFolder& operator=(CardFolder&&) = default;
    // The letter stays lent until the program ends: the port is not touched
    // while statics go.

    // Lends a letter to the folder (Windows form, "C:\home\me\card"): the
    // letter of the folder lent before when it is the same one, else the last
    // letter no drive has. Returns "Z:", or empty when every letter is taken.
    std::string lend(const std::string& folder);
    // The file-system port goes back to what it was, unless another has
    // replaced it meanwhile.
    void giveBack();

    // The folder lent and its letter; empty when none is.
    const std::string& folder() const { return folder_; }
    const std::string& letter() const { return letter_; }

  private:
    std::shared_ptr<fs::FileSystem> base_;                  // the port without the lent letter
    std::shared_ptr<fs::FileSystem> lent_;                  // the port with it, while installed
    std::vector<std::shared_ptr<fs::FileSystem>> retired_;  // references may outlive a swap
    std::string folder_;
    std::string letter_;
};

}  // namespace lanterra::pictavo
