#include <bit>
#include <cstring>

#include "ZbkTagScanner/ZbkBlocks_p.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define ZBK_BLOCKS_X86 1
#endif

namespace ZbkConvert::zbk_blocks {

namespace {

// Where the masks of each block go: a Masks per block, or a word per block in each row. A mask
// comes whole (put) or as its low and high 32 bits (putHalves, mask r of Masks' order).
struct BlockOut {
    Masks* out;
    [[gnu::always_inline]] void put(size_t b, const Masks& m) const { out[b] = m; }
    [[gnu::always_inline]] void putHalves(size_t b, Row r, uint32_t low, uint32_t high) const {
        static constexpr uint64_t Masks::*kFields[kRows] = {
            &Masks::lt, &Masks::gt, &Masks::eq, &Masks::quote, &Masks::space, &Masks::nameEnd};
        out[b].*kFields[r] = uint64_t(low) | uint64_t(high) << 32;
    }
};
struct RowOut {
    uint64_t* rows;
    size_t stride;
    [[gnu::always_inline]] void put(size_t b, const Masks& m) const {
        uint64_t* const w = rows + b;
        w[kLtRow * stride] = m.lt;
        w[kGtRow * stride] = m.gt;
        w[kEqRow * stride] = m.eq;
        w[kQuoteRow * stride] = m.quote;
        w[kSpaceRow * stride] = m.space;
        w[kNameEndRow * stride] = m.nameEnd;
    }
    // The halves stored as they are where the word's bytes hold its low half first.
    [[gnu::always_inline]] void putHalves(size_t b, Row r, uint32_t low, uint32_t high) const {
        uint64_t* const w = rows + r * stride + b;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(reinterpret_cast<char*>(w), &low, sizeof low);
            std::memcpy(reinterpret_cast<char*>(w) + sizeof low, &high, sizeof high);
        } else {
            *w = uint64_t(low) | uint64_t(high) << 32;
        }
    }
};

template <class Out>
void MasksPlain(const char* p, size_t count, Out out) {
    for (size_t b = 0; b < count; ++b, p += kBlock) {
        Masks m;
        for (size_t k = 0; k < kBlock; ++k) {
            const uint64_t bit = uint64_t(1) << k;
            switch (p[k]) {
                case '<':
                    m.lt |= bit;
                    break;
                case '>':
                    m.gt |= bit;
                    m.nameEnd |= bit;
                    break;
                case '=':
                    m.eq |= bit;
                    break;
                case '"':
                    m.quote |= bit;
                    break;
                case ' ':
                    m.space |= bit;
                    m.nameEnd |= bit;
                    break;
                case '?':
                    m.nameEnd |= bit;
                    break;
                default:
                    break;
            }
        }
        out.put(b, m);
    }
}

size_t FindCrOrNulPlain(const char* p, size_t n) {
    size_t i = 0;
    while (i < n && p[i] != '\r' && p[i] != '\0') ++i;
    return i;
}

#if defined(ZBK_BLOCKS_X86)

// GCC's straight-line vectorizer would join the six 64-bit masks of a block in vector registers
// and pass them through the stack, which costs more than it saves; each is built in a general
// register instead.
#if defined(__clang__)
#define ZBK_SCALAR_JOIN
#else
#define ZBK_SCALAR_JOIN __attribute__((optimize("no-tree-slp-vectorize")))
#endif

// Four loads of 16 bytes per block, each mask joined from their four 16-bit compares.
template <class Out>
ZBK_SCALAR_JOIN void MasksSse2(const char* p, size_t count, Out out) {
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i eq = _mm_set1_epi8('=');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i question = _mm_set1_epi8('?');
// The 64 bits of a block from the byte compares of its four quarters.
#define ZBK_BITS4(q0, q1, q2, q3)                                   \
    (uint64_t(static_cast<unsigned>(_mm_movemask_epi8(q0))) |       \
     uint64_t(static_cast<unsigned>(_mm_movemask_epi8(q1))) << 16 | \
     uint64_t(static_cast<unsigned>(_mm_movemask_epi8(q2))) << 32 | \
     uint64_t(static_cast<unsigned>(_mm_movemask_epi8(q3))) << 48)
#define ZBK_EACH(c)                                                                \
    ZBK_BITS4(_mm_cmpeq_epi8(v0, c), _mm_cmpeq_epi8(v1, c), _mm_cmpeq_epi8(v2, c), \
              _mm_cmpeq_epi8(v3, c))
#define ZBK_ENDS(v)                                                             \
    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, space)), \
                 _mm_cmpeq_epi8(v, question))
    for (size_t b = 0; b < count; ++b, p += kBlock) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        Masks m;
        m.lt = ZBK_EACH(lt);
        m.gt = ZBK_EACH(gt);
        m.eq = ZBK_EACH(eq);
        m.quote = ZBK_EACH(quote);
        m.space = ZBK_EACH(space);
        m.nameEnd = ZBK_BITS4(ZBK_ENDS(v0), ZBK_ENDS(v1), ZBK_ENDS(v2), ZBK_ENDS(v3));
        out.put(b, m);
    }
