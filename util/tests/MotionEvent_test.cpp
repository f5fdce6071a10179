/*
 * Exercises MotionEvent through its public calls: the packed action word, two-step construction,
 * time stamps and the point history. The tests treat an event as two layers, its own current
 * fields and a recorded history whose position 0 is the newest point. GetEventTime, GetPressure
 * and the historical getters read the history, so a value set on the event shows there only after
 * SetEvent, SetHistoricalPoint or OffsetLocation records it. A local event needs Construct before
 * it holds anything, while one from Obtain is usable at once and goes back through Release.
 */
#include "orvi/MotionEvent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "orvi/Error.h"

namespace {

using Orvi::MotionEvent;

// Makes unique_ptr give the event back through Release, so a failed ASSERT that leaves the test
// early still returns it. unique_ptr skips the deleter for a null pointer.
struct Releaser {
    void operator()(MotionEvent* e) const { MotionEvent::Release(e); }
};
using EventPtr = std::unique_ptr<MotionEvent, Releaser>;

// The tick count may step between two reads, but never by much within a test.
void ExpectNearNow(int64_t tick, int64_t before) {
    const int64_t after = MotionEvent::GetCurrentEventTime();
    // Differences are cut to 32 bits because event times keep only their low 32 bits, so a wrap
    // between two reads does no harm. With before = 2147483647 and tick = -2147483648 the
    // difference is -4294967295, whose low 32 bits are 1, and the check passes.
    EXPECT_GE(static_cast<int32_t>(tick - before), 0);
    EXPECT_GE(static_cast<int32_t>(after - tick), 0);
}

TEST(MotionEvent, ConstantsPackActionAndPointerIndex) {
    EXPECT_EQ(MotionEvent::INVALID_POINTER_ID, -1);
    EXPECT_EQ(MotionEvent::ACTION_MASK, 255);
    EXPECT_EQ(MotionEvent::ACTION_POINTER_INDEX_MASK, 65280);
    EXPECT_EQ(MotionEvent::ACTION_POINTER_INDEX_SHIFT, 8);
    EXPECT_EQ(MotionEvent::SOURCE_UNKNOWN, 0);
    EXPECT_EQ(MotionEvent::SOURCE_TOUCHSCREEN, 4098);
    EXPECT_EQ(MotionEvent::SOURCE_MOUSE, 8194);
    EXPECT_EQ(MotionEvent::SOURCE_ORVI, 24578);

    // An action keeps its pointer index in bits 8-15; the event stores the packed word whole.
    struct {
        int action;
        int pointerIndex;
    } cases[] = {{0, 0}, {1, 0}, {2, 3}, {5, 1}, {6, 255}};
    for (const auto& c : cases) {
        // For {2, 3} the word is 2 | 768 = 770: masking with 255 gives 2, and 770 & 65280 = 768,
        // shifted down by 8, gives 3. The case {6, 255} fills the whole index byte.
        const int packed = c.action | (c.pointerIndex << MotionEvent::ACTION_POINTER_INDEX_SHIFT);
        // Each case needs a fresh event, since Construct succeeds only once per object.
        MotionEvent e;
        ASSERT_TRUE(e.Construct());
        e.SetAction(packed);
        EXPECT_EQ(e.GetAction(), packed);
        EXPECT_EQ(e.GetAction() & MotionEvent::ACTION_MASK, c.action);
        EXPECT_EQ((e.GetAction() & MotionEvent::ACTION_POINTER_INDEX_MASK) >>
                      MotionEvent::ACTION_POINTER_INDEX_SHIFT,
                  c.pointerIndex);
    }
}

TEST(MotionEvent, ConstructTwiceFailsAndKeepsBody) {
    MotionEvent e;
    ASSERT_TRUE(e.Construct());
    // Marks the body, so that a second Construct that replaced it would show as a lost X.
    e.SetX(4.5f);
    Orvi::Error::SetError(0);
    EXPECT_FALSE(e.Construct());
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
    EXPECT_EQ(e.GetX(), 4.5f);
}

TEST(MotionEvent, HandleWithoutBodyIsHarmless) {
    // Construct is left out on purpose: setters must drop their values and getters must answer
    // zero.
    MotionEvent e;
    e.SetAction(2);
    e.SetX(3.0f);
    e.SetDownTime(7);
    e.SetEvent(0, 2, 1.0f, 1.0f, 0.5f, MotionEvent::SOURCE_ORVI);
    e.SetHistoricalPoint(0, 2, 1.0f, 1.0f, 0.5f);
    e.OffsetLocation(1.0f, 1.0f);
    e.SetPressure(0, 1.0f);
    EXPECT_EQ(e.GetAction(), 0);
    EXPECT_EQ(e.GetX(), 0.0f);
    EXPECT_EQ(e.GetDownTime(), 0);
    // On a constructed event the recording calls above would leave a point in the history.
    EXPECT_EQ(e.GetHistorySize(), 0);
    EXPECT_EQ(e.GetEventTime(), 0);
    EXPECT_EQ(e.GetPressure(0), 0.0f);
    EXPECT_EQ(e.GetSource(), 0);
    EXPECT_EQ(e.GetToolType(0), 0);
}

TEST(MotionEvent, ObtainFourArgumentsStampsTimesButRecordsNothing) {
    const int64_t before = MotionEvent::GetCurrentEventTime();
    EventPtr down(MotionEvent::Obtain(0, 1.5f, 2.5f, 2));
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->GetAction(), 0);
    EXPECT_EQ(down->GetX(), 1.5f);
    EXPECT_EQ(down->GetY(), 2.5f);
    EXPECT_EQ(down->GetToolType(0), 2);
    // Action 0 stamps the down time with the current tick; the event with action 2 further down
    // keeps 0.
    ExpectNearNow(down->GetDownTime(), before);
    // The event time is held but not recorded: the history is empty.
    EXPECT_EQ(down->GetHistorySize(), 0);
    EXPECT_EQ(down->GetEventTime(), 0);
    EXPECT_EQ(down->GetPressure(0), 0.0f);
    // With no recorded point at position 0 there is nothing to write to, so the pressure is
    // dropped and not kept for later.
    down->SetPressure(0, 0.9f);
    EXPECT_EQ(down->GetPressure(0), 0.0f);
    // Recording now carries the tick stamped by Obtain.
    down->SetHistoricalPoint(0, 2, 1.5f, 2.5f, 0.3f);
    ExpectNearNow(down->GetEventTime(), before);

