/*
 * Checks a frameless popup with real Qt windows: what ShowWindow answers, when the popup hides,
 * that it paints nothing itself and that it leaves engine commands alone. The hiding test needs
 * the order show, activate, wait, because a change of active window arrives through the event
 * loop. The painting test compares an image with a copy taken beforehand, so one altered pixel is
 * enough to fail it.
 */
#include "orvi/OrviTextSettingContextMenuWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "CommandEvent/OrviCommandEvent.h"

namespace {

using Orvi::OrviTextSettingContextMenuWnd;

TEST(OrviTextSettingContextMenuWnd, IsAFramelessToolWindowKnownByItsClassName) {
    OrviTextSettingContextMenuWnd popup;
    EXPECT_STREQ(popup.metaObject()->className(), "Orvi::OrviTextSettingContextMenuWnd");
    EXPECT_TRUE(popup.inherits("QWidget"));
    EXPECT_TRUE(popup.isWindow());
    EXPECT_EQ(popup.windowType(), Qt::Tool);
    EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(popup.isVisible());

    // ShowWindow answers whether the popup was visible before the call. The calls with 1, 5, 0 and
    // 0 therefore give 0, 1, 1 and 0.
    EXPECT_EQ(popup.ShowWindow(1), 0);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.ShowWindow(5), 1);
    EXPECT_EQ(popup.ShowWindow(0), 1);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.ShowWindow(0), 0);
}

TEST(OrviTextSettingContextMenuWnd, HidesAsSoonAsTheMainWindowIsActivated) {
    QWidget main;
    main.setGeometry(100, 100, 400, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    OrviTextSettingContextMenuWnd popup;
    popup.setGeometry(510, 100, 120, 40);
    popup.ShowWindow(1);
    popup.activateWindow();
    // The popup must really be the active window first, or activating the main window would be no
    // change and the hiding would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
    EXPECT_TRUE(popup.isVisible());

    // A click on the popup changes nothing.
    QTest::mouseClick(&popup, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(popup.isVisible());

    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_FALSE(popup.isVisible());

    // Shown again, it stays until the next change of window.
    popup.ShowWindow(1);
    popup.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
    EXPECT_TRUE(popup.isVisible());
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_FALSE(popup.isVisible());
}

TEST(OrviTextSettingContextMenuWnd, DrawsNothingOfItsOwn) {
    OrviTextSettingContextMenuWnd popup;
    popup.resize(120, 40);
    popup.ShowWindow(1);
    // A child is drawn as usual: the popup leaves every pixel outside it as it was.
    QPushButton child(QStringLiteral("x"), &popup);
    child.setGeometry(80, 0, 40, 40);
    // Hidden explicitly, so DrawChildren finds nothing to draw until show() further down.
    child.hide();

    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    // A translucent fill that is neither black nor white, so that clearing, blending or an opaque
    // background would each alter it.
    image.fill(QColor(51, 102, 153, 200));
    const QImage before = image.copy();
    popup.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image, before);

    // The same through a painter, over a part of the image.
    QPainter painter(&image);
    popup.render(&painter, QPoint(0, 0), QRegion(0, 0, 60, 20), QWidget::DrawChildren);
    painter.end();
    EXPECT_EQ(image, before);

    // The probe itself sees paint: a shown child changes the image.
    child.show();
    popup.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_NE(image, before);
}

TEST(OrviTextSettingContextMenuWnd, LeavesEngineCommandsUnhandled) {
    OrviTextSettingContextMenuWnd popup;
    // sendEvent returns the receiver's answer, so false means the popup did not take the command.
    // The view, by contrast, handles 9998 as a repaint.
    for (int command : {1, 9998, 9999, 70000}) {
        Orvi::OrviCommandEvent event(command, 0);
        EXPECT_FALSE(QCoreApplication::sendEvent(&popup, &event)) << command;
    }
}

}  // namespace
