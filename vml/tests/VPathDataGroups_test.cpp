/*
 * Feeds path parameter texts to the number list readers and to the path command classes, then
 * compares the resulting groups as flat float vectors. Literal text gives its groups as soon as
 * readParams runs. Text with "@n" (formula result) or "#n" (adjust value) references is kept, and
 * its groups appear when resolveParams gets an EvaluationContext. A command needs init before
 * readParams, and readParams before resolveParams.
 */
#include "vector/pathdata/VPathDataGroups.h"

#include <gtest/gtest.h>

#include <vector>

#include "vector/pathdata/VPathDataAngleEllipse.h"
#include "vector/pathdata/VPathDataArc.h"
#include "vector/pathdata/VPathDataMoveLineCurve.h"
#include "vector/pathdata/VPathDataQuadrant.h"

namespace {

using namespace Vectorix;
using V = std::vector<float>;

// EXPECT is used because ASSERT macros do a plain return and do not compile in a function with a
// result. After a failed read the caller's comparison still runs, on whatever out holds.
V Values(const char* text) {
    V out;
    EXPECT_TRUE(readValueList(text, out).ok()) << text;
    return out;
}

V Resolved(const char* text, const EvaluationContext& context) {
    V out;
    EXPECT_TRUE(resolveValueList(text, context, out).ok()) << text;
    return out;
}

// init comes before readParams because it sets the extent to 21600, 21600. A false result from
// readParams is not an error: s must be ok in both cases, so "nothing usable read" and "bad text"
// stay apart.
template <class C>
C Read(const char* text, bool expected = true) {
    C c;
    c.init();
    VStatus s;
    EXPECT_EQ(c.readParams(text, s), expected) << text;
    EXPECT_TRUE(s.ok()) << text;
    return c;
}

V Flat(const std::vector<PointGroup>& groups) {
    V out;
    for (const auto& g : groups) out.insert(out.end(), {g.x, g.y});
    return out;
}

TEST(VPathDataGroups, ReadValueList) {
    EXPECT_EQ(Values("10,20"), (V{10, 20}));
    // Commas separate fields and an empty field reads as 0, so one comma gives two zeros and even
    // the empty text gives one value.
    EXPECT_EQ(Values(","), (V{0, 0}));
    EXPECT_EQ(Values("5,"), (V{5, 0}));
    EXPECT_EQ(Values(""), (V{0}));
    // Numbers follow the rules of parseUnitValue: "0.5" becomes 1 and the "pt" is dropped.
    EXPECT_EQ(Values("0.5,7pt"), (V{1, 7}));
    // The length 6 keeps the zero byte inside the string, and c_str() then hands over text that
    // ends there, so ",3" is not read.
    EXPECT_EQ(Values(std::string("1,2\0,3", 6).c_str()), (V{1, 2}));
    // The 9 shows that a failed read leaves out as it was, although the "1" before the bad field
    // could be read.
    V out{9};
    EXPECT_FALSE(readValueList("1,a", out).ok());
    EXPECT_EQ(out, V{9});
}

TEST(VPathDataGroups, ResolveValueList) {
    EvaluationContext context;
    context.formulaValues = {5, 7, 9};
    context.adjustValues = {100};
    // A reference also ends the value before it, so no comma is needed: "21600@1" is two values,
    // not one.
    EXPECT_EQ(Resolved("@1@2", context), (V{7, 9}));
    EXPECT_EQ(Resolved("21600@1", context), (V{21600, 7}));
    EXPECT_EQ(Resolved("@0,@1", context), (V{5, 7}));
    // Three fields: formula result 0 is 5, the empty field is 0, and "#0" comes from adjustValues.
    EXPECT_EQ(Resolved("@0,,#0", context), (V{5, 0, 100}));
    EXPECT_EQ(Resolved("@7", context), (V{0}));  // outside the results
    V out;
    // An index outside the results reads as 0, but a "@" without a number after it is an error.
    EXPECT_FALSE(resolveValueList("@x", context, out).ok());
}

TEST(VPathDataGroups, LineAndMoveKeepTheirLargestPoint) {
    auto line = Read<VPathDataLineTo>("10,20,30,40");
    EXPECT_EQ(Flat(line.getGroups()), (V{10, 20, 30, 40}));
    EXPECT_EQ(line.getMaxPoint(), (VPointF{21600, 21600}));

    // The extent grows for x and y separately from its starting 21600, 21600: 30000 raises x,
    // while 5 leaves y alone.
    EXPECT_EQ(Read<VPathDataMoveTo>("30000,5").getMaxPoint(), (VPointF{30000, 21600}));
    EXPECT_EQ(Read<VPathDataMoveTo>("-5,-5").getMaxPoint(), (VPointF{21600, 21600}));
    EXPECT_EQ(Flat(Read<VPathDataMoveTo>(",").getGroups()), (V{0, 0}));
    // Before init the extent is 0, 0.
    EXPECT_EQ(VPathDataMoveTo().getMaxPoint(), (VPointF{0, 0}));
}

TEST(VPathDataGroups, EmptyTextAndPartialGroups) {
    Read<VPathDataLineTo>("", false);
    // Values are taken in whole groups. Three values make one point and the odd 3 is dropped; a
    // text too short for one group, such as five of the six values of a curve, makes readParams
    // return false.
    auto odd = Read<VPathDataLineTo>("1,2,3");
    EXPECT_EQ(Flat(odd.getGroups()), (V{1, 2}));
    Read<VPathDataCurveTo>("1,2,3,4,5", false);
    Read<VPathDataArc>("1,2,3,4,5,6,7", false);
    Read<VPathDataAngleEllipse>("1,2,3,4,5", false);
}

TEST(VPathDataGroups, Curves) {
    auto c = Read<VPathDataCurveTo>("1,2,3,4,5,6,7,8,9,10,11,12");
    // Twelve values at six per curve give two groups. ASSERT ends the test here if the count is
    // wrong, before the indexing below.
    ASSERT_EQ(c.getGroups().size(), 2u);
    const CurveGroup g = c.getGroups()[0];
    EXPECT_EQ(g.getFirst(), (VPointF{1, 2}));
    EXPECT_EQ(g.getSecond(), (VPointF{3, 4}));
    EXPECT_EQ(g.getEnd(), (VPointF{5, 6}));
}

TEST(VPathDataGroups, FormulaTextsResolvePerBuild) {
    auto line = Read<VPathDataLineTo>("@0,@1");
    // Reading succeeds without groups, since the references have no values yet; the text is kept
    // for resolveParams.
    EXPECT_TRUE(line.getGroups().empty());
    EXPECT_EQ(line.getFormulaText(), "@0,@1");

    EvaluationContext context;
    context.formulaValues = {5, 30000};
    VStatus s;
    ASSERT_TRUE(line.resolveParams(context, s));
    EXPECT_EQ(Flat(line.getGroups()), (V{5, 30000}));
    EXPECT_EQ(line.getMaxPoint(), (VPointF{21600, 30000}));

    context.formulaValues = {25000, 1};
    ASSERT_TRUE(line.resolveParams(context, s));
    EXPECT_EQ(Flat(line.getGroups()), (V{25000, 1}));  // replaced, not added
    // Groups are replaced at each resolve but the extent is not: y stays at 30000 from the first
    // resolve, although the new y is 1.
    EXPECT_EQ(line.getMaxPoint(), (VPointF{25000, 30000}));

    // One reference is enough to postpone the whole list, and the literal 10 keeps its place in
    // it.
    auto mixed = Read<VPathDataLineTo>("10,@1");
    context.formulaValues = {5, 7};
    ASSERT_TRUE(mixed.resolveParams(context, s));
    EXPECT_EQ(Flat(mixed.getGroups()), (V{10, 7}));

    auto joined = Read<VPathDataLineTo>("@0@1");
    ASSERT_TRUE(joined.resolveParams(context, s));
    EXPECT_EQ(Flat(joined.getGroups()), (V{5, 7}));

    // Without a formula text resolving changes nothing.
    auto plain = Read<VPathDataLineTo>("1,2");
    EXPECT_FALSE(plain.resolveParams(context, s));
    EXPECT_EQ(Flat(plain.getGroups()), (V{1, 2}));

    // A formula text that no longer reads leaves no groups and says why.
    auto bad = Read<VPathDataLineTo>("@0,q");
    // Read accepted "@0,q" because a text with a reference is not checked to its end until it is
    // resolved.
    EXPECT_FALSE(bad.resolveParams(context, s));
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(bad.getGroups().empty());
}

TEST(VPathDataGroups, Arcs) {
    // The eight values are the box (left, top, right, bottom), then the start point, then the end
    // point.
    auto arc = Read<VPathDataArc>("0,0,100,100,100,50,0,50");
    ASSERT_EQ(arc.getGroups().size(), 1u);
    const ArcGroup g = arc.getGroups()[0];
    EXPECT_EQ((V{g.left, g.top, g.right, g.bottom}), (V{0, 0, 100, 100}));
    EXPECT_EQ(g.getStart(), (VPointF{100, 50}));
    EXPECT_EQ(g.getEnd(), (VPointF{0, 50}));

    // Skipped fields still count: the blanks are left, top and endX, and the 50 after the last
    // blank is the y of the end point.
    auto blanks = Read<VPathDataArcTo>(",,100,100,100,50,,50");
    const ArcGroup b = blanks.getGroups()[0];
    EXPECT_EQ((V{b.left, b.top, b.endX}), (V{0, 0, 0}));
    EXPECT_EQ(Read<VPathDataClockWiseArc>("1,1,1,1,1,1,1,1,2,2,2,2,2,2,2,2").getGroups().size(),
              2u);

    auto formula = Read<VPathDataClockWiseArcTo>("@1,@2,@3,@4,0,0,10,10");
    EXPECT_TRUE(formula.getGroups().empty());
    EvaluationContext context;
    // Each result equals its index, so a value in the wrong field shows at once: "@4" must arrive
    // as bottom 4.
    context.formulaValues = {0, 1, 2, 3, 4};
    VStatus s;
    ASSERT_TRUE(formula.resolveParams(context, s));
    ASSERT_EQ(formula.getGroups().size(), 1u);
    EXPECT_EQ(formula.getGroups()[0].bottom, 4);
}

TEST(VPathDataGroups, AngleEllipses) {
    auto al = Read<VPathDataAngleEllipse>("10800,10800,10800,10800,0,360");
    ASSERT_EQ(al.getGroups().size(), 1u);
    const AngleEllipseGroup g = al.getGroups()[0];
    EXPECT_EQ(g.getCenter(), (VPointF{10800, 10800}));
    EXPECT_EQ(g.getRadii(), (VPointF{10800, 10800}));
    EXPECT_EQ(g.startAngle, 0);
    EXPECT_EQ(g.sweepAngle, 360);

    // The group is copied because the object returned by Read is gone at the end of this
    // statement.
    const AngleEllipseGroup b = Read<VPathDataAngleEllipseTo>(",,5,5,,90").getGroups()[0];
    EXPECT_EQ((V{b.centerX, b.centerY, b.radiusX, b.radiusY, b.startAngle, b.sweepAngle}),
              (V{0, 0, 5, 5, 0, 90}));
    EXPECT_EQ(Read<VPathDataAngleEllipse>("1,1,1,1,1,1,2,2,2,2,2,2").getGroups().size(), 2u);

    // Two literals and four references make the six values of one group, with "@0" serving as both
    // radii.
    auto formula = Read<VPathDataAngleEllipse>("10800,10800@0@0@2@14");
    EvaluationContext context;
    // The list needs 15 entries for "@14" to exist; an index past the end would resolve to 0
    // instead of -180.
    context.formulaValues.assign(15, 0);
    context.formulaValues[0] = 500;
    context.formulaValues[2] = 90;
    context.formulaValues[14] = -180;
    VStatus s;
    ASSERT_TRUE(formula.resolveParams(context, s));
    ASSERT_EQ(formula.getGroups().size(), 1u);
    const AngleEllipseGroup r = formula.getGroups()[0];
    EXPECT_EQ((V{r.centerX, r.centerY, r.radiusX, r.radiusY, r.startAngle, r.sweepAngle}),
              (V{10800, 10800, 500, 500, 90, -180}));
}

TEST(VPathDataGroups, QuadrantsAndBezier) {
    EXPECT_EQ(Flat(Read<VPathDataEllipticalQaudrantX>("10800,0,21600,10800").getGroups()),
              (V{10800, 0, 21600, 10800}));
    EXPECT_EQ(Flat(Read<VPathDataEllipticalQaudrantY>("10800,0,21600,10800").getGroups()),
              (V{10800, 0, 21600, 10800}));

    // Literals and references mix with and without commas here: 0, @1, @2 and 0 make two points.
    auto qx = Read<VPathDataEllipticalQaudrantX>("0@1,@2,0");
    EXPECT_TRUE(qx.getGroups().empty());
    EvaluationContext context;
    context.formulaValues = {0, 11, 22};
    VStatus s;
    ASSERT_TRUE(qx.resolveParams(context, s));
    EXPECT_EQ(Flat(qx.getGroups()), (V{0, 11, 22, 0}));

    auto qb = Read<VPathDataQuadraticbezier>("5,5,10,10");
    EXPECT_EQ(qb.getGroups().size(), 2u);
    // Reading two groups leaves the end point at 0, 0; init then drops the groups.
    EXPECT_EQ(qb.getEndPoint(), (VPointF{0, 0}));
    qb.init();
    EXPECT_TRUE(qb.getGroups().empty());
    EXPECT_EQ(qb.getEndPoint(), (VPointF{0, 0}));
}

}  // namespace
