#pragma once

// A paint device for tests that keeps what is painted on it, through an engine of its own.

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <climits>
#include <vector>

namespace engine_test {

// A paint device that keeps what is drawn on it, in order: where each picture goes and each
// rectangle or polygon, with the brush's colour and where it lies on the device.
class FrameRecorder : public QPaintDevice {
public:
    struct Drawn {
        bool picture;  // a picture at rect.topLeft(), or the rectangle rect (filled or outlined)
        QRectF rect;   // in the painter's coordinates; a polygon's bounds
        QColor colour;
        QRectF onDevice;  // rect's bounds on the device
    };

    FrameRecorder(int width, int height) : m_width(width), m_height(height), m_engine(this) {}
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }

    std::vector<Drawn> drawn;

    std::vector<float> PictureOffsets() const {
        std::vector<float> offsets;
        for (const Drawn& d : drawn)
            if (d.picture) offsets.push_back(float(d.rect.left()));
        return offsets;
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return m_width;
            case PdmHeight:
                return m_height;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
            case PdmNumColors:
                return INT_MAX;
            default:
                return 96;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(FrameRecorder* device) : QPaintEngine(AllFeatures), m_device(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyBrush) m_brush = state.brush();
            if (state.state() & DirtyTransform) m_transform = state.transform();
        }
        void drawRects(const QRectF* rects, int count) override {
            for (int i = 0; i < count; ++i) Keep(false, rects[i]);
        }
        void drawImage(const QRectF& target, const QImage&, const QRectF&,
                       Qt::ImageConversionFlags) override {
            Keep(true, target);
        }
        void drawPixmap(const QRectF& target, const QPixmap&, const QRectF&) override {
            Keep(true, target);
        }
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
            Keep(false, QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
        }
        void drawPath(const QPainterPath&) override {}
        Type type() const override { return User; }

    private:
        void Keep(bool picture, const QRectF& rect) {
            const QColor colour = picture ? QColor() : m_brush.color();
            m_device->drawn.push_back({picture, rect, colour, m_transform.mapRect(rect)});
        }

        FrameRecorder* m_device;
        QBrush m_brush;
        QTransform m_transform;
    };

    int m_width;
    int m_height;
    Engine m_engine;
};

}  // namespace engine_test
