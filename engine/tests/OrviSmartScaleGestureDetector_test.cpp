/*
 * Drives the smart scale detector with made-up hover, touch and fling events and checks what it
 * asks of its view. A recorder stands in for the view: it notes each request in order and, like a
 * real view, reports the new pan and ratio back through onZoom while the detector is still inside
 * its callback. Zooms, scrolls and flings run to their end within the call that starts them, so a
 * test sends an event and then reads the whole sequence. Later tests feed in extreme values and
 * very long runs to check that the effects stay bounded and finite.
 */
#include "orvi/OrviSmartScaleGestureDetector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "orvi/MotionEvent.h"
#include "orvi/PenEvent.h"

namespace {

using Orvi::MotionEvent;
using Orvi::PenEvent;
using Orvi::Rect;
using Detector = Orvi::OrviSmartScaleGestureDetector;

constexpr int kSmartPen = PenEvent::TOOLTYPE_ORVI;
constexpr int kSmartFinger = PenEvent::TOOLTYPE_FINGER;
constexpr float kSmartNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSmartInf = std::numeric_limits<float>::infinity();

// An event as a view hands it over: action, tool, position and event time.
std::unique_ptr<MotionEvent> SmartEvent(int action, int tool, float x, float y, int64_t time) {
    auto event = std::make_unique<MotionEvent>();
    // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(event->Construct());
    event->SetEventTime(time);
    // The same action, tool and position go in twice, here as a historical point and below through
    // the setters, so that both agree.
    event->SetHistoricalPoint(action, tool, x, y, 0);
    event->SetAction(action);
    event->SetToolType(tool);
    event->SetX(x);
    event->SetY(y);
    return event;
}

// What the detector asked of its view, in order. A pan change is fed back as the view would
// (onZoom), unless the test keeps the view still.
class SmartRecorder : public Detector::OrviSmartScaleGestureDetectorListener {
public:
    // What a, b and c hold depends on the kind: a zoom keeps its centre and ratio, a pan its x and
    // y, a flick its direction in a. The redraw ('d') and refresh calls carry zeros.
    struct Call {
        char kind;  // 'z' zoom, 'p' pan, 'f' flick, 'r' refresh
        float a, b, c;
    };
    // With followPan false the detector is not told of pan changes, so its pan stays where SetView
    // put it.
    explicit SmartRecorder(Detector& detector, bool followPan = true)
        : m_detector(detector), m_followPan(followPan) {}

    void onChangeZoom(float x, float y, float ratio) override {
        Note({'z', x, y, ratio});
        m_ratio = ratio;
        // Reports the new ratio with the old pan, from inside the detector's own callback, so the
        // detector has to cope with onZoom in the middle of an effect.
        m_detector.onZoom(m_panX, m_panY, ratio);
    }
    void onChangePan(float x, float y) override {
        Note({'p', x, y, 0});
        if (!m_followPan) return;
        m_panX = x;
        m_panY = y;
        m_detector.onZoom(x, y, m_ratio);
    }
    bool onFlick(int direction) override {
        Note({'f', float(direction), 0, 0});
        return true;
    }
    void onRedraw() override { Note({'d', 0, 0, 0}); }
    void onRefreshFrameBuffer() override { Note({'r', 0, 0, 0}); }

    // The view's own state, handed to the detector.
    void SetView(float panX, float panY, float ratio) {
        // Nothing is noted here, so the recorded calls hold only what the detector asked for.
        m_panX = panX;
        m_panY = panY;
        m_ratio = ratio;
        m_detector.onZoom(panX, panY, ratio);
    }

    // Returns one field of every call of the given kind, in call order: which 0 gives a, 1 gives b
    // and other values give c.
    std::vector<float> Values(char kind, int which) const {
        std::vector<float> values;
        for (const Call& call : calls)
            if (call.kind == kind)
                values.push_back(which == 0 ? call.a : which == 1 ? call.b : call.c);
        return values;
    }
    // Counts the stored calls, so it stays at 0 while keepCalls is false; total counts in either
    // case.
    int Count(char kind) const { return int(Values(kind, 0).size()); }

