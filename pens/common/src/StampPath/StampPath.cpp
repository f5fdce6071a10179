#include "orvi/StampPath.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "StampLoops.h"

namespace Orvi {

namespace {

// Circles up to this radius are filled by their chords at every sub-row; larger ones by one
// chord per pixel row (their edges are nearly straight across a pixel).
constexpr double kMaxChordRadius = 1 << 20;

// Fills the part of a circle that lies in the mask, one row at a time (for huge circles), keeping
// the larger coverage where the mask already has some. Only the rows and columns of the mask are
// visited: the covered span of a row is filled whole, its two ends by their share.
void FillRows(uint8_t* data, int w, int h, int stride, const StampPath::Circle& c, double left,
              double top) {
    auto put = [](uint8_t* row, int i, double x0, double x1) {
        const double cover = std::min(i + 1.0, x1) - std::max(double(i), x0);
        const uint8_t a = static_cast<uint8_t>(std::clamp(cover, 0.0, 1.0) * 255 + 0.5);
        row[i] = std::max(row[i], a);
    };
    for (int j = 0; j < h; ++j) {
        const double dy = std::fabs(top + j + 0.5 - c.y);
        if (dy >= c.r) continue;
        const double half = std::sqrt((c.r - dy) * (c.r + dy));
        const double x0 = c.x - half - left, x1 = c.x + half - left;
        if (x1 <= 0 || x0 >= w) continue;
        uint8_t* row = data + static_cast<size_t>(j) * stride;
        const int first = static_cast<int>(std::max(0.0, std::floor(x0)));
        const int last = static_cast<int>(std::min(w - 1.0, std::floor(x1)));
        // Pixels first < i < last lie wholly inside the span.
        put(row, first, x0, x1);
        if (last > first + 1)
            std::memset(row + first + 1, 255, static_cast<size_t>(last - first - 1));
        if (last > first) put(row, last, x0, x1);
    }
}

}  // namespace

double BlurSigma(double radius) {
    return radius > 0 ? 0.57735 * radius + 0.5 : 0;
}

void StampPath::AddCircle(double x, double y, double r) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r) || !(r > 0)) return;
    try {
        m_circles.push_back(Circle{x, y, r});
    } catch (const std::bad_alloc&) {
        // Out of memory: the circle is not drawn.
    }
}

void StampPath::BeginGroup() {
    if (m_circles.empty() || (!m_groups.empty() && m_groups.back() == m_circles.size())) return;
    try {
        m_groups.push_back(m_circles.size());
    } catch (const std::bad_alloc&) {
        // The next circles join the group before.
    }
}

