#pragma once

// What the engine's tests and their recording pen module share. The test hands the pen a
// RecordingPenControl through setProperty and reads what it received through getProperty with
// a RecordingPenLog. Both sides are built by the same compiler with the same options.

#include <atomic>
#include <cstdint>
#include <vector>

namespace engine_test {

// One sample as the pen received it (after the event's scale and delta).
struct RecordedSample {
    int64_t time;
    float x;
    float y;
    float pressure;
    float tilt;
    float orientation;
};

// One Draw call: the event's action and tool, its history in order, then its current sample.
struct RecordedDraw {
    int action;
    int toolType;
    std::vector<RecordedSample> history;
    RecordedSample sample;
};

struct RecordingPenLog {
    std::vector<RecordedDraw> draws;
};

struct RecordingPenControl {
    // Counted when a pen object of the module is destroyed (may be null).
    std::atomic<int>* destroyed = nullptr;
    // When set, Draw writes this pressure into every sample of the event it receives (history
    // and current), as pens do that make up pressures for finger input.
    bool rewritePressure = false;
    float pressure = 0;
};

// The recording pen's settings at load.
inline constexpr float kRecordingPenSize = 7.5f;
inline constexpr int32_t kRecordingPenColor = static_cast<int32_t>(0xFF123456u);
// Half the side of the square the pen reports around each sample it draws, and the colour it
// paints the reported area with when it has a bitmap.
inline constexpr float kRecordingPenReach = 2.25f;
inline constexpr uint32_t kRecordingPenInk = 0xFFFF0000u;

}  // namespace engine_test
