#include "pictavo/ImageSaver.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include "imaging/Image.h"
#include "pictavo/IniFile.h"
#include "pictavo/Resource.h"
#include "pictavo/RunFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;
namespace img = lanterra::imaging;
namespace ui = lanterra::ui;

namespace {

std::optional<PixelSize>& installedScreen() {
    static std::optional<PixelSize> size;
    return size;
}

// CLng and the scaling both round to the nearest integer with halves to even,
// which is what nearbyint does in the default rounding mode.
int32_t roundHalfEven(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

constexpr std::string_view kSoundEntry = "none";

// Names on the card and in the work folder compare without regard to case.
std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}
constexpr int kCounterLimit = 9999;

}  // namespace

PixelSize ScreenSize() {
    return installedScreen().value_or(PixelSize{1024, 768});
}

void SetScreenSize(std::optional<PixelSize> size) {
    installedScreen() = size;
}

std::optional<PixelSize> TargetSize(int sizeNumber) {
    static constexpr PixelSize kSizes[] = {
        {0, 0},      {640, 480},  {800, 600},   {576, 432},   {1024, 768},  {1400, 1050},
        {1280, 800}, {1360, 768}, {1650, 1050}, {1920, 1080}, {1280, 1024}, {768, 1024},
        {768, 1360}, {800, 1280}, {1024, 1280}, {1050, 1650}, {1080, 1920},
    };
    if (sizeNumber < 0 || sizeNumber > 16) return std::nullopt;
    if (sizeNumber == 0) return ScreenSize();
    return kSizes[sizeNumber];
}

PixelSize FitToSlide(PixelSize target, double slideWidthPoints, double slideHeightPoints) {
    if (!(slideWidthPoints >= 0.5 && slideHeightPoints >= 0.5) || slideWidthPoints > 1e9 ||
        slideHeightPoints > 1e9)
        return target;
    const double w = roundHalfEven(slideWidthPoints);
    const double h = roundHalfEven(slideHeightPoints);
    const double W0 = target.width;
    const double H0 = target.height;
    double f = 1.0;
    const bool fits = w <= W0 && h <= H0;
    const bool smallerBoth = w < W0 && h < H0;
    if (smallerBoth || !fits) f = (H0 / h <= W0 / w) ? H0 / h : W0 / w;
    return {roundHalfEven(w * f), roundHalfEven(h * f)};
}

std::optional<PixelSize> SlideImageSize(int sizeNumber, int aspectMode, double slideWidthPoints,
                                        double slideHeightPoints) {
    auto target = TargetSize(sizeNumber);
    if (!target) return std::nullopt;
    if (aspectMode != 1) return target;
    return FitToSlide(*target, slideWidthPoints, slideHeightPoints);
}

