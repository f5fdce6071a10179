#pragma once

// The panel of a vector shape picture: the object's picture is the rendering of the shape file
// its "currentPage" names, drawn again by the panel's own shape engine whenever the object's
// size, turn, flip, line weight or colours change (the object keeps the weight, colours, flip
// and, for a line, its end points in its run-time data).
//
// Figures are drawn at the object's size in page units and flip with a resize turned inside
// out. Lines (the three line shape files) are drawn between their two end points on every
// paint, with a diamond handle at each end: dragging an end moves it, dragging the line's body
// moves the whole line. The rendering of a line is kept while its length and direction, weight,
// colours and zoom stay, so a body drag moves the kept picture.
//
// A rendering that cannot be made (no readable shape file, a size of nothing or one too large
// to draw, a zoom of 0) leaves the picture and the stored values as they are. UI thread only.

#include <QColor>
#include <memory>

#include "ObjectPanelImage/ObjectPanelImage.h"
#include "orvi/Geometry.h"

namespace Orvi {
class Bitmap;
}

namespace ControlCore {

class ObjectPanelImageShape : public ObjectPanelImage {
public:
    // Half the side of an end-point handle (view pixels) and its colour.
    static constexpr float kHandleHalfSize = 10.0f;
    static QColor handleColour() { return QColor::fromRgba(0xFF0099CCu); }
    // The line weight range in tenths of the interface.
    static constexpr int kMinStrokeSize = 10;
    static constexpr int kMaxStrokeSize = 100;

    ObjectPanelImageShape(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelImageShape() override;

    // Engine events.
    void OnCheckTouchPosition(const Orvi::RectF* rect, int x, int y, const Orvi::ObjectBase* object,
                              CTouchState* state) override;
    void OnDrawBorder(QPainter* painter, Orvi::RectF* rect, const Orvi::ObjectBase* object,
                      bool selected) override;
    void OnRotationChanged(float degrees, const Orvi::ObjectBase* object) override;
    void OnDrawObject(QPainter* painter, Orvi::Rect* rect, Orvi::ObjectBase* object) override;
    void OnFlip(int direction, Orvi::ObjectBase* object) override;
    void OnSizeChanged(int w, int h, int oldw, int oldh) override;
    bool Construct() override;
    // The commit: stores what changed since the last one; nothing at all when nothing did.
    void OnObjectChanged() override;
    bool OnTouchEvent(Orvi::MotionEvent* event) override;
    void OnPrepareDraw(const QPainter* painter) override;

    void changeImage(const Orvi::Bitmap* bitmap, int extData) override;
    void onDeselect() override;
    // size in tenths, clamped to 10..100.
    void setStrokeSize(float size, float pageWidthRatio) override;
    // Page units.
    float getStrokeSize() override;
    void setStrokeColor(int colour) override;
    // 0 for a line or without an object.
    int getStrokeColor() override;
    // Nothing for a line.
    void setFill(int colour) override;
    int getFill() override;
    // Page units, about the centre; a line is stretched about its midpoint keeping its
    // direction.
    void setImageRect(float width, float height) override;
    int getMinStrokeSize() override;
    int getMaxStrokeSize() override;
    // A line's size between its end points (page units); a figure's the control's.
    float getObjectWidth() override;
    float getObjectHeight() override;

    using ObjectPanelImage::getObjectBitmap;
    // Renders the shape and makes target (not yet constructed) a view of the engine's pixels,
    // valid until the next rendering; false when nothing could be drawn.
    bool getObjectBitmap(Orvi::Bitmap* target);
    // Loads the shape file into the engine with the object's stored weight, colours and ends.
    void setVmlMetaInfo();

    // State, for the property panes and tests.
    bool isLineShape();
    int flipState() const;
    // The line's ends in view pixels.
    Orvi::PointF startPoint() const;
    Orvi::PointF endPoint() const;
    Orvi::RectF startHandleRect() const;
    Orvi::RectF endHandleRect() const;
    // Where the shape was last laid out (view pixels).
    Orvi::RectF layoutRect() const;
    // How many times the engine drew the shape.
    int renderCount() const;

private:
    bool render(Orvi::Bitmap* target, bool reuse);
    void paintHandles(QPainter* painter);
    void shiftLine(float dx, float dy);

    struct ShapeEngine;
    std::unique_ptr<ShapeEngine> m_shape;
};

}  // namespace ControlCore
