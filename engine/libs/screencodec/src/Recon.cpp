/*
 * Holds the pixel-level work around the transform: adding residuals to predictions, mapping
 * residuals through a lookup table, resampling chroma, the reversible YCoCg colour transform, and
 * conversion between packed pixels and planes. The packed conversions share packed_order, which
 * says which plane feeds each byte, and the row helpers that join or split four planes.
 * planes_to_premultiplied builds on the same order, joining and premultiplying one row. The
 * functions keep no state between calls; the one shared object is a constant clip table.
 */
#include "Recon.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "Premultiply.h"
#include "tovric/Codec.h"
#include "tovric/Result.h"
#include "tovric/TovricFile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovric {

namespace {

// Forms `width` little-endian pixel words b0 | b1 << 8 | b2 << 16 | b3 << 24 from four rows of
// bytes into d.
void interleave4_row(const uint8_t* __restrict b0, const uint8_t* __restrict b1,
                     const uint8_t* __restrict b2, const uint8_t* __restrict b3, int width,
                     uint8_t* __restrict d) {
    int x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: bytes 0 and 1 paired, bytes 2 and 3 paired, then the pairs.
    for (; x + 16 <= width; x += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b0 + x));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b1 + x));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b2 + x));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b3 + x));
        const __m128i lo01 = _mm_unpacklo_epi8(v0, v1), hi01 = _mm_unpackhi_epi8(v0, v1);
        const __m128i lo23 = _mm_unpacklo_epi8(v2, v3), hi23 = _mm_unpackhi_epi8(v2, v3);
        __m128i* out = reinterpret_cast<__m128i*>(d + static_cast<ptrdiff_t>(x) * 4);
        // Joining 16-bit pairs completes the pixels in order: these four stores hold pixels 0-3,
        // 4-7, 8-11 and 12-15.
        _mm_storeu_si128(out, _mm_unpacklo_epi16(lo01, lo23));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(lo01, lo23));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(hi01, hi23));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(hi01, hi23));
    }
#endif
    // Takes over where the vector loop stopped, so at most 15 pixels remain with SSE2 and the
    // whole row without it.
    for (; x < width; ++x) {
        const uint32_t v =
            uint32_t{b0[x]} | uint32_t{b1[x]} << 8 | uint32_t{b2[x]} << 16 | uint32_t{b3[x]} << 24;
        // memcpy lets d have any alignment.
        std::memcpy(d + static_cast<ptrdiff_t>(x) * 4, &v, 4);
    }
}

// Splits `width` pixels of four bytes at s into the rows d0 (byte 0) to d3 (byte 3).
void deinterleave4_row(const uint8_t* __restrict s, int width, uint8_t* __restrict d0,
                       uint8_t* __restrict d1, uint8_t* __restrict d2, uint8_t* __restrict d3) {
    int x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: three rounds of byte interleaves gather each byte's values in
    // two halves, joined by 64-bit interleaves.
    for (; x + 16 <= width; x += 16) {
        const __m128i* in = reinterpret_cast<const __m128i*>(s + static_cast<ptrdiff_t>(x) * 4);
        const __m128i a0 = _mm_loadu_si128(in), a1 = _mm_loadu_si128(in + 1);
        const __m128i a2 = _mm_loadu_si128(in + 2), a3 = _mm_loadu_si128(in + 3);
        // The first round puts pixels 0, 4, 1, 5 in b0 and 2, 6, 3, 7 in b1; the second puts the
        // even pixels in c0 and the odd ones in c1; the third leaves e0 with byte 0 of pixels 0-7
        // followed by their byte 1, and e1 with bytes 2 and 3.
        const __m128i b0 = _mm_unpacklo_epi8(a0, a1), b1 = _mm_unpackhi_epi8(a0, a1);
        const __m128i b2 = _mm_unpacklo_epi8(a2, a3), b3 = _mm_unpackhi_epi8(a2, a3);
        const __m128i c0 = _mm_unpacklo_epi8(b0, b1), c1 = _mm_unpackhi_epi8(b0, b1);
        const __m128i c2 = _mm_unpacklo_epi8(b2, b3), c3 = _mm_unpackhi_epi8(b2, b3);
        const __m128i e0 = _mm_unpacklo_epi8(c0, c1), e1 = _mm_unpackhi_epi8(c0, c1);
        const __m128i e2 = _mm_unpacklo_epi8(c2, c3), e3 = _mm_unpackhi_epi8(c2, c3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d0 + x), _mm_unpacklo_epi64(e0, e2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d1 + x), _mm_unpackhi_epi64(e0, e2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d2 + x), _mm_unpacklo_epi64(e1, e3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d3 + x), _mm_unpackhi_epi64(e1, e3));
    }
