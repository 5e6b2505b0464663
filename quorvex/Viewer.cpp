/*
 * Sends an image file to a projector's viewer as numbered fixed-size blocks, optionally through
 * the converter and with a progress indicator, and exports the indicator's controls.
 * setPcViewerFile and setImageFile check their arguments and make the path absolute. run then
 * checks viewer support and either resumes the transfer held in library().viewer or starts a new
 * one. A new transfer passes through start (indicator, screen size, file facts, start header),
 * sendBlocks (the blocks) and finish (end header and final state). The transfer record, the
 * indicator flag, the per-number support cache and the kept network connection all live in
 * library() and persist between calls, so a transfer stopped with blocks left can be resumed by a
 * later call that names the same number, path and rotation.
 */
#include "quorvex/Viewer.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "linqwire/include/linqwire.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathMap.h"
#include "platform/registry/Registry.h"
#include "quorvex/CommandTable.h"
#include "quorvex/ConverterLibrary.h"
#include "quorvex/Devices.h"
#include "quorvex/DialogLibrary.h"
#include "quorvex/Exchange.h"
#include "quorvex/Waits.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl::viewer {

namespace {

constexpr uint16_t kAbortBlock = 0xFFFF;
constexpr int kIndicatorPercent = 100;
// Zero, so openDevice does not wait itself; setImageFile instead polls checkOpenStatus every
// kOpenPollMs until the connection settles.
constexpr int kNetworkSettingWaitMs = 0;
constexpr int kOpenPollMs = 10;
constexpr char kLanSettingsKey[] = "Software\\Orvane Lanterra\\LANSettings";
// Registry texts are cut to this many characters before they are used as host or port.
constexpr size_t kMaxSettingText = 259;

// Indicator display states.
constexpr int kShowConverting = 1;
constexpr int kShowSending = 2;
constexpr int kShowComplete = 3;

ViewerTransfer& transfer() {
    return library().viewer;
}

bool indicatorOpen() {
    return library().indicatorOpen;
}

// Closes the indicator when open; true when it reports that it had been cancelled.
bool closeIndicator() {
    if (!indicatorOpen()) return false;
    // The flag is cleared before the dialog is asked, so a repeated call finds the indicator
    // already closed and returns false.
    library().indicatorOpen = false;
    return dialogs::closeIndic() == 1;
}

// The converter's temporary file lives only as long as its transfer can go
// on: a process that ends without unloading must not leave it behind.
void endConversion() {
    ViewerTransfer& t = transfer();
    if (!t.conversionOpen) return;
    t.conversionOpen = false;
    converter::closeFile();
}

// A transfer that cannot be resumed any more.
void settle(int state) {
    transfer().state = state;
    endConversion();
}

void sendAbort(int number) {
    // Goes out on the block command, where a data block would. It is used wherever a transfer
    // whose start header the projector accepted is given up.
    const uint8_t abort[4] = {0xFF, 0xFF, 0x00, 0x00};
    exchangeCommand(number, kViewerBlock, abort, 4);
}

// Writes the low 16 bits low byte first and drops any higher bits; 0x1234 stores 0x34 at at and
// 0x12 at at + 1.
void put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    d[at] = uint8_t(v);
    d[at + 1] = uint8_t(v >> 8);
}

// The file's own facts, for a transfer without the converter.
int plainInformation(const std::string& path, ViewerFileInformation& info) {
    fs::FileSystem& files = fs::fileSystem();
    info = ViewerFileInformation{};
    auto size = files.fileSize(path);
    // A file whose size cannot be read fails here, before any time is looked up.
    if (!size) return PJ_ERR_FILE_OPEN;
    info.fileSize = uint32_t(*size);
    const auto entry = files.entry(path);
    // A path with no entry gets time 0, so the header then carries the epoch's local date.
    const time_t t = time_t(entry ? entry->modified : 0);
    struct tm local {};
    if (localtime_r(&t, &local)) {
        info.second = local.tm_sec;
        info.minute = local.tm_min;
        info.hour = local.tm_hour;
        info.day = local.tm_mday;
        // Values keep their struct tm form: the month counts from 0, which header() raises by 1,
        // and the year counts from 1900 and is sent that way.
        info.month = local.tm_mon;
        info.year = local.tm_year;
    }
    return 0;
}

