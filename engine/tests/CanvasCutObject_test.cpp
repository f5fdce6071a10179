#include "Canvas/Cutter/CanvasCutObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kavel_test/IdleCanvasListener.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

using namespace Orvi;

// Counts the remover messages; every other call is ignored.
class Listener : public kavel_test::IdleCanvasListener {
public:
    void onShowRemoverMessage() override { ++messages; }
    int messages = 0;
};

constexpr const char* kInk = "com.velmora.mobile.sdk.pen.pen.preload.InkPen";

// A straight stroke from (x0, y) to (x1, y) with a point every `step` units; tilts (i / 100) and
// orientations (-i / 100) when asked.
ObjectStroke* Line(float x0, float x1, float y, float step, float size = 4, const char* pen = kInk,
                   bool tilts = false) {
    std::vector<PointF> points;
    std::vector<float> pressures, ts, os;
    std::vector<int32_t> times;
    const int n = static_cast<int>(std::lround((x1 - x0) / step)) + 1;
    for (int i = 0; i < n; ++i) {
        points.push_back({x0 + step * i, y});
        pressures.push_back(1.0f);
        times.push_back(1000 + i);
        ts.push_back(i / 100.0f);
        os.push_back(-i / 100.0f);
    }
    auto* s = new ObjectStroke();
    if (tilts)
        EXPECT_TRUE(s->Construct(kavel_test::Str(pen).get(), points.data(), pressures.data(),
                                 times.data(), ts.data(), os.data(), n));
    else
        EXPECT_TRUE(s->Construct(kavel_test::Str(pen).get(), points.data(), pressures.data(),
                                 times.data(), n));
    EXPECT_TRUE(s->SetPenSize(size));
    return s;
}

class CanvasCutObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eraserName.Construct("Eraser"));
        ASSERT_TRUE(cutter.Construct(&eraserName));
        ASSERT_TRUE(cutter.SetPageDoc(p.page));
        ASSERT_TRUE(cutter.SetEventListener(&listener));
    }
    ObjectStroke* Add(ObjectStroke* o) {
        EXPECT_TRUE(p.page->AppendObject(o));
        return o;
    }
    void Add(ObjectContainer* o) { EXPECT_TRUE(p.page->AppendObject(o)); }
    // One gesture: down at the first point, one move per further point, up at the last.
    bool Gesture(const std::vector<PointF>& points, RectF* rect) {
        PenEvent down;
        EXPECT_TRUE(down.Construct(PenEvent::ACTION_DOWN, 1, 0, 0, points[0].x, points[0].y,
                                   points[0].x, points[0].y, 1, 0, 0));
        EXPECT_TRUE(cutter.StartCut(&down));
        bool any = false;
        *rect = RectF{};
        for (size_t i = 1; i < points.size(); ++i) {
            PenEvent move;
            EXPECT_TRUE(move.Construct(PenEvent::ACTION_MOVE, 1, 0, static_cast<int64_t>(i),
                                       points[i].x, points[i].y, points[i].x, points[i].y, 1, 0,
                                       0));
            RectF r{};
            if (cutter.Cut(&move, &r)) {
                any = true;
                if (rect->right <= rect->left) *rect = r;
            }
        }
        return any;
    }
    int Count() { return p.page->GetObjectCount(true); }
    ObjectStroke* StrokeAt(int i) { return static_cast<ObjectStroke*>(p.page->GetObject(i)); }

    kavel_test::ScratchNote p{1, 3000, 3000};
    String eraserName;
    CanvasCutObject cutter;
    Listener listener;
};

TEST(CanvasCutObjectHandle, TheCutLengthGrowsWithTheSizesWholePartWithinOneToTen) {
    const struct {
        float size;
        double length;
    } cases[] = {
        {1, 25},   {2, 56},    {5, 185},   {5.5f, 5.5 * 37}, {10, 520}, {10.9f, double(10.9f) * 52},
        {11, 520}, {400, 520}, {0.2f, 25}, {-3, 25},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CanvasCutObject::CutLength(c.size), c.length) << c.size;
    EXPECT_DOUBLE_EQ(CanvasCutObject::CutLength(std::numeric_limits<float>::quiet_NaN()), 25);
}

