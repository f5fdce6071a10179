#pragma once

#include "draw/VPicture.h"
#include "util/VString.h"
#include "vector/predefined/VPredefinedShapes.h"

namespace Vectorix {

// The drawing values every predefined drawer gets from the engine.
struct VPredefinedDrawValues {
    float strokeWidth = 0;  // negative: the shape's own strokeweight
    float left = 0, top = 0, right = 0, bottom = 0;
    VString strokeColor;  // empty: the shape's own strokecolor
    VString fillColor;    // empty: the shape's own fillcolor
};

// The drawers of the predefined shapes. Each sizes its shape (style width and height plus a
// margin of 40 units a side) into the target, records the picture anew at the target's size,
// fills (where the kind fills) and strokes. A shape without its attribute records is not drawn.
namespace VDrawPredefined {
constexpr float MARGIN = 40;

void drawArc(const VPredefinedArc& shape, const VPredefinedDrawValues& values, VPicture& picture);
void drawCurve(const VPredefinedCurve& shape, const VPredefinedDrawValues& values,
               VPicture& picture);
void drawLine(const VPredefinedLine& shape, const VPredefinedDrawValues& values, VPicture& picture);
void drawOval(const VPredefinedOval& shape, const VPredefinedDrawValues& values, VPicture& picture);
void drawPolyLine(const VPredefinedPolyLine& shape, const VPredefinedDrawValues& values,
                  VPicture& picture);
void drawRect(const VPredefinedRect& shape, const VPredefinedDrawValues& values, VPicture& picture);
void drawRoundRect(const VPredefinedRoundRect& shape, const VPredefinedDrawValues& values,
                   VPicture& picture);

// The corner radius of a rounded rectangle r wide and high: arcSize as a fraction ("f": 1/65536,
// "%": percent) of half the shorter side.
float roundRectRadius(const VPredefinedRoundRect& shape, float width, float height);
}  // namespace VDrawPredefined

}  // namespace Vectorix
