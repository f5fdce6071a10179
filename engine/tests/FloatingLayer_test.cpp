/*
 * Feeds pen events to Orvi::FloatingLayer and checks the three things that come out: the stroke it
 * stores, the calls it makes to the pen, and the pixels and changed areas on the bitmap. A down
 * starts a stroke, moves and an up extend it, and DetachStroke hands it to the caller. Pen and
 * layer share one bitmap: the pen paints into it and the layer wipes it. Most tests use a
 * recording pen, whose log shows the samples the layer passed on. The eraser square and the dashed
 * selection rectangle are tested as separate marks with areas of their own.
 */
#include "Canvas/FloatingLayer/FloatingLayer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "PenTestSupport.h"
#include "kavel_test/Text.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Error.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PenEvent.h"

namespace {

using engine_test::kPackage;
using engine_test::LogOf;
using engine_test::RecordedDraw;
using engine_test::ScratchPens;
using kavel_test::Str;
using kavel_test::Utf8;
using Orvi::Error;
using Orvi::FloatingLayer;
using Orvi::ObjectStroke;
using Orvi::PenEntry;
using Orvi::PenEvent;
using Orvi::PenManager;
using Orvi::RectF;

// The bitmap is square and the pixel helpers below use this one number for width, height and row
// length.
constexpr int kFloatingSide = 200;
constexpr float kFloatingNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatingInf = std::numeric_limits<float>::infinity();

// One sample of an event: position, time, pressure, tilt, orientation.
struct Sample {
    float x;
    float y;
    int64_t time;
    // Finite defaults, so that a sample given as just {x, y, time} is a valid event and a test
    // spells out no more than it is about.
    float pressure = 0.5f;
    float tilt = 0.0f;
    float orientation = 0.0f;
};

// Builds an event whose raw and plain positions are the same. The history is added as batches
// after Construct, in the order given; the sample itself stays the event's current point. Each
// call gives a new event, owned by the caller.
std::unique_ptr<PenEvent> FloatingEvent(int action, const Sample& s,
                                        const std::vector<Sample>& history = {},
                                        int tool = PenEvent::TOOLTYPE_ORVI) {
    auto e = std::make_unique<PenEvent>();
    EXPECT_TRUE(e->Construct(action, tool, 0, s.time, s.x, s.y, s.x, s.y, s.pressure, s.tilt,
                             s.orientation));
    for (const Sample& h : history)
        e->addBatch(h.time, h.x, h.y, h.pressure, h.tilt, h.orientation);
    return e;
}

// One point as the stroke keeps it. Mind the order in the tables: here pressure comes before time,
// in Sample time comes before pressure. The time is 32 bits wide here and 64 in an event.
struct Stored {
    float x;
    float y;
    float pressure;
    int32_t time;
    float tilt;
    float orientation;
};

// Gathers the stroke's parallel arrays into one list of copies, which stays valid after the stroke
// is freed. Tilt and orientation arrays may be null; -99 then stands in for each value, so a
// comparison fails instead of reading through null.
std::vector<Stored> PointsOf(const ObjectStroke* s) {
    std::vector<Stored> out;
    const int n = s->GetPointCount();
    for (int i = 0; i < n; ++i) {
        out.push_back({s->GetPoint()[i].x, s->GetPoint()[i].y, s->GetPressure()[i],
                       s->GetTimeStamp()[i], s->GetTilt() ? s->GetTilt()[i] : -99.0f,
                       s->GetOrientation() ? s->GetOrientation()[i] : -99.0f});
    }
    return out;
}

// A floating layer over a canvas bitmap, with the recording pen loaded as the ink pen and the
// oblique pen; the pens paint into the same bitmap.
class FloatingLayerTest : public ::testing::Test {
protected:
    // The pens are put in place before the manager is constructed, and the layer is constructed
    // before it gets the bitmap, because it refuses SetBitmap until then. GetPen with null gives
    // the ink pen.
    void SetUp() override {
        pens.PutRecording("InkPen");
        pens.PutRecording("ObliquePen");
        ASSERT_TRUE(manager.Construct());
        ink = manager.GetPen(nullptr);
        ASSERT_NE(ink, nullptr);
        bitmap = GetCanvasBitmap(kFloatingSide, kFloatingSide, nullptr);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_TRUE(ink->pen->SetBitmap(bitmap));
        ASSERT_TRUE(layer.Construct());
        ASSERT_TRUE(layer.SetBitmap(bitmap));
    }
    // The pen lets go of the bitmap before it is deleted. An ASSERT in SetUp may have ended it
    // early, so ink can still be null here.
    void TearDown() override {
        if (ink) ink->pen->SetBitmap(nullptr);
        DeleteCanvasBitmap(bitmap);
    }

    // Sends one event, with the ink pen unless another is given. The event is freed when the call
    // returns, so a stroke that looks right afterwards cannot rest on pointers into it. The
    // changed area is dropped; tests that need it call layer.Draw themselves.
    bool Draw(int action, const Sample& s, const std::vector<Sample>& history = {},
              PenEntry* pen = nullptr) {
        auto e = FloatingEvent(action, s, history);
        RectF rect{};
        return layer.Draw(pen ? pen : ink, e.get(), &rect);
    }

    // Takes over the stroke, which the layer no longer owns after DetachStroke. If detaching fails
    // the test is marked as failed and the result is null.
    std::unique_ptr<ObjectStroke> Detach(RectF* rect = nullptr) {
        ObjectStroke* stroke = nullptr;
        EXPECT_TRUE(layer.DetachStroke(&stroke, rect));
        return std::unique_ptr<ObjectStroke>(stroke);
    }

    // Reads one 32-bit pixel, premultiplied ARGB, in the machine's byte order. The row length
    // comes from the bitmap; memcpy avoids any demand on alignment.
    uint32_t Pixel(int x, int y) const {
        uint32_t p;
        std::memcpy(&p, bitmap->GetBuffer() + y * bitmap->GetRowBytes() + x * 4, 4);
        return p;
    }
    // Counts exact matches, so half-covered edge pixels with blended values are not included.
    int CountPixels(uint32_t value) const {
        int n = 0;
        for (int y = 0; y < kFloatingSide; ++y)
            for (int x = 0; x < kFloatingSide; ++x) n += Pixel(x, y) == value;
        return n;
    }
    // Writes the pixels directly, as one run of 200 x 200 values. That holds because a row is 200
    // x 4 = 800 bytes without padding.
    void Fill(uint32_t value) {
        auto* p = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(bitmap->GetBuffer()));
        std::fill(p, p + kFloatingSide * kFloatingSide, value);
    }

