#include "Canvas/PixelOver/WholeZoom.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Canvas/PixelOver/PixelOver.h"

namespace Orvi {

namespace {

// Weights are fractions of 128 (pixman's 7 bits); a sum of four weighted channels is cut to
// 8 bits by dropping 14 bits.
constexpr int kWeightOne = 128;
constexpr int kSumShift = 14;

int FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<int>(q);
}

// The layer pixel left of (or above) the sample of frame position x, and the weight of the
// pixel after it: the sample lies at (x + 1/2) / zoom + pan - 1/2, which times 2 x zoom is a
// whole number.
void SampleOf(int x, int zoom, int pan, int* index, int* weight) {
    const int64_t twice = 2 * int64_t{zoom};
    const int64_t s = 2 * int64_t{x} + 1 + twice * pan - zoom;
    const int i = FloorDiv(s, twice);
    *index = i;
    *weight = static_cast<int>((int64_t{kWeightOne} * (s - i * twice)) / twice);
}

// The frame's span [from, to) a layer of `size` pixels covers along one axis.
void Cover(int size, int zoom, int pan, int frameSize, int* from, int* to) {
    const int64_t a = std::max<int64_t>(0, -int64_t{zoom} * pan);
    const int64_t b = std::min<int64_t>(frameSize, int64_t{zoom} * (int64_t{size} - pan));
    *from = static_cast<int>(std::min<int64_t>(a, frameSize));
    *to = static_cast<int>(std::max<int64_t>(b, *from));
}

// Pixels of the row blended between two rows: each channel top x wt + bottom x wb, in 16-bit
// lanes (at most 255 x 128).
void Vertical(int16_t* out, const uint8_t* top, const uint8_t* bottom, int topWeight,
              int bottomWeight, int count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wt = _mm_set1_epi16(static_cast<int16_t>(topWeight));
    const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(bottomWeight));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + size_t(i) * 4));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + size_t(i) * 4));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wt),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wt),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 4), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 4 + 8), hi);
    }
    for (size_t k = size_t(i) * 4; k < size_t(count) * 4; ++k)
        out[k] = static_cast<int16_t>(top[k] * topWeight + bottom[k] * bottomWeight);
}

// Frame pixels from a blended row whose first pixel is the layer's column `first`: pixel k from
// the columns index[k] and index[k] + 1, weighted by the pair (128 - w, w) packed in pairs[k].
void Horizontal(uint32_t* out, const int16_t* blended, int first, const int32_t* index,
                const int32_t* pairs, int count) {
    const int16_t* row = blended - ptrdiff_t{first} * 4;
    int k = 0;
    for (; k + 2 <= count; k += 2) {
        const __m128i p0 =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + ptrdiff_t{index[k]} * 4));
        const __m128i p1 =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + ptrdiff_t{index[k + 1]} * 4));
        // Each channel of the left pixel beside the same channel of the right one.
        const __m128i q0 = _mm_unpacklo_epi16(p0, _mm_srli_si128(p0, 8));
        const __m128i q1 = _mm_unpacklo_epi16(p1, _mm_srli_si128(p1, 8));
        const __m128i s0 = _mm_srli_epi32(_mm_madd_epi16(q0, _mm_set1_epi32(pairs[k])), kSumShift);
        const __m128i s1 =
            _mm_srli_epi32(_mm_madd_epi16(q1, _mm_set1_epi32(pairs[k + 1])), kSumShift);
        const __m128i words = _mm_packs_epi32(s0, s1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(words, words));
    }
    for (; k < count; ++k) {
        const int16_t* a = row + ptrdiff_t{index[k]} * 4;
        const int wl = pairs[k] & 0xFFFF, wr = pairs[k] >> 16;
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c)
            pixel |= static_cast<uint32_t>((a[c] * wl + a[c + 4] * wr) >> kSumShift) << (8 * c);
        out[k] = pixel;
    }
}

