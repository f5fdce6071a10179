#include "NotePad/NotePadSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Util/EngineMath.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PenEvent.h"

namespace Orvi {
namespace {

// Presses on the bar at most this far down move the pad window (not scaled).
constexpr float kWindowMoveBottom = 49.0f;
constexpr float kHiddenAt = -100.0f;
// Remover circles: the cutter's and the remover's width on the page.
constexpr float kCutterWidth = 20.0f;
constexpr float kRemoverWidth = 40.0f;

}  // namespace

NotePadSurface::NotePadSurface(float scale) : m_scale(Finite(scale) && scale > 0 ? scale : 1.0f) {}

void NotePadSurface::SetHandleSize(int width, int height) {
    m_handleWidth = width;
    m_handleHeight = height;
}

void NotePadSurface::SetBarRect(const RectF& bar) {
    m_bar = bar;
}

void NotePadSurface::SetMoveZone(const RectF& moveZone) {
    m_moveZone = moveZone;
}

void NotePadSurface::SetHeightAndRate(float boxHeight, float) {
    m_boxHeight = boxHeight;
}

void NotePadSurface::SetZoom(float zoom) {
    m_zoom = zoom;
}

void NotePadSurface::SetSize(int width, int height) {
    m_width = width;
    m_height = height;
}

void NotePadSurface::SetEraserSize(float size) {
    m_eraserSize = size;
}

void NotePadSurface::SetRemoverType(int type) {
    m_removerType = type;
}

RectF NotePadSurface::HandleRect() const {
    const float s = m_scale;
    const float halfWidth = static_cast<float>(m_handleWidth / 2) * s;
    const float bottom = m_moveZone.bottom - 2 * s;
    return {m_moveZone.left - halfWidth, bottom - m_handleHeight * s, m_moveZone.left + halfWidth,
            bottom};
}

float NotePadSurface::MoveZoneLeftFor(float x, int windowWidth) const {
    const int64_t low = windowWidth / 2;
    const int64_t high = int64_t{windowWidth} * 4 / 5;
    const double at = Finite(x) ? std::trunc(std::clamp(double{x}, -1e9, 1e9)) : double(low);
    return static_cast<float>(std::clamp<int64_t>(static_cast<int64_t>(at), low, high));
}

NotePadSurface::PointerStep NotePadSurface::Press(float x, float y, int windowWidth) {
    PointerStep step;
    m_drawing = true;
    m_handleDrag = false;
    if (Contains(HandleRect(), x, y)) {
        m_handleDrag = true;
        m_moveZone.left = MoveZoneLeftFor(x, windowWidth);
        step.kind = PointerStep::kHandleDrag;
        step.capture = true;
        return step;
    }
    if (!(y > std::floor(m_bar.bottom - m_bar.top))) {
        // On the bar: only its top moves the pad window; nothing is captured.
        m_drawing = false;
        if (!(y > kWindowMoveBottom)) step.kind = PointerStep::kMoveWindow;
        return step;
    }
    step.kind = PointerStep::kPass;
    step.action = PenEvent::ACTION_DOWN;
    step.capture = true;
    return step;
}

NotePadSurface::PointerStep NotePadSurface::Move(float x, float, int windowWidth) {
    PointerStep step;
    if (m_handleDrag) {
        m_moveZone.left = MoveZoneLeftFor(x, windowWidth);
        step.kind = PointerStep::kHandleDrag;
        return step;
    }
    step.kind = PointerStep::kPass;
    step.action = PenEvent::ACTION_MOVE;
    return step;
}

NotePadSurface::PointerStep NotePadSurface::Release(float x, float, int windowWidth) {
    PointerStep step;
    m_drawing = false;
    if (m_handleDrag) {
        m_moveZone.left = MoveZoneLeftFor(x, windowWidth);
        m_handleDrag = false;
        step.kind = PointerStep::kMoveZoneChanged;
        return step;
    }
    step.kind = PointerStep::kPass;
    step.action = PenEvent::ACTION_UP;
    return step;
}

NotePadSurface::PenStep NotePadSurface::PenInput(int action, float x, float y) {
    PenStep step;
    const RectF bitmap{0, 0, static_cast<float>(m_width), static_cast<float>(m_height)};
    if (Finite(x) && Finite(y) && Contains(bitmap, x, y)) {
        if (action == PenEvent::ACTION_DOWN) {
            step = {true, true, action, true, false, false};
        } else if (action == PenEvent::ACTION_MOVE) {
            // A press that began outside starts its stroke at the first point inside.
            const bool entering = m_lastPenAction < 0;
            step = {entering, true, entering ? PenEvent::ACTION_DOWN : action, true, false, true};
        } else if (action == PenEvent::ACTION_UP || action == PenEvent::ACTION_CANCEL) {
            if (m_lastPenAction < 0) return step;
            step = {false, true, action, true, true, true};
            // The stroke is over: the next one starts afresh, also when it enters from outside.
            m_lastPenAction = -1;
            return step;
        }
        m_lastPenAction = step.handOver ? step.action : action;
        return step;
    }
    if (m_lastPenAction == PenEvent::ACTION_MOVE) {
        step = {false, true, PenEvent::ACTION_UP, false, true, false};
        m_lastPenAction = -1;
    }
    return step;
}

void NotePadSurface::EraserInput(int action, float x, float y) {
    CircleInput(action, x, y, true);
}

void NotePadSurface::RemoverInput(int action, float x, float y) {
    CircleInput(action, x, y, false);
}

void NotePadSurface::CircleInput(int action, float x, float y, bool eraser) {
    const bool show =
        action == PenEvent::ACTION_DOWN || (action == PenEvent::ACTION_MOVE && m_circle.shown);
    if (!show) {
        if (!m_circle.shown) return;
        m_circle.shown = false;
        m_circle.centre = {kHiddenAt, kHiddenAt};
        m_circle.removerDiameter = kHiddenAt;
        if (eraser) m_circle.eraserDiameter = kHiddenAt;
        return;
    }
    if (!Finite(x) || !Finite(y)) return;
    const float enlargement = Enlargement();
    m_circle.shown = true;
    m_circle.centre = {x, y};
    m_circle.penWidth = 2 * enlargement;
    if (eraser) {
        const float d = m_eraserSize * enlargement / 2;
        m_circle.eraserDiameter = Finite(d) ? d : 0;
    } else if (m_removerType == OrviSettingRemoverInfo::CUTTER_TYPE_CUT) {
        m_circle.removerDiameter = kCutterWidth * enlargement / 2;
    } else if (m_removerType == OrviSettingRemoverInfo::CUTTER_TYPE_REMOVE) {
        m_circle.removerDiameter = kRemoverWidth * enlargement / 2;
    }
}

bool NotePadSurface::PageOffset(float x, float y, PointF* offset) const {
    const float h = static_cast<float>(m_height);
    if (!offset || !Finite(x) || !Finite(y) || !Finite(m_boxHeight) || !Finite(m_zoom) ||
        m_boxHeight <= 0 || h <= 0 || m_zoom <= 0)
        return false;
    const PointF out{x * m_boxHeight / h / m_zoom, y * m_boxHeight / h / m_zoom};
    if (!Finite(out.x) || !Finite(out.y)) return false;
    *offset = out;
    return true;
}

float NotePadSurface::Enlargement() const {
    const float h = static_cast<float>(m_height);
    if (!Finite(m_boxHeight) || !Finite(m_zoom) || m_boxHeight <= 0 || h <= 0 || m_zoom <= 0)
        return 0;
    const float k = h / m_boxHeight * m_zoom;
    return Finite(k) ? k : 0;
}

}  // namespace Orvi
