/*
 * Works out how many bytes creating an index will take on the target drive and asks the user what
 * to do when that space is missing or an image's numbered name is already taken. RequiredSize
 * walks the shared index items and calls SameNameDecision for each one. SameNameDecision sets the
 * item's destination and flags, asking through AskOverwrite only when a writable file already
 * holds the name. RequiredSize then adds fixed estimates for the files creation writes. CheckIndex
 * compares the total with the drive's free space, using FreeSpaceText and WithThousands for the
 * message, and repeats the check on Retry.
 */
#include "pictavo/IndexCheck.h"

#include <optional>

#include "pictavo/AppState.h"
#include "pictavo/IndexBase.h"
#include "pictavo/IniFile.h"
#include "pictavo/Resource.h"
#include "pictavo/frmBar.h"
#include "pictavo/frmIndexOwrite.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;
namespace ui = lanterra::ui;

namespace {

// Fixed byte estimates that RequiredSize adds for files it cannot measure beforehand.
constexpr int64_t kPointerFileEstimate = 8192;
constexpr int64_t kIndexLineEstimate = 150;
constexpr int64_t kTablePageEstimate = 163840;
constexpr int64_t kNewFolderEstimate = 4096;
constexpr int64_t kMultiFileEstimate = 20480;
constexpr int64_t kMultiFolderAndFileEstimate = 24576;

// Rounded size of a file, nullopt when it cannot be read.
std::optional<int64_t> roundedSize(std::string_view path) {
    // A failed size read makes RequiredSize return -1, so one unreadable file stops the whole
    // check.
    auto size = fsys::fileSystem().fileSize(path);
    if (!size) return std::nullopt;
    return RoundUp4K(static_cast<int64_t>(*size));
}

// Compares the first three characters, for example "E:\" with "e:\". A string shorter than three
// characters never matches.
bool sameDrive(std::string_view a, std::string_view b) {
    return a.size() >= 3 && b.size() >= 3 && SamePath(a.substr(0, 3), b.substr(0, 3));
}

}  // namespace

// Negating through uint64_t keeps INT64_MIN representable, because its magnitude does not fit in
// int64_t.
std::string WithThousands(int64_t value) {
    const uint64_t magnitude =
        value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits to its right. For
        // "1234567", commas go before '2' (6 digits remain) and before '5' (3 digits remain),
        // giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string FreeSpaceUnits(uint64_t freeBytes) {
    constexpr int64_t kG = 1073741824, kM = 1048576, kK = 1024;
    // Counts of 4 GB and more are shown in whole gigabytes as well, where the
    // low 32 bits alone would show a fraction of the free space.
    if (freeBytes >= (uint64_t{1} << 32))
        return WithThousands(static_cast<int64_t>(freeBytes / kG + 1)) + "G";
    // Only the low 32 bits are kept, read as signed, so counts from 2 GB up to 4 GB come out
    // negative here.
    const auto f = static_cast<int32_t>(static_cast<uint32_t>(freeBytes));
    // For negative f, unsigned values up to three gigabytes satisfy f <= -kG. For example,
    // 2147483648 becomes -2147483648 and shows "3G". Larger values show "4G".
    if (f < 0) return f <= -kG ? "3G" : "4G";
    // Each unit adds one to the truncated quotient. For example, 5000 bytes gives 5000/1024 = 4,
    // which shows as "5K". Exactly 1024 is not greater than kK, so it shows as "1,024".
    if (f > kG) return WithThousands(f / kG + 1) + "G";
    if (f > kM) return WithThousands(f / kM + 1) + "M";
    if (f > kK) return WithThousands(f / kK + 1) + "K";
    return WithThousands(f);
}

