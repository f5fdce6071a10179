#include "OrviControlList/ObjectGroup.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "OrviControlBase/ControlGesture.h"
#include "Util/EngineMath.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviObjectUtilEventListener.h"
#include "orvi/SdkUtils.h"

namespace Orvi {

namespace {

namespace CG = ControlGesture;

constexpr float kWithin = 0.0001f;

PointF Centre(const RectF& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool SameRect(const RectF& a, const RectF& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

ControlObjectGroup::~ControlObjectGroup() {
    delete mMembers;
}

bool ControlObjectGroup::Construct() {
    return ObjectBase::Construct(TYPE_CONTAINER, false);
}

bool ControlObjectGroup::RotateAbout(float x, float y, float cx, float cy, double degrees,
                                     PointF* out) {
    int ix = 0, iy = 0;
    if (!out || !CG::ToWholePixel(x, &ix) || !CG::ToWholePixel(y, &iy)) return false;
    const double a = degrees * 3.141592653589793 / 180;
    const double dx = ix - static_cast<double>(cx), dy = iy - static_cast<double>(cy);
    out->x = static_cast<float>(cx + dx * std::cos(a) - dy * std::sin(a));
    out->y = static_cast<float>(cy + dx * std::sin(a) + dy * std::cos(a));
    return std::isfinite(out->x) && std::isfinite(out->y);
}

bool ControlObjectGroup::Refresh() const {
    mGroupCoordinateInfo.Reset();
    if (!mUtilListener) return false;
    mUtilListener->OnRequestCoordinateInfo(&mGroupCoordinateInfo);
    return mGroupCoordinateInfo.AcceptHostAnswer();
}

RectF ControlObjectGroup::MemberView(const ObjectBase* member) const {
    RectF r = member->GetRect();
    mGroupCoordinateInfo.ToView(&r);
    return r;
}

void ControlObjectGroup::Remember() const {
    mSeen.clear();
    const int count = mMembers ? mMembers->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const ObjectBase* m = mMembers->Get(i);
        mSeen.push_back(m ? Seen{m->GetRect(), m->GetRotation()} : Seen{});
    }
}

bool ControlObjectGroup::MembersChangedElsewhere() const {
    const int count = mMembers ? mMembers->GetCount() : 0;
    if (static_cast<int>(mSeen.size()) != count) return true;
    for (int i = 0; i < count; ++i) {
        const ObjectBase* m = mMembers->Get(i);
        if (!m) continue;
        const float rotation = m->GetRotation();
        if (!SameRect(m->GetRect(), mSeen[i].rect) ||
            !(rotation == mSeen[i].rotation ||
              (std::isnan(rotation) && std::isnan(mSeen[i].rotation))))
            return true;
    }
    return false;
}

void ControlObjectGroup::MeasureAgainstFirst() const {
    const float q = mGroupCoordinateInfo.ratio;
    const ObjectBase* first = mMembers && mMembers->GetCount() > 0 ? mMembers->Get(0) : nullptr;
    if (!first) return;
    const PointF g = Centre(mGroupRect), f = Centre(MemberView(first));
    const PointF offset{(g.x - f.x) / q, (g.y - f.y) / q};
    const float w = (mGroupRect.right - mGroupRect.left) / q;
    const float h = (mGroupRect.bottom - mGroupRect.top) / q;
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(w) ||
        !std::isfinite(h))
        return;
    mCentreOffset = offset;
    mGroupWidth = w;
    mGroupHeight = h;
}

void ControlObjectGroup::FormIfNeeded() const {
    const int count = mMembers ? mMembers->GetCount() : 0;
    if (count == 0) return;
    if (!mRectDirty && MembersChangedElsewhere()) {
        // Someone else moved or turned a member: the frame starts afresh around them.
        mRectDirty = true;
        mRotation = 0;
    }
    if (!mRectDirty) return;
    RectF frame;
    for (int i = 0; i < count; ++i) {
        const ObjectBase* m = mMembers->Get(i);
        if (!m) continue;
        const RectF r = MemberView(m);
        const PointF c = Centre(r);
        const float rotation = m->GetRotation();
        const double degrees = std::isfinite(rotation) ? rotation : 0;
        PointF p[4];
        if (!RotateAbout(r.left, r.top, c.x, c.y, degrees, &p[0]) ||
            !RotateAbout(r.right, r.top, c.x, c.y, degrees, &p[1]) ||
            !RotateAbout(r.left, r.bottom, c.x, c.y, degrees, &p[2]) ||
            !RotateAbout(r.right, r.bottom, c.x, c.y, degrees, &p[3]))
            continue;
        const CG::Box box = CG::FindPoints(p[0], p[1], p[2], p[3]);
        SdkUtils::Rect::UnionRect(&frame, {box[0], box[1], box[2], box[3]});
    }
    mGroupRect = frame;
    mRectDirty = false;
    MeasureAgainstFirst();
    Remember();
}

RectF ControlObjectGroup::GetRect() const {
    if (!Refresh()) return RectF();
    FormIfNeeded();
    RectF out = mGroupRect;
    mGroupCoordinateInfo.ToCanvas(&out);
    return out;
}

bool ControlObjectGroup::SetRect(RectF target, bool) {
    if (target.left == target.right || target.top == target.bottom) return true;
    if (!Finite(target) || !Refresh()) return false;
    FormIfNeeded();
    const RectF old = mGroupRect;
    RectF next = target;
    mGroupCoordinateInfo.ToView(&next);
    if (!Finite(next)) return false;
    if (std::fabs(next.left - old.left) < kWithin && std::fabs(next.top - old.top) < kWithin &&
        std::fabs(next.right - old.right) < kWithin &&
        std::fabs(next.bottom - old.bottom) < kWithin)
        return false;
    const bool sizeChanged =
        std::fabs((next.right - next.left) - (old.right - old.left)) > kWithin ||
        std::fabs((next.bottom - next.top) - (old.bottom - old.top)) > kWithin;
    bool flipH = false, flipV = false;
    if (next.right < next.left) {
        std::swap(next.left, next.right);
        flipH = true;
    }
    if (next.bottom < next.top) {
        std::swap(next.top, next.bottom);
        flipV = true;
    }
    const float oldW = old.right - old.left, oldH = old.bottom - old.top;
    const float newW = next.right - next.left, newH = next.bottom - next.top;
    const float sx = oldW != 0 ? newW / oldW : 0;
    const float sy = oldH != 0 ? newH / oldH : 0;

    const int count = mMembers ? mMembers->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        ObjectBase* m = mMembers->Get(i);
        if (!m) continue;
        const RectF r = MemberView(m);
        float w = r.right - r.left, h = r.bottom - r.top;
        float ox = (r.left - old.left) * sx, oy = (r.top - old.top) * sy;
        if (m->GetResizeOption() != RESIZE_OPTION_DISABLE) {
            w *= sx;
            h *= sy;
        }
        if (flipH) ox = newW - ox - w;
        if (flipV) oy = newH - oy - h;
        RectF placed{next.left + ox, next.top + oy, next.left + ox + w, next.top + oy + h};
        if (flipV) std::swap(placed.top, placed.bottom);
        if (flipH) std::swap(placed.left, placed.right);
        mGroupCoordinateInfo.ToCanvas(&placed);
        if (Finite(placed)) m->SetRect(placed, false);
    }
    mGroupRect = next;
    if (sizeChanged && count > 0) MeasureAgainstFirst();
    Remember();
    return true;
}

bool ControlObjectGroup::SetRotation(float degrees) {
    if (!mMembers) return false;
    const int count = mMembers->GetCount();
    if (count == 0) return true;
    if (!Refresh()) return false;
    FormIfNeeded();
    const double delta = static_cast<double>(degrees) - mRotation;
    if (!std::isfinite(delta) || std::fabs(delta) < kWithin) return false;
    const PointF g = Centre(mGroupRect);
    for (int i = 0; i < count; ++i) {
        ObjectBase* m = mMembers->Get(i);
        if (!m) continue;
        const float own = m->GetRotation();
        const double r0 = std::isfinite(own) ? own : 0;
        const double r1 = r0 + delta;
        const RectF r = MemberView(m);
        const PointF c = Centre(r);
        PointF a, b;
        if (!RotateAbout(r.left, r.top, c.x, c.y, r0, &a) ||
            !RotateAbout(r.right, r.bottom, c.x, c.y, r0, &b) ||
            !RotateAbout(a.x, a.y, g.x, g.y, -r0, &a) ||
            !RotateAbout(b.x, b.y, g.x, g.y, -r0, &b) || !RotateAbout(a.x, a.y, g.x, g.y, r1, &a) ||
            !RotateAbout(b.x, b.y, g.x, g.y, r1, &b))
            continue;
        const PointF mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        if (!RotateAbout(a.x, a.y, mid.x, mid.y, -r1, &a) ||
            !RotateAbout(b.x, b.y, mid.x, mid.y, -r1, &b))
            continue;
        RectF placed{a.x, a.y, b.x, b.y};
        mGroupCoordinateInfo.ToCanvas(&placed);
        if (!Finite(placed)) continue;
        m->SetRect(placed, false);
        m->SetRotation(CG::NormaliseAngle(r1));
    }
    mRotation = degrees;
    MeasureAgainstFirst();
    ObjectBase::SetRotation(degrees);
    Remember();
    return true;
}

ObjectBase::ResizeOption ControlObjectGroup::GetResizeOption() const {
    const int count = mMembers ? mMembers->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const ObjectBase* m = mMembers->Get(i);
        if (m && m->GetResizeOption() == RESIZE_OPTION_DISABLE) return RESIZE_OPTION_DISABLE;
    }
    return RESIZE_OPTION_KEEP_RATIO;
}

