/*
 * Drives the crop panel with touch events and paints, then checks the placeholder's rect, the
 * context menu and the pixels that come out. StartCrop first puts the shared manager_ into crop
 * mode and then asks generator_ for a panel, which controls an invisible placeholder rather than
 * the target itself. Send, Drag and Paint play the pen and the canvas, while Screen turns page
 * points into the screen points that events carry. Many expected rects follow from one rule: after
 * the lift the crop rect lies at least 10 units inside the target. Tests that loop over several
 * targets release the panel before adding the next one.
 */
#include "ObjectPanelImageCrop/ObjectPanelImageCrop.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "PanelTestRig.h"
#include "kavel_test/Golden.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectImage.h"

namespace {

using namespace panel_test;
using ControlCore::ObjectPanelImageCrop;
using Kind = Orvi::ObjectBase::Type;

// Helpers on top of the rig's page, note_, manager_, generator_ and panels_, which the tests in
// this group use to build a crop and act on it.
class ObjectPanelImageCropTest : public PanelTest {
protected:
    // An angle of exactly 0 leaves the object's rotation untouched; any other value, even 0.001,
    // goes through SetRotation.
    Orvi::ObjectImage* AddTarget(Orvi::RectF rect, float degrees = 0) {
        auto* image = static_cast<Orvi::ObjectImage*>(Add(Kind::TYPE_IMAGE, 2, rect));
        if (degrees != 0) image->SetRotation(degrees);
        return image;
    }
    // Crop mode over the target with the crop rect, and its panel as the object layer asks.
    ObjectPanelImageCrop* StartCrop(Orvi::ObjectImage* target, Orvi::RectF crop) {
        // The manager must know the target and the rect before onCreatePanel runs, because it is
        // passed in there as the source of the crop state.
        manager_.setCropObject(target);
        manager_.setCropRect(&crop);
        Types types({28});
        Orvi::List rects;
        rects.Construct();
        rects.Add(&crop);
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&types.list, &rects, 1, panels_.get(), &manager_);
        // The list holds the address of this call's own parameter, so it is emptied before that
        // parameter goes out of scope.
        rects.RemoveAll();
        if (panel) panels_->setImageObjectPanel(panel);
        // Gives null both when no panel was made and when a panel of another class came back, so
        // callers assert on the result before using it.
        return dynamic_cast<ObjectPanelImageCrop*>(panel);
    }
    Orvi::PointF Screen(float x, float y) {
        return ObjectUtil::convertRelativePoint(Orvi::PointF{x, y}, false, &note_);
    }
    bool Send(Orvi::OrviControlBase* panel, int action, Orvi::PointF p) {
        Orvi::MotionEvent* event = Orvi::MotionEvent::Obtain(action, p.x, p.y, 1);
        // A non-fatal check with a plain return, since the fatal assertions of gtest work only in
        // functions that return void.
        EXPECT_NE(event, nullptr);
        if (!event) return false;
        const bool result = panel->OnTouchEvent(event);
        Orvi::MotionEvent::Release(event);
        return result;
    }
    // One paint of the panel, as the canvas makes them while the pen moves.
    QImage Paint(Orvi::OrviControlBase* panel) {
        QImage target(800, 700, QImage::Format_ARGB32_Premultiplied);
        // Starting from full transparency lets a test tell an untouched pixel by its alpha of 0.
        target.fill(Qt::transparent);
        QPainter painter(&target);
        panel->OnDraw(&painter);
        // Ended here so that no painter is still active on the image when it is returned.
        painter.end();
        return target;
    }
    // A drag from one page point by (dx, dy) page units with a paint after every move.
    void Drag(Orvi::OrviControlBase* panel, Orvi::PointF from, float dx, float dy,
              bool paint = true) {
        // Action 0 is the down, 2 a move and 1 the lift. With from.x = 130 and dx = -100 the moves
        // go to x = 105, 80, 55 and 30, and the lift repeats the last point.
        Send(panel, 0, Screen(from.x, from.y));
        for (int i = 1; i <= 4; ++i) {
            Send(panel, 2, Screen(from.x + dx * i / 4, from.y + dy * i / 4));
            if (paint) Paint(panel);
        }
        Send(panel, 1, Screen(from.x + dx, from.y + dy));
    }
    // Asks the panel which zone a screen point falls in, without sending any touch. The point is
    // truncated to whole pixels first; -1 stands for no handle.
    int Zone(Orvi::OrviControlBase* panel, Orvi::ObjectBase* placeholder, Orvi::PointF screen) {
        const Orvi::RectF rect = panel->GetRect();
        Orvi::OrviControlBase::CTouchState state;
        panel->OnCheckTouchPosition(&rect, static_cast<int>(screen.x), static_cast<int>(screen.y),
                                    placeholder, &state);
        return state.zone;
    }
    // The placeholder is the first object in the panel's list; a missing or empty list gives null.
    static Orvi::ObjectBase* Placeholder(Orvi::OrviControlBase* panel) {
        Orvi::ObjectList* list = panel->GetObjectList();
        return list && list->GetCount() > 0 ? list->Get(0) : nullptr;
    }
};

