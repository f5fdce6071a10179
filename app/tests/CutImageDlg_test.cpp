/*
 * Drives a picture-cutting dialog with synthetic mouse input and checks the frame it reports, the
 * messages its parent gets and the files it saves. The fixture puts a fresh dialog in a
 * message-collecting parent; a test then hands it a picture, which sets the starting frame, and
 * sends presses, drags and releases that build on one another, so their order matters. The saving
 * tests add a temporary folder and read the written files back. Two free functions, the answer to
 * the double-click message and the two-tone background, are tested at the end without the fixture.
 */
#include "Common/CutImageDlg.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include "Common/KavelMessage.h"
#include "WindowTestSupport.h"
#include "kavel_test/Golden.h"
#include "kavel_test/TempDir.h"

namespace {

using kavel_app_test::SendDrag;
using kavel_app_test::SendMouse;

// A parent that keeps the messages it is sent.
class MessageSink : public QWidget {
public:
    // The type is compared before the cast, because static_cast itself checks nothing. A message
    // ends here; other events still reach QWidget, which a shown parent needs for its ordinary
    // work.
    bool event(QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return QWidget::event(event);
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        messages.push_back({message.message, message.wParam, message.lParam});
        return true;
    }
    struct Message {
        int id;
        intptr_t wParam, lParam;
    };
    std::vector<Message> messages;
};

// Four coloured quarters, so that a cut shows where it came from.
QImage Quarters(int width, int height) {
    // The pixels start uninitialised, so the four fills have to cover them all. Left and top take
    // the truncated half, right and bottom the rest: 801 rows split into 400 and 401, and a 1 x 1
    // picture is wholly the last colour.
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, QColor(220, 40, 40));
    p.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(40, 200, 40));
    p.fillRect(0, height / 2, width / 2, height - height / 2, QColor(40, 40, 220));
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(230, 230, 40));
    return image;
}

class CutImageDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.resize(600, 900);
        // The dialog is made with parent as its Qt parent, so the fixture holds a plain pointer
        // and has no delete of its own.
        dialog = new CCutImageDlg(&parent);
        dialog->setGeometry(20, 20, 400, 400);
        parent.show();
    }
    void Press(QPoint p) { SendMouse(dialog, QEvent::MouseButtonPress, p); }
    void Release(QPoint p) { SendMouse(dialog, QEvent::MouseButtonRelease, p); }

    MessageSink parent;
    CCutImageDlg* dialog = nullptr;
};

TEST_F(CutImageDlgTest, AFittedPictureFramesItsMiddleHalf) {
    // The quarter is truncated first and then tripled: 450 / 4 = 112 and 3 * 112 = 336, where 450
    // * 3 / 4 would give 337. For a width of 7 the right edge is 3, not 5.
    const struct {
        int width, height;
        CCutRect frame;
    } cases[] = {{450, 801, {112, 200, 336, 600}}, {1, 1, {0, 0, 0, 0}}, {7, 9, {1, 2, 3, 6}}};
    for (const auto& c : cases) {
        dialog->setImage(Quarters(c.width, c.height), true, false);
        CCutRect frame;
        dialog->getCutRect(frame);
        EXPECT_EQ(frame, c.frame) << c.width << " x " << c.height;
        EXPECT_EQ(dialog->geometry(), QRect(0, 0, c.width, c.height));
    }
    dialog->setImage(Quarters(450, 801), false, true);
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{0, 0, 450, 801}));
}

TEST_F(CutImageDlgTest, TheWindowKeepsItsOwnCopyOfThePicture) {
    QImage picture = Quarters(40, 40);
    dialog->setImage(picture, true, false);
    // fill() detaches pixels shared between QImage copies, so a plain copy in the dialog passes; a
    // kept pointer or reference would show white here and a null image after the next line.
    picture.fill(Qt::white);
    picture = QImage();
    EXPECT_EQ(dialog->GetImage().pixel(0, 0), qRgb(220, 40, 40));
}

