/*
 * Checks the object helpers for shapes, lines, notes, pens and voice tag labels against results
 * worked out a second way. For shapes, a test stores a path, a rectangle and line ends on an
 * object, runs the helper, and compares the object's picture with one drawn directly through
 * VectorixIF. Line ends pass through run-time ints on the object, so one call's output is the next
 * call's input unless a test sets them again. The note and pen tests open a real note and compare
 * the helpers with the note's own canvas, pages and pen settings. Main must create the
 * QApplication before the tests run, since they use fonts and widgets' services.
 */
#include "ObjectUtilQt/ObjectUtilQt.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AppPaths/AppPaths.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteHelperTestRig.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "Vectorix/VectorixIF.h"
#include "kavel_test/Golden.h"
#include "kavel_test/ScratchPluginFolder.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectImage.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::Picture;
using kavel_test::Str;
using namespace ObjectUtil;

// The path runs corner to corner of its 21600 by 21600 coordinate space, so the line spans
// whatever box it is scaled to.
constexpr const char* kLineText =
    "<v:shape coordsize=\"21600,21600\" path=\"m0,0l21600,21600e\"><v:stroke/></v:shape>";
// Numbers left out of a VML path count as 0: start at (10800,0), line to (0,21600), then 21600 to
// the right, close and end. That is a triangle with its tip at the middle of the top edge.
constexpr const char* kTriangleText =
    "<v:shape coordsize=\"21600,21600\" path=\"m10800,l,21600r21600,xe\"></v:shape>";
constexpr const char* kTriangleFile = "panel_shape_icon_02_01_normal.html";
// Colours are ARGB with alpha in the top byte. An opaque colour exceeds INT_MAX, so the cast makes
// it a negative int, the form the setters and helpers take.
constexpr int kStroke = static_cast<int>(0xFF203080u);
constexpr int kFill = static_cast<int>(0xFFFFCC00u);

// A null bitmap becomes an empty picture of width 0. The row length of width * 4 holds for four
// bytes a pixel with no padding between rows.
Picture PictureOf(const VMLBitmap* b) {
    if (!b) return {};
    return kavel_test::PictureOf(b->pixels, b->width, b->height, b->width * 4);
}

// The object's picture as it is stored.
Picture PictureOf(Orvi::ObjectBase* object) {
    // The cast is unchecked, so the object must be an image object; the text box further down is
    // never passed in here.
    auto* image = static_cast<Orvi::ObjectImage*>(object);
    const Orvi::Bitmap* b = image->GetImage();
    // Width 0 is how the tests recognise an object without a picture. ReleaseImage is called only
    // when GetImage gave a bitmap.
    if (!b) return {};
    // Unlike the VMLBitmap form, the row length comes from the bitmap itself. The buffer is read
    // before ReleaseImage, while the image is still held.
    Picture p =
        kavel_test::PictureOf(b->GetBuffer(), b->GetWidth(), b->GetHeight(), b->GetRowBytes());
    image->ReleaseImage();
    return p;
}

// An ASSERT that fails in here leaves only this helper, and the calling test goes on. Pixel
// differences within the golden limits pass; beyond them the actual picture and the difference are
// kept on disk and the failure names the place.
void ExpectSamePicture(const Picture& actual, const Picture& expected, const std::string& name) {
    // Without this check two empty pictures would count as equal, and a case where nothing was
    // drawn on either side would pass.
    ASSERT_GT(expected.width, 0) << name;
    ASSERT_EQ(actual.width, expected.width) << name;
    ASSERT_EQ(actual.height, expected.height) << name;
    kavel_test::Picture diff;
    const int bad = kavel_test::Mismatches(actual, expected, &diff);
    if (!kavel_test::WithinGoldenLimits(bad, expected)) {
        const std::string out = kavel_test::KeepMismatch("object_qt", name, actual, diff);
        ADD_FAILURE() << name << ": " << bad << " pixels differ; see " << out;
    }
}

// What the shape library draws for the text directly.
struct Direct {
    const char* text;
    float stroke;
    int strokeColor;
    int fillColor;
    bool line = false;
    bool arrowStart = false;
    bool arrowEnd = false;
};

