#pragma once

// The panel of a web video's thumbnail: as the video frame panel; its picture cannot be
// replaced.

#include "ObjectPanelImageOorVideo/ObjectPanelImageOorVideo.h"

namespace ControlCore {

class ObjectPanelImageYoutube : public ObjectPanelImageOorVideo {
public:
    ObjectPanelImageYoutube(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelImageYoutube() override;

    bool Construct() override;
    void changeImage(const Orvi::Bitmap* bitmap, int extData) override;
    void onDeselect() override;
};

}  // namespace ControlCore