std::string FreeSpaceText(std::string_view driveRoot, int64_t required) {
    // Only the drive letter and colon are kept and uppercased, and the root backslash is appended.
    // Any longer path therefore checks its drive's root.
    const std::string drive = Upper(driveRoot.substr(0, 2));
    const auto free = fsys::fileSystem().freeSpace(drive + "\\");
    if (!free) {
        IndexMessage(GetText(msg::kFreeSpaceCheckFailed), ui::Icon::Exclamation);
        return "Err";
    }
    // A negative requirement means the items free more than creation adds, so it always passes.
    // Equal free and required counts as too little.
    if (required < 0 || static_cast<uint64_t>(required) < *free) return {};
    return FreeSpaceUnits(*free);
}

int AskOverwrite(std::string_view message, std::string_view fileLine) {
    auto& state = overwriteState();
    // When asking is off, the stored answer is returned with no dialog shown.
    if (!state.ask) return state.answer;
    // The progress window is hidden first so that it does not stay up beside the modal question.
    progressWindow().Hide();
    return overwriteDialog().ShowQuestion(message, fileLine);
}

int SameNameDecision(int itemIndex, std::string_view indexFolder, std::string* replaced) {
    auto& items = indexItems();
    const auto i = static_cast<size_t>(itemIndex);
    auto& destination = items.destinations[i];
    auto& flags = items.flags[i];
    // The destination is recomputed on every call, so it always reflects the current prefix and
    // index.
    destination = NumberedImageName(indexFolder, items.imagePrefix, itemIndex);

    // The source is already under its numbered name, so nothing moves.
    if (SamePath(items.sources[i], destination)) {
        flags = kItemInPlace;
        return kSameNameNothing;
    }
    if (!FileExists(destination)) {
        flags = kItemNumbered;
        return kSameNameNew;
    }
    // A read-only file under the name is never offered for overwrite and always goes to the
    // kItemConv path.
    if (IsReadOnly(destination)) {
        flags = kItemConv;
        return kSameNameConv;
    }
    // The item number is shown one-based. Item 2 of F:\A\B.JPG shows as "#3 F:\A\B.JPG".
    const std::string line = "#" + std::to_string(itemIndex + 1) + " " + destination;
    // Answer 0 overwrites, 1 takes the conv path and 2 skips the item. Any other answer cancels
    // the whole check.
    switch (AskOverwrite(GetText(msg::kOverwriteSameName), line)) {
        case 0:
            flags = kItemNumbered;
            if (replaced) *replaced = destination;
            return kSameNameOverwrite;
        case 1:
            flags = kItemConv;
            return kSameNameConv;
        case 2:
            flags = kItemSkipped;
            return kSameNameNothing;
        default:
            return kSameNameCancel;
    }
}