// Zoom 2: frame pixels 2q and 2q + 1 lie a quarter of a pixel either side of the layer's column
// c = q + pan, so they take (c - 1, c) and (c, c + 1) weighted 1 : 3 and 3 : 1. From a blended
// row of whole quarters (each channel top x a + bottom x (4 - a)), pixel 2q is
// (u[c - 1] + 3 u[c]) / 16 and 2q + 1 is (3 u[c] + u[c + 1]) / 16, truncated as pixman's sum of
// weights of 1/128 is. `centre` is u[c] of the first pair; `pairs` pairs are written.
void Zoom2Horizontal(uint32_t* out, const int16_t* centre, int pairs) {
    int q = 0;
    for (; q + 4 <= pairs; q += 4) {
        const int16_t* c = centre + size_t(q) * 4;
        const __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c - 4));
        const __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 4));
        const __m128i m0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        const __m128i m1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8));
        const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 4));
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 12));
        const __m128i t0 = _mm_add_epi16(m0, _mm_add_epi16(m0, m0));
        const __m128i t1 = _mm_add_epi16(m1, _mm_add_epi16(m1, m1));
        const __m128i e = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(l0, t0), 4),
                                           _mm_srli_epi16(_mm_add_epi16(l1, t1), 4));
        const __m128i o = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(t0, r0), 4),
                                           _mm_srli_epi16(_mm_add_epi16(t1, r1), 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(q) * 2), _mm_unpacklo_epi32(e, o));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(q) * 2 + 4),
                         _mm_unpackhi_epi32(e, o));
    }
    for (; q < pairs; ++q) {
        const int16_t* c = centre + size_t(q) * 4;
        uint32_t even = 0, odd = 0;
        for (int k = 0; k < 4; ++k) {
            even |= static_cast<uint32_t>((c[k - 4] + 3 * c[k]) >> 4) << (8 * k);
            odd |= static_cast<uint32_t>((3 * c[k] + c[k + 4]) >> 4) << (8 * k);
        }
        out[size_t(q) * 2] = even;
        out[size_t(q) * 2 + 1] = odd;
    }
}

// The first and last pixel of row[from, to] that is not clear; false when all are.
bool DrawnSpan(const uint32_t* row, int from, int to, int* first, int* last) {
    int a = from;
    while (a <= to && row[a] == 0) ++a;
    if (a > to) return false;
    int b = to;
    while (row[b] == 0) --b;
    *first = a;
    *last = b;
    return true;
}

class Composer {
public:
    Composer(uint8_t* frame, size_t frameStride, const ZoomView& view, const ZoomSource* layers,
             size_t count)
        : m_frame(frame), m_stride(frameStride), m_view(view), m_layers(layers), m_count(count) {}

    bool Prepare(int top, int bottom) {
        const int w = m_view.frameWidth;
        int widest = 0;
        for (size_t k = 0; k < m_count; ++k) widest = std::max(widest, m_layers[k].width);
        int first = 0, last = 0, weight = 0;
        SampleOf(top, m_view.zoom, m_view.panY, &first, &weight);
        SampleOf(bottom - 1, m_view.zoom, m_view.panY, &last, &weight);
        m_firstRow = first;
        m_rows = last + 2 - first;
        try {
            m_index.resize(size_t(w));
            m_pairs.resize(size_t(w));
            m_upper.resize(size_t(w) + 2);
            // The blended row: the columns a span of the frame reaches (one more either side),
            // and a pixel more for the last right-hand read.
            m_row.assign((size_t(w / m_view.zoom) + 16) * 4, 0);
            m_zero.assign(size_t(widest) * 4, 0);
            m_spans.assign(m_count * size_t(m_rows), Span{});
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int x = 0; x < w; ++x) {
            int i = 0;
            SampleOf(x, m_view.zoom, m_view.panX, &i, &weight);
            m_index[size_t(x)] = i;
            m_pairs[size_t(x)] = (kWeightOne - weight) | weight << 16;
        }
        return true;
    }

