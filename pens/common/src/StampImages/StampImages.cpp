#include "orvi/StampImages.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "orvi/StampPath.h"

namespace Orvi {

namespace {

// The pixel loops are left out of a fuzzing build's coverage tracing: a comparison traced per
// pixel makes every input tens of times slower and tells the fuzzer nothing about its input.
#if defined(__clang__)
#define ORVI_PIXEL_LOOP __attribute__((no_sanitize("coverage")))
#else
#define ORVI_PIXEL_LOOP
#endif

// Stamps laid in one piece at most: far more than a piece on a bitmap needs; damaged pieces
// are spread over their visible stretch.
constexpr double kMaxStampsPerPiece = 8192;
constexpr double kMaxHugeStampsPerPiece = 16;

// x / 255 rounded, for x within 0 .. 255 x 255.
inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// One axis of a stamp over the mask: for each pixel of the mask that the square [lo, hi)
// touches, the stamp pixel sampled at its centre (clamped into the square) and the part of the
// pixel the square covers, in 1/256.
struct Axis {
    int first = 0;  // first mask pixel touched
    std::vector<uint8_t> source;
    std::vector<uint16_t> cover;
};

// Fills the axis for the square [lo, hi) over mask pixels 0 .. size - 1 whose origin lies at
// `origin` in target pixels; false when the square touches no pixel.
bool MakeAxis(double lo, double hi, double origin, int size, Axis& a) {
    const double from = std::max(lo - origin, 0.0), to = std::min(hi - origin, double(size));
    if (!(to > from)) return false;
    const int first = static_cast<int>(std::floor(from));
    const int last = std::min(static_cast<int>(std::ceil(to)) - 1, size - 1);
    if (last < first) return false;
    const int count = last - first + 1;
    a.first = first;
    a.source.resize(count);
    a.cover.resize(count);
    const double scale = kStampSide / (hi - lo);
    for (int k = 0; k < count; ++k) {
        const double i = first + k;
        const double c = std::min(i + 1, to) - std::max(i, from);
        a.cover[k] = static_cast<uint16_t>(std::clamp(c, 0.0, 1.0) * 256 + 0.5);
        const double u = (origin + i + 0.5 - lo) * scale;
        a.source[k] = static_cast<uint8_t>(std::clamp(std::floor(u), 0.0, kStampSide - 1.0));
    }
    return true;
}

}  // namespace

void StampBatch::Add(double x, double y, double r, int image, int alpha) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r) || !(r > 0) || alpha <= 0)
        return;
    try {
        m_stamps.push_back(Stamp{x, y, r, ((image % kStampImages) + kStampImages) % kStampImages,
                                 std::min(alpha, 255)});
    } catch (const std::bad_alloc&) {
        // Out of memory: the stamp is not drawn.
    }
}

