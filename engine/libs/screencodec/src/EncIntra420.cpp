// Intra decision of planar pictures with halved colour planes: block sizes from a direction
// estimate, luma modes and chroma modes weighed by distortion and bits.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "EncIntraTrial.h"
#include "EncPixel.h"
#include "EncSliceCoding.h"
#include "EncoderInternal.h"
#include "IntraPred.h"
#include "Recon.h"
#include "ResidualCoding.h"
#include "SimdRecon.h"
#include "Syntax.h"
#include "Transform.h"
#include "tovric/Result.h"

namespace tovric::slice_coder {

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

namespace {

// Threshold of both chroma planes' SAD together (8x8 chroma; 4x4 chroma takes a quarter).
int chroma_skip_threshold(int qp) {
    static constexpr int kChroma[9] = {0, 32, 64, 96, 128, 176, 240, 320, 400};
    return kChroma[qp_run(qp)];
}

}  // namespace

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

namespace {

// The chroma side of a macroblock with halved colour planes.
struct Intra420 {
    const TovricEncTable* k;
    TovricEncSlice* sl;
    TovricQpParams qp;
    int cqp;
    bool every;                       // preset 5: every mode
    alignas(32) uint8_t csrc[2][64];  // halved chroma sources
    uint8_t half_top[2][TOVRIC_EDGE_LEN], half_left[2][TOVRIC_EDGE_LEN];
};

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
            predict_block(k, top[c], left[c], n, mode, pred[slot][c]);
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

}  // namespace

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
    put_intra_mb_head(sl, clamp);
    prepare_edges(enc, sl);

    static thread_local Intra420 d;
    d.k = k;
    d.sl = sl;
    d.qp = make_qp_params(qp);
    d.cqp = chroma_qp(qp);
    d.every = enc->preset == 5;
    for (int c = 0; c < 2; ++c) {
        std::memcpy(d.half_top[c], sl->edges.top[c + 1], TOVRIC_EDGE_LEN);
        std::memcpy(d.half_left[c], sl->edges.left[c + 1], TOVRIC_EDGE_LEN);
        k->edge_halve_121(d.half_top[c] + 1);
        k->edge_halve_avg(d.half_left[c] + 1);
        downsample_16x16_to_8x8(sl->src[c + 1], d.csrc[c]);
    }

    // Plane 0: the whole block against the quadrants, as for a plane coded alone. Level banks:
    // [0..8] the luma trials, [9] chroma.
    static thread_local TovricLevelBank banks[10];
    PlaneTrial<Plane8> luma{};
    luma.k = k;
    luma.sl = sl;
    luma.map = 0;
    luma.src = sl->src[0];
    luma.out = sl->blk[0];
    luma.mb_top = sl->edges.top[0];
    luma.mb_left = sl->edges.left[0];
    luma.qp = d.qp;
    luma.lambda = rd_lambda(qp);
    luma.bits = 8;
    luma.every = d.every;
    LumaUnit whole, quads[4];
    const bool split8 = decide_plane_units(&luma, enc->preset, true, banks, &whole, quads);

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

}  // namespace tovric::slice_coder
