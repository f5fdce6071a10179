// The encoder's slice coder: slice headers, the macroblock loop of both passes, the copy, DPCM,
// palette and PCM codings with the PCM fall-back, and the rebuilding of every macroblock exactly
// as the decoder will rebuild it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "EncPixel.h"
#include "EncoderInternal.h"
#include "IntraPred.h"
#include "Recon.h"
#include "ResidualCoding.h"
#include "SimdRecon.h"
#include "Syntax.h"
#include "Transform.h"
#include "tovric/Result.h"

namespace tovric {

namespace {

enum : int {
    kMbCopyNeighbour = 0,
    kMbCopyVector = 1,
    kMbDpcm = 2,
    kMbCoded = 3,
    kMbPalette = 4,
    kMbPcm = 5,
};

// Smooth and photographic macroblocks of lossy RGB pictures are intra-coded with a transform.
constexpr bool kUseIntraCoding = true;

// Class limit of the chroma activity that lets a macroblock count as single-coloured text.
constexpr int kChromaLimit = 16;

int plane_stride(const TovricPlaneSet* set, int p) {
    return p == 0 ? set->row_bytes0 : set->row_bytes1;
}

uint8_t* plane_at(const TovricPlaneSet* set, int p, int x, int y) {
    return set->origin[p] + static_cast<ptrdiff_t>(y) * plane_stride(set, p) + x;
}

int first_plane(const TovricEncSlice* sl) {
    return sl->pass == 0 ? 0 : 3;
}
int last_plane(const TovricEncSlice* sl) {
    return sl->pass == 0 ? 2 : 3;
}

// ---- bit output ----------------------------------------------------------------------------

void put(TovricEncSlice* sl, uint32_t v, int n) {
    if (bw_put_bits_inline(&sl->bw, v, n) != 0) sl->bad = true;
}
void put_ue(TovricEncSlice* sl, uint32_t v) {
    if (bw_put_ue(&sl->bw, v) != 0) sl->bad = true;
}

int64_t bits_written(const BitWriter* w) {
    return int64_t{w->pos - w->start} * 8 + (32 - w->free_bits);
}

void put_align(TovricEncSlice* sl) {
    const int pending = (32 - sl->bw.free_bits) & 7;
    if (pending) put(sl, 0, 8 - pending);
}

void put_mb_type(TovricEncSlice* sl, int t) {
    if (t == 0)
        put(sl, 1, 1);
    else if (t == 1)
        put(sl, 1, 2);
    else
        put(sl, static_cast<uint32_t>(t - 2), 4);
}

// The slice's second quantiser, which qp_clamp macroblocks use when it is lower.
int slice_qp2(int qp) {
    return qp > 22 ? qp - (qp - 22) / 2 : qp;
}

void write_slice_header(TovricEncoder* enc, TovricEncSlice* sl, int skip) {
    put(sl, kUnitStartCode, 8);
    put(sl, kUnitSlice, 8);
    put(sl, 0, 32);  // unit size, patched when the slice is complete
    const int qp = enc->qp;
    const int byte2 = slice_qp2(qp);
    put(sl, 0, 8);  // slice_byte
    put(sl, static_cast<uint32_t>(sl->slice_index), 16);
    put(sl, static_cast<uint32_t>(sl->slice_type), 8);
    put(sl, static_cast<uint32_t>(skip), 1);
    put(sl, static_cast<uint32_t>(enc->level_mode), 2);
    put(sl, static_cast<uint32_t>(qp), 8);
    put(sl, static_cast<uint32_t>(byte2), 8);
    put(sl, 5, 8);  // qp_step
    put(sl, 0, 5);  // reserved
}

// ---- neighbours and edges ------------------------------------------------------------------

void pass_begin(TovricEncSlice* sl, int pass) {
    sl->pass = pass;
    sl->copy_state = TovricCopyState{};
    for (auto& map : sl->modes) std::fill(map.begin(), map.end(), kIntraDc);
    for (auto& row : sl->avail) std::fill(row.begin(), row.end(), 0);
    std::fill(sl->mv_above.begin(), sl->mv_above.end(), TovricMv{0, 0});
    std::fill(sl->mv_cur.begin(), sl->mv_cur.end(), TovricMv{0, 0});
}

void row_end(TovricEncSlice* sl) {
    std::copy(sl->avail[1].begin(), sl->avail[1].end(), sl->avail[0].begin());
    std::fill(sl->avail[1].begin(), sl->avail[1].end(), 0);
    for (auto& map : sl->modes) {
        std::memcpy(map.data(), map.data() + 4 * sl->mode_stride,
                    static_cast<size_t>(sl->mode_stride));
        std::fill(map.begin() + sl->mode_stride, map.end(), kIntraDc);
    }
    sl->mv_above.swap(sl->mv_cur);
    std::fill(sl->mv_cur.begin(), sl->mv_cur.end(), TovricMv{0, 0});
}

// Gathers and prepares the colour planes' edges from the reconstruction, as the decoder does.
void prepare_edges(TovricEncoder* enc, TovricEncSlice* sl) {
    const int first = sl->mb_y == sl->first_row ? 1 : 0;
    for (int p = 0; p < 3; ++p)
        intra_edges_gather(sl->mb_x, sl->mb_y, enc->recon->origin[p], plane_stride(enc->recon, p),
                           first, sl->edges.top[p], sl->edges.left[p]);
    intra_edges_prepare(&sl->edges, sl->avail_above, sl->avail_cur, sl->mb_x, sl->mb_y, !first);
}

void fetch_block(TovricEncoder* enc, TovricEncSlice* sl, const TovricPlaneSet* set, int x, int y) {
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        enc->table.copy_16x16_u8(plane_at(set, p, x, y), sl->blk[p], plane_stride(set, p), 16);
}

// ---- DPCM ----------------------------------------------------------------------------------

void put_dpcm_value(TovricEncSlice* sl, int v) {
    if (v <= 86) {
        put(sl, 1, (v >> 2) + 1);
        put(sl, static_cast<uint32_t>(v & 3), 2);
    } else {
        put(sl, 1, 22);
        put(sl, 3, 2);
        put(sl, static_cast<uint32_t>(v), 8);
    }
}

void put_dpcm_levels(TovricEncSlice* sl, const uint8_t* levels, int n) {
    int before2 = 255, before1 = 0;
    int i = 0;
    while (i < n) {
        if (before2 == before1) {
            int run = 0;
            while (i + run < n && levels[i + run] == before1) ++run;
            put_ue(sl, static_cast<uint32_t>(run));
            i += run;
            if (i == n) break;
        }
        const int v = levels[i++];
        put_dpcm_value(sl, v);
        before2 = before1;
        before1 = v;
    }
}

// Vertical DPCM of an n x n block (n 16, or 8 for a halved plane; rows n apart) against the row
// above; fills the levels and the samples the decoder rebuilds from them. The quantised levels
// stay within the shorter way round the wrap, where the decoder's 8x8 remainder changes nothing.
void dpcm_vertical(const uint8_t* src, const uint8_t* above, int n, int level_mode, uint8_t* levels,
                   uint8_t* rec) {
    static constexpr int kStep[3] = {1, 2, 4};
    static constexpr int kRange[3] = {256, 129, 65};
    const int step = kStep[level_mode];
    const int range = kRange[level_mode];
    const int wrap = step * range;
    for (int y = 0; y < n; ++y) {
        const uint8_t* up = y ? rec + (y - 1) * n : above;
        for (int x = 0; x < n; ++x) {
            const int i = y * n + x;
            const int pred = up[x];
            if (step == 1) {
                const int d = static_cast<int8_t>(static_cast<uint8_t>(src[i] - pred));
                levels[i] = static_cast<uint8_t>(d < 0 ? -2 * d - 1 : 2 * d);
                rec[i] = src[i];
                continue;
            }
            const int d = src[i] - pred;
            int q = (std::abs(d) + step / 2) / step;
            if (d < 0) q = -q;
            // The shorter way round the wrap.
            if (std::abs(q) >= (range + 1) / 2) q = q > 0 ? -(range - q) : range + q;
            levels[i] = static_cast<uint8_t>(q < 0 ? -2 * q - 1 : 2 * q);
            int r = pred + step * q;
            if (r < -(step / 2))
                r += wrap;
            else if (r > 255 + step / 2)
                r -= wrap;
            rec[i] = static_cast<uint8_t>(std::clamp(r, 0, 255));
        }
    }
}

// The two forms of the vertical DPCM coder that the picture set-up installs in slot 15.
void dpcm_vertical_lossless(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                            uint8_t* rec) {
    dpcm_vertical(src, above, n, 0, levels, rec);
}

void dpcm_vertical_quantised(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                             uint8_t* rec) {
    dpcm_vertical(src, above, n, 2, levels, rec);
}

// Bits of a level list as put_dpcm_levels writes it.
int64_t dpcm_levels_bits(const uint8_t* levels, int n) {
    int64_t bits = 0;
    int before2 = 255, before1 = 0;
    int i = 0;
    while (i < n) {
        if (before2 == before1) {
            int run = 0;
            while (i + run < n && levels[i + run] == before1) ++run;
            bits += bw_ue_length(static_cast<uint32_t>(run));
            i += run;
            if (i == n) break;
        }
        const int v = levels[i++];
        bits += v <= 86 ? (v >> 2) + 3 : 32;
        before2 = before1;
        before1 = v;
    }
    return bits;
}

// Level DPCM of the three colour planes. Pictures with halved colour planes (planar layouts)
// may code planes 1 and 2 as 8x8 blocks at half resolution (chroma_half): at quantiser 0 only
// when that rebuilds them exactly in fewer bits, otherwise when the distortion plus the
// level-DPCM weight of its bits is lower.
void code_dpcm(TovricEncoder* enc, TovricEncSlice* sl) {
    prepare_edges(enc, sl);
    const auto dpcm = reinterpret_cast<EncDpcmVerticalFn>(enc->table.dpcm_vertical);
    uint8_t levels[3][256];
    for (int p = 0; p < 3; ++p) dpcm(sl->src[p], sl->edges.top[p] + 1, 16, levels[p], sl->blk[p]);
    bool half = false;
    uint8_t half_levels[2][64];
    if (!enc->rgb_mode) {
        const TovricEncTable* k = &enc->table;
        alignas(32) uint8_t half_blk[2][256];
        int64_t bits_full = 0, bits_half = 0, dist_full = 0, dist_half = 0;
        for (int c = 0; c < 2; ++c) {
            uint8_t top[TOVRIC_EDGE_LEN];
            std::memcpy(top, sl->edges.top[c + 1], TOVRIC_EDGE_LEN);
            k->edge_halve_121(top + 1);
            alignas(32) uint8_t src_half[64];
            downsample_16x16_to_8x8(sl->src[c + 1], src_half);
            dpcm(src_half, top + 1, 8, half_levels[c], sl->half[c]);
            k->upsample_8x8_to_16x16(sl->half[c], 8, half_blk[c], 16);
            bits_full += dpcm_levels_bits(levels[c + 1], 256);
            bits_half += dpcm_levels_bits(half_levels[c], 64);
            dist_full += ssd_u8(16, 16, sl->src[c + 1], sl->blk[c + 1], 16, 16);
            dist_half += ssd_u8(16, 16, sl->src[c + 1], half_blk[c], 16, 16);
        }
        if (enc->level_mode == 0) {
            half = dist_half == dist_full && bits_half < bits_full;
        } else {
            constexpr double kWeight = 0.85 * 7 * 7;
            half = static_cast<double>(dist_half) + kWeight * static_cast<double>(bits_half) <
                   static_cast<double>(dist_full) + kWeight * static_cast<double>(bits_full);
        }
        if (half)
            for (int c = 0; c < 2; ++c) std::memcpy(sl->blk[c + 1], half_blk[c], 256);
    }
    put_mb_type(sl, kMbDpcm);
    put(sl, half ? 1 : 0, 1);  // chroma_half
    put_dpcm_levels(sl, levels[0], 256);
    for (int c = 0; c < 2; ++c) {
        if (half)
            put_dpcm_levels(sl, half_levels[c], 64);
        else
            put_dpcm_levels(sl, levels[c + 1], 256);
    }
}

// ---- palette -------------------------------------------------------------------------------

int bit_length(int v) {
    return v > 0 ? 32 - __builtin_clz(static_cast<unsigned>(v)) : 0;
}

uint32_t colour_key(uint8_t a, uint8_t b, uint8_t c) {
    return uint32_t{a} | uint32_t{b} << 8 | uint32_t{c} << 16;
}

int find_key(const uint32_t* keys, int count, uint32_t key) {
    for (int i = 0; i < count; ++i)
        if (keys[i] == key) return i;
    return -1;
}

void code_palette(TovricEncoder* enc, TovricEncSlice* sl) {
    uint8_t colours[256][3];
    uint32_t keys[256];  // the colours packed into words, for quick comparison
    int count = 0;
    uint32_t pix[256];
    uint8_t slot[256];  // each pixel's entry in `colours`
    for (int i = 0; i < 256; ++i) {
        pix[i] = colour_key(sl->src[0][i], sl->src[1][i], sl->src[2][i]);
        // Runs of one colour are common, along the row and down the column: a repeat of the
        // pixel before or above is listed already.
        if (i > 0 && pix[i] == pix[i - 1]) {
            slot[i] = slot[i - 1];
            continue;
        }
        if (i >= 16 && pix[i] == pix[i - 16]) {
            slot[i] = slot[i - 16];
            continue;
        }
        int c = find_key(keys, count, pix[i]);
        if (c < 0) {
            c = count++;
            keys[c] = pix[i];
            colours[c][0] = sl->src[0][i];
            colours[c][1] = sl->src[1][i];
            colours[c][2] = sl->src[2][i];
        }
        slot[i] = static_cast<uint8_t>(c);
    }
    sl->mb_colours = count;
    const int limit = enc->level_mode ? 60 : 255;
    int missing = 0;
    uint32_t kept[256];
    if (sl->palette_valid) {
        for (int i = 0; i < sl->palette_count; ++i)
            kept[i] = colour_key(sl->palette[i][0], sl->palette[i][1], sl->palette[i][2]);
        for (int i = 0; i < count; ++i)
            if (find_key(kept, sl->palette_count, keys[i]) < 0) ++missing;
    }

    // The kept palette is reused or extended unless a palette of this macroblock's colours
    // alone takes fewer bits: a long kept palette costs its index width in every run.
    int runs = 0;
    int64_t run_bits = 0;
    for (int pos = 0; pos < 256;) {
        int run = 0;
        while (pos + 1 + run < 256 && slot[pos + 1 + run] == slot[pos]) ++run;
        ++runs;
        run_bits += bw_ue_length(static_cast<uint32_t>(run));
        pos += run + 1;
    }
    const int new_bits_width = bit_length(count - 1);
    const int64_t new_bits = 6 + new_bits_width + 24 * int64_t{count} +
                             (new_bits_width ? runs * int64_t{new_bits_width} + run_bits : 0);
    bool keep = false;
    if (sl->palette_valid && missing == 0) {
        keep = 1 + (sl->index_bits ? runs * int64_t{sl->index_bits} + run_bits : 0) <= new_bits;
    } else if (sl->palette_valid && sl->palette_count > 0 && sl->palette_count + missing <= limit) {
        const int w = bit_length(sl->palette_count + missing - 1);
        keep = 6 + w + 24 * int64_t{missing} + runs * int64_t{w} + run_bits <= new_bits;
    }
    put_mb_type(sl, kMbPalette);
    if (keep && missing == 0) {
        put(sl, 0, 1);  // reuse the kept palette
    } else if (keep) {
        const int from = sl->palette_count;
        for (int i = 0; i < count; ++i)
            if (find_key(kept, from, keys[i]) < 0) {
                kept[sl->palette_count] = keys[i];
                std::memcpy(sl->palette[sl->palette_count++], colours[i], 3);
            }
        sl->index_bits = bit_length(sl->palette_count - 1);
        put(sl, 1, 1);
        put(sl, 0, 1);
        put(sl, static_cast<uint32_t>(sl->index_bits), 4);
        put(sl, static_cast<uint32_t>(sl->palette_count - 1), sl->index_bits);
        for (int i = from; i < sl->palette_count; ++i)
            for (int c = 0; c < 3; ++c) put(sl, sl->palette[i][c], 8);
    } else {
        std::memcpy(sl->palette, colours, sizeof(colours[0]) * static_cast<size_t>(count));
        std::memcpy(kept, keys, sizeof(keys[0]) * static_cast<size_t>(count));
        sl->palette_count = count;
        sl->index_bits = bit_length(count - 1);
        put(sl, 1, 1);
        put(sl, 1, 1);
        put(sl, static_cast<uint32_t>(sl->index_bits), 4);
        if (sl->index_bits) put(sl, static_cast<uint32_t>(count - 1), sl->index_bits);
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c) put(sl, sl->palette[i][c], 8);
    }
    sl->palette_valid = true;
    if (sl->index_bits) {
        // Palette index of each of the macroblock's colours, looked up once.
        int index[256];
        for (int c = 0; c < count; ++c) index[c] = find_key(kept, sl->palette_count, keys[c]);
        int pos = 0;
        while (pos < 256) {
            const int idx = index[slot[pos]];
            int run = 0;
            while (pos + 1 + run < 256 && slot[pos + 1 + run] == slot[pos]) ++run;
            put(sl, static_cast<uint32_t>(idx), sl->index_bits);
            put_ue(sl, static_cast<uint32_t>(run));
            pos += run + 1;
        }
    }
    for (int p = 0; p < 3; ++p) std::memcpy(sl->blk[p], sl->src[p], 256);
}

// ---- intra-coded macroblocks of RGB pictures ---------------------------------------------

// SUB_INTRA of an RGB macroblock (quantiser above 0): the lossless colour transform, then each
// plane decided and coded on its own (defined with the decisions below).
void code_intra_rgb(TovricEncoder* enc, TovricEncSlice* sl, bool clamp);

// ---- intra-coded alpha ---------------------------------------------------------------------

// The mode map entry of plane `map` at unit (ux, uy) of the current macroblock.
uint8_t* mode_unit(TovricEncSlice* sl, int map, int ux, int uy) {
    return sl->modes[map].data() + sl->mode_stride + 1 + 4 * sl->mb_x + uy * sl->mode_stride + ux;
}

void set_units(TovricEncSlice* sl, int map, int ux, int uy, int units, int mode) {
    for (int y = 0; y < units; ++y)
        std::memset(mode_unit(sl, map, ux, uy + y), mode, static_cast<size_t>(units));
}

void set_alpha_units(TovricEncSlice* sl, int ux, int uy, int units, int mode) {
    set_units(sl, 3, ux, uy, units, mode);
}

// Predicts an n x n 8-bit block with an intra mode, as the decoder does.
void predict_u8(const TovricEncTable* k, const uint8_t* top, const uint8_t* left, int n, int mode,
                uint8_t* out) {
    if (mode == kIntraPlanar) {
        k->intra_pred_planar(left, top, out, n);
        return;
    }
    uint8_t st[TOVRIC_EDGE_LEN], sl[TOVRIC_EDGE_LEN];
    if (intra_smooth_edges(n, mode)) {
        std::copy(top, top + TOVRIC_EDGE_LEN, st);
        std::copy(left, left + TOVRIC_EDGE_LEN, sl);
        edge_smooth_121(top, 2 * n, left, st, sl);
        top = st;
        left = sl;
    }
    k->intra_pred_angular(left, top, out, n, intra_kernel_mode(mode));
    if (mode == kIntraDc) dc_edge_filter(out, n, left, top);
}

// The residual of an n x n block (source rows 16 apart) against a prediction; for the lossless
// vertical and horizontal modes its differences along the mode's direction (the decoder
// integrates them back).
template <int N>
void alpha_residual_n(const uint8_t* src, const uint8_t* pred, int mode, bool lossless,
                      int16_t* res) {
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            res[N * y + x] = static_cast<int16_t>(src[16 * y + x] - pred[N * y + x]);
    if (!lossless) return;
    if (mode == kIntraVertical) {
        for (int y = N - 1; y > 0; --y)
            for (int x = 0; x < N; ++x) res[N * y + x] -= res[N * (y - 1) + x];
    } else if (mode == kIntraHorizontal) {
        for (int y = 0; y < N; ++y)
            for (int x = N - 1; x > 0; --x) res[N * y + x] -= res[N * y + x - 1];
    }
}

void alpha_residual(const uint8_t* src, const uint8_t* pred, int n, int mode, bool lossless,
                    int16_t* res) {
    if (n == 4)
        alpha_residual_n<4>(src, pred, mode, lossless, res);
    else
        alpha_residual_n<8>(src, pred, mode, lossless, res);
}

// Rough bits of a residual: a few for each non-zero value, more for larger ones.
int residual_bits(const int16_t* r, int count) {
    int bits = 0;
    for (int i = 0; i < count; ++i)
        if (r[i]) bits += 4 + 2 * bit_length(std::abs(int{r[i]}));
    return bits;
}

// Exact bits of a lossless n x n residual block (n = 4 or 8) in the scan of its mode: the
// coefficient block as it would be written, 0 when nothing is coded.
int lossless_block_bits(int n, int mode, const int16_t* res, int limit = INT_MAX) {
    const int bits = lossless_coeffs_bits(n, lossless_scan_kind(mode), res, limit);
    return bits < 0 ? 1 << 20 : bits;
}

// The best intra mode of one n x n alpha block, with its prediction and residual.
struct AlphaBlock {
    int mode = kIntraDc;
    int cost = 0;
    alignas(32) uint8_t pred[64];
    alignas(32) int16_t res[64];
};

// Bits of the intra mode code of `mode` for a block whose left and upper units hold l and a.
int mode_code_bits(int mode, int l, int a) {
    if (l == kIntraPlanar) l = kIntraDc;
    if (a == kIntraPlanar) a = kIntraDc;
    if (mode == l) return a == l ? 1 : 2;
    if (mode == a) return 2;
    return mode == kIntraDc || mode == kIntraPlanar ? 3 : 6;
}

void choose_alpha_mode(const TovricEncTable* k, const uint8_t* top, const uint8_t* left, int n,
                       const uint8_t* src, bool lossless, bool every, int l, int a,
                       AlphaBlock* best) {
    // Preset 5 tries every mode, planar first; the others the four that suit ink.
    static constexpr int kModes[] = {kIntraVertical, kIntraHorizontal, kIntraDc, kIntraPlanar};
    static constexpr int kEveryMode[] = {kIntraPlanar, 0,  1,  2,  3,  4,  5, 6, 7, 8, 9,
                                         10,           11, 12, 13, 14, 15, 16};
    const int* modes = every ? kEveryMode : kModes;
    const int mode_count = every ? 18 : 4;
    AlphaBlock trial;
    for (int m = 0; m < mode_count; ++m) {
        // A lossless mode's cost is at least its mode code: one that cannot come in below the
        // best so far is not tried.
        if (lossless && m > 0 && mode_code_bits(modes[m], l, a) >= best->cost) continue;
        AlphaBlock* into = m == 0 ? best : &trial;
        into->mode = modes[m];
        predict_u8(k, top, left, n, into->mode, into->pred);
        alpha_residual(src, into->pred, n, into->mode, lossless, into->res);
        if (lossless) {
            // A trial stops counting once it has lost.
            const int mode_bits = mode_code_bits(into->mode, l, a);
            into->cost = lossless_block_bits(n, into->mode, into->res,
                                             m > 0 ? best->cost - mode_bits : INT_MAX) +
                         mode_bits;
        } else {
            into->cost = residual_bits(into->res, n * n);
        }
        if (m > 0 && trial.cost < best->cost) *best = trial;
    }
    if (every || !lossless) return;
    // Lossless: also the block's estimated direction and the neighbours' modes, whose codes
    // are short.
    const int extra[3] = {k->estimate_intra_direction(src, 16, n), l, a};
    for (int e = 0; e < 3; ++e) {
        const int mode = extra[e];
        if (mode == kIntraVertical || mode == kIntraHorizontal || mode == kIntraDc ||
            mode >= kIntraPlanar || (e == 2 && mode == l) || (e >= 1 && mode == extra[0]))
            continue;
        if (mode_code_bits(mode, l, a) >= best->cost) continue;
        trial.mode = mode;
        predict_u8(k, top, left, n, mode, trial.pred);
        alpha_residual(src, trial.pred, n, mode, true, trial.res);
        const int mode_bits = mode_code_bits(mode, l, a);
        trial.cost = lossless_block_bits(n, mode, trial.res, best->cost - mode_bits) + mode_bits;
        if (trial.cost < best->cost) *best = trial;
    }
}

// Rebuilds a coded alpha block as the decoder does.
void rebuild_alpha_block(const TovricEncTable* k, AlphaBlock* b, int n, int cls, bool lossless,
                         uint8_t* dst) {
    if (lossless) {
        if (!cls) std::memset(b->res, 0, sizeof(b->res));
        if (b->mode == kIntraVertical || b->mode == kIntraHorizontal)
            k->dpcm_reconstruct_sse2(b->res, n, 0, n, b->mode);
        k->recon_u8_or_copy(b->res, n, b->pred, n, cls ? 1 : 0, n, 16, dst);
    } else {
        k->recon_u8(b->res, n, b->pred, n, cls, n, 16, dst);
    }
}

// SUB_INTRA of the alpha plane. Lossy: the single-plane decision. Lossless: per 8x8 quadrant
// one block, or four 4x4 blocks when they cost fewer bits, each predicted with whichever of
// vertical, horizontal, DC and planar leaves the cheapest residual (the DPCM differences for
// vertical and horizontal). Antialiased ink on a transparent layer is mostly runs of equal
// alpha with short ramps.
void code_plane_lossy_u8(TovricEncoder* enc, TovricEncSlice* sl, int p, int qp);
void decide_plane_u8(TovricEncoder* enc, TovricEncSlice* sl, int p, int qp);

void code_intra_alpha(TovricEncoder* enc, TovricEncSlice* sl) {
    put_mb_type(sl, kMbCoded);
    if (sl->slice_type == 1) put(sl, 1, 2);  // mb_submode SUB_INTRA
    put(sl, 0, 1);                           // qp_clamp
    sl->avail_cur[sl->mb_x] = 1;
    const int first = sl->mb_y == sl->first_row ? 1 : 0;
    intra_edges_gather(sl->mb_x, sl->mb_y, enc->recon->origin[3], plane_stride(enc->recon, 3),
                       first, sl->edges.alpha_top, sl->edges.alpha_left);
    intra_edges_prepare_single(&sl->edges, sl->avail_above, sl->avail_cur, sl->mb_x, sl->mb_y,
                               !first);
    decide_plane_u8(enc, sl, 3, enc->qp);
}

// The single-plane intra decision of 8-bit plane p (0 to 2, or 3 the alpha plane) of a
// macroblock whose edges are prepared, coded alone at quantiser qp.
void decide_plane_u8(TovricEncoder* enc, TovricEncSlice* sl, int p, int qp_value) {
    if (qp_value != 0) {
        code_plane_lossy_u8(enc, sl, p, qp_value);
        return;
    }
    const TovricEncTable* k = &enc->table;
    const bool every = enc->preset == 5;
    const uint8_t* mb_top = p == 3 ? sl->edges.alpha_top : sl->edges.top[p];
    const uint8_t* mb_left = p == 3 ? sl->edges.alpha_left : sl->edges.left[p];
    const uint8_t* plane_src = sl->src[p];
    auto unit = [sl, p](int ux, int uy) { return mode_unit(sl, p, ux, uy); };
    put(sl, 1, 1);  // split8
    const TovricQpParams qp = make_qp_params(0);
    uint8_t* out = sl->blk[p];
    static thread_local TovricLevelBank banks[4];
    for (int q = 0; q < 4; ++q) {
        const int qx = 2 * (q & 1), qy = 2 * (q >> 1);
        uint8_t top[TOVRIC_EDGE_LEN], left[TOVRIC_EDGE_LEN];
        AlphaBlock whole;
        intra_subblock_edges_8x8(q, mb_top, mb_left, out, top, left);
        choose_alpha_mode(k, top, left, 8, plane_src + 8 * (q >> 1) * 16 + 8 * (q & 1), true, every,
                          *unit(qx - 1, qy), *unit(qx, qy - 1), &whole);

        // Four 4x4 blocks, tried on a copy of the macroblock: lossless blocks rebuild their
        // source, so each later block predicts from exactly what the decoder will have.
        AlphaBlock part[4];
        int part_cost = 0;
        alignas(32) uint8_t scratch[256];
        std::memcpy(scratch, out, sizeof(scratch));
        for (int b = 0; b < 4; ++b) {
            int bx, by;
            intra_subblock_position(4 * q + b, 4, &bx, &by);
            intra_subblock_edges_4x4(4 * q + b, mb_top, mb_left, scratch, top, left);
            const uint8_t* src = plane_src + 4 * by * 16 + 4 * bx;
            // The neighbours' modes: earlier blocks of the quadrant, else the map's.
            const int l = (b & 1) ? part[b - 1].mode : *unit(qx - 1, qy + (b >> 1));
            const int a = (b >> 1) ? part[b - 2].mode : *unit(qx + (b & 1), qy - 1);
            choose_alpha_mode(k, top, left, 4, src, true, every, l, a, &part[b]);
            part_cost += part[b].cost + 2;
            if (part_cost >= whole.cost) break;  // the split has lost already
            for (int y = 0; y < 4; ++y)
                std::memcpy(scratch + (4 * by + y) * 16 + 4 * bx, src + 16 * y, 4);
        }
        const bool split4 = part_cost < whole.cost;
        put(sl, split4 ? 1 : 0, 1);  // split4
        if (!split4) {
            const int l = *unit(qx - 1, qy), a = *unit(qx, qy - 1);
            set_units(sl, p, qx, qy, 2, whole.mode);
            int count = 0;
            const int cls = code_residual_block(k, TovricBlockKind::kLossless8x8, qp,
                                                lossless_scan_kind(whole.mode), whole.res,
                                                level_ref(&banks[0], 0), &count, nullptr);
            if (cls < 0) {
                sl->bad = true;
                return;
            }
            if (write_luma_mode(&sl->bw, whole.mode, l, a) != 0 ||
                write_cbp_short(&sl->bw, cls ? 4 : 0) != 0)
                sl->bad = true;
            if (cls && write_coeffs_sized(&sl->bw, 8, banks[0].level, banks[0].run, banks[0].sign,
                                          count) != 0)
                sl->bad = true;
            rebuild_alpha_block(k, &whole, 8, cls, true, out + 8 * (q >> 1) * 16 + 8 * (q & 1));
            continue;
        }
        int counts[4] = {}, cls[4] = {}, pattern = 0;
        for (int b = 0; b < 4; ++b) {
            const int ux = qx + (b & 1), uy = qy + (b >> 1);
            const int l = *unit(ux - 1, uy), a = *unit(ux, uy - 1);
            set_units(sl, p, ux, uy, 1, part[b].mode);
            if (write_luma_mode(&sl->bw, part[b].mode, l, a) != 0) sl->bad = true;
            cls[b] = code_residual_block(k, TovricBlockKind::kLossless4x4, qp,
                                         lossless_scan_kind(part[b].mode), part[b].res,
                                         level_ref(&banks[b], 0), &counts[b], nullptr);
            if (cls[b] < 0) {
                sl->bad = true;
                return;
            }
            if (cls[b]) pattern |= 1 << (5 - b);
        }
        if (write_cbp6(&sl->bw, pattern, 0) != 0) sl->bad = true;
        for (int b = 0; b < 4; ++b)
            if (cls[b] && write_coeffs_sized(&sl->bw, 4, banks[b].level, banks[b].run,
                                             banks[b].sign, counts[b]) != 0)
                sl->bad = true;
        for (int b = 0; b < 4; ++b) {
            int bx, by;
            intra_subblock_position(4 * q + b, 4, &bx, &by);
            rebuild_alpha_block(k, &part[b], 4, cls[b], true, out + 4 * by * 16 + 4 * bx);
        }
    }
}

// ---- lossless intra-coded colour of RGB pictures -------------------------------------------

// Predicts an n x n block of a colour-transform plane, as the decoder does.
void predict_s16_block(const TovricEncTable* k, const uint16_t* top, const uint16_t* left, int n,
                       int mode, uint16_t* out) {
    if (mode == kIntraPlanar) {
        k->intra_pred_planar_s16(left, top, out, n);
        return;
    }
    uint16_t st[TOVRIC_EDGE_LEN], sl[TOVRIC_EDGE_LEN];
    if (intra_smooth_edges(n, mode)) {
        std::copy(top, top + TOVRIC_EDGE_LEN, st);
        std::copy(left, left + TOVRIC_EDGE_LEN, sl);
        edge_smooth_121_s16(top, 2 * n, left, st, sl);
        top = st;
        left = sl;
    }
    k->intra_pred_angular_s16(left, top, out, n, intra_kernel_mode(mode));
    if (mode == kIntraDc) dc_edge_filter_s16(out, top, left, n);
}

// The best of vertical, horizontal, DC and planar for one lossless n x n block of a
// colour-transform plane (source rows 16 apart).
struct PlaneBlock {
    int mode = kIntraDc;
    int cost = 0;
    alignas(32) uint16_t pred[64];
    alignas(32) int16_t res[64];
};

void choose_plane_mode(const TovricEncTable* k, const uint16_t* top, const uint16_t* left, int n,
                       const uint16_t* src, PlaneBlock* best) {
    static constexpr int kModes[] = {kIntraVertical, kIntraHorizontal, kIntraDc, kIntraPlanar};
    PlaneBlock trial;
    for (int m = 0; m < 4; ++m) {
        PlaneBlock* into = m == 0 ? best : &trial;
        into->mode = kModes[m];
        predict_s16_block(k, top, left, n, into->mode, into->pred);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                into->res[n * y + x] =
                    static_cast<int16_t>(int{src[16 * y + x]} - int{into->pred[n * y + x]});
        if (into->mode == kIntraVertical) {
            for (int y = n - 1; y > 0; --y)
                for (int x = 0; x < n; ++x) into->res[n * y + x] -= into->res[n * (y - 1) + x];
        } else if (into->mode == kIntraHorizontal) {
            for (int y = 0; y < n; ++y)
                for (int x = n - 1; x > 0; --x) into->res[n * y + x] -= into->res[n * y + x - 1];
        }
        into->cost = residual_bits(into->res, n * n);
        if (m > 0 && trial.cost < best->cost) *best = trial;
        if (best->cost == 0) return;  // nothing left to code: no later mode comes in below
    }
}

void rebuild_plane_block(const TovricEncTable* k, PlaneBlock* b, int n, int cls, uint16_t* dst) {
    if (!cls) std::memset(b->res, 0, sizeof(b->res));
    if (b->mode == kIntraVertical || b->mode == kIntraHorizontal)
        k->dpcm_reconstruct_sse2(b->res, n, 0, n, b->mode);
    k->recon_s16_or_copy(b->res, n, b->pred, n, cls ? 1 : 0, n, 16, dst);
}

// One plane of the colour transform, lossless: per 8x8 quadrant one block or four 4x4 blocks,
// whichever costs fewer bits. False when the writer failed.
bool code_lossless_plane(const TovricEncTable* k, TovricEncSlice* sl, int map,
                         const uint16_t* mb_top, const uint16_t* mb_left, const uint16_t* src,
                         uint16_t* out) {
    const TovricQpParams qp = make_qp_params(0);
    static thread_local TovricLevelBank banks[4];
    put(sl, 1, 1);  // split8
    for (int q = 0; q < 4; ++q) {
        const int qx = 2 * (q & 1), qy = 2 * (q >> 1);
        uint16_t top[TOVRIC_EDGE_LEN], left[TOVRIC_EDGE_LEN];
        PlaneBlock whole;
        intra_subblock_edges_8x8_s16(q, mb_top, mb_left, out, top, left);
        choose_plane_mode(k, top, left, 8, src + 8 * (q >> 1) * 16 + 8 * (q & 1), &whole);
        // Lossless blocks rebuild their source, so the 4x4 trial predicts from a copy that
        // holds what the decoder will have.
        PlaneBlock part[4];
        alignas(32) uint16_t scratch[256];
        std::memcpy(scratch, out, sizeof(scratch));
        int part_cost = 0;
        for (int b = 0; b < 4; ++b) {
            int bx, by;
            intra_subblock_position(4 * q + b, 4, &bx, &by);
            intra_subblock_edges_4x4_s16(4 * q + b, mb_top, mb_left, scratch, top, left);
            const uint16_t* s4 = src + 4 * by * 16 + 4 * bx;
            choose_plane_mode(k, top, left, 4, s4, &part[b]);
            part_cost += part[b].cost + 4;
            if (part_cost >= whole.cost) break;  // the split has lost already
            for (int y = 0; y < 4; ++y)
                std::memcpy(scratch + (4 * by + y) * 16 + 4 * bx, s4 + 16 * y,
                            4 * sizeof(uint16_t));
        }
        const bool split4 = part_cost < whole.cost;
        put(sl, split4 ? 1 : 0, 1);  // split4
        if (!split4) {
            const int l = *mode_unit(sl, map, qx - 1, qy), a = *mode_unit(sl, map, qx, qy - 1);
            set_units(sl, map, qx, qy, 2, whole.mode);
            int count = 0;
            const int cls = code_residual_block(k, TovricBlockKind::kLossless8x8, qp,
                                                lossless_scan_kind(whole.mode), whole.res,
                                                level_ref(&banks[0], 0), &count, nullptr);
            if (cls < 0) return false;
            if (write_luma_mode(&sl->bw, whole.mode, l, a) != 0 ||
                write_cbp_short(&sl->bw, cls ? 4 : 0) != 0)
                return false;
            if (cls && write_coeffs_sized(&sl->bw, 8, banks[0].level, banks[0].run, banks[0].sign,
                                          count) != 0)
                return false;
            rebuild_plane_block(k, &whole, 8, cls, out + 8 * (q >> 1) * 16 + 8 * (q & 1));
            if (bits_written(&sl->bw) >= sl->bit_budget) return false;
            continue;
        }
        int counts[4] = {}, cls[4] = {}, pattern = 0;
        for (int b = 0; b < 4; ++b) {
            const int ux = qx + (b & 1), uy = qy + (b >> 1);
            const int l = *mode_unit(sl, map, ux - 1, uy), a = *mode_unit(sl, map, ux, uy - 1);
            set_units(sl, map, ux, uy, 1, part[b].mode);
            if (write_luma_mode(&sl->bw, part[b].mode, l, a) != 0) return false;
            cls[b] = code_residual_block(k, TovricBlockKind::kLossless4x4, qp,
                                         lossless_scan_kind(part[b].mode), part[b].res,
                                         level_ref(&banks[b], 0), &counts[b], nullptr);
            if (cls[b] < 0) return false;
            if (cls[b]) pattern |= 1 << (5 - b);
        }
        if (write_cbp6(&sl->bw, pattern, 0) != 0) return false;
        for (int b = 0; b < 4; ++b)
            if (cls[b] && write_coeffs_sized(&sl->bw, 4, banks[b].level, banks[b].run,
                                             banks[b].sign, counts[b]) != 0)
                return false;
        for (int b = 0; b < 4; ++b) {
            int bx, by;
            intra_subblock_position(4 * q + b, 4, &bx, &by);
            rebuild_plane_block(k, &part[b], 4, cls[b], out + 4 * by * 16 + 4 * bx);
        }
        if (bits_written(&sl->bw) >= sl->bit_budget) return false;
    }
    return true;
}

// SUB_INTRA of an RGB macroblock at quantiser 0: the lossless colour transform, then each plane
// coded alone (split8 with per-quadrant 4x4 splits).
void code_intra_rgb_lossless(TovricEncoder* enc, TovricEncSlice* sl) {
    put_mb_type(sl, kMbCoded);
    if (sl->slice_type == 1) put(sl, 1, 2);  // mb_submode SUB_INTRA
    put(sl, 0, 1);                           // qp_clamp
    sl->avail_cur[sl->mb_x] = 1;
    prepare_edges(enc, sl);
    uint16_t top16[3][TOVRIC_EDGE_LEN], left16[3][TOVRIC_EDGE_LEN];
    ycocg_r_forward_line_best(sl->edges.top[0], sl->edges.top[1], sl->edges.top[2], top16[0],
                              top16[1], top16[2], TOVRIC_EDGE_LEN);
    ycocg_r_forward_line_best(sl->edges.left[0], sl->edges.left[1], sl->edges.left[2], left16[0],
                              left16[1], left16[2], TOVRIC_EDGE_LEN);
    alignas(32) uint16_t src16[3][256];
    alignas(32) uint16_t rec16[3][256] = {};
    colour_fwd_16x16(sl->src[1], sl->src[0], sl->src[2], src16[0], src16[1], src16[2]);
    const auto decide = reinterpret_cast<EncIntraPlaneS16Fn>(enc->table.mode_decision[3]);
    for (int p = 0; p < 3; ++p) {
        decide(enc, sl, p, top16[p], left16[p], src16[p], rec16[p], 0);
        if (sl->bad) return;
    }
    ycocg_r_inverse_16x16_best(rec16[0], rec16[1], rec16[2], sl->blk[0], sl->blk[1], sl->blk[2],
                               16);
}

// ---- intra decision of planar pictures (halved colour planes) ------------------------------

// Index of a QP's run in the decision tables: 0-6, 7-11, 12-16, ..., 37-41, 42-51.
int qp_run(int qp) {
    if (qp <= 6) return 0;
    if (qp >= 42) return 8;
    return (qp - 7) / 5 + 1;
}

// A block whose best prediction leaves a SAD below this is coded without residual.
int intra_skip_threshold(int size, int qp) {
    static constexpr int k4x4[9] = {0, 0, 2, 4, 8, 16, 32, 64, 80};
    static constexpr int k8x8Low[10] = {2, 2, 3, 3, 4, 5, 6, 6, 8, 8};
    static constexpr int k8x8High[4] = {16, 32, 64, 96};
    static constexpr int k16Mid[10] = {32, 38, 44, 56, 64, 72, 80, 92, 104, 128};
    if (size == 4) return k4x4[qp_run(qp)];
    if (size == 8) {
        if (qp <= 11) return 0;
        if (qp <= 21) return k8x8Low[qp - 12];
        if (qp >= 42) return 128;
        return k8x8High[(qp - 22) / 5];
    }
    if (qp <= 6) return 0;
    if (qp <= 11) return 2;
    if (qp <= 21) return qp - 8;
    if (qp <= 31) return k16Mid[qp - 22];
    if (qp <= 36) return 256;
    return qp <= 41 ? 384 : 448;
}

// Threshold of both chroma planes' SAD together (8x8 chroma; 4x4 chroma takes a quarter).
int chroma_skip_threshold(int qp) {
    static constexpr int kChroma[9] = {0, 32, 64, 96, 128, 176, 240, 320, 400};
    return kChroma[qp_run(qp)];
}

// Multiplier of the bit estimate in the rate-distortion costs: max(1, 0.85 * 2^((QP - 12) / 3)).
int rd_lambda(int qp) {
    static constexpr uint16_t kFrom16[36] = {2,    2,    3,    4,    5,    6,    8,    10,   13,
                                             17,   21,   27,   34,   43,   54,   68,   86,   108,
                                             137,  172,  217,  274,  345,  435,  548,  690,  870,
                                             1096, 1381, 1740, 2193, 2763, 3481, 4386, 5526, 6963};
    qp = std::clamp(qp, 0, 51);
    return qp < 16 ? 1 : kFrom16[qp - 16];
}

// Estimated bits of an intra mode code: in a list of two most probable modes 2 (else 5); in a
// list of one, 1 (else 5).
int mode_bits(int mode, int l, int a) {
    if (l == kIntraPlanar) l = kIntraDc;
    if (a == kIntraPlanar) a = kIntraDc;
    if (l == a) return mode == l ? 1 : 5;
    return mode == l || mode == a ? 2 : 5;
}

int log2_size(int n) {
    return n == 4 ? 2 : (n == 8 ? 3 : 4);
}

// Candidate modes of a block: the direction estimate, DC and planar; preset 5 every mode,
// planar first.
int intra_candidates(bool every, int estimate, int* out) {
    if (every) {
        out[0] = kIntraPlanar;
        for (int m = 0; m <= 16; ++m) out[m + 1] = m;
        return 18;
    }
    out[0] = estimate;
    out[1] = kIntraDc;
    out[2] = kIntraPlanar;
    return 3;
}

// One luma block of a trial: mode, class, and its levels in a bank.
struct LumaBlock {
    int mode = kIntraDc;
    int cls = 0;
    int count = 0;
};

// A decided luma unit (the 16x16 block, or one 8x8 quadrant as one block or four 4x4 blocks).
struct LumaUnit {
    bool split4 = false;
    LumaBlock blk[4];
    TovricLevelBank* bank = nullptr;
    int64_t cost = 0;
};

struct Intra420 {
    const TovricEncTable* k;
    TovricEncSlice* sl;
    TovricQpParams qp;
    int cqp;
    int lambda;
    bool every;  // preset 5: every mode, no pre-decision
    bool with_cost;
    alignas(32) int16_t haar[512];
    alignas(32) int16_t haar_max[64];
    alignas(32) uint8_t csrc[2][64];  // halved chroma sources
    uint8_t half_top[2][TOVRIC_EDGE_LEN], half_left[2][TOVRIC_EDGE_LEN];
    int estimates[4][4];  // direction estimates of each quadrant's 4x4 blocks
};

// Predicts, measures and codes one luma block of size n at pixel (bx, by) of the macroblock from
// the given edges; the reconstruction goes into blk[0]. Result: the block's cost (SSD + lambda x
// bits, when costs are asked for).
int64_t luma_block_trial(Intra420* d, const uint8_t* top, const uint8_t* left, int n, int bx,
                         int by, int estimate, int l, int a, LumaBlock* out,
                         TovricLevelRef levels) {
    const TovricEncTable* k = d->k;
    TovricEncSlice* sl = d->sl;
    const uint8_t* src = sl->src[0] + by * 16 + bx;
    uint8_t* dst = sl->blk[0] + by * 16 + bx;
    int modes[18];
    const int count = intra_candidates(d->every, estimate, modes);
    alignas(32) uint8_t pred[2][256];
    int best = -1, best_sad = INT32_MAX, best_mode = kIntraDc;
    const SadBlockFn sad = sad_by_size[log2_size(n)];
    for (int i = 0; i < count; ++i) {
        const int slot = best < 0 ? 0 : 1 - best;
        predict_u8(k, top, left, n, modes[i], pred[slot]);
        const int s = static_cast<int>(sad(src, pred[slot], 16, n));
        if (s < best_sad) {
            best_sad = s;
            best_mode = modes[i];
            best = slot;
        }
    }
    alignas(32) int16_t res[256];
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            res[n * y + x] = static_cast<int16_t>(src[16 * y + x] - pred[best][n * y + x]);
    int bits = mode_bits(best_mode, l, a);
    int cls = 0, nz = 0;
    if (best_sad >= intra_skip_threshold(n, d->qp.qp)) {
        const TovricBlockKind kind = n == 4   ? TovricBlockKind::kIntra4x4
                                     : n == 8 ? TovricBlockKind::kIntra8x8
                                              : TovricBlockKind::k16x16;
        cls = code_residual_block(k, kind, d->qp, 0, res, levels, &nz,
                                  d->with_cost ? &bits : nullptr);
        if (cls < 0) {
            sl->bad = true;
            cls = 0;
        }
    }
    if (!cls) nz = 0;
    k->recon_u8(res, n, pred[best], n, cls, n, 16, dst);
    out->mode = best_mode;
    out->cls = cls;
    out->count = nz;
    if (!d->with_cost) return 0;
    return int64_t{ssd_u8(n, n, src, dst, 16, 16)} + int64_t{d->lambda} * bits;
}

// The whole 16x16 block.
int64_t trial_16x16(Intra420* d, LumaUnit* u) {
    TovricEncSlice* sl = d->sl;
    const int l = *mode_unit(sl, 0, -1, 0), a = *mode_unit(sl, 0, 0, -1);
    const int est = d->k->estimate_intra_direction(sl->src[0], 16, 16);
    u->split4 = false;
    u->cost = luma_block_trial(d, sl->edges.top[0], sl->edges.left[0], 16, 0, 0, est, l, a,
                               &u->blk[0], level_ref(u->bank, 0));
    set_units(sl, 0, 0, 0, 4, u->blk[0].mode);
    return u->cost;
}

// Quadrant q as one 8x8 block.
int64_t trial_8x8(Intra420* d, int q, LumaUnit* u) {
    TovricEncSlice* sl = d->sl;
    const int qx = 2 * (q & 1), qy = 2 * (q >> 1);
    const int l = *mode_unit(sl, 0, qx - 1, qy), a = *mode_unit(sl, 0, qx, qy - 1);
    uint8_t top[TOVRIC_EDGE_LEN], left[TOVRIC_EDGE_LEN];
    intra_subblock_edges_8x8(q, sl->edges.top[0], sl->edges.left[0], sl->blk[0], top, left);
    const int est =
        d->k->estimate_intra_direction(sl->src[0] + 8 * (q >> 1) * 16 + 8 * (q & 1), 16, 8);
    u->split4 = false;
    u->cost = luma_block_trial(d, top, left, 8, 8 * (q & 1), 8 * (q >> 1), est, l, a, &u->blk[0],
                               level_ref(u->bank, 0));
    set_units(sl, 0, qx, qy, 2, u->blk[0].mode);
    return u->cost;
}

// Quadrant q as four 4x4 blocks, each predicted from the ones before it.
int64_t trial_4x4(Intra420* d, int q, LumaUnit* u) {
    TovricEncSlice* sl = d->sl;
    const int qx = 2 * (q & 1), qy = 2 * (q >> 1);
    u->split4 = true;
    u->cost = 0;
    for (int b = 0; b < 4; ++b) {
        const int ux = qx + (b & 1), uy = qy + (b >> 1);
        const int l = *mode_unit(sl, 0, ux - 1, uy), a = *mode_unit(sl, 0, ux, uy - 1);
        int bx, by;
        intra_subblock_position(4 * q + b, 4, &bx, &by);
        uint8_t top[TOVRIC_EDGE_LEN], left[TOVRIC_EDGE_LEN];
        intra_subblock_edges_4x4(4 * q + b, sl->edges.top[0], sl->edges.left[0], sl->blk[0], top,
                                 left);
        u->cost += luma_block_trial(d, top, left, 4, 4 * bx, 4 * by, d->estimates[q][b], l, a,
                                    &u->blk[b], level_ref(u->bank, 16 * b));
        set_units(sl, 0, ux, uy, 1, u->blk[b].mode);
    }
    return u->cost;
}

// Pre-decision of a quadrant from its 4x4 blocks' direction estimates and Haar signatures:
// 1 one 8x8 block, 2 four 4x4 blocks, 0 try both.
int predecide_quadrant(Intra420* d, int q) {
    int sig[4][4];
    for (int b = 0; b < 4; ++b) {
        int bx, by;
        intra_subblock_position(4 * q + b, 4, &bx, &by);
        d->estimates[q][b] =
            d->k->estimate_intra_direction(d->sl->src[0] + 4 * by * 16 + 4 * bx, 16, 4);
        const int16_t* g = d->haar + 256 + 4 * by * 16 + 4 * bx;
        sig[b][0] = g[0];
        sig[b][1] = g[17];
        sig[b][2] = g[34];
        sig[b][3] = g[51];
    }
    int dist = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            int s = 0;
            for (int v = 0; v < 4; ++v) s += std::abs(sig[i][v] - sig[j][v]);
            dist = std::max(dist, s);
        }
    const bool same = d->estimates[q][0] == d->estimates[q][1] &&
                      d->estimates[q][0] == d->estimates[q][2] &&
                      d->estimates[q][0] == d->estimates[q][3];
    if (same) return dist < 150 ? 1 : 0;
    return dist < 700 ? 0 : 2;
}

