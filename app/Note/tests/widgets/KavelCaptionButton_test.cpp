/*
 * Checks the caption's pin button: its fixed size, the empty rectangle it gives while hidden, and
 * that a dockable pane hands back the button it was given, checkable but not checked.
 */
#include "KavelCaptionButton.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

TEST(KavelCaptionButton, IsTheNineteenPixelPinAndEmptyWhileHidden) {
    QWidget caption;
    auto* button = new CKavelCaptionButton(&caption);
    button->move(40, 3);
    EXPECT_EQ(button->GetHit(), 9);
    EXPECT_EQ(button->GetRect(), QRect(40, 3, 19, 19));
    EXPECT_EQ(button->size(), QSize(19, 19));
    EXPECT_TRUE(button->isEnabled());

    button->hide();
    const QRect hidden = button->GetRect();
    EXPECT_TRUE(hidden.isEmpty());
    // Hiding empties the size but keeps the position, so showing it again restores the full
    // rectangle without another move.
    EXPECT_EQ(hidden.topLeft(), QPoint(40, 3));
    EXPECT_EQ(hidden.size(), QSize(0, 0));
    EXPECT_EQ(button->sizeHint(), QSize(0, 0));

    button->show();
    EXPECT_EQ(button->GetRect(), QRect(40, 3, 19, 19));
}

TEST(KavelCaptionButton, ReplacesThePanesPin) {
    CKavelDockablePane pane(QStringLiteral("Library"));
    auto* button = new CKavelCaptionButton;
    pane.SetPinButton(button);
    EXPECT_EQ(pane.GetPinButton(), button);
    EXPECT_TRUE(button->isCheckable());
    EXPECT_FALSE(button->isChecked());
}

}  // namespace
