// The single-plane intra decision (lossy): the colour-transform planes of RGB pictures (16-bit)
// and the alpha plane (8-bit), and the intra coding of RGB macroblocks built on it.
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

namespace {

// Decides and writes one plane of a lossy intra macroblock: one 16x16 block, or per quadrant one
// 8x8 block or four 4x4 blocks.
template <typename Ops>
void code_plane(PlaneTrial<Ops>* d, int preset, bool split_by_predecision) {
    TovricEncSlice* sl = d->sl;
    static thread_local TovricLevelBank banks[9];
    LumaUnit whole, quads[4];
    const bool split8 = decide_plane_units(d, preset, split_by_predecision, banks, &whole, quads);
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

}  // namespace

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
    put_intra_mb_head(sl, clamp);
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

}  // namespace tovric::slice_coder
