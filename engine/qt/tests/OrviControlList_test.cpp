/*
 * Drives the list control, which on painting replaces several selected objects by one group
 * container, and then the controls for a single image, stroke or container. A scene ties window,
 * host and control together; painting forms or dissolves the group, so tests paint before asking
 * for it. Changes made to the group's rectangle or angle are passed on to the members in page
 * units, while the control's own rectangle is in view pixels, converted with the geometry the host
 * supplies. The later tests cover how objects are held, how null is treated and where
 * SetControlObject sits in the vtable.
 */
#include "orvi/OrviControlList.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "../../tests/VtableSlot.h"
#include "kavel_test/HeldObject.h"
#include "kavel_test/ScratchNote.h"
#include "orvi/Error.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviControlContainer.h"
#include "orvi/OrviControlImage.h"
#include "orvi/OrviControlStroke.h"
#include "orvi/PageDoc.h"

namespace {

using kavel_test::HeldObject;
using Orvi::Error;
using Orvi::ObjectBase;
using Orvi::ObjectImage;
using Orvi::ObjectList;
using Orvi::OrviControlBase;
using Orvi::OrviControlList;
using Orvi::RectF;

// A host with a view geometry the tests change.
class ListHost : public OrviControlBase::ActionEventListener {
public:
    // The frame matches the size of the window and of the painted image. With pan and ratio left
    // at their defaults, view pixels and page units coincide until a test changes the answer.
    ListHost() { answer.frame = {0, 0, 800, 600}; }
    void OnMenuSelected(ObjectList*, int) override {}
    void OnClosed(ObjectList*) override {}
    void OnObjectChanged(ObjectList*) override { ++changed; }
    void OnVisibleUpdated(ObjectList*, bool) override {}
    void OnRectChanged(const RectF*, const ObjectBase*) override {}
    void OnRotationChanged(float, const ObjectBase*) override {}
    void OnRequestCoordinateInfo(OrviControlBase::CoordinateInfo* info) override { *info = answer; }
    Orvi::Bitmap* OnRequestViewCapture() override { return nullptr; }
    void OnRequestScroll(float, float) override {}
    OrviControlBase::CoordinateInfo answer;
    int changed = 0;
};

// Makes a constructed image and returns it in a holder, which the test keeps while it uses the raw
// pointer from get().
HeldObject<ObjectImage> ListImage(RectF rect, float rotation = 0) {
    auto* image = new ObjectImage();
    EXPECT_TRUE(image->Construct());
    EXPECT_TRUE(image->SetRect(rect, false));
    EXPECT_TRUE(image->SetOutOfCanvasEnabled(true));
    if (rotation != 0) {
        EXPECT_TRUE(image->SetRotation(rotation));
    }
    return kavel_test::Hold(image);
}

// Compares side by side without stopping the test, so one failure shows all the sides that are
// off. Tests that involve turning pass a wider tolerance, because the places then come from sines
// and cosines.
void ExpectRect(RectF expected, RectF actual, float tolerance = 0.01f) {
    EXPECT_NEAR(expected.left, actual.left, tolerance);
    EXPECT_NEAR(expected.top, actual.top, tolerance);
    EXPECT_NEAR(expected.right, actual.right, tolerance);
    EXPECT_NEAR(expected.bottom, actual.bottom, tolerance);
}

// A list control over the objects in a window, hosted, painted once so that the group formed.
struct ListScene {
    // Construct comes first, as the setters have no effect on an unconstructed control. Nothing is
    // painted here, so a fresh scene still lists the separate objects.
    explicit ListScene(std::vector<ObjectBase*> objects, Orvi::PageDoc* page = nullptr)
        : control(page) {
        window.resize(800, 600);
        EXPECT_TRUE(control.Construct());
        control.SetListener(&host);
        control.SetParentWnd(&window);
        // This list dies with the constructor while the control goes on listing the objects, so
        // the control must not depend on the caller's list.
        ObjectList list;
        EXPECT_TRUE(list.Construct());
        for (ObjectBase* o : objects) list.Add(o);
        control.SetControlObject(&list);
    }
    QImage Paint() {
        // Painting starts from opaque white, so any pixel that differs from 0xFFFFFFFF was drawn
        // by the control. The call also has an effect beyond the picture: OnDraw is where a
        // pending group change takes place.
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        control.OnDraw(&painter);
        painter.end();
        return image;
    }
    ObjectBase* Group() {
        ObjectList* listed = control.GetControlObject();
        // Null as long as the objects are listed separately, which makes a missing paint show up
        // as a null group. A scene with a single object would get that object here.
        return listed && listed->GetCount() == 1 ? listed->Get(0) : nullptr;
    }
    void Touch(int action, float x, float y) {
        Orvi::MotionEvent* e = Orvi::MotionEvent::Obtain(action, x, y, 1);
        control.OnTouchEvent(e);
        // The event is given back as soon as the control has handled it, so the control may not
        // keep the pointer.
        Orvi::MotionEvent::Release(e);
    }

