/*
 * Turns 16-bit residual blocks into lists of levels, zero runs and signs, and writes such lists,
 * block modes and patterns as variable-length codes to a BitWriter. code_residual_block picks the
 * steps for a block kind: lossy kinds are transformed, quantised, listed and then reconstructed in
 * place, lossless kinds are only listed. The coefficient writers take those lists, and the caller
 * must match the writer to the kind of block. Lookup tables built at compile time from the pair
 * tables give the short codes, and pairs not listed take a computed escape. lossless_coeffs_bits
 * prices a block without writing, so its formulas must stay in step with write_pair_list.
 */
#include "ResidualCoding.h"

#include <emmintrin.h>

#include <bit>

#include "CodeTables.h"
#include "ForwardTransform.h"
#include "IntraPred.h"
#include "Scan.h"
#include "Syntax.h"
#include "Transform.h"
#include "tovric/Result.h"

namespace tovric {

namespace {

using namespace codetables;
// Code number of a (level, run) pair in a pair table, -1 when the pair is not listed.
template <int L, int R>
struct PairIndex {
    // Indexed by level, then run. Row 0 stays at -1, because a stored level is at least 1.
    int16_t m[L + 1][R + 1];
};

// Inverts a pair table at compile time. Pairs beyond L or R are dropped without an error, so they
// take the escape code; the bounds must cover every pair that is meant to have a short code.
template <int L, int R, int N>
constexpr PairIndex<L, R> make_pair_index(const Pair (&pairs)[N]) {
    PairIndex<L, R> p{};
    for (auto& row : p.m)
        for (auto& v : row) v = -1;
    // Walking backwards lets the lowest index win when a pair is listed twice, which gives it the
    // shortest code.
    for (int i = N - 1; i >= 0; --i)
        if (pairs[i].level <= L && pairs[i].run <= R && pairs[i].level > 0)
            p.m[pairs[i].level][pairs[i].run] = static_cast<int16_t>(i);
    return p;
}

// The bounds 34 and 37 recur in PairWords, write_pair_list and SizedBits, and have to change
// together.
constexpr auto kPairIndex = make_pair_index<34, 37>(kPair);
constexpr auto kLarge3Index = make_pair_index<18, 31>(kLargePair3);
constexpr auto kLarge4Index = make_pair_index<8, 49>(kLargePair4);

// The range test comes first because levels and runs from a block can lie far outside the table. A
// result of -1 sends the caller to its escape code.
template <int L, int R>
int pair_code(const PairIndex<L, R>& p, int level, int run) {
    if (level < 1 || level > L || run < 0 || run > R) return -1;
    return p.m[level][run];
}

// Stores the non-zero values among v[0..count) (the values of scan positions base.. in scan
// order) as levels, runs and signs, until `limit` are stored: positions visited through a mask,
// since blocks hold non-zero values in no pattern, on which a test per position mispredicts.
// `next` is the scan position after the last value stored.
inline void store_nonzero(const int16_t* v, int count, int base, int limit, TovricLevelRef out,
                          int* n, int* next) {
    // Example: values 5, 0, 0, -2 at base 0 give the mask 1001 in binary, then levels 5 and 2,
    // runs 0 and 2, signs 0 and 1, and *next becomes 4. `count` must be a multiple of 8 and at
    // most 32, the width of the mask.
    const __m128i zero = _mm_setzero_si128();
    uint32_t mask = 0;
    for (int k = 0; k < count; k += 8) {
        const __m128i z =
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + k)), zero);
        // The pack turns eight 16-bit compare results into bytes, so each value gives one bit. The
        // inversion makes set bits mean non-zero.
        mask |= static_cast<uint32_t>(~_mm_movemask_epi8(_mm_packs_epi16(z, z)) & 0xFF) << k;
    }
    // Clearing the lowest set bit steps to the next non-zero value, so the levels come out in scan
    // order.
    for (; mask && *n < limit; mask &= mask - 1) {
        const int k = std::countr_zero(mask);
        const int value = v[k];
        // The negation is done in int, so -32768 becomes 32768 here without overflow; valid_list
        // later refuses that level.
        out.level[*n] = static_cast<uint16_t>(value < 0 ? -value : value);
        // `next` carries over between chunks, so a run may span several of them. The longest run
        // in a 256-value block is 255, which still fits the 8-bit field.
        out.run[*n] = static_cast<uint8_t>(base + k - *next);
        out.sign[*n] = value < 0 ? 1 : 0;
        ++*n;
        *next = base + k + 1;
    }
}

