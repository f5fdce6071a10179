/*
 * Drives the colour palette with clicks, keys and hand-made mouse events, then checks its controls
 * and the messages its parent receives. The fixture's parent widget records these messages in
 * order: id 1291 carries a colour as 0x00BBGGRR, and id 1293 carries a line thickness. Tests read
 * the record straight after an action, without running an event loop, so the palette has to
 * deliver its messages synchronously. Options such as the thickness row and the slider limits are
 * set before Create, which is why the shared CreateWithRow helper sets them first.
 */
#include "Object/ObjectColorPaletteDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Object/ObjectBaseButton.h"
#include "Object/ObjectColorPalette.h"
#include "Object/ObjectColorPaletteButton.h"
#include "Object/ObjectSliderCtrl.h"
#include "Object/ObjectStaticEx.h"

namespace {

// The pane side of the palette: the program messages it is sent, in order.
class RecordingParent : public QWidget {
public:
    struct Message {
        int id;
        intptr_t wParam;
    };
    std::vector<Message> messages;

protected:
    // The type check has to come before the static_cast, because only the registered event type
    // shows that the object is a CKavelMessageEvent. Returning true marks the message as handled;
    // all other events keep their normal widget handling.
    bool event(QEvent* event) override {
        if (event->type() == CKavelMessageEvent::EventType()) {
            auto* message = static_cast<CKavelMessageEvent*>(event);
            messages.push_back({message->message, message->wParam});
            return true;
        }
        return QWidget::event(event);
    }
};

class ObjectColorPaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent_ = std::make_unique<RecordingParent>();
        parent_->resize(420, 340);
        // palette_ is a borrowed pointer: the fixture never deletes it and relies on parent_ to
        // take it down.
        palette_ = new CObjectColorPaletteDlg(parent_.get());
    }
    void TearDown() override {
        // A mouse grab belongs to the whole application, so a test that stops while the eyedropper
        // is active would otherwise leave it in force for the next one. void() is just the empty
        // branch of the conditional.
        QWidget::mouseGrabber() ? QWidget::mouseGrabber()->releaseMouse() : void();
        parent_.reset();
    }
    // Creates the palette as the Line pane lays it out.
    void CreateWithRow(int thickness = 0, int minimum = 0, int maximum = 100) {
        // These flags decide which controls Create makes: with neither flag set, Slider(),
        // ValueLabel() and PreviousPageButton() return null.
        palette_->m_bThicknessRow = true;
        palette_->m_bPageButtons = true;
        palette_->m_nSliderMin = minimum;
        palette_->m_nSliderMax = maximum;
        palette_->SetLineThickness(thickness);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(palette_->Create(parent_.get()));
        palette_->setGeometry(3, 3, 398, 328);
        parent_->show();
    }
    std::vector<RecordingParent::Message>& Sent() { return parent_->messages; }

    std::unique_ptr<RecordingParent> parent_;
    CObjectColorPaletteDlg* palette_ = nullptr;
};

TEST_F(ObjectColorPaletteTest, SwatchesOfPageOneSendTheirColours) {
    CreateWithRow();
    palette_->Swatch(0)->click();
    palette_->Swatch(11)->click();
    // White and black read the same in either byte order, so only this third colour would reveal
    // red and blue being swapped.
    palette_->Swatch(1)->click();
    ASSERT_EQ(Sent().size(), 3u);
    EXPECT_EQ(Sent()[0].id, 1291);
    EXPECT_EQ(Sent()[0].wParam, 0xFFFFFF);
    EXPECT_EQ(Sent()[1].wParam, 0);
    // #FDFF2D as 0x00BBGGRR.
    EXPECT_EQ(Sent()[2].wParam, 0x2DFFFD);
    EXPECT_EQ(palette_->LastSwatchIndex(), 1);
    EXPECT_EQ(palette_->LastSwatchColour(), 0x2DFFFDu);
}

