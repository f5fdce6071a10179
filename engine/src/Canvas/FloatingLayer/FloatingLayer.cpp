#include "Canvas/FloatingLayer/FloatingLayer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "Canvas/PenManager/DefaultPenName.h"
#include "Canvas/PenManager/PenManager.h"
#include "Util/EngineLog.h"
#include "Util/EngineMath.h"
#include "orvi/Bitmap.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/EngineUtil.h"
#include "orvi/Handle.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PathMeasure.h"
#include "orvi/Pen.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] FloatingLayer: ", 0};

// The selection rectangle: anti-aliased, 2.5 wide, opaque blue at alpha 100, replacing the
// pixels under it, dashed 5 on and 5 off from phase 1.
constexpr double kRectangleWidth = 2.5;
constexpr double kRectangleDash[] = {5.0, 5.0};
constexpr double kRectangleDashPhase = 1.0;

// Strokes the dashed selection rectangle on a bitmap of width x height. A rectangle whose
// perimeter is many times the bitmap's (coordinates reach +-65,536) would have cairo make every
// dash of the whole perimeter, almost all of them off the bitmap: there only the stretches of the
// sides that can reach the bitmap are stroked, each chain of them with the dash offset of its
// distance along the path, so the dashes fall where the whole path puts them. (The one place that
// can differ is the path's closing corner, whose join a chain does not draw.)
void StrokeSelectionRectangle(cairo_t* cr, const RectF& r, int width, int height) {
    const double l = r.left, t = r.top, rt = r.right, bm = r.bottom;
    if (2.0 * ((rt - l) + (bm - t)) <= 16.0 * (static_cast<double>(width) + height)) {
        cairo_set_dash(cr, kRectangleDash, 2, kRectangleDashPhase);
        cairo_rectangle(cr, l, t, rt - l, bm - t);
        cairo_stroke(cr);
        return;
    }
    const double reach = kRectangleWidth + 2;
    const double minX = -reach, minY = -reach, maxX = width + reach, maxY = height + reach;
    // The sides in the order cairo_rectangle draws them.
    const double sides[4][4] = {{l, t, rt, t}, {rt, t, rt, bm}, {rt, bm, l, bm}, {l, bm, l, t}};
    double along = 0;        // distance of the current side's start along the path
    bool chainOpen = false;  // a chain reaches the end of the previous side
    double chainStart = 0;   // distance along the path where the open chain starts
    const auto flush = [&] {
        if (!chainOpen) return;
        cairo_set_dash(cr, kRectangleDash, 2, kRectangleDashPhase + chainStart);
        cairo_stroke(cr);
        chainOpen = false;
    };
    for (const auto& side : sides) {
        const double x0 = side[0], y0 = side[1], x1 = side[2], y1 = side[3];
        const double length = std::fabs(x1 - x0) + std::fabs(y1 - y0);  // sides are axis-aligned
        // The side's stretch inside the reach, as distances from its start.
        double from = 0, to = length;
        if (y0 == y1) {
            if (y0 < minY || y0 > maxY) to = -1;
            const double dir = x1 >= x0 ? 1 : -1;
            const double a = (std::clamp(x0, minX, maxX) - x0) * dir;
            const double c = (std::clamp(x1, minX, maxX) - x0) * dir;
            from = std::max(from, std::min(a, c));
            to = std::min(to, std::max(a, c));
        } else {
            if (x0 < minX || x0 > maxX) to = -1;
            const double dir = y1 >= y0 ? 1 : -1;
            const double a = (std::clamp(y0, minY, maxY) - y0) * dir;
            const double c = (std::clamp(y1, minY, maxY) - y0) * dir;
            from = std::max(from, std::min(a, c));
            to = std::min(to, std::max(a, c));
        }
        if (to < from) {
            flush();
        } else {
            const double ux = length > 0 ? (x1 - x0) / length : 0;
            const double uy = length > 0 ? (y1 - y0) / length : 0;
            if (!(chainOpen && from == 0)) {
                flush();
                chainStart = along + from;
                cairo_move_to(cr, x0 + ux * from, y0 + uy * from);
                chainOpen = true;
            }
            cairo_line_to(cr, x0 + ux * to, y0 + uy * to);
            if (to < length) flush();
        }
        along += length;
    }
    flush();
}
constexpr double kRectangleAlpha = 100.0 / 255.0;

