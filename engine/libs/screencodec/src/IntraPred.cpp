/*
 * Builds the neighbour samples that intra prediction reads, predicts blocks from them, and
 * predicts copy vectors from neighbouring macroblocks. For a macroblock, the raw edges are
 * gathered first, then a prepare step replaces unusable samples and stores a four-flag edge code;
 * only after that are the edges complete enough to derive sub-block edges or run a predictor.
 * Sub-block edges also read the area reconstructed so far, so blocks must be rebuilt in decoding
 * order. The same kind of edge code steers the vector prediction, where its flags act the opposite
 * way. The 8-bit and 16-bit entry points share templates and differ mainly in which modes and
 * sizes they accept.
 */
#include "IntraPred.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace tovric {

namespace {

// Index 0 of an edge array is the corner, 1..16 run along the macroblock and 17..32 continue past
// its end, so the code needs at least 33 entries.
constexpr int L = TOVRIC_EDGE_LEN;

// Both ends are inclusive, hence the + 1: fill(a, 17, 32, v) sets 16 bytes.
inline void fill(uint8_t* a, int from, int to, uint8_t v) {
    std::memset(a + from, v, static_cast<size_t>(to - from + 1));
}

// Halves round up: 10 and 13 give 12.
inline uint8_t avg2(int a, int b) {
    return static_cast<uint8_t>((a + b + 1) >> 1);
}

int log2_size(int n) {
    return n == 4 ? 2 : n == 8 ? 3 : 4;
}

bool is_block_size(int n) {
    return n == 4 || n == 8 || n == 16;
}

}  // namespace

// Reads one column left of the macroblock and, unless first_row is set, one row above it from x0 -
// 1 to x0 + 31. No picture bounds are checked, so these positions must be readable even at mb_x 0
// and in the last column. left[17..32] is not written here; every case of the later substitution
// fills it.
void intra_edges_gather(int mb_x, int mb_y, const uint8_t* plane, int row_bytes, int first_row,
                        uint8_t top[L], uint8_t left[L]) {
    const ptrdiff_t x0 = static_cast<ptrdiff_t>(mb_x) * 16;
    const ptrdiff_t y0 = static_cast<ptrdiff_t>(mb_y) * 16;
    if (first_row) {
        fill(top, 0, 32, 128);
    } else {
        const uint8_t* above = plane + (y0 - 1) * row_bytes + x0 - 1;
        std::memcpy(top, above, 32);
        // The copy covers indices 0..31; this is the 33rd sample, the last one above-right.
        top[32] = above[32];
    }
    // Both arrays carry the corner, because horizontal modes take it from left and vertical modes
    // from top.
    left[0] = top[0];
    const uint8_t* col = plane + y0 * row_bytes + x0 - 1;
    for (int i = 0; i < 16; ++i) left[1 + i] = col[static_cast<ptrdiff_t>(i) * row_bytes];
}

// Sets one flag for each neighbour whose map entry is nonzero. The maps are read at mb_x - 1 and
// mb_x + 1 without a bounds check, so each row needs a readable entry before its first macroblock,
// and the row above also one after its last.
uint16_t intra_edge_code(const uint8_t* map_above, const uint8_t* map_current, int mb_x) {
    uint16_t code = 0;
    if (map_above[mb_x - 1]) code |= TOVRIC_EDGE_ABOVE_LEFT;
    if (map_above[mb_x + 1]) code |= TOVRIC_EDGE_ABOVE_RIGHT;
    if (map_above[mb_x]) code |= TOVRIC_EDGE_ABOVE;
    if (map_current[mb_x - 1]) code |= TOVRIC_EDGE_LEFT;
    return code;
}

