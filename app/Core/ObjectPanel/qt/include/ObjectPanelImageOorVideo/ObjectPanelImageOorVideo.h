#pragma once

// The panel of a video's still picture on the page: four corner handles only, and a drag that
// starts on an edge-centre handle moves the object. Its picture is not replaced through it.
// ObjectPanelImageOorVideoFrame is the same panel for a video's frame picture.

#include "ObjectPanelImage/ObjectPanelImage.h"

namespace ControlCore {

class ObjectPanelImageOorVideo : public ObjectPanelImage {
public:
    ObjectPanelImageOorVideo(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelImageOorVideo() override;

    void OnCheckTouchPosition(const Orvi::RectF* rect, int x, int y, const Orvi::ObjectBase* object,
                              CTouchState* state) override;
    void OnDrawBorder(QPainter* painter, Orvi::RectF* rect, const Orvi::ObjectBase* object,
                      bool cornersOnly) override;
    void OnRectChanged(const Orvi::RectF* rect, const Orvi::ObjectBase* object) override;
    bool Construct() override;
    void changeImage(const Orvi::Bitmap* bitmap, int extData) override;
    void onDeselect() override;
};

}  // namespace ControlCore
