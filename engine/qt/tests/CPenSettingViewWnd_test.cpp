/*
 * Drives the whole pen setting view against a recording canvas and checks its layout, the records
 * it sends and the order of its calls. A test typically attaches a pen record, shows the view,
 * clears the recording and then acts, so that the expected calls belong to that one action. The
 * canvas logs its own calls and the change listener's in one list, which lets a test check their
 * order across both. Several tests guard the exact size and opacity, which the bars can show only
 * roughly.
 */
#include "Setting/CPenSettingViewWnd.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Setting/CPenSelectingView.h"
#include "Setting/CSingleButtonBitmap.h"
#include "SettingWindowsSupport.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/String.h"

namespace {

using Orvi::CPenSettingViewWnd;
using setting_test::NameOf;
using setting_test::PenViewRig;
using Calls = std::vector<std::string>;

// Written as unsigned and cast, because the value with its top byte set does not fit a positive
// int.
constexpr int kOpaqueInk = static_cast<int>(0xFF102030u);

TEST(CPenSettingViewWnd, LaysOutItsChildrenAndGrowsForTheMarker) {
    PenViewRig rig(true);
    ASSERT_TRUE(rig.created);
    CPenSettingViewWnd* view = rig.view;
    // The height is the sum of the strip 141, size bar 86, palette 113 and gradation 182, which is
    // 522. The owner ends at 80 + 522 - 1 = 601.
    EXPECT_EQ(view->geometry(), QRect(0, 80, 480, 522));
    EXPECT_EQ(rig.owner.size(), QSize(480, 601));
    EXPECT_EQ(view->SizeBar()->geometry(), QRect(0, 141, 480, 86));
    // isVisibleTo asks whether the bar would show along with the view, so the answer does not
    // depend on the owner being on screen.
    EXPECT_FALSE(view->AlphaBar()->isVisibleTo(view));
    EXPECT_EQ(view->Palette()->geometry(), QRect(0, 227, 480, 113));
    EXPECT_EQ(view->Gradation()->geometry(), QRect(0, 340, 480, 182));

    rig.Attach("Marker", 5, kOpaqueInk);
    view->refreshSettingView(true);
    // The opacity bar adds its 86 pixels: 522 + 86 = 608. It takes the place at y 227 and pushes
    // the palette from there to 313.
    EXPECT_EQ(view->height(), 608);
    EXPECT_EQ(rig.owner.size(), QSize(480, 687));
    EXPECT_TRUE(view->AlphaBar()->isVisibleTo(view));
    EXPECT_EQ(view->AlphaBar()->geometry(), QRect(0, 227, 480, 86));
    EXPECT_EQ(view->Palette()->y(), 313);

    // The name is changed inside the canvas's own record, so the view learns of it through the
    // refresh and gives the 86 pixels back.
    rig.canvas.pen.name->Set("InkPen");
    view->refreshSettingView(true);
    EXPECT_EQ(view->height(), 522);
    EXPECT_EQ(rig.owner.height(), 601);
}

TEST(CPenSettingViewWnd, AttachingTakesTheRecordAndRegistersBothListeners) {
    PenViewRig rig;
    rig.Attach("Pencil", 7.5f, kOpaqueInk);
    // The record is read before the listeners are registered, and nothing is written to the canvas
    // on this first attach.
    EXPECT_EQ(rig.canvas.calls,
              (Calls{"GetPenSettingInfo", "SetSpoidColorPickerChangedEventListener",
                     "SetBackgroundColorChangeListener"}));
    EXPECT_EQ(NameOf(*rig.view->Info()), "Pencil");
    EXPECT_EQ(rig.view->Info()->size, 7.5f);
    EXPECT_EQ(rig.view->CurrentPosition(), 3);
    EXPECT_EQ(rig.canvas.spoid, rig.view);
    EXPECT_EQ(rig.canvas.background, rig.view);

    // Another view takes the listeners from the first and gets the own record.
    engine_test::RecordingSettingView second;
    rig.view->setCanvasView(&second);
    EXPECT_EQ(rig.canvas.spoid, nullptr);
    EXPECT_EQ(rig.canvas.background, nullptr);
    EXPECT_EQ(second.spoid, rig.view);
    // The first attach took the canvas's record, while this one pushes the view's pencil to the
    // new canvas.
    ASSERT_EQ(second.pensSet.size(), 1u);
    EXPECT_EQ(NameOf(second.pensSet[0]), "Pencil");
    // The second canvas is declared after the rig and so is destroyed before it. Detaching here
    // keeps the ending view from reaching a canvas that is gone.
    rig.view->setCanvasView(nullptr);
    EXPECT_EQ(second.spoid, nullptr);
    EXPECT_EQ(second.background, nullptr);
}

TEST(CPenSettingViewWnd, AViewEndingFirstLeavesNoListenerBehind) {
    // Declared outside the block so that it outlives the view and its listener pointers can still
    // be read afterwards.
    engine_test::RecordingSettingView canvas;
    {
        PenViewRig rig;
        rig.view->setCanvasView(&canvas);
        EXPECT_EQ(canvas.spoid, rig.view);
    }
    EXPECT_EQ(canvas.spoid, nullptr);
    EXPECT_EQ(canvas.background, nullptr);
}

TEST(CPenSettingViewWnd, RepeatedShowsKeepTheViewsExactValues) {
    struct Case {
        const char* pen;
        float size;
        uint32_t color;
    } const cases[] = {
        {"Marker", 12.5f, 0xFF102030u},  // the opacity bar shows 99 for 255
        {"InkPen", 12.5f, 0xFF102030u},  // the size bar shows 12
        {"Brush", 60.0f, 0x80102030u},   // the size bar stops at 50
    };
    for (const Case& c : cases) {
        PenViewRig rig(true);
        rig.Attach(c.pen, c.size, static_cast<int>(c.color));
        // A value written back from a bar would be lost on the first show, for example 12.5
        // turning into 12. Ten rounds also catch a loss that begins only on a later show.
        for (int show = 0; show < 10; ++show) rig.view->OnShowWindow(true);
        ASSERT_FALSE(rig.canvas.pensSet.empty()) << c.pen;
        for (const Orvi::OrviSettingPenInfo& sent : rig.canvas.pensSet) {
            EXPECT_EQ(sent.size, c.size) << c.pen;
            // Only the opacity byte is compared. The cast to unsigned keeps the shift from
            // dragging the sign bit along, so 0x80102030 gives 0x80.
            EXPECT_EQ(static_cast<uint32_t>(sent.color) >> 24, c.color >> 24) << c.pen;
        }
        for (const Orvi::OrviSettingPenInfo& told : rig.changes.records)
            EXPECT_EQ(told.size, c.size) << c.pen;
        EXPECT_EQ(rig.canvas.pen.size, c.size) << c.pen;
    }
}

TEST(CPenSettingViewWnd, ABarTheUserMovedWritesItsValue) {
    PenViewRig rig(true);
    rig.Attach("Marker", 12.5f, static_cast<int>(0xFF102030u));
    rig.view->OnShowWindow(true);
    // Drag the opacity bar's thumb to 50 % (track 102..378: pixel 239) and let go.
    QWidget* alpha = rig.view->AlphaBar();
    setting_test::LeftPress(alpha, QPoint(300, 57));
    setting_test::Mouse(alpha, QEvent::MouseMove, QPoint(239, 57), Qt::NoButton, Qt::LeftButton);
    // Cleared between the drag and the release, so that the single record expected below is the
    // one the release sends.
    rig.canvas.Clear();
    setting_test::LeftRelease(alpha, QPoint(239, 57));
    ASSERT_EQ(rig.canvas.pensSet.size(), 1u);
    // Half of 255 is 127.5, and the opacity sent is 127, or 0x7F. The colour's other three bytes
    // stay as they were.
    EXPECT_EQ(static_cast<uint32_t>(rig.canvas.pensSet[0].color), 0x7F102030u);
    EXPECT_EQ(rig.canvas.pensSet[0].size, 12.5f);

    // Leaving the size bar without moving it keeps 12.5.
    rig.canvas.Clear();
    // Leaving a bar reports a final value just as a release does, so a record is sent even though
    // nothing moved. It must hold the exact 12.5, not the 12 on display.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(rig.view->SizeBar(), &leave);
    ASSERT_EQ(rig.canvas.pensSet.size(), 1u);
    EXPECT_EQ(rig.canvas.pensSet[0].size, 12.5f);
}

TEST(CPenSettingViewWnd, ASizeChangeGetsSetsThenTellsTheListener) {
    PenViewRig rig;
    // Without a canvas view the listener hears nothing.
    rig.view->OnPenSizeChanged();
    EXPECT_TRUE(rig.changes.records.empty());
    rig.Attach("InkPen", 4.0f, kOpaqueInk);
    rig.canvas.Clear();
    rig.view->OnPenSizeChanged();
    // The record is fetched afresh before it is changed and sent, and the listener hears of it
    // last, when the canvas already has the new record.
    EXPECT_EQ(rig.canvas.calls,
              (Calls{"GetPenSettingInfo", "SetPenSettingInfo", "OnPenSettingChanged"}));
}

TEST(CPenSettingViewWnd, APaletteColourForAnotherPenThanTheCurrentOneIsIgnored) {
    PenViewRig rig;
    rig.Attach("InkPen", 4.0f, kOpaqueInk);
    rig.view->OnShowWindow(true);
    // FountainPen has no library: the switch stops after taking its place.
    rig.view->penTypeSetting(0);
    // The position is now 0 while the colour record is still the one from the ink pen. This
    // mismatch is what makes the palette click below do nothing.
    ASSERT_EQ(rig.view->CurrentPosition(), 0);
    rig.canvas.Clear();
    setting_test::LeftClick(rig.view->Palette()->Swatch(3), QPoint(10, 10));
    EXPECT_TRUE(rig.canvas.calls.empty());
    EXPECT_EQ(rig.view->Info()->color, kOpaqueInk);

    // Back on the ink pen the same click goes to the view, with every tool drawing.
    rig.view->penTypeSetting(2);
    rig.canvas.Clear();
    setting_test::LeftClick(rig.view->Palette()->Swatch(3), QPoint(10, 10));
    // The logged numbers are the tool and then its action. The tools follow in the order 2, 1, 3,
    // after the record has been sent and the listener told.
    EXPECT_EQ(rig.canvas.calls,
              (Calls{"GetPenSettingInfo", "SetPenSettingInfo", "OnPenSettingChanged",
                     "SetToolTypeAction 2 2", "SetToolTypeAction 1 2", "SetToolTypeAction 3 2"}));
    // The recording pen has an opacity of its own: the palette's colour keeps it.
    EXPECT_EQ(static_cast<uint32_t>(rig.canvas.pen.color), 0xFFFF0000u);
}

TEST(CPenSettingViewWnd, TheSpoidHidesTheWindowAndShowsThePicker) {
    PenViewRig rig;
    rig.Attach("InkPen", 4.0f, kOpaqueInk);
    // The owner has to be on screen first, or the check that the spoid hides it would pass without
    // any hiding.
    rig.owner.show();
    rig.view->OnShowWindow(true);
    rig.canvas.Clear();
    setting_test::LeftClick(rig.view->Palette()->Swatch(13), QPoint(10, 10));
    EXPECT_EQ(rig.canvas.CallsStartingWith("SetToolTypeAction"),
              (Calls{"SetToolTypeAction 2 5", "SetToolTypeAction 1 5", "SetToolTypeAction 3 5"}));
    EXPECT_FALSE(rig.owner.isVisible());
    EXPECT_TRUE(rig.view->Picker()->isVisible());

    // The spoid's colour goes to the view and onto the picker's swatch.
    rig.canvas.Clear();
    // The call goes through the pointer the canvas was given, so it also proves that the view
    // registered itself there.
    rig.canvas.spoid->OnColorChanged(static_cast<int>(0xFF00FF00u));
    EXPECT_EQ(rig.canvas.calls,
              (Calls{"GetPenSettingInfo", "SetPenSettingInfo", "OnPenSettingChanged"}));
    EXPECT_EQ(static_cast<uint32_t>(rig.canvas.pen.color), 0xFF00FF00u);

    // Closing the picker puts every tool back to the pen while tool 2 still picks colours.
    rig.canvas.Clear();
    rig.view->Picker()->hide();
    EXPECT_EQ(rig.canvas.calls, (Calls{"GetToolTypeAction 2", "SetToolTypeAction 2 2",
                                       "SetToolTypeAction 1 2", "SetToolTypeAction 3 2"}));
    rig.canvas.Clear();
    // Any action of tool 2 other than 5, the picking one, means the tools have moved on, and
    // closing the picker must leave them alone.
    rig.canvas.actions[2] = 7;
    // The picker is already hidden here, yet hide still asks for the action of tool 2.
    rig.view->Picker()->hide();
    EXPECT_EQ(rig.canvas.calls, (Calls{"GetToolTypeAction 2"}));
}

TEST(CPenSettingViewWnd, AGradationPickKeepsTheMarkersOpacity) {
    PenViewRig rig(true);
    rig.Attach("InkPen", 4.0f, kOpaqueInk);
    rig.view->OnShowWindow(true);
    rig.canvas.Clear();
    rig.view->onColorChanged(0x00123456, 100, 50);
    // The colour comes with a zero top byte, and the mask leaves the opacity out of this
    // comparison.
    EXPECT_EQ(static_cast<uint32_t>(rig.canvas.pen.color) & 0xFFFFFF, 0x123456u);
    // A gradation pick sets tools 2 and 1, whereas a palette click sets tool 3 as well.
    EXPECT_EQ(rig.canvas.CallsStartingWith("SetToolTypeAction"),
              (Calls{"SetToolTypeAction 2 2", "SetToolTypeAction 1 2"}));
    EXPECT_EQ(rig.view->Palette()->Selection().Selected(), 12);
}

TEST(CPenSettingViewWnd, BadRecordsFromTheViewSendOnlyFiniteSizes) {
    // The array below keeps a bare pointer into this string, so the string must live as long as
    // the array.
    const std::string longName(10 * 1024, 'x');
    const char* names[] = {"Unknown", "", longName.c_str(), "InkPen", "Marker", "Brush"};
    const float sizes[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           -1.0f,
                           1e9f,
                           1e30f};
    const int colors[] = {INT_MIN, -1, 0, INT_MAX};
    // One rig serves all 6 * 6 * 4 = 144 combinations, so a bad value that the view stored in one
    // round would carry over into the next.
    PenViewRig rig(true);
    rig.Attach("InkPen", 4.0f, kOpaqueInk);
    for (const char* name : names)
        for (float size : sizes)
            for (int color : colors) {
                // The canvas's record is filled directly, so the view meets the bad values when it
                // reads the record back.
                setting_test::SetPenName(rig.canvas.pen, name);
                rig.canvas.pen.size = size;
                rig.canvas.pen.color = color;
                rig.view->OnShowWindow(true);
                rig.view->OnPenSizeChanged();
                rig.view->OnPenAlphaChanged();
                rig.view->onColorChanged(color, 100, 50);
            }
    // Without any record sent, the loop below would pass while checking nothing.
    ASSERT_FALSE(rig.canvas.pensSet.empty());
    for (const Orvi::OrviSettingPenInfo& sent : rig.canvas.pensSet)
        EXPECT_TRUE(std::isfinite(sent.size)) << NameOf(sent).size();
    EXPECT_TRUE(std::isfinite(rig.view->Info()->size));
}

}  // namespace
