#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace Orvi {

// The scroll indicator of a canvas view: two thin bars along the bottom and right edges whose
// length shows how much of the content is visible and whose position follows the pan. The view
// keeps its sizes and pan up to date and lets it paint when the view paints; used on the view's
// window thread only.
class OrviCanvasViewScroll {
public:
    explicit OrviCanvasViewScroll(QWidget* window);
    virtual ~OrviCanvasViewScroll();
    OrviCanvasViewScroll(const OrviCanvasViewScroll&) = delete;
    OrviCanvasViewScroll& operator=(const OrviCanvasViewScroll&) = delete;

    void close();
    void setEnabled(bool enabled);
    bool isEnabled() const;
    void setScreenSize(int width, int height);
    void setContentSize(int width, int height);
    // Stores the pan and its limits and places the bars; a bar whose content size or limit is
    // not above 0 keeps its place. Values that are not finite change nothing.
    void setScroll(float panX, float panY, float maximumPanX, float maximumPanY);
    void draw(QPainter* painter);
    // True when draw paints a bar.
    bool drawsBars() const;

    QRectF horizontalBar() const { return m_horizontalBar; }
    QRectF verticalBar() const { return m_verticalBar; }

private:
    bool m_enabled = false;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    float m_panX = 0;
    float m_panY = 0;
    float m_maximumPanX = 0;
    float m_maximumPanY = 0;
    QColor m_colour{95, 95, 95, 128};
    // (left, top, right, bottom) in view pixels, kept as QRectF corners.
    QRectF m_horizontalBar;
    QRectF m_verticalBar;
    QPointer<QWidget> m_window;
};

}  // namespace Orvi
