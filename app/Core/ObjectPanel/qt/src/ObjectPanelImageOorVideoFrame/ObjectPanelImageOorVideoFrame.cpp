/*
 * Derives from the video control and adds trace lines and its own construction step.
 */
#include "ObjectPanelImageOorVideoFrame/ObjectPanelImageOorVideoFrame.h"

#include "ObjectPanelTrace.h"

namespace ControlCore {

ObjectPanelImageOorVideoFrame::ObjectPanelImageOorVideoFrame(Orvi::PageDoc* pageDoc,
                                                             NoteHelper* note)
    : ObjectPanelImageOorVideo(pageDoc, note) {
    PANEL_TRACE("ObjectPanelImageOorVideoFrame(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    ObjectPanelImageOorVideoFrame::Construct();
}

ObjectPanelImageOorVideoFrame::~ObjectPanelImageOorVideoFrame() {
    PANEL_TRACE("~ObjectPanelImageOorVideoFrame()");
}

bool ObjectPanelImageOorVideoFrame::Construct() {
    PANEL_TRACE("Construct()");
    // Goes past ObjectPanelImageOorVideo::Construct, which adds just a trace line. The parent
    // constructor has already run ObjectPanelImage::Construct, so that method must bear
    // repetition.
    return ObjectPanelImage::Construct();
}

}  // namespace ControlCore