// A set flag means that neighbour's samples are kept, a clear one that they are overwritten from
// the nearest kept ones. As the cases show, 0x0001 stands for left, 0x0010 for above, 0x0100 for
// above-right and 0x1000 for the corner. The below-left part, left[17..32], has no flag and is
// filled in every case, usually by repeating left[16] when the left column is kept.
void intra_edges_substitute(uint8_t top[L], uint8_t left[L], uint16_t code) {
    switch (code) {
        // With no neighbour to copy from, mid-grey 128 stands in for everything.
        case 0x0000:
            fill(top, 0, 32, 128);
            fill(left, 0, 32, 128);
            break;
        case 0x0001:
            fill(top, 0, 32, left[1]);
            fill(left, 17, 32, left[16]);
            break;
        case 0x0010:
            fill(left, 0, 32, top[1]);
            fill(top, 17, 32, top[16]);
            break;
        case 0x0011:
            // A missing corner between two kept edges becomes the rounded mean of the samples on
            // either side of it, and both arrays must receive the same value.
            top[0] = left[0] = avg2(left[1], top[1]);
            fill(top, 17, 32, top[16]);
            fill(left, 17, 32, left[16]);
            break;
        // Only the above-right samples are kept, so the nearest of them, top[17], spreads back
        // over the row above and down the whole left column. top[17..32] stays as gathered.
        case 0x0100: {
            const uint8_t v = top[17];
            fill(top, 0, 16, v);
            fill(left, 0, 32, v);
            break;
        }
        case 0x0101: {
            const uint8_t v = avg2(left[1], top[17]);
            left[0] = v;
            fill(top, 0, 16, v);
            fill(left, 17, 32, left[16]);
            break;
        }
        case 0x0110:
            top[0] = top[1];
            fill(left, 0, 32, top[1]);
            break;
        case 0x0111:
            top[0] = left[0] = avg2(left[1], top[1]);
            fill(left, 17, 32, left[16]);
            break;
        case 0x1000:
            fill(top, 1, 32, top[0]);
            fill(left, 1, 32, left[0]);
            break;
        case 0x1001:
            fill(top, 1, 32, top[0]);
            fill(left, 17, 32, left[16]);
            break;
        case 0x1010:
            fill(top, 17, 32, top[16]);
            fill(left, 1, 32, left[0]);
            break;
        case 0x1011:
            fill(top, 17, 32, top[16]);
            fill(left, 17, 32, left[16]);
            break;
        case 0x1100:
            // The row above is missing between two kept pieces, so it is bridged with their mean:
            // a corner of 100 and top[17] of 103 give 102 in top[1..16].
            fill(top, 1, 16, avg2(top[0], top[17]));
            fill(left, 1, 32, left[0]);
            break;
        case 0x1101:
            fill(top, 1, 16, avg2(top[0], top[17]));
            fill(left, 17, 32, left[16]);
            break;
        case 0x1110:
            fill(left, 1, 32, left[0]);
            break;
        default:  // 0x1111
            fill(left, 17, 32, left[16]);
            break;
    }
}

namespace {

// The rule when the macroblock row above lies outside the slice; returns the code.
uint16_t substitute_first_row(uint8_t* top, uint8_t* left, const uint8_t* map_current, int mb_x,
                              int mb_y) {
    // The first test keeps map_current[-1] from being read for the very first macroblock. With a
    // marked left neighbour, its topmost sample also serves as the missing row above.
    if ((mb_x != 0 || mb_y != 0) && map_current[mb_x - 1]) {
        fill(top, 0, 32, left[1]);
        fill(left, 17, 32, left[16]);
        return 0x1111;
    }
    fill(top, 0, 32, 128);
    fill(left, 0, 32, 128);
    // The code is chosen for its effect in vector_predict: 0x1111 yields a zero vector, fitting
    // for a macroblock with nothing before it, while 0x1110 yields the left neighbour's vector.
    return (mb_x == 0 && mb_y == 0) ? 0x1111 : 0x1110;
}

}  // namespace

// Expects edges already gathered for all three planes and rewrites them in place. One edge code
// serves the three planes, since it depends on the maps and the position but not on samples; the
// loop without a row above therefore stores the same value three times.
void intra_edges_prepare(TovricMbEdges* e, const uint8_t* map_above, const uint8_t* map_current,
                         int mb_x, int mb_y, int row_above_in_slice) {
    if (row_above_in_slice) {
        e->edge_code = intra_edge_code(map_above, map_current, mb_x);
        for (int p = 0; p < 3; ++p) intra_edges_substitute(e->top[p], e->left[p], e->edge_code);
    } else {
        for (int p = 0; p < 3; ++p)
            e->edge_code = substitute_first_row(e->top[p], e->left[p], map_current, mb_x, mb_y);
    }
}

