// The control's objects and working rectangles, its touch handling (move, resize, rotate, flip),
// the page-area test and the write-back into the objects.
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "OrviControlBase/ControlBaseImpl.h"
#include "OrviControlBase/ControlGesture.h"
#include "Util/EngineMath.h"
#include "orvi/Log.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectBase.h"
#include "orvi/PenEvent.h"
#include "orvi/SdkUtils.h"

namespace Orvi {

namespace {

constexpr const char* kGestureLogPrefix = "[OrviSdkMFC] ";
constexpr int kGestureLogVerbosity = 2;

namespace CG = ControlGesture;

int SignOf(float v) {
    // A flat rectangle gives 0, so a width going from 10 to 0 already counts as a change of sign
    // for HandleResizeControl, which compares the results before and after a drag step. NaN gives
    // 0 too, as both comparisons fail.
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// An object's angle as the control uses it: whole degrees, in range, 0 when not finite.
float ObjectAngle(const ObjectBase* object) {
    if (!object) return 0;
    // Floor drops the fraction before normalising, so 30.7 becomes 30. The result seeds
    // mRotateAngle on touch down and turns the untouched objects' bounds.
    return CG::NormaliseAngle(std::floor(static_cast<double>(object->GetRotation())));
}

// Unlike ObjectAngle this keeps the fraction and does not normalise, so differences between two
// angles stay exact and a touch point is turned back by just what the object was turned.
float RawAngle(const ObjectBase* object) {
    if (!object) return 0;
    const float a = object->GetRotation();
    return std::isfinite(a) ? a : 0;
}

}  // namespace

// ---- objects and working rectangles ----

static RectF* WorkingRect(ControlBaseImpl* m, int index) {
    // An index without a rectangle gives null rather than a bad read. That is a normal result: the
    // rectangle list can be shorter than the object list when an allocation or Add fails.
    if (!m || index < 0 || index >= m->mRectList.GetCount()) return nullptr;
    return static_cast<RectF*>(m->mRectList.Get(index));
}

static ObjectBase* ObjectAt(ControlBaseImpl* m, int index) {
    // The object list pointer may still be null, so it is tested before the range.
    if (!m || !m->mObjectBaseList || index < 0 || index >= m->mObjectBaseList->GetCount())
        return nullptr;
    return m->mObjectBaseList->Get(index);
}

static int ObjectCount(ControlBaseImpl* m) {
    return m && m->mObjectBaseList ? m->mObjectBaseList->GetCount() : 0;
}

static void ClearRects(ControlBaseImpl* m) {
    const int count = m->mRectList.GetCount();
    // The list holds untyped pointers that the control owns, so each must be cast back to RectF
    // before delete. RemoveAll then drops the dangling entries; pointers obtained earlier from
    // WorkingRect or GetRectList are dead after this.
    for (int i = 0; i < count; ++i) delete static_cast<RectF*>(m->mRectList.Get(i));
    m->mRectList.RemoveAll();
}

void OrviControlBase::SetObjectList(ObjectList* objects) {
    if (!M) return;
    // Only the listed objects are kept, so that entry i of the rectangles always belongs to
    // object i; the new list is made before the old one goes (objects may be the control's own).
    auto list = std::make_unique<ObjectList>();
    // Until this succeeds nothing of the control has changed, so a failure leaves the previous
    // objects and rectangles in use. A null argument is not a failure: it gives an empty list.
    if (!list->Construct()) return;
    const int count = objects ? objects->GetCount() : 0;
    for (int i = 0; i < count; ++i)
        if (ObjectBase* object = objects->Get(i)) list->Add(object);
    // The new objects are held before the old ones are given back.
    M->mHolds.Replace(list.get(), M->mUnheld);
    delete M->mObjectBaseList;
    M->mObjectBaseList = list.release();
    ClearRects(M);
    for (int i = 0; i < M->mObjectBaseList->GetCount(); ++i) {
        // The rectangle starts as the object's own page rectangle, not yet converted to view
        // coordinates; Fit or UpdateRectList does that conversion.
        auto* rect = new (std::nothrow) RectF(M->mObjectBaseList->Get(i)->GetRect());
        // Stopping, rather than skipping one entry, keeps the indexes matched: the objects after
        // this point have no rectangle, and WorkingRect gives null for them.
        if (!rect) break;
        if (!M->mRectList.Add(rect)) {
            delete rect;
            break;
        }
    }
}

// Code that calls out to a listener keeps a copy of this shared flag and reads it afterwards. The
// copy keeps the flag itself alive, so it can be read even when the control is gone.
std::shared_ptr<bool> OrviControlBase::AliveToken() const {
    return M ? M->mAlive : nullptr;
}

void OrviControlBase::SetUnheldObject(ObjectBase* object) {
    // SetObjectList reads this when it hands the new list to mHolds, so it has to be set before
    // that call to count for it.
    if (M) M->mUnheld = object;
}

// Builds every working rectangle anew from its object, in view coordinates. Fit writes into the
// existing rectangles instead, so only this one invalidates pointers to them.
void OrviControlBase::UpdateRectList() {
    if (!M) return;
    ClearRects(M);
    for (int j = 0; j < ObjectCount(M); ++j) {
        ObjectBase* object = ObjectAt(M, j);
        if (!object) continue;
        RequestCoordinateInfo();
        const RectF own = object->GetRect();
        auto* rect = new (std::nothrow) RectF();
        if (!rect) break;
        relativeCoordinate(rect, &own, &M->mCoordinateInfo);
        if (!M->mRectList.Add(rect)) {
            delete rect;
            break;
        }
    }
}

List* OrviControlBase::GetRectList() {
    // This is the live list, not a copy. Its entries remain the control's property and are deleted
    // when the rectangles are rebuilt.
    return M ? &M->mRectList : nullptr;
}

// Gives the object's stored rectangle in view coordinates, untouched by the gesture in progress,
// while WorkingRect holds the dragged state. The result points at one shared member that the next
// call overwrites, whatever its index, and GetControlPivotX and GetControlPivotY may make such a
// call. Copy the value before calling on. It also refreshes mCoordinateInfo.
RectF* OrviControlBase::GetBorderRect(int index) {
    if (!M || ObjectCount(M) == 0) return nullptr;
    RequestCoordinateInfo();
    if (ObjectBase* object = ObjectAt(M, index)) {
        const RectF own = object->GetRect();
        relativeCoordinate(&M->mBorderRect, &own, &M->mCoordinateInfo);
    }
    return &M->mBorderRect;
}

// Sets the working rectangles back to what the objects hold, at the current coordinate mapping.
// Any gesture change not yet written into the objects is lost, so write-back has to come first.
void OrviControlBase::Fit() {
    if (!M || ObjectCount(M) == 0) return;
    RequestCoordinateInfo();
    for (int i = 0; i < ObjectCount(M); ++i) {
        ObjectBase* object = ObjectAt(M, i);
        RectF* rect = WorkingRect(M, i);
        if (!object || !rect) continue;
        const RectF own = object->GetRect();
        relativeCoordinate(rect, &own, &M->mCoordinateInfo);
    }
    if (mContextMenuHolder && mContextMenuHolder->mMenu) {
        UpdateContextMenu();
        mContextMenuHolder->Show(-1, -1);
    }
}

void OrviControlBase::OnZoom() {
    Fit();
}

RectF OrviControlBase::GetRect() {
    if (!M) return RectF();
    const int count = M->mRectList.GetCount();
    // A single rectangle is returned as it stands, so edges in flipped order survive. Several are
    // merged into their union, and none gives an empty RectF.
    if (count == 1) {
        const RectF* rect = WorkingRect(M, 0);
        if (!rect) {
            ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                     "OrviControlBase GetRect : M->mRectList->Get(0) is NULL!!");
            return RectF();
        }
        return *rect;
    }
    RectF result;
    for (int i = 0; i < count; ++i)
        if (const RectF* rect = WorkingRect(M, i)) SdkUtils::Rect::UnionRect(&result, *rect);
    return result;
}

// Works out one pair of size limits shared by all objects, in the objects' own units;
// Resize2Threshold scales them to the view.
void OrviControlBase::SetMaxMinResizeRect(int width, int height) {
    if (!M || !mMinResizeRect || !mMaxResizeRect) return;
    RectF min, max;
    for (int i = 0; i < ObjectCount(M); ++i) {
        const ObjectBase* object = ObjectAt(M, i);
        if (!object) continue;
        // Each size is laid out from the origin, so the union collects the largest width and the
        // largest height separately: minimum sizes of 10 by 40 and 30 by 20 give 30 by 40.
        SdkUtils::Rect::UnionRect(&min, {0, 0, object->GetMinWidth(), object->GetMinHeight()});
        float mw = object->GetMaxWidth(), mh = object->GetMaxHeight();
        // The negated comparison also catches NaN. A maximum that is NaN, practically zero or
        // above twice the given width becomes twice that width: with width 500, both 0 and 1500
        // become 1000, while 800 stays.
        if (!(std::fabs(mw) >= 0.0001f) || std::fabs(mw) > 2.0f * width) mw = 2.0f * width;
        if (!(std::fabs(mh) >= 0.0001f) || std::fabs(mh) > 2.0f * height) mh = 2.0f * height;
        SdkUtils::Rect::UnionRect(&max, {0, 0, mw, mh});
    }
    // The minimum is merged into what mMinResizeRect already holds, whereas the maximum is
    // replaced outright.
    SdkUtils::Rect::UnionRect(mMinResizeRect, min);
    *mMaxResizeRect = max;
}

// ---- geometry ----

PointF OrviControlBase::GetRotatePoint(int x, int y, float cx, float cy, double degrees) {
    return SdkUtils::Misc::GetRotatePoint(x, y, cx, cy, degrees);
}

PointF OrviControlBase::RotatePoint(float cx, float cy, float degrees, PointF point) {
    // Starting from the input means the caller gets a usable point back even if TurnPoint fails
    // without writing a result.
    PointF out = point;
    CG::TurnPoint(point, {cx, cy}, degrees, &out);
    return out;
}

std::array<float, 4> OrviControlBase::FindPoints(PointF a, PointF b, PointF c, PointF d) {
    return CG::FindPoints(a, b, c, d);
}

std::array<float, 4> OrviControlBase::FindPoints(PointF a, PointF b) {
    return CG::FindPoints(a, b);
}

float OrviControlBase::GetControlPivotX(int index) {
    if (!M) return 0;
    // While a resize handle is held the pivot comes from the stored rectangle, so it stays put as
    // the working edges move. For an object spanning 100 to 200 whose right edge is dragged to
    // 260, the pivot remains 150 instead of drifting to 180. In other states it follows the
    // working rectangle.
    if (mTouchState && mTouchState->IsResizeZonePressed() && ObjectAt(M, index)) {
        const RectF* b = GetBorderRect(index);
        return b ? (b->left + b->right) / 2 : 0;
    }
    const RectF* r = WorkingRect(M, index);
    return r ? (r->left + r->right) / 2 : 0;
}

float OrviControlBase::GetControlPivotY(int index) {
    if (!M) return 0;
    // Same choice as for the x pivot; both must use the same source, or a turned object would
    // swing about a point that is not a centre.
    if (mTouchState && mTouchState->IsResizeZonePressed() && ObjectAt(M, index)) {
        const RectF* b = GetBorderRect(index);
        return b ? (b->top + b->bottom) / 2 : 0;
    }
    const RectF* r = WorkingRect(M, index);
    return r ? (r->top + r->bottom) / 2 : 0;
}

// Gives the upright box around the turned working rectangle. A negative index asks for the union
// over all objects, which OnSizeChanged uses to decide on scrolling.
RectF OrviControlBase::GetBoundBox(int index) {
    if (!M) return RectF();
    if (index < 0) {
        RectF all = GetBoundBox(0);
        for (int i = 1; i < ObjectCount(M); ++i) SdkUtils::Rect::UnionRect(&all, GetBoundBox(i));
        return all;
    }
    const RectF* rect = WorkingRect(M, index);
    const ObjectBase* object = ObjectAt(M, index);
    if (!rect) return RectF();
    // The touched object is measured at the live angle of the gesture, which the object itself
    // does not hold until write-back. The others use their stored angle.
    const float angle =
        mTouchState && index == mTouchState->index ? std::floor(mRotateAngle) : ObjectAngle(object);
    std::array<PointF, 4> c;
    if (!CG::TurnCorners(*rect, {GetControlPivotX(index), GetControlPivotY(index)}, angle, &c))
        return *rect;
    const CG::Box box = CG::FindPoints(c[0], c[1], c[2], c[3]);
    return {box[0], box[1], box[2], box[3]};
}

// Differs from GetBoundBox in its angle: it takes the object's stored rotation with its fraction,
// even for the object being turned, and does not accept a negative index as meaning all.
RectF OrviControlBase::getRotateRect(int index) {
    if (!M) return RectF();
    const RectF* rect = WorkingRect(M, index);
    if (!rect) {
        ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                 "OrviControlBase Resize : M->mRectList->Get(%d) is null.", index);
        return RectF();
    }
    const ObjectBase* object = ObjectAt(M, index);
    if (!object) {
        ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                 "OrviControlBase Resize : M->mObjectBaseList->Get(%d) is null.", index);
        return RectF();
    }
    std::array<PointF, 4> c;
    const RectF r = *rect;
    if (!CG::TurnCorners(r, {GetControlPivotX(index), GetControlPivotY(index)}, RawAngle(object),
                         &c))
        return r;
    const CG::Box box = CG::FindPoints(c[0], c[1], c[2], c[3]);
    return {box[0], box[1], box[2], box[3]};
}

