// The object dialogs' controls, drawn offscreen: which picture a button draws in each state, its
// Return and space keys and hover rules; the label's default style by its pixels; the list's
// rows and border; the trackbar's end of track.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "Object/ObjectBaseButton.h"
#include "Object/ObjectListBoxEx.h"
#include "Object/ObjectSliderCtrl.h"
#include "Object/ObjectStaticEx.h"

namespace {

// An opaque colour that none of the test pictures use, so a pixel still holding it proves that
// nothing was painted there.
constexpr QRgb kMarker = 0xFF123456;
const QColor kNormal(200, 0, 0);
const QColor kPressedColour(0, 200, 0);
const QColor kHoverColour(0, 0, 200);
const QColor kDisabledColour(120, 120, 120);

// A single flat colour stays the same however the picture is stretched, so a test can read any
// pixel it covers.
QImage Solid(QColor colour) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// What the widget paints over a marker colour (nothing painted leaves the marker).
QImage Painted(QWidget& widget, QWidget::RenderFlags flags = QWidget::RenderFlags()) {
    // The default flags are empty on purpose: Qt's usual ones include DrawWindowBackground, which
    // would let the window background cover the marker and hide the fact that a widget painted
    // nothing.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(kMarker);
    widget.render(&image, QPoint(), QRegion(), flags);
    return image;
}

void Send(QWidget& widget, QEvent& event) {
    QApplication::sendEvent(&widget, &event);
}

void Press(QWidget& w, bool down) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    // The last button argument is the state after the event, so it is empty for a release. Sending
    // the event directly also means the widget need not be shown.
    QMouseEvent event(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at,
                      w.mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    Send(w, event);
}

void Enter(QWidget& w) {
    const QPointF at(2, 2);
    QEnterEvent event(at, at, w.mapToGlobal(at));
    Send(w, event);
}

void Key(QWidget& w, int key) {
    // Both events go straight to the widget, so keyboard focus plays no part unless a test sends a
    // focus event itself.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    Send(w, press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    Send(w, release);
}

struct ButtonCase {
    const char* what;
    bool normal, pressed, hover, disabled;  // slots given
    bool enabled;
    bool held;
    bool hot;
    bool checked;
    std::optional<QColor> drawn;  // none: nothing painted
};

TEST(ObjectBaseButton, StateChoosesThePicture) {
    // The rows spell out the precedence: held or checked beats hot, and both use the pressed
    // picture. A missing hover or disabled picture falls back to the normal one, but a missing
    // pressed picture does not, and then nothing is painted. Without a normal picture, an idle
    // button paints nothing even though the other slots are filled.
    const ButtonCase cases[] = {
        {"normal", true, true, true, true, true, false, false, false, kNormal},
        {"hot", true, true, true, true, true, false, true, false, kHoverColour},
        {"held", true, true, true, true, true, true, true, false, kPressedColour},
        {"disabled", true, true, true, true, false, false, false, false, kDisabledColour},
        {"checked", true, true, true, true, true, false, false, true, kPressedColour},
        {"checked and hot", true, true, true, true, true, false, true, true, kPressedColour},
        {"only normal, hot", true, false, false, false, true, false, true, false, kNormal},
        {"only normal, disabled", true, false, false, false, false, false, false, false, kNormal},
        {"only normal, held", true, false, false, false, true, true, false, false, std::nullopt},
        {"only normal, checked", true, false, false, false, true, false, false, true, std::nullopt},
        {"no normal", false, true, true, true, true, false, false, false, std::nullopt},
    };
    for (const ButtonCase& c : cases) {
        QWidget parent;
        parent.resize(100, 100);
        // The button is declared after its parent so that it is destroyed first; in the other
        // order the parent would try to delete an object on the stack.
        CObjectBaseButton button;
        button.Create(QStringLiteral("b"), QRect(10, 10, 40, 30), &parent, 7001);
        if (c.normal) button.SetStatePicture(CObjectBaseButton::kNormal, Solid(kNormal));
        if (c.pressed) button.SetStatePicture(CObjectBaseButton::kPressed, Solid(kPressedColour));
        if (c.hover) button.SetStatePicture(CObjectBaseButton::kHover, Solid(kHoverColour));
        if (c.disabled)
            button.SetStatePicture(CObjectBaseButton::kDisabled, Solid(kDisabledColour));
        button.setEnabled(c.enabled);
        button.m_bChecked = c.checked;
        // The pointer enters before it presses, as it would in real use. The held row without hot
        // shows that a press alone is enough to leave the normal picture.
        if (c.hot) Enter(button);
        if (c.held) Press(button, true);
        const QImage image = Painted(button);
        // Coordinates are the button's own, so (20, 15) is the centre of its 40 by 30 area
        // wherever it sits in the parent.
        const QRgb centre = image.pixel(20, 15);
        if (c.drawn)
            EXPECT_EQ(QColor::fromRgba(centre), *c.drawn) << c.what;
        else
            EXPECT_EQ(centre, kMarker) << c.what;
        if (c.held) Press(button, false);
    }
}

TEST(ObjectBaseButton, AnUnloadablePictureShowsTheBackground) {
    CObjectBaseButton button;
    button.resize(20, 20);
    // No picture loads for the first id, so the normal slot stays without an image and the
    // background colour fills the button instead.
    button.SetImages(999999, 0, 0, 0);
    button.m_background = 0xFF00FFFF;
    EXPECT_EQ(Painted(button).pixel(10, 10), 0xFF00FFFFu);
    // Transparent pictures show the background behind them.
    button.SetStatePicture(CObjectBaseButton::kNormal, Solid(QColor(0, 0, 0, 0)));
    EXPECT_EQ(Painted(button).pixel(10, 10), 0xFF00FFFFu);
}

TEST(ObjectBaseButton, ReturnClicksOnlyWhenHotAndNotHeld) {
    const struct {
        const char* what;
        bool enabled;
        bool hot;
        bool held;
        int key;
        int clicks;
    } cases[] = {
        {"hot", true, true, false, Qt::Key_Return, 1},
        {"enter key", true, true, false, Qt::Key_Enter, 1},
        {"not hot", true, false, false, Qt::Key_Return, 0},
        {"held", true, true, true, Qt::Key_Return, 0},
        {"disabled", false, true, false, Qt::Key_Return, 0},
        {"space", true, true, false, Qt::Key_Space, 0},
    };
    for (const auto& c : cases) {
        CObjectBaseButton button;
        button.resize(20, 20);
        button.SetStatePicture(CObjectBaseButton::kNormal, Solid(kNormal));
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        if (c.hot) {
            // Focus is used to make the button hot, without any pointer event.
            QFocusEvent focus(QEvent::FocusIn);
            Send(button, focus);
        }
        if (c.held) Press(button, true);
        // Disabling comes last, after focus and press, so the disabled case is hot as well and
        // only its disabled state can stop the click.
        button.setEnabled(c.enabled);
        // Space gives no click here, unlike in a stock Qt button, where pressing and releasing it
        // does.
        Key(button, c.key);
        EXPECT_EQ(clicks.count(), c.clicks) << c.what;
    }
}

TEST(ObjectBaseButton, DisabledNeverHotByThePointerButByFocus) {
    CObjectBaseButton button;
    button.resize(20, 20);
    button.setEnabled(false);
    // The pointer cannot make a disabled button hot, but focus can, as the next event shows. Once
    // the button is enabled, the same enter event works and a leave event undoes it.
    Enter(button);
    EXPECT_FALSE(button.m_bHot);
    QFocusEvent in(QEvent::FocusIn);
    Send(button, in);
    EXPECT_TRUE(button.m_bHot);
    QFocusEvent out(QEvent::FocusOut);
    Send(button, out);
    EXPECT_FALSE(button.m_bHot);
    button.setEnabled(true);
    Enter(button);
    EXPECT_TRUE(button.m_bHot);
    QEvent leave(QEvent::Leave);
    Send(button, leave);
    EXPECT_FALSE(button.m_bHot);
}

TEST(ObjectBaseButton, AClickReportsItsControl) {
    QWidget parent;
    CObjectBaseButton button;
    button.Create(QString(), QRect(0, 0, 30, 20), &parent, 4242);
    button.SetStatePicture(CObjectBaseButton::kNormal, Solid(kNormal));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    Press(button, true);
    // m_nPressed is a number and not a flag: it reads 2 while the button is held and 0 after the
    // release.
    EXPECT_EQ(button.m_nPressed, 2);
    Press(button, false);
    EXPECT_EQ(button.m_nPressed, 0);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(button.ControlId(), 4242);
    EXPECT_EQ(button.parentWidget(), &parent);
}

TEST(ObjectStaticEx, TheDefaultStyleByItsPixels) {
    CObjectStaticEx label;
    label.resize(120, 40);
    label.SetWindowText(QStringLiteral("W"));
    const CObjectStaticEx::Style style = label.GetStyle();
    EXPECT_EQ(style.face, QStringLiteral("Arial"));
    EXPECT_EQ(style.size, 14);
    EXPECT_EQ(style.fontStyle, 0);
    EXPECT_TRUE(style.border);
    const QImage image = Painted(label);
    // A black border one pixel wide on white.
    for (const QPoint p : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 39), QPoint(119, 39),
                           QPoint(60, 0), QPoint(0, 20), QPoint(119, 20), QPoint(60, 39)})
        EXPECT_EQ(image.pixel(p), 0xFF000000u) << p.x() << "," << p.y();
    // These two points lie one pixel inside the top and left edges; white there proves that the
    // border is no thicker than one pixel.
    EXPECT_EQ(image.pixel(60, 1), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(1, 20), 0xFFFFFFFFu);
    // The text sits at the top left, in black: the dark pixels lie within the first 20 rows and
    // 20 columns.
    int dark = 0, outside = 0;
    // The loops leave out the outermost rows and columns, whose black border would otherwise count
    // as text.
    for (int y = 1; y < 39; ++y)
        for (int x = 1; x < 119; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++dark;
                if (x > 20 || y > 20) ++outside;
            }
    // The exact number of dark pixels depends on the font that is installed, so only a low minimum
    // is required.
    EXPECT_GT(dark, 5);
    EXPECT_EQ(outside, 0);
}