// Does the same for the alpha edges alone. It writes the same edge_code field as
// intra_edges_prepare, from the maps passed here, so the later of the two calls determines what
// the field holds.
void intra_edges_prepare_single(TovricMbEdges* e, const uint8_t* map_above,
                                const uint8_t* map_current, int mb_x, int mb_y,
                                int row_above_in_slice) {
    if (row_above_in_slice) {
        e->edge_code = intra_edge_code(map_above, map_current, mb_x);
        intra_edges_substitute(e->alpha_top, e->alpha_left, e->edge_code);
    } else {
        e->edge_code = substitute_first_row(e->alpha_top, e->alpha_left, map_current, mb_x, mb_y);
    }
}

// ---- sub-block edges -----------------------------------------------------------------------

void intra_subblock_position(int blk, int n, int* bx, int* by) {
    // Blocks of 4 go in nested 2 x 2 groups: bits 0 and 2 of blk give the column, bits 1 and 3 the
    // row. Block 6 (binary 0110) lies at column 2, row 1. Any other n is treated as the 2 x 2 grid
    // of 8-sample blocks.
    if (n == 4) {
        *bx = ((blk >> 2) & 1) * 2 + (blk & 1);
        *by = ((blk >> 3) & 1) * 2 + ((blk >> 1) & 1);
    } else {
        *bx = blk & 1;
        *by = (blk >> 1) & 1;
    }
}

namespace {

// Decoding order of block (bx, by) in an area of `per_row` x `per_row` blocks.
constexpr int block_order(int bx, int by, int per_row) {
    // Inverse of the bit split used for positions: column 2, row 1 gives 4 + 2 = 6. The two must
    // stay in step, or the neighbour flags in the layout table become wrong.
    if (per_row == 4) return ((by >> 1) * 8) + ((bx >> 1) * 4) + ((by & 1) * 2) + (bx & 1);
    return by * per_row + bx;
}

// Where each block of an area of `per_row` x `per_row` blocks lies, by its index in decoding
// order, and whether the blocks above-right and below-left of it are decoded before it.
template <int per_row>
struct BlockLayout {
    static constexpr int kBlocks = per_row * per_row;
    uint8_t bx[kBlocks], by[kBlocks];
    bool above_right[kBlocks], below_left[kBlocks];
};

// Runs at compile time, so looking up a block costs only a table read.
template <int per_row>
constexpr BlockLayout<per_row> MakeBlockLayout() {
    BlockLayout<per_row> t{};
    for (int blk = 0; blk < per_row * per_row; ++blk) {
        const int bx = per_row == 4 ? ((blk >> 2) & 1) * 2 + (blk & 1) : blk & 1;
        const int by = per_row == 4 ? ((blk >> 3) & 1) * 2 + ((blk >> 1) & 1) : (blk >> 1) & 1;
        const int order = block_order(bx, by, per_row);
        // Positions outside the area count as not decoded. For the top row and left column this
        // does not matter, because subblock_edges takes those samples from the macroblock edges
        // without asking the table.
        const auto decoded = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < per_row && y < per_row &&
                   block_order(x, y, per_row) < order;
        };
        t.bx[blk] = static_cast<uint8_t>(bx);
        t.by[blk] = static_cast<uint8_t>(by);
        // Block 2 of the 4 x 4 grid sits at (0, 1) and its above-right block is number 1, so the
        // flag is true; block 3 at (1, 1) would need block 4, so it is false.
        t.above_right[blk] = decoded(bx + 1, by - 1);
        t.below_left[blk] = decoded(bx - 1, by + 1);
    }
    return t;
}

template <int per_row>
constexpr BlockLayout<per_row> kBlockLayout = MakeBlockLayout<per_row>();

