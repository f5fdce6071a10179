#include "vector/predefined/VPredefinedShapes.h"

#include "util/VUtilString.h"
#include "util/VUtilValue.h"

namespace Vectorix {

VStatus VPredefinedPolyLine::readPoints(const VString& text) {
    if (text.empty()) return VStatus();
    const bool comma = VUtilString::contains(text, ",");
    const std::vector<VString> pieces = VUtilString::split(comma ? "," : " ", text);
    if (pieces.size() % 2 != 0) return VStatus();
    std::vector<VPointF> read;
    read.reserve(pieces.size() / 2);
    for (size_t i = 0; i < pieces.size(); i += 2) {
        VPointF p;
        if (VStatus s = VUtilValue::parseUnitValue(pieces[i], p.x); !s) return s;
        if (VStatus s = VUtilValue::parseUnitValue(pieces[i + 1], p.y); !s) return s;
        read.push_back(p);
    }
    points.insert(points.end(), read.begin(), read.end());
    return VStatus();
}

VStatus VPredefinedRoundRect::readArcSize(const VString& text) {
    if (text.empty()) return VStatus();
    float size = 0;
    if (VStatus s = VUtilValue::parseUnitValue(text, size); !s) return s;
    arcSize = size;
    arcSizeUnit = text.back();
    return VStatus();
}

}  // namespace Vectorix
