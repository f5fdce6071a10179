#pragma once

#include <cairo.h>

#include <cstddef>
#include <vector>

#include "orvi/Geometry.h"
#include "orvi/OrviControlGeometry.h"

namespace Orvi {

class String;

// The highlight a control draws around a selected stroke, without any window: the outline that
// follows the stroke's path in view pixels, and its drawing on a cairo canvas as a blue line
// whose middle is cut out (a wide pass, then a pass a quarter as wide that erases), leaving its
// two edges.
namespace ControlHighlight {

// The highlight's colour (ARGB).
inline constexpr unsigned kHighlightColour = 0xFF048CFFu;
// Points closer than this on both axes count as one.
inline constexpr float kSamePoint = 0.0001f;
// Strokes with more points than this are traced as polylines.
inline constexpr int kMaxCurvePoints = 100;
// The most segments one cairo path of a drawn outline holds; longer outlines are stroked in runs.
inline constexpr size_t kSegmentsPerRun = 1024;

// One step of an outline: a move, a line, a quadratic curve (control p[0], end p[1]) or a cubic
// curve (controls p[0], p[1], end p[2]).
struct Segment {
    enum Kind { MOVE, LINE, QUAD, CUBIC };
    Kind kind = MOVE;
    PointF p[3];
};

struct Outline {
    std::vector<Segment> segments;
    // A stroke of one unique point: a ring of radius width / 2 about centre instead of a path,
    // drawn by the wide pass only.
    bool ring = false;
    PointF centre;
    // The wide pass's line width in view pixels (pen size x zoom ratio).
    float width = 0;
};

// True when name is the pen whose strokes get no highlight (the beautified pen), compared
// ignoring case.
bool IsUnhighlightedPen(const String* name);

// The outline of a stroke of the named pen through points (page units, converted to view
// pixels with info). False, with nothing to draw, for a missing name or point array, the
// beautified pen, a width that is not above 0 or not finite, a point that is not finite, or an
// info that cannot convert.
bool BuildOutline(const String* penName, const PointF* points, int count, float penSize,
                  bool curveEnabled, const ControlCoordinateInfo& info, Outline* out);

// The box that holds everything the outline draws (its points, controls and line width), in
// view pixels; false for an empty outline.
bool OutlineBounds(const Outline& outline, RectF* out);

// Draws the outline on the canvas in its current transform: the wide pass in the highlight
// colour, then (except for a ring) the quarter-width pass that erases (destination out).
// Leaves the canvas's state as it found it.
void StrokeOutline(cairo_t* canvas, const Outline& outline);

// The point at distance length from b in the direction of a (a zero difference counts as
// positive).
PointF GetStartEndBitmapCalcPoint(PointF a, PointF b, float length);

// True when some point of the list lies within kSamePoint of p on both axes.
bool IsContained(const std::vector<PointF>& points, PointF p);

}  // namespace ControlHighlight

}  // namespace Orvi
