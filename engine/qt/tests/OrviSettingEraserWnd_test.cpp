/*
 * Drives the eraser window and the remover window with clicks, shows and command events, and
 * checks what each passes on to the canvas view and the listener. Both rigs connect a window to a
 * recording view, which keeps the settings record and logs the calls, and to a counter that writes
 * into the same log, so one list shows everything that was called. Picking a size reads the view's
 * record and writes it back with the new size, while "Clear all" goes to the listener alone.
 * Command 5000 applies the current size and 5001 stands for "Clear all".
 */
#include "orvi/OrviSettingEraserWnd.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "SettingWindowsSupport.h"
#include "kavel_test/Golden.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/OrviSettingEraserCutterWnd.h"
#include "orvi/OrviSettingInfo.h"

namespace {

using Orvi::OrviSettingEraserCutterWnd;
using Orvi::OrviSettingEraserWnd;
using EraserCalls = std::vector<std::string>;

// The centre of each size picture, in window pixels.
const QPoint kSizeCentre[5] = {{37, 145}, {99, 145}, {188, 145}, {297, 145}, {425, 144}};
// The middle of the button that ClickClearAll expects: 25 + 452 / 2 = 251 and 211 + 74 / 2 = 248.
const QPoint kClearAllCentre(251, 248);

// Counts "Clear all" clicks of either window, logged into the fake view's call log.
class ClearAllCounter : public OrviSettingEraserWnd::EventListener,
                        public OrviSettingEraserCutterWnd::EventListener {
public:
    explicit ClearAllCounter(engine_test::RecordingSettingView* log) : m_log(log) {}
    // Both listener interfaces declare this method, so the one override answers either window.
    void OnClearAll() override {
        ++count;
        m_log->Log("OnClearAll");
    }
    int count = 0;

private:
    // Not owned: the view has to outlive the counter, which is why the rigs declare it first.
    engine_test::RecordingSettingView* m_log;
};

struct EraserRig {
    EraserRig() {
        created = window.Create(&parent);
        window.setCanvasView(&canvas);
        window.setEraserListener(&clears);
    }
    engine_test::RecordingSettingView canvas;
    ClearAllCounter clears{&canvas};
    QWidget parent;
    // Declared after its parent so that it ends first. A parent widget deletes the children it
    // still has, and this one is a member, not a heap object.
    OrviSettingEraserWnd window;
    int created = 0;
};

struct RemoverRig {
    RemoverRig() {
        // Construct has to come before Create, which otherwise reports an invalid state.
        constructed = window.Construct();
        created = window.Create(&parent);
        window.SetCanvasView(&canvas);
        window.SetRemoverListener(&clears);
    }
    engine_test::RecordingSettingView canvas;
    ClearAllCounter clears{&canvas};
    QWidget parent;
    OrviSettingEraserCutterWnd window;
    bool constructed = false;
    int created = 0;
};

// A failed ASSERT leaves only this helper, not the calling test, so the tests also check the
// listener's count or the window afterwards.
void ClickClearAll(QWidget* window) {
    QWidget* button = window->childAt(kClearAllCentre);
    ASSERT_NE(button, nullptr);
    // The position alone could hit another child; the exact geometry confirms that it is the wide
    // button.
    ASSERT_EQ(button->geometry(), QRect(25, 211, 452, 74));
    // The click is sent to the button itself, so the point is converted to its coordinates: (251,
    // 248) becomes (226, 37).
    setting_test::LeftClick(button, button->mapFrom(window, kClearAllCentre));
}

TEST(OrviSettingEraserWnd, IsAHiddenToolWindowWithItsKeys) {
    EraserRig rig;
    EXPECT_EQ(rig.created, 1);
    EXPECT_FALSE(rig.window.isVisible());
    // It is a top-level window although it has a parent widget.
    EXPECT_TRUE(rig.window.isWindow());
    EXPECT_EQ(rig.window.parentWidget(), &rig.parent);
    EXPECT_EQ(rig.window.size(), QSize(502, 315));
    QWidget* close = rig.window.childAt(QPoint(450, 40));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->geometry(), QRect(421, 15, 61, 45));
    // The default eraser record: pen type, size 10, shown as 60.
    EXPECT_EQ(rig.window.getInfo().type, Orvi::OrviSettingEraserInfo::ERASER_TYPE_PEN);
    EXPECT_EQ(rig.window.getInfo().size, 10.0f);
    // Size 10 is not one of the five sizes, so the first picture is highlighted.
    EXPECT_EQ(rig.window.SizeIndex(), 0);
    // Creating and connecting the window does not ask the view for anything; that waits until it
    // is shown.
    EXPECT_TRUE(rig.canvas.calls.empty());
}