// Stroke, colours and the line flag are set before makeBitmap draws with them. The picture is
// taken while the engine that made the bitmap is still alive.
Picture DrawShape(const Direct& d, float width, float height, int flip = 0) {
    VectorixIF e;
    e.makeVectorData(d.text);
    e.setStrokeSize(d.stroke);
    e.setStrokeColorInt(d.strokeColor);
    e.setFillColorInt(d.fillColor);
    e.setIsLineObject(false);
    e.makeBitmap(width, height, flip);
    return PictureOf(e.getBitmap());
}

// A line is given by its two end points instead of a size, and the arrow flags are set explicitly.
// The helper under test has to find both from the object: the points from the stored ends, the
// arrows from the file name.
Picture DrawLine(const Direct& d, float x1, float y1, float x2, float y2) {
    VectorixIF e;
    e.makeVectorData(d.text);
    e.setStrokeSize(d.stroke);
    e.setStrokeColorInt(d.strokeColor);
    e.setFillColorInt(d.fillColor);
    e.setIsLineObject(true);
    e.setIsArrowSt(d.arrowStart);
    e.setIsArrowEd(d.arrowEnd);
    e.makeLineBitmap(x1, y1, x2, y2);
    return PictureOf(e.getBitmap());
}

class ObjectUtilQtTest : public note_test::NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        // create_directories returns true only when it creates something, so this also requires
        // that the base set-up left no shape folder behind.
        ASSERT_TRUE(fs::create_directories(getShapeFolder()));
        // The three line files hold the same text. A difference between their pictures can
        // therefore come only from the file name.
        WriteShape(kLineShapeFile, kLineText);
        WriteShape(kLineShapeEndArrowFile, kLineText);
        WriteShape(kLineShapeBothArrowsFile, kLineText);
        WriteShape(kTriangleFile, kTriangleText);
    }

    static void WriteShape(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // the next call reads it. Binary mode keeps the byte count exact, which the size limit
        // cases depend on.
        std::ofstream(getShapeFolder() + "/" + name, std::ios::binary) << text;
    }

    // An image object of a shape file, at the rectangle, with extra data and run-time ints.
    std::unique_ptr<Orvi::ObjectBase> Shape(const std::string& file, Orvi::RectF rect) {
        // The caller owns the object. The checks are EXPECT rather than ASSERT because a fatal
        // assertion cannot be used in a function that returns a value.
        std::unique_ptr<Orvi::ObjectBase> object(
            Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE));
        EXPECT_NE(object, nullptr);
        EXPECT_TRUE(object->SetRect(rect, true));
        // Only the path is stored here. The object has no picture until updateShapeBitmap or
        // refreshShapeObject draws one, and several tests rely on that by expecting width 0.
        EXPECT_TRUE(
            object->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                                       Str("preload/shape/" + file).get()));
        return object;
    }

    // Ends are in the order x1, y1, x2, y2, and Ends reads the same four keys back in that order.
    static void SetEnds(Orvi::ObjectBase* object, int x1, int y1, int x2, int y2) {
        object->SetOorDataInt(Str("startX").get(), x1);
        object->SetOorDataInt(Str("startY").get(), y1);
        object->SetOorDataInt(Str("endX").get(), x2);
        object->SetOorDataInt(Str("endY").get(), y2);
    }

    static std::array<int, 4> Ends(const Orvi::ObjectBase* object) {
        return {object->GetOorDataInt(Str("startX").get()),
                object->GetOorDataInt(Str("startY").get()),
                object->GetOorDataInt(Str("endX").get()), object->GetOorDataInt(Str("endY").get())};
    }
};