// The unit decision of one quadrant: one 8x8 block or four 4x4 blocks.
void decide_quadrant(Intra420* d, int q, LumaUnit* u, TovricLevelBank* spare) {
    TovricEncSlice* sl = d->sl;
    const int pre = d->every ? 0 : predecide_quadrant(d, q);
    if (d->every)
        for (int b = 0; b < 4; ++b) d->estimates[q][b] = kIntraDc;
    const bool cost_before = d->with_cost;
    if (pre == 1) {
        trial_8x8(d, q, u);
    } else if (pre == 2) {
        trial_4x4(d, q, u);
    } else {
        d->with_cost = true;
        const int64_t c4 = trial_4x4(d, q, u);
        alignas(32) uint8_t kept[256];
        std::memcpy(kept, sl->blk[0], sizeof(kept));
        LumaUnit whole;
        whole.bank = spare;
        const int64_t cw = trial_8x8(d, q, &whole);
        if (cw < c4) {
            *u = whole;
        } else {
            std::memcpy(sl->blk[0], kept, sizeof(kept));
            const int qx = 2 * (q & 1), qy = 2 * (q >> 1);
            for (int b = 0; b < 4; ++b)
                set_units(sl, 0, qx + (b & 1), qy + (b >> 1), 1, u->blk[b].mode);
        }
        d->with_cost = cost_before;
    }
}