int64_t RequiredSize(std::string_view indexPath) {
    auto& items = indexItems();
    auto& bar = progressWindow();
    const std::string caption = app().windowTitle;
    const std::string folder = IndexFolderPath(indexPath, true);
    const bool tableMulti = settings().tableMultiFileMake == 1;
    if (items.imagePrefix.empty()) items.imagePrefix = ImagePrefix(indexPath);
    // Count, sources, destinations and flags of the shared items are indexed in parallel for i
    // below n.
    const int n = items.count;
    int64_t required = 0;

    for (int i = 0; i < n; ++i) {
        const auto idx = static_cast<size_t>(i);
        // Percentages are computed in 64 bits so (i+1)*100 cannot overflow. With n = 3 the bar
        // shows 33, 66 and 100.
        bar.ShowProgress(caption, GetText(msg::kCheckingSameNames), items.sources[idx],
                         static_cast<int>((i + 1) * 100LL / n));
        std::string replaced;
        const int decision = SameNameDecision(i, folder, &replaced);
        if (decision == kSameNameCancel) return -1;
        if (decision == kSameNameNothing) continue;
        // Items that will move get kMoveBit added on top of the flag SameNameDecision just set.
        // The header requires the flags to be cleared before CheckIndex.
        items.flags[idx] = static_cast<int16_t>(items.flags[idx] + kMoveBit);
        const auto source = roundedSize(items.sources[idx]);
        if (!source) return -1;
        required += *source;
        // An overwrite adds the source and takes back what the replaced file occupied, unless that
        // file is read-only.
        if (decision == kSameNameOverwrite) {
            if (!IsReadOnly(replaced)) {
                const auto old = roundedSize(replaced);
                if (!old) return -1;
                required -= *old;
            }
        } else if (sameDrive(items.sources[idx], indexPath) && !IsReadOnly(items.sources[idx])) {
            required -= *source;  // moving on one drive frees what it takes
        }
    }

    if (tableMulti) {
        bar.ShowProgress(caption, GetText(msg::kCheckingSameNames), GetText(msg::kPointerFileLabel),
                         100);
        // The pointer estimate is added only while no FRAME file exists at the drive root.
        if (!FileExists(DriveRoot(indexPath) + "FRAME")) required += kPointerFileEstimate;
    }

    // The per-item index line estimate is scaled by the item count before rounding. For example,
    // 30 items give 4500 bytes before RoundUp4K.
    required += RoundUp4K(kIndexLineEstimate * n);

    if (tableMulti) {
        bar.ShowProgress(caption, GetText(msg::kCheckingSameNames), GetText(msg::kTableFileLabel),
                         100);
        const int pages = PageCount(n);
        items.tablePageCount = static_cast<int16_t>(pages);
        // The page list is refilled with pages+1 empty strings, so the comparison below matches no
        // real path and every .jpg file in TABLE is subtracted.
        items.tablePages.assign(static_cast<size_t>(pages) + 1, std::string());
        required += pages * kTablePageEstimate;
        const std::string table = folder + "\\TABLE";
        if (FolderExists(table)) {
            for (const auto& entry : fsys::fileSystem().list(table + "\\*.jpg")) {
                if (entry.attributes & fsys::kDirectory) continue;
                const std::string path = Upper(table + "\\" + entry.name);
                bool listed = false;
                for (const auto& page : items.tablePages) listed = listed || page == path;
                // Existing page images are subtracted by their rounded size, and folders are
                // skipped. A large old TABLE can push the total below zero.
                if (!listed) required -= RoundUp4K(static_cast<int64_t>(entry.size));
            }
        } else {
            // A missing TABLE folder adds the folder estimate instead.
            required += kNewFolderEstimate;
        }

        bar.ShowProgress(caption, GetText(msg::kCheckingSameNames), GetText(msg::kMultiFileLabel),
                         100);
        // An existing multi file adds nothing. A missing file adds one estimate, and a missing
        // MULTI folder adds the larger combined estimate.
        if (FileExists(MultiFilePath(indexPath, true)))
            required += 0;
        else if (FolderExists(folder + "\\MULTI"))
            required += kMultiFileEstimate;
        else
            required += kMultiFolderAndFileEstimate;
    }
    // The result can be negative when moves on one drive and old table pages outweigh the
    // additions.
    return required;
}

bool CheckIndex(std::string_view indexPath) {
    const int64_t required = RequiredSize(indexPath);
    // Exactly -1 is read as cancel or a failed size read. Any other negative value means there is
    // nothing to reserve.
    if (required == -1) return false;
    if (required < 0) return true;
    // Retry re-reads only the free space. The requirement stays as computed, since the items'
    // decisions are already set.
    for (;;) {
        const std::string free = FreeSpaceText(DriveRoot(indexPath), required);
        if (free == "Err") return false;
        if (free.empty()) return true;
        const std::string text = GetText(msg::kNotEnoughSpace) + "\r\r" +
                                 GetText(msg::kRequiredSpace) + WithThousands(required) +
                                 GetText(msg::kBytes) + "\r" + GetText(msg::kCurrentSpace) + free +
                                 GetText(msg::kBytes);
        // Ignore proceeds despite the shortfall. Abort, or any other button, stops creation.
        switch (IndexMessage(text, ui::Icon::Exclamation, ui::Buttons::AbortRetryIgnore)) {
            case ui::IdIgnore:
                return true;
            case ui::IdRetry:
                continue;
            default:
                return false;
        }
    }
}

}  // namespace lanterra::pictavo
