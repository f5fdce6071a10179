/*
 * Exercises the shape panel on figures and lines, from stored values through edits and drags to
 * the picture kept in the image object. SetUp writes small shape files, AddFigure and AddLine
 * create objects that refer to them, and PanelFor selects one and has generator_ create its panel.
 * Edits go through the panel, and the tests then read the object's own data and picture, because
 * that is what outlasts the panel. Figures are described by their rect, lines by two stored end
 * points with a rect 100 units larger on every side. A released panel and a fresh one on the same
 * object show what was really stored.
 */
#include "ObjectPanelImageShape/ObjectPanelImageShape.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>

#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "PanelTestRig.h"
#include "kavel_test/Golden.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectImage.h"
#include "orvi/String.h"

namespace {

namespace fs = std::filesystem;
using namespace panel_test;
using ControlCore::ObjectPanelImageShape;
using kavel_test::Str;
using Kind = Orvi::ObjectBase::Type;

// One stroke from corner to corner of a 21600 by 21600 coordinate space.
constexpr const char* kLineText =
    "<v:shape coordsize=\"21600,21600\" path=\"m0,0l21600,21600e\"><v:stroke/></v:shape>";
// Numbers left out in the path count as 0: it starts at (10800, 0), draws to (0, 21600), goes
// 21600 to the right by a relative step and closes, which makes a triangle with its tip at the top
// middle.
constexpr const char* kTriangleText =
    "<v:shape coordsize=\"21600,21600\" path=\"m10800,l,21600r21600,xe\"></v:shape>";
constexpr const char* kTriangle = "panel_shape_icon_02_01_normal.html";
constexpr const char* kLine = "panel_shape_icon_01_01_normal.html";
// SetUp gives this file the same text as kLine, so the two differ in nothing but their names.
constexpr const char* kArrowLine = "panel_shape_icon_01_03_normal.html";

class ObjectPanelImageShapeTest : public PanelTest {
protected:
    // The shape files must exist before a panel loads its shape. The error code overload keeps
    // create_directories from throwing, for instance when the folder cannot be made.
    void SetUp() override {
        PanelTest::SetUp();
        std::error_code error;
        fs::create_directories(ObjectUtil::getShapeFolder(), error);
        Write(kTriangle, kTriangleText);
        Write(kLine, kLineText);
        Write(kArrowLine, kLineText);
    }
    static void Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed by the end of the statement
        // and can be read at once. Binary mode keeps the text byte for byte.
        std::ofstream(ObjectUtil::getShapeFolder() + "/" + name, std::ios::binary) << text;
    }
    Orvi::ObjectImage* AddShape(const std::string& path, Orvi::RectF rect) {
        auto* image = static_cast<Orvi::ObjectImage*>(Add(Kind::TYPE_IMAGE, 7, rect));
        // With an empty path no string is stored at all, which gives a shape object without a
        // reference to a file.
        if (!path.empty())
            image->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                                      Str(path).get());
        return image;
    }
    Orvi::ObjectImage* AddFigure(Orvi::RectF rect = {100, 100, 200, 160}) {
        return AddShape(std::string("preload/shape/") + kTriangle, rect);
    }
    // A line between two page points; its rect the ends' box with the line margin.
    Orvi::ObjectImage* AddLine(int x1, int y1, int x2, int y2, const char* file = kLine) {
        // For the ends (100, 100) and (200, 150) the rect is (0, 0)-(300, 250). Taking the minimum
        // and maximum keeps it upright for lines that run right to left or upwards, while the
        // stored ends keep their order.
        Orvi::ObjectImage* line = AddShape(std::string("preload/shape/") + file,
                                           Orvi::RectF{static_cast<float>(std::min(x1, x2) - 100),
                                                       static_cast<float>(std::min(y1, y2) - 100),
                                                       static_cast<float>(std::max(x1, x2) + 100),
                                                       static_cast<float>(std::max(y1, y2) + 100)});
        SetInt(line, "startX", x1);
        SetInt(line, "startY", y1);
        SetInt(line, "endX", x2);
        SetInt(line, "endY", y2);
        return line;
    }
    static void SetInt(Orvi::ObjectBase* o, const char* key, int v) {
        o->SetOorDataInt(Str(key).get(), v);
    }
    static int Int(const Orvi::ObjectBase* o, const char* key) {
        return o->GetOorDataInt(Str(key).get());
    }
    static bool HasInt(const Orvi::ObjectBase* o, const char* key) {
        return o->HasOorDataInt(Str(key).get());
    }
    static std::string Text(const Orvi::ObjectBase* o, const char* key) {
        const Orvi::String* s = o->GetOorDataString(Str(key).get());
        // A marker that sets a missing string apart from one stored as empty.
        if (!s) return "(none)";
        std::string out;
        Orvi::ToUtf8(s, out);
        return out;
    }
    // The image has to be selected before the panel is asked for, since onCreatePanel receives
    // only the type list and no object. Gives null if the panel is of another class.
    ObjectPanelImageShape* PanelFor(Orvi::ObjectImage* image) {
        Select({image});
        Types list({7});
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&list.list, nullptr, 0, panels_.get(), &manager_);
        if (panel) panels_->setImageObjectPanel(panel);
        return dynamic_cast<ObjectPanelImageShape*>(panel);
    }
    // Page point to screen point at the note's current zoom, so a result goes stale once setZoom
    // is called.
    Orvi::PointF Screen(float x, float y) {
        return ObjectUtil::convertRelativePoint(Orvi::PointF{x, y}, false, &note_);
    }
    QImage Paint(Orvi::OrviControlBase* panel) {
        QImage target(800, 700, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        panel->OnDraw(&painter);
        painter.end();
        return target;
    }
    bool Send(Orvi::OrviControlBase* panel, int action, Orvi::PointF p) {
        Orvi::MotionEvent* event = Orvi::MotionEvent::Obtain(action, p.x, p.y, 1);
        EXPECT_NE(event, nullptr);
        if (!event) return false;
        const bool result = panel->OnTouchEvent(event);
        Orvi::MotionEvent::Release(event);
        return result;
    }
    // GetImage is paired with ReleaseImage, and the width is read before the release. A width of 0
    // means that the object holds no picture, which the tests use as the sign that nothing was
    // rendered.
    static int PictureWidth(Orvi::ObjectImage* image) {
        const Orvi::Bitmap* b = image->GetImage();
        if (!b) return 0;
        const int w = b->GetWidth();
        image->ReleaseImage();
        return w;
    }
    static int PictureHeight(Orvi::ObjectImage* image) {
        const Orvi::Bitmap* b = image->GetImage();
        if (!b) return 0;
        const int h = b->GetHeight();
        image->ReleaseImage();
        return h;
    }
    // Reports the zone of a point for the given object without starting a touch.
    int Zone(ObjectPanelImageShape* panel, Orvi::ObjectBase* o, int x, int y) {
        const Orvi::RectF rect = panel->GetRect();
        Orvi::OrviControlBase::CTouchState state;
        panel->OnCheckTouchPosition(&rect, x, y, o, &state);
        return state.zone;
    }
};