    void Row(int y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(m_frame + size_t(y) * m_stride);
        const int w = m_view.frameWidth;
        int left = 0, right = 0, from = 0, to = 0;
        const ZoomSource& base = m_layers[0];
        Cover(base.width, m_view.zoom, m_view.panX, w, &left, &right);
        Cover(base.height, m_view.zoom, m_view.panY, m_view.frameHeight, &from, &to);
        if (y < from || y >= to || left >= right) {
            std::memset(out, 0, size_t(w) * 4);
        } else {
            std::memset(out, 0, size_t(left) * 4);
            std::memset(out + right, 0, size_t(w - right) * 4);
            Layer(base, 0, y, left, right, out + left, false);
        }
        for (size_t k = 1; k < m_count; ++k) {
            const ZoomSource& layer = m_layers[k];
            Cover(layer.width, m_view.zoom, m_view.panX, w, &left, &right);
            Cover(layer.height, m_view.zoom, m_view.panY, m_view.frameHeight, &from, &to);
            if (y < from || y >= to || left >= right) continue;
            Layer(layer, k, y, left, right, nullptr, true);
        }
    }

private:
    struct Span {
        bool known = false;
        bool drawn = false;
        int first = 0, last = 0;
    };

    // The drawn columns of a layer's row within [from, to].
    bool DrawnColumns(const ZoomSource& layer, size_t k, int row, int from, int to, int* first,
                      int* last) {
        if (row < 0 || row >= layer.height || from > to) return false;
        Span& span = m_spans[k * size_t(m_rows) + size_t(row - m_firstRow)];
        if (!span.known) {
            // The whole row once, whatever part of it this span needs.
            span.known = true;
            span.drawn = DrawnSpan(
                reinterpret_cast<const uint32_t*>(layer.pixels + size_t(row) * layer.stride), 0,
                layer.width - 1, &span.first, &span.last);
        }
        if (!span.drawn || span.last < from || span.first > to) return false;
        *first = std::max(span.first, from);
        *last = std::min(span.last, to);
        return true;
    }

