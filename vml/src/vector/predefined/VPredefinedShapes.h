#pragma once

#include <string_view>
#include <vector>

#include "util/VPoint.h"
#include "util/VString.h"
#include "vector/predefined/VPredefinedBase.h"

namespace Vectorix {

// v:arc: the part of the oval of the box from startAngle to endAngle (degrees).
class VPredefinedArc final : public VPredefinedBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:arc";
    float startAngle = 0;
    float endAngle = 0;
};

// v:curve: a cubic from `from` through two control points to `to`.
class VPredefinedCurve final : public VPredefinedBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:curve";
    void init() override { from = control1 = control2 = to = {0, 0}; }
    VPointF from;
    VPointF control1;
    VPointF control2;
    VPointF to;
};

// v:image: nothing is drawn.
class VPredefinedImage final : public VPredefinedBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:image";
};

// v:line
class VPredefinedLine final : public VPredefinedBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:line";
    void init() override { from = to = {0, 0}; }
    VPointF from;
    VPointF to;
};

// v:polyline
class VPredefinedPolyLine final : public VPredefinedBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:polyline";
    void init() override { points.clear(); }
    // Appends the pairs of a "points" text (split at "," when it has one, else at " "); a text
    // with an odd number of pieces adds nothing.
    VStatus readPoints(const VString& text);
    std::vector<VPointF> getPoints() const { return points; }
    std::vector<VPointF> points;
};

// v:rect
class VPredefinedRect final : public VPredefinedBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:rect";
};

// v:roundrect: corners from arcSize, in 1/65536 ("f"), percent ("%") or as a plain fraction.
class VPredefinedRoundRect final : public VPredefinedBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:roundrect";
    static constexpr float DEFAULT_ARC_SIZE = 0.2f;
    // Sets arcSize from the text and arcSizeUnit to its last character; the empty text changes
    // nothing.
    VStatus readArcSize(const VString& text);
    float arcSize = DEFAULT_ARC_SIZE;
    char arcSizeUnit = 0;
};

// v:oval: the oval inscribed in the box.
class VPredefinedOval final : public VPredefinedBase {
public:
    static constexpr std::string_view ELEMENT_NAME = "v:oval";
};

}  // namespace Vectorix