namespace {

// A mask of whole pixels in target coordinates.
struct MaskRect {
    double left, top, right, bottom;
    int Width() const { return static_cast<int>(right - left); }
    int Height() const { return static_cast<int>(bottom - top); }
};

// The circles' bounds grown by pad, within the target grown by the same; false when empty.
bool BoundsOf(const StampPath::Circle* circles, size_t count, int width, int height, int pad,
              MaskRect& out) {
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (size_t i = 0; i < count; ++i) {
        const StampPath::Circle& c = circles[i];
        minX = std::min(minX, c.x - c.r);
        minY = std::min(minY, c.y - c.r);
        maxX = std::max(maxX, c.x + c.r);
        maxY = std::max(maxY, c.y + c.r);
    }
    out.left = std::max(std::floor(minX) - pad, double(-pad));
    out.top = std::max(std::floor(minY) - pad, double(-pad));
    out.right = std::min(std::ceil(maxX) + pad, double(width + pad));
    out.bottom = std::min(std::ceil(maxY) + pad, double(height + pad));
    return out.right > out.left && out.bottom > out.top;
}

// True when the circle covers every pixel of the rectangle.
bool Covers(const StampPath::Circle& c, const MaskRect& r) {
    const double fx = std::max(std::fabs(c.x - r.left), std::fabs(c.x - r.right));
    const double fy = std::max(std::fabs(c.y - r.top), std::fabs(c.y - r.bottom));
    // The distance is at least the larger of the two.
    return fx <= c.r && fy <= c.r && std::hypot(fx, fy) <= c.r;
}

// True when the rectangle holds the whole target grown by pad.
bool SpansTarget(const MaskRect& r, int width, int height, int pad) {
    return r.left <= -pad && r.top <= -pad && r.right >= width + pad && r.bottom >= height + pad;
}

// Sub-rows sampled in each pixel row: a circle's coverage of a pixel is the mean over them of
// the exact width its chord covers, as a scan converter measures a filled path.
constexpr int kSubRows = 15;

// The sub-rows' heights within a pixel row, (q + 0.5) / kSubRows, and one past the last (the
// spare lane of the measures that take several sub-rows a step).
struct SubRowOffsets {
    double at[kSubRows + 1];
    constexpr SubRowOffsets() : at() {
        for (int q = 0; q <= kSubRows; ++q) at[q] = (q + 0.5) / kSubRows;
    }
};
constexpr SubRowOffsets kOffsets;

#if !defined(__SSE2__)
// The chord of a circle (centre cx, cy relative to the mask's corner, radius r) at each sub-row
// of pixel row j, cut to [0, w]: x0s[q] < x1s[q] where the sub-row crosses the circle (an
// empty chord elsewhere); the arithmetic of the measures that take two or four sub-rows a step.
[[gnu::always_inline]] inline void Chords(int j, double cx, double cy, double r, int w, double* x0s,
                                          double* x1s) {
    const double right = w;
    const double* offsets = kOffsets.at;
    for (int q = 0; q < kSubRows; ++q) {
        const double dy = std::fabs(j + offsets[q] - cy);
        const double sq = (r - dy) * (r + dy);
        const double half = std::sqrt(sq > 0 ? sq : 0.0);
        x0s[q] = std::max(cx - half, 0.0);
        x1s[q] = std::min(cx + half, right);
    }
}
#endif

// Joins the chord [x0, x1] to a sub-row's disjoint stretches, kept in order (one or two,
// mostly): the same union as sorting the chords and merging them, where chords that touch join.
void Join(std::vector<StampPath::Scratch::Chord>& stretches, double x0, double x1) {
    if (stretches.size() == 1 && x0 <= stretches[0].x1 && stretches[0].x0 <= x1) {
        // The usual case: the sub-row is one stretch, and the chord meets it.
        stretches[0].x0 = std::min(stretches[0].x0, x0);
        stretches[0].x1 = std::max(stretches[0].x1, x1);
        return;
    }
    // k: the stretches that end before the chord starts (their ends rise in order); counted
    // from the back, as the chords come nearly in order of their starts.
    size_t k = stretches.size();
    while (k > 0 && stretches[k - 1].x1 >= x0) --k;
    if (k == stretches.size() || stretches[k].x0 > x1) {
        stretches.insert(stretches.begin() + static_cast<ptrdiff_t>(k), {x0, x1});
        return;
    }
    StampPath::Scratch::Chord& joined = stretches[k];
    joined.x0 = std::min(joined.x0, x0);
    joined.x1 = std::max(joined.x1, x1);
    size_t last = k + 1;
    while (last < stretches.size() && stretches[last].x0 <= joined.x1)
        joined.x1 = std::max(joined.x1, stretches[last++].x1);
    stretches.erase(stretches.begin() + static_cast<ptrdiff_t>(k + 1),
                    stretches.begin() + static_cast<ptrdiff_t>(last));
}

using Disc = StampPath::Scratch::Disc;

// What a row's measure tells: for each sub-row q (bit q), whether any chord crosses it (met) and
// whether some chord does not meet the stretch that sub-row had so far (apart: its union is to
// be joined stretch by stretch); starts and ends hold the stretches of the others.
struct RowStretches {
    double starts[kSubRows + 1], ends[kSubRows + 1];
    unsigned met, apart;
};

// The stretch each sub-row of pixel row j gets from the circles' chords where every chord meets
// the stretch its sub-row has so far (the union is then one stretch from the least start to the
// greatest end). With SSE2 two sub-rows a step, all of a circle's sub-rows without a branch; the
// arithmetic is the scalar one's.
void OneStretchEach(int j, const Disc* active, size_t count, int w, RowStretches& out) {
    out.met = out.apart = 0;
#if defined(__SSE2__)
    constexpr int kPairs = (kSubRows + 1) / 2;
    const double* offsets = kOffsets.at;
    const __m128d zero = _mm_setzero_pd(), vw = _mm_set1_pd(w);
    const __m128d sign = _mm_set1_pd(-0.0), row = _mm_set1_pd(j);
    // The last pair's second sub-row is past the row: never crossed.
    const __m128d lastPair = _mm_castsi128_pd(_mm_set_epi64x(0, -1));
    for (int p = 0; p < kPairs; ++p) {
        const __m128d y = _mm_add_pd(row, _mm_loadu_pd(offsets + 2 * p));
        __m128d st = _mm_set1_pd(HUGE_VAL), en = _mm_set1_pd(-HUGE_VAL);
        __m128d seen = zero, split = zero;
        for (size_t i = 0; i < count; ++i) {
            const Disc& c = active[i];
            const __m128d vcx = _mm_set1_pd(c.x), vr = _mm_set1_pd(c.r);
            const __m128d dy = _mm_andnot_pd(sign, _mm_sub_pd(y, _mm_set1_pd(c.y)));
            const __m128d sq = _mm_mul_pd(_mm_sub_pd(vr, dy), _mm_add_pd(vr, dy));
            const __m128d half = _mm_sqrt_pd(_mm_max_pd(sq, zero));
            const __m128d x0 = _mm_max_pd(_mm_sub_pd(vcx, half), zero);
            const __m128d x1 = _mm_min_pd(_mm_add_pd(vcx, half), vw);
            __m128d crossed = _mm_cmpgt_pd(x1, x0);
            if (p == kPairs - 1) crossed = _mm_and_pd(crossed, lastPair);
            const __m128d meets = _mm_and_pd(_mm_cmple_pd(x0, en), _mm_cmple_pd(st, x1));
            split = _mm_or_pd(split, _mm_andnot_pd(meets, _mm_and_pd(crossed, seen)));
            st = _mm_or_pd(_mm_and_pd(crossed, _mm_min_pd(x0, st)), _mm_andnot_pd(crossed, st));
            en = _mm_or_pd(_mm_and_pd(crossed, _mm_max_pd(x1, en)), _mm_andnot_pd(crossed, en));
            seen = _mm_or_pd(seen, crossed);
        }
        _mm_storeu_pd(out.starts + 2 * p, st);
        _mm_storeu_pd(out.ends + 2 * p, en);
        out.met |= static_cast<unsigned>(_mm_movemask_pd(seen)) << (2 * p);
        out.apart |= static_cast<unsigned>(_mm_movemask_pd(split)) << (2 * p);
    }
#else
    for (size_t i = 0; i < count; ++i) {
        const Disc& c = active[i];
        double x0s[kSubRows + 1], x1s[kSubRows + 1];
        Chords(j, c.x, c.y, c.r, w, x0s, x1s);
        for (int q = 0; q < kSubRows; ++q) {
            if (!(x1s[q] > x0s[q])) continue;
            const unsigned bit = 1u << q;
            if (!(out.met & bit)) {
                out.met |= bit;
                out.starts[q] = x0s[q];
                out.ends[q] = x1s[q];
            } else if (x0s[q] <= out.ends[q] && out.starts[q] <= x1s[q]) {
                out.starts[q] = std::min(out.starts[q], x0s[q]);
                out.ends[q] = std::max(out.ends[q], x1s[q]);
            } else {
                out.apart |= bit;
            }
        }
    }
#endif
}

// OneStretchEach with AVX2, four sub-rows a step (the sixteenth lane lies past the row and is
// never crossed); lane by lane the same arithmetic, so the same stretches.
[[gnu::target("avx2")]] void OneStretchEachAvx2(int j, const Disc* active, size_t count, int w,
                                                RowStretches& out) {
    constexpr int kQuads = (kSubRows + 3) / 4;
    static_assert(kQuads * 4 == kSubRows + 1, "the sub-rows and one lane past the row");
    const double* offsets = kOffsets.at;
    const __m256d zero = _mm256_setzero_pd(), vw = _mm256_set1_pd(w);
    const __m256d sign = _mm256_set1_pd(-0.0), row = _mm256_set1_pd(j);
    const __m256d lastQuad = _mm256_castsi256_pd(_mm256_set_epi64x(0, -1, -1, -1));
    out.met = out.apart = 0;
    for (int p = 0; p < kQuads; ++p) {
        const __m256d y = _mm256_add_pd(row, _mm256_loadu_pd(offsets + 4 * p));
        __m256d st = _mm256_set1_pd(HUGE_VAL), en = _mm256_set1_pd(-HUGE_VAL);
        __m256d seen = zero, split = zero;
        for (size_t i = 0; i < count; ++i) {
            const Disc& c = active[i];
            const __m256d vcx = _mm256_broadcast_sd(&c.x), vr = _mm256_broadcast_sd(&c.r);
            const __m256d dy = _mm256_andnot_pd(sign, _mm256_sub_pd(y, _mm256_broadcast_sd(&c.y)));
            const __m256d sq = _mm256_mul_pd(_mm256_sub_pd(vr, dy), _mm256_add_pd(vr, dy));
            const __m256d half = _mm256_sqrt_pd(_mm256_max_pd(sq, zero));
            const __m256d x0 = _mm256_max_pd(_mm256_sub_pd(vcx, half), zero);
            const __m256d x1 = _mm256_min_pd(_mm256_add_pd(vcx, half), vw);
            __m256d crossed = _mm256_cmp_pd(x1, x0, _CMP_GT_OQ);
            if (p == kQuads - 1) crossed = _mm256_and_pd(crossed, lastQuad);
            const __m256d meets =
                _mm256_and_pd(_mm256_cmp_pd(x0, en, _CMP_LE_OQ), _mm256_cmp_pd(st, x1, _CMP_LE_OQ));
            split = _mm256_or_pd(split, _mm256_andnot_pd(meets, _mm256_and_pd(crossed, seen)));
            st = _mm256_blendv_pd(st, _mm256_min_pd(x0, st), crossed);
            en = _mm256_blendv_pd(en, _mm256_max_pd(x1, en), crossed);
            seen = _mm256_or_pd(seen, crossed);
        }
        _mm256_storeu_pd(out.starts + 4 * p, st);
        _mm256_storeu_pd(out.ends + 4 * p, en);
        out.met |= static_cast<unsigned>(_mm256_movemask_pd(seen)) << (4 * p);
        out.apart |= static_cast<unsigned>(_mm256_movemask_pd(split)) << (4 * p);
    }
}

// The sub-rows' heights as floats.
struct SubRowOffsetsF {
    float at[kSubRows + 1];
    constexpr SubRowOffsetsF() : at() {
        for (int q = 0; q <= kSubRows; ++q) at[q] = static_cast<float>((q + 0.5) / kSubRows);
    }
};
constexpr SubRowOffsetsF kOffsetsF;

// Masks and circles small enough for the measure in floats: their chords' ends then lie within
// a thousandth of a pixel of the exact ones (a few thousandths at the very top and bottom of a
// circle), which no coverage byte can tell apart.
constexpr int kMaxFloatMask = 2048;
constexpr double kMaxFloatRadius = 64;

// OneStretchEach in floats, every sub-row on its own (the plain twin of the wide measure).
void OneStretchEachF(int j, const Disc* active, size_t count, int w, RowStretches& out) {
    out.met = out.apart = 0;
    float st[kSubRows], en[kSubRows];
    const float right = static_cast<float>(w), row = static_cast<float>(j);
    for (int q = 0; q < kSubRows; ++q) {
        st[q] = HUGE_VALF;
        en[q] = -HUGE_VALF;
    }
    for (size_t i = 0; i < count; ++i) {
        const Disc& c = active[i];
        for (int q = 0; q < kSubRows; ++q) {
            const float dy = std::fabs(row + kOffsetsF.at[q] - c.yf);
            const float sq = (c.rf - dy) * (c.rf + dy);
            const float half = std::sqrt(sq > 0.0f ? sq : 0.0f);
            const float x0 = std::max(c.xf - half, 0.0f), x1 = std::min(c.xf + half, right);
            if (!(x1 > x0)) continue;
            const unsigned bit = 1u << q;
            if ((out.met & bit) && !(x0 <= en[q] && st[q] <= x1)) out.apart |= bit;
            st[q] = x0 < st[q] ? x0 : st[q];
            en[q] = x1 > en[q] ? x1 : en[q];
            out.met |= bit;
        }
    }
    for (int q = 0; q < kSubRows; ++q) {
        out.starts[q] = st[q];
        out.ends[q] = en[q];
    }
}

// The same with AVX2, eight sub-rows a step (the sixteenth lane lies past the row); lane by lane
// the same arithmetic.
[[gnu::target("avx2")]] void OneStretchEachAvx2F(int j, const Disc* active, size_t count, int w,
                                                 RowStretches& out) {
    const __m256 zero = _mm256_setzero_ps(), vw = _mm256_set1_ps(static_cast<float>(w));
    const __m256 sign = _mm256_set1_ps(-0.0f), row = _mm256_set1_ps(static_cast<float>(j));
    const __m256 lastEight = _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, -1, -1, -1, -1, 0));
    out.met = out.apart = 0;
    for (int p = 0; p < 2; ++p) {
        const __m256 y = _mm256_add_ps(row, _mm256_loadu_ps(kOffsetsF.at + 8 * p));
        __m256 st = _mm256_set1_ps(HUGE_VALF), en = _mm256_set1_ps(-HUGE_VALF);
        __m256 seen = zero, split = zero;
        for (size_t i = 0; i < count; ++i) {
            const Disc& c = active[i];
            const __m256 vcx = _mm256_broadcast_ss(&c.xf), vr = _mm256_broadcast_ss(&c.rf);
            const __m256 dy = _mm256_andnot_ps(sign, _mm256_sub_ps(y, _mm256_broadcast_ss(&c.yf)));
            const __m256 sq = _mm256_mul_ps(_mm256_sub_ps(vr, dy), _mm256_add_ps(vr, dy));
            const __m256 half = _mm256_sqrt_ps(_mm256_max_ps(sq, zero));
            const __m256 x0 = _mm256_max_ps(_mm256_sub_ps(vcx, half), zero);
            const __m256 x1 = _mm256_min_ps(_mm256_add_ps(vcx, half), vw);
            __m256 crossed = _mm256_cmp_ps(x1, x0, _CMP_GT_OQ);
            if (p == 1) crossed = _mm256_and_ps(crossed, lastEight);
            const __m256 meets =
                _mm256_and_ps(_mm256_cmp_ps(x0, en, _CMP_LE_OQ), _mm256_cmp_ps(st, x1, _CMP_LE_OQ));
            split = _mm256_or_ps(split, _mm256_andnot_ps(meets, _mm256_and_ps(crossed, seen)));
            st = _mm256_blendv_ps(st, _mm256_min_ps(x0, st), crossed);
            en = _mm256_blendv_ps(en, _mm256_max_ps(x1, en), crossed);
            seen = _mm256_or_ps(seen, crossed);
        }
        _mm256_storeu_pd(out.starts + 8 * p, _mm256_cvtps_pd(_mm256_castps256_ps128(st)));
        _mm256_storeu_pd(out.starts + 8 * p + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(st, 1)));
        _mm256_storeu_pd(out.ends + 8 * p, _mm256_cvtps_pd(_mm256_castps256_ps128(en)));
        _mm256_storeu_pd(out.ends + 8 * p + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(en, 1)));
        out.met |= static_cast<unsigned>(_mm256_movemask_ps(seen)) << (8 * p);
        out.apart |= static_cast<unsigned>(_mm256_movemask_ps(split)) << (8 * p);
    }
}