TEST_F(ObjectPanelImageShapeTest, AShapeGetsTheShapePanel) {
    Orvi::ObjectImage* figure = AddFigure();
    ObjectPanelImageShape* panel = PanelFor(figure);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetStyle(), 0);
    EXPECT_FALSE(panel->isLineShape());
}

// The size is first limited to 10 to 100 and then becomes size * ratio / 10. With ratio 2, size 5
// counts as 10 and gives 2.0, stored as 2000; size 250 counts as 100 and gives 20.0, stored as
// 20000.
TEST_F(ObjectPanelImageShapeTest, LineWeightIsClampedAndStoredInThousandths) {
    const float ratio = 2.0f;
    struct Case {
        float size, weight;
    };
    // Figures and lines go through the same cases, as the limits must not depend on the kind of
    // shape.
    for (bool line : {false, true}) {
        for (const Case c : {Case{5, 2.0f}, Case{250, 20.0f}, Case{50, 10.0f}}) {
            SCOPED_TRACE(testing::Message() << (line ? "line " : "figure ") << c.size);
            Orvi::ObjectImage* shape = line ? AddLine(100, 100, 200, 150) : AddFigure();
            ObjectPanelImageShape* panel = PanelFor(shape);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->getMinStrokeSize(), 10);
            EXPECT_EQ(panel->getMaxStrokeSize(), 100);
            panel->setStrokeSize(c.size, ratio);
            EXPECT_FLOAT_EQ(panel->getStrokeSize(), c.weight);
            EXPECT_EQ(Int(shape, "strokeWeight"), static_cast<int>(c.weight * 1000));
            generator_->releaseObjectPanel();
            NextTurn();
        }
    }
}

