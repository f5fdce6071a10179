/*
 * Checks the selection settings window, which offers a lasso and a rectangle picture and keeps the
 * chosen one in step with the canvas view's selection record. ModeIndex reports the highlight: 0
 * for none, 1 for the lasso, 2 for the rectangle. A show takes the type from the canvas, and a
 * mouse release writes the highlighted type back by reading the record and then setting it. The
 * tests run this path with valid and unknown types, with no view attached and before Construct,
 * then cover placement, hiding, seeded input and a reference picture.
 */
#include "orvi/OrviSettingSelectionWnd.h"

#include <gtest/gtest.h>

#include <QImage>
#include <climits>
#include <string>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "SettingWindowsSupport.h"
#include "kavel_test/Golden.h"
#include "orvi/Error.h"
#include "orvi/OrviSettingInfo.h"

namespace {

using Orvi::OrviSettingSelectionInfo;
using Orvi::OrviSettingSelectionWnd;
using SelectionCalls = std::vector<std::string>;

// Points in window coordinates, one inside each picture. They are tied to the window's layout and
// have to follow it if the pictures move.
const QPoint kLassoCentre(135, 128);
const QPoint kRectangleCentre(366, 128);

// The window is declared last and so destroyed first, while the canvas it points to and its parent
// are still alive. The canvas keeps its default selection unless a test changes it before the
// show.
struct SelectionRig {
    SelectionRig() {
        constructed = window.Construct();
        created = window.Create(&parent);
        window.SetCanvasView(&canvas);
    }
    engine_test::RecordingSettingView canvas;
    QWidget parent;
    OrviSettingSelectionWnd window;
    bool constructed = false;
    int created = 0;
};

TEST(OrviSettingSelectionWnd, IsAHiddenToolWindowThatHighlightsNothingAtFirst) {
    SelectionRig rig;
    ASSERT_TRUE(rig.constructed);
    EXPECT_EQ(rig.created, 1);
    EXPECT_FALSE(rig.window.isVisible());
    EXPECT_EQ(rig.window.size(), QSize(502, 197));
    // Nothing is highlighted until a show reads the canvas record, although a view is already
    // attached here.
    EXPECT_EQ(rig.window.ModeIndex(), 0);
    QWidget* close = rig.window.childAt(QPoint(450, 40));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->geometry(), QRect(421, 15, 61, 45));
    EXPECT_FALSE(rig.window.Construct());
}

TEST(OrviSettingSelectionWnd, AReleaseOnAPictureAppliesItsType) {
    SelectionRig rig;
    rig.window.ShowWindow(1);
    EXPECT_EQ(rig.window.ModeIndex(), 1);
    // Drops what the show recorded, so the exact list below holds the calls of the release alone.
    rig.canvas.Clear();
    // A release without a preceding press is enough to choose a picture.
    setting_test::LeftRelease(&rig.window, kRectangleCentre);
    EXPECT_EQ(rig.window.ModeIndex(), 2);
    EXPECT_EQ(rig.canvas.calls,
              (SelectionCalls{"GetSelectionSettingInfo", "SetSelectionSettingInfo"}));
    EXPECT_EQ(rig.canvas.selection.type, OrviSettingSelectionInfo::TYPE_RECTANGLE);
    EXPECT_EQ(rig.window.GetInfo().type, OrviSettingSelectionInfo::TYPE_RECTANGLE);
    setting_test::LeftClick(&rig.window, kLassoCentre);
    EXPECT_EQ(rig.window.ModeIndex(), 1);
    EXPECT_EQ(rig.canvas.selection.type, OrviSettingSelectionInfo::TYPE_LASSO);
    // Between the pictures: the mode stays and is applied once more.
    rig.canvas.Clear();
    setting_test::LeftClick(&rig.window, QPoint(251, 128));
    EXPECT_EQ(rig.window.ModeIndex(), 1);
    EXPECT_EQ(rig.canvas.calls,
              (SelectionCalls{"GetSelectionSettingInfo", "SetSelectionSettingInfo"}));
}

TEST(OrviSettingSelectionWnd, UnknownTypesHighlightNothingAndApplyTheLasso) {
    // A fresh rig for each type keeps a lasso applied in one round from hiding the unknown type of
    // the next.
    for (int type : {7, -1, INT_MIN, INT_MAX}) {
        SelectionRig rig;
        rig.canvas.selection.type = type;
        rig.window.ShowWindow(1);
        EXPECT_EQ(rig.window.ModeIndex(), 0) << type;
        // Command 5000 applies the current mode. With nothing highlighted it falls back to the
        // lasso, so the unknown number does not go back to the canvas.
        Orvi::OrviCommandEvent apply(5000, 0);
        QCoreApplication::sendEvent(&rig.window, &apply);
        EXPECT_EQ(rig.canvas.selection.type, OrviSettingSelectionInfo::TYPE_LASSO) << type;

        OrviSettingSelectionInfo info;
        info.type = type;
        // SetInfo keeps the number as given: GetInfo returns 7 for 7, while the highlight stays at
        // 0.
        rig.window.SetInfo(info);
        EXPECT_EQ(rig.window.ModeIndex(), 0);
        EXPECT_EQ(rig.window.GetInfo().type, type);
    }
}

