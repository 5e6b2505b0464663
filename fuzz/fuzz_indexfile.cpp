// Feeds arbitrary bytes to the deletion's index file reader and line splitter.
// Whatever the file says, the files it names must stay on the index's drive.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pictavo/IndexDelete.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto index = lanterra::pictavo::ReadIndexLines(text);
    if (!index.valid && !index.lines.empty()) std::abort();
    for (const auto& line : index.lines) {
        for (const auto& path : lanterra::pictavo::FilesNamedByLine(line, "E:\\DEMO.IDX")) {
            if (path.rfind("E:\\", 0) != 0) std::abort();
            if (path.find('/') != std::string::npos || path.find(':', 2) != std::string::npos)
                std::abort();
            size_t start = 3;
            while (start <= path.size()) {
                size_t end = path.find('\\', start);
                if (end == std::string::npos) end = path.size();
                const std::string_view part(path.data() + start, end - start);
                if (part.empty() || part == "." || part == "..") std::abort();
                start = end + 1;
            }
        }
    }
    return 0;
}