    // Frame columns [left, right) of the layer on row y: written to out (the frame's row from
    // column left) for the first layer, laid over the frame's row for the others (`over`).
    void Layer(const ZoomSource& layer, size_t k, int y, int left, int right, uint32_t* out,
               bool over) {
        int iy = 0, wy = 0;
        SampleOf(y, m_view.zoom, m_view.panY, &iy, &wy);
        const bool topIn = iy >= 0 && iy < layer.height;
        const bool bottomIn = iy + 1 >= 0 && iy + 1 < layer.height;
        int c0 = m_index[size_t(left)], c1 = m_index[size_t(right - 1)] + 1;
        if (over) {
            // Only where either row has something drawn: clear pixels laid over change nothing.
            int f0 = 0, l0 = 0, f1 = 0, l1 = 0;
            const int a = std::max(c0, 0), b = std::min(c1, layer.width - 1);
            const bool d0 = topIn && DrawnColumns(layer, k, iy, a, b, &f0, &l0);
            const bool d1 = bottomIn && DrawnColumns(layer, k, iy + 1, a, b, &f1, &l1);
            if (!d0 && !d1) return;
            const int first = d0 && d1 ? std::min(f0, f1) : d0 ? f0 : f1;
            const int last = d0 && d1 ? std::max(l0, l1) : d0 ? l0 : l1;
            // The frame pixels whose left sample pixel is within [first - 1, last].
            const int32_t* begin = m_index.data() + left;
            const int32_t* end = m_index.data() + right;
            const int newLeft = int(std::lower_bound(begin, end, first - 1) - m_index.data());
            const int newRight = int(std::upper_bound(begin, end, last) - m_index.data());
            if (newLeft >= newRight) return;
            left = newLeft;
            right = newRight;
            c0 = m_index[size_t(left)];
            c1 = m_index[size_t(right - 1)] + 1;
        }
        if (!topIn && !bottomIn) {
            if (!over) std::memset(out, 0, size_t(right - left) * 4);
            return;
        }
        // A row outside the layer is clear, as are the columns outside it.
        const uint8_t* t = topIn ? layer.pixels + size_t(iy) * layer.stride : m_zero.data();
        const uint8_t* b = bottomIn ? layer.pixels + size_t(iy + 1) * layer.stride : m_zero.data();
        const bool zoom2 = m_view.zoom == 2;
        // At zoom 2 whole pairs of frame pixels, from the column left of the first pair's
        // centre to the one right of the last's.
        const int firstPair = left >> 1, endPair = (right + 1) >> 1;
        if (zoom2) {
            c0 = firstPair + m_view.panX - 1;
            c1 = endPair + m_view.panX;
        }
        const int columns = c1 - c0 + 1;
        int16_t* row = m_row.data();
        const int a = std::max(c0, 0), e = std::min(c1, layer.width - 1);
        std::memset(row, 0, size_t(columns + 1) * 4 * sizeof(int16_t));
        const int topWeight = zoom2 ? (kWeightOne - wy) >> 5 : kWeightOne - wy;
        const int bottomWeight = zoom2 ? wy >> 5 : wy;
        if (a <= e)
            Vertical(row + size_t(a - c0) * 4, t + size_t(a) * 4, b + size_t(a) * 4, topWeight,
                     bottomWeight, e - a + 1);
        uint32_t* target = out;
        int skip = 0;
        if (zoom2) {
            // Straight into the frame's row when the span is whole pairs, else through a row of
            // the pairs.
            const bool whole = !over && (left & 1) == 0 && (right & 1) == 0;
            if (!whole) target = m_upper.data();
            skip = whole ? 0 : left - 2 * firstPair;
            Zoom2Horizontal(target, row + 4, endPair - firstPair);
        } else {
            if (over) target = m_upper.data();
            Horizontal(target, row, c0, m_index.data() + left, m_pairs.data() + left, right - left);
        }
        if (!over && target == out) return;
        const uint32_t* pixels = target + skip;
        if (over) {
            uint8_t* dst = m_frame + size_t(y) * m_stride + size_t(left) * 4;
            BlendOver(dst, m_stride, reinterpret_cast<const uint8_t*>(pixels), 0, right - left, 1);
        } else {
            std::memcpy(out, pixels, size_t(right - left) * 4);
        }
    }

private:
    uint8_t* m_frame;
    size_t m_stride;
    ZoomView m_view;
    const ZoomSource* m_layers;
    size_t m_count;
    std::vector<int32_t> m_index, m_pairs;
    std::vector<uint32_t> m_upper;
    std::vector<int16_t> m_row;
    std::vector<uint8_t> m_zero;
    std::vector<Span> m_spans;
    int m_firstRow = 0, m_rows = 0;
};

}  // namespace

bool ComposeWholeZoom(uint8_t* frame, size_t frameStride, const ZoomView& view,
                      const ZoomSource* layers, size_t count, int top, int bottom) {
    if (!frame || !layers || count == 0 || view.zoom < 2 || view.zoom > kMaxWholeZoom ||
        (view.zoom & (view.zoom - 1)) != 0 || view.panX < -kMaxWholeZoomPan ||
        view.panX > kMaxWholeZoomPan || view.panY < -kMaxWholeZoomPan ||
        view.panY > kMaxWholeZoomPan || view.frameWidth < 1 || view.frameHeight < 1 ||
        frameStride < size_t(view.frameWidth) * 4 || top < 0 || bottom > view.frameHeight ||
        top > bottom)
        return false;
    for (size_t k = 0; k < count; ++k) {
        const ZoomSource& layer = layers[k];
        if (!layer.pixels || layer.width < 1 || layer.height < 1 ||
            layer.stride < size_t(layer.width) * 4)
            return false;
    }
    if (top == bottom) return true;
    Composer composer(frame, frameStride, view, layers, count);
    if (!composer.Prepare(top, bottom)) return false;
    for (int y = top; y < bottom; ++y) composer.Row(y);
    return true;
}

}  // namespace Orvi
