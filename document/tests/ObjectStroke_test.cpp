// Strokes: the per-point arrays, the stroke block of the byte form with its compact point
// encoding (exact examples, bounded error whatever the length, the raw form for what the compact
// one cannot hold, refusal of damaged records), and the transforms of point arrays.
#include "orvi/ObjectStroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ObjectStroke/StrokeBinary.h"
#include "ObjectStroke/StrokePoints.h"
#include "ObjectStroke/StrokeTransform.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_Common/Geometry.h"
#include "_HistoryManager/HistoryManager.h"
#include "_HistoryManager/HistoryManagerImpl.h"
#include "_StringIDManager/StringIDManager.h"
#include "kavel_test/Text.h"
#include "orvi/ByteReader.h"
#include "orvi/Error.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/String.h"

using namespace Orvi;

namespace {

// Writes the block at the record's start and checks its form against a separate fit check: the
// curve flag, and the point data ending where the tool type and the optional fields begin.
std::vector<uint8_t> WriteBlock(const StrokeFields& fields, const StrokePoints& points) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteStrokeBlock(&bytes, 0, fields, points));
    // The smallest block is the header, two count bytes and two tool type bytes. Stopping here
    // keeps the fixed offsets read below inside the vector.
    if (bytes.size() < kStrokeHeaderSize + 4) {
        ADD_FAILURE() << "block of " << bytes.size() << " bytes";
        return bytes;
    }
    // The two flags name three cases. Curve on with compact data sets only the curve flag, curve
    // on with raw data sets only the raw curve flag, and curve off sets neither. An empty stroke
    // with the curve on has no data to choose a form for and uses the plain curve flag.
    const bool compact = fields.curve && points.Count() > 0 && FitsCompact(points);
    EXPECT_EQ((bytes[5] & kStrokeFlagCurve) != 0, compact || (fields.curve && points.Count() == 0));
    EXPECT_EQ((bytes[5] & kStrokeFlagCurveRaw) != 0,
              fields.curve && points.Count() > 0 && !compact);
    const size_t data = compact ? CompactPointDataSize(points.Count(), points.HasTilt())
                                : RawPointDataSize(points.Count(), points.HasTilt());
    // The first four bytes hold the position of the optional fields, lowest byte first. Zero means
    // there are none, and then the block must end right after the tool type. An empty stroke gives
    // 8 + 2 + 0 + 2 = 12 in either reading.
    const uint32_t optionalPosition = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
    EXPECT_EQ(optionalPosition == 0 ? bytes.size() : optionalPosition,
              kStrokeHeaderSize + 2 + data + 2);
    return bytes;
}

bool ReadBlock(const std::vector<uint8_t>& bytes, StrokeFields* fields, StrokePoints* points,
               int partialRects = 0) {
    // The header has to be read first: it moves the reader to the point data and holds the flags
    // and the optional position that the body read needs. If the header fails, the body is not
    // tried and the outputs stay as the caller passed them.
    ByteReader reader(bytes.data(), bytes.size());
    StrokeHeader header;
    return ReadStrokeHeader(reader, &header) &&
           ReadStrokeBody(reader, header, partialRects, fields, points);
}