TEST_F(CutImageDlgTest, ACornerDragStops21PixelsFromTheOppositeEdges) {
    dialog->setImage(Quarters(450, 801), true, false);
    Press({113, 201});
    // Nearer than 21 pixels to the right or bottom edge: ignored.
    SendDrag(dialog, {330, 590});
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{112, 200, 336, 600}));
    // 336 - 316 = 20 is too near across, though 400 is far from the bottom edge: one axis within
    // the limit holds both still.
    SendDrag(dialog, {316, 400});
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{112, 200, 336, 600}));
    // At 21 pixels the whole change since the press applies.
    SendDrag(dialog, {315, 579});
    // 315 - 113 = 202 and 579 - 201 = 378 are added to 112 and 200. The ignored positions did not
    // move the starting point of the drag, or the sums would differ.
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{314, 578, 336, 600}));
    // Dragged beyond the picture's corner the edges stop at 0.
    SendDrag(dialog, {-300, -700});
    EXPECT_EQ(dialog->GetCutRect().left, 0);
    EXPECT_EQ(dialog->GetCutRect().top, 0);
    Release({0, 0});
}

TEST_F(CutImageDlgTest, AMoveAgainstTheRightEdgeSlidesAlongIt) {
    dialog->setImage(Quarters(450, 801), true, false);
    Press({200, 300});
    // The frame follows the pointer only while the pointer is inside it.
    SendDrag(dialog, {400, 300});
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{112, 200, 336, 600}));
    SendDrag(dialog, {300, 300});
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{212, 200, 436, 600}));
    // Twenty more would put the right edge at 456, so it stops at 450 and the left edge becomes
    // 450 - 224 = 226, which keeps the width.
    SendDrag(dialog, {320, 300});
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{226, 200, 450, 600}));
    SendDrag(dialog, {430, 250});
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{226, 150, 450, 550}));
    // Pushed against the top too, it keeps its size.
    SendDrag(dialog, {440, 160});
    // Two steps are needed: with the top edge at 150 a pointer at 70 would be outside the frame
    // and ignored. The step to 160 lifts the top to 60, so 70 is inside, and the further 90 up
    // stops at 0.
    SendDrag(dialog, {440, 70});
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{226, 0, 450, 400}));
    Release({440, 5});
}

TEST_F(CutImageDlgTest, EdgeHandlesOnlyWithHandleStyle0) {
    // A drag of -4 tells the styles apart: style 0 moves the right edge alone, 336 to 332, while
    // style 1 shifts the left edge too, 112 to 108.
    const struct {
        int style;
        CCutRect after;
    } cases[] = {{0, {112, 200, 332, 600}}, {1, {108, 200, 332, 600}}};
    for (const auto& c : cases) {
        dialog->SetHandleStyle(c.style);
        // Setting the picture again puts the frame back to its start, so the second case does not
        // begin from the first one's result.
        dialog->setImage(Quarters(450, 801), true, false);
        // The right edge's middle, just inside: an edge drag with style 0, a move with style 1.
        Press({334, 400});
        SendDrag(dialog, {330, 400});
        EXPECT_EQ(dialog->GetCutRect(), c.after) << "style " << c.style;
        Release({330, 400});
    }
}

TEST_F(CutImageDlgTest, AReleaseOrALeaveEndsEveryDrag) {
    dialog->setImage(Quarters(450, 801), true, false);
    Press({113, 201});
    EXPECT_TRUE(dialog->IsDragging());
    Release({900, 900});
    EXPECT_FALSE(dialog->IsDragging());
    SendDrag(dialog, {150, 250});
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{112, 200, 336, 600}));
    Press({200, 300});
    EXPECT_TRUE(dialog->IsDragging());
    // 500 lies beyond the 450 pixel wide picture, and the drag ends although no release is sent.
    SendDrag(dialog, {500, 300});
    EXPECT_FALSE(dialog->IsDragging());
    // This is a snapshot of the whole frame, not its left edge. Coming back to 200 must not resume
    // the ended drag.
    const CCutRect left = dialog->GetCutRect();
    SendDrag(dialog, {200, 300});
    EXPECT_EQ(dialog->GetCutRect(), left);
}

TEST_F(CutImageDlgTest, ADoubleClickInsideTellsTheParentThePoint) {
    dialog->setImage(Quarters(450, 801), true, false);
    SendMouse(dialog, QEvent::MouseButtonDblClick, {20, 20});
    EXPECT_TRUE(parent.messages.empty());
    SendMouse(dialog, QEvent::MouseButtonDblClick, {300, 500});
    ASSERT_EQ(parent.messages.size(), 1u);
    EXPECT_EQ(parent.messages[0].id, 1044);
    // y sits in the high 16 bits and x in the low ones: 500 * 65536 + 300 = 32768300.
    EXPECT_EQ(parent.messages[0].wParam, (500 << 16) | 300);
    EXPECT_EQ(parent.messages[0].lParam, reinterpret_cast<intptr_t>(dialog));
}

