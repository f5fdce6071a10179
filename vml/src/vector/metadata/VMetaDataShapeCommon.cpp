#include "vector/metadata/VMetaDataShapeCommon.h"

#include "util/VUtilString.h"
#include "util/VUtilValue.h"
#include "vector/element/VElementPath.h"

namespace Vectorix {

VStatus VMetaDataShapeCommon::setAdjustValues(const VString& text) {
    if (text.empty()) return VStatus();
    const bool comma = VUtilString::contains(text, ",");
    std::vector<float> values;
    for (const VString& piece : VUtilString::split(comma ? "," : " ", text)) {
        float v = 0;
        if (VStatus s = VUtilValue::parseUnitValue(piece, v); !s) return s;
        values.push_back(v);
    }
    adjustValues = std::move(values);
    return VStatus();
}

VStatus VMetaDataShapeCommon::setPath(const VString& text) {
    return setPathCommands(text, commands, closed);
}

}  // namespace Vectorix