    // Declared first and so destroyed last: the manager, which loaded pens from here, goes before
    // it.
    ScratchPens pens;
    PenManager manager;
    PenEntry* ink = nullptr;
    Orvi::CanvasBitmap* bitmap = nullptr;
    FloatingLayer layer;
};

// Gestures and what the stroke and the pen get from them.
TEST_F(FloatingLayerTest, GesturesStoreTheirPoints) {
    // The first sample carries its own pressure, tilt and orientation, so a historical value that
    // slipped into the stroke would stand out.
    const std::vector<Sample> five = {{11, 20, 101, 0.1f, 0.2f, 0.3f},
                                      {12, 20, 102},
                                      {13, 21, 103},
                                      {14, 21, 104},
                                      {15, 22, 105}};
    // The five historical points add none to the stroke: down and move give two. A cancel is
    // turned into an up at the last point: its position (99, 99) and pressure are ignored and (30,
    // 25) with 0.7 is repeated, but the cancel's own time 130 is kept.
    const struct {
        const char* name;
        std::vector<std::pair<int, Sample>> events;
        std::vector<Sample> moveHistory;  // given with the first move
        std::vector<Stored> points;
        int draws;
        int lastAction;  // of the pen's last Draw
    } cases[] = {
        {"down-up",
         {{PenEvent::ACTION_DOWN, {10, 20, 100, 0.3f, 0.4f, 0.5f}},
          {PenEvent::ACTION_UP, {30, 40, 200, 0.6f, 0.7f, 0.8f}}},
         {},
         {{10, 20, 0.3f, 100, 0.4f, 0.5f}, {30, 40, 0.6f, 200, 0.7f, 0.8f}},
         2,
         PenEvent::ACTION_UP},
        {"move with five historical points",
         {{PenEvent::ACTION_DOWN, {10, 20, 100, 0.3f, 0.4f, 0.5f}},
          {PenEvent::ACTION_MOVE, {16, 22, 106, 0.25f, 0.35f, 0.45f}}},
         five,
         {{10, 20, 0.3f, 100, 0.4f, 0.5f}, {16, 22, 0.25f, 106, 0.35f, 0.45f}},
         2,
         PenEvent::ACTION_MOVE},
        {"cancel after three points",
         {{PenEvent::ACTION_DOWN, {10, 20, 100, 0.3f, 0.4f, 0.5f}},
          {PenEvent::ACTION_MOVE, {20, 20, 110, 0.6f, 0.1f, 0.2f}},
          {PenEvent::ACTION_MOVE, {30, 25, 120, 0.7f, 0.2f, 0.3f}},
          {PenEvent::ACTION_CANCEL, {99, 99, 130, 0.9f, 0.9f, 0.9f}}},
         {},
         {{10, 20, 0.3f, 100, 0.4f, 0.5f},
          {20, 20, 0.6f, 110, 0.1f, 0.2f},
          {30, 25, 0.7f, 120, 0.2f, 0.3f},
          {30, 25, 0.7f, 130, 0.2f, 0.3f}},
         4,
         PenEvent::ACTION_UP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pen's log grows over all cases, so each one looks just at the entries after this
        // count.
        const size_t before = LogOf(ink->pen).draws.size();
        bool firstMove = true;
        for (const auto& [action, sample] : c.events) {
            std::vector<Sample> history;
            if (action == PenEvent::ACTION_MOVE && firstMove) {
                history = c.moveHistory;
                firstMove = false;
            }
            ASSERT_TRUE(Draw(action, sample, history));
        }
        // The second case ends with a move: a stroke can be detached without an up.
        auto stroke = Detach();
        const std::vector<Stored> got = PointsOf(stroke.get());
        ASSERT_EQ(got.size(), c.points.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(got[i].x, c.points[i].x);
            EXPECT_FLOAT_EQ(got[i].y, c.points[i].y);
            EXPECT_FLOAT_EQ(got[i].pressure, c.points[i].pressure);
            EXPECT_EQ(got[i].time, c.points[i].time);
            EXPECT_FLOAT_EQ(got[i].tilt, c.points[i].tilt);
            EXPECT_FLOAT_EQ(got[i].orientation, c.points[i].orientation);
        }
        const auto draws = LogOf(ink->pen).draws;
        // One pen call per event, whatever the history held.
        ASSERT_EQ(draws.size() - before, static_cast<size_t>(c.draws));
        const RecordedDraw& last = draws.back();
        EXPECT_EQ(last.action, c.lastAction);
        // The caller's history shapes the path only; short moves bring no re-sampled points.
        for (size_t i = before; i < draws.size(); ++i) EXPECT_TRUE(draws[i].history.empty());
        // What the pen drew with is what was stored.
        EXPECT_FLOAT_EQ(last.sample.x, c.points.back().x);
        EXPECT_FLOAT_EQ(last.sample.y, c.points.back().y);
        EXPECT_FLOAT_EQ(last.sample.pressure, c.points.back().pressure);
        EXPECT_FLOAT_EQ(last.sample.tilt, c.points.back().tilt);
    }
}

TEST_F(FloatingLayerTest, StrokeTakesThePensSettings) {
    // A down alone is enough: the stroke takes the pen's name, size, colour and advanced setting
    // when it starts.
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {5, 5, 1}));
    auto stroke = Detach();
    EXPECT_EQ(Utf8(stroke->GetPenName()), std::string(kPackage) + "InkPen");
    EXPECT_EQ(Utf8(stroke->GetDefaultPenName()), std::string(kPackage) + "InkPen");
    EXPECT_FLOAT_EQ(stroke->GetPenSize(), engine_test::kRecordingPenSize);
    EXPECT_EQ(stroke->GetColor(), static_cast<uint32_t>(engine_test::kRecordingPenColor));
    EXPECT_EQ(stroke->GetToolType(), ObjectStroke::TOOL_TYPE_PEN);
    EXPECT_EQ(Utf8(stroke->GetAdvancedPenSetting()), "recording");
}

TEST_F(FloatingLayerTest, ObliquePenStrokesDefaultToTheChineseBrush) {
    PenEntry* oblique = manager.GetPenExact(Str(std::string(kPackage) + "ObliquePen").get());
    ASSERT_NE(oblique, nullptr);
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {5, 5, 1}, {}, oblique));
    ASSERT_TRUE(Draw(PenEvent::ACTION_UP, {6, 6, 2}, {}, oblique));
    // The pen name stays the oblique pen's; just the default name, the pen to fall back on,
    // differs from it.
    auto stroke = Detach();
    EXPECT_EQ(Utf8(stroke->GetPenName()), std::string(kPackage) + "ObliquePen");
    EXPECT_EQ(Utf8(stroke->GetDefaultPenName()), std::string(kPackage) + "ChineseBrush");
}