    EventPtr move(MotionEvent::Obtain(2, 0.0f, 0.0f, 1));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetDownTime(), 0);
}

TEST(MotionEvent, ObtainWithTimesTakesEventTimeFirst) {
    // The last two arguments are event time, then down time; they differ so that a swap would fail
    // the checks.
    EventPtr e(MotionEvent::Obtain(1, 3.0f, 4.0f, 3, 1000, 250));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetAction(), 1);
    // The tool type belongs to the whole event, so an index with no pointer behind it gives the
    // same answer.
    EXPECT_EQ(e->GetToolType(5), 3);
    EXPECT_EQ(e->GetDownTime(), 250);
    EXPECT_EQ(e->GetHistorySize(), 0);
    EXPECT_EQ(e->GetEventTime(), 0);
    // A zero offset moves nothing but still records the event, which brings the held time 1000
    // into the history.
    e->OffsetLocation(0.0f, 0.0f);
    EXPECT_EQ(e->GetEventTime(), 1000);
}

TEST(MotionEvent, TimesKeepTheLow32BitsAndSignExtend) {
    // 2^32 + 5 has low bits 5; 4294967295 is 32 one bits and reads as -1; 2147483648 has only the
    // sign bit set and reads as -2147483648.
    struct {
        int64_t set;
        int64_t read;
    } cases[] = {
        {5, 5},   {(int64_t{1} << 32) + 5, 5}, {4294967295LL, -1}, {2147483648LL, -2147483648LL},
        {-1, -1},
    };
    for (const auto& c : cases) {
        MotionEvent e;
        ASSERT_TRUE(e.Construct());
        e.SetDownTime(c.set);
        EXPECT_EQ(e.GetDownTime(), c.read) << c.set;
        e.SetEventTime(c.set);
        // GetEventTime reads the recorded point, so the time set above must be recorded before it
        // can be compared.
        e.SetHistoricalPoint(2, 2, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(e.GetEventTime(), c.read) << c.set;
    }
}

TEST(MotionEvent, SetEventTimeAloneDoesNotChangeTheRecordedPoint) {
    MotionEvent e;
    ASSERT_TRUE(e.Construct());
    e.SetEventTime(100);
    e.SetHistoricalPoint(2, 2, 1.0f, 1.0f, 0.5f);
    // The 200 waits in the event while the recorded point keeps 100; OffsetLocation then records
    // the point anew with 200.
    e.SetEventTime(200);
    EXPECT_EQ(e.GetEventTime(), 100);
    e.OffsetLocation(1.0f, 0.0f);
    EXPECT_EQ(e.GetEventTime(), 200);
}

TEST(MotionEvent, HistoryHoldsOnlyTheLatestSample) {
    MotionEvent e;
    ASSERT_TRUE(e.Construct());
    e.SetEvent(0, 2, 1.0f, 2.0f, 0.25f, MotionEvent::SOURCE_ORVI);
    // Every value differs from the first call, so a field left over from the older sample would
    // show.
    e.SetEvent(2, 1, 5.0f, 6.0f, 0.75f, MotionEvent::SOURCE_TOUCHSCREEN);
    ASSERT_EQ(e.GetHistorySize(), 1);
    EXPECT_EQ(e.GetHistoricalX(0), 5.0f);
    EXPECT_EQ(e.GetHistoricalY(0), 6.0f);
    EXPECT_EQ(e.GetPressure(0), 0.75f);
    EXPECT_EQ(e.GetAction(), 2);
    EXPECT_EQ(e.GetToolType(0), 1);
    EXPECT_EQ(e.GetSource(), MotionEvent::SOURCE_TOUCHSCREEN);

    // Positions outside 0 .. size - 1 read 0 and are not written.
    for (int pos : {1, -1, 2, 1 << 30, -(1 << 30)}) {
        // The positions of size 1 << 30 also catch an offset computed before the range check:
        // times a four-byte element they leave the range of int.
        EXPECT_EQ(e.GetHistoricalX(pos), 0.0f) << pos;
        EXPECT_EQ(e.GetHistoricalY(pos), 0.0f) << pos;
        EXPECT_EQ(e.GetPressure(pos), 0.0f) << pos;
        e.SetPressure(pos, 9.0f);
    }
    EXPECT_EQ(e.GetPressure(0), 0.75f);
}

TEST(MotionEvent, SetEventStampsTheRecordedPointAndKeepsOtherFields) {
    MotionEvent e;
    ASSERT_TRUE(e.Construct());
    e.SetDownTime(42);
    e.SetDeviceId(7);
    e.SetEdgeFlags(3);
    e.SetMetaState(9);
    // A stale value that SetEvent must replace with the current tick before it records the point.
    e.SetEventTime(-5);
    const int64_t before = MotionEvent::GetCurrentEventTime();
    e.SetEvent(2, 2, 1.0f, 1.0f, 0.5f, MotionEvent::SOURCE_ORVI);
    ExpectNearNow(e.GetEventTime(), before);
    EXPECT_EQ(e.GetDownTime(), 42);
    EXPECT_EQ(e.GetDeviceId(), 7);
    EXPECT_EQ(e.GetEdgeFlags(), 3);
    EXPECT_EQ(e.GetMetaState(), 9);
}

TEST(MotionEvent, SetPressureChangesOnlyTheRecordedPoint) {
    MotionEvent e;
    ASSERT_TRUE(e.Construct());
    e.SetEvent(2, 2, 10.0f, 20.0f, 0.4f, MotionEvent::SOURCE_ORVI);
    e.SetPressure(0, 0.9f);
    EXPECT_EQ(e.GetPressure(0), 0.9f);
    // Offsetting re-records the event's own pressure.
    e.OffsetLocation(0.0f, 0.0f);
    EXPECT_EQ(e.GetPressure(0), 0.4f);
}

TEST(MotionEvent, OffsetLocationMovesAndRecords) {
    MotionEvent e;
    ASSERT_TRUE(e.Construct());
    e.SetAction(2);
    e.SetToolType(3);
    e.SetX(10.0f);
    e.SetY(20.0f);
    // No sample was recorded before, so the offset itself creates the first point: 10 - 2.5 = 7.5
    // and 20 + 4 = 24. These floats are exact in binary, which allows comparing with EXPECT_EQ.
    e.OffsetLocation(-2.5f, 4.0f);
    EXPECT_EQ(e.GetX(), 7.5f);
    EXPECT_EQ(e.GetY(), 24.0f);
    ASSERT_EQ(e.GetHistorySize(), 1);
    EXPECT_EQ(e.GetHistoricalX(0), 7.5f);
    EXPECT_EQ(e.GetHistoricalY(0), 24.0f);
    EXPECT_EQ(e.GetPressure(0), 0.0f);
    e.SetCursorPosition(100.0f, 100.0f);
    EXPECT_EQ(e.GetX(), 7.5f);
}

TEST(MotionEvent, UnsetFieldsStayZero) {
    EventPtr e(MotionEvent::Obtain(0, 1.0f, 1.0f, 2, 5, 5));
    ASSERT_NE(e, nullptr);
    // Neither a new sample nor an offset may fill the raw position, size, precision or pointer
    // count, though X and Y change.
    e->SetEvent(2, 2, 3.0f, 3.0f, 1.0f, MotionEvent::SOURCE_ORVI);
    e->OffsetLocation(1.0f, 1.0f);
    EXPECT_EQ(e->GetPointerCount(), 0);
    EXPECT_EQ(e->GetRawX(), 0.0f);
    EXPECT_EQ(e->GetRawY(), 0.0f);
    EXPECT_EQ(e->GetSize(), 0.0f);
    EXPECT_EQ(e->GetXPrecision(), 0.0f);
    EXPECT_EQ(e->GetYPrecision(), 0.0f);
    for (int index : {0, 1, -1, 9}) EXPECT_EQ(e->GetToolType(index), 2);
}

TEST(MotionEvent, ReleaseNullIsIgnored) {
    MotionEvent::Release(nullptr);
    MotionEvent* e = MotionEvent::Obtain();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetHistorySize(), 0);
    MotionEvent::Release(e);
}

}  // namespace