TEST_F(ObjectUtilQtTest, ShapeBitmapsAreWhatTheShapeLibraryDraws) {
    // A closed shape at the object's size.
    {
        // The rectangle is left, top, right, bottom, so the size is 210 - 10 = 200 by 170 - 20 =
        // 150, which is what the direct drawing gets.
        auto object = Shape(kTriangleFile, {10, 20, 210, 170});
        updateShapeBitmap(object.get(), 3, kStroke, kFill, nullptr);
        ExpectSamePicture(PictureOf(object.get()),
                          DrawShape({kTriangleText, 3, kStroke, kFill}, 200, 150), "triangle");
    }
    // The three lines from their stored ends: plain, end arrow, both arrows.
    struct LineCase {
        const char* file;
        bool arrowStart, arrowEnd;
    } lines[] = {{kLineShapeFile, false, false},
                 {kLineShapeEndArrowFile, false, true},
                 {kLineShapeBothArrowsFile, true, true}};
    // Filled by the first pass of the loop, so the plain line must stay first in the list; the
    // arrow cases are compared with it.
    Picture plain;
    for (const LineCase& c : lines) {
        SCOPED_TRACE(c.file);
        auto object = Shape(c.file, {0, 0, 400, 300});
        // The ends span 200 by 100 inside a 400 by 300 rectangle. A picture drawn from the
        // rectangle instead of the ends would not match.
        SetEnds(object.get(), 10, 20, 210, 120);
        updateShapeBitmap(object.get(), 4, kStroke, kFill, nullptr);
        const Picture made = PictureOf(object.get());
        ExpectSamePicture(made,
                          DrawLine({kLineText, 4, kStroke, kFill, true, c.arrowStart, c.arrowEnd},
                                   10, 20, 210, 120),
                          c.file);
        if (c.arrowStart || c.arrowEnd)
            EXPECT_GT(kavel_test::Mismatches(made, plain), 0) << "the arrows are drawn";
        else
            plain = made;
    }
}

TEST_F(ObjectUtilQtTest, ShapeBitmapsNeedAShapeObject) {
    // No shape path, a shape file that is missing, or not an image: the object keeps its picture.
    auto none = Shape(kTriangleFile, {0, 0, 100, 100});
    // Takes away the path that Shape has just stored, leaving an image object that names no shape.
    none->RemoveExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE));
    updateShapeBitmap(none.get(), 3, kStroke, kFill, nullptr);
    EXPECT_EQ(PictureOf(none.get()).width, 0);
    auto missing = Shape("missing.html", {0, 0, 100, 100});
    updateShapeBitmap(missing.get(), 3, kStroke, kFill, nullptr);
    EXPECT_EQ(PictureOf(missing.get()).width, 0);
    std::unique_ptr<Orvi::ObjectBase> box(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX));
    box->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                            Str(kTriangleFile).get());
    // Nothing is read back from the box, because reading a picture needs an image object. This
    // call and the null one below only have to return.
    updateShapeBitmap(box.get(), 3, kStroke, kFill, nullptr);
    updateShapeBitmap(nullptr, 3, kStroke, kFill, nullptr);
    // A rectangle that is not finite draws nothing.
    auto nan = Shape(kTriangleFile, {0, 0, 100, 100});
    // Set after Shape has finished, since Shape expects SetRect to succeed with its own rectangle.
    // The result is not checked here.
    nan->SetRect({0, 0, std::nanf(""), 100}, true);
    updateShapeBitmap(nan.get(), 3, kStroke, kFill, nullptr);
    EXPECT_EQ(PictureOf(nan.get()).width, 0);
    // Nor does a shape or line larger than the drawing limit; one at the limit is drawn.
    auto large = Shape(kTriangleFile, {0, 0, kMaxShapeSide + 1.0f, 10});
    updateShapeBitmap(large.get(), 3, kStroke, kFill, nullptr);
    EXPECT_EQ(PictureOf(large.get()).width, 0);
    // The limit is inclusive: a side of exactly kMaxShapeSide gives a picture that wide, while one
    // unit more gives none.
    auto largest = Shape(kTriangleFile, {0, 0, kMaxShapeSide, 10});
    updateShapeBitmap(largest.get(), 3, kStroke, kFill, nullptr);
    EXPECT_EQ(PictureOf(largest.get()).width, kMaxShapeSide);
    auto longLine = Shape(kLineShapeFile, {0, 0, 100, 100});
    // The distance between these ends is 4294967295, which does not fit an int, so the length has
    // to be worked out in a wider type before it is compared with the limit.
    SetEnds(longLine.get(), INT_MIN, 0, INT_MAX, 0);
    updateShapeBitmap(longLine.get(), 3, kStroke, kFill, nullptr);
    EXPECT_EQ(PictureOf(longLine.get()).width, 0);
    // With the margin of 100 on both sides the width comes to kMaxShapeSide - 201 + 200 =
    // kMaxShapeSide - 1, just inside the limit. The refused line must come first on this object,
    // because a refused update would leave an earlier picture in place.
    SetEnds(longLine.get(), 0, 0, kMaxShapeSide - 201, 10);
    updateShapeBitmap(longLine.get(), 3, kStroke, kFill, nullptr);
    EXPECT_GT(PictureOf(longLine.get()).width, 0);
}