    // Members are destroyed in reverse order: the control goes first, while the host and the
    // window it points to still exist.
    QWidget window;
    ListHost host;
    OrviControlList control;
};

TEST(OrviControlList, TheFirstPaintPutsTheGroupInTheSelectionsPlace) {
    auto a = ListImage({100, 100, 150, 150});
    auto b = ListImage({200, 100, 300, 200});
    ListScene scene({a.get(), b.get()});
    EXPECT_TRUE(scene.control.IsGroup());
    EXPECT_FALSE(scene.control.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    ASSERT_EQ(scene.control.GetControlObject()->GetCount(), 2);  // not yet painted
    scene.Paint();
    ObjectBase* group = scene.Group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetType(), ObjectBase::TYPE_CONTAINER);
    EXPECT_EQ(scene.control.GetObject(), scene.control.GetControlObject());
    // Two views of the selection: GetControlObject now lists the group alone, while GetObjectList
    // still gives the members in the order they were added.
    ObjectList* selected = scene.control.GetObjectList();
    ASSERT_EQ(selected->GetCount(), 2);
    EXPECT_EQ(selected->Get(0), a.get());
    EXPECT_EQ(selected->Get(1), b.get());
    // The smallest box around both: left and top 100 from a, right 300 and bottom 200 from b.
    ExpectRect({100, 100, 300, 200}, group->GetRect());
    ExpectRect({100, 100, 300, 200}, scene.control.GetRect());
    // The group is the control's own: never held in the registry.
    EXPECT_FALSE(group->ReleaseInstance());
    // Group off: the objects one by one again at the next paint.
    scene.control.SetGroup(false);
    EXPECT_FALSE(scene.control.IsGroup());
    scene.Paint();
    EXPECT_EQ(scene.control.GetControlObject()->GetCount(), 2);
    EXPECT_EQ(scene.control.GetObjectList()->Get(1), b.get());
    // Off and on again before a paint keeps the selection.
    scene.control.SetGroup(true);
    scene.Paint();
    scene.control.SetGroup(false);
    scene.control.SetGroup(true);
    scene.Paint();
    // Switching off and on between two paints must not lose members or take the group itself for
    // one.
    EXPECT_EQ(scene.control.GetObjectList()->GetCount(), 2);
}

TEST(OrviControlList, ATurnedMemberIsFramedByItsTurnedBounds) {
    auto a = ListImage({100, 100, 200, 200}, 45);
    auto b = ListImage({300, 300, 320, 320});
    ListScene scene({a.get(), b.get()});
    scene.Paint();
    // Half the diagonal of the 100 by 100 square, about 70.7. Turned by 45 degrees about 150,150
    // it reaches out to 79.3, which becomes the frame's left and top; the right and bottom come
    // from b at 320.
    const float half = 50 * std::sqrt(2.0f);
    ExpectRect({150 - half, 150 - half, 320, 320}, scene.Group()->GetRect(), 1.0f);
    // Only the member is turned. The frame around it is upright and starts at angle 0.
    EXPECT_FLOAT_EQ(scene.Group()->GetRotation(), 0);
}

TEST(OrviControlList, TheLeftEdgeDraggedPastTheRightMirrorsTheMembers) {
    auto a = ListImage({100, 100, 150, 150});
    auto b = ListImage({200, 100, 300, 200});
    ListScene scene({a.get(), b.get()});
    scene.Paint();
    // Left greater than right asks for a mirrored frame. Each x becomes 500 - (x - 100), so a's
    // sides 100 and 150 land on 500 and 450, and b's 200 and 300 on 400 and 300. Members and group
    // then store the sides in ascending order again.
    ASSERT_TRUE(scene.Group()->SetRect({500, 100, 300, 200}, false));
    ExpectRect({450, 100, 500, 150}, a->GetRect());
    ExpectRect({300, 100, 400, 200}, b->GetRect());
    ExpectRect({300, 100, 500, 200}, scene.Group()->GetRect());
}

TEST(OrviControlList, AFixedSizeMemberOnlyMovesWhenTheGroupResizes) {
    auto a = ListImage({100, 100, 150, 150});
    // Set before the scene is built, so the group already finds the option when it forms.
    a->SetResizeOption(ObjectBase::RESIZE_OPTION_DISABLE);
    auto b = ListImage({200, 100, 300, 200});
    ListScene scene({a.get(), b.get()});
    scene.Paint();
    // One fixed-size member gives the whole group the option, yet SetRect on the group is still
    // carried out for the others.
    EXPECT_EQ(scene.Group()->GetResizeOption(), ObjectBase::RESIZE_OPTION_DISABLE);
    ASSERT_TRUE(scene.Group()->SetRect({100, 100, 500, 300}, false));
    // The group doubles from its corner 100,100. b's left goes from 200 to 100 + 100 * 2 = 300 and
    // its size doubles, while a sits at the corner that stays and keeps its 50 by 50.
    ExpectRect({100, 100, 150, 150}, a->GetRect());
    ExpectRect({300, 100, 500, 300}, b->GetRect());
}

TEST(OrviControlList, EmptyTargetsTinyTurnsAndUnusableGeometryChangeNothing) {
    auto a = ListImage({100, 100, 150, 150});
    auto b = ListImage({200, 100, 300, 200});
    ListScene scene({a.get(), b.get()});
    scene.Paint();
    ObjectBase* group = scene.Group();
    // An empty target is accepted but not applied, so the result is true although the members
    // stay. The next two calls, the same place and a turn too small to count, report false.
    EXPECT_TRUE(group->SetRect({300, 100, 300, 250}, false));   // zero width
    EXPECT_FALSE(group->SetRect({100, 100, 300, 200}, false));  // where it is
    EXPECT_FALSE(group->SetRotation(0.00005f));
    ExpectRect({100, 100, 150, 150}, a->GetRect());
    ExpectRect({200, 100, 300, 200}, b->GetRect());
    for (float ratio : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(ratio);
        // None of these ratios can convert between page and view, so each must be refused before
        // any member is touched.
        scene.host.answer.ratio = ratio;
        EXPECT_FALSE(group->SetRect({0, 0, 50, 50}, false));
        EXPECT_FALSE(group->SetRotation(90));
        // Without usable geometry the frame is reported as empty, while the members keep their
        // page positions, as checked below.
        ExpectRect({0, 0, 0, 0}, group->GetRect());
        ExpectRect({0, 0, 0, 0}, scene.control.GetRect());
        // Zooming rebuilds the frame, and with this geometry it must not write the empty rectangle
        // back into the members.
        scene.control.OnZoom();
        ExpectRect({100, 100, 150, 150}, a->GetRect());
        ExpectRect({200, 100, 300, 200}, b->GetRect());
        EXPECT_FLOAT_EQ(a->GetRotation(), 0);
    }
}

TEST(OrviControlList, TurningTheGroupTurnsTheMembersAboutItsCentre) {
    // Starts at 300 so that the turn by 100 passes 360 and shows the wrap.
    auto a = ListImage({100, 100, 200, 200}, 300);
    auto b = ListImage({300, 100, 400, 200});
    ListScene scene({a.get(), b.get()});
    scene.Paint();
    ObjectBase* group = scene.Group();
    ASSERT_TRUE(group->IsRotatable());
    // The group's frame: a's turned box (about 29 to 71 past its sides) and b.
    const RectF before = group->GetRect();
    // Taken from the group rather than written as numbers, because the frame depends on a's turned
    // bounds and both members circle this shared centre.
    const float cx = (before.left + before.right) / 2, cy = (before.top + before.bottom) / 2;
    ASSERT_TRUE(group->SetRotation(100));
    EXPECT_FLOAT_EQ(group->GetRotation(), 100);
    // Angles stay in range: 300 + 100 is 40.
    EXPECT_FLOAT_EQ(a->GetRotation(), 40);
    EXPECT_FLOAT_EQ(b->GetRotation(), 100);
    // b's centre turned 100 degrees about the group's centre; its size kept.
    const double r = 100 * 3.141592653589793 / 180;
    const double bx = 350 - cx, by = 150 - cy;
    const RectF nb = b->GetRect();
    // The usual rotation about a point, applied to b's centre. b's rectangle is stored unturned
    // beside its angle, which is why its width can still be compared with 100.
    EXPECT_NEAR((nb.left + nb.right) / 2, cx + bx * std::cos(r) - by * std::sin(r), 2);
    EXPECT_NEAR((nb.top + nb.bottom) / 2, cy + bx * std::sin(r) + by * std::cos(r), 2);
    EXPECT_NEAR(nb.right - nb.left, 100, 2);
    // A second turn back by the group gives the old places.
    ASSERT_TRUE(group->SetRotation(0));
    EXPECT_FLOAT_EQ(a->GetRotation(), -60);  // 40 - 100: the same turn as 300
    ExpectRect({300, 100, 400, 200}, b->GetRect(), 3);
}

TEST(OrviControlList, ARotatableWithANonRotatableMemberHasNoRotationHandle) {
    auto a = ListImage({100, 150, 200, 250});
    auto b = ListImage({300, 150, 400, 250});
    // One member that cannot turn is enough to make the group not rotatable.
    b->SetRotable(false);
    ListScene scene({a.get(), b.get()});
    const QImage picture = scene.Paint();
    EXPECT_FALSE(scene.Group()->IsRotatable());
    // The frame runs from 100,150 to 400,250, so its top centre is 250,150. That x lies in the gap
    // between the two images, and the disc would stand 57 pixels above.
    EXPECT_EQ(picture.pixel(250, 150 - 57), 0xFFFFFFFFu);  // where the disc would be
    EXPECT_NE(picture.pixel(250, 150), 0xFFFFFFFFu);       // the frame's top centre handle
    b->SetRotable(true);
    // The group is not rebuilt for this: the next paint asks the members again and shows the disc.
    EXPECT_NE(scene.Paint().pixel(250, 150 - 57), 0xFFFFFFFFu);
}

TEST(OrviControlList, AfterAGroupMoveAndItsUndoTheFrameSurroundsTheMembers) {
    kavel_test::ScratchNote note(1, 800, 600);
    ASSERT_NE(note.page, nullptr);
    auto a = ListImage({100, 100, 150, 150});
    auto b = ListImage({200, 100, 300, 200});
    ASSERT_TRUE(note.page->AppendObject(a.get()));
    ASSERT_TRUE(note.page->AppendObject(b.get()));
    Orvi::HistoryUpdateInfo added;
    note.page->CommitHistory(&added);
    // Drops the steps that added the objects, so the Undo below can only take back the drag.
    note.page->ClearHistory();

    ListScene scene({a.get(), b.get()}, note.page);
    scene.Paint();
    // Starts at the centre of the frame. The whole way counts, not the last step: from y 150 to
    // 200 moves both members by 50.
    scene.Touch(0, 200, 150);
    scene.Touch(2, 200, 190);
    scene.Touch(2, 200, 200);
    scene.Touch(1, 200, 200);
    ExpectRect({100, 150, 150, 200}, a->GetRect());
    ExpectRect({200, 150, 300, 250}, b->GetRect());
    ExpectRect({100, 150, 300, 250}, scene.control.GetRect());
    Orvi::HistoryUpdateInfo info;
    // Closes the drag as one history step; Undo works on committed steps.
    ASSERT_TRUE(note.page->CommitHistory(&info));
    note.page->Undo();
    ExpectRect({100, 100, 150, 150}, a->GetRect());
    // The members moved back without the group: its frame forms around them again.
    ExpectRect({100, 100, 300, 200}, scene.control.GetRect());
    // Brings the working rectangles, from which a drag starts, up to date with the members after
    // the undo.
    scene.control.UpdateRectList();
    const auto* working = static_cast<const RectF*>(scene.control.GetRectList()->Get(0));
    ASSERT_NE(working, nullptr);
    ExpectRect({100, 100, 300, 200}, *working);
    // The next drag scales the members from there.
    scene.Touch(0, 200, 150);
    scene.Touch(2, 200, 170);
    scene.Touch(2, 200, 180);
    scene.Touch(1, 200, 180);
    // Moved by 180 - 150 = 30 from the restored top of 100. A drag that still started from the
    // frame before the undo would end 50 too low.
    ExpectRect({100, 130, 150, 180}, a->GetRect());
    ExpectRect({200, 130, 300, 230}, b->GetRect());
}

TEST(OrviControlList, ZoomingPutsTheFrameAroundTheFirstSelectedObject) {
    kavel_test::ScratchNote note(1, 800, 600);
    ASSERT_NE(note.page, nullptr);
    auto a = ListImage({100, 100, 150, 150});
    auto b = ListImage({200, 100, 300, 200});
    ASSERT_TRUE(note.page->AppendObject(a.get()));
    ASSERT_TRUE(note.page->AppendObject(b.get()));
    ObjectList selection;
    ASSERT_TRUE(selection.Construct());
    selection.Add(a.get());
    selection.Add(b.get());
    ASSERT_TRUE(note.page->SelectObject(&selection));
    ListScene scene({a.get(), b.get()}, note.page);
    scene.Paint();
    // View is (page - pan) * ratio, as the frame starts at 0. Left is (100 - 50) * 2 = 100, right
    // (300 - 50) * 2 = 500, top 100 * 2 = 200 and bottom 200 * 2 = 400, so the frame still covers
    // both members.
    scene.host.answer.ratio = 2;
    scene.host.answer.panX = 50;
    scene.control.OnZoom();
    // The frame in view pixels follows the zoom; in page units it stays where it was.
    ExpectRect({100, 200, 500, 400}, scene.control.GetRect());
    ExpectRect({100, 100, 300, 200}, scene.Group()->GetRect());
}

TEST(OrviControlList, TheSelectionIsHeldWhileListed) {
    int handle = 0;
    auto* image = new ObjectImage();
    ASSERT_TRUE(image->Construct());
    // The test takes its own hold by hand instead of using ListImage, so it can let go in the
    // middle of the scene.
    ASSERT_TRUE(image->BindInstance());
    handle = image->GetRuntimeHandle();
    auto other = ListImage({200, 100, 300, 200});
    {
        ListScene scene({image, other.get()});
        scene.Paint();
        ASSERT_TRUE(image->ReleaseInstance());  // its other holder let go
        // Looks the object up by handle, so the check does not read through a pointer that might
        // be dead. Only the control can be holding it now.
        EXPECT_EQ(ObjectBase::FindObjectBase(handle), image);
        scene.Paint();
        // Dissolving the group moves the members back to the list, and the hold has to survive
        // that change as well.
        scene.control.SetGroup(false);
        scene.Paint();
        EXPECT_EQ(ObjectBase::FindObjectBase(handle), image);
    }
    // The scene is gone and with it the last hold, so the handle no longer finds anything.
    EXPECT_EQ(ObjectBase::FindObjectBase(handle), nullptr);
}

// ---- the single-object kinds ----

template <class Kind>
class KindProbe : public Kind {
public:
    KindProbe() : Kind(nullptr) {}
    // The explicit this is required: the base depends on the template parameter, so the plain name
    // would not be looked up there.
    float Angle() const { return this->mRotateAngle; }
};

TEST(OrviControlKinds, SetControlObjectTakesTheObjectsAngle) {
    auto image = ListImage({10, 10, 60, 60}, 33);
    KindProbe<Orvi::OrviControlImage> control;
    ASSERT_TRUE(control.Construct());
    EXPECT_EQ(control.GetControlObject(), nullptr);
    control.SetControlObject(image.get());
    EXPECT_FLOAT_EQ(control.Angle(), 33);
    EXPECT_EQ(control.GetControlObject(), image.get());
    ASSERT_EQ(control.GetObjectList()->GetCount(), 1);
    // Null is ignored and does not clear the control; the earlier object stays selected.
    control.SetControlObject(nullptr);  // nothing changes
    EXPECT_EQ(control.GetControlObject(), image.get());

    auto* stroke = new Orvi::ObjectStroke();
    ASSERT_TRUE(stroke->Construct());
    ASSERT_TRUE(stroke->SetRotation(-20));
    auto held = kavel_test::Hold(stroke);
    // Takes its object without a call to Construct, unlike the image control above. A negative
    // angle is passed on as it is.
    KindProbe<Orvi::OrviControlStroke> strokeControl;
    EXPECT_EQ(strokeControl.GetControlObject(), nullptr);
    strokeControl.SetControlObject(stroke);
    EXPECT_FLOAT_EQ(strokeControl.Angle(), -20);
    EXPECT_EQ(strokeControl.GetControlObject(), stroke);
}

TEST(OrviControlKinds, AContainerControlGivenNullKeepsItsObjectAndAngle) {
    auto* container = new Orvi::ObjectContainer();
    ASSERT_TRUE(container->Construct());
    ASSERT_TRUE(container->SetRotation(12));
    auto held = kavel_test::Hold(container);
    KindProbe<Orvi::OrviControlContainer> control;
    EXPECT_EQ(control.GetControlObject(), nullptr);
    control.SetControlObject(container);
    control.SetControlObject(nullptr);
    EXPECT_FLOAT_EQ(control.Angle(), 12);
    EXPECT_EQ(control.GetControlObject(), container);
    // The ignored null neither replaced the container nor added an entry to the list.
    EXPECT_EQ(control.GetObjectList()->GetCount(), 1);
}

TEST(OrviControlKinds, AnImageControlIsConstructedOnce) {
    Orvi::OrviControlImage control(nullptr);
    // Unlike the plain base, which answers -1 until Construct, this kind already reports style 0
    // here.
    EXPECT_EQ(control.GetStyle(), 0);  // the base part is ready after the constructor
    ASSERT_TRUE(control.Construct());
    Error::SetError(0);
    EXPECT_FALSE(control.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    auto image = ListImage({10, 10, 60, 60});
    // The refused second Construct must leave the control in working order.
    control.SetControlObject(image.get());
    EXPECT_EQ(control.GetControlObject(), image.get());
}

TEST(OrviControlKinds, SetControlObjectFollowsTheBasesVirtualOperations) {
    // The base's last operation, OnZoom, is slot 47; each kind's panel adds its own after 48.
    EXPECT_EQ(VtableSlot(&Orvi::OrviControlContainer::SetControlObject), 48);
    EXPECT_EQ(VtableSlot(&Orvi::OrviControlImage::SetControlObject), 48);
    EXPECT_EQ(VtableSlot(&Orvi::OrviControlStroke::SetControlObject), 48);
    EXPECT_EQ(VtableSlot(&Orvi::OrviControlList::SetControlObject), 48);
    // The first operation after the two destructor slots.
    EXPECT_EQ(VtableSlot(&Orvi::OrviObjectUtilEventListener::OnRequestCoordinateInfo), 2);
}

}  // namespace