int sendHeader(int number, bool end) {
    const ViewerTransfer& t = transfer();
    // The end header carries block size 0; the start header carries the size in force now, which
    // setPcViewerBlockSize can change.
    const auto data = header(end, t.file, t.path, t.rotation, end ? 0 : library().viewerBlockSize);
    return exchangeCommand(number, kViewerHeader, data.data(), int(data.size()));
}

// The end header: the projector shows the file.
int sendEndHeader(int number) {
    int r = sendHeader(number, true);
    if (r != 0) return r;
    // A transport error passes through unchanged; only a delivered reply whose first data byte is
    // zero becomes PJ_ERR_END_HEADER_NOT_ACCEPTED.
    return lastReply().data(0) == 0 ? PJ_ERR_END_HEADER_NOT_ACCEPTED : 0;
}

int supportCheck(int number) {
    // Only a positive answer is cached, and only for a valid number, so a projector found without
    // a viewer is asked again on every call.
    if (validNumber(number) && library().viewerSupported[size_t(number)]) return 0;
    int r = exchangeCommand(number, kViewerControl, {0x00});
    // A projector that rejects the control command outright counts as having no viewer, as does
    // one whose reply starts with a zero byte.
    if (r == PJ_ERR_PROJECTOR_NOT_SUPPORTED) return PJ_ERR_NO_VIEWER;
    if (r != 0) return r;
    if (lastReply().data(0) == 0) return PJ_ERR_NO_VIEWER;
    if (validNumber(number)) library().viewerSupported[size_t(number)] = true;
    return 0;
}

// Returns 0 when blocks are to be sent, 1 when the projector already holds the file, and a
// negative code otherwise. It fills t.file, the screen size and t.total, which sendBlocks and
// header() read.
int start(int number, int mode, int show, int images, bool convert) {
    ViewerTransfer& t = transfer();
    // 1. The indicator.
    if (images == kNoIndicator) {
        // With no indicator wanted, an open one is closed; if it reports that it was cancelled,
        // the transfer stops before any command is sent.
        if (closeIndicator()) return PJ_CANCELLED;
    } else {
        int answer = 0;
        if (indicatorOpen()) {
            answer = dialogs::updateStatusIndic(kShowConverting, 0, 0);
        } else {
            answer = dialogs::openIndic(t.path, kIndicatorPercent, 0);
            // openIndic gives -2 when the dialog cannot be shown and 1 when the user cancelled;
            // the open flag is set only after the -2 check.
            if (answer == -2) return PJ_ERR_DIALOG;
            library().indicatorOpen = true;
        }
        if (answer == 1) return PJ_CANCELLED;
    }
    // 2. The screen the picture is meant for.
    if (int r = exchangeCommand(number, kViewerInformation, nullptr, 0); r != 0) return r;
    // The screen size sits at offsets 4 and 6 of the viewer information reply;
    // getPcViewerInformation reports the same two fields as out3 and out4.
    t.projectorWidth = int(lastReply().le16(4));
    t.projectorHeight = int(lastReply().le16(6));
    // 3. The file to send.
    if (convert) {
        int r = converter::openFile(t.path, t.rotation, t.projectorWidth, t.projectorHeight);
        // Set from openFile alone, so a later getInformation failure still leaves the converter
        // file marked open, and settle closes it through endConversion.
        t.conversionOpen = r == 0;
        if (r == 0) {
            r = converter::getInformation(&t.file);
        }
        if (r != 0) return r;
    } else if (int r = plainInformation(t.path, t.file); r != 0) {
        return r;
    }
    // 4. The start header; a picture larger than the screen is fitted and
    // announced again.
    int r = sendHeader(number, false);
    // Only a converted picture is refitted and announced again; a plain file keeps
    // PJ_ERR_TOO_LARGE_FOR_SCREEN and returns it below.
    if (r == PJ_ERR_TOO_LARGE_FOR_SCREEN) {
        if (indicatorOpen()) {
            int answer = dialogs::updateStatusIndic(kShowConverting, 0, 0);
            if (answer == -1 || answer == 1) return PJ_CANCELLED;
        }
        if (convert) {
            int w = 0, h = 0;
            r = fitImage(t.file.width, t.file.height, t.projectorWidth, t.projectorHeight, w, h);
            if (r == 0) r = converter::setImageSize(w, h);
            if (r == 0) {
                r = converter::getInformation(&t.file);
            }
            if (r == 0) r = sendHeader(number, false);
        }
    }
    if (r != 0) return r;
    // 5. The projector's answer.
    const ReplyView reply = lastReply();
    // Only the cached modes (kAllBlocks, kOneBlock) trust the already-held answer. run turns the
    // resulting 1 into a finished transfer that returns 0.
    if (reply.data(0) == 1 && (mode == kAllBlocks || mode == kOneBlock)) {
        // It already holds this file: nothing to send.
        if (show != 0) {
            if (int e = sendEndHeader(number); e != 0) return e;
        }
        if (images != kIndicatorKeep) closeIndicator();
        return 1;
    }
    const int cacheError = reply.data(1);
    if (cacheError != 0 && (mode == kAllBlocks || mode == kOneBlock)) {
        // Cache errors also matter only in the cached modes: code 2 means no room, and any other
        // nonzero value means no cache.
        return cacheError == 2 ? PJ_ERR_NO_CACHE_ROOM : PJ_ERR_NO_CACHE;
    }
    t.total = uint16_t(reply.le16(14));
    // Kept in the record so that an indicator reopened on resume shows the original start, not the
    // time of the resume.
    t.startTick = tickCount();
    if (indicatorOpen()) {
        int answer = dialogs::updateStatusIndic(kShowSending, t.total, t.startTick);
        if (answer == -1 || answer == 1) {
            // The header was accepted at this point, so the projector is told to drop the transfer
            // before the cancel is reported.
            sendAbort(number);
            closeIndicator();
            return PJ_CANCELLED;
        }
    }
    return 0;
}

