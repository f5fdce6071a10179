/*
 * Checks, through gtest, how an eraser turns pen events into erased pixels and a reported changed
 * rect. Scene wires a background, an eraser and an ink-filled bitmap together and keeps a pixel
 * snapshot. The tests send EraserEvents through StartPen, MovePen, EndPen or Draw, then compare
 * the bitmap with that snapshot and with the reported rect. Path geometry is checked first with
 * hand-worked numbers. The last test rebuilds the erased path independently and judges each pixel
 * by its distance from it.
 */
#include "Canvas/CanvasLayer/CanvasEraser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Background/Background.h"
#include "kavel_test/Golden.h"
#include "kavel_test/Pictures.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/EngineUtil.h"
#include "orvi/Error.h"
#include "orvi/PenEvent.h"

namespace {

using Orvi::Background;
using Orvi::Bitmap;
using Orvi::BitmapFactory;
using Orvi::CanvasBitmap;
using Orvi::CanvasEraser;
using Orvi::PenEvent;
using Orvi::RectF;

// Opaque and non-zero, so ink can't be mistaken for an erased pixel, which reads 0 when nothing is
// drawn beneath it.
constexpr uint32_t kEraserInk = 0xFF2040C0;

void Fill(CanvasBitmap* b, uint32_t color) {
    uint8_t* p = b->Lock();
    // Writes the pixels as one unbroken run, which is right only while a row takes exactly width *
    // 4 bytes. Snapshot() reads the buffer on the same terms.
    for (int i = 0; i < b->GetWidth() * b->GetHeight(); ++i) std::memcpy(p + i * 4, &color, 4);
    // The pixels were written behind cairo's back, so the surface has to be told before cairo
    // draws on it again.
    cairo_surface_mark_dirty(b->surface);
}

struct Point {
    float x, y;
};

// An event at the point with the given earlier samples as its history.
struct EraserEvent {
    PenEvent e;
    EraserEvent(int action, Point current, const std::vector<Point>& history = {}) {
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns from the function and
        // can't be used in a constructor.
        EXPECT_TRUE(e.Construct(action, PenEvent::TOOLTYPE_ORVI, 0, 0, current.x, current.y,
                                current.x, current.y, 1, 0, 0));
        for (const Point& p : history) e.addBatch(0, p.x, p.y, 1, 0, 0);
    }
};

// An eraser over a bitmap of ink (or, with a background, of ink over a patterned paper).
struct Scene {
    // Declared before the eraser, which is given its address: members are destroyed in reverse
    // order, so the background outlives the eraser.
    Background bg;
    CanvasEraser eraser;
    CanvasBitmap* target = nullptr;
    std::vector<uint32_t> before;

