/*
 * Measures and subtracts blocks of samples for the encoder: absolute and squared differences,
 * residuals, row or column DPCM, Haar sums and direction estimates. The functions keep no state
 * and may be called in any order; they work on the caller's buffers, with strides counted in
 * samples, not bytes. Where 8-bit and 16-bit samples need the same arithmetic, one template does
 * the work and thin exported functions fix the type. The 8-bit block kernels are built with SSE2
 * on x86 and as plain loops elsewhere, and two tables at the end pick a square kernel by the log2
 * of its size.
 */
#include "EncPixel.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Recon.h"

#if defined(__x86_64__) || defined(__i386__)
#define TOVRIC_ENC_PIXEL_X86 1
// Lets these functions use SSE2 even when the build's baseline lacks it, as on 32-bit x86. Helpers
// such as load_n carry the attribute too, since a compiler may refuse to inline across differing
// targets. Nothing here tests the CPU at run time.
#define TOVRIC_PIXEL_SSE2 __attribute__((target("sse2")))
#include <emmintrin.h>
#endif

namespace tovric {

namespace {

// The argument is an int, so differences of 8-bit or 16-bit samples are already widened and cannot
// overflow here.
inline int iabs(int v) {
    return v < 0 ? -v : v;
}

// Adds up the absolute residuals that dpcm_residual would write for the same arguments, without
// storing them, so the two must keep the same prediction rule. A direction other than 0 or 1 costs
// 0.
template <typename T>
int dpcm_cost(const T* block, const T* ref, int width, int height, int bs, int rs, int direction) {
    int sum = 0;
    if (direction == 0) {
        for (int y = 0; y < height; ++y) {
            // Direction 0 predicts each sample from the one above. For the first row, ref is that
            // row above, read as consecutive samples, so rs plays no part. Later rows are
            // predicted from the block's own samples.
            const T* above = y == 0 ? ref : block + (y - 1) * bs;
            for (int x = 0; x < width; ++x) sum += iabs(block[y * bs + x] - above[x]);
        }
    } else if (direction == 1) {
        for (int y = 0; y < height; ++y) {
            const T* row = block + y * bs;
            // Direction 1 predicts from the left, and here ref is a column: one sample per row, rs
            // apart. With 9 in ref and a row 10, 12, 15, the differences are 1, 2 and 3, costing
            // 6.
            sum += iabs(row[0] - ref[y * rs]);
            for (int x = 1; x < width; ++x) sum += iabs(row[x] - row[x - 1]);
        }
    }
    return sum;
}

// Writes the differences row by row into out, os samples apart. A direction other than 0 or 1
// leaves out untouched, so the caller cannot count on it being cleared.
template <typename T>
void dpcm_residual(const T* block, const T* ref, int width, int height, int bs, int rs,
                   int direction, int16_t* out, int os) {
    if (direction == 0) {
        for (int y = 0; y < height; ++y) {
            const T* above = y == 0 ? ref : block + (y - 1) * bs;
            for (int x = 0; x < width; ++x)
                out[y * os + x] = static_cast<int16_t>(block[y * bs + x] - above[x]);
        }
    } else if (direction == 1) {
        for (int y = 0; y < height; ++y) {
            const T* row = block + y * bs;
            out[y * os] = static_cast<int16_t>(row[0] - ref[y * rs]);
            for (int x = 1; x < width; ++x)
                out[y * os + x] = static_cast<int16_t>(row[x] - row[x - 1]);
        }
    }
}

// A two-level Haar transform of a 16x16 block without scaling. out must hold 512 values: the first
// 256 are the 2x2 level, the next 256 the 4x4 level. maxima takes 64 values, one per 2x2 group.
// Sixteen 8-bit samples sum to at most 4080 and sixteen 9-bit ones to 8176, so int16_t is wide
// enough for both.
template <typename T>
void haar_activity(const T* x, int16_t* out, int16_t* maxima, int stride) {
    int16_t* f = out;
    int16_t* g = out + 256;
    for (int k = 0; k < 8; ++k) {
        for (int m = 0; m < 8; ++m) {
            const int x00 = x[(2 * k) * stride + 2 * m], x01 = x[(2 * k) * stride + 2 * m + 1];
            const int x10 = x[(2 * k + 1) * stride + 2 * m];
            const int x11 = x[(2 * k + 1) * stride + 2 * m + 1];
            const int16_t sum = static_cast<int16_t>(x00 + x01 + x10 + x11);
            const int16_t hd = static_cast<int16_t>((x00 - x01) + (x10 - x11));
            const int16_t vd = static_cast<int16_t>((x00 + x01) - (x10 + x11));
            const int16_t dd = static_cast<int16_t>((x00 - x01) - (x10 - x11));
            // The four results take the places of the four samples they came from: sum at top
            // left, horizontal difference at top right, vertical at bottom left, diagonal at
            // bottom right. The second level relies on this interleaving to find like terms two
            // columns and two rows apart.
            f[32 * k + 2 * m] = sum;
            f[32 * k + 2 * m + 1] = hd;
            f[32 * k + 16 + 2 * m] = vd;
            f[32 * k + 16 + 2 * m + 1] = dd;
            // The sum is left out of the maximum, so a flat group gives 0 whatever its brightness.
            int mx = iabs(hd);
            if (iabs(vd) > mx) mx = iabs(vd);
            if (iabs(dd) > mx) mx = iabs(dd);
            maxima[8 * k + m] = static_cast<int16_t>(mx);
        }
    }
    // Second level, horizontal half: like terms of neighbouring 2x2 groups are added and
    // subtracted. Writing to g keeps the first level in f intact for the caller.
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 4; ++j) {
            const int b = 16 * i + 4 * j;
            g[b] = static_cast<int16_t>(f[b] + f[b + 2]);
            g[b + 2] = static_cast<int16_t>(f[b] - f[b + 2]);
            g[b + 1] = static_cast<int16_t>(f[b + 1] + f[b + 3]);
            g[b + 3] = static_cast<int16_t>(f[b + 1] - f[b + 3]);
        }
    }
    // Vertical half, done in place on g: both inputs are read before either is overwritten. Rows
    // 4n and 4n + 1 pair with the rows two below, so each 4x4 block ends up with its total at its
    // top left. A flat block of 10s has first-level sums of 40, then 80 across, then 160, and 0
    // everywhere else.
    for (int c = 0; c < 16; ++c) {
        for (int n = 0; n < 4; ++n) {
            for (int r = 4 * n; r <= 4 * n + 1; ++r) {
                const int a = g[16 * r + c], b = g[16 * (r + 2) + c];
                g[16 * r + c] = static_cast<int16_t>(a + b);
                g[16 * (r + 2) + c] = static_cast<int16_t>(a - b);
            }
        }
    }
}

