/*
 * Renders a vector shape, either a line with two draggable ends or a figure that fills its
 * rectangle, and writes the result back to the image object. setVmlMetaInfo loads the shape text,
 * colours, weight and ends; render turns them into a bitmap and updates the layout;
 * OnObjectChanged commits picture, ends and rectangle. The ends are held twice, in the control's
 * coordinates for touch and painting and in page coordinates for storage, so code that moves one
 * pair has to bring the other into step. Touch handlers set flags in ShapeEngine that tell
 * OnObjectChanged what kind of commit is due.
 */
#include "ObjectPanelImageShape/ObjectPanelImageShape.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CanvasHelper/CanvasHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "Vectorix/VectorixIF.h"
#include "orvi/Bitmap.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectImage.h"
#include "orvi/OrviControlGeometry.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

constexpr const char* kDefaultStrokeText = "#FF000000";
constexpr const char* kDefaultFillText = "#00000000";

// The size limits in render compare with > and <=, which are false for NaN, so they rely on tests
// like these to catch it.
bool finite(Orvi::PointF p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool finite(const Orvi::RectF& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom);
}

// left <= x < left + width and top <= y < top + height.
bool contains(const Orvi::RectF& r, float x, float y) {
    // The right and bottom edges are outside: a rectangle from 10 to 30 takes x = 10 and refuses x
    // = 30. An all-zero rectangle, as the handles are before the first paintHandles call, contains
    // nothing.
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

std::string utf8(const Orvi::String* text, const char* fallback) {
    if (!text || text->GetLength() < 0) return fallback;
    std::string out;
    Orvi::ToUtf8(text, out);
    return out;
}

// "#" and the colour's lower-case hexadecimal digits without leading zeros.
std::string colourText(int argb) {
    // The array from intToHexStr is owned here and freed with delete[]. As leading zeros are
    // dropped, 0x00ff0000 becomes "#ff0000"; a null result gives "#0".
    std::unique_ptr<char[]> digits(VectorixIF::intToHexStr(argb));
    return std::string("#") + (digits ? digits.get() : "0");
}

}  // namespace

// Holds the working state of one shape control beside its engine: layout, line ends, gesture flags
// and the values last read from or written to the object. Rectangles and ends are in the control's
// coordinates unless the name says page.
struct ObjectPanelImageShape::ShapeEngine {
    VectorixIF engine;
    // The area the picture covers: for a line the ends' box plus a margin on each side, for a
    // figure the control's rectangle.
    Orvi::RectF mRect{0, 0, 0, 0};
    // mRect as of the last full commit or OnPrepareDraw. OnObjectChanged compares against it to
    // skip a commit that would change nothing.
    Orvi::RectF mPrevRect{0, 0, 0, 0};
    float mAngle = 0;
    float mHandleHalfSize = kHandleHalfSize;
    Orvi::RectF mStartHandleRect{0, 0, 0, 0};
    Orvi::RectF mEndHandleRect{0, 0, 0, 0};
    bool mIsMoveStart = false;
    bool mIsMoveEnd = false;
    bool mLinePathMoveFlag = false;
    bool mIsFigureMoving = false;
    // Forces the commit when the rectangle is the same as before, as after a change of colour,
    // weight or angle.
    bool mIsChanged = false;
    int mFlipState = 0;
    float mStartX = 0, mStartY = 0, mEndX = 0, mEndY = 0;
    float mStrokeWeight = 0;
    std::string mStrokeColorText = kDefaultStrokeText;
    int mStrokeColor = 0;
    std::string mFillColorText = kDefaultFillText;
    int mFillColor = 0;
    // The ends in page coordinates. OnSizeChanged works out mStartX to mEndY from them again when
    // the view changes.
    Orvi::PointF mStartPage{0, 0};
    Orvi::PointF mEndPage{0, 0};
    // The run-time data keys.
    Orvi::String flipState, startX, startY, endX, endY, strokeWeight, strokeColor, fillColor,
        currentPage;
    // What the last line rendering was made of: the engine's picture is reused while they
    // stay (a body drag only moves it).
    struct LineKey {
        // The distance between the ends counts, not their place, so moving the whole line leaves
        // the key equal.
        float dx = 0, dy = 0, weight = 0, zoom = 0;
        int stroke = 0;
        bool operator==(const LineKey&) const = default;
    };
    std::optional<LineKey> lastLine;
    int renders = 0;
    QImage handlePicture;

