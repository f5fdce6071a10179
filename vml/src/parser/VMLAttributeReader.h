#pragma once

#include "parser/XMLAttributes.h"
#include "util/VPoint.h"
#include "vector/attribute/VAttributeCore.h"
#include "vector/attribute/VAttributeShape.h"

namespace Vectorix::VMLAttributeReader {

// The core attributes, after resetting the record: id, class, title, href, alt, wrapcoords,
// style, coordsize, coordorigin.
VStatus readCore(const XMLAttributes& attributes, VAttributeCore& core);
// The shape attributes into a fresh record; "stroked" and "filled" default to true.
VStatus readShape(const XMLAttributes& attributes, VAttributeShape& shape);

// One attribute as a number (empty: 0), a point (empty: unchanged) or a flag.
VStatus readNumber(const XMLAttributes& attributes, std::string_view name, float& out);
VStatus readPoint(const XMLAttributes& attributes, std::string_view name, VPointF& out);
bool readBoolean(const XMLAttributes& attributes, std::string_view name);

}  // namespace Vectorix::VMLAttributeReader
