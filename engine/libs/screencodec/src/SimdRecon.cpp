// Vector forms of the reconstruction, inverse DPCM and block-copy kernels, and the fill of the
// decoder's vector set and the encoder's set A with every kernel of the SimdRecon*.cpp files.
#include "SimdRecon.h"

#include <cstddef>
#include <cstring>

#include "Cpu.h"
#include "KernelFill.h"
#include "KernelTable.h"
#include "Recon.h"

#ifdef TOVRIC_SIMD_RECON_X86
#include <emmintrin.h>
#endif

namespace tovric {

#ifdef TOVRIC_SIMD_RECON_X86

#define TOVRIC_SSE2 __attribute__((target("sse2")))

namespace {

// Sizes other than 4 and 8 count as 16, so the row helpers see just three cases. A caller that
// passes 0 or 32 gets a 16x16 block.
inline int block_size(int n) {
    return n == 4 || n == 8 ? n : 16;
}

// The stride counts elements of T, not bytes. The product is formed in ptrdiff_t, so a large or
// negative stride does not overflow int.
template <typename T>
inline T* row_at(T* base, int stride, int y) {
    return base + static_cast<ptrdiff_t>(y) * stride;
}

// Touches exactly four bytes, so a 4-wide block at the end of a buffer is not overrun. memcpy
// allows any alignment; the lanes above are zero.
TOVRIC_SSE2 inline __m128i load32(const void* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

TOVRIC_SSE2 inline void store32(void* p, __m128i v) {
    const int32_t w = _mm_cvtsi128_si32(v);
    std::memcpy(p, &w, 4);
}

// Reads eight bytes only and clears the upper half, which the 8-byte and 4-value rows rely on.
TOVRIC_SSE2 inline __m128i load64(const void* p) {
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}

TOVRIC_SSE2 inline void store64(void* p, __m128i v) {
    _mm_storel_epi64(static_cast<__m128i*>(p), v);
}

TOVRIC_SSE2 inline __m128i loadu(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

TOVRIC_SSE2 inline void storeu(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Rows of n bytes (n = 4, 8, 16) from src to dst. The size is a template argument (see the
// dispatch below): the rows become a straight run of moves.
template <int n>
TOVRIC_SSE2 void copy_rows_u8_n(const uint8_t* src, int ss, uint8_t* dst, int ds) {
    // The tests on n are settled at compile time, so each instance keeps one kind of move. A row
    // is stored before the next is loaded.
    for (int y = 0; y < n; ++y) {
        const uint8_t* s = row_at(src, ss, y);
        uint8_t* d = row_at(dst, ds, y);
        if (n == 16)
            storeu(d, loadu(s));
        else if (n == 8)
            store64(d, load64(s));
        else
            store32(d, load32(s));
    }
}

// Turns the run-time size into a template argument. Anything but 4 or 8 takes the 16 form, in step
// with block_size.
TOVRIC_SSE2 void copy_rows_u8(const uint8_t* src, int ss, uint8_t* dst, int ds, int n) {
    if (n == 4)
        copy_rows_u8_n<4>(src, ss, dst, ds);
    else if (n == 8)
        copy_rows_u8_n<8>(src, ss, dst, ds);
    else
        copy_rows_u8_n<16>(src, ss, dst, ds);
}

// Sizes count values, so a row of 16 is 32 bytes and needs two registers, while a row of 4 fills
// one 8-byte move.
TOVRIC_SSE2 void copy_rows_u16(const uint16_t* src, int ss, uint16_t* dst, int ds, int n) {
    for (int y = 0; y < n; ++y) {
        const uint16_t* s = row_at(src, ss, y);
        uint16_t* d = row_at(dst, ds, y);
        if (n == 16) {
            const __m128i a = loadu(s), b = loadu(s + 8);
            storeu(d, a);
            storeu(d + 8, b);
        } else if (n == 8) {
            storeu(d, loadu(s));
        } else {
            store64(d, load64(s));
        }
    }
}

// Prediction bytes + 16-bit addends (wrapping), packed back with unsigned saturation. `dc` is
// used for every sample when `res` is null. The size is a template argument, as above.
template <int n>
TOVRIC_SSE2 void add_rows_u8_n(const int16_t* res, int rs, __m128i dc, const uint8_t* pred, int ps,
                               int os, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < n; ++y) {
        const uint8_t* p = row_at(pred, ps, y);
        uint8_t* o = row_at(out, os, y);
        // A null res marks the DC case. The pointer must stay null here, since the tests on r
        // below choose between the residual row and dc.
        const int16_t* r = res ? row_at(res, rs, y) : nullptr;
        if (n == 16) {
            // Prediction 250 plus 10 gives 260 and packs to 255; 5 plus -9 gives -4 and packs to
            // 0. The sum wraps before it is packed: 200 plus 32700 becomes -32636 and ends as 0,
            // not 255.
            const __m128i pv = loadu(p);
            const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(pv, zero), r ? loadu(r) : dc);
            const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(pv, zero), r ? loadu(r + 8) : dc);
            storeu(o, _mm_packus_epi16(lo, hi));
        } else if (n == 8) {
            const __m128i s = _mm_add_epi16(_mm_unpacklo_epi8(load64(p), zero), r ? loadu(r) : dc);
            // Only the low eight bytes are stored, so the second operand of the pack is filler.
            store64(o, _mm_packus_epi16(s, s));
        } else {
            const __m128i s = _mm_add_epi16(_mm_unpacklo_epi8(load32(p), zero), r ? load64(r) : dc);
            store32(o, _mm_packus_epi16(s, s));
        }
    }
}

// Picks the instance for n. rs is not used when res is null, so DC callers may pass any stride.
TOVRIC_SSE2 void add_rows_u8(const int16_t* res, int rs, __m128i dc, const uint8_t* pred, int ps,
                             int n, int os, uint8_t* out) {
    if (n == 4)
        add_rows_u8_n<4>(res, rs, dc, pred, ps, os, out);
    else if (n == 8)
        add_rows_u8_n<8>(res, rs, dc, pred, ps, os, out);
    else
        add_rows_u8_n<16>(res, rs, dc, pred, ps, os, out);
}

// Eight 16-bit predictions (zero-extended) + eight residuals (sign-extended) in 32 bits,
// saturated to signed 16 bits.
TOVRIC_SSE2 inline __m128i sum_s16(__m128i p, __m128i r) {
    // The prediction is widened with zeros because it is unsigned: 40000 plus -10000 must give
    // 30000, which a signed reading of 40000 would spoil. The 32-bit sum cannot overflow, and the
    // pack limits it to 32767 at the top.
    const __m128i zero = _mm_setzero_si128();
    // The arithmetic shift yields 0 or -1 per lane, which is the upper half of the sign-extended
    // residual.
    const __m128i rsign = _mm_srai_epi16(r, 15);
    const __m128i lo = _mm_add_epi32(_mm_unpacklo_epi16(p, zero), _mm_unpacklo_epi16(r, rsign));
    const __m128i hi = _mm_add_epi32(_mm_unpackhi_epi16(p, zero), _mm_unpackhi_epi16(r, rsign));
    return _mm_packs_epi32(lo, hi);
}

// The comparisons are signed, so hi must not exceed 32767. With clamp off, both bounds are
// ignored.
TOVRIC_SSE2 inline __m128i clamp_s16(__m128i v, bool clamp, __m128i lo, __m128i hi) {
    return clamp ? _mm_min_epi16(_mm_max_epi16(v, lo), hi) : v;
}

// 16-bit predictions + residuals (or `dc` everywhere when `res` is null), saturated to 16 bits
// and, when `clamp` is set, clamped to 0..maxv.
TOVRIC_SSE2 void add_rows_s16(const int16_t* res, int rs, __m128i dc, const uint16_t* pred, int ps,
                              int n, int os, uint16_t* out, bool clamp, int maxv) {
    const __m128i lo_bound = _mm_setzero_si128();
    // maxv has to fit a signed 16-bit lane; recon_s16_sse2 ensures this by limiting bits. The
    // caller that does not clamp passes 0.
    const __m128i hi_bound = _mm_set1_epi16(static_cast<int16_t>(maxv));
    for (int y = 0; y < n; ++y) {
        const uint16_t* p = row_at(pred, ps, y);
        uint16_t* o = row_at(out, os, y);
        const int16_t* r = res ? row_at(res, rs, y) : nullptr;
        if (n == 16) {
            // Both halves are computed before either is stored, so a row may be written over its
            // own prediction.
            const __m128i a =
                clamp_s16(sum_s16(loadu(p), r ? loadu(r) : dc), clamp, lo_bound, hi_bound);
            const __m128i b =
                clamp_s16(sum_s16(loadu(p + 8), r ? loadu(r + 8) : dc), clamp, lo_bound, hi_bound);
            storeu(o, a);
            storeu(o + 8, b);
        } else if (n == 8) {
            storeu(o, clamp_s16(sum_s16(loadu(p), r ? loadu(r) : dc), clamp, lo_bound, hi_bound));
        } else {
            // The upper four lanes hold only the zero-extended part or dc, and the 8-byte store
            // drops them.
            store64(o,
                    clamp_s16(sum_s16(load64(p), r ? load64(r) : dc), clamp, lo_bound, hi_bound));
        }
    }
}

}  // namespace

// The residual is read only in modes 1 and 7, and mode 1 reads just its first value. Other modes
// go to the copy and leave it untouched.
TOVRIC_SSE2 void recon_u8_sse2(const int16_t* res, int rs, const uint8_t* pred, int ps, int mode,
                               int n, int os, uint8_t* out) {
    n = block_size(n);
    // Only the low byte of mode counts: 0x107 acts as 7.
    mode &= 0xFF;
    if (mode == 1)
        add_rows_u8(nullptr, rs, _mm_set1_epi16(res[0]), pred, ps, n, os, out);
    else if (mode == 7)
        add_rows_u8(res, rs, _mm_setzero_si128(), pred, ps, n, os, out);
    else
        copy_rows_u8(pred, ps, out, os, n);
}

// Mode 1 has no DC shortcut here. It adds the whole residual block, unlike in recon_u8_sse2, so
// the two kernels are not interchangeable.
TOVRIC_SSE2 void recon_u8_or_copy_sse2(const int16_t* res, int rs, const uint8_t* pred, int ps,
                                       int mode, int n, int os, uint8_t* out) {
    n = block_size(n);
    if ((mode & 0xFF) == 0)
        copy_rows_u8(pred, ps, out, os, n);
    else
        add_rows_u8(res, rs, _mm_setzero_si128(), pred, ps, n, os, out);
}

// Works like the 8-bit kernel but on 16-bit samples with a chosen depth. With 10 bits the limit is
// 1023, so 1000 plus 50 gives 1023 and 5 plus -9 gives 0. The copy branch does not apply the
// limit.
TOVRIC_SSE2 void recon_s16_sse2(const int16_t* res, int rs, const uint16_t* pred, int ps, int mode,
                                int n, int os, uint16_t* out, int bits) {
    n = block_size(n);
    mode &= 0xFF;
    // The range 1 to 15 keeps maxv between 1 and 32767. At 16 bits maxv would become -1 in a
    // signed lane, and the signed minimum would drag the samples down to it.
    if (bits < 1) bits = 1;
    if (bits > 15) bits = 15;
    const int maxv = (1 << bits) - 1;
    if (mode == 1)
        add_rows_s16(nullptr, rs, _mm_set1_epi16(res[0]), pred, ps, n, os, out, true, maxv);
    else if (mode == 7)
        add_rows_s16(res, rs, _mm_setzero_si128(), pred, ps, n, os, out, true, maxv);
    else
        copy_rows_u16(pred, ps, out, os, n);
}

// There is no clamp to a sample range, so a negative sum is stored as its 16-bit pattern: 5 plus
// -9 is written as 65532.
TOVRIC_SSE2 void recon_s16_or_copy_sse2(const int16_t* res, int rs, const uint16_t* pred, int ps,
                                        int mode, int n, int os, uint16_t* out) {
    n = block_size(n);
    if ((mode & 0xFF) == 0)
        copy_rows_u16(pred, ps, out, os, n);
    else
        add_rows_s16(res, rs, _mm_setzero_si128(), pred, ps, n, os, out, false, 0);
}

// Works in place, with the stride in values. A size other than 4 means 8, so a larger block has
// only its top-left 8x8 area summed.
TOVRIC_SSE2 void dpcm_reconstruct_sse2(int16_t* block, int n, int, int stride, int direction) {
    const bool four = n == 4;
    const int size = four ? 4 : 8;
    if (direction == 0) {
        // Running sum down the columns: each row adds the finished row above.
        __m128i acc = four ? load64(block) : loadu(block);
        // Row 0 is already its own sum, so the loop starts at 1. A column of 3, 1, -2, 4 becomes
        // 3, 4, 2, 6.
        for (int y = 1; y < size; ++y) {
            int16_t* row = row_at(block, stride, y);
            acc = _mm_add_epi16(acc, four ? load64(row) : loadu(row));
            if (four)
                store64(row, acc);
            else
                storeu(row, acc);
        }
    } else if (direction == 1) {
        // Prefix sum along each row in log steps (16-bit wrapping sums are associative). Lanes
        // only move upwards, so the 4-wide form keeps its garbage above lane 3.
        for (int y = 0; y < size; ++y) {
            int16_t* row = row_at(block, stride, y);
            __m128i v = four ? load64(row) : loadu(row);
            // The shifts count bytes, so 2 and 4 move by one and two lanes. The row 1, 2, 3, 4
            // becomes 1, 3, 5, 7 and then 1, 3, 6, 10.
            v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
            v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
            if (four) {
                store64(row, v);
            } else {
                // Four lanes are complete after two steps. Eight need this third one, which adds
                // the total of the lower four to the upper four.
                v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
                storeu(row, v);
            }
        }
    }
}

// The pointers come first and the strides after them, unlike in copy_rows_u8, where each pointer
// is followed by its stride. Four rows are loaded before the first of them is stored.
TOVRIC_SSE2 void copy_16x16_u8_sse2(const uint8_t* src, uint8_t* dst, int ss, int ds) {
    for (int y = 0; y < 16; y += 4) {
        const __m128i a = loadu(row_at(src, ss, y));
        const __m128i b = loadu(row_at(src, ss, y + 1));
        const __m128i c = loadu(row_at(src, ss, y + 2));
        const __m128i d = loadu(row_at(src, ss, y + 3));
        storeu(row_at(dst, ds, y), a);
        storeu(row_at(dst, ds, y + 1), b);
        storeu(row_at(dst, ds, y + 2), c);
        storeu(row_at(dst, ds, y + 3), d);
    }
}

// Moves exactly eight bytes per row, so the neighbours of the block are neither read nor
// overwritten.
TOVRIC_SSE2 void copy_8x8_u8_sse2(const uint8_t* src, uint8_t* dst, int ss, int ds) {
    for (int y = 0; y < 8; y += 4) {
        const __m128i a = load64(row_at(src, ss, y));
        const __m128i b = load64(row_at(src, ss, y + 1));
        const __m128i c = load64(row_at(src, ss, y + 2));
        const __m128i d = load64(row_at(src, ss, y + 3));
        store64(row_at(dst, ds, y), a);
        store64(row_at(dst, ds, y + 1), b);
        store64(row_at(dst, ds, y + 2), c);
        store64(row_at(dst, ds, y + 3), d);
    }
}

// Without a table or SSE2 this returns with the slots as they were, so they need valid kernels
// beforehand. Only the slots named here change, and copy_8x8_u8 is not one of them.
void fill_dec_vector_recon(TovricDecTable* t, const TovricCpuFeatures& f) {
    if (!t || !f.sse2) return;
    t->edge_halve_121 = edge_halve_121_sse2;
    t->edge_halve_avg = edge_halve_avg_sse2;
    t->inverse_transform_4x4 = inverse_transform_4x4_sse2;
    t->inverse_transform_8x8 = inverse_transform_8x8_sse2;
    t->inverse_transform_16x16 = inverse_transform_16x16_sse2;
    t->dequant_16x16 = dequant_16x16_sse2;
    t->dequant_8x8 = dequant_8x8_sse2;
    t->dequant_4x4 = dequant_4x4_sse2;
    t->recon_u8 = recon_u8_sse2;
    t->recon_u8_or_copy = recon_u8_or_copy_sse2;
    t->downsample_h_121 = downsample_h_121_sse2;
    t->downsample_v_avg = downsample_v_avg_sse2;
    // This slot carries the suffix in its own name. The kernel has to match the slot's function
    // type, so its unread third parameter must stay.
    t->dpcm_reconstruct_sse2 = dpcm_reconstruct_sse2;
    t->recon_s16 = recon_s16_sse2;
    t->recon_s16_or_copy = recon_s16_or_copy_sse2;
    t->copy_16x16_u8 = copy_16x16_u8_sse2;
}

// Follows the same rule as the decoder fill: nothing changes without a table and SSE2. It installs
// the same kernels and adds copy_8x8_u8, so a change to a shared kernel reaches both tables.
void fill_enc_set_a_recon(TovricEncTable* t, const TovricCpuFeatures& f) {
    if (!t || !f.sse2) return;
    t->downsample_h_121 = downsample_h_121_sse2;
    t->downsample_v_avg = downsample_v_avg_sse2;
    t->edge_halve_121 = edge_halve_121_sse2;
    t->edge_halve_avg = edge_halve_avg_sse2;
    t->copy_8x8_u8 = copy_8x8_u8_sse2;
    t->recon_u8 = recon_u8_sse2;
    t->inverse_transform_4x4 = inverse_transform_4x4_sse2;
    t->inverse_transform_8x8 = inverse_transform_8x8_sse2;
    t->inverse_transform_16x16 = inverse_transform_16x16_sse2;
    t->dequant_16x16 = dequant_16x16_sse2;
    t->dequant_8x8 = dequant_8x8_sse2;
    t->dequant_4x4 = dequant_4x4_sse2;
    t->dpcm_reconstruct_sse2 = dpcm_reconstruct_sse2;
    t->recon_s16 = recon_s16_sse2;
    t->recon_s16_or_copy = recon_s16_or_copy_sse2;
    // The lossless rebuild of every intra block and the fetch of every copied macroblock: the
    // decoder's vector forms, which give the plain results.
    t->recon_u8_or_copy = recon_u8_or_copy_sse2;
    t->copy_16x16_u8 = copy_16x16_u8_sse2;
}

#else  // no vector kernels off x86: the plain kernels stay in every slot

// Empty bodies let the callers run the same fill sequence on other processors without a platform
// test of their own.
void fill_dec_vector_recon(TovricDecTable*, const TovricCpuFeatures&) {}
void fill_enc_set_a_recon(TovricEncTable*, const TovricCpuFeatures&) {}

#endif

namespace {

// These colour routines are called directly and not through a table, so the processor and the
// kernel cap are checked here on each call. The comparison relies on the order of the cap's
// values: anything below the first vector set means plain code.
bool use_vector_colour() {
#ifdef TOVRIC_SIMD_RECON_X86
    return cpu_features().sse2 && tovric_kernel_cap() >= TovricKernelCap::kFirstVectorSet;
#else
    return false;
#endif
}

}  // namespace

void ycocg_r_forward_line_best(const uint8_t* g, const uint8_t* b, const uint8_t* r, uint16_t* y,
                               uint16_t* cg, uint16_t* co, int count) {
#ifdef TOVRIC_SIMD_RECON_X86
    // The vector form always converts exactly one edge line of 33 samples.
    if (count == 33 && use_vector_colour())
        return ycocg_r_forward_line_sse2(g, b, r, y, cg, co, count);
#endif
    // The plain form takes over for any other count. The SSE2 form ignores its count argument and
    // would handle 33 samples regardless, beyond the end of a shorter line.
    ycocg_r_forward_line(g, b, r, y, cg, co, count);
}

// The block size is fixed, so unlike the line form there is no count to test before the vector
// routine is chosen.
void ycocg_r_inverse_16x16_best(const uint16_t* y, const uint16_t* cg, const uint16_t* co,
                                uint8_t* g, uint8_t* b, uint8_t* r, int out_stride) {
#ifdef TOVRIC_SIMD_RECON_X86
    if (use_vector_colour()) return ycocg_r_inverse_16x16_sse2(y, cg, co, g, b, r, out_stride);
#endif
    ycocg_r_inverse_16x16(y, cg, co, g, b, r, out_stride);
}

}  // namespace tovric
