// Predicted macroblocks of the encoder: the skip test, the motion searches, the residual on the
// previous picture (whole, halved colour, or one plane alone).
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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

// Quantiser step below the macroblock's of the residual of a SUB_PLANE macroblock.
constexpr int kQpStep = 5;

}  // namespace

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

}  // namespace tovric::slice_coder
