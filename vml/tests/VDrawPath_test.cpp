#include "draw/VDrawPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingPathSink.h"
#include "draw/VTrace.h"
#include "kavel_test/TempDir.h"
#include "vector/pathdata/VPathDataCmd.h"

namespace {

using namespace Vectorix;
using Ops = std::vector<std::string>;

// The operations of a path text drawn with the given origin and scale.
Ops Draw(const std::string& text, float origin = 0, float scale = 1,
         const EvaluationContext& evaluation = EvaluationContext()) {
    std::unique_ptr<PathInfoList> list;
    EXPECT_TRUE(VPathDataCmd::makePathInfoList(text, list).ok()) << text;
    PathContext context;
    context.originX = context.originY = origin;
    context.scaleX = context.scaleY = scale;
    context.evaluation = evaluation;
    RecordingPathSink sink;
    createPath(sink, list.get(), context);
    return sink.ops;
}

TEST(VDrawPath, RectangleFallback) {
    PathContext context;
    context.originX = context.originY = 4320;
    context.scaleX = context.scaleY = 0.01f;
    RecordingPathSink sink;
    createPath(sink, nullptr, context);
    EXPECT_EQ(sink.ops, Ops{"addRect 43.20 43.20 259.20 259.20"});

    PathInfoList empty;
    context.evaluation.coreAttributes.coordorigin = {100, 200};
    context.evaluation.coreAttributes.coordsize = {1000, 500};
    RecordingPathSink other;
    createPath(other, &empty, context);
    EXPECT_EQ(other.ops, Ops{"addRect 44.20 45.20 54.20 50.20"});
}

TEST(VDrawPath, MoveLineCloseEnd) {
    EXPECT_EQ(Draw("m0,0l100,0xe", 10, 2),
              (Ops{"moveTo 20.00 20.00", "lineTo 220.00 20.00", "close"}));
    EXPECT_EQ(Draw("m0,0c1,2,3,4,5,6t1,1r2,2v1,1,2,2,3,3nfns"),
              (Ops{"moveTo 0.00 0.00", "cubicTo 1.00 2.00 3.00 4.00 5.00 6.00", "rMoveTo 1.00 1.00",
                   "rLineTo 2.00 2.00", "rCubicTo 1.00 1.00 2.00 2.00 3.00 3.00"}));
}

TEST(VDrawPath, ArcWithTwoGroupsMovesOnce) {
    const Ops ops = Draw("ar0,0,100,100,100,50,0,50,0,0,100,100,0,50,100,50");
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0], "moveTo 100.00 50.00");
    // From the right (360) counter-clockwise to the left: -180.
    EXPECT_EQ(ops[1], "arcTo 0.00 0.00 100.00 100.00 360.00 -180.00");
    EXPECT_EQ(ops[2], "arcTo 0.00 0.00 100.00 100.00 180.00 -180.00");
    // The clockwise forms turn the other way.
    EXPECT_EQ(Draw("wr0,0,100,100,100,50,0,50"),
              (Ops{"moveTo 100.00 50.00", "arcTo 0.00 0.00 100.00 100.00 360.00 180.00"}));
}

TEST(VDrawPath, ArcToWithEqualVectors) {
    EXPECT_EQ(Draw("at0,0,100,100,100,50,100,50"),
              Ops{"arcTo 0.00 0.00 100.00 100.00 360.00 -360.00"});
    EXPECT_EQ(Draw("wa0,0,100,100,100,50,100,50"),
              Ops{"arcTo 0.00 0.00 100.00 100.00 360.00 0.00"});
    // A point below the centre lies at 90 degrees; the vertical offset is rescaled into the
    // circle of the horizontal radius.
    EXPECT_EQ(Draw("wa0,0,200,100,100,100,0,50"), Ops{"arcTo 0.00 0.00 200.00 100.00 90.00 90.00"});
}

TEST(VDrawPath, ArcsWithoutADefinedAngleAreLeftOut) {
    EXPECT_EQ(Draw("ar0,0,0,100,0,50,0,0"), Ops{});        // flat oval
    EXPECT_EQ(Draw("wa0,0,100,100,50,50,100,50"), Ops{});  // vector at the centre
    // Vectors outside the oval still give their direction.
    EXPECT_EQ(Draw("wa0,0,100,100,500,50,50,500"),
              Ops{"arcTo 0.00 0.00 100.00 100.00 360.00 90.00"});
}

