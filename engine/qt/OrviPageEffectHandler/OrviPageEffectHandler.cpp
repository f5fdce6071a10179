/*
 * Slides a saved screenshot out of view and back in from the opposite side, as a page turn.
 * saveScreenshot must have run first; startAnimation then drives handleMessage in a loop, so both
 * phases are drawn before it returns. Between the phases the listener hears that the slide out
 * ended, and the end of the slide in drops the screenshot so that the next turn can take a new
 * one.
 */
#include "orvi/OrviPageEffectHandler.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace Orvi {
namespace {

// The slide out moves the screenshot this share of the width a step.
constexpr int kSlideOutSteps = 8;
constexpr unsigned kSlideInSteps = 20;

}  // namespace

OrviPageEffectHandler::OrviPageEffectHandler() = default;
OrviPageEffectHandler::~OrviPageEffectHandler() = default;

void OrviPageEffectHandler::setListener(OrviPageEffectHandlerListener* listener) {
    m_listener = listener;
}

void OrviPageEffectHandler::setPaint(const QColor* paint) {
    m_paint = paint;
}

void OrviPageEffectHandler::setFramebufferResolution(int width, int height) {
    m_width = width;
    m_height = height;
}

bool OrviPageEffectHandler::isWorking() const {
    return m_working;
}

void OrviPageEffectHandler::setTransitionEffect(int effect) {
    m_transitionEffect = effect;
}

int OrviPageEffectHandler::getTransitionEffect() const {
    return m_transitionEffect;
}

void OrviPageEffectHandler::saveScreenshot(QWidget* widget) {
    // A screenshot already held is kept until an animation has used it up.
    if (!m_screenshot && widget) {
        QImage image = widget->grab().toImage();
        if (!image.isNull())
            m_screenshot = std::make_unique<QImage>(
                image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    if (m_listener) m_listener->onUpdateScreen(0);
}

bool OrviPageEffectHandler::startAnimation(QPainter* painter) {
    // Any other effect would never move the screenshot, so the slide out would never end.
    if (!m_screenshot || !painter || m_working ||
        (m_transitionEffect != PAGE_DIRECTION_LEFT && m_transitionEffect != PAGE_DIRECTION_RIGHT))
        return false;
    m_painter = painter;
    m_step = 0;
    m_offset = 0;
    m_working = true;
    int kind = PAGE_EFFECT_OUT;
    while (handleMessage(kind, 0)) {
    }
    return true;
}

bool OrviPageEffectHandler::handleMessage(int& kind, int) {
    if (kind == PAGE_EFFECT_OUT) {
        // At least a pixel a step, so that a narrow window still ends its slide out.
        const int step = std::max(m_width / kSlideOutSteps, 1);
        // Turning left with a width of 800, a step is 100, so the eighth reaches 800 and ends the
        // slide out; the offset then flips to -800 for the slide in.
        m_offset += m_transitionEffect == PAGE_DIRECTION_LEFT ? float(step) : -float(step);
        drawAnimation();
        if (std::fabs(std::trunc(m_offset)) < float(m_width)) {
            ++m_step;
            return true;
        }
        // The slide in counts down from 19 to 0, and the step is also the index into the distance
        // table.
        m_step = kSlideInSteps - 1;
        if (m_listener) m_listener->onSlideOutEnd();
        if (m_listener) m_listener->onUpdateScreen(0);
        m_offset = -m_offset;
        kind = PAGE_EFFECT_IN;
        return true;
    }

    const float distance =
        float(m_width) * mDistanceTable[std::min(m_step, kSlideInSteps - 1)] * 0.01f;
    m_offset += m_transitionEffect == PAGE_DIRECTION_LEFT ? distance : -distance;
    if (m_step == 0) {
        // Set outright, so that the page lands exactly in place whatever the table's shares add up
        // to.
        m_offset = 0;
        drawAnimation();
        m_working = false;
        m_screenshot.reset();
        return false;
    }
    drawAnimation();
    --m_step;
    return true;
}

void OrviPageEffectHandler::drawAnimation() {
    if (!m_painter || !m_screenshot) return;
    m_painter->drawImage(QPointF(m_offset, 0), *m_screenshot);
    if (!m_paint) return;
    // The paint fills the strip the screenshot has left: at offset -100 and width 800 it starts at
    // 700.
    if (m_offset < 0)
        m_painter->fillRect(QRectF(m_width + m_offset, 0, m_width, m_height), *m_paint);
    else
        m_painter->fillRect(QRectF(0, 0, m_offset, m_height), *m_paint);
}

}  // namespace Orvi
