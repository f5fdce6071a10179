/*
 * Drives a CColorPalette with hand-made mouse events and checks its marker, the picks it sends to
 * its listener and the application's override cursor. The fixture loads the pictures, creates the
 * control at 186 by 46 pixels in a shown window and attaches a listener that keeps the picks in
 * order. Events are delivered synchronously, so a test reads their effect on the next line; the
 * pause test instead runs the event loop until a pick arrives. Where one step's effect matters,
 * the recorded picks are cleared just before it.
 */
#include "Note/ColorPalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <vector>

#include "Common/CommonUtil.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

class RecordingListener : public CColorPalette::IColorPaletteListener {
public:
    void onColorPicked(unsigned colour, int isFinal) override {
        picks.push_back({colour, isFinal});
    }
    struct Pick {
        unsigned colour;
        int isFinal;
    };
    std::vector<Pick> picks;
};

// A COLORREF of a picture's pixel.
unsigned ColorRef(QRgb pixel) {
    // Red goes into the low byte and alpha is dropped: 0xFF0AC81E gives 10 | 200 << 8 | 30 << 16,
    // which is 0x001EC80A.
    const QColor c = QColor::fromRgba(pixel);
    return unsigned(c.red()) | (unsigned(c.green()) << 8) | (unsigned(c.blue()) << 16);
}

class ColorPaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadKavelPictures();
        window.resize(300, 120);
        // Set before the first ASSERT, because TearDown runs even after a fatal failure in SetUp
        // and writes through this pointer.
        palette = new CColorPalette;
        ASSERT_TRUE(palette->Create(QString(), 0, QRect(10, 10, 186, 46), &window, 1319));
        palette->LoadButtonImages();
        palette->m_pListener = &listener;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        // The listener member is destroyed before the window, so the palette must let go of it
        // here. Override cursors belong to the whole application; one left by a failed test would
        // upset the cursor checks of the next.
        palette->m_pListener = nullptr;
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
    // The button that caused the event and the buttons held are separate, as Qt reports them: a
    // press already counts its button as held, a release no longer does, and a move has no causing
    // button. The point may lie outside the control.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, QPointF(at), QPointF(palette->mapToGlobal(at)), button, held,
                          modifiers);
        QApplication::sendEvent(palette, &event);
    }
    void Press(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    void Drag(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void Release(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }

    QWidget window;
    CColorPalette* palette = nullptr;
    RecordingListener listener;
};

TEST_F(ColorPaletteTest, LoadsTheSpectrumAndMarker) {
    EXPECT_EQ(palette->GetCtrlId(), 1319);
    const QImage scaled = palette->ScaledSpectrum();
    EXPECT_EQ(scaled.size(), QSize(186, 46));
    auto spectrum = KavelPicture(CColorPalette::kSpectrumPicture);
    auto marker = KavelPicture(CColorPalette::kMarkerPicture);
    ASSERT_NE(spectrum->GetGdiplusBitmap(), nullptr);
    ASSERT_NE(marker->GetGdiplusBitmap(), nullptr);
    EXPECT_EQ(spectrum->GetGdiplusBitmap()->size(), QSize(186, 46));
    EXPECT_EQ(marker->GetGdiplusBitmap()->size(), QSize(14, 15));
    // At its own size the spectrum is shown as it is.
    EXPECT_EQ(ColorRef(scaled.pixel(93, 23)),
              ColorRef(spectrum->GetGdiplusBitmap()->pixel(93, 23)));
}

TEST_F(ColorPaletteTest, AModifierAtThePressSetsTheStateWithoutAPick) {
    for (Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier}) {
        SCOPED_TRACE(int(modifier));
        listener.picks.clear();
        // Taken anew in each round: the second starts with the marker at (60, 20), where the first
        // round's final pick left it.
        const QPoint before = palette->GetMarker();
        Press(QPoint(50, 20), modifier);
        EXPECT_EQ(palette->GetButtonState(), CColorPalette::kPressed);
        EXPECT_TRUE(listener.picks.empty());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(palette->GetMarker(), before);
        // Released with the key still held: no pick either.
        Release(QPoint(60, 20), modifier);
        EXPECT_EQ(palette->GetButtonState(), 0);
        EXPECT_TRUE(listener.picks.empty());
        // Released with nothing held: a final pick.
        Press(QPoint(50, 20), modifier);
        // The modifier is judged again at the release, so a press that picked nothing can still
        // end in a final pick, at the release point.
        Release(QPoint(60, 20));
        ASSERT_EQ(listener.picks.size(), 1u);
        EXPECT_EQ(listener.picks[0].isFinal, 1);
        EXPECT_EQ(palette->GetMarker(), QPoint(60, 20));
    }
}

