/*
 * Checks a small floating tool window that shows a picked colour, has a close button and can be
 * dragged by its grip. Closing it by the button or hiding it directly both end in one call to the
 * listener, which a counter records. Commands are sent to the window synchronously, so their
 * effect can be checked right after each send.
 */
#include "Setting/OrviColorPickerWnd.h"

#include <gtest/gtest.h>

#include <QImage>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CSingleButtonBitmap.h"
#include "SettingWindowsSupport.h"

namespace {

using Orvi::OrviColorPickerWnd;

class PickerCloseCounter : public OrviColorPickerWnd::OrviColorPickerWndListener {
public:
    void OnFloatingColorPickerClosed() override { ++closed; }
    int closed = 0;
};

TEST(OrviColorPickerWnd, IsMadeHiddenAtItsPlaceAsAToolWindowOfItsParent) {
    // Parent and counter are declared before the picker so that they outlive it. The picker is on
    // the stack and a child of the parent: were the parent destroyed first, it would try to delete
    // the picker.
    QWidget parent;
    PickerCloseCounter counter;
    OrviColorPickerWnd picker(&parent, &counter);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_TRUE(picker.isWindow());
    EXPECT_EQ(picker.parentWidget(), &parent);
    EXPECT_EQ(picker.geometry(), QRect(120, 100, 200, 60));
    // In the window's own coordinates: the button ends at x = 140 + 60 = 200, flush with the right
    // edge.
    EXPECT_EQ(picker.CloseButton()->geometry(), QRect(140, 3, 60, 56));
    EXPECT_EQ(picker.CloseButton()->Id(), OrviColorPickerWnd::kCloseId);
}

TEST(OrviColorPickerWnd, CloseKeyAndHideEachTellTheListenerOnce) {
    QWidget parent;
    PickerCloseCounter counter;
    OrviColorPickerWnd picker(&parent, &counter);
    picker.show();
    ASSERT_TRUE(picker.isVisible());
    // The click also hides the window, yet the count rises by one, so closing and the hide it
    // causes must not both notify.
    setting_test::LeftClick(picker.CloseButton(), QPoint(5, 5));
    EXPECT_EQ(counter.closed, 1);
    EXPECT_FALSE(picker.isVisible());

    picker.show();
    picker.hide();
    EXPECT_EQ(counter.closed, 2);
    EXPECT_FALSE(picker.isVisible());

    // The other items' command and commands with a code change nothing.
    picker.show();
    Orvi::OrviCommandEvent item(OrviColorPickerWnd::kItemId, 0);
    QCoreApplication::sendEvent(&picker, &item);
    Orvi::OrviCommandEvent coded(OrviColorPickerWnd::kCloseId, 1);
    QCoreApplication::sendEvent(&picker, &coded);
    EXPECT_EQ(counter.closed, 2);
    EXPECT_TRUE(picker.isVisible());
}

TEST(OrviColorPickerWnd, TheSwatchShowsTheColourOpaque) {
    QWidget parent;
    OrviColorPickerWnd picker(&parent, nullptr);
    picker.setColor(0x00336699);
    const QImage look = setting_test::Rendered(picker.Swatch());
    // The input has alpha 0 and is drawn with alpha FF. Red and blue keep their places here.
    EXPECT_EQ(look.pixel(30, 28), 0xFF336699u);
    picker.hide();  // without a listener
}

TEST(OrviColorPickerWnd, TheGripDragsTheWindowWithThePointer) {
    QWidget parent;
    OrviColorPickerWnd picker(&parent, nullptr);
    picker.show();
    const QPoint start = picker.pos();
    setting_test::LeftPress(&picker, QPoint(15, 30));
    // The pointer moves from (15, 30) to (45, 50), so the window must shift by (30, 20).
    setting_test::Mouse(&picker, QEvent::MouseMove, QPoint(45, 50), Qt::NoButton, Qt::LeftButton);
    setting_test::LeftRelease(&picker, QPoint(45, 50));
    // Offscreen the system cannot move windows: the window follows the pointer itself.
    EXPECT_EQ(picker.pos(), start + QPoint(30, 20));
    // With no button held the drag is over, so a further move must leave the window where it was.
    setting_test::Mouse(&picker, QEvent::MouseMove, QPoint(90, 50), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(picker.pos(), start + QPoint(30, 20));
}

}  // namespace
