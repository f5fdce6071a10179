/*
 * Checks lasso selection of page objects and the pen that paints the lasso line, each by feeding
 * it made-up pen events. The selection tests build a closed loop of view points, send it as one
 * down, one move and one up, then compare the page's selected objects with the strokes placed
 * there. The pen tests draw into a small bitmap and count or read its pixels, and also check the
 * changed rectangle reported by each draw. The two groups share no state.
 */
#include "Canvas/Select/CanvasSelectObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Canvas/Select/SelectPen.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

using namespace Orvi;

// An event whose history is the given points (its own point is far away and takes no part).
std::unique_ptr<PenEvent> Event(int action, const std::vector<PointF>& history) {
    // The points go in as batched history with times 1, 2, 3 and so on. An empty list gives an
    // event that has only its own far point.
    auto e = std::make_unique<PenEvent>();
    EXPECT_TRUE(e->Construct(action, 1, 0, 0, -500, -500, -500, -500, 1, 0, 0));
    int64_t t = 0;
    for (const PointF& p : history) e->addBatch(++t, p.x, p.y, 1, 0, 0);
    return e;
}

// A short stroke around (x, y).
ObjectStroke* Dot(float x, float y) {
    // The stroke runs from x - 2 to x + 2, so a test lasso has to enclose that width and not just
    // the centre. Tests pass the raw pointer to AppendObject and keep it to compare with the
    // selection.
    auto* s = new ObjectStroke();
    EXPECT_TRUE(
        s->Construct(kavel_test::Str("com.velmora.mobile.sdk.pen.pen.preload.InkPen").get()));
    EXPECT_TRUE(s->AddPoint({x - 2, y}, 1, 0));
    EXPECT_TRUE(s->AddPoint({x + 2, y}, 1, 1));
    EXPECT_TRUE(s->SetPenSize(2));
    return s;
}

// The closed rectangle (l, t)-(r, b) as lasso points every 5 units.
std::vector<PointF> Loop(float l, float t, float r, float b) {
    // Each side stops short of its end corner, which the next side adds, so no corner appears
    // twice. Loop(80, 40, 120, 80) gives 8 points a side, 32 in all. The first point is not
    // repeated at the end.
    std::vector<PointF> out;
    for (float x = l; x < r; x += 5) out.push_back({x, t});
    for (float y = t; y < b; y += 5) out.push_back({r, y});
    for (float x = r; x > l; x -= 5) out.push_back({x, b});
    for (float y = b; y > t; y -= 5) out.push_back({l, y});
    return out;
}

class CanvasSelectObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eraser.Construct("Eraser"));
        ASSERT_TRUE(select.Construct(&eraser));
        select.SetPageDoc(p.page);
    }
    // Needs at least one point, since points[0] serves as both the down and the up. Ending at the
    // first point brings the path back to where it began.
    void Lasso(const std::vector<PointF>& points) {
        auto down = Event(PenEvent::ACTION_DOWN, {points[0]});
        select.StartSelect(down.get());
        const std::vector<PointF> rest(points.begin() + 1, points.end());
        auto move = Event(PenEvent::ACTION_MOVE, rest);
        select.MoveSelect(move.get());
        auto up = Event(PenEvent::ACTION_UP, {points[0]});
        select.EndSelect(up.get());
    }
    // Keeps the order of the page's list, so comparisons with a vector check order as well as
    // membership. A null list counts as no selection.
    std::vector<ObjectBase*> Selected() {
        std::vector<ObjectBase*> out;
        const ObjectList* list = p.page->GetSelectedObject();
        for (int i = 0; list && i < list->GetCount(); ++i) out.push_back(list->Get(i));
        return out;
    }

    // Members are destroyed in reverse order, so select goes first, while the eraser string and
    // the page it was given pointers to still exist.
    kavel_test::ScratchNote p{1, 1000, 1000};
    String eraser;
    CanvasSelectObject select;
};

TEST(CanvasSelectObjectHandle, BeforeConstructNothingHappens) {
    CanvasSelectObject select;
    auto e = Event(PenEvent::ACTION_DOWN, {{1, 1}, {5, 5}});
    select.StartSelect(e.get());
    select.MoveSelect(e.get());
    select.EndSelect(e.get());
    EXPECT_EQ(select.GetLassoPointCount(), 0);
    String name;
    ASSERT_TRUE(name.Construct("Eraser"));
    EXPECT_TRUE(select.Construct(&name));
    // A second Construct on the same object is refused.
    EXPECT_FALSE(select.Construct(&name));
}

