// The overlay's capture rectangle: its starting place, the handle zones and cursors, drags on
// each handle (the smallest side, the area's edges, leaving the area), resizing, and the
// preview's fitted size.

#include "Object/MapPage/MapCaptureFrame.h"

#include <gtest/gtest.h>

namespace {

using F = MapCaptureFrame;

// An overlay of 684 × 738: rectangle (171, 184)-(513, 553), area top 50, bottom 677.
F Frame() {
    F f;
    f.Init(684, 738);
    return f;
}

TEST(MapCaptureFrame, StartsCentredAtHalfSize) {
    const F f = Frame();
    EXPECT_EQ(f.Rect(), (MapRect{171, 184, 513, 553}));
    EXPECT_EQ(f.Area(), (MapRect{0, 50, 684, 677}));
    EXPECT_FALSE(f.Dragging());
}

struct ZoneCase {
    const char* what;
    int x, y;
    uint8_t zones;
    F::Cursor cursor;
};

TEST(MapCaptureFrame, HandleZonesAndCursors) {
    const F f = Frame();
    // Centre (342, 368).
    const ZoneCase cases[] = {
        {"top-left inside", 171 + 13, 184 + 13, F::kTopLeft, F::Cursor::kSizeNWSE},
        {"top-left 14 in", 171 + 14, 184, 0, F::Cursor::kArrow},
        {"top-left just outside", 171 - 5, 184 - 5, F::kTopLeft, F::Cursor::kSizeNWSE},
        {"top-left 6 outside", 171 - 6, 184 - 1, 0, F::Cursor::kArrow},
        {"outside on one axis only", 171 - 3, 184 + 3, 0, F::Cursor::kArrow},
        {"top-right", 513 - 2, 184 + 2, F::kTopRight, F::Cursor::kSizeNESW},
        {"top-right outside", 513 + 3, 184 - 3, F::kTopRight, F::Cursor::kSizeNESW},
        {"bottom-left", 171 + 1, 553 - 1, F::kBottomLeft, F::Cursor::kSizeNESW},
        {"bottom-right", 513, 553, F::kBottomRight, F::Cursor::kSizeNWSE},
        {"bottom-right outside", 513 + 5, 553 + 5, F::kBottomRight, F::Cursor::kSizeNWSE},
        {"top middle", 342 + 13, 184 - 5, F::kTop, F::Cursor::kSizeNS},
        {"top middle too far", 342 + 14, 184, 0, F::Cursor::kArrow},
        {"bottom middle", 342, 553 + 5, F::kBottom, F::Cursor::kSizeNS},
        {"left middle", 171 + 5, 368 - 13, F::kLeft, F::Cursor::kSizeWE},
        {"right middle", 513 - 5, 368, F::kRight, F::Cursor::kSizeWE},
        {"right middle 6 off", 513 + 6, 368, 0, F::Cursor::kArrow},
        {"inside away from handles", 300, 300, 0, F::Cursor::kArrow},
        {"far outside", 10, 60, 0, F::Cursor::kArrow},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.Zones(c.x, c.y), c.zones);
        EXPECT_EQ(f.CursorAt(c.x, c.y), c.cursor);
    }
}

TEST(MapCaptureFrame, TheLaterZoneSetsTheCursorOnASmallRectangle) {
    F f = Frame();
    // 21 wide: the top-left corner's and the top middle's zones meet.
    f.SetRect({100, 100, 121, 200});
    EXPECT_EQ(f.Zones(110, 100), F::kTopLeft | F::kTopRight | F::kTop);
    EXPECT_EQ(f.CursorAt(110, 100), F::Cursor::kSizeNS);
}

struct DragCase {
    const char* what;
    int pressX, pressY, moveX, moveY;
    MapRect expected;
    bool dragging;
};

TEST(MapCaptureFrame, DragsOnEachHandle) {
    const DragCase cases[] = {
        {"top-left", 175, 188, 155, 198, {151, 194, 513, 553}, true},
        {"bottom-right", 510, 550, 530, 560, {171, 184, 533, 563}, true},
        {"top-right", 510, 186, 520, 176, {171, 174, 523, 553}, true},
        {"bottom-left", 173, 551, 163, 571, {161, 184, 513, 573}, true},
        {"top", 342, 184, 300, 150, {171, 150, 513, 553}, true},
        {"bottom", 342, 553, 342, 600, {171, 184, 513, 600}, true},
        {"left", 171, 368, 100, 368, {100, 184, 513, 553}, true},
        {"right", 513, 368, 600, 400, {171, 184, 600, 553}, true},
        // Down to 21 pixels, and not one further.
        {"left to 21", 171, 368, 492, 368, {492, 184, 513, 553}, true},
        {"left past 21", 171, 368, 493, 368, {171, 184, 513, 553}, true},
        {"bottom past 21", 342, 553, 342, 204, {171, 184, 513, 553}, true},
        // The top edge stops 50 below the client top.
        {"top past the area", 342, 184, 342, 50, {171, 50, 513, 553}, true},
        // Leaving the area ends the drag.
        {"top out of the area", 342, 184, 342, 49, {171, 184, 513, 553}, false},
        // A press inside away from handles moves nothing.
        {"inside, no handle", 300, 300, 350, 350, {171, 184, 513, 553}, true},
        // Just outside a corner: a resize cursor, but no drag.
        {"outside a corner", 167, 180, 100, 100, {171, 184, 513, 553}, false},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        F f = Frame();
        f.Press(c.pressX, c.pressY);
        f.Move(c.moveX, c.moveY);
        EXPECT_EQ(f.Rect(), c.expected);
        EXPECT_EQ(f.Dragging(), c.dragging);
    }
}

TEST(MapCaptureFrame, AClampedEdgeFollowsTheLastPointer) {
    F f = Frame();
    f.Press(171, 368);
    f.Move(50, 368);
    EXPECT_EQ(f.Rect().left, 50);
    // Moves are relative to the last position.
    f.Move(60, 368);
    EXPECT_EQ(f.Rect().left, 60);
    f.Release();
    EXPECT_FALSE(f.Dragging());
    f.Move(10, 368);
    EXPECT_EQ(f.Rect().left, 60);
}

TEST(MapCaptureFrame, ResizingMovesTheRectangleByHalfTheChange) {
    F f = Frame();
    f.Resize(704, 738);
    EXPECT_EQ(f.Rect(), (MapRect{181, 184, 523, 553}));
    f.Resize(704, 758);
    EXPECT_EQ(f.Rect(), (MapRect{181, 194, 523, 563}));
    EXPECT_EQ(f.Area(), (MapRect{0, 50, 704, 697}));
    // An area narrower than the rectangle: the rectangle takes its sides.
    f.Resize(300, 400);
    EXPECT_EQ(f.Rect(), (MapRect{0, 50, 300, 339}));
}

TEST(MapPreview, FitsLargePicturesInto680) {
    const struct {
        int w, h, fw, fh;
    } cases[] = {{700, 400, 680, 388}, {679, 679, 679, 679},   {680, 10, 680, 10},
                 {400, 700, 388, 680}, {1000, 1000, 680, 680}, {100, 50, 100, 50},
                 {0, 10, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const map_preview::Size s = map_preview::Fit(c.w, c.h);
        EXPECT_EQ(s.width, c.fw);
        EXPECT_EQ(s.height, c.fh);
    }
}

}  // namespace
