// Median-cut colour reduction for the GIF writer. Colours are counted in a histogram of 5 bits
// per channel; boxes of histogram cells are split at the pixel-count median of their longest
// side until there are 256 of them, and each box becomes the mean of the colours it holds.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "BitmapFactoryInternal/BitmapFactoryInternal.h"

namespace Orvi::BitmapFactoryInternal {

namespace {

constexpr int kBits = 5;
constexpr int kCells = 1 << (3 * kBits);

inline int CellOf(const uint8_t* p) {  // p is B, G, R
    return (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | (p[0] >> 3);
}
inline int Channel(int cell, int axis) {
    return (cell >> (10 - 5 * axis)) & 31;
}  // 0 R, 1 G, 2 B

struct Cell {
    uint64_t count = 0;
    uint64_t sum[3] = {0, 0, 0};  // R, G, B at 8 bits
};

struct Box {
    size_t begin, end;  // range of `order`
    uint64_t pixels;
    int lo[3], hi[3];
};

void Measure(Box& box, const std::vector<int>& order, const std::vector<Cell>& cells) {
    box.pixels = 0;
    for (int a = 0; a < 3; ++a) {
        box.lo[a] = 31;
        box.hi[a] = 0;
    }
    for (size_t i = box.begin; i < box.end; ++i) {
        const int c = order[i];
        box.pixels += cells[size_t(c)].count;
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = std::min(box.lo[a], Channel(c, a));
            box.hi[a] = std::max(box.hi[a], Channel(c, a));
        }
    }
}

// Exact palette when the picture has at most 256 colours; false when it has more.
bool ExactPalette(const uint8_t* buffer, int width, int height, int rowBytes,
                  uint8_t palette[256 * 3], int* count, uint8_t* indices) {
    std::unordered_map<uint32_t, uint8_t> seen;
    seen.reserve(512);
    uint32_t last = 0xFFFFFFFFu;
    uint8_t lastIndex = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = buffer + size_t(y) * size_t(rowBytes);
        uint8_t* out = indices + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x, p += 4) {
            const uint32_t rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            if (rgb != last) {
                auto it = seen.find(rgb);
                if (it == seen.end()) {
                    if (seen.size() == 256) return false;
                    const auto index = uint8_t(seen.size());
                    palette[index * 3] = p[2];
                    palette[index * 3 + 1] = p[1];
                    palette[index * 3 + 2] = p[0];
                    it = seen.emplace(rgb, index).first;
                }
                last = rgb;
                lastIndex = it->second;
            }
            out[x] = lastIndex;
        }
    }
    *count = int(seen.size());
    return true;
}

}  // namespace

bool QuantizeColors(const uint8_t* buffer, int width, int height, int rowBytes,
                    uint8_t palette[256 * 3], int* count, uint8_t* indices) {
    if (!buffer || width <= 0 || height <= 0 || rowBytes < width * 4) return false;
    std::memset(palette, 0, 256 * 3);
    if (ExactPalette(buffer, width, height, rowBytes, palette, count, indices)) return true;

    std::vector<Cell> cells(kCells);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = buffer + size_t(y) * size_t(rowBytes);
        for (int x = 0; x < width; ++x, p += 4) {
            Cell& c = cells[size_t(CellOf(p))];
            c.count++;
            c.sum[0] += p[2];
            c.sum[1] += p[1];
            c.sum[2] += p[0];
        }
    }
    std::vector<int> order;
    for (int c = 0; c < kCells; ++c)
        if (cells[size_t(c)].count) order.push_back(c);

    std::vector<Box> boxes;
    boxes.push_back(Box{0, order.size(), 0, {}, {}});
    Measure(boxes[0], order, cells);
    while (boxes.size() < 256) {
        // The box with the longest side among those that still hold more than one cell.
        int best = -1, bestSide = 0, bestAxis = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].end - boxes[b].begin < 2) continue;
            for (int a = 0; a < 3; ++a) {
                const int side = boxes[b].hi[a] - boxes[b].lo[a];
                if (side > bestSide) {
                    bestSide = side;
                    best = int(b);
                    bestAxis = a;
                }
            }
        }
        if (best < 0) break;
        Box& box = boxes[size_t(best)];
        const int axis = bestAxis;
        std::sort(order.begin() + ptrdiff_t(box.begin), order.begin() + ptrdiff_t(box.end),
                  [axis](int a, int b) { return Channel(a, axis) < Channel(b, axis); });
        // Split where half the box's pixels lie on each side, keeping both halves non-empty.
        uint64_t acc = 0;
        size_t split = box.begin + 1;
        for (size_t i = box.begin; i < box.end - 1; ++i) {
            acc += cells[size_t(order[i])].count;
            split = i + 1;
            if (acc * 2 >= box.pixels) break;
        }
        Box upper{split, box.end, 0, {}, {}};
        box.end = split;
        Measure(box, order, cells);
        Measure(upper, order, cells);
        boxes.push_back(upper);
    }

    std::vector<uint8_t> cellToIndex(kCells, 0);
    for (size_t b = 0; b < boxes.size(); ++b) {
        uint64_t n = 0, sum[3] = {0, 0, 0};
        for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
            const Cell& c = cells[size_t(order[i])];
            n += c.count;
            for (int a = 0; a < 3; ++a) sum[a] += c.sum[a];
            cellToIndex[size_t(order[i])] = uint8_t(b);
        }
        for (int a = 0; a < 3; ++a)
            palette[b * 3 + size_t(a)] = n ? uint8_t((sum[a] + n / 2) / n) : 0;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = buffer + size_t(y) * size_t(rowBytes);
        uint8_t* out = indices + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x, p += 4) out[x] = cellToIndex[size_t(CellOf(p))];
    }
    *count = int(boxes.size());
    return true;
}

}  // namespace Orvi::BitmapFactoryInternal