// Returns the blocks still left (total minus sent), 0 when all were sent, or a negative code. In
// the one-block modes it sends a single block per call and leaves the rest for a resuming call.
int sendBlocks(int number, int mode) {
    ViewerTransfer& t = transfer();
    if (t.total < t.sent) return 0;
    const uint16_t blockSize = library().viewerBlockSize;
    // A converted transfer sends the converter's output file, not the user's file.
    const std::string source = t.file.converted ? t.file.convertedPath : t.path;
    const auto in = fs::fileSystem().openRead(source);
    if (!in) return PJ_ERR_FILE_OPEN;
    // Resumes at the first unsent block: with 3 blocks sent and a block size of 4096, reading
    // starts at byte 12288.
    if (!in->seek(uint64_t(t.sent) * blockSize)) {
        LqFlush(number);
        return PJ_ERR_FILE_READ;
    }
    // Each block goes out in full, its tail past the file's end zero. A read
    // that fails counts as nothing read: the loop stops before sending it.
    auto readBlock = [&](std::vector<uint8_t>& into) {
        std::fill(into.begin() + 4, into.end(), 0);
        const auto count = in->read(reinterpret_cast<char*>(into.data() + 4), blockSize);
        return uint16_t(count.value_or(0));
    };
    // Each buffer is a 4-byte prefix (block index, then byte count, both little-endian) followed
    // by blockSize data bytes. Two buffers let the next block be filled while the current one is
    // in flight.
    std::vector<uint8_t> block(size_t(blockSize) + 4, 0), next(block.size(), 0);
    const bool oneBlock = mode == kOneBlock || mode == kOneBlockNoCache;
    uint16_t count = readBlock(block);
    // The next block is read from the file while the projector answers this
    // one, not after: stop-and-wait feels every step between a reply and the
    // next send.
    uint16_t nextCount = 0;
    bool nextRead = false;
    const std::function<void()> readNext = [&] {
        nextCount = readBlock(next);
        nextRead = true;
    };
    while (t.sent < t.total) {
        // A count of 0 means the read failed or the file ended before the projector's block total
        // did.
        if (count == 0) {
            LqFlush(number);
            return PJ_ERR_FILE_READ;
        }
        put16(block, 0, t.sent);
        put16(block, 2, count);
        nextRead = false;
        ExchangeOptions options;
        // Prefetching happens only when another block follows in this same call; the hook runs
        // inside exchangeCommand while it waits for the reply.
        if (!oneBlock && t.sent + 1 < t.total) options.whileWaiting = &readNext;
        int r = exchangeCommand(number, kViewerBlock, block.data(), int(block.size()), options);
        // kInputRefused is not fatal here: it skips the echo check and counts the block as sent.
        if (r != 0 && r != kInputRefused) return r;
        // An answer to an earlier block (a resend crossed its reply) is
        // passed over until the answer to this one comes.
        while (r == 0 && std::memcmp(replyBytes() + 5, block.data(), 4) != 0) {
            if (lastReply().dataLength() < 4) break;
            r = awaitFurtherReply(number, kViewerBlock);
            if (r != 0 && r != kInputRefused) return PJ_ERR_NO_REPLY;
        }
        // If the reply came before the hook ran, the next block is read now so that count never
        // goes stale.
        if (options.whileWaiting != nullptr && !nextRead) readNext();
        // After the swap, block holds the prefetched data; its prefix is written at the top of the
        // next pass.
        std::swap(block, next);
        count = nextCount;
        t.sent = uint16_t(t.sent + 1);
        if (indicatorOpen()) {
            int answer = dialogs::updateBlockIndic(t.sent);
            if (answer == -1 || answer == 1) {
                // The projector drops the part it holds, as at a cancel
                // before the first block.
                sendAbort(number);
                closeIndicator();
                return PJ_CANCELLED;
            }
        }
        if (oneBlock) break;
    }
    if (t.sent == t.total && indicatorOpen()) dialogs::updateStatusIndic(kShowComplete, 0, 0);
    // For example, with total 10 after a one-block call that sent block 0, the result is 9, which
    // finish stores as kViewerBlocksRemain.
    return int(t.total) - int(t.sent);
}