// The eraser square reaches this far beyond the eraser's radius.
constexpr float kEraserMargin = 2.0f;

// The pressure, tilt and orientation of one sample.
struct Values {
    float pressure;
    float tilt;
    float orientation;
};

void JoinFinite(RectF* dst, const RectF& src) {
    if (!dst || IsEmpty(src) || !Finite(src)) return;
    JoinRect(dst, &src);
}

RectF Extended(RectF r) {
    ExtendRectF(&r);
    return r;
}

// A tilt the stroke stores as a tilt: finite and not the value that means "no tilt".
bool StorableTilt(float tilt) {
    return Finite(tilt) && tilt != ObjectStroke::NO_TILT;
}

// What the pen left in a sample, where the stroke can keep it; otherwise what the pen was given.
Values ReadBack(const Values& drawn, const Values& given) {
    return Values{Finite(drawn.pressure) ? drawn.pressure : given.pressure,
                  StorableTilt(drawn.tilt) ? drawn.tilt : given.tilt,
                  Finite(drawn.orientation) ? drawn.orientation : given.orientation};
}

Values Interpolated(const Values& from, const Values& to, double share) {
    auto mix = [share](float a, float b) {
        return static_cast<float>(a + (static_cast<double>(b) - a) * share);
    };
    return Values{mix(from.pressure, to.pressure), mix(from.tilt, to.tilt),
                  mix(from.orientation, to.orientation)};
}

// from + share x (to - from), truncated toward zero; times of any size (or going back) neither
// overflow nor leave the 64-bit range.
int64_t InterpolatedTime(int64_t from, int64_t to, double share) {
    const double step = std::trunc((static_cast<double>(to) - static_cast<double>(from)) * share);
    constexpr double kLimit = 9.2e18;
    const int64_t delta = static_cast<int64_t>(std::clamp(step, -kLimit, kLimit));
    int64_t sum;
    if (__builtin_add_overflow(from, delta, &sum))
        return delta > 0 ? std::numeric_limits<int64_t>::max()
                         : std::numeric_limits<int64_t>::min();
    return sum;
}

// Stroke times keep the low half of the event time.
int32_t LowHalf(int64_t time) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(time)));
}

// A position (as converted) within reach of a bitmap.
bool Reachable(float v) {
    return Finite(v) && std::fabs(v) <= FloatingLayer::kMaxCoordinate;
}

// Every number of the event that reaches the path, the pen or the stroke is usable: positions
// (as converted) finite and within reach, pressures and orientations finite, tilts storable.
bool UsableEvent(const PenEvent* e) {
    if (!Reachable(e->getX()) || !Reachable(e->getY()) || !Finite(e->getPressure()) ||
        !StorableTilt(e->getTilt()) || !Finite(e->getOrientation()))
        return false;
    const int n = e->getHistorySize();
    for (int i = 0; i < n; ++i) {
        if (!Reachable(e->getHistoricalX(i)) || !Reachable(e->getHistoricalY(i)) ||
            !Finite(e->getHistoricalPressure(i)) || !StorableTilt(e->getHistoricalTilt(i)) ||
            !Finite(e->getHistoricalOrientation(i)))
            return false;
    }
    return true;
}

Values ValuesOf(const PenEvent* e) {
    return Values{e->getPressure(), e->getTilt(), e->getOrientation()};
}

Values HistoricalValuesOf(const PenEvent* e, int i) {
    return Values{e->getHistoricalPressure(i), e->getHistoricalTilt(i),
                  e->getHistoricalOrientation(i)};
}

}  // namespace

struct FloatingLayerBody {
    ~FloatingLayerBody() {
        DeleteCanvasBitmap(bitmap);
        DropStroke();
    }

