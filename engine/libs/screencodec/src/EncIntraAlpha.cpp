// Intra coding of single 8-bit planes (the alpha plane): lossless per-block mode choice, and
// the lossy single-plane decision through the 8-bit form of the plane trials.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "EncPixel.h"
#include "EncSliceCoding.h"
#include "EncoderInternal.h"
#include "IntraBlock.h"
#include "IntraPred.h"
#include "Recon.h"
#include "ResidualCoding.h"
#include "SimdRecon.h"
#include "Syntax.h"
#include "Transform.h"
#include "tovric/Result.h"

namespace tovric::slice_coder {

void predict_block(const TovricEncTable* k, const uint8_t* top, const uint8_t* left, int n,
                   int mode, uint8_t* out) {
    intra_predict_block(k, top, left, n, mode, out);
}

void predict_block(const TovricEncTable* k, const uint16_t* top, const uint16_t* left, int n,
                   int mode, uint16_t* out) {
    intra_predict_block(k, top, left, n, mode, out);
}

// Rough bits of a residual: a few for each non-zero value, more for larger ones (4 and twice
// the bit length of its size). Eight values at a time: a size's bit length is the exponent of
// its exact float form, 127 + bit length - 1, so the bits are twice the exponent less 248.
int residual_bits(const int16_t* r, int count) {
    int bits = 0;
    int i = 0;
    __m128i sum = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
        const __m128i sign = _mm_srai_epi16(v, 15);
        for (const __m128i h : {_mm_unpacklo_epi16(v, sign), _mm_unpackhi_epi16(v, sign)}) {
            const __m128i s = _mm_srai_epi32(h, 31);
            const __m128i size = _mm_sub_epi32(_mm_xor_si128(h, s), s);
            const __m128i exponent = _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(size)), 23);
            const __m128i b = _mm_sub_epi32(_mm_add_epi32(exponent, exponent), _mm_set1_epi32(248));
            sum = _mm_add_epi32(sum, _mm_and_si128(b, _mm_cmpgt_epi32(size, _mm_setzero_si128())));
        }
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    bits += _mm_cvtsi128_si32(sum);
    for (; i < count; ++i)
        if (r[i]) bits += 4 + 2 * bit_length(std::abs(int{r[i]}));
    return bits;
}

namespace {

// Exact bits of a lossless n x n residual block (n = 4 or 8) in the scan of its mode: the
// coefficient block as it would be written, 0 when nothing is coded.
int lossless_block_bits(int n, int mode, const int16_t* res, int limit = INT_MAX) {
    const int bits = lossless_coeffs_bits(n, lossless_scan_kind(mode), res, limit);
    return bits < 0 ? 1 << 20 : bits;
}

using AlphaBlock = LosslessBlock<uint8_t>;

// Bits of the intra mode code of `mode` for a block whose left and upper units hold l and a.
int mode_code_bits(int mode, int l, int a) {
    if (l == kIntraPlanar) l = kIntraDc;
    if (a == kIntraPlanar) a = kIntraDc;
    if (mode == l) return a == l ? 1 : 2;
    if (mode == a) return 2;
    return mode == kIntraDc || mode == kIntraPlanar ? 3 : 6;
}

// The mode of one lossless alpha block whose left and upper units hold l and a, with its
// prediction and residual: preset 5 tries every mode, planar first; the others the four that
// suit ink, then the block's estimated direction and the neighbours' modes.
void choose_alpha_mode(const TovricEncTable* k, const uint8_t* top, const uint8_t* left, int n,
                       const uint8_t* src, bool every, int l, int a, AlphaBlock* best) {
    static constexpr int kModes[] = {kIntraVertical, kIntraHorizontal, kIntraDc, kIntraPlanar};
    static constexpr int kEveryMode[] = {kIntraPlanar, 0,  1,  2,  3,  4,  5, 6, 7, 8, 9,
                                         10,           11, 12, 13, 14, 15, 16};
    // A mode's cost is at least its mode code, and a trial stops counting once it has lost.
    const auto floor = [l, a](int mode) { return mode_code_bits(mode, l, a); };
    const auto cost = [n, l, a](int mode, const int16_t* res, int bound) {
        const int mode_bits = mode_code_bits(mode, l, a);
        return lossless_block_bits(n, mode, res, bound == INT_MAX ? INT_MAX : bound - mode_bits) +
               mode_bits;
    };
    try_lossless_modes(k, top, left, n, src, every ? kEveryMode : kModes, every ? 18 : 4, best,
                       floor, cost);
    if (every) return;
    // Then the block's estimated direction and the neighbours' modes, whose codes
    // are short. None of them codes in fewer bits than a neighbour's mode that is among them (any
    // other takes 6): a best already that cheap stands, and the estimate is not made.
    const auto extra_mode = [](int m) {
        return m != kIntraVertical && m != kIntraHorizontal && m != kIntraDc && m < kIntraPlanar;
    };
    int least = 6;
    for (const int m : {l, a})
        if (extra_mode(m)) least = std::min(least, mode_code_bits(m, l, a));
    if (best->cost <= least) return;
    const int candidates[3] = {k->estimate_intra_direction(src, 16, n), l, a};
    int extra[3], count = 0;
    for (int e = 0; e < 3; ++e) {
        const int mode = candidates[e];
        if (extra_mode(mode) && !(e == 2 && mode == l) && !(e >= 1 && mode == candidates[0]))
            extra[count++] = mode;
    }
    try_lossless_modes(k, top, left, n, src, extra, count, best, floor, cost, true);
}

}  // namespace

