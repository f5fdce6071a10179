#pragma once

// The panel of a formula: a container moved, resized and turned as a whole by the container
// base, whose picture (its first image child) the panel replaces, filters with sketch effects,
// crops, resizes about its centre and borders. Sketch effects start from the unfiltered source
// copy that getObjectBitmap renews; the copy is also offered to a preview worker.
//
// Made by the panel generator, which owns it. UI thread only; getObjectBitmap and
// getSketchEffect called from another thread answer null.

#include <memory>

#include "ObjectPanelContainer/ObjectPanelContainer.h"
#include "ObjectPanelContainer/SketchPreviewPublisher.h"

namespace Orvi {
class ObjectImage;
}

namespace ControlCore {

class ObjectPanelContainerFormula : public ObjectPanelContainer, public SketchPreviewPublisher {
public:
    ObjectPanelContainerFormula(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelContainerFormula() override;

    bool Construct() override;
    // Binds the formula and finds its picture, the first image child (none for a container
    // without one).
    void SetControlObject(Orvi::ObjectContainer* container) override;
    // Resizes the picture about its centre; sizes that are not finite or not above 0 are
    // refused.
    void setRect(float width, float height) override;
    using ObjectPanelContainer::setCropRect;
    // Truncated toward zero; refused when a value is not finite or outside the int range.
    void setCropRect(float left, float top, float right, float bottom) override;
    Orvi::RectF getCropRect() override;
    void setBorderWidth(float width, float pageWidthRatio) override;
    float getBorderWidth() override;
    void setBorderColor(int color) override;
    int getBorderColor() override;
    void setImageBorder(Orvi::Bitmap* border, Orvi::Rect ninePatch, int borderIndex, float left,
                        float top, float right, float bottom) override;
    int getImageBorder() override;
    // The effect applied to the source copy (taken first when there is none); the caller frees
    // the result with Orvi::BitmapFactory::DestroyBitmap.
    Orvi::Bitmap* getSketchEffect(Orvi::Bitmap* objectBitmap, int type, int level) override;
    // Type and level 0 put the source copy back; others bake the effect of the source copy into
    // the picture. A filter that fails leaves the picture as it is.
    void setSketchEffect(int type, int level) override;
    // Takes a fresh source copy of the picture and returns it (owned by the panel, valid until
    // the next copy or until the panel goes); null without a picture.
    Orvi::Bitmap* getObjectBitmap() override;
    // Replaces the picture with a copy of bitmap (the caller keeps it), marks the formula
    // retaken and drops the picture's hint text. Nothing for a null bitmap.
    void changeImage(Orvi::Bitmap* bitmap, int extData) override;
    void setBorderNone() override;
    int getBorderType() override;

    void setPreviewSlot(std::shared_ptr<SketchPreviewSlot> slot) override;
    // The picture found at binding, or null.
    Orvi::ObjectImage* getPicture() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace ControlCore
