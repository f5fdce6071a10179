/*
 * Fills a codec instance's table of function pointers, so the decoder and encoder reach their
 * kernels through one indirect call. Each installer checks its arguments, zeroes the table, copies
 * in the caller's operations, writes the plain kernels and then lets the vector fills overwrite
 * them. The process-wide cap and the processor features decide how far that layering goes, and the
 * sets field records which layers ran. The slot queries view the same table as a numbered array of
 * pointers, which holds only while the slots lie back to back.
 */
#include "KernelTable.h"

#include <atomic>
#include <cstring>

#include "BlockHash.h"
#include "DecoderInternal.h"
#include "EncPixel.h"
#include "ForwardTransform.h"
#include "IntraPred.h"
#include "KernelFill.h"
#include "Quant.h"
#include "Recon.h"
#include "Scan.h"
#include "Transform.h"
#include "tovric/Result.h"

namespace tovric {

// Slot 27 must start exactly 27 pointers in, 216 bytes with 8-byte pointers. A member of another
// size placed among the slots would shift those after it and make slot_filled read the wrong
// bytes.
static_assert(offsetof(TovricDecTable, copy_16x16_u8) == 27 * sizeof(DecInitFn),
              "decoder table slots are consecutive pointers");
// The six mode_decision entries count as slots 16 to 21, so the last slot is 70.
static_assert(offsetof(TovricEncTable, hash_1plane_256B) == 70 * sizeof(EncSlotFn),
              "encoder table slots are consecutive pointers");

namespace {

// Atomic, so one thread may change the cap while another creates a codec. It is read only during
// installation; tables already filled keep their kernels.
std::atomic<int> g_cap{static_cast<int>(TovricKernelCap::kAll)};

// Covers slots 6 to 27 and the level reader, so each kernel slot has a working routine before any
// vector fill runs. Slots 0 to 5 are left to the installer.
void fill_dec_plain(TovricDecTable* t) {
    t->edge_halve_121 = edge_halve_121;
    t->edge_halve_avg = edge_halve_avg;
    t->intra_pred_planar = intra_pred_planar;
    t->intra_pred_angular = intra_pred_angular;
    t->inverse_transform_4x4 = inverse_transform_4x4;
    t->inverse_transform_8x8 = inverse_transform_8x8;
    t->inverse_transform_16x16 = inverse_transform_16x16;
    t->dequant_16x16 = dequant_16x16;
    t->dequant_8x8 = dequant_8x8;
    t->dequant_4x4 = dequant_4x4;
    t->recon_u8 = recon_u8;
    t->recon_u8_or_copy = recon_u8_or_copy;
    t->upsample_8x8_to_16x16 = upsample_8x8_to_16x16;
    t->downsample_16x16_to_8x8 = downsample_16x16_to_8x8;
    t->downsample_h_121 = downsample_h_121;
    t->downsample_v_avg = downsample_v_avg;
    t->dpcm_reconstruct_sse2 = dpcm_reconstruct;  // plain twin of the hand-written routine
    t->intra_pred_planar_s16 = intra_pred_planar_s16;
    t->intra_pred_angular_s16 = intra_pred_angular_s16;
    t->recon_s16 = recon_s16;
    t->recon_s16_or_copy = recon_s16_or_copy;
    t->copy_16x16_u8 = copy_16x16_u8;
    t->read_dpcm_levels = read_dpcm_levels;
}

// Leaves slots 0 to 5, 15 to 21, 34 and 68 as it finds them; the other slots all receive a plain
// kernel.
void fill_enc_plain(TovricEncTable* t) {
    t->recon_map_16x16 = recon_map_16x16;
    t->residual_map_16x16 = residual_map_16x16;
    t->residual_map_8x8 = residual_map_8x8;
    t->copy_16x16_u8 = copy_16x16_u8;
    t->upsample_8x8_to_16x16 = upsample_8x8_to_16x16;
    t->downsample_h_121 = downsample_h_121;
    t->downsample_v_avg = downsample_v_avg;
    t->edge_halve_121 = edge_halve_121;
    t->edge_halve_avg = edge_halve_avg;
    t->copy_8x8_u8 = copy_8x8_u8;
    t->recon_u8 = recon_u8;
    t->recon_u8_or_copy = recon_u8_or_copy;
    t->inverse_transform_4x4 = inverse_transform_4x4;
    t->inverse_transform_8x8 = inverse_transform_8x8;
    t->inverse_transform_16x16 = inverse_transform_16x16;
    t->dequant_16x16 = dequant_16x16;
    t->dequant_8x8 = dequant_8x8;
    t->dequant_4x4 = dequant_4x4;
    t->intra_pred_planar = intra_pred_planar;
    t->intra_pred_angular = intra_pred_angular;
    t->dpcm_reconstruct_sse2 = dpcm_reconstruct;
    t->intra_pred_planar_s16 = intra_pred_planar_s16;
    t->intra_pred_angular_s16 = intra_pred_angular_s16;
    t->recon_s16 = recon_s16;
    t->recon_s16_or_copy = recon_s16_or_copy;
    // Encoder-only kernels.
    t->sad_u8_capped = sad_u8_capped;
    t->u8_to_s16_centred = u8_to_s16_centred;
    t->fwd_transform_4x4 = fwd_transform_4x4;
    t->scan_4x4 = scan_4x4;
    t->scan_4x4_kind = scan_4x4_kind;
    t->fwd_transform_8x8 = fwd_transform_8x8;
    t->quant_16x16 = quant_16x16;
    t->count_nonzero_256 = count_nonzero_256;
    t->quant_8x8 = quant_8x8;
    t->count_nonzero_64 = count_nonzero_64;
    t->quant_4x4 = quant_4x4;
    t->any_nonzero_16 = any_nonzero_16;
    t->estimate_intra_direction = estimate_intra_direction;
    t->estimate_chroma_direction = estimate_chroma_direction;
    t->fwd_transform_16x16 = fwd_transform_16x16;
    t->haar_activity_u8 = haar_activity_u8;
    t->edge_activity_16x16 = edge_activity_16x16;
    t->dpcm_cost_u8 = dpcm_cost_u8;
    t->dpcm_residual_u8 = dpcm_residual_u8;
    t->sad_s16 = sad_s16;
    t->ssd_s16 = ssd_s16;
    t->diff_s16 = diff_s16;
    t->haar_activity_s16 = haar_activity_s16;
    t->estimate_intra_direction_s16 = estimate_intra_direction_s16;
    t->dpcm_cost_s16 = dpcm_cost_s16;
    t->dpcm_residual_s16 = dpcm_residual_s16;
    t->copy_8x8_s16 = copy_8x8_s16;
    t->hash_3planes_16B = hash_3planes_16B;
    t->hash_3planes_256B = hash_3planes_256B;
    t->hash_1plane_16B = hash_1plane_16B;
    t->hash_1plane_256B = hash_1plane_256B;
}

template <typename Table>
bool slot_filled(const Table* t, int slot, int count) {
    if (!t || slot < 0 || slot >= count) return false;
    void (*fn)() = nullptr;
    // The slots have different function pointer types, so the pointer's bytes are copied out
    // instead of being read through a mismatched type. With 8-byte pointers, slot 16 is bytes 128
    // to 135.
    std::memcpy(&fn,
                reinterpret_cast<const unsigned char*>(t) + static_cast<size_t>(slot) * sizeof(fn),
                sizeof(fn));
    return fn != nullptr;
}

}  // namespace

void tovric_set_kernel_cap(TovricKernelCap cap) {
    g_cap.store(static_cast<int>(cap));
}

TovricKernelCap tovric_kernel_cap() {
    return static_cast<TovricKernelCap>(g_cap.load());
}

int dec_install_kernels(TovricDecTable* table, int mode, int worker_count,
                        const TovricDecOps* ops) {
    return dec_install_kernels_for(table, mode, worker_count, ops, cpu_features(),
                                   tovric_kernel_cap());
}

int dec_install_kernels_for(TovricDecTable* t, int mode, int worker_count, const TovricDecOps* ops,
                            const TovricCpuFeatures& f, TovricKernelCap cap) {
    if (!t) return TOVRIC_E_BAD_ARGUMENT;
    // SSSE3 is required even when the cap allows plain kernels only. Both refusals come before the
    // first write, so a failed call leaves the table as it was.
    if (mode != 1 || !f.ssse3) return TOVRIC_E_UNSUPPORTED;
    // Without ops, slots 0 to 5 stay null because of this clearing, and sets starts at 0 for the
    // bits added below.
    std::memset(t, 0, sizeof(*t));
    if (ops) {
        t->init = ops->init;
        t->fini = ops->fini;
        t->decode = ops->decode;
        // A worker count of 1, 0 or less selects the single form.
        t->decode_slices = worker_count > 1 ? ops->decode_slices_mt : ops->decode_slices_single;
        t->get_ref = ops->get_ref;
        t->pull = ops->pull;
    }
    // Must precede the vector fills, which replace only some slots; run afterwards, it would undo
    // them.
    fill_dec_plain(t);
    if (cap >= TovricKernelCap::kFirstVectorSet) {
        fill_dec_vector_recon(t, f);
        fill_dec_vector_intra(t, f);
#if defined(__x86_64__) || defined(__i386__)
        if (f.lzcnt && f.bmi2) t->read_dpcm_levels = read_dpcm_levels_lzcnt;
#endif
        // Records that the vector stage ran, not that any given slot changed, since each fill
        // still checks the features itself.
        t->sets |= TOVRIC_SET_VECTOR;
    }
    return TOVRIC_OK;
}

int enc_install_kernels(TovricEncTable* table, int mode, int intra_period,
                        const TovricEncOps* ops) {
    return enc_install_kernels_for(table, mode, intra_period, ops, cpu_features(),
                                   tovric_kernel_cap());
}

int enc_install_kernels_for(TovricEncTable* t, int mode, int intra_period, const TovricEncOps* ops,
                            const TovricCpuFeatures& f, TovricKernelCap cap) {
    if (!t) return TOVRIC_E_BAD_ARGUMENT;
    if (mode != 1 || !f.ssse3) return TOVRIC_E_UNSUPPORTED;
    std::memset(t, 0, sizeof(*t));
    if (ops) {
        t->init = ops->init;
        t->push = ops->push;
        t->encode_picture = ops->encode_picture;
        t->encode_header = ops->encode_header;
        t->fini = ops->fini;
        t->encode_slices = ops->encode_slices;
        // Any period other than 1, including 0, takes the rows form.
        t->hash_rows_equal =
            intra_period == 1 ? ops->hash_rows_equal_one_hash : ops->hash_rows_equal_rows;
    }
    fill_enc_plain(t);
    if (cap >= TovricKernelCap::kFirstVectorSet) {
        fill_enc_set_a_recon(t, f);
        fill_enc_set_a_intra(t, f);
        fill_enc_set_a_encoder(t, f);
        t->sets |= TOVRIC_SET_VECTOR;
    }
    // Runs after set A, so set B wins where both supply a slot. With both stages run, sets is 3;
    // under kFirstVectorSet it stays 1.
    if (cap >= TovricKernelCap::kAll && f.sse41 && f.sse42) {
        fill_enc_set_b_encoder(t, f);
        t->sets |= TOVRIC_SET_B;
    }
    return TOVRIC_OK;
}

// Index 28 is refused although the table continues there with sets and the level reader, which are
// not numbered slots.
bool dec_slot_filled(const TovricDecTable* table, int slot) {
    return slot_filled(table, slot, TOVRIC_DEC_SLOTS);
}

bool enc_slot_filled(const TovricEncTable* table, int slot) {
    return slot_filled(table, slot, TOVRIC_ENC_SLOTS);
}

}  // namespace tovric