    ShapeEngine() {
        flipState.Construct("flipState");
        startX.Construct("startX");
        startY.Construct("startY");
        endX.Construct("endX");
        endY.Construct("endY");
        strokeWeight.Construct("strokeWeight");
        strokeColor.Construct("strokeColor");
        fillColor.Construct("fillColor");
        currentPage.Construct("currentPage");
    }
};

ObjectPanelImageShape::ObjectPanelImageShape(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : ObjectPanelImage(pageDoc, note), m_shape(std::make_unique<ShapeEngine>()) {
    PANEL_TRACE("ObjectPanelImageShape(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    ObjectPanelImageShape::Construct();
}

ObjectPanelImageShape::~ObjectPanelImageShape() {
    PANEL_TRACE("~ObjectPanelImageShape()");
}

bool ObjectPanelImageShape::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelImage::Construct();
}

void ObjectPanelImageShape::changeImage(const Orvi::Bitmap* bitmap, int extData) {
    PANEL_TRACE("changeImage(bitmap=%p,extData=%d)", static_cast<const void*>(bitmap), extData);
}

void ObjectPanelImageShape::onDeselect() {
    PANEL_TRACE("onDeselect()");
}

// ---- State

bool ObjectPanelImageShape::isLineShape() {
    // An engine that is not yet valid is loaded on demand, so this query can change the state in
    // m_shape. If loading leaves it invalid, the next call tries again.
    if (!m_shape->engine.getIsValidEngine() && GetControlObject()) setVmlMetaInfo();
    return m_shape->engine.getIsLineObject();
}
int ObjectPanelImageShape::flipState() const {
    return m_shape->mFlipState;
}
Orvi::PointF ObjectPanelImageShape::startPoint() const {
    return {m_shape->mStartX, m_shape->mStartY};
}
Orvi::PointF ObjectPanelImageShape::endPoint() const {
    return {m_shape->mEndX, m_shape->mEndY};
}
Orvi::RectF ObjectPanelImageShape::startHandleRect() const {
    return m_shape->mStartHandleRect;
}
Orvi::RectF ObjectPanelImageShape::endHandleRect() const {
    return m_shape->mEndHandleRect;
}
Orvi::RectF ObjectPanelImageShape::layoutRect() const {
    return m_shape->mRect;
}
int ObjectPanelImageShape::renderCount() const {
    return m_shape->renders;
}

// ---- Loading and rendering

void ObjectPanelImageShape::setVmlMetaInfo() {
    PANEL_TRACE("setVmlMetaInfo()");
    ShapeEngine& s = *m_shape;
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return;
    const Orvi::String* path = object->GetExtraDataString(&s.currentPage);
    // Weight is stored in thousandths: 2500 is read as 2.5, the inverse of the factor in
    // setStrokeSize.
    s.mStrokeWeight = static_cast<float>(object->GetOorDataInt(&s.strokeWeight) / 1000.0);
    s.mStrokeColorText = utf8(object->GetOorDataString(&s.strokeColor), kDefaultStrokeText);
    s.mFillColorText = utf8(object->GetOorDataString(&s.fillColor), kDefaultFillText);
    if (const std::optional<std::string> text = ObjectUtil::loadResourceString(path))
        s.engine.makeVectorData(text->c_str());
    s.engine.setStrokeSize(s.mStrokeWeight);
    s.engine.setStrokeColorStr(s.mStrokeColorText.c_str());
    s.engine.setFillColorStr(s.mFillColorText.c_str());
    s.mStrokeColor = s.engine.getStrokeColor();
    s.mFillColor = s.engine.getFillColor();
    // The key describes a picture made from the former data, so it must not let render reuse that
    // picture.
    s.lastLine.reset();
    SetStyle(0);
    if (s.engine.getIsValidEngine() && ObjectUtil::setLineObject(&s.engine, path)) {
        NoteHelper* note = getNote();
        // The stored ends are whole page coordinates. They are turned into control coordinates and
        // then back, so that both pairs describe the same point under the current view.
        const Orvi::PointF start =
            ObjectUtil::convertRelativePoint({static_cast<float>(object->GetOorDataInt(&s.startX)),
                                              static_cast<float>(object->GetOorDataInt(&s.startY))},
                                             false, note);
        s.mStartX = start.x;
        s.mStartY = start.y;
        s.mStartPage = ObjectUtil::convertAbsolutePoint(start, false, note);
        const Orvi::PointF end =
            ObjectUtil::convertRelativePoint({static_cast<float>(object->GetOorDataInt(&s.endX)),
                                              static_cast<float>(object->GetOorDataInt(&s.endY))},
                                             false, note);
        s.mEndX = end.x;
        s.mEndY = end.y;
        s.mEndPage = ObjectUtil::convertAbsolutePoint(end, false, note);
    } else {
        s.engine.setIsLineObject(false);
    }
    s.mRect = GetRect();
}

bool ObjectPanelImageShape::getObjectBitmap(Orvi::Bitmap* target) {
    PANEL_TRACE("getObjectBitmap(target=%p)", static_cast<void*>(target));
    return render(target, false);
}

bool ObjectPanelImageShape::render(Orvi::Bitmap* target, bool reuse) {
    // The new layout is assigned last, so a render that fails on size, conversion or bitmap leaves
    // mRect alone. With reuse set, a line may keep the engine's present picture; commits pass
    // false to get a fresh one.
    if (!target) return false;
    ShapeEngine& s = *m_shape;
    if (!s.engine.getIsValidEngine()) setVmlMetaInfo();
    ORVI_LOG(1, "[CORE] ",
             "[ShapeEngine][getObjectBitmap][BEFORE] left:%f top:%f right:%f bottom:%f",
             s.mRect.left, s.mRect.top, s.mRect.right, s.mRect.bottom);
    if (!s.engine.getIsValidEngine()) return false;
    NoteHelper* note = getNote();
    const bool line = s.engine.getIsLineObject();
    Orvi::RectF layout{};
    if (line) {
        ORVI_LOG(1, "[CORE] ", "[ShapeEngine][LINE]");
        CanvasHelper* canvas = note ? note->getCanvasHelper() : nullptr;
        // Without a note or canvas the zoom is 0, which the test below turns into a failed render.
        const float zoom = canvas ? canvas->getZoomRatio() : 0.0f;
        const Orvi::PointF p1 =
            ObjectUtil::convertAbsolutePoint({s.mStartX, s.mStartY}, false, note);
        const Orvi::PointF p2 = ObjectUtil::convertAbsolutePoint({s.mEndX, s.mEndY}, false, note);
        if (!std::isfinite(zoom) || zoom <= 0 || !finite(p1) || !finite(p2)) return false;
        // The picture covers the ends' box and the margins: too large to draw is not drawn.
        const double margins = 2.0 * VectorixIF::getDefaultLinePathMargin();
        if (std::fabs(double{p2.x} - p1.x) + margins > ObjectUtil::kMaxShapeSide ||
            std::fabs(double{p2.y} - p1.y) + margins > ObjectUtil::kMaxShapeSide)
            return false;
        const ShapeEngine::LineKey key{p2.x - p1.x, p2.y - p1.y, s.mStrokeWeight, zoom,
                                       s.mStrokeColor};
        // Offsets are compared with a tolerance of 0.001 because converting a moved line to page
        // coordinates can alter the last digits of the differences. Weight, zoom and colour do not
        // pass through that conversion and must match exactly.
        const bool same = reuse && s.lastLine && s.engine.getBitmap() &&
                          std::fabs(s.lastLine->dx - key.dx) < 1e-3f &&
                          std::fabs(s.lastLine->dy - key.dy) < 1e-3f &&
                          s.lastLine->weight == key.weight && s.lastLine->zoom == key.zoom &&
                          s.lastLine->stroke == key.stroke;
        if (!same) {
            s.engine.makeLineBitmap(p1.x, p1.y, p2.x, p2.y);
            ++s.renders;
            s.lastLine = key;
        }
        // The margin is in page units, so zoom scales it for the control. With a margin of 10 and
        // zoom 2, ends at x = 300 and x = 100 give left 80 and right 320; min and max make the
        // direction of the line irrelevant.
        const float margin = static_cast<float>(VectorixIF::getDefaultLinePathMargin()) * zoom;
        layout = {std::min(s.mStartX, s.mEndX) - margin, std::min(s.mStartY, s.mEndY) - margin,
                  std::max(s.mStartX, s.mEndX) + margin, std::max(s.mStartY, s.mEndY) + margin};
    } else {
        ORVI_LOG(1, "[CORE] ", "[ShapeEngine][FIGURE]");
        layout = GetRect();
        const Orvi::RectF page = ObjectUtil::convertAbsolute(layout, false, note);
        const float width = std::fabs(page.right - page.left);
        const float height = std::fabs(page.bottom - page.top);
        if (!finite(page) || !std::isfinite(width) || !std::isfinite(height) ||
            width > ObjectUtil::kMaxShapeSide || height > ObjectUtil::kMaxShapeSide)
            return false;
        s.engine.makeBitmap(width, height, s.mFlipState);
        ++s.renders;
        s.lastLine.reset();
    }
    const VMLBitmap* picture = s.engine.getBitmap();
    if (!picture || !picture->pixels || picture->width <= 0 || picture->height <= 0 ||
        picture->bytesPerPixel != 4) {
        // Dropping the key makes the next line render start afresh instead of reusing an unusable
        // picture.
        s.lastLine.reset();
        return false;
    }
    ORVI_LOG(1, "[CORE] ", "[ShapeEngine] width:%d height:%d data:%p", picture->width,
             picture->height, static_cast<const void*>(picture->pixels));
    // The product is formed in 64 bits so that the range test sees the true value; Construct takes
    // the row length as an int.
    const int64_t rowBytes = int64_t{picture->width} * picture->bytesPerPixel;
    if (rowBytes > INT32_MAX) return false;
    if (!target->Construct(picture->pixels, picture->width, picture->height,
                           static_cast<int>(rowBytes), Orvi::Bitmap::FORMAT_ARGB32, false, false))
        return false;
    s.mRect = layout;
    return true;
}

// ---- The commit

void ObjectPanelImageShape::shiftLine(float dx, float dy) {
    // A non-finite shift is ignored whole, since adding it would spoil both ends. The page ends
    // are not touched here, so the move is not stored until a commit.
    ShapeEngine& s = *m_shape;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    s.mStartX += dx;
    s.mEndX += dx;
    s.mStartY += dy;
    s.mEndY += dy;
}

void ObjectPanelImageShape::OnObjectChanged() {
    PANEL_TRACE("OnObjectChanged()");
    ShapeEngine& s = *m_shape;
    Orvi::ObjectImage* object = GetControlObject();
    s.mIsMoveStart = false;
    s.mIsMoveEnd = false;
    if (!object) return;
    const bool line = isLineShape();
    Orvi::Bitmap scratch;
    bool rendered = false;
    if (line) {
        if (s.mLinePathMoveFlag) {
            // Drawing has already let the line follow the drag, and mRect with it, so just the
            // rest is added here. Truncation drops a fraction: a control at 110.6 against a layout
            // at 110 shifts by 0.
            const Orvi::RectF control = GetRect();
            shiftLine(std::trunc(control.left - s.mRect.left),
                      std::trunc(control.top - s.mRect.top));
        }
        rendered = render(&scratch, false);
    } else {
        s.mRect = GetRect();
        // A figure that is merely moved keeps its picture, so rendering and the writes that depend
        // on it are left out; the base class's OnObjectChanged still runs.
        if (!s.mIsFigureMoving) rendered = render(&scratch, false);
    }
    if (!s.mIsChanged && ObjectUtil::isSameRect(s.mPrevRect, s.mRect)) return;

    NoteHelper* note = getNote();
    // Picture, ends, angle and rectangle go to the object together and after a successful render,
    // so a failed one does not pair new geometry with an old picture.
    if (rendered) {
        object->SetOorDataInt(&s.flipState, s.mFlipState);
        object->SetImage(&scratch);
        s.mStartPage = ObjectUtil::convertAbsolutePoint({s.mStartX, s.mStartY}, false, note);
        s.mEndPage = ObjectUtil::convertAbsolutePoint({s.mEndX, s.mEndY}, false, note);
        object->SetOorDataInt(&s.startX, ObjectUtil::roundCoordinate(s.mStartPage.x));
        object->SetOorDataInt(&s.startY, ObjectUtil::roundCoordinate(s.mStartPage.y));
        object->SetOorDataInt(&s.endX, ObjectUtil::roundCoordinate(s.mEndPage.x));
        object->SetOorDataInt(&s.endY, ObjectUtil::roundCoordinate(s.mEndPage.y));
        object->SetRotation(s.mAngle);
        const Orvi::RectF page = ObjectUtil::convertAbsolute(s.mRect, false, note);
        if (finite(page)) object->SetRect(page, false);
        if (line) Fit();
    }
    // The base call can lead to this control's destruction. The token is copied to the stack
    // beforehand, and no member, nor anything reached through s, may be used afterwards until it
    // has been checked.
    const std::shared_ptr<bool> alive = AliveToken();
    Orvi::OrviControlImage::OnObjectChanged();
    if (!alive || !*alive) return;

    // The rectangle may differ from the layout after the base call. A line then takes its ends
    // from the object's stored values, and rendering once more brings mRect into step; the bitmap
    // itself is dropped.
    if (!ObjectUtil::isSameRect(GetRect(), s.mRect)) {
        if (line) {
            const Orvi::PointF start = ObjectUtil::convertRelativePoint(
                {static_cast<float>(object->GetOorDataInt(&s.startX)),
                 static_cast<float>(object->GetOorDataInt(&s.startY))},
                false, note);
            const Orvi::PointF end = ObjectUtil::convertRelativePoint(
                {static_cast<float>(object->GetOorDataInt(&s.endX)),
                 static_cast<float>(object->GetOorDataInt(&s.endY))},
                false, note);
            s.mStartX = start.x;
            s.mStartY = start.y;
            s.mEndX = end.x;
            s.mEndY = end.y;
            Orvi::Bitmap again;
            render(&again, false);
        } else {
            s.mRect = GetRect();
        }
    }
    s.mIsFigureMoving = false;
    s.mLinePathMoveFlag = false;
    s.mIsChanged = false;
    s.mPrevRect = s.mRect;
}

void ObjectPanelImageShape::OnPrepareDraw(const QPainter* painter) {
    PANEL_TRACE("OnPrepareDraw(painter=%p)", static_cast<const void*>(painter));
    if (Orvi::ObjectImage* object = GetControlObject()) {
        ObjectUtil::fitLineShapeToRect(object);
        Orvi::Bitmap scratch;
        // The bitmap is thrown away. The call serves to load the shape and set mRect, which then
        // becomes the baseline for OnObjectChanged.
        render(&scratch, false);
    }
    m_shape->mPrevRect = m_shape->mRect;
    Orvi::OrviControlBase::OnPrepareDraw(painter);
}

// ---- Painting

void ObjectPanelImageShape::paintHandles(QPainter* painter) {
    // The rectangles are updated even without a painter because touch handling tests against them.
    // With a half size of 15, an end at (50, 40) gives 35 to 65 across and 25 to 55 down.
    ShapeEngine& s = *m_shape;
    const float h = s.mHandleHalfSize;
    s.mStartHandleRect = {s.mStartX - h, s.mStartY - h, s.mStartX + h, s.mStartY + h};
    s.mEndHandleRect = {s.mEndX - h, s.mEndY - h, s.mEndX + h, s.mEndY + h};
    if (!painter) return;
    // The diamond is drawn once and then copied to each end: a drag paints it many times.
    if (s.handlePicture.isNull()) {
        // The picture is kept for the control's lifetime, so it relies on mHandleHalfSize and
        // handleColour() staying as they were at the first paint.
        const int side = static_cast<int>(2 * h);
        QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull()) return;
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath diamond;
        diamond.moveTo(0, h);
        diamond.lineTo(h, 0);
        diamond.lineTo(2 * h, h);
        diamond.lineTo(h, 2 * h);
        diamond.lineTo(0, h);
        p.fillPath(diamond, handleColour());
        p.end();
        s.handlePicture = picture;
    }
    for (const Orvi::RectF& r : {s.mStartHandleRect, s.mEndHandleRect}) {
        if (!finite(r)) continue;
        painter->drawImage(QPointF(std::round(r.left), std::round(r.top)), s.handlePicture);
    }
}