TEST_F(ObjectUtilQtTest, RefreshUsesTheStoredStrokeInWholeUnits) {
    auto object = Shape(kTriangleFile, {0, 0, 160, 120});
    object->SetOorDataInt(Str("strokeWeight").get(), 2500);
    object->SetOorDataString(Str("strokeColor").get(), Str("#FF203080").get());
    object->SetExtraDataInt(Str("flipState").get(), 2);
    EXPECT_TRUE(refreshShapeObject(object.get(), 0, 0));
    const Picture made = PictureOf(object.get());
    // Stroke 2 (2500 / 1000 in whole units), the stored stroke colour, the default (clear) fill
    // and the stored flip.
    ExpectSamePicture(made, DrawShape({kTriangleText, 2, kStroke, 0}, 160, 120, 2), "refreshed");
    // Guards the comparison above: if strokes of 2 and 2.5 drew the same picture, a match would
    // not prove that the fraction was dropped.
    EXPECT_GT(kavel_test::Mismatches(
                  made, DrawShape({kTriangleText, 2.5f, kStroke, 0}, 160, 120, 2), nullptr, 0),
              0);
    EXPECT_FALSE(refreshShapeObject(nullptr, 0, 0));
}

TEST_F(ObjectUtilQtTest, RefreshMovesALineByTheObjectsMove) {
    auto line = Shape(kLineShapeFile, {30, 40, 230, 140});
    SetEnds(line.get(), 10, 20, 210, 120);
    EXPECT_TRUE(refreshShapeObject(line.get(), 0, 0));
    // The move is the rectangle's left and top less the two arguments, here 30 - 0 and 40 - 0. So
    // (10,20) becomes (40,60) and (210,120) becomes (240,160).
    EXPECT_EQ(Ends(line.get()), (std::array<int, 4>{40, 60, 240, 160}));
    EXPECT_EQ(PictureOf(line.get()).width, 0) << "a moved line is not drawn again";
    // Ends that would leave the int range stop at its edge.
    SetEnds(line.get(), INT_MAX - 5, 0, INT_MIN + 5, 0);
    // The horizontal move is 30 - (-1e9) = 1000000030. Added to INT_MAX - 5 it passes the top of
    // the range, while from INT_MIN + 5 it stays inside.
    EXPECT_TRUE(refreshShapeObject(line.get(), -1e9f, 1e9f));
    const std::array<int, 4> ends = Ends(line.get());
    EXPECT_EQ(ends[0], INT_MAX);
    // The expected value is -1147483613. A float near 1e9 has steps of 64 and would lose the 30,
    // so the helper has to calculate in double to match.
    EXPECT_EQ(ends[2], static_cast<int>(INT_MIN + 5 + 1000000030.0));
}