// The block and area sizes are template arguments, and the runs of samples that lie side by side
// (the row above, the edges of the macroblock) are copied whole: each becomes a few wide moves.
template <typename T, int n, int area>
void subblock_edges(int blk, const T* mb_top, const T* mb_left, const T* recon, T* top, T* left,
                    bool keep_block3_top) {
    // recon is a tightly packed area x area buffer, with a row stride of area samples. top and
    // left each receive 2n + 1 samples, corner first.
    constexpr int per_row = area / n;
    constexpr size_t run = sizeof(T) * n;  // bytes of n samples
    constexpr const BlockLayout<per_row>& layout = kBlockLayout<per_row>;
    // The mask keeps the table index in range; it works because the block count, 4 or 16, is a
    // power of two.
    const int b = blk & (per_row * per_row - 1);
    const int bx = layout.bx[b], by = layout.by[b];
    const int x0 = n * bx, y0 = n * by;
    auto at = [&](int x, int y) { return recon[y * area + x]; };
    const T* above = recon + (y0 - 1) * area + x0;  // the row above the block (when by > 0)

    // Corner and the row above.
    if (by == 0) {
        // mb_top is offset by one for its corner, so mb_top[x0] is already the sample diagonally
        // above-left of the block. Copying n + 1 samples takes the corner and the row above
        // together.
        std::memcpy(top, mb_top + x0, run + sizeof(T));
    } else {
        // In the first column the corner comes from mb_left, where index y0 holds picture row y0 -
        // 1 because of the same offset.
        top[0] = bx == 0 ? mb_left[y0] : at(x0 - 1, y0 - 1);
        std::memcpy(top + 1, above, run);
    }
    // Above and to the right.
    if (by == 0) {
        // The last block of the row reads beyond index 16 here, into the above-right samples of
        // the macroblock, which is why substitution must have run before.
        std::memcpy(top + n + 1, mb_top + x0 + n + 1, run);
    } else if (keep_block3_top) {
        // The samples above block 3 (what an in-order gather leaves behind from block 2).
        std::memcpy(top + n + 1, top + 1, run);
    } else if (layout.above_right[b]) {
        std::memcpy(top + n + 1, above + n, run);
    } else {
        // The block above-right is still to come, so the buffer there holds no usable samples yet
        // and the last sample of the row above is repeated.
        for (int i = n + 1; i <= 2 * n; ++i) top[i] = top[n];
    }
    left[0] = top[0];
    // The column to the left and below-left.
    if (bx == 0) {
        // For the lowest block this runs past index 16 into the below-left samples that
        // substitution filled: with n = 4 and y0 = 12 it copies indices 13..20.
        std::memcpy(left + 1, mb_left + y0 + 1, 2 * run);
    } else {
        for (int i = 1; i <= n; ++i) left[i] = at(x0 - 1, y0 + i - 1);
        if (layout.below_left[b]) {
            for (int i = n + 1; i <= 2 * n; ++i) left[i] = at(x0 - 1, y0 + i - 1);
        } else {
            for (int i = n + 1; i <= 2 * n; ++i) left[i] = left[n];
        }
    }
}

}  // namespace

void intra_subblock_edges_4x4(int blk, const uint8_t* mb_top, const uint8_t* mb_left,
                              const uint8_t* recon, uint8_t* top, uint8_t* left) {
    // Only the 4 x 4 blocks of a 16 x 16 area use the special above-right rule for block 3; the
    // half-size area and the 8 x 8 blocks repeat the last sample instead.
    subblock_edges<uint8_t, 4, 16>(blk, mb_top, mb_left, recon, top, left, (blk & 15) == 3);
}

void intra_subblock_edges_8x8(int blk, const uint8_t* mb_top, const uint8_t* mb_left,
                              const uint8_t* recon, uint8_t* top, uint8_t* left) {
    subblock_edges<uint8_t, 8, 16>(blk, mb_top, mb_left, recon, top, left, false);
}

void intra_subblock_edges_4x4_half(int blk, const uint8_t* mb_top, const uint8_t* mb_left,
                                   const uint8_t* recon, uint8_t* top, uint8_t* left) {
    subblock_edges<uint8_t, 4, 8>(blk, mb_top, mb_left, recon, top, left, false);
}

void intra_subblock_edges_4x4_s16(int blk, const uint16_t* mb_top, const uint16_t* mb_left,
                                  const uint16_t* recon, uint16_t* top, uint16_t* left) {
    subblock_edges<uint16_t, 4, 16>(blk, mb_top, mb_left, recon, top, left, (blk & 15) == 3);
}

void intra_subblock_edges_8x8_s16(int blk, const uint16_t* mb_top, const uint16_t* mb_left,
                                  const uint16_t* recon, uint16_t* top, uint16_t* left) {
    subblock_edges<uint16_t, 8, 16>(blk, mb_top, mb_left, recon, top, left, false);
}

// ---- halving and smoothing -----------------------------------------------------------------