TEST(OrviSettingSelectionWnd, WithoutAViewAClickOnlyHighlightsAndNothingMoves) {
    QWidget parent;
    OrviSettingSelectionWnd window;
    ASSERT_TRUE(window.Construct());
    window.Create(&parent);
    window.move(7, 8);
    // The requested place needs a view to take effect; without one the window stays at (7, 8)
    // through the show.
    window.SetShowPos(Orvi::Rect{400, 700, 460, 760});
    window.ShowWindow(1);
    EXPECT_EQ(window.pos(), QPoint(7, 8));
    setting_test::LeftClick(&window, kRectangleCentre);
    EXPECT_EQ(window.ModeIndex(), 2);
    // The click moved the highlight to the rectangle but left the window's own record at its lasso
    // default, so the two can differ while no view is attached.
    EXPECT_EQ(window.GetInfo().type, OrviSettingSelectionInfo::TYPE_LASSO);
    engine_test::RecordingSettingView canvas;
    // Attaching and detaching at once also shows that neither step calls the view, since its list
    // is still empty at the end.
    window.SetCanvasView(&canvas);
    window.SetCanvasView(nullptr);
    setting_test::LeftClick(&window, kLassoCentre);
    window.ShowWindow(0);
    window.ShowWindow(1);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST(OrviSettingSelectionWnd, MovesAboveTheAnchorAtTheNextShowWithAView) {
    SelectionRig rig;
    rig.window.SetShowPos(Orvi::Rect{400, 700, 460, 760});
    rig.window.ShowWindow(1);
    // Centred over the anchor, with a gap of 10 above it: x = 430 - 502 / 2 = 179 and y = 700 - 10
    // - 197 = 493.
    EXPECT_EQ(rig.window.geometry(), QRect(179, 493, 502, 197));
    // The requested place is used up by the first show. A later show must leave the window where
    // it has been moved since.
    rig.window.move(1, 2);
    rig.window.ShowWindow(0);
    rig.window.ShowWindow(1);
    EXPECT_EQ(rig.window.pos(), QPoint(1, 2));
    // The close key and deactivation hide it; a coded command does not.
    Orvi::OrviCommandEvent coded(300, 1);
    QCoreApplication::sendEvent(&rig.window, &coded);
    EXPECT_TRUE(rig.window.isVisible());
    Orvi::OrviCommandEvent close(300, 0);
    QCoreApplication::sendEvent(&rig.window, &close);
    EXPECT_FALSE(rig.window.isVisible());
    rig.window.ShowWindow(1);
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&rig.window, &deactivate);
    EXPECT_FALSE(rig.window.isVisible());
}

TEST(OrviSettingSelectionWnd, SeededInputSendsOnlyLassoOrRectangle) {
    SelectionRig rig;
    // Starting from a type that is neither picture means the check below fails if the run writes
    // nothing.
    rig.canvas.selection.type = INT_MIN;
    rig.window.ShowWindow(1);
    setting_test::SeededInput(rig.window, 82, 600);
    EXPECT_TRUE(rig.canvas.selection.type == OrviSettingSelectionInfo::TYPE_LASSO ||
                rig.canvas.selection.type == OrviSettingSelectionInfo::TYPE_RECTANGLE);
    EXPECT_FALSE(rig.canvas.CallsStartingWith("SetSelectionSettingInfo").empty());
}

TEST(OrviSettingSelectionWnd, WithoutBodyNothingHappens) {
    QWidget parent;
    OrviSettingSelectionWnd window;
    // Cleared so that the code read after Create can only come from this test.
    Orvi::Error::SetError(0);
    EXPECT_EQ(window.Create(&parent), 1);
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_STATE);
    engine_test::RecordingSettingView canvas;
    window.SetCanvasView(&canvas);
    OrviSettingSelectionInfo info;
    info.type = OrviSettingSelectionInfo::TYPE_RECTANGLE;
    // Without a body the rectangle is dropped, which is why GetInfo still reports the lasso at the
    // end.
    window.SetInfo(info);
    EXPECT_EQ(window.ShowWindow(1), 0);
    // Called directly as well, because the apply step must cope with a missing body whether or not
    // a mouse event leads to it.
    window.OnSeletionModeChanged();
    setting_test::LeftClick(&window, kRectangleCentre);
    EXPECT_EQ(window.ModeIndex(), 0);
    EXPECT_EQ(window.GetInfo().type, OrviSettingSelectionInfo::TYPE_LASSO);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST(OrviSettingSelectionWnd, WindowWithTheRectangleMatchesItsPicture) {
    SelectionRig rig;
    rig.canvas.selection.type = OrviSettingSelectionInfo::TYPE_RECTANGLE;
    rig.window.ShowWindow(1);
    // Confirms the highlight first, so a differing picture points to the drawing and not to the
    // state behind it.
    ASSERT_EQ(rig.window.ModeIndex(), 2);
    const QImage image = setting_test::Rendered(&rig.window);
    ASSERT_EQ(image.size(), QSize(502, 197));
    kavel_test::ExpectGolden(
        kavel_test::kGoldenDir, "libOrviengine_qt", "SelectionWindowRectangle",
        kavel_test::PictureOf(image.constBits(), 502, 197, int(image.bytesPerLine())));
}

}  // namespace
