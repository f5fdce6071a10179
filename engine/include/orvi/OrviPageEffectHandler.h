#pragma once

#include <memory>

#include "orvi/Export.h"

class QColor;
class QImage;
class QPainter;
class QWidget;

namespace Orvi {

// The page-turn animation of a view: a screenshot of the view slides out of the window in eight
// equal steps, the listener is told that the page can change, and the screenshot slides back in
// from the other side in twenty decelerating steps; the strip it leaves uncovered is filled with
// the paint colour. No thread and no timer: the whole animation runs inside startAnimation, on
// the caller's (the window's) thread.
class ORVI_EXPORT OrviPageEffectHandler {
public:
    class OrviPageEffectHandlerListener {
    public:
        // The screenshot has left the window: the view shows its new page.
        virtual void onSlideOutEnd() = 0;
        // After a screenshot is taken and after the slide out (the argument is always 0).
        virtual void onUpdateScreen(int) = 0;

    protected:
        ~OrviPageEffectHandlerListener() = default;
    };

    static constexpr int PAGE_DIRECTION_NONE = -1;
    // The screenshot moves towards larger x while sliding out.
    static constexpr int PAGE_DIRECTION_LEFT = 0;
    // The screenshot moves towards smaller x while sliding out.
    static constexpr int PAGE_DIRECTION_RIGHT = 1;
    static constexpr int PAGE_EFFECT_IN = 1;
    static constexpr int PAGE_EFFECT_OUT = 2;
    static constexpr int PAGE_EFFECT_TIMER_INTERVAL = 0;
    static constexpr const char* TAG = "OrviPageEffectHandler";
    // The distance of each slide-in step in percent of the width, from the last step (index 0)
    // to the first (index 19); the twenty add up to 100.
    static constexpr float mDistanceTable[20] = {
        0.15f,      0.202164f, 0.27246857f, 0.36722222f, 0.4949274f, 0.6670434f, 0.89901435f,
        1.2116556f, 1.633021f, 2.2009203f,  2.9663124f,  3.997877f,  5.388179f,  7.261972f,
        9.787395f,  12.5f,     12.5f,       12.5f,       12.5f,      12.5f};

    OrviPageEffectHandler();
    virtual ~OrviPageEffectHandler();
    OrviPageEffectHandler(const OrviPageEffectHandler&) = delete;
    OrviPageEffectHandler& operator=(const OrviPageEffectHandler&) = delete;

    void setListener(OrviPageEffectHandlerListener* listener);
    // The colour of the uncovered strip; it stays the caller's (null: the strip is not filled).
    void setPaint(const QColor* paint);
    void setFramebufferResolution(int width, int height);
    // True only while an animation runs, that is inside the listener's calls from it.
    bool isWorking() const;
    void setTransitionEffect(int effect);
    int getTransitionEffect() const;

    // Takes the screenshot of the widget, unless one is held already; then the listener's
    // onUpdateScreen(0) in both cases.
    void saveScreenshot(QWidget* widget);
    // Runs the whole animation on the painter and releases the screenshot. False (nothing drawn)
    // without a screenshot or painter, with a transition effect other than LEFT or RIGHT, and
    // while an animation runs.
    bool startAnimation(QPainter* painter);

private:
    void drawAnimation();
    // One step; true when another follows. kind is PAGE_EFFECT_OUT or PAGE_EFFECT_IN.
    bool handleMessage(int& kind, int);

    std::unique_ptr<QImage> m_screenshot;
    int m_transitionEffect = PAGE_DIRECTION_NONE;
    bool m_working = false;
    int m_width = 0;
    int m_height = 0;
    const QColor* m_paint = nullptr;
    OrviPageEffectHandlerListener* m_listener = nullptr;
    unsigned m_step = 0;
    float m_offset = 0;
    QPainter* m_painter = nullptr;
};

}  // namespace Orvi
