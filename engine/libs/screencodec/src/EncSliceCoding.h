// Shared pieces of the encoder's slice coder: macroblock type codes, plane access, the bit
// output helpers, the intra-mode maps of the current macroblock, and the coding routines that the
// macroblock loop (EncSlice.cpp) calls in the files of each coding.
#pragma once

#include <emmintrin.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "BitStream.h"
#include "EncoderInternal.h"
#include "IntraBlock.h"
#include "IntraPred.h"
#include "Quant.h"
#include "ResidualCoding.h"
#include "Syntax.h"

namespace tovric::slice_coder {

// mb_type codes of both passes.
enum : int {
    kMbCopyNeighbour = 0,
    kMbCopyVector = 1,
    kMbDpcm = 2,
    kMbCoded = 3,
    kMbPalette = 4,
    kMbPcm = 5,
};

inline int plane_stride(const TovricPlaneSet* set, int p) {
    return p == 0 ? set->row_bytes0 : set->row_bytes1;
}

inline uint8_t* plane_at(const TovricPlaneSet* set, int p, int x, int y) {
    return set->origin[p] + static_cast<ptrdiff_t>(y) * plane_stride(set, p) + x;
}

inline int first_plane(const TovricEncSlice* sl) {
    return sl->pass == 0 ? 0 : 3;
}

inline int last_plane(const TovricEncSlice* sl) {
    return sl->pass == 0 ? 2 : 3;
}

inline void put(TovricEncSlice* sl, uint32_t v, int n) {
    if (bw_put_bits_inline(&sl->bw, v, n) != 0) sl->bad = true;
}

inline void put_ue(TovricEncSlice* sl, uint32_t v) {
    if (bw_put_ue(&sl->bw, v) != 0) sl->bad = true;
}

inline int64_t bits_written(const BitWriter* w) {
    return int64_t{w->pos - w->start} * 8 + (32 - w->free_bits);
}

inline void put_align(TovricEncSlice* sl) {
    const int pending = (32 - sl->bw.free_bits) & 7;
    if (pending) put(sl, 0, 8 - pending);
}

inline void put_mb_type(TovricEncSlice* sl, int t) {
    if (t == 0)
        put(sl, 1, 1);
    else if (t == 1)
        put(sl, 1, 2);
    else
        put(sl, static_cast<uint32_t>(t - 2), 4);
}

// Bits of v's binary form (0 for 0 and below).
inline int bit_length(int v) {
    return v > 0 ? 32 - __builtin_clz(static_cast<unsigned>(v)) : 0;
}

// The slice's second quantiser, which qp_clamp macroblocks use when it is lower.
inline int slice_qp2(int qp) {
    return qp > 22 ? qp - (qp - 22) / 2 : qp;
}

// mb_submode codes of MB_CODED in predicted slices.
enum : int { kSubPredictedCopy = 0, kSubIntra = 1, kSubInter = 2, kSubPlane = 3 };

// The fields before the body of an intra-coded macroblock (MB_CODED, SUB_INTRA in predicted
// slices, qp_clamp); the macroblock becomes available to its neighbours' prediction.
inline void put_intra_mb_head(TovricEncSlice* sl, bool clamp) {
    put_mb_type(sl, kMbCoded);
    if (sl->slice_type == 1) put(sl, kSubIntra, 2);
    put(sl, clamp ? 1 : 0, 1);
    sl->avail_cur[sl->mb_x] = 1;
}

// ---- intra-mode maps of the current macroblock -----------------------------------------------

// The mode map entry of plane `map` at unit (ux, uy) of the current macroblock.
inline uint8_t* mode_unit(TovricEncSlice* sl, int map, int ux, int uy) {
    return sl->modes[map].data() + sl->mode_stride + 1 + 4 * sl->mb_x + uy * sl->mode_stride + ux;
}

inline void set_units(TovricEncSlice* sl, int map, int ux, int uy, int units, int mode) {
    for (int y = 0; y < units; ++y)
        std::memset(mode_unit(sl, map, ux, uy + y), mode, static_cast<size_t>(units));
}

inline void set_alpha_units(TovricEncSlice* sl, int ux, int uy, int units, int mode) {
    set_units(sl, 3, ux, uy, units, mode);
}

// One row of an N x N block (N = 4 or 8) of 8-bit or 16-bit samples in 16-bit lanes.
template <int N, typename Sample>
inline __m128i load_row_16(const Sample* row) {
    static_assert(sizeof(Sample) == 1 || sizeof(Sample) == 2);
    if constexpr (sizeof(Sample) == 2) {
        if constexpr (N == 8) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
    } else if constexpr (N == 8) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)),
                                 _mm_setzero_si128());
    } else {
        int32_t four;
        std::memcpy(&four, row, 4);
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128());
    }
}

