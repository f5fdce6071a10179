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
// prediction alone when the block coded nothing (cls 0). bits (16-bit planes, when above 0):
// the sums are clamped to the plane's sample range, as a valid stream never leaves it; a damaged
// one then cannot store samples that the vector predictors (signed 16-bit lanes) and the plain
// ones would read differently.
template <typename Table, typename T>
void intra_rebuild_lossless(const Table* k, int16_t* res, const T* pred, int n, int mode, int cls,
                            T* out, int stride, int bits = 0) {
    if (mode == kIntraVertical || mode == kIntraHorizontal)
        k->dpcm_reconstruct_sse2(res, n, 0, n, mode);
    if constexpr (sizeof(T) == 2) {
        if (bits > 0)
            k->recon_s16(res, n, pred, n, cls ? 7 : 0, n, stride, out, bits);
        else
            k->recon_s16_or_copy(res, n, pred, n, cls ? 1 : 0, n, stride, out);
    } else
        k->recon_u8_or_copy(res, n, pred, n, cls ? 1 : 0, n, stride, out);
}

// What differs between 8-bit planes and the 16-bit planes of the colour transform in the intra
// steps both coders take: the sub-block edge arrays, and the prediction plus residual adder
// into rows `stride` apart (bits: the sample bits of a 16-bit plane). Table is the decoder's or
// the encoder's function table.
struct Intra8 {
    using T = uint8_t;
    static void sub4(int b, const T* mt, const T* ml, const T* rec, T* t, T* l) {
        intra_subblock_edges_4x4(b, mt, ml, rec, t, l);
    }
    static void sub8(int b, const T* mt, const T* ml, const T* rec, T* t, T* l) {
        intra_subblock_edges_8x8(b, mt, ml, rec, t, l);
    }
    template <typename Table>
    static void recon(const Table* k, const int16_t* c, const T* pred, int cls, int n, T* out,
                      int stride, int) {
        k->recon_u8(c, n, pred, n, cls, n, stride, out);
    }
};

struct Intra16 {
    using T = uint16_t;
    static void sub4(int b, const T* mt, const T* ml, const T* rec, T* t, T* l) {
        intra_subblock_edges_4x4_s16(b, mt, ml, rec, t, l);
    }
    static void sub8(int b, const T* mt, const T* ml, const T* rec, T* t, T* l) {
        intra_subblock_edges_8x8_s16(b, mt, ml, rec, t, l);
    }
    template <typename Table>
    static void recon(const Table* k, const int16_t* c, const T* pred, int cls, int n, T* out,
                      int stride, int bits) {
        k->recon_s16(c, n, pred, n, cls, n, stride, out, bits);
    }
};

}  // namespace tovric