TEST_F(ObjectUtilQtTest, LineEndsFollowTheRectangleLessTheMargin) {
    const int margin = VectorixIF::getDefaultLinePathMargin();
    // The expected values in the cases are built from this margin, and the long line in the test
    // of refused shapes also counts on 100.
    ASSERT_EQ(margin, 100);
    auto line = Shape(kLineShapeFile, {0, 0, 400, 300});
    SetEnds(line.get(), 10, 20, 210, 120);
    // The picture drawn here stays on the object for all the cases. Its size is what each new
    // rectangle is measured against.
    updateShapeBitmap(line.get(), 4, kStroke, kFill, nullptr);
    const Picture drawn = PictureOf(line.get());
    // Makes sure the two ends stay apart once a margin is taken off each side; otherwise the
    // expected positions would meet or cross.
    ASSERT_GT(drawn.width, 2 * margin);
    // The margin grows with the rectangle: margin * rectangle size / picture size. At twice the
    // picture's size that is 100 * 2 = 200, so the ends lie at 200 and 2 * width - 200. An end
    // that was on the right before stays on the right.
    struct Case {
        const char* what;
        std::array<int, 4> ends;
        Orvi::RectF rect;
        std::array<int, 4> expected;
    } cases[] = {
        {"the picture's size",
         {10, 20, 210, 120},
         {50, 60, 50.0f + drawn.width, 60.0f + drawn.height},
         {50 + margin, 60 + margin, 50 + drawn.width - margin, 60 + drawn.height - margin}},
        {"twice the picture's size: the margin scales",
         {10, 20, 210, 120},
         {0, 0, 2.0f * drawn.width, 2.0f * drawn.height},
         {2 * margin, 2 * margin, 2 * drawn.width - 2 * margin, 2 * drawn.height - 2 * margin}},
        {"ends the other way round keep their direction",
         {210, 120, 10, 20},
         {0, 0, 1.0f * drawn.width, 1.0f * drawn.height},
         {drawn.width - margin, drawn.height - margin, margin, margin}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ends are stored anew for each case because fitLineEndsToRect overwrites them, and
        // their order decides which side each one goes to.
        SetEnds(line.get(), c.ends[0], c.ends[1], c.ends[2], c.ends[3]);
        line->SetRect(c.rect, true);
        fitLineEndsToRect(line.get());
        EXPECT_EQ(Ends(line.get()), c.expected);
    }
    // Not a line shape, or no picture: the ends stay.
    auto triangle = Shape(kTriangleFile, {0, 0, 400, 300});
    // The triangle has a picture but is no line, and the bare object below is a line without a
    // picture. Each lacks just one of the two things the helper needs.
    SetEnds(triangle.get(), 1, 2, 3, 4);
    updateShapeBitmap(triangle.get(), 4, kStroke, kFill, nullptr);
    fitLineEndsToRect(triangle.get());
    EXPECT_EQ(Ends(triangle.get()), (std::array<int, 4>{1, 2, 3, 4}));
    auto bare = Shape(kLineShapeFile, {0, 0, 400, 300});
    SetEnds(bare.get(), 1, 2, 3, 4);
    fitLineEndsToRect(bare.get());
    EXPECT_EQ(Ends(bare.get()), (std::array<int, 4>{1, 2, 3, 4}));
    fitLineEndsToRect(nullptr);
}

TEST_F(ObjectUtilQtTest, ShapeResourcesAreReadFromTheShapeFolderOnly) {
    const std::string folder = getShapeFolder();
    // The same name exists in both folders with different text, so the text returned tells which
    // file was read.
    std::ofstream(getProgramFolder() + "/x") << "outside";
    std::ofstream(folder + "/x") << "inside";
    fs::create_directory(folder + "/folder.html");
    fs::create_symlink(getProgramFolder() + "/x", folder + "/link.html");
    // These two files lie on either side of the size limit: exactly kMaxShapeFileSize bytes is
    // still read, one byte more is refused.
    WriteShape("largest.html", std::string(kMaxShapeFileSize, 'a'));
    WriteShape("too-large.html", std::string(kMaxShapeFileSize + 1, 'a'));
    WriteShape("empty.html", "");
    // An absent value and an empty string are different results: the first means nothing was
    // loaded, the second that an empty file was. Only the part of the path after the last slash
    // counts, so "../../x" reads x in the shape folder and "preload/shape/" names no file at all.
    struct Case {
        const char* path;
        std::optional<std::string> expected;
    } cases[] = {
        {"preload/shape/panel_shape_icon_02_01_normal.html", kTriangleText},
        {"../../x", "inside"},
        {"/x", "inside"},
        {"..", {}},
        {"", {}},
        {"preload/shape/", {}},
        {"missing.html", {}},
        {"folder.html", {}},
        {"link.html", {}},
        {"too-large.html", {}},
        {"empty.html", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadResourceString(Str(c.path).get()), c.expected) << c.path;
    const std::optional<std::string> largest = loadResourceString(Str("largest.html").get());
    // Stops the test here if nothing was loaded, as the next line dereferences the optional.
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), static_cast<size_t>(kMaxShapeFileSize));
    EXPECT_EQ(loadResourceString(nullptr), std::nullopt);
}