TEST(OrviSettingEraserWnd, AReleaseOnAPictureAppliesItsSizeAndKeepsTheType) {
    EraserRig rig;
    // Differs from the window's own default type, so a type written from the wrong record would
    // show.
    rig.canvas.eraser.type = Orvi::OrviSettingEraserInfo::ERASER_TYPE_TEXT;
    rig.window.ShowWindow(1);
    const float sizes[] = {60, 120, 180, 240, 300};
    // Mixed order, so each pick after the first has to move the highlight; it ends on 2, which the
    // checks after the loop rely on.
    for (int i : {3, 0, 4, 1, 2}) {
        rig.canvas.Clear();
        // Released without a press on it: the picture still reports the hit.
        setting_test::LeftRelease(&rig.window, kSizeCentre[i]);
        EXPECT_EQ(rig.window.SizeIndex(), i);
        // The view's record is read before it is written, which is how its type survives a change
        // of size.
        EXPECT_EQ(rig.canvas.calls, (EraserCalls{"GetEraserSettingInfo", "SetEraserSettingInfo"}));
        EXPECT_EQ(rig.canvas.eraser.size, sizes[i]);
        EXPECT_EQ(rig.canvas.eraser.type, Orvi::OrviSettingEraserInfo::ERASER_TYPE_TEXT);
        EXPECT_EQ(rig.window.getInfo().size, sizes[i]);
        // The own record's type is the window's, never the view's.
        EXPECT_EQ(rig.window.getInfo().type, Orvi::OrviSettingEraserInfo::ERASER_TYPE_PEN);
    }
    // A release beside every picture keeps the size and applies it again.
    rig.canvas.Clear();
    // The point lies in the gap between the first two pictures, centred at x 37 and 99.
    setting_test::LeftClick(&rig.window, QPoint(60, 145));
    EXPECT_EQ(rig.window.SizeIndex(), 2);
    EXPECT_EQ(rig.canvas.calls, (EraserCalls{"GetEraserSettingInfo", "SetEraserSettingInfo"}));
    // On a picture's border is not on it.
    setting_test::LeftClick(&rig.window, QPoint(25, 145));
    EXPECT_EQ(rig.window.SizeIndex(), 2);
}

