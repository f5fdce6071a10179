#pragma once

#include "draw/VPathSink.h"
#include "vector/element/EvaluationContext.h"
#include "vector/pathdata/VPathDataInfo.h"

namespace Vectorix {

// How shape units map to pixels, and what formula references resolve against.
struct PathContext {
    float originX = 0;  // added to absolute x before scaling
    float originY = 0;
    float scaleX = 1;  // pixels per shape unit
    float scaleY = 1;
    EvaluationContext evaluation;
};

// Appends the outline of a shape's path commands to path, in pixels. A shape without commands
// gets the rectangle of its coordsize and coordorigin. Commands holding formula references are
// re-read against the context first. Groups whose geometry is not finite are left out.
void createPath(VPathSink& path, const PathInfoList* commands, const PathContext& context);

// The angle of point (px, py) seen from the centre, measured from the direction (1, 0), in
// [0, 360): clockwise on screen. NaN when the point is the centre.
double positionAngle(double cx, double cy, double px, double py);
// The sweep from the direction of p1 to that of p2 around the centre, given p1's angle:
// clockwise in (0, 360], counter-clockwise in [-360, 0); equal directions give 0 clockwise and
// -360 counter-clockwise.
double sweepAngle(double cx, double cy, double x1, double y1, double x2, double y2, double start,
                  bool clockwise);

}  // namespace Vectorix