TEST(VDrawPath, AngleEllipses) {
    EXPECT_EQ(Draw("al50,50,50,25,0,90"), Ops{"arcTo 0.00 25.00 100.00 75.00 0.00 -90.00"});
    EXPECT_EQ(Draw("m0,0l10,0ae50,50,50,25,90,-180"),
              (Ops{"moveTo 0.00 0.00", "lineTo 10.00 0.00",
                   "arcTo 0.00 25.00 100.00 75.00 90.00 180.00"}));
}

TEST(VDrawPath, QuadrantsAlternate) {
    EXPECT_EQ(Draw("m0,0qy10,10,20,20"),
              (Ops{"moveTo 0.00 0.00", "arcTo 0.00 -10.00 20.00 10.00 180.00 -90.00",
                   "arcTo 0.00 10.00 20.00 30.00 270.00 90.00"}));
    // qx starts horizontally; every command starts its alternation afresh.
    EXPECT_EQ(Draw("m0,0qx10,10qx20,20"),
              (Ops{"moveTo 0.00 0.00", "arcTo -10.00 0.00 10.00 20.00 270.00 90.00",
                   "arcTo 0.00 10.00 20.00 30.00 270.00 90.00"}));
    // A horizontal-first quarter to a point on the same row has a negative width.
    EXPECT_EQ(Draw("m0,0qx10,0l5,5"),
              (Ops{"moveTo 0.00 0.00", "arcTo 10.00 0.00 -10.00 0.00 270.00 -90.00",
                   "lineTo 5.00 5.00"}));
}

TEST(VDrawPath, QuadraticsEndAtTheOrigin) {
    EXPECT_EQ(
        Draw("m10,10qb5,5,7,7", 1, 1),
        (Ops{"moveTo 11.00 11.00", "quadTo 6.00 6.00 1.00 1.00", "quadTo 8.00 8.00 1.00 1.00"}));
}

TEST(VDrawPath, FormulaReferencesResolvePerBuild) {
    EvaluationContext evaluation;
    evaluation.formulaValues = {10, 20};
    EXPECT_EQ(Draw("m@0,@1l@1,@0", 0, 1, evaluation),
              (Ops{"moveTo 10.00 20.00", "lineTo 20.00 10.00"}));
    evaluation.formulaValues = {1, 2};
    EXPECT_EQ(Draw("m@0,@1", 0, 1, evaluation), Ops{"moveTo 1.00 2.00"});
}

TEST(VDrawPath, AngleHelpers) {
    EXPECT_DOUBLE_EQ(positionAngle(0, 0, 1, 0), 360);
    EXPECT_DOUBLE_EQ(positionAngle(0, 0, -1, 0), 180);
    EXPECT_NEAR(positionAngle(0, 0, 0, 1), 90, 1e-9);
    EXPECT_NEAR(positionAngle(0, 0, 0, -1), 270, 1e-9);
    EXPECT_NEAR(sweepAngle(0, 0, 1, 0, 0, 1, 360, true), 90, 1e-9);
    EXPECT_NEAR(sweepAngle(0, 0, 1, 0, 0, 1, 360, false), -270, 1e-9);
    EXPECT_NEAR(sweepAngle(0, 0, 0, 1, 1, 0, 90, true), 270, 1e-9);
    EXPECT_TRUE(std::isnan(positionAngle(5, 5, 5, 5)));
}

TEST(VDrawPath, TraceOfAMove) {
    kavel_test::TempDir dir;
    VTrace::setPath(dir / "trace.txt");
    VTrace::setEnabled(true);
    Draw("m12,40");
    VTrace::setEnabled(false);
    VTrace::setPath("");
    std::ifstream in(dir / "trace.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.find("[createPath]") != std::string::npos) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(lines[0].find("] [createPath]")), "] [createPath]");
    EXPECT_EQ(lines[1].substr(lines[1].find("] [createPath]")), "] [createPath] [MoveTo]");
    EXPECT_EQ(lines[2].substr(lines[2].find("] [createPath]")),
              "] [createPath] [MoveTo] [12] [40]");
}

}  // namespace
