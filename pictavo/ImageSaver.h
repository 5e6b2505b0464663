// Image sizing and saving of the conversion: the pixel size of a slide for a
// size number, fitted to the slide's aspect when asked; the "~PVT" file names
// with their rising counter; and saving one picture into the output folder
// through a temporary "IMG" file, with the Retry/Cancel box on a failed copy.
// The image list that collects the saved names, and its hand-over layout, live
// here too.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanterra::imaging {
class Image;
}

namespace lanterra::pictavo {

struct PixelSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Size number 0: the screen. The program installs the size of its screen;
// without one (headless) the screen is 1024 x 768.
PixelSize ScreenSize();
void SetScreenSize(std::optional<PixelSize> size);

// Target size of a size number 0..16; nullopt for any other number.
std::optional<PixelSize> TargetSize(int sizeNumber);

// The target scaled to the slide's aspect: the slide (points, rounded to whole
// numbers) is scaled by the smaller of target/slide in each direction when it
// is smaller in both or larger in one, kept as it is when it fits touching an
// edge. Results are rounded with halves to even. A slide without a usable size
// (zero, negative or not a number) gives the target unchanged.
PixelSize FitToSlide(PixelSize target, double slideWidthPoints, double slideHeightPoints);

// The pixel size of a slide for a size number and AspectMode (1 keeps the
// slide's aspect); nullopt for an unknown size number.
std::optional<PixelSize> SlideImageSize(int sizeNumber, int aspectMode, double slideWidthPoints,
                                        double slideHeightPoints);

// The first free name for the next image in folder (Windows path ending in
// "\"): current itself when no file of that name exists, else the name with
// its last eight characters replaced by a four-digit counter (1, 2, ...) and
// its last four characters. nullopt after 9999 taken names, or when current is
// too short to carry a counter and is taken.
std::optional<std::string> NextFreeFileName(std::string_view folder, std::string_view current);

// A free output path "~PVTnnnn.PIC" in the work folder for a conversion, as the
// index output dialog passes it. Empty when all 10000 names are taken.
std::string FreeConversionOutputPath();

// The conversion's image list: each saved name followed by its sound entry
// "none", all joined by NUL characters.
void AppendToImageList(std::string& list, std::string_view name);
// The result handed to index creation, in the layout of a multiple selection of
// the file-open dialog: empty when nothing was saved; one full path for one
// image; else the folder (without its trailing "\" unless it is a drive root),
// NUL and the list.
std::string FinishImageList(std::string_view folder, std::string_view list);
// The full paths of the images of a finished list (sound entries dropped).
std::vector<std::string> SplitImageList(std::string_view finished);

// What Save image needs to know besides the picture.
struct SaveTarget {
    std::string folder;  // Windows path ending in "\"
    int formatCode = 23;
    int bitsPerPixel = 24;
    int qualityFactor = 10;
};

enum SaveResult : int16_t {
    kSaved = 0,
    kSaveNoName = -1,
    kSaveRefused = -2,    // the picture could not be encoded or the temporary file written
    kSaveCancelled = -3,  // the user chose Cancel after a failed copy
};

// Saves the picture under the next free name (searched from currentName, which
// becomes the name used) and appends it to list. A temporary "IMG" file in the
// temporary folder takes the encoded picture first and is always deleted.
int16_t SaveImage(const lanterra::imaging::Image& picture, const SaveTarget& target,
                  std::string& currentName, std::string& list);

// SaveImage in two halves, so that pictures can be encoded on other threads
// while the files are written one by one in their order: EncodeImage touches
// nothing but the picture; StoreImage does all the rest and gives what
// SaveImage gives for the picture encoded.
struct EncodedImage {
    int16_t result = kSaved;  // kSaveRefused when the picture could not be encoded
    std::string bytes;
};
EncodedImage EncodeImage(const lanterra::imaging::Image& picture, const SaveTarget& target);
int16_t StoreImage(const EncodedImage& encoded, const SaveTarget& target, std::string& currentName,
                   std::string& list);

// True when a JPEG of this size gets the 160 x 120 stamp: exactly 4:3 and at
// least 160 wide.
bool TakesStamp(int formatCode, int width, int height);

}  // namespace lanterra::pictavo