using StretchMeasure = void (*)(int, const Disc*, size_t, int, RowStretches&);

// The measure for this processor and these circles (floats where they are small enough), or the
// plain one when tests ask for it.
StretchMeasure PickStretchMeasure(bool small) {
    static const bool wide = __builtin_cpu_supports("avx2");
    if (small) return wide && !StampPlainLoops() ? OneStretchEachAvx2F : OneStretchEachF;
    return wide && !StampPlainLoops() ? OneStretchEachAvx2 : OneStretchEach;
}

// A coverage byte is the share of the sub-rows covering its pixel.
constexpr double kScale = 255.0 / kSubRows;

// The coverage bytes of the pixels lo..hi of a row from full (a running count of the sub-rows
// covering each pixel wholly) and part (the partial coverage of each pixel), which are left 0.
void CoverRowPlain(uint8_t* out, int lo, int hi, int* full, float* part) {
    int running = 0;
    for (int i = lo; i <= hi; ++i) {
        running += full[i];
        const double cover = (running + part[i]) * kScale + 0.5;
        out[i] = static_cast<uint8_t>(std::min(cover, 255.0));
        full[i] = 0;
        part[i] = 0;
    }
    full[hi + 1] = 0;
}

// Four pixels' coverage from their sub-row sums, as the plain loop rounds them.
[[gnu::target("avx2")]] inline __m128i CoverBytes(__m128 sums, __m256d scale, __m256d half,
                                                  __m256d most) {
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(sums), scale), half);
    return _mm256_cvttpd_epi32(_mm256_min_pd(v, most));
}

