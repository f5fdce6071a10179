#pragma once

#include <array>

#include "orvi/Geometry.h"

namespace Orvi {

// The geometry behind an on-canvas control's gestures, without any window: touch zones and the
// hit test, the edges a resize handle moves, the rotation handle's angle steps, the size limits,
// and the test that keeps a (turned) working rectangle on the page. All values are view pixels
// and degrees, clockwise positive on screen.
//
// Page files may hold any float: every conversion to whole pixels goes through ToWholePixel, and
// a step whose values cannot convert changes nothing.
namespace ControlGesture {

// A box {smallest x, smallest y, largest x, largest y}.
using Box = std::array<float, 4>;

// v truncated towards zero, when v is finite and the result fits an int; false otherwise.
bool ToWholePixel(double v, int* out);

// degrees brought into the open range (-360, 360) keeping its sign (360 -> 0, -370 -> -10);
// an angle that is not finite gives 0.
float NormaliseAngle(double degrees);

// The whole degrees the rotation label shows for the control's angle: the angle brought into
// range and floored, plus 360 when negative (-30 -> 330, 359.7 -> 359).
int AngleLabel(double degrees);

// point with its coordinates truncated to whole pixels, turned about centre by degrees. False,
// with out unchanged, when a coordinate cannot convert or the result is not finite.
bool TurnPoint(PointF point, PointF centre, double degrees, PointF* out);

Box FindPoints(PointF a, PointF b, PointF c, PointF d);
Box FindPoints(PointF a, PointF b);

// The four corners of rect (left-top, right-top, left-bottom, right-bottom) turned about pivot;
// false when one of them cannot be turned.
bool TurnCorners(RectF rect, PointF pivot, double degrees, std::array<PointF, 4>* corners);

// The rectangle of touch zone 0 to 9 around border; for any other zone previous is handed back.
// The top and bottom handles vanish on a border narrower than 40, the side handles on one lower
// than 40.
RectF ZoneRect(RectF border, int zone, RectF previous);

// Which zone a point in the object's unturned frame falls into (-1 none). Zone 0 is skipped for
// an object that cannot turn and zones 1 to 8 for one that cannot be resized; with style 1 or 2
// only the body can be grabbed, and a handle found first grabs nothing. Where corner zones
// overlap (a flat or narrow border), the corner drawn nearest the point is taken.
int HitTest(RectF border, int x, int y, bool rotatable, int resizeOption, int style);

// The point a zone's drag keeps still: the corner or side opposite the handle, the centre for
// no zone (-1), (0, 0) for the rotation handle, the body and anything else.
PointF FixedPoint(int zone, RectF rect);

// The shift that puts dst's fixed point, turned about dst's centre, where src's was turned about
// src's centre. (0, 0) when a point cannot be turned.
PointF OffsetWhenRotation(int zone, RectF src, RectF dst, float degrees);

// The fractions of the border's size that a drag of (dx, dy) moves a handle by; the corners
// keep the aspect ratio (the larger fraction wins for both axes), except on a flat or narrow
// border (one side under 20, the other not), whose corners follow the longer side's fraction.
PointF ResizeRatio(int zone, int dx, int dy, RectF border);

// Moves the edges of rect that zone's handle holds by delta. An edge landing on its opposite
// edge is pushed one pixel on; with keepRatio the top and bottom handles scale the width and
// the side handles the height about the old centre. Non-finite results leave rect unchanged.
void MoveEdges(RectF* rect, int zone, PointF delta, bool keepRatio);

// The rotation handle's angle for a raw angle in degrees: whole degrees far from the handle,
// steps of 5 near it (nearHandle), where angles just off 180 snap to 180.
float SnapRotation(double degrees, bool nearHandle);

// Size limits in view pixels.
struct SizeLimits {
    float minWidth = 0;
    float minHeight = 0;
    float maxWidth = 0;
    float maxHeight = 0;
};

// Brings working rectangle s between the limits, keeping the dragged handle's fixed point (or,
// without a zone, the centre) on screen for an object turned by rotation; border is the object's
// own rectangle. Returns whether s changed.
bool ResizeToThreshold(RectF* s, RectF border, int zone, bool keepRatio, SizeLimits limits,
                       float rotation);

// The ways the aspect rules of ClampResize change one side of a rectangle (W / ratio or
// H x ratio).
enum AspectChange { NONE, BOTTOM_FROM_WIDTH, TOP_FROM_WIDTH, RIGHT_FROM_HEIGHT, LEFT_FROM_HEIGHT };
// Edges of the page area, in the order ClampResize treats them.
enum AreaEdge { EDGE_LEFT, EDGE_TOP, EDGE_RIGHT, EDGE_BOTTOM };
// The change a side handle (zones 2, 4, 5, 7) needs after its edge was cut, for a rectangle
// turned upright or by degrees; NONE for other zones and for angles on an axis.
AspectChange SideRule(int edge, int zone, bool upright, float degrees);
// The change a corner handle (zones 1, 3, 6, 8) needs, from the cut rectangle's turned corners
// (left-top, right-top, left-bottom, right-bottom).
AspectChange CornerRule(int edge, int zone, bool upright, const std::array<PointF, 4>& corners);
// The change a corner handle needs on an upright rectangle cut at an edge: the side of the
// dragged corner follows, so the corner the drag holds (fixed, the handle's fixed point) stays
// where it was.
AspectChange UprightCornerRule(int edge, RectF cut, PointF fixed);

// The page-area tests, all against the area's edges strictly.
// True when rect, turned by degrees about pivot, reaches outside area (also when it cannot be
// turned).
bool LeavesArea(RectF rect, PointF pivot, float degrees, RectF area);
// Shifts rect so that, turned by degrees, it lies inside area (the right and bottom edges win
// when it is larger).
void MoveInside(RectF* rect, PointF pivot, float degrees, RectF area);
// Cuts a resized rect at each edge of area it crosses (left, top, right, bottom), restores the
// aspect ratio the handle needs, and marks a flip where rect is reversed against border.
void ClampResize(RectF* rect, const RectF* border, PointF pivot, float degrees, RectF area,
                 int zone, bool keepRatio, float ratio, bool* flipHorizontal, bool* flipVertical);

// Where a control's context menu and the text popup above or below it go, in screen pixels.
struct MenuPlacement {
    int x = 0;
    int y = 0;           // the menu's top
    bool below = false;  // the menu went under the control, for want of room above it
    int popupTop = 0;    // the text popup's top
};

// Places a menu menuHeight high above the control (its rectangle relative to the parent window
// at parent, screen pixels), raised by allowance more (room for the rotation handle); where that
// leaves the parent's top, 40 pixels below the control instead. x stays within the parent's
// width. With atX and atY both other than -1 the menu goes there, relative to the parent. A text
// popup popupHeight high goes above the menu, or, below the control, directly under the menu's
// place with the menu under it. False when the control's rectangle cannot convert.
bool PlaceMenu(Rect parent, RectF control, int menuHeight, int allowance, int atX, int atY,
               int popupHeight, MenuPlacement* out);

}  // namespace ControlGesture

}  // namespace Orvi