TEST_F(ObjectColorPaletteTest, PageButtonsStepThroughThePagesWithTheirEnabledStates) {
    CreateWithRow();
    CObjectBaseButton* previous = palette_->PreviousPageButton();
    CObjectBaseButton* next = palette_->NextPageButton();
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);
    // The palette opens on page 1 of pages 0 to 2, so a single step back reaches the first page,
    // where the back button turns itself off.
    previous->click();
    EXPECT_EQ(palette_->m_nPalettePage, 0);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_EQ(palette_->Swatch(0)->Colour(), 0x3CE3FCu);  // #FCE33C
    next->click();
    EXPECT_EQ(palette_->m_nPalettePage, 1);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    next->click();
    EXPECT_EQ(palette_->m_nPalettePage, 2);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(palette_->Swatch(11)->Colour(), 0x0A3066u);  // #66300A
    // Ten presses each way through the commands (a disabled button takes no click) stay in range.
    for (int i = 0; i < 10; ++i) palette_->OnPage(CObjectColorPaletteDlg::kNextPageId);
    EXPECT_EQ(palette_->m_nPalettePage, 2);
    for (int i = 0; i < 10; ++i) palette_->OnPage(CObjectColorPaletteDlg::kPreviousPageId);
    EXPECT_EQ(palette_->m_nPalettePage, 0);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_EQ(palette_->Swatch(0)->Colour(), 0x3CE3FCu);
    // Turning pages only changes the colours on offer; the parent hears nothing until a colour is
    // chosen.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ObjectColorPaletteTest, SpectrumDragFromTheBorderPicksInsideAndReleaseSendsOnce) {
    CreateWithRow();
    CObjectColorPalette* spectrum = palette_->Spectrum();
    ASSERT_NE(spectrum, nullptr);
    ASSERT_TRUE(spectrum->HasPicture());
    // The colours as the control shows them, without the marker.
    QImage shown(spectrum->size(), QImage::Format_ARGB32_Premultiplied);
    // White goes first and the picture is stretched over the whole control, so expected colours
    // can be read from this image at the same coordinates as in the control.
    shown.fill(Qt::white);
    {
        // The painter lives only in this block, so it has finished before pixel() reads the image.
        QPainter painter(&shown);
        painter.drawImage(spectrum->rect(), LoadPngResourceImage(858));
    }
    // At the very corner (QTest would read the point (0, 0) as the middle).
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), spectrum->mapToGlobal(QPointF(0, 0)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(spectrum, &press);
    // The outermost row and column cannot be picked: the press at (0, 0) is moved to (1, 1), and
    // the colour is taken from there.
    EXPECT_EQ(spectrum->MarkerPosition(), QPoint(1, 1));
    EXPECT_EQ(spectrum->LastColour(), ArgbToColorRef(shown.pixel(1, 1)));
    EXPECT_EQ(palette_->PickedColour(), spectrum->LastColour());
    EXPECT_EQ(palette_->CustomSwatch()->ContentMode(), CObjectColorPaletteButton::kFillColour);
    const QPoint far(spectrum->width() + 40, spectrum->height() / 2);
    // A move event has no button of its own, hence NoButton first; the left button in the next
    // argument says it is still held, which makes this a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(far), spectrum->mapToGlobal(QPointF(far)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(spectrum, &move);
    // The point 40 pixels beyond the right edge is pulled back to column width - 2, the last one
    // inside the border, while its row is kept.
    const QPoint inside(spectrum->width() - 2, spectrum->height() / 2);
    EXPECT_EQ(spectrum->MarkerPosition(), inside);
    EXPECT_TRUE(Sent().empty());
    QTest::mouseRelease(spectrum, Qt::LeftButton, Qt::NoModifier, far);
    // Press and move only update the picked colour and the custom swatch. The release sends the
    // single message, with the colour at the clamped point.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].id, 1291);
    EXPECT_EQ(static_cast<unsigned>(Sent()[0].wParam), ArgbToColorRef(shown.pixel(inside)));
    EXPECT_EQ(palette_->CustomSwatch()->Colour(), ArgbToColorRef(shown.pixel(inside)));
}

TEST_F(ObjectColorPaletteTest, SliderSendsThicknessOnlyAtTheEndOfAMove) {
    CreateWithRow(5);
    CObjectSliderCtrl* slider = palette_->Slider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(palette_->ValueLabel()->GetWindowText(), "5");
    // This puts the slider in its dragging state, so the two setValue calls act as steps of one
    // drag: the label follows to 42 but no message goes out.
    slider->setSliderDown(true);
    slider->setValue(30);
    slider->setValue(42);
    EXPECT_EQ(palette_->ValueLabel()->GetWindowText(), "42");
    EXPECT_TRUE(Sent().empty());
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_FALSE(Sent().empty());
    // Only the last message is checked, and against the slider's current value instead of 42,
    // because the release at (5, 5) may itself move the slider.
    EXPECT_EQ(Sent().back().id, 1293);
    EXPECT_EQ(Sent().back().wParam, slider->value());
    Sent().clear();
    slider->setFocus();
    // A key press is a complete move by itself, so it sends exactly one message, carrying the new
    // value.
    QTest::keyClick(slider, Qt::Key_Right);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].id, 1293);
    EXPECT_EQ(Sent()[0].wParam, slider->value());
}

