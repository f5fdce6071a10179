/*
 * Checks the small records a control works with: conversion between canvas and view coordinates,
 * the pressed zone, the repair of touch sequences and the pens chosen by number. Most tests walk a
 * table of inputs and expected answers with a fresh record for each row. The touch filter is the
 * exception, since one filter keeps its state across all steps and their order matters. For
 * coordinates, AcceptHostAnswer decides whether the numbers filled in are kept or replaced by
 * defaults before a conversion uses them.
 */
#include "OrviControlBase/ControlRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orvi/MotionEvent.h"
#include "orvi/OrviControlGeometry.h"

namespace {

using Orvi::ControlCoordinateInfo;
using Orvi::ControlTouchState;
using Orvi::PointF;
using Orvi::RectF;

TEST(ControlCoordinateInfo, WithoutAHostViewAndCanvasCoincide) {
    // A default record has ratio 1 and zero pan and frame origin, so both directions leave the
    // numbers exactly as they are.
    ControlCoordinateInfo info;
    RectF r{12.5f, -3, 40, 80};
    info.ToView(&r);
    EXPECT_EQ(r.left, 12.5f);
    EXPECT_EQ(r.top, -3);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 80);
    info.ToCanvas(&r);
    EXPECT_EQ(r.left, 12.5f);
    EXPECT_EQ(r.bottom, 80);
    // Null is accepted and ignored. The cast picks between the rectangle and the point overload,
    // which a bare nullptr would leave ambiguous.
    info.ToView(static_cast<RectF*>(nullptr));
    info.ToCanvas(static_cast<PointF*>(nullptr));
}

TEST(ControlCoordinateInfo, PanRatioAndFrameOriginBothWays) {
    ControlCoordinateInfo info;
    info.panX = 10;
    info.panY = 20;
    info.ratio = 2;
    info.frame = {100, 50, 700, 950};
    PointF p{15, 30};
    info.ToView(&p);
    EXPECT_EQ(p.x, 110);  // (15 - 10) * 2 + 100
    EXPECT_EQ(p.y, 70);   // (30 - 20) * 2 + 50
    // The way back undoes the steps in reverse order: (110 - 100) / 2 + 10 = 15. These numbers are
    // exact in float, so plain equality holds.
    info.ToCanvas(&p);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 30);

    RectF r{10, 20, 60, 45};
    info.ToView(&r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    // Both corners are converted like points: (60 - 10) * 2 + 100 = 200 for the right edge and (45
    // - 20) * 2 + 50 = 100 for the bottom.
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 100);
    info.ToCanvas(&r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 60);
    EXPECT_EQ(r.bottom, 45);
}

TEST(ControlCoordinateInfo, AHostAnswerThatCannotConvertIsNoAnswer) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each refused row has one bad number. A ratio of 0 could not be undone by ToCanvas, which
    // divides by it, while 1e-6 shows that a very small positive ratio is still accepted.
    const struct {
        const char* name;
        float panX, panY, ratio, frameLeft, frameBottom;
        bool usable;
    } cases[] = {
        {"ordinary", 10, 20, 2, 100, 500, true},
        {"small ratio", 0, 0, 1e-6f, 0, 0, true},
        {"ratio 0", 10, 20, 0, 100, 500, false},
        {"negative ratio", 10, 20, -1, 100, 500, false},
        {"ratio NaN", 10, 20, nan, 100, 500, false},
        {"ratio inf", 10, 20, inf, 100, 500, false},
        {"pan NaN", nan, 20, 2, 100, 500, false},
        {"pan -inf", 10, -inf, 2, 100, 500, false},
        {"frame inf", 10, 20, 2, inf, 500, false},
        {"frame NaN", 10, 20, 2, 100, nan, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlCoordinateInfo info;
        info.panX = c.panX;
        info.panY = c.panY;
        info.ratio = c.ratio;
        info.frame = {c.frameLeft, 0, 800, c.frameBottom};
        // The call both judges and changes the record, so it has to come after all fields are
        // filled in and before the first conversion.
        EXPECT_EQ(info.AcceptHostAnswer(), c.usable);
        if (c.usable) {
            EXPECT_EQ(info.ratio, c.ratio);
            EXPECT_EQ(info.panX, c.panX);
        } else {
            // The defaults are kept, so a conversion still gives finite values.
            EXPECT_EQ(info.ratio, 1.0f);
            EXPECT_EQ(info.panX, 0);
            EXPECT_EQ(info.panY, 0);
            EXPECT_EQ(info.frame.left, 0);
            EXPECT_EQ(info.frame.bottom, 0);
        }
    }
}