    // Deletes the stroke unless a page has taken it.
    void DropStroke() {
        if (stroke && stroke->GetAttachedHandle() == 0) delete stroke;
        stroke = nullptr;
    }

    // The event answers in bitmap coordinates until Unscale.
    void Scale(PenEvent* e) const {
        e->setScaleRatio(zoomRatio != 0 ? 1.0f / zoomRatio : 1.0f);
        e->setDeltaPosition(deltaX, deltaY);
    }
    static void Unscale(PenEvent* e) {
        e->setScaleRatio(1.0f);
        e->setDeltaPosition(0, 0);
    }

    // One point of the smoothing path by the midpoint rule.
    void AddSmoothed(float x, float y) {
        const float mx = (previousX + x) / 2;
        const float my = (previousY + y) / 2;
        if (hasPrevious)
            piece.QuadTo(previousX, previousY, mx, my);
        else
            piece.LineTo(mx, my);
        previousX = x;
        previousY = y;
        hasPrevious = true;
        endX = mx;
        endY = my;
    }

    void AddPoint(float x, float y, const Values& v, int64_t time) {
        // A stroke that cannot take the point (it is full, or memory ran out) keeps what it has.
        LastErrorKeeper keep;
        stroke->AddPoint(PointF{x, y}, v.pressure, LowHalf(time), v.tilt, v.orientation);
    }

    int Room() const { return FloatingLayer::kMaxStrokePoints - stroke->GetPointCount(); }

    bool DrawDown(PenEntry* pen, PenEvent* e, RectF* rect);
    bool DrawMoveOrUp(PenEvent* e, RectF* rect, bool up);
    bool DrawEnd(const PenEvent* e, RectF* rect);
    bool EndAtLastPoint(int toolType, int64_t downTime, int64_t eventTime, int source, RectF* rect);
    void Finish(RectF* rect);
    bool StartStroke(PenEntry* pen, const PenEvent* e);
    void FillClear(const RectF& area, bool whole);

    CanvasBitmap* bitmap = nullptr;
    PenEntry* pen = nullptr;
    ObjectStroke* stroke = nullptr;
    // The stand-in that drew the stroke (its pen entry's), null when the stroke's own pen drew.
    const char* standIn = nullptr;
    RectF dirty{0, 0, 0, 0};
    int width = 0;
    int height = 0;
    float deltaX = 0;
    float deltaY = 0;
    float zoomRatio = 1.0f;
    RectF eraser{0, 0, 0, 0};
    RectF rectangle{0, 0, 0, 0};
    // What the smoothing path gains with the event being drawn, from where the path ended: the
    // path is measured piece by piece, each piece once, which gives the lengths and positions
    // of measuring it whole (its curves are flattened one by one) in time linear in its size.
    PathMeasure piece;
    float endX = 0;
    float endY = 0;
    double lastLength = 0;
    float previousX = 0;
    float previousY = 0;
    bool hasPrevious = false;
    int64_t lastEventTime = 0;
    // The gesture's down: its time, tool type and source, for ending it without an event.
    int64_t downTime = 0;
    int downToolType = 0;
    int downSource = 0;
    // The sample values the previous event brought, for interpolating re-sampled points.
    Values lastValues{0.5f, 0, 0};
    Pen* drawingPen = nullptr;  // the pen of the event being drawn
};

FloatingLayer::FloatingLayer() = default;
FloatingLayer::~FloatingLayer() = default;

bool FloatingLayer::Construct() {
    return ORVI_CONSTRUCT_BODY(m_impl, kFail);
}