    std::vector<Call> calls;
    long total = 0;
    bool keepCalls = true;
    // Once false it stays false, so one NaN or infinity in a long run is still seen at the end.
    bool allFinite = true;

private:
    void Note(const Call& call) {
        ++total;
        allFinite =
            allFinite && std::isfinite(call.a) && std::isfinite(call.b) && std::isfinite(call.c);
        if (keepCalls) calls.push_back(call);
    }

    Detector& m_detector;
    bool m_followPan;
    float m_panX = 0;
    float m_panY = 0;
    float m_ratio = 1;
};

const Rect kSmartZoomRegion{0, 0, 400, 300};

// Sends one hover event, from the pen unless told otherwise; SmartTouch below defaults to a
// finger. The event is destroyed on return, so the detector has it only for the length of the
// call.
void SmartHover(Detector& detector, int action, float x, float y, int64_t time = 0,
                int tool = kSmartPen) {
    auto event = SmartEvent(action, tool, x, y, time);
    detector.onHoverEvent(event.get());
}

void SmartTouch(Detector& detector, int action, float x, float y, int64_t time,
                int tool = kSmartFinger) {
    auto event = SmartEvent(action, tool, x, y, time);
    detector.onTouchEvent(event.get());
}

TEST(SmartScaleDetector, ZoomsInStepByStepToTheMaximum) {
    Detector detector(160);
    SmartRecorder view(detector);
    detector.setListener(&view);
    detector.enableSmartScale(true, kSmartZoomRegion, 4, 0, 1.5f);
    SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, 100, 50);
    // From ratio 1 to 1.5 in 4 frames is 0.5 / 4 = 0.125 a step. The maximum is then sent once
    // more to close the zoom, which makes five calls. These values are exact in binary, so they
    // can be compared with ==.
    EXPECT_EQ(view.Values('z', 2), (std::vector<float>{1.125f, 1.25f, 1.375f, 1.5f, 1.5f}));
    EXPECT_EQ(view.Count('r'), 1);
    EXPECT_EQ(view.calls.back().kind, 'r');
    // Every step zooms about the pen's position.
    EXPECT_EQ(view.Values('z', 0), std::vector<float>(5, 100.0f));
    EXPECT_EQ(view.Values('z', 1), std::vector<float>(5, 50.0f));
    EXPECT_EQ(detector.getState(), Detector::ZOOMED_STATE);
    EXPECT_EQ(detector.getCenterX(), 100);
    EXPECT_EQ(detector.getCenterY(), 50);
}

TEST(SmartScaleDetector, EnteringOutsideTheRegionOnlyMovesTheCentre) {
    Detector detector(160);
    SmartRecorder view(detector);
    detector.setListener(&view);
    detector.enableSmartScale(true, kSmartZoomRegion, 4, 0, 1.5f);
    // The region's right and bottom edges are outside it.
    for (auto [x, y] :
         {std::pair{400.0f, 10.0f}, {10.0f, 300.0f}, {-1.5f, 10.0f}, {500.0f, 500.0f}}) {
        // 400 and 300 lie on the excluded edges, and -1.5 truncates to -1, which is left of the
        // region. The centre follows the pen although no zoom starts.
        SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, x, y);
        EXPECT_TRUE(view.calls.empty()) << x << "," << y;
        EXPECT_EQ(detector.getState(), Detector::IDLE_STATE);
        EXPECT_EQ(detector.getCenterX(), x);
        EXPECT_EQ(detector.getCenterY(), y);
    }
    // -0.5 truncates to 0, which is inside.
    SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, -0.5f, 10);
    // No zoom was recorded before this, so all five come from this one event: four steps and the
    // closing call.
    EXPECT_EQ(view.Count('z'), 5);
}

