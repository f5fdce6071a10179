/*
 * Turns pen hover, touch and fling events into zoom, pan and flick callbacks on one listener. An
 * event sets a state and usually takes the first step itself; handleMessage then repeats the step
 * of the current state until none is due, so a whole animation runs inside the event call. The
 * steps share m_state, the pan, the ratio and a step counter, and the listener may call back in
 * between two of them. Current pan and ratio also arrive through onZoom and the pan limits through
 * setLimitHeight. onFling reads the direction that onTouchEvent works out at touch up, so that
 * event has to come first.
 */
#include "orvi/OrviSmartScaleGestureDetector.h"

#include <algorithm>
#include <cmath>

#include "Util/EngineLog.h"
#include "Util/EngineMath.h"
#include "orvi/MotionEvent.h"
#include "orvi/PenEvent.h"

namespace Orvi {
namespace {

constexpr const char* kTag = "OrviSmartScaleGestureDetector";

constexpr int kToolTypeOrvi = PenEvent::TOOLTYPE_ORVI;

// One centimetre is 0.393701 inch, so a density in pixels per inch times this gives pixels per
// centimetre: 160 gives about 63.
constexpr float kCentimetresPerInch = 0.393701f;
// A fling travels this share of what is left of it at each step, at most kFlingStepLimit.
constexpr float kFlingStepShare = 0.15f;
constexpr float kFlingStepLimit = 100.0f;

}  // namespace

OrviSmartScaleGestureDetector::OrviSmartScaleGestureDetector() {
    OrviSmartScaleGestureDetector_init();
}

OrviSmartScaleGestureDetector::OrviSmartScaleGestureDetector(float density) {
    OrviSmartScaleGestureDetector_init();
    m_density = density;
    m_centimetre = density * kCentimetresPerInch;
}

OrviSmartScaleGestureDetector::~OrviSmartScaleGestureDetector() {
    std::fill(std::begin(m_toolAndActionMap), std::end(m_toolAndActionMap), 0);
}

void OrviSmartScaleGestureDetector::OrviSmartScaleGestureDetector_init() {
    m_state = IDLE_STATE;
    m_drawX = m_drawY = 0;
    m_panX = m_panY = 0;
    m_ratio = 1.0f;
    m_maximumPanX = m_maximumPanY = 0;
    m_startRatio = 1.0f;
    m_centerX = m_centerY = 0;
    m_hoverX = m_hoverY = 0;
    m_flingRemainingX = m_flingRemainingY = 0;
    m_touchDx = m_touchDy = 0;
    m_smartScale = m_horizontalScroll = m_verticalScroll = false;
    m_zoomRegion = m_leftRegion = m_rightRegion = m_topRegion = m_bottomRegion = Rect{};
    m_zoomFrameCount = 0;
    m_zoomExtra = 0;
    m_zoomStep = 0.125f;
    m_maximumRatio = 1.5f;
    m_horizontalResponseTime = m_verticalResponseTime = 0;
    m_horizontalTimerStart = m_verticalTimerStart = 0;
    m_horizontalVelocity = m_verticalVelocity = 20;
    m_touchDownTime = 0;
    m_touchDownX = m_touchDownY = 0;
    m_listener = nullptr;
    m_flingDirection = 0;
    std::fill(std::begin(m_toolAndActionMap), std::end(m_toolAndActionMap), 0);
    m_effectSteps = 0;
}

void OrviSmartScaleGestureDetector::close() {}

// The pointer is kept without ownership: nothing here deletes it, so it has to stay valid until it
// is replaced or set to null. With null, the steps still run but report nothing.
void OrviSmartScaleGestureDetector::setListener(OrviSmartScaleGestureDetectorListener* listener) {
    m_listener = listener;
}

void OrviSmartScaleGestureDetector::setToolTypeAction(int toolType, int action) {
    if (toolType < 0 || toolType >= TOOL_AND_ACTION_MAP_SIZE) return;
    m_toolAndActionMap[toolType] = action;
}

void OrviSmartScaleGestureDetector::enableSmartScale(bool use, Rect region, int frameCount,
                                                     int extra, float maximumRatio) {
    // Switching off what is already off changes nothing, not even the stored region and limits.
    if (!use && !m_smartScale) return;
    ENGINE_LOG("%s : [SMART SCALE] enableSmartScale use : %s", kTag, use ? "TRUE" : "FALSE");
    m_smartScale = use;
    m_zoomRegion = region;
    m_zoomFrameCount = frameCount;
    m_zoomExtra = extra;
    m_maximumRatio = maximumRatio;
    // Once m_smartScale is false a hover exit no longer starts the zoom out, so the ratio held
    // before the zoom is reported here instead.
    if (!use && (m_state == ZOOMIN_STATE || m_state == ZOOMOUT_STATE || m_state == ZOOMED_STATE)) {
        ChangeZoom(m_startRatio);
        RefreshFrameBuffer();
    }
}

// The response time is how long the pen must stay in a region before scrolling starts, in the
// units of the event time. The velocity is the pan distance of one Scroll step, not a distance per
// unit of time.
void OrviSmartScaleGestureDetector::enableHorizontalSmartScroll(bool use, Rect leftRegion,
                                                                Rect rightRegion, int responseTime,
                                                                int velocity) {
    m_horizontalScroll = use;
    m_leftRegion = leftRegion;
    m_rightRegion = rightRegion;
    m_horizontalResponseTime = responseTime;
    m_horizontalVelocity = velocity;
}

void OrviSmartScaleGestureDetector::enableVerticalSmartScroll(bool use, Rect topRegion,
                                                              Rect bottomRegion, int responseTime,
                                                              int velocity) {
    m_verticalScroll = use;
    m_topRegion = topRegion;
    m_bottomRegion = bottomRegion;
    m_verticalResponseTime = responseTime;
    m_verticalVelocity = velocity;
}

void OrviSmartScaleGestureDetector::draw(void*, void*) {}

// Carries on an animation whose first step returned true, or starts the zoom out after a hover
// exit. Nothing here waits between steps, so any pacing comes from the listener's callbacks.
// States without a step, such as IDLE_STATE and ZOOMED_STATE, end the loop.
void OrviSmartScaleGestureDetector::handleMessage() {
    // Each step says whether another follows; the listener may change the state in between
    // (a touch down ends a fling), so the next step is always the current state's.
    for (;;) {
        bool more = false;
        switch (m_state) {
            case ZOOMIN_STATE:
                more = ZoomIn();
                break;
            case ZOOMOUT_STATE:
                more = ZoomOut();
                break;
            case READY_FOR_ZOOMOUT_STATE:
                more = ReadyForZoomout();
                break;
            case SCROLL_STATE:
                more = Scroll();
                break;
            case FLING_STATE:
                more = Fling();
                break;
            default:
                return;
        }
        if (!more) return;
    }
}

void OrviSmartScaleGestureDetector::onHoverEvent(MotionEvent* event) {
    if (!event || event->GetToolType(0) != kToolTypeOrvi) return;
    const float x = event->GetX();
    const float y = event->GetY();
    if (!Finite(x, y)) return;
    const int action = event->GetAction() & MotionEvent::ACTION_MASK;

    if (action == PenEvent::ACTION_HOVER_ENTER && m_smartScale) {
        ENGINE_LOG("%s : [SMART SCALE] ON HOVER ENTER. STATE : %d", kTag, m_state);
        // While a zoom in is running or finished, the centre stays where it was, so entering again
        // does not make the picture jump to another point.
        if (m_state == IDLE_STATE || m_state == ZOOMOUT_STATE || m_state == FLING_STATE) {
            m_centerX = x;
            m_centerY = y;
        }
        // A zoom out in progress is left out here on purpose of the return path: taking its
        // half-way ratio as the start would make the next zoom out stop there instead of at the
        // ratio from before the first zoom.
        if (m_state == IDLE_STATE || m_state == FLING_STATE) m_startRatio = m_ratio;
        // The test uses the stored centre, which differs from the event position when the state
        // above kept the old one.
        if (IsContainRect(m_zoomRegion, m_centerX, m_centerY)) {
            ENGINE_LOG("%s : [SMART SCALE] ON HOVER ENTER. SMART REGION CONTAINS", kTag);
            if (m_ratio < m_maximumRatio) {
                // A frame count of 0 or less zooms to the maximum in one step.
                const float frames = m_zoomFrameCount > 0 ? float(m_zoomFrameCount) : 1.0f;
                // From ratio 1.0 to a maximum of 1.5 in 4 frames the step is 0.125. ZoomIn then
                // reports 1.125, 1.25, 1.375 and 1.5, and a fifth call finds the maximum reached,
                // reports it again and refreshes.
                m_zoomStep = (m_maximumRatio - m_ratio) / frames;
            } else {
                m_zoomStep = 0;
            }
            if (ZoomIn()) handleMessage();
        } else {
            ENGINE_LOG("%s : [SMART SCALE] ON HOVER ENTER. SMART REGION NOT CONTAINS!!!", kTag);
        }
        return;
    }

    if (action == PenEvent::ACTION_HOVER_EXIT) {
        if (m_smartScale && m_state != IDLE_STATE) {
            // handleMessage picks the step by state, so the state has to be set before the call.
            // It leads through ReadyForZoomout to ZoomOut in the same pass.
            m_state = READY_FOR_ZOOMOUT_STATE;
            handleMessage();
        } else if (m_horizontalScroll || m_verticalScroll) {
            // With no zoom to undo, the current pan is reported once more and followed by a
            // refresh, which the Scroll steps themselves do not ask for.
            m_state = IDLE_STATE;
            ChangePan(m_panX, m_panY);
            RefreshFrameBuffer();
        }
        ENGINE_LOG("%s : [SMART SCALE] ON HOVER EXIT. STATE : %d", kTag, m_state);
        return;
    }

    // During a zoom or a fling, hover moves are dropped, so they neither shift the scroll position
    // nor touch the timers.
    if (m_state != SCROLL_STATE && m_state != ZOOMED_STATE && m_state != IDLE_STATE) return;
    // Scroll takes no arguments and reads the pen position from these two fields at each step.
    m_hoverX = x;
    m_hoverY = y;
    const int64_t time = event->GetEventTime();
    const bool top = InTopRegion(x, y);
    const bool bottom = InBottomRegion(x, y);
    const bool left = InLeftRegion(x, y);
    const bool right = InRightRegion(x, y);
    // The timers run only while the pen stays where a scroll could go.
    if (!(m_verticalScroll && ((top && m_panY != 0) || bottom))) m_verticalTimerStart = time;
    if (!(m_horizontalScroll && ((left && m_panX != 0) || (right && m_panX < m_maximumPanX))))
        m_horizontalTimerStart = time;
    // A scroll under way needs just the new position; starting another here would nest a second
    // loop inside the first.
    if (m_state == SCROLL_STATE) return;

    // The wait has to be exceeded, not just met. With a response time of 500 and a last event
    // outside the regions at 1000, an event at 1500 does not scroll yet, but one at 1501 does.
    const bool verticalDue =
        m_verticalScroll && time - m_verticalTimerStart > int64_t(m_verticalResponseTime);
    const bool horizontalDue =
        m_horizontalScroll && time - m_horizontalTimerStart > int64_t(m_horizontalResponseTime);
    if ((verticalDue && m_panY != 0 && top) || (verticalDue && bottom) ||
        (horizontalDue && m_panX != 0 && left) ||
        (horizontalDue && m_panX < m_maximumPanX && right)) {
        m_state = SCROLL_STATE;
        m_effectSteps = 0;
        if (Scroll()) handleMessage();
    }
}

void OrviSmartScaleGestureDetector::onTouchEvent(MotionEvent* event) {
    if (!event) return;
    const float x = event->GetX();
    const float y = event->GetY();
    if (!Finite(x, y)) return;
    const int action = event->GetAction() & MotionEvent::ACTION_MASK;
    const int64_t time = event->GetEventTime();

    if (action == PenEvent::ACTION_DOWN) {
        // The last step of a fling or zoom out asks for a refresh, and a touch down keeps that
        // step from running. The pan is therefore reported and refreshed here, before the old
        // state is overwritten.
        if (m_state == FLING_STATE || m_state == READY_FOR_ZOOMOUT_STATE) {
            ChangePan(m_panX, m_panY);
            RefreshFrameBuffer();
        }
        // Neither state has a step in handleMessage, so a touch down that arrives from within a
        // listener callback stops the running loop.
        m_state = event->GetToolType(0) == kToolTypeOrvi ? ZOOMED_STATE : IDLE_STATE;
        m_touchDownTime = time;
        m_touchDownX = x;
        m_touchDownY = y;
        // Cleared for each new touch, because a touch up away from the pan edges leaves the value
        // as it is.
        m_flingDirection = 0;
    } else if (action == PenEvent::ACTION_POINTER_UP) {
        // A zero start time makes the elapsed time at the final touch up very long, so a gesture
        // with several fingers does not count as a flick. At event time 5000000 and density 2, a
        // move of 1000 gives a speed of 0.02, below the threshold of 1.
        m_touchDownTime = 0;
    } else if (action == PenEvent::ACTION_UP) {
        const int64_t elapsed = time - m_touchDownTime;
        m_touchDx = x - m_touchDownX;
        m_touchDy = y - m_touchDownY;
        // No time gone (or time going back) or no density: no speed to speak of, no flick.
        if (elapsed <= 0 || !(m_density > 0) || !std::isfinite(m_density) ||
            !Finite(m_touchDx, m_touchDy)) {
            m_flingDirection = 0;
            return;
        }
        // Speed is scaled by density, so the same movement of the hand counts alike on different
        // screens. At density 160, 100 pixels in 100 time units give 1.25 and pass the threshold
        // of 1, while the same distance in 200 units gives 0.625 and does not.
        const double scale = 200.0 / (double(elapsed) * m_density);
        const double velocityX = m_touchDx * scale;
        const double velocityY = m_touchDy * scale;
        const double halfCentimetre = m_centimetre / 2.0;
        // A flick needs one axis to cover at least half a centimetre and one axis to reach speed
        // 1; failing either test makes it an ordinary touch.
        if ((std::fabs(m_touchDx) < halfCentimetre && std::fabs(m_touchDy) < halfCentimetre) ||
            (std::fabs(velocityX) < 1 && std::fabs(velocityY) < 1)) {
            m_flingDirection = 0;
        } else if (std::fabs(velocityY) < std::fabs(velocityX)) {
            // A direction is set when the pan is already at the edge the movement pulls away from:
            // 1 is rightwards at the left edge, 3 leftwards at the right edge, 2 downwards at the
            // top and 4 upwards at the bottom. Elsewhere it stays 0 and onFling moves the picture
            // instead.
            if (velocityX > 0 && m_panX <= 0)
                m_flingDirection = 1;
            else if (velocityX < 0 && m_panX >= m_maximumPanX)
                m_flingDirection = 3;
        } else {
            if (velocityY > 0 && m_panY <= 0)
                m_flingDirection = 2;
            else if (velocityY < 0 && m_panY >= m_maximumPanY)
                m_flingDirection = 4;
        }
    }
}

void OrviSmartScaleGestureDetector::onFling(MotionEvent*, MotionEvent*, float velocityX,
                                            float velocityY) {
    // A flick replaces the fling. Directions 2 and 4 end here without a callback.
    if (m_flingDirection != 0) {
        if (m_listener && m_flingDirection == 1) m_listener->onFlick(0);
        if (m_listener && m_flingDirection == 3) m_listener->onFlick(1);
        return;
    }
    // The ratio is a divisor below; written this way, the test turns away NaN as well as zero and
    // negative values.
    if (!(m_ratio > 0) || !Finite(velocityX, velocityY)) return;
    float remainingX = velocityX / (m_ratio * 4);
    float remainingY = velocityY / (m_ratio * 4);
    // The distance is cut so that the pan ends within 0 and its maximum. A positive distance
    // lowers the pan: with pan 300, ratio 1 and velocity 2000 the distance would be 500, which
    // would end at -200, so it becomes 300.
    if (m_panX - remainingX < 0)
        remainingX = m_panX;
    else if (m_panX - remainingX > m_maximumPanX)
        remainingX = m_panX - m_maximumPanX;
    if (m_panY - remainingY < 0)
        remainingY = m_panY;
    else if (m_panY - remainingY > m_maximumPanY)
        remainingY = m_panY - m_maximumPanY;
    if (!Finite(remainingX, remainingY)) return;
    m_flingRemainingX = remainingX;
    m_flingRemainingY = remainingY;
    if (remainingX != 0 || remainingY != 0) {
        m_state = FLING_STATE;
        m_effectSteps = 0;
        if (Fling()) handleMessage();
    }
}

// Takes over the pan and ratio that the next step starts from. If one value is not finite the
// whole update is dropped, so the three stay consistent with each other.
void OrviSmartScaleGestureDetector::onZoom(float panX, float panY, float ratio) {
    if (!Finite(panX, panY) || !std::isfinite(ratio)) return;
    m_panX = panX;
    m_panY = panY;
    m_ratio = ratio;
}

// Sets the upper pan bound of both axes. Scroll and onFling clamp to these, and onTouchEvent uses
// them to tell whether the picture is at its far edge.
void OrviSmartScaleGestureDetector::setLimitHeight(float maximumPanX, float maximumPanY) {
    if (!Finite(maximumPanX, maximumPanY)) return;
    m_maximumPanX = maximumPanX;
    m_maximumPanY = maximumPanY;
}

void OrviSmartScaleGestureDetector::setDrawInformation(float x, float y, float, float) {
    if (x != m_drawX || y != m_drawY) {
        m_drawX = x;
        m_drawY = y;
    }
}

bool OrviSmartScaleGestureDetector::IsContainRect(const Rect& rect, float x, float y) {
    // An empty or inverted rectangle contains nothing.
    if (!(rect.left < rect.right && rect.top < rect.bottom) || !Finite(x, y)) return false;
    // Truncated towards zero, compared without converting values beyond the int range.
    const double tx = std::trunc(double(x));
    // Left and top belong to the rectangle, right and bottom do not. For a rectangle from 0 to 10,
    // a coordinate of 9.9 counts as 9 and is inside, 10 is outside, and -0.5 counts as 0 and is
    // inside.
    const double ty = std::trunc(double(y));
    return rect.left <= tx && tx < rect.right && rect.top <= ty && ty < rect.bottom;
}

bool OrviSmartScaleGestureDetector::ZoomIn() {
    const bool maximumKnown = std::isfinite(m_maximumRatio);
    if (!maximumKnown || m_maximumRatio <= m_ratio) {
        // The state is set before the listener is called, here and in the branches below, so that
        // a state set by a nested event is not overwritten afterwards.
        m_state = ZOOMED_STATE;
        // The final report carries the maximum itself, even when the last addition went slightly
        // past it. Without a finite maximum the zoom ends at the present ratio.
        const float last = maximumKnown ? m_maximumRatio : m_ratio;
        ChangeZoom(last);
        RefreshFrameBuffer();
        ENGINE_LOG("%s : [SMART SCALE] ZOOM IN(), RATIO : %f, STATE : %d", kTag, double(last),
                   m_state);
        return false;
    }
    const float next = m_ratio + m_zoomStep;
    if (!(next > m_ratio) || !std::isfinite(next)) {
        // A step that does not raise the ratio would repeat for ever: it is the last one.
        m_ratio = m_maximumRatio;
        m_state = ZOOMED_STATE;
        ChangeZoom(m_ratio);
        RefreshFrameBuffer();
        ENGINE_LOG("%s : [SMART SCALE] ZOOM IN(), RATIO : %f, STATE : %d", kTag, double(m_ratio),
                   m_state);
        return false;
    }
    m_state = ZOOMIN_STATE;
    m_ratio = next;
    ChangeZoom(m_ratio);
    ENGINE_LOG("%s : [SMART SCALE] ZOOM IN(), RATIO : %f, STATE : %d", kTag, double(m_ratio),
               m_state);
    return true;
}

bool OrviSmartScaleGestureDetector::ReadyForZoomout() {
    ENGINE_LOG("%s : [SMART SCALE] READY FOR ZOOM OUT()", kTag);
    // ZoomOut sets no state while it continues, so handleMessage would not call it again without
    // this line.
    m_state = ZOOMOUT_STATE;
    return ZoomOut();
}

bool OrviSmartScaleGestureDetector::ZoomOut() {
    // With start ratio 1.0 and step 0.125, a zoom out from 1.5 passes 1.375, 1.25 and 1.125. The
    // next value is 1.0, so the ratio is set to the start exactly and the state becomes idle.
    const float next = m_ratio - m_zoomStep;
    // The start ratio is reached, or a step that does not lower the ratio ends the zoom there.
    if (m_startRatio >= next || !(next < m_ratio) || !std::isfinite(next)) {
        m_ratio = m_startRatio;
        m_state = IDLE_STATE;
    } else {
        m_ratio = next;
    }
    ChangeZoom(m_ratio);
    if (m_state == IDLE_STATE) RefreshFrameBuffer();
    ENGINE_LOG("%s : [SMART SCALE] ZOOM OUT(), RATIO : %f, STATE : %d", kTag, double(m_ratio),
               m_state);
    return m_state != IDLE_STATE;
}

bool OrviSmartScaleGestureDetector::Scroll() {
    const float x = m_hoverX;
    const float y = m_hoverY;
    float dy = 0;
    if (m_verticalScroll && m_panY != 0 && InTopRegion(x, y)) dy = -float(m_verticalVelocity);
    // Added rather than assigned, so a pen in overlapping opposite regions gets no net movement
    // when both apply.
    if (m_verticalScroll && InBottomRegion(x, y)) dy += float(m_verticalVelocity);
    float dx = 0;
    if (m_horizontalScroll && InLeftRegion(x, y)) dx = -float(m_horizontalVelocity);
    if (m_horizontalScroll && m_panX < m_maximumPanX && InRightRegion(x, y))
        dx += float(m_horizontalVelocity);

    bool more = false;
    if (dx != 0) {
        // Reaching past a limit clamps the pan and stops that axis. At pan 30 with velocity 20 in
        // the left region the steps give 10, then -10, which becomes 0.
        m_panX += dx;
        if (m_panX < 0) {
            m_panX = 0;
            more = false;
        } else if (m_panX > m_maximumPanX) {
            m_panX = m_maximumPanX;
            more = false;
        } else {
            more = true;
        }
    }
    if (dy != 0) {
        m_panY += dy;
        if (m_panY < 0) {
            m_panY = 0;
            more = false;
        } else if (m_panY > m_maximumPanY) {
            m_panY = m_maximumPanY;
            more = false;
        } else {
            more = true;
        }
    }
    if (dx != 0 || dy != 0) ChangePan(m_panX, m_panY);
    // The cap bounds the time spent in one event call; onHoverEvent resets the counter when a
    // scroll starts.
    if (more && ++m_effectSteps < MAX_EFFECT_STEPS) return true;
    // Hover moves are accepted in this state. If the cap ended the scroll and the pen is still in
    // the region, its timer has not restarted, so the next hover event can scroll on without a new
    // wait.
    m_state = ZOOMED_STATE;
    return false;
}

// Each step takes 15 percent of the remaining distance, so the movement slows down: 300 gives
// steps of 45, 38.25 and so on, while 1000 would give 150 and is held at 100. It ends once both
// steps are below one pixel, leaving a small rest untravelled.
bool OrviSmartScaleGestureDetector::Fling() {
    const float stepX =
        std::clamp(m_flingRemainingX * kFlingStepShare, -kFlingStepLimit, kFlingStepLimit);
    const float stepY =
        std::clamp(m_flingRemainingY * kFlingStepShare, -kFlingStepLimit, kFlingStepLimit);
    m_flingRemainingX -= stepX;
    m_flingRemainingY -= stepY;
    const bool last =
        (std::fabs(stepX) < 1 && std::fabs(stepY) < 1) || ++m_effectSteps >= MAX_EFFECT_STEPS;
    if (last) m_state = IDLE_STATE;
    // The new pan goes to the listener but is not stored here. The next step starts from m_panX as
    // onZoom last set it, so the listener has to report the pan back for the fling to advance.
    ChangePan(m_panX - stepX, m_panY - stepY);
    if (!last) return true;
    RefreshFrameBuffer();
    return false;
}

bool OrviSmartScaleGestureDetector::InTopRegion(float x, float y) const {
    return IsContainRect(m_topRegion, x, y);
}
bool OrviSmartScaleGestureDetector::InBottomRegion(float x, float y) const {
    return IsContainRect(m_bottomRegion, x, y);
}
bool OrviSmartScaleGestureDetector::InLeftRegion(float x, float y) const {
    return IsContainRect(m_leftRegion, x, y);
}
bool OrviSmartScaleGestureDetector::InRightRegion(float x, float y) const {
    return IsContainRect(m_rightRegion, x, y);
}

void OrviSmartScaleGestureDetector::ChangeZoom(float ratio) {
    if (m_listener) m_listener->onChangeZoom(m_centerX, m_centerY, ratio);
}

void OrviSmartScaleGestureDetector::ChangePan(float panX, float panY) {
    if (m_listener) m_listener->onChangePan(panX, panY);
}

void OrviSmartScaleGestureDetector::RefreshFrameBuffer() {
    if (m_listener) m_listener->onRefreshFrameBuffer();
}

}  // namespace Orvi