TEST_F(CanvasSelectObjectTest, PointsWithinOneUnitAreDropped) {
    auto down = Event(PenEvent::ACTION_DOWN, {{0.5f, 0}, {1.5f, 0}, {2.75f, 0}, {2.75f, 1.0f}});
    select.StartSelect(down.get());
    // The first point is always taken; 1.5 is 1.0 away (dropped), 2.75 is 2.25 away; (2.75, 1)
    // is 1.0 away (dropped).
    EXPECT_EQ(select.GetLassoPointCount(), 2);
    // The last kept point is (2.75, 0): 3.75 is exactly 1.0 away and 3.5 is 0.75 away, so both are
    // dropped, and only (10, 10) brings the count to 3.
    auto move = Event(PenEvent::ACTION_MOVE, {{3.75f, 0}, {3.5f, 0}, {10, 10}});
    select.MoveSelect(move.get());
    EXPECT_EQ(select.GetLassoPointCount(), 3);
    // A new start empties the lasso; moves before any point are measured from (0, 0).
    auto again = Event(PenEvent::ACTION_DOWN, {});
    // The event's own point is not taken, so a down without history leaves the lasso empty.
    select.StartSelect(again.get());
    EXPECT_EQ(select.GetLassoPointCount(), 0);
    // (0.5, 0.5) is about 0.71 from the origin and is dropped; (3, 0) is 3 away and is kept.
    auto near = Event(PenEvent::ACTION_MOVE, {{0.5f, 0.5f}, {3, 0}});
    select.MoveSelect(near.get());
    EXPECT_EQ(select.GetLassoPointCount(), 1);
}

TEST_F(CanvasSelectObjectTest, ZoomAndPanConvertTheLassoToPageCoordinates) {
    ObjectStroke* inPage = Dot(150, 80);  // view (100, 60) at zoom 2, pan (100, 50)
    ObjectStroke* inView = Dot(100, 60);  // where the view points would be taken as page points
    ASSERT_TRUE(p.page->AppendObject(inPage));
    ASSERT_TRUE(p.page->AppendObject(inView));
    select.SetZoomInfo(100, 50, 2);
    // Page position is view / zoom + pan, so this loop covers (140, 70)-(160, 90) on the page.
    // That encloses the stroke at (150, 80) and misses the one at (100, 60).
    Lasso(Loop(80, 40, 120, 80));
    EXPECT_EQ(Selected(), std::vector<ObjectBase*>{inPage});
    EXPECT_EQ(select.GetLassoPointCount(), 0);
}

TEST_F(CanvasSelectObjectTest, UnselectableAndInvisibleObjectsAreLeftOut) {
    std::vector<ObjectStroke*> dots;
    for (int i = 0; i < 6; ++i) {
        dots.push_back(Dot(100 + 20 * i, 100));
        ASSERT_TRUE(p.page->AppendObject(dots.back()));
    }
    ASSERT_TRUE(dots[1]->SetSelectable(false));
    ASSERT_TRUE(dots[2]->SetVisibility(false));
    ASSERT_TRUE(dots[3]->SetSelectable(false));
    Lasso(Loop(50, 50, 300, 150));
    EXPECT_EQ(Selected(), (std::vector<ObjectBase*>{dots[0], dots[4], dots[5]}));

    // Nothing selectable inside: nothing is selected.
    const int before = p.page->GetSelectedObjectCount();
    Lasso(Loop(500, 500, 600, 600));
    EXPECT_EQ(p.page->GetSelectedObjectCount(), before);
}

// The select pen's pixels, as words.
struct PenTarget {
    PenTarget() {
        pixels.assign(200 * 200 * 4, 0);
        bitmap =
            BitmapFactory::CreateBitmap(pixels.data(), 200, 200, 800, Bitmap::FORMAT_ARGB32, true);
    }
    // The destructor body runs before members are destroyed, so the bitmap goes while its pixel
    // array still exists.
    ~PenTarget() { BitmapFactory::DestroyBitmap(bitmap); }
    // Any nonzero word counts as painted, whatever its colour, because the pixels start at zero.
    int Painted() const {
        int n = 0;
        for (int i = 0; i < 200 * 200; ++i) {
            uint32_t v;
            std::memcpy(&v, bitmap->GetBuffer() + i * 4, 4);
            n += v != 0;
        }
        return n;
    }
    // There is no range check; x and y must lie in 0 to 199.
    uint32_t At(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, bitmap->GetBuffer() + (y * 200 + x) * 4, 4);
        return v;
    }
    std::vector<uint8_t> pixels;
    Bitmap* bitmap;
};

// Here the event's own point carries the position and there is no history, the reverse of Event.
bool PenDraw(SelectPen& pen, int action, float x, float y, RectF* rect) {
    PenEvent e;
    EXPECT_TRUE(e.Construct(action, 1, 0, 0, x, y, x, y, 1, 0, 0));
    return pen.Draw(&e, rect);
}