// After the block loop (or a resumed one): the state and the result.
int finish(int number, int remaining, int show, int images) {
    ViewerTransfer& t = transfer();
    if (remaining > 0) {
        t.state = kViewerBlocksRemain;
        return remaining;
    }
    if (remaining == 0) {
        int result = 0;
        if (show != 0) {
            int r = sendEndHeader(number);
            // Only PJ_ERR_END_HEADER_REFUSED reaches the caller; a not-accepted or transport error
            // on the end header still finishes the transfer with result 0.
            if (r == PJ_ERR_END_HEADER_REFUSED) result = r;
        }
        if (images != kIndicatorKeep) closeIndicator();
        settle(kViewerFinished);
        return result;
    }
    settle(remaining == PJ_CANCELLED ? kViewerCancelled : kViewerFailed);
    closeIndicator();
    return remaining;
}

// The steps of a transfer from the support check on; path is absolute.
int run(int number, const std::string& path, int mode, int show, int rotation, int images,
        bool convert) {
    // These checks come before any state changes, so a missing library leaves an earlier transfer
    // untouched and resumable.
    if (images != kNoIndicator && !dialogs::indicatorAvailable()) return kDialogLibraryMissing;
    if (convert && !converter::fileEntriesAvailable()) return kConverterMissing;

    ViewerTransfer& t = transfer();
    if (int r = supportCheck(number); r != 0) {
        // A projector without the viewer also ends any earlier transfer, which closes its
        // converter file.
        settle(kViewerFailed);
        return r;
    }

    // A resume needs an unfinished transfer with blocks left and the same number, path and
    // rotation. A new path, or a different rotation for the same path, starts over from block 0.
    const bool resuming = t.state != kViewerIdle && t.state != kViewerFinished &&
                          t.sent < t.total && t.rotation == rotation && path == t.path &&
                          t.number == number;
    if (resuming) {
        if (mode == kClose) {
            settle(kViewerFinished);
            // kClose on a resumable transfer makes the projector drop the part it already holds.
            sendAbort(number);
            closeIndicator();
            return 0;
        }
        if (images != kNoIndicator) {
            if (!indicatorOpen()) {
                // A reopened indicator gets the original block total and start tick, so its
                // progress continues rather than restarting.
                if (dialogs::openIndic(t.path, t.total, t.startTick) == -2) {
                    settle(kViewerFailed);
                    sendAbort(number);
                    return PJ_ERR_DIALOG;
                }
                library().indicatorOpen = true;
            }
        } else if (closeIndicator()) {
            settle(kViewerCancelled);
            return PJ_CANCELLED;
        }
        return finish(number, sendBlocks(number, mode), show, images);
    }

    // A fresh transfer first closes any converter file left from the previous one, then zeroes the
    // whole record.
    endConversion();
    t = ViewerTransfer{};
    t.number = number;
    std::memcpy(t.path, path.data(), path.size());
    t.rotation = rotation;
    // kClose with nothing to resume only closes the indicator and marks the record finished.
    if (mode == kClose) {
        closeIndicator();
        t.state = kViewerFinished;
        return 0;
    }
    int r = start(number, mode, show, images, convert);
    if (r == 1) {
        settle(kViewerFinished);
        return 0;
    }
    if (r < 0) {
        settle(r == PJ_CANCELLED ? kViewerCancelled : kViewerFailed);
        // A start that failed after opening the indicator does not leave it behind.
        closeIndicator();
        return r;
    }
    return finish(number, sendBlocks(number, mode), show, images);
}

