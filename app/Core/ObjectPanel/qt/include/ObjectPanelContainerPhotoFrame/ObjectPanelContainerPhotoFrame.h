#pragma once

// The panel of a photo frame: a container moved, resized and turned as a whole by the container
// base, whose image children play roles by position: child 0 the photo, child 1 the mask when
// there are three or more children, and the frame image (child 2, or child 1 of two). A child of
// another kind than an image counts as missing for its role. A new photo is cut out with the
// mask's black silhouette; sketch effects apply to the photo from the unfiltered source copy
// that getObjectBitmap renews (also offered to a preview worker); borders go on the frame image.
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

class ObjectPanelContainerPhotoFrame : public ObjectPanelContainer, public SketchPreviewPublisher {
public:
    ObjectPanelContainerPhotoFrame(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelContainerPhotoFrame() override;

    bool Construct() override;
    void SetControlObject(Orvi::ObjectContainer* container) override;
    Orvi::RectF getCropRect() override;
    void setBorderWidth(float width, float pageWidthRatio) override;
    float getBorderWidth() override;
    void setBorderColor(int color) override;
    int getBorderColor() override;
    void setImageBorder(Orvi::Bitmap* border, Orvi::Rect ninePatch, int borderIndex, float left,
                        float top, float right, float bottom) override;
    // The index kept in the photo's "imageBorder" when the frame image or the photo itself has a
    // picture border; -1 otherwise.
    int getImageBorder() override;
    Orvi::Bitmap* getSketchEffect(Orvi::Bitmap* objectBitmap, int type, int level) override;
    void setSketchEffect(int type, int level) override;
    Orvi::Bitmap* getObjectBitmap() override;
    // Replaces the photo with the bitmap cut out with the mask (as it is without a mask), marks
    // the frame retaken and drops the photo's hint text. A bitmap that cannot be cut (not 32-bit,
    // a mask that cannot be decoded) leaves the photo as it was.
    void changeImage(Orvi::Bitmap* bitmap, int extData) override;
    float getObjectMaskSizeWidth() override;
    float getObjectMaskSizeHeight() override;
    void setBorderNone() override;
    int getBorderType() override;

    // The photo cut out with the mask file decoded at its size; null without a mask or when it
    // cannot be cut. The caller frees it with Orvi::BitmapFactory::DestroyBitmap.
    Orvi::Bitmap* CreateFrameShapeBitmap(const Orvi::Bitmap* photo);

    void setPreviewSlot(std::shared_ptr<SketchPreviewSlot> slot) override;
    // The roles found at binding; null when missing.
    Orvi::ObjectImage* getPicture() const;
    Orvi::ObjectImage* getMask() const;
    Orvi::ObjectImage* getFrameImage() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace ControlCore
