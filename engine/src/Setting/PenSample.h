#pragma once

#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class OrviPenInterface;
class String;

// The sample stroke of a pen preview: seven points left to right across the middle of the area,
// ending in two short steps, with falling pressures, drawn by the real pen into its drawing
// bitmap as one down, moves and one up.
class PenSample {
public:
    static constexpr int kSampleCount = 7;

    // Lays the points out over an area of cx x cy.
    void Layout(int cx, int cy);
    const PointF& Point(int i) const { return m_points[i]; }
    float Pressure(int i) const { return kPressures[i]; }

    // How many samples a pen draws: all seven for "Pencil", the first six for every other pen.
    static int CountFor(const String* penType);

    // Clears the bitmap, sets the pen's size and colour (no curve) and draws the samples, each
    // event's position raised by a quarter of the size. False when an event cannot be made.
    bool Draw(OrviPenInterface* pen, Bitmap* bitmap, const String* penType, float strokeSize,
              int strokeColor, RectF* updateRect) const;

private:
    static constexpr float kPressures[kSampleCount] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.2f, 0.1f};
    PointF m_points[kSampleCount] = {};
};

}  // namespace Orvi
