#pragma once

#include <cstdint>

#include "draw/VPathSink.h"
#include "draw/VPicture.h"

namespace Vectorix {

// Line objects: a straight line a margin inside its bitmap, with optional arrow heads.
namespace VDrawLinePath {

constexpr float ARROW_ANGLE = 30;  // degrees either side of the line

// Two open strokes from the tip back along the line from (fromX, fromY) at +-angle degrees, each
// 3 * strokeWidth + 20 pixels long.
void drawArrowHead(VPathSink& path, float fromX, float fromY, float tipX, float tipY, float angle,
                   float strokeWidth);

// The line of a line object in the target rectangle: from (margin, margin) to the opposite
// corner less the margin, with the arrow heads asked for.
void buildLinePath(VPathSink& path, float margin, float strokeWidth, bool arrowStart, bool arrowEnd,
                   float left, float top, float right, float bottom);

// The bitmap of the line from (x1, y1) to (x2, y2): |x1 - x2| + 2 * margin by |y1 - y2| +
// 2 * margin pixels (truncated), the line drawn with the width and colour. False, with no
// raster, when that size cannot be drawn.
bool renderLineBitmap(VRaster& raster, float x1, float y1, float x2, float y2, float margin,
                      float strokeWidth, uint32_t argb, bool arrowStart, bool arrowEnd);

}  // namespace VDrawLinePath

}  // namespace Vectorix