// The same eight pixels a step with AVX2 (the running count summed across the lanes); the
// arithmetic of each pixel is the plain loop's.
[[gnu::target("avx2")]] void CoverRowAvx2(uint8_t* out, int lo, int hi, int* full, float* part) {
    const __m256d scale = _mm256_set1_pd(kScale), half = _mm256_set1_pd(0.5);
    const __m256d most = _mm256_set1_pd(255.0);
    const __m256i zero = _mm256_setzero_si256();
    int running = 0;
    int i = lo;
    for (; i + 8 <= hi + 1; i += 8) {
        __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(full + i));
        f = _mm256_add_epi32(f, _mm256_slli_si256(f, 4));
        f = _mm256_add_epi32(f, _mm256_slli_si256(f, 8));
        // The low half's total carried into the high half, and the count so far into both.
        f = _mm256_add_epi32(f, _mm256_shuffle_epi32(_mm256_permute2x128_si256(f, f, 0x08), 0xFF));
        f = _mm256_add_epi32(f, _mm256_set1_epi32(running));
        running = _mm256_extract_epi32(f, 7);
        const __m256 sum = _mm256_add_ps(_mm256_cvtepi32_ps(f), _mm256_loadu_ps(part + i));
        const __m128i words =
            _mm_packus_epi32(CoverBytes(_mm256_castps256_ps128(sum), scale, half, most),
                             CoverBytes(_mm256_extractf128_ps(sum, 1), scale, half, most));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(full + i), zero);
        _mm256_storeu_ps(part + i, _mm256_setzero_ps());
    }
    for (; i <= hi; ++i) {
        running += full[i];
        const double cover = (running + part[i]) * kScale + 0.5;
        out[i] = static_cast<uint8_t>(std::min(cover, 255.0));
        full[i] = 0;
        part[i] = 0;
    }
    full[hi + 1] = 0;
}

