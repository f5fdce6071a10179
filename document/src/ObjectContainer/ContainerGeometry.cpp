// The container's geometry: its rect computed from its children, the re-fit after the child set
// changes, moving, resizing and mirroring the children with the container, turning them about its
// centre, and how far its drawing reaches.
#include <algorithm>
#include <cmath>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectContainer/ObjectContainerImpl.h"
#include "ObjectStroke/ObjectStrokeImpl.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "orvi/Handle.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// Halves the sum of opposite edges, so a rect whose edges are swapped by mirroring still gives the
// same centre.
PointF Centre(const RectF& r) {
    return PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The child's rect in the container's unturned frame, as GetRect merges it.
RectF ChildBounds(ObjectBase* child, float rotation) {
    const RectF c = child->GetRect();
    // The box keeps its sides parallel to the axes. Turning its corners about the child's centre
    // by rotation and then about the origin by -rotation cancels the turn and leaves only a shift,
    // which carries the centre to its place in the unturned frame. The minimum and maximum below
    // absorb rounding.
    const PointF centre = Centre(c);
    const RectF b = Doc::GetRotatedBoundingRect(
        c, ObjectContainer::SnapToQuadrant(child->GetRotation() - rotation));
    const PointF corners[4] = {
        {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    RectF out;
    for (int i = 0; i < 4; ++i) {
        PointF p = Doc::RotatePointF(corners[i], centre, rotation);
        p = Doc::RotatePointF(p, PointF{0, 0}, -rotation);
        if (i == 0) {
            out = RectF{p.x, p.y, p.x, p.y};
        } else {
            out.left = std::min(out.left, p.x);
            out.top = std::min(out.top, p.y);
            out.right = std::max(out.right, p.x);
            out.bottom = std::max(out.bottom, p.y);
        }
    }
    return out;
}

// The union of the children's bounds (the visible ones, or all) in the unturned frame.
RectF ChildrenBounds(ObjectContainerImpl& body, float rotation, bool visibleOnly) {
    RectF running;
    // The first child's bounds replace the default rect instead of being merged with it, so a
    // container far from the origin is not stretched by a rect that belongs to no child.
    bool first = true;
    body.ForEachChild([&](ObjectBase* child) {
        if (visibleOnly && !child->IsVisible()) return;
        const RectF b = ChildBounds(child, rotation);
        if (first) {
            running = b;
            first = false;
        } else {
            Doc::UnionRectF(&running, &running, &b);
        }
    });
    return running;
}

// How far the drawing of the visible children reaches beyond their rects.
float ChildrenMargin(const ObjectContainer& container, float margin) {
    // The margin passed in is a floor: each child can raise it but not lower it, and a container
    // without a body hands it back unchanged. The result is the largest single reach, not a sum.
    ObjectContainerImpl* body = ObjectContainerImpl::Of(&container);
    if (!body) return margin;
    body->ForEachChild([&](ObjectBase* child) {
        if (!child->IsVisible()) return;
        switch (child->GetType()) {
            case ObjectBase::TYPE_STROKE: {
                const auto* stroke = static_cast<const ObjectStroke*>(child);
                const float size = stroke->GetPenSize();
                // Half the pen's width lies outside the path, plus 4. A size of 10 gives 9, and
                // the marker pen adds another half, making 14.
                float v = size / 2 + 4;
                const String* pen = stroke->GetPenName();
                if (pen && pen->GetPointer() && pen->CompareTo(kMarkerPenName) == 0) v += size / 2;
                margin = std::max(margin, v);
                break;
            }
            case ObjectBase::TYPE_TEXT_BOX:
                margin = std::max(margin,
                                  static_cast<const ObjectTextBox*>(child)->GetLineBorderWidth());
                break;
            case ObjectBase::TYPE_IMAGE: {
                const auto* image = static_cast<const ObjectImage*>(child);
                const ObjectImage::BorderType type = image->GetBorderType();
                // An image border can differ per side, so its widest side counts. Other border
                // types have one line width, and no border leaves the margin alone.
                if (type == ObjectImage::BORDER_TYPE_IMAGE) {
                    margin = std::max(
                        {margin, image->GetImageBorderLeftWidth(), image->GetImageBorderTopWidth(),
                         image->GetImageBorderRightWidth(), image->GetImageBorderBottomWidth()});
                } else if (type != ObjectImage::BORDER_TYPE_NONE) {
                    margin = std::max(margin, image->GetLineBorderWidth());
                }
                break;
            }
            case ObjectBase::TYPE_CONTAINER:
                // The nested container starts from the margin found so far and returns the larger
                // value, so its result can be assigned directly.
                margin = ChildrenMargin(*static_cast<const ObjectContainer*>(child), margin);
                break;
            default:
                break;
        }
    });
    return margin;
}

}  // namespace

// Rounds an angle to the nearest quarter turn, whatever its sign or number of turns: -80 becomes
// 280 and gives 270, and 405 becomes 45 and gives 90. The upper end belongs to the next quadrant.
// A value that fits no range, such as NaN, gives -1, which SetRect treats as "do not scale the
// size".
float ObjectContainer::SnapToQuadrant(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 0 && a < 45) return 0;
    if (a >= 45 && a < 135) return 90;
    if (a >= 135 && a < 225) return 180;
    if (a >= 225 && a < 315) return 270;
    if (a >= 315 && a < 360) return 0;
    return -1;
}

// Call this after the child set has changed. Raising rectRefreshPending lets the internal SetRect
// store the fitted rect; without the flag that call returns without storing anything. The children
// are not moved.
void ObjectContainerImpl::Refit() {
    RectF fitted;
    ForEachChild([&](ObjectBase* child) {
        if (!child->IsVisible()) return;
        const RectF b = Doc::GetRotatedBoundingRect(
            child->GetRect(), ObjectContainer::SnapToQuadrant(child->GetRotation()));
        Doc::UnionRectF(&fitted, &fitted, &b);
    });
    rectRefreshPending = true;
    owner->SetRect(fitted, true);
}

// The rect is computed from the visible children on every call, not read from the base's stored
// rect. The union is made in a frame turned back about the origin, so the last step turns its
// centre about that same origin.
RectF ObjectContainer::GetRect() const {
    ORVI_BODY_OR(RectF{}, Doc::kFail);
    const float rotation = GetRotation();
    const RectF running = ChildrenBounds(*m_impl, rotation, true);
    return Doc::RotateRectCenter(running, PointF{0, 0}, rotation);
}

RectF ObjectContainer::GetDrawnRect() const {
    ORVI_BODY_OR(RectF{}, Doc::kFail);
    RectF r = GetRect();
    const float m = ChildrenMargin(*this, 0);
    // The margin is added on all four sides before turning, while the sides still follow the
    // container's own axes. With a margin of 9, the rect 0, 0, 100, 50 becomes -9, -9, 109, 59.
    r = RectF{r.left - m, r.top - m, r.right + m, r.bottom + m};
    const float rotation = GetRotation();
    return rotation != 0 ? Doc::GetRotatedBoundingRect(r, rotation) : r;
}

bool ObjectContainer::SetRect(RectF rect, bool internal) {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectContainerImpl& body = *m_impl;
    // The internal form only stores a rect and leaves the children where they are. It uses up the
    // flag Refit raised, so one re-fit allows one store.
    if (internal) {
        if (!body.rectRefreshPending) {
            ORVI_DOC_LOG("SetRect(true) / when the para is true, just do nothing");
            return true;
        }
        body.rectRefreshPending = false;
        return t_SetRect(rect);
    }
    // A side of no length would scale every resized child to nothing, and no later resize could
    // bring the sizes back.
    if (rect.left == rect.right || rect.top == rect.bottom) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "Width or height is 0. (Input Rect : %f %f %f %f)",
                         static_cast<double>(rect.left), static_cast<double>(rect.top),
                         static_cast<double>(rect.right), static_cast<double>(rect.bottom));
    }
    RectF o = GetRect();
    if (Doc::SameRect(rect, o)) return true;
    RectF n = rect;
    // Swapped edges ask for mirroring. The swap is remembered and n put in order, so the scales
    // below stay positive.
    const bool flipX = n.left > n.right;
    const bool flipY = n.bottom < n.top;
    if (flipX) std::swap(n.left, n.right);
    if (flipY) std::swap(n.top, n.bottom);
    if (Doc::SameRect(n, o) && !flipX && !flipY) return true;

    const float rot = GetRotation();
    // With no visible child the computed rect has no size; the children are then placed by the
    // rect of all of them, and a side of no size is moved without being scaled.
    if (o.right == o.left || o.bottom == o.top) {
        o = Doc::RotateRectCenter(ChildrenBounds(body, rot, false), PointF{0, 0}, rot);
    }
    // With o from 0 to 100 and n from 10 to 60, sx is 0.5. A child centred at 20 then goes to 20 *
    // 0.5 + 10 = 20, or to 60 - 20 * 0.5 = 50 when mirrored.
    const float sx = o.right != o.left ? (n.right - n.left) / (o.right - o.left) : 1.0f;
    const float sy = o.bottom != o.top ? (n.bottom - n.top) / (o.bottom - o.top) : 1.0f;
    const PointF oc = Centre(o);
    const PointF nc = Centre(n);

    body.ForEachChild([&](ObjectBase* child) {
        RectF c = child->GetRect();
        float w = c.right - c.left;
        float h = c.bottom - c.top;
        const float rel = child->GetRotation() - rot;
        // Scaling has to follow the container's axes, so the child's centre is first turned back
        // about the old centre. It is turned forward again about the new centre once placed.
        if (rot != 0) c = Doc::RotateRectCenter(c, oc, -rot);
        float cx = (c.left + c.right) / 2;
        float cy = (c.top + c.bottom) / 2;
        const float q = SnapToQuadrant(rel);
        if (body.invisibleChildResizing || child->IsVisible()) {
            if (q == 0 || q == 180) {
                w *= sx;
                h *= sy;
            } else if (q == 90 || q == 270) {
                // A child lying a quarter turn from the container has its width along the
                // container's height, so the two scales change places.
                w *= sy;
                h *= sx;
            }
            cx = flipX ? n.right - (cx - o.left) * sx : (cx - o.left) * sx + n.left;
            cy = flipY ? n.bottom - (cy - o.top) * sy : (cy - o.top) * sy + n.top;
        } else {
            // An invisible child that is not to be resized keeps its size and its distance from
            // the container's edge, or from the opposite edge when mirrored.
            cx = flipX ? n.right - (cx - o.left) : cx - o.left + n.left;
            cy = flipY ? n.bottom - (cy - o.top) : cy - o.top + n.top;
        }
        c = RectF{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
        if (rot != 0) c = Doc::RotateRectCenter(c, nc, rot);
        // The swapped edges pass the mirroring on to the child; a nested container reads them as
        // its own flip and mirrors its children in turn.
        if (flipY) std::swap(c.top, c.bottom);
        if (flipX) std::swap(c.left, c.right);
        child->SetRect(c, false);
    });
    // The base receives the rect as it was passed, swapped edges included.
    return ObjectBase::SetRect(rect, true);
}

bool ObjectContainer::SetRotation(float degrees) {
    ORVI_BODY_OR(false, Doc::kFail);
    // The pivot comes from the stored rect, not the one computed from visible children, and is
    // read once before any child moves, so all children turn about the same point.
    const RectF stored = ObjectBase::GetRect();
    const PointF pivot = Centre(stored);
    if (!m_impl->handles.empty()) {
        const float delta = degrees - GetRotation();
        m_impl->ForEachChild([&](ObjectBase* child) {
            const RectF c = child->GetRect();
            if (!Doc::IsZeroRect(c)) child->SetRect(Doc::RotateRectCenter(c, pivot, delta), false);
            // Children turn by the difference, which keeps their angle to the container. Going
            // from 30 to 90 turns a child at 45 to 105. A child with a zero rect is turned but not
            // moved.
            child->SetRotation(child->GetRotation() + delta);
        });
    }
    return ObjectBase::SetRotation(degrees);
}

}  // namespace Orvi