// The residual of an N x N block (source rows 16 apart) against a prediction, of 8-bit samples
// or of 16-bit ones that hold at most 9 bits; with `dpcm`, for the vertical and horizontal modes
// its differences along the mode's direction (the decoder integrates them back). A row at a time
// in 16-bit lanes.
template <int N, typename Sample>
void intra_residual_n(const Sample* src, const Sample* pred, int mode, bool dpcm, int16_t* res) {
    const bool vertical = dpcm && mode == kIntraVertical;
    const bool horizontal = dpcm && mode == kIntraHorizontal;
    __m128i above = _mm_setzero_si128();
    for (int y = 0; y < N; ++y) {
        const __m128i d = _mm_sub_epi16(load_row_16<N>(src + 16 * y), load_row_16<N>(pred + N * y));
        __m128i out = d;
        if (vertical && y > 0) out = _mm_sub_epi16(d, above);
        if (horizontal) out = _mm_sub_epi16(d, _mm_slli_si128(d, 2));
        above = d;
        if constexpr (N == 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(res + 8 * y), out);
        else
            _mm_storel_epi64(reinterpret_cast<__m128i*>(res + 4 * y), out);
    }
}

template <typename Sample>
inline void intra_residual(const Sample* src, const Sample* pred, int n, int mode, bool dpcm,
                           int16_t* res) {
    if (n == 4)
        intra_residual_n<4>(src, pred, mode, dpcm, res);
    else
        intra_residual_n<8>(src, pred, mode, dpcm, res);
}

// EncIntraAlpha.cpp: predicts an n x n block of 8-bit or 16-bit samples with an intra mode, as
// the decoder does.
void predict_block(const TovricEncTable* k, const uint8_t* top, const uint8_t* left, int n,
                   int mode, uint8_t* out);
void predict_block(const TovricEncTable* k, const uint16_t* top, const uint16_t* left, int n,
                   int mode, uint16_t* out);

// One n x n block (n = 4 or 8) of a lossless plane: its intra mode, the cost that chose it, its
// prediction and its residual.
template <typename Sample>
struct LosslessBlock {
    int mode = kIntraDc;
    int cost = 0;
    alignas(32) Sample pred[64];
    alignas(32) int16_t res[64];
};

// Tries the `count` intra modes of `modes` on one lossless n x n block (source rows 16 apart) and
// leaves the cheapest in *best, the first on ties. The first mode is the best to beat, unless
// `more` says *best already holds a tried block (then every mode must beat it). floor(mode) is
// the least a mode can cost whatever its residual: a mode whose floor is not below the best so
// far is not tried. cost(mode, res, bound) is the block's cost, which may stop counting once it
// reaches bound.
template <typename Sample, typename Floor, typename Cost>
void try_lossless_modes(const TovricEncTable* k, const Sample* top, const Sample* left, int n,
                        const Sample* src, const int* modes, int count, LosslessBlock<Sample>* best,
                        Floor floor, Cost cost, bool more = false) {
    LosslessBlock<Sample> trial;
    for (int m = 0; m < count; ++m) {
        const bool first = m == 0 && !more;
        if (!first && floor(modes[m]) >= best->cost) continue;
        LosslessBlock<Sample>* into = first ? best : &trial;
        into->mode = modes[m];
        predict_block(k, top, left, n, into->mode, into->pred);
        intra_residual(src, into->pred, n, into->mode, true, into->res);
        into->cost = cost(into->mode, into->res, first ? INT_MAX : best->cost);
        if (!first && trial.cost < best->cost) *best = trial;
    }
}

// Rebuilds a coded lossless block as the decoder does: the residual (none when the block coded
// nothing) integrated back along vertical and horizontal modes, added to the prediction.
template <typename Sample>
void rebuild_lossless_block(const TovricEncTable* k, LosslessBlock<Sample>* b, int n, int cls,
                            Sample* dst) {
    if (!cls) std::memset(b->res, 0, sizeof(b->res));
    intra_rebuild_lossless(k, b->res, b->pred, n, b->mode, cls, dst, 16);
}

