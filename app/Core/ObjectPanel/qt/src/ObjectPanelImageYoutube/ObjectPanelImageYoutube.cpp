/*
 * Specialises the image-or-video panel so that a change of picture and a loss of selection do
 * nothing but trace; neither override calls the base, so no base handling runs for them.
 */
#include "ObjectPanelImageYoutube/ObjectPanelImageYoutube.h"

#include "ObjectPanelTrace.h"

namespace ControlCore {

ObjectPanelImageYoutube::ObjectPanelImageYoutube(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : ObjectPanelImageOorVideo(pageDoc, note) {
    PANEL_TRACE("ObjectPanelYoutube(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    ObjectPanelImageYoutube::Construct();
}

ObjectPanelImageYoutube::~ObjectPanelImageYoutube() {
    PANEL_TRACE("~ObjectPanelYoutube()");
}

bool ObjectPanelImageYoutube::Construct() {
    PANEL_TRACE("Construct()");
    // Calls ObjectPanelImage directly, past any Construct of the direct base,
    // ObjectPanelImageOorVideo.
    return ObjectPanelImage::Construct();
}

void ObjectPanelImageYoutube::changeImage(const Orvi::Bitmap* bitmap, int extData) {
    // The thumbnail stays.
    PANEL_TRACE("changeImage(bitmap=%p,extData=%d)", static_cast<const void*>(bitmap), extData);
}

void ObjectPanelImageYoutube::onDeselect() {
    PANEL_TRACE("onDeselect()");
}

}  // namespace ControlCore