void ObjectPanelImageShape::OnDrawObject(QPainter* painter, Orvi::Rect* rect,
                                         Orvi::ObjectBase* object) {
    PANEL_TRACE("OnDrawObject(painter=%p,rect=%p,object=%p)", static_cast<void*>(painter),
                static_cast<void*>(rect), static_cast<void*>(object));
    ShapeEngine& s = *m_shape;
    if (!isLineShape()) {
        Orvi::OrviControlImage::OnDrawObject(painter, rect, object);
        return;
    }
    if (s.mLinePathMoveFlag) {
        // A successful render moves mRect along with the ends, so each pass adds just the step
        // since the last one: with mRect at 100, a rect at 110 shifts by 10 and the next at 115 by
        // 5.
        const float dx = rect ? static_cast<float>(rect->left) - s.mRect.left : 0.0f;
        const float dy = rect ? static_cast<float>(rect->top) - s.mRect.top : 0.0f;
        shiftLine(dx, dy);
    }
    // The QImage below refers to this bitmap's buffer without owning it, so the bitmap has to live
    // until drawing is done.
    Orvi::Bitmap scratch;
    if (painter && render(&scratch, true)) {
        // The engine's premultiplied pixels as they are, not copied.
        const QImage view(scratch.GetBuffer(), scratch.GetWidth(), scratch.GetHeight(),
                          scratch.GetRowBytes(), QImage::Format_ARGB32_Premultiplied);
        const float width = std::fabs(s.mRect.right - s.mRect.left);
        const float height = std::fabs(s.mRect.bottom - s.mRect.top);
        if (std::fabs(width - static_cast<float>(view.width())) < 0.5f &&
            std::fabs(height - static_cast<float>(view.height())) < 0.5f) {
            // At its own size (zoom 1) the picture goes on whole pixels: a plain copy.
            painter->drawImage(QPointF(std::round(s.mRect.left), std::round(s.mRect.top)), view);
        } else {
            // The picture is made in page size while the layout is scaled by zoom, so at zoom 2
            // one of 120 pixels is stretched to 240.
            painter->drawImage(QRectF(s.mRect.left, s.mRect.top, width, height), view);
        }
    }
    paintHandles(painter);
}