bool FloatingLayer::SetBitmap(const Bitmap* bitmap) {
    ORVI_BODY_OR(false, kFail);
    if (!bitmap) return ORVI_FAIL(kFail, E_INVALID_ARG);
    FloatingLayerBody& b = *m_impl;
    DeleteCanvasBitmap(b.bitmap);
    b.bitmap = nullptr;
    const int w = bitmap->GetWidth();
    const int h = bitmap->GetHeight();
    if (!bitmap->GetBuffer() || w < 1 || h < 1 ||
        bitmap->GetRowBytes() != w * 4)  // the drawing surface's rows are width x 4 bytes
        return ORVI_FAIL(kFail, E_INVALID_ARG, "bitmap %d x %d, row bytes %d", w, h,
                         bitmap->GetRowBytes());
    b.width = w;
    b.height = h;
    b.bitmap = GetCanvasBitmap(w, h, const_cast<uint8_t*>(bitmap->GetBuffer()));
    if (!b.bitmap) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return true;
}

bool FloatingLayer::SetDeltaPosition(float x, float y) {
    ORVI_BODY_OR(false, kFail);
    if (!Finite(x) || !Finite(y)) return ORVI_FAIL(kFail, E_INVALID_ARG, "delta %f, %f", x, y);
    m_impl->deltaX = x;
    m_impl->deltaY = y;
    return true;
}

bool FloatingLayer::SetZoomRatio(float ratio) {
    ORVI_BODY_OR(false, kFail);
    if (!Finite(ratio)) return ORVI_FAIL(kFail, E_INVALID_ARG, "zoom ratio %f", ratio);
    m_impl->zoomRatio = ratio;
    return true;
}

bool FloatingLayerBody::StartStroke(PenEntry* entry, const PenEvent* e) {
    DropStroke();
    stroke = new (std::nothrow) ObjectStroke();
    if (!stroke) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    {
        LastErrorKeeper keep;
        Pen* p = entry->pen;
        stroke->Construct(&entry->name);
        stroke->SetPenSize(p->GetSize());
        stroke->SetColor(static_cast<uint32_t>(p->GetColor()));
        stroke->SetToolType(static_cast<ObjectStroke::ToolType>(e->getToolType()));
        stroke->SetAdvancedPenSetting(p->GetAdvancedSetting());
    }
    dirty = RectF{0, 0, 0, 0};
    pen = entry;
    standIn = entry->standIn;
    return true;
}

bool FloatingLayerBody::DrawDown(PenEntry* entry, PenEvent* e, RectF* rect) {
    if (!StartStroke(entry, e)) return false;
    const float x = e->getX();
    const float y = e->getY();
    endX = x;
    endY = y;
    previousX = x;
    previousY = y;
    hasPrevious = false;
    lastLength = 0;
    lastEventTime = e->getEventTime();
    downTime = e->getDownTime();
    downToolType = e->getToolType();
    downSource = e->getSource();
    const Values given = ValuesOf(e);
    lastValues = given;
    // The pen starts with the caller's own event.
    drawingPen->Draw(e, rect);
    AddPoint(x, y, ReadBack(ValuesOf(e), given), e->getEventTime());
    return true;
}