TEST(OrviSettingEraserWnd, WithoutAViewAClickOnlyHighlights) {
    QWidget parent;
    OrviSettingEraserWnd window;
    window.Create(&parent);
    window.ShowWindow(1);
    setting_test::LeftClick(&window, kSizeCentre[3]);
    EXPECT_EQ(window.SizeIndex(), 3);
    // The own record changes only when a size is applied to a view; without one, just the
    // highlight moves.
    EXPECT_EQ(window.getInfo().size, 10.0f);
    // A view that is detached again is not told either.
    engine_test::RecordingSettingView canvas;
    window.setCanvasView(&canvas);
    window.setCanvasView(nullptr);
    setting_test::LeftClick(&window, kSizeCentre[1]);
    window.ShowWindow(0);
    window.ShowWindow(1);
    // With no view to take a size from, showing the window again keeps the last highlight.
    EXPECT_EQ(window.SizeIndex(), 1);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST(OrviSettingEraserWnd, EachShowTakesTheViewsSize) {
    EraserRig rig;
    rig.canvas.eraser.size = 240.0f;
    rig.window.ShowWindow(1);
    EXPECT_EQ(rig.window.SizeIndex(), 3);
    // Showing only reads: a write here would change the view's settings without a click.
    EXPECT_EQ(rig.canvas.calls, (EraserCalls{"GetEraserSettingInfo"}));
    rig.window.ShowWindow(0);
    rig.canvas.eraser.size = 120.7f;
    rig.window.ShowWindow(1);
    // The fraction is dropped before the size is looked up, so 120.7 counts as 120.
    EXPECT_EQ(rig.window.SizeIndex(), 1);
    // Taking the view's size changes neither record.
    EXPECT_EQ(rig.canvas.eraser.size, 120.7f);
    EXPECT_EQ(rig.window.getInfo().size, 10.0f);
    // setInfo highlights without telling the view.
    rig.canvas.Clear();
    Orvi::OrviSettingEraserInfo info;
    info.size = 300.0f;
    info.type = Orvi::OrviSettingEraserInfo::ERASER_TYPE_TEXT;
    rig.window.setInfo(info);
    EXPECT_EQ(rig.window.SizeIndex(), 4);
    EXPECT_EQ(rig.window.getInfo().type, Orvi::OrviSettingEraserInfo::ERASER_TYPE_TEXT);
    EXPECT_TRUE(rig.canvas.calls.empty());
}

TEST(OrviSettingEraserWnd, SizesOutsideTheTableHighlightTheFirstAndApply60) {
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, the infinities and the values of 1e30 do not fit an int, and converting them would be
    // undefined in C++, so they have to be caught first. The others lie at zero or close beside a
    // table size.
    const float sizes[] = {NAN, inf, -inf, 1e30f, -1e30f, -0.0f, 59.999f, 0.0f, 301.0f};
    EraserRig rig;
    for (float size : sizes) {
        rig.canvas.eraser.size = size;
        // Hidden first, so that each round is a fresh show that takes the view's size.
        rig.window.ShowWindow(0);
        rig.window.ShowWindow(1);
        EXPECT_EQ(rig.window.SizeIndex(), 0) << size;
        Orvi::OrviSettingEraserInfo info;
        info.size = size;
        rig.window.setInfo(info);
        EXPECT_EQ(rig.window.SizeIndex(), 0) << size;
        Orvi::OrviCommandEvent apply(5000, 0);
        QCoreApplication::sendEvent(&rig.window, &apply);
        // What is applied is the size of the highlighted picture, so the odd value in the view is
        // replaced by 60.
        EXPECT_EQ(rig.canvas.eraser.size, 60.0f) << size;
    }
}

TEST(OrviSettingEraserWnd, ClearAllReachesTheListenerOncePerClick) {
    EraserRig rig;
    rig.window.ShowWindow(1);
    // Showing the window has logged a read, which would spoil the comparison of calls below.
    rig.canvas.Clear();
    ClickClearAll(&rig.window);
    EXPECT_EQ(rig.clears.count, 1);
    ClickClearAll(&rig.window);
    EXPECT_EQ(rig.clears.count, 2);
    // The window clears nothing itself: only the listener is called.
    EXPECT_EQ(rig.canvas.calls, (EraserCalls{"OnClearAll", "OnClearAll"}));
    // Command 5001 from outside does the same; a notification code other than 0 nothing.
    Orvi::OrviCommandEvent clear(5001, 0);
    QCoreApplication::sendEvent(&rig.window, &clear);
    Orvi::OrviCommandEvent coded(5001, 1);
    QCoreApplication::sendEvent(&rig.window, &coded);
    // Only one of the two commands counted: 2 + 1 with code 0, and nothing for code 1.
    EXPECT_EQ(rig.clears.count, 3);
    // Detached, nothing is called.
    rig.window.setEraserListener(nullptr);
    ClickClearAll(&rig.window);
    EXPECT_EQ(rig.clears.count, 3);

    QWidget parent;
    OrviSettingEraserWnd lonely;
    lonely.Create(&parent);
    lonely.ShowWindow(1);
    // With neither a view nor a listener the click must pass without effect and leave the window
    // open.
    ClickClearAll(&lonely);
    EXPECT_TRUE(lonely.isVisible());
}

TEST(OrviSettingEraserWnd, Command5000FromOutsideReappliesTheCurrentSize) {
    EraserRig rig;
    rig.window.ShowWindow(1);
    setting_test::LeftClick(&rig.window, kSizeCentre[2]);
    // The view's size is changed behind the window's back, to show that the command writes the
    // window's 180 and not the view's own value.
    rig.canvas.eraser.size = 33.0f;
    rig.canvas.Clear();
    Orvi::OrviCommandEvent apply(5000, 0);
    QCoreApplication::sendEvent(&rig.window, &apply);
    EXPECT_EQ(rig.canvas.calls, (EraserCalls{"GetEraserSettingInfo", "SetEraserSettingInfo"}));
    EXPECT_EQ(rig.canvas.eraser.size, 180.0f);
    // Other ids and codes change nothing.
    rig.canvas.Clear();
    // These include both neighbours of the handled range's lower end in use, 4999, and the
    // extremes of a 16-bit id; the log must stay empty for them all.
    for (int id : {-1, 0, 302, 305, 4999, 65535}) {
        Orvi::OrviCommandEvent other(id, 0);
        QCoreApplication::sendEvent(&rig.window, &other);
    }
    Orvi::OrviCommandEvent coded(5000, 1);
    QCoreApplication::sendEvent(&rig.window, &coded);
    EXPECT_TRUE(rig.canvas.calls.empty());
    EXPECT_TRUE(rig.window.isVisible());
}

TEST(OrviSettingEraserWnd, MovesAboveTheAnchorOnlyWithAView) {
    EraserRig rig;
    rig.window.SetShowPos(Orvi::Rect{400, 700, 460, 760});
    rig.window.ShowWindow(1);
    // The window is centred on the anchor and ends 10 above it: (400 + 460) / 2 - 502 / 2 = 179
    // and 700 - 315 - 10 = 375.
    EXPECT_EQ(rig.window.geometry(), QRect(179, 375, 502, 315));
    // One move per SetShowPos.
    rig.window.move(10, 20);
    rig.window.ShowWindow(0);
    rig.window.ShowWindow(1);
    // The anchor was used up by the first show, so the place the window was moved to by hand is
    // kept.
    EXPECT_EQ(rig.window.pos(), QPoint(10, 20));

    QWidget parent;
    OrviSettingEraserWnd lonely;
    lonely.Create(&parent);
    lonely.move(5, 6);
    lonely.SetShowPos(Orvi::Rect{400, 700, 460, 760});
    lonely.ShowWindow(1);
    // Without a view the anchor is not applied and the window stays where it was put.
    EXPECT_EQ(lonely.pos(), QPoint(5, 6));
}

TEST(OrviSettingEraserWnd, HidesByItsCloseKeyAndOnDeactivation) {
    EraserRig rig;
    rig.window.ShowWindow(1);
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&rig.window, &deactivate);
    EXPECT_FALSE(rig.window.isVisible());
    // Hiding on deactivation is not final: the same window can be shown again, which the close key
    // test below needs.
    EXPECT_EQ(rig.window.ShowWindow(1), 0);
    QWidget* close = rig.window.childAt(QPoint(450, 40));
    ASSERT_NE(close, nullptr);
    setting_test::LeftClick(close, QPoint(5, 5));
    EXPECT_FALSE(rig.window.isVisible());
}

