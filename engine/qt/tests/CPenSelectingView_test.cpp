/*
 * Checks the strip of three pen items at the top of the pen setting view: which list position each
 * item stands for, which pictures it shows and how clicks switch pens. The rig supplies a created
 * view and a recording canvas. Mouse events go to the strip, and their effect is read from the
 * records the canvas got and from the view's current position.
 */
#include "Setting/CPenSelectingView.h"

#include <gtest/gtest.h>

#include <string>

#include "SettingWindowsSupport.h"

namespace {

using setting_test::NameOf;
using setting_test::PenViewRig;

TEST(CPenSelectingView, ShowsPencilInkPenAndMarkerByTheirPlaceInTheList) {
    PenViewRig rig;
    Orvi::CPenSelectingView* strip = rig.view->Strip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 480, 141));
    ASSERT_EQ(strip->ItemCount(), 3);
    // Items keep the order pencil, ink pen, marker, while an id is the pen's place in the list, so
    // the ids need not rise.
    EXPECT_EQ(strip->Item(0)->Id(), 3);
    EXPECT_EQ(strip->Item(1)->Id(), 2);
    EXPECT_EQ(strip->Item(2)->Id(), 5);
    EXPECT_EQ(strip->SelectedIconOf(1), QStringLiteral("inkpen_select"));
    EXPECT_EQ(strip->IconOf(2), QStringLiteral("marker_unselect"));
    EXPECT_EQ(strip->Preview().GetRect().left, 36);
    EXPECT_EQ(strip->Preview().GetRect().top, 90);
    EXPECT_EQ(strip->Preview().GetRect().right, 440);
    EXPECT_EQ(strip->Preview().GetRect().bottom, 141);
}

TEST(CPenSelectingView, AListWithoutTheMarkerShowsPositionZerosPicturesForIt) {
    setting_test::SettingPens pens;
    pens.WriteList(setting_test::SettingPens::Line("Brush") +
                   setting_test::SettingPens::Line("Pencil") +
                   setting_test::SettingPens::Line("InkPen"));
    QWidget owner;
    auto* view = new Orvi::CPenSettingViewWnd(&owner);
    ASSERT_TRUE(view->Create());
    Orvi::CPenSelectingView* strip = view->Strip();
    ASSERT_EQ(strip->ItemCount(), 3);
    EXPECT_EQ(strip->Item(0)->Id(), 1);
    EXPECT_EQ(strip->Item(1)->Id(), 2);
    // The list holds Brush 0, Pencil 1, InkPen 2. The marker is not found, so its item takes id 0
    // and with it the brush's pictures.
    EXPECT_EQ(strip->Item(2)->Id(), 0);
    EXPECT_EQ(strip->SelectedIconOf(2), QStringLiteral("brush_select"));
    EXPECT_EQ(strip->IconOf(2), QStringLiteral("brush_unselect"));
}

TEST(CPenSelectingView, APressOnOneItemAndAReleaseOnAnotherClicksNeither) {
    PenViewRig rig;
    rig.Attach("InkPen", 4.0f, static_cast<int>(0xFF000000u));
    rig.canvas.Clear();
    Orvi::CPenSelectingView* strip = rig.view->Strip();
    setting_test::LeftPress(strip, QPoint(100, 60));  // pencil only
    // The press alone moves the mark to the pencil. The pen itself stays at position 2, the ink
    // pen, because no click follows.
    EXPECT_EQ(strip->ChosenItem(), 0);
    setting_test::LeftRelease(strip, QPoint(380, 60));  // marker only
    EXPECT_TRUE(rig.canvas.pensSet.empty());
    EXPECT_EQ(rig.view->CurrentPosition(), 2);
}

TEST(CPenSelectingView, AClickWhereTwoItemsOverlapSwitchesToBothInOrder) {
    PenViewRig rig;
    rig.Attach("Brush", 40.0f, static_cast<int>(0xFF000000u));
    rig.canvas.Clear();
    Orvi::CPenSelectingView* strip = rig.view->Strip();
    setting_test::LeftPress(strip, QPoint(175, 60));
    // Both items take the press and the later one keeps the mark.
    EXPECT_EQ(strip->ChosenItem(), 1);
    setting_test::LeftRelease(strip, QPoint(175, 60));
    ASSERT_FALSE(rig.canvas.pensSet.empty());
    // Checking the first and last record fixes the order of the switches without fixing how many
    // records each sends.
    EXPECT_EQ(NameOf(rig.canvas.pensSet.front()), "Pencil");
    EXPECT_EQ(NameOf(rig.canvas.pensSet.back()), "InkPen");
    EXPECT_EQ(rig.view->CurrentPosition(), 2);
    EXPECT_EQ(NameOf(*rig.view->Info()), "InkPen");
    EXPECT_EQ(strip->getPenType(), QStringLiteral("InkPen"));
}

TEST(CPenSelectingView, SetPenIdMarksOnlyAPositionOfItsItems) {
    PenViewRig rig;
    Orvi::CPenSelectingView* strip = rig.view->Strip();
    strip->setPenId(5);
    EXPECT_EQ(strip->ChosenItem(), 2);
    // No item has id 7, so the mark stays on item 2, the marker with id 5.
    strip->setPenId(7);
    EXPECT_EQ(strip->ChosenItem(), 2);
    strip->setPenId(3);
    EXPECT_EQ(strip->ChosenItem(), 0);
}

}  // namespace