// Expects a drive prefix followed by a separator. For example, "d:/x/./y/../z/" splits into x, y
// and z, drops "." and pops y at "..", and becomes the folded drive followed by "\x\z\"; the
// trailing separator is kept.
std::string normalised(std::string_view drivePath) {
    // "C:" + the components, "." dropped and ".." taking one back.
    std::vector<std::string> parts;
    size_t at = 2;
    // The loop runs up to size itself so the last component is taken even without a trailing
    // separator. An empty part from doubled separators is skipped.
    while (at <= drivePath.size()) {
        size_t next = drivePath.find_first_of("\\/", at);
        if (next == std::string_view::npos) next = drivePath.size();
        std::string part(drivePath.substr(at, next - at));
        if (part == "..") {
            // ".." at the root is ignored, so "d:\.." yields the drive followed by "\".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = next + 1;
    }
    std::string out(drivePath.substr(0, 2));
    out[0] = fs::foldCase(out[0]);
    if (parts.empty()) return out + "\\";
    for (const auto& p : parts) out += "\\" + p;
    if (drivePath.back() == '\\' || drivePath.back() == '/') out += "\\";
    return out;
}

}  // namespace

std::optional<std::string> absolutePath(const char* path) {
    // Returns nullopt for a null or empty path, a drive path with no separator after the colon, an
    // error reading the current directory, or a host path the file-system port cannot map to a
    // drive.
    if (path == nullptr || *path == '\0') return std::nullopt;
    const std::string_view p(path);
    if (fs::driveLetterOf(p)) {
        if (p.size() >= 3 && (p[2] == '\\' || p[2] == '/')) return normalised(p);
        return std::nullopt;  // "C:name": relative to a drive's own folder
    }
    std::error_code ec;
    std::filesystem::path host(p);
    // A relative host path is joined to the current directory and lexically normalised before
    // toWindows maps it to a drive path.
    if (!host.is_absolute()) host = std::filesystem::current_path(ec) / host;
    if (ec) return std::nullopt;
    std::string drive = fs::fileSystem().toWindows(host.lexically_normal());
    if (drive.empty()) return std::nullopt;
    return normalised(drive);
}