// A pen whose module is missing is drawn by its stand-in; its stroke keeps the pen's name and
// names the stand-in as its default pen, also where the hand-over table has no row for the pen.
TEST_F(FloatingLayerTest, AStandInsStrokeNamesThePenAndDefaultsToTheStandIn) {
    const struct {
        const char* pen;
        const char* defaultPen;
    } cases[] = {{"FountainPen", "InkPen"}, {"Marker", "InkPen"}, {"Pencil", "InkPen"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pen);
        PenEntry* entry = manager.GetPenOrStandIn(Str(std::string(kPackage) + c.pen).get());
        ASSERT_NE(entry, nullptr);
        // A non-null standIn tells that another pen's module does the drawing for this entry.
        ASSERT_NE(entry->standIn, nullptr);
        ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {5, 5, 1}, {}, entry));
        ASSERT_TRUE(Draw(PenEvent::ACTION_UP, {6, 6, 2}, {}, entry));
        auto stroke = Detach();
        EXPECT_EQ(Utf8(stroke->GetPenName()), std::string(kPackage) + c.pen);
        EXPECT_EQ(Utf8(stroke->GetDefaultPenName()), std::string(kPackage) + c.defaultPen);
        EXPECT_FALSE(LogOf(entry->pen).draws.empty()) << "the stand-in drew";
    }
    // The next stroke of a pen with its own module defaults to itself again.
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {5, 5, 1}));
    auto own = Detach();
    EXPECT_EQ(Utf8(own->GetDefaultPenName()), std::string(kPackage) + "InkPen");
}

TEST_F(FloatingLayerTest, WithoutStrokeOrBodyNothingDraws) {
    auto move = FloatingEvent(PenEvent::ACTION_MOVE, {40, 50, 1});
    // A ratio of 2 makes a forgotten conversion visible: an event left scaled would read 20 and
    // not 40 after the refused call.
    ASSERT_TRUE(layer.SetZoomRatio(2));
    RectF rect{};
    Error::SetError(0);
    EXPECT_FALSE(layer.Draw(ink, move.get(), &rect));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FLOAT_EQ(move->getX(), 40);  // no scale left on the event
    EXPECT_TRUE(LogOf(ink->pen).draws.empty());

    ObjectStroke* stroke = nullptr;
    Error::SetError(0);
    EXPECT_FALSE(layer.DetachStroke(&stroke, &rect));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);

    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {5, 5, 1}));
    Error::SetError(0);
    // The stroke survives the refused call, which is why the Detach below succeeds and the next
    // DetachStroke finds nothing.
    EXPECT_FALSE(layer.DetachStroke(nullptr, &rect));  // nowhere to put it: kept
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    Detach();
    Error::SetError(0);
    EXPECT_FALSE(layer.DetachStroke(&stroke, &rect));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);

    FloatingLayer empty;
    // The calls run in order while the table is built; the loop below just looks at the results.
    // None of them may work before Construct.
    const struct {
        const char* name;
        bool result;
    } calls[] = {
        {"Draw", empty.Draw(ink, move.get(), &rect)},
        {"DetachStroke", empty.DetachStroke(&stroke, &rect)},
        {"Clear", empty.Clear(&rect)},
        {"ClearRect", empty.ClearRect(nullptr)},
        {"SetBitmap", empty.SetBitmap(bitmap)},
        {"SetZoomRatio", empty.SetZoomRatio(1)},
        {"SetDeltaPosition", empty.SetDeltaPosition(1, 1)},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.result);
    }
    Error::SetError(0);
    // Returns nothing, so the error code is the one sign of the refusal.
    empty.DrawRectangle(&rect, &rect);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_TRUE(empty.Construct());
    Error::SetError(0);
    EXPECT_FALSE(empty.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    Error::SetError(0);
    EXPECT_FALSE(empty.ClearRect(nullptr));  // no bitmap yet
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    Error::SetError(0);
    // The layer is constructed but has no bitmap, and a null argument is reported as E_INVALID_ARG
    // all the same.
    EXPECT_FALSE(empty.Draw(nullptr, move.get(), &rect));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(empty.Draw(ink, nullptr, &rect));
    EXPECT_FALSE(empty.Draw(ink, move.get(), nullptr));
    EXPECT_FALSE(empty.SetBitmap(nullptr));
}

// A tablet stroke keeps each event's own pressure, tilt and orientation, in order, as the pen
// received them.
TEST_F(FloatingLayerTest, TabletStrokeKeepsPressuresAndTilts) {
    // Nine samples with steadily changing values: pressure 0.1 to 0.9, tilt 0.2 to 0.6,
    // orientation -0.4 to 0.4. A value that was swapped with a neighbour's or shifted by one would
    // not match.
    std::vector<Sample> samples;
    for (int i = 0; i < 9; ++i) {
        const float p = 0.1f * static_cast<float>(i + 1);
        samples.push_back(
            {10.0f + 3 * i, 10.0f + 2 * i, 1000 + 10 * i, p, 0.05f * i + 0.2f, 0.1f * i - 0.4f});
    }
    for (size_t i = 0; i < samples.size(); ++i) {
        // First sample down, last one up, moves between. The steps are about 3.6 units long, far
        // too short for re-sampled points, so stored points and samples match one to one.
        const int action = i == 0                    ? PenEvent::ACTION_DOWN
                           : i + 1 == samples.size() ? PenEvent::ACTION_UP
                                                     : PenEvent::ACTION_MOVE;
        ASSERT_TRUE(Draw(action, samples[i]));
    }
    auto stroke = Detach();
    const auto got = PointsOf(stroke.get());
    const auto draws = LogOf(ink->pen).draws;
    ASSERT_EQ(got.size(), samples.size());
    ASSERT_EQ(draws.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(got[i].pressure, samples[i].pressure);
        EXPECT_FLOAT_EQ(got[i].tilt, samples[i].tilt);
        EXPECT_FLOAT_EQ(got[i].orientation, samples[i].orientation);
        EXPECT_FLOAT_EQ(draws[i].sample.pressure, samples[i].pressure);
        EXPECT_FLOAT_EQ(draws[i].sample.tilt, samples[i].tilt);
        EXPECT_FLOAT_EQ(draws[i].sample.orientation, samples[i].orientation);
    }
    // The stroke's stored form brings the same values back.
    std::vector<uint8_t> bytes(static_cast<size_t>(stroke->GetBinarySize()));
    // GetBinary gets no buffer size: the buffer has to be made with GetBinarySize first. The
    // version returned is needed again to read the bytes.
    const int version = stroke->GetBinary(bytes.data());  // the format version written
    ASSERT_GT(version, 0);
    ObjectStroke reread;
    ASSERT_TRUE(reread.Construct());
    ASSERT_TRUE(reread.ApplyBinary(bytes.data(), static_cast<unsigned>(version),
                                   static_cast<int>(bytes.size()), 1.0f, 0, kFloatingSide,
                                   kFloatingSide));
    const auto back = PointsOf(&reread);
    ASSERT_EQ(back.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        // The stored form may round values, so 0.01 is allowed; times have to be exact.
        EXPECT_NEAR(back[i].x, got[i].x, 0.01);
        EXPECT_NEAR(back[i].pressure, got[i].pressure, 0.01);
        EXPECT_EQ(back[i].time, got[i].time);
        EXPECT_NEAR(back[i].tilt, got[i].tilt, 0.01);
        EXPECT_NEAR(back[i].orientation, got[i].orientation, 0.01);
    }
}

