/*
 * Drives the pen settings window through its public calls and through synthetic Qt events, with a
 * fake canvas view recording what reaches the host. PenWindowRig builds the working state in the
 * order the window expects: pens on disk, Construct, Create, then the canvas view and the change
 * listener. From there the tests follow a setting both ways, from the canvas record into the
 * window at a show and from SetInfo back to the canvas. The remaining tests cover placement,
 * hiding, dragging, teardown, seeded input and reference pictures.
 */
#include "orvi/OrviSettingPenWnd.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CPenSelectingView.h"
#include "Setting/CPenSettingViewWnd.h"
#include "SettingWindowsSupport.h"
#include "kavel_test/Golden.h"
#include "orvi/Error.h"
#include "orvi/OrviSettingInfo.h"

namespace {

using Orvi::OrviSettingPenWnd;
using setting_test::PenChangeLog;

// A constructed and created pen window over the scratch pens, with a fake canvas view attached.
struct PenWindowRig {
    // With realInkPen the rig offers a real InkPen instead of a recording one, which the picture
    // tests ask for. Pencil and Marker are recording pens in both cases.
    explicit PenWindowRig(bool realInkPen = false) {
        if (realInkPen)
            pens.PutReal("InkPen");
        else
            pens.PutRecording("InkPen");
        for (const char* pen : {"Pencil", "Marker"}) pens.PutRecording(pen);
        window = std::make_unique<OrviSettingPenWnd>();
        constructed = window->Construct();
        created = window->Create(&parent);
        // The record is filled before SetCanvasView, so the window finds a complete pen (name,
        // size 10, opaque colour) as soon as it is attached.
        setting_test::SetPenName(canvas.pen, "InkPen");
        canvas.pen.size = 10.0f;
        canvas.pen.color = static_cast<int>(0xFF2040A0u);
        window->SetCanvasView(&canvas);
        window->SetOrviSettingPenChangedListener(&changes);
    }

    // Member order matters because destruction runs backwards. The window goes first, while its
    // parent, the listener and the canvas it unregisters from still exist; deleting it before the
    // parent also keeps QWidget from deleting it a second time.
    setting_test::SettingPens pens;
    engine_test::RecordingSettingView canvas;
    PenChangeLog changes{&canvas};
    QWidget parent;
    std::unique_ptr<OrviSettingPenWnd> window;
    bool constructed = false;
    int created = 0;
};

TEST(OrviSettingPenWnd, IsAHiddenFramelessToolWindowOfItsParent) {
    PenWindowRig rig;
    ASSERT_TRUE(rig.constructed);
    EXPECT_EQ(rig.created, 1);
    OrviSettingPenWnd& w = *rig.window;
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.parentWidget(), &rig.parent);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.size(), QSize(480, 601));
    ASSERT_NE(w.SettingView(), nullptr);
    EXPECT_EQ(w.SettingView()->geometry(), QRect(0, 80, 480, 522));
    EXPECT_EQ(w.GetInfo(), w.SettingView()->Info());
    // A second Construct is refused with an error code and leaves the first one's content in
    // place.
    EXPECT_FALSE(w.Construct());
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
}

TEST(OrviSettingPenWnd, CreateBeforeConstructGivesAWindowWithoutContent) {
    QWidget parent;
    OrviSettingPenWnd w;
    // Cleared first so that a code left by earlier work cannot satisfy the check below. Create
    // still returns 1 without content; the error code is what reports the missing Construct.
    Orvi::Error::SetError(0);
    EXPECT_EQ(w.Create(&parent), 1);
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_STATE);
    EXPECT_EQ(w.SettingView(), nullptr);
    EXPECT_EQ(w.GetInfo(), nullptr);
    EXPECT_EQ(w.ShowWindow(1), 0);
    EXPECT_FALSE(w.isVisible());
    engine_test::RecordingSettingView canvas;
    w.SetCanvasView(&canvas);
    w.SetInfo(Orvi::OrviSettingPenInfo());
    w.SetShowPos(Orvi::Rect{1, 2, 3, 4});
    w.ResetLayout();
    w.ResetPenPreview();
    EXPECT_TRUE(canvas.calls.empty());
}