// Chroma decision of a unit (the whole macroblock: 8x8 chroma blocks; quadrant q: 4x4 blocks of
// the halved planes). Returns the chroma mode code (4 = the luma mode) and fills the classes.
int decide_chroma(Intra420* d, int q, int luma_mode, int cls[2], int counts[2],
                  TovricLevelBank* bank) {
    const TovricEncTable* k = d->k;
    TovricEncSlice* sl = d->sl;
    const int n = q < 0 ? 8 : 4;
    const int off = q < 0 ? 0 : (q >> 1) * 32 + (q & 1) * 4;
    uint8_t top[2][TOVRIC_EDGE_LEN], left[2][TOVRIC_EDGE_LEN];
    for (int c = 0; c < 2; ++c) {
        if (n == 8) {
            std::memcpy(top[c], d->half_top[c], TOVRIC_EDGE_LEN);
            std::memcpy(left[c], d->half_left[c], TOVRIC_EDGE_LEN);
        } else {
            std::memset(top[c], 128, TOVRIC_EDGE_LEN);
            std::memset(left[c], 128, TOVRIC_EDGE_LEN);
            intra_subblock_edges_4x4_half(q, d->half_top[c], d->half_left[c], sl->half[c], top[c],
                                          left[c]);
        }
    }
    int cands[5], count = 0;
    if (d->every) {
        for (int m : {kIntraPlanar, 0, 1, 2, kChromaModeFromLuma})
            if (m == kChromaModeFromLuma || m != luma_mode) cands[count++] = m;
    } else {
        const int est =
            k->estimate_chroma_direction(d->csrc[0] + off, d->csrc[1] + off, luma_mode, 8, n);
        if (est != kChromaModeFromLuma) cands[count++] = est;
        cands[count++] = kChromaModeFromLuma;
    }
    const SadBlockFn sad = sad_by_size[log2_size(n)];
    alignas(32) uint8_t pred[2][2][64];
    int best = -1, best_sad = INT32_MAX, slot = 0;
    for (int i = 0; i < count; ++i) {
        const int mode = cands[i] == kChromaModeFromLuma ? luma_mode : cands[i];
        int s = 0;
        for (int c = 0; c < 2; ++c) {
            predict_u8(k, top[c], left[c], n, mode, pred[slot][c]);
            s += static_cast<int>(sad(d->csrc[c] + off, pred[slot][c], 8, n));
        }
        if (s < best_sad) {
            best_sad = s;
            best = i;
            slot = 1 - slot;
        }
    }
    const int won = 1 - slot;
    const int threshold =
        n == 8 ? chroma_skip_threshold(d->qp.qp) : chroma_skip_threshold(d->qp.qp) >> 2;
    const TovricQpParams cq = make_qp_params(d->cqp);
    for (int c = 0; c < 2; ++c) {
        alignas(32) int16_t res[64];
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                res[n * y + x] =
                    static_cast<int16_t>(d->csrc[c][off + 8 * y + x] - pred[won][c][n * y + x]);
        cls[c] = 0;
        counts[c] = 0;
        if (best_sad >= threshold) {
            cls[c] = code_residual_block(
                k, n == 8 ? TovricBlockKind::kIntra8x8 : TovricBlockKind::kIntra4x4, cq, 0, res,
                level_ref(bank, 256 + 64 * c), &counts[c], nullptr);
            if (cls[c] < 0) {
                sl->bad = true;
                cls[c] = 0;
            }
            if (!cls[c]) counts[c] = 0;
        }
        k->recon_u8(res, n, pred[won][c], n, cls[c], n, 8, sl->half[c] + off);
    }
    return cands[best];
}