TEST(SmartScaleDetector, AtTheMaximumOneZoomAndOneRefresh) {
    Detector detector(160);
    SmartRecorder view(detector);
    detector.setListener(&view);
    // The view is already at 2.0, past the 1.5 maximum, so there is nothing to step through: a
    // single zoom sets 1.5 and the refresh ends it.
    view.SetView(0, 0, 2.0f);
    detector.enableSmartScale(true, kSmartZoomRegion, 4, 0, 1.5f);
    SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, 10, 10);
    ASSERT_EQ(view.calls.size(), 2u);
    EXPECT_EQ(view.calls[0].kind, 'z');
    EXPECT_EQ(view.calls[0].c, 1.5f);
    EXPECT_EQ(view.calls[1].kind, 'r');
    EXPECT_EQ(detector.getState(), Detector::ZOOMED_STATE);
}

TEST(SmartScaleDetector, ExitZoomsOutToExactlyTheStartRatio) {
    Detector detector(160);
    SmartRecorder view(detector);
    detector.setListener(&view);
    // Steps of 0.7 / 3 do not add up exactly in floats.
    view.SetView(0, 0, 1.1f);
    detector.enableSmartScale(true, kSmartZoomRegion, 3, 0, 1.8f);
    SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, 10, 10);
    ASSERT_EQ(detector.getState(), Detector::ZOOMED_STATE);
    // Drops the calls of the zoom-in, so that the ratios below are those of the way out.
    view.calls.clear();
    SmartHover(detector, PenEvent::ACTION_HOVER_EXIT, 10, 10);
    const std::vector<float> ratios = view.Values('z', 2);
    ASSERT_GE(ratios.size(), 2u);
    for (size_t i = 1; i < ratios.size(); ++i) EXPECT_LT(ratios[i], ratios[i - 1]);
    // Compared exactly: subtracting rounded steps could end slightly off 1.1, so the last call has
    // to carry the start ratio itself.
    EXPECT_EQ(ratios.back(), 1.1f);
    // At most the three steps and one closing call.
    EXPECT_LE(ratios.size(), 4u);
    EXPECT_EQ(view.Count('r'), 1);
    EXPECT_EQ(view.calls.back().kind, 'r');
    EXPECT_EQ(detector.getState(), Detector::IDLE_STATE);
}

TEST(SmartScaleDetector, SwitchingTheZoomOffWhileZoomedReturnsToTheStartRatio) {
    Detector detector(160);
    SmartRecorder view(detector);
    detector.setListener(&view);
    detector.enableSmartScale(true, kSmartZoomRegion, 2, 0, 3.0f);
    SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, 10, 10);
    view.calls.clear();
    detector.enableSmartScale(false, kSmartZoomRegion, 2, 0, 3.0f);
    // Switching off does not step back through the frames: one zoom jumps from 3.0 to the start
    // ratio 1.0, and one refresh follows.
    ASSERT_EQ(view.calls.size(), 2u);
    EXPECT_EQ(view.calls[0].c, 1.0f);
    EXPECT_EQ(view.calls[1].kind, 'r');
    // Off twice: nothing more.
    detector.enableSmartScale(false, kSmartZoomRegion, 2, 0, 3.0f);
    EXPECT_EQ(view.calls.size(), 2u);
}

// The vertical smart scroll: top region 0..50, bottom region 550..600 of an 800 x 600 view.
struct SmartScrollSetup {
    // Declared before view, because members are constructed in this order and the recorder takes a
    // reference to the detector.
    Detector detector{160};
    SmartRecorder view{detector};
    // The velocity is the distance of one scroll step: with 20 the pan goes 0, 20, 40 and so on.
    // The response time is fixed at 100.
    SmartScrollSetup(float panY, float maximumPanY, int velocity = 20) {
        detector.setListener(&view);
        detector.enableVerticalSmartScroll(true, Rect{0, 0, 800, 50}, Rect{0, 550, 800, 600}, 100,
                                           velocity);
        // The horizontal limit comes first and the vertical second; 0 leaves no room to pan
        // sideways.
        detector.setLimitHeight(0, maximumPanY);
        view.SetView(0, panY, 1);
    }
};