TEST_F(ObjectPanelImageShapeTest, AStoredWeightLosesItsFourthDecimal) {
    Orvi::ObjectImage* figure = AddFigure();
    ObjectPanelImageShape* panel = PanelFor(figure);
    ASSERT_NE(panel, nullptr);
    // 10 * 0.3456 / 10 is 0.3456, or 345.6 thousandths, and the fraction is cut off rather than
    // rounded up to 346.
    panel->setStrokeSize(10, 0.3456f);
    EXPECT_EQ(Int(figure, "strokeWeight"), 345);
    generator_->releaseObjectPanel();
    NextTurn();
    // A second panel on the same object has nothing but the stored number to go by, so it reports
    // 0.345.
    panel = PanelFor(figure);
    ASSERT_NE(panel, nullptr);
    panel->getStrokeColor();  // loads the shape
    EXPECT_FLOAT_EQ(panel->getStrokeSize(), 0.345f);
}

// The text is the plain hexadecimal form of the 32-bit value, so its length varies: 0x0000FF00
// gives four digits, a value with a high first byte gives eight. Code that reads these strings
// must not count on a fixed width.
TEST_F(ObjectPanelImageShapeTest, ColourTextsHaveNoLeadingZeros) {
    Orvi::ObjectImage* figure = AddFigure();
    ObjectPanelImageShape* panel = PanelFor(figure);
    ASSERT_NE(panel, nullptr);
    panel->setStrokeColor(static_cast<int>(0xFF000000u));
    EXPECT_EQ(Text(figure, "strokeColor"), "#ff000000");
    panel->setFill(0x0000FF00);
    EXPECT_EQ(Text(figure, "fillColor"), "#ff00");
    panel->setFill(static_cast<int>(0xFF0000FFu));
    EXPECT_EQ(Text(figure, "fillColor"), "#ff0000ff");
    // Reading back must give the same bits, including values that are negative as an int.
    EXPECT_EQ(panel->getFill(), static_cast<int>(0xFF0000FFu));
    EXPECT_EQ(panel->getStrokeColor(), static_cast<int>(0xFF000000u));
}

// With nothing stored both colours read as 0. Fill and flip requests on a line have to leave the
// object without those keys, not merely with neutral values.
TEST_F(ObjectPanelImageShapeTest, ALineTakesItsStrokeColourButNoFillOrFlip) {
    Orvi::ObjectImage* line = AddLine(100, 100, 200, 150);
    ObjectPanelImageShape* panel = PanelFor(line);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isLineShape());
    EXPECT_EQ(panel->getStrokeColor(), 0);
    EXPECT_EQ(panel->getFill(), 0);
    panel->setFill(0x11223344);
    EXPECT_EQ(Text(line, "fillColor"), "(none)");
    panel->OnFlip(3, line);
    EXPECT_EQ(panel->flipState(), 0);
    EXPECT_FALSE(HasInt(line, "flipState"));
    panel->setStrokeColor(0x7f00ff00);
    EXPECT_EQ(Text(line, "strokeColor"), "#7f00ff00");
}

// Flip directions combine as bits, and repeating one clears it: 0 becomes 2, then 3, then 1, then
// 0. The stored value follows the panel, and 0 is stored too once a flip has been undone.
TEST_F(ObjectPanelImageShapeTest, FlippingAFigureTwiceRestoresIt) {
    Orvi::ObjectImage* figure = AddFigure();
    ObjectPanelImageShape* panel = PanelFor(figure);
    ASSERT_NE(panel, nullptr);
    panel->OnFlip(2, figure);
    EXPECT_EQ(panel->flipState(), 2);
    EXPECT_EQ(Int(figure, "flipState"), 2);
    panel->OnFlip(1, figure);
    EXPECT_EQ(panel->flipState(), 3);
    panel->OnFlip(2, figure);
    panel->OnFlip(1, figure);
    EXPECT_EQ(panel->flipState(), 0);
    EXPECT_EQ(Int(figure, "flipState"), 0);
}