void write_luma_blocks(TovricEncSlice* sl, int map, const LumaUnit& u, int n, int qx, int qy) {
    const int blocks = u.split4 ? 4 : 1;
    for (int b = 0; b < blocks; ++b) {
        const int ux = qx + (u.split4 ? (b & 1) : 0), uy = qy + (u.split4 ? (b >> 1) : 0);
        const int l = *mode_unit(sl, map, ux - 1, uy), a = *mode_unit(sl, map, ux, uy - 1);
        if (write_luma_mode(&sl->bw, u.blk[b].mode, l, a) != 0) sl->bad = true;
        set_units(sl, map, ux, uy, n / 4, u.blk[b].mode);
    }
}

// SUB_INTRA of a macroblock with halved colour planes: plane 0 as one 16x16 block or per
// quadrant one 8x8 block or four 4x4 blocks; planes 1 and 2 as halved blocks predicted with the
// chroma mode.
void code_intra_420(TovricEncoder* enc, TovricEncSlice* sl, bool clamp) {
    const TovricEncTable* k = &enc->table;
    const int qp = clamp ? std::min(enc->qp, slice_qp2(enc->qp)) : enc->qp;
    put_mb_type(sl, kMbCoded);
    if (sl->slice_type == 1) put(sl, 1, 2);  // mb_submode SUB_INTRA
    put(sl, clamp ? 1 : 0, 1);               // qp_clamp
    sl->avail_cur[sl->mb_x] = 1;
    prepare_edges(enc, sl);

    static thread_local Intra420 d;
    d.k = k;
    d.sl = sl;
    d.qp = make_qp_params(qp);
    d.cqp = chroma_qp(qp);
    d.lambda = rd_lambda(qp);
    d.every = enc->preset == 5;
    d.with_cost = false;
    for (int c = 0; c < 2; ++c) {
        std::memcpy(d.half_top[c], sl->edges.top[c + 1], TOVRIC_EDGE_LEN);
        std::memcpy(d.half_left[c], sl->edges.left[c + 1], TOVRIC_EDGE_LEN);
        k->edge_halve_121(d.half_top[c] + 1);
        k->edge_halve_avg(d.half_left[c] + 1);
        downsample_16x16_to_8x8(sl->src[c + 1], d.csrc[c]);
    }
    k->haar_activity_u8(sl->src[0], d.haar, d.haar_max, 16);

    // The whole block against the quadrants, weighed by cost; presets 1 to 3 take the whole
    // block without weighing when every quadrant's pre-decision finds it uniform.
    // Level banks: [0..3] the quadrants, [4..7] their second trials, [8] the whole block, [9]
    // chroma.
    static thread_local TovricLevelBank banks[10];
    bool try_whole = true, try_split = true;
    if (enc->preset < 4) {
        bool uniform = true;
        for (int q = 0; q < 4; ++q) uniform = predecide_quadrant(&d, q) == 1 && uniform;
        try_split = !uniform;
    }
    LumaUnit whole;
    whole.bank = &banks[8];
    alignas(32) uint8_t whole_rec[256];
    int64_t cost_whole = INT64_MAX;
    if (try_whole) {
        d.with_cost = try_split;
        cost_whole = trial_16x16(&d, &whole);
        std::memcpy(whole_rec, sl->blk[0], sizeof(whole_rec));
    }
    LumaUnit quads[4];
    int64_t cost_split = INT64_MAX;
    if (try_split) {
        d.with_cost = try_whole;
        cost_split = 0;
        for (int q = 0; q < 4; ++q) {
            quads[q].bank = &banks[q];
            decide_quadrant(&d, q, &quads[q], &banks[4 + q]);
            cost_split += quads[q].cost;
        }
    }
    const bool split8 = try_split && !(try_whole && cost_whole <= cost_split);
    if (!split8 && try_split) {
        std::memcpy(sl->blk[0], whole_rec, sizeof(whole_rec));
        set_units(sl, 0, 0, 0, 4, whole.blk[0].mode);
    }

    // Chroma, then the macroblock's fields.
    put(sl, split8 ? 1 : 0, 1);
    const int units = split8 ? 4 : 1;
    for (int q = 0; q < units; ++q) {
        LumaUnit& u = split8 ? quads[q] : whole;
        int ccls[2], ccount[2];
        const int cmode =
            decide_chroma(&d, split8 ? q : -1, u.blk[0].mode, ccls, ccount, &banks[9]);
        const int qx = split8 ? 2 * (q & 1) : 0, qy = split8 ? 2 * (q >> 1) : 0;
        if (split8) put(sl, u.split4 ? 1 : 0, 1);
        const int n = split8 ? (u.split4 ? 4 : 8) : 16;
        write_luma_blocks(sl, 0, u, n, qx, qy);
        if (write_chroma_mode(&sl->bw, cmode) != 0) sl->bad = true;
        int pattern = (ccls[0] ? 2 : 0) | (ccls[1] ? 1 : 0);
        const int blocks = u.split4 ? 4 : 1;
        for (int b = 0; b < blocks; ++b)
            if (u.blk[b].cls) pattern |= 1 << (u.split4 ? 5 - b : 2);
        if ((u.split4 ? write_cbp6(&sl->bw, pattern, qp) : write_cbp_short(&sl->bw, pattern)) != 0)
            sl->bad = true;
        for (int b = 0; b < blocks; ++b) {
            if (!u.blk[b].cls) continue;
            const TovricLevelRef r = level_ref(u.bank, u.split4 ? 16 * b : 0);
            if (write_coeffs_pair(&sl->bw, r.level, r.run, r.sign, u.blk[b].count) != 0)
                sl->bad = true;
        }
        for (int c = 0; c < 2; ++c) {
            if (!ccls[c]) continue;
            const TovricLevelRef r = level_ref(&banks[9], 256 + 64 * c);
            if (write_coeffs_pair(&sl->bw, r.level, r.run, r.sign, ccount[c]) != 0) sl->bad = true;
        }
    }
    for (int c = 0; c < 2; ++c) k->upsample_8x8_to_16x16(sl->half[c], 8, sl->blk[c + 1], 16);
}

// ---- single-plane intra decision (lossy): colour-transform planes of RGB pictures (16-bit)
// and the alpha plane (8-bit) ---------------------------------------------------------------

// Sample-type specific kernels of the single-plane decision.
struct Plane8 {
    using T = uint8_t;
    static void predict(const TovricEncTable* k, const T* top, const T* left, int n, int mode,
                        T* out) {
        predict_u8(k, top, left, n, mode, out);
    }
    static int sad(const TovricEncTable*, int n, const T* src, const T* pred) {
        return static_cast<int>(sad_by_size[log2_size(n)](src, pred, 16, n));
    }
    static uint32_t ssd(const TovricEncTable*, int n, const T* src, const T* rec) {
        return ssd_u8(n, n, src, rec, 16, 16);
    }
    static int estimate(const TovricEncTable* k, const T* src, int n) {
        return k->estimate_intra_direction(src, 16, n);
    }
    static void recon(const TovricEncTable* k, const int16_t* res, const T* pred, int cls, int n,
                      T* dst, int) {
        k->recon_u8(res, n, pred, n, cls, n, 16, dst);
    }
    static void sub8(int q, const T* mt, const T* ml, const T* rec, T* t, T* l) {
        intra_subblock_edges_8x8(q, mt, ml, rec, t, l);
    }
    static void sub4(int b, const T* mt, const T* ml, const T* rec, T* t, T* l) {
        intra_subblock_edges_4x4(b, mt, ml, rec, t, l);
    }
    static void haar(const TovricEncTable* k, const T* src, int16_t* out, int16_t* maxima) {
        k->haar_activity_u8(src, out, maxima, 16);
    }
};

struct Plane16 {
    using T = uint16_t;
    static const int16_t* s16(const T* p) { return reinterpret_cast<const int16_t*>(p); }
    static void predict(const TovricEncTable* k, const T* top, const T* left, int n, int mode,
                        T* out) {
        predict_s16_block(k, top, left, n, mode, out);
    }
    static int sad(const TovricEncTable* k, int n, const T* src, const T* pred) {
        return k->sad_s16(n, n, s16(src), s16(pred), 16, n);
    }
    static uint32_t ssd(const TovricEncTable* k, int n, const T* src, const T* rec) {
        return k->ssd_s16(n, n, s16(src), s16(rec), 16, 16);
    }
    static int estimate(const TovricEncTable* k, const T* src, int n) {
        return k->estimate_intra_direction_s16(s16(src), 16, n);
    }
    static void recon(const TovricEncTable* k, const int16_t* res, const T* pred, int cls, int n,
                      T* dst, int bits) {
        k->recon_s16(res, n, pred, n, cls, n, 16, dst, bits);
    }
    static void sub8(int q, const T* mt, const T* ml, const T* rec, T* t, T* l) {
        intra_subblock_edges_8x8_s16(q, mt, ml, rec, t, l);
    }
    static void sub4(int b, const T* mt, const T* ml, const T* rec, T* t, T* l) {
        intra_subblock_edges_4x4_s16(b, mt, ml, rec, t, l);
    }
    static void haar(const TovricEncTable* k, const T* src, int16_t* out, int16_t* maxima) {
        k->haar_activity_s16(s16(src), out, maxima, 16);
    }
};

template <typename Ops>
struct PlaneTrial {
    using T = typename Ops::T;
    const TovricEncTable* k;
    TovricEncSlice* sl;
    int map;
    const T* src;  // 16x16 source of the plane, rows 16 apart
    T* out;        // its reconstruction so far, rows 16 apart
    const T* mb_top;
    const T* mb_left;
    TovricQpParams qp;
    int lambda;
    int bits;  // sample bits of a 16-bit plane (8 or 9)
    bool every;
    bool with_cost;
    int estimates[4][4];
};

template <typename Ops>
int64_t plane_block_trial(PlaneTrial<Ops>* d, const typename Ops::T* top,
                          const typename Ops::T* left, int n, int bx, int by, int estimate, int l,
                          int a, LumaBlock* out, TovricLevelRef levels) {
    const TovricEncTable* k = d->k;
    using T = typename Ops::T;
    const T* src = d->src + by * 16 + bx;
    T* dst = d->out + by * 16 + bx;
    int modes[18];
    const int count = intra_candidates(d->every, estimate, modes);
    alignas(32) T pred[2][256];
    int best = -1, best_sad = INT32_MAX, best_mode = kIntraDc;
    for (int i = 0; i < count; ++i) {
        const int slot = best < 0 ? 0 : 1 - best;
        Ops::predict(k, top, left, n, modes[i], pred[slot]);
        const int s = Ops::sad(k, n, src, pred[slot]);
        if (s < best_sad) {
            best_sad = s;
            best_mode = modes[i];
            best = slot;
        }
    }
    alignas(32) int16_t res[256];
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            res[n * y + x] =
                static_cast<int16_t>(int{src[16 * y + x]} - int{pred[best][n * y + x]});
    int bits = mode_bits(best_mode, l, a);
    int cls = 0, nz = 0;
    if (best_sad >= intra_skip_threshold(n, d->qp.qp)) {
        const TovricBlockKind kind = n == 4   ? TovricBlockKind::kIntra4x4
                                     : n == 8 ? TovricBlockKind::kIntra8x8
                                              : TovricBlockKind::k16x16;
        cls = code_residual_block(k, kind, d->qp, 0, res, levels, &nz,
                                  d->with_cost ? &bits : nullptr);
        if (cls < 0) {
            d->sl->bad = true;
            cls = 0;
        }
    }
    if (!cls) nz = 0;
    Ops::recon(k, res, pred[best], cls, n, dst, d->bits);
    out->mode = best_mode;
    out->cls = cls;
    out->count = nz;
    if (!d->with_cost) return 0;
    return int64_t{Ops::ssd(k, n, src, dst)} + int64_t{d->lambda} * bits;
}