TEST(CanvasCutObjectHandle, WithoutBodyEverythingFails) {
    CanvasCutObject empty;
    PenEvent e;
    ASSERT_TRUE(e.Construct(PenEvent::ACTION_MOVE, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0));
    RectF r{};
    EXPECT_FALSE(empty.Cut(&e, &r));
    EXPECT_EQ(Error::GetError(), static_cast<unsigned long>(Error::E_INVALID_STATE));
    EXPECT_EQ(empty.GetRemoverType(), 0);
    EXPECT_FALSE(empty.SetRemoverType(0));

    String name;
    ASSERT_TRUE(name.Construct("Eraser"));
    CanvasCutObject cutter;
    ASSERT_TRUE(cutter.Construct(&name));
    EXPECT_FALSE(cutter.Construct(&name));
    EXPECT_EQ(Error::GetError(), static_cast<unsigned long>(Error::E_ALREADY_INIT));
    EXPECT_EQ(cutter.GetRemoverType(), CanvasCutObject::CUTTER_TYPE_REMOVE);
    EXPECT_EQ(cutter.GetRemoverSize(), 1.0f);
    // No page: nothing to cut, no error.
    Error::SetError(0);
    EXPECT_FALSE(cutter.Cut(&e, &r));
    EXPECT_FALSE(cutter.EndCut(&e, &r));
    EXPECT_EQ(Error::GetError(), 0u);
}

TEST_F(CanvasCutObjectTest, RemoveModeRemovesACrossedStrokeWhole) {
    ObjectStroke* s = Add(Line(100, 300, 200, 10));
    Add(Line(100, 300, 600, 10));
    const RectF drawn = s->GetDrawnRect();
    RectF rect{};
    EXPECT_TRUE(Gesture({{200, 150}, {200, 250}}, &rect));
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(StrokeAt(0)->GetPoint()[0].y, 600.0f);
    EXPECT_FLOAT_EQ(rect.left, drawn.left - 5);
    EXPECT_FLOAT_EQ(rect.top, drawn.top - 5);
    EXPECT_FLOAT_EQ(rect.right, drawn.right + 5);
    EXPECT_FLOAT_EQ(rect.bottom, drawn.bottom + 5);
}

