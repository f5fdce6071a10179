// The Chinese brush's strokes compared with stored reference pictures, and a live stroke compared
// with the replay of its points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OrviChineseBrushSkia.h"
#include "PenFixture.h"

namespace {

using namespace pen_test;
using Orvi::PenEvent;

constexpr const char* kGoldenDir = KAVEL_TEST_DATA_DIR "/golden";

struct Case {
    const char* name;
    bool curve;
    int tool;
    int source;
    float size;
};

const Case kCases[] = {
    {"chinese_curve_tablet_12", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 12},
    {"chinese_line_tablet_12", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 12},
    {"chinese_curve_finger_12", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 12},
    {"chinese_line_finger_12", false, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 12},
    {"chinese_curve_tablet_6", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 6},
    {"chinese_curve_tablet_20", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 20},
    {"chinese_line_tablet_20", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 20},
    {"chinese_curve_finger_6", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 6},
};

TEST(ChineseBrushPictures, StrokesMatchTheirReferences) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Target t(256, 256);
        auto pen = MakePen<Orvi::ChineseBrushSkia>(t, c.size, int(0xFF1A3C8E), c.curve);
        auto samples = Loop();
        DrawLive(*pen, samples, c.tool, c.source);
        kavel_test::ExpectGolden(kGoldenDir, "OrviChineseBrush", c.name, t.Picture());
    }
}

TEST(ChineseBrushPictures, ReplayAgreesWithTheLiveStroke) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Target live(256, 256), replay(256, 256);
        auto a = MakePen<Orvi::ChineseBrushSkia>(live, c.size, int(0xFF1A3C8E), c.curve);
        auto b = MakePen<Orvi::ChineseBrushSkia>(replay, c.size, int(0xFF1A3C8E), c.curve);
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
            << kavel_test::KeepMismatch("OrviChineseBrush", std::string(c.name) + "_replay",
                                        replay.Picture(), diff);
    }
}

}  // namespace
