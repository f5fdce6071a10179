// The ink pen's strokes compared with stored reference pictures, and a live stroke compared with
// the replay of its points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "InkPenFixture.h"

namespace {

using namespace ink_test;
using Orvi::PenEvent;

constexpr const char* kGoldenDir = KAVEL_TEST_DATA_DIR "/golden";

// A handwriting-like loop across a 256 x 256 bitmap: points about 3 pixels apart where it is
// slow, up to 12 where it is fast, pressure rising and falling.
std::vector<Sample> Loop() {
    std::vector<Sample> s;
    double t = 0;
    while (t < 2 * M_PI) {
        const double x = 128 + 90 * std::sin(t) + 20 * std::sin(3 * t);
        const double y = 128 + 70 * std::sin(2 * t);
        const double p = 0.55 + 0.4 * std::sin(1.5 * t);
        s.push_back({float(x), float(y), float(p)});
        t += 0.015 + 0.03 * (1 + std::sin(t)) / 2;  // faster on one side
    }
    return s;
}

struct Case {
    const char* name;
    bool curve;
    int tool;
    int source;
    float size;
};

const Case kCases[] = {
    {"ink_curve_tablet_10", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 10},
    {"ink_line_tablet_10", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 10},
    {"ink_curve_finger_10", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 10},
    {"ink_line_finger_10", false, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 10},
    {"ink_curve_tablet_1", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1},
    {"ink_curve_tablet_16", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 16},
    {"ink_line_tablet_16", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 16},
    {"ink_curve_finger_1", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 1},
};

TEST(InkPenPictures, StrokesMatchTheirReferences) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Target t(256, 256);
        auto pen = MakePen(t, c.size, int(0xFF1A3C8E), c.curve);
        auto samples = Loop();
        DrawLive(*pen, samples, c.tool, c.source);
        kavel_test::ExpectGolden(kGoldenDir, "OrviInkPen", c.name, t.Picture());
    }
}

TEST(InkPenPictures, ReplayAgreesWithTheLiveStroke) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Target live(256, 256), replay(256, 256);
        auto a = MakePen(live, c.size, int(0xFF1A3C8E), c.curve);
        auto b = MakePen(replay, c.size, int(0xFF1A3C8E), c.curve);
        // The canvas stores the points with the pressures and the tool type the pen wrote into
        // the events.
        auto samples = Loop();
        int stored = 0;
        DrawLive(*a, samples, c.tool, c.source, 3, &stored);
        ASSERT_TRUE(Redraw(*b, samples, stored));
        kavel_test::Picture diff;
        const int bad = kavel_test::Mismatches(live.Picture(), replay.Picture(), &diff);
        EXPECT_TRUE(kavel_test::WithinGoldenLimits(bad, live.Picture()))
            << bad << " pixels differ; see "
            << kavel_test::KeepMismatch("OrviInkPen", std::string(c.name) + "_replay",
                                        replay.Picture(), diff);
    }
}

}  // namespace
