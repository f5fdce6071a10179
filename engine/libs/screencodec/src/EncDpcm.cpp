// Level-DPCM macroblocks of the encoder: the vertical DPCM of each plane and its level code.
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

// The level code of a list of DPCM levels, given to a sink: after two equal levels, the run of
// further levels equal to them (sink.run), then each level that breaks it (sink.value). The writer
// and the bit count walk the list through this one function.
template <typename Sink>
void walk_dpcm_levels(const uint8_t* levels, int n, Sink& sink) {
    int before2 = 255, before1 = 0;
    int i = 0;
    while (i < n) {
        if (before2 == before1) {
            int run = 0;
            while (i + run < n && levels[i + run] == before1) ++run;
            sink.run(run);
            i += run;
            if (i == n) break;
        }
        const int v = levels[i++];
        sink.value(v);
        before2 = before1;
        before1 = v;
    }
}

// Writes the level code into the slice.
struct DpcmWriter {
    TovricEncSlice* sl;
    void run(int run) { put_ue(sl, static_cast<uint32_t>(run)); }
    void value(int v) {
        if (v <= 86) {
            put(sl, 1, (v >> 2) + 1);
            put(sl, static_cast<uint32_t>(v & 3), 2);
        } else {
            put(sl, 1, 22);
            put(sl, 3, 2);
            put(sl, static_cast<uint32_t>(v), 8);
        }
    }
};

// Counts the bits DpcmWriter would write.
struct DpcmBitCount {
    int64_t bits = 0;
    void run(int run) { bits += bw_ue_length(static_cast<uint32_t>(run)); }
    void value(int v) { bits += v <= 86 ? (v >> 2) + 3 : 32; }
};

void put_dpcm_levels(TovricEncSlice* sl, const uint8_t* levels, int n) {
    DpcmWriter writer{sl};
    walk_dpcm_levels(levels, n, writer);
}

int64_t dpcm_levels_bits(const uint8_t* levels, int n) {
    DpcmBitCount count;
    walk_dpcm_levels(levels, n, count);
    return count.bits;
}

// Vertical DPCM of an n x n block (n 16, or 8 for a halved plane; rows n apart) against the row
// above; fills the levels and the samples the decoder rebuilds from them. The quantised levels
// stay within the shorter way round the wrap, where the decoder's 8x8 remainder changes nothing.
// The level mode is a constant of each form, so the step divides as a shift.
template <int LevelMode>
void dpcm_vertical(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels, uint8_t* rec) {
    static constexpr int kStep[3] = {1, 2, 4};
    static constexpr int kRange[3] = {256, 129, 65};
    constexpr int step = kStep[LevelMode];
    constexpr int range = kRange[LevelMode];
    constexpr int wrap = step * range;
    for (int y = 0; y < n; ++y) {
        const uint8_t* up = y ? rec + (y - 1) * n : above;
        for (int x = 0; x < n; ++x) {
            const int i = y * n + x;
            const int pred = up[x];
            if constexpr (step == 1) {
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

}  // namespace

// The two forms of the vertical DPCM coder that the picture set-up installs in slot 15.
void dpcm_vertical_lossless(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                            uint8_t* rec) {
    dpcm_vertical<0>(src, above, n, levels, rec);
}

void dpcm_vertical_quantised(const uint8_t* src, const uint8_t* above, int n, uint8_t* levels,
                             uint8_t* rec) {
    dpcm_vertical<2>(src, above, n, levels, rec);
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

}  // namespace tovric::slice_coder
