#include "orvi/StrokeRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "orvi/PenEvent.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{kPenLogTag, kPenLogVerbosity};

}  // namespace

StrokeRenderer::Body::~Body() {
    if (canvas) cairo_destroy(canvas);
    if (pixels) cairo_surface_destroy(pixels);
}

StrokeRenderer::~StrokeRenderer() = default;

bool StrokeRenderer::NoBody(const char* operation) const {
    return ORVI_FAIL(kFail, E_INVALID_DATA, "%s::%s m is NULL", ClassName(), operation);
}

bool StrokeRenderer::Construct() {
    if (m) return false;
    try {
        m = NewBody();
    } catch (const std::bad_alloc&) {
        m.reset();
    }
    if (!m || !m->advancedSetting.Construct()) {
        m.reset();
        return false;
    }
    return true;
}

bool StrokeRenderer::CheckStroke(const char* operation, PenEvent* event, RectF* dirtyRect) {
    if (!m) return NoBody(operation);
    if (!event || !dirtyRect) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    if (!m->target || !m->canvas) return ORVI_FAIL(kSilentFail, E_INVALID_DATA);
    return true;
}

bool StrokeRenderer::Draw(PenEvent* event, RectF* dirtyRect) {
    if (!CheckStroke("Draw", event, dirtyRect)) return false;
    const bool curve = m->curveEnabled;
    switch (event->getAction()) {
        case PenEvent::ACTION_DOWN:
            m->drawState = STATE_DOWN;
            return curve ? StartPen(event, dirtyRect) : StartPen_NoCurve(event, dirtyRect);
        case PenEvent::ACTION_MOVE:
            if (m->drawState == STATE_ENDED) return true;
            m->drawState = STATE_MOVING;
            return curve ? MovePen(event, dirtyRect) : MovePen_NoCurve(event, dirtyRect);
        case PenEvent::ACTION_UP:
            if (m->drawState == STATE_ENDED) return true;
            m->drawState = STATE_ENDED;
            return curve ? EndPen(event, dirtyRect) : EndPen_NoCurve(event, dirtyRect);
        default:
            return true;
    }
}

bool StrokeRenderer::RedrawPen(PenEvent* event, RectF* dirtyRect) {
    if (!CheckStroke("RedrawPen", event, dirtyRect)) return false;
    if (!m->curveEnabled) return RedrawPen_NoCurve(event, dirtyRect);
    if (event->getHistorySize() < 1) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    return RedrawCurve(event, dirtyRect);
}

bool StrokeRenderer::SetBitmap(Bitmap* bitmap) {
    if (!m) return NoBody("SetBitmap");
    m->target.reset();
    if (!bitmap) return true;
    // The pixels must be what their geometry says: ARGB rows of at least width x 4 bytes.
    uint8_t* buffer = bitmap->Lock();
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    const int rowBytes = bitmap->GetRowBytes();
    if (!buffer || width <= 0 || height <= 0 || rowBytes % 4 != 0 ||
        rowBytes < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "%s::SetBitmap unusable bitmap %dx%d, %d",
                         ClassName(), width, height, rowBytes);
    std::unique_ptr<Bitmap> target(new (std::nothrow) Bitmap());
    if (!target) return ORVI_FAIL(kSilentFail, E_OUT_OF_MEMORY);
    if (!target->Construct(buffer, width, height, rowBytes, Bitmap::FORMAT_ARGB32, false, false))
        return false;
    cairo_surface_t* pixels =
        cairo_image_surface_create_for_data(buffer, CAIRO_FORMAT_ARGB32, width, height, rowBytes);
    cairo_t* canvas = cairo_create(pixels);
    if (cairo_status(canvas) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(canvas);
        cairo_surface_destroy(pixels);
        return ORVI_FAIL(kSilentFail, E_OUT_OF_MEMORY);
    }
    if (m->canvas) cairo_destroy(m->canvas);
    if (m->pixels) cairo_surface_destroy(m->pixels);
    m->canvas = canvas;
    m->pixels = pixels;
    m->target = std::move(target);
    m->bounds = RectF{0, 0, float(width), float(height)};
    return true;
}

Bitmap* StrokeRenderer::GetBitmap() {
    if (!m) return NoBody("GetBitmap"), nullptr;
    return m->target.get();
}

bool StrokeRenderer::SetSize(float size) {
    if (!m) return NoBody("SetSize");
    if (!std::isfinite(size)) return ORVI_FAIL(kSilentFail, E_INVALID_ARG);
    m->paint.strokeWidth = std::max(size, 0.0f);
    return true;
}

float StrokeRenderer::GetSize() {
    if (!m) return NoBody("GetSize"), -1.0f;
    return m->paint.strokeWidth;
}

bool StrokeRenderer::SetColor(int argb) {
    if (!m) return NoBody("SetColor");
    m->paint.color = static_cast<uint32_t>(argb) | 0xFF000000u;
    return true;
}

int StrokeRenderer::GetColor() {
    if (!m) return NoBody("GetColor"), 0;
    return static_cast<int>(m->paint.color);
}

bool StrokeRenderer::SetCurveEnabled(bool enabled) {
    if (!m) return NoBody("SetCurveEnabled");
    m->curveEnabled = enabled;
    return true;
}

bool StrokeRenderer::IsCurveEnabled() {
    if (!m) return NoBody("IsCurveEnabled");
    return m->curveEnabled;
}

RectF StrokeRenderer::GetStrokeRect(PointF* points, float*, int*, int count, float size, bool,
                                    String&) {
    if (!m) return NoBody("GetStrokeRect"), RectF{};
    if (count < 1 || !points) return RectF{};
    RectF r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    return RectF{r.left - size, r.top - size, r.right + size, r.bottom + size};
}

bool StrokeRenderer::SetAdvancedSetting(String&) {
    return false;
}

const String* StrokeRenderer::GetAdvancedSetting() {
    if (!m) return NoBody("GetAdvancedSetting"), nullptr;
    return &m->advancedSetting;
}

double StrokeRenderer::CalcStampCount(double length, double minWidth) {
    double spacing;
    if (minWidth <= 5)
        spacing = 2;
    else if (minWidth <= 10)
        spacing = 3;
    else if (minWidth <= 15)
        spacing = 4;
    else if (minWidth <= 20)
        spacing = 5;
    else if (minWidth <= 30)
        spacing = 6;
    else if (minWidth <= 40)
        spacing = 7;
    else if (minWidth <= 55)
        spacing = 8;
    else
        spacing = 10;
    return std::max(std::trunc(length / spacing), 2.0) + 1;
}

bool StrokeRenderer::HasAttribute(int attribute) const {
    return attribute == PEN_ATTRIBUTE_SIZE || attribute == PEN_ATTRIBUTE_COLOR ||
           attribute == PEN_ATTRIBUTE_CURVE;
}

bool StrokeRenderer::GetPenAttribute(int attribute) {
    if (!m) return NoBody("GetPenAttribute");
    return HasAttribute(attribute);
}

}  // namespace Orvi
