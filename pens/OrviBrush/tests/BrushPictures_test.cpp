// The brush's strokes compared with stored reference pictures, and a live stroke compared with
// the replay of its points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrviBrushSkia.h"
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
    {"brush_curve_tablet_12", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 12},
    {"brush_curve_tablet_4", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 4},
    {"brush_curve_tablet_20", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 20},
    {"brush_line_tablet_12", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 12},
    {"brush_curve_finger_12", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 12},
    {"brush_line_finger_6", false, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 6},
};

TEST(BrushPictures, StrokesMatchTheirReferences) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Target t(256, 256);
        auto pen = MakePen<Orvi::BrushSkia>(t, c.size, int(0xFF8E1A3C), c.curve);
        auto samples = Loop();
        DrawLive(*pen, samples, c.tool, c.source);
        kavel_test::ExpectGolden(kGoldenDir, "OrviBrush", c.name, t.Picture());
    }
}

TEST(BrushPictures, ReplayAgreesWithTheLiveStroke) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Target live(256, 256), replay(256, 256);
        auto a = MakePen<Orvi::BrushSkia>(live, c.size, int(0xFF8E1A3C), c.curve);
        auto b = MakePen<Orvi::BrushSkia>(replay, c.size, int(0xFF8E1A3C), c.curve);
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
            << kavel_test::KeepMismatch("OrviBrush", std::string(c.name) + "_replay",
                                        replay.Picture(), diff);
    }
}

}  // namespace
