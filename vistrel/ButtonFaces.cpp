/*
 * Draws the add-in's toolbar pictures from text maps. LoadFace picks a map by resource id and draw
 * turns it into a FacePicture, one character per pixel. Each character is looked up in a small
 * palette and written as three bytes in blue, green, red order. Ids with no map give nullopt.
 */
#include "vistrel/ButtonFaces.h"

#include <array>
#include <string_view>

namespace lanterra::vistrel {

namespace {

using Map = std::array<std::string_view, FacePicture::kSize>;

// '.' is the transparent colour; the other letters index the palette below.
// A screen with a play mark: run the slide show on the projector.
constexpr Map kSlideExec = {
    "................", "kkkkkkkkkkkkkkk.", "kwwwwwwwwwwwwwk.", "kwwwwggwwwwwwwk.",
    "kwwwwgggwwwwwwk.", "kwwwwggggwwwwwk.", "kwwwwgggggwwwwk.", "kwwwwggggggwwwk.",
    "kwwwwgggggwwwwk.", "kwwwwggggwwwwwk.", "kwwwwgggwwwwwwk.", "kwwwwggwwwwwwwk.",
    "kkkkkkkkkkkkkkk.", "......kkk.......", "....kkkkkkk.....", "................"};
// A slider panel: settings.
constexpr Map kSetting = {
    "................", ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.", ".kwkkkkkkbbbbwk.",
    ".kwwwwwwwbbbbwk.", ".kwwwwwwwwwwwwk.", ".kwkkbbbbkkkkwk.", ".kwwwbbbbwwwwwk.",
    ".kwwwwwwwwwwwwk.", ".kwkkkkkkkkbbwk.", ".kwwwwwwwwwbbwk.", ".kwwwwwwwwwwwwk.",
    ".kwkbbbkkkkkkwk.", ".kwwbbbwwwwwwwk.", ".kkkkkkkkkkkkkk.", "................"};
// A memory card: viewer output.
constexpr Map kCardViewer = {
    "................", "...kkkkkkkkk....", "...kyykykykyk...", "...kyykykykyyk..",
    "...kyyyyyyyyyk..", "...kbbbbbbbbbk..", "...kbwwwwwwwbk..", "...kbwbbbbbwbk..",
    "...kbwbbbbbwbk..", "...kbwwwwwwwbk..", "...kbbbbbbbbbk..", "...kbbbbbbbbbk..",
    "...kbbbbbbbbbk..", "...kbbbbbbbbbk..", "...kkkkkkkkkkk..", "................"};
// A question mark: help.
constexpr Map kHelp = {
    "................", ".....bbbbbb.....", "....bbwwwwbb....", "...bbwbbbbwbb...",
    "...bbbbbbbwbb...", "........bbwbb...", ".......bbwbb....", "......bbwbb.....",
    "......bwbb......", "......bwbb......", "......bbbb......", "................",
    "......bbbb......", "......bwwb......", "......bbbb......", "................"};
// A projector sending waves: communication settings.
constexpr Map kCommSetting = {
    "................", "...........r....", "............r...", "..........r..r..",
    "...........r..r.", "..........r..r..", "............r...", "..kkkkkkk..r....",
    ".kwwwwwwwk......", ".kwkkkwwwk......", ".kwkykwwwk......", ".kwkkkwwwk......",
    ".kwwwwwwwk......", "..kkkkkkk.......", "..k.....k.......", "................"};

// One palette entry: the map character and its colour, kept in the same blue, green, red order the
// picture buffer uses.
struct Colour {
    char key;
    uint8_t b, g, r;
};
// The first entry is also the fallback for any character not listed, so an unknown letter draws as
// '.'.
constexpr Colour kPalette[] = {
    {'.', 255, 0, 255}, {'k', 0, 0, 0},     {'w', 255, 255, 255}, {'g', 0, 160, 0},
    {'b', 160, 80, 0},  {'y', 0, 200, 230}, {'r', 0, 0, 200},
};

FacePicture draw(const Map& map) {
    FacePicture face;
    for (int y = 0; y < FacePicture::kSize; ++y) {
        for (int x = 0; x < FacePicture::kSize; ++x) {
            // A row shorter than kSize is padded with '.'; characters beyond kSize in a row are
            // never read, since x stops at kSize.
            char key = map[y].size() > static_cast<size_t>(x) ? map[y][x] : '.';
            Colour c = kPalette[0];
            // A linear search over all seven entries; each key appears once, so at most one entry
            // matches.
            for (const Colour& p : kPalette)
                if (p.key == key) c = p;
            // Pixels run row by row, three bytes each: x = 2 on row y = 1 starts at byte (kSize +
            // 2) * 3.
            uint8_t* px = face.bgr.data() + (static_cast<size_t>(y) * FacePicture::kSize + x) * 3;
            px[0] = c.b, px[1] = c.g, px[2] = c.r;
        }
    }
    return face;
}

}  // namespace

// Ids are matched exactly; for nullopt, AddBarControl leaves the control without a picture.
std::optional<FacePicture> LoadFace(int32_t resourceId) {
    switch (resourceId) {
        case kFaceSlideExec:
            return draw(kSlideExec);
        case kFaceSetting:
            return draw(kSetting);
        case kFaceCardViewer:
            return draw(kCardViewer);
        case kFaceHelp:
            return draw(kHelp);
        case kFaceCommSetting:
            return draw(kCommSetting);
        default:
            return std::nullopt;
    }
}

}  // namespace lanterra::vistrel