// True when the turned rectangle lies wholly off the page area, so an object that may leave the
// page can still not be lost altogether. Move, resize and rotation undo their step on true.
bool OrviControlBase::CheckAllRectOutOfCanvas(RectF rect, int index, float degrees) {
    if (!M) return false;
    RequestCoordinateInfo();
    const RectF frame = M->mCoordinateInfo.frame;
    std::array<PointF, 4> c;
    // A rectangle that cannot be turned counts as off the page, so the callers reject it.
    if (!CG::TurnCorners(rect, {GetControlPivotX(index), GetControlPivotY(index)}, degrees, &c))
        return true;
    const CG::Box b = CG::FindPoints(c[0], c[1], c[2], c[3]);
    const RectF box{b[0], b[1], b[2], b[3]};
    // Pulling the frame in by one on each side demands a real overlap: with a frame from 0 to
    // 1000, a box starting at 999.5 counts as outside.
    RectF shrunk{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
    // Intersect gets its own copy to work on, as the unchanged frame is needed for the Contains
    // test below.
    RectF common = shrunk;
    if (SdkUtils::Rect::Intersect(&common, box)) return false;
    // A box that Intersect does not report but that still lies within the frame counts as on the
    // page.
    return !SdkUtils::Rect::Contains(shrunk, box);
}

PointF OrviControlBase::GetFixedPoint(int zone, RectF rect) {
    return CG::FixedPoint(zone, rect);
}

PointF OrviControlBase::GetOffsetWhenRotation(int zone, RectF src, RectF dst, float degrees) {
    return CG::OffsetWhenRotation(zone, src, dst, degrees);
}

// Does one of three jobs, and the result depends on which. With moveInside it shifts the working
// rectangle into the area and returns true; with clampResize it limits the resize and returns
// false; otherwise it changes nothing and tells whether the turned object leaves the area.
// moveInside wins if both are set. The two unnamed arguments are ignored.
bool OrviControlBase::isClippedObject(int index, bool testRotation, bool moveInside,
                                      bool clampResize, float, float, float degrees, bool keepRatio,
                                      float ratio) {
    if (!M) return false;
    RequestCoordinateInfo();
    // Copied because the GetBorderRect calls below refresh mCoordinateInfo.
    const RectF area = M->mCoordinateInfo.frame;
    RectF* rect = nullptr;
    RectF own;
    if (moveInside || clampResize) {
        rect = WorkingRect(M, index);
    } else if (testRotation && ObjectAt(M, index)) {
        if (const RectF* border = GetBorderRect(index)) {
            // The rotation test measures the stored rectangle. It is copied because the pivot
            // lookups may overwrite the shared border rectangle.
            own = *border;
            rect = &own;
        }
    }
    if (!rect) return false;
    const PointF pivot{GetControlPivotX(index), GetControlPivotY(index)};
    if (moveInside) {
        CG::MoveInside(rect, pivot, degrees, area);
        return true;
    }
    if (clampResize) {
        const RectF* borderNow = ObjectAt(M, index) ? GetBorderRect(index) : nullptr;
        const RectF border = borderNow ? *borderNow : RectF();
        // The clamp may change the two flip members; they are read on touch up, where the edges
        // are exchanged accordingly.
        CG::ClampResize(rect, borderNow ? &border : nullptr, pivot, degrees, area,
                        mTouchState ? mTouchState->zone : -1, keepRatio, ratio, &mFlipHorizontal,
                        &mFlipVertical);
        return false;
    }
    return CG::LeavesArea(*rect, pivot, degrees, area);
}

// ---- touch ----

void OrviControlBase::OnCheckTouchPosition(const RectF* rect, int x, int y,
                                           const ObjectBase* object, CTouchState* state) {
    if (!state) return;
    // Resetting before the checks means missing arguments leave the state unpressed rather than
    // with the zone of an earlier test. The point is expected in the object's unturned frame,
    // since the rectangle is upright.
    state->Reset();
    if (!M || !rect || !object) return;
    state->zone = CG::HitTest(*rect, x, y, object->IsRotatable(),
                              static_cast<int>(object->GetResizeOption()), M->mStyle);
}

bool OrviControlBase::OnTouchEvent(MotionEvent* event) {
    if (!M || !event || !M->mTouchEnabled || mIsClosed) return false;
    // A second finger ends the gesture by closing the control, and the event counts as handled.
    if (event->GetPointerCount() > 1) {
        Close();
        return true;
    }
    // The low byte is the action itself; the higher bits carry the pointer index.
    const int action = event->GetAction() & 0xFF;
    if (action == PenEvent::ACTION_DOWN) {
        M->mMoved = false;
        if (const RectF* r = WorkingRect(M, 0)) M->mDownRect = *r;
    } else if (action == PenEvent::ACTION_MOVE) {
        M->mMoved = true;
        M->mDragging = true;
    } else if (action == PenEvent::ACTION_UP) {
        M->mDragging = false;
    }
    // The handler calls the listener, which may destroy the control. The local copy outlives it,
    // so the flag can be read first, before any member is touched.
    const std::shared_ptr<bool> alive = M->mAlive;
    const bool result = HandleTouchEvent(event);
    if (!*alive) return result;
    if (action == PenEvent::ACTION_UP) {
        if (const RectF* r = WorkingRect(M, 0)) {
            const RectF now = *r, down = M->mDownRect;
            int w = 0, h = 0, oldW = 0, oldH = 0;
            if (mTouchState && mTouchState->IsResizeZonePressed() &&
                (now.right - now.left != down.right - down.left ||
                 now.bottom - now.top != down.bottom - down.top) &&
                CG::ToWholePixel(now.right - now.left, &w) &&
                CG::ToWholePixel(now.bottom - now.top, &h) &&
                CG::ToWholePixel(down.right - down.left, &oldW) &&
                CG::ToWholePixel(down.bottom - down.top, &oldH)) {
                OnSizeChanged(w, h, oldW, oldH);
                if (!*alive) return result;
            }
            if (const RectF* again = WorkingRect(M, 0)) M->mDownRect = *again;
        }
    }
    return result;
}

bool OrviControlBase::HandleTouchEvent(MotionEvent* event) {
    if (!M || !event || ObjectCount(M) == 0 || !mTouchState) return false;
    int x = 0, y = 0;
    // A position that does not convert to whole pixels drops the event before any state changes.
    if (!CG::ToWholePixel(event->GetX(), &x) || !CG::ToWholePixel(event->GetY(), &y)) return false;
    const std::shared_ptr<bool> alive = M->mAlive;
    // The touch point in object i's unturned frame.
    auto local = [&](int i, int* lx, int* ly) {
        const ObjectBase* object = ObjectAt(M, i);
        PointF turned;
        // Turning the touch by minus the object's angle lets the hit test and the resize work on
        // an upright rectangle. With a pivot of (100, 100) and an angle of 180, a touch at (130,
        // 100) becomes (70, 100).
        if (!CG::TurnPoint({static_cast<float>(x), static_cast<float>(y)},
                           {GetControlPivotX(i), GetControlPivotY(i)}, -RawAngle(object), &turned))
            return false;
        return CG::ToWholePixel(turned.x, lx) && CG::ToWholePixel(turned.y, ly);
    };
    switch (event->GetAction() & 0xFF) {
        case PenEvent::ACTION_DOWN: {
            mFlipHorizontal = false;
            mFlipVertical = false;
            M->mLastPoint.x = x;
            M->mLastPoint.y = y;
            // Has to come before the loop: the pivots used by local depend on whether a resize
            // zone is still marked as pressed.
            mTouchState->Reset();
            int lx = x, ly = y;
            for (int i = 0; i < ObjectCount(M); ++i) {
                ObjectBase* object = ObjectAt(M, i);
                if (!object) continue;
                if (!local(i, &lx, &ly)) continue;
                const RectF* b = GetBorderRect(i);
                if (!b) {
                    ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                             "OrviControlBase HandleTouchEvent(MotionEvent::ACTION_DOWN) : "
                             "activeRect is null.");
                    continue;
                }
                const RectF border = *b;
                OnCheckTouchPosition(&border, lx, ly, object, mTouchState);
                if (!*alive) return false;
                // The first object in list order that is hit takes the gesture, and later ones are
                // not tested. Its index stays in mTouchState and decides whose frame and angle the
                // moves refer to.
                if (mTouchState->IsPressed()) {
                    mTouchState->index = i;
                    mRotateAngle = ObjectAngle(object);
                    break;
                }
            }
            M->mLastPoint.localX = lx;
            M->mLastPoint.localY = ly;
            if (!mTouchState->IsPressed()) return false;
            // The listener is told at the start of a rotation, before anything has turned. No
            // member is used after the call, so it does not matter here if the control goes away.
            if (mTouchState->IsRotateZonePressed() && mListener)
                mListener->OnObjectChanged(M->mObjectBaseList);
            return true;
        }
        case PenEvent::ACTION_MOVE: {
            // The touched object alone defines the local frame for the whole selection; without an
            // index, object 0 serves.
            const int i = mTouchState->index < 0 ? 0 : mTouchState->index;
            int lx = x, ly = y;
            local(i, &lx, &ly);
            const Point point{x, y}, localPoint{lx, ly};
            if (mTouchState->IsRotateZonePressed())
                HandleRotationControl(&point);
            else if (mTouchState->IsResizeZonePressed())
                return HandleResizeControl(&point, &localPoint);
            else if (mTouchState->IsMoveZonePressed())
                HandleMoveControl(&point, &localPoint);
            return true;
        }
        case PenEvent::ACTION_UP: {
            if (mTouchState->IsResizeZonePressed() || mTouchState->IsRotateZonePressed() ||
                mTouchState->IsMoveZonePressed()) {
                // Turned later about its own new centre, each object keeps its place on screen.
                for (int i = 0; i < M->mRectList.GetCount(); ++i) {
                    RectF* r = WorkingRect(M, i);
                    if (!r) continue;
                    // Must run while the zone is still pressed, so that a resize is still measured
                    // about the old pivot. For an object turned by 180, its right edge dragged
                    // from 200 to 260 with left at 100 and pivot 150, the box on screen spans 40
                    // to 200, with centre 120. The rectangle's own centre is 180, so it shifts by
                    // -60 to 40..200, which looks the same when turned about 120.
                    const RectF box = GetBoundBox(i);
                    int cx = 0, cy = 0;
                    if (!CG::ToWholePixel((box.left + box.right) / 2, &cx) ||
                        !CG::ToWholePixel((box.top + box.bottom) / 2, &cy))
                        continue;
                    const float dx = cx - (r->left + r->right) / 2;
                    const float dy = cy - (r->top + r->bottom) / 2;
                    RectF moved{r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};
                    if (Finite(moved)) *r = moved;
                }
            }
            if (mTouchState->IsResizeZonePressed()) {
                for (int i = 0; i < M->mRectList.GetCount(); ++i) {
                    RectF* r = WorkingRect(M, i);
                    if (!r) {
                        ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                                 "OrviControlBase HandleTouchEvent(MotionEvent::ACTION_UP) : "
                                 "M->mRectList->Get(%d) is null.",
                                 i);
                        continue;
                    }
                    // Exchanging the edges records the flip in their order and leaves the centre
                    // just computed unchanged. It applies to every working rectangle, not just the
                    // touched one.
                    if (mFlipHorizontal) std::swap(r->left, r->right);
                    if (mFlipVertical) std::swap(r->top, r->bottom);
                }
            }
            // Write-back reads the zone, index and angle of the gesture, so the state may only be
            // reset afterwards, and only if the listener has left the control alive.
            OnObjectChanged();
            if (!*alive) return true;
            mTouchState->Reset();
            return true;
        }
        case PenEvent::ACTION_POINTER_DOWN:
            Close();
            return false;
        default:
            return false;
    }
}