TEST(ObjectStaticEx, TheStyleDecidesColoursBorderAndAlignment) {
    CObjectStaticEx label;
    label.resize(120, 40);
    label.SetWindowText(QStringLiteral("W"));
    CObjectStaticEx::Style style;
    style.border = false;
    style.background = 0xFFF0F0F0;
    style.textColour = 0xFF333333;
    style.alignment = CObjectStaticEx::kFar;
    style.lineAlignment = CObjectStaticEx::kCentre;
    style.size = 16;
    label.SetStyle(style);
    const QImage image = Painted(label);
    EXPECT_EQ(image.pixel(0, 0), 0xFFF0F0F0u);
    EXPECT_EQ(image.pixel(60, 39), 0xFFF0F0F0u);
    // The limits start beyond the opposite edges, so the first text pixel found replaces them. The
    // grey threshold of 160 lies between the text at 51 and the background at 240, which lets
    // partly smoothed edges count as text too.
    int minX = 120, minY = 40, maxY = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // Far alignment puts all of the text in the right quarter of the 120 pixel width, and centring
    // keeps it within rows 6 to 34 of 40.
    EXPECT_GT(minX, 90);
    EXPECT_GT(minY, 5);
    EXPECT_LT(maxY, 35);
}

TEST(ObjectListBoxEx, RowsBorderAndTheSelectionBar) {
    QWidget parent;
    parent.resize(300, 200);
    CObjectListBoxEx list;
    list.Create(QRect(0, 0, 160, 100), &parent, 7100);
    EXPECT_EQ(list.ControlId(), 7100);
    // The program's bar is loaded by Create; the test's own makes its pixels known.
    EXPECT_FALSE(list.SelectionPicture().isNull());
    EXPECT_EQ(list.SelectionPicture().size(), QSize(125, 30));
    list.SetSelectionPicture(Solid(QColor(0, 160, 0)));
    list.addItem(QStringLiteral("First"));
    list.addItem(QStringLiteral("Second"));
    list.setCurrentRow(1);
    parent.show();
    // Each row is 30 pixels high whatever the font, matching the height of the loaded bar, so the
    // second row starts at 30 and row 34 of the image falls inside it.
    EXPECT_EQ(list.visualItemRect(list.item(0)).height(), 30);
    EXPECT_EQ(list.visualItemRect(list.item(1)).top(), 30);
    // The rows are painted on the viewport, a child widget of the list, so DrawChildren is needed
    // for them to appear in the image.
    QImage image = Painted(list, QWidget::DrawChildren);
    // The grey border at (1, 1) and the white row with dark text; the selected row green.
    EXPECT_EQ(image.pixel(1, 90), CObjectListBoxEx::kBorderColour);
    EXPECT_EQ(image.pixel(80, 99), CObjectListBoxEx::kBorderColour);
    // Column 150 is to the right of both short texts, so it shows the row's fill and not a letter.
    EXPECT_EQ(image.pixel(150, 4), 0xFFFFFFFFu);
    EXPECT_EQ(QColor::fromRgba(image.pixel(150, 34)), QColor(0, 160, 0));
    int dark = 0;
    for (int y = 9; y < 28; ++y)
        for (int x = 13; x < 60; ++x)
            if (qGray(image.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 5);
    // Without its picture no row is drawn: the background and border only.
    list.SetSelectionPicture(QImage());
    // The selection picture is a condition for drawing any row at all: without it the unselected
    // row loses its text as well.
    image = Painted(list, QWidget::DrawChildren);
    EXPECT_EQ(image.pixel(150, 34), 0xFFFFFFFFu);
    // This is the same area that held the text of the first row. ASSERT stops at the first wrong
    // pixel, where EXPECT could report up to 893 of them.
    for (int y = 9; y < 28; ++y)
        for (int x = 13; x < 60; ++x) ASSERT_EQ(image.pixel(x, y), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(1, 50), CObjectListBoxEx::kBorderColour);
}

TEST(ObjectSliderCtrl, EndOfTrackAfterAKeyMoveAndARelease) {
    CObjectSliderCtrl slider;
    slider.resize(200, 30);
    slider.setRange(0, 100);
    slider.setValue(50);
    QSignalSpy ends(&slider, &CObjectSliderCtrl::endTrack);
    Key(slider, Qt::Key_Right);
    ASSERT_EQ(ends.count(), 1);
    // The signal carries the slider's new value: one step right from 50 gives 51.
    EXPECT_EQ(ends.at(0).at(0).toInt(), 51);
    // At the end of the range a key moves nothing and ends no track.
    slider.setValue(100);
    // The count is still 1 afterwards, which also shows that the setValue call from code ends no
    // track by itself.
    Key(slider, Qt::Key_Right);
    EXPECT_EQ(ends.count(), 1);
    Press(slider, true);
    // A release ends a track whether or not the press moved the slider, so one press and release
    // adds exactly one signal.
    Press(slider, false);
    EXPECT_EQ(ends.count(), 2);
}

}  // namespace