// Walks `c` through `scan` (none: in order) storing non-zero values until `limit` levels are
// stored; size is 16, 64 or 256.
template <typename Scan>
int extract(const int16_t* c, const Scan* scan, int size, int limit, TovricLevelRef out,
            int* stored) {
    // `n` and `next` live across all chunks. With the exact non-zero count as `limit`, the walk
    // ends at the chunk holding the last non-zero value and skips the zero tail.
    int n = 0, next = 0;
    alignas(16) int16_t v[16];
    for (int base = 0; base < size && n < limit; base += 16) {
        const int16_t* chunk = c + base;
        if (scan) {
            for (int k = 0; k < 16; ++k) v[k] = c[scan[base + k]];
            chunk = v;
        }
        store_nonzero(chunk, 16, base, limit, out, &n, &next);
    }
    *stored = n;
    if (n == 0) return TOVRIC_CLASS_ZERO;
    // The DC class needs the single value to sit at scan position 0. One value further along is
    // FULL, since the short DC-only inverse would ignore its place.
    return (n == 1 && out.run[0] == 0) ? TOVRIC_CLASS_DC : TOVRIC_CLASS_FULL;
}

int finish(int cls, TovricLevelRef out, int n, int* bit_estimate) {
    // The estimate is added to, not set, so a caller can sum several blocks; it has to start the
    // total itself.
    if (bit_estimate) *bit_estimate += run_level_bits(out.level, out.run, n);
    return cls;
}

int put(BitWriter* w, uint32_t v, int n) {
    return bw_put_bits_inline(w, v, n);
}

int log2_of(int n) {
    return n == 4 ? 2 : (n == 8 ? 3 : 4);
}

// The zero case is split off because __builtin_clz is undefined for 0.
int bit_length(uint32_t v) {
    return v == 0 ? 0 : 32 - __builtin_clz(v);
}

// The count and sign of every level checked once for all coefficient writers.
bool valid_list(const uint16_t* level, const uint8_t* run, const uint8_t* sign, int count,
                int size) {
    // Every level takes at least one position, so a list longer than the block cannot be valid.
    if (!level || !run || !sign || count < 1 || count > size) return false;
    int pos = 0;
    for (int i = 0; i < count; ++i) {
        if (level[i] < 1 || level[i] > 32767) return false;
        // Each entry uses its run of zeros plus its own position. Keeping the total within `size`
        // also bounds every run, which the escape codes rely on to keep the run inside its low
        // bits.
        pos += run[i] + 1;
        if (pos > size) return false;
    }
    return true;
}

// The exp-Golomb code of each listed pair's code number with room for the sign bit below it:
// code number + 1 shifted up by one, and the whole length (zeros, code, sign: the bits of the
// coefficient). 0 where the pair has no code number.
struct PairWords {
    uint32_t word[35][38];
    uint8_t len[35][38];
};

// Example: code number 4 gives code 5, binary 101. The word is 1010 with the sign bit still clear,
// and the length is 6: two leading zeros, three code bits and the sign.
constexpr PairWords make_pair_words() {
    PairWords p{};
    for (int level = 1; level <= 34; ++level)
        for (int run = 0; run <= 37; ++run) {
            const int m = kPairIndex.m[level][run];
            // The length stays 0 from the initialiser, and write_pair_list reads that as "not
            // listed".
            if (m < 0) continue;
            const uint32_t code = static_cast<uint32_t>(m) + 1;
            p.word[level][run] = code << 1;
            p.len[level][run] = static_cast<uint8_t>(2 * std::bit_width(code));
        }
    return p;
}

