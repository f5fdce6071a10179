// The readers of the shape-level elements: v:group, v:shape, v:shapetype and the predefined
// shapes.
#include "parser/VMLAttributeReader.h"
#include "parser/VMLSaxParserHandler.h"
#include "util/VUtilString.h"
#include "util/VUtilValue.h"
#include "vector/predefined/VPredefinedShapes.h"

namespace Vectorix {

namespace VMLAttributeReader {

// Starts with a reset, so a reused record keeps nothing from an earlier tag. The plain text fields
// cannot fail and are copied first; style, coordsize and coordorigin are converted afterwards, in
// that order, and the first failure is returned with the later fields still in their reset state.
VStatus readCore(const XMLAttributes& attributes, VAttributeCore& core) {
    core.reset();
    core.id = attributes.getValue("id");
    core.class_ = attributes.getValue("class");
    core.title = attributes.getValue("title");
    core.href = attributes.getValue("href");
    core.alt = attributes.getValue("alt");
    core.wrapcoords = attributes.getValue("wrapcoords");
    if (VStatus s = VUtilValue::parseStyle(core.style, attributes.getValue("style")); !s) return s;
    // parseCoordPair demands this flag for both pairs, but its value is not read here.
    bool filled = false;
    if (VStatus s =
            VUtilValue::parseCoordPair(attributes.getValue("coordsize"), core.coordsize, filled);
        !s) {
        return s;
    }
    return VUtilValue::parseCoordPair(attributes.getValue("coordorigin"), core.coordorigin, filled);
}

// The whole record goes back to its defaults first, because parseOpacity is handed the record
// itself and a later reset would discard what it wrote.
VStatus readShape(const XMLAttributes& attributes, VAttributeShape& shape) {
    shape = VAttributeShape();
    if (VStatus s = VUtilValue::parseOpacity(attributes.getValue("opacity"), shape); !s) return s;
    shape.chromakey = attributes.getValue("chromakey");
    const VString stroked = attributes.getValue("stroked");
    // getValue gives empty text both for a missing attribute and for stroked="", and either one
    // means true. parseBoolean therefore decides only when some text is present; filled follows
    // the same rule below.
    shape.stroked = stroked.empty() || VUtilValue::parseBoolean(stroked);
    shape.strokecolor = attributes.getValue("strokecolor");
    if (VStatus s = readNumber(attributes, "strokeweight", shape.strokeweight); !s) return s;
    const VString filled = attributes.getValue("filled");
    shape.filled = filled.empty() || VUtilValue::parseBoolean(filled);
    shape.fillcolor = attributes.getValue("fillcolor");
    shape.print = attributes.getValue("print");
    return VStatus();
}

// A missing attribute arrives as empty text, so parseUnitValue decides what absence means for out.
// The same holds for readPoint and readBoolean with their own parsers.
VStatus readNumber(const XMLAttributes& attributes, std::string_view name, float& out) {
    return VUtilValue::parseUnitValue(attributes.getValue(name), out);
}

VStatus readPoint(const XMLAttributes& attributes, std::string_view name, VPointF& out) {
    return VUtilValue::parsePoint(attributes.getValue(name), out);
}

bool readBoolean(const XMLAttributes& attributes, std::string_view name) {
    return VUtilValue::parseBoolean(attributes.getValue(name));
}

}  // namespace VMLAttributeReader

namespace {

using namespace VMLAttributeReader;

// Core and shape records of a shape, shapetype or predefined object.
template <class Object>
VStatus readRecords(const XMLAttributes& attributes, Object& object) {
    auto core = std::make_unique<VAttributeCore>();
    if (VStatus s = readCore(attributes, *core); !s) return s;
    object.coreAttributes = std::move(core);
    auto shape = std::make_unique<VAttributeShape>();
    if (VStatus s = readShape(attributes, *shape); !s) return s;
    object.shapeAttributes = std::move(shape);
    return VStatus();
}

// Serves v:shape and v:shapetype alike through their common base. A failure in adj returns before
// the path is looked at.
VStatus readAdjustAndPath(const XMLAttributes& attributes, VMetaDataShapeCommon& object) {
    if (VStatus s = object.setAdjustValues(attributes.getValue("adj")); !s) return s;
    return object.setPath(attributes.getValue("path"));
}

// Fallback for the kinds without attributes of their own, here image, rect and oval. A kind that
// has some gets a specialization, which must stand before makePredefined is instantiated for it.
template <class Shape>
VStatus readOwn(const XMLAttributes&, Shape&) {
    return VStatus();
}

template <>
VStatus readOwn(const XMLAttributes& attributes, VPredefinedArc& arc) {
    if (VStatus s = readNumber(attributes, "startangle", arc.startAngle); !s) return s;
    return readNumber(attributes, "endangle", arc.endAngle);
}

template <>
VStatus readOwn(const XMLAttributes& attributes, VPredefinedCurve& curve) {
    if (VStatus s = readPoint(attributes, "from", curve.from); !s) return s;
    if (VStatus s = readPoint(attributes, "control1", curve.control1); !s) return s;
    if (VStatus s = readPoint(attributes, "control2", curve.control2); !s) return s;
    return readPoint(attributes, "to", curve.to);
}

template <>
VStatus readOwn(const XMLAttributes& attributes, VPredefinedLine& line) {
    if (VStatus s = readPoint(attributes, "from", line.from); !s) return s;
    return readPoint(attributes, "to", line.to);
}

template <>
VStatus readOwn(const XMLAttributes& attributes, VPredefinedPolyLine& polyline) {
    return polyline.readPoints(attributes.getValue("points"));
}

template <>
VStatus readOwn(const XMLAttributes& attributes, VPredefinedRoundRect& roundRect) {
    return roundRect.readArcSize(attributes.getValue("arcsize"));
}

// Hands the object to out only after both the common records and the kind's own attributes were
// read, so on failure out stays as the caller passed it and the half-read object is freed.
template <class Shape>
VStatus makePredefined(const XMLAttributes& attributes, std::unique_ptr<VPredefinedBase>& out) {
    auto shape = std::make_unique<Shape>();
    shape->init();
    if (VStatus s = readRecords(attributes, *shape); !s) return s;
    if (VStatus s = readOwn(attributes, *shape); !s) return s;
    out = std::move(shape);
    return VStatus();
}

}  // namespace

VStatus VMLSaxParserHandler::readGroup(const XMLAttributes& attributes) {
    // With 32 groups open, a 33rd is only counted. Its attributes are not read, so a malformed
    // coordsize there raises no failure.
    if (groups_.size() >= MAX_GROUP_DEPTH) {
        ++ignoredGroups_;
        return VStatus();
    }
    auto group = std::make_unique<VMetaDataGroup>();
    group->init();
    auto core = std::make_unique<VAttributeCore>();
    if (VStatus s = readCore(attributes, *core); !s) return s;
    group->coreAttributes = std::move(core);
    // Pushed last, so a group whose core record fails never becomes the innermost open group.
    groups_.push_back(std::move(group));
    return VStatus();
}

VStatus VMLSaxParserHandler::readShape(const XMLAttributes& attributes) {
    // Must run before the assignment below, which frees a shape still waiting in the slot: the
    // handler may hold a borrowed child list pointer that belongs to that shape. The slot holds
    // one shape, so a second start tag before the first one's end replaces it.
    releasingShapeLevel(currentShape_.get());
    // The new shape takes the slot before its attributes are read, so after a failure a partly
    // read shape remains there.
    currentShape_ = std::make_unique<VMetaDataShape>();
    VMetaDataShape& shape = *currentShape_;
    shape.init();
    if (VStatus s = readRecords(attributes, shape); !s) return s;
    shape.setType(attributes.getValue("type"));
    return readAdjustAndPath(attributes, shape);
}

// Works as readShape does, with a slot of its own, so an open shape is not replaced by a
// shapetype. There is no type attribute to read here.
VStatus VMLSaxParserHandler::readShapeType(const XMLAttributes& attributes) {
    releasingShapeLevel(currentShapeType_.get());
    currentShapeType_ = std::make_unique<VMetaDataShapeType>();
    VMetaDataShapeType& type = *currentShapeType_;
    type.init();
    if (VStatus s = readRecords(attributes, type); !s) return s;
    return readAdjustAndPath(attributes, type);
}

VStatus VMLSaxParserHandler::readPredefined(std::string_view name,
                                            const XMLAttributes& attributes) {
    using VUtilString::equalsIgnoreCase;
    using P = VMetaDataPredefinedShape;
    releasingShapeLevel(currentPredefined_.get());
    // Emptied up front, unlike the shape slots, so that a failed read or an unmatched name leaves
    // no predefined object open.
    currentPredefined_.reset();

    std::unique_ptr<VPredefinedBase> shape;
    std::string_view kind;
    VStatus status;
    if (equalsIgnoreCase(name, VPredefinedArc::ELEMENT_NAME)) {
        kind = P::ARC;
        status = makePredefined<VPredefinedArc>(attributes, shape);
    } else if (equalsIgnoreCase(name, VPredefinedCurve::ELEMENT_NAME)) {
        kind = P::CURVE;
        status = makePredefined<VPredefinedCurve>(attributes, shape);
    } else if (equalsIgnoreCase(name, VPredefinedImage::ELEMENT_NAME)) {
        kind = P::IMAGE;
        status = makePredefined<VPredefinedImage>(attributes, shape);
    } else if (equalsIgnoreCase(name, VPredefinedLine::ELEMENT_NAME)) {
        kind = P::LINE;
        status = makePredefined<VPredefinedLine>(attributes, shape);
    } else if (equalsIgnoreCase(name, VPredefinedPolyLine::ELEMENT_NAME)) {
        kind = P::POLYLINE;
        status = makePredefined<VPredefinedPolyLine>(attributes, shape);
    } else if (equalsIgnoreCase(name, VPredefinedRect::ELEMENT_NAME)) {
        kind = P::RECT;
        status = makePredefined<VPredefinedRect>(attributes, shape);
    } else if (equalsIgnoreCase(name, VPredefinedRoundRect::ELEMENT_NAME)) {
        kind = P::ROUNDRECT;
        status = makePredefined<VPredefinedRoundRect>(attributes, shape);
    } else if (equalsIgnoreCase(name, VPredefinedOval::ELEMENT_NAME)) {
        kind = P::OVAL;
        status = makePredefined<VPredefinedOval>(attributes, shape);
    }
    // A name that matches no kind leaves status successful and shape null, so the tag is passed
    // over and the scan goes on. A failed read returns its error here.
    if (!status || !shape) return status;
    // The wrapper is built only around a completely read shape, so the slot holds either nothing
    // or an object with both kind and predefined set.
    currentPredefined_ = std::make_unique<VMetaDataPredefinedShape>();
    currentPredefined_->init();
    currentPredefined_->kind = kind;
    currentPredefined_->predefined = std::move(shape);
    return VStatus();
}

}  // namespace Vectorix