// The four 4x4 blocks of quadrant q of a lossless plane, tried on a copy of the macroblock `out`
// (16 x 16 samples): lossless blocks rebuild their source, so each later block predicts from
// exactly what the decoder will have. choose(b, copy, source, &part[b]) decides block b (source
// rows 16 apart); a block costs its `cost` plus `block_bits`. The total as it stands once the
// split has lost against `whole_cost`, or of all four. A block's `cost` is never below `least`:
// a whole block that costs no more than four such blocks stands without a trial.
template <typename Sample, typename Block, typename Choose>
int try_split4(int q, const Sample* out, const Sample* src, int whole_cost, int block_bits,
               int least, Block* part, Choose choose) {
    if (whole_cost <= 4 * (least + block_bits)) return whole_cost;
    alignas(32) Sample scratch[256];
    std::memcpy(scratch, out, sizeof(scratch));
    int cost = 0;
    for (int b = 0; b < 4; ++b) {
        int bx, by;
        intra_subblock_position(4 * q + b, 4, &bx, &by);
        const Sample* s4 = src + 4 * by * 16 + 4 * bx;
        choose(b, static_cast<const Sample*>(scratch), s4, &part[b]);
        cost += part[b].cost + block_bits;
        if (cost >= whole_cost) break;  // the split has lost already
        for (int y = 0; y < 4; ++y)
            std::memcpy(scratch + (4 * by + y) * 16 + 4 * bx, s4 + 16 * y, 4 * sizeof(Sample));
    }
    return cost;
}

