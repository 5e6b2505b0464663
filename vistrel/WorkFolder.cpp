/*
 * Picks and readies the folder that holds a show's slide images, and bounds what it holds. Inside
 * a sandbox the folder is the sandbox's temporary folder plus kWorkFolderName. Otherwise it is a
 * ProcessFolder that work.owner keeps alive. KeepWithinBound and WorkFolderImageBytes both scan
 * only regular, non-link files named PV*.bmp. KeepWithinBound uses work.shown as a recency list to
 * choose which of them to delete. InWorkFolder and SafeNamePart are the checks a caller applies to
 * a path or name before writing there.
 */
#include "vistrel/WorkFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/fs/FileSystem.h"
#include "platform/fs/NoCase.h"
#include "platform/fs/PrivateFolder.h"
#include "platform/fs/ProcessFolder.h"

namespace lanterra::vistrel {

namespace fsys = lanterra::fs;
namespace stdfs = std::filesystem;

namespace {

constexpr char kReplacement = '_';
constexpr std::string_view kReservedCharacters = "\\/:*?\"<>|";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
// Shared by the fresh folder this process creates and by the cleanup of abandoned ones, so only
// folders with this prefix are ever removed.
constexpr std::string_view kFreshFolderPrefix = "Vistrel-";

// An unset variable and an empty one both read as "".
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

constexpr std::string_view kImagePrefix = "PV";
constexpr std::string_view kImageExtension = ".bmp";
// A slide step writes at most two images: the slide's and the one ahead.
constexpr uint64_t kImagesPerStep = 2;

std::string withoutTrailingSeparator(std::string folder) {
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string windowsFolder(const stdfs::path& host) {
    return withoutTrailingSeparator(fsys::fileSystem().toWindows(host));
}

// The sandbox's own temporary folder + "Vistrel"; Windows form, or "".
std::string sandboxFolder() {
    auto& fs = fsys::fileSystem();
    const std::string temp = fs.tempPath();
    if (temp.empty()) return {};
    const auto host = fs.toHost(temp + std::string(kWorkFolderName));
    // A path that cannot be converted, or a folder ensurePrivateFolder rejects, gives "" rather
    // than a fallback folder.
    if (!host || !fsys::ensurePrivateFolder(*host)) return {};
    return windowsFolder(*host);
}

// A folder of this process in the user's runtime folder, else in the
// temporary one; the folders of processes that have ended are removed first.
std::shared_ptr<fsys::ProcessFolder> processFolder() {
    std::string parent = environment("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is used only when it is set and isOwnFolder accepts it; otherwise TMPDIR,
    // then /tmp.
    if (parent.empty() || !fsys::isOwnFolder(stdfs::path(parent))) {
        parent = environment("TMPDIR");
        if (parent.empty()) parent = "/tmp";
    }
    const std::string windowsParent = windowsFolder(stdfs::path(parent));
    if (windowsParent.empty()) return nullptr;
    // Abandoned folders are cleared before this process's own folder is created under the same
    // prefix.
    fsys::RemoveAbandonedProcessFolders(windowsParent, kFreshFolderPrefix);
    return fsys::ProcessFolder::create(windowsParent, kFreshFolderPrefix);
}

bool isSlideImage(const stdfs::directory_entry& entry) {
    std::error_code ec;
    // Links are skipped even when they point at a regular file, so neither the byte total nor the
    // deletions reach a file through a link.
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return false;
    const std::string name = entry.path().filename().string();
    // The PV prefix is matched case-sensitively and the extension is not: PV1.BMP counts, pv1.bmp
    // does not. The size test keeps substr in range.
    return name.starts_with(kImagePrefix) && name.size() > kImageExtension.size() &&
           fsys::equalsNoCase(std::string_view(name).substr(name.size() - kImageExtension.size()),
                              kImageExtension);
}

struct Image {
    stdfs::path path;
    uint64_t bytes = 0;
};

// Empty when the folder is not ready or cannot be converted. A directory error ends the scan with
// the images found so far. A file whose size cannot be read is left out, so it is neither counted
// nor deleted.
std::vector<Image> slideImages(const WorkFolderState& work) {
    std::vector<Image> images;
    if (!work.ready) return images;
    const auto host = fsys::fileSystem().toHost(work.folder);
    if (!host) return images;
    std::error_code ec;
    for (auto it = stdfs::directory_iterator(*host, ec); !ec && it != stdfs::directory_iterator();
         it.increment(ec)) {
        if (!isSlideImage(*it)) continue;
        std::error_code sizeError;
        const auto bytes = it->file_size(sizeError);
        if (!sizeError) images.push_back({it->path(), bytes});
    }
    return images;
}

// The part after the last backslash; a path without one is returned whole.
std::string fileNameOf(std::string_view windowsPath) {
    const auto cut = windowsPath.find_last_of('\\');
    return std::string(cut == std::string_view::npos ? windowsPath : windowsPath.substr(cut + 1));
}

}  // namespace

// A ready folder is kept as it is; otherwise every field is reset first, so a failed attempt ends
// with folder and shown empty and no owner.
void CreateWorkFolder(WorkFolderState& work) {
    if (work.ready) return;
    work.folder.clear();
    work.shown.clear();
    work.owner.reset();
    if (fsys::sandboxRoot()) {
        work.folder = sandboxFolder();
    } else if (auto owner = processFolder()) {
        work.folder = withoutTrailingSeparator(owner->path());
        work.owner = std::move(owner);
    }
    work.ready = !work.folder.empty();
    // Covers a process folder whose path strips to "": the lock is dropped rather than kept for an
    // unusable folder.
    if (!work.ready) work.owner.reset();
}

void RemoveWorkFolder(WorkFolderState& work) {
    if (!work.folder.empty()) {
        if (const auto host = fsys::fileSystem().toHost(work.folder))
            fsys::removePrivateFolder(*host);
    }
    work.owner.reset();
    work.folder.clear();
    work.shown.clear();
    work.ready = false;
}

uint64_t WorkFolderImageBytes(const WorkFolderState& work) {
    uint64_t total = 0;
    for (const auto& image : slideImages(work)) total += image.bytes;
    return total;
}

void KeepWithinBound(WorkFolderState& work, std::string_view shownFile,
                     std::string_view aheadFile) {
    if (!work.ready) return;
    const std::string shown = fileNameOf(shownFile);
    const std::string ahead = aheadFile.empty() ? std::string() : fileNameOf(aheadFile);
    // Erase then push_back keeps each name once, ordered from least to most recently shown.
    if (!shown.empty()) {
        std::erase(work.shown, shown);
        work.shown.push_back(shown);
    }

    auto images = slideImages(work);
    uint64_t total = 0, largest = 0;
    for (const auto& image : images) {
        total += image.bytes;
        largest = std::max(largest, image.bytes);
    }
    // Leaves room for two images as large as the largest: with the 64 MiB bound and a largest
    // image of 2,000,000 bytes, the budget is 63,108,864 bytes. When room exceeds the bound the
    // budget is 0.
    const uint64_t room = largest * kImagesPerStep;
    const uint64_t budget = work.bound > room ? work.bound - room : 0;
    if (total <= budget) return;

    // Never shown, or shown longest ago, first.
    auto recency = [&work](const Image& image) -> std::ptrdiff_t {
        const auto it =
            std::find(work.shown.begin(), work.shown.end(), image.path.filename().string());
        return it == work.shown.end() ? -1 : it - work.shown.begin();
    };
    std::stable_sort(images.begin(), images.end(),
                     [&](const Image& a, const Image& b) { return recency(a) < recency(b); });
    for (const auto& image : images) {
        if (total <= budget) break;
        const std::string name = image.path.filename().string();
        // The shown and ahead images survive even if the total then stays over budget.
        if (name == shown || name == ahead) continue;
        std::error_code ec;
        // Only a successful removal lowers the total and drops the name; a failed one is passed
        // over, so the loop can end above budget.
        if (stdfs::remove(image.path, ec)) {
            total -= image.bytes;
            std::erase(work.shown, name);
        }
    }
}

bool InWorkFolder(const WorkFolderState& work, std::string_view path) {
    if (!work.ready) return false;
    auto& fs = fsys::fileSystem();
    const auto folder = fs.toHost(work.folder);
    const auto file = fs.toHost(path);
    // Both paths must convert, and the file must be a direct child of the folder, not in a
    // subfolder.
    return folder && file && fsys::namesEntryDirectlyInside(*folder, *file);
}

std::string SafeNamePart(std::string_view name) {
    std::string safe(name);
    // Decided before any replacement, so ".." becomes "__" as a whole, while "a..b" keeps its
    // dots.
    const bool onlyDots = !safe.empty() && safe.find_first_not_of('.') == std::string::npos;
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above are kept, so multibyte UTF-8 characters pass through unchanged.
        if (onlyDots || byte < kFirstPrintable || byte == kDelete ||
            kReservedCharacters.find(c) != std::string_view::npos)
            c = kReplacement;
    }
    return safe;
}

}  // namespace lanterra::vistrel