TEST(SmartScaleDetector, HoverScrollStartsAfterTheResponseTimeAndStopsAtTheLimits) {
    const struct {
        const char* what;
        float panY;
        float y;  // where the pen hovers
        std::vector<float> pans;
    } cases[] = {
        {"bottom, clamped at the maximum", 0, 570, {20, 40, 60, 80, 100, 100}},
        {"top", 50, 10, {30, 10, 0}},
        {"top at pan 0 does nothing", 0, 10, {}},
        {"reaching 0 exactly, a step that does not move ends it", 40, 10, {20, 0}},
        {"middle of the view", 50, 300, {}},
    };
    for (const auto& c : cases) {
        SmartScrollSetup s(c.panY, 100);
        // The timer starts where the pen enters a region that can scroll.
        SmartHover(s.detector, PenEvent::ACTION_HOVER_MOVE, 400, 300, 1000);
        // By the times used here the wait runs from the move at 1000, the last one outside both
        // regions: 1100 is exactly 100 later and does not scroll, while 1101 is 101 later and
        // does.
        SmartHover(s.detector, PenEvent::ACTION_HOVER_MOVE, 400, c.y, 1050);
        SmartHover(s.detector, PenEvent::ACTION_HOVER_MOVE, 400, c.y, 1100);  // 100: not more than
        EXPECT_TRUE(s.view.calls.empty()) << c.what;
        SmartHover(s.detector, PenEvent::ACTION_HOVER_MOVE, 400, c.y, 1101);
        // Landing on 100 exactly does not end the downward scroll; the next step, clamped from 120
        // back to 100, does, so 100 is listed twice. Going up from 50, the third step is clamped
        // from -10 to 0 and ends it at once.
        EXPECT_EQ(s.view.Values('p', 1), c.pans) << c.what;
        EXPECT_EQ(s.view.Count('r'), 0) << c.what;
        // After a scroll the state stays ZOOMED_STATE, and the refresh is held back, until the pen
        // leaves.
        EXPECT_EQ(s.detector.getState(),
                  c.pans.empty() ? Detector::IDLE_STATE : Detector::ZOOMED_STATE)
            << c.what;
    }
}

TEST(SmartScaleDetector, HoverExitAfterAScrollReportsThePanAndRefreshes) {
    SmartScrollSetup s(0, 100);
    // The first event of a fresh detector already scrolls all the way, as its time of 1000 is past
    // the wait of 100. The calls are cleared, so the pan to 100 below is the one the exit reports.
    SmartHover(s.detector, PenEvent::ACTION_HOVER_MOVE, 400, 570, 1000);
    s.view.calls.clear();
    SmartHover(s.detector, PenEvent::ACTION_HOVER_EXIT, 400, 570, 1200);
    ASSERT_EQ(s.view.calls.size(), 2u);
    EXPECT_EQ(s.view.calls[0].kind, 'p');
    EXPECT_EQ(s.view.calls[0].b, 100);
    EXPECT_EQ(s.view.calls[1].kind, 'r');
    EXPECT_EQ(s.detector.getState(), Detector::IDLE_STATE);
}

TEST(SmartScaleDetector, HorizontalScrollStopsAtTheRightLimit) {
    Detector detector(160);
    SmartRecorder view(detector);
    detector.setListener(&view);
    detector.enableHorizontalSmartScroll(true, Rect{0, 0, 50, 600}, Rect{750, 0, 800, 600}, 0, 30);
    detector.setLimitHeight(70, 0);
    SmartHover(detector, PenEvent::ACTION_HOVER_MOVE, 780, 300, 10);
    // The third step would reach 90 and is clamped to the limit of 70, which ends the scroll.
    EXPECT_EQ(view.Values('p', 0), (std::vector<float>{30, 60, 70}));
    view.calls.clear();
    SmartHover(detector, PenEvent::ACTION_HOVER_MOVE, 10, 300, 20);
    // Runs back from 70 in steps of 30; the last step is clamped from -20 to 0.
    EXPECT_EQ(view.Values('p', 0), (std::vector<float>{40, 10, 0}));
}

