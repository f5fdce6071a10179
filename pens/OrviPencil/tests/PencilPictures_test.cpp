// The pencil's strokes compared with stored reference pictures, and a live stroke compared with
// the replay of its points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OrviPencilSkia.h"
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
    {"pencil_curve_tablet_4", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 4},
    {"pencil_line_tablet_4", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 4},
    {"pencil_curve_finger_4", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 4},
    {"pencil_line_finger_4", false, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 4},
    {"pencil_curve_tablet_1", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 1},
    {"pencil_curve_tablet_8", true, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 8},
    {"pencil_line_tablet_8", false, PenEvent::TOOLTYPE_ORVI, PenEvent::SOURCE_ORVI, 8},
    {"pencil_curve_finger_1", true, PenEvent::TOOLTYPE_FINGER, PenEvent::SOURCE_TOUCHSCREEN, 1},
};

TEST(PencilPictures, StrokesMatchTheirReferences) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Target t(256, 256);
        auto pen = MakePen<Orvi::PencilSkia>(t, c.size, int(0xFF1A3C8E), c.curve);
        auto samples = Loop();
        DrawLive(*pen, samples, c.tool, c.source);
        kavel_test::ExpectGolden(kGoldenDir, "OrviPencil", c.name, t.Picture());
    }
}

TEST(PencilPictures, ReplayAgreesWithTheLiveStroke) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Target live(256, 256), replay(256, 256);
        auto a = MakePen<Orvi::PencilSkia>(live, c.size, int(0xFF1A3C8E), c.curve);
        auto b = MakePen<Orvi::PencilSkia>(replay, c.size, int(0xFF1A3C8E), c.curve);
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
            << kavel_test::KeepMismatch("OrviPencil", std::string(c.name) + "_replay",
                                        replay.Picture(), diff);
    }
}

}  // namespace