template <typename Ops>
int64_t plane_trial_16x16(PlaneTrial<Ops>* d, LumaUnit* u) {
    TovricEncSlice* sl = d->sl;
    const int l = *mode_unit(sl, d->map, -1, 0), a = *mode_unit(sl, d->map, 0, -1);
    const int est = Ops::estimate(d->k, d->src, 16);
    u->split4 = false;
    u->cost = plane_block_trial(d, d->mb_top, d->mb_left, 16, 0, 0, est, l, a, &u->blk[0],
                                level_ref(u->bank, 0));
    set_units(sl, d->map, 0, 0, 4, u->blk[0].mode);
    return u->cost;
}

template <typename Ops>
int64_t plane_trial_8x8(PlaneTrial<Ops>* d, int q, LumaUnit* u) {
    TovricEncSlice* sl = d->sl;
    const int qx = 2 * (q & 1), qy = 2 * (q >> 1);
    const int l = *mode_unit(sl, d->map, qx - 1, qy), a = *mode_unit(sl, d->map, qx, qy - 1);
    typename Ops::T top[TOVRIC_EDGE_LEN], left[TOVRIC_EDGE_LEN];
    Ops::sub8(q, d->mb_top, d->mb_left, d->out, top, left);
    const int est = Ops::estimate(d->k, d->src + 8 * (q >> 1) * 16 + 8 * (q & 1), 8);
    u->split4 = false;
    u->cost = plane_block_trial(d, top, left, 8, 8 * (q & 1), 8 * (q >> 1), est, l, a, &u->blk[0],
                                level_ref(u->bank, 0));
    set_units(sl, d->map, qx, qy, 2, u->blk[0].mode);
    return u->cost;
}

template <typename Ops>
int64_t plane_trial_4x4(PlaneTrial<Ops>* d, int q, LumaUnit* u) {
    TovricEncSlice* sl = d->sl;
    const int qx = 2 * (q & 1), qy = 2 * (q >> 1);
    u->split4 = true;
    u->cost = 0;
    for (int b = 0; b < 4; ++b) {
        const int ux = qx + (b & 1), uy = qy + (b >> 1);
        const int l = *mode_unit(sl, d->map, ux - 1, uy), a = *mode_unit(sl, d->map, ux, uy - 1);
        int bx, by;
        intra_subblock_position(4 * q + b, 4, &bx, &by);
        typename Ops::T top[TOVRIC_EDGE_LEN], left[TOVRIC_EDGE_LEN];
        Ops::sub4(4 * q + b, d->mb_top, d->mb_left, d->out, top, left);
        u->cost += plane_block_trial(d, top, left, 4, 4 * bx, 4 * by, d->estimates[q][b], l, a,
                                     &u->blk[b], level_ref(u->bank, 16 * b));
        set_units(sl, d->map, ux, uy, 1, u->blk[b].mode);
    }
    return u->cost;
}

// The pre-decision of a quadrant of a colour-transform plane (as for 8-bit planes).
template <typename Ops>
int plane_predecide(PlaneTrial<Ops>* d, const int16_t* haar, int q) {
    int sig[4][4];
    for (int b = 0; b < 4; ++b) {
        int bx, by;
        intra_subblock_position(4 * q + b, 4, &bx, &by);
        d->estimates[q][b] = Ops::estimate(d->k, d->src + 4 * by * 16 + 4 * bx, 4);
        const int16_t* g = haar + 256 + 4 * by * 16 + 4 * bx;
        sig[b][0] = g[0];
        sig[b][1] = g[17];
        sig[b][2] = g[34];
        sig[b][3] = g[51];
    }
    int dist = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            int s = 0;
            for (int v = 0; v < 4; ++v) s += std::abs(sig[i][v] - sig[j][v]);
            dist = std::max(dist, s);
        }
    const int* e = d->estimates[q];
    const bool same = e[0] == e[1] && e[0] == e[2] && e[0] == e[3];
    if (same) return dist < 150 ? 1 : 0;
    return dist < 700 ? 0 : 2;
}

template <typename Ops>
void plane_decide_quadrant(PlaneTrial<Ops>* d, int pre, int q, LumaUnit* u,
                           TovricLevelBank* spare) {
    if (pre == 1) {
        plane_trial_8x8(d, q, u);
        return;
    }
    if (pre == 2) {
        plane_trial_4x4(d, q, u);
        return;
    }
    const bool cost_before = d->with_cost;
    d->with_cost = true;
    const int64_t c4 = plane_trial_4x4(d, q, u);
    alignas(32) typename Ops::T kept[256];
    std::memcpy(kept, d->out, sizeof(kept));
    LumaUnit whole;
    whole.bank = spare;
    const int64_t cw = plane_trial_8x8(d, q, &whole);
    if (cw < c4) {
        *u = whole;
    } else {
        std::memcpy(d->out, kept, sizeof(kept));
        const int qx = 2 * (q & 1), qy = 2 * (q >> 1);
        for (int b = 0; b < 4; ++b)
            set_units(d->sl, d->map, qx + (b & 1), qy + (b >> 1), 1, u->blk[b].mode);
    }
    d->with_cost = cost_before;
}

// Decides and writes one colour-transform plane of a lossy intra macroblock: one 16x16 block, or
// per quadrant one 8x8 block or four 4x4 blocks, as for the luma of planar pictures.
template <typename Ops>
void code_plane(PlaneTrial<Ops>* d, int preset, bool split_by_predecision) {
    TovricEncSlice* sl = d->sl;
    static thread_local TovricLevelBank banks[9];
    alignas(32) int16_t haar[512], haar_max[64];
    // Presets 4 and 5 weigh the whole block against the quadrants. Presets 1 to 3 code the
    // colour-transform planes as one 16x16 block (there the split costs more bits than it saves
    // distortion unless weighed); the alpha plane weighs both unless every quadrant's
    // pre-decision finds it uniform.
    int pre[4] = {0, 0, 0, 0};
    bool try_split = preset >= 4 || split_by_predecision;
    const bool try_whole = true;
    if (d->every) {
        for (auto& row : d->estimates)
            for (int& e : row) e = kIntraDc;
    } else if (try_split) {
        Ops::haar(d->k, d->src, haar, haar_max);
        bool uniform = true;
        for (int q = 0; q < 4; ++q) {
            pre[q] = plane_predecide(d, haar, q);
            uniform = pre[q] == 1 && uniform;
        }
        if (preset < 4 && uniform) try_split = false;
    }
    LumaUnit whole;
    whole.bank = &banks[8];
    alignas(32) typename Ops::T whole_rec[256];
    int64_t cost_whole = INT64_MAX;
    if (try_whole) {
        d->with_cost = try_split;
        cost_whole = plane_trial_16x16(d, &whole);
        std::memcpy(whole_rec, d->out, sizeof(whole_rec));
    }
    LumaUnit quads[4];
    int64_t cost_split = INT64_MAX;
    if (try_split) {
        d->with_cost = try_whole;
        cost_split = 0;
        for (int q = 0; q < 4; ++q) {
            quads[q].bank = &banks[q];
            plane_decide_quadrant(d, pre[q], q, &quads[q], &banks[4 + q]);
            cost_split += quads[q].cost;
        }
    }
    const bool split8 = try_split && !(try_whole && cost_whole <= cost_split);
    if (!split8 && try_split) {
        std::memcpy(d->out, whole_rec, sizeof(whole_rec));
        set_units(sl, d->map, 0, 0, 4, whole.blk[0].mode);
    }
    put(sl, split8 ? 1 : 0, 1);
    for (int q = 0; q < (split8 ? 4 : 1); ++q) {
        const LumaUnit& u = split8 ? quads[q] : whole;
        if (split8) put(sl, u.split4 ? 1 : 0, 1);
        const int n = split8 ? (u.split4 ? 4 : 8) : 16;
        write_luma_blocks(sl, d->map, u, n, split8 ? 2 * (q & 1) : 0, split8 ? 2 * (q >> 1) : 0);
        int pattern = 0;
        const int blocks = u.split4 ? 4 : 1;
        for (int b = 0; b < blocks; ++b)
            if (u.blk[b].cls) pattern |= 1 << (u.split4 ? 5 - b : 2);
        if ((u.split4 ? write_cbp6(&sl->bw, pattern, d->qp.qp)
                      : write_cbp_short(&sl->bw, pattern)) != 0)
            sl->bad = true;
        for (int b = 0; b < blocks; ++b) {
            if (!u.blk[b].cls) continue;
            const TovricLevelRef r = level_ref(u.bank, u.split4 ? 16 * b : 0);
            if (write_coeffs_pair(&sl->bw, r.level, r.run, r.sign, u.blk[b].count) != 0)
                sl->bad = true;
        }
    }
}

// A lossy 8-bit plane of an intra macroblock (its edges prepared): one 16x16 block or per
// quadrant one 8x8 block or four 4x4 blocks.
void code_plane_lossy_u8(TovricEncoder* enc, TovricEncSlice* sl, int p, int qp) {
    PlaneTrial<Plane8> d{};
    d.k = &enc->table;
    d.sl = sl;
    d.map = p;
    d.src = sl->src[p];
    d.out = sl->blk[p];
    d.mb_top = p == 3 ? sl->edges.alpha_top : sl->edges.top[p];
    d.mb_left = p == 3 ? sl->edges.alpha_left : sl->edges.left[p];
    d.qp = make_qp_params(qp);
    d.lambda = rd_lambda(qp);
    d.bits = 8;
    d.every = enc->preset == 5;
    d.with_cost = false;
    code_plane(&d, enc->preset, true);
}

// The single-plane intra decision of colour-transform plane p (16-bit: 8 bits for plane 0, 9
// for planes 1 and 2) from its edges, coded alone at quantiser qp (lossless at 0).
void decide_plane_s16(TovricEncoder* enc, TovricEncSlice* sl, int p, const uint16_t* top,
                      const uint16_t* left, const uint16_t* src, uint16_t* rec, int qp) {
    if (qp == 0) {
        if (!code_lossless_plane(&enc->table, sl, p, top, left, src, rec)) sl->bad = true;
        return;
    }
    PlaneTrial<Plane16> d{};
    d.k = &enc->table;
    d.sl = sl;
    d.map = p;
    d.src = src;
    d.out = rec;
    d.mb_top = top;
    d.mb_left = left;
    d.qp = make_qp_params(qp);
    d.lambda = rd_lambda(qp);
    d.bits = p == 0 ? 8 : 9;
    d.every = enc->preset == 5;
    d.with_cost = false;
    code_plane(&d, enc->preset, false);
}

void code_intra_rgb(TovricEncoder* enc, TovricEncSlice* sl, bool clamp) {
    put_mb_type(sl, kMbCoded);
    if (sl->slice_type == 1) put(sl, 1, 2);  // mb_submode SUB_INTRA
    put(sl, clamp ? 1 : 0, 1);               // qp_clamp
    sl->avail_cur[sl->mb_x] = 1;
    prepare_edges(enc, sl);
    uint16_t top16[3][TOVRIC_EDGE_LEN], left16[3][TOVRIC_EDGE_LEN];
    ycocg_r_forward_line_best(sl->edges.top[0], sl->edges.top[1], sl->edges.top[2], top16[0],
                              top16[1], top16[2], TOVRIC_EDGE_LEN);
    ycocg_r_forward_line_best(sl->edges.left[0], sl->edges.left[1], sl->edges.left[2], left16[0],
                              left16[1], left16[2], TOVRIC_EDGE_LEN);
    alignas(32) uint16_t src16[3][256];
    alignas(32) uint16_t rec16[3][256] = {};
    colour_fwd_16x16(sl->src[1], sl->src[0], sl->src[2], src16[0], src16[1], src16[2]);
    const int qp = clamp ? slice_qp2(enc->qp) : enc->qp;
    const auto decide = reinterpret_cast<EncIntraPlaneS16Fn>(enc->table.mode_decision[3]);
    for (int p = 0; p < 3; ++p) decide(enc, sl, p, top16[p], left16[p], src16[p], rec16[p], qp);
    ycocg_r_inverse_16x16_best(rec16[0], rec16[1], rec16[2], sl->blk[0], sl->blk[1], sl->blk[2],
                               16);
}

// ---- predicted macroblocks -----------------------------------------------------------------

enum : int { kSubPredictedCopy = 0, kSubIntra = 1, kSubInter = 2, kSubPlane = 3 };

// Search range of the motion search in pixels.
constexpr int kSearchRange = 16;

// Per-quantiser constants of the predicted macroblocks.
int pred_skip_threshold(int qp) {
    static constexpr int kRuns[9] = {0, 64, 128, 192, 256, 320, 384, 448, 512};
    return kRuns[qp_run(qp)];
}

uint16_t edge_factor(int qp) {
    return static_cast<uint16_t>((141 - 3 * qp) / 10);
}

int detail_threshold(int qp) {
    static constexpr uint16_t kDetail[52] = {
        5,   6,   7,   8,   9,   10,  11,   13,   14,   16,   18,   20,   23,
        26,  29,  33,  37,  41,  47,  52,   59,   66,   74,   83,   94,   105,
        118, 132, 149, 167, 188, 211, 236,  265,  298,  335,  376,  422,  473,
        531, 596, 670, 752, 844, 946, 1063, 1193, 1340, 1504, 1689, 1893, 2127};
    return kDetail[std::clamp(qp, 0, 51)];
}

int mv_cost(int qp, int d) {
    return enc_mv_cost(qp, d);
}

// The availability code of the macroblock, as the decoder computes it for vector prediction.
uint16_t mb_edge_code(const TovricEncSlice* sl) {
    if (sl->mb_y != sl->first_row) return intra_edge_code(sl->avail_above, sl->avail_cur, sl->mb_x);
    if ((sl->mb_x != 0 || sl->mb_y != 0) && sl->avail_cur[sl->mb_x - 1]) return 0x1111;
    return (sl->mb_x == 0 && sl->mb_y == 0) ? 0x1111 : 0x1110;
}

// The analysis of a predicted macroblock: the predicted vector, the skip test's result and the
// vector the search chose with its cost.
using PredAnalysis = TovricPredAnalysis;

// A vector keeps the whole 16x16 block inside the previous picture's macroblocks (the
// decoder's clamp then changes nothing, and no margin sample is ever read).
bool vector_inside(const TovricEncoder* enc, const TovricEncSlice* sl, TovricMv v) {
    const int64_t x = int64_t{sl->px} + v.x, y = int64_t{sl->py} + v.y;
    return x >= 0 && y >= 0 && x <= 16 * int64_t{enc->mb_cols} - 16 &&
           y <= 16 * int64_t{enc->mb_rows} - 16;
}

const uint8_t* ref_at(const TovricEncoder* enc, const TovricEncSlice* sl, int p, TovricMv v) {
    return plane_at(enc->prev, p, sl->px + v.x, sl->py + v.y);
}

int ref_sad(const TovricEncoder* enc, const TovricEncSlice* sl, int p, TovricMv v, bool capped) {
    const uint8_t* r = ref_at(enc, sl, p, v);
    const int stride = plane_stride(enc->prev, p);
    if (capped) return enc->table.sad_u8_capped(16, 16, r, sl->src[p], stride, 16);
    return static_cast<int>(sad_16x16(r, sl->src[p], stride, 16));
}

// Skip test: 0 the prediction at the predicted vector is good enough as it stands, 2 a motion
// search is worth it, 1 the macroblock is better coded on its own.
void test_skip(const TovricEncoder* enc, const TovricEncSlice* sl, PredAnalysis* a) {
    const bool colour = sl->pass == 0;
    const int p0 = colour ? 0 : 3;
    a->result = kSubIntra;
    if (!a->inside) return;
    const int h = ref_sad(enc, sl, p0, a->predicted, true);
    a->tested_sad = h;
    if (h < 0) return;
    const int thr = pred_skip_threshold(enc->qp);
    if (colour ? h <= thr : h == 0) {
        if (!colour) {
            a->result = kSubPredictedCopy;
            return;
        }
        const int h1 = ref_sad(enc, sl, 1, a->predicted, true);
        const int h2 = ref_sad(enc, sl, 2, a->predicted, true);
        if (h1 >= 0 && h2 >= 0 && h1 <= 4 * thr && h2 <= 4 * thr) a->result = kSubPredictedCopy;
        return;
    }
    const uint32_t edge = enc->table.edge_activity_16x16(sl->src[p0]);
    a->result = static_cast<uint32_t>(h) * edge_factor(enc->qp) < edge ? kSubInter : kSubIntra;
}