// A finger swipe of 200 pixels in 100 ms on a 160 dpi screen.
TEST(SmartScaleDetector, EdgeFlicksReportThePageTurn) {
    const struct {
        const char* what;
        float panX, fromX, toX;
        std::vector<float> flicks;
    } cases[] = {
        {"right flick at the left edge", 0, 100, 300, {0}},
        {"left flick at the right edge", 500, 300, 100, {1}},
        {"right flick inside the page: a fling", 200, 100, 300, {}},
        {"less than half a centimetre", 0, 100, 130, {}},
    };
    // At 160 dpi half a centimetre is 160 / 2.54 / 2, about 31.5 pixels, so the last case's swipe
    // of 30 is too short for a flick, although it goes right at the left edge like the first.
    for (const auto& c : cases) {
        Detector detector(160);
        // The recorder does not follow pans, so the detector still sees the view at the edge where
        // the case placed it.
        SmartRecorder view(detector, /*followPan=*/false);
        detector.setListener(&view);
        detector.setLimitHeight(500, 0);
        view.SetView(c.panX, 0, 1);
        SmartTouch(detector, PenEvent::ACTION_DOWN, c.fromX, 100, 5000);
        SmartTouch(detector, PenEvent::ACTION_UP, c.toX, 100, 5100);
        // The events passed are null, so the swipe's distance and times have to come from the down
        // and up just sent. The velocity is in pixels a second: 200 pixels in 100 ms make 2000.
        detector.onFling(nullptr, nullptr, (c.toX - c.fromX) * 10, 0);
        EXPECT_EQ(view.Values('f', 0), c.flicks) << c.what;
        // Only the swipe inside the page gets here; it has to move the pan and not turn the page.
        if (c.flicks.empty() && c.panX > 0) {
            EXPECT_GT(view.Count('p'), 0) << c.what;
        }
    }
}

TEST(SmartScaleDetector, AFlingSlowsDownAndEndsWithARefresh) {
    Detector detector(160);
    SmartRecorder view(detector);
    detector.setListener(&view);
    detector.setLimitHeight(1000, 1000);
    view.SetView(500, 500, 1);
    detector.onFling(nullptr, nullptr, 400, -2000);
    const std::vector<float> xs = view.Values('p', 0);
    const std::vector<float> ys = view.Values('p', 1);
    ASSERT_GT(xs.size(), 5u);
    // 400 / 4 = 100 to travel left; -2000 / 4 = -500 down, at most 100 a step.
    EXPECT_EQ(xs[0], 500 - 15);
    // Both first steps are 15% of the way to go: 15 of 100 and 75 of 500. The larger is still
    // under the cap of 100.
    EXPECT_EQ(ys[0], 500 + 75);
    for (size_t i = 1; i < xs.size(); ++i) {
        EXPECT_LE(xs[i], xs[i - 1]);
        EXPECT_GE(ys[i], ys[i - 1]);
    }
    // Each step eases towards the target, so the fling may stop a little short of it; 7 is the
    // allowance. For y, 500 + 500 also happens to be the limit of 1000.
    EXPECT_NEAR(xs.back(), 400, 7);
    EXPECT_NEAR(ys.back(), 1000, 7);
    EXPECT_EQ(view.Count('r'), 1);
    EXPECT_EQ(view.calls.back().kind, 'r');
    EXPECT_EQ(detector.getState(), Detector::IDLE_STATE);
}