// Cut mode: which pieces are left of a straight stroke crossed at one place.
TEST_F(CanvasCutObjectTest, CutModePieces) {
    struct Case {
        const char* name;
        float size;         // remover size
        float crossAt;      // x of the vertical gesture
        float x1, step;     // the stroke runs from 0 to x1 at y 500
        float storedSize;   // the size after the cut
        int pieces;         // strokes left
        float firstEnd;     // last x of the first piece (-1: none)
        float secondStart;  // first x of the second piece (-1: none)
    };
    const Case cases[] = {
        // 25 units each side; the new piece is just above the first.
        {"size 1 splits", 1, 202, 400, 5, 1, 2, 175, 230},
        // The first piece would be 2 points long: dropped, the stroke keeps the second.
        {"short first piece dropped", 1, 30, 400, 5, 1, 1, -1, 60},
        // The second piece would be shorter than 50: dropped.
        {"short second piece dropped", 1, 340, 400, 5, 1, 1, 315, -1},
        // 25 is clamped to 10: 520 units each side.
        {"size 25 cuts 520", 25, 1000, 2000, 10, 10, 2, 480, 1530},
        {"size 2.5 cuts 70", 2.5f, 500, 1000, 5, 2.5f, 2, 430, 575},
        {"size below 1 is 1", 0.2f, 202, 400, 5, 1, 2, 175, 230},
        {"both pieces too short", 10, 200, 400, 5, 10, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (Count() > 0) p.page->RemoveObject(p.page->GetObject(0));
        ObjectStroke* stroke = Add(Line(0, c.x1, 500, c.step));
        ASSERT_TRUE(cutter.SetRemoverType(CanvasCutObject::CUTTER_TYPE_CUT));
        ASSERT_TRUE(cutter.SetRemoverSize(c.size));
        RectF rect{};
        EXPECT_TRUE(Gesture({{c.crossAt + 0.5f, 450}, {c.crossAt + 0.5f, 550}}, &rect));
        EXPECT_FLOAT_EQ(cutter.GetRemoverSize(), c.storedSize);
        ASSERT_EQ(Count(), c.pieces);
        if (c.pieces == 2) {
            EXPECT_EQ(StrokeAt(0), stroke);
            const ObjectStroke* first = StrokeAt(0);
            const ObjectStroke* second = StrokeAt(1);
            EXPECT_FLOAT_EQ(first->GetPoint()[0].x, 0);
            EXPECT_FLOAT_EQ(first->GetPoint()[first->GetPointCount() - 1].x, c.firstEnd);
            EXPECT_FLOAT_EQ(second->GetPoint()[0].x, c.secondStart);
            EXPECT_FLOAT_EQ(second->GetPoint()[second->GetPointCount() - 1].x, c.x1);
            EXPECT_EQ(kavel_test::Utf8(second->GetPenName()), kInk);
            // The pieces' rectangles hold their points grown by half the pen size and 4.
            EXPECT_FLOAT_EQ(second->GetRect().left, c.secondStart - 6);
            EXPECT_FLOAT_EQ(first->GetRect().right, c.firstEnd + 6);
        } else if (c.pieces == 1) {
            EXPECT_EQ(StrokeAt(0), stroke);
            const ObjectStroke* only = StrokeAt(0);
            const int n = only->GetPointCount();
            if (c.secondStart >= 0) {
                EXPECT_FLOAT_EQ(only->GetPoint()[0].x, c.secondStart);
                EXPECT_FLOAT_EQ(only->GetPoint()[n - 1].x, c.x1);
            } else {
                EXPECT_FLOAT_EQ(only->GetPoint()[0].x, 0);
                EXPECT_FLOAT_EQ(only->GetPoint()[n - 1].x, c.firstEnd);
            }
        }
    }
}

// Cut pieces keep the tilt and orientation of the points they keep, one per point.
TEST_F(CanvasCutObjectTest, CutPiecesKeepTiltsAndOrientations) {
    Add(Line(0, 400, 500, 5, 4, kInk, true));
    ASSERT_TRUE(cutter.SetRemoverType(CanvasCutObject::CUTTER_TYPE_CUT));
    RectF rect{};
    ASSERT_TRUE(Gesture({{202.5f, 450}, {202.5f, 550}}, &rect));
    ASSERT_EQ(Count(), 2);
    for (int piece = 0; piece < 2; ++piece) {
        const ObjectStroke* s = StrokeAt(piece);
        ASSERT_NE(s->GetTilt(), nullptr);
        ASSERT_NE(s->GetOrientation(), nullptr);
        for (int i = 0; i < s->GetPointCount(); ++i) {
            const int original = static_cast<int>(std::lround(s->GetPoint()[i].x / 5));
            EXPECT_FLOAT_EQ(s->GetTilt()[i], original / 100.0f);
            EXPECT_FLOAT_EQ(s->GetOrientation()[i], -original / 100.0f);
            EXPECT_EQ(s->GetTimeStamp()[i], 1000 + original);
        }
    }
}

// A stroke is hit within half its pen size plus the tolerance: 8 to cut, 16 to remove.
TEST_F(CanvasCutObjectTest, Tolerances) {
    // The remover size only widens the box the strokes are looked for in (and, in cut mode, cuts
    // the whole 400-unit stroke away).
    struct Case {
        int type;
        float distance;
        bool hit;
    };
    const Case cases[] = {
        {CanvasCutObject::CUTTER_TYPE_CUT, 2 + 8 - 0.25f, true},
        {CanvasCutObject::CUTTER_TYPE_CUT, 2 + 8 + 0.25f, false},
        {CanvasCutObject::CUTTER_TYPE_REMOVE, 2 + 16 - 0.25f, true},
        {CanvasCutObject::CUTTER_TYPE_REMOVE, 2 + 16 + 0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.distance));
        while (Count() > 0) p.page->RemoveObject(p.page->GetObject(0));
        Add(Line(0, 400, 500, 5, 4));
        ASSERT_TRUE(cutter.SetRemoverType(c.type));
        ASSERT_TRUE(cutter.SetRemoverSize(c.type == CanvasCutObject::CUTTER_TYPE_CUT ? 10 : 20));
        RectF rect{};
        EXPECT_EQ(Gesture({{200, 500 - c.distance}, {201, 500 - c.distance}}, &rect), c.hit);
        EXPECT_EQ(Count() != 1 || StrokeAt(0)->GetPointCount() != 81, c.hit);
    }
}

TEST_F(CanvasCutObjectTest, EraserStrokesAreNeverTouched) {
    for (int type : {CanvasCutObject::CUTTER_TYPE_CUT, CanvasCutObject::CUTTER_TYPE_REMOVE}) {
        while (Count() > 0) p.page->RemoveObject(p.page->GetObject(0));
        Add(Line(0, 400, 500, 5, 4, "Eraser"));
        ASSERT_TRUE(cutter.SetRemoverType(type));
        RectF rect{};
        EXPECT_FALSE(Gesture({{200, 450}, {200, 550}}, &rect));
        ASSERT_EQ(Count(), 1);
        EXPECT_EQ(StrokeAt(0)->GetPointCount(), 81);
    }
}