std::optional<std::string> NextFreeFileName(std::string_view folder, std::string_view current) {
    // One listing of the folder instead of a lookup per candidate: the search
    // starts from 1 for every image, and a lookup resolves the path afresh.
    std::set<std::string> taken;
    for (const auto& entry : fsys::fileSystem().list(std::string(folder) + "*"))
        taken.insert(upperCase(entry.name));
    auto isTaken = [&](std::string_view name) { return taken.count(upperCase(name)) != 0; };
    if (!current.empty() && !isTaken(current)) return std::string(current);
    // The counter takes the four characters before the four-character extension.
    if (current.size() < 8) return std::nullopt;
    const std::string_view stem = current.substr(0, current.size() - 8);
    const std::string_view extension = current.substr(current.size() - 4);
    char digits[8];
    for (int counter = 1; counter <= kCounterLimit; ++counter) {
        std::snprintf(digits, sizeof digits, "%04d", counter);
        std::string candidate = std::string(stem) + digits + std::string(extension);
        if (!isTaken(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string FreeConversionOutputPath() {
    const std::string folder = RunFolder();
    auto name = NextFreeFileName(folder, "~PVT0000.PIC");
    return name ? folder + *name : std::string();
}

void AppendToImageList(std::string& list, std::string_view name) {
    list.append(name);
    list.push_back('\0');
    list.append(kSoundEntry);
    list.push_back('\0');
}

std::string FinishImageList(std::string_view folder, std::string_view list) {
    if (list.empty()) return {};
    std::vector<std::string_view> parts;
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find('\0', start);
        if (end == std::string_view::npos) end = list.size();
        parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    // A single image comes back as one full path, as a single selection does.
    if (parts.size() == 1 || (parts.size() == 2 && parts[1] == kSoundEntry))
        return std::string(folder) + std::string(parts[0]);
    std::string head(folder);
    if (head.size() != 3 && !head.empty() && head.back() == '\\') head.pop_back();
    std::string out = head;
    out.push_back('\0');
    out.append(list);
    return out;
}

std::vector<std::string> SplitImageList(std::string_view finished) {
    std::vector<std::string> paths;
    if (finished.empty()) return paths;
    std::vector<std::string_view> parts;
    for (size_t start = 0; start < finished.size();) {
        size_t end = finished.find('\0', start);
        if (end == std::string_view::npos) end = finished.size();
        parts.push_back(finished.substr(start, end - start));
        start = end + 1;
    }
    if (parts.size() == 1) {
        paths.emplace_back(parts[0]);
        return paths;
    }
    std::string folder(parts[0]);
    if (folder.empty() || folder.back() != '\\') folder.push_back('\\');
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        paths.push_back(folder + std::string(parts[i]));
        // Each image is followed by its sound entry.
        if (i + 1 < parts.size() && parts[i + 1] == kSoundEntry) ++i;
    }
    return paths;
}

bool TakesStamp(int formatCode, int width, int height) {
    return formatCode == img::kFormatJpeg && width * 3 == height * 4 && width >= 160;
}

namespace {

class WaitPointer {
  public:
    WaitPointer() { ui::ui().setWaitCursor(true); }
    ~WaitPointer() { ui::ui().setWaitCursor(false); }
};

bool askRetryAfterFailedCopy() {
    ui::MessageBox box;
    box.caption = GetText(msg::kProgramTitle);
    box.text = GetText(msg::kImageNotSaved) + "\r\n\r\n" + GetText(msg::kPressCancelToStop);
    box.icon = ui::Icon::Exclamation;
    box.buttons = ui::Buttons::RetryCancel;
    box.defaultButton = 1;
    return ui::ui().messageBox(box) == ui::IdRetry;
}

}  // namespace

EncodedImage EncodeImage(const img::Image& picture, const SaveTarget& target) {
    EncodedImage encoded;
    const bool stamp = TakesStamp(target.formatCode, picture.Width(), picture.Height());
    // The stamp takes the picture's own depth, so a grey JPEG gets a grey stamp.
    const int result =
        stamp ? picture.SaveWithStampMemory(encoded.bytes, target.formatCode, target.bitsPerPixel,
                                            target.qualityFactor, target.bitsPerPixel, 160, 120)
              : picture.SaveMemory(encoded.bytes, target.formatCode, target.bitsPerPixel,
                                   target.qualityFactor);
    if (result != img::kOk) encoded = {kSaveRefused, {}};
    return encoded;
}

namespace {

// The file part of saving, with the encoding asked for once the name is
// known to be free (as it was done before there was a name).
int16_t storeUnderNextName(const SaveTarget& target, std::string& currentName, std::string& list,
                           const std::function<EncodedImage()>& encode) {
    WaitPointer wait;
    ui::ui().pumpMessages();
    auto& fs = fsys::fileSystem();

    auto name = NextFreeFileName(target.folder, currentName);
    if (!name) return kSaveNoName;
    currentName = *name;
    const EncodedImage encoded = encode();
    if (encoded.result != kSaved) return encoded.result;
    const std::string& bytes = encoded.bytes;

    for (;;) {
        std::string temporary;
        if (fs.tempFileName(fs.tempPath(), "IMG", 0, temporary) == 0 || temporary.empty())
            return kSaveRefused;
        if (!fs.writeFile(temporary, bytes)) {
            fs.deleteFile(temporary);
            return kSaveRefused;
        }
        // The name is free by the listing, but another converter writing into
        // the same folder may take it first: the file is put in place only
        // where no file of that name is, and the next free name is taken when
        // one came in between. Nobody's file is deleted or written over.
        std::string destination = target.folder + *name;
        bool copied = fs.copyFile(temporary, destination, true);
        while (!copied && fs.attributes(destination)) {
            const auto next = NextFreeFileName(target.folder, *name);
            if (!next) {
                fs.deleteFile(temporary);
                return kSaveNoName;
            }
            if (*next == *name) break;  // taken, yet listed as free: no way on
            name = next;
            currentName = *name;
            destination = target.folder + *name;
            copied = fs.copyFile(temporary, destination, true);
        }
        fs.deleteFile(temporary);
        if (copied) break;
        if (!askRetryAfterFailedCopy()) return kSaveCancelled;
    }

    AppendToImageList(list, currentName);
    return kSaved;
}

}  // namespace

int16_t SaveImage(const img::Image& picture, const SaveTarget& target, std::string& currentName,
                  std::string& list) {
    return storeUnderNextName(target, currentName, list,
                              [&] { return EncodeImage(picture, target); });
}

int16_t StoreImage(const EncodedImage& encoded, const SaveTarget& target, std::string& currentName,
                   std::string& list) {
    return storeUnderNextName(target, currentName, list, [&] { return encoded; });
}

}  // namespace lanterra::pictavo