void edge_halve_121(uint8_t* d) {
    uint8_t h[16];
    // There is no sample before d[0], so d[0] takes that weight too: 10 and 14 give (30 + 14 + 2)
    // >> 2 = 11.
    h[0] = static_cast<uint8_t>((3 * d[0] + d[1] + 2) >> 2);
    for (int k = 1; k < 16; ++k)
        h[k] = static_cast<uint8_t>((d[2 * k - 1] + 2 * d[2 * k] + d[2 * k + 1] + 2) >> 2);
    std::memcpy(d, h, 16);
}

void edge_halve_avg(uint8_t* d) {
    uint8_t h[16];
    for (int k = 0; k < 16; ++k) h[k] = avg2(d[2 * k], d[2 * k + 1]);
    std::memcpy(d, h, 16);
}

namespace {

template <typename T>
void smooth_121(const T* top, int m, const T* left, T* top_out, T* left_out) {
    // m is the last index to process and is bounded by the local arrays. Outside 1..32 the outputs
    // stay untouched, so a caller that reads them anyway must have filled them first.
    if (m < 1 || m > 32) return;
    T t[L], l[L];
    // The corner is taken from top for both edges; left[0] is not read. Results go through local
    // arrays, so the outputs may be the same arrays as the inputs.
    const int corner = top[0];
    t[0] = l[0] = static_cast<T>((top[1] + 2 * corner + left[1] + 2) >> 2);
    for (int i = 1; i < m; ++i) {
        const int tp = i == 1 ? corner : top[i - 1];
        const int lp = i == 1 ? corner : left[i - 1];
        t[i] = static_cast<T>((tp + 2 * top[i] + top[i + 1] + 2) >> 2);
        l[i] = static_cast<T>((lp + 2 * left[i] + left[i + 1] + 2) >> 2);
    }
    // The last sample has no further neighbour to filter with and is passed on unchanged.
    t[m] = top[m];
    l[m] = left[m];
    std::memcpy(top_out, t, sizeof(T) * static_cast<size_t>(m + 1));
    std::memcpy(left_out, l, sizeof(T) * static_cast<size_t>(m + 1));
}

}  // namespace

void edge_smooth_121(const uint8_t* top, int m, const uint8_t* left, uint8_t* top_out,
                     uint8_t* left_out) {
    smooth_121<uint8_t>(top, m, left, top_out, left_out);
}

void edge_smooth_121_s16(const uint16_t* top, int m, const uint16_t* left, uint16_t* top_out,
                         uint16_t* left_out) {
    smooth_121<uint16_t>(top, m, left, top_out, left_out);
}

// ---- predictors ----------------------------------------------------------------------------

