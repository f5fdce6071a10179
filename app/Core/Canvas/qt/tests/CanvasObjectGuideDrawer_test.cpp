/*
 * Draws guide frames into a transparent 256 x 256 picture and judges them by their pixels, by
 * golden pictures and by the drawer's own conversions. The fixture builds a note with one 1000 x
 * 1000 page; a test puts objects on it, hands the drawer a view through Info and paints with Draw.
 * The drawer keeps that view between paints, so Info comes before the first Draw, and a later Draw
 * without it uses the same view. main readies Qt for painting without a screen before the tests
 * run.
 */
#include "CanvasObjectGuideDrawer/CanvasObjectGuideDrawer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <limits>

#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "kavel_test/Golden.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/PageDoc.h"

namespace {

using ControlCore::CanvasObjectGuideDrawer;

// Serves both as the picture's side and as the view area given to the drawer, so at ratio 1 with
// no pan a page coordinate is also a pixel coordinate.
constexpr int kSize = 256;

class CanvasObjectGuideDrawerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(cache_.path() + "/app");
        ASSERT_TRUE(note_.Construct(kavel_test::Str(cache_.path() + "/app").get(), 1000, 1000));
        page_ = note_.AppendPage(1000, 1000);
        ASSERT_NE(page_, nullptr);
        drawer_.prepare();
    }
    // Runs before the members are destroyed, so the note is closed while the scratch folder it was
    // constructed in still exists.
    void TearDown() override { note_.Close(true); }

    // A template object of the kind on the page, marked with the keys given.
    Orvi::ObjectBase* AddTemplate(Orvi::ObjectBase::Type type, Orvi::RectF rect, float rotation = 0,
                                  bool guide = true, bool cue = false) {
        // The second argument makes it a template object; without it even a marked guide gets no
        // frame, as the end of ObjectsThatGetNoFrame checks.
        Orvi::ObjectBase* object = Orvi::PageDoc::CreateObject(type, true);
        EXPECT_NE(object, nullptr);
        EXPECT_TRUE(object->SetRect(rect, false));
        if (rotation != 0) {
            EXPECT_TRUE(object->SetRotation(rotation));
        }
        if (guide) {
            EXPECT_TRUE(object->SetExtraDataInt(
                ObjectConfigSpec::string(ObjectConfigSpec::IS_GUIDE_LINE), 1));
        }
        if (cue) {
            EXPECT_TRUE(object->SetExtraDataInt(
                ObjectConfigSpec::string(ObjectConfigSpec::IS_VISUAL_CUE), 1));
        }
        EXPECT_TRUE(page_->AppendObject(object));
        return object;
    }
    void Info(float panX, float panY, float ratio, float fx = 0, float fy = 0) {
        drawer_.setDrawInfo(panX, panY, ratio, fx, fy, Orvi::RectF{0, 0, kSize, kSize});
    }
    // The picture starts fully transparent, so a pixel with any alpha was painted by the drawer.
    // The painter is ended before the picture is handed out.
    QImage Draw() {
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawer_.drawGuides(painter, page_);
        painter.end();
        return image;
    }
    static int Inked(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) != 0;
        return n;
    }
    static void ExpectGolden(const std::string& name, const QImage& image) {
        kavel_test::ExpectGolden(
            kavel_test::kGoldenDir, "canvas_qt", name,
            kavel_test::PictureOf(image.constBits(), image.width(), image.height(),
                                  static_cast<int>(image.bytesPerLine())));
    }

    kavel_test::ScratchCacheFolder cache_;
    Orvi::NoteDoc note_;
    Orvi::PageDoc* page_ = nullptr;
    CanvasObjectGuideDrawer drawer_;
};

TEST_F(CanvasObjectGuideDrawerTest, APlainGuideTextBoxGetsAHalfTransparentDashedFrame) {
    AddTemplate(Orvi::ObjectBase::TYPE_TEXT_BOX, {40, 40, 200, 120});
    Info(0, 0, 1);
    const QImage image = Draw();
    ExpectGolden("guide_plain", image);
    // Inset by half a pixel at the left and top: the frame's columns start at 40, none at 39.
    int left = 0, outside = 0;
    // The 80 rows from 40 to 119 meet a pattern of 3 units drawn and 1 left open, about 60 painted
    // pixels, which lies between the bounds of 40 and 80.
    for (int y = 40; y < 120; ++y) {
        left += qAlpha(image.pixel(40, y)) != 0;
        outside += qAlpha(image.pixel(39, y)) != 0;
    }
    EXPECT_GT(left, 40);
    EXPECT_LT(left, 80);  // dashed: gaps along the edge
    EXPECT_EQ(outside, 0);
    const QRgb ink = image.pixel(40, 41);
    EXPECT_NEAR(qAlpha(ink), 128, 2);
    const QColor colour = QColor::fromRgba(ink).toRgb();
    // QImage::pixel gives the colour with the premultiplication undone, so the pen's 20, 20, 200
    // comes back nearly whole: 200 is well over 4 * 20 = 80.
    EXPECT_GT(colour.blue(), colour.red() * 4);
}