// Sums absolute differences along eight directions and returns the mode number listed for the
// direction with the least change.
template <typename T>
int intra_direction(const T* b, int stride, int n) {
    // Every size other than 4 and 8 is taken as 16, so a caller passing such a size must have a
    // full 16x16 block readable.
    if (n != 4 && n != 8) n = 16;
    auto at = [&](int y, int x) { return static_cast<int>(b[y * stride + x]); };
    int s[8] = {};
    // The two loops swap their limits so that each of the eight sums has (n - 1)(n - 2) terms, 6
    // for n = 4 and 210 for n = 16. The sums can therefore be compared without scaling, and the
    // furthest neighbour read still lies inside the block.
    for (int y = 0; y <= n - 2; ++y) {
        for (int x = 0; x <= n - 3; ++x) {
            s[0] += iabs(at(y, x) - at(y, x + 1));
            s[3] += iabs(at(y, x) - at(y + 1, x + 1));
            s[5] += iabs(at(y, x) - at(y + 1, x + 2));
            s[7] += iabs(at(y + 1, x) - at(y, x + 2));
        }
    }
    for (int y = 0; y <= n - 3; ++y) {
        for (int x = 0; x <= n - 2; ++x) {
            s[1] += iabs(at(y, x) - at(y + 1, x));
            s[2] += iabs(at(y, x + 1) - at(y + 1, x));
            s[4] += iabs(at(y, x) - at(y + 2, x + 1));
            s[6] += iabs(at(y, x + 1) - at(y + 2, x));
        }
    }
    static constexpr int kMode[8] = {1, 0, 6, 3, 4, 7, 5, 8};
    // The strict comparisons leave a tie with the lower index. In a flat block all the sums are 0,
    // so index 0 stays and mode 1 is returned.
    int best = 0;
    for (int i = 1; i < 7; ++i)
        if (s[i] < s[best]) best = i;
    if (s[7] < s[best]) best = 7;
    return kMode[best];
}

