#pragma once

// The multi-selection panel's arithmetic without a canvas: the union of its objects' rects, the
// scaling of every rect about the union's centre to a new size, the flip of a shape's
// "flipState", which objects make the panel keep its proportions, and the paste placeholder's
// centre. Free of Qt; no state.

#include <cstddef>
#include <optional>

#include "orvi/Geometry.h"

namespace ObjectPanelGeometry {

// The union of the rects (smallest left and top, largest right and bottom); none for no rects.
std::optional<Orvi::RectF> unionOf(const Orvi::RectF* rects, size_t count);

// The scale that takes the remembered list rect to width x height about its centre.
struct ListScale {
    float centreX = 0;
    float centreY = 0;
    // 0 on an axis along which the remembered rect has no extent.
    float scaleX = 0;
    float scaleY = 0;
};
// None for a size that is not finite or not above 0, or a remembered rect with an edge that is
// not finite.
std::optional<ListScale> listScale(Orvi::RectF remembered, float width, float height);
// The rect scaled: each edge centre + (edge - centre) x scale, in 32-bit floats. None when an
// edge comes out not finite (the object keeps its rect).
std::optional<Orvi::RectF> scaleRect(Orvi::RectF rect, const ListScale& scale);

// Flip flags: bit value 1 vertical, 2 horizontal. The new "flipState": each bit the flags hold
// is toggled, every other bit kept.
int flippedState(int flipState, int flags);

// Engine kinds (Orvi::ObjectBase::GetType).
inline constexpr int kKindStroke = 1;
inline constexpr int kKindTextBox = 2;
inline constexpr int kKindImage = 3;
inline constexpr int kKindContainer = 4;
// A shape's "shapeType" of a line.
inline constexpr int kShapeTypeLine = 2;

// What the panel's rules read of one object.
struct ObjectTraits {
    int kind = 0;
    int type = 0;
    int shapeType = 0;
    // Its "currentPage" names one of the line shapes.
    bool lineShape = false;
};
// An image of "Type" 7.
bool isShapeImage(const ObjectTraits& object);
bool isLineShape(const ObjectTraits& object);
// A shape image of shape type 2, or an image of "Type" 12, 13 or 14 (video, video frame, web
// video): the panel shows its corners only and an edge handle moves.
bool isKeepRatio(const ObjectTraits& object);
// 0 without shape images, 2 as soon as a line shape is met, else 1.
int includeShapeObject(const ObjectTraits* objects, size_t count);
bool findKeepRatio(const ObjectTraits* objects, size_t count);

// Touch zones: 2, 4, 5 and 7 are the edge-middle handles, 9 the body.
inline constexpr int kZoneBody = 9;
// The zone a keep-ratio selection uses for a touch found in zone: an edge-middle handle moves.
int keepRatioZone(int zone, bool keepRatio);

// The paste placeholder's top-left: the centre of the rect in whole units, each an integer
// division that truncates toward zero (computed without overflow).
struct WholePoint {
    int x = 0;
    int y = 0;
};
WholePoint pasteCentre(Orvi::Rect rect);

}  // namespace ObjectPanelGeometry