constexpr PairWords kPairWords = make_pair_words();

// Arguments are checked before the first bit is written, so a bad-argument result leaves the
// stream as it was. A result of -1 comes from a failed write and may follow bits already put.
int write_pair_list(BitWriter* w, int n, bool sized, const uint16_t* level, const uint8_t* run,
                    const uint8_t* sign, int count) {
    const int size = n * n;
    if (!w || !valid_list(level, run, sign, count, size)) return TOVRIC_E_BAD_ARGUMENT;
    // The count is sent less one, as an empty list has no code here; the caller signals an empty
    // block by other means.
    if (write_ue_long(w, static_cast<uint32_t>(count - 1)) != 0) return -1;
    for (int i = 0; i < count; ++i) {
        const uint32_t s = sign[i] ? 1u : 0u;
        // A listed pair: its code and sign in one write (at most 2 x 7 bits).
        if (level[i] <= 34 && run[i] <= 37 && kPairWords.len[level[i]][run[i]]) {
            if (put(w, kPairWords.word[level[i]][run[i]] | s, kPairWords.len[level[i]][run[i]]) !=
                0)
                return -1;
            continue;
        }
        // Example for level 40 and run 3: the sized form with n = 4 gives 127 + 39 * 16 + 3 = 754,
        // the other form 41 * 256 + 3 = 10499. The sized shift leaves just enough low bits for any
        // run inside the block.
        const int64_t m =
            sized ? 127 + ((static_cast<int64_t>(level[i]) - 1) << (2 * log2_of(n))) + run[i]
                  : ((static_cast<int64_t>(level[i]) + 1) << 8) | run[i];
        // The escape's code and sign in one write while they fit a word (code below 2^16).
        const uint32_t code = static_cast<uint32_t>(m) + 1;
        // Such a code has at most 16 significant bits, so leading zeros, code and sign together
        // take at most 32 bits.
        if (code < 0x10000u) {
            if (put(w, (code << 1) | s, 2 * std::bit_width(code)) != 0) return -1;
            continue;
        }
        if (write_ue_long(w, static_cast<uint32_t>(m)) != 0 || put(w, s, 1) != 0) return -1;
    }
    return 0;
}

}  // namespace

// A cheap cost estimate, not the real code length. Levels 5 and 2 with runs 0 and 2 give (6 + 3) +
// (1 + 3) / 4 = 10. The sums wrap at 16 and 8 bits, so widening the types would change the
// estimate for large blocks.
int run_level_bits(const uint16_t* level, const uint8_t* run, int count) {
    uint16_t level_sum = 0;
    uint8_t run_sum = 0;
    for (int i = 0; i < count; ++i) {
        level_sum = static_cast<uint16_t>(level_sum + level[i] + 1);
        run_sum = static_cast<uint8_t>(run_sum + run[i] + 1);
    }
    return level_sum + run_sum / 4;
}

// The levels must already be in scan order, hence the null scan; the cast only gives the template
// its index type. All 16 positions may be stored, so no count is needed beforehand.
int run_level_4x4(const int16_t* levels, TovricLevelRef out, int* count_out, int* bit_estimate) {
    int n = 0;
    const int cls = extract(levels, static_cast<const uint8_t*>(nullptr), 16, 16, out, &n);
    if (count_out) *count_out = n;
    return finish(cls, out, n, bit_estimate);
}

// `nonzero_count` is the limit of the walk: a value too low cuts the list short, and one too high
// only costs time.
int run_level_8x8(const int16_t* coefficients, TovricLevelRef out, int nonzero_count,
                  int* bit_estimate) {
    return run_level_8x8_kind(0, coefficients, out, nonzero_count, bit_estimate);
}