void ObjectPanelImageShape::OnDrawBorder(QPainter* painter, Orvi::RectF* rect,
                                         const Orvi::ObjectBase* object, bool selected) {
    PANEL_TRACE("OnDrawBorder(painter=%p,rect=%p,object=%p,selected=%d)",
                static_cast<void*>(painter), static_cast<void*>(rect),
                static_cast<const void*>(object), selected);
    if (!isLineShape()) {
        Orvi::OrviControlBase::OnDrawBorder(painter, rect, object, false);
        return;
    }
    // A line shows its two handles in place of a frame, and not while its body is being dragged.
    if (!m_shape->mLinePathMoveFlag) paintHandles(painter);
}

// ---- Touch and control events

void ObjectPanelImageShape::OnCheckTouchPosition(const Orvi::RectF* rect, int x, int y,
                                                 const Orvi::ObjectBase* object,
                                                 CTouchState* state) {
    PANEL_TRACE("OnCheckTouchPosition(rect=%p,x=%d,y=%d,object=%p,state=%p)",
                static_cast<const void*>(rect), x, y, static_cast<const void*>(object),
                static_cast<void*>(state));
    Orvi::OrviControlBase::OnCheckTouchPosition(rect, x, y, object, state);
    if (!state) return;
    ShapeEngine& s = *m_shape;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // The zone tested here is the one the base call left in state. A handle hit replaces it with a
    // corner zone, top left for the start and bottom right for the end however the line lies, and
    // so keeps ZONE_BODY from starting a move of the whole line.
    if (isLineShape()) {
        if (contains(s.mStartHandleRect, fx, fy))
            state->zone = CTouchState::ZONE_TOP_LEFT;
        else if (contains(s.mEndHandleRect, fx, fy))
            state->zone = CTouchState::ZONE_BOTTOM_RIGHT;
        if (state->zone == CTouchState::ZONE_BODY) s.mLinePathMoveFlag = true;
    } else if (state->zone == CTouchState::ZONE_BODY) {
        s.mIsFigureMoving = true;
    }
}

