/*
 * Hands out scripted answers one line at a time. take() holds the mutex and reads
 * $LANTERRA_UI_ANSWERS on every call. It calls reloadIfChanged, which re-reads the file only when
 * the path, device, inode, size or modification time differ from the last stat, and then starts
 * again at the first line. parseAnswers turns the file's content into trimmed, non-empty lines.
 * When none are left, take returns the default.
 */
#include "platform/ui/ScriptedAnswers.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lanterra::ui {

std::vector<std::string> parseAnswers(std::string_view content) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets a last line without a newline be read. For "Yes\nNo" (size 6) the lines are
    // "Yes" and then "No" with end = 6; a trailing newline adds one empty line, which is skipped.
    while (start <= content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(start, end - start);
        const char* blanks = " \t\r\f\v";
        size_t first = line.find_first_not_of(blanks);
        if (first != std::string_view::npos) {
            size_t last = line.find_last_not_of(blanks);
            lines.emplace_back(line.substr(first, last - first + 1));
        }
        start = end + 1;
    }
    return lines;
}

void ScriptedAnswers::reloadIfChanged(const std::string& path) {
    struct stat info {};
    // A file that cannot be stat'ed leaves no answers. size_ = -1 differs from any real size, so a
    // file that appears later at this path is always loaded.
    if (::stat(path.c_str(), &info) != 0) {
        path_ = path;
        size_ = -1;
        lines_.clear();
        next_ = 0;
        return;
    }
    // The file is kept only when every field matches. An unchanged file keeps its position, and a
    // rewritten or replaced one starts over.
    bool same = path == path_ && info.st_dev == device_ && info.st_ino == inode_ &&
                info.st_size == size_ && info.st_mtim.tv_sec == modified_.tv_sec &&
                info.st_mtim.tv_nsec == modified_.tv_nsec;
    if (same) return;
    path_ = path;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    size_ = info.st_size;
    modified_ = info.st_mtim;
    // A file that vanishes after the stat reads as empty and yields no lines.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    lines_ = parseAnswers(content.str());
    next_ = 0;
}

std::string ScriptedAnswers::take(std::string_view defaultAnswer, bool* defaulted) {
    std::lock_guard lock(mutex_);
    const char* path = std::getenv("LANTERRA_UI_ANSWERS");
    if (path != nullptr && *path != '\0') {
        reloadIfChanged(path);
        if (next_ < lines_.size()) {
            if (defaulted != nullptr) *defaulted = false;
            return lines_[next_++];
        }
    }
    if (defaulted != nullptr) *defaulted = true;
    return std::string(defaultAnswer);
}

}  // namespace lanterra::ui
