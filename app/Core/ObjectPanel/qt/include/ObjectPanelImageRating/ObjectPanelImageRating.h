#pragma once

// The panel of a rating bar picture (frame without handles); replacing its picture is a plain
// picture swap that reports the change.

#include "ObjectPanelImage/ObjectPanelImage.h"

namespace ControlCore {

class ObjectPanelImageRating : public ObjectPanelImage {
public:
    ObjectPanelImageRating(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelImageRating() override;

    bool Construct() override;
    // Nothing without an object or for a null or empty bitmap.
    void changeImage(const Orvi::Bitmap* bitmap, int extData) override;
    void onDeselect() override;
};

}  // namespace ControlCore