// A move that grows the path by 2,500 units brings two re-sampled points at shares 0.4 and 0.8
// of the growth, their values and times interpolated between the two samples.
TEST_F(FloatingLayerTest, ResampledPointsInterpolateBetweenSamples) {
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {0, 0, 1000, 0.2f, 0.1f, 0.0f}));
    // The first move's path is a line to the midpoint: 2,500 units.
    ASSERT_TRUE(Draw(PenEvent::ACTION_MOVE, {5000, 0, 2000, 0.8f, 0.6f, 1.0f}));
    auto stroke = Detach();
    const auto got = PointsOf(stroke.get());
    // The path grows from 0 to the midpoint 2,500, so shares 0.4 and 0.8 lie at x = 1,000 and
    // 2,000, not at shares of 5,000. For the first: pressure 0.2 + 0.4 x 0.6 = 0.44, time 1000 +
    // 0.4 x 1000 = 1400, tilt 0.1 + 0.4 x 0.5 = 0.3. The event's own point at 5,000 is stored
    // last.
    const std::vector<Stored> expected = {{0, 0, 0.2f, 1000, 0.1f, 0.0f},
                                          {1000, 0, 0.44f, 1400, 0.3f, 0.4f},
                                          {2000, 0, 0.68f, 1800, 0.5f, 0.8f},
                                          {5000, 0, 0.8f, 2000, 0.6f, 1.0f}};
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, expected[i].x, 0.01);
        EXPECT_NEAR(got[i].y, expected[i].y, 0.01);
        EXPECT_NEAR(got[i].pressure, expected[i].pressure, 1e-5);
        EXPECT_EQ(got[i].time, expected[i].time);
        EXPECT_NEAR(got[i].tilt, expected[i].tilt, 1e-5);
        EXPECT_NEAR(got[i].orientation, expected[i].orientation, 1e-5);
    }
    const auto draws = LogOf(ink->pen).draws;
    ASSERT_EQ(draws.size(), 2u);
    // The pen gets the re-sampled points as the event's history, with the event's own sample as
    // the current one, in the same order as they are stored.
    ASSERT_EQ(draws[1].history.size(), 2u);
    EXPECT_NEAR(draws[1].history[0].pressure, 0.44f, 1e-5);
    EXPECT_NEAR(draws[1].history[1].pressure, 0.68f, 1e-5);
    EXPECT_EQ(draws[1].history[1].time, 1800);
    EXPECT_FLOAT_EQ(draws[1].sample.pressure, 0.8f);
}

// Pressures a pen writes into the event (as pens do for finger input) are what the stroke keeps.
TEST_F(FloatingLayerTest, StoresThePressuresThePenWrote) {
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {0, 0, 0, 0.9f}));
    // Switched on after the down, so the first point keeps the 0.9 it came with and everything
    // later shows 0.25.
    engine_test::Control(ink->pen, {nullptr, true, 0.25f});
    ASSERT_TRUE(Draw(PenEvent::ACTION_MOVE, {5000, 0, 100, 0.9f}));
    ASSERT_TRUE(Draw(PenEvent::ACTION_UP, {5010, 0, 200, 0.9f}));
    auto stroke = Detach();
    const auto got = PointsOf(stroke.get());
    // The move's path ends at the midpoint 2,500 and the up adds about as much again, hence two
    // more re-sampled points.
    ASSERT_EQ(got.size(), 7u);  // down, two re-sampled and the move, two re-sampled and the up
    EXPECT_FLOAT_EQ(got[0].pressure, 0.9f);
    // The re-sampled points are covered too: the layer has to read the pressures back after the
    // pen has drawn, history included.
    for (size_t i = 1; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i].pressure, 0.25f) << i;
}