bool ObjectPanelImageShape::OnTouchEvent(Orvi::MotionEvent* event) {
    PANEL_TRACE("OnTouchEvent(event=%p)", static_cast<void*>(event));
    if (!event) return false;
    ShapeEngine& s = *m_shape;
    const float x = event->GetX(), y = event->GetY();
    const int action = event->GetAction() & Orvi::MotionEvent::ACTION_MASK;
    // Action 0 on a handle arms the matching flag; actions 1 and 2 then place that end at the
    // event's position. The flag stays set after action 1, until OnObjectChanged clears it.
    if (std::isfinite(x) && std::isfinite(y) && isLineShape()) {
        if (action == 0 && contains(s.mEndHandleRect, x, y)) {
            s.mIsMoveEnd = true;
        } else if (action == 0 && contains(s.mStartHandleRect, x, y)) {
            s.mIsMoveStart = true;
        } else if ((action == 1 || action == 2) && s.mIsMoveEnd) {
            s.mEndX = x;
            s.mEndY = y;
        } else if ((action == 1 || action == 2) && s.mIsMoveStart) {
            s.mStartX = x;
            s.mStartY = y;
        }
    }
    if (action == 1) SetContextMenuVisible(false);
    return Orvi::OrviControlBase::OnTouchEvent(event);
}

