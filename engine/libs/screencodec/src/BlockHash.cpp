/*
 * Computes table-driven 32-bit CRCs of pixel blocks and compares blocks through images of such
 * hashes. A hash image is stored column after column, one column for every 16 pixels of width,
 * with either one entry per 16 rows or one per row. hash_image_entries gives the entry count,
 * hash_image_fill presets the entries, and the two compare functions look blocks up through
 * entry_index, treating a position outside the image as not equal.
 */
#include "BlockHash.h"

#include <cstring>

#include "CheckedSize.h"

namespace tovric {

namespace {

struct CrcTables {
    uint32_t t[8][256];
};

// Table 0 holds the CRC step of one byte, low bit first. Table k extends it by k zero bytes, which
// lets crc_update process eight bytes with eight lookups and no inner loop.
constexpr CrcTables make_crc_tables() {
    CrcTables c{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int k = 0; k < 8; ++k) v = (v & 1u) ? (v >> 1) ^ 0x82F63B78u : v >> 1;
        c.t[0][i] = v;
    }
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            c.t[k][i] = (c.t[k - 1][i] >> 8) ^ c.t[0][c.t[k - 1][i] & 0xFFu];
    return c;
}

constexpr CrcTables kCrc = make_crc_tables();

// Assembled bytewise, so the result depends on neither the alignment of p nor the byte order of
// the machine.
inline uint32_t load_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Index of entry y of column `column`; false outside the image.
bool entry_index(const TovricHashImage* img, int column, int y, int count, size_t* out) {
    // Comparing y with rows - count avoids overflow in y + count. With 1088 rows, column 2 and y =
    // 40 give index 2 x 1088 + 40 = 2216.
    if (!img || !img->hash || column < 0 || column >= img->columns || y < 0 || count < 0 ||
        img->rows < 0 || y > img->rows - count)
        return false;
    return size_mul_add(static_cast<size_t>(column), static_cast<size_t>(img->rows),
                        static_cast<size_t>(y), out);
}

}  // namespace

// count8 counts groups of 8 bytes, so 2 covers 16 bytes. The running state is folded into the
// first four bytes of each group; the first byte has seven after it and therefore uses table 7.
uint32_t crc_update(uint32_t h, const uint8_t* data, int count8) {
    const auto& t = kCrc.t;
    for (int i = 0; i < count8; ++i, data += 8) {
        const uint32_t lo = h ^ load_le32(data);
        const uint32_t hi = load_le32(data + 4);
        h = t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFFu] ^ t[2][(hi >> 8) & 0xFFu] ^ t[1][(hi >> 16) & 0xFFu] ^ t[0][hi >> 24];
    }
    // The complement is also what the next call receives as its start when planes are chained, so
    // a three-plane hash differs from one CRC over the joined bytes. The plane order matters too.
    return ~h;
}

uint32_t hash_3planes_16B(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2) {
    uint32_t h = crc_update(0xFFFFFFFFu, p0, 2);
    h = crc_update(h, p1, 2);
    return crc_update(h, p2, 2);
}

uint32_t hash_3planes_256B(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2) {
    uint32_t h = crc_update(0xFFFFFFFFu, p0, 32);
    h = crc_update(h, p1, 32);
    return crc_update(h, p2, 32);
}

uint32_t hash_1plane_16B(const uint8_t* p) {
    return crc_update(0xFFFFFFFFu, p, 2);
}

// Starts from a different value than the other hashes, so compare its results only with its own.
uint32_t hash_1plane_256B(const uint8_t* p) {
    return crc_update(0x0000FFFFu, p, 32);
}

// Example: 1920 x 1080 gives 120 columns, with 68 rows for one hash a block (8160 entries) or 1088
// otherwise (130560). Widening before the + 15 prevents int overflow.
bool hash_image_entries(int width, int height, bool one_hash, size_t* entries) {
    if (width <= 0 || height <= 0 || !entries) return false;
    const size_t cols = (static_cast<size_t>(width) + 15) / 16;
    const size_t rows = one_hash ? (static_cast<size_t>(height) + 15) / 16
                                 : (static_cast<size_t>(height) + 15) / 16 * 16;
    return size_mul(cols, rows, entries);
}

void hash_image_fill(TovricHashImage* img) {
    if (!img || !img->hash || img->columns <= 0 || img->rows <= 0) return;
    size_t n = 0;
    if (!size_mul(static_cast<size_t>(img->columns), static_cast<size_t>(img->rows), &n)) return;
    size_t bytes = 0;
    if (!size_mul(n, sizeof(uint32_t), &bytes)) return;
    // Every entry becomes 0xFFFFFFFF.
    std::memset(img->hash, 0xFF, bytes);
}

int hash_rows_equal_one_hash(int x1, int y1, int x2, int y2, const TovricHashImage* a,
                             const TovricHashImage* b) {
    size_t i = 0, j = 0;
    // Tested before dividing: -5 / 16 is 0 and would pass as the first block.
    if (x1 < 0 || x2 < 0 || y1 < 0 || y2 < 0) return 0;
    if (!entry_index(a, x1 / 16, y1 / 16, 1, &i) || !entry_index(b, x2 / 16, y2 / 16, 1, &j))
        return 0;
    return a->hash[i] == b->hash[j] ? 1 : 0;
}

// Here y is a pixel row and need not be a multiple of 16; the last valid start is rows - 16. Since
// a column is contiguous, 16 successive entries are 16 rows of the same block column.
int hash_rows_equal_rows(int x1, int y1, int x2, int y2, const TovricHashImage* a,
                         const TovricHashImage* b) {
    size_t i = 0, j = 0;
    if (x1 < 0 || x2 < 0) return 0;
    if (!entry_index(a, x1 / 16, y1, 16, &i) || !entry_index(b, x2 / 16, y2, 16, &j)) return 0;
    // Most candidates differ in their first row: that word decides without the full compare.
    if (a->hash[i] != b->hash[j]) return 0;
    return std::memcmp(a->hash + i, b->hash + j, 16 * sizeof(uint32_t)) == 0 ? 1 : 0;
}

}  // namespace tovric