template <int N>
uint32_t sad_n(const uint8_t* a, const uint8_t* b, int sa, int sb) {
    uint32_t sum = 0;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            sum += static_cast<uint32_t>(iabs(a[y * sa + x] - b[y * sb + x]));
    // The largest sum, for 16x16, is 256 * 255 = 65280, so the mask never changes the value for
    // the sizes used here.
    return sum & 0xFFFFu;
}

template <int N>
void diff_n(const uint8_t* a, const uint8_t* b, int sa, int sb, int so, int16_t* out) {
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            out[y * so + x] = static_cast<int16_t>(a[y * sa + x] - b[y * sb + x]);
}

// Works for any width and height. On x86 it also serves the widths for which ssd_u8 has no vector
// form.
uint32_t ssd_plain(int width, int height, const uint8_t* a, const uint8_t* b, int a_stride,
                   int b_stride) {
    uint32_t sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int d = a[y * a_stride + x] - b[y * b_stride + x];
            sum += static_cast<uint32_t>(d * d);
        }
    }
    return sum;
}

}  // namespace

// Sum of absolute differences that gives up with -1 at the first difference of 128 or more; 127
// still counts. A real sum is never negative, so -1 is unambiguous, but a caller must test for it
// before looking for the smallest cost.
int sad_u8_capped(int width, int height, const uint8_t* a, const uint8_t* b, int a_stride,
                  int b_stride) {
    int sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int d = iabs(a[y * a_stride + x] - b[y * b_stride + x]);
            if (d >= 128) return -1;
            sum += d;
        }
    }
    return sum;
}

// Shifts samples to be centred on zero: 0 becomes -128, 128 becomes 0 and 255 becomes 127. Both
// strides come before the destination pointer.
void u8_to_s16_centred(int width, int height, const uint8_t* src, int src_stride, int dst_stride,
                       int16_t* dst) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dst[y * dst_stride + x] = static_cast<int16_t>(src[y * src_stride + x] - 128);
}

// Each row is a memcpy, so source and destination rows must not overlap.
void copy_8x8_s16(const int16_t* src, int16_t* dst, int src_stride, int dst_stride) {
    for (int y = 0; y < 8; ++y)
        std::memcpy(dst + y * dst_stride, src + y * src_stride, 8 * sizeof(int16_t));
}

// Sums the Sobel gradients |gx| + |gy| of a block whose rows are 16 apart. The 3x3 window is
// placed by its top left corner at 14 x 14 positions, so it never reads outside the block.
uint16_t edge_activity_16x16(const uint8_t* p) {
    uint32_t sum = 0;
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 14; ++x) {
            auto at = [&](int dy, int dx) { return static_cast<int>(p[(y + dy) * 16 + x + dx]); };
            const int gy =
                (at(0, 0) + 2 * at(0, 1) + at(0, 2)) - (at(2, 0) + 2 * at(2, 1) + at(2, 2));
            const int gx =
                (at(0, 2) + 2 * at(1, 2) + at(2, 2)) - (at(0, 0) + 2 * at(1, 0) + at(2, 0));
            sum += static_cast<uint32_t>(iabs(gx) + iabs(gy));
        }
    }
    // Only the low 16 bits are returned: a sum of 65540 comes back as 4.
    return static_cast<uint16_t>(sum);
}

void haar_activity_u8(const uint8_t* block, int16_t* out, int16_t* maxima, int stride) {
    haar_activity(block, out, maxima, stride);
}

