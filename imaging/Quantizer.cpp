/*
 * Reduces a picture to a palette. reduceColours keeps the picture's own colours when they fit, and
 * otherwise hands the whole picture to the installed reducer. The default reducer buckets pixels
 * into a 32 × 32 × 32 histogram, splits boxes of cells by median cut, averages each box into an
 * entry, and maps pixels to their nearest entry through a cache. The installed reducer is one
 * process-wide shared pointer guarded by a mutex.
 */
#include "imaging/Quantizer.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>

namespace lanterra::imaging {

namespace {

// Packs blue, green and red into the low 24 bits, so the result can never be 0xFFFFFFFF.
uint32_t packed(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

// One occupied cell of the 32 × 32 × 32 histogram.
struct Cell {
    std::array<uint8_t, 3> key;  // 5-bit b, g, r
    uint32_t count = 0;
    uint64_t sum[3] = {0, 0, 0};  // exact b, g, r sums of the pixels in the cell
};

struct Box {
    size_t begin, end;  // range of cells
    uint64_t count;
    int longestAxis;
    int range;
};

// Finds the box's pixel count and its widest axis in 5-bit units. Ties go to the earlier axis,
// blue first, and an empty cell range leaves range at -1.
Box measure(const std::vector<Cell>& cells, size_t begin, size_t end) {
    uint8_t lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    uint64_t count = 0;
    for (size_t i = begin; i < end; ++i) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], cells[i].key[a]);
            hi[a] = std::max(hi[a], cells[i].key[a]);
        }
        count += cells[i].count;
    }
    Box box{begin, end, count, 0, -1};
    for (int a = 0; a < 3; ++a) {
        if (hi[a] - lo[a] > box.range) box.range = hi[a] - lo[a], box.longestAxis = a;
    }
    return box;
}

class MedianCutQuantizer final : public Quantizer {
  public:
    int quantize(const Bitmap& image, int maxColours, std::vector<Bgr>& palette,
                 std::vector<uint8_t>& indices) override {
        if (image.empty()) return kErrNoBitmap;
        if (maxColours < 2 || maxColours > 256) return kErrBadArgument;
        // Maps each 15-bit key to its cell's position in cells, or -1. A pixel with b = 200, g =
        // 100, r = 50 gets key 25 | 12 << 5 | 6 << 10 = 6553.
        std::vector<int32_t> cellIndex(32768, -1);
        std::vector<Cell> cells;
        for (int y = 0; y < image.height; ++y) {
            const uint8_t* p = image.row(y);
            for (int x = 0; x < image.width; ++x, p += 3) {
                int key = (p[0] >> 3) | ((p[1] >> 3) << 5) | ((p[2] >> 3) << 10);
                if (cellIndex[key] < 0) {
                    cellIndex[key] = static_cast<int32_t>(cells.size());
                    Cell c;
                    c.key = {static_cast<uint8_t>(p[0] >> 3), static_cast<uint8_t>(p[1] >> 3),
                             static_cast<uint8_t>(p[2] >> 3)};
                    cells.push_back(c);
                }
                Cell& c = cells[cellIndex[key]];
                ++c.count;
                for (int a = 0; a < 3; ++a) c.sum[a] += p[a];
            }
        }

        // Boxes always cover contiguous, disjoint ranges of cells, and sorting only inside the
        // chosen box keeps that true.
        std::vector<Box> boxes{measure(cells, 0, cells.size())};
        while (static_cast<int>(boxes.size()) < maxColours) {
            // Split the box that spans the most colour weighted by its pixels.
            int best = -1;
            uint64_t bestScore = 0;
            for (size_t i = 0; i < boxes.size(); ++i) {
                // A box with one cell, or whose cells share every 5-bit value, cannot be split.
                // When no box can, the loop stops with fewer than maxColours entries.
                if (boxes[i].end - boxes[i].begin < 2 || boxes[i].range <= 0) continue;
                uint64_t score = boxes[i].count * static_cast<uint64_t>(boxes[i].range);
                if (best < 0 || score > bestScore) best = static_cast<int>(i), bestScore = score;
            }
            if (best < 0) break;
            Box box = boxes[best];
            int axis = box.longestAxis;
            std::sort(cells.begin() + box.begin, cells.begin() + box.end,
                      [axis](const Cell& a, const Cell& b) { return a.key[axis] < b.key[axis]; });
            // Walks cells in axis order until the next one would pass half the pixels; counts 5,
            // 3, 2 split after the first cell. A first cell holding over half the pixels is still
            // split off alone, and the end - 1 bound keeps the upper box non-empty.
            uint64_t half = box.count / 2, seen = 0;
            size_t split = box.begin;
            while (split < box.end - 1 && seen + cells[split].count <= half)
                seen += cells[split++].count;
            if (split == box.begin) ++split;
            boxes[best] = measure(cells, box.begin, split);
            boxes.push_back(measure(cells, split, box.end));
        }

        palette.clear();
        for (const Box& box : boxes) {
            uint64_t sum[3] = {0, 0, 0};
            for (size_t i = box.begin; i < box.end; ++i)
                for (int a = 0; a < 3; ++a) sum[a] += cells[i].sum[a];
            // Each entry is the rounded mean of the exact pixel values in the box, in blue, green,
            // red order.
            uint64_t n = std::max<uint64_t>(box.count, 1);
            palette.push_back({static_cast<uint8_t>((sum[0] + n / 2) / n),
                               static_cast<uint8_t>((sum[1] + n / 2) / n),
                               static_cast<uint8_t>((sum[2] + n / 2) / n)});
        }

        // Nearest palette colour, remembered per 18-bit colour cell.
        std::vector<int16_t> nearest(1 << 18, -1);
        indices.resize(static_cast<size_t>(image.width) * image.height);
        size_t out = 0;
        for (int y = 0; y < image.height; ++y) {
            const uint8_t* p = image.row(y);
            for (int x = 0; x < image.width; ++x, p += 3) {
                // The cache keeps 6 bits per channel and measures distance from the cell centre,
                // so b = 201 is tested as 202. Every pixel in a cell shares one index.
                int key = (p[0] >> 2) | ((p[1] >> 2) << 6) | ((p[2] >> 2) << 12);
                if (nearest[key] < 0) {
                    int b = (p[0] & ~3) | 2, g = (p[1] & ~3) | 2, r = (p[2] & ~3) | 2;
                    // 1 << 30 exceeds the largest squared distance, 3 × 255²; on equal distances
                    // the lower index wins.
                    int bestIndex = 0, bestDistance = 1 << 30;
                    for (size_t i = 0; i < palette.size(); ++i) {
                        int db = palette[i].b - b, dg = palette[i].g - g, dr = palette[i].r - r;
                        int d = db * db + dg * dg + dr * dr;
                        if (d < bestDistance) bestDistance = d, bestIndex = static_cast<int>(i);
                    }
                    nearest[key] = static_cast<int16_t>(bestIndex);
                }
                indices[out++] = static_cast<uint8_t>(nearest[key]);
            }
        }
        return kOk;
    }
};