TEST_F(ObjectColorPaletteTest, NegativeThicknessShowsZero) {
    CreateWithRow(-1);
    EXPECT_EQ(palette_->ValueLabel()->GetWindowText(), "0");
    EXPECT_EQ(palette_->Slider()->value(), 0);
    // INT_MIN is the extreme case: it has no positive counterpart in an int, yet it must show as 0
    // just as -1 does.
    palette_->SetLineThickness(INT_MIN);
    EXPECT_EQ(palette_->ValueLabel()->GetWindowText(), "0");
    palette_->SetLineThickness(77);
    EXPECT_EQ(palette_->ValueLabel()->GetWindowText(), "77");
    EXPECT_EQ(palette_->Slider()->value(), 77);
}

TEST_F(ObjectColorPaletteTest, SliderLimitsThatMeetOrCrossStayUsable) {
    struct Case {
        int minimum, maximum, thickness;
    };
    // The cases are a range of one value, crossed limits, and a thickness above an empty range.
    // For 50 and 20 the minimum stays 50, so the maximum has to come out as 50 or more in spite of
    // the 20 given.
    for (const Case c : {Case{10, 10, 10}, Case{50, 20, 60}, Case{0, 0, 5}}) {
        // Limits are set before Create, so each case needs a new palette. SetUp replaces the
        // parent the framework already made, and the framework's own TearDown later resets an
        // empty pointer, which does nothing.
        SetUp();
        CreateWithRow(c.thickness, c.minimum, c.maximum);
        CObjectSliderCtrl* slider = palette_->Slider();
        EXPECT_EQ(slider->minimum(), c.minimum);
        EXPECT_GE(slider->maximum(), slider->minimum());
        EXPECT_GE(slider->value(), slider->minimum());
        EXPECT_LE(slider->value(), slider->maximum());
        TearDown();
    }
}

TEST_F(ObjectColorPaletteTest, WithoutTheRowNoSliderAndThicknessChangesNothing) {
    ASSERT_TRUE(palette_->Create(parent_.get()));
    EXPECT_EQ(palette_->Slider(), nullptr);
    EXPECT_EQ(palette_->ValueLabel(), nullptr);
    EXPECT_EQ(palette_->PreviousPageButton(), nullptr);
    // With no row the value is not even stored: m_nThickness stays 0 after a call with 9.
    palette_->SetLineThickness(9);
    EXPECT_EQ(palette_->m_nThickness, 0);
}

TEST_F(ObjectColorPaletteTest, EyedropperFillsTheCustomSwatchAndSendsNothingUntilClicked) {
    CreateWithRow();
    // A window of one known colour under the click.
    QWidget target;
    target.setAutoFillBackground(true);
    QPalette colour = target.palette();
    // Three different bytes make the order visible: red 0x12, green 0x80 and blue 0xEE must come
    // back as 0xEE8012.
    colour.setColor(QPalette::Window, QColor(0x12, 0x80, 0xEE));
    target.setPalette(colour);
    target.setGeometry(600, 400, 80, 60);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));

    palette_->Eyedropper()->click();
    EXPECT_TRUE(palette_->IsPicking());
    EXPECT_TRUE(palette_->Eyedropper()->m_bChecked);
    // The grab brings the next click to the palette even when the pointer is over another window.
    EXPECT_EQ(QWidget::mouseGrabber(), palette_);
    const QPoint global = target.mapToGlobal(QPoint(40, 30));
    // The event goes to the palette, as the grab would route it, but its global position is the
    // middle of the target window.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(palette_->mapFromGlobal(global)),
                      QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(palette_, &press);
    EXPECT_FALSE(palette_->IsPicking());
    EXPECT_FALSE(palette_->Eyedropper()->m_bChecked);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(palette_->PickedColour(), 0xEE8012u);
    EXPECT_EQ(palette_->CustomSwatch()->Colour(), 0xEE8012u);
    // Picking only fills the custom swatch. The colour reaches the parent when that swatch is
    // clicked.
    EXPECT_TRUE(Sent().empty());
    palette_->CustomSwatch()->click();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].id, 1291);
    EXPECT_EQ(Sent()[0].wParam, 0xEE8012);
}

