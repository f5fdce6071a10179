#pragma once

#include <cstdint>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

class MotionEvent;

// Watches pen hover and touch events of a view and drives its smart behaviours through a
// listener: a smart zoom while the pen hovers over a region (zoomed back out when the pen
// leaves), a smart scroll while the pen hovers over edge regions, and a fling that continues a
// pan or reports a page flick at the page's edge. It owns no window and no timer: each effect
// runs step by step inside the call that starts it, every step a listener call that is expected
// to update the screen before it returns. All calls come from the view's window thread.
class ORVI_EXPORT OrviSmartScaleGestureDetector {
public:
    class OrviSmartScaleGestureDetectorListener {
    public:
        virtual void onChangeZoom(float centerX, float centerY, float ratio) = 0;
        virtual void onChangePan(float panX, float panY) = 0;
        // direction 0: a flick to the right at the left edge; 1: to the left at the right edge.
        virtual bool onFlick(int direction) = 0;
        virtual void onRedraw() = 0;
        virtual void onRefreshFrameBuffer() = 0;

    protected:
        ~OrviSmartScaleGestureDetectorListener() = default;
    };

    static constexpr int IDLE_STATE = 0;
    static constexpr int ZOOMIN_STATE = 1;
    static constexpr int ZOOMOUT_STATE = 2;
    static constexpr int ZOOMED_STATE = 3;
    static constexpr int READY_FOR_ZOOMOUT_STATE = 4;
    static constexpr int SCROLL_STATE = 5;
    static constexpr int FLING_STATE = 6;

    static constexpr int TOOL_AND_ACTION_MAP_SIZE = 10;
    // A scroll or a fling ends after this many steps whatever its velocities.
    static constexpr int MAX_EFFECT_STEPS = 10000;

    OrviSmartScaleGestureDetector();
    // density: the screen's horizontal pixels per inch.
    explicit OrviSmartScaleGestureDetector(float density);
    ~OrviSmartScaleGestureDetector();
    OrviSmartScaleGestureDetector(const OrviSmartScaleGestureDetector&) = delete;
    OrviSmartScaleGestureDetector& operator=(const OrviSmartScaleGestureDetector&) = delete;

    // Back to the state after construction (the listener forgotten); the density stays.
    void OrviSmartScaleGestureDetector_init();
    void close();

    void setListener(OrviSmartScaleGestureDetectorListener* listener);
    // Tool types outside 0 .. 9 are ignored.
    void setToolTypeAction(int toolType, int action);

    void enableSmartScale(bool use, Rect region, int frameCount, int extra, float maximumRatio);
    void enableHorizontalSmartScroll(bool use, Rect leftRegion, Rect rightRegion, int responseTime,
                                     int velocity);
    void enableVerticalSmartScroll(bool use, Rect topRegion, Rect bottomRegion, int responseTime,
                                   int velocity);

    // The detector draws nothing of its own.
    void draw(void* painter, void* data);

    // Runs the current state's steps until the effect ends or waits for the next event.
    void handleMessage();

    void onHoverEvent(MotionEvent* event);
    void onTouchEvent(MotionEvent* event);
    void onFling(MotionEvent* down, MotionEvent* up, float velocityX, float velocityY);

    // The view's current pan and zoom ratio and its pan limits; values that are not finite are
    // ignored.
    void onZoom(float panX, float panY, float ratio);
    void setLimitHeight(float maximumPanX, float maximumPanY);
    void setDrawInformation(float x, float y, float width, float height);

    int getState() const { return m_state; }
    float getCenterX() const { return m_centerX; }
    float getCenterY() const { return m_centerY; }

private:
    static bool IsContainRect(const Rect& rect, float x, float y);
    // One step each; true when another step of the same effect follows.
    bool ZoomIn();
    bool ZoomOut();
    bool ReadyForZoomout();
    bool Scroll();
    bool Fling();
    bool InTopRegion(float x, float y) const;
    bool InBottomRegion(float x, float y) const;
    bool InLeftRegion(float x, float y) const;
    bool InRightRegion(float x, float y) const;
    void ChangeZoom(float ratio);
    void ChangePan(float panX, float panY);
    void RefreshFrameBuffer();

    int m_state = IDLE_STATE;
    float m_drawX = 0;
    float m_drawY = 0;
    float m_panX = 0;
    float m_panY = 0;
    float m_ratio = 1.0f;
    float m_maximumPanX = 0;
    float m_maximumPanY = 0;
    float m_startRatio = 1.0f;
    float m_centerX = 0;
    float m_centerY = 0;
    float m_hoverX = 0;
    float m_hoverY = 0;
    float m_flingRemainingX = 0;
    float m_flingRemainingY = 0;
    float m_touchDx = 0;
    float m_touchDy = 0;
    bool m_smartScale = false;
    bool m_horizontalScroll = false;
    bool m_verticalScroll = false;
    Rect m_zoomRegion;
    Rect m_leftRegion;
    Rect m_rightRegion;
    Rect m_topRegion;
    Rect m_bottomRegion;
    int m_zoomFrameCount = 0;
    int m_zoomExtra = 0;
    float m_zoomStep = 0.125f;
    float m_maximumRatio = 1.5f;
    int m_horizontalResponseTime = 0;
    int64_t m_horizontalTimerStart = 0;
    int m_horizontalVelocity = 20;
    int m_verticalResponseTime = 0;
    int64_t m_verticalTimerStart = 0;
    int m_verticalVelocity = 20;
    int64_t m_touchDownTime = 0;
    float m_touchDownX = 0;
    float m_touchDownY = 0;
    OrviSmartScaleGestureDetectorListener* m_listener = nullptr;
    float m_density = 0;
    float m_centimetre = 0;
    int m_flingDirection = 0;
    int m_toolAndActionMap[TOOL_AND_ACTION_MAP_SIZE] = {};
    // Steps taken by the scroll or fling running now.
    int m_effectSteps = 0;
};

}  // namespace Orvi
