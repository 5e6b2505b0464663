/*
 * Uploads a start-up logo in two calls that share the LogoUpload record in the Library. initLogo
 * checks the file and the projector's capability bytes, announces size, block count and format,
 * and marks the upload prepared. setLogo sends 1024-byte blocks from where the record left off and
 * polls after each until the projector has stored it. After the last block it compares the
 * projector's 16-bit sum with its own. An error inside setLogo leaves the state sending, so the
 * next call resumes at the block that was not counted.
 */
#include "quorvex/Logo.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "quorvex/CommandTable.h"
#include "quorvex/Exchange.h"
#include "quorvex/Library.h"
#include "quorvex/Waits.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl::logo {

namespace {

// A block is written to the projector's memory before it answers.
// Error replies to a logo block: the projector asks to continue later, and an
// error reply without its two error bytes.
constexpr int kContinueLater = -151;
constexpr int kBadLogoReply = -159;
constexpr int kBlockWaitMs = 20000;
constexpr int kStepPolls = 30;
constexpr int kBusyPauseMs = 1000;
constexpr uint8_t kCoolingBit = 0x20;
// The lowest capability that takes GIF and PNG logos.
constexpr int kGifPngCapability = 5;
// The largest count the 16-bit block fields hold; with 1024-byte blocks the file may be at most
// 67,107,840 bytes.
constexpr uint32_t kMaxBlocks = 0xFFFF;

LogoUpload& upload() {
    return library().logo;
}

void put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    d[at] = uint8_t(v);
    d[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    put16(d, at, v & 0xFFFF);
    put16(d, at + 2, v >> 16);
}

// The capability bytes: v (the JPEG switch) and w (the logo generation).
int capability(int number, int& v, int& w) {
    // Kind 3 reports the two bytes at data offsets 2 and 13 of the selector-0 status, and other
    // kinds at 0 and 70 of the basic status. A reply too short for an offset reads 0 through
    // ReplyView.
    if (kindOf(number) == kOtherKind) {
        if (int r = exchangeCommand(number, kStatusSelector, {0x00}); r != 0) return r;
        v = lastReply().data(2);
        w = lastReply().data(13);
    } else {
        if (int r = exchangeCommand(number, kBasicStatus, nullptr, 0); r != 0) return r;
        v = lastReply().data(0);
        w = lastReply().data(70);
    }
    return 0;
}

// Step polls after a block: the projector answers 1 while it still stores it.
int awaitStored(bool lastBlock) {
    const int number = upload().number;
    int failure = 0;
    for (int poll = 0; poll < kStepPolls; ++poll) {
        // A failed poll is remembered but not paused after, and a later good poll clears it, so
        // only a failure on the final poll is reported.
        if (int r = exchangeCommand(number, kLogoPoll, nullptr, 0); r != 0) {
            failure = r;
            continue;
        }
        failure = 0;
        const uint8_t step = lastReply().data(0);
        if (step == 0) return 0;
        // A step above 1 is accepted only after the final block.
        if (step > 1) return lastBlock ? 0 : PJ_ERR_LOGO_REFUSED;
        pauseWithMessages(kBusyPauseMs);
    }
    // Still busy after every poll: the block was not taken.
    return failure != 0 ? failure : PJ_ERR_LOGO_REFUSED;
}

int sendBlock(std::vector<uint8_t>& block, int count) {
    LogoUpload& u = upload();
    // Block layout: bytes 0-1 are the zero-based block index and 2-3 the count of file bytes,
    // followed by the 1024 data bytes, zero-padded past count.
    put16(block, 0, u.sent);
    put16(block, 2, uint32_t(count));
    int r = exchangeCommand(u.number, kLogoBlock, block.data(), int(block.size()),
                            ExchangeOptions{kBlockWaitMs, true});
    // A malformed error reply keeps its code only when two data bytes came back; otherwise it
    // becomes -159.
    if (r == PJ_ERR_MALFORMED_ERROR_REPLY)
        return lastReply().dataLength() == 2 ? PJ_ERR_MALFORMED_ERROR_REPLY : kBadLogoReply;
    if (r != 0) return r;
    if (lastReply().data(4) > 1) return PJ_ERR_LOGO_REFUSED;
    return 0;
}

}  // namespace

int formatOf(std::string_view path) {
    // Only the text after the last dot counts, case-insensitively: "Logo.JPG" gives kJpeg, while a
    // name with no dot or "a.tar" gives -1.
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return -1;
    std::string ext(path.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "bmp") return kBitmap;
    if (ext == "jpeg" || ext == "jpg") return kJpeg;
    if (ext == "gif") return kGif;
    if (ext == "png") return kPng;
    return -1;
}