void OrviControlBase::HandleMoveControl(const Point* point, const Point* localPoint) {
    if (!M || !point || !localPoint || ObjectCount(M) == 0) return;
    for (int i = 0; i < ObjectCount(M); ++i) {
        const ObjectBase* object = ObjectAt(M, i);
        // One object that cannot move blocks the move for the whole selection, which keeps the
        // objects' positions relative to each other.
        if (object && !object->IsMovable()) return;
    }
    // Subtracting in long long avoids int overflow for extreme coordinates.
    const float dx = static_cast<float>(static_cast<long long>(point->x) - M->mLastPoint.x);
    const float dy = static_cast<float>(static_cast<long long>(point->y) - M->mLastPoint.y);
    if (!M->mMoveStarted) {
        // Small jitter is not a move. The last point is not updated here, so the distance adds up
        // from the touch down: offsets of 4 and 8 are ignored, and at 11 the full 11 is applied at
        // once.
        if (std::fabs(dx) < 10 && std::fabs(dy) < 10) return;
        M->mMoveStarted = true;
    }
    const std::shared_ptr<bool> alive = M->mAlive;
    for (int i = 0; i < ObjectCount(M); ++i) {
        RectF* rect = WorkingRect(M, i);
        ObjectBase* object = ObjectAt(M, i);
        if (!rect) continue;
        const RectF saved = *rect;
        RectF moved{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
        // A shift that overflows is dropped and the rectangle keeps its place.
        if (Finite(moved)) *rect = moved;
        // An object that may leave the page only has this step undone when it would vanish
        // completely. The others may stray during the drag; OnObjectChanged pushes them back
        // inside on touch up.
        if (object && object->IsOutOfCanvasEnabled() &&
            CheckAllRectOutOfCanvas(*rect, i, RawAngle(object)))
            *rect = saved;
        OnRectChanged(rect, object);
        if (!*alive) return;
    }
    // Makes the next delta relative to this event, matching the working rectangles, which have
    // already been moved.
    M->mLastPoint = {point->x, point->y, localPoint->x, localPoint->y};
}

// Applies one step to the edges belonging to the pressed zone. The delta is in the object's
// unturned frame and in view pixels. The step is undone as a whole if it would put an object that
// may leave the page entirely off it.
void OrviControlBase::Resize(int index, const PointF* delta) {
    if (!M || !delta) return;
    RectF* rect = WorkingRect(M, index);
    if (!rect) {
        ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                 "OrviControlBase Resize : M->mRectList->Get(%d) is null.", index);
        return;
    }
    const ObjectBase* object = ObjectAt(M, index);
    if (!object) {
        ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                 "OrviControlBase Resize : M->mObjectBaseList->Get(%d) is null.", index);
        return;
    }
    const RectF saved = *rect;
    CG::MoveEdges(rect, mTouchState ? mTouchState->zone : -1, *delta,
                  object->GetResizeOption() == ObjectBase::RESIZE_OPTION_KEEP_RATIO);
    if (object->IsOutOfCanvasEnabled() && CheckAllRectOutOfCanvas(*rect, index, RawAngle(object)))
        *rect = saved;
}

