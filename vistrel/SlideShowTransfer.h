// The slide transfer of a show started by "Run Slide Show": every slide (and
// with animation support every build step) turned into an image in the work
// folder and sent to the projector, the next slide ahead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vistrel/HostPort.h"

namespace lanterra::vistrel {

struct AddInState;
struct WorkFolderState;

// One slide of a transfer, as the image file name is made from it.
struct SlideRecord {
    int16_t slideCount = 0;
    int16_t slideNumber = 0;
    int16_t buildCounter = 0;
    std::string presentationName;
    std::string presentationFullName;
};

inline constexpr size_t kMaxImagePath = 256;

// Work folder + "\PV" + name without its extension (SafeNamePart) +
// "(n-count-build).bmp"; "" when that is longer than kMaxImagePath characters.
std::string SlideImageFileName(const WorkFolderState& work, const SlideRecord& record);

// PPTChange results.
inline constexpr int32_t kChangeDone = 0;
inline constexpr int32_t kChangeFailed = -1;
// ImageFileExport's failure (0: exported, n > 0: exported, device n - 1 open).
inline constexpr int32_t kExportFailed = -1;

int32_t PPTChange(AddInState& state, int32_t slideNumber,
                  const std::shared_ptr<SlideShowWindow>& window);
// PPTChange under the busy flag, repeated while the show moved on during the
// step, so the slide sent last is the one the show is at.
void SendLatestSlide(AddInState& state, const std::shared_ptr<SlideShowWindow>& window);
// A slide or build event of the running show (the slide fields are read).
// Without a rest asked for by the host the step runs at once. Otherwise a
// slide the projector already holds (sent ahead) is shown at once, and what
// needs an export (the slide itself, or the next one sent ahead) waits for
// the show to rest, so that keys pressed meanwhile all reach the show. While
// a projector fault is pending, the projector is asked at most every
// kFaultRetryMs, and gets the slide on the screen once it answers.
void SlideEvent(AddInState& state, const std::shared_ptr<SlideShowWindow>& window);
// The show ended (or the add-in goes): timers stop, fault messages go, the
// dialogs behave as outside a show again.
void EndShowTransfer(AddInState& state);
bool ExportNeeded(const std::string& file, SlideShowWindow& window);
// The slide the show goes to after slideNumber, passing hidden slides by; 0
// when none follows.
int32_t NextShownSlide(Presentation& presentation, int32_t slideNumber, int32_t slideCount);
// Writes nothing, with message 811, for a file outside the work folder.
int32_t ImageFileExport(AddInState& state, const std::string& fname, int32_t slideNumber,
                        SlideShowWindow& window, const std::string& imageFileName);
// True when the capture failed, or the file is outside the work folder.
bool CaptureSlideWindow(AddInState& state, const std::string& file);

// The export size of a slide of w x h points on a screen of sw x sh pixels
// for a viewer of vw x vh pixels (0 x 0: not known), with the box turned for
// rotation codes 1 and 3. Roundings go to the nearest integer, halves to even.
struct ExportSize {
    int32_t width = 0;
    int32_t height = 0;
};
ExportSize FitExportSize(double slideWidth, double slideHeight, int32_t screenWidth,
                         int32_t screenHeight, int32_t viewerWidth, int32_t viewerHeight,
                         uint8_t captureRotate);

}  // namespace lanterra::vistrel