int initLogo(int number, const char* path) {
    LogoUpload& u = upload();
    // Clearing the record first means a failed call leaves no upload prepared, so setLogo refuses
    // until a later call succeeds.
    u = LogoUpload{};
    if (number == -1) return PJ_ERR_NO_CONNECTION;
    if (path == nullptr || *path == '\0') return PJ_ERR_NO_FILE;
    const size_t length = std::strlen(path);
    if (length > size_t(kMaxLogoPath)) return PJ_ERR_PATH_TOO_LONG;
    std::memcpy(u.path, path, length + 1);
    u.number = number;

    // A host path is taken as well as a drive path.
    const std::string file = fs::windowsFormOf(path);
    fs::FileSystem& files = fs::fileSystem();
    if (!files.fileExists(file)) return PJ_ERR_NO_FILE;
    if (!files.openRead(file)) return PJ_ERR_FILE_OPEN;
    const int format = formatOf(path);
    if (format < 0) return PJ_ERR_FILE_FORMAT;

    int v = 0, w = 0;
    if (int r = capability(number, v, w); r != 0) return r;
    if (w == 1 && v == 0 && format == kJpeg) return PJ_ERR_NO_JPEG;
    if (format == kGif && w < kGifPngCapability) return PJ_ERR_NO_GIF;
    if (format == kPng && w < kGifPngCapability) return PJ_ERR_NO_PNG;

    const auto fileSize = files.fileSize(file);
    if (!fileSize) return PJ_ERR_FILE_OPEN;
    const uint64_t size = *fileSize;
    // Rounds up: a 2500-byte file takes 3 blocks, the last carrying 452 bytes.
    const uint64_t blocks = (size + kBlockBytes - 1) / kBlockBytes;
    // The block numbers are 16-bit: a larger file would wrap them.
    if (blocks > kMaxBlocks) return PJ_ERR_FILE_TOO_LARGE;
    std::vector<uint8_t> start(6, 0);
    // Start data, little-endian: the 32-bit file size, then the 16-bit block count.
    put32(start, 0, uint32_t(size));
    put16(start, 4, uint32_t(blocks));
    if (int r = exchangeCommand(number, kLogoStart, start.data(), int(start.size())); r != 0)
        return r;
    // The projector accepts with 1 in its first data byte; anything else is reported as a file too
    // large.
    if (lastReply().data(0) != 1) return PJ_ERR_FILE_TOO_LARGE;
    std::vector<uint8_t> header(5, 0);
    header[0] = uint8_t(format);
    put32(header, 1, uint32_t(size));
    if (int r = exchangeCommand(number, kLogoHeader, header.data(), int(header.size())); r != 0)
        return r;
    u.total = uint16_t(blocks);
    u.sent = 0;
    u.sum = 0;
    u.state = kLogoPrepared;
    return int(blocks);
}

int setLogo(int oneBlock) {
    LogoUpload& u = upload();
    if (u.state != kLogoPrepared && u.state != kLogoSending) return PJ_ERR_LOGO_NOT_PREPARED;
    if (kindOf(u.number) == kOtherKind) return PJ_ERR_NOT_ON_KIND_3;
    u.state = kLogoSending;
    if (u.sent >= u.total) {
        u.state = kLogoNone;
        return 0;
    }
    // The file is reopened on each call and positioned at the first unsent block, so one-block
    // calls and resumed uploads read on from there.
    const auto in = fs::fileSystem().openRead(fs::windowsFormOf(u.path));
    if (!in) return PJ_ERR_FILE_OPEN;
    if (!in->seek(uint64_t(u.sent) * kBlockBytes)) return PJ_ERR_FILE_READ;

    std::vector<uint8_t> block(4 + kBlockBytes, 0);
    while (u.sent < u.total) {
        if (int r = exchangeCommand(u.number, kRunningStatus, nullptr, 0); r != 0) return r;
        if (lastReply().data(0) & kCoolingBit) return PJ_ERR_LAMP_COOLING;
        // Zeroing the data area pads a short final block and keeps bytes of the previous block out
        // of it.
        std::fill(block.begin() + 4, block.end(), 0);
        const int count =
            int(in->read(reinterpret_cast<char*>(block.data() + 4), kBlockBytes).value_or(0));
        if (count == 0) return PJ_ERR_FILE_READ;
        if (int r = sendBlock(block, count); r != 0) {
            // The projector asks to continue later: what is left is the answer.
            return r == kContinueLater ? int(u.total) - int(u.sent) : r;
        }
        if (int r = awaitStored(u.sent + 1 == u.total); r != 0) return r;
        // A block enters the sum and the count only once stored; the 16-bit sum wraps at 65536.
        for (int i = 0; i < count; ++i) u.sum = uint16_t(u.sum + block[size_t(4 + i)]);
        u.sent = uint16_t(u.sent + 1);
        // With oneBlock set, a three-block upload returns 2, then 1, then 0 over three calls.
        if (oneBlock != 0) break;
    }
    if (u.sent == u.total) {
        if (int r = exchangeCommand(u.number, kLogoSum, nullptr, 0); r != 0) return r;
        if (lastReply().le16(0) != u.sum) return PJ_ERR_LOGO_REFUSED;
        if (int r = exchangeCommand(u.number, kLogoFinish, nullptr, 0); r != 0) return r;
        u.state = kLogoNone;
    }
    return int(u.total) - int(u.sent);
}

}  // namespace lanterra::pjctl::logo
