/*
 * Turns pen events into smooth curves and blends the target's pixels along them toward the page
 * background. StartPen sets the pen state and Erase advances it, so MovePen and EndPen continue
 * from the last point and midpoint kept in the body. Erase collects the call's segments, measures
 * the widened path, clips its bounds to the target and hands that area to EraseArea, which draws a
 * coverage mask and mixes pixel by pixel. Construct must succeed before anything else works, and
 * SetBitmap must supply a target before a segment can be erased.
 */
#include "Canvas/CanvasLayer/CanvasEraser.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Background/Background.h"
#include "Util/EngineLog.h"
#include "orvi/Bitmap.h"
#include "orvi/EngineUtil.h"
#include "orvi/Handle.h"
#include "orvi/PenEvent.h"

namespace Orvi {

struct CanvasEraserBody;

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] CanvasEraser: ", kEngineLogVerbosity};

// A point is taken only when it is at least this far from the previous one on some axis.
constexpr float kMinStep = 1.0f;

// One quadratic curve. Neighbours share a midpoint and lie on the same tangent there, so the path
// bends without corners at the joints.
struct Segment {
    float startX, startY;  // the previous midpoint
    float ctrlX, ctrlY;    // the previous point
    float endX, endY;      // the new midpoint
};

// A quadratic segment as the cubic cairo draws.
void AddQuad(cairo_t* cr, const Segment& s) {
    // Both cubic controls lie two thirds of the way from an end to the quadratic's control, which
    // gives the same curve exactly: start 0, control 3 and end 6 give controls 2 and 4.
    const double c1x = s.startX + 2.0 / 3.0 * (s.ctrlX - s.startX);
    const double c1y = s.startY + 2.0 / 3.0 * (s.ctrlY - s.startY);
    const double c2x = s.endX + 2.0 / 3.0 * (s.ctrlX - s.endX);
    const double c2y = s.endY + 2.0 / 3.0 * (s.ctrlY - s.endY);
    cairo_move_to(cr, s.startX, s.startY);
    cairo_curve_to(cr, c1x, c1y, c2x, c2y, s.endX, s.endY);
}

}  // namespace

struct CanvasEraserBody {
    explicit CanvasEraserBody(Background* bg) : background(bg) {}
    // The wrapper belongs to the body; the background is only borrowed and must outlive its use
    // here.
    ~CanvasEraserBody() { DeleteCanvasBitmap(bitmap); }

    CanvasBitmap* bitmap = nullptr;
    float size = CanvasEraser::kDefaultSize;
    Background* background = nullptr;
    // Holds the current call's segments only; the last point and midpoint below are what carries
    // over between calls.
    std::vector<Segment> segments;
    float lastX = 0, lastY = 0;
    float lastMidX = 0, lastMidY = 0;
};

