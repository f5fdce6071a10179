#pragma once

#include <QPointF>
#include <QRect>
#include <array>
#include <cstdint>
#include <vector>

class QTabletEvent;
class QTouchEvent;

namespace Orvi {

class MotionEvent;

// What the canvas windows make of Qt's input: one sample per mouse, touch or pen event, in the
// action, tool type and source values the canvas takes, and the small state machines that the
// single-user and the multi-user view both run (the two-finger swipe, the pen's buttons and the
// thinning of pen moves). Window pixels throughout; UI thread only.

namespace ViewInput {

// Actions, tool types and sources of a sample.
constexpr int kActionDown = 0;
constexpr int kActionUp = 1;
constexpr int kActionMove = 2;
constexpr int kActionCancel = 3;
constexpr int kToolFinger = 1;
constexpr int kToolPen = 2;
constexpr int kToolMouse = 3;
constexpr int kSourceTouch = 0x1002;
constexpr int kSourceMouse = 0x2002;
constexpr int kSourcePen = 0x6002;

// Kinds the views hand their touch listeners with an event.
constexpr int kKindTouch = 0;
constexpr int kKindMouse = 1;
constexpr int kKindRightRelease = 2;
constexpr int kKindSwipeMove = 5;
constexpr int kKindSwipeEnd = 6;

// One sample for the canvas.
struct Sample {
    int action = kActionMove;
    int toolType = 0;
    float x = 0;
    float y = 0;
    float pressure = 1.0f;
    int source = 0;
    // Fills the view's reusable event (MotionEvent::SetEvent).
    void FillInto(MotionEvent* event) const;
};

// A mouse sample: the tool is the mouse, the pressure 1.
Sample MouseSample(int action, QPointF position);
// A finger sample: the tool is the finger, the pressure 1.
Sample FingerSample(int action, QPointF position);
// A pen sample with the pressure Qt gives (0..1 from a tablet; passed as it is).
Sample PenSample(int action, QPointF position, float pressure);

// A window coordinate as a whole pixel: truncated toward zero, a value that is not a number 0,
// and values beyond +-2^30 held there, so positions from anywhere convert without overflow.
int WholePixel(float value);

// The pen digitiser's state the program asks for: 0x80 (ready) once a canvas window received
// pen input or Qt lists a pen device, 0 otherwise.
constexpr int kDigitizerReady = 0x80;
int DigitizerState();
// A canvas window received pen input.
void NotePenSeen();

// ---- Touch

// What one touch event means under the views' rules: the sequence's first contact is the
// primary; with two or more contacts only the primary's moves and its lift drive the two-finger
// swipe, with one contact its press, move and lift are a finger's down, move and up.
enum class TouchStep {
    None,       // nothing to do (a secondary contact, or one contact while a swipe runs)
    Down,       // one contact pressed
    Move,       // one contact moved
    Up,         // one contact lifted
    SwipeMove,  // the primary moved (or held) among two or more contacts
    SwipeEnd,   // the primary lifted among two or more contacts
    Cancel,     // the system took the sequence away
};

struct TouchInput {
    TouchStep step = TouchStep::None;
    QPointF position;           // of the contact the step is about
    int pointCount = 0;         // contacts in the event
    bool sequenceEnds = false;  // TouchEnd or TouchCancel: no contact is left down
};

// Follows the primary contact of touch sequences.
class TouchTracker {
public:
    // The meaning of a touch event; swipeRunning tells whether a two-finger swipe is running.
    TouchInput Classify(const QTouchEvent& event, bool swipeRunning);
    int PrimaryId() const { return m_primaryId; }

private:
    int m_primaryId = -1;
    QPointF m_primaryPosition;
};

// ---- Two-finger swipe

// The horizontal travel of the primary contact of a two-finger touch: slow movement is a drag
// (a finger down, then moves), fast sideways movement past 150 pixels is a swipe to the right
// or the left, unless the fingers first drifted more than 200 pixels up or down.
class TwoFingerSwipe {
public:
    // What a move asks the view to send the canvas.
    enum class Send { Nothing, Down, Move };
    // The primary moved to (x, y).
    Send Move(float x, float y);
    // The swipe ends: its direction (1 right, -1 left, 0 none); the tracker starts over.
    int End();
    // Starts over without a direction.
    void Reset();