TEST_F(FloatingLayerTest, ZoomAndPanConvertToBitmapCoordinates) {
    // A view position is divided by the zoom and then the delta is added: x = 100 / 2 + 10 = 60, y
    // = 100 / 2 + 20 = 70.
    ASSERT_TRUE(layer.SetZoomRatio(2));
    ASSERT_TRUE(layer.SetDeltaPosition(10, 20));
    auto down = FloatingEvent(PenEvent::ACTION_DOWN, {100, 100, 1});
    RectF rect{};
    ASSERT_TRUE(layer.Draw(ink, down.get(), &rect));
    EXPECT_FLOAT_EQ(down->getX(), 100);  // the caller's event is left as it came
    // The reported area is in bitmap coordinates, the pen's reach of 2.25 included, and rounded
    // out to whole pixels: left 57, bottom 73.
    EXPECT_FLOAT_EQ(rect.left, std::floor(60 - engine_test::kRecordingPenReach));
    EXPECT_FLOAT_EQ(rect.bottom, std::ceil(70 + engine_test::kRecordingPenReach));
    auto stroke = Detach();
    ASSERT_EQ(stroke->GetPointCount(), 1);
    EXPECT_FLOAT_EQ(stroke->GetPoint()[0].x, 60);
    EXPECT_FLOAT_EQ(stroke->GetPoint()[0].y, 70);
    const auto draws = LogOf(ink->pen).draws;
    EXPECT_FLOAT_EQ(draws.back().sample.x, 60);

    Error::SetError(0);
    // Neither a zoom nor a delta that is not finite is accepted.
    EXPECT_FALSE(layer.SetZoomRatio(kFloatingNaN));
    EXPECT_FALSE(layer.SetDeltaPosition(0, kFloatingInf));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

// Values that are not finite (or a tilt meaning "none") refuse the whole down or move: the pen
// never sees it and the stroke stays as it was.
TEST_F(FloatingLayerTest, RefusesEventsWithValuesThatAreNotFinite) {
    // Used as the current point of the history rows, so that just the historical point can cause
    // the refusal there.
    const Sample good{20, 20, 10, 0.5f, 0.3f, 0.1f};
    const struct {
        const char* name;
        Sample current;
        std::vector<Sample> history;
    } bad[] = {
        {"x NaN", {kFloatingNaN, 20, 10}, {}},
        {"y infinite", {20, kFloatingInf, 10}, {}},
        {"x out of reach", {-65537, 20, 10}, {}},
        {"history y out of reach", good, {{1, 1e30f, 5}}},
        {"pressure NaN", {20, 20, 10, kFloatingNaN}, {}},
        {"tilt infinite", {20, 20, 10, 0.5f, -kFloatingInf}, {}},
        {"tilt none", {20, 20, 10, 0.5f, ObjectStroke::NO_TILT}, {}},
        {"orientation NaN", {20, 20, 10, 0.5f, 0.1f, kFloatingNaN}, {}},
        {"history x infinite", good, {{kFloatingInf, 1, 5}}},
        {"history pressure NaN", good, {{1, 1, 5, kFloatingNaN}}},
        {"history tilt NaN", good, {{1, 1, 5, 0.5f, kFloatingNaN}}},
    };
    // A bad down matters as much as a bad move: it must be refused before it replaces the stroke
    // already held.
    for (int action : {PenEvent::ACTION_DOWN, PenEvent::ACTION_MOVE}) {
        for (const auto& c : bad) {
            SCOPED_TRACE(testing::Message() << c.name << " action " << action);
            // A new one-point stroke for every row, as the previous one was detached at the end of
            // the pass.
            ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {10, 10, 1, 0.4f, 0.2f, 0.1f}));
            const size_t draws = LogOf(ink->pen).draws.size();
            auto e = FloatingEvent(action, c.current, c.history);
            RectF rect{};
            Error::SetError(0);
            EXPECT_FALSE(layer.Draw(ink, e.get(), &rect));
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
            // The same number of pen calls as before, so the values are checked before the pen is
            // called.
            EXPECT_EQ(LogOf(ink->pen).draws.size(), draws);
            // The earlier stroke is still the layer's, with its one point.
            auto stroke = Detach();
            const auto got = PointsOf(stroke.get());
            // One point means that the move added nothing, not even those history points that came
            // before a bad value; x = 10 means that the bad down did not start a new stroke.
            ASSERT_EQ(got.size(), 1u);
            EXPECT_FLOAT_EQ(got[0].x, 10);
            EXPECT_FLOAT_EQ(got[0].tilt, 0.2f);
        }
    }
}

// A stroke whose up never comes as it should still ends, at its last point, and is handed over
// whole: the view lost the input after a move (the owner ends the stroke), or the up carried a
// value that cannot be drawn. The pen draws an up at the last point; the stroke repeats it.
TEST_F(FloatingLayerTest, AStrokeWhoseUpNeverComesEndsAtItsLastPoint) {
    // Unlike a bad down or move, a bad up is not refused: Draw returns true, since refusing it
    // would leave the stroke, and the pen, without an end.
    const struct {
        const char* name;
        bool endByOwner;  // no up at all: the owner ends the stroke
        Sample up;
        std::vector<Sample> history;
    } cases[] = {
        {"focus lost after a move", true, {}, {}},
        {"up with pressure NaN", false, {50, 40, 300, kFloatingNaN}, {}},
        {"up with x NaN", false, {kFloatingNaN, 40, 300}, {}},
        {"up with a history point out of reach", false, {50, 40, 300}, {{1, 1e30f, 250}}},
        {"up with tilt none", false, {50, 40, 300, 0.5f, ObjectStroke::NO_TILT}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {10, 10, 100, 0.4f, 0.2f, 0.1f}));
        // While a stroke runs this gives the entry of the pen that draws it, and null once it has
        // ended.
        EXPECT_EQ(layer.StrokeInProgress(), ink);
        ASSERT_TRUE(Draw(PenEvent::ACTION_MOVE, {30, 20, 200, 0.6f, 0.3f, 0.2f}));
        const size_t draws = LogOf(ink->pen).draws.size();
        // A bad up still gives its time, 300 in each row, although its position and pressure are
        // not used.
        int64_t endTime = 300;
        if (c.endByOwner) {
            RectF rect{};
            // Called in place of an up: there is no event, so position and values come from the
            // last one, the move at (30, 20).
            ASSERT_TRUE(layer.EndStroke(&rect));
            endTime = 200;  // the last event's
        } else {
            auto e = FloatingEvent(PenEvent::ACTION_UP, c.up, c.history);
            RectF rect{};
            ASSERT_TRUE(layer.Draw(ink, e.get(), &rect));
        }
        // Ended but not yet detached: the stroke is still held for DetachStroke, it is just no
        // longer in progress.
        EXPECT_EQ(layer.StrokeInProgress(), nullptr);
        const auto log = LogOf(ink->pen).draws;
        // Exactly one more pen call, the up.
        ASSERT_EQ(log.size(), draws + 1);
        EXPECT_EQ(log.back().action, PenEvent::ACTION_UP);
        EXPECT_FLOAT_EQ(log.back().sample.x, 30);
        EXPECT_FLOAT_EQ(log.back().sample.y, 20);
        auto stroke = Detach();
        const auto got = PointsOf(stroke.get());
        // Down, move and the repeated last point.
        ASSERT_EQ(got.size(), 3u);
        EXPECT_FLOAT_EQ(got[0].x, 10);
        EXPECT_FLOAT_EQ(got[1].x, 30);
        EXPECT_FLOAT_EQ(got[2].x, 30);
        EXPECT_FLOAT_EQ(got[2].y, 20);
        // The pressure is the move's, so a NaN in the up never gets into the stroke.
        EXPECT_FLOAT_EQ(got[2].pressure, got[1].pressure);
        EXPECT_EQ(got[2].time, endTime);
    }

    // Nothing is in progress before a down, after an up or after a Clear.
    RectF rect{};
    Error::SetError(0);
    // The loop detached its last stroke, so there is nothing to end.
    EXPECT_FALSE(layer.EndStroke(&rect));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {10, 10, 1}));
    ASSERT_TRUE(Draw(PenEvent::ACTION_UP, {20, 10, 2}));
    EXPECT_EQ(layer.StrokeInProgress(), nullptr);
    // The stroke is held after its up, but it cannot be ended a second time.
    EXPECT_FALSE(layer.EndStroke(&rect));
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {10, 10, 3}));
    // Clear drops a stroke that is still being drawn, so the owner cannot end it afterwards.
    ASSERT_TRUE(layer.Clear(&rect));
    EXPECT_EQ(layer.StrokeInProgress(), nullptr);
    EXPECT_FALSE(layer.EndStroke(&rect));
}