TEST_F(CanvasCutObjectTest, GroupsOfStrokesGoWholeGroupsWithOtherObjectsStay) {
    auto* strokes = new ObjectContainer();
    ASSERT_TRUE(strokes->Construct());
    ASSERT_TRUE(strokes->AppendObject(Line(0, 400, 100, 10)));
    ASSERT_TRUE(strokes->AppendObject(Line(0, 400, 120, 10)));
    ASSERT_TRUE(strokes->AppendObject(Line(0, 400, 900, 10)));
    Add(strokes);
    auto* mixed = new ObjectContainer();
    ASSERT_TRUE(mixed->Construct());
    ASSERT_TRUE(mixed->AppendObject(Line(0, 400, 300, 10)));
    auto* image = new ObjectImage();
    ASSERT_TRUE(image->Construct());
    ASSERT_TRUE(image->SetRect({500, 500, 600, 600}, false));
    ASSERT_TRUE(mixed->AppendObject(image));
    Add(mixed);
    for (int type : {CanvasCutObject::CUTTER_TYPE_CUT, CanvasCutObject::CUTTER_TYPE_REMOVE}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(cutter.SetRemoverType(type));
        RectF rect{};
        EXPECT_FALSE(Gesture({{200, 280}, {200, 320}}, &rect));
        EXPECT_EQ(Count(), type == CanvasCutObject::CUTTER_TYPE_CUT ? 2 : 1);
        // Only the middle stroke of the first group is crossed; the whole group goes.
        if (type == CanvasCutObject::CUTTER_TYPE_CUT) {
            EXPECT_TRUE(Gesture({{200, 110}, {200, 130}}, &rect));
            ASSERT_EQ(Count(), 1);
            EXPECT_EQ(p.page->GetObject(0), mixed);
            // Its three strokes' rectangles, grown by 5.
            EXPECT_LE(rect.top, 100 - 5);
            EXPECT_GE(rect.bottom, 900 + 5);
        }
    }
}

TEST_F(CanvasCutObjectTest, DenseInkShowsTheMessageOnceAndCutsNothing) {
    // 40 strokes 400 long of size 60 and pressure 1, all crossed: 40 x 400 x 60 x 0.7 = 672,000;
    // one of them alone is 16,800.
    for (int i = 0; i < 40; ++i) Add(Line(0, 400, 500 + i, 5, 60));
    ASSERT_TRUE(cutter.SetRemoverType(CanvasCutObject::CUTTER_TYPE_CUT));
    RectF rect{};
    EXPECT_FALSE(Gesture({{200, 450}, {200, 560}, {210, 450}, {220, 560}}, &rect));
    EXPECT_EQ(listener.messages, 1);
    ASSERT_EQ(Count(), 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(StrokeAt(i)->GetPointCount(), 81);
    // A new gesture may show it again.
    EXPECT_FALSE(Gesture({{200, 450}, {200, 560}}, &rect));
    EXPECT_EQ(listener.messages, 2);
    // Under the limit the same gesture cuts.
    while (Count() > 1) p.page->RemoveObject(p.page->GetObject(Count() - 1));
    EXPECT_TRUE(Gesture({{200, 450}, {200, 560}}, &rect));
    EXPECT_EQ(listener.messages, 2);
}

TEST_F(CanvasCutObjectTest, EndCut) {
    PenEvent move;
    ASSERT_TRUE(move.Construct(PenEvent::ACTION_MOVE, 1, 0, 0, 5, 5, 5, 5, 1, 0, 0));
    RectF rect{};
    EXPECT_FALSE(cutter.EndCut(&move, &rect));
    rect = RectF{10, 20, 30, 40};
    EXPECT_TRUE(cutter.EndCut(&move, &rect));
    EXPECT_FLOAT_EQ(rect.left, 5);
    EXPECT_FLOAT_EQ(rect.bottom, 45);
    // An up event is one more step.
    Add(Line(0, 400, 500, 5));
    PenEvent down, up;
    ASSERT_TRUE(down.Construct(PenEvent::ACTION_DOWN, 1, 0, 0, 200, 450, 200, 450, 1, 0, 0));
    ASSERT_TRUE(up.Construct(PenEvent::ACTION_UP, 1, 0, 0, 200, 550, 200, 550, 1, 0, 0));
    ASSERT_TRUE(cutter.StartCut(&down));
    EXPECT_TRUE(cutter.EndCut(&up, &rect));
    EXPECT_EQ(Count(), 0);
}

// Gestures and strokes with values that are no numbers cut nothing and never loop.
TEST_F(CanvasCutObjectTest, DamagedValuesCutNothing) {
    Add(Line(0, 400, 500, 5));
    const float nan = std::nanf("");
    for (int type : {CanvasCutObject::CUTTER_TYPE_CUT, CanvasCutObject::CUTTER_TYPE_REMOVE}) {
        ASSERT_TRUE(cutter.SetRemoverType(type));
        ASSERT_TRUE(cutter.SetRemoverSize(nan));
        RectF rect{};
        EXPECT_FALSE(Gesture({{nan, 450}, {nan, nan}, {1e30f, -1e30f}}, &rect));
        EXPECT_EQ(Count(), 1);
    }
}

}  // namespace