TEST_F(ColorPaletteTest, ThePressHidesTheCursorUntilTheRelease) {
    Press(QPoint(20, 20));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // The press itself already reports a provisional pick, without any movement.
    ASSERT_EQ(listener.picks.size(), 1u);
    EXPECT_EQ(listener.picks[0].isFinal, 0);
    Release(QPoint(20, 20));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The control's points run from 0 to 185 and 0 to 45, and the marker is kept within 1 to 184 and 1
// to 44. So even (0, 0), which is inside the control, moves to (1, 1).
TEST_F(ColorPaletteTest, PointsOutsideAreClampedOnePixelInside) {
    const QImage scaled = palette->ScaledSpectrum();
    const struct {
        QPoint at;
        QPoint clamped;
    } cases[] = {
        {{-20, 5}, {1, 5}}, {{500, 500}, {184, 44}}, {{90, -3}, {90, 1}},
        {{0, 0}, {1, 1}},   {{185, 45}, {184, 44}},  {{93, 23}, {93, 23}},
    };
    // One press starts the drag for all the cases; its own pick is cleared with the first of them.
    Press(QPoint(93, 23));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.x());
        listener.picks.clear();
        Drag(c.at);
        EXPECT_EQ(palette->GetMarker(), c.clamped);
        ASSERT_EQ(listener.picks.size(), 1u);
        EXPECT_EQ(listener.picks[0].isFinal, 0);
        // The colour is read at the clamped point, so a drag far outside still reports a colour of
        // the spectrum.
        EXPECT_EQ(listener.picks[0].colour, ColorRef(scaled.pixel(c.clamped)));
    }
    listener.picks.clear();
    Release(QPoint(-40, 90));
    // Each axis is clamped by itself: -40 becomes 1 and 90 becomes 44.
    EXPECT_EQ(palette->GetMarker(), QPoint(1, 44));
    ASSERT_EQ(listener.picks.size(), 1u);
    EXPECT_EQ(listener.picks[0].isFinal, 1);
}

TEST_F(ColorPaletteTest, ADragReportsProvisionalColoursAndTheFinalOneAtTheRelease) {
    // A size other than the picture's: the colours are the scaled spectrum's as shown.
    palette->setGeometry(10, 10, 120, 40);
    const QPoint release(90, 30);
    // Grabbed before the press, so that the marker does not cover the pixels compared below.
    const QImage shown = palette->grab().toImage();  // the marker still at (0, 0)
    Press(QPoint(10, 10));
    Drag(QPoint(40, 20));
    Drag(QPoint(70, 25));
    Release(release);
    // One pick for the press, one for each of the two drags and one for the release.
    ASSERT_EQ(listener.picks.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(listener.picks[i].isFinal, 0);
    EXPECT_EQ(listener.picks[3].isFinal, 1);
    EXPECT_EQ(listener.picks[3].colour, ColorRef(shown.pixel(release)));
    EXPECT_EQ(listener.picks[1].colour, ColorRef(shown.pixel(40, 20)));
    // Two different colours show that the picks follow the pointer.
    EXPECT_NE(listener.picks[1].colour, listener.picks[3].colour);
}

TEST_F(ColorPaletteTest, WithoutAListenerTheMarkerStillMoves) {
    palette->m_pListener = nullptr;
    const QImage before = palette->grab().toImage();
    Press(QPoint(100, 23));
    Drag(QPoint(120, 23));
    Release(QPoint(120, 23));
    EXPECT_EQ(palette->GetMarker(), QPoint(120, 23));
    EXPECT_TRUE(listener.picks.empty());
    // The marker's dark ring is drawn around the point.
    const QImage after = palette->grab().toImage();
    // Five pixels to the right of the marker's point at (120, 23).
    const QColor ring(after.pixel(125, 23));
    // The three channels together stay below 240, an average under 80 each.
    EXPECT_LT(ring.red() + ring.green() + ring.blue(), 3 * 80);
    EXPECT_NE(after.pixel(125, 23), before.pixel(125, 23));
}

TEST_F(ColorPaletteTest, APauseWithTheButtonHeldPicksTheClampedPointAsFinal) {
    const QImage scaled = palette->ScaledSpectrum();
    Press(QPoint(10, 10));
    Drag(QPoint(-30, 12));
    // Drops the provisional picks of the press and the drag, so the next one can only come from
    // the pause.
    listener.picks.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.picks.empty(); }, 2000));
    EXPECT_EQ(listener.picks[0].isFinal, 1);
    EXPECT_EQ(listener.picks[0].colour, ColorRef(scaled.pixel(1, 12)));
    EXPECT_EQ(palette->GetHover(), 1);
    // Sent only now, so the final pick above came while the button was still down.
    Release(QPoint(1, 12));
}

}  // namespace