TEST_F(ObjectUtilQtTest, LineFlagsFollowTheShapeFile) {
    struct Case {
        const char* path;
        bool line, arrowStart, arrowEnd;
    } cases[] = {
        {"preload/shape/panel_shape_icon_01_01_normal.html", true, false, false},
        {"preload/shape/panel_shape_icon_01_02_normal.html", true, false, true},
        {"preload/shape/panel_shape_icon_01_03_normal.html", true, true, true},
        {"preload/shape/panel_shape_icon_02_01_normal.html", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VectorixIF engine;
        // The engine gets the line's text in each case, the triangle's path included, so the
        // result can depend only on the path.
        engine.makeVectorData(kLineText);
        // Starts the flag at the opposite of what is expected, so setLineObject has to write it
        // for non-lines as well as for lines.
        engine.setIsLineObject(!c.line);
        EXPECT_EQ(setLineObject(&engine, Str(c.path).get()), c.line);
        EXPECT_EQ(engine.getIsLineObject(), c.line);
        EXPECT_EQ(engine.getIsArrowSt(), c.arrowStart);
        EXPECT_EQ(engine.getIsArrowEd(), c.arrowEnd);
    }
    EXPECT_FALSE(setLineObject(nullptr, Str(kLineShapeFile).get()));
    // The text has the same ARGB order as kStroke, and the result is the same negative int. A null
    // string gives 0, which is also the clear fill expected after a refresh.
    EXPECT_EQ(colorFromString(Str("#FF203080").get()), kStroke);
    EXPECT_EQ(colorFromString(nullptr), 0);
}

TEST_F(ObjectUtilQtTest, NoteFormsUseTheNotesCanvasAndPages) {
    WriteNote("scale.kvx", 2);
    ControlCore::NoteHelper note;
    ControlCore::NoteOpenInfo info = Info("scale.kvx");
    ASSERT_TRUE(note.construct(&info));
    ControlCore::CanvasHelper* canvas = note.getCanvasHelper();
    canvas->setZoom(0, 0, 2);
    canvas->setPan({100, 50});

    const CanvasGeometry g = getCanvasGeometry(&note);
    // The formulas below divide by the zoom, so the test stops if the geometry cannot be used.
    ASSERT_TRUE(isUsableGeometry(g));
    EXPECT_FLOAT_EQ(g.zoom, canvas->getZoomRatio());
    const Orvi::PointF screen{30, 40};
    // A page point is the pan plus the screen distance from the frame's start divided by the zoom.
    // With a frame start of 0, a zoom of 2 and a pan of 100, screen x 30 would be page x 100 + 30
    // / 2 = 115.
    const Orvi::PointF page = convertAbsolutePoint(screen, false, &note);
    EXPECT_FLOAT_EQ(page.x, g.pan.x + (screen.x - g.frameStart.x) / g.zoom);
    EXPECT_FLOAT_EQ(page.y, g.pan.y + (screen.y - g.frameStart.y) / g.zoom);
    const Orvi::PointF back = convertRelativePoint(page, false, &note);
    // The way there and back divides and multiplies by the zoom in float, so the point returns
    // only to within rounding.
    EXPECT_NEAR(back.x, screen.x, 1e-3);
    EXPECT_NEAR(back.y, screen.y, 1e-3);
    EXPECT_FLOAT_EQ(getPageWidthRatio(&note), canvas->getWidth() / 360.0f);

    ControlCore::CNoteDocHelper* doc = note.getNoteDocHelper();
    // The density is stored on the first page, the page width on the document as a whole.
    Orvi::PageDoc* first = doc->GetPage(0);
    const int width = note.getCurrentPageDoc()->GetWidth();
    ASSERT_GT(width, 0);
    // A usable density scales directly, so density 4 turns 10 into 40, and the ratio is then 1
    // even with half the page width stored. Without one, the factor is 3 and the ratio follows the
    // stored page width. Values such as nan or 1e-30 count as absent.
    struct Case {
        const char* what;
        const char* pageWidth;  // null: absent
        const char* density;
        float ratio;   // 2: the page width over its half
        float scaled;  // of 10
    } cases[] = {
        {"nothing stored", nullptr, nullptr, 1, 30},
        {"density 4 without a page width", nullptr, "4", 1, 40},
        {"half the width", "HALF", nullptr, 2, 30},
        {"half the width, density 4", "HALF", "4", 1, 40},
        {"a page width of 1e-30", "1e-30", "3", 1, 30},
        {"density nan", "HALF", "nan", 2, 30},
        {"density 1e-30", nullptr, "1e-30", 1, 30},
    };
    const std::string half = std::to_string(width / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Orvi::String widthKey, densityKey;
        ASSERT_TRUE(widthKey.Construct("PageWidth"));
        ASSERT_TRUE(densityKey.Construct("Density"));
        // Both keys are cleared on each pass because the note stays open through the loop; a value
        // left by one case would change the next. The qualified call selects NoteDoc's own version
        // of the function.
        doc->Orvi::NoteDoc::RemoveExtraDataString(&widthKey);
        first->RemoveExtraDataString(&densityKey);
        if (c.pageWidth) {
            const std::string text = std::string(c.pageWidth) == "HALF" ? half : c.pageWidth;
            ASSERT_TRUE(doc->Orvi::NoteDoc::SetExtraDataString(&widthKey, Str(text).get()));
        }
        if (c.density) {
            ASSERT_TRUE(first->SetExtraDataString(&densityKey, Str(c.density).get()));
        }
        // The 2 in the table only marks the case. The half is an integer division, so for an odd
        // width such as 1441 the true ratio is 1441 / 720, slightly over 2.
        const float expected = c.ratio == 2 ? static_cast<float>(width) / (width / 2) : 1.0f;
        EXPECT_FLOAT_EQ(getPageRatio(&note), expected);
        EXPECT_FLOAT_EQ(scaleByDensity(10, &note), c.scaled);
    }
    note.destruct();

    // Without a note each form gives a fixed result: an empty rectangle, a ratio of 1, a page
    // width ratio of 0, and 10 * 3 = 30 for the scaling.
    EXPECT_TRUE(isEqualRect(convertAbsolute(Orvi::RectF{1, 2, 3, 4}, nullptr), Orvi::RectF{}));
    EXPECT_FLOAT_EQ(getPageRatio(static_cast<ControlCore::NoteHelper*>(nullptr)), 1);
    EXPECT_FLOAT_EQ(getPageWidthRatio(nullptr), 0);
    EXPECT_FLOAT_EQ(scaleByDensity(10, static_cast<ControlCore::NoteHelper*>(nullptr)), 30);
}

// The build's ink pen and pencil in a scratch plug-in folder; the pen modules link the shipped
// engine, which stays loaded between tests as in the program.
class PenModules {
public:
    PenModules() {
        // A function-level static loads the engine once per process, however many PenModules are
        // made, and RTLD_NODELETE keeps it mapped. It is loaded before the pens are copied so that
        // it is present when one of them is opened.
        static void* engine =
            dlopen(KAVEL_BINARY_DIR "/lib/libOrviengine.so", RTLD_NOW | RTLD_NODELETE);
        EXPECT_NE(engine, nullptr) << dlerror();
        for (const char* pen : {"InkPen", "Pencil"})
            m_folder.Copy(std::string(KAVEL_BINARY_DIR) + "/lib/libOrvi" + pen + ".so",
                          std::string("Orvi") + pen);
    }

private:
    // Being a member, the folder is ready before the constructor's body copies into it, and it
    // lasts as long as the PenModules object.
    kavel_test::ScratchPluginFolder m_folder{kavel_test::ScratchPluginFolder::kListUnchanged};
};

// The sizes a pen manager made for the call gives are those of the pen the note's setting view
// loaded.
TEST_F(ObjectUtilQtTest, PenSizesAreThePenPluginsOwn) {
    // Declared before the note so that it is destroyed after it: the pen modules stay in their
    // folder for as long as the note may use them.
    PenModules pens;
    WriteNote("pens.kvx", 1);
    ControlCore::NoteHelper note;
    ControlCore::NoteOpenInfo info = Info("pens.kvx");
    ASSERT_TRUE(note.construct(&info));
    for (const char* pen : {"InkPen", "Pencil"}) {
        SCOPED_TRACE(pen);
        // The helpers take the full dotted name, while the note's setting functions below take
        // only the last part.
        const auto name = Str(std::string("com.velmora.mobile.sdk.pen.pen.preload.") + pen);
        const float max = getPenMaxSize(&parent_, name.get());
        const float min = getPenMinSize(&parent_, name.get());
        EXPECT_FLOAT_EQ(max, note.getPenMaxSettingValue(QString::fromUtf8(pen)));
        EXPECT_FLOAT_EQ(min, note.getPenMinSettingValue(QString::fromUtf8(pen)));
        // Equality alone would also hold if both sides had failed with -1. Requiring max above min
        // and min not below 0 rules that out.
        EXPECT_GT(max, min);
        EXPECT_GE(min, 0);
    }
    // A pen whose module is not in the folder is no pen.
    EXPECT_EQ(getPenMaxSize(&parent_, Str("com.velmora.mobile.sdk.pen.pen.preload.Brush").get()),
              -1);
    note.destruct();
}

TEST(ObjectUtilQt, PenSizesNeedANameAWindowAndAPen) {
    // The address of an int is passed as the window, so no call here pairs it with a pen that is
    // expected to be found.
    int window = 0;
    EXPECT_EQ(getPenMaxSize(&window, Str("").get()), -1);
    EXPECT_EQ(getPenMinSize(&window, Str("").get()), -1);
    EXPECT_EQ(getPenMaxSize(&window, nullptr), -1);
    EXPECT_EQ(getPenMaxSize(nullptr, Str("com.velmora.pen.InkPen").get()), -1);
    EXPECT_EQ(getPenMaxSize(&window, Str("com.velmora.pen.NoSuchPen").get()), -1);
    EXPECT_EQ(getPenMinSize(&window, Str("com.velmora.pen.").get()), -1);

    // The short name is what follows the last dot: the whole text when there is no dot, and
    // nothing when the dot comes last.
    struct Case {
        const char* name;
        const char* expected;
    } names[] = {{"com.velmora.pen.InkPen", "InkPen"}, {"InkPen", "InkPen"}, {"a.", ""}, {"", ""}};
    for (const Case& c : names)
        EXPECT_EQ(getPenShortName(Str(c.name).get()), QString::fromUtf8(c.expected)) << c.name;
    // A null QString compares equal to an empty one, so this accepts either.
    EXPECT_EQ(getPenShortName(static_cast<const Orvi::String*>(nullptr)), QString());
}

TEST(ObjectUtilQt, VoiceTagLabelsAreTheNameIn42PixelsPlus55) {
    const QString family = QStringLiteral("DejaVu Sans");
    QFont font(family);
    // Pixels rather than points keep the expected width independent of the screen's resolution.
    font.setPixelSize(42);
    const QFontMetricsF metrics(font);
    for (const QString& name : {QString(), QStringLiteral("Memo 1"), QStringLiteral("WWWWWWWW")}) {
        // The 55 is added before the fraction is cut off, so an advance of 100.7 gives 155. The
        // empty name leaves just the 55.
        EXPECT_EQ(getVoiceTagLabelWidth(name, family),
                  static_cast<int>(metrics.horizontalAdvance(name) + 55))
            << name.toStdString();
    }
    EXPECT_EQ(getVoiceTagLabelWidth(QString(), family), 55);
    EXPECT_GT(getVoiceTagLabelWidth(QStringLiteral("WWWWWWWW"), family),
              getVoiceTagLabelWidth(QStringLiteral("iiii"), family));
    // The SDK form measures in the label family.
    EXPECT_EQ(getVoiceTagLabelWidth(Str("Memo 1").get(), nullptr),
              getVoiceTagLabelWidth(QStringLiteral("Memo 1")));
    EXPECT_EQ(getVoiceTagLabelWidth(static_cast<const Orvi::String*>(nullptr), nullptr), 55);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plug-in when the application object is constructed, so the variable
    // has to be set first. Offscreen needs no display, and a value already in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Constructed before GoogleTest reads the arguments, so Qt takes out its own options first. It
    // lives until all tests have run, as the font measurements need it.
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