namespace {

// The part of each mask row that may hold coverage: columns first .. last (first > last for
// none). Work on a piece then follows the area its stamps cover, not the box around them (a
// diagonal piece across a page).
struct Extents {
    std::vector<int> first, last;
    void Reset(int rows, int columns) {
        first.assign(rows, columns);
        last.assign(rows, -1);
    }
    void Add(int row, int from, int to) {
        first[row] = std::min(first[row], from);
        last[row] = std::max(last[row], to);
    }
};

// The 8-bit mask of a batch: w x h pixels (rows of `stride` bytes) at (left, top) in target
// pixels, with the extents of its rows.
struct Mask {
    int left, top, w, h, stride;
    std::vector<uint8_t> pixels;
    Extents rows;
};

// Convolves count values read from start (every step bytes) with the kernel of radius k (weights
// summing to 65536) back in place; line holds count + 2k values.
ORVI_PIXEL_LOOP void BlurLine(uint8_t* start, int count, ptrdiff_t step, const uint32_t* kernel,
                              int k, uint8_t* line) {
    for (int i = 0; i < count; ++i) line[k + i] = start[i * step];
    std::fill(line, line + k, 0);
    std::fill(line + k + count, line + 2 * k + count, 0);
    for (int i = 0; i < count; ++i) {
        const uint8_t* window = line + i;
        uint32_t acc = 0;
        for (int t = 0; t <= 2 * k; ++t) acc += kernel[t] * window[t];
        start[i * step] = static_cast<uint8_t>((acc + 32768) >> 16);
    }
}

// Lays one stamp's image, sampled along the two axes and scaled, source-over into the mask.
ORVI_PIXEL_LOOP void LayStamp(Mask& m, const StampImages& images, int image, const uint8_t* scaled,
                              const Axis& ax, const Axis& ay) {
    const int cols = static_cast<int>(ax.source.size());
    const int rows = static_cast<int>(ay.source.size());
    const uint8_t* sx = ax.source.data();
    const uint16_t* cx = ax.cover.data();
    const uint8_t* sy = ay.source.data();
    const uint16_t* cyAll = ay.cover.data();
    int* first = m.rows.first.data();
    int* last = m.rows.last.data();
    const int from = ax.first, to = ax.first + cols - 1;
    for (int j = 0; j < rows; ++j) {
        const int y = ay.first + j;
        if (from < first[y]) first[y] = from;
        if (to > last[y]) last[y] = to;
        uint8_t* row = m.pixels.data() + static_cast<size_t>(y) * m.stride + ax.first;
        const uint8_t* src = images.AlphaRow(image, sy[j]);
        const uint32_t cy = cyAll[j];
        for (int i = 0; i < cols; ++i) {
            uint32_t a = scaled[src[sx[i] * 4]];
            if (cy != 256 || cx[i] != 256) a = (a * cy * cx[i] + 32768) >> 16;
            const uint32_t v = row[i];
            row[i] = static_cast<uint8_t>(v + Div255(a * (255 - v)));
        }
    }
}

// Blurs the mask with a separable Gaussian of that sigma (kernel radius ceil(3 sigma), weights
// in 16-bit fixed point, pixels outside the mask counting as 0), within the rows' extents grown
// by the kernel: horizontally along each row, then down each column, and the extents grow to
// what the blur reached.
ORVI_PIXEL_LOOP void BlurWithin(Mask& m, double sigma) {
    if (!(sigma > 0)) return;
    const std::vector<uint32_t> kernel = GaussianTaps(sigma);
    const int k = static_cast<int>(kernel.size() / 2);

    std::vector<uint8_t> line(static_cast<size_t>(std::max(m.w, m.h)) + 2 * k, 0);
    uint8_t* px = m.pixels.data();
    int* first = m.rows.first.data();
    int* last = m.rows.last.data();
    std::vector<int> colFirstStore(m.w, m.h), colLastStore(m.w, -1);
    int* colFirst = colFirstStore.data();
    int* colLast = colLastStore.data();
    for (int y = 0; y < m.h; ++y) {
        if (first[y] > last[y]) continue;
        const int a = std::max(0, first[y] - k), b = std::min(m.w - 1, last[y] + k);
        BlurLine(px + size_t(y) * m.stride + a, b - a + 1, 1, kernel.data(), k, line.data());
        first[y] = a;
        last[y] = b;
        for (int x = a; x <= b; ++x) {
            if (y < colFirst[x]) colFirst[x] = y;
            if (y > colLast[x]) colLast[x] = y;
        }
    }
    for (int x = 0; x < m.w; ++x) {
        if (colFirst[x] > colLast[x]) continue;
        const int a = std::max(0, colFirst[x] - k), b = std::min(m.h - 1, colLast[x] + k);
        BlurLine(px + size_t(a) * m.stride + x, b - a + 1, m.stride, kernel.data(), k, line.data());
        for (int y = a; y <= b; ++y) {
            if (x < first[y]) first[y] = x;
            if (x > last[y]) last[y] = x;
        }
    }
}

// Lays the colour over the target through the mask, source-over, each channel rounded once. A
// pixel that holds the colour at its alpha keeps holding it exactly at its new alpha, so strokes
// of one colour stay in its hue however often their pieces overlap.
ORVI_PIXEL_LOOP void Blend(const Mask& m, uint8_t* target, int width, int height, int stride,
                           uint32_t argb) {
    const uint32_t c[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
    uint32_t hue[256];  // the colour at each alpha, premultiplied
    for (uint32_t a = 0; a < 256; ++a)
        hue[a] = a << 24 | Div255(c[0] * a) << 16 | Div255(c[1] * a) << 8 | Div255(c[2] * a);
    const int* first = m.rows.first.data();
    const int* last = m.rows.last.data();
    const int y0 = std::max(0, m.top), y1 = std::min(height, m.top + m.h);
    for (int y = y0; y < y1; ++y) {
        const int row = y - m.top;
        const int x0 = std::max(0, m.left + first[row]);
        const int x1 = std::min(width - 1, m.left + last[row]);
        const uint8_t* mp = m.pixels.data() + size_t(row) * m.stride - m.left;
        uint32_t* tp = reinterpret_cast<uint32_t*>(target + size_t(y) * stride);
        for (int x = x0; x <= x1; ++x) {
            const uint32_t a = mp[x];
            if (a == 0) continue;
            const uint32_t d = tp[x];
            const uint32_t da = d >> 24;
            const uint32_t na = Div255(255 * a + da * (255 - a));
            if (d == hue[da]) {
                tp[x] = hue[na];
                continue;
            }
            const uint32_t r = Div255(c[0] * a + ((d >> 16) & 0xFF) * (255 - a));
            const uint32_t g = Div255(c[1] * a + ((d >> 8) & 0xFF) * (255 - a));
            const uint32_t b = Div255(c[2] * a + (d & 0xFF) * (255 - a));
            tp[x] = na << 24 | r << 16 | g << 8 | b;
        }
    }
}

}  // namespace

size_t StampBatch::Fill(const StampImages& images, cairo_surface_t* target, uint32_t argb,
                        double sigma) {
    if (m_stamps.empty() || !target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
        Reset();
        return 0;
    }
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    if (width <= 0 || height <= 0) {
        Reset();
        return 0;
    }
    // The mask covers the stamps' squares within the target grown by the blur's reach.
    const int pad = sigma > 0 ? static_cast<int>(std::ceil(3 * sigma)) : 0;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const Stamp& s : m_stamps) {
        minX = std::min(minX, s.x - s.r);
        minY = std::min(minY, s.y - s.r);
        maxX = std::max(maxX, s.x + s.r);
        maxY = std::max(maxY, s.y + s.r);
    }
    const double left = std::max(std::floor(minX), double(-pad));
    const double top = std::max(std::floor(minY), double(-pad));
    const double right = std::min(std::ceil(maxX), double(width + pad));
    const double bottom = std::min(std::ceil(maxY), double(height + pad));
    if (!(right > left) || !(bottom > top)) {
        Reset();
        return 0;
    }
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    size_t work = 0;
    try {
        Mask m{static_cast<int>(left), static_cast<int>(top), w, h, (w + 3) & ~3, {}, {}};
        m.pixels.assign(size_t(m.stride) * h, 0);
        m.rows.Reset(h, w);
        Axis ax, ay;
        for (const Stamp& s : m_stamps) {
            if (!MakeAxis(s.x - s.r, s.x + s.r, left, w, ax) ||
                !MakeAxis(s.y - s.r, s.y + s.r, top, h, ay))
                continue;
            // The image's alphas scaled by the stamp's alpha.
            uint8_t scaled[256];
            for (uint32_t v = 0; v < 256; ++v)
                scaled[v] = static_cast<uint8_t>(Div255(v * uint32_t(s.alpha)));
            const int cols = static_cast<int>(ax.source.size());
            const int rows = static_cast<int>(ay.source.size());
            work += size_t(cols) * rows;
            LayStamp(m, images, s.image, scaled, ax, ay);
        }
        BlurWithin(m, sigma);
        cairo_surface_flush(target);
        Blend(m, cairo_image_surface_get_data(target), width, height,
              cairo_image_surface_get_stride(target), argb);
        cairo_surface_mark_dirty(target);
    } catch (const std::bad_alloc&) {
        // Out of memory: the stamps are not drawn.
    }
    Reset();
    return work;
}

