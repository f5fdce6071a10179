/*
 * Covers what ObjectPanelList does with a mixed selection as a whole: keeping the ratio, telling
 * shapes from lines, flipping, scaling the common rect, passing on menu choices and redrawing
 * figures. Panel() selects the objects and has the generator build and register the panel, and the
 * tests then call it the way the interface would and look at the objects. The redraw tests also
 * need a shape file on disk, which a second fixture writes before each test. In those tests Fit()
 * has to come before OnObjectChanged(), so that the panel knows the new rects when it commits.
 */
#include "ObjectPanelList/ObjectPanelList.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "PanelTestRig.h"
#include "kavel_test/Floats.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/String.h"

namespace {

using namespace panel_test;
using ControlCore::ObjectPanelList;
using kavel_test::ExpectRect;
using kavel_test::Str;
using Kind = Orvi::ObjectBase::Type;

class ObjectPanelListTest : public PanelTest {
protected:
    ObjectPanelList* Panel(std::initializer_list<Orvi::ObjectBase*> objects) {
        Select(objects);
        std::vector<int> types;
        for (Orvi::ObjectBase* o : objects) types.push_back(getObjectType(o));
        Types list({});
        // The vector gets its final contents before the addresses of its elements are added,
        // because assigning to it afterwards could move them.
        list.values = types;
        list.list.RemoveAll();
        for (int& v : list.values) list.list.Add(&v);
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&list.list, nullptr, 0, panels_.get(), &manager_);
        if (panel) panels_->setListObjectPanel(panel);
        // Gives nullptr when there is no panel or it is of another class, so the tests assert on
        // the result before they use it.
        return dynamic_cast<ObjectPanelList*>(panel);
    }
    Orvi::ObjectBase* Shape(Orvi::RectF rect, const char* file, int shapeType, int flipState) {
        Orvi::ObjectBase* shape = Add(Kind::TYPE_IMAGE, 7, rect);
        shape->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                                  Str(file).get());
        shape->SetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::SHAPE_TYPE), shapeType);
        shape->SetExtraDataInt(FlipKey(), flipState);
        return shape;
    }
    const Orvi::String* FlipKey() {
        // Made on first use and owned by the fixture, so the returned pointer stays good for the
        // whole test.
        if (!flipKey_) flipKey_ = Str("flipState");
        return flipKey_.get();
    }
    // The zone a touch at (x, y) finds on the rect.
    int Zone(ObjectPanelList* panel, Orvi::RectF rect, int x, int y, const Orvi::ObjectBase* o) {
        Orvi::OrviControlBase::CTouchState state;
        // The answer comes back through the state argument, and only its zone is of interest here.
        panel->OnCheckTouchPosition(&rect, x, y, o, &state);
        return state.zone;
    }
    std::unique_ptr<Orvi::String> flipKey_;
};

TEST_F(ObjectPanelListTest, KeepRatioObjectsTurnEdgeHandlesIntoMoves) {
    struct Case {
        int type;
        int shapeType;
        const char* file;
        bool keepRatio;
    };
    const Case cases[] = {
        {12, 0, "", true},  // video
        {13, 0, "", true},  // video frame
        {14, 0, "", true},  // web video
        {7, 2, "panel_shape_icon_02_01_normal.html", true},
        {7, 1, "panel_shape_icon_02_01_normal.html", false},
        {2, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The text box leads and does not keep its ratio, so a true answer has to come from the
        // second object.
        Orvi::ObjectBase* text = Add(Kind::TYPE_TEXT_BOX, 17, Orvi::RectF{10, 10, 60, 40});
        // Only type 7 needs a shape file. The two rows with that type differ in the shape type
        // alone: 2 keeps the ratio, 1 does not.
        Orvi::ObjectBase* other =
            c.type == 7 ? Shape(Orvi::RectF{100, 100, 200, 200}, c.file, c.shapeType, 0)
                        : Add(Kind::TYPE_IMAGE, c.type, Orvi::RectF{100, 100, 200, 200});
        ObjectPanelList* panel = Panel({text, other});
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->findKeepRatioObject(), c.keepRatio);
        // On this rect (0, 50) is the middle of the left edge, (200, 50) the middle of the right
        // one and (200, 100) a corner. The edges are zones 4 and 5, or 9, a move, when the ratio
        // is kept.
        const Orvi::RectF rect{0, 0, 200, 100};
        // The left and right edge handles, and a corner.
        EXPECT_EQ(Zone(panel, rect, 0, 50, other), c.keepRatio ? 9 : 4);
        EXPECT_EQ(Zone(panel, rect, 200, 50, other), c.keepRatio ? 9 : 5);
        // The corner stays a resize handle in both cases, since it can change width and height
        // together.
        EXPECT_EQ(Zone(panel, rect, 200, 100, other), 8);
    }
}