void ObjectPanelImageShape::OnRotationChanged(float degrees, const Orvi::ObjectBase* object) {
    PANEL_TRACE("OnRotationChanged(degrees=%f,object=%p)", degrees,
                static_cast<const void*>(object));
    if (!std::isfinite(degrees)) return;
    // The angle is kept here and written to the object by the next commit that renders. mIsChanged
    // is needed because turning can leave the rectangle the same.
    m_shape->mAngle = degrees;
    m_shape->mIsChanged = true;
    Orvi::OrviControlBase::OnRotationChanged(degrees, object);
}

void ObjectPanelImageShape::OnFlip(int direction, Orvi::ObjectBase* object) {
    PANEL_TRACE("OnFlip(direction=%d,object=%p)", direction, static_cast<void*>(object));
    if (isLineShape()) return;
    ShapeEngine& s = *m_shape;
    // Each bit toggles on its own: from state 1, direction 3 gives 2, and repeating a flip undoes
    // it. The state reaches the picture at the next figure render, through makeBitmap.
    if (direction & 2) s.mFlipState ^= 2;
    if (direction & 1) s.mFlipState ^= 1;
    if (Orvi::ObjectImage* image = GetControlObject())
        image->SetOorDataInt(&s.flipState, s.mFlipState);
}

void ObjectPanelImageShape::OnSizeChanged(int w, int h, int oldw, int oldh) {
    PANEL_TRACE("OnSizeChanged(w=%d,h=%d,oldw=%d,oldh=%d)", w, h, oldw, oldh);
    Orvi::OrviControlBase::OnSizeChanged(w, h, oldw, oldh);
    // The page ends are the fixed reference when the view changes. The control's ends are worked
    // out from them and not the other way round, so repeated resizing adds up no error.
    ShapeEngine& s = *m_shape;
    NoteHelper* note = getNote();
    // A page x of exactly 0 counts as no point.
    if (s.mStartPage.x != 0) {
        const Orvi::PointF p = ObjectUtil::convertRelativePoint(s.mStartPage, false, note);
        s.mStartX = p.x;
        s.mStartY = p.y;
    }
    if (s.mEndPage.x != 0) {
        const Orvi::PointF p = ObjectUtil::convertRelativePoint(s.mEndPage, false, note);
        s.mEndX = p.x;
        s.mEndY = p.y;
        s.mRect = GetRect();
        // Naming the base class bypasses this class's commit, so the picture and stored ends are
        // not rewritten by it.
        Orvi::OrviControlImage::OnObjectChanged();
    }
}

