#pragma once

// The colour palette's spectrum strip: the spectrum picture stretched over the control with the
// marker picture centred on the last point picked. Pressing and dragging with the left button
// picks the colour under the point (held one pixel inside the border) from the picture as the
// control shows it, without the marker; releasing sends 1292 with the last colour to the
// parent. Without its picture it draws and picks nothing.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

class CObjectColorPalette : public QWidget {
public:
    static constexpr unsigned kSpectrumPicture = 858;
    static constexpr unsigned kMarkerPicture = 1795;
    static constexpr int kReleaseMessage = 1292;  // wParam the colour 0x00BBGGRR

    explicit CObjectColorPalette(QWidget* parent = nullptr);

    // Placed under the parent on the rectangle with the control id, shown; loads the pictures.
    bool Create(const QRect& rect, QWidget* parent, int id);
    int ControlId() const { return m_nId; }

    // Called with each colour picked while the button is held (0x00BBGGRR).
    void SetPickListener(std::function<void(unsigned)> listener) { m_onPick = std::move(listener); }

    // The last colour picked (0x00BBGGRR) and the marker's place.
    unsigned LastColour() const { return m_colour; }
    QPoint MarkerPosition() const { return m_marker; }
    int MouseState() const { return m_mouseState; }
    bool IsHovered() const { return m_hover; }
    bool HasPicture() const { return !m_spectrum.isNull(); }
    // The control as it paints now.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pickAt(const QPoint& point);
    void rescale();

    QImage m_spectrum;
    QImage m_scaled;
    QImage m_markerPicture;
    int m_nId = 0;
    int m_mouseState = 0;
    bool m_hover = false;
    QPoint m_marker;
    unsigned m_colour = 0;
    std::function<void(unsigned)> m_onPick;
};