namespace {

// The path of the segments added by the current call, widened as the eraser erases.
void SetStroke(cairo_t* cr, const CanvasEraserBody& b) {
    // Both the extents probe and the mask build their path here, so the measured area fits what is
    // drawn.
    cairo_new_path(cr);
    // All segments go into one path with one stroke, so a pixel where they overlap is blended once
    // per call, not once per segment.
    for (const Segment& s : b.segments) AddQuad(cr, s);
    cairo_set_line_width(cr, b.size);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// Rounded (a x c + b x (255 - c)) / 255: exactly a at full coverage, and exactly a wherever a and
// b are equal, so erasing an area twice leaves the background as it was.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t c) {
    // With a = 0, b = 255 and c = 128, t is 32513 and the result is 127. The largest t is 65153,
    // far from overflowing.
    const uint32_t t = a * c + b * (255 - c) + 128;
    return (t + (t >> 8)) >> 8;
}

// Erases the area (cx, cy, cw, ch) of the target: the widened path's anti-aliased coverage
// blends each pixel toward the background's pixel at the same page position (toward transparent
// without a background).
bool EraseArea(const CanvasEraserBody& b, CanvasBitmap* target, int cx, int cy, int cw, int ch) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, cw, ch);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "no mask of %d x %d", cw, ch);
    }
    cairo_t* mc = cairo_create(mask);
    // Moves the area's corner to the mask's origin: target pixel (cx, cy) is mask pixel (0, 0).
    cairo_translate(mc, -cx, -cy);
    SetStroke(mc, b);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    cairo_stroke(mc);
    const bool drawn = cairo_status(mc) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(mc);
    cairo_surface_flush(mask);

    CanvasBitmap* paper = nullptr;
    if (drawn && b.background) {
        paper = GetCanvasBitmap(cw, ch, nullptr);
        if (paper && !b.background->GetBackgroundRect(paper, cx, cy)) {
            DeleteCanvasBitmap(paper);
            paper = nullptr;
        }
    }
    // The mask and the background are both ready before the target is touched, so a failure here
    // leaves its pixels unchanged.
    if (!drawn || (b.background && !paper)) {
        cairo_surface_destroy(mask);
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "no background of %d x %d", cw, ch);
    }

    // Cairo must finish pending drawing before the pixels are changed directly, and must be told
    // afterwards that they changed.
    cairo_surface_flush(target->surface);
    const uint8_t* coverage = cairo_image_surface_get_data(mask);
    // Cairo may pad the rows of an A8 surface, so the mask is stepped by its own stride and not by
    // cw.
    const int maskStride = cairo_image_surface_get_stride(mask);
    uint8_t* pixels = target->Lock();
    const size_t rowBytes = static_cast<size_t>(target->GetWidth()) * 4;
    for (int y = 0; y < ch; ++y) {
        const uint8_t* cov = coverage + static_cast<size_t>(y) * maskStride;
        uint32_t* dst = reinterpret_cast<uint32_t*>(pixels + (cy + y) * rowBytes) + cx;
        const uint32_t* src = paper ? reinterpret_cast<const uint32_t*>(paper->GetBuffer()) +
                                          static_cast<size_t>(y) * cw
                                    : nullptr;
        for (int x = 0; x < cw; ++x) {
            const uint32_t c = cov[x];
            if (c == 0) continue;
            const uint32_t s = src ? src[x] : 0;
            // Skipping zero and copying at full coverage give the same values as Mix would,
            // without the arithmetic.
            if (c == 255) {
                dst[x] = s;
                continue;
            }
            const uint32_t d = dst[x];
            uint32_t out = 0;
            // Alpha is mixed like the colours, which is right because cairo's ARGB32 colours are
            // premultiplied.
            for (int shift = 0; shift < 32; shift += 8)
                out |= Mix((s >> shift) & 0xFF, (d >> shift) & 0xFF, c) << shift;
            dst[x] = out;
        }
    }
    cairo_surface_mark_dirty(target->surface);
    DeleteCanvasBitmap(paper);
    cairo_surface_destroy(mask);
    return true;
}

}  // namespace

CanvasEraser::CanvasEraser() = default;
// Defined here, where the body is a complete type, as the unique_ptr needs in order to delete it.
CanvasEraser::~CanvasEraser() = default;

bool CanvasEraser::Construct(Background* background) {
    if (m_impl) return false;
    return ORVI_CONSTRUCT_BODY(m_impl, kSilentFail, background);
}

bool CanvasEraser::SetBitmap(Bitmap* bitmap) {
    if (!m_impl) return false;
    // The old target goes first, so any failure below leaves the eraser without one.
    DeleteCanvasBitmap(m_impl->bitmap);
    m_impl->bitmap = nullptr;
    if (!bitmap) return false;
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    // EraseArea finds rows by width x 4, so any other spacing would address the wrong pixels.
    if (bitmap->GetFormat() != Bitmap::FORMAT_ARGB32 || bitmap->GetRowBytes() != w * 4)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "SetBitmap: %d x %d, rows %d bytes apart", w, h,
                         bitmap->GetRowBytes());
    m_impl->bitmap = GetCanvasBitmap(w, h, bitmap->Lock());
    if (!m_impl->bitmap) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "SetBitmap: %d x %d", w, h);
    return true;
}

bool CanvasEraser::SetSize(float size) {
    if (!m_impl) return false;
    // An infinite or NaN size is ignored too, still returning true. Zero is accepted: the stroke
    // then has empty extents and Erase changes nothing.
    if (size >= 0 && std::isfinite(size)) m_impl->size = size;
    return true;
}

float CanvasEraser::GetSize() {
    return m_impl ? m_impl->size : 0.0f;
}

