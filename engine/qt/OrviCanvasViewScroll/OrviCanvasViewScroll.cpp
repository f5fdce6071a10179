#include "OrviCanvasViewScroll/OrviCanvasViewScroll.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Orvi {
namespace {

// How far from the edge the bars lie and how thick they are.
constexpr int kBarInset = 20;
constexpr int kBarThickness = 10;

// One bar's place along its edge: the thumb's length and where it starts. Sizes multiply in 64
// bits (a screen of 50,000 pixels squared does not fit an int).
QRectF PlaceBar(int screen, int content, float pan, float maximumPan, bool horizontal, int across) {
    const int64_t thumb = int64_t(screen) * screen / content;
    const double position = std::trunc(double(pan) * (double(screen - thumb + 1) / maximumPan));
    const double end = position + double(thumb);
    const double near = double(across) - kBarInset;
    const double far = near + kBarThickness;
    if (horizontal) return QRectF(QPointF(position, near), QPointF(end, far));
    return QRectF(QPointF(near, position), QPointF(far, end));
}

// The bar as whole pixels, its edges truncated and kept within the int range.
QRect ToPixels(const QRectF& bar) {
    const auto edge = [](double v) {
        constexpr double kLimit = std::numeric_limits<int>::max() / 2;
        return std::isnan(v) ? 0 : int(std::clamp(std::trunc(v), -kLimit, kLimit));
    };
    const int left = edge(bar.left());
    const int top = edge(bar.top());
    const int right = edge(bar.right());
    const int bottom = edge(bar.bottom());
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace

OrviCanvasViewScroll::OrviCanvasViewScroll(QWidget* window) : m_window(window) {}
OrviCanvasViewScroll::~OrviCanvasViewScroll() = default;

void OrviCanvasViewScroll::close() {}

void OrviCanvasViewScroll::setEnabled(bool enabled) {
    m_enabled = enabled;
}

bool OrviCanvasViewScroll::isEnabled() const {
    return m_enabled;
}

void OrviCanvasViewScroll::setScreenSize(int width, int height) {
    m_screenWidth = width;
    m_screenHeight = height;
}

void OrviCanvasViewScroll::setContentSize(int width, int height) {
    m_contentWidth = width;
    m_contentHeight = height;
}

void OrviCanvasViewScroll::setScroll(float panX, float panY, float maximumPanX, float maximumPanY) {
    if (!std::isfinite(panX) || !std::isfinite(panY) || !std::isfinite(maximumPanX) ||
        !std::isfinite(maximumPanY))
        return;
    m_panX = panX;
    m_panY = panY;
    m_maximumPanX = maximumPanX;
    m_maximumPanY = maximumPanY;
    // A place that cannot be computed (a limit so small that the position overflows) leaves
    // the bar where it was.
    const auto place = [](QRectF& bar, const QRectF& placed) {
        if (std::isfinite(placed.left()) && std::isfinite(placed.right()) &&
            std::isfinite(placed.top()) && std::isfinite(placed.bottom()))
            bar = placed;
    };
    if (maximumPanX > 0 && m_contentWidth > 0)
        place(m_horizontalBar,
              PlaceBar(m_screenWidth, m_contentWidth, panX, maximumPanX, true, m_screenHeight));
    if (maximumPanY > 0 && m_contentHeight > 0)
        place(m_verticalBar,
              PlaceBar(m_screenHeight, m_contentHeight, panY, maximumPanY, false, m_screenWidth));
}

bool OrviCanvasViewScroll::drawsBars() const {
    return m_enabled && (m_maximumPanX > 0 || m_maximumPanY > 0);
}

void OrviCanvasViewScroll::draw(QPainter* painter) {
    if (!m_enabled || !painter) return;
    // Opaque: the colour's alpha is not used.
    const QColor solid(m_colour.red(), m_colour.green(), m_colour.blue());
    if (m_maximumPanX > 0) painter->fillRect(ToPixels(m_horizontalBar), solid);
    if (m_maximumPanY > 0) painter->fillRect(ToPixels(m_verticalBar), solid);
}

}  // namespace Orvi
