// The control's drawing: frames, handles, the rotation handle and its angle label, the outline of
// an object's new place during a gesture, the dim fill and the highlights of selected objects.
#include <cairo.h>

#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "OrviControlBase/ControlBaseImpl.h"
#include "OrviControlBase/ControlGesture.h"
#include "OrviControlBase/ControlHighlight.h"
#include "Util/EngineMath.h"
#include "orvi/Log.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectStroke.h"

namespace Orvi {

namespace {

namespace CG = ControlGesture;
namespace CH = ControlHighlight;

constexpr const char* kDrawLogPrefix = "[OrviSdkMFC] ";
constexpr int kDrawLogVerbosity = 2;
// The handle pictures are drawn at this size.
constexpr int kHandleSize = 35;
// The rotation handle's disc and the angle label's shade.
constexpr QRgb kRotateDiscColour = 0xFF0099CCu;
constexpr QRgb kLabelShade = 0x96000000u;  // ARGB (150, 0, 0, 0)
constexpr ushort kDegreeSign = 0x00B0;
// Highlight layers larger than this many pixels are not made (a view is far smaller).
constexpr long long kMaxLayerPixels = 64LL * 1024 * 1024;

QRectF QtRect(const RectF& r) {
    return QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Each coordinate + 0.5, truncated; false when one cannot convert.
bool RoundRect(const RectF& r, Rect* out) {
    // Filled aside first, so that a rect with one edge that cannot convert leaves *out as it was.
    Rect o;
    if (!CG::ToWholePixel(r.left + 0.5, &o.left) || !CG::ToWholePixel(r.top + 0.5, &o.top) ||
        !CG::ToWholePixel(r.right + 0.5, &o.right) || !CG::ToWholePixel(r.bottom + 0.5, &o.bottom))
        return false;
    *out = o;
    return true;
}

// What of the painter's logical plane its device shows; empty without a device.
QRectF VisibleArea(const QPainter* painter) {
    QPaintDevice* device = painter->device();
    if (!device) return QRectF();
    bool invertible = false;
    // Device pixels are mapped back through the inverse: at a scale of 2 an 800 x 600 device shows
    // 400 x 300 logical units. Under a rotation mapRect gives the bounding box, which is larger
    // than what is really seen. A transform without an inverse yields the device's own rectangle.
    const QTransform back = painter->worldTransform().inverted(&invertible);
    const QRectF all(0, 0, device->width(), device->height());
    return invertible ? back.mapRect(all) : all;
}

// The part of the convex polygon shape that lies within room; where it leaves room, its outline
// runs along room's edges instead.
QPolygonF CutToRoom(QPolygonF shape, const QRectF& room) {
    // One pass per edge of room (left, right, top, bottom), each cutting what the pass before it
    // left. A convex shape stays a single convex polygon through all four.
    for (int side = 0; side < 4 && !shape.isEmpty(); ++side) {
        const bool across = side < 2;  // the edge is a vertical line x = edge
        const double edge = side == 0   ? room.left()
                            : side == 1 ? room.right()
                            : side == 2 ? room.top()
                                        : room.bottom();
        const auto inside = [&](const QPointF& p) {
            const double v = across ? p.x() : p.y();
            // Even sides are lower limits and odd ones upper limits. A point on the edge counts as
            // inside, a NaN coordinate as outside.
            return side % 2 == 0 ? v >= edge : v <= edge;
        };
        const auto cut = [&](const QPointF& a, const QPointF& b) {
            // Called just for two ends on different sides of the edge, so they differ in the
            // divided coordinate. From (0, 0) to (10, 20) with edge x = 4 the crossing is (4, 0 +
            // 4 / 10 * 20) = (4, 8).
            if (across)
                return QPointF(edge, a.y() + (edge - a.x()) / (b.x() - a.x()) * (b.y() - a.y()));
            return QPointF(a.x() + (edge - a.y()) / (b.y() - a.y()) * (b.x() - a.x()), edge);
        };
        QPolygonF kept;
        // The modulo joins the last corner to the first. A kept corner goes in before the crossing
        // that follows it, which preserves the order round the shape: the square 0..10 cut at x >=
        // 4 becomes (4,0), (10,0), (10,10), (4,10).
        for (qsizetype i = 0; i < shape.size(); ++i) {
            const QPointF& a = shape[i];
            const QPointF& b = shape[(i + 1) % shape.size()];
            if (inside(a)) kept << a;
            if (inside(a) != inside(b)) kept << cut(a, b);
        }
        shape = kept;
    }
    return shape;
}

// Draws the outline of r, mapped to the device, with the painter's pen on the device itself, cut
// to the device and the pen's width and two pixels more around it.
void DrawCutOnDevice(QPainter* painter, const QRectF& r, double scale) {
    QPen pen = painter->pen();
    // The transform is reset below, so a pen measured in logical units has to be scaled by hand; a
    // cosmetic pen is in device pixels already. A pen of 4 at scale 2 becomes 8, with a margin of
    // 10.
    if (!pen.isCosmetic()) pen.setWidthF(pen.widthF() * scale);
    const double margin = std::max(pen.widthF(), 1.0) + 2;
    const QRectF room = QRectF(0, 0, painter->device()->width(), painter->device()->height())
                            .adjusted(-margin, -margin, margin, margin);
    const QPolygonF corners({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
    // The four corners are mapped as a polygon, since a turned rectangle is no longer a rectangle
    // on the device.
    const QPolygonF cut = CutToRoom(painter->worldTransform().map(corners), room);
    if (cut.size() < 2) return;
    painter->save();
    painter->resetTransform();
    painter->setPen(pen);
    painter->drawPolygon(cut);
    painter->restore();
}

// Draws the outline of r with the painter's pen, its edges that lie far beyond the device moved
// to just past it: Qt's raster fill takes seconds over an outline whose edges lie at 1e25 (an
// object's rectangle as a page file may give it), while the part on the device is drawn alike.
// Just past is the pen's width and two device pixels more, so that no moved edge reaches it.
void DrawRectOnDevice(QPainter* painter, const QRectF& r) {
    const QRectF visible = VisibleArea(painter);
    const QTransform& t = painter->worldTransform();
    // The lengths the two unit axes have on the device; the smaller is taken, so that the margin
    // divided by it is wide enough along both. The test below is written as !(scale > 0) to catch
    // NaN as well as zero.
    const double scale = std::min(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    if (!painter->device() || !(scale > 0)) {
        painter->drawRect(r);
        return;
    }
    const QPen pen = painter->pen();
    const double width = std::max(pen.widthF(), 1.0);
    // The margin is in logical units. At scale 2 a cosmetic pen of 4 gives (4 + 2) / 2 = 3 units,
    // or 6 pixels; an ordinary pen of 4 gives 4 + 2 / 2 = 5 units, or 10 pixels.
    const double margin = pen.isCosmetic() ? (width + 2) / scale : width + 2 / scale;
    const QRectF room = visible.adjusted(-margin, -margin, margin, margin);
    // Where the device lies far from the painter's origin (an object at 1e25 turned about its
    // own centre puts it there), the painter's coordinates are too coarse to place an edge just
    // past it: the outline is cut on the device instead.
    const double far = std::max({std::fabs(room.left()), std::fabs(room.right()),
                                 std::fabs(room.top()), std::fabs(room.bottom())});
    // far * scale * epsilon is about the step between neighbouring doubles at that distance, in
    // device pixels. It has to stay below 0.01 pixel, which holds up to roughly 4.5e13 pixels. The
    // negated form sends a NaN to the cut as well.
    if (visible.isEmpty() || !(far * scale * std::numeric_limits<double>::epsilon() < 0.01)) {
        DrawCutOnDevice(painter, r, scale);
        return;
    }
    // A NaN edge stays as it is.
    const double l = std::clamp(std::min(r.left(), r.right()), room.left(), room.right());
    // With 0..800 visible and a margin of 5, edges at -1e25 and 400 become -5 and 400. A rectangle
    // wholly to one side collapses onto the room's edge, out of sight. The clamps need room.left()
    // <= room.right(), which the isEmpty test above ensures.
    const double x2 = std::clamp(std::max(r.left(), r.right()), room.left(), room.right());
    const double top = std::clamp(std::min(r.top(), r.bottom()), room.top(), room.bottom());
    const double y2 = std::clamp(std::max(r.top(), r.bottom()), room.top(), room.bottom());
    painter->drawRect(QRectF(l, top, x2 - l, y2 - top));
}

ObjectStroke* AsStroke(ObjectBase* object) {
    // Both tests count: an object that reports the stroke type but is not an ObjectStroke gives
    // null, and the highlight code then leaves it out instead of framing it.
    if (!object || object->GetType() != ObjectBase::TYPE_STROKE) return nullptr;
    return dynamic_cast<ObjectStroke*>(object);
}

}  // namespace

// Null for an index outside the list. The pointer is to the control's own entry, not a copy, so
// callers that alter the rectangle copy it first.
static RectF* DrawingRect(ControlBaseImpl* m, int index) {
    if (!m || index < 0 || index >= m->mRectList.GetCount()) return nullptr;
    return static_cast<RectF*>(m->mRectList.Get(index));
}

static ObjectBase* DrawingObject(ControlBaseImpl* m, int index) {
    if (!m || !m->mObjectBaseList || index < 0 || index >= m->mObjectBaseList->GetCount())
        return nullptr;
    return m->mObjectBaseList->Get(index);
}

// ---- transforms ----

void OrviControlBase::Rotate(QPainter* painter, float degrees, PointF* pivot) {
    if (!painter || !pivot || !std::isfinite(degrees)) return;
    const double a = degrees / 180.0 * 3.1415926;
    const double c = std::cos(a), s = std::sin(a);
    const double px = pivot->x, py = pivot->y;
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    // The offsets keep the pivot in place. With pivot (10, 0) and 90 degrees the point (20, 0)
    // goes to (10, 10), which is clockwise on a screen whose y runs down.
    const QTransform turn(c, s, -s, c, px - c * px + s * py, py - c * py - s * px);
    // The turn applies first, then the base of the current paint. The result replaces the world
    // transform (false), so a second Rotate starts from the base again instead of adding to the
    // first; OnDraw relies on this when it changes pivot.
    painter->setWorldTransform(turn * (M ? M->mBaseTransform : QTransform()), false);
}

void OrviControlBase::Rotate(QPainter* painter, float degrees, RectF* rect) {
    if (!rect) return;
    PointF centre{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
    Rotate(painter, degrees, &centre);
}

void OrviControlBase::Rotate(QPainter* painter, float degrees, Rect* rect) {
    if (!rect) return;
    // Summed as double, because two large ints could overflow, and to keep the half: 3 and 8 give
    // 5.5.
    PointF centre{static_cast<float>((static_cast<double>(rect->left) + rect->right) / 2),
                  static_cast<float>((static_cast<double>(rect->top) + rect->bottom) / 2)};
    Rotate(painter, degrees, &centre);
}

// ---- handles and frames ----

void OrviControlBase::Draw8Points(const QImage* image, QPainter* painter, const RectF* rect) {
    if (!image || image->isNull() || !painter || !rect) return;
    Rect b;
    if (!RoundRect(*rect, &b)) return;
    const int hw = image->width() / 2, hh = image->height() / 2;
    // The source is cropped to an even size so that it centres on a whole pixel: a 35-pixel
    // picture has halves of 17 and is drawn as 34 x 34.
    const QRect source(0, 0, 2 * hw, 2 * hh);
    // Positions are long long, so that taking half the picture off a coordinate near the int limit
    // cannot overflow.
    auto at = [&](long long x, long long y) {
        painter->drawImage(QPointF(static_cast<double>(x - hw), static_cast<double>(y - hh)),
                           *image, source);
    };
    at(b.left, b.top);
    at(b.right, b.top);
    at(b.left, b.bottom);
    at(b.right, b.bottom);
    const double cx = (static_cast<double>(b.left) + b.right) / 2;
    const double cy = (static_cast<double>(b.top) + b.bottom) / 2;
    int mx = 0, my = 0;
    // Handles in the middle of the top and bottom sides appear just when the width is over 40, so
    // that they do not crowd the corners: 0..40 gets none, 0..41 gets them at 21. llabs lets a
    // flipped rectangle through.
    if (std::llabs(static_cast<long long>(b.right) - b.left) > 40 &&
        CG::ToWholePixel(cx + 0.5, &mx)) {
        at(mx, b.top);
        at(mx, b.bottom);
    }
    if (std::llabs(static_cast<long long>(b.bottom) - b.top) > 40 &&
        CG::ToWholePixel(cy + 0.5, &my)) {
        at(b.left, my);
        at(b.right, my);
    }
}

// The corner part of Draw8Points, with the same rounding and even crop, and no middle handles at
// any size.
void OrviControlBase::Draw4Points(const QImage* image, QPainter* painter, const RectF* rect) {
    if (!image || image->isNull() || !painter || !rect) return;
    Rect b;
    if (!RoundRect(*rect, &b)) return;
    const int hw = image->width() / 2, hh = image->height() / 2;
    const QRect source(0, 0, 2 * hw, 2 * hh);
    for (const auto& p : {std::pair<long long, long long>{b.left, b.top},
                          {b.right, b.top},
                          {b.left, b.bottom},
                          {b.right, b.bottom}})
        painter->drawImage(
            QPointF(static_cast<double>(p.first - hw), static_cast<double>(p.second - hh)), *image,
            source);
}

// The handle picture of the name at the size it is drawn, made once per name.
static const QImage* HandlePicture(ControlBaseImpl* m, const char* name, const QImage* source) {
    std::u16string key;
    for (const char* c = name; *c; ++c) key.push_back(static_cast<char16_t>(*c));
    auto found = m->mHandlePictures.find(key);
    // A hit is returned whatever source is. The pointer stays valid while other names are added,
    // as a std::map does not move its entries.
    if (found != m->mHandlePictures.end()) return &found->second;
    // A missing source is not stored, so a later call with a picture can still fill the entry.
    if (!source || source->isNull()) return nullptr;
    QImage scaled(kHandleSize, kHandleSize, QImage::Format_ARGB32_Premultiplied);
    if (scaled.isNull()) return nullptr;
    // A new QImage has undefined pixels; without the fill they would show through the transparent
    // parts of the handle.
    scaled.fill(Qt::transparent);
    {
        // The block ends the painter before the image is moved into the map.
        QPainter p(&scaled);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, kHandleSize, kHandleSize), *source);
    }
    return &m->mHandlePictures.emplace(std::move(key), std::move(scaled)).first->second;
}

// Draws in the painter's current transform, which the caller has already turned. Style 1 draws
// nothing and style 2 a plain frame without handles. The plain-frame path widens *rect itself, so
// the caller must pass a copy it can spare.
void OrviControlBase::OnDrawBorder(QPainter* painter, RectF* rect, const ObjectBase* object,
                                   bool selected) {
    if (!M || !painter || !rect || !object) return;
    if (!M->mVisible || M->mStyle == 1) return;
    bool resizable = object->GetResizeOption() != ObjectBase::RESIZE_OPTION_DISABLE;
    bool rotatable = object->IsRotatable();
    bool fourPoints = selected;
    if (M->mStyle == 2) resizable = rotatable = fourPoints = false;
    if (!Finite(*rect)) return;

    if (rotatable) {
        // The earlier zone goes in and the new one is stored back, so each draw starts from the
        // result of the last.
        const RectF zone = CG::ZoneRect(*rect, 0, M->mHandleZones.zoneRect);
        M->mHandleZones.zoneRect = zone;
        String name;
        const QImage* picture = nullptr;
        if (name.Construct(DEFAULT_ROTATE_POINT_BORDER)) picture = GetDrawableImage(&name);
        if (picture && !picture->isNull()) {
            // The picture is not drawn here; its width alone sets the diameter of the disc, e.g.
            // 50 / 2 + 10 = 35.
            const int d = picture->width() / 2 + 10;
            const PointF centre{(zone.left + zone.right) / 2, (zone.top + zone.bottom) / 2};
            // The zone lies in unturned coordinates, so its centre is turned about the rectangle's
            // centre before the comparison with the parent window. The line and disc are skipped
            // when the turned centre lies d or more outside the window.
            const PointF turned = RotatePoint((rect->left + rect->right) / 2,
                                              (rect->top + rect->bottom) / 2, mRotateAngle, centre);
            const int width = M->mParentWnd ? M->mParentWnd->width() : 0;
            const int height = M->mParentWnd ? M->mParentWnd->height() : 0;
            if (turned.x + d > 0 && turned.x - d < width && turned.y + d > 0 &&
                turned.y - d < height) {
                painter->setPen(M->mPenFactory.GetPen(1));
                painter->setBrush(Qt::NoBrush);
                // The line comes before the disc, which then covers its end.
                painter->drawLine(QPointF(centre.x, centre.y),
                                  QPointF((rect->left + rect->right) / 2, rect->top));
                int ix = 0, iy = 0;
                if (CG::ToWholePixel(centre.x, &ix) && CG::ToWholePixel(centre.y, &iy)) {
                    painter->setPen(Qt::NoPen);
                    painter->setBrush(QColor::fromRgba(kRotateDiscColour));
                    painter->drawEllipse(QRectF(static_cast<double>(ix) - d / 2,
                                                static_cast<double>(iy) - d / 2, d, d));
                    painter->setBrush(Qt::NoBrush);
                }
            }
        }
    }

    if (fourPoints || resizable) {
        String name;
        const QImage* picture = nullptr;
        if (name.Construct(DEFAULT_BORDER_POINT))
            picture = HandlePicture(M, DEFAULT_BORDER_POINT, GetDrawableImage(&name));
        // Without the handle picture this branch draws no frame either.
        if (!picture) return;
        painter->setPen(M->mPenFactory.GetPen(1));
        painter->setBrush(Qt::NoBrush);
        // The frame goes first so that the handles lie on top of it.
        DrawRectOnDevice(painter, QtRect(*rect));
        if (fourPoints)
            Draw4Points(picture, painter, rect);
        else
            Draw8Points(picture, painter, rect);
        return;
    }
    QPen pen = M->mPenFactory.GetPen(1);
    pen.setWidthF(4);
    // Each side moves out by 3. An edge at 100 goes to 97, where the pen of 4 covers 95 to 99,
    // leaving one unit free between the frame and the object.
    rect->left = rect->left - 4 + 1;
    rect->top = rect->top - 4 + 1;
    rect->right = rect->right + 4 - 1;
    rect->bottom = rect->bottom + 4 - 1;
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    DrawRectOnDevice(painter, QtRect(*rect));
}

void OrviControlBase::OnDrawObject(QPainter* painter, Rect* rect, ObjectBase*) {
    if (!M || !painter || !rect) return;
    // Sorted, since the rectangle may be flipped during a gesture, and held as double so that the
    // width cannot overflow an int.
    const double l = std::min(rect->left, rect->right), r = std::max(rect->left, rect->right);
    const double t = std::min(rect->top, rect->bottom), b = std::max(rect->top, rect->bottom);
    painter->setPen(M->mPenFactory.GetPen(0));
    painter->setBrush(Qt::NoBrush);
    DrawRectOnDevice(painter, QRectF(l, t, r - l, b - t));
}

// ---- highlights ----

void OrviControlBase::GetStartEndBitmapCalcPoint(PointF a, PointF b, PointF* out, float length) {
    if (out) *out = CH::GetStartEndBitmapCalcPoint(a, b, length);
}

// Compares each axis on its own, so the tolerance is a square around the point, not a circle. A
// null list contains nothing, and a null entry is logged and passed over.
bool OrviControlBase::IsContained(List* points, PointF point) {
    const int count = points ? points->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const auto* q = static_cast<const PointF*>(points->Get(i));
        if (!q) {
            ORVI_LOG(kDrawLogVerbosity, kDrawLogPrefix,
                     "OrviControlBase IsContained : arr->Get(%d)[PointF] is null.", i);
            continue;
        }
        if (std::fabs(q->x - point.x) < CH::kSamePoint &&
            std::fabs(q->y - point.y) < CH::kSamePoint)
            return true;
    }
    return false;
}

void OrviControlBase::DrawHighlightRect(QPainter* painter, ObjectBase* object) {
    if (!M || !painter || !object || !mObjectOutlineEnabled) return;
    if (!RequestCoordinateInfo()) return;
    RectF view;
    const RectF own = object->GetRect();
    relativeCoordinate(&view, &own, &M->mCoordinateInfo);
    if (!Finite(view)) return;
    painter->save();
    const QTransform saved = M->mBaseTransform;
    // Rotate builds on mBaseTransform, so it is set to what the painter has now.
    // painter->restore() does not cover this member; it is put back by hand below, or later turns
    // in the same paint would start from the wrong base.
    M->mBaseTransform = painter->worldTransform();
    const float angle = object->GetRotation();
    Rotate(painter, std::isfinite(angle) ? angle : 0, &view);
    painter->setPen(M->mPenFactory.GetPen(1));
    painter->setBrush(Qt::NoBrush);
    DrawRectOnDevice(painter, QtRect(view));
    M->mBaseTransform = saved;
    painter->restore();
}

void OrviControlBase::DrawHighlightStroke(cairo_t* canvas, ObjectStroke* stroke) {
    if (!M || !canvas || !stroke || !mObjectOutlineEnabled) return;
    if (stroke->GetType() == ObjectBase::TYPE_CONTAINER) return;
    if (!RequestCoordinateInfo()) return;
    // The paint's own outline of the stroke when the highlights built it already (they draw
    // the strokes in the order they built them).
    size_t& next = M->mPaintOutlineNext;
    // The position moves on just when the stroke matches. Any other stroke falls through and has
    // its outline built afresh, leaving the stored ones for their owners.
    if (next < M->mPaintOutlines.size() && M->mPaintOutlines[next].first == stroke) {
        CH::StrokeOutline(canvas, M->mPaintOutlines[next++].second);
        return;
    }
    CH::Outline outline;
    if (!CH::BuildOutline(stroke->GetPenName(), stroke->GetPoint(), stroke->GetPointCount(),
                          stroke->GetPenSize(), stroke->IsCurveEnabled(), M->mCoordinateInfo,
                          &outline))
        return;
    CH::StrokeOutline(canvas, outline);
}

void OrviControlBase::DrawHighlightObject(QPainter* painter, cairo_t* canvas, ObjectBase* object) {
    if (!mObjectOutlineEnabled || !object) return;
    if (ObjectStroke* stroke = AsStroke(object)) {
        DrawHighlightStroke(canvas, stroke);
        return;
    }
    // Reached with the stroke type just when AsStroke's cast failed; such an object gets no
    // highlight. The canvas may be null for objects that are not strokes, since a frame needs the
    // painter alone.
    if (object->GetType() != ObjectBase::TYPE_STROKE) DrawHighlightRect(painter, object);
}

// Works in two passes: the first builds every usable stroke outline and the union of their bounds,
// the second draws the strokes into one transparent layer of that size and puts it on the painter.
// Other objects are framed directly afterwards, if frameOthers asks for it.
void OrviControlBase::DrawHighlights(QPainter* painter, ObjectList* objects, bool frameOthers) {
    if (!M || !painter || !objects || !mObjectOutlineEnabled) return;
    std::vector<ObjectBase*> strokes, others;
    RectF bounds;
    bool any = false;
    M->mPaintOutlines.clear();
    M->mPaintOutlineNext = 0;
    // A failure here does not end the call: strokes are skipped, but the other objects are still
    // gathered.
    const bool geometry = RequestCoordinateInfo();
    for (int i = 0; i < objects->GetCount(); ++i) {
        ObjectBase* object = objects->Get(i);
        if (!object) continue;
        ObjectStroke* stroke = AsStroke(object);
        if (!stroke) {
            if (object->GetType() != ObjectBase::TYPE_STROKE) others.push_back(object);
            continue;
        }
        CH::Outline outline;
        RectF box;
        if (!geometry ||
            !CH::BuildOutline(stroke->GetPenName(), stroke->GetPoint(), stroke->GetPointCount(),
                              stroke->GetPenSize(), stroke->IsCurveEnabled(), M->mCoordinateInfo,
                              &outline) ||
            !CH::OutlineBounds(outline, &box))
            continue;
        // strokes and mPaintOutlines grow together, so that DrawHighlightStroke finds each outline
        // at its turn. A stroke without outline or bounds enters neither.
        strokes.push_back(object);
        M->mPaintOutlines.emplace_back(stroke, std::move(outline));
        if (!any) {
            bounds = box;
            any = true;
        } else {
            bounds = {std::min(bounds.left, box.left), std::min(bounds.top, box.top),
                      std::max(bounds.right, box.right), std::max(bounds.bottom, box.bottom)};
        }
    }

    if (any) {
        // The layer covers what of the strokes the painter's device shows.
        const QRectF visible = VisibleArea(painter);
        const QRectF wanted = QtRect(bounds).intersected(visible);
        // Widened outwards to whole pixels: 10.2 to 20.7 becomes 10 to 21.
        const QRect area = wanted.toAlignedRect();
        // The product is taken as long long to avoid overflow. At the limit the layer takes 256
        // MiB; beyond it the strokes get no highlight.
        if (!area.isEmpty() &&
            static_cast<long long>(area.width()) * area.height() <= kMaxLayerPixels) {
            QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
            if (!layer.isNull()) {
                layer.fill(Qt::transparent);
                // Both formats hold premultiplied 32-bit ARGB in native byte order, so cairo draws
                // straight into the QImage's memory. The layer has to outlive the surface.
                cairo_surface_t* surface = cairo_image_surface_create_for_data(
                    layer.bits(), CAIRO_FORMAT_ARGB32, layer.width(), layer.height(),
                    static_cast<int>(layer.bytesPerLine()));
                cairo_t* canvas = cairo_create(surface);
                // Outlines are in view coordinates; this moves the area's top left corner to the
                // layer's pixel (0, 0).
                cairo_translate(canvas, -area.left(), -area.top());
                // A copy of the pointer, as the flag must still be readable if the record goes
                // while a stroke is drawn.
                const std::shared_ptr<bool> alive = M->mAlive;
                bool gone = false;
                for (ObjectBase* stroke : strokes) {
                    DrawHighlightObject(painter, canvas, stroke);
                    if (!*alive) {
                        gone = true;
                        break;
                    }
                }
                cairo_destroy(canvas);
                // Finishing completes the drawing into the layer's memory before Qt reads it
                // below.
                cairo_surface_finish(surface);
                cairo_surface_destroy(surface);
                // Placed after the cairo cleanup, so that canvas and surface are released on this
                // way out too. From here M may no longer be touched.
                if (gone) return;
                painter->drawImage(area.topLeft(), layer);
            }
        }
    }
    M->mPaintOutlines.clear();
    if (frameOthers)
        for (ObjectBase* object : others) DrawHighlightObject(painter, nullptr, object);
}

// ---- the paint ----

void OrviControlBase::OnPrepareDraw(const QPainter*) {
    // The pair -1, -1 asks for the place beside the owner instead of one given by the caller.
    if (mContextMenuHolder && mContextMenuHolder->mVisible) mContextMenuHolder->Show(-1, -1);
}

void OrviControlBase::OnDraw(QPainter* painter) {
    if (!painter || !M || M->mStyle == 3) return;
    const std::shared_ptr<bool> alive = M->mAlive;
    if (mContextMenuHolder && mContextMenuHolder->mFirstDraw) {
        ORVI_LOG(kDrawLogVerbosity, kDrawLogPrefix,
                 "OrviControlBase.onDraw is called, for the first time.");
        // Cleared before the call, so that a paint started from within it does not show the menu a
        // second time.
        mContextMenuHolder->mFirstDraw = false;
        OnPrepareDraw(painter);
        if (!*alive) return;
    }
    if (!M->mParentWnd) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Taken after save and before any turn: the Rotate calls below all start from this transform.
    M->mBaseTransform = painter->worldTransform();
    mRotateAngle = CG::NormaliseAngle(mRotateAngle);

    const int count = M->mObjectBaseList ? M->mObjectBaseList->GetCount() : 0;
    // Highlights come before the frames and handles, which therefore lie over them. Objects that
    // are not strokes get no highlight frame, as the loop below gives them their border.
    if (count > 0) DrawHighlights(painter, M->mObjectBaseList, false);
    if (!*alive) return;

    QFont labelFont(QStringLiteral("DejaVu Sans"));
    labelFont.setPixelSize(15);
    labelFont.setBold(true);

    // count was read before the loop. Should the list shrink meanwhile, DrawingObject gives null
    // for the missing index and the loop ends.
    for (int i = 0; i < count && M->mObjectBaseList; ++i) {
        painter->save();
        int px = 0, py = 0;
        CG::ToWholePixel(GetControlPivotX(i), &px);
        CG::ToWholePixel(GetControlPivotY(i), &py);
        float angle = static_cast<float>(std::floor(mRotateAngle));
        const int active = mTouchState ? mTouchState->index : -1;
        const int zone = mTouchState ? mTouchState->zone : -1;

        const int label = CG::AngleLabel(mRotateAngle);
        if (zone == CTouchState::ZONE_ROTATE) {
            // Drawn before this object's first Rotate, so the label stays upright. The box reaches
            // 19 to each side of the pivot and 12 above and below.
            const QRectF box(px - 19.0, py - 12.0, 38, 24);
            painter->fillRect(box, QColor::fromRgba(kLabelShade));
            painter->setFont(labelFont);
            painter->setPen(Qt::white);
            painter->drawText(box, Qt::AlignCenter,
                              QString::number(label) + QChar(static_cast<char16_t>(kDegreeSign)));
        }

        ObjectBase* object = DrawingObject(M, i);
        if (i != active && active != -1) {
            const ObjectBase* touched = DrawingObject(M, active);
            const float own = object ? object->GetRotation() : 0;
            const float held = touched ? touched->GetRotation() : 0;
            // The other objects turn by the same amount as the touched one. If that stood at 30
            // and is now dragged to 50, one at 10 is shown at 50 - 30 + 10 = 30. One that cannot
            // rotate is shown at 0.
            angle = object && object->IsRotatable()
                        ? CG::NormaliseAngle(static_cast<double>(mRotateAngle) - held + own)
                        : 0;
        }

        if (zone >= CTouchState::ZONE_ROTATE && zone <= CTouchState::ZONE_BODY) {
            if (const RectF* working = DrawingRect(M, i)) RoundRect(*working, &M->mDrawRect);
            if (!object) {
                painter->restore();
                break;
            }
            const RectF* b = GetBorderRect(i);
            RectF view = b ? *b : RectF();
            // A moved object turns about the centre of its new place; for the other zones the
            // pivot remains the centre of the border rectangle.
            if (zone == CTouchState::ZONE_BODY)
                Rotate(painter, angle, &M->mDrawRect);
            else
                Rotate(painter, angle, &view);
            OnDrawObject(painter, &M->mDrawRect, object);
            if (!*alive) return;
        }
        // Drops the gesture's turn, pen and font, so that the border is drawn from the base
        // transform with the object's own rotation.
        painter->restore();
        painter->save();

        RectF* working = DrawingRect(M, i);
        if (!working || !object) {
            painter->restore();
            break;
        }
        const float own = object->GetRotation();
        const float angle2 = std::isfinite(own) ? own : 0;
        const RectF* b = GetBorderRect(i);
        RectF view = b ? *b : RectF();
        if (zone == CTouchState::ZONE_BODY) {
            RectF w = *working;
            Rotate(painter, angle2, &w);
        } else {
            Rotate(painter, angle2, &view);
        }
        // A copy, because OnDrawBorder may widen the rectangle while view still serves as the
        // pivot below.
        RectF border = view;

        RectF dim = view;
        if (!M->mDragging) {
            if (GetControlType() == 1)
                dim = {dim.left - 2, dim.top - 2, dim.right + 2, dim.bottom + 2};
        } else {
            // During a drag the shade follows the working rectangle instead of the border.
            dim = *working;
        }
        M->DimFill(painter, &dim);

        // Replaces the turn used for the shade. After a body gesture that one was about the
        // working rectangle; the border turns about its own centre.
        Rotate(painter, angle2, &view);
        OnDrawBorder(painter, &border, object, false);
        if (!*alive) return;
        painter->restore();
    }
    painter->restore();
}

}  // namespace Orvi
