// Hit testing on a page's current layer: points against rotated boxes, stroke segments and
// transparent pixels, rectangles, and lassos (concave, at negative coordinates, with far points).
#include "PageDoc/PageHitTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "PageDoc/PageDocImpl.h"
#include "kavel_test/AllocationSweep.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Error.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/System.h"

using namespace Orvi;
using kavel_test::TempDir;

namespace {

constexpr unsigned kAll = Doc::kFindTypeAll;

struct HitTest : ::testing::Test {
    // Images keep a picture given as a bitmap in the SDK cache folder.
    TempDir cache;
    std::string cacheBefore = System::GetSDKCacheDirectoryPath();
    PageDocImpl page;
    LayerDoc* layer = nullptr;
    ObjectList result;
    int images = 0;

    void SetUp() override {
        ASSERT_TRUE(System::SetSDKCacheDirectoryPath(cache.path().c_str()));
        ASSERT_TRUE(page.IsConstructed());
        ASSERT_TRUE(result.Construct());
        page.width = 1080;
        page.height = 1920;
        layer = new LayerDoc();
        ASSERT_TRUE(layer->Construct(0));
        ASSERT_TRUE(page.AppendLayer(layer));
        page.currentLayer = layer;
    }
    void TearDown() override { System::SetSDKCacheDirectoryPath(cacheBefore.c_str()); }
    template <class T>
    T* Add(T* object) {
        EXPECT_TRUE(layer->GetImpl()->AppendObject(object));
        return object;
    }
    ObjectStroke* Stroke(std::vector<PointF> points, float penSize = 2) {
        auto* s = new ObjectStroke();
        EXPECT_TRUE(s->Construct());
        std::vector<float> pressures(points.size(), 1.0f);
        std::vector<int32_t> times(points.size(), 0);
        s->SetPoint(points.data(), pressures.data(), times.data(), static_cast<int>(points.size()));
        EXPECT_TRUE(s->SetPenSize(penSize));
        return Add(s);
    }
    ObjectTextBox* Box(RectF rect, float rotation = 0) {
        auto* t = new ObjectTextBox();
        EXPECT_TRUE(t->Construct());
        EXPECT_TRUE(t->SetRect(rect, false));
        if (rotation != 0) {
            EXPECT_TRUE(t->SetRotation(rotation));
        }
        return Add(t);
    }
    // A 20 x 20 image whose left half is opaque and right half clear.
    ObjectImage* HalfClearImage(RectF rect, bool transparency) {
        std::vector<uint32_t> pixels(400);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) pixels[y * 20 + x] = x < 10 ? 0xFF102030u : 0x00000000u;
        }
        Bitmap* bitmap =
            BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(pixels.data()), 20, 20, 80,
                                        Bitmap::FORMAT_ARGB32, false);
        EXPECT_NE(bitmap, nullptr);
        // A PNG file keeps the pixels exactly.
        const std::string file = cache / ("half" + std::to_string(++images) + ".png");
        EXPECT_TRUE(BitmapFactory::SaveBitmap(bitmap, kavel_test::Str(file).get(), 100));
        BitmapFactory::DestroyBitmap(bitmap);
        auto* image = new ObjectImage();
        EXPECT_TRUE(image->Construct());
        EXPECT_TRUE(image->SetImage(kavel_test::Str(file).get()));
        EXPECT_TRUE(image->SetRect(rect, false));
        EXPECT_TRUE(image->SetTransparency(transparency));
        return Add(image);
    }
    std::vector<ObjectBase*> Found() const {
        std::vector<ObjectBase*> out;
        for (int i = 0; i < result.GetCount(); ++i) out.push_back(result.Get(i));
        return out;
    }
    std::vector<ObjectBase*> Lasso(const std::vector<PointF>& points, unsigned mask = kAll) {
        EXPECT_TRUE(Doc::FindInClosedCurve(&page, mask, points.data(),
                                           static_cast<int>(points.size()), &result));
        return Found();
    }
};

TEST_F(HitTest, OverlappingObjectsAreFoundBottomFirstAndTheTopOneOnTop) {
    ObjectTextBox* lower = Box({0, 0, 100, 100});
    ObjectTextBox* upper = Box({50, 50, 150, 150});
    ASSERT_TRUE(Doc::FindAtPosition(&page, kAll, 75, 75, &result));
    EXPECT_EQ(Found(), (std::vector<ObjectBase*>{lower, upper}));
    EXPECT_EQ(Doc::FindTopAtPosition(&page, kAll, 75, 75), upper);
    EXPECT_EQ(Doc::FindTopAtPosition(&page, kAll, 25, 25), lower);
    EXPECT_EQ(Doc::FindTopAtPosition(&page, kAll, 300, 300), nullptr);
    // A second query replaces the first one's list.
    ASSERT_TRUE(Doc::FindAtPosition(&page, kAll, 25, 25, &result));
    EXPECT_EQ(Found(), (std::vector<ObjectBase*>{lower}));
}