bool FloatingLayerBody::DrawMoveOrUp(PenEvent* e, RectF* rect, bool up) {
    const int room = Room();
    if (!up && room < 1)
        return ORVI_FAIL(kFail, E_OUT_OF_RANGE, "stroke full at %d points",
                         FloatingLayer::kMaxStrokePoints);
    piece.Reset();
    piece.MoveTo(endX, endY);
    const int n = e->getHistorySize();
    for (int i = 0; i < n; ++i) AddSmoothed(e->getHistoricalX(i), e->getHistoricalY(i));
    const float x = e->getX();
    const float y = e->getY();
    if (!up) {
        AddSmoothed(x, y);
    } else {
        if (hasPrevious)
            piece.QuadTo(previousX, previousY, (previousX + x) / 2, (previousY + y) / 2);
        piece.LineTo(x, y);
        endX = x;
        endY = y;
    }

    const Values given = ValuesOf(e);
    PenEvent synthetic;
    if (!synthetic.Construct(up ? PenEvent::ACTION_UP : PenEvent::ACTION_MOVE, e->getToolType(),
                             e->getDownTime(), e->getEventTime(), x, y, x, y, given.pressure,
                             given.tilt, given.orientation))
        return false;
    synthetic.setSource(e->getSource());

    // Points every kResampleStep along what the path has grown by since the previous event, as
    // many as the stroke has room for beside the event's own point (and at most
    // kMaxResamplesPerEvent).
    const double length = lastLength + piece.GetLength();
    const double growth = length - lastLength;
    const int64_t eventTime = e->getEventTime();
    std::vector<Values> resampledGiven;
    int added = 0;
    const int limit = std::min(room - 1, FloatingLayer::kMaxResamplesPerEvent);
    for (int k = 1; added < limit; ++k) {
        const double d = lastLength + k * FloatingLayer::kResampleStep;
        if (!(d < length)) break;
        PointF at{0, 0};
        if (!piece.GetPosTan(d - lastLength, &at, nullptr) || !Finite(at.x) || !Finite(at.y)) break;
        const double share = (d - lastLength) / growth;
        const Values v = Interpolated(lastValues, given, share);
        synthetic.addBatch(InterpolatedTime(lastEventTime, eventTime, share), at.x, at.y,
                           v.pressure, v.tilt, v.orientation);
        resampledGiven.push_back(v);
        ++added;
    }
    lastEventTime = eventTime;
    lastLength = length;
    lastValues = given;

    drawingPen->Draw(&synthetic, rect);

    const int resampled = synthetic.getHistorySize();
    for (int i = 0; i < resampled && i < added; ++i) {
        AddPoint(synthetic.getHistoricalX(i), synthetic.getHistoricalY(i),
                 ReadBack(HistoricalValuesOf(&synthetic, i), resampledGiven[i]),
                 synthetic.getHistoricalEventTime(i));
    }
    AddPoint(x, y, ReadBack(ValuesOf(&synthetic), given), eventTime);
    if (up) pen = nullptr;
    return true;
}

bool FloatingLayerBody::DrawEnd(const PenEvent* e, RectF* rect) {
    return EndAtLastPoint(e->getToolType(), e->getDownTime(), e->getEventTime(), e->getSource(),
                          rect);
}

bool FloatingLayerBody::EndAtLastPoint(int toolType, int64_t down, int64_t eventTime, int source,
                                       RectF* rect) {
    // The gesture ends where the stroke ends, with the values stored there. A stroke has its
    // down's point from the start.
    const int count = stroke->GetPointCount();
    PointF at{endX, endY};
    Values last = lastValues;
    if (count > 0) {
        at = stroke->GetPoint()[count - 1];
        last.pressure = stroke->GetPressure()[count - 1];
        if (const float* tilts = stroke->GetTilt()) last.tilt = tilts[count - 1];
        if (const float* orientations = stroke->GetOrientation())
            last.orientation = orientations[count - 1];
    }
    PenEvent synthetic;
    if (!synthetic.Construct(PenEvent::ACTION_UP, toolType, down, eventTime, at.x, at.y, at.x, at.y,
                             last.pressure, last.tilt, last.orientation))
        return false;
    synthetic.setSource(source);
    drawingPen->Draw(&synthetic, rect);
    pen = nullptr;
    if (count > 0) AddPoint(at.x, at.y, last, eventTime);
    return true;
}

// The area the pen changed, in whole pixels, joined into the stroke's.
void FloatingLayerBody::Finish(RectF* rect) {
    // An area the pen could not say is no area.
    if (!Finite(*rect)) *rect = RectF{0, 0, 0, 0};
    *rect = Extended(*rect);
    JoinFinite(&dirty, *rect);
}