TEST(ControlTouchState, ZoneTests) {
    // Zone 0 rotates, 9 moves and -1 means nothing is pressed. Zones 1 to 8 resize and fall into
    // three separate groups: corners 1, 3, 6 and 8, ends 2 and 7, sides 4 and 5.
    const struct {
        int zone;
        bool rotate, resize, corner, side, end, move, pressed;
    } cases[] = {
        {-1, false, false, false, false, false, false, false},
        {0, true, false, false, false, false, false, true},
        {1, false, true, true, false, false, false, true},
        {2, false, true, false, false, true, false, true},
        {3, false, true, true, false, false, false, true},
        {4, false, true, false, true, false, false, true},
        {5, false, true, false, true, false, false, true},
        {6, false, true, true, false, false, false, true},
        {7, false, true, false, false, true, false, true},
        {8, false, true, true, false, false, false, true},
        {9, false, false, false, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        ControlTouchState s;
        s.zone = c.zone;
        EXPECT_EQ(s.IsRotateZonePressed(), c.rotate);
        EXPECT_EQ(s.IsResizeZonePressed(), c.resize);
        EXPECT_EQ(s.IsCornerZonePressed(), c.corner);
        EXPECT_EQ(s.IsSideZonePressed(), c.side);
        EXPECT_EQ(s.IsEndZonePressed(), c.end);
        EXPECT_EQ(s.IsMoveZonePressed(), c.move);
        EXPECT_EQ(s.IsPressed(), c.pressed);
    }
    ControlTouchState s;
    EXPECT_EQ(s.index, -1);
    EXPECT_EQ(s.zone, -1);
    // Both fields are given real values first, so the checks after Reset cannot pass on the
    // defaults alone.
    s.index = 3;
    s.zone = 9;
    s.Reset();
    EXPECT_EQ(s.index, -1);
    EXPECT_FALSE(s.IsPressed());
}

TEST(CTouchSequenceFilter, ASequenceAlwaysStartsWithADown) {
    const struct {
        int in;
        int out;
    } steps[] = {
        {2, 0},                  // a move before any down becomes a down
        {2, 2}, {1, 1},          // the up ends the sequence
        {1, 0},                  // an up with no down before it
        {1, 1}, {0, 0}, {3, 3},  // other actions pass unchanged and keep the state
        {2, 2},
    };
    // The same filter sees every step. A stray up that was turned into a down leaves a sequence
    // open, so the next up passes unchanged and closes it.
    Orvi::CTouchSequenceFilter filter;
    Orvi::MotionEvent e;
    ASSERT_TRUE(e.Construct());
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        e.SetAction(s.in);
        filter.Filter(&e);
        EXPECT_EQ(e.GetAction(), s.out);
    }
    filter.Filter(nullptr);
}

TEST(ControlPen, EveryNumberMakesAFreshPen) {
    // Numbers without a pen of their own, here 10 and -1, give a solid opaque black line of width
    // 1. The top byte of argb is the alpha, so 0x64 stands for 100 of 255.
    const struct {
        int number;
        float width;
        uint32_t argb;
        bool dashed, round;
    } cases[] = {
        {0, 2.5f, 0x640000FFu, false, false},  {1, 4.0f, 0xFF048CFFu, false, false},
        {2, 4.0f, 0x64048CFFu, true, false},   {3, 1.0f, 0x40000000u, false, false},
        {4, 1.0f, 0x64000000u, false, false},  {5, 1.0f, 0xFF000000u, false, false},
        {6, 1.0f, 0xFF048CFFu, false, true},   {7, 1.0f, 0xFF000000u, false, false},
        {8, 1.0f, 0xFF000000u, false, false},  {9, 4.0f, 0xFF0099CCu, false, false},
        {10, 1.0f, 0xFF000000u, false, false}, {-1, 1.0f, 0xFF000000u, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const Orvi::ControlPenSpec pen = Orvi::ControlPenFor(c.number);
        EXPECT_EQ(pen.width, c.width);
        EXPECT_EQ(pen.argb, c.argb);
        EXPECT_EQ(pen.dashed, c.dashed);
        EXPECT_EQ(pen.round, c.round);
    }
    // Pen 2 after pen 0: nothing of the earlier pen stays.
    Orvi::ControlPenFor(0);
    EXPECT_EQ(Orvi::ControlPenFor(2).width, 4.0f);
    // The alpha byte is replaced, not multiplied, and the three colour bytes stay as they were.
    EXPECT_EQ(Orvi::WithAlpha(0xFFFFFFFFu, 0x40), 0x40FFFFFFu);
}

}  // namespace