TEST(OrviSettingPenWnd, ShowsBesideItsAnchorOnTheNextShowOnly) {
    PenWindowRig rig;
    OrviSettingPenWnd& w = *rig.window;
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().width(), 800);
    w.SetShowPos(Orvi::Rect{700, 700, 760, 760});
    // ShowWindow returns the visibility from before the call, hence 0 here and 1 for the hide
    // below. The window goes above the anchor with a gap of 10: 700 - 10 - 601 = 89. Centred on
    // the anchor it would span 490 to 970, past the 800 pixel screen, and x becomes 10.
    EXPECT_EQ(w.ShowWindow(1), 0);
    EXPECT_EQ(w.pos(), QPoint(10, 89));
    w.move(50, 60);
    EXPECT_EQ(w.ShowWindow(0), 1);
    EXPECT_EQ(w.ShowWindow(1), 0);
    EXPECT_EQ(w.pos(), QPoint(50, 60));

    // Above this anchor there is no room, since 300 - 10 - 601 is negative, so the window goes 10
    // below its bottom edge: 360 + 10 = 370. The 5 passed to ShowWindow counts as a show like 1
    // does.
    w.SetShowPos(Orvi::Rect{700, 300, 760, 360});
    w.ShowWindow(0);
    w.ShowWindow(5);
    EXPECT_EQ(w.pos(), QPoint(10, 370));
}

TEST(OrviSettingPenWnd, HidingByCommandHidesThePickerButDeactivationDoesNot) {
    PenWindowRig rig;
    OrviSettingPenWnd& w = *rig.window;
    Orvi::OrviColorPickerWnd* picker = w.SettingView()->Picker();
    w.ShowWindow(1);
    picker->show();
    // Sent by hand, so the test does not depend on a window manager changing the active window.
    // The picker has to survive this, as showing it can itself take activation from the window.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&w, &deactivate);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(picker->isVisible());

    w.ShowWindow(1);
    picker->show();
    EXPECT_EQ(w.ShowWindow(0), 1);
    EXPECT_FALSE(picker->isVisible());

    // Command 301 changes nothing; the close key's 302 hides both.
    w.ShowWindow(1);
    picker->show();
    Orvi::OrviCommandEvent other(301, 0);
    QCoreApplication::sendEvent(&w, &other);
    EXPECT_TRUE(w.isVisible());
    // The right id with a nonzero code is ignored as well.
    Orvi::OrviCommandEvent coded(OrviSettingPenWnd::kCloseId, 1);
    QCoreApplication::sendEvent(&w, &coded);
    EXPECT_TRUE(w.isVisible());
    QWidget* close = w.childAt(QPoint(420, 40));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->geometry(), QRect(394, 17, 61, 45));
    setting_test::LeftClick(close, QPoint(5, 5));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(picker->isVisible());
}

TEST(OrviSettingPenWnd, EachShowTakesTheViewsSettingAndInfoGoesThroughTheView) {
    PenWindowRig rig;
    OrviSettingPenWnd& w = *rig.window;
    // Changed after the rig attached the canvas, so a 7 in the window proves that the show reads
    // the record again.
    rig.canvas.pen.size = 7.0f;
    w.ShowWindow(1);
    EXPECT_EQ(w.GetInfo()->size, 7.0f);
    EXPECT_EQ(rig.canvas.pen.size, 7.0f);

    Orvi::OrviSettingPenInfo info;
    setting_test::SetPenName(info, "Pencil");
    info.size = 3.0f;
    info.color = static_cast<int>(0xFF00FF00u);
    w.SetInfo(info);
    EXPECT_EQ(setting_test::NameOf(*w.GetInfo()), "Pencil");
    EXPECT_EQ(setting_test::NameOf(rig.canvas.pen), "Pencil");
    EXPECT_EQ(rig.canvas.pen.size, 3.0f);
    EXPECT_FALSE(rig.changes.records.empty());
}