#endif
    for (; x < width; ++x) {
        const uint8_t* p = s + static_cast<ptrdiff_t>(x) * 4;
        d0[x] = p[0];
        d1[x] = p[1];
        d2[x] = p[2];
        d3[x] = p[3];
    }
}

inline int block_size(int n) {
    // Any size other than 4 or 8 is treated as 16, so callers must have buffers that large.
    return n == 4 || n == 8 ? n : 16;
}

inline uint8_t clip8(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A sum formed in a 16-bit lane.
inline int wrap16(int v) {
    // The wrap is visible for extreme residuals: 255 + 32767 = 33022 becomes -32514, which clip8
    // turns into 0, not 255.
    return static_cast<int16_t>(v);
}

inline int sat16(int v) {
    return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}

// Entry i holds the value i - 128 clipped to 0..255, which covers inputs from -128 to 383.
struct ClipTable {
    uint8_t v[512];
    constexpr ClipTable() : v() {
        for (int i = 0; i < 512; ++i)
            v[i] = static_cast<uint8_t>(i < 128 ? 0 : i > 383 ? 255 : i - 128);
    }
};

constexpr ClipTable kClip;

}  // namespace

const uint8_t* codec_clip_table() {
    // The pointer is moved to the entry for value 0, so callers may index it from -128 to 383; 300
    // reads 255 and -5 reads 0.
    return kClip.v + 128;
}

// Mode 1 adds the single value res[0] to every pixel, mode 7 adds the full residual, and any other
// mode copies the prediction. Strides count elements.
void recon_u8(const int16_t* res, int rs, const uint8_t* pred, int ps, int mode, int n, int os,
              uint8_t* out) {
    n = block_size(n);
    // The low byte alone selects the mode, so 0x101 acts as 1.
    mode &= 0xFF;
    for (int y = 0; y < n; ++y) {
        const uint8_t* p = pred + static_cast<ptrdiff_t>(y) * ps;
        uint8_t* o = out + static_cast<ptrdiff_t>(y) * os;
        if (mode == 1) {
            for (int x = 0; x < n; ++x) o[x] = clip8(wrap16(p[x] + res[0]));
        } else if (mode == 7) {
            const int16_t* r = res + static_cast<ptrdiff_t>(y) * rs;
            for (int x = 0; x < n; ++x) o[x] = clip8(wrap16(p[x] + r[x]));
        } else {
            std::memmove(o, p, static_cast<size_t>(n));
        }
    }
}

void recon_u8_or_copy(const int16_t* res, int rs, const uint8_t* pred, int ps, int mode, int n,
                      int os, uint8_t* out) {
    // Any non-zero mode becomes 7, so mode 1 reads the full residual here, unlike in recon_u8.
    recon_u8(res, rs, pred, ps, (mode & 0xFF) == 0 ? 0 : 7, n, os, out);
}

void recon_s16(const int16_t* res, int rs, const uint16_t* pred, int ps, int mode, int n, int os,
               uint16_t* out, int bits) {
    n = block_size(n);
    mode &= 0xFF;
    if (bits < 1) bits = 1;
    // Sums are saturated to 32767 before clamping, so a maximum above 15 bits could not be
    // reached.
    if (bits > 15) bits = 15;
    const int maxv = (1 << bits) - 1;
    auto clamp = [maxv](int v) {
        // Saturates where recon_u8 wraps, so a large positive sum ends at maxv instead of turning
        // negative.
        v = sat16(v);
        return static_cast<uint16_t>(v < 0 ? 0 : v > maxv ? maxv : v);
    };
    for (int y = 0; y < n; ++y) {
        const uint16_t* p = pred + static_cast<ptrdiff_t>(y) * ps;
        uint16_t* o = out + static_cast<ptrdiff_t>(y) * os;
        if (mode == 1) {
            for (int x = 0; x < n; ++x) o[x] = clamp(p[x] + res[0]);
        } else if (mode == 7) {
            const int16_t* r = res + static_cast<ptrdiff_t>(y) * rs;
            for (int x = 0; x < n; ++x) o[x] = clamp(p[x] + r[x]);
        } else {
            std::memmove(o, p, sizeof(uint16_t) * static_cast<size_t>(n));
        }
    }
}