std::vector<uint8_t> header(bool end, const ViewerFileInformation& file, const char* path,
                            int rotation, uint16_t blockSize) {
    // The name is read up to kMaxViewerPath characters, so a path with no terminator within that
    // length is cut there.
    std::string name(path, strnlen(path, kMaxViewerPath));
    if (rotation != 0) {
        // Rotations 1 to 3 append the digit '1' to '3'. A name already at the maximum length has
        // its last character replaced instead, so the name never grows past kMaxViewerPath.
        const char digit = char('0' + rotation);
        if (name.size() == size_t(kMaxViewerPath)) {
            name.back() = digit;
        } else {
            name += digit;
        }
    }
    // The layout is: byte 0 end flag, 1-4 size, 5-6 year, 7 month, 8-11 day and time, 13-16 width
    // and height, 17-18 block size, 32 name length, 33 on the name. A 10-character name gives 44
    // bytes, the last one zero.
    std::vector<uint8_t> d(34 + name.size(), 0);
    d[0] = end ? 1 : 0;
    const uint32_t size = file.converted ? file.convertedSize : file.fileSize;
    // The size goes low half first: 0x00012345 gives bytes 0x45 0x23 0x01 0x00.
    put16(d, 1, size & 0xFFFF);
    put16(d, 3, size >> 16);
    put16(d, 5, uint32_t(file.year));
    d[7] = uint8_t(file.month + 1);
    d[8] = uint8_t(file.day);
    d[9] = uint8_t(file.hour);
    d[10] = uint8_t(file.minute);
    d[11] = uint8_t(file.second);
    put16(d, 13, file.width);
    put16(d, 15, file.height);
    put16(d, 17, end ? 0 : blockSize);
    d[32] = uint8_t(name.size());
    std::memcpy(d.data() + 33, name.data(), name.size());
    return d;
}

// The outputs start as the input size and are left unchanged on every error. The result keeps the
// aspect ratio and scales by whichever side exceeds the screen by the larger share.
int fitImage(int w, int h, int screenWidth, int screenHeight, int& outWidth, int& outHeight) {
    outWidth = w, outHeight = h;
    if (screenWidth <= 0 || screenHeight <= 0 || w <= 0 || h <= 0) return PJ_ERR_CONVERSION;
    // A ratio is counted in thousandths only for a side that exceeds the screen; 1 marks a side
    // that fits.
    const int64_t rx = screenWidth < w ? int64_t(w) * 1000 / screenWidth : 1;
    const int64_t ry = screenHeight < h ? int64_t(h) * 1000 / screenHeight : 1;
    if (rx == 1 && ry == 1) return 0;
    if (ry < rx) {
        if (rx < 1000) return PJ_ERR_CONVERSION;
        outWidth = screenWidth;
        outHeight = int(int64_t(screenWidth) * h / w);
    } else {
        if (ry < 1000) return PJ_ERR_CONVERSION;
        // For example, 4000x3000 on 1920x1080 gives rx 2083 and ry 2777, so height wins: width is
        // 4000*1080/3000 = 1440 and height is 1080.
        outWidth = int(int64_t(w) * screenHeight / h);
        outHeight = screenHeight;
    }
    // An extreme aspect ratio can round a side down to 0; that case is reported as a conversion
    // error.
    return outWidth > 0 && outHeight > 0 ? 0 : PJ_ERR_CONVERSION;
}

bool flushesAfter(int code) {
    switch (code) {
        case -22:
        case -21:
        case -17:
        case -16:
        case -15:
        case -11:
            return true;
        default:
            return false;
    }
}

int setPcViewerFile(int number, const char* path, int mode, int show, int rotation, int images) {
    // A number of -1 also sets the status of every connection to PJ_ERR_NO_CONNECTION before
    // returning.
    if (number == -1) {
        setEveryStatus(PJ_ERR_NO_CONNECTION);
        return PJ_ERR_NO_CONNECTION;
    }
    if (kindOf(number) == kOtherKind) return PJ_ERR_NOT_ON_KIND_3;
    // Rotation must be 0-3 and mode 0-4. These are checked before the path, so a bad mode with no
    // file reports PJ_ERR_ARGUMENT.
    if (rotation < 0 || rotation > 3 || mode < 0 || mode > 4) return PJ_ERR_ARGUMENT;
    if (path == nullptr || *path == '\0') return PJ_ERR_NO_FILE;
    const auto absolute = absolutePath(path);
    if (!absolute || absolute->empty()) return PJ_ERR_ARGUMENT;
    if (absolute->size() > size_t(kMaxViewerPath)) return PJ_ERR_PATH_TOO_LONG;
    // This entry always converts, and show and images pass through to the transfer unchanged.
    return run(number, *absolute, mode, show, rotation, images, true);
}

