#include "metaplot/WmfDraw.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "platform/ui/Ui.h"

namespace lanterra::metaplot {

namespace {

constexpr std::uint16_t kLangJapanese = 0x11;

struct Text {
    const char* english;
    const char* japanese;
};
constexpr Text kMessages[] = {
    {"ReEnter this Function. Do nothing.", "この関数は実行中です。何もしません。"},
    {"WMF load fail.", "WMFの読み込みに失敗しました。"},
    {"DIB creation fail.", "DIBの作成に失敗しました。"},
    {"WMF draw fail.", "WMFの描画に失敗しました。"},
    {"WMF delete fail.", "WMFの削除に失敗しました。"},
    {"DIB copy to clipboard fail.", "DIBのクリップボードへのコピーに失敗しました。"},
};

bool japanese(std::uint16_t langId) {
    return (langId & 0x3FF) == kLangJapanese;
}

// Cleared on every way out of DrawWMFtoHDC except the refusal itself.
std::atomic<bool> busy{false};

class BusyGuard {
  public:
    ~BusyGuard() { busy = false; }
};

void showMessage(const std::string& text) {
    const std::uint16_t lang = ui::userDefaultLangId();
    ui::MessageBox box;
    box.caption = defaultCaption(lang);
    box.text = text;
    box.icon = ui::Icon::None;
    box.buttons = ui::Buttons::Ok;
    ui::ui().messageBox(box);
}

void showMessage(int id) {
    showMessage(messageText(id, ui::userDefaultLangId()));
}

std::uint16_t param(const std::vector<std::uint8_t>& record, std::size_t i) {
    return std::uint16_t(record[6 + 2 * i] | (record[7 + 2 * i] << 8));
}
void setParam(std::vector<std::uint8_t>& record, std::size_t i, std::uint16_t value) {
    record[6 + 2 * i] = value & 0xFF;
    record[7 + 2 * i] = value >> 8;
}

// The smallest extent from `extent` on at which the far corner of a pattern
// fill lands on another device column (horizontal) or row than its origin, or
// nullopt when none does before the 16-bit value would wrap. Candidates are
// converted in batches; the result is the one a step-by-step search finds.
std::optional<std::uint16_t> widenUntilApart(gdi::HDC hdc, int x, int y, std::uint16_t extent,
                                             std::uint16_t otherExtent, bool horizontal) {
    std::vector<gdi::Point> points;
    std::uint32_t next = extent;
    std::size_t batch = 8;
    while (next <= 0xFFFF) {
        const std::uint32_t count = std::min<std::uint32_t>(std::uint32_t(batch), 0x10000 - next);
        points.assign(count + 1, {});
        points[0] = {x, y};
        for (std::uint32_t i = 0; i < count; ++i) {
            const int e = int(next + i);
            points[i + 1] = horizontal ? gdi::Point{x + e, y + otherExtent}
                                       : gdi::Point{x + otherExtent, y + e};
        }
        if (!gdi::LPtoDP(hdc, points.data(), int(points.size()))) return std::nullopt;
        for (std::uint32_t i = 0; i < count; ++i) {
            const bool apart =
                horizontal ? points[i + 1].x != points[0].x : points[i + 1].y != points[0].y;
            if (apart) return std::uint16_t(next + i);
        }
        next += count;
        batch = std::min<std::size_t>(batch * 4, 4096);
    }
    return std::nullopt;
}

}  // namespace

std::string messageText(int id, std::uint16_t langId) {
    if (id < 1 || id > int(std::size(kMessages))) return {};
    const Text& t = kMessages[id - 1];
    return japanese(langId) ? t.japanese : t.english;
}

std::string defaultCaption(std::uint16_t langId) {
    return japanese(langId) ? "エラー" : "Error";
}

gdi::HMETAFILE loadPlaceableMetafile(const char* path, BoundingBox* box) {
    if (!path) return 0;
    auto& files = fs::fileSystem();
    const std::string file = fs::windowsFormOf(path);
    // The size is asked first so that nothing too large is read at all.
    const auto size = files.fileSize(file);
    if (!size || *size < kPlaceableHeaderSize + kStandardHeaderSize || *size > kMaxFileSize)
        return 0;
    const auto bytes = files.readFile(file);
    if (!bytes || bytes->size() < kPlaceableHeaderSize + kStandardHeaderSize ||
        bytes->size() > kMaxFileSize)
        return 0;
    auto byte = [&](std::size_t at) { return std::uint8_t((*bytes)[at]); };
    const std::uint32_t key =
        byte(0) | (byte(1) << 8) | (byte(2) << 16) | (std::uint32_t(byte(3)) << 24);
    if (key != kPlaceableKey) return 0;
    auto s16 = [&](std::size_t at) { return std::int16_t(byte(at) | (byte(at + 1) << 8)); };
    if (box) *box = {s16(6), s16(8), s16(10), s16(12)};
    const auto* records =
        reinterpret_cast<const std::uint8_t*>(bytes->data()) + kPlaceableHeaderSize;
    return gdi::SetMetaFileBitsEx(bytes->size() - kPlaceableHeaderSize, records);
}

bool playFilteredRecord(gdi::HDC hdc, gdi::Playback& playback, gdi::MetaRecord record) {
    const std::uint16_t function = gdi::recordFunction(record);
    if (function == gdi::META_ESCAPE) return true;
    if (function != gdi::META_PATBLT) return gdi::PlayMetaFileRecord(hdc, playback, record);

    // A pattern fill thinner than a device pixel would vanish at this scale:
    // widen it until its corners fall on different device columns and rows.
    std::vector<std::uint8_t> copy(record.begin(), record.end());
    if (copy.size() < 6 + 2 * 6) return false;  // the parameters are not all there
    const int x = param(copy, 5), y = param(copy, 4);
    const std::uint16_t w = param(copy, 3), h = param(copy, 2);
    if (auto wider = widenUntilApart(hdc, x, y, w, h, true)) setParam(copy, 3, *wider);
    const std::uint16_t newW = param(copy, 3);
    if (auto taller = widenUntilApart(hdc, x, y, h, newW, false)) setParam(copy, 2, *taller);
    return gdi::PlayMetaFileRecord(hdc, playback, copy);
}

int drawWmfToHdc(const char* path, int width, int height, gdi::HDC hdc) {
    if (busy.exchange(true)) {
        showMessage(kReEnter);
        return kDrawn;
    }
    BusyGuard guard;

    BoundingBox box;
    const gdi::HMETAFILE metafile = loadPlaceableMetafile(path, &box);
    if (!metafile) {
        showMessage(messageText(kLoadFail, ui::userDefaultLangId()) + " " + (path ? path : ""));
        return kLoadFailed;
    }

    gdi::PatBlt(hdc, 0, 0, width, height, gdi::WHITENESS);
    gdi::Point oldWindowOrg, oldViewportOrg;
    gdi::Size oldWindowExt, oldViewportExt;
    const int oldMode = gdi::SetMapMode(hdc, gdi::MM_ANISOTROPIC);
    bool drawn = oldMode != 0;
    // The window extent adds the absolute values of the edges (not right - left);
    // metafiles are written for this extent.
    drawn = drawn && gdi::SetWindowOrgEx(hdc, box.left, box.top, &oldWindowOrg);
    drawn = drawn && gdi::SetWindowExtEx(hdc, std::abs(box.left) + std::abs(box.right),
                                         std::abs(box.top) + std::abs(box.bottom), &oldWindowExt);
    drawn = drawn && gdi::SetViewportOrgEx(hdc, 0, 0, &oldViewportOrg);
    drawn = drawn && gdi::SetViewportExtEx(hdc, width, height, &oldViewportExt);
    try {
        drawn = drawn && gdi::EnumMetaFile(hdc, metafile, playFilteredRecord);
    } catch (...) {  // out of memory while playing: a failed drawing, not a crash
        drawn = false;
    }
    // The caller's mapping comes back whether or not the drawing got through.
    if (oldMode != 0) {
        gdi::SetMapMode(hdc, oldMode);
        gdi::SetWindowOrgEx(hdc, oldWindowOrg.x, oldWindowOrg.y);
        gdi::SetWindowExtEx(hdc, oldWindowExt.cx, oldWindowExt.cy);
        gdi::SetViewportOrgEx(hdc, oldViewportOrg.x, oldViewportOrg.y);
        gdi::SetViewportExtEx(hdc, oldViewportExt.cx, oldViewportExt.cy);
    }
    const bool deleted = gdi::DeleteMetaFile(metafile);
    if (!drawn) {
        showMessage(kDrawFail);
        return kDrawFailed;
    }
    if (!deleted) {
        showMessage(kDeleteFail);
        return kDeleteFailed;
    }
    return kDrawn;
}

}  // namespace lanterra::metaplot