void recon_s16_or_copy(const int16_t* res, int rs, const uint16_t* pred, int ps, int mode, int n,
                       int os, uint16_t* out) {
    n = block_size(n);
    const bool add = (mode & 0xFF) != 0;
    for (int y = 0; y < n; ++y) {
        const uint16_t* p = pred + static_cast<ptrdiff_t>(y) * ps;
        uint16_t* o = out + static_cast<ptrdiff_t>(y) * os;
        if (!add) {
            std::memmove(o, p, sizeof(uint16_t) * static_cast<size_t>(n));
            continue;
        }
        const int16_t* r = res + static_cast<ptrdiff_t>(y) * rs;
        // No bit depth applies here. A negative sum keeps its 16-bit pattern: 3 - 8 = -5 is stored
        // as 65531.
        for (int x = 0; x < n; ++x) o[x] = static_cast<uint16_t>(sat16(p[x] + r[x]));
    }
}

void residual_map_16x16(uint8_t* block, const uint8_t* pred, const uint8_t* table) {
    // The index runs from -127 to 383, so table must be readable below its pointer, as the one
    // from codec_clip_table is. With that table, 100 against a prediction of 90 becomes 138.
    for (int i = 0; i < 256; ++i) block[i] = table[block[i] - pred[i] + 128];
}

void residual_map_8x8(uint8_t* block, const uint8_t* pred, const uint8_t* table) {
    for (int i = 0; i < 64; ++i) block[i] = table[block[i] - pred[i] + 128];
}

void recon_map_16x16(uint8_t* block, const uint8_t* pred, const uint8_t* table) {
    // Index range is -128 to 382. With the clip table this undoes residual_map_16x16 wherever that
    // did not clip: 138 + 90 - 128 = 100.
    for (int i = 0; i < 256; ++i) block[i] = table[block[i] + pred[i] - 128];
}

void downsample_h_121(const uint8_t* in, uint8_t* out) {
    for (int y = 0; y < 16; ++y) {
        const uint8_t* s = in + 16 * y;
        uint8_t* o = out + 8 * y;
        // Column 0 has no left neighbour and counts itself in its place, hence weight 3. The right
        // edge needs no such case, as k = 7 reads up to column 15.
        o[0] = static_cast<uint8_t>((3 * s[0] + s[1] + 2) >> 2);
        for (int k = 1; k < 8; ++k)
            o[k] = static_cast<uint8_t>((s[2 * k - 1] + 2 * s[2 * k] + s[2 * k + 1] + 2) >> 2);
    }
}

// Takes the 8-wide, 16-row output of downsample_h_121; offsets 16 * r and 16 * r + 8 are rows 2r
// and 2r + 1.
void downsample_v_avg(const uint8_t* in, uint8_t* out) {
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x)
            out[8 * r + x] = static_cast<uint8_t>((in[16 * r + x] + in[16 * r + 8 + x] + 1) >> 1);
}

void downsample_16x16_to_8x8(const uint8_t* in, uint8_t* out) {
    alignas(16) uint8_t tmp[128];
    downsample_h_121(in, tmp);
    downsample_v_avg(tmp, out);
}

void upsample_8x8_to_16x16(const uint8_t* in, int in_stride, uint8_t* out, int out_stride) {
    uint8_t s[8][8];
    // The input is copied first, so the output may overlap it.
    for (int r = 0; r < 8; ++r) std::memcpy(s[r], in + static_cast<ptrdiff_t>(r) * in_stride, 8);
    uint8_t v[16][8];
    std::memcpy(v[0], s[0], 8);
    for (int r = 0; r < 7; ++r) {
        for (int x = 0; x < 8; ++x) {
            // Output rows lie a quarter of the way from their nearer source row, hence weights 3
            // and 1: rows of 10 and 20 give 13 and 18 between them. The first and last rows are
            // repeated at the edges.
            v[2 * r + 1][x] = static_cast<uint8_t>((3 * s[r][x] + s[r + 1][x] + 2) >> 2);
            v[2 * r + 2][x] = static_cast<uint8_t>((s[r][x] + 3 * s[r + 1][x] + 2) >> 2);
        }
    }
    std::memcpy(v[15], s[7], 8);
    for (int y = 0; y < 16; ++y) {
        uint8_t* o = out + static_cast<ptrdiff_t>(y) * out_stride;
        for (int k = 0; k < 7; ++k) {
            // Even columns repeat the source and odd ones average two neighbours, matching the
            // even-column centres of downsample_h_121.
            o[2 * k] = v[y][k];
            o[2 * k + 1] = static_cast<uint8_t>((v[y][k] + v[y][k + 1] + 1) >> 1);
        }
        o[14] = v[y][7];
        // There is no ninth source column to average with, so the last one is repeated.
        o[15] = v[y][7];
    }
}