// The placeholder has to mirror the target's turn and the crop rect's place, yet be a separate
// object, or dragging the frame would move the picture itself.
TEST_F(ObjectPanelImageCropTest, CropModeGetsTheCropPanelOverAnInvisiblePlaceholder) {
    Orvi::ObjectImage* target = AddTarget(Orvi::RectF{100, 100, 500, 400}, 30);
    ObjectPanelImageCrop* panel = StartCrop(target, Orvi::RectF{200, 175, 400, 325});
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetStyle(), 0);
    Orvi::ObjectBase* placeholder = Placeholder(panel);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_NE(placeholder, target);
    EXPECT_EQ(getObjectType(placeholder), 28);
    EXPECT_FALSE(placeholder->IsVisible());
    EXPECT_FLOAT_EQ(placeholder->GetRotation(), 30);
    const Orvi::RectF r = placeholder->GetRect();
    EXPECT_FLOAT_EQ(r.left, 200);
    EXPECT_FLOAT_EQ(r.bottom, 325);
    // No touch has been sent yet, so the last crop rect still has all four sides at zero.
    const Orvi::RectF none = panel->lastCropRect();
    EXPECT_TRUE(none.left == 0 && none.top == 0 && none.right == 0 && none.bottom == 0);
}

// Pins the edge of the margin round the frame: 9 pixels above the top still counts as inside, 10
// is already beside it. In neither case may the touch end the crop.
TEST_F(ObjectPanelImageCropTest, ADownBesideTheFrameShowsTheMenuAndTheCropGoesOn) {
    Orvi::ObjectImage* target = AddTarget(Orvi::RectF{100, 100, 500, 400});
    ObjectPanelImageCrop* panel = StartCrop(target, Orvi::RectF{200, 200, 400, 300});
    ASSERT_NE(panel, nullptr);
    Orvi::ObjectBase* placeholder = Placeholder(panel);
    const Orvi::RectF view = panel->GetRect();
    struct Case {
        float dy;  // above the top edge, a quarter along it (away from every handle)
        bool inside;
    };
    for (const Case c : {Case{10, false}, Case{40, false}, Case{9, true}}) {
        SCOPED_TRACE(c.dy);
        // Hidden again for each case, so that a visible menu afterwards can only come from this
        // down.
        panel->SetContextMenuVisible(false);
        // On a frame 200 pixels wide this is 50 pixels from the left corner and 50 from the middle
        // of the top edge.
        const Orvi::PointF at{view.left + (view.right - view.left) / 4, view.top - c.dy};
        ASSERT_EQ(Zone(panel, placeholder, at), -1);
        Orvi::MotionEvent* down = Orvi::MotionEvent::Obtain(0, at.x, at.y, 1);
        // Beside the frame the panel takes the touch; inside the margin the engine decides.
        const bool taken = panel->HandleTouchEvent(down);
        // Inside the margin the return value is left open on purpose; only the menu and the crop
        // state are checked there.
        if (!c.inside) {
            EXPECT_TRUE(taken);
        }
        Orvi::MotionEvent::Release(down);
        EXPECT_EQ(panel->IsContextMenuVisible(), !c.inside);
        EXPECT_FALSE(panel->IsClosed());
        EXPECT_TRUE(manager_.isCropMode());
        EXPECT_EQ(generator_->getCurrentPanel(), panel);
        // The lift closes the gesture, so the next case's down does not arrive in the middle of
        // this one.
        Orvi::MotionEvent* up = Orvi::MotionEvent::Obtain(1, at.x, at.y, 1);
        panel->HandleTouchEvent(up);
        Orvi::MotionEvent::Release(up);
    }
}

