#pragma once

// The panel of a shaped photo frame: a container of variants (containers of images, the picture
// area, and strokes, the drawn outline), of which one is shown; the frame type is the index of
// the shown one (0 when the first variant is visible, else 1). Changes go to every image or
// every stroke of all variants; reads come from those at the frame type. A new picture is cut to
// the shape the image at the frame type shows now; sketch effects start from the unfiltered
// source copy that getObjectBitmap renews (also offered to a preview worker).
//
// Made by the panel generator, which owns it. UI thread only; getObjectBitmap and
// getSketchEffect called from another thread answer null.

#include <memory>

#include "ObjectPanelContainer/ObjectPanelContainer.h"
#include "ObjectPanelContainer/SketchPreviewPublisher.h"

class QWidget;

namespace Orvi {
class ObjectImage;
class ObjectStroke;
}  // namespace Orvi

namespace ControlCore {

class ObjectPanelContainerPhotoFrameShape : public ObjectPanelContainer,
                                            public SketchPreviewPublisher {
public:
    // penWindow: where the pen plug-ins are asked for a stroke pen's size range.
    ObjectPanelContainerPhotoFrameShape(Orvi::PageDoc* pageDoc, NoteHelper* note,
                                        QWidget* penWindow);
    ~ObjectPanelContainerPhotoFrameShape() override;

    bool Construct() override;
    void SetControlObject(Orvi::ObjectContainer* container) override;
    Orvi::RectF getCropRect() override;
    // size in UI tenths, limited to the pen's range times 10.
    void setStrokeSize(float size, float pageWidthRatio) override;
    float getStrokeSize() override;
    float getStrokeMaxSize() override;
    float getStrokeMinSize() override;
    void setStrokeColor(int color) override;
    int getStrokeColor() override;
    void setBorderWidth(float width, float pageWidthRatio) override;
    float getBorderWidth() override;
    void setBorderColor(int color) override;
    int getBorderColor() override;
    void setImageBorder(Orvi::Bitmap* border, Orvi::Rect ninePatch, int borderIndex, float left,
                        float top, float right, float bottom) override;
    int getImageBorder() override;
    Orvi::Bitmap* getSketchEffect(Orvi::Bitmap* objectBitmap, int type, int level) override;
    void setSketchEffect(int type, int level) override;
    Orvi::Bitmap* getObjectBitmap() override;
    void refresh() override;
    // The image at the frame type gets the bitmap cut to its present shape (a bitmap of another
    // size is first sampled to the shape's size). A bitmap that cannot be cut leaves it as it
    // was.
    void changeImage(Orvi::Bitmap* bitmap, int extData) override;
    void setBorderNone() override;
    int getBorderType() override;

    // Frame type 0 when the container's first child is visible, else 1.
    void setStrokeFrameType();
    // The new picture cut to the shape of the image at the frame type; null without one or when
    // it cannot be cut. The caller frees it with Orvi::BitmapFactory::DestroyBitmap.
    Orvi::Bitmap* createFrameShapeBitmap(const Orvi::Bitmap* picture);

    void setPreviewSlot(std::shared_ptr<SketchPreviewSlot> slot) override;
    int getFrameType() const;
    int getImageCount() const;
    int getStrokeCount() const;

private:
    Orvi::ObjectImage* imageAtFrame() const;
    Orvi::ObjectStroke* strokeAtFrame() const;

    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace ControlCore
