// Index creation: after the checks, moves the converted images into the index
// folder, writes the index file, copies the pointer file, registers the index
// in the folder index file and draws the table pages and the multi file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pictavo/CardChanges.h"
#include "pictavo/frmIndexOwrite.h"

namespace lanterra::imaging {
class Image;
}

namespace lanterra::pictavo {

// Runs one creation for X:\name.idx from the item list (count and sources
// filled). Success and failure are shown in message boxes; returns true when
// "Index has been created." was shown.
bool CreateIndex(std::string_view indexPath);
// The same, with the overwrite state the run starts from (a batch run that
// answers every same-name question in advance).
bool CreateIndex(std::string_view indexPath, const OverwriteState& initial);
// The same, telling what a failed run could not take back on the card (shown
// in a message box as well); empty when the card is as the run found it.
bool CreateIndex(std::string_view indexPath, const OverwriteState& initial,
                 std::vector<NotRestored>& notRestored);
// The text that tells the user which files a failed run left changed.
std::string NotRestoredText(const std::vector<NotRestored>& notRestored);

// The creation steps, each showing its own messages and recording what it
// changes on the card in changes; false ends the run.
bool TransferImages(std::string_view indexPath, CardChanges& changes);
bool RegisterInFolderIndex(std::string_view indexPath, CardChanges& changes);
bool MakeTablePages(std::string_view indexPath, CardChanges& changes);
bool MakeMultiFile(std::string_view indexPath, CardChanges& changes);

// Loads the image at a drive path as a thumbnail for the display resolution,
// at 24 bits. Returns an imaging result code (0 success).
int LoadThumbnail(std::string_view path, int displayWidth, int displayHeight,
                  lanterra::imaging::Image& thumbnail);

}  // namespace lanterra::pictavo
