/*
 * Builds pen samples with both forms of Construct, with addBatch and with getPenEvent, then reads
 * them back to pin down how PenEvent decodes, stores and maps them. A PenEvent starts as an empty
 * handle and can be built once, so the tests take a new one wherever they need another sample.
 * Construct normalises the action and tool type, while the setters store raw values. Scale and
 * delta apply to current and historical coordinates alike. Failures are checked through the return
 * value and, in places, the last error kept by Error.
 */
#include "orvi/PenEvent.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "orvi/Error.h"
#include "orvi/MotionEvent.h"

namespace {

using Orvi::Error;
using Orvi::PenEvent;

// Builds one fixed sample: down at 1000, event at 1016, pointer 0 at (x, y), pointer 1 at (7, 9),
// then pressure, tilt and orientation. The three fractions differ so that a swapped argument shows
// up. Construct's result is passed on for the caller to assert.
bool Make(PenEvent& e, int packedAction, int toolType = PenEvent::TOOLTYPE_ORVI, float x = 100,
          float y = 40) {
    return e.Construct(packedAction, toolType, 1000, 1016, x, y, 7, 9, 0.5f, 0.25f, 0.125f);
}

TEST(PenEvent, PackedActionsAndToolTypes) {
    // The low byte carries the action and the next byte the pointer index, so 0x0105 is 5 for
    // pointer 1. Higher bits are dropped: INT_MIN leaves 0 in both bytes and reads as a plain
    // down, while -1 leaves 0xFF in both.
    const struct {
        int packed;
        int action;
        int pointer;
    } actions[] = {
        {0x0000, PenEvent::ACTION_DOWN, 0},
        {0x0105, PenEvent::ACTION_POINTER_DOWN, 1},
        {0x0206, PenEvent::ACTION_POINTER_UP, 2},
        {211, PenEvent::ACTION_PEN_DOWN, 0},
        {212, PenEvent::ACTION_PEN_UP, 0},
        {213, PenEvent::ACTION_PEN_MOVE, 0},
        {13, PenEvent::ACTION_PEN_MOVE, 0},
        {14, PenEvent::ACTION_SCROLL, 0},
        {20, PenEvent::ACTION_SCROLL, 0},
        {210, PenEvent::ACTION_SCROLL, 0},
        {214, PenEvent::ACTION_SCROLL, 0},
        {0x01D3, PenEvent::ACTION_SCROLL, 1},  // 211 with a pointer index is no side-button action
        // Hostile packed values: every action outside the table is a scroll.
        {-1, PenEvent::ACTION_SCROLL, 0xFF},
        {INT_MAX, PenEvent::ACTION_SCROLL, 0xFF},
        {INT_MIN, PenEvent::ACTION_DOWN, 0},
        {1000000000, PenEvent::ACTION_DOWN, 0xCA},  // 0x3B9ACA00
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.packed);
        // A new event for each row, since a second Construct on the same one would be refused.
        PenEvent e;
        ASSERT_TRUE(Make(e, a.packed));
        EXPECT_EQ(e.getAction(), a.action);
        EXPECT_EQ(e.getActionPointer(), a.pointer);
    }

    // Construct keeps tool types 0 to 4 and turns the other values tried here, negative ones
    // included, into 0.
    const struct {
        int given;
        int stored;
    } tools[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}, {7, 0}, {-1, 0}, {INT_MAX, 0}};
    for (const auto& t : tools) {
        SCOPED_TRACE(t.given);
        PenEvent e;
        ASSERT_TRUE(Make(e, 0, t.given));
        EXPECT_EQ(e.getToolType(), t.stored);
    }

    // The pointer form takes the index as given and the action's low bits.
    PenEvent p;
    // The packed value also names pointer 1, but the separate index 3 wins; only the low byte, 2,
    // is used for the action.
    ASSERT_TRUE(p.Construct(3, 0x0102, 1, 5, 6, 1, 2, 3, 4, 0.5f, 0, 0));
    EXPECT_EQ(p.getAction(), PenEvent::ACTION_MOVE);
    EXPECT_EQ(p.getActionPointer(), 3);
    PenEvent side;
    // With the index in its own argument, 212 stays a side-button action even for pointer 1,
    // unlike the packed 0x01D3 above.
    ASSERT_TRUE(side.Construct(1, 212, 2, 5, 6, 1, 2, 3, 4, 0.5f, 0, 0));
    EXPECT_EQ(side.getAction(), PenEvent::ACTION_PEN_UP);
}

