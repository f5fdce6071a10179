#pragma once

// Motion events for tests that feed detectors by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "orvi/MotionEvent.h"

namespace kavel_test {

// The actions as events carry them, for tests that spell the codes.
inline constexpr int kDown = 0;
inline constexpr int kUp = 1;
inline constexpr int kMove = 2;
inline constexpr int kCancel = 3;

// A one-pointer touch-screen event at (x, y) whose recorded sample carries the given time.
inline std::unique_ptr<Orvi::MotionEvent> TimedEvent(int action, float x, float y, int64_t time,
                                                     float pressure) {
    auto e = std::make_unique<Orvi::MotionEvent>();
    EXPECT_TRUE(e->Construct());
    e->SetEvent(action, 1, x, y, pressure, Orvi::MotionEvent::SOURCE_TOUCHSCREEN);
    e->SetEventTime(time);
    e->SetHistoricalPoint(action, 1, x, y, pressure);
    return e;
}

}  // namespace kavel_test
