#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace Orvi {

// A hue and brightness spectrum over a panel, with a tab band below. A left-button release on the
// spectrum picks the colour there and reports it (RGB, alpha byte 0) with the point; a drag with
// the left button alone moves the marker without reporting.
class OrviColorGradationView : public QWidget {
public:
    class onColorChangedListener {
    public:
        virtual void onColorChanged(int color, int x, int y) = 0;

    protected:
        ~onColorChangedListener() = default;
    };

    // Where the spectrum lies in the view, and the height of the picking area.
    static constexpr int kSpectrumLeft = 56;
    static constexpr int kSpectrumTop = 10;
    static constexpr int kSpectrumHeight = 103;
    static constexpr int kPickingHeight = 113;

    explicit OrviColorGradationView(QWidget* parent = nullptr);
    ~OrviColorGradationView() override;

    bool Create(int left, int top, int right, int bottom, QWidget* parent, int id);
    void setColorPickerColorChangeListener(onColorChangedListener* listener);

    // The marker's point; (-1, -1) before the first pick.
    QPoint Marker() const { return m_marker; }
    // The spectrum as drawn (its picture at its own width, kSpectrumHeight high): the colours
    // picked are read from it. Null when the picture cannot be loaded.
    const QImage& Spectrum() const { return m_spectrum; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool OnSpectrum(const QPoint& p, int bottomLimit) const;

    onColorChangedListener* m_listener = nullptr;
    QPoint m_marker{-1, -1};
    QImage m_spectrum;
};

}  // namespace Orvi