bool OrviControlBase::HandleResizeControl(const Point* point, const Point* localPoint) {
    if (!M || !point || !localPoint || ObjectCount(M) == 0 || !mTouchState) return false;
    // Taken from the local points, so that a handle on a turned object follows its own sides
    // rather than the screen's axes.
    const long long dx = static_cast<long long>(localPoint->x) - M->mLastPoint.localX;
    const long long dy = static_cast<long long>(localPoint->y) - M->mLastPoint.localY;
    const int a = mTouchState->index;
    ObjectBase* touched = ObjectAt(M, a);
    if (!touched || touched->GetResizeOption() == ObjectBase::RESIZE_OPTION_DISABLE) return false;
    const RectF* borderA = GetBorderRect(a);
    if (!borderA) return false;
    // The drag becomes a fraction of the touched object's stored size, so the selection scales in
    // proportion. A ratio.x of 0.1 moves the edge of an object 200 wide by 20 and that of one 50
    // wide by 5.
    const PointF ratio =
        CG::ResizeRatio(mTouchState->zone, static_cast<int>(dx), static_cast<int>(dy), *borderA);
    const std::shared_ptr<bool> alive = M->mAlive;
    for (int i = 0; i < ObjectCount(M); ++i) {
        RectF* rect = WorkingRect(M, i);
        ObjectBase* object = ObjectAt(M, i);
        if (!rect) return false;
        const RectF saved = *rect;
        const RectF* b = GetBorderRect(i);
        if (!b || !object) continue;
        const RectF border = *b;
        const PointF delta{(border.right - border.left) * ratio.x,
                           (border.bottom - border.top) * ratio.y};
        Resize(i, &delta);
        // A resize stays on the page; a stroke's too, though a stroke may be moved partly off
        // it: a handle pulled past the page's edge would otherwise make a flat stroke far wider
        // than the page. (Other objects that may leave the page, such as a crop's frame, keep
        // their own limits.)
        if (!touched->IsOutOfCanvasEnabled() || touched->GetType() == ObjectBase::TYPE_STROKE)
            isClippedObject(a, false, false, true, 0, 0, RawAngle(touched),
                            touched->GetResizeOption() == ObjectBase::RESIZE_OPTION_KEEP_RATIO,
                            (border.right - border.left) / (border.bottom - border.top));
        // Looked up anew after the resize and clamp, and handed to the listener only after both,
        // so it sees the limited size.
        rect = WorkingRect(M, i);
        if (!rect) return false;
        OnRectChanged(rect, object);
        if (!*alive) return false;
        // Edges are allowed to cross, so a change in the sign of the width means the object was
        // pulled through itself: from 100..120 to 100..90 the width goes from 20 to -10. OnFlip
        // gets 2 for the width and 1 for the height.
        if (SignOf(saved.right - saved.left) != SignOf(rect->right - rect->left)) {
            OnFlip(2, object);
            if (!*alive) return false;
        }
        rect = WorkingRect(M, i);
        if (rect && SignOf(saved.bottom - saved.top) != SignOf(rect->bottom - rect->top)) {
            OnFlip(1, object);
            if (!*alive) return false;
        }
    }
    M->mLastPoint = {point->x, point->y, localPoint->x, localPoint->y};
    return true;
}