TEST_F(ObjectPanelListTest, ShapeKindsOfTheSelection) {
    Orvi::ObjectBase* shape = Shape({0, 0, 50, 50}, "panel_shape_icon_02_01_normal.html", 1, 0);
    Orvi::ObjectBase* line = Shape({60, 0, 90, 50}, "panel_shape_icon_01_01_normal.html", 2, 0);
    Orvi::ObjectBase* stroke = AddStroke(100, 100);
    ObjectPanelList* panel = Panel({shape, stroke});
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->isIncludeShapeObject(), 1);
    // The line shape outranks the plain ones, so the answer is 2 and not 1. Listing the same shape
    // twice makes no difference.
    panel = Panel({shape, shape, line, stroke});
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->isIncludeShapeObject(), 2);
    panel = Panel({stroke, AddStroke(10, 10)});
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->isIncludeShapeObject(), 0);
}

TEST_F(ObjectPanelListTest, FlipsToggleTheShapesFlipBits) {
    Orvi::ObjectBase* shape = Shape({0, 0, 50, 50}, "panel_shape_icon_02_01_normal.html", 1, 1);
    // INT_MIN has only the sign bit set, which shows that a flip leaves the bits it does not name
    // alone.
    Orvi::ObjectBase* odd =
        Shape({60, 0, 90, 50}, "panel_shape_icon_02_01_normal.html", 1, INT_MIN);
    Orvi::ObjectBase* stroke = AddStroke(100, 100);
    ObjectPanelList* panel = Panel({shape, odd, stroke});
    ASSERT_NE(panel, nullptr);
    // The argument is xored into the stored state: 1 ^ 3 = 2, and INT_MIN, whose low bits are
    // clear, becomes INT_MIN | 3.
    panel->OnFlip(3, nullptr);
    EXPECT_EQ(shape->GetExtraDataInt(FlipKey()), 2);
    EXPECT_EQ(odd->GetExtraDataInt(FlipKey()), INT_MIN | 3);
    // Objects that are no shapes do not even get the key.
    EXPECT_FALSE(stroke->HasExtraDataInt(FlipKey()));
    panel->OnFlip(0, nullptr);
    EXPECT_EQ(shape->GetExtraDataInt(FlipKey()), 2);
    // Flipping the same way twice undoes it: 2 ^ 2 = 0.
    panel->OnFlip(2, nullptr);
    EXPECT_EQ(shape->GetExtraDataInt(FlipKey()), 0);
}

TEST_F(ObjectPanelListTest, ListRectAndItsScaling) {
    Orvi::ObjectBase* a = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 10, 10});
    Orvi::ObjectBase* b = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{5, -5, 20, 8});
    ObjectPanelList* panel = Panel({a, b});
    ASSERT_NE(panel, nullptr);
    // The list rect is the union of both: the smallest left and top, 0 and -5, and the largest
    // right and bottom, 20 and 10.
    ExpectRect(panel->getListRect(), 0, -5, 20, 10);

    Orvi::ObjectBase* c = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 100, 50});
    Orvi::ObjectBase* d = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{50, 50, 100, 100});
    panel = Panel({c, d});
    ASSERT_NE(panel, nullptr);
    ExpectRect(panel->getListRect(), 0, 0, 100, 100);
    // The centre (50, 50) stays and each rect is scaled about it. The width doubles, so x = 0
    // moves to -50 and x = 100 to 150, while x = 50 and all y values stay.
    panel->setListRect(200, 100);
    ExpectRect(c->GetRect(), -50, 0, 150, 50);
    ExpectRect(d->GetRect(), 50, 50, 150, 100);
    ExpectRect(panel->getListRect(), -50, 0, 150, 100);
    // Sizes of 0 or less change nothing.
    for (auto [w, h] : {std::pair{0, 100}, {100, 0}, {-5, 10}, {INT_MIN, INT_MIN}}) {
        // One bad side is enough to refuse the call, even when the other is usable as in {0, 100}.
        panel->setListRect(w, h);
        ExpectRect(c->GetRect(), -50, 0, 150, 50);
    }
}

TEST_F(ObjectPanelListTest, ItsMenuChoicesReachTheManagersListDispatcher) {
    Orvi::ObjectBase* a = AddStroke(10, 10);
    Orvi::ObjectBase* b = AddStroke(60, 60);
    ObjectPanelList* panel = Panel({a, b});
    ASSERT_NE(panel, nullptr);
    panel->OnMenuSelected(59403);
    // The id passes through the manager unchanged and is recorded by the rig.
    EXPECT_EQ(ui_.ids, std::vector<int>{59403});
    // Unhooked, a choice reaches nobody.
    panel->setOnMenuSelected(nullptr);
    panel->OnMenuSelected(59403);
    EXPECT_EQ(ui_.ids.size(), 1u);
}

}  // namespace