TEST_F(HitTest, ATapOnAClearPixelFallsThroughToTheObjectBelow) {
    ObjectTextBox* below = Box({0, 0, 200, 200});
    ObjectImage* image = HalfClearImage({100, 100, 120, 120}, true);
    EXPECT_EQ(Doc::FindTopAtPosition(&page, kAll, 103, 105), image);  // opaque half
    EXPECT_EQ(Doc::FindTopAtPosition(&page, kAll, 117, 105), below);  // clear half
    ASSERT_TRUE(image->SetTransparency(false));
    EXPECT_EQ(Doc::FindTopAtPosition(&page, kAll, 117, 105), image);
}

TEST_F(HitTest, ARotatedBoxIsTestedTurned) {
    ObjectTextBox* box = Box({0, 0, 100, 20}, 90);
    // Turned by 90 degrees about (50, 10) the box spans x 40..60 and y -40..60.
    EXPECT_EQ(Doc::FindTopAtPosition(&page, kAll, 90, 10), nullptr);
    EXPECT_EQ(Doc::FindTopAtPosition(&page, kAll, 50, 50), box);
}

TEST_F(HitTest, StrokesAreHitWithinThePenSizeOfASegment) {
    Stroke({{0, 0}, {100, 0}, {100, 100}}, 4);
    Stroke({{500, 500}}, 4);
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {
        {50, 3, true},     // beside the first segment, within the pen size
        {50, 30, false},   // inside the drawn rect, far from every segment
        {103, 50, true},   // beside the second segment
        {500, 500, false}  // a stroke of one point is never hit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(Doc::FindTopAtPosition(&page, kAll, c.x, c.y) != nullptr, c.hit);
    }
}

