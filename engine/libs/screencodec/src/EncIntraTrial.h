// The mode trials of the lossy intra decision of one plane, shared by the luma of planar
// pictures with halved colour planes and by the planes coded alone (the colour-transform planes
// of RGB pictures, the alpha plane): each block predicted with its candidate modes, the best by
// SAD coded and rebuilt, quadrants weighed as one 8x8 block against four 4x4 blocks, and the
// whole 16x16 block against the quadrants. 8-bit and 16-bit planes differ only in their kernels.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "EncPixel.h"
#include "EncSliceCoding.h"
#include "EncoderInternal.h"
#include "IntraBlock.h"
#include "IntraPred.h"
#include "ResidualCoding.h"

namespace tovric::slice_coder {

// Sample-type specific kernels of the single-plane decision, over the sub-block edges and the
// adder that the decoder's reconstruction shares.
struct Plane8 : Intra8 {
    static void predict(const TovricEncTable* k, const T* top, const T* left, int n, int mode,
                        T* out) {
        predict_block(k, top, left, n, mode, out);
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
    static void haar(const TovricEncTable* k, const T* src, int16_t* out, int16_t* maxima) {
        k->haar_activity_u8(src, out, maxima, 16);
    }
};

struct Plane16 : Intra16 {
    static const int16_t* s16(const T* p) { return reinterpret_cast<const int16_t*>(p); }
    static void predict(const TovricEncTable* k, const T* top, const T* left, int n, int mode,
                        T* out) {
        predict_block(k, top, left, n, mode, out);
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

// res = src - pred for an n x n block (n = 4, 8 or 16): src rows 16 apart, pred and res rows
// n apart. 16-bit samples are at most 9 bits.
template <typename T>
void block_residual(const T* src, const T* pred, int n, int16_t* res) {
    const __m128i zero = _mm_setzero_si128();
    auto load = [](const T* p, int count) {
        const int bytes = count * static_cast<int>(sizeof(T));
        if (bytes == 4) {
            int32_t v;
            std::memcpy(&v, p, 4);
            return _mm_cvtsi32_si128(v);
        }
        if (bytes == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    for (int y = 0; y < n; ++y) {
        const T* s = src + 16 * y;
        const T* p = pred + n * y;
        int16_t* r = res + n * y;
        // Eight samples at a time (four for 4 x 4 blocks).
        for (int x = 0; x < n; x += 8) {
            const int count = n < 8 ? n : 8;
            __m128i a = load(s + x, count), b = load(p + x, count);
            if constexpr (sizeof(T) == 1) {
                a = _mm_unpacklo_epi8(a, zero);
                b = _mm_unpacklo_epi8(b, zero);
            }
            const __m128i d = _mm_sub_epi16(a, b);
            if (count == 4)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(r + x), d);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(r + x), d);
        }
    }
}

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
    block_residual(src, pred[best], n, res);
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
    Ops::recon(k, res, pred[best], cls, n, dst, 16, d->bits);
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

// The unit decision of a lossy intra plane: one 16x16 block (`whole`), or per quadrant one 8x8
// block or four 4x4 blocks (`quads`). Presets 4 and 5 weigh the whole block against the quadrants;
// presets 1 to 3 do so when `split_by_predecision` is set, unless every quadrant's pre-decision
// finds it uniform, and else take the whole block. Level banks: [0..3] the quadrants, [4..7] their
// second trials, [8] the whole block. The reconstruction and the mode map hold the chosen units;
// true when the quadrants won.
template <typename Ops>
bool decide_plane_units(PlaneTrial<Ops>* d, int preset, bool split_by_predecision,
                        TovricLevelBank* banks, LumaUnit* whole, LumaUnit quads[4]) {
    alignas(32) int16_t haar[512], haar_max[64];
    int pre[4] = {0, 0, 0, 0};
    bool try_split = preset >= 4 || split_by_predecision;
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
    // Presets 1 to 3 take the quadrants without a whole-block trial when a quadrant's
    // pre-decision finds its 4x4 blocks unlike each other (an edge or a stroke crossing it): one
    // prediction and one transform for the 16x16 block all but never code such content in fewer
    // bits and less distortion.
    const bool skip_whole =
        try_split && preset < 4 && std::any_of(pre, pre + 4, [](int p) { return p == 2; });
    whole->bank = &banks[8];
    alignas(32) typename Ops::T whole_rec[256];
    d->with_cost = try_split;
    const int64_t cost_whole = skip_whole ? INT64_MAX : plane_trial_16x16(d, whole);
    std::memcpy(whole_rec, d->out, sizeof(whole_rec));
    int64_t cost_split = INT64_MAX;
    if (try_split) {
        d->with_cost = true;
        cost_split = 0;
        for (int q = 0; q < 4; ++q) {
            quads[q].bank = &banks[q];
            plane_decide_quadrant(d, pre[q], q, &quads[q], &banks[4 + q]);
            cost_split += quads[q].cost;
            // No quadrant costs less than nothing: once the quadrants so far cost as much as the
            // whole block, the split has lost and the rest are not tried.
            if (cost_split >= cost_whole) break;
        }
    }
    const bool split8 = try_split && cost_whole > cost_split;
    if (!split8 && try_split) {
        std::memcpy(d->out, whole_rec, sizeof(whole_rec));
        set_units(d->sl, d->map, 0, 0, 4, whole->blk[0].mode);
    }
    return split8;
}

}  // namespace tovric::slice_coder