TEST_F(ObjectPanelImageShapeTest, AFigureIsDrawnAtItsPageSizeWhateverTheZoom) {
    for (float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        // The zoom is set before the panel exists, so everything the panel works out already uses
        // it.
        note_.setZoom(0, 0, zoom);
        Orvi::ObjectImage* figure = AddFigure({40, 30, 140, 90});
        ObjectPanelImageShape* panel = PanelFor(figure);
        ASSERT_NE(panel, nullptr);
        // An edit is needed to get a picture at all; just opening the panel stores none.
        panel->setStrokeColor(static_cast<int>(0xFF102030u));
        // The rect (40, 30)-(140, 90) is 100 by 60 page units, and the picture has that many
        // pixels at zoom 2 as well.
        EXPECT_EQ(PictureWidth(figure), 100);
        EXPECT_EQ(PictureHeight(figure), 60);
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// Needs no note or panel, hence no fixture. 12.9375 rounds to 12.9 and is cut to 12, while
// 12.953125 rounds to 13.0 and stays 13. Cutting goes towards zero, so -0.5 gives 0, and values
// beyond the int range stop at its ends.
TEST(ShapeCoordinates, StoredCoordinatesAreRoundedToTenthsThenTruncated) {
    struct Case {
        float value;
        int stored;
    };
    for (const Case c : {Case{12.9375f, 12}, Case{12.953125f, 13}, Case{-0.5f, 0}, Case{7, 7},
                         Case{1e10f, INT_MAX}, Case{-1e10f, INT_MIN}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ObjectUtil::roundCoordinate(c.value), c.stored);
    }
    EXPECT_TRUE(ObjectUtil::isSameRect({1, 2, 3, 4}, {1, 2, 3, 4}));
    // One differing side is enough to make two rects unequal.
    EXPECT_FALSE(ObjectUtil::isSameRect({1, 2, 3, 4}, {1, 2, 3, 5}));
}

// The same two fractions as above, now sent through a real drag: page x 212.9375 has to be stored
// as 212 and 212.953125 as 213.
TEST_F(ObjectPanelImageShapeTest, AnEndDraggedIsStoredRoundedToTenths) {
    struct Case {
        float page;
        int stored;
    };
    for (const Case c : {Case{212.9375f, 212}, Case{212.953125f, 213}}) {
        SCOPED_TRACE(c.page);
        Orvi::ObjectImage* line = AddLine(100, 100, 200, 150);
        ObjectPanelImageShape* panel = PanelFor(line);
        ASSERT_NE(panel, nullptr);
        Paint(panel);
        // The handle is taken at the end point the panel reports, in the same screen coordinates
        // that events use.
        const Orvi::PointF end = panel->endPoint();
        const Orvi::PointF to = Screen(c.page, 180.0f);
        Send(panel, 0, end);
        // A move halfway comes first, so the stored value must come from the final point and not
        // from the first move.
        Send(panel, 2, {(end.x + to.x) / 2, (end.y + to.y) / 2});
        Paint(panel);
        Send(panel, 1, to);
        EXPECT_EQ(Int(line, "endX"), c.stored);
        EXPECT_EQ(Int(line, "endY"), 180);
        // The other end must keep its stored values exactly, without picking up rounding from the
        // trip to the screen and back.
        EXPECT_EQ(Int(line, "startX"), 100);
        EXPECT_EQ(Int(line, "startY"), 100);
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// The ends are 10 page units apart and each handle is 20 pixels wide, so at zoom 1 the two squares
// share a strip 10 pixels wide. Hover and touch settle that strip differently, and both answers
// are pinned here.
TEST_F(ObjectPanelImageShapeTest, OverlappingHandlesAndTheirEdges) {
    Orvi::ObjectImage* line = AddLine(100, 100, 110, 100);
    ObjectPanelImageShape* panel = PanelFor(line);
    ASSERT_NE(panel, nullptr);
    Paint(panel);
    const Orvi::RectF start = panel->startHandleRect();
    const Orvi::RectF end = panel->endHandleRect();
    EXPECT_FLOAT_EQ(start.right - start.left, 20);
    // Without an overlap the checks that follow would say nothing about precedence.
    ASSERT_LT(end.left, start.right);
    // In the overlap: the zone is the start's, the pen-down moves the end.
    const int ox = static_cast<int>(std::ceil(end.left)) + 1;
    const int oy = static_cast<int>(std::ceil(start.top)) + 5;
    EXPECT_EQ(Zone(panel, line, ox, oy), 1);
    const Orvi::PointF startBefore = panel->startPoint();
    Send(panel, 0, {static_cast<float>(ox), static_cast<float>(oy)});
    Send(panel, 2, {static_cast<float>(ox) + 30, static_cast<float>(oy) + 40});
    // The end goes to the pen's own position, not to its old place plus the distance moved: the
    // pen went down away from the end point, and x still equals the pen's x.
    EXPECT_FLOAT_EQ(panel->endPoint().x, static_cast<float>(ox) + 30);
    EXPECT_FLOAT_EQ(panel->startPoint().x, startBefore.x);
    Send(panel, 1, {static_cast<float>(ox) + 30, static_cast<float>(oy) + 40});

    // Edges: left and top inside, right and bottom outside.
    Paint(panel);
    const Orvi::RectF s = panel->startHandleRect();
    // The handle must sit on whole pixels, or the casts to int below would test points beside the
    // edge instead of on it.
    ASSERT_EQ(s.left, std::floor(s.left));
    ASSERT_EQ(s.top, std::floor(s.top));
    const int mid = static_cast<int>(s.top) + 10;
    EXPECT_EQ(Zone(panel, line, static_cast<int>(s.left), mid), 1);
    EXPECT_EQ(Zone(panel, line, static_cast<int>(s.left) + 5, static_cast<int>(s.top)), 1);
    // Half-open bounds: for a handle from 90 to 110, x = 90 belongs to it and x = 110 does not.
    EXPECT_NE(Zone(panel, line, static_cast<int>(s.right), mid), 1);
    EXPECT_NE(Zone(panel, line, static_cast<int>(s.left) + 5, static_cast<int>(s.bottom)), 1);
}

// The flipState key serves as the trace of a commit, because it is written together with other
// changes even when nothing was flipped.
TEST_F(ObjectPanelImageShapeTest, ACommitWithNothingChangedStoresNothing) {
    Orvi::ObjectImage* figure = AddFigure();
    ObjectPanelImageShape* panel = PanelFor(figure);
    ASSERT_NE(panel, nullptr);
    Paint(panel);
    ASSERT_FALSE(HasInt(figure, "flipState"));
    // Asks for a commit although no value was edited since the panel opened.
    panel->OnObjectChanged();
    EXPECT_FALSE(HasInt(figure, "flipState"));
    EXPECT_EQ(PictureWidth(figure), 0);
    // A change is stored.
    panel->setFill(0x40FF0000);
    EXPECT_TRUE(HasInt(figure, "flipState"));
    EXPECT_EQ(PictureWidth(figure), 100);
}

// The new size is applied about the middle of the line, and each end stays on its own side.
TEST_F(ObjectPanelImageShapeTest, ResizingByValueKeepsALinesDirection) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        float width, height;
        int sx, sy, ex, ey;
    };
    // The first line has its middle at (150, 125), so 200 by 100 gives x from 50 to 250 and y from
    // 75 to 175. The second runs from 300 to 200 around 250, so its start goes to 350 and its end
    // to 150. The third asks for the size it already has, with height 0, and must not shift.
    const Case cases[] = {
        {"left to right", 100, 100, 200, 150, 200, 100, 50, 75, 250, 175},
        {"right to left", 300, 100, 200, 100, 200, 0, 350, 100, 150, 100},
        {"horizontal, its own height", 100, 120, 200, 120, 100, 0, 100, 120, 200, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orvi::ObjectImage* line = AddLine(c.x1, c.y1, c.x2, c.y2);
        ObjectPanelImageShape* panel = PanelFor(line);
        ASSERT_NE(panel, nullptr);
        Paint(panel);
        panel->setImageRect(c.width, c.height);
        EXPECT_EQ(Int(line, "startX"), c.sx);
        EXPECT_EQ(Int(line, "startY"), c.sy);
        EXPECT_EQ(Int(line, "endX"), c.ex);
        EXPECT_EQ(Int(line, "endY"), c.ey);
        EXPECT_NEAR(panel->getObjectWidth(), c.width, 0.01f);
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// The centre (150, 130) stays put: half of 200 and half of 100 to either side give (50, 80)-(250,
// 180). The picture is rendered again at the new width.
TEST_F(ObjectPanelImageShapeTest, AFigureResizedByValueGrowsAboutItsCentre) {
    Orvi::ObjectImage* figure = AddFigure({100, 100, 200, 160});
    ObjectPanelImageShape* panel = PanelFor(figure);
    ASSERT_NE(panel, nullptr);
    panel->setImageRect(200, 100);
    const Orvi::RectF r = figure->GetRect();
    EXPECT_NEAR(r.left, 50, 0.01f);
    EXPECT_NEAR(r.top, 80, 0.01f);
    EXPECT_NEAR(r.right, 250, 0.01f);
    EXPECT_NEAR(r.bottom, 180, 0.01f);
    EXPECT_EQ(PictureWidth(figure), 200);
}

// After a change of zoom and size the end is worked out anew from its page point, whereas a start
// whose page x is 0 keeps the screen position it had, in y as well as in x.
TEST_F(ObjectPanelImageShapeTest, AStartAtPageXZeroStaysWhereItIsOnScreen) {
    Orvi::ObjectImage* line = AddLine(0, 100, 200, 150);
    ObjectPanelImageShape* panel = PanelFor(line);
    ASSERT_NE(panel, nullptr);
    Paint(panel);
    const Orvi::PointF start = panel->startPoint();
    const Orvi::PointF end = panel->endPoint();
    note_.setZoom(0, 0, 2.0f);
    const Orvi::PointF moved = Screen(200, 150);
    // Guards the test itself: if the zoom did not move the end on screen, the later checks could
    // not tell a recalculated point from an old one.
    ASSERT_NE(moved.x, end.x);
    panel->OnSizeChanged(400, 300, 380, 280);
    EXPECT_FLOAT_EQ(panel->startPoint().x, start.x);
    EXPECT_FLOAT_EQ(panel->startPoint().y, start.y);
    EXPECT_NEAR(panel->endPoint().x, moved.x, 0.01f);
    EXPECT_NEAR(panel->endPoint().y, moved.y, 0.01f);
}

TEST_F(ObjectPanelImageShapeTest, ADraggedLineMovesItsKeptRenderingAndStoresTheMove) {
    Orvi::ObjectImage* line = AddLine(100, 100, 200, 150, kArrowLine);
    ObjectPanelImageShape* panel = PanelFor(line);
    ASSERT_NE(panel, nullptr);
    Paint(panel);
    const Orvi::PointF a = panel->startPoint(), b = panel->endPoint();
    // The middle of the line is clear of both end handles, so the drag moves the line as a whole.
    const Orvi::PointF body{(a.x + b.x) / 2, (a.y + b.y) / 2};
    Send(panel, 0, body);
    // Counted after the down, so a rendering made when the drag starts is not held against the
    // moves.
    const int before = panel->renderCount();
    for (int i = 1; i <= 5; ++i) {
        Send(panel, 2, {body.x + 6.0f * i, body.y + 4.0f * i});
        Paint(panel);
    }
    // Each paint moved the one rendering.
    EXPECT_EQ(panel->renderCount(), before);
    // Five moves of (6, 4) add up to (30, 20), and both stored ends shift by exactly that.
    Send(panel, 1, {body.x + 30, body.y + 20});
    EXPECT_EQ(Int(line, "startX"), 130);
    EXPECT_EQ(Int(line, "startY"), 120);
    EXPECT_EQ(Int(line, "endX"), 230);
    EXPECT_EQ(Int(line, "endY"), 170);
    // A line's picture: its ends' box and the margins.
    EXPECT_EQ(PictureWidth(line), 300);
    // The ends span 100 by 50, and 100 on either side makes 300 by 250.
    EXPECT_EQ(PictureHeight(line), 250);
}

TEST_F(ObjectPanelImageShapeTest, ShapesThatCannotBeDrawnKeepTheirPicture) {
    // A file of 2 MiB that is not a shape either; it has to be turned down without leaving a
    // picture.
    Write("big.html", std::string(2 * 1024 * 1024, 'x'));
    Write("junk.html", "not a shape at all");
    // In turn: no reference at all, a path that points out of the folder, the oversized file, a
    // readable file with no shape in it, and a name with no file behind it.
    const std::string paths[] = {"", "../x", "preload/shape/big.html", "preload/shape/junk.html",
                                 "preload/shape/missing.html"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Orvi::ObjectImage* shape = AddShape(path, {100, 100, 200, 160});
        ObjectPanelImageShape* panel = PanelFor(shape);
        ASSERT_NE(panel, nullptr);
        Paint(panel);
        // Colour, weight and size are all changed, as any of them would render and store a picture
        // for a shape that can be drawn.
        panel->setFill(0x40FF0000);
        panel->setStrokeSize(50, 1);
        panel->setImageRect(120, 80);
        EXPECT_EQ(PictureWidth(shape), 0);
        EXPECT_FALSE(panel->isLineShape());
        Orvi::Bitmap target;
        // Asking for the bitmap directly has to report failure as well.
        EXPECT_FALSE(panel->getObjectBitmap(&target));
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

TEST_F(ObjectPanelImageShapeTest, BadStoredValuesAreDrawnOrRefusedWithoutHarm) {
    struct Case {
        const char* name;
        const char* stroke;
        int weight;
        int startX;
        Orvi::RectF rect;
        bool drawn;
    };
    // Kept in a named string because the table stores only its c_str pointer, which must stay
    // valid through the whole loop.
    const std::string digits = "#" + std::string(300, '7');
    // Odd colours and weights still lead to a picture; only the rect decides against one, either
    // with no area or with sides of ten million units.
    const Case cases[] = {
        {"empty colour", "", 4000, 100, {100, 100, 200, 160}, true},
        {"just a hash", "#", 4000, 100, {100, 100, 200, 160}, true},
        {"not hexadecimal", "#zzzzzz", 4000, 100, {100, 100, 200, 160}, true},
        {"300 digits", digits.c_str(), 4000, 100, {100, 100, 200, 160}, true},
        {"weight -1", "#ff000000", -1, 100, {100, 100, 200, 160}, true},
        {"weight INT_MAX", "#ff000000", INT_MAX, 100, {100, 100, 200, 160}, true},
        {"rect 0 x 0", "#ff000000", 4000, 100, {100, 100, 100, 100}, false},
        {"rect 1e7", "#ff000000", 4000, 100, {0, 0, 1e7f, 1e7f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orvi::ObjectImage* figure = AddFigure(c.rect);
        // Written straight into the object's data before the panel exists, so the values skip the
        // limits that the panel's setters apply.
        figure->SetOorDataString(Str("strokeColor").get(), Str(c.stroke).get());
        SetInt(figure, "strokeWeight", c.weight);
        ObjectPanelImageShape* panel = PanelFor(figure);
        ASSERT_NE(panel, nullptr);
        Paint(panel);
        panel->setFill(0x40FF0000);
        EXPECT_EQ(PictureWidth(figure) > 0, c.drawn);
        generator_->releaseObjectPanel();
        NextTurn();
    }
    // A line whose start lies at INT_MIN is too long to draw: its ends stay.
    Orvi::ObjectImage* line = AddLine(100, 100, 200, 150);
    // The span from INT_MIN to 200 is larger than an int can hold, so the length must not be
    // computed in int arithmetic.
    SetInt(line, "startX", INT_MIN);
    ObjectPanelImageShape* panel = PanelFor(line);
    ASSERT_NE(panel, nullptr);
    Paint(panel);
    // A stroke colour would normally render the line and store its ends; with this line it must do
    // neither.
    panel->setStrokeColor(0x7f00ff00);
    EXPECT_EQ(Int(line, "startX"), INT_MIN);
    EXPECT_EQ(PictureWidth(line), 0);
    // Not finite sizes and turns change nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every comparison with NaN is false, so a plain range check can let it through; size, weight
    // and turn are each tried with it.
    panel->setImageRect(nan, 10);
    panel->setStrokeSize(nan, 1);
    panel->OnRotationChanged(nan, line);
    EXPECT_EQ(Int(line, "startX"), INT_MIN);
}

}  // namespace

namespace {

using kavel_test::ExpectGolden;

// Brings any image format to plain ARGB first, and passes the row length along, so that goldens
// compare the same byte layout.
kavel_test::Picture PictureOfImage(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    return kavel_test::PictureOf(argb.constBits(), argb.width(), argb.height(),
                                 static_cast<int>(argb.bytesPerLine()));
}

// Copies the picture's description out before ReleaseImage ends the access to the bitmap. An
// object without a picture gives an empty Picture.
kavel_test::Picture StoredPicture(Orvi::ObjectImage* image) {
    const Orvi::Bitmap* b = image->GetImage();
    if (!b) return {};
    kavel_test::Picture p =
        kavel_test::PictureOf(b->GetBuffer(), b->GetWidth(), b->GetHeight(), b->GetRowBytes());
    image->ReleaseImage();
    return p;
}

// Both zooms are compared with one golden, so any influence of the zoom on the stored picture
// makes the second round fail.
TEST_F(ObjectPanelImageShapeTest, PicturesOfAFigureAtTwoZoomsAndFlipped) {
    for (float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        note_.setZoom(0, 0, zoom);
        Orvi::ObjectImage* figure = AddFigure({40, 30, 140, 90});
        ObjectPanelImageShape* panel = PanelFor(figure);
        ASSERT_NE(panel, nullptr);
        // With ratio 1, size 30 gives a weight of 3.0.
        panel->setStrokeSize(30, 1);
        panel->setStrokeColor(static_cast<int>(0xFF203080u));
        panel->setFill(static_cast<int>(0xFFFFCC00u));
        // Drawn at its page size: the same picture at both zooms.
        ExpectGolden(kavel_test::kGoldenDir, "objectpanel_qt", "shape_figure",
                     StoredPicture(figure));
        generator_->releaseObjectPanel();
        NextTurn();
    }
    // The first loop ends at zoom 2; the flipped figures are drawn at 1 again.
    note_.setZoom(0, 0, 1.0f);
    for (int flip : {1, 2, 3}) {
        SCOPED_TRACE(flip);
        Orvi::ObjectImage* figure = AddFigure({40, 30, 140, 90});
        ObjectPanelImageShape* panel = PanelFor(figure);
        ASSERT_NE(panel, nullptr);
        // The flip comes before the fill, so the picture compared below also shows that a later
        // edit keeps the flip. State 3 is both directions at once.
        panel->OnFlip(flip, figure);
        panel->setFill(static_cast<int>(0xFFFFCC00u));
        ExpectGolden(kavel_test::kGoldenDir, "objectpanel_qt",
                     "shape_figure_flip" + std::to_string(flip), StoredPicture(figure));
        generator_->releaseObjectPanel();
        NextTurn();
    }
}

// Captures the line in the middle of a drag, after one move and before the lift, so it is the live
// drawing that is compared and not the stored picture.
TEST_F(ObjectPanelImageShapeTest, PictureOfAnArrowLineDraggedByAnEnd) {
    Orvi::ObjectImage* line = AddLine(60, 60, 160, 110, kArrowLine);
    ObjectPanelImageShape* panel = PanelFor(line);
    ASSERT_NE(panel, nullptr);
    // Set before the drag, so that the weight of 4.0 is part of what the panel draws.
    panel->setStrokeSize(40, 1);
    Paint(panel);
    const Orvi::PointF end = panel->endPoint();
    Send(panel, 0, end);
    Send(panel, 2, {end.x + 40, end.y + 60});
    const QImage painted = Paint(panel).copy(0, 0, 400, 300);
    ExpectGolden(kavel_test::kGoldenDir, "objectpanel_qt", "shape_arrow_line_end_drag",
                 PictureOfImage(painted));
    // The lift comes after the comparison and only finishes the gesture before the fixture is torn
    // down.
    Send(panel, 1, {end.x + 40, end.y + 60});
}

}  // namespace