void haar_activity_s16(const int16_t* block, int16_t* out, int16_t* maxima, int stride) {
    haar_activity(block, out, maxima, stride);
}

int dpcm_cost_u8(const uint8_t* block, const uint8_t* ref, int width, int height, int block_stride,
                 int ref_stride, int direction) {
    return dpcm_cost(block, ref, width, height, block_stride, ref_stride, direction);
}

void dpcm_residual_u8(const uint8_t* block, const uint8_t* ref, int width, int height,
                      int block_stride, int ref_stride, int direction, int16_t* out,
                      int out_stride) {
    dpcm_residual(block, ref, width, height, block_stride, ref_stride, direction, out, out_stride);
}

int dpcm_cost_s16(const int16_t* block, const int16_t* ref, int width, int height, int block_stride,
                  int ref_stride, int direction) {
    return dpcm_cost(block, ref, width, height, block_stride, ref_stride, direction);
}

void dpcm_residual_s16(const int16_t* block, const int16_t* ref, int width, int height,
                       int block_stride, int ref_stride, int direction, int16_t* out,
                       int out_stride) {
    dpcm_residual(block, ref, width, height, block_stride, ref_stride, direction, out, out_stride);
}

int sad_s16(int width, int height, const int16_t* a, const int16_t* b, int a_stride, int b_stride) {
    int sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) sum += iabs(a[y * a_stride + x] - b[y * b_stride + x]);
    return sum;
}

uint32_t ssd_s16(int width, int height, const int16_t* a, const int16_t* b, int a_stride,
                 int b_stride) {
    uint32_t sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Samples at opposite ends of the 16-bit range differ by 65535, whose square does not
            // fit an int, so the product is taken in 64 bits. The total is kept modulo 2^32.
            const int64_t d = a[y * a_stride + x] - b[y * b_stride + x];
            sum += static_cast<uint32_t>(d * d);
        }
    }
    return sum;
}

// The difference is narrowed to 16 bits, which is exact as long as it lies within -32768 to 32767,
// as it does for 9-bit samples.
void diff_s16(int width, int height, const int16_t* a, const int16_t* b, int a_stride, int b_stride,
              int out_stride, int16_t* out) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[y * out_stride + x] =
                static_cast<int16_t>(a[y * a_stride + x] - b[y * b_stride + x]);
}

int estimate_intra_direction(const uint8_t* block, int stride, int n) {
    return intra_direction(block, stride, n);
}

int estimate_intra_direction_s16(const int16_t* block, int stride, int n) {
    return intra_direction(block, stride, n);
}

// One direction for two planes together, from their summed changes along rows (h) and down columns
// (v). As in intra_direction, a size other than 4 or 8 means 16.
int estimate_chroma_direction(const uint8_t* c1, const uint8_t* c2, int luma_mode, int stride,
                              int n) {
    if (n != 4 && n != 8) n = 16;
    // Up to n = 8 the sums stay exact, at most 2 * 56 * 255 = 28560. At n = 16 there are 480 terms
    // and the sums are kept modulo 65536, so widening them could change the chosen mode.
    uint16_t h = 0, v = 0;  // 16-bit sums
    for (const uint8_t* p : {c1, c2}) {
        for (int y = 0; y < n; ++y) {
            for (int j = 0; j < n - 1; ++j)
                h = static_cast<uint16_t>(h + iabs(p[y * stride + j] - p[y * stride + j + 1]));
        }
        for (int y = 0; y < n - 1; ++y) {
            for (int j = 0; j < n; ++j)
                v = static_cast<uint16_t>(v + iabs(p[y * stride + j] - p[(y + 1) * stride + j]));
        }
    }
    // Less change along the rows gives 1, and a tie gives 0. If that is already the luma mode, 4
    // is returned in its place.
    const int candidate = h < v ? 1 : 0;
    return candidate == luma_mode ? 4 : candidate;
}

#ifdef TOVRIC_ENC_PIXEL_X86