    Scene(int w, int h, bool withBackground) {
        target = GetCanvasBitmap(w, h, nullptr);
        EXPECT_TRUE(bg.Construct());
        EXPECT_TRUE(bg.SetCanvasSize(w, h));
        EXPECT_TRUE(eraser.Construct(withBackground ? &bg : nullptr));
        EXPECT_TRUE(eraser.SetBitmap(target));
        Fill(target, kEraserInk);
        // Taken last, so that the baseline is the finished ink the first erasure will meet.
        Snapshot();
    }
    ~Scene() { DeleteCanvasBitmap(target); }
    // Resets the baseline: Changed() and ChangedBounds() count from the latest call, so a test can
    // check one later step by itself.
    void Snapshot() {
        before.assign(reinterpret_cast<const uint32_t*>(target->GetBuffer()),
                      reinterpret_cast<const uint32_t*>(target->GetBuffer()) +
                          target->GetWidth() * target->GetHeight());
    }
    // Counts pixels whose value differs from the snapshot. A pixel rewritten with its old value
    // does not count.
    int Changed() const {
        int n = 0;
        for (int y = 0; y < target->GetHeight(); ++y)
            for (int x = 0; x < target->GetWidth(); ++x)
                n += kavel_test::PixelAt(*target, x, y) != before[y * target->GetWidth() + x];
        return n;
    }
    // The bounds of the changed pixels, as a rect (empty when none changed).
    RectF ChangedBounds() const {
        // The start values are beyond any pixel, so the first difference sets all four edges; r
        // still at -1 afterwards means there was none. Right and bottom are exclusive: a lone
        // changed pixel at (3, 4) gives {3, 4, 4, 5}.
        int l = INT32_MAX, t = INT32_MAX, r = -1, b = -1;
        for (int y = 0; y < target->GetHeight(); ++y)
            for (int x = 0; x < target->GetWidth(); ++x)
                if (kavel_test::PixelAt(*target, x, y) != before[y * target->GetWidth() + x]) {
                    l = std::min(l, x), t = std::min(t, y);
                    r = std::max(r, x + 1), b = std::max(b, y + 1);
                }
        if (r < 0) return {};
        return {float(l), float(t), float(r), float(b)};
    }
};

bool IsEmpty(const RectF& r) {
    // Written as a negation so that a rect with a NaN edge also counts as empty, since comparisons
    // with NaN are false.
    return !(r.right > r.left && r.bottom > r.top);
}

// The pixels an erasure may change are within the reported rect.
void ExpectWithin(const RectF& changed, const RectF& reported) {
    // Containment only: a reported rect that is larger than the change passes, so tests that care
    // about tightness compare its edges themselves.
    EXPECT_GE(changed.left, reported.left);
    EXPECT_GE(changed.top, reported.top);
    EXPECT_LE(changed.right, reported.right);
    EXPECT_LE(changed.bottom, reported.bottom);
}

TEST(CanvasEraser, HandleWithoutBodyAndConstruction) {
    // Never constructed, so each call must fail cleanly and the size must read 0.
    CanvasEraser none;
    RectF r{1, 2, 3, 4};
    EraserEvent ev(PenEvent::ACTION_DOWN, {10, 10});
    EXPECT_FALSE(none.StartPen(&ev.e, &r));
    EXPECT_FALSE(none.MovePen(&ev.e, &r));
    EXPECT_FALSE(none.EndPen(&ev.e, &r));
    EXPECT_FALSE(none.Draw(&ev.e, &r));
    EXPECT_FALSE(none.SetSize(3));
    EXPECT_EQ(none.GetSize(), 0.0f);
    EXPECT_FALSE(none.SetBitmap(nullptr));

    CanvasEraser eraser;
    EXPECT_TRUE(eraser.Construct(nullptr));
    EXPECT_FALSE(eraser.Construct(nullptr));
    EXPECT_EQ(eraser.GetSize(), 40.0f);
    // True does not mean the value was taken: -1 and NaN both return true while the size stays at
    // 40.
    EXPECT_TRUE(eraser.SetSize(-1));
    EXPECT_EQ(eraser.GetSize(), 40.0f);
    EXPECT_TRUE(eraser.SetSize(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(eraser.GetSize(), 40.0f);
    EXPECT_TRUE(eraser.SetSize(7.5f));
    EXPECT_EQ(eraser.GetSize(), 7.5f);
    EXPECT_FALSE(eraser.SetBitmap(nullptr));

    // Rows that are not width x 4 bytes apart cannot be wrapped.
    std::vector<uint8_t> pixels(20 * 10 * 4);
    // Rows are 20 * 4 = 80 bytes apart, though 16 pixels fill only 64.
    Bitmap* padded =
        BitmapFactory::CreateBitmap(pixels.data(), 16, 10, 20 * 4, Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(padded, nullptr);
    // The refusal can be checked only if the created bitmap kept the wider rows.
    if (padded->GetRowBytes() != 16 * 4) {
        // Clears the error first, so the code read below must come from this SetBitmap call.
        Orvi::Error::SetError(0);
        EXPECT_FALSE(eraser.SetBitmap(padded));
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
    }
    BitmapFactory::DestroyBitmap(padded);

    // Without a target a move that would erase changes nothing and fails.
    EXPECT_TRUE(eraser.StartPen(&ev.e, &r));
    EraserEvent move(PenEvent::ACTION_MOVE, {60, 10});
    EXPECT_FALSE(eraser.MovePen(&move.e, &r));
    EXPECT_TRUE(IsEmpty(r));
}

TEST(CanvasEraser, HalfSegmentsOfAGesture) {
    Scene s(300, 200, false);
    // Starts out non-empty, so the check after StartPen proves that the call itself emptied it.
    RectF r{1, 1, 2, 2};
    // A single point erases nothing.
    EraserEvent down(PenEvent::ACTION_DOWN, {100, 100});
    EXPECT_TRUE(s.eraser.StartPen(&down.e, &r));
    EXPECT_TRUE(IsEmpty(r));
    EXPECT_EQ(s.Changed(), 0);

    // The move erases along (100, 100) to (150, 100) only: with round caps of radius 20 nothing
    // right of x = 170 changes.
    EraserEvent move(PenEvent::ACTION_MOVE, {200, 100});
    EXPECT_TRUE(s.eraser.MovePen(&move.e, &r));
    EXPECT_FALSE(IsEmpty(r));
    // The default size of 40 is a diameter. The segment runs from x = 100 to the midpoint 150, so
    // the rect spans 100 - 20 = 80 to 150 + 20 = 170, and 100 ± 20 vertically.
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right, 170);
    EXPECT_EQ(r.bottom, 120);
    ExpectWithin(s.ChangedBounds(), r);
    // The probes stay over a pixel inside the edge, clear of anti-aliasing. The centre of pixel
    // 168 is about 18.5 from the cap's centre at 150, so it is fully erased to 0.
    for (int x : {81, 100, 125, 150, 168})
        EXPECT_EQ(kavel_test::PixelAt(*s.target, x, 100), 0u) << x;
    for (int y : {82, 117}) EXPECT_EQ(kavel_test::PixelAt(*s.target, 125, y), 0u) << y;
    for (int x : {171, 180, 200, 220})
        EXPECT_EQ(kavel_test::PixelAt(*s.target, x, 100), kEraserInk) << x;
    EXPECT_EQ(kavel_test::PixelAt(*s.target, 125, 121), kEraserInk);
    EXPECT_EQ(kavel_test::PixelAt(*s.target, 125, 78), kEraserInk);

    // Ending at the point last taken adds nothing: the last half segment stays.
    s.Snapshot();
    EraserEvent up(PenEvent::ACTION_UP, {200, 100});
    EXPECT_TRUE(s.eraser.EndPen(&up.e, &r));
    EXPECT_TRUE(IsEmpty(r));
    EXPECT_EQ(s.Changed(), 0);
}

TEST(CanvasEraser, PointsTakenFromAnEvent) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Every case starts at (100, 100) with radius 20. A sample is skipped when it is less than a
    // pixel from the last one taken on both axes, and a skipped sample does not become the last
    // one. In the second case 99.2 to 100.99 is 1.79 on y, yet nothing is erased, because both
    // samples are measured from 100.
    const struct {
        const char* name;
        Point current;
        std::vector<Point> history;
        bool erases;
        // Last midpoint plus 20, rounded outward. A move to 101 gives 100.5 + 20 = 120.5, so 121.
        // History 120, 160 gives 140 + 20 = 160; taking the current point 290 as well would give
        // 225 + 20 = 245.
        float right;  // right edge of the reported rect when it erases
    } cases[] = {
        {"under a pixel on both axes", {100.9f, 100.9f}, {}, false, 0},
        {"under a pixel, in history", {300, 100}, {{100.5f, 99.2f}, {100.99f, 100.99f}}, false, 0},
        {"one pixel on x", {101, 100}, {}, true, 121},
        {"one pixel on y", {100, 101}, {}, true, 120},
        {"history up to its last sample; the current point is not taken",
         {290, 100},
         {{120, 100}, {160, 100}},
         true,
         160},
        {"a point that is not a number", {nan, 100}, {}, false, 0},
        {"an infinite point", {inf, 100}, {}, false, 0},
        {"infinite samples are skipped", {0, 0}, {{inf, 100}, {140, 100}}, true, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case, so no path or erased pixel carries over.
        Scene s(300, 200, false);
        RectF r;
        EraserEvent down(PenEvent::ACTION_DOWN, {100, 100});
        ASSERT_TRUE(s.eraser.StartPen(&down.e, &r));
        EraserEvent move(PenEvent::ACTION_MOVE, c.current, c.history);
        ASSERT_TRUE(s.eraser.MovePen(&move.e, &r));
        if (!c.erases) {
            EXPECT_TRUE(IsEmpty(r));
            EXPECT_EQ(s.Changed(), 0);
            continue;
        }
        EXPECT_EQ(r.right, c.right);
        EXPECT_GT(s.Changed(), 0);
        ExpectWithin(s.ChangedBounds(), r);
    }
}

TEST(CanvasEraser, StartTakesTheFirstSampleAndDrawErasesAWholeStroke) {
    Scene s(300, 200, false);
    RectF r;
    // Draw: the first sample starts the path, the others extend it.
    EraserEvent stroke(PenEvent::ACTION_DOWN, {0, 0}, {{20, 50}, {100, 50}, {200, 50}, {260, 50}});
    ASSERT_TRUE(s.eraser.Draw(&stroke.e, &r));
    // 20 - 20 = 0, so the path began at the first history sample; beginning at the event's current
    // point (0, 0) would give -20.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 250);  // the midpoint of the last two samples plus the radius
    EXPECT_EQ(kavel_test::PixelAt(*s.target, 150, 50), 0u);
    EXPECT_EQ(kavel_test::PixelAt(*s.target, 255, 50), kEraserInk);
    EXPECT_EQ(kavel_test::PixelAt(*s.target, 5, 150), kEraserInk);
    ExpectWithin(s.ChangedBounds(), r);

    // The changed area may go unreported.
    EraserEvent again(PenEvent::ACTION_DOWN, {0, 0}, {{20, 150}, {100, 150}, {200, 150}});
    ASSERT_TRUE(s.eraser.Draw(&again.e, nullptr));
    EXPECT_EQ(kavel_test::PixelAt(*s.target, 100, 150), 0u);
}

TEST(CanvasEraser, AreaOffTheBitmapIsReportedButNothingOutsideIsTouched) {
    Scene s(100, 100, true);
    RectF r;
    EraserEvent down(PenEvent::ACTION_DOWN, {-50, 50});
    ASSERT_TRUE(s.eraser.StartPen(&down.e, &r));
    EraserEvent move(PenEvent::ACTION_MOVE, {30, 50});
    ASSERT_TRUE(s.eraser.MovePen(&move.e, &r));
    // The midpoint of -50 and 30 is -10, so the rect runs from -70 to 10. It is not clipped to the
    // bitmap.
    EXPECT_EQ(r.left, -70);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(kavel_test::PixelAt(*s.target, 0, 50), 0u);  // a background of colour 0
    EXPECT_EQ(kavel_test::PixelAt(*s.target, 12, 50), kEraserInk);

    // A path wholly off the bitmap changes no pixel.
    s.Snapshot();
    EraserEvent far1(PenEvent::ACTION_DOWN, {5000, 5000});
    EraserEvent far2(PenEvent::ACTION_MOVE, {6000, 5000});
    // Starts a new path although the previous gesture had no EndPen. Joining the two would draw a
    // curve out across the bitmap and change pixels.
    ASSERT_TRUE(s.eraser.StartPen(&far1.e, &r));
    ASSERT_TRUE(s.eraser.MovePen(&far2.e, &r));
    EXPECT_FALSE(IsEmpty(r));
    EXPECT_EQ(s.Changed(), 0);
}

// A paper pattern: a picture of stripes and a gradient, tiled over the page, under a colour.
Bitmap* PaperPicture() {
    // Neither side divides the 240 x 180 page the tiles cover, so tiles are cut at its edges and a
    // shifted pattern would show.
    const int w = 37, h = 29;
    std::vector<uint32_t> px(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each channel stays within a byte (r up to 252, g from 200 down to 116), so the
            // shifts below don't spill into a neighbour.
            const uint32_t r = (x * 7) & 0xFF, g = 200 - y * 3, b = ((x + y) % 6 < 3) ? 230 : 90;
            px[y * w + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(px.data()), w, h, w * 4,
                                       Bitmap::FORMAT_ARGB32, false);
}

// Distance of each pixel centre of a w x h picture to the polyline through the points, worked
// out only within reach pixels of the line (farther pixels read reach).
std::vector<double> DistanceField(const std::vector<Point>& line, int w, int h, int reach) {
    std::vector<double> field(static_cast<size_t>(w) * h, reach);
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double ax = line[i].x, ay = line[i].y, bx = line[i + 1].x, by = line[i + 1].y;
        const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        // Limits the work to the segment's box widened by reach and clipped to the picture.
        const int x0 = std::max(0, int(std::min(ax, bx)) - reach);
        const int x1 = std::min(w, int(std::max(ax, bx)) + reach + 1);
        const int y0 = std::max(0, int(std::min(ay, by)) - reach);
        const int y1 = std::min(h, int(std::max(ay, by)) + reach + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // len is the squared length. Zero-length segments do occur, as consecutive curves
                // repeat their shared point; t = 0 then measures to that point.
                double t = len > 0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0;
                // Keeps the nearest point on the segment, so distances past an end are round, like
                // the eraser's caps.
                t = std::clamp(t, 0.0, 1.0);
                double& d = field[static_cast<size_t>(y) * w + x];
                d = std::min(d, std::hypot(px - (ax + t * dx), py - (ay + t * dy)));
            }
    }
    return field;
}

// The quadratic segments the eraser lays from the samples, finely sampled.
std::vector<Point> ErasedCentreLine(const std::vector<Point>& samples) {
    std::vector<Point> out;
    // Needs at least one sample. With mid and last equal, the first curve is a straight half
    // segment.
    Point last = samples[0], mid = samples[0];
    for (size_t i = 1; i < samples.size(); ++i) {
        const Point p = samples[i];
        // Each curve runs from the previous midpoint to the next one, with the sample between as
        // control point. Samples at x = 0, 10, 20 give 0 to 5, then 5 to 15; the stretch from 15
        // to 20 is never laid.
        const Point m{(last.x + p.x) / 2, (last.y + p.y) / 2};
        for (int k = 0; k <= 16; ++k) {
            const float t = k / 16.0f, u = 1 - t;
            out.push_back({u * u * mid.x + 2 * u * t * last.x + t * t * m.x,
                           u * u * mid.y + 2 * u * t * last.y + t * t * m.y});
        }
        mid = m;
        last = p;
    }
    return out;
}

TEST(CanvasEraser, ErasingAcrossAPatternedBackgroundRestoresIt) {
    const int w = 240, h = 180;
    const float size = 30;
    Scene s(w, h, true);
    Bitmap* paper = PaperPicture();
    ASSERT_TRUE(s.bg.SetBackground(paper, 1));
    BitmapFactory::DestroyBitmap(paper);
    ASSERT_TRUE(s.bg.SetBackgroundImageMode(Background::MODE_TILE));
    ASSERT_TRUE(s.bg.SetBackgroundColor(static_cast<int>(0xFFF0E8D0)));
    ASSERT_TRUE(s.eraser.SetSize(size));

    // The page as its background alone, for comparison.
    CanvasBitmap* page = GetCanvasBitmap(w, h, nullptr);
    ASSERT_TRUE(s.bg.GetBackgroundRect(page, 0, 0));

    // Ink: the page with a translucent wash and solid bands over it.
    ASSERT_TRUE(s.bg.GetBackgroundRect(s.target, 0, 0));
    cairo_t* cr = s.target->canvas;
    // The wash covers the whole page, so ink differs from paper between the bands too.
    cairo_set_source_rgba(cr, 0.1, 0.2, 0.7, 0.6);
    cairo_paint(cr);
    for (int i = 0; i < 6; ++i) {
        cairo_set_source_rgb(cr, 0.9 - i * 0.1, 0.2, 0.1 + i * 0.1);
        cairo_rectangle(cr, 10 + i * 38, 0, 17, h);
        cairo_fill(cr);
    }
    // Finishes cairo's pending drawing before Snapshot() reads the pixel memory directly.
    cairo_surface_flush(s.target->surface);
    s.Snapshot();

    // A wavy stroke with sub-pixel samples, given as a gesture of several moves.
    std::vector<Point> samples;
    for (int i = 0; i <= 60; ++i) {
        // Steps of 3.4 exceed a pixel, so the eraser skips no sample; ErasedCentreLine() has no
        // such skipping and would otherwise describe another path.
        const float x = 15.25f + i * 3.4f;
        samples.push_back({x, 90.6f + 45 * std::sin(x / 27.0f)});
    }
    RectF r, all;
    EraserEvent down(PenEvent::ACTION_DOWN, samples[0]);
    ASSERT_TRUE(s.eraser.StartPen(&down.e, &r));
    // Seven samples a move: 60 samples make eight full batches and one of four, which is why the
    // end is clamped.
    for (size_t i = 1; i < samples.size(); i += 7) {
        std::vector<Point> batch(samples.begin() + i,
                                 samples.begin() + std::min(samples.size(), i + 7));
        EraserEvent move(PenEvent::ACTION_MOVE, batch.back(), batch);
        ASSERT_TRUE(s.eraser.MovePen(&move.e, &r));
        JoinRect(&all, &r);
    }
    ExpectWithin(s.ChangedBounds(), all);

    // The reach of 30 is well past the outer limit of 16 used below, so pixels the field leaves at
    // reach are rightly judged untouched.
    const std::vector<double> distance =
        DistanceField(ErasedCentreLine(samples), w, h, static_cast<int>(size));
    int restored = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = distance[static_cast<size_t>(y) * w + x];
            const uint32_t got = kavel_test::PixelAt(*s.target, x, y);
            // Size 30 means radius 15: below 14 a pixel must equal the paper exactly, beyond 16 it
            // must equal its old ink. The band between is anti-aliased and left to the reference
            // picture.
            if (d < size / 2 - 1) {
                ASSERT_EQ(got, kavel_test::PixelAt(*page, x, y)) << x << ", " << y << " at " << d;
                ++restored;
            } else if (d > size / 2 + 1) {
                ASSERT_EQ(got, s.before[y * w + x]) << x << ", " << y << " at " << d;
            }
        }
    // Guards against the loop passing with hardly any pixel tested. The stroke spans 204 pixels
    // across and is judged 28 wide, so over 5,000 are expected.
    EXPECT_GT(restored, 4000);
    DeleteCanvasBitmap(page);

    // The anti-aliased edge, held by a reference picture.
    kavel_test::ExpectGolden(
        kavel_test::kGoldenDir, "libOrviengine", "eraser_patterned_edge",
        kavel_test::PictureOf(s.target->GetBuffer(), w, h, s.target->GetRowBytes()));
}

}  // namespace
