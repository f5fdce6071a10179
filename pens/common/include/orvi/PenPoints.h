#pragma once

#include <algorithm>
#include <cmath>

#include "orvi/EngineUtil.h"
#include "orvi/Geometry.h"
#include "orvi/PenEvent.h"

namespace Orvi {

// The input points of a pen event as the stroke renderers read them.

// A point of a stroke in bitmap pixels.
struct PenPoint {
    double x = 0;
    double y = 0;
};

// Finger input: a finger, or the pen tool reported by a touch screen.
inline bool IsFingerInput(const PenEvent* e) {
    return e->getToolType() == PenEvent::TOOLTYPE_FINGER ||
           (e->getToolType() == PenEvent::TOOLTYPE_ORVI &&
            e->getSource() == PenEvent::SOURCE_TOUCHSCREEN);
}

// A point a stroke can use: finite coordinates and pressure.
inline bool UsablePoint(double x, double y, double p) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(p);
}

// Pressure of a point: 0.5 for a finger, else its own within 0 .. 1.
inline double PointPressure(int toolType, double pressure) {
    if (toolType == PenEvent::TOOLTYPE_FINGER) return 0.5;
    return std::clamp(pressure, 0.0, 1.0);
}

inline double Distance(PenPoint a, PenPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

inline PenPoint Mid(PenPoint a, PenPoint b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The rectangle of one point.
inline void RectAt(RectF* r, PenPoint p) {
    SetRect(r, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.x),
            static_cast<float>(p.y));
}

// Extends the rectangle to the point.
inline void Grow(RectF* r, PenPoint p) {
    const PointF f{static_cast<float>(p.x), static_cast<float>(p.y)};
    MakeRect(r, &f);
}

inline void ClipTo(RectF* r, const RectF& bounds) {
    r->left = std::max(r->left, bounds.left);
    r->top = std::max(r->top, bounds.top);
    r->right = std::min(r->right, bounds.right);
    r->bottom = std::min(r->bottom, bounds.bottom);
}

// Calls f(x, y, pressure, index) for every usable point of the event: the historical points
// oldest first (index 0 up), then its own point (index -1).
template <class F>
void EachPoint(const PenEvent* e, F f) {
    const int n = e->getHistorySize();
    for (int i = 0; i < n; ++i) {
        const double x = e->getHistoricalX(i), y = e->getHistoricalY(i);
        const double p = e->getHistoricalPressure(i);
        if (UsablePoint(x, y, p)) f(x, y, p, i);
    }
    const double x = e->getX(), y = e->getY(), p = e->getPressure();
    if (UsablePoint(x, y, p)) f(x, y, p, -1);
}

// The index of the first usable historical point of a stored stroke; the history size when
// there is none.
inline int FirstUsableHistorical(const PenEvent* e) {
    const int n = e->getHistorySize();
    int first = 0;
    while (first < n && !UsablePoint(e->getHistoricalX(first), e->getHistoricalY(first),
                                     e->getHistoricalPressure(first)))
        ++first;
    return first;
}

}  // namespace Orvi
