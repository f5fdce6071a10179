// The zoom bar of the status bar in the real program: the slider's thumb dragged to the track's
// end stays on the track, clear of the zoom-in button.

#include <gtest/gtest.h>

#include <string>

#include "kavel_test/Journey.h"

// A namespace of its own: the journeys are compiled together.
namespace zoom_bar_journey {

using kavel_test::Control;
using kavel_test::Journey;
using kavel_test::Tree;

// The zoom bar's thumb: the picture button of the slider that shares the zoom-in button's bar
// (the pen form's size slider has a thumb of the same kind).
const Control* ZoomThumb(const Tree& tree, const Control& plus) {
    return tree.first([&](const Control& c) {
        if (c.command != 33013) return false;
        const Control* slider = tree.byId(c.parent);
        return slider != nullptr && slider->parent == plus.parent;
    });
}

TEST(ZoomBarJourney, TheThumbDraggedToTheEndStaysClearOfThePlusButton) {
    Journey journey;
    journey.passFirstStart();
    journey.newNote();
    const Control plus = journey.waitControl(
        [](const Control& c) { return c.text == "plusIcon" && c.visible; }, "the zoom-in button");
    const Tree before = journey.look();
    const Control* thumb = ZoomThumb(before, plus);
    ASSERT_NE(thumb, nullptr) << "the zoom slider's thumb";
    const Control start = *thumb;
    // The thumb dragged past the track's right end, onto the zoom-in button and beyond.
    journey.drag(start.rect.center(), {plus.rect.x + plus.rect.w + 40, start.rect.center().y}, 12);
    journey.waitFor(
        [&](const Tree& t) {
            const Control* now = ZoomThumb(t, plus);
            return now != nullptr && now->rect.x > start.rect.x;
        },
        "the thumb moved right");
    journey.waitStill();
    journey.save("dragged");
    const Tree tree = journey.look();
    const Control* end = ZoomThumb(tree, plus);
    ASSERT_NE(end, nullptr);
    const Control* slider = tree.byId(end->parent);
    ASSERT_NE(slider, nullptr);
    EXPECT_LE(end->rect.x + end->rect.w, plus.rect.x) << "the thumb covers the zoom-in button ";
    EXPECT_LE(end->rect.x + end->rect.w, slider->rect.x + slider->rect.w) << "off the track";
    EXPECT_GE(end->rect.x + end->rect.w, slider->rect.x + slider->rect.w - 1)
        << "the thumb stopped short of the track's end";
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace zoom_bar_journey