// Follows the finger with mRotateAngle and reports the angles to the listener. The objects' own
// rotation is not touched; that happens in OnObjectChanged on touch up.
void OrviControlBase::HandleRotationControl(const Point* point) {
    if (!M || !point || ObjectCount(M) == 0 || !mTouchState) return;
    const int a = mTouchState->index;
    const float entry = mRotateAngle;
    const float px = GetControlPivotX(a), py = GetControlPivotY(a);
    // The arguments are swapped and y is reversed so that 0 points straight up and angles grow
    // clockwise on screen: a touch directly to the right of the pivot gives 90.
    const double raw =
        std::atan2(point->x - static_cast<double>(px), static_cast<double>(py) - point->y) * 180.0 /
        3.141592653589793;
    const float angle = CG::NormaliseAngle(raw);
    bool allFree = true;
    for (int j = 0; j < ObjectCount(M); ++j) {
        const ObjectBase* object = ObjectAt(M, j);
        if (object && !object->IsOutOfCanvasEnabled()) allFree = false;
    }
    if (!allFree) {
        // If any object must stay on the page, one that would leave it at this angle cancels the
        // step for all, and mRotateAngle keeps its last accepted value.
        for (int j = 0; j < ObjectCount(M); ++j)
            if (isClippedObject(j, true, false, false, 0, 0, std::floor(angle), false, 0)) return;
    }
    if (const RectF* b = GetBorderRect(a)) {
        // This is a point 57.5 above the middle of the top edge. For a rectangle 100 tall with the
        // pivot at its centre, d is 107.5, so the flag given to SnapRotation is true while the
        // finger is less than 177.5 from the pivot.
        const double hx = (b->left + b->right) / 2.0, hy = b->top - 57.5;
        const double d = std::hypot(hx - px, hy - py);
        const double e =
            std::hypot(point->x - static_cast<double>(px), point->y - static_cast<double>(py));
        mRotateAngle = CG::SnapRotation(angle, d + 70 > e);
    }
    if (allFree) {
        for (int r = 0; r < M->mRectList.GetCount(); ++r) {
            const RectF* rect = WorkingRect(M, r);
            if (!rect) {
                ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                         "OrviControlBase HandleRotationControl : M->mRectList->Get(%d) is null.",
                         r);
                continue;
            }
            if (CheckAllRectOutOfCanvas(*rect, r, mRotateAngle)) {
                // The new angle is already stored by now, so it is put back when any rectangle
                // would end up wholly off the page.
                mRotateAngle = entry;
                return;
            }
        }
    }
    const std::shared_ptr<bool> alive = M->mAlive;
    // Read once before the listener is called, so that every object's turn is measured from the
    // same start.
    const float touchedAngle = RawAngle(ObjectAt(M, a));
    for (int r = 0; r < ObjectCount(M); ++r) {
        const ObjectBase* object = ObjectAt(M, r);
        if (!object || !object->IsRotatable()) continue;
        float degrees = mRotateAngle;
        if (r != a && a != -1)
            degrees = CG::NormaliseAngle(RawAngle(object) + (mRotateAngle - touchedAngle));
        OnRotationChanged(degrees, object);
        if (!*alive) return;
    }
}