// Motion search around the predicted vector: every vector of the range (preset 5), or the
// hexagon pattern (presets 1 to 4). Vectors that would leave the picture are not tried.
void search_motion_full(const TovricEncoder* enc, const TovricEncSlice* sl, PredAnalysis* a) {
    const int p0 = sl->pass == 0 ? 0 : 3;
    const int qp = enc->qp;
    a->searched = true;
    const TovricMv c = a->predicted;
    {
        int best = INT32_MAX;
        for (int dx = -kSearchRange; dx <= kSearchRange; ++dx)
            for (int dy = -kSearchRange; dy <= kSearchRange; ++dy) {
                const TovricMv v{c.x + dx, c.y + dy};
                if (!vector_inside(enc, sl, v)) continue;
                const int cost = ref_sad(enc, sl, p0, v, false) + mv_cost(qp, dx) + mv_cost(qp, dy);
                if (cost < best) {
                    best = cost;
                    a->chosen = v;
                }
            }
        a->cost = best;
    }
}

void search_motion_hexagon(const TovricEncoder* enc, const TovricEncSlice* sl, PredAnalysis* a) {
    const bool colour = sl->pass == 0;
    const int p0 = colour ? 0 : 3;
    const int qp = enc->qp;
    a->searched = true;
    const TovricMv c = a->predicted;
    a->chosen = c;
    if (a->tested_sad >= 0 && a->tested_sad < 800) {
        a->cost = a->tested_sad;
        return;
    }
    const bool capped = !colour;
    auto cost_at = [&](TovricMv v) {
        if (!vector_inside(enc, sl, v)) return INT32_MAX;
        const int s = ref_sad(enc, sl, p0, v, capped);
        if (s < 0) return INT32_MAX;
        return s + mv_cost(qp, 4 * (v.x - c.x)) + mv_cost(qp, 4 * (v.y - c.y));
    };
    static constexpr int kHex[7][2] = {{-1, -2}, {-2, 0}, {-1, 2}, {1, 2},
                                       {2, 0},   {1, -2}, {-1, -2}};
    const int sad_c = a->tested_sad >= 0 ? a->tested_sad : ref_sad(enc, sl, p0, c, false);
    int best = sad_c + 2 * mv_cost(qp, 0);
    TovricMv bv = c;
    int w = 0;
    for (int i = 1; i <= 6; ++i) {
        const int cost = cost_at({c.x + kHex[i][0], c.y + kHex[i][1]});
        if (cost < best) {
            best = cost;
            bv = {c.x + kHex[i][0], c.y + kHex[i][1]};
            w = i;
        }
    }
    auto wrap = [](int i) { return i < 1 ? i + 6 : (i > 6 ? i - 6 : i); };
    bool improved = w != 0;
    for (int pass = 0; improved && pass < (kSearchRange >> 1) - 2; ++pass) {
        improved = false;
        const TovricMv start = bv;
        for (int i = -1; i <= 1; ++i) {
            const int idx = wrap(w + i);
            const TovricMv v{start.x + kHex[idx][0], start.y + kHex[idx][1]};
            const int cost = cost_at(v);
            if (cost < best) {
                best = cost;
                bv = v;
                w = idx;
                improved = true;
            }
        }
        w = wrap(w);
    }
    static constexpr int kRing[8][2] = {{-1, 0}, {-1, 1}, {0, 1},  {1, 1},
                                        {1, 0},  {1, -1}, {0, -1}, {-1, -1}};
    const TovricMv centre = bv;
    for (const auto& d : kRing) {
        const TovricMv v{centre.x + d[0], centre.y + d[1]};
        const int cost = cost_at(v);
        if (cost < best) {
            best = cost;
            bv = v;
        }
    }
    a->chosen = bv;
    a->cost = best;
}

void analyse_predicted(const TovricEncoder* enc, TovricEncSlice* sl, PredAnalysis* a) {
    *a = PredAnalysis{};
    vector_predict(sl->mv_above.data(), &a->predicted, sl->px, mb_edge_code(sl), sl->mv_cur.data(),
                   enc->mb_cols);
    a->inside = vector_inside(enc, sl, a->predicted);
    test_skip(enc, sl, a);
}

// Whether a residual block has detail worth coding: one Haar cell reaches the threshold.
bool residual_has_detail(const TovricEncTable* k, const int16_t* res, int qp) {
    alignas(32) int16_t out[512];
    alignas(32) int16_t maxima[64];
    k->haar_activity_s16(res, out, maxima, 16);
    const int t = detail_threshold(qp);
    for (int i = 0; i < 64; ++i)
        if (maxima[i] >= t) return true;
    return false;
}

// Codes the residual of one full-resolution plane of a predicted macroblock onto its
// prediction in blk[p] at quantiser qp: split8, the inter pattern, then four 8x8 or one 16x16
// block (at quantiser 0 without transform). Only the pattern's luma bits are used. An unsplit
// block is coded when `code_whole` says its prediction is not good enough as it stands.
void code_inter_plane(TovricEncoder* enc, TovricEncSlice* sl, int p, int qp, bool code_whole) {
    const TovricEncTable* k = &enc->table;
    const TovricQpParams qpp = make_qp_params(qp);
    const bool lossless = qp == 0;
    alignas(32) int16_t res[256];
    for (int i = 0; i < 256; ++i) res[i] = static_cast<int16_t>(sl->src[p][i] - sl->blk[p][i]);
    const bool split8 = lossless || residual_has_detail(k, res, qp);
    static thread_local TovricLevelBank bank;
    int pattern = 0, counts[4] = {}, cls[4] = {};
    alignas(32) int16_t blocks[4][64];
    if (split8) {
        for (int b = 0; b < 4; ++b) {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    blocks[b][8 * y + x] = res[(8 * (b >> 1) + y) * 16 + 8 * (b & 1) + x];
            cls[b] = code_residual_block(
                k, lossless ? TovricBlockKind::kLossless8x8 : TovricBlockKind::kInter8x8, qpp, 0,
                blocks[b], level_ref(&bank, 64 * b), &counts[b], nullptr);
            if (cls[b] < 0) {
                sl->bad = true;
                return;
            }
            if (cls[b]) pattern |= 1 << (5 - b);
        }
    } else if (code_whole) {
        cls[0] = code_residual_block(
            k, lossless ? TovricBlockKind::kLossless16x16 : TovricBlockKind::k16x16, qpp, 0, res,
            level_ref(&bank, 0), &counts[0], nullptr);
        if (cls[0] < 0) {
            sl->bad = true;
            return;
        }
        if (cls[0]) pattern = 4;
    }
    put(sl, split8 ? 1 : 0, 1);
    if ((split8 ? write_cbp8(&sl->bw, pattern, qp) : write_cbp_short(&sl->bw, pattern)) != 0)
        sl->bad = true;
    const int n = split8 ? 8 : 16;
    for (int b = 0; b < (split8 ? 4 : 1); ++b) {
        if (!cls[b]) continue;
        const TovricLevelRef r = level_ref(&bank, split8 ? 64 * b : 0);
        if (write_coeffs_large(&sl->bw, split8 ? 3 : 4, r.level, r.run, r.sign, counts[b]) != 0)
            sl->bad = true;
        uint8_t* out = sl->blk[p] + (b >> 1) * 8 * 16 + (b & 1) * 8;
        const int16_t* c = split8 ? blocks[b] : res;
        if (lossless)
            k->recon_u8_or_copy(c, n, out, 16, 1, n, 16, out);
        else
            k->recon_u8(c, n, out, 16, cls[b], n, 16, out);
    }
}

// The colour planes' residual of a predicted macroblock with halved planes 1 and 2.
void code_inter_420(TovricEncoder* enc, TovricEncSlice* sl, const PredAnalysis& a) {
    const TovricEncTable* k = &enc->table;
    const int qp = enc->qp;
    const TovricQpParams qpp = make_qp_params(qp);
    alignas(32) int16_t res[256];
    for (int i = 0; i < 256; ++i) res[i] = static_cast<int16_t>(sl->src[0][i] - sl->blk[0][i]);
    const bool split8 = residual_has_detail(k, res, qp);
    static thread_local TovricLevelBank bank;
    int pattern = 0, counts[6] = {}, cls[6] = {};
    alignas(32) int16_t blocks[6][64];
    if (split8) {
        for (int b = 0; b < 4; ++b) {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    blocks[b][8 * y + x] = res[(8 * (b >> 1) + y) * 16 + 8 * (b & 1) + x];
            cls[b] = code_residual_block(k, TovricBlockKind::kInter8x8, qpp, 0, blocks[b],
                                         level_ref(&bank, 64 * b), &counts[b], nullptr);
            if (cls[b] < 0) {
                sl->bad = true;
                return;
            }
            if (cls[b]) pattern |= 1 << (5 - b);
        }
    } else if (a.cost >= pred_skip_threshold(qp)) {
        cls[0] = code_residual_block(k, TovricBlockKind::k16x16, qpp, 0, res, level_ref(&bank, 0),
                                     &counts[0], nullptr);
        if (cls[0] < 0) {
            sl->bad = true;
            return;
        }
        if (cls[0]) pattern = 4;
    }
    // Planes 1 and 2: one 8x8 block each at half resolution.
    const TovricQpParams cq = make_qp_params(chroma_qp(qp));
    alignas(32) uint8_t src_half[64], pred_half[2][64];
    static thread_local TovricLevelBank cbank;
    for (int c = 0; c < 2; ++c) {
        downsample_16x16_to_8x8(sl->src[c + 1], src_half);
        downsample_16x16_to_8x8(sl->blk[c + 1], pred_half[c]);
        for (int i = 0; i < 64; ++i)
            blocks[4 + c][i] = static_cast<int16_t>(src_half[i] - pred_half[c][i]);
        cls[4 + c] = code_residual_block(k, TovricBlockKind::kInter8x8, cq, 0, blocks[4 + c],
                                         level_ref(&cbank, 64 * c), &counts[4 + c], nullptr);
        if (cls[4 + c] < 0) {
            sl->bad = true;
            return;
        }
        if (cls[4 + c]) pattern |= 2 >> c;
    }
    put(sl, split8 ? 1 : 0, 1);
    if ((split8 ? write_cbp8(&sl->bw, pattern, qp) : write_cbp_short(&sl->bw, pattern)) != 0)
        sl->bad = true;
    const int n = split8 ? 8 : 16;
    for (int b = 0; b < (split8 ? 4 : 1); ++b) {
        if (!cls[b]) continue;
        const TovricLevelRef r = level_ref(&bank, split8 ? 64 * b : 0);
        if (write_coeffs_large(&sl->bw, split8 ? 3 : 4, r.level, r.run, r.sign, counts[b]) != 0)
            sl->bad = true;
        uint8_t* out = sl->blk[0] + (b >> 1) * 8 * 16 + (b & 1) * 8;
        k->recon_u8(split8 ? blocks[b] : res, n, out, 16, cls[b], n, 16, out);
    }
    for (int c = 0; c < 2; ++c) {
        if (!cls[4 + c]) continue;
        const TovricLevelRef r = level_ref(&cbank, 64 * c);
        if (write_coeffs_large(&sl->bw, 3, r.level, r.run, r.sign, counts[4 + c]) != 0)
            sl->bad = true;
        uint8_t* plane = sl->blk[c + 1];
        if (cls[4 + c] == TOVRIC_CLASS_DC) {
            k->recon_u8(blocks[4 + c], 8, plane, 16, 1, 16, 16, plane);
        } else {
            k->recon_u8(blocks[4 + c], 8, pred_half[c], 8, cls[4 + c], 8, 8, sl->half[c]);
            k->upsample_8x8_to_16x16(sl->half[c], 8, plane, 16);
        }
    }
}

void fetch_prediction(TovricEncoder* enc, TovricEncSlice* sl, TovricMv v) {
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        enc->table.copy_16x16_u8(ref_at(enc, sl, p, v), sl->blk[p], plane_stride(enc->prev, p), 16);
}

// Writes a predicted macroblock: SUB_PREDICTED_COPY at the predicted vector, or SUB_INTER at the
// searched vector with its residual.
void code_predicted(TovricEncoder* enc, TovricEncSlice* sl, const PredAnalysis& a) {
    put_mb_type(sl, kMbCoded);
    if (a.result == kSubPredictedCopy) {
        put(sl, kSubPredictedCopy, 2);
        sl->mv_cur[static_cast<size_t>(sl->mb_x)] = a.predicted;
        fetch_prediction(enc, sl, a.predicted);
        return;
    }
    put(sl, kSubInter, 2);
    put(sl, 0, 1);  // qp_clamp
    if (bw_put_se(&sl->bw, a.chosen.x - a.predicted.x) != 0 ||
        bw_put_se(&sl->bw, a.chosen.y - a.predicted.y) != 0)
        sl->bad = true;
    sl->mv_cur[static_cast<size_t>(sl->mb_x)] = a.chosen;
    fetch_prediction(enc, sl, a.chosen);
    if (sl->pass == 1) {
        code_inter_plane(enc, sl, 3, enc->qp, true);
    } else if (!enc->rgb_mode) {
        code_inter_420(enc, sl, a);
    } else {
        for (int p = 0; p < 3; ++p)
            code_inter_plane(enc, sl, p, enc->qp, a.cost >= pred_skip_threshold(enc->qp));
    }
}

// Quantiser step below the macroblock's of the residual of a SUB_PLANE macroblock.
constexpr int kQpStep = 5;

// SUB_PLANE: every colour plane repeats the previous picture's co-located block and plane p
// adds its residual, at the slice's lower quantiser less the step.
void code_sub_plane(TovricEncoder* enc, TovricEncSlice* sl, int p) {
    put_mb_type(sl, kMbCoded);
    put(sl, kSubPlane, 2);
    put(sl, static_cast<uint32_t>(p), 2);  // plane_sel
    fetch_prediction(enc, sl, TovricMv{0, 0});
    sl->keep_history = true;
    code_inter_plane(enc, sl, p, std::max(0, std::min(enc->qp, slice_qp2(enc->qp)) - kQpStep),
                     true);
}

// ---- PCM -----------------------------------------------------------------------------------

void code_pcm(TovricEncSlice* sl) {
    put_mb_type(sl, kMbPcm);
    put_align(sl);
    for (int p = first_plane(sl); p <= last_plane(sl); ++p) {
        for (int i = 0; i < 256; i += 4) {
            uint32_t word;
            std::memcpy(&word, sl->src[p] + i, 4);
            put(sl,
                (uint32_t{sl->src[p][i]} << 24) | (uint32_t{sl->src[p][i + 1]} << 16) |
                    (uint32_t{sl->src[p][i + 2]} << 8) | sl->src[p][i + 3],
                32);
            (void)word;
        }
        std::memcpy(sl->blk[p], sl->src[p], 256);
    }
}

// ---- the macroblock loop -------------------------------------------------------------------

// Whether the macroblock's source equals the source samples at (x, y) of `planes` (this
// picture's or the previous one's): a hash match is confirmed on the pixels before a copy is
// coded, so that a hash collision never puts wrong samples into the picture.
bool same_source(const TovricEncoder* enc, const TovricEncSlice* sl,
                 const std::vector<uint8_t>* planes, int x, int y) {
    if (x < 0 || y < 0 || x + 16 > 16 * enc->mb_cols || y + 16 > 16 * enc->mb_rows) return false;
    for (int p = first_plane(sl); p <= last_plane(sl); ++p) {
        if (planes[p].size() != enc->source[p].size()) return false;
        const uint8_t* r = planes[p].data() + static_cast<ptrdiff_t>(y) * enc->src_stride + x;
        for (int row = 0; row < 16; ++row)
            if (std::memcmp(sl->src[p] + 16 * row,
                            r + static_cast<ptrdiff_t>(row) * enc->src_stride, 16) != 0)
                return false;
    }
    return true;
}

// ---- reference history ---------------------------------------------------------------------

bool history_kept(const TovricEncoder* enc) {
    return !enc->intra_only && enc->ref_count > 0 && !enc->hist_count.empty();
}

size_t mb_index(const TovricEncoder* enc, const TovricEncSlice* sl) {
    return static_cast<size_t>(sl->mb_y) * static_cast<size_t>(enc->mb_cols) +
           static_cast<size_t>(sl->mb_x);
}

uint8_t& hist_order(TovricEncoder* enc, int pass, int k, size_t mb) {
    return enc->hist_order[pass][k][mb];
}

uint8_t* hist_rec(TovricEncoder* enc, size_t mb, int slot, int p) {
    return enc->hist_rec.data() +
           ((mb * kEncMaxRefCount + static_cast<size_t>(slot)) * 4 + static_cast<size_t>(p)) * 256;
}

uint8_t* hist_src(TovricEncoder* enc, size_t mb, int slot, int p) {
    return enc->hist_src.data() +
           ((mb * kEncMaxRefCount + static_cast<size_t>(slot)) * 4 + static_cast<size_t>(p)) * 256;
}

size_t hist_pass_entry(size_t mb, int slot, int pass) {
    return (mb * kEncMaxRefCount + static_cast<size_t>(slot)) * 2 + static_cast<size_t>(pass);
}

// Entry h of the macroblock's history moves to the front; entries 0..h-1 move back by one.
void hist_rotate(TovricEncoder* enc, int pass, size_t mb, int h) {
    const uint8_t slot = hist_order(enc, pass, h, mb);
    for (int k = h; k > 0; --k) hist_order(enc, pass, k, mb) = hist_order(enc, pass, k - 1, mb);
    hist_order(enc, pass, 0, mb) = slot;
}

