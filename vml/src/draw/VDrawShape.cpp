/*
 * Turns a parsed document into a recorded picture. recordPicture collects the shape types, then
 * walks the entries in document order, sending predefined shapes to their drawers and other shapes
 * to drawShape. That function merges a shape with its matching type, evaluates the formulas, sizes
 * the coordinate extent, builds the outline and paints it. The order matters: the extent and the
 * path both depend on the formula results. The settings receive the new picture only after the
 * whole walk.
 */
#include "draw/VDrawShape.h"

#include <cmath>
#include <vector>

#include "draw/VCairoPath.h"
#include "draw/VDrawLinePath.h"
#include "draw/VDrawPath.h"
#include "draw/VDrawPredefined.h"
#include "draw/VTrace.h"
#include "util/VUtilString.h"
#include "util/VUtilValue.h"
#include "vector/element/VElementFormulas.h"
#include "vector/element/VElementKey.h"
#include "vector/element/VElementStroke.h"
#include "vector/metadata/VMetaDataKey.h"
#include "vector/metadata/VMetaDataPredefinedShape.h"
#include "vector/pathdata/VPathDataCmd.h"
#include "vector/pathdata/VPathDataMoveLineCurve.h"

namespace Vectorix::VDrawShape {

namespace {

constexpr const char* kModule = "draw/VDrawShape";

using VUtilString::equalsIgnoreCase;

// Unreadable colour text yields 0, whose alpha is zero.
uint32_t colorOf(const VString& text) {
    uint32_t argb = 0;
    if (!VUtilValue::parseColor(text, argb)) return 0;
    return argb;
}

// The last formulas and stroke elements of a child list.
void findElements(const ElementInfoList* list, VElementFormulas*& formulas,
                  const VElementStroke*& stroke) {
    // Without a list the caller's pointers keep their values, so they must be set to null
    // beforehand.
    if (!list) return;
    for (const auto& entry : list->items) {
        if (!entry || !entry->element) continue;
        if (equalsIgnoreCase(entry->key, VElementKey::FORMULAS)) {
            // The key alone is not enough: an entry of another class under this key is passed over
            // and an earlier match stays.
            if (auto* f = dynamic_cast<VElementFormulas*>(entry->element.get())) formulas = f;
        } else if (equalsIgnoreCase(entry->key, VElementKey::STROKE)) {
            if (auto* s = dynamic_cast<const VElementStroke*>(entry->element.get())) stroke = s;
        }
    }
}

// A shape that names no type never matches, not even a type whose own id is empty. The comparison
// ignores case.
bool typeMatches(const VMetaDataShape& shape, const VMetaDataShapeType* type) {
    return type && type->coreAttributes && !shape.type.empty() &&
           equalsIgnoreCase(type->coreAttributes->id, shape.type);
}

// Raises the extent to the largest point of every move and line command.
void raiseExtent(const PathInfoList* commands, const EvaluationContext& evaluation, float& w,
                 float& h) {
    // Without commands the extent stays at the coordsize.
    if (!commands) return;
    for (const auto& item : commands->items) {
        if (!item || !item->data) continue;
        VPointF max;
        bool found = false;
        VStatus status;
        if (equalsIgnoreCase(item->key, VPathDataCmd::MOVE_TO)) {
            if (auto* m = dynamic_cast<VPathDataMoveTo*>(item->data.get())) {
                // Formula references are resolved before the largest point is read, so evaluation
                // must already hold this drawing's results.
                if (!m->getFormulaText().empty()) m->resolveParams(evaluation, status);
                max = m->getMaxPoint();
                found = true;
            }
        } else if (equalsIgnoreCase(item->key, VPathDataCmd::LINE_TO)) {
            if (auto* l = dynamic_cast<VPathDataLineTo*>(item->data.get())) {
                if (!l->getFormulaText().empty()) l->resolveParams(evaluation, status);
                max = l->getMaxPoint();
                found = true;
            }
        }
        // Other commands, such as curves, do not affect the extent.
        if (!found) continue;
        // The extent only grows: with a width of 21600, a line to x = 30000 raises it to 30000,
        // while one to 10000 changes nothing.
        if (max.x > w) w = max.x;
        if (max.y > h) h = max.y;
    }
}

// Needs a context that is already recording and leaves it with an empty path. Beginning and ending
// the recording is up to the caller.
void drawShape(const VMetaDataShape& shape, const VMetaDataShapeType* typeIn, cairo_t* cr,
               bool isLineObject, const Frame& frame) {
    if (!cr) return;
    // A type whose id does not match is treated as absent, so nothing below can take values from
    // it.
    const VMetaDataShapeType* type = typeMatches(shape, typeIn) ? typeIn : nullptr;

    VElementFormulas* shapeFormulas = nullptr;
    const VElementStroke* shapeStroke = nullptr;
    findElements(shape.elements.get(), shapeFormulas, shapeStroke);
    VElementFormulas* typeFormulas = nullptr;
    const VElementStroke* typeStroke = nullptr;
    if (type) findElements(type->elements.get(), typeFormulas, typeStroke);

    // The shape's own commands win, but an empty list counts as none and falls back to the type's.
    // If both lack commands the pointer stays null and createPath draws the coordinate rectangle.
    const PathInfoList* commands = nullptr;
    if (shape.commands && !shape.commands->items.empty()) {
        commands = shape.commands.get();
    } else if (type && type->commands && !type->commands->items.empty()) {
        commands = type->commands.get();
    }
    // With a matching type, the coordsize and the attributes seen by formulas come from the type
    // alone, not from the shape. Colours and stroke weight are taken from the shape further down.
    const VMetaDataShapeCommon& records = type ? static_cast<const VMetaDataShapeCommon&>(*type)
                                               : static_cast<const VMetaDataShapeCommon&>(shape);
    const VAttributeCore core = records.coreAttributes ? *records.coreAttributes : VAttributeCore();
    const VAttributeShape attrs =
        records.shapeAttributes ? *records.shapeAttributes : VAttributeShape();
    // Copied because the type's values may have to stand in when the shape has none.
    std::vector<float> adjust = shape.adjustValues;
    if (adjust.empty() && type) adjust = type->adjustValues;
    // One formula list is used whole, the shape's before the type's; the two are not mixed. The
    // stroke element is chosen the same way.
    VElementFormulas* formulas = shapeFormulas ? shapeFormulas : typeFormulas;
    const VElementStroke* stroke = shapeStroke ? shapeStroke : typeStroke;

    EvaluationContext evaluation;
    evaluation.coreAttributes = core;
    evaluation.shapeAttributes = attrs;
    if (formulas && formulas->formulas && !formulas->formulas->empty()) {
        // The formulas keep their results; the drawing evaluates them anew every time. A formula
        // that does not read leaves the results of the earlier evaluation.
        (void)formulas->evaluate(adjust, core, attrs);
        evaluation.adjustValues = adjust;
        evaluation.formulaValues = formulas->getValues();
    }

    // The coordsize is the minimum extent; points beyond it enlarge the extent so that they still
    // fit the frame.
    float w = core.coordsize.x, h = core.coordsize.y;
    raiseExtent(commands, evaluation, w, h);
    // For an extent of 21600 and a frame 302.4 pixels wide the scale is 302.4 / 30240 = 0.01.
    // Since ORIGIN is half of EXTENT_BORDER, x = 0 maps to 43.2 and x = 21600 to 259.2, leaving
    // 43.2 pixels on either side.
    const float sx = (frame.right - frame.left) / (w + EXTENT_BORDER);
    const float sy = (frame.bottom - frame.top) / (h + EXTENT_BORDER);

    const VAttributeShape own = shape.shapeAttributes ? *shape.shapeAttributes : VAttributeShape();
    // Only a negative frame width selects the shape's own weight; 0 is kept and results in no
    // stroke.
    const float strokeWidth = frame.strokeWidth < 0 ? own.strokeweight : frame.strokeWidth;

    // Several shapes can share one context, so a leftover path must not become part of this
    // outline.
    cairo_new_path(cr);
    VCairoPath path(cr);
    // A line object ignores the path commands and the scale: its outline comes from the frame in
    // pixels, and the stroke element only decides whether arrows are added.
    if (isLineObject) {
        VDrawLinePath::buildLinePath(path, LINE_MARGIN, strokeWidth, stroke && stroke->startarrow,
                                     stroke && stroke->endarrow, frame.left, frame.top, frame.right,
                                     frame.bottom);
    } else {
        PathContext context;
        context.originX = context.originY = ORIGIN;
        context.scaleX = sx;
        context.scaleY = sy;
        // Moving is possible because raiseExtent, the last other reader of the evaluation, has
        // already run.
        context.evaluation = std::move(evaluation);
        createPath(path, commands, context);
    }

    const VString& fillText = frame.fillColor.empty() ? own.fillcolor : frame.fillColor;
    // A frame fill colour overrides the shape's colour and also its unfilled state. Filling comes
    // first so that the stroke lies on top.
    if (own.filled || !frame.fillColor.empty()) VPaint::fill(cr, colorOf(fillText));
    const VString& strokeText = frame.strokeColor.empty() ? own.strokecolor : frame.strokeColor;
    if (strokeWidth >= MIN_STROKE_WIDTH) VPaint::stroke(cr, strokeWidth, colorOf(strokeText));
    cairo_new_path(cr);
}

// Turns a frame length into a raster side: NaN, infinite, zero and negative lengths give 0,
// fractions are cut off (99.9 gives 99), and long sides stop at MAX_RASTER_SIDE. The limit is
// tested before the cast, so the int cannot overflow.
int pictureSide(float size) {
    if (!std::isfinite(size) || size <= 0) return 0;
    if (size > static_cast<float>(MAX_RASTER_SIDE)) return MAX_RASTER_SIDE;
    return static_cast<int>(size);
}

}  // namespace

void createPicture(const VMetaDataShape& shape, const VMetaDataShapeType* type, VPicture& picture,
                   bool isLineObject, const Frame& frame) {
    VTrace::writePlain(kModule, __LINE__, "createPicture");
    cairo_t* cr =
        picture.begin(pictureSide(frame.right - frame.left), pictureSide(frame.bottom - frame.top));
    // A null context from begin makes drawShape return at once, and end is still called.
    drawShape(shape, type, cr, isLineObject, frame);
    picture.end();
}

// Neither begins nor ends a recording, so successive shapes accumulate on the caller's context.
void drawShapeOnCanvas(const VMetaDataShape& shape, const VMetaDataShapeType* type, cairo_t* cr,
                       bool isLineObject, const Frame& frame) {
    drawShape(shape, type, cr, isLineObject, frame);
}

void recordPicture(VDrawContext& settings, const Frame& frame) {
    const MetaDataInfoList* document = settings.document;
    if (!document || document->items.empty()) return;

    // Types are gathered in a pass of their own, so a shape may come before its type in the
    // document. The same pass counts the shapes, which decides how they are recorded.
    std::vector<const VMetaDataShapeType*> types;
    size_t shapes = 0;
    for (const auto& entry : document->items) {
        if (!entry || !entry->data) continue;
        if (equalsIgnoreCase(entry->key, VMetaDataKey::SHAPETYPE)) {
            if (auto* t = dynamic_cast<const VMetaDataShapeType*>(entry->data.get())) {
                types.push_back(t);
            }
        } else if (equalsIgnoreCase(entry->key, VMetaDataKey::SHAPE)) {
            if (dynamic_cast<const VMetaDataShape*>(entry->data.get())) ++shapes;
        }
    }

    auto picture = std::make_unique<VPicture>();
    const int width = pictureSide(frame.right - frame.left);
    const int height = pictureSide(frame.bottom - frame.top);
    // Two or more shapes share this one recording and are drawn over each other. A lone shape
    // begins its own in createPicture.
    if (shapes >= 2) picture->begin(width, height);

    // Initialised by position, so the order must follow the fields of VPredefinedDrawValues.
    VPredefinedDrawValues values{frame.strokeWidth, frame.left,        frame.top,      frame.right,
                                 frame.bottom,      frame.strokeColor, frame.fillColor};
    for (const auto& entry : document->items) {
        if (!entry || !entry->data) continue;
        const VString& key = entry->key;
        if (equalsIgnoreCase(key, VMetaDataKey::SHAPE)) {
            const auto* shape = dynamic_cast<const VMetaDataShape*>(entry->data.get());
            if (!shape) continue;
            const VMetaDataShapeType* type = nullptr;
            if (!shape->type.empty()) {
                for (const VMetaDataShapeType* t : types) {
                    // The search goes on after a match, so among types with the same id the last
                    // one is used.
                    if (typeMatches(*shape, t)) type = t;
                }
            }
            // Overwritten for each shape and recognised predefined kind, so the last such entry in
            // the document decides the final value.
            settings.possibleFill = type ? type->closed : shape->closed;
            if (shapes <= 1) {
                createPicture(*shape, type, *picture, settings.isLineObject, frame);
            } else {
                // Always the current recording: a predefined shape may have restarted it.
                cairo_t* cr = picture->canvas();
                if (!cr) cr = picture->begin(width, height);
                drawShapeOnCanvas(*shape, type, cr, settings.isLineObject, frame);
            }
        } else if (equalsIgnoreCase(key, VMetaDataKey::PREDEFINEDSHAPE)) {
            const auto* p = dynamic_cast<const VMetaDataPredefinedShape*>(entry->data.get());
            if (!p) continue;
            // May be null or of a class that does not fit the kind; the casts below then give
            // null, so possibleFill is still set but nothing is drawn.
            const VPredefinedBase* object = p->predefined.get();
            using P = VMetaDataPredefinedShape;
            const VString& kind = p->kind;
            if (equalsIgnoreCase(kind, P::ARC)) {
                settings.possibleFill = false;
                if (auto* s = dynamic_cast<const VPredefinedArc*>(object)) {
                    VDrawPredefined::drawArc(*s, values, *picture);
                }
            } else if (equalsIgnoreCase(kind, P::CURVE)) {
                settings.possibleFill = false;
                if (auto* s = dynamic_cast<const VPredefinedCurve*>(object)) {
                    VDrawPredefined::drawCurve(*s, values, *picture);
                }
            } else if (equalsIgnoreCase(kind, P::IMAGE)) {
                // An image entry only clears the flag and leaves the recording as it is.
                settings.possibleFill = false;
            } else if (equalsIgnoreCase(kind, P::LINE)) {
                settings.possibleFill = false;
                if (auto* s = dynamic_cast<const VPredefinedLine*>(object)) {
                    VDrawPredefined::drawLine(*s, values, *picture);
                }
            } else if (equalsIgnoreCase(kind, P::POLYLINE)) {
                settings.possibleFill = false;
                if (auto* s = dynamic_cast<const VPredefinedPolyLine*>(object)) {
                    VDrawPredefined::drawPolyLine(*s, values, *picture);
                }
            } else if (equalsIgnoreCase(kind, P::RECT)) {
                settings.possibleFill = true;
                if (auto* s = dynamic_cast<const VPredefinedRect*>(object)) {
                    VDrawPredefined::drawRect(*s, values, *picture);
                }
            } else if (equalsIgnoreCase(kind, P::ROUNDRECT)) {
                settings.possibleFill = true;
                if (auto* s = dynamic_cast<const VPredefinedRoundRect*>(object)) {
                    VDrawPredefined::drawRoundRect(*s, values, *picture);
                }
            } else if (equalsIgnoreCase(kind, P::OVAL)) {
                settings.possibleFill = true;
                if (auto* s = dynamic_cast<const VPredefinedOval*>(object)) {
                    VDrawPredefined::drawOval(*s, values, *picture);
                }
            }
        }
    }
    // Ends the shared recording; it is also reached when createPicture or a predefined drawer has
    // already ended its own.
    picture->end();
    settings.picture = std::move(picture);
}

}  // namespace Vectorix::VDrawShape