// Brings the working rectangle within the shared size limits at the end of a resize, keeping the
// object's proportions if its resize option asks for it.
void OrviControlBase::Resize2Threshold(int index) {
    if (!M) return;
    RectF* s = WorkingRect(M, index);
    const ObjectBase* object = ObjectAt(M, index);
    if (!s) {
        ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                 "OrviControlBase Resize2Threshold : M->mRectList->Get(%d) is null.", index);
        return;
    }
    if (!object) {
        ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                 "OrviControlBase Resize2Threshold : M->mObjectBaseList->Get(%d) is null.", index);
        return;
    }
    if (!mTouchState || !mMinResizeRect || !mMaxResizeRect) {
        ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                 "OrviControlBase Resize2Threshold : mTouchState is NULL!!");
        return;
    }
    const RectF* b = GetBorderRect(index);
    if (!b) {
        ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                 "OrviControlBase Resize2Threshold : srcRect is null.");
        return;
    }
    const RectF border = *b;
    // The limits are in page units but the working rectangle is in view pixels, so they are
    // scaled: a maximum width of 800 at a ratio of 1.5 becomes 1200. The GetBorderRect call above
    // has just refreshed the ratio.
    const float z = M->mCoordinateInfo.ratio;
    CG::SizeLimits limits;
    limits.maxWidth = std::fabs(mMaxResizeRect->right - mMaxResizeRect->left) * z;
    limits.maxHeight = std::fabs(mMaxResizeRect->bottom - mMaxResizeRect->top) * z;
    limits.minWidth = std::fabs(mMinResizeRect->right - mMinResizeRect->left) * z;
    limits.minHeight = std::fabs(mMinResizeRect->bottom - mMinResizeRect->top) * z;
    CG::ResizeToThreshold(s, border, mTouchState->zone,
                          object->GetResizeOption() == ObjectBase::RESIZE_OPTION_KEEP_RATIO, limits,
                          RawAngle(object));
}