TEST_F(HitTest, TheMaskChoosesTheKinds) {
    ObjectTextBox* box = Box({0, 0, 100, 100});
    ObjectStroke* stroke = Stroke({{10, 10}, {90, 90}});
    struct Case {
        unsigned mask;
        std::vector<ObjectBase*> found;
    } cases[] = {
        {0, {}}, {0x1, {stroke}}, {0x2, {box}}, {0x4, {}}, {kAll, {box, stroke}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ASSERT_TRUE(Doc::FindAtPosition(&page, c.mask, 50, 50, &result));
        EXPECT_EQ(Found(), c.found);
        ASSERT_TRUE(Doc::FindInRect(&page, c.mask, {0, 0, 200, 200}, true, &result));
        EXPECT_EQ(Found(), c.found);
    }
}

TEST_F(HitTest, RectangleInsideCountsTheEdgeAndTouchingCountsContact) {
    ObjectTextBox* inside = Box({10, 10, 50, 50});
    ObjectTextBox* touching = Box({100, 10, 150, 50});
    ASSERT_TRUE(Doc::FindInRect(&page, kAll, {10, 10, 100, 50}, true, &result));
    EXPECT_EQ(Found(), (std::vector<ObjectBase*>{inside}));
    ASSERT_TRUE(Doc::FindInRect(&page, kAll, {10, 10, 100, 50}, false, &result));
    EXPECT_EQ(Found(), (std::vector<ObjectBase*>{inside, touching}));
}

TEST_F(HitTest, RectangleAroundTheOpaquePartOfAnImageTakesIt) {
    ObjectImage* image = HalfClearImage({100, 100, 120, 120}, true);
    ASSERT_TRUE(Doc::FindInRect(&page, kAll, {99, 99, 110, 121}, true, &result));
    EXPECT_EQ(Found(), (std::vector<ObjectBase*>{image}));
    ASSERT_TRUE(Doc::FindInRect(&page, kAll, {99, 99, 108, 121}, true, &result));
    EXPECT_TRUE(Found().empty());
}

TEST_F(HitTest, LassoAroundObjectsEnclosesThem) {
    ObjectTextBox* box = Box({100, 100, 150, 150});
    ObjectStroke* stroke = Stroke({{200, 200}, {250, 260}});
    ObjectTextBox* outside = Box({400, 400, 450, 450});
    EXPECT_EQ(Lasso({{50, 50}, {300, 50}, {300, 300}, {50, 300}}),
              (std::vector<ObjectBase*>{box, stroke}));
    EXPECT_EQ(Lasso({{50, 50}, {300, 50}, {300, 300}, {50, 300}}, 0x1),
              (std::vector<ObjectBase*>{stroke}));
    (void)outside;
}

// The notch of this curve opens at the bottom and reaches its pocket only by going up and then
// right: no pair of sweeps in fixed directions gets there, the flood fill does.
TEST_F(HitTest, APocketOfAConcaveLassoIsOutside) {
    ObjectTextBox* inPocket = Box({40, 45, 60, 55});
    ObjectTextBox* inside = Box({30, 70, 50, 90});
    ObjectTextBox* above = Box({30, 10, 50, 30});
    const std::vector<PointF> curve = {{0, 0},   {100, 0}, {100, 100}, {20, 100}, {20, 60},
                                       {80, 60}, {80, 40}, {10, 40},   {10, 100}, {0, 100}};
    EXPECT_EQ(Lasso(curve), (std::vector<ObjectBase*>{inside, above}));
    (void)inPocket;
}

TEST_F(HitTest, LassoAtNegativeCoordinatesHasItsOwnBounds) {
    ObjectTextBox* box = Box({-80, -80, -60, -60});
    ObjectStroke* stroke = Stroke({{-50, -50}, {-30, -20}});
    Box({-300, -300, -250, -250});
    EXPECT_EQ(Lasso({{-100, -100}, {-5, -100}, {-5, -5}, {-100, -5}}),
              (std::vector<ObjectBase*>{box, stroke}));
}

TEST_F(HitTest, AStrokeLeavingThePageIsJudgedByItsPointsOnThePage) {
    ObjectStroke* stroke = Stroke({{-500, 20}, {30, 30}, {60, 60}});
    EXPECT_EQ(Lasso({{10, 10}, {100, 10}, {100, 100}, {10, 100}}),
              (std::vector<ObjectBase*>{stroke}));
}

TEST_F(HitTest, LassoOfOneCellEnclosesNothing) {
    Box({0, 0, 1, 1});
    Stroke({{5.2f, 5.2f}, {5.4f, 5.4f}});
    EXPECT_TRUE(Lasso({{5.1f, 5.1f}, {5.5f, 5.9f}, {5.9f, 5.3f}}).empty());
}

TEST_F(HitTest, FarAndNonFinitePointsCostNoMoreThanThePageAround) {
    ObjectTextBox* box = Box({100, 100, 150, 150});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Lasso({{50, 50}, {1e30f, 50}, {1e30f, 1e30f}, {50, 1e30f}}),
              (std::vector<ObjectBase*>{box}));
    EXPECT_TRUE(Lasso({{nan, nan}, {50, 50}, {nan, 60}}).empty());
}

// Running out of memory at any allocation of a hit test fails it with E_OUT_OF_MEMORY (null or
// false); nothing is thrown out of it, and a test that answers finds what it finds with memory.
TEST_F(HitTest, RunningOutOfMemoryFailsAHitTestAndThrowsNothing) {
    ObjectTextBox* box = Box({100, 100, 150, 150});
    ObjectStroke* stroke = Stroke({{200, 200}, {250, 260}});
    const std::vector<PointF> lasso{{50, 50}, {300, 50}, {300, 300}, {50, 300}};
    ObjectBase* top = nullptr;
    auto listed = [&] { return Found(); };
    struct Case {
        const char* name;
        std::function<bool()> run;  // false: the test failed
        std::function<std::vector<ObjectBase*>()> got;
        std::vector<ObjectBase*> expected;
    } cases[] = {
        {"top at a point",
         [&] { return (top = Doc::FindTopAtPosition(&page, kAll, 120, 120)) != nullptr; },
         [&] { return std::vector<ObjectBase*>{top}; },
         {box}},
        {"at a point",
         [&] { return Doc::FindAtPosition(&page, kAll, 120, 120, &result); },
         listed,
         {box}},
        {"in a lasso",
         [&] {
             return Doc::FindInClosedCurve(&page, kAll, lasso.data(),
                                           static_cast<int>(lasso.size()), &result);
         },
         listed,
         {box, stroke}},
        {"in a rect",
         [&] {
             return Doc::FindInRect(&page, kAll, {0, 0, 300, 300}, true, &result);
         },
         listed,
         {box, stroke}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(
            kavel_test::SweepAllocationFailures(c.run, [&](size_t n, bool found, bool threw) {
                EXPECT_FALSE(threw) << "allocation " << n;
                if (found) {
                    EXPECT_EQ(c.got(), c.expected) << "allocation " << n;
                } else {
                    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY) << "allocation " << n;
                }
            }));
    }
}

}  // namespace