TEST(OrviSettingPenWnd, TheTitleStripDragsTheWindow) {
    PenWindowRig rig;
    OrviSettingPenWnd& w = *rig.window;
    w.ShowWindow(1);
    const QPoint start = w.pos();
    setting_test::LeftPress(&w, QPoint(100, 40));
    // The positions are local to the window: from (100, 40) to (130, 60) is the offset of (30, 20)
    // expected below.
    setting_test::Mouse(&w, QEvent::MouseMove, QPoint(130, 60), Qt::NoButton, Qt::LeftButton);
    setting_test::LeftRelease(&w, QPoint(130, 60));
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));
    // Below the strip a press drags nothing.
    setting_test::LeftPress(&w, QPoint(100, 79));
    setting_test::Mouse(&w, QEvent::MouseMove, QPoint(150, 100), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));
}

TEST(OrviSettingPenWnd, ADestroyedWindowLeavesNoListenerInTheView) {
    PenWindowRig rig;
    rig.window->ShowWindow(1);
    // Both listeners must be registered before the reset, otherwise the null checks after it would
    // prove nothing.
    EXPECT_NE(rig.canvas.spoid, nullptr);
    EXPECT_NE(rig.canvas.background, nullptr);
    rig.window.reset();
    EXPECT_EQ(rig.canvas.spoid, nullptr);
    EXPECT_EQ(rig.canvas.background, nullptr);
}

// Clicks, drags, leaves and commands at seeded places all over the window: nothing may crash and
// every setting sent keeps a finite size.
TEST(OrviSettingPenWnd, SeededInputAllOverTheWindow) {
    PenWindowRig rig;
    OrviSettingPenWnd& w = *rig.window;
    w.ShowWindow(1);
    // 600 steps over a window of 480 x 601 (and 20 pixels around it).
    setting_test::SeededInput(w, 79, 600);
    for (const Orvi::OrviSettingPenInfo& sent : rig.canvas.pensSet)
        ASSERT_TRUE(std::isfinite(sent.size));
    // Without this, a run that sent no pen at all would pass the loop above.
    EXPECT_FALSE(rig.canvas.pensSet.empty());
}

TEST(OrviSettingPenWnd, WindowWithTheInkPenMatchesItsPicture) {
    PenWindowRig rig(true);
    rig.window->ShowWindow(1);
    const QImage image = setting_test::Rendered(rig.window.get());
    // Checked before the picture is built, because the raw image bits are then read with these
    // fixed dimensions.
    ASSERT_EQ(image.size(), QSize(480, 601));
    kavel_test::ExpectGolden(
        kavel_test::kGoldenDir, "libOrviengine_qt", "PenWindowInkPen",
        kavel_test::PictureOf(image.constBits(), 480, 601, int(image.bytesPerLine())));
}

TEST(OrviSettingPenWnd, WindowWithTheMarkerMatchesItsPicture) {
    PenWindowRig rig(true);
    // Set before the show, which is when the window takes over the pen. With the Marker the window
    // is 86 rows taller than with the InkPen: 687 against 601.
    setting_test::SetPenName(rig.canvas.pen, "Marker");
    rig.canvas.pen.color = static_cast<int>(0x80E0C020u);
    rig.window->ShowWindow(1);
    const QImage image = setting_test::Rendered(rig.window.get());
    ASSERT_EQ(image.size(), QSize(480, 687));
    kavel_test::ExpectGolden(
        kavel_test::kGoldenDir, "libOrviengine_qt", "PenWindowMarker",
        kavel_test::PictureOf(image.constBits(), 480, 687, int(image.bytesPerLine())));
}

}  // namespace

namespace {

TEST(OrviSettingPenWnd, AnchorsAtTheEdgesOfIntPlaceTheWindowWithinRange) {
    PenWindowRig rig;
    OrviSettingPenWnd& w = *rig.window;
    const int ends[] = {INT_MIN, -1, 0, INT_MAX};
    for (int a : ends)
        for (int b : ends) {
            // The 16 pairs include inverted rectangles: a = INT_MAX with b = INT_MIN has its left
            // edge right of its right edge. Adding a gap or subtracting a height at these ends
            // would overflow a plain int.
            w.SetShowPos(Orvi::Rect{a, b, b, a});
            w.ShowWindow(0);
            w.ShowWindow(1);
            EXPECT_GE(w.x(), -(1 << 24));
            EXPECT_LE(w.x(), 1 << 24);
            EXPECT_GE(w.y(), 0);
            EXPECT_LE(w.y(), 1 << 24);
        }
}

}  // namespace