TEST(PenEvent, StoresTheSampleAndRefusesASecondConstruct) {
    PenEvent e;
    EXPECT_EQ(e.getX(), 0);  // an empty handle answers 0
    e.setPressure(3);        // and ignores setters
    ASSERT_TRUE(Make(e, PenEvent::ACTION_MOVE));
    EXPECT_EQ(e.getDownTime(), 1000);
    EXPECT_EQ(e.getEventTime(), 1016);
    EXPECT_FLOAT_EQ(e.getX(), 100);
    EXPECT_FLOAT_EQ(e.getY(), 40);
    // Index 1 reads the second position given to Construct; there is no third, so index 2 answers
    // 0.
    EXPECT_FLOAT_EQ(e.getX(1), 7);
    EXPECT_FLOAT_EQ(e.getY(1), 9);
    EXPECT_FLOAT_EQ(e.getX(2), 0);
    EXPECT_FLOAT_EQ(e.getPressure(), 0.5f);
    EXPECT_FLOAT_EQ(e.getTilt(), 0.25f);
    EXPECT_FLOAT_EQ(e.getOrientation(), 0.125f);
    EXPECT_EQ(e.getSource(), 0);

    // Cleared first, so that the code read below can only come from the refused call.
    Error::SetError(0);
    EXPECT_FALSE(e.Construct(PenEvent::ACTION_UP, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    // The refused Construct must not have overwritten any part of the first sample.
    EXPECT_EQ(e.getAction(), PenEvent::ACTION_MOVE);
    EXPECT_FLOAT_EQ(e.getX(), 100);

    // Setters store what they are given, unchecked.
    e.setAction(99);
    e.setToolType(42);
    e.setSource(PenEvent::SOURCE_ORVI);
    e.setPressure(0.75f);
    e.setTilt(-1);
    EXPECT_EQ(e.getAction(), 99);
    EXPECT_EQ(e.getToolType(), 42);
    EXPECT_EQ(e.getSource(), 0x6002);
    EXPECT_FLOAT_EQ(e.getPressure(), 0.75f);
    EXPECT_FLOAT_EQ(e.getTilt(), -1);
}

TEST(PenEvent, ScaleThenDeltaOnEveryCoordinate) {
    PenEvent e;
    ASSERT_TRUE(Make(e, PenEvent::ACTION_MOVE));
    e.addBatch(900, 20, 30, 0.1f, 0.2f, 0.3f);
    e.setScaleRatio(0.5f);
    e.setDeltaPosition(10, 20);
    // Scale comes first, then delta: 100 x 0.5 + 10 = 60. Adding the delta before scaling would
    // give 55.
    EXPECT_FLOAT_EQ(e.getX(), 60);
    EXPECT_FLOAT_EQ(e.getY(), 40);
    EXPECT_FLOAT_EQ(e.getX(1), 13.5f);
    EXPECT_FLOAT_EQ(e.getX(2), 10);  // another pointer: the delta alone
    EXPECT_FLOAT_EQ(e.getY(-1), 20);
    // History goes through the same mapping: 20 x 0.5 + 10 = 20 and 30 x 0.5 + 20 = 35.
    EXPECT_FLOAT_EQ(e.getHistoricalX(0), 20);
    EXPECT_FLOAT_EQ(e.getHistoricalY(0), 35);
    // Pressure, tilt and orientation are never scaled.
    EXPECT_FLOAT_EQ(e.getHistoricalPressure(0), 0.1f);
    EXPECT_FLOAT_EQ(e.getPressure(), 0.5f);

    // A zero delta leaves the scale in force, so 100 reads as 50. Going back to ratio 1 then
    // returns the exact original, which shows that the mapping does not wear away the stored
    // sample.
    e.setDeltaPosition(0, 0);
    EXPECT_FLOAT_EQ(e.getX(), 50);
    EXPECT_FLOAT_EQ(e.getY(), 20);
    e.setScaleRatio(1);
    EXPECT_FLOAT_EQ(e.getX(), 100);
    EXPECT_FLOAT_EQ(e.getY(), 40);
    // Turning the delta back on with one axis 0 keeps that axis at 0.
    e.setDeltaPosition(0, 5);
    EXPECT_FLOAT_EQ(e.getX(), 100);
    EXPECT_FLOAT_EQ(e.getY(), 45);
}

TEST(PenEvent, HistoryIndexesOutsideReadZeroAndAreIgnoredBySetters) {
    PenEvent e;
    ASSERT_TRUE(Make(e, PenEvent::ACTION_MOVE));
    e.addBatch(900, 20, 30, 0.1f, 0.2f, 0.3f);
    e.addBatch(950, 21, 31, 0.4f, 0.5f, 0.6f);
    // With a delta set, a bad history index must still read plain 0. This differs from getX with
    // an unknown pointer, which answers the delta.
    e.setScaleRatio(2);
    e.setDeltaPosition(5, 5);
    ASSERT_EQ(e.getHistorySize(), 2);
    EXPECT_EQ(e.getHistoricalEventTime(1), 950);
    // 21 x 2 + 5 = 47.
    EXPECT_FLOAT_EQ(e.getHistoricalX(1), 47);
    EXPECT_FLOAT_EQ(e.getHistoricalOrientation(1), 0.6f);
    // With two entries, 2 is the first index past the end; the extremes catch a bounds check that
    // overflows or tests one side only.
    for (int bad : {-1, 2, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(e.getHistoricalX(bad), 0);
        EXPECT_EQ(e.getHistoricalY(bad), 0);
        EXPECT_EQ(e.getHistoricalEventTime(bad), 0);
        EXPECT_EQ(e.getHistoricalPressure(bad), 0);
        EXPECT_EQ(e.getHistoricalTilt(bad), 0);
        e.setHistoricalPressure(bad, 9);
        e.setHistoricalTilt(bad, 9);
    }
    // The 9s written through bad indexes must not have reached either entry.
    EXPECT_FLOAT_EQ(e.getHistoricalPressure(0), 0.1f);
    EXPECT_FLOAT_EQ(e.getHistoricalPressure(1), 0.4f);
    EXPECT_FLOAT_EQ(e.getHistoricalTilt(1), 0.5f);
    EXPECT_EQ(e.getHistorySize(), 2);
    e.setHistoricalPressure(1, 0.9f);
    e.setHistoricalTilt(0, 0.8f);
    EXPECT_FLOAT_EQ(e.getHistoricalPressure(1), 0.9f);
    EXPECT_FLOAT_EQ(e.getHistoricalTilt(0), 0.8f);
}

TEST(PenEvent, GetPenEventFromAMotionEvent) {
    Orvi::MotionEvent m;
    ASSERT_TRUE(m.Construct());
    m.SetDownTime(500);
    m.SetEventTime(777);
    m.SetHistoricalPoint(PenEvent::ACTION_MOVE, PenEvent::TOOLTYPE_ORVI, 11, 12, 0.6f);
    m.SetAction(0x0102);
    m.SetToolType(PenEvent::TOOLTYPE_ORVI);
    m.SetX(30);
    m.SetY(40);
    m.SetSource(PenEvent::SOURCE_ORVI);
    ASSERT_EQ(m.GetHistorySize(), 1);

    // The new event's time is compared with the current time, not with the 777 set above. The
    // clock is read on both sides of the call because its exact value cannot be known.
    const int before = Orvi::MotionEvent::GetCurrentEventTime();
    PenEvent e;
    ASSERT_TRUE(getPenEvent(&m, &e));
    const int after = Orvi::MotionEvent::GetCurrentEventTime();
    EXPECT_EQ(e.getAction(), PenEvent::ACTION_MOVE);
    EXPECT_EQ(e.getActionPointer(), 1);
    EXPECT_EQ(e.getToolType(), PenEvent::TOOLTYPE_ORVI);
    EXPECT_EQ(e.getDownTime(), 500);
    EXPECT_GE(e.getEventTime(), before);
    EXPECT_LE(e.getEventTime(), after);
    EXPECT_FLOAT_EQ(e.getX(), 30);
    EXPECT_FLOAT_EQ(e.getY(), 40);
    EXPECT_FLOAT_EQ(e.getX(1), 30);  // both pointers at the one position
    EXPECT_FLOAT_EQ(e.getY(1), 40);
    // No current pressure was set on the motion event, so the expected value is whatever it
    // reports itself.
    EXPECT_FLOAT_EQ(e.getPressure(), m.GetPressure(0));
    EXPECT_EQ(e.getTilt(), 0);
    EXPECT_EQ(e.getSource(), PenEvent::SOURCE_ORVI);
    ASSERT_EQ(e.getHistorySize(), 1);
    // The history entry takes the motion event's own time, while the new event gets the time of
    // the conversion.
    EXPECT_EQ(e.getHistoricalEventTime(0), m.GetEventTime());
    EXPECT_FLOAT_EQ(e.getHistoricalX(0), 11);
    EXPECT_FLOAT_EQ(e.getHistoricalY(0), 12);
    EXPECT_FLOAT_EQ(e.getHistoricalPressure(0), 0.6f);

    // An event that is already built is left as it was.
    Error::SetError(0);
    EXPECT_FALSE(getPenEvent(&m, &e));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_EQ(e.getHistorySize(), 1);

    // An unbuilt target, so the failure comes from the null source and not from an event already
    // built.
    PenEvent empty;
    Error::SetError(0);
    EXPECT_FALSE(getPenEvent(nullptr, &empty));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(getPenEvent(&m, nullptr));
}

}  // namespace