using CoverRow = void (*)(uint8_t*, int, int, int*, float*);

CoverRow PickCoverRow() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide && !StampPlainLoops() ? CoverRowAvx2 : CoverRowPlain;
}

// The union of the circles' coverage (each relative to the mask's corner) written into a zeroed
// mask of w x h, one pixel row at a time over the circles that reach it. Per sub-row the chords
// are merged, so overlaps count once (the nonzero rule of one filled shape), and each pixel gets
// the share of its width the merged chords cover; the cost follows the covered pixels and the
// circles reaching each row, not the length of an outline.
void FillCircles(uint8_t* data, int w, int h, int stride, StampPath::Scratch& s, double left,
                 double top) {
    using Chord = StampPath::Scratch::Chord;
    std::vector<Disc>& discs = s.discs;
    discs.clear();
    bool small = w <= kMaxFloatMask && h <= kMaxFloatMask;
    for (const StampPath::Circle* c : s.drawn) {
        const double x = c->x - left, y = c->y - top;
        discs.push_back({x, y, c->r, y + c->r,
                         static_cast<int>(std::max(0.0, std::floor(y - c->r))),
                         static_cast<float>(x), static_cast<float>(y), static_cast<float>(c->r)});
        small = small && c->r <= kMaxFloatRadius && std::fabs(x) <= kMaxFloatMask &&
                std::fabs(y) <= kMaxFloatMask;
    }
    std::sort(discs.begin(), discs.end(),
              [](const Disc& a, const Disc& b) { return a.first < b.first; });
    std::vector<Disc>& active = s.active;
    s.subRows.resize(kSubRows);
    active.clear();
    // Per pixel: full, pixels wholly covered from here on (a running sum), and part, the partial
    // coverage of the pixel itself; both in sub-row units. Every row leaves them zero.
    if (s.full.size() < static_cast<size_t>(w) + 1) {
        s.full.assign(static_cast<size_t>(w) + 1, 0);
        s.part.assign(static_cast<size_t>(w) + 1, 0.0f);
    }
    int* full = s.full.data();
    float* part = s.part.data();
    size_t next = 0;
    const StretchMeasure measure = PickStretchMeasure(small);
    const CoverRow cover = PickCoverRow();
    for (int j = 0; j < h; ++j) {
        // Kept in order of their centres' x, so that each sub-row's chords come nearly in
        // order of their starts.
        while (next < discs.size() && discs[next].first <= j) {
            const Disc& c = discs[next++];
            active.insert(std::upper_bound(active.begin(), active.end(), c,
                                           [](const Disc& a, const Disc& b) { return a.x < b.x; }),
                          c);
        }
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](const Disc& c) { return c.bottom <= j; }),
                     active.end());
        if (active.empty()) {
            if (next == discs.size()) break;
            continue;
        }
        int lo = w, hi = -1;
        auto add = [&](double x0, double x1) {
            const int i0 = static_cast<int>(x0), i1 = std::min(static_cast<int>(x1), w - 1);
            lo = std::min(lo, i0);
            hi = std::max(hi, i1);
            if (i0 == i1) {
                part[i0] += static_cast<float>(x1 - x0);
                return;
            }
            part[i0] += static_cast<float>(i0 + 1 - x0);
            ++full[i0 + 1];
            --full[i1];
            part[i1] += static_cast<float>(x1 - i1);
        };
        // Each circle's chords at the row's sub-rows. Mostly every chord meets the stretch its
        // sub-row has so far, and each sub-row is one stretch from the least start to the
        // greatest end; when one does not, the row's chords are joined stretch by stretch.
        RowStretches row;
        measure(j, active.data(), active.size(), w, row);
        // The sub-rows whose chords fall apart, joined chord by chord (the chord as Chords
        // makes it).
        for (unsigned bits = row.apart; bits; bits &= bits - 1) {
            const int q = __builtin_ctz(bits);
            std::vector<Chord>& stretches = s.subRows[q];
            stretches.clear();
            const double y = j + kOffsets.at[q];
            for (const Disc& c : active) {
                const double dy = std::fabs(y - c.y);
                const double sq = (c.r - dy) * (c.r + dy);
                const double half = std::sqrt(sq > 0 ? sq : 0.0);
                const double x0 = std::max(c.x - half, 0.0);
                const double x1 = std::min(c.x + half, double(w));
                if (x1 > x0) Join(stretches, x0, x1);
            }
        }
        for (unsigned bits = row.met | row.apart; bits; bits &= bits - 1) {
            const int q = __builtin_ctz(bits);
            if (row.apart & (1u << q)) {
                for (const Chord& stretch : s.subRows[q]) add(stretch.x0, stretch.x1);
            } else {
                add(row.starts[q], row.ends[q]);
            }
        }
        if (hi < lo) continue;
        cover(data + static_cast<size_t>(j) * stride, lo, hi, full, part);
    }
}