bool FloatingLayer::Draw(PenEntry* pen, PenEvent* event, RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    if (!pen || !pen->pen || !event || !rect) return ORVI_FAIL(kFail, E_INVALID_ARG);
    FloatingLayerBody& b = *m_impl;
    const int action = event->getAction();
    const bool down = action == PenEvent::ACTION_DOWN;
    if (!down && !b.stroke) return ORVI_FAIL(kFail, E_INVALID_STATE);
    const bool drawing = action == PenEvent::ACTION_DOWN || action == PenEvent::ACTION_MOVE ||
                         action == PenEvent::ACTION_UP;
    if (!drawing && action != PenEvent::ACTION_CANCEL)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "action %d", action);

    b.Scale(event);
    // An up whose values cannot be drawn still ends the stroke: at its last point, as a cancel
    // does, so that the stroke is kept.
    bool endAtLast = action == PenEvent::ACTION_CANCEL;
    if (drawing && !UsableEvent(event)) {
        if (action != PenEvent::ACTION_UP) {
            FloatingLayerBody::Unscale(event);
            return ORVI_FAIL(kFail, E_INVALID_ARG, "event with a value that is not finite");
        }
        ENGINE_LOG("FloatingLayer up with a value that is not finite ends at the last point");
        endAtLast = true;
    }
    *rect = RectF{0, 0, 0, 0};
    b.drawingPen = pen->pen;
    bool ok;
    if (endAtLast)
        ok = b.DrawEnd(event, rect);
    else if (down)
        ok = b.DrawDown(pen, event, rect);
    else
        ok = b.DrawMoveOrUp(event, rect, action == PenEvent::ACTION_UP);
    b.drawingPen = nullptr;
    FloatingLayerBody::Unscale(event);
    if (!ok) return false;
    b.Finish(rect);
    return true;
}

const PenEntry* FloatingLayer::StrokeInProgress() const {
    if (!m_impl || !m_impl->stroke || !m_impl->pen || !m_impl->pen->pen) return nullptr;
    return m_impl->pen;
}

bool FloatingLayer::EndStroke(RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    if (!rect) return ORVI_FAIL(kFail, E_INVALID_ARG);
    FloatingLayerBody& b = *m_impl;
    if (!StrokeInProgress()) return ORVI_FAIL(kFail, E_INVALID_STATE);
    *rect = RectF{0, 0, 0, 0};
    b.drawingPen = b.pen->pen;
    const bool ok =
        b.EndAtLastPoint(b.downToolType, b.downTime, b.lastEventTime, b.downSource, rect);
    b.drawingPen = nullptr;
    if (!ok) return false;
    b.Finish(rect);
    return true;
}

bool FloatingLayer::DetachStroke(ObjectStroke** stroke, RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    FloatingLayerBody& b = *m_impl;
    if (!b.stroke) return ORVI_FAIL(kFail, E_INVALID_STATE);
    if (!stroke) return ORVI_FAIL(kFail, E_INVALID_ARG);
    SetDefaultPenNameOf(b.stroke, b.stroke->GetPenName(), b.standIn);
    b.standIn = nullptr;
    *stroke = b.stroke;
    b.stroke = nullptr;
    if (rect) *rect = b.dirty;
    b.dirty = RectF{0, 0, 0, 0};
    return true;
}

bool FloatingLayer::Clear(RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    FloatingLayerBody& b = *m_impl;
    ClearEraserCircle(rect);
    ClearRectangle(rect);
    // The gesture is over: a stroke left here is no longer in progress.
    b.pen = nullptr;
    if (IsEmpty(b.dirty)) return true;
    if (b.bitmap) b.FillClear(b.dirty, true);
    JoinFinite(rect, b.dirty);
    b.DropStroke();
    b.dirty = RectF{0, 0, 0, 0};
    return true;
}

// Makes the area's pixels transparent; with whole, only (and all) pixels whose centres lie
// inside it, as for areas in whole pixels.
void FloatingLayerBody::FillClear(const RectF& area, bool whole) {
    bitmap->CheckCanvas();
    cairo_t* cr = bitmap->canvas;
    // Only the bitmap can change: an area far beyond it is cut to it before cairo sees it.
    const double l = std::clamp<double>(std::min(area.left, area.right), -1, width + 1);
    const double r = std::clamp<double>(std::max(area.left, area.right), -1, width + 1);
    const double t = std::clamp<double>(std::min(area.top, area.bottom), -1, height + 1);
    const double btm = std::clamp<double>(std::max(area.top, area.bottom), -1, height + 1);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    if (whole) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, l, t, r - l, btm - t);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_mark_dirty(bitmap->surface);
}