int getPcViewerInformation(int number, int* out1, int* out2, int* out3, int* out4) {
    int support = supportCheck(number);
    // A projector without the viewer still has its information read. PJ_ERR_NO_VIEWER is returned
    // only after the outputs are filled, and a null output is skipped.
    if (support != 0 && support != PJ_ERR_NO_VIEWER) return support;
    if (int r = exchangeCommand(number, kViewerInformation, nullptr, 0); r != 0) return r;
    const ReplyView reply = lastReply();
    if (out1) *out1 = int(reply.le16(0));
    if (out2) *out2 = int(reply.le16(2));
    if (out3) *out3 = int(reply.le16(4));
    if (out4) *out4 = int(reply.le16(6));
    return support;
}

int clearPcViewerCacheFile(int number) {
    if (int r = supportCheck(number); r != 0) return r;
    return exchangeCommand(number, kViewerControl, {0x02});
}

int setPcViewerBlockSize(int size) {
    // Only the low 16 bits count: 0x10010 is taken as 16. The new size applies to headers and
    // reads from the next call on.
    const int low = size & 0xFFFF;
    if (low < 1 || low > kDefaultViewerBlockSize) return PJ_ERR_BAD_VALUE;
    library().viewerBlockSize = uint16_t(low);
    return 0;
}

int setImageFile(int setting, const char* path, int mode) {
    // The setting number must be 1 or more and the mode 0-2; these are checked before the path.
    if (setting < 1 || mode < 0 || mode > 2) return PJ_ERR_ARGUMENT;
    if (path == nullptr || *path == '\0') return PJ_ERR_NO_FILE;
    const auto absolute = absolutePath(path);
    if (!absolute) return PJ_ERR_ARGUMENT;
    if (absolute->size() > size_t(kMaxViewerPath)) return PJ_ERR_PATH_TOO_LONG;

    ImageFileConnection& kept = library().imageFileConnection;
    const ViewerTransfer& t = transfer();
    // The kept connection is reused only while its own transfer can resume: same setting, same
    // path, rotation 0 and the same device number.
    const bool reuse = kept.number >= 0 && t.state != kViewerIdle && t.state != kViewerFinished &&
                       t.sent < t.total && t.rotation == 0 && *absolute == t.path &&
                       setting == kept.setting && t.number == kept.number;
    if (!reuse) {
        // Any other call closes the old connection first and forgets it, so a failure below leaves
        // no connection kept.
        if (kept.number >= 0) closeDevice(kept.number);
        kept.number = -1;
        kept.setting = setting;
        // Decimal without std::to_string: its digit table is a unique symbol,
        // which would keep this library from ever being unloaded.
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%d", setting);
        // Address and port from one reading of the hive: a pair another
        // process changes meanwhile is never mixed.
        reg::Hive hive;
        const reg::Key* settings = nullptr;
        if (reg::Registry::forRoot(reg::Root::CurrentUser).read(hive) == reg::Status::Ok)
            settings = hive.root.find(kLanSettingsKey);
        const reg::Value* address =
            settings ? settings->value(std::string("LanName") + suffix) : nullptr;
        const reg::Value* port =
            settings ? settings->value(std::string("LanPort") + suffix) : nullptr;
        // Both LanName<n> and LanPort<n> must exist under the current user's key; otherwise
        // nothing is opened.
        if (address == nullptr || port == nullptr) return PJ_ERR_ARGUMENT;
        std::string host = address->asString().substr(0, kMaxSettingText);
        char dword[16];
        std::snprintf(dword, sizeof dword, "%u", port->asDword());
        // A DWORD port is written out in decimal, and any other value type is read as text.
        std::string portText = port->type == reg::ValueType::Dword
                                   ? std::string(dword)
                                   : port->asString().substr(0, kMaxSettingText);
        int number =
            openDevice(kNetworkKind, host.c_str(), portText.c_str(), kNetworkSettingWaitMs);
        if (number < 0) return number;
        kept.number = number;
        int status = checkOpenStatus(number);
        // Blocks until the connection either succeeds or fails, sleeping kOpenPollMs between
        // checks.
        while (status == PJ_STILL_CONNECTING) {
            pauseWhileConnecting(number, kOpenPollMs);
            status = checkOpenStatus(number);
        }
        if (status != 0) {
            closeDevice(number);
            kept.number = -1;
            return status;
        }
    }
    const int number = kept.number;
    // Runs without the converter, with show on, rotation 0 and no indicator.
    int result = run(number, *absolute, mode, 1, 0, kNoIndicator, false);
    // A positive result means blocks remain, so the connection is kept for the resuming call; a
    // finished or failed transfer closes it.
    if (result <= 0) {
        closeDevice(number);
        kept.number = -1;
    }
    return result;
}