TEST_F(CanvasObjectGuideDrawerTest, ARotatedGuideIsFramedTurnedAboutItsCentre) {
    AddTemplate(Orvi::ObjectBase::TYPE_TEXT_BOX, {60, 90, 200, 170}, 30);
    Info(0, 0, 1);
    const QImage image = Draw();
    ExpectGolden("guide_rotated", image);
    // The unturned frame's top-left corner stays clear; the turned one reaches above its top.
    EXPECT_EQ(qAlpha(image.pixel(60, 90)), 0);
    int above = 0;
    // The box is 140 x 80 about (130, 130). Turned by 30 degrees it reaches 70 * 0.5 + 40 * 0.87,
    // about 70, above the centre, so to about row 60. Stopping at row 88 keeps an unturned top
    // edge at 90 out of the count.
    for (int y = 0; y < 88; ++y)
        for (int x = 0; x < kSize; ++x) above += qAlpha(image.pixel(x, y)) != 0;
    EXPECT_GT(above, 0);
}

TEST_F(CanvasObjectGuideDrawerTest, ZoomAndPanPlaceTheFrameInTheView) {
    AddTemplate(Orvi::ObjectBase::TYPE_TEXT_BOX, {40, 30, 100, 80});
    AddTemplate(Orvi::ObjectBase::TYPE_TEXT_BOX, {70, 90, 110, 120}, 30);
    // Pan 20, 10 and ratio 2 alone would put the first box's corner at (40 - 20) * 2 = 40 across
    // and (30 - 10) * 2 = 40 down.
    Info(20, 10, 2, 8, 4);
    ExpectGolden("guide_zoomed", Draw());
    // An image is framed like a text box.
    page_->RemoveAllObject();
    AddTemplate(Orvi::ObjectBase::TYPE_IMAGE, {40, 30, 100, 80});
    EXPECT_GT(Inked(Draw()), 0);
}

TEST_F(CanvasObjectGuideDrawerTest, ObjectsThatGetNoFrame) {
    struct Case {
        const char* what;
        Orvi::ObjectBase::Type type;
        Orvi::RectF rect;
        bool guide;
        bool cue;
        bool select;
    };
    // The text box at {40, 40, 200, 120} with the guide mark is framed in the first test; these
    // rows change its type, selection, place or marks. The box starting at 256 shares only an edge
    // with the area, which does not count as overlap.
    const Case cases[] = {
        {"a stroke", Orvi::ObjectBase::TYPE_STROKE, {40, 40, 200, 120}, true, false, false},
        {"a selected box", Orvi::ObjectBase::TYPE_TEXT_BOX, {40, 40, 200, 120}, true, false, true},
        {"a box off the area",
         Orvi::ObjectBase::TYPE_TEXT_BOX,
         {300, 300, 400, 400},
         true,
         false,
         false},
        {"a box touching the area's edge",
         Orvi::ObjectBase::TYPE_TEXT_BOX,
         {256, 10, 300, 50},
         true,
         false,
         false},
        {"a visual cue alone",
         Orvi::ObjectBase::TYPE_TEXT_BOX,
         {40, 40, 200, 120},
         false,
         true,
         false},
        {"an unmarked box",
         Orvi::ObjectBase::TYPE_TEXT_BOX,
         {40, 40, 200, 120},
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        Orvi::ObjectBase* object = AddTemplate(c.type, c.rect, 0, c.guide, c.cue);
        if (c.select) {
            ASSERT_TRUE(page_->SelectObject(object));
        }
        Info(0, 0, 1);
        EXPECT_EQ(Inked(Draw()), 0) << c.what;
        // Selection and objects are cleared so that nothing of one case reaches the next. The cast
        // gives the null pointer the object type that the call needs.
        page_->SelectObject(static_cast<const Orvi::ObjectBase*>(nullptr));
        page_->RemoveAllObject();
    }
    // A guide object that is not a template object gets no frame either.
    Orvi::ObjectBase* plain = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
    ASSERT_TRUE(plain->SetRect({40, 40, 200, 120}, false));
    ASSERT_TRUE(
        plain->SetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::IS_GUIDE_LINE), 1));
    ASSERT_TRUE(page_->AppendObject(plain));
    // The view set by the last case, ratio 1 without pan, still holds here, so the missing frame
    // is not due to a missing view.
    EXPECT_EQ(Inked(Draw()), 0);
}