TEST(OrviSettingEraserWnd, TheTitleStripDragsTheWindow) {
    EraserRig rig;
    rig.window.ShowWindow(1);
    const QPoint start = rig.window.pos();
    setting_test::LeftPress(&rig.window, QPoint(501, 78));
    // Qt's move events carry no button of their own; the held left button is given in the set of
    // pressed buttons.
    setting_test::Mouse(&rig.window, QEvent::MouseMove, QPoint(511, 98), Qt::NoButton,
                        Qt::LeftButton);
    // Drops the read logged by the show, so that only the release is judged.
    rig.canvas.Clear();
    setting_test::LeftRelease(&rig.window, QPoint(511, 98));
    EXPECT_EQ(rig.window.pos(), start + QPoint(10, 20));
    // The release that ends a drag applies nothing.
    EXPECT_TRUE(rig.canvas.calls.empty());
}

TEST(OrviSettingEraserWnd, InfoListIsCopiedOnlyWhenItHoldsItems) {
    EraserRig rig;
    Orvi::List empty;
    ASSERT_TRUE(empty.Construct());
    rig.window.setEraserInfoList(&empty);
    rig.window.setEraserInfoList(nullptr);
    int a = 1;
    Orvi::List one;
    ASSERT_TRUE(one.Construct());
    // The list stores plain pointers, so the address of an int will do as an item.
    one.Add(&a);
    rig.window.setEraserInfoList(&one);
    // The list is the caller's: emptying it afterwards leaves the window whole.
    one.RemoveAll();
    // The list is empty again, so this call repeats the first case on a window that has already
    // taken a list with an item.
    rig.window.setEraserInfoList(&one);
    EXPECT_TRUE(rig.canvas.calls.empty());
}