int run_level_8x8_kind(int kind, const int16_t* coefficients, TovricLevelRef out, int nonzero_count,
                       int* bit_estimate) {
    int n = 0;
    const int cls = extract(coefficients, scan_8x8(kind), 64, nonzero_count, out, &n);
    return finish(cls, out, n, bit_estimate);
}

int run_level_16x16(const int16_t* coefficients, TovricLevelRef out, int nonzero_count,
                    int* bit_estimate) {
    int n = 0;
    const int cls = extract(coefficients, scan_16x16(), 256, nonzero_count, out, &n);
    return finish(cls, out, n, bit_estimate);
}

// Returns the class of the block, or an error for bad arguments. For a ZERO result *count is 0,
// the estimate is untouched and the inverse steps are skipped. `scan_kind` matters only to the
// lossless 4x4 and 8x8 kinds.
int code_residual_block(const TovricEncTable* t, TovricBlockKind kind, const TovricQpParams& qp,
                        int scan_kind, int16_t* block, TovricLevelRef out, int* count,
                        int* bit_estimate) {
    // div6 and mod6 index the scale tables, so they are checked against qp rather than taken as
    // given.
    if (!block || !out.level || !out.run || !out.sign || !count || qp.qp < 0 || qp.qp > 51 ||
        qp.div6 != qp.qp / 6 || qp.mod6 != qp.qp % 6)
        return TOVRIC_E_BAD_ARGUMENT;
    *count = 0;
    // The table's kernels when given (vector forms), else the plain ones.
    const auto fwd4 = t && t->fwd_transform_4x4 ? t->fwd_transform_4x4 : fwd_transform_4x4;
    const auto fwd8 = t && t->fwd_transform_8x8 ? t->fwd_transform_8x8 : fwd_transform_8x8;
    const auto fwd16 = t && t->fwd_transform_16x16 ? t->fwd_transform_16x16 : fwd_transform_16x16;
    const auto q4 = t && t->quant_4x4 ? t->quant_4x4 : quant_4x4;
    const auto q8 = t && t->quant_8x8 ? t->quant_8x8 : quant_8x8;
    const auto q16 = t && t->quant_16x16 ? t->quant_16x16 : quant_16x16;
    // The cast picks one overload by type: scan_4x4 also has the form that takes a kind and
    // returns an index table, used in lossless_coeffs_bits.
    const auto scan4 = t && t->scan_4x4 ? t->scan_4x4 : static_cast<Scan4x4Fn>(scan_4x4);
    const auto scan4k = t && t->scan_4x4_kind ? t->scan_4x4_kind : scan_4x4_kind;
    const auto any16 = t && t->any_nonzero_16 ? t->any_nonzero_16 : any_nonzero_16;
    const auto cnt64 = t && t->count_nonzero_64 ? t->count_nonzero_64 : count_nonzero_64;
    const auto cnt256 = t && t->count_nonzero_256 ? t->count_nonzero_256 : count_nonzero_256;
    const auto deq4 = t && t->dequant_4x4 ? t->dequant_4x4 : dequant_4x4;
    const auto deq8 = t && t->dequant_8x8 ? t->dequant_8x8 : dequant_8x8;
    const auto deq16 = t && t->dequant_16x16 ? t->dequant_16x16 : dequant_16x16;
    const auto inv4 =
        t && t->inverse_transform_4x4 ? t->inverse_transform_4x4 : inverse_transform_4x4;
    const auto inv8 =
        t && t->inverse_transform_8x8 ? t->inverse_transform_8x8 : inverse_transform_8x8;
    const auto inv16 =
        t && t->inverse_transform_16x16 ? t->inverse_transform_16x16 : inverse_transform_16x16;

    int cls = TOVRIC_CLASS_ZERO;
    switch (kind) {
        case TovricBlockKind::kIntra4x4: {
            fwd4(block);
            if (!q4(block, quant_mf_4x4[qp.qp], quant_bias_4x4[qp.qp])) return TOVRIC_CLASS_ZERO;
            int16_t levels[16];
            scan4(block, levels);
            // The list is taken from a scanned copy, and `block` keeps its own order for the
            // dequantiser. Listing has to come before deq4, which overwrites the quantised levels.
            cls = run_level_4x4(levels, out, count, bit_estimate);
            if (cls == TOVRIC_CLASS_ZERO) return cls;
            // The flag tells both the dequantiser and the inverse that only the first coefficient
            // is set. It must go to both alike.
            const int dc = cls == TOVRIC_CLASS_DC ? 1 : 0;
            deq4(block, qp.div6, dequant_scale_4x4[qp.mod6], dc);
            inv4(block, dc);
            return cls;
        }
        case TovricBlockKind::kIntra8x8:
        case TovricBlockKind::kInter8x8: {
            fwd8(block);
            // Intra and inter blocks differ only in this rounding bias; everything else in the
            // case is shared.
            const uint16_t* bias = kind == TovricBlockKind::kIntra8x8 ? quant_bias_8x8_intra[qp.qp]
                                                                      : quant_bias_8x8_inter[qp.qp];
            // The quantiser's non-zero count serves both as the early exit and as the limit for
            // the list walk.
            const int nz = q8(block, quant_mf_8x8[qp.qp], bias);
            if (nz <= 0) return TOVRIC_CLASS_ZERO;
            cls = run_level_8x8(block, out, nz, bit_estimate);
            *count = nz > 64 ? 64 : nz;
            const int dc = cls == TOVRIC_CLASS_DC ? 1 : 0;
            deq8(block, qp.div6, dequant_scale_8x8[qp.mod6], dc);
            inv8(block, dc);
            return cls;
        }
        case TovricBlockKind::k16x16: {
            fwd16(block);
            const int nz =
                q16(block, qp.div6, quant_scale_16x16[qp.mod6], quant_offset_16x16(qp.div6));
            if (nz <= 0) return TOVRIC_CLASS_ZERO;
            cls = run_level_16x16(block, out, nz, bit_estimate);
            *count = nz > 256 ? 256 : nz;
            const int dc = cls == TOVRIC_CLASS_DC ? 1 : 0;
            // From here `block` stops holding levels and becomes the reconstructed residual, so
            // the list must be complete by now.
            deq16(block, qp.div6, dequant_scale_16x16[qp.mod6], dc);
            inv16(block, dc);
            return cls;
        }
        case TovricBlockKind::kLossless4x4: {
            // The lossless kinds have no transform or inverse: the values of the block are listed
            // directly as levels.
            if (!any16(block)) return TOVRIC_CLASS_ZERO;
            int16_t levels[16];
            scan4k(block, levels, scan_kind);
            return run_level_4x4(levels, out, count, bit_estimate);
        }
        case TovricBlockKind::kLossless8x8: {
            const int nz = cnt64(block);
            if (nz <= 0) return TOVRIC_CLASS_ZERO;
            *count = nz;
            return run_level_8x8_kind(scan_kind, block, out, nz, bit_estimate);
        }
        case TovricBlockKind::kLossless16x16: {
            const int nz = cnt256(block);
            if (nz <= 0) return TOVRIC_CLASS_ZERO;
            *count = nz;
            return run_level_16x16(block, out, nz, bit_estimate);
        }
    }
    // Reached only by a kind outside the enumerators handled above.
    return TOVRIC_E_BAD_ARGUMENT;
}

