/*
 * Checks a picture button's states, the command it sends to its parent and what it paints. Mouse
 * and leave events move it between up, down and hover, and each release sends the command as a
 * custom event that the test parent collects. Hold mode freezes the down look without stopping the
 * commands. The drawing tests render the button into an image, and one of them reads pixels back.
 */
#include "Setting/CSingleButtonBitmap.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "orvi/String.h"

namespace {

using Orvi::CSingleButtonBitmap;

class ButtonTestParent : public QWidget {
public:
    // Takes the command events out of the normal handling and keeps their numbers in order of
    // arrival, so that a test can count the releases.
    bool event(QEvent* e) override {
        if (e->type() == Orvi::OrviCommandEvent::EventType()) {
            auto* c = static_cast<Orvi::OrviCommandEvent*>(e);
            commands.push_back(c->command);
            EXPECT_EQ(c->code, 0);
            return true;
        }
        return QWidget::event(e);
    }
    std::vector<int> commands;
};

void ButtonMouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(x, y), QPointF(x, y), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void ButtonLeave(QWidget* w) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
}

TEST(CSingleButtonBitmap, ReleasesSendTheCommandAndHoldKeepsTheDownLook) {
    ButtonTestParent parent;
    auto* button = new CSingleButtonBitmap();
    button->Create(0, 0, 40, 30, &parent, 1234567);
    EXPECT_EQ(button->LoadBitmaps(5202, 5202, 0, 24, 0), 1);
    EXPECT_EQ(button->State(), CSingleButtonBitmap::ON_UP);

    ButtonMouse(button, QEvent::MouseButtonPress, 5, 5, Qt::LeftButton);
    EXPECT_EQ(button->State(), CSingleButtonBitmap::ON_DOWN);
    ButtonMouse(button, QEvent::MouseButtonRelease, 5, 5, Qt::NoButton);
    EXPECT_EQ(button->State(), CSingleButtonBitmap::ON_UP);
    EXPECT_EQ(parent.commands, std::vector<int>{1234567});

    // A release whose press began elsewhere still sends the command.
    ButtonMouse(button, QEvent::MouseButtonRelease, 5, 5, Qt::NoButton);
    EXPECT_EQ(parent.commands.size(), 2u);

    // While held, the button keeps the down look through a release, a move and a leave. The
    // release still sends its command, the third.
    button->setHold(true);
    ButtonMouse(button, QEvent::MouseButtonPress, 5, 5, Qt::LeftButton);
    ButtonMouse(button, QEvent::MouseButtonRelease, 5, 5, Qt::NoButton);
    ButtonMouse(button, QEvent::MouseMove, 6, 6, Qt::NoButton);
    ButtonLeave(button);
    EXPECT_EQ(button->State(), CSingleButtonBitmap::ON_DOWN);
    EXPECT_EQ(parent.commands.size(), 3u);
    // Loading pictures resets the state to up even though hold is still on.
    button->LoadBitmaps(5202, 5202, 0, 24, 0);
    EXPECT_EQ(button->State(), CSingleButtonBitmap::ON_UP);

    button->setHold(false);
    ButtonMouse(button, QEvent::MouseMove, 6, 6, Qt::NoButton);
    EXPECT_EQ(button->State(), CSingleButtonBitmap::ON_HOVER);
    ButtonLeave(button);
    EXPECT_EQ(button->State(), CSingleButtonBitmap::ON_UP);
}

TEST(CSingleButtonBitmap, ASwatchWithoutHoverPictureShowsItsColourWhenHovered) {
    ButtonTestParent parent;
    auto* swatch = new CSingleButtonBitmap();
    swatch->Create(0, 0, 20, 20, &parent, 5);
    swatch->LoadBitmaps(5202, 0, 0, 24, 0);                 // a red frame when up or down
    // The low bytes are 00, FF, 00 and FF, which come out as the opaque green 0xFF00FF00 expected
    // below.
    swatch->SetBackgoundColor(0x100, 0x1FF, 0x100, 0x1FF);  // only the low bytes count
    ButtonMouse(swatch, QEvent::MouseMove, 3, 3, Qt::NoButton);
    // Asserted rather than expected, because the pixels below mean nothing in another state.
    ASSERT_EQ(swatch->State(), CSingleButtonBitmap::ON_HOVER);
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    swatch->render(&image);
    for (int y = 0; y < 20; y += 5)
        for (int x = 0; x < 20; x += 5) EXPECT_EQ(image.pixel(x, y), 0xFF00FF00u) << x << "," << y;

    // Up, it shows the down picture over its colour.
    ButtonLeave(swatch);
    // Cleared again so that the green of the hover drawing cannot show through in the second one.
    image.fill(Qt::transparent);
    swatch->render(&image);
    EXPECT_EQ(image.pixel(10, 10), 0xFFFF0000u);
}

TEST(CSingleButtonBitmap, MultiModeAndTitlesDrawWithoutHarm) {
    ButtonTestParent parent;
    auto* button = new CSingleButtonBitmap();
    button->Create(0, 0, 120, 40, &parent, 9);
    // The zeros leave some of the nine pictures out, so drawing has to cope with gaps.
    const unsigned ids[9] = {5202, 5202, 5202, 5202, 0, 5202, 0, 0, 0};
    button->LoadBitmaps(ids, 24, 0);
    button->SetMode(CSingleButtonBitmap::BUTTON_MODE_MULTI_HORIZONTAL);
    auto* title = new Orvi::String();
    ASSERT_TRUE(title->Construct("OK"));
    button->SetTitle(title);
    button->setImageAlpha(0.5f);
    button->SetBackgroundFront(true);
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    button->render(&image);
    // The mode changes with the pictures, title and opacity left as they are, so both layouts draw
    // from one load. No pixels are compared.
    button->SetMode(CSingleButtonBitmap::BUTTON_MODE_MULTI_VERTICAL);
    button->render(&image);
}

}  // namespace