TEST_F(FloatingLayerTest, OtherActionsAreRefused) {
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {10, 10, 1}));
    for (int action : {PenEvent::ACTION_OUTSIDE, PenEvent::ACTION_HOVER_MOVE,
                       PenEvent::ACTION_PEN_MOVE, PenEvent::ACTION_SCROLL}) {
        // The down stays in progress over all four refused actions; the checks after the loop show
        // that none reached the pen or added a point.
        SCOPED_TRACE(action);
        Error::SetError(0);
        EXPECT_FALSE(Draw(action, {12, 12, 2}));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    }
    EXPECT_EQ(LogOf(ink->pen).draws.size(), 1u);
    EXPECT_EQ(Detach()->GetPointCount(), 1);
}

// A stroke holds 65,535 points: re-sampling stops there, a move beyond is refused, and the up
// still ends the pen's stroke. One event re-samples at most kMaxResamplesPerEvent points.
TEST_F(FloatingLayerTest, FullStrokeStopsAtItsLimit) {
    // Each move goes round a square 120,000 units wide twice: its path grows by far more than
    // kMaxResamplesPerEvent steps.
    constexpr float kFar = 60000;
    // Eight corners, twice round the square, sent as the history of each move. Historical points
    // shape the path but are not stored, so one event can bring a very long path.
    std::vector<Sample> round;
    for (int i = 0; i < 8; ++i) {
        const float corners[4][2] = {{kFar, kFar}, {-kFar, kFar}, {-kFar, -kFar}, {kFar, -kFar}};
        round.push_back({corners[i % 4][0], corners[i % 4][1], i});
    }
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {0, 0, 0}));
    int moves = 0;
    while (true) {
        // Cleared before each attempt, so that the code read after the loop is that of the move
        // that ended it.
        Error::SetError(0);
        if (!Draw(PenEvent::ACTION_MOVE, {kFar, kFar, 100 + moves}, round)) break;
        if (moves == 0) {
            // The path is long enough for many more, so the first move shows the cap itself.
            EXPECT_EQ(LogOf(ink->pen).draws.back().history.size(),
                      static_cast<size_t>(FloatingLayer::kMaxResamplesPerEvent));
        }
        ++moves;
        // Stops the test if the layer never refuses a move.
        ASSERT_LT(moves, 300);
    }
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    // Each move stores 256 re-sampled points and its own, 257 together. After the down 65,534
    // places are free, so 65,534 / 257 rounded up gives 255 moves. The last finds 256 places and
    // re-samples 255 points, which fills the stroke exactly; the next move is refused.
    EXPECT_EQ(moves, (FloatingLayer::kMaxStrokePoints - 1 + 256) / 257);
    // Accepted although no place is free: the pen gets its up, but the stroke does not grow.
    ASSERT_TRUE(Draw(PenEvent::ACTION_UP, {10, 20, 3000}));
    EXPECT_EQ(LogOf(ink->pen).draws.back().action, PenEvent::ACTION_UP);
    auto stroke = Detach();
    EXPECT_EQ(stroke->GetPointCount(), FloatingLayer::kMaxStrokePoints);
    // Both arrays are still there at full length.
    ASSERT_NE(stroke->GetTilt(), nullptr);
    ASSERT_NE(stroke->GetOrientation(), nullptr);
}

// A pen-down while a stroke is held replaces it; the earlier one is freed (the sanitizer
// builds would report it otherwise).
TEST_F(FloatingLayerTest, DownReplacesAHeldStroke) {
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {10, 10, 1}));
    ASSERT_TRUE(Draw(PenEvent::ACTION_UP, {20, 10, 2}));
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {50, 50, 3}));
    auto stroke = Detach();
    // One point, at x = 50: nothing of the first stroke was carried over.
    ASSERT_EQ(stroke->GetPointCount(), 1);
    EXPECT_FLOAT_EQ(stroke->GetPoint()[0].x, 50);
}

TEST_F(FloatingLayerTest, EraserSquare) {
    auto e = FloatingEvent(PenEvent::ACTION_HOVER_MOVE, {100, 100, 1});
    RectF rect{};
    // The square reaches 12 units from the centre for a radius of 10, that is 2 more on each side:
    // 100 - 12 = 88 and 100 + 12 = 112.
    layer.SetEraserCircle(e.get(), 10, &rect);
    EXPECT_FLOAT_EQ(rect.left, 88);
    EXPECT_FLOAT_EQ(rect.top, 88);
    EXPECT_FLOAT_EQ(rect.right, 112);
    EXPECT_FLOAT_EQ(rect.bottom, 112);
    // The layer just reports the area to repaint; the square itself never gets onto the bitmap.
    EXPECT_EQ(CountPixels(0), kFloatingSide * kFloatingSide);  // nothing drawn

    // Moving it reports the old square too; clearing reports it once.
    auto moved = FloatingEvent(PenEvent::ACTION_HOVER_MOVE, {150.5f, 100, 2});
    RectF both{};
    layer.SetEraserCircle(moved.get(), 10, &both);
    // The left edge is still the old square's, so the view can repaint the place the eraser has
    // left.
    EXPECT_FLOAT_EQ(both.left, 88);
    EXPECT_FLOAT_EQ(both.right, 163);  // 162.5 rounded out
    RectF cleared{};
    layer.ClearEraserCircle(&cleared);
    // The current square alone: 150.5 - 12 = 138.5, rounded out to 138.
    EXPECT_FLOAT_EQ(cleared.left, 138);
    RectF again{};
    layer.ClearEraserCircle(&again);
    // Nothing was shown any more, so the caller's rectangle is left at zero.
    EXPECT_FLOAT_EQ(again.right, 0);

    Error::SetError(0);
    // A radius that is not a number is refused and no square is set.
    layer.SetEraserCircle(e.get(), kFloatingNaN, &again);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FLOAT_EQ(again.right, 0);
}

TEST_F(FloatingLayerTest, ClearRectClearsTheBitmapOrTheRect) {
    Fill(0xFF00FF00u);
    // Null means the whole bitmap.
    ASSERT_TRUE(layer.ClearRect(nullptr));
    EXPECT_EQ(CountPixels(0), kFloatingSide * kFloatingSide);

    Fill(0xFF00FF00u);
    const RectF area{10, 20, 30, 25};
    ASSERT_TRUE(layer.ClearRect(&area));
    // 20 columns by 5 rows. The right and bottom edges are not included: column 29 is wiped and
    // column 30 is not.
    EXPECT_EQ(CountPixels(0), 20 * 5);
    EXPECT_EQ(Pixel(10, 20), 0u);
    EXPECT_EQ(Pixel(29, 24), 0u);
    EXPECT_EQ(Pixel(30, 24), 0xFF00FF00u);
    EXPECT_EQ(Pixel(9, 20), 0xFF00FF00u);

    // Edges far beyond what an int holds: they have to be cut to the bitmap before any conversion
    // to whole pixels.
    const RectF huge{-1e30f, -1e30f, 1e30f, 1e30f};
    ASSERT_TRUE(layer.ClearRect(&huge));
    EXPECT_EQ(CountPixels(0), kFloatingSide * kFloatingSide);
    const RectF broken{0, kFloatingNaN, 10, 10};
    // One edge that is not a number refuses the call.
    EXPECT_FALSE(layer.ClearRect(&broken));
}

