// The picture button: its canvas for each look, the half it records at and around the middle,
// the double-click flag, and a picture that cannot be loaded.

#include "Object/ObjectDrawButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QString>
#include <QWidget>

#include "kavel_test/TempDir.h"

namespace {

// The file format follows from the suffix in the name, so name has to end in a picture type Qt can
// write. The save is checked with EXPECT because ASSERT cannot be used in a function that returns
// a value.
QString SavedSolid(const kavel_test::TempDir& dir, const char* name, QColor colour, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = QString::fromStdString(dir / name);
    EXPECT_TRUE(image.save(path));
    return path;
}

void Mouse(QWidget& w, QEvent::Type type, int x) {
    const QPointF at(x, w.height() / 2.0);
    // These are the buttons still down after the event: none for a release, the left one for a
    // press or a double click.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, w.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

class ObjectDrawButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = SavedSolid(dir_, "image.png", QColor(200, 0, 0), {8, 8});
        underlay_ = SavedSolid(dir_, "under.png", QColor(0, 0, 200), {8, 8});
    }
    kavel_test::TempDir dir_;
    // Buttons are locals of the tests, so they are gone before this parent is destroyed and it
    // never deletes one of them.
    QWidget parent_;
    QString image_;
    QString underlay_;
};

TEST_F(ObjectDrawButtonTest, CanvasShowsPictureStretchedAndUnderlayWhilePressed) {
    // A half-transparent picture lets the underlay show through while held.
    const QString glass = SavedSolid(dir_, "glass.png", QColor(200, 0, 0, 0), {4, 4});
    // The picture's alpha is 0, so it adds nothing of its own: the canvas shows white at rest and
    // the blue underlay while pressed.
    CObjectDrawButton button(QString(), glass, underlay_);
    ASSERT_TRUE(button.Create(QRect(0, 0, 40, 30), &parent_, 10000));
    EXPECT_EQ(button.ControlId(), 10000);
    EXPECT_EQ(button.Canvas().size(), QSize(40, 30));
    EXPECT_EQ(QColor(button.Canvas().pixel(20, 15)), QColor(Qt::white));
    Mouse(button, QEvent::MouseButtonPress, 5);
    EXPECT_EQ(button.GetLook(), CObjectDrawButton::kLookPressed);
    // The last pixel is already blue, so the 8 by 8 underlay is stretched over the full 40 by 30
    // canvas.
    EXPECT_EQ(QColor(button.Canvas().pixel(39, 29)), QColor(0, 0, 200));
    Mouse(button, QEvent::MouseButtonRelease, 5);
    EXPECT_EQ(button.GetLook(), CObjectDrawButton::kLookImage);
    EXPECT_EQ(QColor(button.Canvas().pixel(39, 29)), QColor(Qt::white));

    CObjectDrawButton solid(QString(), image_, underlay_);
    ASSERT_TRUE(solid.Create(QRect(0, 0, 40, 30), &parent_, 10001));
    EXPECT_EQ(QColor(solid.Canvas().pixel(0, 0)), QColor(200, 0, 0));
    // Opposite corners both show the picture's colour, which rules out drawing it at its own size
    // in one place.
    EXPECT_EQ(QColor(solid.Canvas().pixel(39, 29)), QColor(200, 0, 0));
}

TEST_F(ObjectDrawButtonTest, HalfModeRecordsTheHalfAndIsNotShownPressed) {
    struct Case {
        int x;
        bool left;
    };
    // Width 81: half is 40, so 40 is still the left half.
    const Case cases[] = {{0, true}, {39, true}, {40, true}, {41, false}, {80, false}};
    CObjectDrawButton button(QString(), image_, underlay_);
    ASSERT_TRUE(button.Create(QRect(0, 0, 81, 20), &parent_, 10000));
    button.SetHalfMode(true);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // The press records one half and the release the other: the release decides.
        Mouse(button, QEvent::MouseButtonPress, c.left ? 80 : 0);
        EXPECT_EQ(button.IsLeftHalf(), !c.left);
        // In half mode a press keeps the normal look, although the same press gives kLookPressed
        // without that mode.
        EXPECT_EQ(button.GetLook(), CObjectDrawButton::kLookImage);
        Mouse(button, QEvent::MouseButtonRelease, c.x);
        EXPECT_EQ(button.IsLeftHalf(), c.left);
    }
    // Both halves produce an ordinary click, one for each of the five cases; a listener has to ask
    // IsLeftHalf() to tell them apart.
    EXPECT_EQ(clicks.count(), 5);
}