// Writes quadrant q of a lossless plane (mode map `map`) decided as one 8x8 block (`whole`) or
// four 4x4 blocks (`part`): the mode codes, the pattern and the coefficient blocks in the scan of
// each block's mode; then rebuilds the blocks as the decoder does through rebuild(block, n, cls,
// x, y). The blocks carry `mode` and their residual `res`. False when the writer failed.
template <typename Block, typename Rebuild>
bool write_lossless_quadrant(const TovricEncTable* k, TovricEncSlice* sl, int map, int q,
                             bool split4, Block* whole, Block* part, Rebuild rebuild) {
    const TovricQpParams qp = make_qp_params(0);
    static thread_local TovricLevelBank banks[4];
    const int qx = 2 * (q & 1), qy = 2 * (q >> 1);
    if (!split4) {
        const int l = *mode_unit(sl, map, qx - 1, qy), a = *mode_unit(sl, map, qx, qy - 1);
        set_units(sl, map, qx, qy, 2, whole->mode);
        int count = 0;
        const int cls = code_residual_block(k, TovricBlockKind::kLossless8x8, qp,
                                            lossless_scan_kind(whole->mode), whole->res,
                                            level_ref(&banks[0], 0), &count, nullptr);
        if (cls < 0) return false;
        if (write_luma_mode(&sl->bw, whole->mode, l, a) != 0 ||
            write_cbp_short(&sl->bw, cls ? 4 : 0) != 0)
            return false;
        if (cls &&
            write_coeffs_sized(&sl->bw, 8, banks[0].level, banks[0].run, banks[0].sign, count) != 0)
            return false;
        rebuild(whole, 8, cls, 8 * (q & 1), 8 * (q >> 1));
        return true;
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
        if (cls[b] && write_coeffs_sized(&sl->bw, 4, banks[b].level, banks[b].run, banks[b].sign,
                                         counts[b]) != 0)
            return false;
    for (int b = 0; b < 4; ++b) {
        int bx, by;
        intra_subblock_position(4 * q + b, 4, &bx, &by);
        rebuild(&part[b], 4, cls[b], 4 * bx, 4 * by);
    }
    return true;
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

// The analysis of a predicted macroblock: the predicted vector, the skip test's result and the
// vector the search chose with its cost.
using PredAnalysis = TovricPredAnalysis;

// ---- codings, one file each ---------------------------------------------------------------

// EncSlice.cpp: the colour planes' edges from the reconstruction, as the decoder gathers them;
// the current pass's planes of a block of `set` into the work blocks; PCM.
void prepare_edges(TovricEncoder* enc, TovricEncSlice* sl);
void fetch_block(TovricEncoder* enc, TovricEncSlice* sl, const TovricPlaneSet* set, int x, int y);
void code_pcm(TovricEncSlice* sl);

// EncDpcm.cpp: the two forms of the encoder table's dpcm_vertical, and the level-DPCM macroblock.
void dpcm_vertical_lossless(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                            uint8_t* rec);
void dpcm_vertical_quantised(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                             uint8_t* rec);
// Their SSE2 forms (rows of 16 and 8 samples; other sizes take the plain forms).
void dpcm_vertical_lossless_sse2(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                                 uint8_t* rec);
void dpcm_vertical_quantised_sse2(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                                  uint8_t* rec);
void code_dpcm(TovricEncoder* enc, TovricEncSlice* sl);
// Bits and distortion of the level-DPCM coding of an RGB picture's macroblock as code_dpcm
// writes it, counted without writing it (the edges are prepared as code_dpcm prepares them).
// The count stops after a plane once distortion + lambda x bits reaches `limit` (the coding has
// lost then): the sums so far reach it too.
void dpcm_cost(TovricEncoder* enc, TovricEncSlice* sl, int64_t lambda, int64_t limit, int64_t* bits,
               int64_t* distortion);

// EncPalette.cpp: the palette macroblock.
void code_palette(TovricEncoder* enc, TovricEncSlice* sl);

// EncIntraAlpha.cpp: rough residual bits, the alpha plane's SUB_INTRA and the 8-bit
// single-plane decision.
int residual_bits(const int16_t* r, int count);
void code_intra_alpha(TovricEncoder* enc, TovricEncSlice* sl);
void decide_plane_u8(TovricEncoder* enc, TovricEncSlice* sl, int p, int qp_value);

// EncIntraLossless.cpp: one lossless colour-transform plane, and the lossless SUB_INTRA of RGB
// macroblocks.
bool code_lossless_plane(const TovricEncTable* k, TovricEncSlice* sl, int map,
                         const uint16_t* mb_top, const uint16_t* mb_left, const uint16_t* src,
                         uint16_t* out);
void code_intra_rgb_lossless(TovricEncoder* enc, TovricEncSlice* sl);

// EncIntra420.cpp: decision tables and costs shared with the single-plane decision, and the
// SUB_INTRA of planar pictures with halved colour planes.
int qp_run(int qp);
int intra_skip_threshold(int size, int qp);
int rd_lambda(int qp);
int mode_bits(int mode, int l, int a);
int log2_size(int n);
int intra_candidates(bool every, int estimate, int* out);
void write_luma_blocks(TovricEncSlice* sl, int map, const LumaUnit& u, int n, int qx, int qy);
void code_intra_420(TovricEncoder* enc, TovricEncSlice* sl, bool clamp);

// EncIntraPlane.cpp: the lossy single-plane decision of 8-bit and colour-transform planes, and
// the lossy SUB_INTRA of RGB macroblocks.
void code_plane_lossy_u8(TovricEncoder* enc, TovricEncSlice* sl, int p, int qp);
void decide_plane_s16(TovricEncoder* enc, TovricEncSlice* sl, int p, const uint16_t* top,
                      const uint16_t* left, const uint16_t* src, uint16_t* rec, int qp);
void code_intra_rgb(TovricEncoder* enc, TovricEncSlice* sl, bool clamp);

// EncPredicted.cpp: motion searches, the skip test and the predicted codings.
void search_motion_full(const TovricEncoder* enc, const TovricEncSlice* sl, PredAnalysis* a);
void search_motion_hexagon(const TovricEncoder* enc, const TovricEncSlice* sl, PredAnalysis* a);
void analyse_predicted(const TovricEncoder* enc, TovricEncSlice* sl, PredAnalysis* a);
void code_predicted(TovricEncoder* enc, TovricEncSlice* sl, const PredAnalysis& a);
void code_sub_plane(TovricEncoder* enc, TovricEncSlice* sl, int p);

// EncCopy.cpp: the reference history and the copy macroblocks.
bool history_kept(const TovricEncoder* enc);
size_t mb_index(const TovricEncoder* enc, const TovricEncSlice* sl);
void hist_begin_mb(TovricEncoder* enc, TovricEncSlice* sl);
void hist_store_mb(TovricEncoder* enc, TovricEncSlice* sl);
bool code_copy(TovricEncoder* enc, TovricEncSlice* sl);
bool code_near_copy(TovricEncoder* enc, TovricEncSlice* sl, int tolerance);

}  // namespace tovric::slice_coder
