// The viewer index on the target drive: the item list of one creation run, the
// names and paths of everything the index puts on the drive, the text of the
// index file and the geometry of the thumbnail pages.
//
// Paths are composed in upper case; files and folders are created under the
// lower-case form of their path, and every path written into the index file
// and the folder index file is lower case. Every routine assumes an index file
// path of the form "X:\name.idx".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

class CardChanges;

// Item flags set by the checks. kMoveBit is added to every item to be moved.
enum ItemFlag : int16_t {
    kItemInPlace = 0,  // the source already is the destination
    kMoveBit = 1,
    kItemNumbered = 16,  // moved under the numbered image name
    kItemConv = 32,      // moved under a CONV name; the numbered file is kept
    kItemSkipped = 64,   // the existing numbered file stays and is referred to
};

// The index item list of one creation run.
struct IndexItems {
    int16_t count = 0;
    std::vector<std::string> destinations;
    std::vector<std::string> sources;
    std::vector<int16_t> flags;
    std::vector<std::string> tablePages;
    int16_t tablePageCount = 0;
    std::string imagePrefix;

    // count = n, the three per-item arrays sized to n (sources kept).
    void resize(int n);
};

IndexItems& indexItems();
// Empties the list: the image count becomes zero.
void ResetIndexItems();

inline constexpr std::string_view kIndexHeader = "#RODUDIREZIZA_VOZIVA 2.0J INDEX FILE";
inline constexpr std::string_view kIndexMagic = "#RODUDIREZIZA_VOZIVA";  // what readers check
inline constexpr std::string_view kFolderIndexName = "_master";
inline constexpr std::string_view kPointerFileName = "frame";
inline constexpr std::string_view kViewerStateName = "_VISIBLE";

constexpr int kCellsPerPage = 16;
constexpr int kThumbBoxWidth = 128;
constexpr int kThumbBoxHeight = 96;

// A message box of the index routines: the program's window title as caption.
int IndexMessage(const std::string& text, lanterra::ui::Icon icon,
                 lanterra::ui::Buttons buttons = lanterra::ui::Buttons::Ok);

std::string Upper(std::string_view text);
std::string Lower(std::string_view text);

// "X:\name.idx" -> "NAME": the characters from position 4 up to the last four.
std::string IndexName(std::string_view indexPath);
// "X:\NAME" (withDrive) or "\NAME".
std::string IndexFolderPath(std::string_view indexPath, bool withDrive = true);
// First four characters of the index name, upper case.
std::string ImagePrefix(std::string_view indexPath);
// "X:\" of the index path.
std::string DriveRoot(std::string_view indexPath);

// ".BMP" for 6, 14, 74; ".PNG" for 75; ".GIF" for 2; ".JPG" otherwise.
std::string ImageExtension(int formatCode);
// "0001".."9999", "10000" on: the number of image and CONV names.
std::string ImageNumber(int number);

// folder + "\" + prefix + number (item index + 1) + extension, upper case; an
// empty extension takes the one of the save format.
std::string NumberedImageName(std::string_view folder, std::string_view prefix, int itemIndex,
                              std::string_view extension = {});
// folder + "\CONV" + lowest number from 1 that no file of that base name (any
// extension) holds + extension, upper case. Empty when every number is taken.
std::string ConvImageName(std::string_view folder, std::string_view extension = {});

std::string ChangeExtension(std::string_view path, std::string_view extension);
std::string FileNameOf(std::string_view path);
// Part before the last "\"; a root keeps its "\".
std::string ParentFolderOf(std::string_view path);
bool SamePath(std::string_view a, std::string_view b);

bool FileExists(std::string_view path);
bool FolderExists(std::string_view path);
bool IsReadOnly(std::string_view path);
// Deletes the file when its read-only attribute is clear. True when it was
// deleted or did not exist; false when it is read-only or the deletion failed.
bool DeleteUnlessReadOnly(std::string_view path);
// Creates every missing folder level of the parent folder of filePath, in lower
// case, each recorded in changes. False when a level could not be created.
bool MakeFolderPath(std::string_view filePath, CardChanges& changes);

// This process's folder in the work folder (RunFolder.h) + "~PVT" + lowest
// free number + extension; the file name part upper case.
std::string FreeTemporaryName(std::string_view extension);
// Deletes the "~PVT*" + extension files of this process's folder.
void DeleteTemporaryFiles(std::string_view extension);

// Below 4097 gives 4096, anything else the next multiple of 4096.
int64_t RoundUp4K(int64_t bytes);
// ceiling(n / 16); 0 for 0.
int PageCount(int items);

// One index line (lower case, 10 commas, no line end) for item i whose image
// lies at destination.
std::string IndexLine(std::string_view indexPath, int itemIndex, std::string_view destination,
                      bool tableMulti, int autoTimer);
// The whole index file: header, "#@" line when tableMulti, one line per item,
// each ended by CR LF.
std::string IndexFileText(std::string_view indexPath, const std::vector<std::string>& destinations,
                          bool tableMulti, int autoTimer);
// Path of the multi file without drive, "\NAME\MULTI\MULTI.JPG".
std::string MultiFilePath(std::string_view indexPath, bool withDrive);
// Table page k (from 1), "X:\NAME\TABLE\TABLEk.JPG" or without drive.
std::string TablePagePath(std::string_view indexPath, int page, bool withDrive);

struct Size {
    int width;
    int height;
    friend bool operator==(const Size&, const Size&) = default;
};
// Thumbnail of a w × h image for a W × H display.
Size ThumbnailSize(int width, int height, int displayWidth, int displayHeight);

struct Offset {
    double x;
    double y;
};
// Top left corner of a thumbnail of the given size centred in the box of cell c.
Offset ThumbnailPosition(int cell, Size thumbnail);

// Lines of a text, ended by CR LF, CR or LF; a last line without an end counts.
std::vector<std::string> SplitLines(std::string_view text);

// "x:\_master" of the index path's drive.
std::string FolderIndexPath(std::string_view indexPath);
// The entries of the drive's folder index file, newest first; none when it is
// missing.
std::vector<std::string> ReadFolderIndex(std::string_view driveRoot);
// Puts the index file's name at the top of X:\_master (removal: takes it out),
// dropping entries whose index file is gone; deletes _master and the pointer
// file when no entry is left, then X:\_VISIBLE. Removal on a drive without
// _master succeeds at once. Shows the messages of a failure and returns false.
bool UpdateFolderIndex(std::string_view indexPath, bool removal);

}  // namespace lanterra::pictavo