// ---- write-back ----

void OrviControlBase::OnObjectChanged() {
    if (!M || ObjectCount(M) == 0 || !mTouchState) return;
    if (mContextMenuHolder && mContextMenuHolder->mMenu && mContextMenuHolder->mFirstDraw) return;
    bool accepted = true;
    for (int p = 0; p < ObjectCount(M); ++p) {
        const ObjectBase* object = ObjectAt(M, p);
        if (!object) return;
        // Objects that may leave the page were already limited during the drag, so they need no
        // check here.
        if (object->IsOutOfCanvasEnabled()) continue;
        RectF* rect = WorkingRect(M, p);
        if (!rect) {
            ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                     "OrviControlBase OnObjectChanged : rectF is null.");
            return;
        }
        if (mTouchState->IsRotateZonePressed()) {
            // A rotation that takes an object over the edge is refused for the whole selection,
            // and this object's working rectangle returns to its stored place. The loop goes on so
            // that each such object is restored.
            if (isClippedObject(p, true, false, false, 0, 0, mRotateAngle, false, 0)) {
                accepted = false;
                const RectF* border = GetBorderRect(p);
                RectF* working = WorkingRect(M, p);
                if (border && working) *working = *border;
            }
        } else if (!mTouchState->IsResizeZonePressed()) {
            // A move is corrected rather than refused: the rectangle is shifted back inside. A
            // resize needs neither, as it was clamped while dragging.
            isClippedObject(p, false, true, false, 0, 0, RawAngle(object), false, 0);
        }
    }
    if (!accepted) {
        if (mContextMenuHolder && mContextMenuHolder->mMenu) {
            UpdateContextMenu();
            mContextMenuHolder->Show(-1, -1);
        }
        // Nothing has been written at this point, so the objects keep their old rectangle and
        // angle, and the listener is not told.
        return;
    }

    const std::shared_ptr<bool> alive = M->mAlive;
    if (mListener && RequestCoordinateInfo()) {
        const int a = mTouchState->index;
        // Has to be computed before the loop: once the touched object has its new rotation, the
        // difference would shrink to zero for those after it.
        const float delta = a != -1 ? mRotateAngle - RawAngle(ObjectAt(M, a)) : 0;
        for (int q = 0; q < ObjectCount(M); ++q) {
            if (mTouchState->IsResizeZonePressed() || !mTouchState->IsPressed())
                Resize2Threshold(q);
            const RectF* rect = WorkingRect(M, q);
            ObjectBase* object = ObjectAt(M, q);
            if (!rect || !object) continue;
            RequestCoordinateInfo();
            RectF c;
            absoluteCoordinate(&c, rect, &M->mCoordinateInfo);
            // An object that does not support flipping gets its edges in ascending order: 260..200
            // is stored as 200..260.
            if (!object->IsFlipEnabled()) {
                if (c.left > c.right) std::swap(c.left, c.right);
                if (c.top > c.bottom) std::swap(c.top, c.bottom);
            }
            // Infinite or NaN edges never reach the object; it keeps both its rectangle and its
            // angle.
            if (!Finite(c)) continue;
            object->SetRect(c, false);
            const float angle =
                q == a ? mRotateAngle : CG::NormaliseAngle(RawAngle(object) + delta);
            if (object->IsRotatable() && std::isfinite(angle)) object->SetRotation(angle);
        }
        // Called once, after every object has been written, so the listener sees the selection as
        // a whole.
        mListener->OnObjectChanged(M->mObjectBaseList);
        if (!*alive) return;
    }
    // Rereads the objects, so the control shows what they actually hold now, which may differ from
    // what was written.
    Fit();
}