TEST_F(CanvasObjectGuideDrawerTest, APostDrawWithoutARectangleDrawsWithTheLastInformation) {
    AddTemplate(Orvi::ObjectBase::TYPE_TEXT_BOX, {40, 40, 200, 120});
    Info(0, 0, 1);
    const QImage first = Draw();
    // The next event carries no rectangle: nothing is set, the frame is drawn where it was.
    const QImage second = Draw();
    EXPECT_GT(Inked(first), 0);
    EXPECT_EQ(first, second);
}

TEST_F(CanvasObjectGuideDrawerTest, NothingIsDrawnWithoutAUsableState) {
    AddTemplate(Orvi::ObjectBase::TYPE_TEXT_BOX, {40, 40, 200, 120});
    for (float ratio : {0.f, -1.f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()}) {
        Info(0, 0, ratio);
        EXPECT_EQ(Inked(Draw()), 0) << ratio;
    }
    // Before any information, and after release.
    CanvasObjectGuideDrawer fresh;
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Four states in turn: not prepared, prepared without a view, released after a view was
        // set, and released with no page. The picture is not cleared in between, so the single
        // count at the end covers them all.
        fresh.drawGuides(painter, page_);
        fresh.prepare();
        fresh.drawGuides(painter, page_);
        fresh.setDrawInfo(0, 0, 1, 0, 0, Orvi::RectF{0, 0, kSize, kSize});
        fresh.release();
        fresh.drawGuides(painter, page_);
        fresh.drawGuides(painter, nullptr);
    }
    EXPECT_EQ(Inked(image), 0);
}

TEST_F(CanvasObjectGuideDrawerTest, TheConversionsRoundOutwardAndTheOverlapIsStrict) {
    Info(10, 20, 2);
    // Across, 10 + 1 / 2 = 10.5 is given as 10 and 10 + 5 / 2 = 12.5 as 12; down, 20 + 1 / 2 =
    // 20.5 is given as 21 and 22.5 as 23.
    const Orvi::RectF page = drawer_.viewToPageRect({1, 1, 5, 5});
    EXPECT_FLOAT_EQ(page.left, 10);
    EXPECT_FLOAT_EQ(page.top, 21);
    EXPECT_FLOAT_EQ(page.right, 12);
    EXPECT_FLOAT_EQ(page.bottom, 23);
    // The way back subtracts the pan and then scales: (30 - 10) * 2 = 40 for the right edge and
    // (40 - 20) * 2 = 40 for the bottom.
    const Orvi::RectF view = drawer_.pageToViewRect({10, 20, 30, 40});
    EXPECT_FLOAT_EQ(view.left, 0);
    EXPECT_FLOAT_EQ(view.right, 40);
    EXPECT_FLOAT_EQ(view.bottom, 40);
    EXPECT_TRUE(CanvasObjectGuideDrawer::isRectVisible({0, 0, 10, 10}, {9, 9, 20, 20}));
    EXPECT_FALSE(CanvasObjectGuideDrawer::isRectVisible({0, 0, 10, 10}, {10, 0, 20, 10}));
    EXPECT_FALSE(CanvasObjectGuideDrawer::isRectVisible({0, 0, 10, 10}, {0, 10, 10, 20}));
    const QPen pen = drawer_.guidePen();
    EXPECT_EQ(pen.color(), QColor(20, 20, 200, 128));
    EXPECT_DOUBLE_EQ(pen.widthF(), 1.0);
    EXPECT_EQ(pen.dashPattern(), (QList<qreal>{3.0, 1.0}));
}

}  // namespace

int main(int argc, char** argv) {
    // The tests paint into pictures and make canvas views: no window system is needed, also when
    // the test list is read.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform while this object is built, so the variable has to be set earlier. It
    // also takes its own arguments out of argv before GoogleTest reads the rest, and it must live
    // until the tests have run.
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
