/*
 * Feeds made-up touch events to an OrviControlBase and checks both what it tells its listener and
 * what it writes to the objects it holds. In the gesture tests an object is made and held, Attach
 * constructs the control and hands it host and objects, and Touch sends a down (0), moves (2) and
 * an up (1). The moves show up as entries in the host's vectors, and the object's own rectangle or
 * angle is read after the up. The host also supplies the view geometry, so it has to be set before
 * rectangles are built. Later tests add a page with undo history, a parent window that catches
 * menu events, and the registry that shows whether an object is still alive.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "OrviControlBase/ControlBaseImpl.h"
#include "kavel_test/HeldObject.h"
#include "kavel_test/ScratchNote.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviTextSettingContextMenuWnd.h"
#include "orvi/String.h"

namespace {

using Orvi::MotionEvent;
using Orvi::ObjectBase;
using Orvi::ObjectImage;
using Orvi::ObjectList;
using Orvi::OrviControlBase;
using Orvi::PointF;
using Orvi::RectF;

// A control whose flips and protected state the tests can see.
class GestureProbe : public OrviControlBase {
public:
    // Construct still has to be called after this; Attach does it, or the test itself.
    GestureProbe() : OrviControlBase(nullptr) {}
    using OrviControlBase::GetBorderRect;
    // Records the flip first and then passes it to the base class, so the gesture goes on as it
    // would without the probe.
    void OnFlip(int direction, ObjectBase* object) override {
        flips.push_back(direction);
        OrviControlBase::OnFlip(direction, object);
    }
    Orvi::ControlBaseImpl* Body() { return M; }
    bool FlipHorizontal() const { return mFlipHorizontal; }
    float WorkingAngle() const { return mRotateAngle; }
    // One entry per OnFlip call in order, so the size counts the flips and the value gives the
    // direction.
    std::vector<int> flips;
};

// A host that records what the control tells it, with a fixed view geometry; any of its calls
// may run a hook (the tests delete the control from them).
class RecordingHost : public OrviControlBase::ActionEventListener {
public:
    // The other fields keep their defaults, under which page coordinates and view pixels are the
    // same numbers; tests that want a zoom or a pan change answer themselves.
    RecordingHost() { answer.frame = {0, 0, 1000, 1000}; }
    void OnMenuSelected(ObjectList*, int itemId) override { menuItems.push_back(itemId); }
    // The hook comes last in this and the other hooked calls, so the call is already recorded when
    // the hook deletes the control that made it.
    void OnClosed(ObjectList*) override {
        ++closed;
        if (onClosed) onClosed();
    }
    void OnObjectChanged(ObjectList*) override {
        ++objectChanged;
        if (onObjectChanged) onObjectChanged();
    }
    void OnVisibleUpdated(ObjectList*, bool) override {}
    // A null rectangle adds no entry, but the hook still runs.
    void OnRectChanged(const RectF* rect, const ObjectBase*) override {
        if (rect) rects.push_back(*rect);
        if (onRectChanged) onRectChanged();
    }
    void OnRotationChanged(float degrees, const ObjectBase*) override {
        rotations.push_back(degrees);
    }
    // Copies answer at the time of the call, so a test can change it between two rebuilds and see
    // the new geometry take effect.
    void OnRequestCoordinateInfo(OrviControlBase::CoordinateInfo* info) override { *info = answer; }
    Orvi::Bitmap* OnRequestViewCapture() override { return nullptr; }
    void OnRequestScroll(float dx, float dy) override { scrolls.push_back({dx, dy}); }

    OrviControlBase::CoordinateInfo answer;
    int closed = 0;
    int objectChanged = 0;
    std::vector<int> menuItems;
    std::vector<RectF> rects;
    std::vector<float> rotations;
    std::vector<PointF> scrolls;
    // Empty until a test sets them. The calls check for that first, because running an empty
    // std::function throws.
    std::function<void()> onClosed, onObjectChanged, onRectChanged;
};

// An image the test holds in the object registry beside the control's hold.
kavel_test::HeldObject<ObjectImage> GestureImage(RectF rect, float rotation = 0) {
    auto* made = new ObjectImage();
    // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(made->Construct());
    auto image = kavel_test::Hold(made);
    EXPECT_TRUE(image->SetRect(rect, false));
    // Keeps the object bound to the page, which the pull-back and refused-rotation tests depend
    // on. Tests that need it to leave the page turn this on again.
    EXPECT_TRUE(image->SetOutOfCanvasEnabled(false));
    if (rotation != 0) {
        EXPECT_TRUE(image->SetRotation(rotation));
    }
    return image;
}

// One touch event through the control's entry point.
bool Touch(OrviControlBase* control, int action, float x, float y) {
    // The event belongs to this function and is released after the call whatever the result. The
    // control is not used again once OnTouchEvent returns, so a host hook may delete it during the
    // call.
    MotionEvent* event = MotionEvent::Obtain(action, x, y, 1);
    const bool result = control->OnTouchEvent(event);
    MotionEvent::Release(event);
    return result;
}

// A constructed control over the objects, hosted by host, its rectangles in view pixels.
void Attach(OrviControlBase* control, RecordingHost* host, std::vector<ObjectBase*> objects) {
    // A failed ASSERT leaves Attach but not the test that called it; the test runs on with a
    // half-prepared control.
    ASSERT_TRUE(control->Construct());
    // The listener goes in before the objects because the rectangles are worked out from the
    // geometry it answers with.
    control->SetListener(host);
    // This list ends with the function, so the control has to keep entries of its own and not the
    // pointer it is given.
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    for (ObjectBase* o : objects) list.Add(o);
    control->SetObjectList(&list);
    control->SetMaxMinResizeRect(1000, 1000);
    control->UpdateRectList();
}

// Compares edge by edge, so a failure names the edge that is off. The default tolerance absorbs
// float rounding; a test that expects a larger drift passes its own.
void ExpectSameRect(RectF expected, RectF actual, float tolerance = 0.01f) {
    EXPECT_NEAR(expected.left, actual.left, tolerance);
    EXPECT_NEAR(expected.top, actual.top, tolerance);
    EXPECT_NEAR(expected.right, actual.right, tolerance);
    EXPECT_NEAR(expected.bottom, actual.bottom, tolerance);
}

TEST(ControlGestures, ANullEntryIsLeftOutSoRectanglesStayWithTheirObjects) {
    auto a = GestureImage({0, 0, 50, 50});
    auto b = GestureImage({100, 100, 300, 200});
    // The null sits in the middle on purpose: b moves from index 2 to index 1, and its rectangle
    // has to move with it. Dropping the null from one list but not the other would pair b with the
    // wrong rectangle.
    ObjectBase* entries[] = {a.get(), nullptr, b.get()};
    ObjectList list;
    ASSERT_TRUE(list.Construct(entries, 3));
    GestureProbe control;
    RecordingHost host;
    ASSERT_TRUE(control.Construct());
    control.SetListener(&host);
    control.SetObjectList(&list);
    ASSERT_EQ(control.GetObjectList()->GetCount(), 2);
    EXPECT_EQ(control.GetObjectList()->Get(1), b.get());
    ASSERT_EQ(control.GetRectList()->GetCount(), 2);
    ExpectSameRect({100, 100, 300, 200}, *static_cast<RectF*>(control.GetRectList()->Get(1)));
    // Given its own list, the control keeps its objects.
    control.SetObjectList(control.GetObjectList());
    // Emptying the old list before reading the argument would leave no objects here, as both are
    // the same list.
    EXPECT_EQ(control.GetObjectList()->GetCount(), 2);
    EXPECT_EQ(control.GetRectList()->GetCount(), 2);
}

TEST(ControlGestures, RectanglesAreRebuiltInViewPixels) {
    auto a = GestureImage({0, 0, 10, 10});
    auto b = GestureImage({20, 20, 30, 30});
    GestureProbe control;
    RecordingHost host;
    Attach(&control, &host, {a.get(), b.get()});
    // Attach has already built the list once; a second build must replace the entries, or the
    // count would be 4.
    control.UpdateRectList();
    ASSERT_EQ(control.GetRectList()->GetCount(), 2);
    ExpectSameRect({0, 0, 30, 30}, control.GetRect());
    host.answer.ratio = 2;
    host.answer.panX = 10;
    host.answer.frame.left = 5;
    control.UpdateRectList();
    ASSERT_EQ(control.GetRectList()->GetCount(), 2);
    // A horizontal edge becomes (page - panX) * ratio + frame.left: (0 - 10) * 2 + 5 = -15 and (10
    // - 10) * 2 + 5 = 5. Vertically there is neither pan nor offset, so 0 to 10 becomes 0 to 20.
    ExpectSameRect({-15, 0, 5, 20}, *static_cast<RectF*>(control.GetRectList()->Get(0)));
    ExpectSameRect({25, 40, 45, 60}, *static_cast<RectF*>(control.GetRectList()->Get(1)));
    // The control's rectangle is the union: left and top come from the first object, right and
    // bottom from the second.
    ExpectSameRect({-15, 0, 45, 60}, control.GetRect());

    // With no objects and no listener the union is a zero rectangle, not leftover extreme values
    // from a search for the smallest and largest edges.
    GestureProbe empty;
    ASSERT_TRUE(empty.Construct());
    ExpectSameRect({0, 0, 0, 0}, empty.GetRect());
}

TEST(ControlGestures, TheFirstMoveNeedsTenPixelsTheNextGestureNone) {
    auto a = GestureImage({100, 100, 200, 200});
    GestureProbe control;
    RecordingHost host;
    Attach(&control, &host, {a.get()});
    ASSERT_TRUE(Touch(&control, 0, 150, 150));
    // Five pixels on both axes is about 7.07 from the down point, under the ten needed, so the
    // host hears nothing.
    Touch(&control, 2, 155, 155);
    EXPECT_TRUE(host.rects.empty());
    // Twelve pixels from the down point passes the limit. The whole distance counts, not just the
    // part beyond ten, so the left edge goes from 100 to 112.
    Touch(&control, 2, 162, 150);
    ASSERT_EQ(host.rects.size(), 1u);
    ExpectSameRect({112, 100, 212, 200}, host.rects.back());
    Touch(&control, 1, 162, 150);
    ExpectSameRect({112, 100, 212, 200}, a->GetRect());
    EXPECT_EQ(host.objectChanged, 1);
    EXPECT_TRUE(control.IsMoved());

    ASSERT_TRUE(Touch(&control, 0, 150, 150));
    // One pixel is enough in the second gesture. It is added to the rectangle the first one left
    // behind: 112 + 1 = 113.
    Touch(&control, 2, 151, 150);
    ASSERT_EQ(host.rects.size(), 2u);
    ExpectSameRect({113, 100, 213, 200}, host.rects.back());
    Touch(&control, 1, 151, 150);
    ExpectSameRect({113, 100, 213, 200}, a->GetRect());
}

TEST(ControlGestures, AMoveOffThePageIsPulledBackAtTheUp) {
    auto a = GestureImage({100, 100, 200, 200});
    GestureProbe control;
    RecordingHost host;
    Attach(&control, &host, {a.get()});
    ASSERT_TRUE(Touch(&control, 0, 150, 150));
    // The drag is 10 - 150 = -140, which puts the object at -40 to 60. After the up it lies at 0
    // to 100: shifted back with its width kept, not cut.
    Touch(&control, 2, 10, 150);
    Touch(&control, 1, 10, 150);
    ExpectSameRect({0, 100, 100, 200}, a->GetRect());
    // An object free to leave the page stays where it was put.
    auto free = GestureImage({100, 100, 200, 200});
    // GestureImage turned this off, so it is set again here; the same drag then leaves the object
    // at -40 to 60.
    free->SetOutOfCanvasEnabled(true);
    GestureProbe other;
    Attach(&other, &host, {free.get()});
    ASSERT_TRUE(Touch(&other, 0, 150, 150));
    Touch(&other, 2, 10, 150);
    Touch(&other, 1, 10, 150);
    ExpectSameRect({-40, 100, 60, 200}, free->GetRect());
}

TEST(ControlGestures, TheRightEdgeDraggedPastTheLeftFlips) {
    auto a = GestureImage({100, 100, 200, 200});
    GestureProbe control;
    RecordingHost host;
    Attach(&control, &host, {a.get()});
    // The touch lands 10 pixels right of the edge at 200 and still takes hold of it, so what
    // counts afterwards is the distance dragged from 210.
    ASSERT_TRUE(Touch(&control, 0, 210, 150));  // zone 5
    // Dragged by -50, the right edge stands at 150, still right of the left edge at 100: no flip
    // yet.
    EXPECT_TRUE(Touch(&control, 2, 160, 150));
    EXPECT_TRUE(control.flips.empty());
    // Dragged by -150, the right edge would be at 50, beyond the left edge at 100. That crossing
    // calls OnFlip once, and the ordered rectangle runs from 50 to 100.
    EXPECT_TRUE(Touch(&control, 2, 60, 150));
    ASSERT_EQ(control.flips.size(), 1u);
    EXPECT_EQ(control.flips[0], 2);
    EXPECT_FALSE(control.FlipHorizontal());  // still on the page: nothing clipped
    // Across the page's left edge: the clipping test marks the flip.
    EXPECT_TRUE(Touch(&control, 2, -60, 150));
    EXPECT_TRUE(control.FlipHorizontal());
    Touch(&control, 1, -60, 150);
    // The object cannot flip: it gets the ordered rectangle cut at the page's edge.
    ExpectSameRect({0, 100, 100, 200}, a->GetRect());
}

TEST(ControlGestures, TheRotationHandleTurnsInStepsNearIt) {
    auto a = GestureImage({100, 100, 200, 200});
    GestureProbe control;
    RecordingHost host;
    Attach(&control, &host, {a.get()});
    ASSERT_TRUE(Touch(&control, 0, 150, 43));  // 57 above the top middle
    EXPECT_EQ(host.objectChanged, 1);          // the host hears of the rotation handle at once
    // Near the handle (centre (150, 150), handle 107.5 away): 93 degrees snaps to 90.
    const double r = 93 * 3.141592653589793 / 180;
    Touch(&control, 2, static_cast<float>(150 + 100 * std::sin(r)),
          static_cast<float>(150 - 100 * std::cos(r)));
    ASSERT_FALSE(host.rotations.empty());
    EXPECT_FLOAT_EQ(host.rotations.back(), 90);
    // Far from it: whole degrees.
    Touch(&control, 2, static_cast<float>(150 + 400 * std::sin(r)),
          static_cast<float>(150 - 400 * std::cos(r)));
    EXPECT_FLOAT_EQ(host.rotations.back(), 93);
    // The up comes at an unrelated point, yet the angle stays at 93: the last move decides the
    // result.
    Touch(&control, 1, 0, 0);
    EXPECT_FLOAT_EQ(a->GetRotation(), 93);
    // The turn must leave the unturned rectangle in place; each edge may drift by about a pixel.
    ExpectSameRect({100, 100, 200, 200}, a->GetRect(), 1.01f);
}

TEST(ControlGestures, ARotationLeavingThePageIsRefused) {
    auto a = GestureImage({0, 0, 300, 100});
    GestureProbe control;
    RecordingHost host;
    Attach(&control, &host, {a.get()});
    ASSERT_TRUE(Touch(&control, 0, 150, -57));
    // The centre is (150, 50), so a touch straight to its right asks for 90 degrees. The 300 by
    // 100 object would then stand from y = 50 - 150 = -100 to 200, above the page's top.
    Touch(&control, 2, 250, 50);  // 90 degrees would reach above the page
    EXPECT_TRUE(host.rotations.empty());
    Touch(&control, 1, 250, 50);
    EXPECT_FLOAT_EQ(a->GetRotation(), 0);
}

// The fixed point of a zone, turned with its rectangle about the rectangle's centre.
PointF FixedOnScreen(int zone, RectF r, float degrees) {
    // Zones run row by row from the top left: 1 to 3 along the top, 4 and 5 at the left and right
    // middles, 6 to 8 along the bottom. The point that must stay fixed is the one opposite the
    // dragged handle; for zone 5, the right middle, it is the left middle.
    float fx = 0, fy = 0;
    const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    switch (zone) {
        case 1:
            fx = r.right, fy = r.bottom;
            break;
        case 2:
            fx = cx, fy = r.bottom;
            break;
        case 3:
            fx = r.left, fy = r.bottom;
            break;
        case 4:
            fx = r.right, fy = cy;
            break;
        case 5:
            fx = r.left, fy = cy;
            break;
        case 6:
            fx = r.right, fy = r.top;
            break;
        case 7:
            fx = cx, fy = r.top;
            break;
        default:
            fx = r.left, fy = r.top;
            break;
    }
    // With y growing downwards a positive angle turns clockwise on screen: a point 80 to the right
    // of the centre ends up 80 below it at 90 degrees.
    const double a = degrees * 3.141592653589793 / 180;
    return {static_cast<float>(cx + (fx - cx) * std::cos(a) - (fy - cy) * std::sin(a)),
            static_cast<float>(cy + (fx - cx) * std::sin(a) + (fy - cy) * std::cos(a))};
}

TEST(ControlGestures, ATurnedObjectKeepsItsFixedPointOnScreen) {
    // The fixed seed makes the generator give the same numbers on each run, so a failing round can
    // be repeated.
    std::mt19937 random(6904);
    std::uniform_int_distribution<int> angle(-179, 179), zone(1, 8), drag(-40, 40);
    for (int round = 0; round < 60; ++round) {
        const int degrees = angle(random);
        const int z = zone(random);
        auto a = GestureImage({400, 400, 560, 500}, static_cast<float>(degrees));
        // Rules out a pull-back at the page's edge, which would shift the fixed point for a reason
        // this test is not about.
        a->SetOutOfCanvasEnabled(true);
        GestureProbe control;
        RecordingHost host;
        Attach(&control, &host, {a.get()});
        // The handle's middle in the object's frame, turned onto the screen.
        const RectF b{400, 400, 560, 500};
        // Indexed by zone, so entry 0 is a filler. Zone 5 at 90 degrees, for instance, starts at
        // (560, 450) and is touched at (480, 530) on screen.
        const float hx[] = {0, 400, 480, 560, 400, 560, 400, 480, 560};
        const float hy[] = {0, 400, 400, 400, 450, 450, 500, 500, 500};
        const double r = degrees * 3.141592653589793 / 180;
        const float sx =
            static_cast<float>(480 + (hx[z] - 480) * std::cos(r) - (hy[z] - 450) * std::sin(r));
        const float sy =
            static_cast<float>(450 + (hx[z] - 480) * std::sin(r) + (hy[z] - 450) * std::cos(r));
        const PointF before = FixedOnScreen(z, b, static_cast<float>(degrees));
        ASSERT_TRUE(Touch(&control, 0, sx, sy)) << "round " << round << " zone " << z;
        // With the extra pixel below, a drag is at most 41 on an axis, about 58 in length. That is
        // less than the shorter side of 100, so no edge can cross its opposite and flip the
        // object.
        const float ex = sx + drag(random), ey = sy + drag(random);
        Touch(&control, 2, ex, ey);
        Touch(&control, 2, ex + 1, ey + 1);
        Touch(&control, 1, ex + 1, ey + 1);
        // The object turns about its own centre, which shifts when it is resized. At 90 degrees,
        // widening 400-560 to 400-600 with the left edge kept would carry the left middle from
        // (480, 370) to (500, 350) on screen, so the control has to shift the unturned rectangle
        // to make up for it.
        const PointF after = FixedOnScreen(z, a->GetRect(), a->GetRotation());
        EXPECT_NEAR(before.x, after.x, 2)
            << "round " << round << " zone " << z << " at " << degrees;
        EXPECT_NEAR(before.y, after.y, 2)
            << "round " << round << " zone " << z << " at " << degrees;
        EXPECT_FLOAT_EQ(a->GetRotation(), static_cast<float>(degrees));
    }
}

TEST(ControlGestures, PanKeysJoinTheirNumbers) {
    GestureProbe control;
    ASSERT_TRUE(control.Construct());
    // The numbers are joined without a separator, so 12 with 3 and 1 with 23 both give 123.
    const Orvi::String* first = control.GetPanKey(12, 3);
    ASSERT_NE(first, nullptr);
    auto expected = std::make_unique<Orvi::String>();
    ASSERT_TRUE(expected->Construct("123"));
    EXPECT_EQ(first->CompareTo(expected.get()), 0);
    const Orvi::String* second = control.GetPanKey(1, 23);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->CompareTo(expected.get()), 0);
    // No object, menu or parent window has been given, and the call still has to return false
    // without harm.
    EXPECT_FALSE(control.ShowContextMenu(-1, -1));
}

TEST(ControlGestures, CloseTellsTheHostOnceAndEndsTouch) {
    auto a = GestureImage({100, 100, 200, 200});
    GestureProbe control;
    RecordingHost host;
    Attach(&control, &host, {a.get()});
    control.Close();
    control.Close();
    EXPECT_EQ(host.closed, 1);
    EXPECT_TRUE(control.IsClosed());
    EXPECT_FALSE(Touch(&control, 0, 150, 150));
    // A second pointer closes a fresh control.
    GestureProbe other;
    Attach(&other, &host, {a.get()});
    // Goes straight to HandleTouchEvent with action 5. It closes the control and reports the event
    // as not handled.
    MotionEvent* event = MotionEvent::Obtain(5, 150, 150, 1);
    EXPECT_FALSE(other.HandleTouchEvent(event));
    MotionEvent::Release(event);
    // Both controls share this host, so the count is one close from each.
    EXPECT_EQ(host.closed, 2);
}

// The host deletes the control from within each of its calls; the control must not touch
// itself afterwards (run under ASan).
TEST(ControlGestures, AHostMayDeleteTheControlFromItsCalls) {
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        auto a = GestureImage({100, 100, 200, 200});
        auto* control = new GestureProbe();
        RecordingHost host;
        Attach(control, &host, {a.get()});
        // Captures by reference, so the test's own pointer becomes null and the checks below can
        // see that the control is gone.
        auto kill = [&] {
            delete control;
            control = nullptr;
        };
        if (which == 0) host.onClosed = kill;
        if (which == 1) host.onObjectChanged = kill;
        if (which == 2) host.onRectChanged = kill;
        if (which == 0) {
            control->Close();
        } else {
            Touch(control, 0, 150, 150);
            // Twenty pixels, enough to pass the ten-pixel limit, so that OnRectChanged is reached.
            // The up is then sent only if the control outlived the move.
            if (control) Touch(control, 2, 170, 150);
            if (control) Touch(control, 1, 170, 150);
        }
        EXPECT_EQ(control, nullptr);
        // Does nothing after a successful run, as the pointer is null; it frees the control when
        // the expected host call did not come.
        delete control;
    }
}

TEST(ControlGestures, TwoObjectsMovedTogetherUndoInOneStep) {
    kavel_test::ScratchNote note(1, 1000, 1000);
    ASSERT_NE(note.page, nullptr);
    auto heldA = GestureImage({100, 100, 200, 200});
    auto heldB = GestureImage({300, 100, 400, 200});
    ObjectImage* a = heldA.get();
    ObjectImage* b = heldB.get();
    ASSERT_TRUE(note.page->AppendObject(a));
    ASSERT_TRUE(note.page->AppendObject(b));
    Orvi::HistoryUpdateInfo added;
    // The appends are committed and then cleared from the history, so the gesture is the one step
    // left to undo.
    note.page->CommitHistory(&added);
    note.page->ClearHistory();

    GestureProbe control;
    RecordingHost host;
    Attach(&control, &host, {a, b});
    ASSERT_TRUE(Touch(&control, 0, 150, 150));
    // The down hit the first object alone, but the drag of 30 has to move both listed objects.
    Touch(&control, 2, 150, 180);
    Touch(&control, 1, 150, 180);
    ExpectSameRect({100, 130, 200, 230}, a->GetRect());
    ExpectSameRect({300, 130, 400, 230}, b->GetRect());
    Orvi::HistoryUpdateInfo info;
    ASSERT_TRUE(note.page->CommitHistory(&info));
    ASSERT_TRUE(note.page->IsUndoable());
    note.page->Undo();
    ExpectSameRect({100, 100, 200, 200}, a->GetRect());
    ExpectSameRect({300, 100, 400, 200}, b->GetRect());
    // Nothing is left after a single undo, which shows that both moves were recorded as one step
    // and not one per object.
    EXPECT_FALSE(note.page->IsUndoable());
}

TEST(ControlGestures, AStrokeMovedByItsControlTakesItsPointsAlongAndBackOnUndo) {
    kavel_test::ScratchNote note(1, 1000, 1000);
    ASSERT_NE(note.page, nullptr);
    auto* made = new Orvi::ObjectStroke();
    ASSERT_TRUE(made->Construct());
    auto held = kavel_test::Hold(made);
    Orvi::ObjectStroke* stroke = held.get();
    // Their bounds are 100 to 200 on both axes, which gives the rectangle the drag starts from.
    const std::vector<PointF> points = {{100, 100}, {150, 200}, {200, 150}};
    for (size_t i = 0; i < points.size(); ++i) {
        ASSERT_TRUE(stroke->AddPoint(points[i], 1, static_cast<int32_t>(i)));
    }
    ASSERT_TRUE(note.page->AppendObject(stroke));
    Orvi::HistoryUpdateInfo added;
    note.page->CommitHistory(&added);
    note.page->ClearHistory();

    GestureProbe control;
    RecordingHost host;
    Attach(&control, &host, {stroke});
    ASSERT_TRUE(Touch(&control, 0, 150, 150));
    Touch(&control, 2, 150, 180);
    Touch(&control, 1, 150, 180);
    ExpectSameRect({100, 130, 200, 230}, stroke->GetRect());
    // The points are where the rect went: a redraw or a save draws the stroke there.
    ASSERT_EQ(stroke->GetPointCount(), 3);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(stroke->GetPoint()[i].x, points[i].x, 0.01f) << i;
        EXPECT_NEAR(stroke->GetPoint()[i].y, points[i].y + 30, 0.01f) << i;
    }
    Orvi::HistoryUpdateInfo info;
    ASSERT_TRUE(note.page->CommitHistory(&info));
    note.page->Undo();
    ExpectSameRect({100, 100, 200, 200}, stroke->GetRect());
    // Undo has to bring back the points as well as the rectangle; restoring one without the other
    // would leave the stroke drawn outside its own bounds.
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(stroke->GetPoint()[i].x, points[i].x, 0.01f) << i;
        EXPECT_NEAR(stroke->GetPoint()[i].y, points[i].y, 0.01f) << i;
    }
}

// A parent window that keeps where its controls' menus asked to be shown.
class MenuParent : public QWidget {
public:
    bool event(QEvent* e) override {
        // The type is checked before the cast, which is valid for command events alone; other
        // events go on to QWidget so the window still works as usual.
        if (e->type() != Orvi::OrviCommandEvent::EventType()) return QWidget::event(e);
        auto* command = static_cast<Orvi::OrviCommandEvent*>(e);
        shown.push_back({command->x, command->y});
        return true;
    }
    std::vector<std::pair<int, int>> shown;
};

// Menu records the way a view builds them: its own list, freed right after the call.
Orvi::List* MenuRecords(std::vector<std::unique_ptr<Orvi::String>>* names) {
    auto* list = new Orvi::List();
    EXPECT_TRUE(list->Construct());
    for (const char* text : {"Cut", "Copy", "Delete"}) {
        // The strings belong to the caller's vector while the records hold plain pointers to them.
        // Growing the vector moves the unique_ptrs but not the strings, so earlier records stay
        // valid.
        names->push_back(std::make_unique<Orvi::String>());
        EXPECT_TRUE(names->back()->Construct(text));
        // The size is read after the push, so the ids run 1, 2, 3.
        list->Add(new Orvi::OrviContextMenuItemInfo(static_cast<int>(names->size()),
                                                    names->back().get(), true));
    }
    return list;
}

void FreeMenuRecords(Orvi::List* list) {
    // The records are reached through the list, so they go first. The names are left alone, as
    // they belong to the vector.
    for (int i = 0; i < list->GetCount(); ++i)
        delete static_cast<Orvi::OrviContextMenuItemInfo*>(list->Get(i));
    delete list;
}

TEST(ControlGestures, TheMenuKeepsItsOwnRecordsAndGoesBelowAControlNearTheTop) {
    MenuParent parent;
    parent.resize(800, 600);
    parent.move(40, 30);
    parent.show();
    auto a = GestureImage({200, 60, 400, 160});
    GestureProbe control;
    RecordingHost host;
    Attach(&control, &host, {a.get()});
    control.SetParentWnd(&parent);
    {
        // Records, list and names are all gone at the end of this block, so what is read
        // afterwards has to be the control's own copy, name strings included.
        std::vector<std::unique_ptr<Orvi::String>> names;
        Orvi::List* records = MenuRecords(&names);
        control.SetContextMenu(records);
        FreeMenuRecords(records);
    }
    const Orvi::List* kept = control.GetContextMenu();
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->GetCount(), 3);
    auto* second = static_cast<Orvi::OrviContextMenuItemInfo*>(kept->Get(1));
    ASSERT_NE(second->name, nullptr);
    EXPECT_EQ(second->name->CompareTo("Copy"), 0);

    Orvi::OrviTextSettingContextMenuWnd popup;
    popup.resize(120, 36);
    control.SetTextSettingContextMenuWnd(&popup);
    // The result is false even though the menu is shown; the evidence is the event the parent
    // receives.
    EXPECT_FALSE(control.ShowContextMenu(-1, -1));
    // The request is posted, not sent, and no event loop runs here, so it has to be delivered by
    // hand before the parent has recorded anything.
    QCoreApplication::sendPostedEvents(&parent, Orvi::OrviCommandEvent::EventType());
    ASSERT_EQ(parent.shown.size(), 1u);
    // Positions are measured from where the window really is, so the test holds even if the window
    // system did not place it at (40, 30).
    const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
    // No room above (a rotatable object needs the menu plus 100 above it): 40 under the
    // control, the popup directly under that place and the menu under the popup.
    EXPECT_EQ(parent.shown[0].first, origin.x() + 200);
    // The object's top is at 60, less than the 100 wanted above it. So the place is its bottom
    // plus the gap, 160 + 40 = 200 below the parent's origin.
    EXPECT_EQ(popup.pos().y(), origin.y() + 160 + 40);
    EXPECT_EQ(parent.shown[0].second, origin.y() + 160 + 40 + popup.frameGeometry().height());
    EXPECT_TRUE(popup.isVisible());

    // A popup deleted after it was given is left out: the menu takes its place.
    auto gone = std::make_unique<Orvi::OrviTextSettingContextMenuWnd>();
    control.SetTextSettingContextMenuWnd(gone.get());
    gone.reset();
    EXPECT_FALSE(control.ShowContextMenu(-1, -1));
    QCoreApplication::sendPostedEvents(&parent, Orvi::OrviCommandEvent::EventType());
    ASSERT_EQ(parent.shown.size(), 2u);
    EXPECT_EQ(parent.shown[1].second, origin.y() + 160 + 40);

    control.SetContextMenuVisible(false);
    EXPECT_FALSE(control.IsContextMenuVisible());
    control.Close();
    // Close gives up the menu records, so the pointer in kept is not read past this point.
    EXPECT_EQ(control.GetContextMenu(), nullptr);
}

TEST(ControlGestures, APopupGivenBeforeTheControlIsMadeIsPlacedWithTheMenu) {
    MenuParent parent;
    parent.resize(800, 600);
    parent.move(40, 30);
    parent.show();
    auto a = GestureImage({200, 60, 400, 160});
    Orvi::OrviTextSettingContextMenuWnd popup;
    popup.resize(120, 36);
    GestureProbe control;
    // Given before Construct runs, so constructing the control must not forget it. If it did, the
    // menu would stand at 200 below the origin instead of under the popup.
    control.SetTextSettingContextMenuWnd(&popup);
    RecordingHost host;
    Attach(&control, &host, {a.get()});
    control.SetParentWnd(&parent);
    {
        std::vector<std::unique_ptr<Orvi::String>> names;
        Orvi::List* records = MenuRecords(&names);
        control.SetContextMenu(records);
        FreeMenuRecords(records);
    }
    EXPECT_FALSE(control.ShowContextMenu(-1, -1));
    QCoreApplication::sendPostedEvents(&parent, Orvi::OrviCommandEvent::EventType());
    ASSERT_EQ(parent.shown.size(), 1u);
    const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.pos().y(), origin.y() + 160 + 40);
    EXPECT_EQ(parent.shown[0].second, origin.y() + 160 + 40 + popup.frameGeometry().height());
    control.Close();
}

TEST(ControlGestures, NothingIsWrittenBeforeTheFirstPaintOfAControlWithAMenu) {
    auto a = GestureImage({100, 100, 200, 200});
    GestureProbe control;
    RecordingHost host;
    Attach(&control, &host, {a.get()});
    std::vector<std::unique_ptr<Orvi::String>> names;
    Orvi::List* records = MenuRecords(&names);
    control.SetContextMenu(records);
    FreeMenuRecords(records);
    // The down is accepted as usual; what differs from the earlier drag tests is that a menu is
    // set and nothing has been painted.
    ASSERT_TRUE(Touch(&control, 0, 150, 150));
    Touch(&control, 2, 180, 150);
    Touch(&control, 1, 180, 150);
    // A 30-pixel drag would otherwise have moved the object to 130. Here neither the object nor
    // the host's change count may show it.
    ExpectSameRect({100, 100, 200, 200}, a->GetRect());
    EXPECT_EQ(host.objectChanged, 0);
}

}  // namespace

namespace {

// An image held by one other holder (a page's layer), as the control finds it.
ObjectImage* ImageHeldElsewhere(int* handle) {
    auto* image = new ObjectImage();
    EXPECT_TRUE(image->Construct());
    // Takes the hold that stands for the other holder; the tests drop it later with
    // ReleaseInstance. The handle is kept because it can still be looked up when the pointer is
    // dead.
    EXPECT_TRUE(image->BindInstance());
    *handle = image->GetRuntimeHandle();
    return image;
}

TEST(ControlGestures, AListedObjectIsHeldUntilTheListChangesOrTheControlGoes) {
    RecordingHost host;
    int handle = 0;
    ObjectImage* image = ImageHeldElsewhere(&handle);
    {
        GestureProbe control;
        Attach(&control, &host, {image});
        // The other holder lets go (a redo step dropped after an undo): the control keeps it.
        ASSERT_TRUE(image->ReleaseInstance());
        EXPECT_EQ(ObjectBase::FindObjectBase(handle), image);
        // The new holds must be taken before the old ones are dropped: the control is the last
        // holder now, and the other order would delete the image in between.
        control.SetObjectList(control.GetObjectList());  // listed again: still held
        EXPECT_EQ(ObjectBase::FindObjectBase(handle), image);
        // The image was never given a rectangle, so zeros are expected; reading them also uses the
        // object while the control alone holds it.
        ExpectSameRect({0, 0, 0, 0}, image->GetRect());
        ObjectList none;
        ASSERT_TRUE(none.Construct());
        control.SetObjectList(&none);  // given back: the last hold deletes it
        EXPECT_EQ(ObjectBase::FindObjectBase(handle), nullptr);
    }
    image = ImageHeldElsewhere(&handle);
    {
        GestureProbe control;
        // Two entries mean two holds, and the destructor has to give back both. If one were left
        // over, the handle would still find the image after the block.
        Attach(&control, &host, {image, image});  // listed twice, held twice
        ASSERT_TRUE(image->ReleaseInstance());
        EXPECT_EQ(ObjectBase::FindObjectBase(handle), image);
    }
    // Looks up the handle and compares with null, without following the image pointer, which no
    // longer points to a live object.
    EXPECT_EQ(ObjectBase::FindObjectBase(handle), nullptr);
}

}  // namespace