// The block distortion and residual kernels exist in vector form only (SSE2).
namespace {

// Loads 16, 8 or, for any other count, 4 bytes, unaligned. The short loads zero the rest of the
// register, which the kernels below rely on: unused lanes are equal in both operands and add
// nothing.
TOVRIC_PIXEL_SSE2 inline __m128i load_n(const uint8_t* p, int bytes) {
    if (bytes == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (bytes == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// Sum of the two 64-bit halves of a psadbw result.
TOVRIC_PIXEL_SSE2 inline uint32_t fold_sad(__m128i acc) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi32(acc, _mm_srli_si128(acc, 8))));
}

// Each 64-bit half gathers at most 16 * 8 * 255 = 32640, so the 16-bit additions cannot carry out
// of their lane, and the two halves together still fit 16 bits.
template <int N>
TOVRIC_PIXEL_SSE2 inline uint32_t sad_rows(const uint8_t* a, const uint8_t* b, int sa, int sb) {
    __m128i acc = _mm_setzero_si128();
    for (int y = 0; y < N; ++y)
        acc = _mm_add_epi16(acc, _mm_sad_epu8(load_n(a + static_cast<ptrdiff_t>(y) * sa, N),
                                              load_n(b + static_cast<ptrdiff_t>(y) * sb, N)));
    return fold_sad(acc) & 0xFFFFu;
}

template <int N>
TOVRIC_PIXEL_SSE2 inline void diff_rows(const uint8_t* a, const uint8_t* b, int sa, int sb, int so,
                                        int16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < N; ++y) {
        const __m128i va = load_n(a + static_cast<ptrdiff_t>(y) * sa, N);
        const __m128i vb = load_n(b + static_cast<ptrdiff_t>(y) * sb, N);
        int16_t* o = out + static_cast<ptrdiff_t>(y) * so;
        const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
        // Stores only the four valid differences; a full store would overwrite four samples past
        // the row's end.
        if (N == 4) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), lo);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
            if (N == 16)
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(o + 8),
                    _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero)));
        }
    }
}

}  // namespace

// Four bytes are loaded from each of the two rows, so two bytes beyond the block must be readable
// there.
TOVRIC_PIXEL_SSE2 uint32_t sad_2x2(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride) {
    // The first two bytes of each row; the rest of the 4-byte group is masked off.
    const __m128i m = _mm_cvtsi32_si128(0xFFFF);
    const __m128i va0 = _mm_and_si128(load_n(a, 4), m), vb0 = _mm_and_si128(load_n(b, 4), m);
    const __m128i va1 = _mm_and_si128(load_n(a + a_stride, 4), m);
    const __m128i vb1 = _mm_and_si128(load_n(b + b_stride, 4), m);
    return fold_sad(_mm_add_epi16(_mm_sad_epu8(va0, vb0), _mm_sad_epu8(va1, vb1)));
}
TOVRIC_PIXEL_SSE2 uint32_t sad_4x4(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride) {
    return sad_rows<4>(a, b, a_stride, b_stride);
}
TOVRIC_PIXEL_SSE2 uint32_t sad_8x8(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride) {
    return sad_rows<8>(a, b, a_stride, b_stride);
}
TOVRIC_PIXEL_SSE2 uint32_t sad_16x16(const uint8_t* a, const uint8_t* b, int a_stride,
                                     int b_stride) {
    return sad_rows<16>(a, b, a_stride, b_stride);
}

TOVRIC_PIXEL_SSE2 void diff_4x4(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride,
                                int out_stride, int16_t* out) {
    diff_rows<4>(a, b, a_stride, b_stride, out_stride, out);
}
TOVRIC_PIXEL_SSE2 void diff_8x8(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride,
                                int out_stride, int16_t* out) {
    diff_rows<8>(a, b, a_stride, b_stride, out_stride, out);
}
TOVRIC_PIXEL_SSE2 void diff_16x16(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride,
                                  int out_stride, int16_t* out) {
    diff_rows<16>(a, b, a_stride, b_stride, out_stride, out);
}

