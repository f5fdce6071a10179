/*
 * Computes rectangles and classifies objects from plain values, keeping no state between calls.
 * Rescaling a selection takes two steps: listScale derives a centre and one factor per axis from
 * the remembered bounds, then scaleRect applies them to one object's rect at a time. Both give
 * nullopt instead of a non-finite result, so a caller must test each before using it. The object
 * rules read only kind, type and the shape fields.
 */
#include "ObjectPanelGeometry/ObjectPanelGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "ObjectUtil/ObjectUtil.h"

namespace ObjectPanelGeometry {

namespace {

bool finiteRect(const Orvi::RectF& rect) {
    return std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.right) &&
           std::isfinite(rect.bottom);
}

float scaled(float value, float centre, float scale) {
    return centre + (value - centre) * scale;
}

}  // namespace

std::optional<Orvi::RectF> unionOf(const Orvi::RectF* rects, size_t count) {
    if (!rects || count == 0) return std::nullopt;
    Orvi::RectF result = rects[0];
    for (size_t i = 1; i < count; ++i) result = ObjectUtil::getUnionRect(result, rects[i]);
    return result;
}

std::optional<ListScale> listScale(Orvi::RectF remembered, float width, float height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return std::nullopt;
    if (!finiteRect(remembered)) return std::nullopt;
    ListScale scale;
    scale.centreX = (remembered.left + remembered.right) / 2;
    scale.centreY = (remembered.top + remembered.bottom) / 2;
    const float w = remembered.right - remembered.left;
    const float h = remembered.bottom - remembered.top;
    // An empty or inverted extent gets factor 0 instead of a division by zero, so scaleRect
    // collapses that axis onto the centre.
    scale.scaleX = w > 0 ? width / w : 0;
    scale.scaleY = h > 0 ? height / h : 0;
    // Finite inputs can still overflow in the sums, differences or quotients above, so the derived
    // values need their own check.
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(scale.centreX) ||
        !std::isfinite(scale.centreY) || !std::isfinite(scale.scaleX) ||
        !std::isfinite(scale.scaleY))
        return std::nullopt;
    return scale;
}

std::optional<Orvi::RectF> scaleRect(Orvi::RectF rect, const ListScale& scale) {
    const Orvi::RectF result{scaled(rect.left, scale.centreX, scale.scaleX),
                             scaled(rect.top, scale.centreY, scale.scaleY),
                             scaled(rect.right, scale.centreX, scale.scaleX),
                             scaled(rect.bottom, scale.centreY, scale.scaleY)};
    if (!finiteRect(result)) return std::nullopt;
    return result;
}

int flippedState(int flipState, int flags) {
    unsigned state = static_cast<unsigned>(flipState);
    if (flags & 2) state ^= 2u;
    if (flags & 1) state ^= 1u;
    return static_cast<int>(state);
}

bool isShapeImage(const ObjectTraits& object) {
    return object.kind == kKindImage && object.type == 7;
}

bool isLineShape(const ObjectTraits& object) {
    return isShapeImage(object) && object.lineShape;
}

// For type 7 the shapeType decides, not the lineShape flag that isLineShape reads, so the two can
// disagree about one object.
bool isKeepRatio(const ObjectTraits& object) {
    if (object.kind != kKindImage) return false;
    if (object.type == 7) return object.shapeType == kShapeTypeLine;
    return object.type == 12 || object.type == 13 || object.type == 14;
}

// A line outranks other shapes wherever it stands: 2 is returned at once, while 1 is only settled
// after the whole array has been scanned.
int includeShapeObject(const ObjectTraits* objects, size_t count) {
    if (!objects) return 0;
    int found = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!isShapeImage(objects[i])) continue;
        if (objects[i].lineShape) return 2;
        found = 1;
    }
    return found;
}

bool findKeepRatio(const ObjectTraits* objects, size_t count) {
    if (!objects) return false;
    return std::any_of(objects, objects + count, isKeepRatio);
}

int keepRatioZone(int zone, bool keepRatio) {
    if (keepRatio && (zone == 2 || zone == 4 || zone == 5 || zone == 7)) return kZoneBody;
    return zone;
}

WholePoint pasteCentre(Orvi::Rect rect) {
    // The sum is taken in 64 bits because two edges near INT_MAX would overflow an int; the halved
    // value fits again. Division truncates toward zero, so edges -5 and 0 give -2.
    const int64_t x = (int64_t{rect.left} + rect.right) / 2;
    const int64_t y = (int64_t{rect.top} + rect.bottom) / 2;
    return WholePoint{static_cast<int>(x), static_cast<int>(y)};
}

}  // namespace ObjectPanelGeometry
