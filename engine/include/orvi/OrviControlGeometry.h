#pragma once

#include <cmath>
#include <cstdint>

#include "orvi/Geometry.h"

namespace Orvi {

// A point in whole pixels (the controls' touch points; the engine's integer geometry).
struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// The view geometry an on-canvas control or the text box asks its host for before it converts
// between page (canvas) units and view pixels: the canvas position shown at the page's origin
// (pan), the zoom (view pixels per canvas unit) and the page's area in the view (frame).
// OrviControlBase::CoordinateInfo names the same record.
struct ControlCoordinateInfo {
    float panX = 0;
    float panY = 0;
    float ratio = 1.0f;
    RectF frame;

    // Back to pan (0, 0), ratio 1 and frame (0, 0, 0, 0): the geometry without a host.
    void Reset() { *this = ControlCoordinateInfo(); }

    // True when the record can convert: every value finite and the ratio above 0.
    bool IsUsable() const {
        return std::isfinite(panX) && std::isfinite(panY) && std::isfinite(ratio) && ratio > 0 &&
               std::isfinite(frame.left) && std::isfinite(frame.top) &&
               std::isfinite(frame.right) && std::isfinite(frame.bottom);
    }

    // Keeps a host's answer when it can convert; otherwise resets to the defaults and returns
    // false, so that the caller knows it holds no answer and writes nothing computed from it.
    bool AcceptHostAnswer() {
        if (IsUsable()) return true;
        Reset();
        return false;
    }

    // Canvas to view: x' = (x - panX) * ratio + frame.left, y' likewise with panY and frame.top.
    // A null record is left alone.
    void ToView(PointF* point) const {
        if (!point) return;
        point->x = (point->x - panX) * ratio + frame.left;
        point->y = (point->y - panY) * ratio + frame.top;
    }
    void ToView(RectF* rect) const {
        if (!rect) return;
        rect->left = (rect->left - panX) * ratio + frame.left;
        rect->top = (rect->top - panY) * ratio + frame.top;
        rect->right = (rect->right - panX) * ratio + frame.left;
        rect->bottom = (rect->bottom - panY) * ratio + frame.top;
    }

    // View to canvas: x = (x' - frame.left) / ratio + panX, y likewise.
    void ToCanvas(PointF* point) const {
        if (!point) return;
        point->x = (point->x - frame.left) / ratio + panX;
        point->y = (point->y - frame.top) / ratio + panY;
    }
    void ToCanvas(RectF* rect) const {
        if (!rect) return;
        rect->left = (rect->left - frame.left) / ratio + panX;
        rect->top = (rect->top - frame.top) / ratio + panY;
        rect->right = (rect->right - frame.left) / ratio + panX;
        rect->bottom = (rect->bottom - frame.top) / ratio + panY;
    }
};

// Which object of a control's list and which zone of it the current gesture holds.
// OrviControlBase::CTouchState names the same record.
struct ControlTouchState {
    // Zones: none, the rotation handle, the eight resize handles from top-left row by row, and
    // the body.
    enum Zone {
        ZONE_NONE = -1,
        ZONE_ROTATE = 0,
        ZONE_TOP_LEFT = 1,
        ZONE_TOP_CENTER = 2,
        ZONE_TOP_RIGHT = 3,
        ZONE_LEFT_CENTER = 4,
        ZONE_RIGHT_CENTER = 5,
        ZONE_BOTTOM_LEFT = 6,
        ZONE_BOTTOM_CENTER = 7,
        ZONE_BOTTOM_RIGHT = 8,
        ZONE_BODY = 9,
    };

    int index = -1;  // position of the touched object in the control's list, -1 for none
    int zone = ZONE_NONE;

    void Reset() {
        index = -1;
        zone = ZONE_NONE;
    }
    bool IsRotateZonePressed() const { return zone == ZONE_ROTATE; }
    bool IsResizeZonePressed() const { return zone >= ZONE_TOP_LEFT && zone <= ZONE_BOTTOM_RIGHT; }
    bool IsCornerZonePressed() const {
        return zone == ZONE_TOP_LEFT || zone == ZONE_TOP_RIGHT || zone == ZONE_BOTTOM_LEFT ||
               zone == ZONE_BOTTOM_RIGHT;
    }
    bool IsSideZonePressed() const { return zone == ZONE_LEFT_CENTER || zone == ZONE_RIGHT_CENTER; }
    bool IsEndZonePressed() const { return zone == ZONE_TOP_CENTER || zone == ZONE_BOTTOM_CENTER; }
    bool IsMoveZonePressed() const { return zone == ZONE_BODY; }
    bool IsPressed() const { return zone != ZONE_NONE; }
};

}  // namespace Orvi
