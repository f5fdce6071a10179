// Lossless intra coding of the colour of RGB pictures: the colour-transform planes, each block
// predicted with the mode that leaves the cheapest residual.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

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

using PlaneBlock = LosslessBlock<uint16_t>;

// The best of vertical, horizontal, DC and planar for one lossless n x n block of a
// colour-transform plane (source rows 16 apart), by rough residual bits. A block that leaves
// nothing to code stands: no later mode comes in below it.
void choose_plane_mode(const TovricEncTable* k, const uint16_t* top, const uint16_t* left, int n,
                       const uint16_t* src, PlaneBlock* best) {
    static constexpr int kModes[] = {kIntraVertical, kIntraHorizontal, kIntraDc, kIntraPlanar};
    try_lossless_modes(
        k, top, left, n, src, kModes, 4, best, [](int) { return 0; },
        [n](int, const int16_t* res, int) { return residual_bits(res, n * n); });
}

}  // namespace

// One plane of the colour transform, lossless: per 8x8 quadrant one block or four 4x4 blocks,
// whichever costs fewer bits. False when the writer failed.
bool code_lossless_plane(const TovricEncTable* k, TovricEncSlice* sl, int map,
                         const uint16_t* mb_top, const uint16_t* mb_left, const uint16_t* src,
                         uint16_t* out) {
    put(sl, 1, 1);  // split8
    for (int q = 0; q < 4; ++q) {
        uint16_t top[TOVRIC_EDGE_LEN], left[TOVRIC_EDGE_LEN];
        PlaneBlock whole;
        intra_subblock_edges_8x8_s16(q, mb_top, mb_left, out, top, left);
        choose_plane_mode(k, top, left, 8, src + 8 * (q >> 1) * 16 + 8 * (q & 1), &whole);
        PlaneBlock part[4];
        const int part_cost = try_split4(
            q, out, src, whole.cost, 4, 0, part,
            [&](int b, const uint16_t* scratch, const uint16_t* s4, PlaneBlock* blk) {
                intra_subblock_edges_4x4_s16(4 * q + b, mb_top, mb_left, scratch, top, left);
                choose_plane_mode(k, top, left, 4, s4, blk);
            });
        const bool split4 = part_cost < whole.cost;
        put(sl, split4 ? 1 : 0, 1);  // split4
        const auto rebuild = [k, out](PlaneBlock* blk, int n, int cls, int x, int y) {
            rebuild_lossless_block(k, blk, n, cls, out + 16 * y + x);
        };
        if (!write_lossless_quadrant(k, sl, map, q, split4, &whole, part, rebuild)) return false;
        if (bits_written(&sl->bw) >= sl->bit_budget) return false;
    }
    return true;
}

// SUB_INTRA of an RGB macroblock at quantiser 0: the lossless colour transform, then each plane
// coded alone (split8 with per-quadrant 4x4 splits).
void code_intra_rgb_lossless(TovricEncoder* enc, TovricEncSlice* sl) {
    put_intra_mb_head(sl, false);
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

}  // namespace tovric::slice_coder
