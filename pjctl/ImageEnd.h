// Whether an image file ends before its image does: a photo cut short by a
// copy or a download fails the converter like one too large for it, and the
// user needs to hear which of the two it is.
#pragma once

#include <string>

namespace lanterra::pjctl::tool {

// True when the file is a JPEG, PNG, GIF or BMP whose end is missing (no
// end marker, or shorter than its header says). A file of another kind, or
// one that cannot be read, is not called cut; one too short for any header
// is.
bool imageLooksCut(const std::string& path);

}  // namespace lanterra::pjctl::tool