// SUB_INTRA of the alpha plane. Lossy: the single-plane decision. Lossless: per 8x8 quadrant
// one block, or four 4x4 blocks when they cost fewer bits, each predicted with whichever of
// vertical, horizontal, DC and planar leaves the cheapest residual (the DPCM differences for
// vertical and horizontal). Antialiased ink on a transparent layer is mostly runs of equal
// alpha with short ramps.
void code_intra_alpha(TovricEncoder* enc, TovricEncSlice* sl) {
    put_intra_mb_head(sl, false);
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
    uint8_t* out = sl->blk[p];
    for (int q = 0; q < 4; ++q) {
        const int qx = 2 * (q & 1), qy = 2 * (q >> 1);
        uint8_t top[TOVRIC_EDGE_LEN], left[TOVRIC_EDGE_LEN];
        AlphaBlock whole;
        intra_subblock_edges_8x8(q, mb_top, mb_left, out, top, left);
        choose_alpha_mode(k, top, left, 8, plane_src + 8 * (q >> 1) * 16 + 8 * (q & 1), every,
                          *unit(qx - 1, qy), *unit(qx, qy - 1), &whole);

        AlphaBlock part[4];
        const int part_cost =
            try_split4(q, out, plane_src, whole.cost, 2, 1, part,
                       [&](int b, const uint8_t* scratch, const uint8_t* src, AlphaBlock* blk) {
                           intra_subblock_edges_4x4(4 * q + b, mb_top, mb_left, scratch, top, left);
                           // The neighbours' modes: earlier blocks of the quadrant, else the map's.
                           const int l = (b & 1) ? part[b - 1].mode : *unit(qx - 1, qy + (b >> 1));
                           const int a = (b >> 1) ? part[b - 2].mode : *unit(qx + (b & 1), qy - 1);
                           choose_alpha_mode(k, top, left, 4, src, every, l, a, blk);
                       });
        const bool split4 = part_cost < whole.cost;
        put(sl, split4 ? 1 : 0, 1);  // split4
        const auto rebuild = [k, out](AlphaBlock* blk, int n, int cls, int x, int y) {
            rebuild_lossless_block(k, blk, n, cls, out + 16 * y + x);
        };
        if (!write_lossless_quadrant(k, sl, p, q, split4, &whole, part, rebuild)) {
            sl->bad = true;
            return;
        }
    }
}

}  // namespace tovric::slice_coder