// ---- The indicator exports ----

namespace {

// A text made absolute for the indicator: PJ_ERR_ARGUMENT when it cannot be,
// PJ_ERR_PATH_TOO_LONG when it is 256 characters or more.
int absoluteText(const char* text, std::string& out) {
    const auto absolute = absolutePath(text);
    if (!absolute) return PJ_ERR_ARGUMENT;
    if (absolute->size() >= 256) return PJ_ERR_PATH_TOO_LONG;
    out = *absolute;
    return 0;
}

}  // namespace

int openPcViewerDialog(const char* path) {
    if (!dialogs::indicatorAvailable()) return kDialogLibraryMissing;
    std::string absolute;
    const bool named = path != nullptr && *path != '\0';
    if (named) {
        if (int r = absoluteText(path, absolute); r != 0) return r;
    }
    // Resets the one-time cancel report, so isDialogCancel can report a cancel once for this
    // dialog.
    library().cancelReports = 0;
    // openIndic's answer is not checked here, and the flag is set whatever the dialog did; a
    // missing path opens it with no name.
    dialogs::openIndic(named ? absolute.c_str() : nullptr, kIndicatorPercent, 0);
    library().indicatorOpen = true;
    return 0;
}

int closePcViewerDialog() {
    if (!dialogs::indicatorAvailable()) return kDialogLibraryMissing;
    if (!indicatorOpen()) return 0;
    library().indicatorOpen = false;
    // Unlike closeIndicator, the dialog's cancelled answer is dropped here.
    dialogs::closeIndic();
    return 0;
}

int setPcViewerDialogProcessMessage(int type) {
    if (!dialogs::indicatorAvailable()) return kDialogLibraryMissing;
    if (type < 0 || type > 3) return PJ_ERR_ARGUMENT;
    if (!indicatorOpen()) return -1;
    if (type == 3) {
        dialogs::updateBlockIndic(0xFFFF);
        return 0;
    }
    // Types 0-2 become states 4-6, after the three states this file uses while sending. An answer
    // of 1 becomes PJ_CANCELLED, and -1 is passed on.
    const int answer = dialogs::updateStatusIndic(4 + type, 0, 0);
    return answer == -1 ? -1 : answer == 1 ? PJ_CANCELLED : 0;
}

int checkPcViewerDialog(int* out) {
    if (!dialogs::indicatorAvailable()) return kDialogLibraryMissing;
    // A null output returns 0 without asking the dialog.
    if (out == nullptr) return 0;
    dialogs::checkIndic(out);
    return 0;
}

int setPcViewerDialogMessage(const char* text, int mode) {
    if (!dialogs::indicatorAvailable()) return kDialogLibraryMissing;
    std::string absolute;
    // Only a nonzero mode with a text makes the text absolute; mode 0 passes it on as given,
    // including null.
    if (mode != 0 && text != nullptr && *text != '\0') {
        if (int r = absoluteText(text, absolute); r != 0) return r;
        text = absolute.c_str();
    }
    return dialogs::updatePathMsgIndic(text, mode);
}

int isDialogCancel() {
    if (!dialogs::indicatorAvailable()) return kDialogLibraryMissing;
    int state = 0;
    dialogs::checkIndic(&state);
    // A cancelled dialog (-2) is reported as -1 only once per openPcViewerDialog; later calls
    // return 0 until it is opened again.
    if (state == -2 && library().cancelReports == 0) {
        library().cancelReports = 1;
        return -1;
    }
    return 0;
}

}  // namespace lanterra::pjctl::viewer