namespace {

// Sideways shift in 1/32 sample per row (per column for the horizontal table). Modes 1..9 index
// the first table and 10..17 the second, so mode 5 is straight vertical and mode 13 straight
// horizontal.
constexpr int kVerticalAngles[9] = {-32, -21, -13, -5, 0, 5, 13, 21, 32};
constexpr int kHorizontalAngles[8] = {-21, -13, -5, 0, 5, 13, 21, 32};

// Returns 8192 / |angle| rounded, the slope seen from the other edge in 1/256 sample: 8192 / 13 is
// 630.15, so 630. It is needed for negative angles only.
int inverse_angle(int angle) {
    switch (angle < 0 ? -angle : angle) {
        case 5:
            return 1638;
        case 13:
            return 630;
        case 21:
            return 390;
        default:
            return 256;
    }
}

template <typename T>
void predict_dc(const T* left, const T* top, T* out, int n) {
    // Starting at n adds half the divisor 2n, so the shift rounds to nearest. The corner is not
    // part of the mean.
    int sum = n;
    for (int i = 1; i <= n; ++i) sum += top[i] + left[i];
    const T dc = static_cast<T>(sum >> (log2_size(n) + 1));
    for (int i = 0; i < n * n; ++i) out[i] = dc;
}

template <typename T>
void predict_angular(const T* left, const T* top, T* out, int n, int mode, bool dc_for_even) {
    // An unsupported size leaves out unwritten, whereas an unsupported mode still produces a DC
    // block.
    if (!is_block_size(n)) return;
    if (mode < 1 || mode > 17 || (dc_for_even && mode % 2 == 0)) {
        predict_dc(left, top, out, n);
        return;
    }
    const bool vertical = mode <= 9;
    const int angle = vertical ? kVerticalAngles[mode - 1] : kHorizontalAngles[mode - 10];
    const T* main = vertical ? top : left;
    const T* side = vertical ? left : top;

    int buf[3 * 16 + 1];
    // Shifting the base lets negative indices address the extension. The lowest is -16, reached
    // with n = 16 and angle -32.
    int* ref = buf + 16;  // ref[-16 .. 32]
    const int last = angle > 0 ? 2 * n : n;
    for (int k = 0; k <= last; ++k) ref[k] = main[k];
    if (angle < 0) {
        const int inv = inverse_angle(angle);
        const int count = -((n * angle) >> 5);
        // Projects the other edge onto the extension of the main one, so the loop below can read a
        // single line. For angle -13, k = 2 takes side[(1260 + 128) >> 8] = side[5].
        for (int k = 1; k <= count; ++k) ref[-k] = side[(k * inv + 128) >> 8];
    }
    for (int r = 0; r < n; ++r) {
        const int pos = (r + 1) * angle;
        // Shift and mask must pair up for negative positions: -5 splits into i = -1 and f = 27,
        // meaning 27/32 of the way from the sample before.
        const int i = pos >> 5;
        const int f = pos & 31;
        for (int c = 0; c < n; ++c) {
            const int a = ref[c + i + 1];
            // Whole-sample positions must skip the second read. At angle 32 the last sample uses
            // ref[2n], and ref[2n + 1] was never set; for n = 16 it lies outside buf.
            const int v = f == 0 ? a : ((32 - f) * a + f * ref[c + i + 2] + 16) >> 5;
            if (vertical)
                out[r * n + c] = static_cast<T>(v);
            else
                out[c * n + r] = static_cast<T>(v);
        }
    }
}

template <typename T>
void predict_planar(const T* left, const T* top, T* out, int n) {
    // The far corners are approximated by the last sample along each edge, index n, not by the one
    // beyond it. The four weights add up to 2n, matching the divisor, and + n rounds.
    const int tr = top[n], bl = left[n];
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            out[y * n + x] = static_cast<T>(((n - 1 - x) * left[y + 1] + (x + 1) * tr +
                                             (n - 1 - y) * top[x + 1] + (y + 1) * bl + n) /
                                            (2 * n));
}

template <typename T>
void dc_filter(T* b, int n, const T* left, const T* top) {
    // Blends the first row and column of a DC block toward the neighbouring samples to soften the
    // step at its border. It works in place on what the predictor wrote, so it must run once,
    // after prediction.
    if (!is_block_size(n)) return;
    // Weights (corner: top, left, P, shift), (edge: neighbour, P, shift).
    int cw, cp, cs, ew, ep, es;
    if (n == 4) {
        cw = 3;
        cp = 2;
        cs = 3;
        ew = 3;
        ep = 5;
        es = 3;
    } else if (n == 8) {
        cw = 1;
        cp = 2;
        cs = 2;
        ew = 1;
        ep = 3;
        es = 2;
    } else {
        cw = 1;
        cp = 6;
        cs = 3;
        ew = 1;
        ep = 7;
        es = 3;
    }
    // Each weight set adds up to its power of two, so flat areas stay unchanged. For n = 4, a
    // neighbour of 100 and a prediction of 60 give (300 + 300 + 4) >> 3 = 75.
    const int cr = 1 << (cs - 1), er = 1 << (es - 1);
    for (int x = 1; x < n; ++x) b[x] = static_cast<T>((ew * top[x + 1] + ep * b[x] + er) >> es);
    for (int y = 1; y < n; ++y)
        b[y * n] = static_cast<T>((ew * left[y + 1] + ep * b[y * n] + er) >> es);
    // The corner touches both edges and gets its own weights; the loops start at 1 so that it is
    // filtered once only.
    b[0] = static_cast<T>((cw * top[1] + cw * left[1] + cp * b[0] + cr) >> cs);
}

}  // namespace

// The 8-bit kernel treats even modes as DC, so only odd modes reach the angular path; the 16-bit
// one accepts all 17 directions.
void intra_pred_angular(const uint8_t* left, const uint8_t* top, uint8_t* out, int n, int mode) {
    predict_angular<uint8_t>(left, top, out, n, mode, true);
}

void intra_pred_angular_s16(const uint16_t* left, const uint16_t* top, uint16_t* out, int n,
                            int mode) {
    predict_angular<uint16_t>(left, top, out, n, mode, false);
}