// ---- writers -------------------------------------------------------------------------------

int write_ue_long(BitWriter* w, uint32_t v) {
    // The largest value is refused because v + 1 would wrap to 0, which has no code.
    if (!w || v == 0xFFFFFFFFu) return TOVRIC_E_BAD_ARGUMENT;
    const uint32_t code = v + 1;
    const int len = bit_length(code);
    // Zeros and code go in separate writes, since together they can reach 63 bits. Example: v = 4
    // gives code 5, written as 00 and then 101.
    if (len > 1 && put(w, 0, len - 1) != 0) return -1;
    return put(w, code, len);
}

int write_coeffs_pair(BitWriter* w, const uint16_t* level, const uint8_t* run, const uint8_t* sign,
                      int count) {
    // The lossy escape carries any run below 256 whatever the block size.
    return write_pair_list(w, 16, false, level, run, sign, count);
}

// `n` sets both the largest list accepted and the shift of the escape code, so the reader needs
// the same block size to split level from run.
int write_coeffs_sized(BitWriter* w, int n, const uint16_t* level, const uint8_t* run,
                       const uint8_t* sign, int count) {
    if (n != 4 && n != 8 && n != 16) return TOVRIC_E_BAD_ARGUMENT;
    return write_pair_list(w, n, true, level, run, sign, count);
}