StrokePoints Line(int n, float step, float pressureStep) {
    // Points run along a slope of one half, 8 time units apart and without tilt. Line(20, 1.5f,
    // 0.01f) ends at i = 19 with the point (128.5, 64.25), a pressure of about 0.39 and time 1152,
    // all small enough steps for the compact form.
    StrokePoints p;
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(p.Append(PointF{100 + step * i, 50 + step * i * 0.5f}, 0.2f + pressureStep * i,
                             1000 + 8 * i, StrokePoints::kNoTilt, 0));
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// Delta fields

TEST(StrokeDelta, ExamplesEncodeExactly) {
    // A point delta is a sign bit and 15 bits of magnitude in 32nds of a unit. 2.5 * 32 = 80 =
    // 0x0050, and -2.5 is the same magnitude with 0x8000 set, not a two's complement number. The
    // largest magnitude is 0x7FFF = 32767, which is 1023.96875 units.
    const struct {
        float delta;
        uint16_t point;
    } points[] = {{2.5f, 0x0050}, {-2.5f, 0x8050}, {0.0f, 0x0000}, {1023.96875f, 0x7FFF}};
    for (const auto& c : points) {
        EXPECT_EQ(EncodePointDelta(c.delta), c.point) << c.delta;
        EXPECT_EQ(DecodePointDelta(c.point), c.delta) << c.delta;
    }
    // Fine deltas use the same sign and magnitude layout in 4096ths: 0.25 * 4096 = 1024 = 0x0400.
    // 0.1 gives 409.6 and is cut to 409 = 0x0199, so it would not decode to 0.1 again; decoding is
    // therefore checked only with values that are whole steps. The largest magnitude is just under
    // 8.
    const struct {
        float delta;
        uint16_t fine;
    } fines[] = {{0.25f, 0x0400}, {-0.25f, 0x8400}, {0.1f, 0x0199}, {-1.0f, 0x9000}};
    for (const auto& c : fines) EXPECT_EQ(EncodeFineDelta(c.delta), c.fine) << c.delta;
    EXPECT_EQ(DecodeFineDelta(0x0400), 0.25f);
    EXPECT_EQ(DecodeFineDelta(0x9000), -1.0f);
}

TEST(StrokeDelta, CompactPointsDecodeAsTheFormSays) {
    StrokeFields fields;
    StrokePoints p;
    ASSERT_TRUE(p.Append(PointF{0, 0}, 0.5f, 10, StrokePoints::kNoTilt, 0));
    ASSERT_TRUE(p.Append(PointF{2.5f, -2.5f}, 0.75f, 20, StrokePoints::kNoTilt, 0));
    // The time goes back from 20 to 15, which the compact form can hold because time deltas are
    // signed. The x delta of about 0.3 is 9.6 steps of 1/32; it is cut to 9, so the point reads
    // back 9/32 = 0.28125 beyond 2.5.
    ASSERT_TRUE(p.Append(PointF{2.8f, -2.5f}, 0.75f, 15, StrokePoints::kNoTilt, 0));
    StrokeFields readFields;
    StrokePoints back;
    ASSERT_TRUE(ReadBlock(WriteBlock(fields, p), &readFields, &back));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_TRUE(readFields.curve);
    EXPECT_EQ(back.PointSpan()[1].x, 2.5f);
    EXPECT_EQ(back.PointSpan()[1].y, -2.5f);
    EXPECT_EQ(back.PointSpan()[2].x, 2.5f + 0.28125f);  // 0.3 in 32nds
    EXPECT_EQ(back.PressureSpan()[1], 0.75f);
    EXPECT_EQ(back.TimeSpan()[2], 15);
}

// ---------------------------------------------------------------------------------------------
// Error bounds along long strokes

struct LongStroke {
    const char* name;
    int count;
    int kind;  // 0 random sub-step deltas, 1 straight 0.9-unit run, 2 rising pressure
};

// Truncating a delta loses up to one step, and over thousands of points such losses would add up.
// The error stays bounded only if each delta is measured from the position a reader will have
// reached, not from the previous drawn point, so that a loss is made good by the next delta.
TEST(StrokeCompact, EveryPointStaysWithinOneStepOfTheDrawnOne) {
    const LongStroke cases[] = {
        {"random 100", 100, 0},   {"random 1000", 1000, 0},   {"random 10000", 10000, 0},
        {"straight 100", 100, 1}, {"straight 1000", 1000, 1}, {"straight 10000", 10000, 1},
        {"pressure 100", 100, 2}, {"pressure 1000", 1000, 2}, {"pressure 10000", 10000, 2},
    };
    for (const LongStroke& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixed seed gives the same stroke on each run, so a failure can be repeated.
        std::mt19937 random(7);
        // These ranges lie just below one step: 0.03 < 1/32 = 0.03125, and 0.0002 < 1/4096, which
        // is about 0.00024. Taken between neighbouring drawn points, every such delta would be cut
        // to zero and the decoded stroke would never move.
        std::uniform_real_distribution<float> subStep(-0.03f, 0.03f);
        std::uniform_real_distribution<float> fineSubStep(-0.0002f, 0.0002f);
        StrokePoints drawn;
        PointF at{500, 400};
        float pressure = 0.1f, tilt = 0.5f, orientation = 1.0f;
        for (int i = 0; i < c.count; ++i) {
            ASSERT_TRUE(drawn.Append(at, pressure, 100 * i, tilt, orientation));
            if (c.kind == 0) {
                at.x += subStep(random);
                at.y += subStep(random);
                tilt += fineSubStep(random);
                orientation += fineSubStep(random);
            } else if (c.kind == 1) {
                // 0.9 * 32 = 28.8 is cut to 28 steps, or 0.875. Without carrying the rest forward,
                // the stroke would fall 0.025 behind per point: about 2.5 units after 100 points
                // and 250 after 10000.
                at.x += 0.9f;
            } else {
                // 0.0003 * 4096 is about 1.23 and is cut to 1, so here too a loss of the same sign
                // would build up with the length.
                pressure += 0.0003f;
            }
        }
        StrokeFields fields;
        const std::vector<uint8_t> first = WriteBlock(fields, drawn);
        StrokeFields readFields;
        StrokePoints back;
        ASSERT_TRUE(ReadBlock(first, &readFields, &back));
        ASSERT_TRUE(readFields.curve);
        ASSERT_EQ(back.Count(), drawn.Count());
        ASSERT_TRUE(back.HasTilt());
        // The largest error over the whole stroke is kept, not the one at its end, as a drift
        // could grow and shrink again along the way. The limits below are the same for 100 and for
        // 10000 points.
        float worstPoint = 0, worstFine = 0;
        for (int i = 0; i < c.count; ++i) {
            worstPoint =
                std::max({worstPoint, std::fabs(back.PointSpan()[i].x - drawn.PointSpan()[i].x),
                          std::fabs(back.PointSpan()[i].y - drawn.PointSpan()[i].y)});
            worstFine =
                std::max({worstFine, std::fabs(back.PressureSpan()[i] - drawn.PressureSpan()[i]),
                          std::fabs(back.TiltSpan()[i] - drawn.TiltSpan()[i]),
                          std::fabs(back.OrientationSpan()[i] - drawn.OrientationSpan()[i])});
            ASSERT_EQ(back.TimeSpan()[i], drawn.TimeSpan()[i]);
        }
        EXPECT_LE(worstPoint, 1.0f / 32) << "points drift";
        EXPECT_LE(worstFine, 1.0f / 4096) << "pressures, tilts or orientations drift";

        // Saved again, the stroke writes the same bytes.
        EXPECT_EQ(WriteBlock(readFields, back), first);
    }
}

// ---------------------------------------------------------------------------------------------
// What the compact form cannot hold

TEST(StrokeCompact, StrokesBeyondTheCompactFieldsAreWrittenRawAndReadBackExactly) {
    // Each case breaks one field's range and leaves the others small. The jump is 2000.15 units
    // against a limit of 1023.96875, the times differ by 40000 either way against 32767, and the
    // pressure rises by 9 against a limit just under 8.
    struct Case {
        const char* name;
        PointF second;
        float secondPressure;
        int32_t secondTime;
    } cases[] = {
        {"a 2,000-unit jump", PointF{2010.25f, 5}, 0.5f, 20},
        {"a 40-second pause", PointF{11, 5}, 0.5f, 40000},
        {"a backwards clock", PointF{11, 5}, 0.5f, -40000},
        {"a pressure step of 9", PointF{11, 5}, 9.5f, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrokePoints drawn;
        ASSERT_TRUE(drawn.Append(PointF{10.1f, 5.3f}, 0.5f, 0, StrokePoints::kNoTilt, 0));
        ASSERT_TRUE(
            drawn.Append(c.second, c.secondPressure, c.secondTime, StrokePoints::kNoTilt, 0));
        // 12.7 and 6.9 are not whole 32nds, so the exact comparison below would fail if the points
        // had passed through the compact steps.
        ASSERT_TRUE(
            drawn.Append(PointF{12.7f, 6.9f}, 0.4f, c.secondTime + 10, StrokePoints::kNoTilt, 0));
        EXPECT_FALSE(FitsCompact(drawn));
        StrokeFields fields;
        const std::vector<uint8_t> bytes = WriteBlock(fields, drawn);
        // No field differs from its default, so there is no optional area: the block is the
        // header, two count bytes, the raw data and two tool type bytes.
        EXPECT_EQ(bytes.size(), kStrokeHeaderSize + 2 + RawPointDataSize(3, false) + 2);
        StrokeFields readFields;
        StrokePoints back;
        ASSERT_TRUE(ReadBlock(bytes, &readFields, &back));
        EXPECT_TRUE(readFields.curve);
        EXPECT_TRUE(back == drawn);

        // A reader that knows only the curve flag finds raw data and a straight stroke.
        std::vector<uint8_t> older = bytes;
        // With the raw curve flag cleared, neither flag is set, which is how a stroke with the
        // curve off is written. The points must still be found, so the raw data has to be laid out
        // alike in both cases. The cast is needed because ~ widens its operand to int.
        older[5] &= static_cast<uint8_t>(~kStrokeFlagCurveRaw);
        // readFields and back still hold the result of the first read. The curve was true there,
        // so the false below shows that reading sets the switch in both directions.
        ASSERT_TRUE(ReadBlock(older, &readFields, &back));
        EXPECT_FALSE(readFields.curve);
        EXPECT_TRUE(back == drawn);
    }
}

TEST(StrokeCompact, NonFiniteValuesGoRaw) {
    StrokePoints drawn;
    ASSERT_TRUE(drawn.Append(PointF{1, 1}, 0.5f, 0, StrokePoints::kNoTilt, 0));
    // NaN compares false with any limit. A fit check that only looks for deltas above the limit
    // would let it through, so the check has to accept what is in range and refuse the rest.
    ASSERT_TRUE(drawn.Append(PointF{NAN, 1}, 0.5f, 0, StrokePoints::kNoTilt, 0));
    EXPECT_FALSE(FitsCompact(drawn));
}

// ---------------------------------------------------------------------------------------------
// The block's fields

TEST(StrokeBlock, EmptyStrokeAndOptionalFields) {
    StrokeFields fields;
    StrokePoints none;
    std::vector<uint8_t> bytes = WriteBlock(fields, none);
    // Position 0, flag fields (1, curve), (1, 0), count 0, tool type 2.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 2, 0}));

    // These five fields leave their defaults, so each gets a flag and a place in the optional
    // area. advancedPenSettingId is not set: its flag must be missing, and it reads back as -1.
    fields.color = 0xFF112233;
    fields.penSize = 3.5f;
    fields.penNameId = 4;
    fields.defaultPenNameId = 2;
    fields.extraByte = 9;
    std::vector<uint8_t> withOptions;
    withOptions.resize(40, 0xEE);  // a record that starts with 40 other bytes
    ASSERT_TRUE(WriteStrokeBlock(&withOptions, 40, fields, none));
    ByteReader reader(withOptions.data(), withOptions.size());
    // The reader has to stand at the block before the header is read. The optional position still
    // counts from the start of the record: 40 bytes before the block, then 8 of header, 2 of count
    // and 2 of tool type give 52.
    ASSERT_TRUE(reader.skip(40));
    StrokeHeader header;
    ASSERT_TRUE(ReadStrokeHeader(reader, &header));
    EXPECT_EQ(header.optionalPosition, 40u + 12u);
    EXPECT_EQ(header.optionalFlags, kStrokeOptDefaultPenNameId | kStrokeOptColor |
                                        kStrokeOptPenSize | kStrokeOptExtraByte |
                                        kStrokeOptPenNameId);
    StrokeFields back;
    StrokePoints points;
    ASSERT_TRUE(ReadStrokeBody(reader, header, 0, &back, &points));
    EXPECT_EQ(back.color, 0xFF112233u);
    EXPECT_EQ(back.penSize, 3.5f);
    EXPECT_EQ(back.penNameId, 4);
    EXPECT_EQ(back.defaultPenNameId, 2);
    EXPECT_EQ(back.advancedPenSettingId, -1);
    EXPECT_EQ(back.extraByte, 9);
}

TEST(StrokeBlock, AbsentOptionalAreaKeepsValuesAndAbsentPenNameTakesTheDefault) {
    StrokeFields fields;
    // Only the default pen name is written. On reading, the missing pen name takes its value, so
    // both ids come back as 6.
    fields.defaultPenNameId = 6;
    StrokePoints none;
    std::vector<uint8_t> bytes = WriteBlock(fields, none);
    StrokeFields back;
    // This value tells the two cases apart. Here the record has an optional area without a colour,
    // which means the default colour. The second record has no optional area at all, and there the
    // colour and pen size already held must stay.
    back.color = 0x12345678;
    StrokePoints points;
    ASSERT_TRUE(ReadBlock(bytes, &back, &points));
    EXPECT_EQ(back.defaultPenNameId, 6);
    EXPECT_EQ(back.penNameId, 6);
    EXPECT_EQ(back.color, kStrokeDefaultColor);

    StrokeFields plain;
    std::vector<uint8_t> noOptions = WriteBlock(plain, none);
    StrokeFields kept;
    kept.color = 0x12345678;
    kept.penSize = 2;
    ASSERT_TRUE(ReadBlock(noOptions, &kept, &points));
    EXPECT_EQ(kept.color, 0x12345678u);
    EXPECT_EQ(kept.penSize, 2);
}

TEST(StrokeBlock, DamagedRecordsAreRefused) {
    StrokeFields fields;
    // A colour other than the default adds an optional area at the end, so the cuts below also run
    // through the optional fields and not only through the points.
    fields.color = 0xFF00FF00;
    StrokePoints drawn = Line(20, 1.5f, 0.01f);
    const std::vector<uint8_t> bytes = WriteBlock(fields, drawn);
    // Every proper prefix is tried, from no bytes to all but the last. The error is cleared in
    // each round, so each cut has to report for itself, and no points may be left behind by a read
    // that failed halfway.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        StrokeFields f;
        StrokePoints p;
        Error::SetError(0);
        EXPECT_FALSE(ReadBlock(shorter, &f, &p)) << cut;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA) << cut;
        EXPECT_EQ(p.Count(), 0) << cut;
    }

    // A flag field of five bytes, a count beyond the bytes, tilt data announced but missing, an
    // optional area outside the record.
    std::vector<uint8_t> longFlags = {0, 0, 0, 0, 5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0};
    // The count reads 0xFFFF = 65535 while two bytes are left. It has to be checked against the
    // remaining bytes before any point is read.
    std::vector<uint8_t> bigCount = {0, 0, 0, 0, 1, 0, 1, 0, 0xFF, 0xFF, 2, 0};
    std::vector<uint8_t> tiltMissing = WriteBlock(fields, Line(2, 1, 0));
    // The flag announces tilts and orientations after the other point data, but the tool type and
    // the optional fields come there.
    tiltMissing[5] |= kStrokeFlagTilt;
    std::vector<uint8_t> farOptions = bytes;
    // The two lowest bytes now give position 0xFFF0 = 65520, far beyond the end of this short
    // record.
    farOptions[0] = 0xF0;
    farOptions[1] = 0xFF;
    for (const auto* bad : {&longFlags, &bigCount, &tiltMissing, &farOptions}) {
        StrokeFields f;
        StrokePoints p;
        EXPECT_FALSE(ReadBlock(*bad, &f, &p));
        EXPECT_EQ(p.Count(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Point arrays

TEST(StrokePointArrays, TiltsComeAndGoAsAddPointSays) {
    StrokePoints p;
    ASSERT_TRUE(p.Append(PointF{1, 1}, 0.5f, 0, 0.3f, 0.7f));
    EXPECT_TRUE(p.HasTilt());
    // The tilt array must be as long as the points or not exist. A point without a tilt therefore
    // drops the tilts of the whole stroke, and from then on a tilted point is refused, because the
    // earlier points have no value to pair with it.
    ASSERT_TRUE(p.Append(PointF{2, 2}, 0.5f, 1, StrokePoints::kNoTilt, 0));
    EXPECT_FALSE(p.HasTilt());
    Error::SetError(0);
    EXPECT_FALSE(p.Append(PointF{3, 3}, 0.5f, 2, 0.3f, 0.7f));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(p.Count(), 2);
    p.RemoveLast();
    EXPECT_EQ(p.Count(), 1);
    EXPECT_EQ(p.PressureSpan().size(), 1u);
}

TEST(StrokePointArrays, TheByteFormsLimitIsKept) {
    StrokePoints p;
    for (int i = 0; i < StrokePoints::kMaxCount; ++i) {
        // The stroke is filled exactly to the limit, so the next append is the first that must
        // fail.
        ASSERT_TRUE(p.Append(PointF{float(i % 100), 0}, 0.5f, i, StrokePoints::kNoTilt, 0));
    }
    Error::SetError(0);
    EXPECT_FALSE(p.Append(PointF{1, 1}, 0.5f, 0, StrokePoints::kNoTilt, 0));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    // All the arrays are one longer than the limit and valid, which leaves the count as the only
    // ground for refusal. The stroke must keep the points it had.
    std::vector<PointF> many(StrokePoints::kMaxCount + 1);
    std::vector<float> pressures(many.size());
    std::vector<int32_t> times(many.size());
    EXPECT_FALSE(p.Assign(many.data(), pressures.data(), times.data(), nullptr, nullptr,
                          static_cast<int32_t>(many.size())));
    EXPECT_EQ(p.Count(), StrokePoints::kMaxCount);
}

TEST(StrokePointArrays, AssignKeepsCountAndArraysTogether) {
    StrokePoints p = Line(3, 1, 0);
    const PointF pts[2] = {{1, 2}, {3, 4}};
    const float pressures[2] = {0.1f, 0.2f};
    const int32_t times[2] = {5, 6};
    const float tilts[2] = {0.5f, 0.6f};
    // A missing pressure array with a count of 2 is refused before anything is replaced, so the
    // three points of Line remain. Null arrays are accepted only further down, with a count of 0,
    // and then the stroke gives out a null point array.
    EXPECT_FALSE(p.Assign(pts, nullptr, times, nullptr, nullptr, 2));
    EXPECT_EQ(p.Count(), 3);
    ASSERT_TRUE(p.Assign(pts, pressures, times, tilts, tilts, 2));
    EXPECT_EQ(p.Count(), 2);
    EXPECT_EQ(p.TiltSpan().size(), 2u);
    ASSERT_TRUE(p.Assign(pts, pressures, times, nullptr, nullptr, 2));
    EXPECT_FALSE(p.HasTilt());
    ASSERT_TRUE(p.Assign(nullptr, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(p.Points(), nullptr);
}

// Appends take a short path while the arrays have room; every way the arrays change (growth, tilt
// coming and going, removal, assignment, copies, moves) must leave them equal to plain vectors
// doing the same.
TEST(StrokePointArrays, AppendsMatchPlainVectorsThroughEveryChange) {
    // One tilts vector stands for both tilts and orientations, since the test passes equal values
    // for the two. An empty vector means a stroke without tilt.
    struct Model {
        std::vector<PointF> points;
        std::vector<float> pressures, tilts;
        std::vector<int32_t> times;
    };
    auto same = [](const StrokePoints& p, const Model& m) {
        // The parentheses matter: with braces, the vector would be deduced to hold the two
        // iterators instead of the values between them.
        auto values = [](auto span) { return std::vector(span.begin(), span.end()); };
        // HasTilt and an empty model are opposites, so their being equal is a mismatch. That also
        // demands that a stroke with no points left reports no tilt.
        if (p.PointSpan().size() != m.points.size() || values(p.PressureSpan()) != m.pressures ||
            values(p.TimeSpan()) != m.times || values(p.TiltSpan()) != m.tilts ||
            values(p.OrientationSpan()) != m.tilts || p.HasTilt() == m.tilts.empty())
            return false;
        for (size_t i = 0; i < m.points.size(); ++i) {
            if (p.PointSpan()[i].x != m.points[i].x || p.PointSpan()[i].y != m.points[i].y)
                return false;
        }
        return true;
    };
    std::mt19937 random(11);
    StrokePoints p;
    Model m;
    for (int step = 0; step < 20000; ++step) {
        // Out of 100 draws, 80 append, 10 remove, 3 copy, 3 move, 2 keep the first half and 2
        // clear. Clears come about every 50 steps, so the arrays start from nothing and grow again
        // hundreds of times.
        const unsigned op = random() % 100;
        if (op < 80) {
            // Mostly appends in the stroke's tilt mode, sometimes the other one.
            const bool tilt = (random() % 50 == 0) ? m.tilts.empty() : !m.tilts.empty();
            const PointF at{float(step), float(op)};
            // A tilted point is refused only when there are points already and they have no tilts.
            // On an empty stroke it is accepted and starts the tilt arrays.
            const bool refused = tilt && !m.points.empty() && m.tilts.empty();
            ASSERT_EQ(p.Append(at, 0.5f, step, tilt ? 0.25f : StrokePoints::kNoTilt, 0.25f),
                      !refused)
                << step;
            if (!refused) {
                if (!tilt) m.tilts.clear();
                m.points.push_back(at);
                m.pressures.push_back(0.5f);
                m.times.push_back(step);
                if (tilt) m.tilts.push_back(0.25f);
            }
        } else if (op < 90) {
            // This also runs on an empty stroke, where it must do nothing. Removing the last point
            // of a tilted stroke must leave it without tilt, as the model's vector is then empty.
            p.RemoveLast();
            if (!m.points.empty()) {
                m.points.pop_back();
                m.pressures.pop_back();
                m.times.pop_back();
                if (!m.tilts.empty()) m.tilts.pop_back();
            }
        } else if (op < 93) {
            StrokePoints copy = p;  // a copy's arrays are its own, however p grew
            p = copy;
        } else if (op < 96) {
            StrokePoints moved = std::move(p);
            p = std::move(moved);
        } else if (op < 98) {
            // The first half is assigned from the model's arrays, not from p's own. With one point
            // left, n is 0 and the tilt pointers are still not null; the stroke must end up
            // without tilt all the same, which is why the model clears its tilts.
            const size_t n = m.points.size() / 2;
            ASSERT_TRUE(p.Assign(m.points.data(), m.pressures.data(), m.times.data(),
                                 m.tilts.empty() ? nullptr : m.tilts.data(),
                                 m.tilts.empty() ? nullptr : m.tilts.data(),
                                 static_cast<int32_t>(n)));
            m.points.resize(n);
            m.pressures.resize(n);
            m.times.resize(n);
            if (n == 0) m.tilts.clear();
            m.tilts.resize(m.tilts.empty() ? 0 : n);
        } else {
            p.Clear();
            m = Model{};
        }
        ASSERT_TRUE(same(p, m)) << "after step " << step << " (op " << op << ")";
    }
}

// ---------------------------------------------------------------------------------------------
// Transforms

TEST(StrokeTransforms, ResizeMirrorAndPageRotation) {
    PointF pts[2] = {{10, 10}, {20, 30}};
    // Same left edge, twice the width: distances from the edge double.
    TransformPoints(pts, 2, RectF{10, 10, 20, 30}, RectF{10, 10, 30, 30}, 0);
    // The distance from the left edge is scaled by new width over old width: 10 + (20 - 10) * 20 /
    // 10 = 30. The point on the left edge stays at 10.
    EXPECT_EQ(pts[1].x, 30);
    EXPECT_EQ(pts[0].x, 10);
    // Left > right mirrors horizontally inside the new rect.
    TransformPoints(pts, 2, RectF{10, 10, 30, 30}, RectF{30, 10, 10, 30}, 0);
    // The new width is 10 - 30 = -20 against an old one of 20, so distances are counted backwards
    // from 30: x = 10 goes to 30, and x = 30 goes to 30 - 20 = 10.
    EXPECT_EQ(pts[0].x, 30);
    EXPECT_EQ(pts[1].x, 10);

    PointF page[1] = {{10, 20}};
    // The size is that of the page after the turn. At 90 degrees (x, y) becomes (1080 - y, x) =
    // (1060, 10), at 180 it becomes (1080 - x, 1920 - y) = (1070, 1900), and at -90 it becomes (y,
    // 1920 - x) = (20, 1910).
    RotatePagePoints(page, 1, 90, 1080, 1920);
    EXPECT_EQ(page[0].x, 1060);
    EXPECT_EQ(page[0].y, 10);
    PointF turned[1] = {{10, 20}};
    RotatePagePoints(turned, 1, 180, 1080, 1920);
    EXPECT_EQ(turned[0].x, 1070);
    EXPECT_EQ(turned[0].y, 1900);
    PointF back[1] = {{10, 20}};
    RotatePagePoints(back, 1, -90, 1080, 1920);
    EXPECT_EQ(back[0].x, 20);
    EXPECT_EQ(back[0].y, 1910);
    PointF kept[1] = {{10, 20}};
    // 45 degrees is no quarter turn, and the point stays where it was.
    RotatePagePoints(kept, 1, 45, 1080, 1920);
    EXPECT_EQ(kept[0].x, 10);
}

TEST(StrokeTransforms, RotatedResizeWorksInTheUnrotatedFrame) {
    // A horizontal segment turned by 90 degrees about its centre, then widened in its own frame.
    PointF pts[2] = {{0, 0}, {10, 0}};
    // The rect has no height, before or after the resize, so a plain vertical scale would be 0 /
    // 0. The results below must still be numbers, as a NaN fails EXPECT_NEAR.
    const RectF rect{0, 0, 10, 0};
    // Turned about (5, 0), the segment stands upright from -5 to 5. The resize turns it back,
    // widens it from 0..10 to -5..15 about the same centre and turns it again, so it is 20 long
    // but still upright.
    RotatePoints(pts, 2, CentreOf(rect), 90);
    TransformPoints(pts, 2, rect, RectF{-5, 0, 15, 0}, 90);
    const RectF bounds = UnrotatedBounds(pts, 2, PointF{5, 0}, 90);
    EXPECT_NEAR(bounds.left, -5, 1e-4);
    EXPECT_NEAR(bounds.right, 15, 1e-4);
    EXPECT_NEAR(std::fabs(pts[1].y - pts[0].y), 20, 1e-4);
}

// ---------------------------------------------------------------------------------------------
// The stroke object on a page

using kavel_test::Utf8;

// What a page gives its objects: a history, a string table and the attach record naming them.
struct FakeStrokePage {
    // The record holds the addresses of this object's own members. The page must therefore not be
    // copied or moved while a stroke is attached, and it has to outlive the attachment, which is
    // why the tests detach their strokes before the page goes.
    FakeStrokePage() {
        EXPECT_TRUE(history.Construct());
        EXPECT_TRUE(table.Construct());
        record.historyManager = &history;
        record.stringIDManager = &table;
        record.historyManagerId = 0;
        record.layerId = 0;
    }
    // Returns false when nothing was recorded since the last commit; a test below uses that to
    // show that a call left no undo step.
    bool Commit() {
        HistoryUpdateInfo info;
        return history.CommitHistory(&info);
    }
    HistoryManager history;
    StringIDManager table;
    AttachedHandle record;
};

// Each point gets pressure 0.5 and a time 10 after the one before. Without a pen name, null is
// passed. The name string is destroyed on return, so the stroke has to hold its own copy of the
// text.
std::unique_ptr<ObjectStroke> NewTestStroke(const std::vector<PointF>& pts,
                                            const char* pen = nullptr) {
    auto stroke = std::make_unique<ObjectStroke>();
    std::vector<float> pressures(pts.size(), 0.5f);
    std::vector<int32_t> times(pts.size());
    for (size_t i = 0; i < times.size(); ++i) times[i] = static_cast<int32_t>(10 * i);
    std::unique_ptr<String> name = pen ? kavel_test::Str(pen) : nullptr;
    EXPECT_TRUE(stroke->Construct(name.get(), pts.data(), pressures.data(), times.data(),
                                  static_cast<int>(pts.size())));
    return stroke;
}

// The size has to be asked first, as GetBinary writes to a buffer it is given no length for.
// GetBinary returns the format version the record needs, handed out through version if the caller
// wants it.
std::vector<uint8_t> StrokeRecord(const ObjectStroke& stroke, int* version = nullptr) {
    const int size = stroke.GetBinarySize();
    EXPECT_GT(size, 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const int v = stroke.GetBinary(bytes.data());
    if (version) *version = v;
    return bytes;
}

void ExpectPoints(const ObjectStroke& s, const std::vector<PointF>& expected,
                  float tolerance = 1e-4f) {
    // The assertion leaves only this helper, not the calling test, but it does so before the loop
    // could read past the end of the stroke's array. A tolerance of 0 asks for equal values.
    ASSERT_EQ(s.GetPointCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(s.GetPoint()[i].x, expected[i].x, tolerance) << i;
        EXPECT_NEAR(s.GetPoint()[i].y, expected[i].y, tolerance) << i;
    }
}

TEST(ObjectStrokeRecord, EmptyAndNamedStrokes) {
    ObjectStroke fresh;
    ASSERT_TRUE(fresh.Construct());
    const int base = fresh.ObjectBase::GetBinarySize();
    ASSERT_GT(base, 0);
    int version = 0;
    const std::vector<uint8_t> bytes = StrokeRecord(fresh, &version);
    // The 16 bytes are the 12 of an empty stroke block and 4 ahead of the common block. The stroke
    // block thus starts at 4 + base, where its optional position is checked below.
    EXPECT_EQ(bytes.size(), 16u + static_cast<size_t>(base));
    EXPECT_EQ(version, 18);
    // Tool type 2 right after the count 0, no optional area.
    EXPECT_EQ(bytes[bytes.size() - 2], 2);
    EXPECT_EQ(bytes[4 + base], 0);

    FakeStrokePage page;
    auto named = NewTestStroke({{1, 1}, {2, 2}}, "pen.ink");
    named->OnAttach(page.record.ToAddress());
    StrokeRecord(*named, &version);
    // The version depends on the content: the empty stroke gets by with 18, while a stroke with
    // pen names in a string table needs 23.
    EXPECT_EQ(version, 23);
    named->OnDetach();
}

TEST(ObjectStrokeRecord, RoundTripScaleRotationAndOldVersions) {
    auto stroke = NewTestStroke({{10, 20}, {30, 60}});
    ASSERT_TRUE(stroke->SetPenSize(3));
    ASSERT_TRUE(stroke->SetColor(0xFF336699));
    const std::vector<uint8_t> bytes = StrokeRecord(*stroke);

    ObjectStroke same;
    ASSERT_TRUE(same.Construct());
    ASSERT_TRUE(
        same.ApplyBinary(bytes.data(), 24, static_cast<int>(bytes.size()), 1.0f, 0, 1080, 1920));
    ExpectPoints(same, {{10, 20}, {30, 60}}, 0);
    EXPECT_EQ(same.GetColor(), 0xFF336699u);
    EXPECT_FALSE(same.IsChanged() && same.GetPenSize() != 3);

    ObjectStroke doubled;
    ASSERT_TRUE(doubled.Construct());
    ASSERT_TRUE(
        doubled.ApplyBinary(bytes.data(), 24, static_cast<int>(bytes.size()), 2.0f, 0, 1080, 1920));
    // The scale applies to the pen as well as to the points: (30, 60) becomes (60, 120) and pen
    // size 3 becomes 6.
    ExpectPoints(doubled, {{20, 40}, {60, 120}}, 0);
    EXPECT_EQ(doubled.GetPenSize(), 6);

    ObjectStroke turned;
    ASSERT_TRUE(turned.Construct());
    ASSERT_TRUE(
        turned.ApplyBinary(bytes.data(), 24, static_cast<int>(bytes.size()), 1.0f, 90, 1080, 1920));
    // This is the page rotation tested above: (10, 20) becomes (1080 - 20, 10).
    EXPECT_EQ(turned.GetPoint()[0].x, 1060);
    EXPECT_EQ(turned.GetPoint()[0].y, 10);

    // Version 19 takes the points' box as its rect; 20 keeps the common block's.
    auto moved = NewTestStroke({{10, 20}, {30, 60}});
    // With true as the second argument the rect changes and the points stay, so the record holds a
    // rect that disagrees with its points. That is what lets the two versions below give different
    // answers: 30 from the points, 5 from the stored rect.
    ASSERT_TRUE(moved->SetRect(RectF{0, 0, 5, 5}, true));
    const std::vector<uint8_t> keptRect = StrokeRecord(*moved);
    ObjectStroke v19, v20;
    ASSERT_TRUE(v19.Construct());
    ASSERT_TRUE(v20.Construct());
    ASSERT_TRUE(
        v19.ApplyBinary(keptRect.data(), 19, static_cast<int>(keptRect.size()), 1, 0, 1080, 1920));
    ASSERT_TRUE(
        v20.ApplyBinary(keptRect.data(), 20, static_cast<int>(keptRect.size()), 1, 0, 1080, 1920));
    EXPECT_EQ(v19.ObjectBase::GetRect().right, 30);
    EXPECT_EQ(v20.ObjectBase::GetRect().right, 5);
}

TEST(ObjectStrokeRecord, TheCurveSwitchAndThePointsSurviveJumpsAndPauses) {
    const struct Case {
        // The two near misses sit right at the limits: 1034.5 - 10.5 = 1024 is one step above
        // 1023.96875, and 32768 is one above 32767. The small steps are 4 and 1.5 units and
        // pressures of 0.25, all whole steps, so the compact form returns them exactly too.
        const char* name;
        PointF second;
        int32_t secondTime;
        bool compact;  // whether the points fit the compact form
    } cases[] = {
        {"small steps", PointF{14.5f, 22.25f}, 16, true},
        {"a 2,000-unit jump", PointF{2010.3f, 20.7f}, 16, false},
        {"a jump just past 1,024", PointF{1034.5f, 20.7f}, 16, false},
        {"a 40-second pause", PointF{14.5f, 22.25f}, 40000, false},
        {"a pause just past 32.767 s", PointF{14.5f, 22.25f}, 32768, false},
    };
    for (const Case& c : cases) {
        for (const bool curve : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (curve ? ", curve on" : ", curve off"));
            const PointF pts[3] = {{10.5f, 20.75f}, c.second, {c.second.x + 1, c.second.y + 0.5f}};
            const float pressures[3] = {0.25f, 0.5f, 0.75f};
            const int32_t times[3] = {0, c.secondTime, c.secondTime + 8};
            auto stroke = NewTestStroke({{0, 0}});
            ASSERT_TRUE(stroke->SetPoint(pts, pressures, times, 3));
            ASSERT_TRUE(stroke->SetCurveEnabled(curve));
            const std::vector<uint8_t> bytes = StrokeRecord(*stroke);
            ObjectStroke back;
            ASSERT_TRUE(back.Construct());
            // The reading stroke starts with the opposite setting, so a record that failed to
            // carry the switch could not pass by chance.
            ASSERT_TRUE(back.SetCurveEnabled(!curve));
            ASSERT_TRUE(back.ApplyBinary(bytes.data(), 24, static_cast<int>(bytes.size()), 1, 0,
                                         1080, 1920));
            EXPECT_EQ(back.IsCurveEnabled(), curve);
            // Raw data and the compact form's values at these steps are exact.
            ExpectPoints(back, {pts[0], pts[1], pts[2]}, 0);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(back.GetTimeStamp()[i], times[i]) << i;
                EXPECT_EQ(back.GetPressure()[i], pressures[i]) << i;
            }
            // The record's size says which form it took.
            const size_t rawSize = StrokeRecord(*NewTestStroke({{0, 0}, {0, 0}, {0, 0}})).size() +
                                   RawPointDataSize(3, false) - CompactPointDataSize(3, false);
            EXPECT_EQ(bytes.size() == rawSize, !(curve && c.compact));

            // Saved again, the stroke read back writes the same record.
            EXPECT_EQ(StrokeRecord(back), bytes);
        }
    }
}

// GetBinarySize encodes the stroke once and GetBinary hands out that encoding; whatever changes
// the stroke in between (including a write through the point array the stroke hands out), or
// another stroke measured in between, GetBinary still writes the stroke as it is then.
TEST(ObjectStrokeRecord, BytesWrittenAfterMeasuringAreTheStrokesAsItIsThen) {
    const std::vector<PointF> drawn = {{10, 20}, {12.5f, 21}, {15, 23.25f}, {19, 30}};
    struct Case {
        const char* name;
        // Called after GetBinarySize and before GetBinary, with the measured stroke and an
        // unrelated one. The cases that write through the arrays pass no setter, so an encoding
        // kept from the first call cannot rely on setters to drop it; it has to be checked against
        // the points themselves.
        std::function<void(ObjectStroke&, ObjectStroke&)> between;
    } cases[] = {
        {"nothing", [](ObjectStroke&, ObjectStroke&) {}},
        {"a point moved in place",
         [](ObjectStroke& s, ObjectStroke&) { const_cast<PointF*>(s.GetPoint())[2].x += 0.5f; }},
        {"a pressure changed in place",
         [](ObjectStroke& s, ObjectStroke&) { const_cast<float*>(s.GetPressure())[1] = 0.9f; }},
        {"a colour", [](ObjectStroke& s, ObjectStroke&) { ASSERT_TRUE(s.SetColor(0xFF102030)); }},
        {"a point added",
         [](ObjectStroke& s, ObjectStroke&) {
             ASSERT_TRUE(s.AddPoint(PointF{21, 31}, 0.5f, 40));
         }},
        {"the curve switch off", [](ObjectStroke& s, ObjectStroke&) { s.SetCurveEnabled(false); }},
        {"another stroke measured",
         [](ObjectStroke&, ObjectStroke& other) { EXPECT_GT(other.GetBinarySize(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stroke = NewTestStroke(drawn);
        auto other = NewTestStroke({{500, 500}, {501, 502}});
        ASSERT_GT(stroke->GetBinarySize(), 0);
        c.between(*stroke, *other);
        // Room for any form the change could lead to.
        std::vector<uint8_t> written(4096, 0xEE);
        // This call must notice what happened since the measurement. The buffer is larger than any
        // of the records and filled with 0xEE, so the byte right after the record shows whether
        // too much was written.
        ASSERT_GT(stroke->GetBinary(written.data()), 0);
        // Measuring and writing the changed stroke afresh gives the bytes that the call above
        // should have produced.
        const std::vector<uint8_t> expected = StrokeRecord(*stroke);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.begin()));
        EXPECT_EQ(written[expected.size()], 0xEE) << "written past the record";

        ObjectStroke back;
        ASSERT_TRUE(back.Construct());
        ASSERT_TRUE(back.ApplyBinary(expected.data(), 24, static_cast<int>(expected.size()), 1, 0,
                                     1080, 1920));
        ASSERT_EQ(back.GetPointCount(), stroke->GetPointCount());
        for (int i = 0; i < back.GetPointCount(); ++i) {
            // One compact step is allowed, because values such as the pressure 0.9 are not whole
            // steps and come back slightly smaller.
            EXPECT_NEAR(back.GetPoint()[i].x, stroke->GetPoint()[i].x, 1.0f / 32) << i;
            EXPECT_NEAR(back.GetPressure()[i], stroke->GetPressure()[i], 1.0f / 4096) << i;
        }
        EXPECT_EQ(back.GetColor(), stroke->GetColor());
    }
}

TEST(ObjectStrokeRecord, ABadRecordLeavesTheStrokeAsItWas) {
    auto source = NewTestStroke({{1, 1}, {5, 5}, {9, 2}});
    const std::vector<uint8_t> bytes = StrokeRecord(*source);
    auto target = NewTestStroke({{100, 100}, {200, 200}});
    ASSERT_TRUE(target->SetColor(0xFF00FF00));
    // The same target takes all the cut records in turn. A failed load must therefore undo or hold
    // back everything it read, points and colour alike, or the next round would show it.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(target->ApplyBinary(bytes.data(), 24, static_cast<int>(cut), 1, 0, 1080, 1920))
            << cut;
        ExpectPoints(*target, {{100, 100}, {200, 200}}, 0);
        EXPECT_EQ(target->GetColor(), 0xFF00FF00u);
    }
}

TEST(ObjectStrokeRects, PointsMarginsAndRotation) {
    auto single = NewTestStroke({{10, 10}});
    ASSERT_TRUE(single->SetPenSize(4));
    // A single point has no extent, and GetRect widens it to 1 by 1 here: 10 to 11. The drawn rect
    // then adds 6 on each side for pen size 4.
    RectF r = single->GetRect();
    EXPECT_EQ(r.right - r.left, 1);
    EXPECT_EQ(r.bottom - r.top, 1);
    RectF drawn = single->GetDrawnRect();
    EXPECT_EQ(drawn.left, 10 - 6);
    EXPECT_EQ(drawn.right, 11 + 6);

    auto marker =
        NewTestStroke({{10, 10}, {20, 20}}, "com.velmora.mobile.sdk.pen.pen.preload.Marker");
    ASSERT_TRUE(marker->SetPenSize(4));
    // With the same pen size, this pen name gets a margin of 8 instead of 6, so the drawn rect
    // depends on the pen and not only on its size.
    EXPECT_EQ(marker->GetDrawnRect().left, 10 - 8);

    // AddPoint on a stroke whose rect is all zero takes the new point's rect.
    auto origin = NewTestStroke({{0, 0}});
    ASSERT_TRUE(origin->AddPoint(PointF{5, 7}, 0.5f, 1));
    // The stroke's first point (0, 0) has the same rect as a stroke without one, so the old rect
    // is not joined in. A union would give a left edge of 0 here.
    EXPECT_EQ(origin->ObjectBase::GetRect().left, 5);
    EXPECT_EQ(origin->ObjectBase::GetRect().bottom, 7);
}

// AddPoint keeps the rect the box of the points (an unturned stroke) and marks the stroke changed,
// on the short path a detached stroke takes as on the recorded one.
TEST(ObjectStrokeRects, AddPointKeepsTheRectTheBoxOfThePoints) {
    for (const bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "recorded" : "detached");
        FakeStrokePage page;
        auto stroke = NewTestStroke({{300, 400}});
        if (recorded) stroke->OnAttach(page.record.ToAddress());
        // Creating and attaching may leave the stroke marked as changed. Clearing the mark makes
        // the check after the loop speak for AddPoint alone.
        stroke->ClearChangedFlag();
        ASSERT_FALSE(stroke->IsChanged());
        std::mt19937 random(5);
        std::uniform_real_distribution<float> at(-1000, 1000);
        // The expected box grows with plain min and max, without any arithmetic on the
        // coordinates, so it can be compared for equality after each point.
        RectF box{300, 400, 300, 400};
        for (int i = 0; i < 300; ++i) {
            const PointF p{at(random), at(random)};
            ASSERT_TRUE(stroke->AddPoint(p, 0.5f, i));
            box = RectF{std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                        std::max(box.bottom, p.y)};
            // The qualified call bypasses the override and reads the stored rect. ObjectStroke's
            // own GetRect may widen a rect without extent, as the single point above shows.
            const RectF r = stroke->ObjectBase::GetRect();
            ASSERT_TRUE(r.left == box.left && r.top == box.top && r.right == box.right &&
                        r.bottom == box.bottom)
                << i;
        }
        EXPECT_TRUE(stroke->IsChanged());
        EXPECT_EQ(stroke->GetPointCount(), 301);
        if (recorded) {
            page.history.Clear();
            stroke->OnDetach();
        }
    }
}

// Points that fall inside the rect a stroke already has (the common pen sample) are stored with
// their pressure, time and, on a tilted stroke, tilt and orientation; they leave the rect and mark
// a saved stroke changed. A turned stroke keeps growing its rect about its own axes.
TEST(ObjectStrokeRects, PointsInsideTheRectAreStoredAndMarkTheStrokeChanged) {
    for (const bool tilted : {false, true}) {
        SCOPED_TRACE(tilted ? "tilted" : "plain");
        ObjectStroke stroke;
        ASSERT_TRUE(stroke.Construct());
        const float tilt = tilted ? 0.25f : ObjectStroke::NO_TILT;
        // These two points are opposite corners and fix the rect at 10..110 by 20..220. The 40
        // points that follow lie inside it or on its edges.
        ASSERT_TRUE(stroke.AddPoint(PointF{10, 20}, 0.5f, 0, tilt, 0.5f));
        ASSERT_TRUE(stroke.AddPoint(PointF{110, 220}, 0.5f, 1, tilt, 0.5f));
        stroke.ClearChangedFlag();
        const RectF before = stroke.ObjectBase::GetRect();
        // Inside, on each edge and at the corners: more than the first block holds.
        for (int i = 0; i < 40; ++i) {
            // x takes the values 10, 35, 60, 85 and 110, y takes 20, 120 and 220. At i = 14 both
            // are at their largest, which is the corner (110, 220).
            const PointF p{10 + 100 * static_cast<float>(i % 5) / 4,
                           20 + 200 * static_cast<float>(i % 3) / 2};
            ASSERT_TRUE(stroke.AddPoint(p, 0.01f * static_cast<float>(i), 100 + i,
                                        tilted ? 0.01f * static_cast<float>(i) : tilt, 0.3f));
        }
        EXPECT_TRUE(stroke.IsChanged());
        const RectF after = stroke.ObjectBase::GetRect();
        EXPECT_TRUE(after.left == before.left && after.top == before.top &&
                    after.right == before.right && after.bottom == before.bottom);
        ASSERT_EQ(stroke.GetPointCount(), 42);
        for (int i = 0; i < 40; ++i) {
            // The two corner points come first, so point i of the loop is at index i + 2 in every
            // array.
            const size_t k = static_cast<size_t>(i) + 2;
            EXPECT_EQ(stroke.GetPoint()[k].x, 10 + 100 * static_cast<float>(i % 5) / 4);
            EXPECT_EQ(stroke.GetPressure()[k], 0.01f * static_cast<float>(i));
            EXPECT_EQ(stroke.GetTimeStamp()[k], 100 + i);
            if (tilted) {
                ASSERT_NE(stroke.GetTilt(), nullptr);
                EXPECT_EQ(stroke.GetTilt()[k], 0.01f * static_cast<float>(i));
                EXPECT_EQ(stroke.GetOrientation()[k], 0.3f);
            }
        }
        EXPECT_EQ(stroke.GetTilt() != nullptr, tilted);
        // A point without a tilt inside the rect still drops the tilts; one with a tilt on a
        // stroke without them is refused and leaves the points.
        Error::SetError(0);
        if (tilted) {
            ASSERT_TRUE(stroke.AddPoint(PointF{50, 50}, 0.5f, 200));
            EXPECT_EQ(stroke.GetTilt(), nullptr);
        } else {
            EXPECT_FALSE(stroke.AddPoint(PointF{50, 50}, 0.5f, 200, 0.2f, 0.2f));
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
            EXPECT_EQ(stroke.GetPointCount(), 42);
        }
    }
    // A turned stroke: a point inside its stored rect is still turned back about the rect's
    // centre, and near a corner that takes it outside, so the rect grows.
    auto turned = NewTestStroke({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    ASSERT_TRUE(turned->SetRotation(30.0f));
    const RectF held = turned->ObjectBase::GetRect();
    const PointF inside{held.left + 1, held.top + 1};
    ASSERT_TRUE(turned->AddPoint(inside, 0.5f, 99));
    // The rect of a turned stroke describes it before the turn. A new point therefore has to be
    // turned back about the rect's centre by the stroke's angle before it is joined in. The final
    // check makes sure that the chosen point really left the rect, or the four comparisons would
    // prove nothing.
    const PointF back = Doc::RotatePointF(
        inside, PointF{(held.left + held.right) / 2, (held.top + held.bottom) / 2},
        -turned->GetRotation());
    const RectF grown = turned->ObjectBase::GetRect();
    EXPECT_EQ(grown.left, std::min(held.left, back.x));
    EXPECT_EQ(grown.top, std::min(held.top, back.y));
    EXPECT_EQ(grown.right, std::max(held.right, back.x));
    EXPECT_EQ(grown.bottom, std::max(held.bottom, back.y));
    EXPECT_FALSE(grown.left == held.left && grown.top == held.top && grown.right == held.right &&
                 grown.bottom == held.bottom);
}

TEST(ObjectStrokeTransforms, ResizeMirrorWithUndoAndRedo) {
    FakeStrokePage page;
    auto stroke = NewTestStroke({{10, 10}, {20, 30}});
    stroke->OnAttach(page.record.ToAddress());
    // False as the second argument moves the points along with the rect. Setting the rect it
    // already has must not leave an empty undo step.
    ASSERT_TRUE(stroke->SetRect(stroke->ObjectBase::GetRect(), false));
    EXPECT_FALSE(page.Commit());  // the same rect records nothing

    ASSERT_TRUE(stroke->SetRect(RectF{10, 10, 30, 30}, false));
    ExpectPoints(*stroke, {{10, 10}, {30, 30}});
    ASSERT_TRUE(page.Commit());
    // Left 30 and right 10 turn the stroke over: the point at x = 10 goes to 30 and the one at 30
    // to 10, while y stays.
    ASSERT_TRUE(stroke->SetRect(RectF{30, 10, 10, 30}, false));  // mirrored
    ExpectPoints(*stroke, {{30, 10}, {10, 30}});
    ASSERT_TRUE(page.Commit());

    page.history.Undo();
    ExpectPoints(*stroke, {{10, 10}, {30, 30}});
    page.history.Undo();
    ExpectPoints(*stroke, {{10, 10}, {20, 30}});
    // Undo has to bring back the rect together with the points, or the next resize would scale
    // from the wrong edges.
    EXPECT_EQ(stroke->ObjectBase::GetRect().right, 20);
    page.history.Redo();
    ExpectPoints(*stroke, {{10, 10}, {30, 30}});
    page.history.Redo();
    ExpectPoints(*stroke, {{30, 10}, {10, 30}});
    stroke->OnDetach();
}

TEST(ObjectStrokeTransforms, RotationUndoAndRedoTurnThePoints) {
    FakeStrokePage page;
    auto stroke = NewTestStroke({{0, 0}, {20, 0}, {20, 20}});
    stroke->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(stroke->SetRotation(90));
    const std::vector<PointF> turned(stroke->GetPoint(), stroke->GetPoint() + 3);
    // A quarter turn about the centre (10, 10) moves every corner to another corner.
    EXPECT_NEAR(std::fabs(turned[0].x - 10) + std::fabs(turned[0].y - 10), 20, 1e-3);
    EXPECT_GT(std::fabs(turned[0].x - 0) + std::fabs(turned[0].y - 0), 1);
    // The angle is absolute, not added to the present one. Setting 90 twice must not give 180, nor
    // may it disturb the points by rounding.
    ASSERT_TRUE(stroke->SetRotation(90));  // the same angle turns nothing more
    ExpectPoints(*stroke, turned, 0);
    ASSERT_TRUE(page.Commit());
    page.history.Undo();
    EXPECT_EQ(stroke->GetRotation(), 0);
    // Turning uses sines and cosines, so the points may come back a little off; hence the wider
    // tolerance, while the angle itself must be exact.
    ExpectPoints(*stroke, {{0, 0}, {20, 0}, {20, 20}}, 1e-3f);
    page.history.Redo();
    EXPECT_EQ(stroke->GetRotation(), 90);
    ExpectPoints(*stroke, turned, 1e-3f);
    stroke->OnDetach();
}

TEST(ObjectStrokePoints, AddPointAndSetPointUndo) {
    FakeStrokePage page;
    auto stroke = NewTestStroke({{1, 1}});
    stroke->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(stroke->AddPoint(PointF{4, 5}, 0.7f, 99));
    ASSERT_TRUE(page.Commit());
    const PointF pts[3] = {{7, 7}, {8, 8}, {9, 9}};
    const float pressures[3] = {0.1f, 0.2f, 0.3f};
    const int32_t times[3] = {1, 2, 3};
    // SetPoint replaces both old points, and the rect is taken from the new ones alone, so its
    // left edge is 7. Being committed separately from AddPoint, it is also undone separately.
    ASSERT_TRUE(stroke->SetPoint(pts, pressures, times, 3));
    ASSERT_TRUE(page.Commit());
    EXPECT_EQ(stroke->ObjectBase::GetRect().left, 7);

    page.history.Undo();
    ExpectPoints(*stroke, {{1, 1}, {4, 5}}, 0);
    EXPECT_EQ(stroke->ObjectBase::GetRect().right, 4);
    page.history.Undo();
    ExpectPoints(*stroke, {{1, 1}}, 0);
    page.history.Redo();
    ExpectPoints(*stroke, {{1, 1}, {4, 5}}, 0);
    // Redo has to restore the added point with its time, not just its position.
    EXPECT_EQ(stroke->GetTimeStamp()[1], 99);
    page.history.Redo();
    ExpectPoints(*stroke, {{7, 7}, {8, 8}, {9, 9}}, 0);
    page.history.Clear();  // frees the arrays the history copied
    stroke->OnDetach();
}

TEST(ObjectStrokeNames, StringTableCountsStayBalanced) {
    FakeStrokePage page;
    auto ink = kavel_test::Str("pen.ink");
    auto brush = kavel_test::Str("pen.brush");
    auto style = kavel_test::Str("style:1");
    auto other = kavel_test::Str("style:2");
    auto stroke = NewTestStroke({{1, 1}, {2, 2}}, "pen.ink");
    // The stroke is not attached yet, so there is no table to count in. The names are entered into
    // the table by OnAttach.
    ASSERT_TRUE(stroke->SetAdvancedPenSetting(style.get()));

    stroke->OnAttach(page.record.ToAddress());
    const int inkId = page.table.FindId(ink.get());
    const int styleId = page.table.FindId(style.get());
    EXPECT_EQ(page.table.GetRefCount(inkId), 2);  // pen name and default pen name
    EXPECT_EQ(page.table.GetRefCount(styleId), 1);
    EXPECT_EQ(Utf8(stroke->GetPenName()), "pen.ink");

    ASSERT_TRUE(stroke->SetPenName(ink.get()));  // the same name: nothing changes
    EXPECT_EQ(page.table.GetRefCount(inkId), 2);
    // This changes the pen name but not the default pen name, which goes on holding one reference
    // to the old name. The count for it therefore drops to 1 and not to 0.
    ASSERT_TRUE(stroke->SetPenName(brush.get()));
    ASSERT_TRUE(stroke->SetAdvancedPenSetting(other.get()));
    ASSERT_TRUE(page.Commit());
    const int brushId = page.table.FindId(brush.get());
    EXPECT_EQ(page.table.GetRefCount(inkId), 1);
    EXPECT_EQ(page.table.GetRefCount(brushId), 1);
    // The undo step holds no reference to the old style. Undo has to take a new one, and the id
    // must still stand for the same text after its count was 0.
    EXPECT_EQ(page.table.GetRefCount(styleId), 0);

    page.history.Undo();
    EXPECT_EQ(Utf8(stroke->GetPenName()), "pen.ink");
    EXPECT_EQ(Utf8(stroke->GetAdvancedPenSetting()), "style:1");
    EXPECT_EQ(page.table.GetRefCount(inkId), 2);
    EXPECT_EQ(page.table.GetRefCount(brushId), 0);
    EXPECT_EQ(page.table.GetRefCount(styleId), 1);
    // A further round of redo and undo must end with the same counts. A reference lost or taken
    // once too often would show here as a shifted number.
    page.history.Redo();
    page.history.Undo();
    EXPECT_EQ(page.table.GetRefCount(inkId), 2);
    EXPECT_EQ(page.table.GetRefCount(styleId), 1);

    // Detaching returns all the references the stroke held, yet the names must stay readable
    // without the table. Attaching again takes the two references to the pen name anew.
    stroke->OnDetach();
    EXPECT_EQ(page.table.GetRefCount(inkId), 0);
    EXPECT_EQ(page.table.GetRefCount(styleId), 0);
    EXPECT_EQ(page.table.GetRefCount(brushId), 0);
    EXPECT_EQ(Utf8(stroke->GetPenName()), "pen.ink");
    EXPECT_EQ(Utf8(stroke->GetAdvancedPenSetting()), "style:1");
    stroke->OnAttach(page.record.ToAddress());
    EXPECT_EQ(page.table.GetRefCount(inkId), 2);
    stroke->OnAttach(page.record.ToAddress());  // attached again to the same page
    EXPECT_EQ(page.table.GetRefCount(inkId), 2);
    stroke->OnAttach(0);  // the record dropped: the names stay, the references go
    EXPECT_EQ(page.table.GetRefCount(inkId), 0);
    EXPECT_EQ(Utf8(stroke->GetPenName()), "pen.ink");
    stroke->OnAttach(page.record.ToAddress());
    EXPECT_EQ(page.table.GetRefCount(inkId), 2);
    stroke->OnDetach();
    EXPECT_EQ(page.table.GetRefCount(inkId), 0);
    page.history.Clear();
}

TEST(ObjectStrokeNames, AnIdTheTableLacksLeavesTheNameUnset) {
    FakeStrokePage page;
    StringIDManager otherTable;
    ASSERT_TRUE(otherTable.Construct());
    auto pen = kavel_test::Str("pen.far");
    // Five other names go in first, so that the pen name bound later gets an id which the page's
    // table, still empty, does not know.
    for (int i = 0; i < 5; ++i)
        otherTable.Bind(kavel_test::Str(("x" + std::to_string(i)).c_str()).get());
    AttachedHandle elsewhere;
    elsewhere.stringIDManager = &otherTable;
    auto stroke = NewTestStroke({{1, 1}});
    stroke->OnAttach(elsewhere.ToAddress());
    ASSERT_TRUE(stroke->SetPenName(pen.get()));
    // The record carries the name only as an id from the other table, so it means nothing to a
    // stroke attached elsewhere.
    const std::vector<uint8_t> bytes = StrokeRecord(*stroke);
    stroke->OnDetach();

    ObjectStroke loaded;
    ASSERT_TRUE(loaded.Construct());
    loaded.OnAttach(page.record.ToAddress());
    ASSERT_TRUE(
        loaded.ApplyBinary(bytes.data(), 24, static_cast<int>(bytes.size()), 1, 0, 1080, 1920));
    EXPECT_EQ(loaded.GetPointCount(), 1);
    // An unknown id does not make the load fail: the point arrives and the name is simply null.
    EXPECT_EQ(loaded.GetPenName(), nullptr);
    loaded.OnDetach();
}

TEST(ObjectStrokeCopy, CopyWithUndoAndRedo) {
    FakeStrokePage page;
    auto source = NewTestStroke({{50, 50}, {60, 70}}, "pen.brush");
    ASSERT_TRUE(source->SetColor(0xFFFF0000));
    ASSERT_TRUE(source->SetPenSize(7));
    auto target = NewTestStroke({{1, 1}, {2, 2}}, "pen.ink");
    target->OnAttach(page.record.ToAddress());
    auto ink = kavel_test::Str("pen.ink");
    const int inkId = page.table.FindId(ink.get());

    // The copy brings the points, colour, pen size and pen name together. They are committed as
    // one step, so the single undo below has to restore all of them.
    ASSERT_TRUE(target->Copy(source.get()));
    ExpectPoints(*target, {{50, 50}, {60, 70}}, 0);
    EXPECT_EQ(target->GetColor(), 0xFFFF0000u);
    EXPECT_EQ(Utf8(target->GetPenName()), "pen.brush");
    ASSERT_TRUE(page.Commit());

    page.history.Undo();
    ExpectPoints(*target, {{1, 1}, {2, 2}}, 0);
    EXPECT_EQ(target->GetColor(), 0xFF000000u);
    EXPECT_EQ(Utf8(target->GetPenName()), "pen.ink");
    page.history.Redo();
    EXPECT_EQ(Utf8(target->GetPenName()), "pen.brush");
    EXPECT_EQ(target->GetPenSize(), 7);
    page.history.Undo();
    // After undo, redo and undo, the pen name and the default pen name must again hold one
    // reference each, as they did before the copy.
    EXPECT_EQ(page.table.GetRefCount(inkId), 2);

    ObjectStroke unbuilt;
    Error::SetError(0);
    // A source that was never constructed is refused with E_INVALID_STATE, although the target
    // itself is in order.
    EXPECT_FALSE(target->Copy(&unbuilt));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    target->OnDetach();
    page.history.Clear();
}

TEST(ObjectStrokeBasics, ChecksAndLimits) {
    ObjectStroke empty;
    Error::SetError(0);
    // Getters on an unconstructed stroke answer with the defaults, curve on and opaque black, so
    // the error code is the only sign that there was no real value. The size is -1, which no real
    // record can have.
    EXPECT_TRUE(empty.IsCurveEnabled());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(empty.GetColor(), 0xFF000000u);
    EXPECT_EQ(empty.GetBinarySize(), -1);

    auto stroke = NewTestStroke({{1, 1}});
    // Zero is the smallest pen size accepted; negative sizes are refused.
    EXPECT_TRUE(stroke->SetPenSize(0));
    EXPECT_FALSE(stroke->SetPenSize(-1));
    // The cast passes a value that is no valid tool type. It must be refused, and the type the
    // stroke had must stay.
    EXPECT_FALSE(stroke->SetToolType(static_cast<ObjectStroke::ToolType>(5)));
    EXPECT_EQ(stroke->GetToolType(), ObjectStroke::TOOL_TYPE_PEN);
    ObjectStroke second;
    ASSERT_TRUE(second.Construct());
    EXPECT_FALSE(second.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    // A constructed stroke without points gives a null array, so callers have to look at the count
    // before they index it.
    EXPECT_EQ(second.GetPoint(), nullptr);
}

}  // namespace
