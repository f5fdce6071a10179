/*
 * Passes the touch zone of a video picture through keepRatioZone and hands its border and
 * rectangle events straight to OrviControlBase. Picture changes and deselection are traced and
 * have no other effect here.
 */
#include "ObjectPanelImageOorVideo/ObjectPanelImageOorVideo.h"

#include "ObjectPanelGeometry/ObjectPanelGeometry.h"
#include "ObjectPanelTrace.h"
#include "orvi/OrviControlGeometry.h"

namespace ControlCore {

ObjectPanelImageOorVideo::ObjectPanelImageOorVideo(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : ObjectPanelImage(pageDoc, note) {
    PANEL_TRACE("ObjectPanelOorVideo(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    // The qualified name fixes the call to this class's version. During construction a virtual
    // call would not reach a derived override either, so a derived class calls its own Construct.
    ObjectPanelImageOorVideo::Construct();
}

ObjectPanelImageOorVideo::~ObjectPanelImageOorVideo() {
    PANEL_TRACE("~ObjectPanelOorVideo()");
}

bool ObjectPanelImageOorVideo::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelImage::Construct();
}

void ObjectPanelImageOorVideo::OnCheckTouchPosition(const Orvi::RectF* rect, int x, int y,
                                                    const Orvi::ObjectBase* object,
                                                    CTouchState* state) {
    Orvi::OrviControlBase::OnCheckTouchPosition(rect, x, y, object, state);
    // The zone rewritten here is the one the base call leaves in state, so the order matters.
    if (state) state->zone = ObjectPanelGeometry::keepRatioZone(state->zone, true);
}

void ObjectPanelImageOorVideo::OnDrawBorder(QPainter* painter, Orvi::RectF* rect,
                                            const Orvi::ObjectBase* object, bool) {
    PANEL_TRACE("onDrawBorder(objectBase=%p)", static_cast<const void*>(object));
    // The caller's flag is unnamed and dropped: the base gets true whatever was passed.
    Orvi::OrviControlBase::OnDrawBorder(painter, rect, object, true);
}

void ObjectPanelImageOorVideo::OnRectChanged(const Orvi::RectF* rect,
                                             const Orvi::ObjectBase* object) {
    PANEL_TRACE("onRectChanged(objectBase=%p)", static_cast<const void*>(object));
    Orvi::OrviControlBase::OnRectChanged(rect, object);
}

void ObjectPanelImageOorVideo::changeImage(const Orvi::Bitmap* bitmap, int extData) {
    PANEL_TRACE("changeImage(bitmap=%p,extData=%d)", static_cast<const void*>(bitmap), extData);
}

void ObjectPanelImageOorVideo::onDeselect() {
    PANEL_TRACE("onDeselect()");
}

}  // namespace ControlCore
