#include "pictavo/IndexCreate.h"

#include <algorithm>

#include "imaging/Image.h"
#include "pictavo/AppState.h"
#include "pictavo/CardChanges.h"
#include "pictavo/DeferredSyncs.h"
#include "pictavo/IndexBase.h"
#include "pictavo/IndexCheck.h"
#include "pictavo/IniFile.h"
#include "pictavo/Resource.h"
#include "pictavo/ThumbnailStream.h"
#include "pictavo/frmBar.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/FolderLock.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;
namespace ui = lanterra::ui;
namespace img = lanterra::imaging;

namespace {

constexpr int kPageFormat = img::kFormatJpeg;
constexpr int kPageBits = 24;
constexpr int kPageQuality = 2;

bool tableMultiOn() {
    return settings().tableMultiFileMake == 1;
}

int percentOf(int done, int total) {
    return total <= 0 ? 100 : static_cast<int>(static_cast<int64_t>(done) * 100 / total);
}

// The wait pointer for the length of one step.
class WaitCursor {
  public:
    WaitCursor() { ui::ui().setWaitCursor(true); }
    ~WaitCursor() { ui::ui().setWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

bool fail(int32_t messageId, ui::Icon icon = ui::Icon::Exclamation) {
    IndexMessage(GetText(messageId), icon);
    return false;
}

// Replaces an existing image whole: the new one is copied beside it first, so
// a failed copy leaves the old picture as it was. Never a read-only one.
bool replaceImage(const std::string& source, const std::string& destination) {
    auto& fs = fsys::fileSystem();
    if (IsReadOnly(destination)) return false;
    std::string beside;
    if (fs.tempFileName(ParentFolderOf(destination), "PVT", 0, beside) == 0) return false;
    if (!fs.copyFile(source, beside, false)) {
        fs.deleteFile(beside);
        return false;
    }
    if (!fs.deleteFile(destination) || !fs.moveFile(beside, Lower(destination))) {
        fs.deleteFile(beside);
        return false;
    }
    return true;
}

// Moves one image: the source is copied to the destination (replacing a file
// of that name) and then deleted unless it is read-only.
bool moveImage(const std::string& source, const std::string& destination, CardChanges& changes) {
    auto& fs = fsys::fileSystem();
    if (SamePath(source, destination)) return true;
    if (fs.attributes(destination)) {
        if (!replaceImage(source, destination)) return fail(msg::kImageCopyFailed);
    } else {
        if (!fs.copyFile(source, Lower(destination), false)) return fail(msg::kImageCopyFailed);
        changes.movedIn(Lower(destination), source);
    }
    if (!IsReadOnly(source) && !fs.deleteFile(source)) return fail(msg::kSourceNotDeleted);
    return true;
}

// Index file, images and pointer file of the transfer step.
bool transferSteps(std::string_view indexPath, CardChanges& changes) {
    auto& fs = fsys::fileSystem();
    auto& items = indexItems();
    auto& bar = progressWindow();
    const std::string folder = IndexFolderPath(indexPath, true);
    const std::string indexFile = Lower(indexPath);

    // A write-protected card stops the run before any image has left the
    // work folder. The index file itself is written only once every image it
    // names is in place, and whole.
    if (IsReadOnly(indexPath) || !fs.writable(DriveRoot(indexPath))) return false;

    const int n = items.count;
    for (int i = 0; i < n; ++i) {
        const auto idx = static_cast<size_t>(i);
        const std::string line1 = "#" + std::to_string(i + 1) + GetText(msg::kTransferTarget);
        bar.ShowProgress(folder + GetText(msg::kCheckingImageName), line1,
                         GetText(msg::kUnknownTarget), percentOf(i + 1, n));
        auto& destination = items.destinations[idx];
        const int16_t flags = items.flags[idx];
        if (!(flags & kMoveBit)) {
            if (flags & kItemSkipped) destination = NumberedImageName(folder, items.imagePrefix, i);
            continue;
        }
        destination = (flags & kItemConv) ? ConvImageName(folder)
                                          : NumberedImageName(folder, items.imagePrefix, i);
        if (destination.empty()) return false;
        if (!MakeFolderPath(destination, changes)) return fail(msg::kFolderNotCreated);
        bar.ShowProgress(folder + GetText(msg::kMovingImage), line1, destination,
                         percentOf(i + 1, n));
        if (!moveImage(items.sources[idx], destination, changes)) return false;
    }

    bar.ShowProgress(GetText(msg::kCreatingIndexFile), GetText(msg::kFileLabel), indexPath, 100);
    const std::string text =
        IndexFileText(indexPath, items.destinations, tableMultiOn(), settings().autoTimer);
    changes.before(indexFile);
    if (IsReadOnly(indexPath) || !fs.writeFile(indexFile, text))
        return fail(msg::kIndexFileNotCreated);

    const std::string pointer = DriveRoot(indexPath) + "FRAME";
    if (tableMultiOn() && !FileExists(pointer)) {
        bar.ShowProgress(folder + GetText(msg::kCheckingPointerName), GetText(msg::kTransferTarget),
                         pointer, 100);
        changes.before(Lower(pointer));
        if (!DeleteUnlessReadOnly(pointer) ||
            !fs.copyFile(KitFolder() + std::string(kPointerFileName), Lower(pointer), false))
            return fail(msg::kPointerCopyFailed);
    }
    return true;
}

Size displaySize() {
    const auto r = ResolutionForCode(settings().viewThumbnailBase);
    return {r.width, r.height};
}

bool decodeBackground(std::string_view data, img::Image& page) {
    if (page.LoadMemory(data) != img::kOk) return false;
    return page.BitsPerPixel() == 24 || page.ConvertTo24() == img::kOk;
}

// Loads a kit background as the picture to draw on.
bool loadBackground(const char* name, img::Image& page) {
    const auto data = fsys::fileSystem().readFile(KitFolder() + name);
    return data && decodeBackground(*data, page);
}

// The table pages' background, decoded once for all pages of a run as long
// as the file read for a page holds the same bytes.
class PageBackground {
  public:
    bool load(img::Image& page) {
        auto data = fsys::fileSystem().readFile(KitFolder() + "pvbase.jpv");
        if (!data) return false;
        if (!decoded_.Empty() && *data == bytes_) {
            page = decoded_;
            return true;
        }
        decoded_.Release();
        if (!decodeBackground(*data, decoded_)) {
            decoded_.Release();
            return false;
        }
        bytes_ = std::move(*data);
        page = decoded_;
        return true;
    }

  private:
    std::string bytes_;
    img::Image decoded_;
};

// The items of the pages to be drawn, in page order.
std::vector<int> itemsToDraw(int pages) {
    const auto& items = indexItems();
    std::vector<int> drawn;
    for (int k = 1; k <= pages; ++k) {
        const auto slot = static_cast<size_t>(k);
        if (slot < items.tablePages.size() && !items.tablePages[slot].empty()) continue;
        for (int i = (k - 1) * kCellsPerPage; i < std::min<int>(k * kCellsPerPage, items.count);
             ++i)
            drawn.push_back(i);
    }
    return drawn;
}

enum class Cell { Drawn, Skipped, Cancelled };

// Draws item i's thumbnail, loaded by `load`, into cell `cell` of page; asks
// on a read error.
template <class Load>
Cell drawCell(img::Image& page, int itemIndex, int cell, Load&& load) {
    const auto& path = indexItems().destinations[static_cast<size_t>(itemIndex)];
    img::Image thumbnail;
    if (load(thumbnail) != img::kOk) {
        const std::string question =
            "#" + std::to_string(itemIndex + 1) + " " + path + GetText(msg::kReadErrorContinue);
        return IndexMessage(question, ui::Icon::Exclamation, ui::Buttons::OkCancel) == ui::IdOk
                   ? Cell::Skipped
                   : Cell::Cancelled;
    }
    const auto at = ThumbnailPosition(cell, {thumbnail.Width(), thumbnail.Height()});
    page.Paint(thumbnail, at.x, at.y);
    thumbnail.Release();
    return Cell::Drawn;
}

// Saves a page, never over a read-only file.
bool savePage(const img::Image& page, const std::string& path, CardChanges& changes) {
    if (IsReadOnly(path)) return false;
    std::string bytes;
    if (page.SaveMemory(bytes, kPageFormat, kPageBits, kPageQuality) != img::kOk) return false;
    changes.before(Lower(path));
    return fsys::fileSystem().writeFile(Lower(path), bytes);
}

// Creates a folder of the index (one level), recorded as the run's.
bool makeFolder(const std::string& folder, CardChanges& changes) {
    if (!fsys::fileSystem().createFolder(Lower(folder))) return false;
    changes.madeFolder(Lower(folder));
    return true;
}

}  // namespace

int LoadThumbnail(std::string_view path, int displayWidth, int displayHeight,
                  img::Image& thumbnail) {
    return FinishThumbnail(
        ReduceThumbnail(fsys::fileSystem().readFile(path), {displayWidth, displayHeight}),
        thumbnail);
}

bool TransferImages(std::string_view indexPath, CardChanges& changes) {
    bool ok;
    {
        WaitCursor wait;
        ok = transferSteps(indexPath, changes);
    }
    if (!ok) IndexMessage(GetText(msg::kTransferFailed), ui::Icon::Stop);
    return ok;
}

bool RegisterInFolderIndex(std::string_view indexPath, CardChanges& changes) {
    WaitCursor wait;
    progressWindow().ShowProgress(GetText(msg::kUpdatingFolderIndex),
                                  GetText(msg::kRegistrationChange), Lower(FileNameOf(indexPath)),
                                  100);
    const std::string root = DriveRoot(indexPath);
    // Another converter may be registering an index on the same card: the
    // folder index is read, changed and written by one at a time.
    const fsys::FolderLock turn(std::string_view{root});
    changes.before(FolderIndexPath(indexPath));
    changes.before(root + std::string(kViewerStateName));
    const bool ok = UpdateFolderIndex(indexPath, false);
    DeleteTemporaryFiles(".tmp");
    return ok;
}

bool MakeTablePages(std::string_view indexPath, CardChanges& changes) {
    if (!tableMultiOn()) return true;
    WaitCursor wait;
    auto& fs = fsys::fileSystem();
    auto& items = indexItems();
    auto& bar = progressWindow();
    const std::string table = IndexFolderPath(indexPath, true) + "\\TABLE";

    bar.ShowProgress(GetText(msg::kUpdatingTableFile), GetText(msg::kPreparingFolder), table, 0);
    if (!FolderExists(table) && !makeFolder(table, changes))
        return fail(msg::kTableFolderNotCreated, ui::Icon::Stop);
    for (const auto& entry : fs.list(table + "\\table*.jpg")) {
        if (entry.attributes & (fsys::kDirectory | fsys::kReadOnly)) continue;
        const std::string path = Upper(table + "\\" + entry.name);
        bool listed = false;
        for (const auto& page : items.tablePages) listed = listed || page == path;
        if (listed) continue;
        changes.before(path);
        if (!fs.deleteFile(path)) return fail(msg::kTablePageNotDeleted, ui::Icon::Stop);
    }

    const int n = items.count;
    const int pages = items.tablePageCount;
    PageBackground background;
    ThumbnailStream thumbnails(itemsToDraw(pages), displaySize());
    const auto next = [&](img::Image& thumbnail) { return thumbnails.next(thumbnail); };
    for (int k = 1; k <= pages; ++k) {
        const auto slot = static_cast<size_t>(k);
        if (slot < items.tablePages.size() && !items.tablePages[slot].empty()) continue;
        const std::string path = TablePagePath(indexPath, k, true);
        const std::string creating = GetText(msg::kCreatingTableFile) + " " + std::to_string(k) +
                                     " / " + std::to_string(pages);
        bar.ShowProgress(GetText(msg::kUpdatingTableFile), creating, path, percentOf(k - 1, pages));

        img::Image page;
        if (!background.load(page)) return fail(msg::kTablePageNotSaved);
        for (int cell = 0; cell < kCellsPerPage; ++cell) {
            const int i = (k - 1) * kCellsPerPage + cell;
            if (i >= n) break;
            bar.ShowProgress(GetText(msg::kUpdatingTableFile),
                             GetText(msg::kObjectFile) + std::to_string(cell + 1) + "/" + "16",
                             items.destinations[static_cast<size_t>(i)], 100);
            if (drawCell(page, i, cell, next) == Cell::Cancelled) return false;
        }
        bar.ShowProgress(GetText(msg::kUpdatingTableFile), GetText(msg::kSavingTableFile), path,
                         100);
        const bool saved = savePage(page, path, changes);
        page.Release();
        if (!saved) return fail(msg::kTablePageNotSaved);
    }
    return true;
}

bool MakeMultiFile(std::string_view indexPath, CardChanges& changes) {
    if (!tableMultiOn()) return true;
    WaitCursor wait;
    const std::string path = MultiFilePath(indexPath, true);
    progressWindow().ShowProgress(GetText(msg::kUpdatingMultiFile), GetText(msg::kMultiFileName),
                                  path, 100);
    const std::string folder = ParentFolderOf(path);
    if (!FolderExists(folder) && !makeFolder(folder, changes))
        return fail(msg::kMultiFolderNotCreated);

    img::Image page;
    if (!loadBackground("pvmulti.jpv", page)) return fail(msg::kMultiFileNotCreated);
    const auto load = [&](img::Image& thumbnail) {
        const auto display = displaySize();
        return LoadThumbnail(indexItems().destinations[0], display.width, display.height,
                             thumbnail);
    };
    if (indexItems().count > 0 && drawCell(page, 0, 0, load) == Cell::Cancelled)
        return fail(msg::kMultiFileNotCreated);
    const bool saved = savePage(page, path, changes);
    page.Release();
    if (!saved) return fail(msg::kMultiFileNotSaved);
    return true;
}

bool CreateIndex(std::string_view indexPath) {
    return CreateIndex(indexPath, OverwriteState{});
}

bool CreateIndex(std::string_view indexPath, const OverwriteState& initial) {
    std::vector<NotRestored> notRestored;
    return CreateIndex(indexPath, initial, notRestored);
}

std::string NotRestoredText(const std::vector<NotRestored>& notRestored) {
    std::string text = "The card could not be put back as it was. Left changed:";
    for (const auto& file : notRestored) text += "\n" + file.path + ": " + file.reason;
    return text;
}

bool CreateIndex(std::string_view indexPath, const OverwriteState& initial,
                 std::vector<NotRestored>& notRestored) {
    notRestored.clear();
    auto& items = indexItems();
    items.resize(items.count);
    std::fill(items.flags.begin(), items.flags.end(), int16_t{0});
    overwriteState() = initial;
    items.imagePrefix = ImagePrefix(indexPath);

    bool created = false;
    if (CheckIndex(indexPath)) {
        // A run that fails takes back what it did to the card: no empty or
        // half index, no images it moved there, the lists as they were.
        CardChanges changes;
        changes.begin();
        {
            // The run syncs the card once before it says it is done.
            const DeferredSyncs deferred;
            created = TransferImages(indexPath, changes) &&
                      RegisterInFolderIndex(indexPath, changes) &&
                      MakeTablePages(indexPath, changes) && MakeMultiFile(indexPath, changes);
        }
        // The user may pull the card once the run says it is done: everything
        // is on it by then, in one sync of the card's file system.
        if (created && !fsys::fileSystem().syncDrive(DriveRoot(indexPath))) {
            IndexMessage(GetText(msg::kTransferFailed), ui::Icon::Stop);
            created = false;
        }
        if (created) {
            changes.commit();
        } else {
            notRestored = changes.rollBack();
            fsys::fileSystem().syncDrive(DriveRoot(indexPath));
            // Never as if the card were as before: the user learns what to check.
            if (!notRestored.empty()) IndexMessage(NotRestoredText(notRestored), ui::Icon::Stop);
        }
        if (created) {
            progressWindow().Reset();
            progressWindow().Hide();
            IndexMessage(Lower(indexPath) + " : " + GetText(msg::kIndexCreated),
                         ui::Icon::Information);
        }
    }
    DeleteTemporaryFiles(".tmp");
    items.tablePageCount = 0;
    progressWindow().Unload();
    return created;
}

}  // namespace lanterra::pictavo