// Handles win over the margin rule: a down 11 pixels out on both axes would count as beside the
// frame, but it hits the bottom-right handle and must start a resize.
TEST_F(ObjectPanelImageCropTest, AHandleReachingPastTheMarginStillResizes) {
    Orvi::ObjectImage* target = AddTarget(Orvi::RectF{100, 100, 700, 600});
    ObjectPanelImageCrop* panel = StartCrop(target, Orvi::RectF{200, 200, 400, 300});
    ASSERT_NE(panel, nullptr);
    Orvi::ObjectBase* placeholder = Placeholder(panel);
    const Orvi::RectF view = panel->GetRect();
    // Find a point of the bottom-right handle beyond the 10-pixel margin.
    Orvi::PointF handle{view.right + 11, view.bottom + 11};
    ASSERT_EQ(Zone(panel, placeholder, handle), 8) << "the handle reaches past the margin";
    panel->SetContextMenuVisible(false);
    const Orvi::RectF before = placeholder->GetRect();
    Send(panel, 0, handle);
    for (int i = 1; i <= 4; ++i) {
        Send(panel, 2, Orvi::PointF{handle.x + 10.0f * i, handle.y + 5.0f * i});
        Paint(panel);
    }
    Send(panel, 1, Orvi::PointF{handle.x + 40, handle.y + 20});
    const Orvi::RectF after = placeholder->GetRect();
    // Only a lower bound: the pen travels 40 pixels to the right and the width has to grow by more
    // than 20 page units, so the exact mapping from pen to edge is not fixed here.
    EXPECT_GT(after.right - after.left, before.right - before.left + 20);
    // The lift shows the menu again.
    EXPECT_TRUE(panel->IsContextMenuVisible());
}