bool FloatingLayer::ClearRect(const RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    FloatingLayerBody& b = *m_impl;
    if (!b.bitmap) return ORVI_FAIL(kFail, E_INVALID_STATE);
    const RectF area =
        rect ? *rect : RectF{0, 0, static_cast<float>(b.width), static_cast<float>(b.height)};
    if (!Finite(area)) return ORVI_FAIL(kFail, E_INVALID_ARG);
    b.FillClear(area, true);
    return true;
}

void FloatingLayer::SetEraserCircle(PenEvent* event, float radius, RectF* rect) {
    if (!m_impl) {
        ORVI_FAIL(kFail, E_INVALID_STATE);
        return;
    }
    if (!event) {
        ORVI_FAIL(kFail, E_INVALID_ARG);
        return;
    }
    FloatingLayerBody& b = *m_impl;
    b.Scale(event);
    const float x = event->getX();
    const float y = event->getY();
    FloatingLayerBody::Unscale(event);
    const float reach = radius + kEraserMargin;
    const RectF square{x - reach, y - reach, x + reach, y + reach};
    if (!Finite(radius) || !Finite(square)) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "eraser at %f, %f radius %f", x, y, radius);
        return;
    }
    ClearEraserCircle(rect);
    b.eraser = square;
    JoinFinite(rect, Extended(square));
}

void FloatingLayer::ClearEraserCircle(RectF* rect) {
    if (!m_impl) {
        ORVI_FAIL(kFail, E_INVALID_STATE);
        return;
    }
    FloatingLayerBody& b = *m_impl;
    if (IsEmpty(b.eraser)) return;
    JoinFinite(rect, Extended(b.eraser));
    b.eraser = RectF{0, 0, 0, 0};
}

void FloatingLayer::DrawRectangle(const RectF* rect, RectF* outRect) {
    if (!m_impl) {
        ORVI_FAIL(kFail, E_INVALID_STATE);
        return;
    }
    if (!rect) {
        ORVI_FAIL(kFail, E_INVALID_ARG);
        return;
    }
    ENGINE_LOG("FloatingLayer DrawRectangle rect %f,%f,%f,%f", rect->left, rect->top, rect->right,
               rect->bottom);
    FloatingLayerBody& b = *m_impl;
    RectF r = *rect;
    if (b.zoomRatio != 0) {
        r.left = r.left / b.zoomRatio + b.deltaX;
        r.right = r.right / b.zoomRatio + b.deltaX;
        r.top = r.top / b.zoomRatio + b.deltaY;
        r.bottom = r.bottom / b.zoomRatio + b.deltaY;
    }
    if (!Finite(r)) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "rectangle not finite");
        return;
    }
    ClearRectangle(outRect);
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    if (b.bitmap) {
        b.bitmap->CheckCanvas();
        cairo_t* cr = b.bitmap->canvas;
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_source_rgba(cr, 0, 0, 1, kRectangleAlpha);
        cairo_set_line_width(cr, kRectangleWidth);
        StrokeSelectionRectangle(cr, r, b.width, b.height);
        cairo_restore(cr);
        cairo_surface_mark_dirty(b.bitmap->surface);
    }
    IncreaseRect(&r, static_cast<float>(kRectangleWidth));
    b.rectangle = r;
    JoinFinite(outRect, r);
}

void FloatingLayer::ClearRectangle(RectF* rect) {
    if (!m_impl) {
        ORVI_FAIL(kFail, E_INVALID_STATE);
        return;
    }
    FloatingLayerBody& b = *m_impl;
    if (IsEmpty(b.rectangle)) return;
    JoinFinite(rect, b.rectangle);
    if (b.bitmap) b.FillClear(b.rectangle, false);
    b.rectangle = RectF{0, 0, 0, 0};
}

}  // namespace Orvi