TEST_F(FloatingLayerTest, RectangleEdgesInAnyOrder) {
    // Two opposite corners given both ways, as a drag may run in either direction. Both must give
    // the same area and the same pixels.
    const RectF ordered{20.5f, 30.5f, 120.5f, 90.5f};
    const RectF reversed{120.5f, 90.5f, 20.5f, 30.5f};
    std::vector<uint8_t> first;
    for (const RectF& r : {ordered, reversed}) {
        RectF out{};
        layer.DrawRectangle(&r, &out);
        // The area reaches 2.5 units beyond the edges: 20.5 - 2.5 = 18 and 120.5 + 2.5 = 123.
        EXPECT_FLOAT_EQ(out.left, 18);
        EXPECT_FLOAT_EQ(out.top, 28);
        EXPECT_FLOAT_EQ(out.right, 123);
        EXPECT_FLOAT_EQ(out.bottom, 93);
        // On the first dash of the top edge: blue at alpha 100, premultiplied.
        EXPECT_EQ(Pixel(21, 30), 0x64000064u);
        std::vector<uint8_t> now(bitmap->GetBuffer(),
                                 bitmap->GetBuffer() + kFloatingSide * kFloatingSide * 4);
        // The first pass keeps its pixels, the second is compared with them byte for byte. This
        // covers the dashes too, whose places depend on the corner the path starts from.
        if (first.empty())
            first = now;
        else
            EXPECT_EQ(now, first);
        RectF cleared{};
        // Wipes the dashes and reports the area they took, which is the one DrawRectangle gave.
        layer.ClearRectangle(&cleared);
        EXPECT_FLOAT_EQ(cleared.left, 18);
        EXPECT_FLOAT_EQ(cleared.bottom, 93);
        EXPECT_EQ(CountPixels(0), kFloatingSide * kFloatingSide);
    }
    // A second rectangle replaces the first and reports both areas.
    RectF out{};
    layer.DrawRectangle(&ordered, &out);
    const RectF small{50, 50, 60, 60};
    RectF both{};
    layer.DrawRectangle(&small, &both);
    EXPECT_FLOAT_EQ(both.left, 18);
    EXPECT_FLOAT_EQ(both.right, 123);
    // A pixel of the first rectangle's top edge, now empty: the old dashes are wiped before the
    // new ones are drawn.
    EXPECT_EQ(Pixel(21, 30), 0u);
    // Zoomed: view coordinates are converted.
    RectF old{};
    layer.ClearRectangle(&old);
    // This area is not rounded to whole pixels: 50 - 2.5 = 47.5.
    EXPECT_FLOAT_EQ(old.left, 47.5f);
    ASSERT_TRUE(layer.SetZoomRatio(2));
    const RectF view{40, 40, 80, 100};
    RectF zoomed{};
    layer.DrawRectangle(&view, &zoomed);
    // 40 / 2 - 2.5 = 17.5 for the left edge and 100 / 2 + 2.5 = 52.5 for the bottom. The margin is
    // in bitmap units and does not change with the zoom.
    EXPECT_FLOAT_EQ(zoomed.left, 17.5f);
    EXPECT_FLOAT_EQ(zoomed.bottom, 52.5f);
}

// Rectangles many times the bitmap's size stroke only what can reach the bitmap: their dashes
// must still fall where the whole path's do (the path's closing corner aside).
TEST_F(FloatingLayerTest, HugeRectanglesDrawTheDashesOfTheWholePath) {
    struct Case {
        RectF rect;
        bool closingCornerInside;
    };
    const Case cases[] = {
        {{-60000.5f, 20.5f, 60000.5f, 150.5f}, false},    // top and bottom cross the bitmap
        {{20.5f, -60000.5f, 150.5f, 60000.5f}, false},    // left and right cross it
        {{-50000.5f, -40000.5f, 100.5f, 120.5f}, false},  // the right-bottom corner inside
        {{20.5f, 30.5f, 60000.5f, 60000.5f}, true},       // the closing corner inside
        {{-60000, -60000, 60000, 60000}, false},          // nothing inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect.left);
        RectF out{};
        layer.DrawRectangle(&c.rect, &out);
        // The reference: cairo strokes the whole rectangle on a surface of the same size and
        // format, and every pixel has to agree with the layer's.
        cairo_surface_t* ref =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kFloatingSide, kFloatingSide);
        cairo_t* cr = cairo_create(ref);
        // SOURCE writes the half-transparent blue as it is, where OVER would blend it with what is
        // below.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 1, 100.0 / 255.0);
        cairo_set_line_width(cr, 2.5);
        const double dash[] = {5, 5};
        // Dashes of 5 with gaps of 5, started 1 unit in. The pattern runs on along the path from
        // the left-top corner, so a dash in the bitmap depends on the distance covered outside it,
        // here up to some 60,000 units or more. A layer that cuts the path has to carry that
        // distance over.
        cairo_set_dash(cr, dash, 2, 1);
        cairo_rectangle(cr, c.rect.left, c.rect.top, c.rect.right - c.rect.left,
                        c.rect.bottom - c.rect.top);
        cairo_stroke(cr);
        cairo_destroy(cr);
        // cairo may hold back drawing; the pixels can be read once the surface is flushed.
        cairo_surface_flush(ref);
        // The same byte offset is used for both images below, which needs equal row lengths.
        ASSERT_EQ(cairo_image_surface_get_stride(ref), kFloatingSide * 4);
        const uint8_t* want = cairo_image_surface_get_data(ref);
        int drawn = 0, differing = 0;
        for (int y = 0; y < kFloatingSide; ++y)
            for (int x = 0; x < kFloatingSide; ++x) {
                const size_t at = (static_cast<size_t>(y) * kFloatingSide + x) * 4;
                uint32_t got = 0, expected = 0;
                std::memcpy(&got, bitmap->GetBuffer() + at, 4);
                std::memcpy(&expected, want + at, 4);
                drawn += got != 0;
                // Start and end of the path meet at the left-top corner, where the two ways of
                // drawing may differ. Pixels whose centre is less than 3 units from it in both
                // directions are left out, but just for the case that has this corner in the
                // bitmap.
                const bool nearClosing = c.closingCornerInside &&
                                         std::fabs(x + 0.5 - c.rect.left) < 3 &&
                                         std::fabs(y + 0.5 - c.rect.top) < 3;
                if (got != expected && !nearClosing) ++differing;
            }
        cairo_surface_destroy(ref);
        EXPECT_EQ(differing, 0);
        if (c.rect.left > -60000) {
            EXPECT_GT(drawn, 100);
        }
        RectF cleared{};
        // Gives the next case an empty bitmap to draw on.
        layer.ClearRectangle(&cleared);
    }
}

