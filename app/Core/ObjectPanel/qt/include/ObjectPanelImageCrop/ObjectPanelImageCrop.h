#pragma once

// The panel of a crop in progress: it controls the crop placeholder (an invisible image object
// whose rect is the part of the crop target to keep), draws the target's outline around it,
// keeps the placeholder inside the target after every lift, and shows the context menu (Done,
// Cancel) when the pen lands beside it instead of ending the crop. A flip of the placeholder
// changes nothing. The crop target comes from the panel manager; without one (crop mode over)
// nothing is kept inside and no outline is drawn.
//
// Made by the panel generator for the crop placeholder, which it owns. UI thread only.

#include <QColor>

#include "ObjectPanelImage/ObjectPanelImage.h"
#include "orvi/Geometry.h"

namespace ControlCore {

class ObjectPanelManager;

class ObjectPanelImageCrop : public ObjectPanelImage {
public:
    // The outline of the crop target: width in view pixels and colour.
    static constexpr float kOutlineWidth = 3.0f;
    static QColor outlineColour() { return QColor(67, 116, 217); }
    // How far a corrected crop rect lies inside the target's edge (page units), and the margin
    // around the control within which a pen-down still belongs to it (view pixels).
    static constexpr float kInset = 10.0f;
    static constexpr float kTouchMargin = 10.0f;

    ObjectPanelImageCrop(Orvi::PageDoc* pageDoc, NoteHelper* note, ObjectPanelManager* manager);
    ~ObjectPanelImageCrop() override;

    void HandleMoveControl(const Orvi::Point* point, const Orvi::Point* localPoint) override;
    bool HandleTouchEvent(Orvi::MotionEvent* event) override;
    void OnRectChanged(const Orvi::RectF* rect, const Orvi::ObjectBase* object) override;
    void OnDrawObject(QPainter* painter, Orvi::Rect* rect, Orvi::ObjectBase* object) override;
    void OnFlip(int direction, Orvi::ObjectBase* object) override;
    bool Construct() override;
    // The engine's own touch handling (the menu is not hidden by a lift); a lift shows it.
    bool OnTouchEvent(Orvi::MotionEvent* event) override;
    void Close() override;
    void OnDraw(QPainter* painter) override;

    void changeImage(const Orvi::Bitmap* bitmap, int extData) override;
    void onDeselect() override;

    // The placeholder's unturned rect in page units as last drawn; all zero before the first
    // draw.
    Orvi::RectF lastCropRect() const;

    // The crop rect n (in the target's own frame, page units) brought inside the target t: an
    // edge past the target comes back kInset inside it, keeping the size; a rect wider or taller
    // than the target takes its size less twice the inset (its whole size when that is less
    // than twice the inset).
    static Orvi::RectF keepInside(Orvi::RectF n, Orvi::RectF t);

private:
    bool isInsideControl(float x, float y);
    void adjustCropRect();

    struct State;
    State* m_crop = nullptr;
};

}  // namespace ControlCore