TEST_F(ObjectPanelImageCropTest, ALiftKeepsTheCropRectInsideTheTarget) {
    // The farthest drags put the rect's right edge at 160 + 200 = 360 and its bottom at 140 + 100
    // = 240, so the page has to have room for both.
    ASSERT_GE(Page()->GetWidth(), 360);
    ASSERT_GE(Page()->GetHeight(), 260);
    struct Case {
        const char* name;
        float dx, dy;
        // The allowed area is the target less 10 on every side, (30, 30)-(250, 190). A drag by
        // -100 would put the left edge at 0, so it returns to 30; a drag by 200 would put the
        // right edge at 360, so it returns to 250 and the left to 190.
        Orvi::RectF expected;
    };
    // Target (20, 20)-(260, 200), crop rect 60 x 60 at (100, 80), dragged by its body.
    const Case cases[] = {
        {"inside", 30, 20, {130, 100, 190, 160}},
        {"partly past the left", -100, 0, {30, 80, 90, 140}},
        {"wholly past the right", 200, 0, {190, 80, 250, 140}},
        {"past the bottom right", 120, 100, {190, 130, 250, 190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orvi::ObjectImage* target = AddTarget(Orvi::RectF{20, 20, 260, 200});
        ObjectPanelImageCrop* panel = StartCrop(target, Orvi::RectF{100, 80, 160, 140});
        ASSERT_NE(panel, nullptr);
        Paint(panel);
        // (130, 110) is the centre of the crop rect, well away from the handles, so the drag moves
        // the rect instead of resizing it.
        Drag(panel, Orvi::PointF{130, 110}, c.dx, c.dy);
        const Orvi::RectF r = Placeholder(panel)->GetRect();
        // The tolerance allows for one whole unit of rounding on the way through the screen.
        EXPECT_NEAR(r.left, c.expected.left, 1.01f);
        EXPECT_NEAR(r.top, c.expected.top, 1.01f);
        // The size is checked as well, because a correction that trimmed the overhanging part
        // would also end inside the target.
        EXPECT_NEAR(r.right - r.left, 60, 1.01f);
        EXPECT_NEAR(r.bottom - r.top, 60, 1.01f);
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// No Paint is called here, so the lift cannot lean on anything that a draw would have prepared.
TEST_F(ObjectPanelImageCropTest, BeforeTheFirstDrawTheLiftTakesThePlaceholdersRect) {
    Orvi::ObjectImage* target = AddTarget(Orvi::RectF{100, 100, 500, 400});
    // Partly past the left edge from the start.
    ObjectPanelImageCrop* panel = StartCrop(target, Orvi::RectF{50, 200, 150, 300});
    ASSERT_NE(panel, nullptr);
    const Orvi::PointF at = Screen(100, 250);
    // Down and lift at the same point: the shift from 50 to 110, which is the target's left edge
    // plus 10, comes from the correction alone.
    Send(panel, 0, at);
    Send(panel, 1, at);
    const Orvi::RectF r = Placeholder(panel)->GetRect();
    EXPECT_NEAR(r.left, 110, 0.01f);
    EXPECT_NEAR(r.right, 210, 0.01f);
}

// Checks the pure rect arithmetic without a panel, including shapes that a drag would hardly
// produce.
TEST_F(ObjectPanelImageCropTest, KeepInsideRules) {
    const Orvi::RectF t{100, 100, 500, 400};
    struct Case {
        const char* name;
        Orvi::RectF target, in, out;
    };
    // For t the limits are 110 to 490 across and 110 to 390 down. A rect 550 wide cannot fit in
    // 380, so it takes both limits, while a rect that fits is shifted with its size kept: 0 to 50
    // becomes 110 to 160. The axes are handled apart, and a mirrored rect stays mirrored. A target
    // 5 wide has no room for two insets of 10, so its own edges are the limits.
    const Case cases[] = {
        {"inside: unchanged", t, {200, 200, 300, 300}, {200, 200, 300, 300}},
        {"wider than the target", t, {50, 200, 600, 300}, {110, 200, 490, 300}},
        {"taller than the target", t, {200, 50, 300, 450}, {200, 110, 300, 390}},
        {"mirrored and wider", t, {600, 200, 50, 300}, {490, 200, 110, 300}},
        {"a target under two insets wide is taken whole",
         {100, 100, 105, 105},
         {90, 90, 120, 120},
         {100, 100, 105, 105}},
        {"wholly above", t, {200, 0, 300, 50}, {200, 110, 300, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Orvi::RectF r = ObjectPanelImageCrop::keepInside(c.in, c.target);
        EXPECT_FLOAT_EQ(r.left, c.out.left);
        EXPECT_FLOAT_EQ(r.top, c.out.top);
        EXPECT_FLOAT_EQ(r.right, c.out.right);
        EXPECT_FLOAT_EQ(r.bottom, c.out.bottom);
        // Never turned inside out by the correction.
        EXPECT_EQ(r.right >= r.left, c.in.right >= c.in.left);
    }
}

// The limit has to hold in the target's own turned frame, not along the page axes. At 90 degrees a
// page drag of -190 in x is a move of +190 in y in that frame: the rect's 100 to 200 would become
// 290 to 390 and is brought back to 150 to 250, which is 10 short of the bottom at 260.
TEST_F(ObjectPanelImageCropTest, ATurnedTargetKeepsTheCropRectInsideItsOwnFrame) {
    const Orvi::RectF t{60, 40, 340, 260};
    for (float degrees : {30.0f, 90.0f, 0.001f}) {
        SCOPED_TRACE(degrees);
        Orvi::ObjectImage* target = AddTarget(t, degrees);
        // The crop rect shares the target's centre (200, 150), so before the drag turning one
        // about its centre also fits the other.
        ObjectPanelImageCrop* panel = StartCrop(target, Orvi::RectF{150, 100, 250, 200});
        ASSERT_NE(panel, nullptr);
        Paint(panel);
        // Far to the left on the page: past one of the target's edges in its own frame too.
        Drag(panel, Orvi::PointF{200, 150}, -190, 0);
        const Orvi::RectF s = Placeholder(panel)->GetRect();
        // Every turn works on whole numbers: a few units of the size go.
        EXPECT_NEAR(s.right - s.left, 100, 6.0f);
        EXPECT_NEAR(s.bottom - s.top, 100, 6.0f);
        // The rect's corners as they lie on the page, in the target's frame: inside it, one
        // of them 10 units from an edge.
        const double a = degrees * 3.141592653589793 / 180;
        // Turns (x, y) about (cx, cy) by r radians. With y pointing down, a quarter turn takes the
        // point (10, 0) to (0, 10) about the origin.
        auto turn = [](double x, double y, double cx, double cy, double r) {
            return std::pair<double, double>{cx + (x - cx) * std::cos(r) - (y - cy) * std::sin(r),
                                             cy + (x - cx) * std::sin(r) + (y - cy) * std::cos(r)};
        };
        const double scx = (s.left + s.right) / 2.0, scy = (s.top + s.bottom) / 2.0;
        double nearest = 1e9;
        // Two opposite corners are enough: the placeholder has the target's angle, so in the
        // target's frame its edges run parallel to the target's.
        for (const auto& corner : {std::pair<double, double>{s.left, s.top},
                                   std::pair<double, double>{s.right, s.bottom}}) {
            const auto onPage = turn(corner.first, corner.second, scx, scy, a);
            // GetRect gives the rect before its turn. Turning by a about the rect's own centre
            // puts the corner on the page, and turning by -a about the target's centre brings it
            // into the target's frame.
            const auto in = turn(onPage.first, onPage.second, 200, 150, -a);
            EXPECT_GE(in.first, t.left + 6);
            EXPECT_LE(in.first, t.right - 6);
            EXPECT_GE(in.second, t.top + 6);
            EXPECT_LE(in.second, t.bottom - 6);
            for (double d :
                 {in.first - t.left, t.right - in.first, in.second - t.top, t.bottom - in.second})
                nearest = std::min(nearest, d);
        }
        // Being inside is not enough; the rect must also have been stopped at the inset, which
        // shows that the drag really reached the limit.
        EXPECT_NEAR(nearest, 10, 4.0);
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// Flips in both directions are sent straight to the panel, and the placeholder's rect must come
// through unchanged.
TEST_F(ObjectPanelImageCropTest, AFlipOfThePlaceholderChangesNothing) {
    Orvi::ObjectImage* target = AddTarget(Orvi::RectF{100, 100, 500, 400});
    ObjectPanelImageCrop* panel = StartCrop(target, Orvi::RectF{200, 200, 300, 300});
    ASSERT_NE(panel, nullptr);
    Orvi::ObjectBase* placeholder = Placeholder(panel);
    const Orvi::RectF before = placeholder->GetRect();
    panel->OnFlip(2, placeholder);
    panel->OnFlip(1, placeholder);
    const Orvi::RectF after = placeholder->GetRect();
    EXPECT_FLOAT_EQ(after.left, before.left);
    EXPECT_FLOAT_EQ(after.right, before.right);
    EXPECT_FLOAT_EQ(after.top, before.top);
}

TEST_F(ObjectPanelImageCropTest, TheTargetsOutlineIsDrawnTurnedWithIt) {
    for (float degrees : {0.0f, 30.0f}) {
        SCOPED_TRACE(degrees);
        Orvi::ObjectImage* target = AddTarget(Orvi::RectF{100, 100, 500, 400}, degrees);
        // The crop rect stays 100 units below the target's top edge, so its frame cannot colour
        // the pixel that is sampled there.
        ObjectPanelImageCrop* panel = StartCrop(target, Orvi::RectF{250, 200, 350, 300});
        ASSERT_NE(panel, nullptr);
        const QImage picture = Paint(panel);
        // The middle of the target's top edge, turned about its centre.
        const double a = degrees * 3.141592653589793 / 180;
        const Orvi::PointF centre = Screen(300, 250);
        const Orvi::PointF top = Screen(300, 100);
        const double dx = top.x - centre.x, dy = top.y - centre.y;
        // For 30 degrees, in page units, the point 150 above the centre (300, 250) lands at about
        // (375, 120).
        const int x = static_cast<int>(std::lround(centre.x + dx * std::cos(a) - dy * std::sin(a)));
        const int y = static_cast<int>(std::lround(centre.y + dx * std::sin(a) + dy * std::cos(a)));
        // Fatal, because reading a pixel outside the image would give no meaningful colour.
        ASSERT_TRUE(picture.rect().contains(x, y));
        const QColor seen = picture.pixelColor(x, y);
        EXPECT_EQ(seen.rgb(), ObjectPanelImageCrop::outlineColour().rgb())
            << seen.name().toStdString();
        // Nothing 20 pixels outside the edge.
        const int ox = static_cast<int>(std::lround(x + 20 * std::sin(a)));
        // The step is 20 pixels along the outward normal of the top edge: (0, -20) without a turn,
        // about (10, -17) at 30 degrees.
        const int oy = static_cast<int>(std::lround(y - 20 * std::cos(a)));
        EXPECT_NE(picture.pixelColor(ox, oy).rgb(), ObjectPanelImageCrop::outlineColour().rgb());
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

TEST_F(ObjectPanelImageCropTest, WithoutACropTargetNothingIsDrawnOrKeptInside) {
    Orvi::ObjectImage* target = AddTarget(Orvi::RectF{100, 100, 500, 400});
    ObjectPanelImageCrop* panel = StartCrop(target, Orvi::RectF{50, 200, 150, 300});
    ASSERT_NE(panel, nullptr);
    // Leaves crop mode, so the manager has no target when the second panel is painted and touched.
    manager_.completeCrop();
    // completeCrop closes the panel through the object layer; a panel kept in hand still
    // draws nothing and corrects nothing without a target.
    ObjectPanelImageCrop alone(Page(), &note_, nullptr);
    Orvi::ObjectImage* loose = AddTarget(Orvi::RectF{50, 200, 150, 300});
    alone.SetControlObject(loose);
    const QImage picture = Paint(&alone);
    EXPECT_EQ(picture.pixelColor(400, 250).alpha(), 0);
    const Orvi::PointF at = Screen(100, 250);
    Send(&alone, 0, at);
    Send(&alone, 1, at);
    // With a target in place the same rect and the same touch end at 110, as in the test without a
    // draw; here the left edge must stay at 50.
    EXPECT_FLOAT_EQ(loose->GetRect().left, 50);
}

// The crop rect starts partly outside the target, so any correction that slipped through would
// show as a left edge other than 50.
TEST_F(ObjectPanelImageCropTest, TurnsAndPointsThatAreNotFiniteChangeNothing) {
    Orvi::ObjectImage* target = AddTarget(Orvi::RectF{100, 100, 500, 400});
    ObjectPanelImageCrop* panel = StartCrop(target, Orvi::RectF{50, 200, 150, 300});
    ASSERT_NE(panel, nullptr);
    Orvi::ObjectBase* placeholder = Placeholder(panel);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Orvi::MotionEvent* down = Orvi::MotionEvent::Obtain(0, nan, 10, 1);
    EXPECT_FALSE(panel->HandleTouchEvent(down));
    Orvi::MotionEvent::Release(down);
    Orvi::MotionEvent* up = Orvi::MotionEvent::Obtain(1, nan, nan, 1);
    panel->HandleTouchEvent(up);
    Orvi::MotionEvent::Release(up);
    EXPECT_FLOAT_EQ(placeholder->GetRect().left, 50);
    // A turn the object refuses or keeps: the lift either corrects in the usual way or, for a
    // turn that is not finite, leaves the rect.
    placeholder->SetRotation(nan);
    // Checked only when the object kept the NaN; if it refused the value, the turn is an ordinary
    // one and the usual correction applies.
    if (std::isnan(placeholder->GetRotation())) {
        const Orvi::PointF at = Screen(100, 250);
        Send(panel, 0, at);
        Send(panel, 1, at);
        EXPECT_FLOAT_EQ(placeholder->GetRect().left, 50);
    }
    // There is no expectation on the picture: the paint only has to come back, whatever turn the
    // placeholder ended up with.
    Paint(panel);
}

}  // namespace

namespace {

TEST_F(ObjectPanelImageCropTest, PictureOfTheOutlineOfATurnedTarget) {
    Orvi::ObjectImage* target = AddTarget(Orvi::RectF{80, 60, 280, 200}, 30);
    // This call is needed for its effect on the manager: it sets the crop target whose outline the
    // second panel draws.
    ASSERT_NE(StartCrop(target, Orvi::RectF{130, 95, 230, 165}), nullptr);
    // A panel of the same crop off the canvas: the outline alone (the engine's frame is drawn
    // only on a window).
    Orvi::ObjectImage* placeholder = AddTarget(Orvi::RectF{130, 95, 230, 165}, 30);
    ObjectPanelImageCrop alone(Page(), &note_, panels_.get());
    alone.SetControlObject(placeholder);
    // The panel paints premultiplied pixels; they are cut to the used corner and converted to
    // plain ARGB before the comparison.
    const QImage argb = Paint(&alone).copy(0, 0, 400, 300).convertToFormat(QImage::Format_ARGB32);
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "objectpanel_qt", "crop_outline_turned30",
                             kavel_test::PictureOf(argb.constBits(), argb.width(), argb.height(),
                                                   static_cast<int>(argb.bytesPerLine())));
}

}  // namespace