std::mutex gQuantizerMutex;
std::shared_ptr<Quantizer>& installed() {
    static std::shared_ptr<Quantizer> q = makeMedianCutQuantizer();
    return q;
}

// Returns a copy of the pointer, so a reducer replaced by setQuantizer during a quantize call
// stays alive until that call ends.
std::shared_ptr<Quantizer> currentQuantizer() {
    std::lock_guard lock(gQuantizerMutex);
    return installed();
}

}  // namespace

std::shared_ptr<Quantizer> makeMedianCutQuantizer() {
    return std::make_shared<MedianCutQuantizer>();
}

Quantizer& quantizer() {
    std::lock_guard lock(gQuantizerMutex);
    return *installed();
}

std::shared_ptr<Quantizer> setQuantizer(std::shared_ptr<Quantizer> q) {
    std::lock_guard lock(gQuantizerMutex);
    auto previous = installed();
    installed() = q ? std::move(q) : makeMedianCutQuantizer();
    return previous;
}

int reduceColours(const Bitmap& image, int maxColours, std::vector<Bgr>& palette,
                  std::vector<uint8_t>& indices) {
    if (image.empty()) return kErrNoBitmap;
    if (maxColours < 2 || maxColours > 256) return kErrBadArgument;
    std::unordered_map<uint32_t, uint8_t> exact;
    palette.clear();
    indices.resize(static_cast<size_t>(image.width) * image.height);
    size_t out = 0;
    // Starts at a value packed() can never give, so the first pixel is always looked up; after
    // that, runs of one colour skip the hash lookup.
    uint32_t last = 0xFFFFFFFF;
    uint8_t lastIndex = 0;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* p = image.row(y);
        for (int x = 0; x < image.width; ++x, p += 3) {
            uint32_t c = packed(p);
            if (c != last) {
                auto it = exact.find(c);
                if (it == exact.end()) {
                    // A colour beyond maxColours means the exact colours cannot be kept. The whole
                    // picture then goes to the reducer, which replaces the palette and indices
                    // built so far.
                    if (static_cast<int>(palette.size()) == maxColours)
                        return currentQuantizer()->quantize(image, maxColours, palette, indices);
                    it = exact.emplace(c, static_cast<uint8_t>(palette.size())).first;
                    palette.push_back({p[0], p[1], p[2]});
                }
                last = c, lastIndex = it->second;
            }
            indices[out++] = lastIndex;
        }
    }
    return kOk;
}

}  // namespace lanterra::imaging