bool CanvasEraser::StartPen(PenEvent* event, RectF* rect) {
    if (!m_impl) return false;
    if (!event) {
        if (rect) SetEmpty(rect);
        return true;
    }
    CanvasEraserBody& b = *m_impl;
    const bool history = event->getHistorySize() > 0;
    // The gesture starts at the oldest batched sample. Erase then meets this same point and skips
    // it as too close, so a tap without movement erases nothing.
    b.lastX = history ? event->getHistoricalX(0) : event->getX();
    b.lastY = history ? event->getHistoricalY(0) : event->getY();
    b.lastMidX = b.lastX;
    b.lastMidY = b.lastY;
    return Erase(event, rect);
}

bool CanvasEraser::MovePen(PenEvent* event, RectF* rect) {
    if (!m_impl) return false;
    return Erase(event, rect);
}

bool CanvasEraser::EndPen(PenEvent* event, RectF* rect) {
    // The pen state is not reset here; the next StartPen overwrites it.
    return MovePen(event, rect);
}

bool CanvasEraser::Draw(PenEvent* event, RectF* rect) {
    return StartPen(event, rect);
}

bool CanvasEraser::Erase(PenEvent* event, RectF* rect) {
    CanvasEraserBody& b = *m_impl;
    if (rect) SetEmpty(rect);
    if (!event) return true;

    b.segments.clear();
    auto take = [&](float x, float y) {
        // An infinite point would pass the distance test and spoil the kept point and midpoint for
        // the following segments.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!(std::fabs(x - b.lastX) >= kMinStep || std::fabs(y - b.lastY) >= kMinStep)) return;
        const float midX = (b.lastX + x) / 2, midY = (b.lastY + y) / 2;
        // After a start at x = 0, samples at 10 and 20 give segments from 0 to 5 and from 5 to 15,
        // the second with its control at 10.
        b.segments.push_back({b.lastMidX, b.lastMidY, b.lastX, b.lastY, midX, midY});
        b.lastMidX = midX;
        b.lastMidY = midY;
        b.lastX = x;
        b.lastY = y;
    };
    const int history = event->getHistorySize();
    // An event with samples contributes those alone, not its current point. A caller that wants
    // that point erased must add it as the last sample, as the layer's WithCurrentSampled does.
    if (history > 0) {
        for (int i = 0; i < history; ++i) take(event->getHistoricalX(i), event->getHistoricalY(i));
    } else {
        take(event->getX(), event->getY());
    }
    // Tested before the target, so a call that adds no segment succeeds even without one.
    if (b.segments.empty()) return true;

    CanvasBitmap* target = b.bitmap;
    if (!target) return ORVI_FAIL(kFail, E_INVALID_STATE, "erasing without a target bitmap");

    // The widened path's extents, from a scratch context (the target's own is left alone).
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* pc = cairo_create(probe);
    SetStroke(pc, b);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_stroke_extents(pc, &x1, &y1, &x2, &y2);
    const bool probed = cairo_status(pc) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(pc);
    cairo_surface_destroy(probe);
    if (!probed) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "no path extents");
    if (!(x2 > x1 && y2 > y1)) return true;

    // The changed area in whole pixels, and the part of it that lies on the target.
    const double left = std::floor(x1), top = std::floor(y1);
    const double right = std::ceil(x2), bottom = std::ceil(y2);
    // Clipped while still double, so that the casts to int below stay within the target's size.
    const double clipLeft = std::max(left, 0.0), clipTop = std::max(top, 0.0);
    const double clipRight = std::min(right, static_cast<double>(target->GetWidth()));
    const double clipBottom = std::min(bottom, static_cast<double>(target->GetHeight()));
    if (clipRight > clipLeft && clipBottom > clipTop) {
        const int cx = static_cast<int>(clipLeft), cy = static_cast<int>(clipTop);
        const int cw = static_cast<int>(clipRight) - cx, ch = static_cast<int>(clipBottom) - cy;
        if (!EraseArea(b, target, cx, cy, cw, ch)) return false;
    }
    // Reports the bounds before clipping: extents of -2.5 to 7.2 across are reported as -3 to 8,
    // while columns 0 to 7 are erased.
    const RectF changed{static_cast<float>(left), static_cast<float>(top),
                        static_cast<float>(right), static_cast<float>(bottom)};
    JoinRect(rect, &changed);
    return true;
}

}  // namespace Orvi