TEST_F(CutImageDlgTest, WithoutAPicturePointerInputChangesNothing) {
    Press({50, 50});
    SendDrag(dialog, {80, 80});
    // This is the frame before a first picture. The press at 50, 50 lies inside it, so a move by
    // 30 that took effect would give 40, 40, 130, 130.
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{10, 10, 100, 100}));
    kavel_test::TempDir dir;
    EXPECT_EQ(dialog->saveCutImage(QString::fromStdString(dir.path()), "cut.png", 0), 0);
}

TEST_F(CutImageDlgTest, OddPicturesKeepTheFrameInside) {
    const QSize sizes[] = {{0, 0}, {1, 1}, {16384, 1}};
    for (const QSize& size : sizes) {
        QImage picture(size, QImage::Format_ARGB32);
        if (!picture.isNull()) picture.fill(Qt::gray);
        dialog->setImage(picture, true, false);
        Press({0, 0});
        SendDrag(dialog, {-20000, -20000});
        // No release comes before this second press, so a drag still under way must not upset the
        // next one.
        Press({size.width() / 2, 0});
        SendDrag(dialog, {40000, 40000});
        Release({40000, 40000});
        const CCutRect f = dialog->GetCutRect();
        EXPECT_GE(f.left, 0);
        EXPECT_GE(f.top, 0);
        EXPECT_LE(f.right, std::max(size.width(), 0));
        EXPECT_LE(f.bottom, std::max(size.height(), 0));
        EXPECT_EQ(dialog->Render().size(), size);
    }
}

TEST_F(CutImageDlgTest, BothHandleStylesPaintTheirHandles) {
    const struct {
        int style;
        const char* golden;
    } cases[] = {{0, "cut_image_bars"}, {1, "cut_image_corners"}};
    for (const auto& c : cases) {
        dialog->SetHandleStyle(c.style);
        dialog->setImage(Quarters(120, 100), true, false);
        const QImage image = dialog->Render();
        ASSERT_EQ(image.size(), QSize(120, 100));
        // Darkened outside, undarkened inside.
        EXPECT_EQ(image.pixel(5, 5), qRgb(220 * 130 / 255, 40 * 130 / 255, 40 * 130 / 255));
        // The frame runs from 30, 25 to 90, 75, so this point is inside it and still in the red
        // quarter.
        EXPECT_EQ(image.pixel(50, 45), qRgb(220, 40, 40));
        kavel_test::ExpectGolden(
            kavel_test::kGoldenDir, "kavel_app", c.golden,
            kavel_test::PictureOf(image.constBits(), image.width(), image.height(),
                                  static_cast<int>(image.bytesPerLine())));
    }
}

class CutImageSaveTest : public CutImageDlgTest {
protected:
    // Nothing here creates the covers folder, so the first successful save has to.
    QString Folder() const { return QString::fromStdString(dir.path() + "/covers"); }
    kavel_test::TempDir dir;
};

TEST_F(CutImageSaveTest, TheFramedPartIsWrittenInTheFormatOfItsName) {
    dialog->setImage(Quarters(200, 100), true, false);
    ASSERT_EQ(dialog->saveCutImage(Folder(), "cut.png", 0), 1);
    QImage saved(Folder() + "/cut.png");
    // The frame 50, 25 to 150, 75 leaves out its right and bottom lines, which gives 100 x 50.
    // Saved pixel 99, 49 is picture pixel 149, 74, in the yellow quarter.
    ASSERT_EQ(saved.size(), QSize(100, 50));
    EXPECT_EQ(saved.pixel(0, 0), qRgb(220, 40, 40));
    EXPECT_EQ(saved.pixel(99, 49), qRgb(230, 230, 40));
    ASSERT_EQ(dialog->saveCutImage(Folder(), "cut.jpg", 0), 1);
    EXPECT_EQ(QImageReader(Folder() + "/cut.jpg").format(), "jpeg");
}

