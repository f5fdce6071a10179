// Readers of the Tovric stream's elements: fixed-width fields, Exp-Golomb and prefix codes, the
// stream and slice headers, the code tables of the macroblock layer and the coefficient readers.
//
// Every read goes through SyntaxReader, which refuses to read past the end of its buffer: the
// first short read sets `bad` and every later read returns 0, so a caller may finish its loop and
// test the flag once. Loops driven by stream values are bounded by the block they fill.
#pragma once

#include <cstdint>

#include "BitStream.h"

namespace tovric {

struct SyntaxReader {
    BitReader* br;
    bool bad;
};

inline void syntax_init(SyntaxReader* s, BitReader* br) {
    s->br = br;
    s->bad = false;
}

// Longest zero prefix the codes of the stream use; a longer one is malformed.
constexpr int kMaxCodePrefix = 24;

// The element readers are inline: the macroblock layer calls them for every code.
// n = 0..32.
inline uint32_t read_u(SyntaxReader* s, int n) {
    if (n <= 0) return 0;
    BitReader* r = s->br;
    // Common case: the bits are cached (so they are within the buffer).
    if (!s->bad && n <= r->avail_bits) {
        const uint32_t v = r->cache >> (32 - n);
        r->cache = n == 32 ? 0 : r->cache << n;
        r->avail_bits -= n;
        return v;
    }
    if (s->bad || br_bits_left(s->br) < n) {
        s->bad = true;
        return 0;
    }
    return br_read_bits(s->br, n);
}

inline uint32_t read_bit(SyntaxReader* s) {
    return read_u(s, 1);
}

// read_zero_prefix when the prefix does not end inside the cached bits.
int read_zero_prefix_slow(SyntaxReader* s, int max);

// Number of 0 bits before the next 1 (consumed); above `max` the stream is malformed.
inline int read_zero_prefix(SyntaxReader* s, int max = kMaxCodePrefix) {
    if (s->bad) return 0;
    // Common case: the prefix ends inside the cached bits (the bits below them are zero, so a
    // cache that is not zero holds the prefix's one bit).
    if (const uint32_t cached = s->br->cache) {
        const int k = __builtin_clz(cached);
        if (k > max) {
            s->bad = true;
            return 0;
        }
        br_skip(s->br, k + 1);
        return k;
    }
    return read_zero_prefix_slow(s, max);
}

inline uint32_t read_ue(SyntaxReader* s) {
    const int k = read_zero_prefix(s);
    return ((1u << k) - 1u) + read_u(s, k);
}

int32_t read_se(SyntaxReader* s);
// Drops the bits of a partly read byte.
void read_align(SyntaxReader* s);

// ---- units ---------------------------------------------------------------------------------

// Every unit begins with a start code, its type and its size in bytes (big-endian, the unit
// header included); a slice unit's slice type byte lies 3 bytes into its slice header.
constexpr uint8_t kUnitStartCode = 0xAA;
constexpr uint8_t kUnitStreamHeader = 1;
constexpr uint8_t kUnitSlice = 2;
constexpr int kUnitHeaderBytes = 6;
constexpr int kSliceTypeOffset = kUnitHeaderBytes + 3;

struct UnitHeader {
    uint8_t start;
    uint8_t type;
    uint32_t size;
};

// Reads the unit header at `pos` of `size` bytes; false when fewer than 6 bytes are there.
bool read_unit_header(const uint8_t* data, int32_t size, int32_t pos, UnitHeader* h);

// ---- headers -------------------------------------------------------------------------------

struct StreamHeader {
    int header_byte;
    int max_width;
    int max_height;
    int width;
    int height;
    int colour_space_index;
    int slice_rows;
    int ref_count;
    int nbr_flag;
    int intra_only;
    int copy_in_picture;
    int planar;
};

struct SliceHeader {
    int slice_byte;
    int slice_index;
    int slice_type;  // 0 intra, 1 predicted
    int skip_slice;
    int level_mode;
    int slice_qp;
    int slice_byte2;
    int qp_step;
};

// Depth of the macroblock history: the most reference pictures a stream may ask for.
constexpr int kMaxRefCount = 5;

// Colour-space code of a stream's colour-space index 0..7.
int colour_space_of_index(int index);

// 0, or -202 for reserved bits set or a field outside what the decoder handles.
int parse_stream_header(SyntaxReader* s, StreamHeader* h);
int parse_slice_header(SyntaxReader* s, SliceHeader* h);

// ---- macroblock-layer codes ----------------------------------------------------------------

// mb_type: 1 -> 0, 01 -> 1, 00 u(2) -> 2..5.
int read_mb_type(SyntaxReader* s);
// Luma intra mode of a block from the modes left (l) and above (a) of it (17 counts as 2).
int read_luma_mode(SyntaxReader* s, int l, int a);
int read_chroma_mode(SyntaxReader* s);
// QP class of the pattern tables.
int cbp_class(int qp);
// Pattern of four 4x4 blocks (CBP6) when split4, else the 3-bit code; -1 when malformed.
int read_cbp_a(SyntaxReader* s, bool split4, int qp);
// Pattern of the inter code: CBP8 for 8x8 blocks, else the 3-bit code; -1 when malformed.
int read_cbp_b(SyntaxReader* s, bool split8, int qp);

// Coefficient readers. `out` is cleared by the caller; `scan` lists the positions of the block.
// Result: 1 when the block holds one coefficient at scan position 0, 7 otherwise; -1 when the
// stream is malformed (count or run past the block, level out of range, prefix too long).
int read_coeffs_4x4(SyntaxReader* s, const uint8_t* scan, int16_t* out);
int read_coeffs_pair(SyntaxReader* s, const uint16_t* scan, int n, int16_t* out);   // lossy 8, 16
int read_coeffs_sized(SyntaxReader* s, const uint16_t* scan, int n, int16_t* out);  // lossless
int read_coeffs_large(SyntaxReader* s, const uint16_t* scan, int size_class, int16_t* out);

// ---- tables --------------------------------------------------------------------------------

// Scans: 4x4 and 8x8 of kinds 0 (zig-zag), 1 (in order), 2 (column by column); 16x16 zig-zag.
const uint8_t* scan_4x4(int kind);
const uint16_t* scan_4x4_wide(int kind);  // the same lists as 16-bit indices
const uint16_t* scan_8x8(int kind);
const uint16_t* scan_16x16();
// Scan kind of a lossless 4x4 / 8x8 block of intra mode 0..17. These three are inline: the
// intra blocks ask them for every block.
inline int lossless_scan_kind(int mode) {
    static constexpr uint8_t kKind[17] = {1, 2, 0, 0, 1, 1, 0, 2, 2, 0, 0, 1, 1, 0, 0, 2, 2};
    return (mode >= 0 && mode < 17) ? kKind[mode] : 0;
}

// Predictor kernel mode of a coded intra mode 0..16.
inline int intra_kernel_mode(int mode) {
    static constexpr uint8_t kMap[17] = {5, 13, 0, 1, 3, 7, 9, 11, 15, 17, 2, 4, 6, 8, 10, 12, 14};
    return (mode >= 0 && mode < 17) ? kMap[mode] : 0;
}

// Whether a block of size n predicted with intra mode `mode` uses smoothed edges.
inline bool intra_smooth_edges(int n, int mode) {
    if (n == 4) return mode == 3 || mode == 6 || mode == 9;
    if (n == 8) return mode >= 3 && mode <= 9;
    return mode >= 3 && mode <= 16;
}

}  // namespace tovric