#undef ZBK_ENDS
#undef ZBK_EACH
#undef ZBK_BITS4
}

template <class Out>
ZBK_SCAN_HOT __attribute__((target("avx2"))) ZBK_SCALAR_JOIN void MasksAvx2(const char* p,
                                                                            size_t count, Out out) {
    const __m256i lt = _mm256_set1_epi8('<');
    const __m256i gt = _mm256_set1_epi8('>');
    const __m256i eq = _mm256_set1_epi8('=');
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i question = _mm256_set1_epi8('?');
// Each mask of a block from the byte compares of its two halves.
#define ZBK_PUT(r, low, high)                                             \
    out.putHalves(b, r, static_cast<uint32_t>(_mm256_movemask_epi8(low)), \
                  static_cast<uint32_t>(_mm256_movemask_epi8(high)))
    for (size_t b = 0; b < count; ++b, p += kBlock) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i gt0 = _mm256_cmpeq_epi8(v0, gt);
        const __m256i gt1 = _mm256_cmpeq_epi8(v1, gt);
        const __m256i sp0 = _mm256_cmpeq_epi8(v0, space);
        const __m256i sp1 = _mm256_cmpeq_epi8(v1, space);
        const __m256i end0 =
            _mm256_or_si256(_mm256_or_si256(gt0, sp0), _mm256_cmpeq_epi8(v0, question));
        const __m256i end1 =
            _mm256_or_si256(_mm256_or_si256(gt1, sp1), _mm256_cmpeq_epi8(v1, question));
        ZBK_PUT(kLtRow, _mm256_cmpeq_epi8(v0, lt), _mm256_cmpeq_epi8(v1, lt));
        ZBK_PUT(kGtRow, gt0, gt1);
        ZBK_PUT(kEqRow, _mm256_cmpeq_epi8(v0, eq), _mm256_cmpeq_epi8(v1, eq));
        ZBK_PUT(kQuoteRow, _mm256_cmpeq_epi8(v0, quote), _mm256_cmpeq_epi8(v1, quote));
        ZBK_PUT(kSpaceRow, sp0, sp1);
        ZBK_PUT(kNameEndRow, end0, end1);
    }
#undef ZBK_PUT
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

// Four blocks of 16 bytes are looked at per step, with one test for all of them.
size_t FindCrOrNulSse2(const char* p, size_t n) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    const auto hit = [&](const char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul));
    };
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(hit(p + i), hit(p + i + 16)),
                                         _mm_or_si128(hit(p + i + 32), hit(p + i + 48)));
        if (_mm_movemask_epi8(any) != 0) break;
    }
    for (; i + 16 <= n; i += 16)
        if (const int m = _mm_movemask_epi8(hit(p + i)))
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(m)));
    return i + FindCrOrNulPlain(p + i, n - i);
}