TEST(SmartScaleDetector, ATouchDownStopsAFlingFromInsideIt) {
    Detector detector(160);
    // A recorder that touches the detector from inside the third pan callback. The base class
    // notes the call first, so the count includes the current one. The touch makes the detector
    // report a pan again, which nests into this method, but the count is then 4 and no second
    // touch is sent.
    struct Stopper : SmartRecorder {
        using SmartRecorder::SmartRecorder;
        void onChangePan(float x, float y) override {
            SmartRecorder::onChangePan(x, y);
            if (Count('p') == 3) SmartTouch(*target, PenEvent::ACTION_DOWN, 1, 1, 77, kSmartPen);
        }
        // The base keeps its detector private, so this one needs its own pointer, set before the
        // fling starts.
        Detector* target = nullptr;
    } view(detector);
    view.target = &detector;
    detector.setListener(&view);
    detector.setLimitHeight(1000, 0);
    view.SetView(500, 0, 1);
    detector.onFling(nullptr, nullptr, 2000, 0);
    // The third step's down reports the pan once more and refreshes; no step follows.
    EXPECT_EQ(view.Count('p'), 4);
    EXPECT_EQ(view.Count('r'), 1);
    EXPECT_EQ(detector.getState(), Detector::ZOOMED_STATE);
}

TEST(SmartScaleDetector, BadInputEndsInBoundedStepsWithFiniteValues) {
    // The defaults are ordinary values. Each row lists fields only as far as the one it spoils,
    // and the fields after that keep their defaults.
    struct Case {
        const char* what;
        int frames = 4;
        float maximum = 1.5f;
        Rect region = kSmartZoomRegion;
        int velocity = 20;
        float density = 160;
        int64_t upTime = 5100;
        float flingX = 4000;
        float ratio = 1;
    };
    const Case cases[] = {
        {"frame count 0", 0},
        {"frame count -1", -1},
        {"frame count 1e9", 1000000000},
        {"frame count INT_MIN", INT_MIN},
        {"maximum ratio NaN", 4, kSmartNaN},
        {"maximum ratio infinite", 4, kSmartInf},
        {"maximum ratio -1", 4, -1},
        {"inverted region", 4, 1.5f, Rect{400, 300, 0, 0}},
        {"velocity 0", 4, 1.5f, kSmartZoomRegion, 0},
        {"velocity -20", 4, 1.5f, kSmartZoomRegion, -20},
        {"velocity INT_MAX", 4, 1.5f, kSmartZoomRegion, INT_MAX},
        {"velocity INT_MIN", 4, 1.5f, kSmartZoomRegion, INT_MIN},
        {"density 0", 4, 1.5f, kSmartZoomRegion, 20, 0},
        {"density NaN", 4, 1.5f, kSmartZoomRegion, 20, kSmartNaN},
        {"time going back", 4, 1.5f, kSmartZoomRegion, 20, 160, 4000},
        {"no time", 4, 1.5f, kSmartZoomRegion, 20, 160, 5000},
        {"huge fling", 4, 1.5f, kSmartZoomRegion, 20, 160, 5100, 3e38f},
        {"ratio 0", 4, 1.5f, kSmartZoomRegion, 20, 160, 5100, 4000, 0},
        {"ratio tiny", 4, 1.5f, kSmartZoomRegion, 20, 160, 5100, 4000, 1e-30f},
    };
    for (const Case& c : cases) {
        Detector detector(c.density);
        SmartRecorder view(detector);
        // A run may make a great many calls, so they are counted and checked but not stored.
        view.keepCalls = false;
        detector.setListener(&view);
        detector.setToolTypeAction(10, 2);
        detector.setToolTypeAction(-1, 2);
        detector.setToolTypeAction(INT_MAX, 2);
        detector.setLimitHeight(1e6f, 1e6f);
        // Half of the limit of 1e6, so that there is room to pan either way.
        view.SetView(5e5f, 5e5f, c.ratio);
        detector.enableSmartScale(true, c.region, c.frames, 0, c.maximum);
        detector.enableVerticalSmartScroll(true, Rect{0, 0, 800, 50}, Rect{0, 550, 800, 600}, 0,
                                           c.velocity);
        detector.enableHorizontalSmartScroll(true, Rect{0, 0, 50, 600}, Rect{750, 0, 800, 600}, 0,
                                             c.velocity);
        SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, 100, 100, 100);
        SmartHover(detector, PenEvent::ACTION_HOVER_EXIT, 100, 100, 200);
        SmartHover(detector, PenEvent::ACTION_HOVER_MOVE, 780, 570, 300);
        SmartHover(detector, PenEvent::ACTION_HOVER_MOVE, 10, 10, 400);
        SmartHover(detector, PenEvent::ACTION_HOVER_MOVE, kSmartNaN, 10, 500);
        SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, kSmartInf, 10, 600);
        // Finite, but far outside int's range, which matters because the region check works on
        // truncated positions.
        SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, 1e20f, -1e20f, 650);
        SmartTouch(detector, PenEvent::ACTION_DOWN, 100, 100, 5000);
        SmartTouch(detector, PenEvent::ACTION_UP, 400, 100, c.upTime);
        detector.onFling(nullptr, nullptr, c.flingX, -c.flingX);
        detector.onFling(nullptr, nullptr, kSmartNaN, kSmartInf);
        // Spoils the view state and then the limits, so that the last fling starts from values
        // that are not finite.
        detector.onZoom(kSmartNaN, 0, kSmartInf);
        detector.setLimitHeight(kSmartInf, kSmartNaN);
        detector.onFling(nullptr, nullptr, c.flingX, c.flingX);
        EXPECT_TRUE(view.allFinite) << c.what;
        // One bound for the calls of all the effects in the sequence together, so that even a
        // frame count of 1e9 has to be cut off.
        EXPECT_LT(view.total, 5 * Detector::MAX_EFFECT_STEPS) << c.what;
        // An effect that was cut short must not leave its running state behind, here the scroll's
        // and next the fling's.
        EXPECT_NE(detector.getState(), Detector::SCROLL_STATE) << c.what;
        EXPECT_NE(detector.getState(), Detector::FLING_STATE) << c.what;
    }
}

