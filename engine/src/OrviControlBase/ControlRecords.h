#pragma once

#include <cstdint>

#include "orvi/Geometry.h"

namespace Orvi {

class MotionEvent;

// The small records an on-canvas control keeps beside its implementation, without any window.

// Makes every touch sequence the text-box control sees start with a down: a move or up that
// arrives before any down (the finger went down elsewhere) is turned into a down.
class CTouchSequenceFilter {
public:
    void Filter(MotionEvent* event);
    bool DownSeen() const { return m_downSeen; }

private:
    bool m_downSeen = false;
};

// The previous touch point of a gesture in view pixels, and the same point in the touched
// object's unrotated frame.
struct CTouchPoints {
    int x = 0;
    int y = 0;
    int localX = 0;
    int localY = 0;
};

// The touch zone geometry of a control: the style it follows and a result buffer of its
// hit test.
struct CHandleZones {
    RectF zoneRect;
    int style = 0;
};

// How the control's drawing pen number n looks: width in pixels, ARGB colour, dashed or solid,
// round joins and caps or the defaults.
struct ControlPenSpec {
    float width = 1.0f;
    uint32_t argb = 0xFF000000u;
    bool dashed = false;
    bool round = false;
};

// The pen of a number; numbers without a pen of their own draw thin black lines.
ControlPenSpec ControlPenFor(int number);

// A colour with its alpha replaced: colour AND ((alpha << 24) + 0xFFFFFF), as the pens' colours
// are made.
constexpr uint32_t WithAlpha(uint32_t argb, uint32_t alpha) {
    return argb & ((alpha << 24) + 0xFFFFFFu);
}

}  // namespace Orvi