float ControlObjectGroup::GetMinWidth() const {
    float largest = 0;
    const int count = mMembers ? mMembers->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const ObjectBase* m = mMembers->Get(i);
        if (m && m->IsVisible()) largest = std::max(largest, m->GetMinWidth());
    }
    return largest;
}

float ControlObjectGroup::GetMinHeight() const {
    float largest = 0;
    const int count = mMembers ? mMembers->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const ObjectBase* m = mMembers->Get(i);
        if (m && m->IsVisible()) largest = std::max(largest, m->GetMinHeight());
    }
    return largest;
}

float ControlObjectGroup::GetRotation() const {
    return mRotation;
}

bool ControlObjectGroup::IsRotatable() const {
    const int count = mMembers ? mMembers->GetCount() : 0;
    if (count == 0) return false;
    for (int i = 0; i < count; ++i) {
        const ObjectBase* m = mMembers->Get(i);
        if (m && !m->IsRotatable()) return false;
    }
    return true;
}

bool ControlObjectGroup::IsMovable() const {
    const int count = mMembers ? mMembers->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const ObjectBase* m = mMembers->Get(i);
        if (m && !m->IsMovable()) return false;
    }
    return true;
}

RectF ControlObjectGroup::GetDrawnRect() const {
    return RectF();
}