void PlanStamps(PathMeasure& measure, double length, double n, double lastIndex,
                const RectF& bounds, double maxWidth, double pad, StampPlan& plan) {
    plan.runs.clear();
    plan.stride = 1;
    if (!(length > 0) || !(n > 0)) return;
    const double grow = std::max(maxWidth / 2, 0.0) + pad + 1;
    const RectF clip{static_cast<float>(bounds.left - grow), static_cast<float>(bounds.top - grow),
                     static_cast<float>(bounds.right + grow),
                     static_cast<float>(bounds.bottom + grow)};
    std::vector<PathMeasure::Span> spans;
    measure.GetSpansWithin(clip, spans);
    double total = 0;
    for (const PathMeasure::Span& s : spans) {
        // A stretch that reaches the end of the contour reaches the stamp there, whatever the
        // rounding of its length.
        const double first = std::ceil(s.start * n / length - 1e-9);
        const double last = std::min(std::floor(s.end * n / length + 1e-9), lastIndex);
        if (!(last >= first)) continue;
        plan.runs.push_back(StampRun{first, last});
        total += last - first + 1;
    }
    const double diagonal = std::hypot(bounds.right - bounds.left, bounds.bottom - bounds.top);
    const double most = maxWidth / 2 > diagonal ? kMaxHugeStampsPerPiece : kMaxStampsPerPiece;
    plan.stride = std::max(1.0, std::ceil(total / most));
}

ORVI_PIXEL_LOOP bool CoveredIn(const uint8_t* pixels, int width, int height, int stride,
                               uint32_t argb) {
    const uint32_t want = argb | 0xFF000000u;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            if (p == want) continue;
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = int((p >> shift) & 0xFF) - int((want >> shift) & 0xFF);
                if (d > 2 || d < -2) return false;
            }
        }
    }
    return true;
}

}  // namespace Orvi