// Writes the current gesture state into the objects without ending the gesture. It skips the page
// check, the size limits and the edge ordering of OnObjectChanged and does not notify the
// listener, though it still does nothing without one.
void OrviControlBase::applyChange() {
    if (!M || !mListener || !mTouchState) return;
    if (!RequestCoordinateInfo()) return;
    const int a = mTouchState->index;
    // Taken before the loop changes the touched object's rotation, since the others turn by this
    // same difference.
    const float delta = a != -1 ? mRotateAngle - RawAngle(ObjectAt(M, a)) : 0;
    for (int i = 0; i < ObjectCount(M); ++i) {
        const RectF* rect = WorkingRect(M, i);
        ObjectBase* object = ObjectAt(M, i);
        if (!object) {
            ORVI_LOG(kGestureLogVerbosity, kGestureLogPrefix,
                     "OrviControlBase applyChange : M->mObjectBaseList->Get(%d) is null.", i);
            continue;
        }
        if (!rect) continue;
        RectF c;
        absoluteCoordinate(&c, rect, &M->mCoordinateInfo);
        if (!Finite(c)) continue;
        object->SetRect(c, false);
        const float angle = i == a ? mRotateAngle : CG::NormaliseAngle(RawAngle(object) + delta);
        // Only whole degrees are stored here: 44.6 becomes 44. OnObjectChanged keeps the fraction.
        if (object->IsRotatable() && std::isfinite(angle)) object->SetRotation(std::floor(angle));
    }
}

// Asks the listener to scroll towards the objects; the sizes passed in are not used. The
// comparison is made in page coordinates and covers the turned bounds of all objects.
void OrviControlBase::OnSizeChanged(int, int, int, int) {
    if (!M || !mListener || ObjectCount(M) == 0) return;
    if (!RequestCoordinateInfo()) return;
    RectF frame;
    absoluteCoordinate(&frame, &M->mCoordinateInfo.frame, &M->mCoordinateInfo);
    const RectF boxView = GetBoundBox(-1);
    RequestCoordinateInfo();
    RectF box;
    absoluteCoordinate(&box, &boxView, &M->mCoordinateInfo);
    bool allFree = true;
    for (int i = 0; i < ObjectCount(M); ++i) {
        const ObjectBase* object = ObjectAt(M, i);
        if (object && !object->IsOutOfCanvasEnabled()) allFree = false;
    }
    // No scroll is needed when the objects fit in the visible frame, but that shortcut holds only
    // for style 0 and when at least one object must stay on the page.
    if (SdkUtils::Rect::Contains(frame, box) && M->mStyle == 0 && !allFree) return;
    // The distance between the two centres, in page units: a box centred at 900 in a frame centred
    // at 500 asks for 400.
    const float dx = (box.left + box.right) / 2 - (frame.left + frame.right) / 2;
    const float dy = (box.top + box.bottom) / 2 - (frame.top + frame.bottom) / 2;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    const std::shared_ptr<bool> alive = M->mAlive;
    OnRequestScroll(dx, dy);
    if (!*alive) return;
    // Scrolling can change the mapping between page and view, so the working rectangles are
    // derived again, provided the control survived the call.
    Fit();
}

// ---- hooks ----

const String* OrviControlBase::GetPanKey(int a, int b) {
    if (!M) return nullptr;
    M->mPanKey.reset();
    auto key = std::make_unique<String>();
    if (!key->Construct((std::to_string(a) + std::to_string(b)).c_str())) return nullptr;
    M->mPanKey = std::move(key);
    return M->mPanKey.get();
}

void OrviControlBase::OnRequestScroll(float dx, float dy) {
    if (mListener) mListener->OnRequestScroll(dx, dy);
}

void OrviControlBase::OnRectChanged(const RectF* rect, const ObjectBase* object) {
    if (mListener) mListener->OnRectChanged(rect, object);
}

void OrviControlBase::OnRotationChanged(float degrees, const ObjectBase* object) {
    if (mListener) mListener->OnRotationChanged(degrees, object);
}

void OrviControlBase::OnMenuSelected(int itemId) {
    if (M && mListener) mListener->OnMenuSelected(M->mObjectBaseList, itemId);
}

}  // namespace Orvi