// Outer taps below this share of the whole (in 1/65536) are left out of a stamp blur: together
// they move a coverage byte by less than a level, and the masks they would widen stay smaller.
constexpr uint32_t kLeastTap = 64;

// The taps of the blur of sigma, kept while sigma stays: the Gaussian's, without outer taps
// below kLeastTap (their weight goes to the centre); none when they cannot be had (no blur).
const std::vector<uint32_t>& TapsOf(StampPath::Scratch& s, double sigma) {
    if (s.sigma != sigma || s.taps.empty()) {
        s.sigma = sigma;
        try {
            std::vector<uint32_t> taps = GaussianTaps(sigma);
            size_t outer = 0;
            while (taps.size() - 2 * outer > 3 && taps[outer] < kLeastTap) ++outer;
            uint32_t dropped = 0;
            for (size_t i = 0; i < outer; ++i) dropped += taps[i] + taps[taps.size() - 1 - i];
            s.taps.assign(taps.begin() + static_cast<ptrdiff_t>(outer),
                          taps.end() - static_cast<ptrdiff_t>(outer));
            s.taps[s.taps.size() / 2] += dropped;
        } catch (const std::bad_alloc&) {
            s.taps.clear();
        }
    }
    return s.taps;
}

// The blurred coverage of the circles over the rectangle, written into data (r's size, zeroed,
// rows stride apart, as ZeroedMask lays them out), or laid over `over` (rows overStride apart)
// when given, data then left undefined. spansTarget: the rectangle holds the target grown by the
// blur's reach.
void CoverageOf(const StampPath::Circle* circles, size_t count, const MaskRect& r, double sigma,
                bool spansTarget, uint8_t* data, int stride, StampPath::Scratch& s, bool* full,
                uint8_t* over = nullptr, int overStride = 0) {
    const int w = r.Width(), h = r.Height();
    bool coversAll = false;
    s.drawn.clear();
    s.huge.clear();
    try {
        for (size_t i = 0; i < count && !coversAll; ++i) {
            const StampPath::Circle& c = circles[i];
            const double nx = std::max({r.left - c.x, 0.0, c.x - r.right});
            const double ny = std::max({r.top - c.y, 0.0, c.y - r.bottom});
            if ((nx != 0 || ny != 0) && std::hypot(nx, ny) >= c.r) continue;  // misses the mask
            if (Covers(c, r))
                coversAll = true;
            else if (c.r <= kMaxChordRadius)
                s.drawn.push_back(&c);
            else
                s.huge.push_back(&c);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the circles not listed are not drawn.
    }
    if (full) *full = coversAll;
    if (coversAll) {
        for (int j = 0; j < h; ++j) std::memset(data + static_cast<size_t>(j) * stride, 255, w);
    } else {
        try {
            FillCircles(data, w, h, stride, s, r.left, r.top);
        } catch (const std::bad_alloc&) {
            // Out of memory: the circles are not drawn; the row buffers start afresh.
            s.full.clear();
            s.part.clear();
        }
        for (const StampPath::Circle* c : s.huge) FillRows(data, w, h, stride, *c, r.left, r.top);
    }
    // A full mask over the target grown by the blur's reach stays full on every target pixel
    // when blurred; only its margin, which never reaches the target, would change.
    if (!(coversAll && spansTarget) && sigma > 0)
        BlurStampMask(data, w, h, stride, TapsOf(s, sigma), s.line, over, overStride);
    else if (over)
        LayOver(over, overStride, data, stride, w, h);
}

// A zeroed buffer of an 8-bit mask of w x h laid out for the wide loops (StampMaskStride rows
// apart after kStampMaskLead bytes), in the vector; null when it cannot be had.
uint8_t* ZeroedMask(std::vector<uint8_t>& buffer, int w, int h, int* stride) {
    *stride = StampMaskStride(w);
    const size_t bytes = kStampMaskLead + static_cast<size_t>(*stride) * h;
    try {
        if (buffer.size() < bytes) buffer.resize(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::memset(buffer.data(), 0, bytes);
    return buffer.data() + kStampMaskLead;
}

}  // namespace

namespace {

// True when the context draws straight into a 32-bit image: no transformation, no clip within
// the image, nothing failed.
bool PlainImage(cairo_t* cr) {
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_t* surface = cairo_get_target(cr);
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 ||
        !cairo_image_surface_get_data(surface))
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != 0 || m.y0 != 0) return false;
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return x0 <= 0 && y0 <= 0 && x1 >= cairo_image_surface_get_width(surface) &&
           y1 >= cairo_image_surface_get_height(surface);
}

}  // namespace

