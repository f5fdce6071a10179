// Intra prediction of one block, shared by the decoder and the encoder (which repeats the
// decoder's reconstruction exactly): the same steps for 8-bit planes and for the 16-bit planes
// of the colour transform, through the kernel slots that both function tables name alike.
#pragma once

#include <algorithm>
#include <cstdint>

#include "IntraPred.h"
#include "Syntax.h"

namespace tovric {

// Predicts an n x n block (row bytes n) of 8-bit or 16-bit samples with intra mode 0..17 from
// its edge arrays: planar, or the angular kernel on [1 2 1]-smoothed copies of the edges where
// the size and mode ask for it, then the DC edge filter after DC. Table is the decoder's or the
// encoder's function table.
template <typename Table, typename T>
void intra_predict_block(const Table* k, const T* top, const T* left, int n, int mode, T* out) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2, "8-bit or 16-bit samples");
    constexpr bool kWide = sizeof(T) == 2;
    if (mode == kIntraPlanar) {
        if constexpr (kWide)
            k->intra_pred_planar_s16(left, top, out, n);
        else
            k->intra_pred_planar(left, top, out, n);
        return;
    }
    T st[TOVRIC_EDGE_LEN], sl[TOVRIC_EDGE_LEN];
    if (intra_smooth_edges(n, mode)) {
        std::copy(top, top + TOVRIC_EDGE_LEN, st);
        std::copy(left, left + TOVRIC_EDGE_LEN, sl);
        if constexpr (kWide)
            edge_smooth_121_s16(top, 2 * n, left, st, sl);
        else
            edge_smooth_121(top, 2 * n, left, st, sl);
        top = st;
        left = sl;
    }
    if constexpr (kWide) {
        k->intra_pred_angular_s16(left, top, out, n, intra_kernel_mode(mode));
        if (mode == kIntraDc) dc_edge_filter_s16(out, top, left, n);  // its own argument order
    } else {
        k->intra_pred_angular(left, top, out, n, intra_kernel_mode(mode));
        if (mode == kIntraDc) dc_edge_filter(out, n, left, top);
    }
}

// Rebuilds a lossless intra block (row bytes n) into out (row bytes stride): the residual
// integrated back along the vertical and horizontal modes, then added to the prediction, or the
// prediction alone when the block coded nothing (cls 0).
template <typename Table, typename T>
void intra_rebuild_lossless(const Table* k, int16_t* res, const T* pred, int n, int mode, int cls,
                            T* out, int stride) {
    if (mode == kIntraVertical || mode == kIntraHorizontal)
        k->dpcm_reconstruct_sse2(res, n, 0, n, mode);
    if constexpr (sizeof(T) == 2)
        k->recon_s16_or_copy(res, n, pred, n, cls ? 1 : 0, n, stride, out);
    else
        k->recon_u8_or_copy(res, n, pred, n, cls ? 1 : 0, n, stride, out);
}

}  // namespace tovric
