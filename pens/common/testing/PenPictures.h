#pragma once

// The pens' picture tests: a handwriting-like loop drawn live with each case's settings and
// compared with the pen's stored reference picture, and the same loop replayed from the points
// the canvas would store, compared with the live stroke.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "PenFixture.h"
#include "kavel_test/Golden.h"

namespace pen_test {

struct PictureCase {
    const char* name;  // the reference picture's name
    bool curve;
    int tool;
    int source;
    float size;
};

// Draws every case live on 256 x 256 and compares it with tests/data/golden/<module>/<name>.
template <class Renderer>
void ExpectStrokesMatchTheirReferences(const char* module, int color,
                                       std::span<const PictureCase> cases) {
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(256, 256);
        auto pen = MakePen<Renderer>(t, c.size, color, c.curve);
        auto samples = Loop();
        DrawLive(*pen, samples, c.tool, c.source);
        kavel_test::ExpectGolden(kavel_test::kGoldenDir, module, c.name, t.Picture());
    }
}

// Draws every case live and replays its stored points on a second pen: the two pictures agree
// within the reference pictures' limits.
template <class Renderer>
void ExpectReplayAgreesWithTheLiveStroke(const char* module, int color,
                                         std::span<const PictureCase> cases) {
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Target live(256, 256), replay(256, 256);
        auto a = MakePen<Renderer>(live, c.size, color, c.curve);
        auto b = MakePen<Renderer>(replay, c.size, color, c.curve);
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
            << kavel_test::KeepMismatch(module, std::string(c.name) + "_replay", replay.Picture(),
                                        diff);
    }
}

}  // namespace pen_test