namespace {

// Adds a shape file that can be drawn, so that a figure gets a real picture.
class ObjectPanelListShapeTest : public ObjectPanelListTest {
protected:
    void SetUp() override {
        ObjectPanelListTest::SetUp();
        std::filesystem::create_directories(ObjectUtil::getShapeFolder());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a test draws from it.
        std::ofstream(ObjectUtil::getShapeFolder() + "/panel_shape_icon_02_01_normal.html",
                      std::ios::binary)
            << "<v:shape coordsize=\"21600,21600\" path=\"m10800,l,21600r21600,xe\"></v:shape>";
    }
    static std::pair<int, int> PictureSize(Orvi::ObjectBase* shape) {
        const Orvi::Bitmap* picture = static_cast<Orvi::ObjectImage*>(shape)->GetImage();
        // {0, 0} stands for a figure that was never drawn.
        return picture ? std::pair{picture->GetWidth(), picture->GetHeight()} : std::pair{0, 0};
    }
};

TEST_F(ObjectPanelListShapeTest, AFigureIsDrawnAgainWhenItsLookChangesOnly) {
    // The stored name has folders in front, yet the figure is drawn from the file of that name in
    // the shape folder.
    Orvi::ObjectBase* shape =
        Shape({0, 0, 100, 100}, "preload/shape/panel_shape_icon_02_01_normal.html", 1, 0);
    Orvi::ObjectBase* stroke = AddStroke(200, 200);
    ObjectPanelList* panel = Panel({shape, stroke});
    ASSERT_NE(panel, nullptr);
    // A resize draws the figure at its new size.
    // The control takes up the new rects (as after its own resize), then commits.
    shape->SetRect({0, 0, 200, 100}, true);
    panel->Fit();
    panel->OnObjectChanged();
    const std::pair<int, int> resized = PictureSize(shape);
    ASSERT_GT(resized.first, 0);
    // The new rect is 200 by 100, so a picture wider than high shows that it follows the new size
    // and not the old square.
    EXPECT_GT(resized.first, resized.second);
    // Kept only to compare addresses later on. It is not read through after the figure is drawn
    // again.
    const Orvi::Bitmap* picture = static_cast<Orvi::ObjectImage*>(shape)->GetImage();
    // A move keeps the picture.
    shape->SetRect({50, 50, 250, 150}, true);
    // The rect is still 200 by 100 and has only moved by 50, so there is nothing to redraw.
    panel->Fit();
    panel->OnObjectChanged();
    EXPECT_EQ(static_cast<Orvi::ObjectImage*>(shape)->GetImage(), picture);
    // A flip draws it again.
    panel->OnFlip(2, nullptr);
    // No Fit() is needed, since the flip did not change the rect.
    panel->OnObjectChanged();
    EXPECT_NE(static_cast<Orvi::ObjectImage*>(shape)->GetImage(), picture);
    EXPECT_EQ(PictureSize(shape), resized);
}

}  // namespace

namespace {

TEST_F(ObjectPanelListShapeTest, FiguresWithoutAPlainShapeFileAreLeftAlone) {
    // A path out of the shape folder, none at all, and a picture-less line shape.
    Orvi::ObjectBase* outside = Shape({0, 0, 100, 100}, "../../x", 1, INT_MIN);
    Orvi::ObjectBase* none = Add(Kind::TYPE_IMAGE, 7, Orvi::RectF{120, 0, 220, 100});
    Orvi::ObjectBase* line = Shape({240, 0, 340, 100}, "panel_shape_icon_01_01_normal.html", 2, 0);
    ObjectPanelList* panel = Panel({outside, none, line});
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->isIncludeShapeObject(), 2);
    // Every figure changes its size, which would cause a redraw if it had a usable file.
    for (Orvi::ObjectBase* o : {outside, none, line}) o->SetRect({0, 0, 300, 50}, true);
    panel->Fit();
    panel->OnObjectChanged();
    // Tries the second cause of a redraw, a flip, on the same figures.
    panel->OnFlip(3, nullptr);
    panel->OnObjectChanged();
    EXPECT_EQ(PictureSize(outside), (std::pair{0, 0}));
    EXPECT_EQ(PictureSize(none), (std::pair{0, 0}));
    // The flip state is still stored for a figure that cannot be drawn.
    EXPECT_EQ(outside->GetExtraDataInt(FlipKey()), INT_MIN | 3);
}

}  // namespace