// The same with 32 bytes to a load and four loads per step. A byte is a CR or a NUL when it
// equals the entry its low four bits pick from a table holding 0 at 0, 13 at 13 and 0xFF
// elsewhere: one shuffle and one compare per load. (A byte with its top bit set picks 0.)
ZBK_SCAN_HOT __attribute__((target("avx2"))) size_t FindCrOrNulAvx2(const char* p, size_t n) {
    const __m256i table =
        _mm256_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\r', -1, -1, 0, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\r', -1, -1);
    const auto hit = [&](const char* at) __attribute__((target("avx2"))) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
    };
    // After a CR LF the next one is most often a line away: the first 64 bytes are searched 32
    // at a time before the steps of 128, which would look at the same bytes twice.
    size_t i = 0;
    for (; i < 64 && i + 32 <= n; i += 32)
        if (const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(hit(p + i))))
            return i + static_cast<size_t>(__builtin_ctz(m));
    for (; i + 128 <= n; i += 128) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(hit(p + i), hit(p + i + 32)),
                                            _mm256_or_si256(hit(p + i + 64), hit(p + i + 96)));
        if (!_mm256_testz_si256(any, any)) break;
    }
    for (; i + 32 <= n; i += 32)
        if (const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(hit(p + i))))
            return i + static_cast<size_t>(__builtin_ctz(m));
    return i + FindCrOrNulSse2(p + i, n - i);
}

#endif

}  // namespace

bool Runs(Kind kind) {
    switch (kind) {
        case Kind::kPlain:
            return true;
#if defined(ZBK_BLOCKS_X86)
        case Kind::kSse2:
            return true;
        case Kind::kAvx2:
            return HasAvx2();
#endif
        default:
            return false;
    }
}

namespace {

template <class Out>
void MasksAs(Kind kind, const char* p, size_t count, Out out) {
    switch (kind) {
#if defined(ZBK_BLOCKS_X86)
        case Kind::kSse2:
            MasksSse2(p, count, out);
            return;
        case Kind::kAvx2:
            MasksAvx2(p, count, out);
            return;
#endif
        default:
            MasksPlain(p, count, out);
            return;
    }
}

template <class Out>
void MasksFastest(const char* p, size_t count, Out out) {
#if defined(ZBK_BLOCKS_X86)
    if (HasAvx2())
        MasksAvx2(p, count, out);
    else
        MasksSse2(p, count, out);
#else
    MasksPlain(p, count, out);
#endif
}

}  // namespace

void ComputeMasksAs(Kind kind, const char* p, size_t count, Masks* out) {
    MasksAs(kind, p, count, BlockOut{out});
}

void ComputeMaskRowsAs(Kind kind, const char* p, size_t count, uint64_t* rows, size_t stride) {
    MasksAs(kind, p, count, RowOut{rows, stride});
}

void ComputeMasks(const char* p, size_t count, Masks* out) {
    MasksFastest(p, count, BlockOut{out});
}

void ComputeMaskRows(const char* p, size_t count, uint64_t* rows, size_t stride) {
    MasksFastest(p, count, RowOut{rows, stride});
}

size_t FindCrOrNulAs(Kind kind, const char* p, size_t n) {
    switch (kind) {
#if defined(ZBK_BLOCKS_X86)
        case Kind::kSse2:
            return FindCrOrNulSse2(p, n);
        case Kind::kAvx2:
            return FindCrOrNulAvx2(p, n);
#endif
        default:
            return FindCrOrNulPlain(p, n);
    }
}

size_t FindCrOrNul(const char* p, size_t n) {
#if defined(ZBK_BLOCKS_X86)
    return HasAvx2() ? FindCrOrNulAvx2(p, n) : FindCrOrNulSse2(p, n);
#else
    return FindCrOrNulPlain(p, n);
#endif
}

}  // namespace ZbkConvert::zbk_blocks