TEST(OrviSettingEraserWnd, WindowAtSize180MatchesItsPicture) {
    EraserRig rig;
    rig.canvas.eraser.size = 180.0f;
    rig.window.ShowWindow(1);
    // Checked before the picture, so that a wrong highlight is reported as such and not as a
    // difference in pixels.
    ASSERT_EQ(rig.window.SizeIndex(), 2);
    const QImage image = setting_test::Rendered(&rig.window);
    ASSERT_EQ(image.size(), QSize(502, 315));
    kavel_test::ExpectGolden(
        kavel_test::kGoldenDir, "libOrviengine_qt", "EraserWindow180",
        kavel_test::PictureOf(image.constBits(), 502, 315, int(image.bytesPerLine())));
}

// Seeded input all over the window: every size it sends is one of the five, and the listener is
// the only thing "Clear all" reaches.
TEST(OrviSettingEraserWnd, SeededInputSendsOnlyTableSizes) {
    EraserRig rig;
    // NaN equals no number, so the search below can succeed only if the input really sent a size.
    rig.canvas.eraser.size = NAN;
    rig.window.SetShowPos(Orvi::Rect{400, 700, 460, 760});
    rig.window.ShowWindow(1);
    setting_test::SeededInput(rig.window, 80, 600);
    const float sizes[] = {60, 120, 180, 240, 300};
    EXPECT_NE(std::find(std::begin(sizes), std::end(sizes), rig.canvas.eraser.size),
              std::end(sizes));
    // Makes sure the input reached the button at all; otherwise the test would say nothing about
    // it.
    EXPECT_GT(rig.clears.count, 0);
    EXPECT_TRUE(rig.canvas.CallsStartingWith("SetRemover").empty());
}

// ---- the remover window ---------------------------------------------------------------------

TEST(OrviSettingEraserCutterWnd, DefaultSizeZeroHighlights60AndApplies60) {
    RemoverRig rig;
    ASSERT_TRUE(rig.constructed);
    EXPECT_EQ(rig.created, 1);
    EXPECT_EQ(rig.window.size(), QSize(502, 315));
    EXPECT_EQ(rig.canvas.remover.size, 0.0f);
    rig.window.ShowWindow(1);
    EXPECT_EQ(rig.window.SizeIndex(), 0);
    Orvi::OrviCommandEvent apply(5000, 0);
    QCoreApplication::sendEvent(&rig.window, &apply);
    // The first read comes from showing the window; the second read and the write come from the
    // command.
    EXPECT_EQ(rig.canvas.calls, (EraserCalls{"GetRemoverSettingInfo", "GetRemoverSettingInfo",
                                             "SetRemoverSettingInfo"}));
    EXPECT_EQ(rig.canvas.remover.size, 60.0f);
    EXPECT_EQ(rig.canvas.remover.type, Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_REMOVE);
    // The window's own record follows once the size has been applied.
    EXPECT_EQ(rig.window.GetInfo().size, 60.0f);
    // A second Construct is refused.
    EXPECT_FALSE(rig.window.Construct());
}