TEST(SmartScaleDetector, AMillionZoomStepsRunWithoutRecursion) {
    Detector detector(160);
    SmartRecorder view(detector);
    view.keepCalls = false;
    detector.setListener(&view);
    detector.enableSmartScale(true, kSmartZoomRegion, 1000000, 0, 1.5f);
    SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, 10, 10);
    // The bounds are loose because of rounding. Floats between 1 and 2 are about 1.19e-7 apart, so
    // a step of 0.5 / 1000000 = 5e-7 added to such a float moves it by about 4.77e-7, and covering
    // 0.5 that way takes about 1,048,576 steps.
    EXPECT_GT(view.total, 900000);
    EXPECT_LT(view.total, 1100000);
    EXPECT_EQ(detector.getState(), Detector::ZOOMED_STATE);
}

TEST(SmartScaleDetector, OnlyThePenHoversAndInitForgetsEverything) {
    Detector detector(160);
    SmartRecorder view(detector);
    detector.setListener(&view);
    detector.enableSmartScale(true, kSmartZoomRegion, 4, 0, 1.5f);
    // A finger's hover inside the region starts nothing, and neither do the null events after it.
    SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, 10, 10, 0, kSmartFinger);
    detector.onHoverEvent(nullptr);
    detector.onTouchEvent(nullptr);
    EXPECT_TRUE(view.calls.empty());
    detector.OrviSmartScaleGestureDetector_init();
    SmartHover(detector, PenEvent::ACTION_HOVER_ENTER, 10, 10);
    EXPECT_TRUE(view.calls.empty());  // no listener and the smart zoom is off
    // Without a listener there would be no calls in any case; the idle state is what shows that no
    // zoom ran.
    EXPECT_EQ(detector.getState(), Detector::IDLE_STATE);
    // A pen down marks the pen's state; a finger's returns to idle.
    SmartTouch(detector, PenEvent::ACTION_DOWN, 1, 1, 1, kSmartPen);
    EXPECT_EQ(detector.getState(), Detector::ZOOMED_STATE);
    SmartTouch(detector, PenEvent::ACTION_DOWN, 1, 1, 2, kSmartFinger);
    EXPECT_EQ(detector.getState(), Detector::IDLE_STATE);
}

}  // namespace