// The squared differences of rows of W samples (4, 8, 16, 32 or 64), summed 32-bit.
template <int W>
TOVRIC_PIXEL_SSE2 uint32_t ssd_rows(int height, const uint8_t* a, const uint8_t* b, int a_stride,
                                    int b_stride) {
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    for (int y = 0; y < height; ++y) {
        const uint8_t* pa = a + static_cast<ptrdiff_t>(y) * a_stride;
        const uint8_t* pb = b + static_cast<ptrdiff_t>(y) * b_stride;
        for (int x = 0; x < W; x += 16) {
            // For widths 4 and 8 the loop runs once with a short load. The upper half is then zero
            // in both operands, so dhi adds nothing.
            constexpr int kBytes = W < 16 ? W : 16;
            const __m128i va = load_n(pa + x, kBytes), vb = load_n(pb + x, kBytes);
            const __m128i dlo =
                _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
            const __m128i dhi =
                _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
            // The multiply-add squares eight differences and adds them in pairs, each pair at most
            // 2 * 65025 = 130050. Even a 64x64 block totals under 2^29, far from the 32-bit limit.
            acc = _mm_add_epi32(acc,
                                _mm_add_epi32(_mm_madd_epi16(dlo, dlo), _mm_madd_epi16(dhi, dhi)));
        }
    }
    // Folds the four partial sums into one: the first shuffle swaps the 64-bit halves, the second
    // the neighbouring 32-bit values.
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0x4E));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0xB1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
}

// Only the width selects the kernel; the height is free. A width such as 2 or 12 takes the plain
// loops, with the same result.
TOVRIC_PIXEL_SSE2 uint32_t ssd_u8(int width, int height, const uint8_t* a, const uint8_t* b,
                                  int a_stride, int b_stride) {
    switch (width) {
        case 4:
            return ssd_rows<4>(height, a, b, a_stride, b_stride);
        case 8:
            return ssd_rows<8>(height, a, b, a_stride, b_stride);
        case 16:
            return ssd_rows<16>(height, a, b, a_stride, b_stride);
        case 32:
            return ssd_rows<32>(height, a, b, a_stride, b_stride);
        case 64:
            return ssd_rows<64>(height, a, b, a_stride, b_stride);
        default:
            return ssd_plain(width, height, a, b, a_stride, b_stride);
    }
}

#else  // not x86: the same results in plain loops

uint32_t sad_2x2(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride) {
    return sad_n<2>(a, b, a_stride, b_stride);
}
uint32_t sad_4x4(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride) {
    return sad_n<4>(a, b, a_stride, b_stride);
}
uint32_t sad_8x8(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride) {
    return sad_n<8>(a, b, a_stride, b_stride);
}
uint32_t sad_16x16(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride) {
    return sad_n<16>(a, b, a_stride, b_stride);
}
void diff_4x4(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride, int out_stride,
              int16_t* out) {
    diff_n<4>(a, b, a_stride, b_stride, out_stride, out);
}
void diff_8x8(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride, int out_stride,
              int16_t* out) {
    diff_n<8>(a, b, a_stride, b_stride, out_stride, out);
}
void diff_16x16(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride, int out_stride,
                int16_t* out) {
    diff_n<16>(a, b, a_stride, b_stride, out_stride, out);
}
uint32_t ssd_u8(int width, int height, const uint8_t* a, const uint8_t* b, int a_stride,
                int b_stride) {
    return ssd_plain(width, height, a, b, a_stride, b_stride);
}

#endif

// Reorders the arguments for diff_2x2, which takes each stride right after its pointer, so that
// the 2x2 size fits the signature shared by the table below.
void diff_2x2_sized(const uint8_t* a, const uint8_t* b, int a_stride, int b_stride, int out_stride,
                    int16_t* out) {
    diff_2x2(a, a_stride, b, b_stride, out_stride, out);
}

// Indexed by the log2 of the block size: 1 for 2x2 up to 4 for 16x16. Entry 0 is null and must not
// be called. Both tables must keep the same order.
const SadBlockFn sad_by_size[5] = {nullptr, sad_2x2, sad_4x4, sad_8x8, sad_16x16};
const DiffBlockFn diff_by_size[5] = {nullptr, diff_2x2_sized, diff_4x4, diff_8x8, diff_16x16};

}  // namespace tovric
