// A stroke still being drawn when the program's window goes away (the window manager shows the
// desktop, the release is made elsewhere) is kept: a stroke of its own, one undo step.

#include <gtest/gtest.h>

#include <string>

#include "kavel_test/Journey.h"

namespace {

using kavel_test::Control;
using kavel_test::Journey;
using kavel_test::Tree;

}  // namespace

namespace {

// The Toolbox's Undo button.
Control UndoButton(Journey& journey) {
    return journey.waitControl(
        [](const Control& c) { return c.className == "CSelectButton" && c.toolTip == "Undo"; },
        "the Toolbox's Undo button");
}

// Undo clicked while it is enabled, each click waited for until it takes something off the
// page: how many steps there were.
int UndoSteps(Journey& journey, const Control& canvas) {
    int steps = 0;
    while (steps <= 10) {
        const kavel_test::Image before = journey.waitStill(canvas.rect);
        const Control undo = UndoButton(journey);
        if (!undo.enabled) break;
        journey.click(undo);
        ++steps;
        journey.waitFor(
            [&](const Tree&) {
                return journey.screenshot(canvas.rect).countDifferent(before) > 100;
            },
            "undo step " + std::to_string(steps) + " taking a stroke off the page");
    }
    return steps;
}

// A stroke the mouse was drawing when the window went away (the desktop shown by the window
// manager's key, the release made elsewhere): back on the window, the next stroke is a stroke of
// its own and the note holds both, each one undo step.
TEST(StrokeJourney, AStrokeOpenWhenTheWindowHidesIsKept) {
    Journey journey;
    journey.passFirstStart();
    journey.menu({"File", "New", "Note"});
    const Control canvas = journey.waitCanvas();
    const Control frame = journey.waitMainWindow();
    // The note has settled: its zoom toast has gone.
    journey.waitNone([](const Control& c) { return c.className == "CZoomToast" && c.visible; },
                     "the zoom toast gone");
    const kavel_test::Image blank = journey.waitStill(canvas.rect);
    kavel_test::XSession& x = journey.x();
    x.move(canvas.rect.at(0.3, 0.3));
    x.press();
    // Each move once the ink of the one before has settled, as a hand draws.
    for (int i = 1; i <= 10; ++i) {
        journey.waitStill(canvas.rect);
        x.move(canvas.rect.at(0.3 + 0.04 * i, 0.3));
    }
    const kavel_test::Image drawn = journey.waitStill(canvas.rect);
    // The window manager's key shows the desktop: the program's windows are hidden.
    const auto mainWindowMapped = [&journey, &frame](bool mapped) {
        journey.waitFor(
            [&](const Tree&) {
                for (const kavel_test::XWindow& w : journey.programWindows())
                    if (w.id == frame.winId) return w.mapped == mapped;
                return false;
            },
            mapped ? "the main window shown again" : "the main window hidden");
    };
    journey.key("super+d");
    mainWindowMapped(false);
    x.move({5, 5});
    x.release();
    journey.key("super+d");
    mainWindowMapped(true);
    journey.waitMainWindow();
    journey.waitCanvas();
    // The stroke is still shown (its ink as it was drawn, give or take its edges), and on the
    // page already: it can be undone.
    const int ink = drawn.countDifferent(blank);
    ASSERT_GT(ink, 200);
    EXPECT_LT(journey.waitStill(canvas.rect).countDifferent(drawn), ink / 2);
    journey.waitFor(
        [](const Tree& t) {
            const Control* undo = t.first([](const Control& c) {
                return c.className == "CSelectButton" && c.toolTip == "Undo";
            });
            return undo != nullptr && undo->enabled;
        },
        "Undo enabled by the stroke the window's hiding ended");
    journey.drag(canvas.rect.at(0.3, 0.6), canvas.rect.at(0.7, 0.6));
    journey.waitStill(canvas.rect);
    EXPECT_EQ(UndoSteps(journey, canvas), 2);
}

}  // namespace