    bool IsRunning() const { return m_running; }
    bool IsDownSent() const { return m_downSent; }
    bool IsFlickAllowed() const { return m_flickAllowed; }
    int Direction() const { return m_direction; }
    // Newest x minus the oldest remembered x after the last move.
    int Travel() const { return m_travel; }
    int HistoryCount() const { return m_count; }

    static constexpr int kDragTravel = 80;      // at or past it no event is sent
    static constexpr int kFlickTravel = 150;    // past it the swipe has a direction
    static constexpr int kVerticalDrift = 200;  // past it the swipe can have none

private:
    std::array<int, 100> m_history{};
    int m_count = 0;
    int m_travel = 0;
    int m_startY = 0;
    int m_direction = 0;
    bool m_running = false;
    bool m_downSent = false;
    bool m_flickAllowed = true;
};

// ---- Pen

// The pen's buttons as the views count them: 1 the tip, 2 the side button (Qt's right or middle
// button).
constexpr int kPenTip = 1;
constexpr int kPenSide = 2;
int PenButtons(const QTabletEvent& event);

// What a change of the pen's buttons means.
enum class PenStep {
    None,
    Down,         // the tip touched (1 after 0)
    Move,         // the tip moved (1 after anything else but 0)
    Up,           // the tip lifted (0 after 1)
    SideRelease,  // the tip lifted with the side button held (2 after 3)
};
PenStep PenButtonStep(int previous, int current);

// Thins pen moves so that a view never falls behind the pen: a move is passed on only when more
// time has passed since the last passed one than that one took to handle, plus 5 ms. Times are
// millisecond stamps compared as unsigned 32-bit differences. A move it does not pass is held
// (HeldPenMove) and goes with the next one that is passed, so no sample is lost; the view also
// passes what it holds once the events queued before it are handled.
class PenMoveThrottle {
public:
    bool Accepts(uint32_t time) const { return time - m_lastTime > m_processing + 5; }
    // A move at time was passed on and took processing milliseconds.
    void Passed(uint32_t time, uint32_t processing) {
        m_lastTime = time;
        m_processing = processing;
    }
    // At a pen-down.
    void Restart() { m_lastTime = m_processing = 0; }

private:
    uint32_t m_lastTime = 0;
    uint32_t m_processing = 0;
};

// A pen move held back by the throttle: its window position, pressure, the tick it came at and
// the tablet's time stamp.
struct HeldPenMove {
    float x = 0;
    float y = 0;
    float pressure = 0;
    uint32_t time = 0;
    uint32_t tabletTime = 0;
};

// The newest stretch of a stroke in progress, shown over what the pen has drawn so far so that
// the window shows ink up to the newest sample at once: pens draw each sample a little later
// (the ink pen smooths through the midpoints of its samples and passes over steps under 1.5
// pixels), so the window would lag the pen by a few samples. It keeps the samples that span the
// last `reach` pixels of the path (at least the last three, at most kMaxPoints); older ones drop
// out as the pen's own drawing takes over. Display only: the stroke and its pixels are the
// pen's.
class PenTail {
public:
    static constexpr size_t kMaxPoints = 32;

    void Start(QPointF point);
    void Add(QPointF point, double reach);
    void Clear() { m_points.clear(); }
    const std::vector<QPointF>& Points() const { return m_points; }
    // The whole pixels a line `width` wide along the tail can touch (empty without a line).
    QRect Bounds(double width) const;

private:
    std::vector<QPointF> m_points;
};

}  // namespace ViewInput
}  // namespace Orvi
