#pragma once

// What the single-object panels share: the two listeners towards the panel manager, hiding the
// context menu when a touch lifts, closing only while touch is enabled, reporting a new control
// rect, and resizing an object's rect about its centre.

#include <cmath>
#include <optional>

#include "ObjectPanelListener/ObjectPanelListener.h"
#include "orvi/Geometry.h"
#include "orvi/MotionEvent.h"
#include "orvi/OrviControlBase.h"

namespace ControlCore {
namespace PanelBase {

struct Listeners {
    ObjectPanelListener::OnMenuSelected* menu = nullptr;
    ObjectPanelListener::OnControlSizeChanged* size = nullptr;
};

inline constexpr int kActionUp = 1;

// A lift hides the context menu first; then the engine's own touch handling.
inline bool touch(Orvi::OrviControlBase* control, Orvi::MotionEvent* event) {
    if (event && event->GetAction() == kActionUp) control->SetContextMenuVisible(false);
    return control->Orvi::OrviControlBase::OnTouchEvent(event);
}

// A panel in one of its editing modes has its touch off and stays open.
inline void close(Orvi::OrviControlBase* control) {
    if (control->IsTouchEnabled()) control->Orvi::OrviControlBase::Close();
}

inline void reportSize(Orvi::OrviControlBase* control, const Listeners& listeners) {
    if (listeners.size) listeners.size->onControlSizeChanged(control->GetRect());
}

// The rect resized about its centre to width x height; none for a size that is not finite or
// not above 0, or edges that would not be finite.
inline std::optional<Orvi::RectF> resizedAboutCentre(Orvi::RectF r, float width, float height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return std::nullopt;
    const float dy = (height - (r.bottom - r.top)) / 2;
    r.top -= dy;
    r.bottom += dy;
    const float dx = (width - (r.right - r.left)) / 2;
    r.left -= dx;
    r.right += dx;
    if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
        !std::isfinite(r.bottom))
        return std::nullopt;
    return r;
}

}  // namespace PanelBase
}  // namespace ControlCore