// Points are added oldest first but read newest first. After the sample at (9, 9), the point with
// time 10 goes in before the one with time 14, so they end at positions 2 and 1, with the sample
// at 0.
TEST(MotionEvent, EarlierPointsComeBeforeTheNewestInTheOrderAdded) {
    MotionEvent e;
    ASSERT_TRUE(e.Construct());
    // Nothing recorded yet: there is no newest point to come before.
    EXPECT_FALSE(e.AddEarlierPoint(2, 2, 1.0f, 1.0f, 0.5f, 10));
    e.SetEvent(2, 2, 9.0f, 9.0f, 0.9f, MotionEvent::SOURCE_ORVI);
    ASSERT_TRUE(e.AddEarlierPoint(2, 2, 1.0f, 2.0f, 0.1f, 10));
    ASSERT_TRUE(e.AddEarlierPoint(2, 2, 3.0f, 4.0f, 0.2f, 14));
    ASSERT_EQ(e.GetHistorySize(), 3);
    const struct {
        int pos;
        float x, y, pressure;
        int64_t time;
    } expected[] = {{2, 1.0f, 2.0f, 0.1f, 10}, {1, 3.0f, 4.0f, 0.2f, 14}};
    for (const auto& c : expected) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(e.GetHistoricalX(c.pos), c.x);
        EXPECT_EQ(e.GetHistoricalY(c.pos), c.y);
        EXPECT_EQ(e.GetPressure(c.pos), c.pressure);
        EXPECT_EQ(e.GetHistoricalEventTime(c.pos), c.time);
    }
    EXPECT_EQ(e.GetHistoricalX(0), 9.0f);
    EXPECT_EQ(e.GetHistoricalEventTime(0), e.GetEventTime());
    EXPECT_EQ(e.GetHistoricalEventTime(3), 0);

    // Moving the event moves every point and keeps the earlier ones' times.
    e.OffsetLocation(-1.0f, 10.0f);
    ASSERT_EQ(e.GetHistorySize(), 3);
    // The offset (-1, 10) turns X 1 into 0 at position 2, Y 4 into 14 at position 1, and X 9 into
    // 8 at position 0.
    EXPECT_EQ(e.GetHistoricalX(2), 0.0f);
    EXPECT_EQ(e.GetHistoricalY(1), 14.0f);
    EXPECT_EQ(e.GetHistoricalEventTime(1), 14);
    EXPECT_EQ(e.GetHistoricalX(0), 8.0f);
    EXPECT_EQ(e.GetX(), 8.0f);

    // The next sample starts the history again.
    e.SetEvent(2, 2, 5.0f, 5.0f, 0.5f, MotionEvent::SOURCE_ORVI);
    EXPECT_EQ(e.GetHistorySize(), 1);
}

TEST(MotionEvent, EarlierPointsStopAtTheHistoryLimit) {
    MotionEvent e;
    ASSERT_TRUE(e.Construct());
    e.SetEvent(2, 2, 0.0f, 0.0f, 0.5f, MotionEvent::SOURCE_ORVI);
    int added = 0;
    // The first condition ends the loop even if AddEarlierPoint never refuses. The sample from
    // SetEvent takes one place itself, so one point fewer than the limit fits.
    while (added < MotionEvent::kMaxHistory && e.AddEarlierPoint(2, 2, 1.0f, 1.0f, 0.5f, added))
        ++added;
    EXPECT_EQ(added, MotionEvent::kMaxHistory - 1);
    EXPECT_EQ(e.GetHistorySize(), MotionEvent::kMaxHistory);
}