// ---- Properties

void ObjectPanelImageShape::setImageRect(float width, float height) {
    PANEL_TRACE("setImageRect(width=%f,height=%f)", width, height);
    Orvi::ObjectImage* object = GetControlObject();
    if (!object || !std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0)
        return;
    ShapeEngine& s = *m_shape;
    if (isLineShape()) {
        // The size is the distance between the page ends, without margins, and the line grows
        // about its middle. From x = 100 to 300 with width 260, grow is 30 and the ends become 70
        // and 330; a smaller width makes grow negative and pulls them in.
        Orvi::PointF start = s.mStartPage, end = s.mEndPage;
        if (s.mEndX > s.mStartX) {
            const float grow = (width - (end.x - start.x)) / 2;
            start.x -= grow;
            end.x += grow;
        } else {
            // For a line that runs the other way the signs swap, which keeps its direction: 300 to
            // 100 becomes 330 to 70.
            const float grow = (width - (start.x - end.x)) / 2;
            start.x += grow;
            end.x -= grow;
        }
        if (s.mEndY > s.mStartY) {
            const float grow = (height - (end.y - start.y)) / 2;
            start.y -= grow;
            end.y += grow;
        } else {
            const float grow = (height - (start.y - end.y)) / 2;
            start.y += grow;
            end.y -= grow;
        }
        if (start.x == s.mStartPage.x && start.y == s.mStartPage.y && end.x == s.mEndPage.x &&
            end.y == s.mEndPage.y)
            return;
        if (!finite(start) || !finite(end)) return;
        NoteHelper* note = getNote();
        const Orvi::PointF a = ObjectUtil::convertRelativePoint(start, false, note);
        const Orvi::PointF b = ObjectUtil::convertRelativePoint(end, false, note);
        s.mStartX = a.x;
        s.mStartY = a.y;
        s.mEndX = b.x;
        s.mEndY = b.y;
        s.mIsChanged = true;
        // After a successful render the commit works out the page ends from the control's ends
        // just set, so they are not assigned here.
        OnObjectChanged();
        return;
    }
    // A line may be flat in one direction, so zero is refused for figures alone.
    if (width == 0 || height == 0) return;
    Orvi::RectF rect = object->GetRect();
    // Half the difference goes to each side, which keeps the centre: a rectangle from 10 to 50 set
    // to width 60 becomes 0 to 60.
    const float dh = (height - (rect.bottom - rect.top)) / 2;
    const float dw = (width - (rect.right - rect.left)) / 2;
    rect.top -= dh;
    rect.bottom += dh;
    rect.left -= dw;
    rect.right += dw;
    if (!finite(rect)) return;
    object->SetRect(rect, false);
    s.mIsChanged = true;
    Fit();
    OnObjectChanged();
}

