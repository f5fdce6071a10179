#pragma once

// The panel of a video's frame picture: as the video panel, four corner handles and edge-centre
// handles that move the object.

#include "ObjectPanelImageOorVideo/ObjectPanelImageOorVideo.h"

namespace ControlCore {

class ObjectPanelImageOorVideoFrame : public ObjectPanelImageOorVideo {
public:
    ObjectPanelImageOorVideoFrame(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelImageOorVideoFrame() override;

    bool Construct() override;
};

}  // namespace ControlCore