TEST_F(FloatingLayerTest, ClearRemovesTheStrokeAndEverythingShown) {
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {40, 40, 1}));
    ASSERT_TRUE(Draw(PenEvent::ACTION_MOVE, {60, 50, 2}));
    EXPECT_GT(CountPixels(engine_test::kRecordingPenInk), 0);
    auto e = FloatingEvent(PenEvent::ACTION_HOVER_MOVE, {150, 150, 3});
    RectF ignored{};
    // The square is not drawn, yet Clear has to count it: the view still shows it and must repaint
    // there.
    layer.SetEraserCircle(e.get(), 5, &ignored);
    RectF rect{};
    ASSERT_TRUE(layer.Clear(&rect));
    EXPECT_EQ(CountPixels(0), kFloatingSide * kFloatingSide);
    // One area for both: the stroke gives the left edge and the eraser square the right one, 150 +
    // 5 + 2 = 157.
    EXPECT_FLOAT_EQ(rect.left, 37);    // 40 - 2.25 rounded out
    EXPECT_FLOAT_EQ(rect.right, 157);  // the eraser square
    ObjectStroke* stroke = nullptr;
    // Clear freed the stroke, so there is none left to hand over.
    EXPECT_FALSE(layer.DetachStroke(&stroke, nullptr));
    // Nothing more to clear.
    RectF none{};
    ASSERT_TRUE(layer.Clear(&none));
    // A second Clear succeeds and reports an empty area.
    EXPECT_FLOAT_EQ(none.right, 0);
}

TEST_F(FloatingLayerTest, DetachHandsOverTheDrawnArea) {
    ASSERT_TRUE(Draw(PenEvent::ACTION_DOWN, {40.5f, 40, 1}));
    ASSERT_TRUE(Draw(PenEvent::ACTION_UP, {80, 60.5f, 2}));
    RectF area{};
    auto stroke = Detach(&area);
    // The points' bounds widened by the pen's reach of 2.25 and rounded out: 40.5 - 2.25 = 38.25
    // gives 38, and 80 + 2.25 = 82.25 gives 83.
    EXPECT_FLOAT_EQ(area.left, 38);
    EXPECT_FLOAT_EQ(area.top, 37);
    EXPECT_FLOAT_EQ(area.right, 83);
    EXPECT_FLOAT_EQ(area.bottom, 63);
    // The area went with the stroke: a Clear now finds nothing drawn.
    RectF rect{};
    ASSERT_TRUE(layer.Clear(&rect));
    EXPECT_FLOAT_EQ(rect.right, 0);
    // The ink is still on the bitmap. Detaching does not wipe it, and Clear no longer knows of it,
    // so removing or keeping it is up to the new owner.
    EXPECT_GT(CountPixels(engine_test::kRecordingPenInk), 0);
}

// A finger stroke through the real ink pen keeps the pressures the pen made up for it.
TEST(FloatingLayerInkPen, FingerStrokeStoresSynthesisedPressures) {
    ScratchPens pens;
    // The real pen module this time, as the recording pen does not make up pressures from the
    // movement.
    pens.PutInkPen();
    PenManager manager;
    ASSERT_TRUE(manager.Construct());
    PenEntry* ink = manager.GetPenExact(nullptr);
    ASSERT_NE(ink, nullptr);
    Orvi::CanvasBitmap* bitmap = GetCanvasBitmap(kFloatingSide, kFloatingSide, nullptr);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(ink->pen->SetBitmap(bitmap));
    ink->pen->SetSize(8);
    FloatingLayer layer;
    ASSERT_TRUE(layer.Construct());
    ASSERT_TRUE(layer.SetBitmap(bitmap));
    constexpr float kGiven = 0.95f;  // a pressure the pen never makes up
    for (int i = 0; i <= 20; ++i) {
        const int action = i == 0    ? PenEvent::ACTION_DOWN
                           : i == 20 ? PenEvent::ACTION_UP
                                     : PenEvent::ACTION_MOVE;
        // Positions are step times i, so the change of step also makes one leap, from x = 38 to x
        // = 140, between events 9 and 10. Events are 10 time units apart throughout, so distance
        // alone sets the speed.
        const float step = i < 10 ? 2.0f : 12.0f;  // slow, then fast
        auto e = FloatingEvent(action, {20 + step * i, 30 + 3.0f * i, 10 * i, kGiven}, {},
                               PenEvent::TOOLTYPE_FINGER);
        RectF rect{};
        ASSERT_TRUE(layer.Draw(ink, e.get(), &rect));
    }
    ObjectStroke* raw = nullptr;
    ASSERT_TRUE(layer.DetachStroke(&raw, nullptr));
    // The caller owns the stroke from here on; it holds its own points and outlives the bitmap
    // deleted below.
    std::unique_ptr<ObjectStroke> stroke(raw);
    // The pen has to drop the bitmap before it is deleted.
    ink->pen->SetBitmap(nullptr);
    DeleteCanvasBitmap(bitmap);
    const auto got = PointsOf(stroke.get());
    // One point per event: even the leap is far too short for re-sampled points.
    ASSERT_EQ(got.size(), 21u);
    EXPECT_EQ(stroke->GetToolType(), ObjectStroke::TOOL_TYPE_FINGER);
    bool varied = false;
    // The first and last points are left out, as the last one has a value of its own, checked
    // below. The 0.95 that was sent lies outside the range, so a pressure stored as it came would
    // fail.
    for (size_t i = 1; i + 1 < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(got[i].pressure, 0.4f);
        EXPECT_LE(got[i].pressure, 0.75f);
        // The pressures also have to change along the stroke; a constant within the range would
        // not do.
        varied = varied || got[i].pressure != got[1].pressure;
    }
    EXPECT_TRUE(varied);
    EXPECT_FLOAT_EQ(got.back().pressure, 0.1f);  // a finger's stroke ends light
}

}  // namespace