TEST_F(ObjectColorPaletteTest, EyedropperClickOutsideEveryScreenKeepsTheColour) {
    CreateWithRow();
    palette_->Eyedropper()->click();
    const QPoint nowhere(-100000, -100000);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(palette_->mapFromGlobal(nowhere)),
                      QPointF(nowhere), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(palette_, &press);
    // A click that finds no screen still ends picking and gives up the grab; the colour simply
    // stays at its initial white.
    EXPECT_FALSE(palette_->IsPicking());
    EXPECT_EQ(palette_->PickedColour(), 0xFFFFFFu);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ObjectColorPaletteTest, SwatchDrawsItsColourUnderItsOverlay) {
    CreateWithRow();
    CObjectColorPaletteButton* swatch = palette_->Swatch(2);  // #FF835D
    const QImage drawn = swatch->Render();
    const QPoint middle(drawn.width() / 2, drawn.height() / 2);
    // The exact colour, fully opaque, is required here, so the overlay must leave the middle of
    // the swatch untouched.
    EXPECT_EQ(drawn.pixel(middle), 0xFFFF835Du);
    // The normal overlay's grey edge.
    EXPECT_NE(drawn.pixel(0, 0), 0xFFFF835Du);
    // The custom swatch shows its content picture until a colour is taken.
    const QImage custom = palette_->CustomSwatch()->Render();
    QImage content = LoadPngResourceImage(1792).scaled(custom.size());
    EXPECT_EQ(custom.pixel(custom.width() / 2, 3), content.pixel(content.width() / 2, 3));
}

TEST_F(ObjectColorPaletteTest, SpectrumDrawsItsPictureAndTheMarker) {
    CreateWithRow();
    CObjectColorPalette* spectrum = palette_->Spectrum();
    QTest::mousePress(spectrum, Qt::LeftButton, Qt::NoModifier, QPoint(100, 27));
    QTest::mouseRelease(spectrum, Qt::LeftButton, Qt::NoModifier, QPoint(100, 27));
    const QImage drawn = spectrum->Render();
    QImage plain(spectrum->size(), QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::white);
    // The unnamed painter is destroyed at the end of this statement, so the image can be read
    // straight away.
    QPainter(&plain).drawImage(spectrum->rect(), LoadPngResourceImage(858));
    // Away from the marker the picture shows as it is; on the marker's ring it does not.
    EXPECT_EQ(drawn.pixel(10, 10), plain.pixel(10, 10));
    // Each comparison adds 0 or 1. The square covers x 93 to 107 and y 20 to 34, centred on the
    // click at (100, 27), and more than 10 of its 225 pixels must differ, which leaves the
    // marker's exact shape open.
    int differing = 0;
    for (int y = 20; y < 35; ++y)
        for (int x = 93; x < 108; ++x) differing += drawn.pixel(x, y) != plain.pixel(x, y);
    EXPECT_GT(differing, 10);
}

TEST_F(ObjectColorPaletteTest, FrameBackgroundDrawsItsPiecesAndPlainIsWhite) {
    CreateWithRow();
    palette_->resize(120, 80);
    const QImage framed = palette_->RenderBackground();
    const QImage corner = LoadPngResourceImage(833);
    ASSERT_FALSE(corner.isNull());
    QImage expected(framed.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    QPainter(&expected).drawImage(0, 0, corner);
    EXPECT_EQ(framed.pixel(0, 0), expected.pixel(0, 0));
    // The frame pieces must stay clear of the middle even at this small size of 120 by 80.
    EXPECT_EQ(framed.pixel(60, 40), 0xFFFFFFFFu);
    // The flag takes effect at the next render, without creating the palette again.
    palette_->m_bFrameBackground = false;
    const QImage plain = palette_->RenderBackground();
    for (const QPoint p : {QPoint(0, 0), QPoint(119, 79), QPoint(60, 0)})
        EXPECT_EQ(plain.pixel(p), 0xFFFFFFFFu);
}

TEST_F(ObjectColorPaletteTest, ColourConversionsKeepTheBytes) {
    EXPECT_EQ(ColorRefToArgb(0x3CE3FC), 0xFFFCE33Cu);
    EXPECT_EQ(ColorRefToArgb(0), 0xFF000000u);
    // The top byte of the input is ignored and the alpha is set to FF: 0xFF123456 has red 56,
    // green 34 and blue 12, giving 0xFF563412. The way back drops the alpha.
    EXPECT_EQ(ColorRefToArgb(0xFF123456u), 0xFF563412u);
    EXPECT_EQ(ArgbToColorRef(0xFFFCE33Cu), 0x3CE3FCu);
    EXPECT_EQ(ArgbToColorRef(0x00FFFFFFu), 0xFFFFFFu);
    // Page 3 and index 12 lie just past the last page and the last swatch used above; both give 0
    // instead of a table entry.
    EXPECT_EQ(CObjectColorPaletteDlg::PageColour(3, 0), 0u);
    EXPECT_EQ(CObjectColorPaletteDlg::PageColour(1, 12), 0u);
}

}  // namespace
