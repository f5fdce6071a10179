#pragma once

#include "util/VPoint.h"
#include "util/VString.h"
#include "vector/common/VCommonStyle.h"

namespace Vectorix {

// The core attributes of a shape-level or predefined shape object. The drawing reads only id,
// coordsize and coordorigin; the rest is kept as read.
struct VAttributeCore {
    static constexpr float DEFAULT_COORD_SIZE = 21600;

    VString id;
    VString class_;
    VString title;
    VString href;
    VString alt;
    VString wrapcoords;
    VCommonStyle style;
    VPointF coordsize{DEFAULT_COORD_SIZE, DEFAULT_COORD_SIZE};
    VPointF coordorigin;

    // Back to the default style, coordinate size and origin; the texts stay.
    void reset() {
        style = VCommonStyle();
        coordsize = {DEFAULT_COORD_SIZE, DEFAULT_COORD_SIZE};
        coordorigin = {0, 0};
    }

    VString getId() const { return id; }
    VCommonStyle getStyle() const { return style; }
    VPointF getCoordSize() const { return coordsize; }
    VPointF getCoordOrigin() const { return coordorigin; }
};

}  // namespace Vectorix
