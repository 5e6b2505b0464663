// The answers a headless run gives, one button caption a line from the file
// named by $LANTERRA_UI_ANSWERS.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lanterra::ui {

class ScriptedAnswers {
  public:
    // The next answer from the file named by $LANTERRA_UI_ANSWERS, or
    // defaultAnswer (and *defaulted = true) when none is left. The position is
    // kept per process; a file that is replaced or rewritten starts again from
    // its first line, so a test can script each case with a fresh file.
    std::string take(std::string_view defaultAnswer, bool* defaulted);

  private:
    void reloadIfChanged(const std::string& path);

    std::mutex mutex_;
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = -1;
    timespec modified_{};
    std::vector<std::string> lines_;
    size_t next_ = 0;
};

// Caption lines of an answers file: CR and surrounding blanks trimmed, empty
// lines skipped.
std::vector<std::string> parseAnswers(std::string_view content);

}  // namespace lanterra::ui