namespace {

// Bits of a coefficient of a lossless n x n block (n = 4 or 8) by level (1 to 34) and the run
// of zeros before it: its pair code and sign, or the escape code and sign where the pair has no
// code. Row 0 is unused.
template <int N>
struct SizedBits {
    // A byte is enough: the longest entry, level 34 with run 63 in an 8x8 block, has m = 127 + 33
    // * 64 + 63 = 2302 and takes 24 bits.
    uint8_t len[35][N * N];
};

template <int N>
constexpr SizedBits<N> make_sized_bits() {
    SizedBits<N> b{};
    for (int level = 1; level <= 34; ++level)
        for (int run = 0; run < N * N; ++run) {
            // The pair table ends at run 37, while an 8x8 block can have runs up to 63; longer
            // ones go to the escape.
            const int known = run <= 37 ? kPairWords.len[level][run] : 0;
            // The same escape as the sized form in write_pair_list. For N = 4, level 34 and run 15
            // without a pair code, m is 127 + 528 + 15 = 670, which costs 2 * 10 = 20 bits.
            const uint32_t m = 127u + (static_cast<uint32_t>(level - 1) << (N == 4 ? 4 : 6)) +
                               static_cast<uint32_t>(run);
            b.len[level][run] = static_cast<uint8_t>(known ? known : 2 * std::bit_width(m + 1));
        }
    return b;
}

constexpr SizedBits<4> kSizedBits4 = make_sized_bits<4>();
constexpr SizedBits<8> kSizedBits8 = make_sized_bits<8>();

// Bits of the coefficients of an n x n block (n = 4 or 8) taken in a scan's order. The scan's
// values are gathered first and the non-zero ones visited through a mask: the blocks hold about
// half non-zero values in no pattern, on which a test per position mispredicts.
template <int N, typename Index>
int sized_bits(const Index* scan, const int16_t* res, int limit) {
    const SizedBits<N>& table = []() -> const SizedBits<N>& {
        if constexpr (N == 4)
            return kSizedBits4;
        else
            return kSizedBits8;
    }();
    const __m128i zero = _mm_setzero_si128();
    // A block with nothing to code (flat ink, transparent ground) needs no scan.
    __m128i any = zero;
    for (int k = 0; k < N * N; k += 8)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(res + k)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) == 0xFFFF) return 0;
    alignas(16) int16_t v[N * N];
    for (int k = 0; k < N * N; ++k) v[k] = res[scan[k]];
    uint64_t mask = 0;
    for (int k = 0; k < N * N; k += 16) {
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(v + k));
        const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(v + k + 8));
        const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        // Each step adds 16 flags, and an 8x8 block fills all 64 bits, hence the widening before
        // the shift.
        mask |= static_cast<uint64_t>(~static_cast<uint32_t>(_mm_movemask_epi8(zeros)) & 0xFFFFu)
                << k;
    }
    // The count code at the end takes count - 1, which needs at least one value.
    if (mask == 0) return 0;
    int count = 0, next = 0, bits = 0;
    for (; mask; mask &= mask - 1) {
        const int k = std::countr_zero(mask);
        const int zeros = k - next;
        next = k + 1;
        const int value = v[k];
        const int level = value < 0 ? -value : value;
        if (level <= 34) {
            bits += table.len[level][zeros];
        } else {
            // Only -32768 gets here. It has no valid level, and the writers refuse it too.
            if (level > 32767) return -1;
            // Levels above the table take the escape code, whose length is computed.
            const uint32_t m = 127u + (static_cast<uint32_t>(level - 1) << (2 * log2_of(N))) +
                               static_cast<uint32_t>(zeros);
            bits += 2 * std::bit_width(m + 1);
        }
        ++count;
        // Stops once the block can no longer beat `limit`. The value returned is then a partial
        // sum without the count code, good only for comparison with the limit.
        if (bits >= limit) return bits;
    }
    return bits + bw_ue_length(static_cast<uint32_t>(count - 1));
}

}  // namespace