TEST_F(CutImageSaveTest, FitToPageStretchesToTheActivePageAndNeedsANote) {
    dialog->setImage(Quarters(200, 100), true, false);
    EXPECT_EQ(dialog->saveCutImage(Folder(), "none.png", 1), 0);
    EXPECT_FALSE(QFile::exists(Folder() + "/none.png"));
    // Both locals are captured by reference, so flipping noteActive changes the answer without
    // setting a new source. The dialog outlives them: no page save may follow this test's body.
    int asked = 0;
    bool noteActive = false;
    dialog->SetPageSizeSource([&](QSize& size) {
        ++asked;
        // The size is filled in even when the answer is false, so the refused save shows that the
        // answer decides, not the size.
        size = QSize(300, 420);
        return noteActive;
    });
    EXPECT_EQ(dialog->saveCutImage(Folder(), "none.png", 1), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(Folder() + "/none.png"));
    noteActive = true;
    ASSERT_EQ(dialog->saveCutImage(Folder(), "page.png", 1), 1);
    EXPECT_EQ(QImage(Folder() + "/page.png").size(), QSize(300, 420));
}

TEST_F(CutImageSaveTest, AnEmptyFrameWritesNothing) {
    // 3 / 4 truncates to 0, so all four edges of the frame fall on 0.
    dialog->setImage(Quarters(3, 3), true, false);
    EXPECT_EQ(dialog->GetCutRect(), (CCutRect{0, 0, 0, 0}));
    EXPECT_EQ(dialog->saveCutImage(Folder(), "empty.png", 0), 0);
    EXPECT_FALSE(QFile::exists(Folder() + "/empty.png"));
}

TEST_F(CutImageSaveTest, AFailedWriteLeavesAnEarlierFileAsItWas) {
    dialog->setImage(Quarters(200, 100), true, false);
    ASSERT_EQ(dialog->saveCutImage(Folder(), "cut.png", 0), 1);
    // The lambda's QFile closes as it returns, so no handle is open on the file during the next
    // save.
    const QByteArray before = [&] {
        QFile f(Folder() + "/cut.png");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // No writer knows this format: nothing replaces the file.
    EXPECT_EQ(dialog->saveCutImage(Folder(), "cut.nosuchformat", 0), 0);
    QFile after(Folder() + "/cut.png");
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_FALSE(QFile::exists(Folder() + "/cut.nosuchformat"));
}

}  // namespace

namespace {

struct DoubleClickCase {
    const char* name;
    bool kavelMessage;  // a message event, else a plain QEvent
    int message;
    bool saved;  // what save() answers
    // Where this is false, result is not compared and its 0 is a filler.
    bool handled;
    intptr_t result;
};

TEST(AnswerCutImageDoubleClick, OnlyTheDoubleClickIsAnsweredWithTheSave) {
    const DoubleClickCase cases[] = {
        {"saved", true, UM_CUT_IMAGE_DBLCLK, true, true, 1},
        {"not saved", true, UM_CUT_IMAGE_DBLCLK, false, true, 0},
        {"another message", true, UM_CUT_IMAGE_DBLCLK + 1, true, false, 0},
        {"not a message", false, 0, true, false, 0},
    };
    for (const DoubleClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        const auto save = [&] {
            ++calls;
            return c.saved;
        };
        if (c.kavelMessage) {
            CKavelMessageEvent event(c.message, 0, 0);
            // 7 differs from both real answers, so a result written to an unhandled event would
            // show.
            event.result = 7;
            EXPECT_EQ(AnswerCutImageDoubleClick(&event, save), c.handled);
            EXPECT_EQ(event.result, c.handled ? c.result : 7);
        } else {
            QEvent event(QEvent::User);
            EXPECT_FALSE(AnswerCutImageDoubleClick(&event, save));
        }
        EXPECT_EQ(calls, c.handled ? 1 : 0);
    }
}

class TwoToneDialog : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { PaintCutImageDialogBackground(this, 30); }
};

TEST(PaintCutImageDialogBackground, WhiteAboveGreyBelowAndALineBetween) {
    TwoToneDialog dialog;
    dialog.resize(100, 80);
    const QImage image = dialog.grab().toImage();
    // grab() follows the device pixel ratio; at 2 the picture would be 200 x 160 and the rows
    // below would be read in the wrong places, so the size is asserted first.
    ASSERT_EQ(image.size(), QSize(100, 80));
    EXPECT_EQ(image.pixel(50, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(50, 29), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(50, 30), qRgb(194, 194, 194));
    EXPECT_EQ(image.pixel(50, 31), qRgb(240, 240, 240));
    EXPECT_EQ(image.pixel(99, 79), qRgb(240, 240, 240));
}

}  // namespace