// The decoder's choice of slot: with an index the entry a history copy shows, without one the
// slot that receives the macroblock's new content.
void hist_select(TovricEncoder* enc, int pass, size_t mb, int h) {
    const int ref_count = enc->ref_count;
    uint8_t& cnt = enc->hist_count[mb];
    if (h >= 0) {
        if (cnt < h + 1) cnt = static_cast<uint8_t>(h + 1);
        hist_rotate(enc, pass, mb, h);
    } else if (cnt >= ref_count) {
        hist_rotate(enc, pass, mb, ref_count - 1);
    } else {
        hist_rotate(enc, pass, mb, cnt);
        ++cnt;
    }
}

// An intra slice starts every macroblock's history afresh.
void hist_begin_mb(TovricEncoder* enc, TovricEncSlice* sl) {
    sl->hist_index = -1;
    sl->keep_history = false;
    if (!history_kept(enc) || sl->slice_type != 0) return;
    const size_t mb = mb_index(enc, sl);
    for (int k = 0; k < enc->ref_count; ++k)
        hist_order(enc, sl->pass, k, mb) = static_cast<uint8_t>(k);
    enc->hist_count[mb] = 1;
}

// After a macroblock: a history copy only brings its entry to the front; any other content is
// stored into the slot the decoder chooses, with its source samples and row hashes.
void hist_store_mb(TovricEncoder* enc, TovricEncSlice* sl) {
    if (!history_kept(enc)) return;
    const size_t mb = mb_index(enc, sl);
    if (sl->hist_index >= 0) {
        hist_select(enc, sl->pass, mb, sl->hist_index);
        return;
    }
    if (sl->slice_type == 1 && !sl->keep_history) hist_select(enc, sl->pass, mb, -1);
    const int slot = hist_order(enc, sl->pass, 0, mb);
    for (int p = first_plane(sl); p <= last_plane(sl); ++p) {
        std::memcpy(hist_rec(enc, mb, slot, p), sl->blk[p], 256);
        std::memcpy(hist_src(enc, mb, slot, p), sl->src[p], 256);
    }
    const size_t e = hist_pass_entry(mb, slot, sl->pass);
    const uint32_t* rows = hash_image_rows(&enc->hash_cur[sl->pass], sl->mb_x, sl->mb_y);
    if (rows) std::memcpy(enc->hist_hash.data() + e * 16, rows, 16 * sizeof(uint32_t));
    enc->hist_valid[e] = rows ? 1 : 0;
}

// Whether entry i of the macroblock's history of this pass holds exactly the source.
bool history_matches(TovricEncoder* enc, const TovricEncSlice* sl, int i) {
    const size_t mb = mb_index(enc, sl);
    if (i >= enc->hist_count[mb]) return false;
    const int slot = hist_order(enc, sl->pass, i, mb);
    if (!enc->hist_valid[hist_pass_entry(mb, slot, sl->pass)]) return false;
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        if (std::memcmp(hist_src(enc, mb, slot, p), sl->src[p], 256) != 0) return false;
    return true;
}

void fetch_history(TovricEncoder* enc, TovricEncSlice* sl, int i) {
    const size_t mb = mb_index(enc, sl);
    const int slot = hist_order(enc, sl->pass, i, mb);
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        std::memcpy(sl->blk[p], hist_rec(enc, mb, slot, p), 256);
    sl->hist_index = i;
}

// The copy search of the slice's current pass.
TovricCopySearch copy_search(TovricEncoder* enc, const TovricEncSlice* sl) {
    const int k = sl->pass == 0 ? 0 : 1;
    TovricCopySearch s{};
    s.table = &enc->table;
    s.mb_cols = enc->mb_cols;
    s.mb_rows = enc->mb_rows;
    s.height = enc->g_height;
    s.slice_first_row = sl->first_row;
    s.slice_end_row = sl->end_row;
    s.copy_window_mbs = TOVRIC_COPY_WINDOW_MBS;
    s.scroll_range = TOVRIC_SCROLL_RANGE;
    s.lossy = enc->qp > 0;
    s.slice_mode = enc->qp == 0 ? 0 : 2;
    s.predicted = sl->slice_type == 1;
    s.alpha = sl->pass != 0;
    s.cur = const_cast<TovricHashImage*>(&enc->hash_cur[k]);
    s.prev = &enc->hash_prev[k];
    s.type_map = sl->pass == 0 && !enc->type_map.empty() ? enc->type_map.data() : nullptr;
    return s;
}

// Writes the copy the search found, after confirming it on the pixels; true when written (the
// reconstruction is then in blk).
bool code_copy(TovricEncoder* enc, TovricEncSlice* sl) {
    const TovricCopySearch s = copy_search(enc, sl);
    TovricMbSource src{};
    src.stride = enc->src_stride;
    const ptrdiff_t at = static_cast<ptrdiff_t>(sl->py) * enc->src_stride + sl->px;
    for (int p = first_plane(sl), i = 0; p <= last_plane(sl); ++p, ++i)
        src.plane[i] = enc->source[p].data() + at;
    const bool predicted = sl->slice_type == 1;
    const bool kept = predicted && history_kept(enc);
    TovricMbHistory history{};
    if (kept) {
        // The stored row hashes of the macroblock's older contents, newest first; an entry this
        // pass never stored into gets hashes that cannot match, and is refused on the pixels.
        static const uint32_t kNever[16] = {};
        const size_t mb = mb_index(enc, sl);
        history.count = std::min<int>(enc->hist_count[mb], TOVRIC_HISTORY_DEPTH);
        for (int i = 0; i < history.count; ++i) {
            const size_t e = hist_pass_entry(mb, hist_order(enc, sl->pass, i, mb), sl->pass);
            history.hashes[i] = enc->hist_valid[e] ? enc->hist_hash.data() + e * 16 : kNever;
        }
    } else if (predicted && enc->have_prev) {
        history.hashes[0] = hash_image_rows(s.prev, sl->mb_x, sl->mb_y);
        history.count = history.hashes[0] ? 1 : 0;
    }
    TovricCopyFinding f{};
    const int r =
        s.alpha ? find_copy_alpha(&s, &src, &history, sl->mb_x, sl->mb_y, &sl->copy_state, &f)
                : find_copy_colour(&s, &src, &history, sl->mb_x, sl->mb_y, &sl->copy_state, &f);
    if (r != TOVRIC_OK) return false;
    const TovricPlaneSet* rec = enc->recon;
    if (predicted) {
        const bool prev_ok = enc->have_prev && enc->have_prev_source;
        if (f.copy_neighbour && kept) {
            // Unchanged against the newest content of the macroblock.
            if (!history_matches(enc, sl, 0)) return false;
            put_mb_type(sl, kMbCopyNeighbour);
            fetch_history(enc, sl, 0);
            return true;
        }
        if (f.copy_neighbour) {
            if (!prev_ok || !same_source(enc, sl, enc->prev_source, sl->px, sl->py)) return false;
            put_mb_type(sl, kMbCopyNeighbour);
            fetch_block(enc, sl, enc->prev, sl->px, sl->py);
            return true;
        }
        if (f.copy_found && f.use_ref_history) {
            // An older content of the macroblock comes back.
            const int i = f.ref_index;
            if (!kept || i < 1 || i >= enc->ref_count || !history_matches(enc, sl, i)) return false;
            put_mb_type(sl, kMbCopyVector);
            put(sl, 1, 1);  // use_ref_history
            put_ue(sl, static_cast<uint32_t>(i - 1));
            fetch_history(enc, sl, i);
            sl->all_copies = false;
            return true;
        }
        if (!f.copy_found) return false;
        if (f.from_current) {
            const int sx = sl->px - 16 * f.mv_x, sy = sl->py - 16 * f.mv_y;
            if (!same_source(enc, sl, enc->source, sx, sy)) return false;
            put_mb_type(sl, kMbCopyVector);
            if (enc->ref_count >= 2) put(sl, 0, 1);  // use_ref_history
            put(sl, 1, 1);                           // from_current
            if (f.copy_left) {
                put(sl, 1, 1);
            } else if (f.copy_up) {
                put(sl, 1, 2);
            } else {
                put(sl, 0, 2);  // neither (16, 0) nor (0, 16)
                if (bw_put_se(&sl->bw, f.mv_x) != 0 ||
                    bw_put_ue(&sl->bw, static_cast<uint32_t>(f.mv_y)) != 0)
                    sl->bad = true;
            }
            fetch_block(enc, sl, rec, sx, sy);
            sl->avail_cur[sl->mb_x] = 1;
        } else {
            // The previous picture shifted vertically (a scroll).
            const int sy = sl->py - f.shift_y;
            if (!prev_ok || !same_source(enc, sl, enc->prev_source, sl->px, sy)) return false;
            put_mb_type(sl, kMbCopyVector);
            if (enc->ref_count >= 2) put(sl, 0, 1);  // use_ref_history
            put(sl, 0, 1);                           // from the previous picture
            if (bw_put_se(&sl->bw, f.shift_y) != 0) sl->bad = true;
            fetch_block(enc, sl, enc->prev, sl->px, sy);
        }
        sl->all_copies = false;
        return true;
    }
    if (f.copy_neighbour) {
        const int sx = sl->mb_x ? sl->px - 16 : sl->px, sy = sl->mb_x ? sl->py : sl->py - 16;
        if (!same_source(enc, sl, enc->source, sx, sy)) return false;
        put_mb_type(sl, kMbCopyNeighbour);
        fetch_block(enc, sl, rec, sx, sy);
        sl->avail_cur[sl->mb_x] = 1;
        return true;
    }
    if (!f.copy_found) return false;
    const int sx = sl->px - 16 * f.mv_x, sy = sl->py - 16 * f.mv_y;
    if (f.mv_y < 0 || (f.mv_y == 0 && f.mv_x <= 0)) return false;
    if (!same_source(enc, sl, enc->source, sx, sy)) return false;
    put_mb_type(sl, kMbCopyVector);
    if (f.copy_up) {
        put(sl, 1, 1);  // copy_up
    } else {
        put(sl, 0, 1);
        if (bw_put_se(&sl->bw, f.mv_x) != 0 ||
            bw_put_ue(&sl->bw, static_cast<uint32_t>(f.mv_y)) != 0)
            sl->bad = true;
    }
    fetch_block(enc, sl, rec, sx, sy);
    sl->avail_cur[sl->mb_x] = 1;
    return true;
}

void load_source(TovricEncoder* enc, TovricEncSlice* sl) {
    for (int p = first_plane(sl); p <= last_plane(sl); ++p) {
        const uint8_t* s =
            enc->source[p].data() + static_cast<ptrdiff_t>(sl->py) * enc->src_stride + sl->px;
        for (int row = 0; row < 16; ++row)
            std::memcpy(sl->src[p] + 16 * row, s + static_cast<ptrdiff_t>(row) * enc->src_stride,
                        16);
    }
}

int64_t colour_ssd(const TovricEncSlice* sl) {
    int64_t d = 0;
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 256; ++i) {
            const int e = sl->src[p][i] - sl->blk[p][i];
            d += e * e;
        }
    return d;
}

enum class Method { kDpcm, kPalette, kIntra };

void run_method(TovricEncoder* enc, TovricEncSlice* sl, Method m, bool clamp) {
    switch (m) {
        case Method::kDpcm:
            code_dpcm(enc, sl);
            break;
        case Method::kPalette:
            code_palette(enc, sl);
            break;
        case Method::kIntra:
            reinterpret_cast<EncIntraUnitFn>(enc->table.mode_decision[0])(enc, sl, clamp);
            break;
    }
}

// A palette macroblock of this many colours or fewer is not weighed against intra coding at
// quantiser 0 nor at presets 1 to 3: ink on a plain ground, where the palette all but always
// wins.
constexpr int kFewColours = 3;

// A palette worth weighing against intra coding at presets 1 to 3: more than a few colours
// whose samples change little from pixel to pixel for the bits the palette takes (translucent
// colour over ruled paper). Antialiased ink on a plain ground, where the palette wins, changes
// sharply.
constexpr int64_t kSmoothActivityPerBit = 2048;

bool smooth_palette(const TovricEncSlice* sl, int64_t palette_bits) {
    if (sl->mb_colours <= kFewColours || palette_bits <= 0) return false;
    int64_t activity = 0;
    for (int p = 0; p < 3; ++p) {
        const uint8_t* s = sl->src[p];
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int i = 16 * y + x;
                if (x) activity += (s[i] - s[i - 1]) * (s[i] - s[i - 1]);
                if (y) activity += (s[i] - s[i - 16]) * (s[i] - s[i - 16]);
            }
    }
    return activity < kSmoothActivityPerBit * palette_bits;
}

// A macroblock that is not intra-coded after all: its units count as DC for the neighbours.
void clear_modes(TovricEncSlice* sl) {
    for (int p = 0; p < 3; ++p) set_units(sl, p, 0, 0, 4, kIntraDc);
}

// The writer and the kept palette before a macroblock, to take back a coding.
struct CoderState {
    BitWriter bw;
    bool bad;
    uint8_t palette[256][3];
    int palette_count, index_bits;
    bool palette_valid;
};

void save_state(const TovricEncSlice* sl, CoderState* st) {
    st->bw = sl->bw;
    st->bad = sl->bad;
    std::memcpy(st->palette, sl->palette, sizeof(st->palette));
    st->palette_count = sl->palette_count;
    st->index_bits = sl->index_bits;
    st->palette_valid = sl->palette_valid;
}

void restore_state(TovricEncSlice* sl, const CoderState* st) {
    sl->bw = st->bw;
    sl->bad = st->bad;
    std::memcpy(sl->palette, st->palette, sizeof(st->palette));
    sl->palette_count = st->palette_count;
    sl->index_bits = st->index_bits;
    sl->palette_valid = st->palette_valid;
}

// Fewest bits a lossless intra-coded RGB macroblock takes: mb_type (4) and qp_clamp (1), then
// per plane split8 and per quadrant split4, a mode code and a coded-block pattern of a bit each.
constexpr int64_t kMinLosslessIntraBits = 4 + 1 + 3 * (1 + 4 * 3);

// The macroblock coded by its content class: level DPCM, palette or intra coding (colour), intra
// coding (alpha), with PCM when a coding takes more than the samples themselves.
void code_by_class(TovricEncoder* enc, TovricEncSlice* sl) {
    if (sl->pass == 0) {
        const int cls = sl->mb_class;
        // Remember the writer and the kept palette: a coding above the PCM size is replaced.
        static thread_local CoderState saved;
        save_state(sl, &saved);
        // RGB pictures are intra-coded lossy only (quantiser 0 has its own lossless trial);
        // planar pictures with halved colour planes at every quantiser.
        const bool intra_ok = kUseIntraCoding && (!enc->rgb_mode || enc->qp > 0);
        const bool clamp = cls == 3 || cls == 5;
        Method m = Method::kDpcm;
        if (cls == 2 || cls == 4)
            m = Method::kPalette;
        else if (intra_ok && (cls == 1 || cls == 3 || cls == 5))
            m = Method::kIntra;
        const int64_t before = bits_written(&sl->bw);
        run_method(enc, sl, m, clamp);
        // Presets 4 and 5 weigh the class's coding against an intra-coded trial; presets 1 to 3
        // only a palette of smooth content, and otherwise take the class's choice as it stands.
        const bool compare =
            enc->preset >= 4 || (m == Method::kPalette && intra_ok &&
                                 smooth_palette(sl, bits_written(&sl->bw) - before));
        if (compare && m != Method::kIntra && intra_ok && sl->slice_type == 0 && !sl->bad) {
            // A level-DPCM or palette coding against an intra-coded trial: with weight 0 fewer
            // bits win; otherwise the trial wins with fewer bits and less distortion, loses
            // with neither, and else by the weighted sums.
            const int64_t bits_a = bits_written(&sl->bw) - before;
            const int64_t dist_a = colour_ssd(sl);
            restore_state(sl, &saved);
            run_method(enc, sl, Method::kIntra, false);
            const int64_t bits_b = bits_written(&sl->bw) - before;
            const int64_t dist_b = colour_ssd(sl);
            const double w = enc->level_mode == 0 ? (enc->qp == 0 ? 0.0 : 1.0) : 7.0;
            bool trial_wins;
            if (sl->bad)
                trial_wins = false;
            else if (w == 0.0)
                trial_wins = bits_b < bits_a;
            else if (bits_b < bits_a && dist_b < dist_a)
                trial_wins = true;
            else if (bits_b >= bits_a && dist_b >= dist_a)
                trial_wins = false;
            else
                trial_wins =
                    static_cast<double>(dist_b) +
                        0.85 * (w / 3) * (w / 3) * static_cast<double>(bits_b) <
                    static_cast<double>(dist_a) + 0.85 * w * w * static_cast<double>(bits_a);
            if (!trial_wins) {
                restore_state(sl, &saved);
                sl->avail_cur[sl->mb_x] = 0;
                clear_modes(sl);
                run_method(enc, sl, m, clamp);
            }
        }
        if (enc->rgb_mode && enc->qp == 0 && m != Method::kIntra && !sl->bad &&
            (m == Method::kDpcm || sl->mb_colours > kFewColours) &&
            bits_written(&sl->bw) - before > kMinLosslessIntraBits) {
            // Lossless: a level-DPCM or palette coding against an intra-coded trial; fewer bits
            // win. The trial stops once it has written as many bits as the class's coding (it
            // has lost then), and a lost trial puts back the class's coding as it was.
            // The trial overwrites the class's bytes: they are kept to be put back.
            static thread_local CoderState coded;
            static thread_local uint8_t coded_blk[3][256];
            static thread_local uint8_t coded_bytes[4096];
            const size_t span = static_cast<size_t>(sl->bw.pos - saved.bw.pos);
            const bool keep = span <= sizeof(coded_bytes);
            if (keep) {
                save_state(sl, &coded);
                std::memcpy(coded_blk, sl->blk, sizeof(coded_blk));
                std::memcpy(coded_bytes, saved.bw.pos, span);
            }
            const int64_t bits_a = bits_written(&sl->bw) - before;
            restore_state(sl, &saved);
            sl->bit_budget = before + bits_a;
            reinterpret_cast<EncIntraUnitFn>(enc->table.mode_decision[0])(enc, sl, false);
            sl->bit_budget = INT64_MAX;
            const int64_t bits_b = bits_written(&sl->bw) - before;
            if (sl->bad || bits_b >= bits_a) {
                if (keep) {
                    restore_state(sl, &coded);
                    std::memcpy(saved.bw.pos, coded_bytes, span);
                    std::memcpy(sl->blk, coded_blk, sizeof(coded_blk));
                    sl->avail_cur[sl->mb_x] = 0;
                    clear_modes(sl);
                } else {
                    restore_state(sl, &saved);
                    sl->avail_cur[sl->mb_x] = 0;
                    clear_modes(sl);
                    run_method(enc, sl, m, clamp);
                }
            }
        }
        if (!sl->bad && bits_written(&sl->bw) - before <= kPcmBits) {
            sl->avail_cur[sl->mb_x] = 1;
            return;
        }
        restore_state(sl, &saved);
        clear_modes(sl);
    } else {
        // Alpha: intra-coded unless that takes more than the alpha samples themselves.
        static thread_local CoderState saved;
        save_state(sl, &saved);
        const int64_t before = bits_written(&sl->bw);
        reinterpret_cast<EncIntraUnitFn>(enc->table.mode_decision[1])(enc, sl, false);
        if (!sl->bad && bits_written(&sl->bw) - before <= kPcmBits / 3) return;
        restore_state(sl, &saved);
        set_alpha_units(sl, 0, 0, 4, kIntraDc);
    }
    code_pcm(sl);
    sl->avail_cur[sl->mb_x] = 1;
}

