// Every test of a window test program starts with no keyboard modifier held.
//
// Qt keeps the modifiers of the last key event it was given as the application's keyboard state,
// and QTest sends a modifier's release with that modifier still set, as a keyboard does: after
// QTest::keyClick(widget, key, Qt::ShiftModifier), QGuiApplication::keyboardModifiers() still
// says Shift until another key event comes. A later test's touch down would then read Shift as
// held, and which test fails would depend on the order the tests ran in. Mouse buttons likewise:
// QTest keeps the buttons of its last press until their release, and sends them with every later
// mouse event, so a test that pressed without releasing left the button held for the next test's
// moves.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWidget>
#include <QtTest/QTest>

namespace kavel_test {

class NoKeysHeldListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        if (!qApp) return;
        ReleaseMouseButtons();
        if (QGuiApplication::keyboardModifiers() == Qt::NoModifier) return;
        // A release with no modifier is the key event that sets the state to none; the widget
        // only receives it and is never shown.
        QWidget sink;
        QTest::keyRelease(&sink, Qt::Key_Shift, Qt::NoModifier);
    }

private:
    // A release of each button held, which QTest and the application both take as let go.
    static void ReleaseMouseButtons() {
        const Qt::MouseButtons held =
            QTestPrivate::qtestMouseButtons | QGuiApplication::mouseButtons();
        if (held == Qt::NoButton) return;
        QWidget sink;
        for (Qt::MouseButton button :
             {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton})
            if (held & button) QTest::mouseRelease(&sink, button, {}, QPoint(1, 1));
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
    }
};

// Call once, from the static set-up of the program's application environment.
inline bool StartEveryTestWithNoKeysHeld() {
    testing::UnitTest::GetInstance()->listeners().Append(new NoKeysHeldListener);
    return true;
}

}  // namespace kavel_test