TEST(OrviSettingEraserCutterWnd, ClicksApplySizesAndClearAllReachesItsListener) {
    RemoverRig rig;
    // Not the default type, so its survival after the click shows that only the size was changed.
    rig.canvas.remover.type = Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_CUT;
    rig.window.SetShowPos(Orvi::Rect{400, 700, 460, 760});
    rig.window.ShowWindow(1);
    EXPECT_EQ(rig.window.geometry(), QRect(179, 375, 502, 315));
    setting_test::LeftClick(&rig.window, kSizeCentre[4]);
    EXPECT_EQ(rig.canvas.remover.size, 300.0f);
    EXPECT_EQ(rig.canvas.remover.type, Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_CUT);
    ClickClearAll(&rig.window);
    EXPECT_EQ(rig.clears.count, 1);
    rig.window.SetRemoverListener(nullptr);
    // With the view and the listener both detached, a click still moves the highlight but nothing
    // is called.
    rig.window.SetCanvasView(nullptr);
    rig.canvas.Clear();
    ClickClearAll(&rig.window);
    setting_test::LeftClick(&rig.window, kSizeCentre[1]);
    EXPECT_EQ(rig.window.SizeIndex(), 1);
    EXPECT_EQ(rig.clears.count, 1);
    EXPECT_TRUE(rig.canvas.calls.empty());
}

TEST(OrviSettingEraserCutterWnd, SeededInputSendsOnlyTableSizes) {
    RemoverRig rig;
    // Starts outside the table, so a table size at the end must have come from the window.
    rig.canvas.remover.size = -1e30f;
    rig.window.ShowWindow(1);
    setting_test::SeededInput(rig.window, 81, 600);
    const float sizes[] = {60, 120, 180, 240, 300};
    EXPECT_NE(std::find(std::begin(sizes), std::end(sizes), rig.canvas.remover.size),
              std::end(sizes));
    // The remover window must leave the eraser's settings alone, as the two records are separate
    // in the view.
    EXPECT_TRUE(rig.canvas.CallsStartingWith("SetEraser").empty());
}

TEST(OrviSettingEraserCutterWnd, WithoutBodyNothingHappens) {
    QWidget parent;
    OrviSettingEraserCutterWnd window;
    // The last error is cleared first, so the code read below must come from Create.
    Orvi::Error::SetError(0);
    // Create returns 1 even without Construct; the failure shows only in the last error.
    EXPECT_EQ(window.Create(&parent), 1);
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_STATE);
    engine_test::RecordingSettingView canvas;
    ClearAllCounter clears(&canvas);
    window.SetCanvasView(&canvas);
    window.SetRemoverListener(&clears);
    window.SetShowPos(Orvi::Rect{1, 2, 3, 4});
    Orvi::OrviSettingRemoverInfo info;
    // A table size that would highlight index 3, so the index of 0 below proves that SetInfo was
    // ignored.
    info.size = 240.0f;
    window.SetInfo(info);
    EXPECT_EQ(window.ShowWindow(1), 0);
    EXPECT_FALSE(window.isVisible());
    // The handlers are called directly as well, since without Construct they must cope on their
    // own and not rely on the window being hidden.
    window.OnClearAll();
    window.OnEraserSizeChanged();
    Orvi::OrviCommandEvent apply(5000, 0);
    QCoreApplication::sendEvent(&window, &apply);
    setting_test::LeftClick(&window, kSizeCentre[3]);
    EXPECT_EQ(window.SizeIndex(), 0);
    EXPECT_EQ(window.GetInfo().size, 0.0f);
    EXPECT_EQ(window.GetInfo().type, Orvi::OrviSettingRemoverInfo::CUTTER_TYPE_REMOVE);
    EXPECT_TRUE(canvas.calls.empty());
}

}  // namespace
