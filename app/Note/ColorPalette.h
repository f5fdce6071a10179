#pragma once

// The colour palettes' spectrum picker: a spectrum picture stretched over the control and a
// marker on the last picked point. Pressing, dragging and releasing the left button picks the
// colour under the pointer, provisional while dragging and final at the release, for one
// listener. The colour is read from the control's own scaled spectrum (never from the marker).

#include <QAbstractButton>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <memory>

namespace Orvi {
class CGdiPlusBitmapResource;
}

class CColorPalette : public QAbstractButton {
    Q_OBJECT

public:
    // Hears the picks: colour as a COLORREF (red in the low byte, then green, then blue), isFinal
    // 0 while dragging and 1 at the release.
    class IColorPaletteListener {
    public:
        virtual void onColorPicked(unsigned colour, int isFinal) = 0;
        virtual ~IColorPaletteListener() = default;
    };

    static constexpr unsigned kSpectrumPicture = 858;
    static constexpr unsigned kMarkerPicture = 859;
    // The marker is drawn this far up and left of the picked point.
    static constexpr int kMarkerOffset = 7;
    static constexpr int kHoverDelayMs = 10;
    // The button state while the left button is held.
    static constexpr int kPressed = 2;

    explicit CColorPalette(QWidget* parent = nullptr);
    ~CColorPalette() override;

    // Places the control (right and bottom exclusive) under parent with its id and shows it;
    // false without a parent.
    bool Create(const QString& text, unsigned style, const QRect& rect, QWidget* parent, int id,
                int unused = 0);
    // Loads the spectrum and the marker.
    void LoadButtonImages();

    int GetCtrlId() const { return m_nCtrlId; }
    int GetButtonState() const { return m_nBtnState; }
    int GetHover() const { return m_bHover; }
    QPoint GetMarker() const { return {m_nMarkerX, m_nMarkerY}; }
    // The spectrum as stretched over the control: the colours that can be picked.
    QImage ScaledSpectrum();

    // Not owned; the palette that holds the control sets and clears it.
    IColorPaletteListener* m_pListener = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnMouseHover();
    // The point inside the client area shrunk by one pixel.
    QPoint Clamp(const QPoint& point) const;
    void MoveMarker(const QPoint& point);
    void Pick(const QPoint& point, int isFinal);
    void HideCursor();
    void ShowCursor();

    int m_nCtrlId = 0;
    int m_nBtnState = 0;
    int m_bHover = 0;
    int m_nMarkerX = 0;
    int m_nMarkerY = 0;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_spectrum;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_marker;

    QImage m_scaled;
    QTimer m_hoverTimer;
    QPoint m_hoverPoint;
    bool m_cursorHidden = false;
};
