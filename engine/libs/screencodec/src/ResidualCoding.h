// Residual block coding of the encoder: the block pipelines (transform, quantise, run-level
// list, rebuild), the run-level lists with their bit estimate, and the writers of a macroblock's
// residual elements (the inverses of the decoder's readers).
#pragma once

#include <climits>
#include <cstdint>

#include "BitStream.h"
#include "KernelTable.h"
#include "Quant.h"

namespace tovric {

// Block classes: nothing coded, a single level at scan position 0, anything else.
constexpr int TOVRIC_CLASS_ZERO = 0;
constexpr int TOVRIC_CLASS_DC = 1;
constexpr int TOVRIC_CLASS_FULL = 7;

// A run-level list: per stored level its magnitude, the zeros before it in scan order, and its
// sign (1 = negative).
struct TovricLevelRef {
    uint16_t* level;
    uint8_t* run;
    uint8_t* sign;
};

// One bank of level lists for a macroblock unit: luma 4x4 block k at 16k, an 8x8 or 16x16 luma
// block at 0, chroma blocks at 256 and 320; counts[0..3] luma blocks, [4] and [5] chroma.
struct TovricLevelBank {
    uint16_t level[384];
    uint8_t run[384];
    uint8_t sign[384];
    int32_t counts[6];
};

inline TovricLevelRef level_ref(TovricLevelBank* b, int offset) {
    return TovricLevelRef{b->level + offset, b->run + offset, b->sign + offset};
}

// Run-level extraction. `levels` are the 16 levels already in scan order (4x4); the others read
// the block `coefficients` through their scan and stop once `nonzero_count` levels are stored.
// *count_out receives the number of stored levels. When bit_estimate is not null, the estimate
// of the stored list is added to it. Result: the class.
int run_level_4x4(const int16_t* levels, TovricLevelRef out, int* count_out, int* bit_estimate);
int run_level_8x8(const int16_t* coefficients, TovricLevelRef out, int nonzero_count,
                  int* bit_estimate);
int run_level_8x8_kind(int kind, const int16_t* coefficients, TovricLevelRef out, int nonzero_count,
                       int* bit_estimate);
int run_level_16x16(const int16_t* coefficients, TovricLevelRef out, int nonzero_count,
                    int* bit_estimate);
// Bit estimate of a stored list: sum(level + 1) (16-bit) + (sum(run + 1) mod 256) / 4.
int run_level_bits(const uint16_t* level, const uint8_t* run, int count);

// Block pipelines.
enum class TovricBlockKind : int {
    kIntra4x4,       // 4x4 table row, zig-zag; luma or chroma by the QP given
    kIntra8x8,       // 8x8 table row with the intra offsets
    kInter8x8,       // 8x8 table row with the inter offsets (predicted macroblocks)
    k16x16,          // 16x16 quantiser, intra and predicted alike
    kLossless4x4,    // no transform; 4x4 scan of `scan_kind`
    kLossless8x8,    // no transform; 8x8 scan of `scan_kind` (0 for predicted macroblocks)
    kLossless16x16,  // no transform; 16x16 zig-zag
};

// Codes one residual block in place (raster order in, rebuilt residual out; a lossless block is
// left as it is). qp is the luma or chroma quantiser of the block. The run-level list goes to
// `out`, its length to *count; the estimate is added to *bit_estimate when that is not null.
// Result: the class (0 leaves *count 0; the rebuilt residual then counts as zero), or -105 for
// an unknown kind or missing table slots.
int code_residual_block(const TovricEncTable* t, TovricBlockKind kind, const TovricQpParams& qp,
                        int scan_kind, int16_t* block, TovricLevelRef out, int* count,
                        int* bit_estimate);

// ---- writers (0, or -1 when the buffer is full; -105 for a value the code cannot carry) ----

// Coefficient block of an intra block: count, then per level the PAIR code with the lossy
// escape (lossy blocks), or the size-dependent escape of lossless n x n blocks (sized).
int write_coeffs_pair(BitWriter* w, const uint16_t* level, const uint8_t* run, const uint8_t* sign,
                      int count);
int write_coeffs_sized(BitWriter* w, int n, const uint16_t* level, const uint8_t* run,
                       const uint8_t* sign, int count);
// Bits write_coeffs_sized spends on a lossless n x n residual block (n = 4 or 8) read in the
// lossless scan `scan_kind` (0..2): 0 when every value is zero, -1 when a value cannot be coded
// or n is not 4 or 8. Counts without building the run-level list or writing anything; stops
// with a count of at least `limit` once the bits reach it.
int lossless_coeffs_bits(int n, int scan_kind, const int16_t* res, int limit = INT_MAX);
// Coefficient block of a predicted macroblock: size class 3 (8x8) or 4 (16x16).
int write_coeffs_large(BitWriter* w, int size_class, const uint16_t* level, const uint8_t* run,
                       const uint8_t* sign, int count);

// mb_type 0..5.
int write_mb_type(BitWriter* w, int mb_type);
// Intra mode 0..17 of a block whose left and upper units hold modes l and a.
int write_luma_mode(BitWriter* w, int mode, int l, int a);
// Chroma mode 0, 1, 2, 3 (coded directly), 4 or 17.
int write_chroma_mode(BitWriter* w, int mode);
// 3-bit pattern (blocks of 8x8 or 16x16).
int write_cbp_short(BitWriter* w, int pattern);
// 6-bit pattern of four 4x4 luma blocks and two chroma blocks (intra), by the QP's class.
int write_cbp6(BitWriter* w, int pattern, int qp);
// 6-bit pattern of four 8x8 luma blocks and two chroma blocks (predicted), by the QP's class.
int write_cbp8(BitWriter* w, int pattern, int qp);
// An unsigned Exp-Golomb code of any 32-bit value below 2^31 - 1 (prefixes beyond 16 bits).
int write_ue_long(BitWriter* w, uint32_t v);

}  // namespace tovric