TEST_F(ObjectDrawButtonTest, DoubleClickFlagLastsUntilTheNextPress) {
    CObjectDrawButton button(QString(), image_, underlay_);
    ASSERT_TRUE(button.Create(QRect(0, 0, 20, 20), &parent_, 10000));
    button.SetHalfMode(true);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    Mouse(button, QEvent::MouseButtonPress, 2);
    Mouse(button, QEvent::MouseButtonRelease, 2);
    EXPECT_FALSE(button.IsDoubleClicked());
    // Qt delivers a double click as press, release, double click, release, so this event takes the
    // place of the second press and is what sets the flag.
    Mouse(button, QEvent::MouseButtonDblClick, 2);
    EXPECT_TRUE(button.IsDoubleClicked());
    Mouse(button, QEvent::MouseButtonRelease, 2);
    // The second release of a double click is a click too, seen with the flag set.
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_TRUE(button.IsDoubleClicked());
    Mouse(button, QEvent::MouseButtonPress, 2);
    EXPECT_FALSE(button.IsDoubleClicked());
}

TEST_F(ObjectDrawButtonTest, MissingOrBrokenPictureLeavesWhite) {
    const QString broken = QString::fromStdString(dir_ / "broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file opens with a valid PNG signature, so looking at the first bytes is not enough to
    // reject it; the failure comes only when the rest is decoded.
    file.write("\x89PNG\r\n\x1a\n garbage");
    file.close();
    // A damaged file, a missing file and an empty path are each used for both pictures. Create
    // still succeeds, and the canvas keeps its white fill.
    for (const QString& path : {broken, QString::fromStdString(dir_ / "none.png"), QString()}) {
        CObjectDrawButton button(QString(), path, path);
        ASSERT_TRUE(button.Create(QRect(0, 0, 10, 10), &parent_, 10000));
        EXPECT_EQ(QColor(button.Canvas().pixel(5, 5)), QColor(Qt::white));
    }
}

TEST_F(ObjectDrawButtonTest, SetImageFileMakesANewCanvas) {
    const QString green = SavedSolid(dir_, "green.png", QColor(0, 150, 0), {8, 8});
    CObjectDrawButton button(QString(), image_, underlay_);
    ASSERT_TRUE(button.Create(QRect(0, 0, 20, 20), &parent_, 10000));
    // The size is passed along with the path, and the new canvas takes it: the 8 by 8 picture
    // fills all of 20 by 20.
    button.SetImageFile(green, 20, 20);
    EXPECT_EQ(button.ImagePath(), green);
    EXPECT_EQ(button.Canvas().size(), QSize(20, 20));
    EXPECT_EQ(QColor(button.Canvas().pixel(10, 10)), QColor(0, 150, 0));
}

TEST(LoadBoundedPicture, RefusesOversizedHeadersAndNonFiles) {
    kavel_test::TempDir dir;
    // A real picture one pixel wider than the bound, small on disk.
    QImage tooWide(30001, 1, QImage::Format_Grayscale8);
    tooWide.fill(0);
    const QString wide = QString::fromStdString(dir / "wide.png");
    ASSERT_TRUE(tooWide.save(wide));
    QImage edge(30000, 1, QImage::Format_Grayscale8);
    edge.fill(0);
    const QString atBound = QString::fromStdString(dir / "edge.png");
    ASSERT_TRUE(edge.save(atBound));
    // The bound is inclusive: a width of 30000 loads and 30001 gives a null image. One row of grey
    // pixels keeps both files small although their widths are extreme.
    EXPECT_EQ(LoadBoundedPicture(atBound).width(), 30000);
    EXPECT_TRUE(LoadBoundedPicture(wide).isNull());
    // A directory exists on disk but is not a picture file, so it gives a null image like any
    // other failure.
    EXPECT_TRUE(LoadBoundedPicture(QString::fromStdString(dir.path())).isNull());
    QImage small(3, 2, QImage::Format_RGB32);
    small.fill(Qt::black);
    const QString ok = QString::fromStdString(dir / "ok.png");
    ASSERT_TRUE(small.save(ok));
    // A picture within the bound comes back at its own size, without scaling.
    EXPECT_EQ(LoadBoundedPicture(ok).size(), QSize(3, 2));
}

}  // namespace