void ObjectPanelImageShape::setStrokeSize(float size, float pageWidthRatio) {
    PANEL_TRACE("setStrokeSize(size=%f,pageWidthRatio=%f)", size, pageWidthRatio);
    Orvi::ObjectImage* object = GetControlObject();
    if (!object || !std::isfinite(size) || !std::isfinite(pageWidthRatio)) return;
    ShapeEngine& s = *m_shape;
    // Loading has to come before the new weight is set, because setVmlMetaInfo replaces weight and
    // colours with the stored ones.
    if (!s.engine.getIsValidEngine()) setVmlMetaInfo();
    // The limits are applied before scaling, so they bound the argument and not the resulting
    // weight.
    size = std::clamp(size, static_cast<float>(kMinStrokeSize), static_cast<float>(kMaxStrokeSize));
    s.mStrokeWeight = ObjectUtil::scaleLineWidth(pageWidthRatio, size);
    s.engine.setStrokeSize(s.mStrokeWeight);
    object->SetOorDataInt(&s.strokeWeight,
                          ObjectUtil::toStoredInt(static_cast<double>(s.mStrokeWeight) * 1000));
    s.mIsChanged = true;
    OnObjectChanged();
}

float ObjectPanelImageShape::getStrokeSize() {
    PANEL_TRACE("getStrokeSize()");
    // This is the weight after scaleLineWidth, or as loaded from the object, not the size given to
    // setStrokeSize.
    return m_shape->mStrokeWeight;
}

void ObjectPanelImageShape::setStrokeColor(int colour) {
    PANEL_TRACE("setStrokeColor(colour=%d)", colour);
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return;
    ShapeEngine& s = *m_shape;
    if (!s.engine.getIsValidEngine()) setVmlMetaInfo();
    // The colour is kept in three forms that must agree: the integer for LineKey, the engine's own
    // for rendering and the text for storage.
    s.mStrokeColor = colour;
    s.engine.setStrokeColorInt(colour);
    s.mStrokeColorText = colourText(colour);
    Orvi::String text;
    if (text.Construct(s.mStrokeColorText.c_str())) object->SetOorDataString(&s.strokeColor, &text);
    s.mIsChanged = true;
    OnObjectChanged();
}

int ObjectPanelImageShape::getStrokeColor() {
    PANEL_TRACE("getStrokeColor()");
    if (!GetControlObject() || isLineShape()) return 0;
    return m_shape->engine.getStrokeColor();
}

void ObjectPanelImageShape::setFill(int colour) {
    PANEL_TRACE("setFill(colour=%d)", colour);
    Orvi::ObjectImage* object = GetControlObject();
    // isLineShape also loads an engine that is not yet valid, so the stored colours are read
    // before the new one replaces them.
    if (!object || isLineShape()) return;
    ShapeEngine& s = *m_shape;
    s.mFillColor = colour;
    s.engine.setFillColorInt(colour);
    s.mFillColorText = colourText(colour);
    Orvi::String text;
    if (text.Construct(s.mFillColorText.c_str())) object->SetOorDataString(&s.fillColor, &text);
    s.mIsChanged = true;
    OnObjectChanged();
}

int ObjectPanelImageShape::getFill() {
    PANEL_TRACE("getFill()");
    if (!GetControlObject() || isLineShape()) return 0;
    return m_shape->engine.getFillColor();
}

int ObjectPanelImageShape::getMinStrokeSize() {
    return kMinStrokeSize;
}

int ObjectPanelImageShape::getMaxStrokeSize() {
    return kMaxStrokeSize;
}

float ObjectPanelImageShape::getObjectWidth() {
    PANEL_TRACE("getObjectWidth()");
    if (!isLineShape()) return ObjectPanelImage::getObjectWidth();
    // The distance between the page ends, without the margins in mRect and whichever way the line
    // runs; setImageRect takes the same measure.
    return std::fabs(m_shape->mEndPage.x - m_shape->mStartPage.x);
}

float ObjectPanelImageShape::getObjectHeight() {
    PANEL_TRACE("getObjectHeight()");
    if (!isLineShape()) return ObjectPanelImage::getObjectHeight();
    return std::fabs(m_shape->mEndPage.y - m_shape->mStartPage.y);
}

}  // namespace ControlCore