// Returns 0 for an all-zero block and -1 for a null block, another size or a level that cannot be
// coded. A caller has to test for -1 before comparing costs, as it would look like the cheapest.
int lossless_coeffs_bits(int n, int scan_kind, const int16_t* res, int limit) {
    if (!res) return -1;
    // The scans the lossless block kinds read (kinds outside 0..2 as the plain scans map them).
    if (n == 4)
        return sized_bits<4>(scan_4x4(scan_kind == 0 || scan_kind == 2 ? scan_kind : 1), res,
                             limit);
    if (n == 8) return sized_bits<8>(scan_8x8(scan_kind), res, limit);
    return -1;
}

int write_coeffs_large(BitWriter* w, int size_class, const uint16_t* level, const uint8_t* run,
                       const uint8_t* sign, int count) {
    if (!w || (size_class != 3 && size_class != 4)) return TOVRIC_E_BAD_ARGUMENT;
    const int size = size_class == 3 ? 64 : 256;
    if (!valid_list(level, run, sign, count, size)) return TOVRIC_E_BAD_ARGUMENT;
    if (count == 1) {
        if (put(w, 1, 1) != 0) return -1;
    } else {
        // Example: count 5 has bit length 3, so i = 1. The writes are 0, 0, 1 and then 5 - 4 = 1
        // in two bits, which gives 00101.
        const int i = bit_length(static_cast<uint32_t>(count)) - 2;  // count = 2^(i+1) + rest
        if (put(w, 0, 1) != 0 || (i > 0 && put(w, 0, i) != 0) || put(w, 1, 1) != 0 ||
            put(w, static_cast<uint32_t>(count) - (1u << (i + 1)), i + 1) != 0)
            return -1;
    }
    for (int k = 0; k < count; ++k) {
        int64_t m = size_class == 3 ? pair_code(kLarge3Index, level[k], run[k])
                                    : pair_code(kLarge4Index, level[k], run[k]);
        // Code number 0 is the shortest case, two bits with the sign. Taking it out here also
        // ensures j is at least 1 below.
        if (m == 0) {
            if (put(w, 1, 1) != 0 || put(w, sign[k] ? 1u : 0u, 1) != 0) return -1;
            continue;
        }
        // The run stays below 64 or 256 by valid_list, so it never spills into the level bits.
        // Size class 3, level 20, run 5 gives 21 * 64 + 5 = 1349.
        if (m < 0) m = ((static_cast<int64_t>(level[k]) + 1) << (2 * size_class)) + run[k];
        const int j = bit_length(static_cast<uint32_t>(m + 1)) - 1;  // 2^j <= m + 1
        // The part of m + 1 below its top bit, with the sign as the lowest bit. For m = 1349, j is
        // 10 and the rest is 1350 - 1024 = 326; the whole code takes 1 + 9 + 1 + 11 = 22 bits.
        const uint32_t e =
            (static_cast<uint32_t>(m + 1 - (int64_t{1} << j)) << 1) | (sign[k] ? 1u : 0u);
        if (put(w, 0, 1) != 0 || (j > 1 && put(w, 0, j - 1) != 0) || put(w, 1, 1) != 0 ||
            put(w, e, j + 1) != 0)
            return -1;
    }
    return 0;
}

