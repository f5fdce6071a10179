// The kernel tables of codec instances: the decoder's 28 slots and the encoder's 71, filled once
// at creation with the plain kernels and then, as the processor allows, with vector kernels.
//
// A process-wide cap (for tests) limits which kernel sets are installed, so that every vector
// kernel can be compared with its plain twin through the same table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Cpu.h"
#include "tovric/Memory.h"

namespace tovric {

// Decoder-side types defined by the decoder.
struct TovricDecoder;
struct TovricDecSlice;
struct SyntaxReader;
struct TovricBufferDesc;
struct TovricDecodeStat;

// ---- kernel signatures ---------------------------------------------------------------------

using EdgeHalveFn = void (*)(uint8_t* line32);
using IntraPlanarFn = void (*)(const uint8_t* left, const uint8_t* top, uint8_t* out, int n);
using IntraAngularFn = void (*)(const uint8_t* left, const uint8_t* top, uint8_t* out, int n,
                                int mode);
using IntraPlanarS16Fn = void (*)(const uint16_t* left, const uint16_t* top, uint16_t* out, int n);
using IntraAngularS16Fn = void (*)(const uint16_t* left, const uint16_t* top, uint16_t* out, int n,
                                   int mode);
using InverseTransformFn = void (*)(int16_t* c, int dc_only);
using Dequant16x16Fn = void (*)(int16_t* c, int shift, int scale, int dc_only);
using DequantFn = void (*)(int16_t* c, int qp_div6, const int16_t* scale, int dc_only);
using ReconU8Fn = void (*)(const int16_t* residual, int residual_stride, const uint8_t* pred,
                           int pred_stride, int mode, int n, int out_stride, uint8_t* out);
using ReconS16Fn = void (*)(const int16_t* residual, int residual_stride, const uint16_t* pred,
                            int pred_stride, int mode, int n, int out_stride, uint16_t* out,
                            int bits);
using ReconS16OrCopyFn = void (*)(const int16_t* residual, int residual_stride,
                                  const uint16_t* pred, int pred_stride, int mode, int n,
                                  int out_stride, uint16_t* out);
using UpsampleFn = void (*)(const uint8_t* in, int in_stride, uint8_t* out, int out_stride);
using ResampleFn = void (*)(const uint8_t* in, uint8_t* out);
using DpcmReconstructFn = void (*)(int16_t* block, int n, int unused, int stride, int direction);
using CopyBlockFn = void (*)(const uint8_t* src, uint8_t* dst, int src_stride, int dst_stride);
using BlockMapFn = void (*)(uint8_t* block, const uint8_t* pred, const uint8_t* table);

// Decoder operations (slots 0-5).
using DecInitFn = int (*)(TovricDecoder* dec);
using DecFiniFn = int (*)(TovricDecoder* dec);
using DecDecodeFn = int (*)(TovricDecoder* dec, const TovricBufferDesc* in, TovricDecodeStat* stat);
using DecSlicesFn = int (*)(TovricDecoder* dec, TovricDecSlice* slice);
using DecGetRefFn = int (*)(TovricDecoder* dec, TovricImageDesc** out);
using DecPullFn = int (*)(TovricDecoder* dec, TovricImageDesc* dst);

// A slot whose signature belongs to the encoder's own operations; the encoder casts it back.
using EncSlotFn = void (*)();

// Encoder kernels (strides of 8-bit blocks in bytes, of 16-bit blocks in values).
struct TovricHashImage;
using FwdTransformFn = void (*)(int16_t* c);
// Quantisers work in place; 4x4: 1 when any level is non-zero; 8x8 and 16x16: non-zero count.
using QuantTableFn = int (*)(int16_t* c, const uint16_t* mf, const uint16_t* bias);
using Quant16x16Fn = int (*)(int16_t* c, int qp_div6, int scale, int offset);
using CountNonzeroFn = int (*)(const int16_t* c);
using Scan4x4Fn = void (*)(const int16_t* c, int16_t* out);
using Scan4x4KindFn = void (*)(const int16_t* c, int16_t* out, int kind);
using SadU8CappedFn = int (*)(int width, int height, const uint8_t* a, const uint8_t* b,
                              int a_stride, int b_stride);
using U8ToS16CentredFn = void (*)(int width, int height, const uint8_t* src, int src_stride,
                                  int dst_stride, int16_t* dst);
using CopyBlockS16Fn = void (*)(const int16_t* src, int16_t* dst, int src_stride, int dst_stride);
using EdgeActivityFn = uint16_t (*)(const uint8_t* block);
using HaarActivityU8Fn = void (*)(const uint8_t* block, int16_t* out, int16_t* maxima, int stride);
using HaarActivityS16Fn = void (*)(const int16_t* block, int16_t* out, int16_t* maxima, int stride);
using DpcmCostU8Fn = int (*)(const uint8_t* block, const uint8_t* ref, int width, int height,
                             int block_stride, int ref_stride, int direction);
using DpcmResidualU8Fn = void (*)(const uint8_t* block, const uint8_t* ref, int width, int height,
                                  int block_stride, int ref_stride, int direction, int16_t* out,
                                  int out_stride);
using DpcmCostS16Fn = int (*)(const int16_t* block, const int16_t* ref, int width, int height,
                              int block_stride, int ref_stride, int direction);
using DpcmResidualS16Fn = void (*)(const int16_t* block, const int16_t* ref, int width, int height,
                                   int block_stride, int ref_stride, int direction, int16_t* out,
                                   int out_stride);
using SadS16Fn = int (*)(int width, int height, const int16_t* a, const int16_t* b, int a_stride,
                         int b_stride);
using SsdS16Fn = uint32_t (*)(int width, int height, const int16_t* a, const int16_t* b,
                              int a_stride, int b_stride);
using DiffS16Fn = void (*)(int width, int height, const int16_t* a, const int16_t* b, int a_stride,
                           int b_stride, int out_stride, int16_t* out);
using IntraDirectionU8Fn = int (*)(const uint8_t* block, int stride, int n);
using IntraDirectionS16Fn = int (*)(const int16_t* block, int stride, int n);
using ChromaDirectionFn = int (*)(const uint8_t* c1, const uint8_t* c2, int luma_mode, int stride,
                                  int n);
// Hash of one 16-sample row of each of three planes / of one 16x16 block (256 contiguous bytes)
// of each plane.
using Hash3PlanesFn = uint32_t (*)(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2);
using Hash1PlaneFn = uint32_t (*)(const uint8_t* p);
// 1 when block (x1, y1) of image a and block (x2, y2) of image b hash equal (pixels).
using HashRowsEqualFn = int (*)(int x1, int y1, int x2, int y2, const TovricHashImage* a,
                                const TovricHashImage* b);

// Reads a DPCM level list of n values into out; false when malformed (read_dpcm_levels).
using DpcmLevelsFn = bool (*)(SyntaxReader* rd, int n, uint8_t* out);

// ---- tables --------------------------------------------------------------------------------

// Kernel sets written into a table (TovricDecTable::sets / TovricEncTable::sets).
constexpr uint32_t TOVRIC_SET_VECTOR = 1u;  // decoder's vector set / encoder's set A (SSSE3)
constexpr uint32_t TOVRIC_SET_B = 2u;       // encoder's set B (SSE4.1 and SSE4.2)

struct TovricDecTable {
    DecInitFn init;                              // 0
    DecFiniFn fini;                              // 1
    DecDecodeFn decode;                          // 2
    DecSlicesFn decode_slices;                   // 3
    DecGetRefFn get_ref;                         // 4
    DecPullFn pull;                              // 5
    EdgeHalveFn edge_halve_121;                  // 6
    EdgeHalveFn edge_halve_avg;                  // 7
    IntraPlanarFn intra_pred_planar;             // 8
    IntraAngularFn intra_pred_angular;           // 9
    InverseTransformFn inverse_transform_4x4;    // 10
    InverseTransformFn inverse_transform_8x8;    // 11
    InverseTransformFn inverse_transform_16x16;  // 12
    Dequant16x16Fn dequant_16x16;                // 13
    DequantFn dequant_8x8;                       // 14
    DequantFn dequant_4x4;                       // 15
    ReconU8Fn recon_u8;                          // 16
    ReconU8Fn recon_u8_or_copy;                  // 17
    UpsampleFn upsample_8x8_to_16x16;            // 18
    ResampleFn downsample_16x16_to_8x8;          // 19
    ResampleFn downsample_h_121;                 // 20
    ResampleFn downsample_v_avg;                 // 21
    DpcmReconstructFn dpcm_reconstruct_sse2;     // 22
    IntraPlanarS16Fn intra_pred_planar_s16;      // 23
    IntraAngularS16Fn intra_pred_angular_s16;    // 24
    ReconS16Fn recon_s16;                        // 25
    ReconS16OrCopyFn recon_s16_or_copy;          // 26
    CopyBlockFn copy_16x16_u8;                   // 27
    uint32_t sets;                               // kernel sets installed over the plain kernels
    // The DPCM level reader: the plain one, or with the vector set the LZCNT form where the
    // processor has LZCNT and BMI2.
    DpcmLevelsFn read_dpcm_levels;
};

constexpr int TOVRIC_DEC_SLOTS = 28;

struct TovricEncTable {
    EncSlotFn init;                                    // 0
    EncSlotFn push;                                    // 1
    EncSlotFn encode_picture;                          // 2
    EncSlotFn encode_header;                           // 3
    EncSlotFn fini;                                    // 4
    EncSlotFn encode_slices;                           // 5
    BlockMapFn recon_map_16x16;                        // 6
    BlockMapFn residual_map_16x16;                     // 7
    BlockMapFn residual_map_8x8;                       // 8
    CopyBlockFn copy_16x16_u8;                         // 9
    UpsampleFn upsample_8x8_to_16x16;                  // 10
    ResampleFn downsample_h_121;                       // 11
    ResampleFn downsample_v_avg;                       // 12
    EdgeHalveFn edge_halve_121;                        // 13
    EdgeHalveFn edge_halve_avg;                        // 14
    EncSlotFn dpcm_vertical;                           // 15 (set per picture)
    EncSlotFn mode_decision[6];                        // 16-21 (set by the mode-decision set-up)
    SadU8CappedFn sad_u8_capped;                       // 22
    U8ToS16CentredFn u8_to_s16_centred;                // 23
    CopyBlockFn copy_8x8_u8;                           // 24
    ReconU8Fn recon_u8;                                // 25
    ReconU8Fn recon_u8_or_copy;                        // 26
    FwdTransformFn fwd_transform_4x4;                  // 27
    InverseTransformFn inverse_transform_4x4;          // 28
    InverseTransformFn inverse_transform_8x8;          // 29
    InverseTransformFn inverse_transform_16x16;        // 30
    Scan4x4Fn scan_4x4;                                // 31
    Scan4x4KindFn scan_4x4_kind;                       // 32
    FwdTransformFn fwd_transform_8x8;                  // 33
    EncSlotFn unused_34;                               // 34 (never set)
    Quant16x16Fn quant_16x16;                          // 35
    Dequant16x16Fn dequant_16x16;                      // 36
    CountNonzeroFn count_nonzero_256;                  // 37
    QuantTableFn quant_8x8;                            // 38
    DequantFn dequant_8x8;                             // 39
    CountNonzeroFn count_nonzero_64;                   // 40
    QuantTableFn quant_4x4;                            // 41
    DequantFn dequant_4x4;                             // 42
    CountNonzeroFn any_nonzero_16;                     // 43
    IntraDirectionU8Fn estimate_intra_direction;       // 44
    ChromaDirectionFn estimate_chroma_direction;       // 45
    FwdTransformFn fwd_transform_16x16;                // 46
    HaarActivityU8Fn haar_activity_u8;                 // 47
    IntraPlanarFn intra_pred_planar;                   // 48
    IntraAngularFn intra_pred_angular;                 // 49
    EdgeActivityFn edge_activity_16x16;                // 50
    DpcmReconstructFn dpcm_reconstruct_sse2;           // 51
    DpcmCostU8Fn dpcm_cost_u8;                         // 52
    DpcmResidualU8Fn dpcm_residual_u8;                 // 53
    SadS16Fn sad_s16;                                  // 54
    SsdS16Fn ssd_s16;                                  // 55
    DiffS16Fn diff_s16;                                // 56
    HaarActivityS16Fn haar_activity_s16;               // 57
    IntraDirectionS16Fn estimate_intra_direction_s16;  // 58
    IntraPlanarS16Fn intra_pred_planar_s16;            // 59
    IntraAngularS16Fn intra_pred_angular_s16;          // 60
    DpcmCostS16Fn dpcm_cost_s16;                       // 61
    DpcmResidualS16Fn dpcm_residual_s16;               // 62
    ReconS16Fn recon_s16;                              // 63
    ReconS16OrCopyFn recon_s16_or_copy;                // 64
    CopyBlockS16Fn copy_8x8_s16;                       // 65
    Hash3PlanesFn hash_3planes_16B;                    // 66
    Hash3PlanesFn hash_3planes_256B;                   // 67
    EncSlotFn hash_rows_equal;      // 68 (a HashRowsEqualFn; form by intra period)
    Hash1PlaneFn hash_1plane_16B;   // 69
    Hash1PlaneFn hash_1plane_256B;  // 70
    uint32_t sets;                  // kernel sets installed over the plain kernels
};

constexpr int TOVRIC_ENC_SLOTS = 71;

// Slot 68 holds a HashRowsEqualFn stored as EncSlotFn (its forms come in through TovricEncOps).
inline HashRowsEqualFn enc_hash_rows_equal(const TovricEncTable* t) {
    return reinterpret_cast<HashRowsEqualFn>(t->hash_rows_equal);
}

// The decoder's own operations, copied into slots 0-5 (slot 3 by the worker count).
struct TovricDecOps {
    DecInitFn init;
    DecFiniFn fini;
    DecDecodeFn decode;
    DecSlicesFn decode_slices_single;
    DecSlicesFn decode_slices_mt;
    DecGetRefFn get_ref;
    DecPullFn pull;
};

// The encoder's own operations and hash forms (slots 0-5 and 68); null entries stay empty.
struct TovricEncOps {
    EncSlotFn init;
    EncSlotFn push;
    EncSlotFn encode_picture;
    EncSlotFn encode_header;
    EncSlotFn fini;
    EncSlotFn encode_slices;
    // Slot 68's two forms, stored as EncSlotFn; each must be a HashRowsEqualFn cast to it.
    EncSlotFn hash_rows_equal_one_hash;  // slot 68 when the intra period is 1
    EncSlotFn hash_rows_equal_rows;      // slot 68 otherwise
};

// Which kernel sets table set-up may install (tests compare each set with the plain kernels).
enum class TovricKernelCap : int {
    kPlainOnly = 0,       // plain kernels only
    kFirstVectorSet = 1,  // decoder vector set, encoder set A
    kAll = 2,             // every set the processor allows (the default)
};

void tovric_set_kernel_cap(TovricKernelCap cap);
TovricKernelCap tovric_kernel_cap();

// Fills a decoder table. -103 unless mode is 1 and the processor reports SSSE3.
int dec_install_kernels(TovricDecTable* table, int mode, int worker_count, const TovricDecOps* ops);
// The same for given processor features and cap.
int dec_install_kernels_for(TovricDecTable* table, int mode, int worker_count,
                            const TovricDecOps* ops, const TovricCpuFeatures& features,
                            TovricKernelCap cap);

// Fills an encoder table: plain kernels, set A, then set B when SSE4.1 and SSE4.2 are reported.
int enc_install_kernels(TovricEncTable* table, int mode, int intra_period, const TovricEncOps* ops);
int enc_install_kernels_for(TovricEncTable* table, int mode, int intra_period,
                            const TovricEncOps* ops, const TovricCpuFeatures& features,
                            TovricKernelCap cap);

// True when slot `slot` of a table holds a routine (false for an empty or unknown slot).
bool dec_slot_filled(const TovricDecTable* table, int slot);
bool enc_slot_filled(const TovricEncTable* table, int slot);

}  // namespace tovric
