/*
 * Drives the crop frame, a placeholder image that is moved over the target object named by the
 * manager's getCropObject. OnDrawObject records in lastCropRect where the frame was drawn, in page
 * coordinates. On the lift, HandleTouchEvent has adjustCropRect bring that rect back towards the
 * target and give it to the placeholder, then fits the control and announces the change. OnDraw
 * adds the target's outline. The target's own rotation is never read here; the placeholder's angle
 * serves for both.
 */
#include "ObjectPanelImageCrop/ObjectPanelImageCrop.h"

#include <QPainter>
#include <QPen>
#include <QPointF>
#include <cmath>
#include <memory>

#include "CanvasHelper/CanvasHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectImage.h"
#include "orvi/OrviControlGeometry.h"

namespace ControlCore {

namespace {

bool finiteRect(const Orvi::RectF& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom);
}

bool allZero(const Orvi::RectF& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

Orvi::PointF centreOf(const Orvi::RectF& r) {
    return {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
}

}  // namespace

struct ObjectPanelImageCrop::State {
    ObjectPanelManager* manager = nullptr;
    // All zeros means that no drawn position has been recorded yet; adjustCropRect then falls back
    // on the placeholder's own rect.
    Orvi::RectF lastCropRect{0, 0, 0, 0};
};

ObjectPanelImageCrop::ObjectPanelImageCrop(Orvi::PageDoc* pageDoc, NoteHelper* note,
                                           ObjectPanelManager* manager)
    : ObjectPanelImage(pageDoc, note), m_crop(new State) {
    PANEL_TRACE("ObjectPanelImageCrop(pageDoc=%p,note=%p,manager=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note), static_cast<void*>(manager));
    ObjectPanelImageCrop::Construct();
    m_crop->manager = manager;
}

ObjectPanelImageCrop::~ObjectPanelImageCrop() {
    delete m_crop;
    m_crop = nullptr;
    PANEL_TRACE("~ObjectPanelImageCrop()");
}

bool ObjectPanelImageCrop::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelImage::Construct();
}

void ObjectPanelImageCrop::changeImage(const Orvi::Bitmap* bitmap, int extData) {
    PANEL_TRACE("changeImage(bitmap=%p,extData=%d)", static_cast<const void*>(bitmap), extData);
}

void ObjectPanelImageCrop::onDeselect() {
    PANEL_TRACE("onDeselect()");
}

Orvi::RectF ObjectPanelImageCrop::lastCropRect() const {
    return m_crop->lastCropRect;
}

void ObjectPanelImageCrop::HandleMoveControl(const Orvi::Point* point,
                                             const Orvi::Point* localPoint) {
    PANEL_TRACE("HandleMoveControl(point=%p,localPoint=%p)", static_cast<const void*>(point),
                static_cast<const void*>(localPoint));
    Orvi::OrviControlBase::HandleMoveControl(point, localPoint);
}

void ObjectPanelImageCrop::OnRectChanged(const Orvi::RectF* rect, const Orvi::ObjectBase* object) {
    // The control's host hears nothing of the placeholder's moves.
    PANEL_TRACE("OnRectChanged(rect=%p,object=%p)", static_cast<const void*>(rect),
                static_cast<const void*>(object));
}

void ObjectPanelImageCrop::OnFlip(int direction, Orvi::ObjectBase* object) {
    // The engine's own, which mirrors nothing: the placeholder has no picture to flip.
    PANEL_TRACE("OnFlip(direction=%d,object=%p)", direction, static_cast<void*>(object));
    Orvi::OrviControlBase::OnFlip(direction, object);
}

void ObjectPanelImageCrop::Close() {
    PANEL_TRACE("Close()");
    ObjectPanelImage::Close();
}

bool ObjectPanelImageCrop::OnTouchEvent(Orvi::MotionEvent* event) {
    PANEL_TRACE("OnTouchEvent(event=%p)", static_cast<void*>(event));
    if (!event) return false;
    const int action = event->GetAction() & Orvi::MotionEvent::ACTION_MASK;
    // Taken in case the base destroys this control while it handles the event. The token is
    // checked before this is touched again; result and action are locals and stay usable either
    // way.
    const std::shared_ptr<bool> alive = AliveToken();
    // Goes straight to OrviControlBase, past ObjectPanelImage::OnTouchEvent, which would hide the
    // menu on the same action that shows it here.
    const bool result = Orvi::OrviControlBase::OnTouchEvent(event);
    if (alive && *alive && action == 1) SetContextMenuVisible(true);
    return result;
}

bool ObjectPanelImageCrop::HandleTouchEvent(Orvi::MotionEvent* event) {
    PANEL_TRACE("HandleTouchEvent(event=%p)", static_cast<void*>(event));
    if (!event) return false;
    const float x = event->GetX();
    const float y = event->GetY();
    const int action = event->GetAction() & Orvi::MotionEvent::ACTION_MASK;
    const bool finite = std::isfinite(x) && std::isfinite(y);
    if (action == 0) {
        if (!finite) return false;
        if (!isInsideControl(x, y)) {
            // Beside the crop rect: the menu, and the crop goes on.
            if (m_crop->manager) m_crop->manager->setVisibleContextMenu(true);
            // Answering true without calling the base keeps the engine from handling this touch as
            // one on the control.
            return true;
        }
    } else if (action == 1 && finite) {
        // The order matters: the rect is corrected, Fit follows the corrected rect, and only then
        // is the change announced. The announcement may end this control's life, so the token is
        // checked before the base is called. A lift with a non-finite position skips all this and
        // goes to the base.
        adjustCropRect();
        Fit();
        const std::shared_ptr<bool> alive = AliveToken();
        OnObjectChanged();
        if (!alive || !*alive) return true;
    }
    return Orvi::OrviControlBase::HandleTouchEvent(event);
}

bool ObjectPanelImageCrop::isInsideControl(float x, float y) {
    const Orvi::RectF rect = GetRect();
    Orvi::ObjectImage* placeholder = GetControlObject();
    const float rotation = placeholder ? placeholder->GetRotation() : 0.0f;
    if (!finiteRect(rect) || !std::isfinite(rotation)) return false;
    // Turning the point back lets it be tested against the upright rect. With a rect of
    // 0,0,200,100 turned by 90 degrees, the point 100,140 lies 90 below the centre 100,50; turned
    // back it lies 90 to the side of the centre at y 50, which is inside.
    if (rotation != 0) {
        const Orvi::PointF c = centreOf(rect);
        const Orvi::PointF turned =
            GetRotatePoint(ObjectUtil::toStoredInt(x), ObjectUtil::toStoredInt(y), c.x, c.y,
                           -static_cast<double>(rotation));
        x = turned.x;
        y = turned.y;
    }
    // The zone the engine gives this point: a handle or the body belongs to the control even
    // where it reaches past the margin.
    if (placeholder) {
        if (const Orvi::RectF* border = GetBorderRect(0)) {
            const Orvi::RectF b = *border;
            Orvi::ControlTouchState state;
            Orvi::OrviControlBase::OnCheckTouchPosition(
                &b, ObjectUtil::toStoredInt(x), ObjectUtil::toStoredInt(y), placeholder, &state);
            // The rotate handle doesn't count as part of the frame, so a touch on it is inside
            // only if the margin test below says so.
            if (state.zone != Orvi::ControlTouchState::ZONE_NONE &&
                state.zone != Orvi::ControlTouchState::ZONE_ROTATE)
                return true;
        }
    }
    return rect.left - kTouchMargin < x && x < rect.right + kTouchMargin &&
           rect.top - kTouchMargin < y && y < rect.bottom + kTouchMargin;
}

// Moves n back towards t, both upright in the same frame. A side that crosses is pulled to kInset
// within the edge and the opposite side follows, which keeps the size. With t at 0,0,100,100, n at
// -20,10,30,60 and a small inset, left becomes kInset and right kInset + 50, while top and bottom
// stay.
Orvi::RectF ObjectPanelImageCrop::keepInside(Orvi::RectF n, Orvi::RectF t) {
    // Signed sizes, taken before anything moves: a mirrored rect, with right below left, keeps its
    // sign through the shifts.
    const float w = n.right - n.left;
    const float h = n.bottom - n.top;
    const float tw = t.right - t.left;
    const float th = t.bottom - t.top;
    if (n.left < t.left) {
        n.left = t.left + kInset;
        n.right = n.left + w;
    }
    if (n.right > t.right) {
        n.right = t.right - kInset;
        n.left = n.right - w;
    }
    if (n.top < t.top) {
        n.top = t.top + kInset;
        n.bottom = n.top + h;
    }
    if (n.bottom > t.bottom) {
        n.bottom = t.bottom - kInset;
        n.top = n.bottom - h;
    }
    // The next tests look at the other sides. With t starting at 0, a mirrored rect with left 20
    // and right -10 passes the first test, and only this one sees that its right side lies
    // outside.
    if (n.right < t.left) {
        n.right = t.left + kInset;
        n.left = n.right - w;
    }
    if (n.bottom < t.top) {
        n.bottom = t.top + kInset;
        n.top = n.bottom - h;
    }
    if (n.left > t.right) {
        n.left = t.right - kInset;
        n.right = n.left + w;
    }
    if (n.top > t.bottom) {
        n.top = t.bottom - kInset;
        n.bottom = n.top + h;
    }
    // Too wide or too tall: the target's size less the inset on both sides; a target too small
    // for two insets is taken whole rather than turned inside out.
    const bool narrow = tw < 2 * kInset;
    const bool low = th < 2 * kInset;
    // Size is judged after the shifts, since moving can't cure a rect too large for t. A width of
    // 170 against 100 ends as kInset to 100 - kInset, if two insets fit.
    if (n.right - n.left > tw) {
        n.left = narrow ? t.left : t.left + kInset;
        n.right = narrow ? t.right : t.right - kInset;
    }
    if (n.left - n.right > tw) {
        n.left = narrow ? t.right : t.right - kInset;
        n.right = narrow ? t.left : t.left + kInset;
    }
    if (n.bottom - n.top > th) {
        n.top = low ? t.top : t.top + kInset;
        n.bottom = low ? t.bottom : t.bottom - kInset;
    }
    if (n.top - n.bottom > th) {
        n.top = low ? t.bottom : t.bottom - kInset;
        n.bottom = low ? t.top : t.top + kInset;
    }
    return n;
}

void ObjectPanelImageCrop::adjustCropRect() {
    PANEL_TRACE("adjustCropRect()");
    Orvi::ObjectBase* target = m_crop->manager ? m_crop->manager->getCropObject() : nullptr;
    Orvi::ObjectImage* placeholder = GetControlObject();
    if (!target || !placeholder) return;
    const Orvi::RectF t = target->GetRect();
    Orvi::RectF s = m_crop->lastCropRect;
    if (allZero(s)) s = placeholder->GetRect();
    const double a = placeholder->GetRotation();
    if (!finiteRect(t) || !finiteRect(s) || !std::isfinite(a)) {
        ORVI_LOG(0, "[CORE] ", "adjustCropRect: a rect or angle that is not finite; unchanged");
        return;
    }
    // Points go to the engine's turn as whole numbers (clamped to the int range).
    auto turn = [this](float x, float y, Orvi::PointF c, double degrees) {
        return GetRotatePoint(ObjectUtil::toStoredInt(x), ObjectUtil::toStoredInt(y), c.x, c.y,
                              degrees);
    };
    const Orvi::PointF cs = centreOf(s);
    // As in setCropRect, the corners go to their turned places about the frame's centre and then
    // back about the target's centre, so that n can be compared with the target's upright rect.
    const Orvi::PointF p1 = turn(s.left, s.top, cs, a);
    const Orvi::PointF p2 = turn(s.right, s.bottom, cs, a);
    const Orvi::PointF ct = centreOf(t);
    const Orvi::PointF n1 = turn(p1.x, p1.y, ct, -a);
    const Orvi::PointF n2 = turn(p2.x, p2.y, ct, -a);
    Orvi::RectF n{n1.x, n1.y, n2.x, n2.y};
    if (n.left < t.left || n.top < t.top || n.right > t.right || n.bottom > t.bottom ||
        n.right < t.left || n.bottom < t.top || n.left > t.right || n.top > t.bottom) {
        n = keepInside(n, t);
        // The corrected corners return to the page by the target's turn. Their midpoint is the
        // frame's new centre, and turning back about it gives the upright rect that, rotated by a,
        // covers the same place.
        const Orvi::PointF r1 = turn(n.left, n.top, ct, a);
        const Orvi::PointF r2 = turn(n.right, n.bottom, ct, a);
        const Orvi::PointF c{r1.x + (r2.x - r1.x) / 2, r1.y + (r2.y - r1.y) / 2};
        const Orvi::PointF q1 = turn(r1.x, r1.y, c, -a);
        const Orvi::PointF q2 = turn(r2.x, r2.y, c, -a);
        s = Orvi::RectF{q1.x, q1.y, q2.x, q2.y};
    }
    placeholder->SetRect(s, false);
}

void ObjectPanelImageCrop::OnDrawObject(QPainter* painter, Orvi::Rect* rect,
                                        Orvi::ObjectBase* object) {
    PANEL_TRACE("OnDrawObject(painter=%p,rect=%p,object=%p)", static_cast<void*>(painter),
                static_cast<void*>(rect), static_cast<void*>(object));
    if (rect) {
        Orvi::RectF r{static_cast<float>(rect->left), static_cast<float>(rect->top),
                      static_cast<float>(rect->right), static_cast<float>(rect->bottom)};
        // Only the size of rect is kept; its centre is moved to that of the bound box. A 40 by 20
        // rect at 0,0 with a box centred on 120,60 becomes 100,50,140,70. The caller's rect isn't
        // altered by this.
        const Orvi::RectF box = GetBoundBox(0);
        const Orvi::PointF from = centreOf(r);
        const Orvi::PointF to = centreOf(box);
        const float dx = to.x - from.x, dy = to.y - from.y;
        r = Orvi::RectF{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        const Orvi::RectF page = ObjectUtil::convertAbsolute(r, false, getNote());
        // A non-finite result leaves the previous rect in place, so adjustCropRect works from the
        // last finite one.
        if (finiteRect(page)) m_crop->lastCropRect = page;
    }
    Orvi::OrviControlImage::OnDrawObject(painter, rect, object);
}

void ObjectPanelImageCrop::OnDraw(QPainter* painter) {
    PANEL_TRACE("OnDraw(painter=%p)", static_cast<void*>(painter));
    const Orvi::ObjectBase* target = m_crop->manager ? m_crop->manager->getCropObject() : nullptr;
    // Without a target the base isn't called either, so this call draws nothing at all.
    if (!target) return;
    NoteHelper* note = getNote();
    CanvasHelper* canvas = note ? note->getCanvasHelper() : nullptr;
    Orvi::RectF r = ObjectUtil::convertRelative(target->GetRect(), note);
    const Orvi::PointF frame = canvas ? canvas->getFrameStartPosition() : Orvi::PointF{0, 0};
    r = Orvi::RectF{r.left + frame.x, r.top + frame.y, r.right + frame.x, r.bottom + frame.y};
    Orvi::ObjectImage* placeholder = GetControlObject();
    const double a = placeholder ? placeholder->GetRotation() : 0.0;
    // Only the outline is skipped for a null painter or non-finite numbers; the base draw below
    // still runs.
    if (painter && finiteRect(r) && std::isfinite(a)) {
        const Orvi::PointF c = centreOf(r);
        auto corner = [&](float x, float y) {
            const Orvi::PointF p =
                GetRotatePoint(ObjectUtil::toStoredInt(x), ObjectUtil::toStoredInt(y), c.x, c.y, a);
            return QPointF(ObjectUtil::toStoredInt(p.x), ObjectUtil::toStoredInt(p.y));
        };
        const QPointF tl = corner(r.left, r.top), tr = corner(r.right, r.top);
        const QPointF br = corner(r.right, r.bottom), bl = corner(r.left, r.bottom);
        // Saving and restoring keeps the outline's pen out of the base draw, which comes
        // afterwards and so paints over the outline.
        painter->save();
        painter->setPen(
            QPen(outlineColour(), kOutlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawLine(tl, tr);
        painter->drawLine(tr, br);
        painter->drawLine(br, bl);
        painter->drawLine(bl, tl);
        painter->restore();
    }
    Orvi::OrviControlImage::OnDraw(painter);
}

}  // namespace ControlCore