void copy_16x16_u8(const uint8_t* src, uint8_t* dst, int ss, int ds) {
    for (int y = 0; y < 16; ++y)
        std::memmove(dst + static_cast<ptrdiff_t>(y) * ds, src + static_cast<ptrdiff_t>(y) * ss,
                     16);
}

void copy_8x8_u8(const uint8_t* src, uint8_t* dst, int ss, int ds) {
    for (int y = 0; y < 8; ++y)
        std::memmove(dst + static_cast<ptrdiff_t>(y) * ds, src + static_cast<ptrdiff_t>(y) * ss, 8);
}

void copy_planes(int width, int rows, uint8_t* const src[4], int src_stride, uint8_t* const dst[4],
                 const int dst_stride[4], int colour_space) {
    if (width <= 0 || rows <= 0) return;
    // The alpha plane is copied when the layout has one and both sides supply it; the source
    // planes share one stride while each destination plane has its own.
    const int planes = (colour_space == TOVRIC_CS_PLANAR_ALPHA && src[3] && dst[3]) ? 4 : 3;
    for (int p = 0; p < planes; ++p) {
        if (!src[p] || !dst[p]) continue;
        for (int y = 0; y < rows; ++y)
            std::memmove(dst[p] + static_cast<ptrdiff_t>(y) * dst_stride[p],
                         src[p] + static_cast<ptrdiff_t>(y) * src_stride,
                         static_cast<size_t>(width));
    }
}

namespace {

// Each lifting step can be undone exactly because the inverse recomputes the same shifted value.
// For g 100, b 50, r 201: c_o = 151, t = 125, c_g = -25, so y = 112, cg = 231 and co = 407. Adding
// 256 keeps the two differences, -255..255, positive.
inline void ycocg_fwd(int g, int b, int r, uint16_t* y, uint16_t* cg, uint16_t* co) {
    const int c_o = r - b;
    const int t = b + (c_o >> 1);
    const int c_g = g - t;
    *y = static_cast<uint16_t>(t + (c_g >> 1));
    *cg = static_cast<uint16_t>(c_g + 256);
    *co = static_cast<uint16_t>(c_o + 256);
}

}  // namespace

void colour_fwd_16x16(const uint8_t* p, const uint8_t* q, const uint8_t* r, uint16_t* y,
                      uint16_t* cg, uint16_t* co) {
    // The first argument, p, is blue and q is green, whereas ycocg_r_forward_line takes green
    // first.
    for (int i = 0; i < 256; ++i) ycocg_fwd(q[i], p[i], r[i], &y[i], &cg[i], &co[i]);
}

void ycocg_r_forward_line(const uint8_t* g, const uint8_t* b, const uint8_t* r, uint16_t* y,
                          uint16_t* cg, uint16_t* co, int) {
    // Processes 33 pixels whatever the last argument says, so all six rows must hold 33 entries.
    for (int i = 0; i < 33; ++i) ycocg_fwd(g[i], b[i], r[i], &y[i], &cg[i], &co[i]);
}

void ycocg_r_inverse_16x16(const uint16_t* y, const uint16_t* cg, const uint16_t* co, uint8_t* g,
                           uint8_t* b, uint8_t* r, int out_stride) {
    for (int row = 0; row < 16; ++row) {
        const ptrdiff_t o = static_cast<ptrdiff_t>(row) * out_stride;
        for (int x = 0; x < 16; ++x) {
            const int i = 16 * row + x;
            // 16-bit lanes throughout.
            const int c_g = wrap16(static_cast<int16_t>(cg[i]) - 256);
            const int c_o = wrap16(static_cast<int16_t>(co[i]) - 256);
            const int t = wrap16(static_cast<int16_t>(y[i]) - (c_g >> 1));
            g[o + x] = clip8(wrap16(t + c_g));
            // Red is built from the clipped blue, so the order matters. With t = 1 and c_o = 10,
            // blue is -4 clipped to 0 and red is 10; the unclipped value would give 6.
            const uint8_t bb = clip8(wrap16(t - (c_o >> 1)));
            b[o + x] = bb;
            r[o + x] = clip8(wrap16(bb + c_o));
        }
    }
}