bool StampPath::GroupCoversTarget(int width, int height, int pad) const {
    for (size_t g = 0; g <= m_groups.size(); ++g) {
        const size_t from = g == 0 ? 0 : m_groups[g - 1];
        const size_t to = g == m_groups.size() ? m_circles.size() : m_groups[g];
        MaskRect r;
        if (!BoundsOf(m_circles.data() + from, to - from, width, height, pad, r) ||
            !SpansTarget(r, width, height, pad))
            continue;
        for (size_t i = from; i < to; ++i)
            if (Covers(m_circles[i], r)) return true;
    }
    return false;
}

bool StampPath::Fill(cairo_t* target, int width, int height, uint32_t argb, double sigma) {
    if (m_circles.empty() || !target || width <= 0 || height <= 0) {
        Reset();
        return false;
    }
    // The blur's reach around the circles (1 without a blur, for the edges' partial pixels).
    static const std::vector<uint32_t> kNoTaps;
    const std::vector<uint32_t>& taps = sigma > 0 ? TapsOf(m_scratch, sigma) : kNoTaps;
    if (taps.empty()) sigma = 0;
    const int pad = taps.empty() ? 1 : static_cast<int>(taps.size() / 2);
    MaskRect all;
    if (!BoundsOf(m_circles.data(), m_circles.size(), width, height, pad, all)) {
        Reset();
        return false;
    }
    // A circle covering the whole mask, when the mask covers the whole target grown by the blur,
    // paints every pixel of the target at full coverage.
    const bool maskIsTarget = SpansTarget(all, width, height, pad);
    bool full = false;
    int stride = 0;
    uint8_t* data = ZeroedMask(m_scratch.mask, all.Width(), all.Height(), &stride);
    if (!data) {
        Reset();
        return false;
    }
    if (m_groups.empty()) {
        CoverageOf(m_circles.data(), m_circles.size(), all, sigma, maskIsTarget, data, stride,
                   m_scratch, &full);
    } else if (GroupCoversTarget(width, height, pad)) {
        // One group covers the target grown by the blur's reach: every target pixel is full
        // whatever the groups before and after it lay.
        std::memset(data, 255, static_cast<size_t>(stride) * all.Height());
        full = true;
    } else {
        // Each group blurred on its own and laid over the ones before, as separate draws would.
        for (size_t g = 0; g <= m_groups.size(); ++g) {
            const size_t from = g == 0 ? 0 : m_groups[g - 1];
            const size_t to = g == m_groups.size() ? m_circles.size() : m_groups[g];
            MaskRect r;
            if (!BoundsOf(m_circles.data() + from, to - from, width, height, pad, r)) continue;
            bool partFull = false;
            const bool spans = SpansTarget(r, width, height, pad);
            int partStride = 0;
            uint8_t* part = ZeroedMask(m_scratch.group, r.Width(), r.Height(), &partStride);
            if (!part) continue;
            // Each group's rectangle lies within the batch's: both are the same clip of bounds
            // grown by the same pad, the batch's around all of them.
            const int ox = static_cast<int>(r.left - all.left);
            const int oy = static_cast<int>(r.top - all.top);
            CoverageOf(m_circles.data() + from, to - from, r, sigma, spans, part, partStride,
                       m_scratch, &partFull, data + static_cast<size_t>(oy) * stride + ox, stride);
            full = full || (partFull && spans);
        }
    }
    bool painted = true;
    if ((argb >> 24) == 0xFF && PlainImage(target)) {
        // An opaque colour over a plain 32-bit image: laid over its pixels directly, as cairo
        // would lay it, within the image.
        cairo_surface_t* surface = cairo_get_target(target);
        const int x0 = static_cast<int>(std::max(all.left, 0.0));
        const int y0 = static_cast<int>(std::max(all.top, 0.0));
        const int x1 =
            static_cast<int>(std::min(all.right, double(cairo_image_surface_get_width(surface))));
        const int y1 =
            static_cast<int>(std::min(all.bottom, double(cairo_image_surface_get_height(surface))));
        if (x1 > x0 && y1 > y0) {
            cairo_surface_flush(surface);
            const size_t skip =
                static_cast<size_t>(y0 - all.top) * stride + static_cast<size_t>(x0 - all.left);
            LayColourOver(cairo_image_surface_get_data(surface),
                          cairo_image_surface_get_stride(surface), argb, data + skip, stride, x0,
                          y0, x1 - x0, y1 - y0);
            cairo_surface_mark_dirty_rectangle(surface, x0, y0, x1 - x0, y1 - y0);
        }
    } else {
        cairo_surface_t* mask = cairo_image_surface_create_for_data(
            data, CAIRO_FORMAT_A8, all.Width(), all.Height(), stride);
        painted = cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS;
        if (painted) {
            cairo_save(target);
            cairo_set_operator(target, CAIRO_OPERATOR_OVER);
            cairo_set_source_rgba(target, ((argb >> 16) & 0xFF) / 255.0,
                                  ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                                  ((argb >> 24) & 0xFF) / 255.0);
            cairo_mask_surface(target, mask, all.left, all.top);
            cairo_restore(target);
        }
        // The mask's pixels are the scratch's: the surface goes before them.
        cairo_surface_finish(mask);
        cairo_surface_destroy(mask);
    }
    const bool everything = painted && full && (maskIsTarget || !m_groups.empty());
    Reset();
    return everything;
}

}  // namespace Orvi