void intra_pred_planar(const uint8_t* left, const uint8_t* top, uint8_t* out, int n) {
    if (n < 1 || n > 32) return;
    predict_planar<uint8_t>(left, top, out, n);
}

void intra_pred_planar_s16(const uint16_t* left, const uint16_t* top, uint16_t* out, int n) {
    if (!is_block_size(n)) return;
    predict_planar<uint16_t>(left, top, out, n);
}

void dc_edge_filter(uint8_t* block, int n, const uint8_t* left, const uint8_t* top) {
    dc_filter<uint8_t>(block, n, left, top);
}

// Takes top before left, unlike the 8-bit version. Both pointers have the same type, so the
// compiler will not notice swapped arguments.
void dc_edge_filter_s16(uint16_t* block, const uint16_t* top, const uint16_t* left, int n) {
    dc_filter<uint16_t>(block, n, left, top);
}

// ---- copy-vector prediction ----------------------------------------------------------------

namespace {

// A when |A - R| < |B - R|, else B.
int32_t closer(int32_t a, int32_t b, int32_t r) {
    // Widening to 64 bits keeps the difference of two extreme 32-bit values from overflowing. A
    // tie goes to b: 4 and 8 against 6 give 8.
    const int64_t da = std::llabs(static_cast<int64_t>(a) - r);
    const int64_t db = std::llabs(static_cast<int64_t>(b) - r);
    return da < db ? a : b;
}

// Each component is chosen separately, so the result may join the x of one vector with the y of
// the other.
TovricMv pick_closer(TovricMv a, TovricMv b, TovricMv r) {
    return {closer(a.x, b.x, r.x), closer(a.y, b.y, r.y)};
}

}  // namespace

void vector_predict(const TovricMv* above, TovricMv* out, int x, uint16_t edge_code,
                    const TovricMv* current, int mb_cols) {
    // x is in samples, so the shift gives the macroblock column. A null row or a column outside
    // the picture reads as a zero vector.
    const int c = x >> 4;
    auto get = [&](const TovricMv* row, int i) {
        return (row && i >= 0 && i < mb_cols) ? row[i] : TovricMv{0, 0};
    };
    const TovricMv ul = get(above, c - 1), u = get(above, c), ur = get(above, c + 1);
    const TovricMv l = get(current, c - 1);
    // Here a set flag takes a neighbour out of the choice, the reverse of its role for samples.
    // 0x0001 drops the left vector and compares above-right with above against above-left; 0x0111
    // leaves only above-left; with all four set the result is zero.
    switch (edge_code) {
        case 0x0000:
        case 0x1000:
            *out = pick_closer(u, l, ur);
            break;
        case 0x0001:
            *out = pick_closer(ur, u, ul);
            break;
        case 0x0010:
            *out = pick_closer(ur, l, ul);
            break;
        case 0x0100:
            *out = pick_closer(u, l, ul);
            break;
        case 0x0011:
        case 0x1011:
            *out = ur;
            break;
        case 0x0101:
        case 0x1001:
        case 0x1101:
            *out = u;
            break;
        case 0x0110:
        case 0x1010:
        case 0x1100:
        case 0x1110:
            *out = l;
            break;
        case 0x0111:
            *out = ul;
            break;
        default:
            *out = {0, 0};
            break;
    }
}

// ---- intra-mode maps ------------------------------------------------------------------------

namespace {

void fill_mode_block(uint8_t* map, int stride, int offset) {
    // A plane without a map is skipped, so callers may pass null entries.
    if (!map) return;
    for (int r = 0; r < 4; ++r)
        std::memset(map + offset + static_cast<ptrdiff_t>(r) * stride, 2, 4);
}

}  // namespace

void mode_map_fill_dc(uint8_t* const maps[4], int stride, int offset, int all_planes) {
    fill_mode_block(maps[0], stride, offset);
    // Only the exact value 1 extends the fill to maps 1 and 2; any other value marks the first map
    // alone. Map 3 has its own function.
    if (all_planes == 1) {
        fill_mode_block(maps[1], stride, offset);
        fill_mode_block(maps[2], stride, offset);
    }
}

void mode_map_fill_dc_alpha(uint8_t* const maps[4], int stride, int offset) {
    fill_mode_block(maps[3], stride, offset);
}

}  // namespace tovric