int64_t pass_ssd(const TovricEncSlice* sl) {
    int64_t d = 0;
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        for (int i = 0; i < 256; ++i) {
            const int e = sl->src[p][i] - sl->blk[p][i];
            d += e * e;
        }
    return d;
}

// Takes back a trial coding of a predicted macroblock: its vector and intra modes do not reach
// the neighbours.
void undo_trial(TovricEncSlice* sl, const CoderState* st) {
    restore_state(sl, st);
    sl->mv_cur[static_cast<size_t>(sl->mb_x)] = TovricMv{0, 0};
    sl->avail_cur[sl->mb_x] = 0;
    if (sl->pass == 0)
        clear_modes(sl);
    else
        set_alpha_units(sl, 0, 0, 4, kIntraDc);
}

// The one colour plane in which the macroblock's source differs from the previous picture's
// source at the same place; -1 when none or several do, or outside the colour pass of a
// predicted slice.
int single_changed_plane(const TovricEncoder* enc, const TovricEncSlice* sl) {
    if (sl->pass != 0 || sl->slice_type != 1 || !enc->have_prev || !enc->have_prev_source)
        return -1;
    int changed = -1;
    const ptrdiff_t at = static_cast<ptrdiff_t>(sl->py) * enc->src_stride + sl->px;
    for (int p = 0; p < 3; ++p) {
        if (enc->prev_source[p].size() != enc->source[p].size()) return -1;
        const uint8_t* r = enc->prev_source[p].data() + at;
        for (int row = 0; row < 16; ++row) {
            if (std::memcmp(sl->src[p] + 16 * row,
                            r + static_cast<ptrdiff_t>(row) * enc->src_stride, 16) != 0) {
                if (changed >= 0) return -1;
                changed = p;
                break;
            }
        }
    }
    return changed;
}

void code_mb_coding(TovricEncoder* enc, TovricEncSlice* sl);

void code_mb(TovricEncoder* enc, TovricEncSlice* sl) {
    load_source(enc, sl);
    if (code_copy(enc, sl)) return;
    sl->all_copies = false;
    if (sl->pass == 0) {
        // The content class chooses the coding and is kept for the copy search's check.
        sl->mb_class = classify_macroblock(sl->src[0], sl->src[1], sl->src[2], 16, kChromaLimit);
        enc->type_map[mb_index(enc, sl)] = static_cast<uint8_t>(sl->mb_class);
    }
    const int changed = single_changed_plane(enc, sl);
    if (changed < 0) {
        code_mb_coding(enc, sl);
        return;
    }
    // Only one colour plane changed since the previous picture: that plane's residual on the
    // previous picture (SUB_PLANE) is weighed against the macroblock's other coding by
    // distortion and lambda-weighted bits.
    static thread_local CoderState saved;
    save_state(sl, &saved);
    const int64_t before = bits_written(&sl->bw);
    code_sub_plane(enc, sl, changed);
    const int64_t bits_p = bits_written(&sl->bw) - before;
    const bool usable = !sl->bad && bits_p <= kPcmBits;
    const int64_t dist_p = pass_ssd(sl);
    undo_trial(sl, &saved);
    sl->keep_history = false;
    code_mb_coding(enc, sl);
    const int64_t bits_c = bits_written(&sl->bw) - before;
    const int64_t dist_c = pass_ssd(sl);
    const int64_t lambda = rd_lambda(enc->qp);
    if (!usable || (!sl->bad && dist_p + lambda * bits_p >= dist_c + lambda * bits_c)) return;
    undo_trial(sl, &saved);
    code_sub_plane(enc, sl, changed);
}

// The macroblock's coding when it is not a copy: predicted, or by its content class.
void code_mb_coding(TovricEncoder* enc, TovricEncSlice* sl) {
    if (sl->slice_type == 1 && enc->have_prev) {
        PredAnalysis a;
        analyse_predicted(enc, sl, &a);
        const int64_t limit = sl->pass == 0 ? kPcmBits : kPcmBits / 3;
        static thread_local CoderState saved;
        save_state(sl, &saved);
        const int64_t before = bits_written(&sl->bw);
        if (enc->preset < 4) {
            // Presets 1 to 3 take the skip test's choice.
            if (a.result == kSubInter)
                reinterpret_cast<EncSearchMotionFn>(
                    enc->table.mode_decision[sl->pass == 0 ? 4 : 5])(enc, sl, &a);
            if (a.result != kSubIntra) {
                code_predicted(enc, sl, a);
                if (!sl->bad && bits_written(&sl->bw) - before <= limit) return;
                undo_trial(sl, &saved);
            }
        } else if (a.inside) {
            // Presets 4 and 5 search whatever the skip test found and weigh the prediction
            // against the class's coding by distortion and lambda-weighted bits.
            if (a.result != kSubPredictedCopy) {
                reinterpret_cast<EncSearchMotionFn>(
                    enc->table.mode_decision[sl->pass == 0 ? 4 : 5])(enc, sl, &a);
                a.result = kSubInter;
            }
            code_predicted(enc, sl, a);
            const int64_t bits_p = bits_written(&sl->bw) - before;
            const bool usable = !sl->bad && bits_p <= limit;
            const int64_t dist_p = pass_ssd(sl);
            undo_trial(sl, &saved);
            code_by_class(enc, sl);
            const int64_t bits_c = bits_written(&sl->bw) - before;
            const int64_t dist_c = pass_ssd(sl);
            const int64_t lambda = rd_lambda(enc->qp);
            if (!usable || dist_p + lambda * bits_p > dist_c + lambda * bits_c) return;
            undo_trial(sl, &saved);
            code_predicted(enc, sl, a);
            return;
        }
    }
    code_by_class(enc, sl);
}

void store_mb(TovricEncoder* enc, TovricEncSlice* sl) {
    for (int p = first_plane(sl); p <= last_plane(sl); ++p)
        enc->table.copy_16x16_u8(sl->blk[p], plane_at(enc->recon, p, sl->px, sl->py), 16,
                                 plane_stride(enc->recon, p));
    hist_store_mb(enc, sl);
}

// Intra units in the form of slots 16 and 17.
void intra_unit_rgb(TovricEncoder* enc, TovricEncSlice* sl, bool clamp) {
    if (enc->qp == 0)
        code_intra_rgb_lossless(enc, sl);
    else
        code_intra_rgb(enc, sl, clamp);
}

void intra_unit_alpha(TovricEncoder* enc, TovricEncSlice* sl, bool) {
    code_intra_alpha(enc, sl);
}

}  // namespace

int enc_mv_cost(int qp, int d) {
    // Motion multiplier by quantiser: constant over runs (0-15, 16-19, 20-22, 23-25, 27-28...).
    static constexpr uint8_t kMvLambda[52] = {1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
                                              1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  4,  4,  4,
                                              5,  6,  6,  7,  8,  9,  10, 11, 13, 14, 16, 18, 20,
                                              23, 25, 29, 32, 36, 40, 45, 51, 57, 64, 72, 81, 91};
    // Bits of a component as 2 log2(|d| + 1) + 0.718, plus one for a non-zero offset.
    static const auto kBits = [] {
        std::array<double, 2 * kMvCostRange + 1> bits{};
        for (int i = -kMvCostRange; i <= kMvCostRange; ++i)
            bits[static_cast<size_t>(i + kMvCostRange)] =
                2 * std::log2(std::abs(i) + 1.0) + 0.718 + (i != 0 ? 1 : 0);
        return bits;
    }();
    const int lambda = kMvLambda[std::clamp(qp, 0, 51)];
    const int i = std::clamp(d, -kMvCostRange, kMvCostRange);
    return static_cast<int>(lambda * kBits[static_cast<size_t>(i + kMvCostRange)]);
}

void enc_dpcm_setup(TovricEncoder* enc) {
    enc->table.dpcm_vertical = reinterpret_cast<EncSlotFn>(enc->qp == 0 ? dpcm_vertical_lossless
                                                                        : dpcm_vertical_quantised);
}

void enc_analysis_setup(TovricEncoder* enc) {
    TovricEncTable* t = &enc->table;
    enc->table_preset = enc->preset;
    enc_dpcm_setup(enc);
    t->mode_decision[0] =
        reinterpret_cast<EncSlotFn>(enc->rgb_mode ? intra_unit_rgb : code_intra_420);
    t->mode_decision[1] = reinterpret_cast<EncSlotFn>(intra_unit_alpha);
    // The single-plane decisions of RGB pictures: 8-bit planes, and the 16-bit planes of the
    // colour transform, which the colour unit calls for each of its planes. (The decoder reads
    // the intra-coded colour of RGB pictures only through the colour transform, so the 8-bit
    // form serves the alpha plane through slot 17 and no colour plane.)
    t->mode_decision[2] = enc->rgb_mode ? reinterpret_cast<EncSlotFn>(decide_plane_u8) : nullptr;
    t->mode_decision[3] = enc->rgb_mode ? reinterpret_cast<EncSlotFn>(decide_plane_s16) : nullptr;
    const EncSearchMotionFn search = enc->preset == 5 ? search_motion_full : search_motion_hexagon;
    t->mode_decision[4] = reinterpret_cast<EncSlotFn>(search);
    t->mode_decision[5] = reinterpret_cast<EncSlotFn>(search);
}

bool enc_slice_alloc(TovricEncoder* enc, TovricEncSlice* sl) {
    try {
        const size_t cols = static_cast<size_t>(enc->mb_cols);
        for (auto& row : sl->avail) row.assign(cols + 2, 0);
        sl->mode_stride = static_cast<int>(4 * cols + 2);
        for (auto& map : sl->modes) map.assign(5 * static_cast<size_t>(sl->mode_stride), kIntraDc);
        sl->mv_above.assign(cols, TovricMv{0, 0});
        sl->mv_cur.assign(cols, TovricMv{0, 0});
        // Worst case: every macroblock as PCM (colour and alpha), alignment, headers.
        const size_t mbs = cols * static_cast<size_t>(enc->slice_rows);
        const size_t need = mbs * 1030 + 64 + kSliceSlack;
        if (need > static_cast<size_t>(INT32_MAX)) return false;
        if (sl->buffer.size() != need) sl->buffer.assign(need, 0);
    } catch (...) {
        return false;
    }
    sl->avail_above = sl->avail[0].data() + 1;
    sl->avail_cur = sl->avail[1].data() + 1;
    return true;
}

namespace {

void slice_begin(const TovricEncoder* enc, TovricEncSlice* sl, int s) {
    bw_init(&sl->bw, sl->buffer.data(), static_cast<int32_t>(sl->buffer.size()), nullptr);
    sl->bad = false;
    sl->slice_index = s;
    sl->slice_type = enc->slice_type;
    sl->first_row = s * enc->slice_rows;
    sl->end_row = std::min(sl->first_row + enc->slice_rows, enc->mb_rows);
    sl->palette_valid = false;
    sl->palette_count = 0;
    sl->index_bits = 0;
    sl->all_copies = true;
}

void code_pass(TovricEncoder* enc, TovricEncSlice* sl, int pass) {
    pass_begin(sl, pass);
    for (int y = sl->first_row; y < sl->end_row; ++y) {
        for (int x = 0; x < enc->mb_cols; ++x) {
            sl->mb_x = x;
            sl->mb_y = y;
            sl->px = 16 * x;
            sl->py = 16 * y;
            hist_begin_mb(enc, sl);
            code_mb(enc, sl);
            store_mb(enc, sl);
        }
        row_end(sl);
    }
    put_align(sl);
}

// Ends the slice in the context's buffer: the skip form when every macroblock repeated the
// previous picture, then its unit size.
int slice_finish(TovricEncoder* enc, TovricEncSlice* sl) {
    if (sl->slice_type == 1 && sl->all_copies) {
        // Every macroblock repeats the previous picture: the slice says so and nothing else.
        bw_init(&sl->bw, sl->buffer.data(), static_cast<int32_t>(sl->buffer.size()), nullptr);
        sl->bad = false;
        write_slice_header(enc, sl, 1);
    }
    if (sl->bad || bw_flush(&sl->bw) != 0) return TOVRIC_E_NO_MEMORY;
    const int32_t size = bw_bytes_written(&sl->bw);
    uint8_t* unit = sl->buffer.data();
    unit[2] = static_cast<uint8_t>(size >> 24);
    unit[3] = static_cast<uint8_t>(size >> 16);
    unit[4] = static_cast<uint8_t>(size >> 8);
    unit[5] = static_cast<uint8_t>(size);
    unit[6] = 0;
    sl->bytes = size;
    return TOVRIC_OK;
}

}  // namespace

int enc_code_slice(TovricEncoder* enc, TovricEncSlice* sl, int s) {
    slice_begin(enc, sl, s);
    write_slice_header(enc, sl, 0);
    const int passes = enc->has_alpha ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) code_pass(enc, sl, pass);
    return slice_finish(enc, sl);
}

bool enc_passes_apart(const TovricEncoder* enc) {
    return enc->has_alpha && !history_kept(enc);
}

int enc_code_slice_pass(TovricEncoder* enc, TovricEncSlice* sl, int s, int pass) {
    slice_begin(enc, sl, s);
    if (pass == 0) {
        write_slice_header(enc, sl, 0);
        code_pass(enc, sl, 0);
        return sl->bad ? TOVRIC_E_NO_MEMORY : TOVRIC_OK;
    }
    code_pass(enc, sl, 1);
    // The pass ends on a byte boundary: its bytes follow the colour pass's as they stand.
    if (sl->bad || bw_flush(&sl->bw) != 0) return TOVRIC_E_NO_MEMORY;
    sl->bytes = bw_bytes_written(&sl->bw);
    return TOVRIC_OK;
}

int enc_join_slice(TovricEncoder* enc, TovricEncSlice* colour, const TovricEncSlice* alpha) {
    if (colour->bad || alpha->bad) return TOVRIC_E_NO_MEMORY;
    colour->all_copies = colour->all_copies && alpha->all_copies;
    if (!(colour->slice_type == 1 && colour->all_copies)) {
        if (bw_flush(&colour->bw) != 0) return TOVRIC_E_NO_MEMORY;
        // As the one writer of both passes would: room for the bytes and the writer's spare one.
        const int32_t room = colour->bw.size - bw_bytes_written(&colour->bw);
        if (alpha->bytes < 0 || alpha->bytes >= room) return TOVRIC_E_NO_MEMORY;
        std::memcpy(colour->bw.pos, alpha->buffer.data(), static_cast<size_t>(alpha->bytes));
        colour->bw.pos += alpha->bytes;
    }
    return slice_finish(enc, colour);
}

}  // namespace tovric