TEST(SelectPen, SettingsAreFixed) {
    SelectPen pen;
    ASSERT_TRUE(pen.Construct());
    EXPECT_FALSE(pen.Construct());
    EXPECT_FLOAT_EQ(pen.GetMinSettingValue(), 1.0f);
    EXPECT_FLOAT_EQ(pen.GetMaxSettingValue(), 72.0f);
    EXPECT_EQ(pen.GetColor(), 0x0000FF);
    EXPECT_FLOAT_EQ(pen.GetSize(), 2.5f);
    EXPECT_FALSE(pen.SetSize(10));
    EXPECT_FALSE(pen.SetColor(0xFFFF0000));
    EXPECT_FALSE(pen.SetCurveEnabled(true));
    EXPECT_FALSE(pen.IsCurveEnabled());
    // The refused setters must also leave the values as they were.
    EXPECT_FLOAT_EQ(pen.GetSize(), 2.5f);
    EXPECT_EQ(pen.GetColor(), 0x0000FF);
    for (int attribute = 0; attribute <= 4; ++attribute)
        EXPECT_FALSE(pen.GetPenAttribute(attribute));
    ASSERT_NE(pen.GetAdvancedSetting(), nullptr);
    EXPECT_EQ(pen.GetAdvancedSetting()->GetLength(), 0);
    EXPECT_FALSE(pen.SetBitmap(nullptr));
}

TEST(SelectPen, DrawsSegmentsOfTwentyOrMore) {
    SelectPen pen;
    ASSERT_TRUE(pen.Construct());
    PenTarget t;
    ASSERT_TRUE(pen.SetBitmap(t.bitmap));
    RectF rect{};
    // Before any down, moves and ups draw nothing.
    EXPECT_TRUE(PenDraw(pen, PenEvent::ACTION_MOVE, 100, 100, &rect));
    EXPECT_TRUE(PenDraw(pen, PenEvent::ACTION_UP, 150, 150, &rect));
    EXPECT_EQ(t.Painted(), 0);

    EXPECT_TRUE(PenDraw(pen, PenEvent::ACTION_DOWN, 20, 100, &rect));
    // 39 is only 19 from the down point, so nothing is painted and the rectangle comes back empty.
    // The next move is still measured from x = 20.
    EXPECT_TRUE(PenDraw(pen, PenEvent::ACTION_MOVE, 39, 100, &rect));
    EXPECT_EQ(t.Painted(), 0);
    EXPECT_TRUE(rect.right <= rect.left);
    // 60 from the down point: a segment from (20, 100) to the midpoint (50, 100), its bounds
    // grown by the line width.
    EXPECT_TRUE(PenDraw(pen, PenEvent::ACTION_MOVE, 80, 100, &rect));
    // The line width is 2.5, so the bounds 20 to 50 become 17.5 to 52.5.
    EXPECT_FLOAT_EQ(rect.left, 17.5f);
    EXPECT_FLOAT_EQ(rect.right, 52.5f);
    const int afterMove = t.Painted();
    EXPECT_GT(afterMove, 0);
    // Blue at alpha 100, replacing what was there: premultiplied 0x640000 64.
    bool found = false;
    // The line is dashed and a given pixel may fall in a gap, so one match anywhere along the
    // segment is enough.
    for (int x = 20; x < 50 && !found; ++x) found = t.At(x, 100) == 0x64000064u;
    EXPECT_TRUE(found);
    // Up: a straight line from the last midpoint (50, 100) to (50, 180).
    EXPECT_TRUE(PenDraw(pen, PenEvent::ACTION_UP, 50, 180, &rect));
    EXPECT_FLOAT_EQ(rect.top, 97.5f);
    EXPECT_FLOAT_EQ(rect.bottom, 182.5f);
    EXPECT_GT(t.Painted(), afterMove);
    int column = 0;
    // Centred on x = 50, the line straddles pixel columns 49 and 50, so paint in either counts.
    // The 65 rows tested stay clear of both ends, at 100 and 180.
    for (int y = 110; y < 175; ++y) column += t.At(50, y) != 0 || t.At(49, y) != 0;
    EXPECT_GT(column, 20);  // dashed: about half of it
    EXPECT_LT(column, 60);
    // An up after an up draws nothing.
    const int afterUp = t.Painted();
    // Draw still returns true when it paints nothing, so the pixel count is what shows it.
    EXPECT_TRUE(PenDraw(pen, PenEvent::ACTION_UP, 150, 20, &rect));
    EXPECT_EQ(t.Painted(), afterUp);
}

}  // namespace