namespace {

// Plane of each byte of a packed pixel; -1 ends the pixel.
struct PackedOrder {
    // Planes are 0 green, 1 blue, 2 red, 3 alpha; the list follows the bytes in memory order.
    int bytes;
    int plane[4];
};

bool packed_order(int cs, PackedOrder* o) {
    switch (cs) {
        case TOVRIC_CS_RGB:
            *o = {3, {2, 0, 1, -1}};
            return true;
        case TOVRIC_CS_BGR:
            *o = {3, {1, 0, 2, -1}};
            return true;
        case TOVRIC_CS_RGBA:
            *o = {4, {2, 0, 1, 3}};
            return true;
        case TOVRIC_CS_BGRA:
            *o = {4, {1, 0, 2, 3}};
            return true;
        case TOVRIC_CS_ARGB:
            *o = {4, {3, 2, 0, 1}};
            return true;
        case TOVRIC_CS_ABGR:
            *o = {4, {3, 1, 0, 2}};
            return true;
        default:
            // The order is left unset for other layouts, so callers must check the result before
            // using it.
            return false;
    }
}

}  // namespace

int packed_to_planes(const uint8_t* packed, uint8_t* const planes[4], int width, int rows,
                     int packed_stride, int colour_space) {
    PackedOrder o;
    // The layout is checked first, so an unsupported colour space is reported even when pointers
    // are null too.
    if (!packed_order(colour_space, &o)) return TOVRIC_E_BAD_LAYOUT;
    if (!packed || !planes || !planes[0] || !planes[1] || !planes[2] || width < 0 || rows < 0)
        return TOVRIC_E_BAD_ARGUMENT;
    // Rows in the planes start at multiples of 16 bytes: width 100 gives a stride of 112. The
    // caller's planes must be laid out this way, because no plane stride is passed in.
    const ptrdiff_t plane_stride = (static_cast<ptrdiff_t>(width) + 15) & ~ptrdiff_t{15};
    if (o.bytes == 4 && planes[3]) {
        // Four planes: each pixel read once and split (the byte loops below would walk the row
        // four times).
        for (int y = 0; y < rows; ++y) {
            const uint8_t* s = packed + static_cast<ptrdiff_t>(y) * packed_stride;
            const ptrdiff_t row = static_cast<ptrdiff_t>(y) * plane_stride;
            deinterleave4_row(s, width, planes[o.plane[0]] + row, planes[o.plane[1]] + row,
                              planes[o.plane[2]] + row, planes[o.plane[3]] + row);
        }
        return TOVRIC_OK;
    }
    // Handles three-byte pixels, and four-byte ones whose alpha is to be dropped.
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = packed + static_cast<ptrdiff_t>(y) * packed_stride;
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * plane_stride;
        for (int b = 0; b < o.bytes; ++b) {
            uint8_t* d = planes[o.plane[b]];
            if (!d) continue;  // no alpha plane to fill
            d += row;
            for (int x = 0; x < width; ++x) d[x] = s[static_cast<ptrdiff_t>(x) * o.bytes + b];
        }
    }
    return TOVRIC_OK;
}