// Type 0 is "1", type 1 is "01", and types 2 to 5 are "00" with two more bits, so no code is the
// start of another.
int write_mb_type(BitWriter* w, int mb_type) {
    if (!w || mb_type < 0 || mb_type > 5) return TOVRIC_E_BAD_ARGUMENT;
    if (mb_type == 0) return put(w, 1, 1);
    if (mb_type == 1) return put(w, 1, 2);
    return put(w, static_cast<uint32_t>(mb_type - 2), 4);
}

int write_luma_mode(BitWriter* w, int mode, int l, int a) {
    if (!w || mode < 0 || mode > kIntraPlanar) return TOVRIC_E_BAD_ARGUMENT;
    // Planar is never kept as a candidate: it counts as DC in `l` and `a`, so a planar `mode`
    // always takes its own code "011".
    if (l == kIntraPlanar) l = kIntraDc;
    if (a == kIntraPlanar) a = kIntraDc;
    // When both candidates agree, one bit settles it. Otherwise a second bit tells `l` from `a`.
    if (mode == l) return a == l ? put(w, 1, 1) : put(w, 2, 2);  // "1" or "10"
    if (mode == a) return put(w, 3, 2);                          // "11"
    if (mode == kIntraDc || mode == kIntraPlanar)
        return put(w, mode == kIntraPlanar ? 3u : 2u, 3);  // "011" / "010"
    int v = 0;
    // The rank leaves out DC, which has its own code, and `l`, which was ruled out above. `a` is
    // still counted, and a reader must count the same way.
    for (int m = 0; m < mode; ++m)
        if (m != kIntraDc && m != l) ++v;
    return put(w, static_cast<uint32_t>(v), 6);  // "00" then u(4)
}

int write_chroma_mode(BitWriter* w, int mode) {
    if (!w) return TOVRIC_E_BAD_ARGUMENT;
    if (mode == kChromaModeFromLuma) return put(w, 0, 1);
    // Planar is tested before the range check because it is not among the modes that check lets
    // through.
    if (mode == kIntraPlanar) return put(w, 7, 3);
    if (mode < kIntraVertical || mode > kIntraDc) return TOVRIC_E_BAD_ARGUMENT;
    return put(w, 4u | static_cast<uint32_t>(mode), 3);
}

int write_cbp_short(BitWriter* w, int pattern) {
    if (!w) return TOVRIC_E_BAD_ARGUMENT;
    // A unary code: the place in the table is the number of zeros before the 1, so entry 2 is
    // written as 001. A pattern not in the table is an error and writes nothing.
    for (int k = 0; k < 8; ++k)
        if (kCbpShort[k] == pattern) return put(w, 1, k + 1);
    return TOVRIC_E_BAD_ARGUMENT;
}

namespace {

int write_cbp_table(BitWriter* w, const uint8_t (&table)[5][64], int pattern, int qp) {
    if (!w) return TOVRIC_E_BAD_ARGUMENT;
    // The qp class chooses the row, so reader and writer must use the same qp. The place of the
    // pattern in that row is its code number, and earlier entries get shorter codes.
    const uint8_t* row = table[cbp_class(qp)];
    for (int m = 0; m < 64; ++m)
        if (row[m] == pattern) return bw_put_ue(w, static_cast<uint32_t>(m));
    return TOVRIC_E_BAD_ARGUMENT;
}

}  // namespace

int write_cbp6(BitWriter* w, int pattern, int qp) {
    return write_cbp_table(w, kCbp6, pattern, qp);
}

int write_cbp8(BitWriter* w, int pattern, int qp) {
    return write_cbp_table(w, kCbp8, pattern, qp);
}

}  // namespace tovric