bool ControlObjectGroup::Copy(const ObjectBase*) {
    return true;
}

void ControlObjectGroup::ClearChangedFlag() {}

bool ControlObjectGroup::IsChanged() const {
    return true;
}

void ControlObjectGroup::SetMembers(const ObjectList* members) {
    auto list = std::make_unique<ObjectList>();
    if (!list->Construct()) return;
    const int count = members ? members->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        ObjectBase* m = members->Get(i);
        if (m && m != this) list->Add(m);
    }
    delete mMembers;
    mMembers = list.release();
    mRectDirty = true;
    mRotation = 0;
    mSeen.clear();
}

bool ControlObjectGroup::PlaceAround(RectF firstView, float ratio) {
    if (!std::isfinite(ratio) || !(ratio > 0) || !Finite(firstView)) return false;
    const PointF c = Centre(firstView);
    const float w = mGroupWidth * ratio, h = mGroupHeight * ratio;
    const RectF placed{c.x + mCentreOffset.x * ratio - w / 2, c.y + mCentreOffset.y * ratio - h / 2,
                       c.x + mCentreOffset.x * ratio + w / 2,
                       c.y + mCentreOffset.y * ratio + h / 2};
    if (!Finite(placed)) return false;
    mGroupRect = placed;
    return true;
}

}  // namespace Orvi