int planes_to_packed(const uint8_t* const planes[4], int width, int rows, int plane_stride,
                     uint8_t* packed, int packed_stride, int colour_space) {
    PackedOrder o;
    if (!packed_order(colour_space, &o)) return TOVRIC_E_BAD_LAYOUT;
    if (!packed || !planes || !planes[0] || !planes[1] || !planes[2] || width < 0 || rows < 0)
        return TOVRIC_E_BAD_ARGUMENT;
    static_assert(std::endian::native == std::endian::little, "pixel words are little-endian");
    if (o.bytes == 4) {
        // Four bytes a pixel: each pixel formed as one little-endian word from the planes and
        // stored once (the byte loops below would walk the row four times). A missing alpha
        // plane reads as opaque, from a row of 255s.
        uint8_t opaque[256];
        std::memset(opaque, 255, sizeof(opaque));
        for (int y = 0; y < rows; ++y) {
            uint8_t* d = packed + static_cast<ptrdiff_t>(y) * packed_stride;
            const ptrdiff_t row = static_cast<ptrdiff_t>(y) * plane_stride;
            for (int x0 = 0; x0 < width; x0 += 256) {
                const uint8_t* s[4];
                for (int b = 0; b < 4; ++b) {
                    const uint8_t* plane = planes[o.plane[b]];
                    s[b] = plane ? plane + row + x0 : opaque;
                }
                interleave4_row(s[0], s[1], s[2], s[3], std::min(256, width - x0),
                                d + static_cast<ptrdiff_t>(x0) * 4);
            }
        }
        return TOVRIC_OK;
    }
    // Three-byte layouts reach this loop, since four-byte ones have returned above.
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = packed + static_cast<ptrdiff_t>(y) * packed_stride;
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * plane_stride;
        for (int b = 0; b < o.bytes; ++b) {
            const uint8_t* s = planes[o.plane[b]];
            if (!s) {  // no alpha plane: opaque
                for (int x = 0; x < width; ++x) d[static_cast<ptrdiff_t>(x) * o.bytes + b] = 255;
                continue;
            }
            s += row;
            for (int x = 0; x < width; ++x) d[static_cast<ptrdiff_t>(x) * o.bytes + b] = s[x];
        }
    }
    return TOVRIC_OK;
}

int planes_to_premultiplied(const uint8_t* const planes[4], int width, uint8_t* packed,
                            int colour_space, bool vector) {
    // In both accepted layouts alpha is the last byte, where the premultiplication expects it.
    if (colour_space != TOVRIC_CS_RGBA && colour_space != TOVRIC_CS_BGRA)
        return TOVRIC_E_BAD_LAYOUT;
    // Unlike planes_to_packed, this needs the alpha plane.
    if (!packed || !planes || !planes[0] || !planes[1] || !planes[2] || !planes[3] || width < 0)
        return TOVRIC_E_BAD_ARGUMENT;
#ifdef TOVRIC_SIMD_PREMULTIPLY_X86
    if (vector && premultiply_has_avx2()) {
        PackedOrder o;
        // The result can be ignored, as both layouts allowed above are known to packed_order.
        packed_order(colour_space, &o);
        const uint8_t* const bytes[4] = {planes[o.plane[0]], planes[o.plane[1]], planes[o.plane[2]],
                                         planes[o.plane[3]]};
        join_premultiplied_avx2(bytes, width, packed);
        return TOVRIC_OK;
    }
#else
    (void)vector;
#endif
    // The strides are 0 because a single row is converted. Clearing vector selects this route,
    // which joins first and then premultiplies in place.
    const int r = planes_to_packed(planes, width, 1, 0, packed, 0, colour_space);
    if (r < 0) return r;
    PremultiplyArgb(packed, static_cast<size_t>(width) * 4);
    return TOVRIC_OK;
}

void dpcm_reconstruct(int16_t* block, int n, int, int stride, int direction) {
    // Any size other than 4 is treated as 8.
    const int size = n == 4 ? 4 : 8;
    if (direction == 0) {
        // Each row adds the row above, already rebuilt, so the order must be top to bottom: a
        // column 5, 2, -1 becomes 5, 7, 6. The first row is kept as stored, and directions other
        // than 0 and 1 leave the block unchanged.
        for (int y = 1; y < size; ++y) {
            int16_t* row = block + static_cast<ptrdiff_t>(y) * stride;
            const int16_t* up = row - stride;
            for (int x = 0; x < size; ++x) row[x] = static_cast<int16_t>(row[x] + up[x]);
        }
    } else if (direction == 1) {
        for (int y = 0; y < size; ++y) {
            int16_t* row = block + static_cast<ptrdiff_t>(y) * stride;
            // The same running sum goes left to right, with column 0 as the start; sums wrap to 16
            // bits.
            for (int x = 1; x < size; ++x) row[x] = static_cast<int16_t>(row[x] + row[x - 1]);
        }
    }
}

// out_row is the distance between output rows in values, so four 2x2 results can be placed side by
// side in a larger block.
void diff_2x2(const uint8_t* a, int as, const uint8_t* b, int bs, int out_row, int16_t* out) {
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            out[y * out_row + x] = static_cast<int16_t>(a[y * as + x] - b[y * bs + x]);
}

}  // namespace tovric
