/*
 * Lets the picture of an image object be replaced by a new bitmap and reports the change through
 * OnObjectChanged when the object accepted it.
 */
#include "ObjectPanelImageRating/ObjectPanelImageRating.h"

#include <new>

#include "ObjectPanelTrace.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectImage.h"

namespace ControlCore {

ObjectPanelImageRating::ObjectPanelImageRating(Orvi::PageDoc* pageDoc, NoteHelper* note)
    : ObjectPanelImage(pageDoc, note) {
    PANEL_TRACE("ObjectPanelImageRating(pageDoc=%p,note=%p)", static_cast<void*>(pageDoc),
                static_cast<void*>(note));
    ObjectPanelImageRating::Construct();
}

ObjectPanelImageRating::~ObjectPanelImageRating() {
    PANEL_TRACE("~ObjectPanelImageRating()");
}

bool ObjectPanelImageRating::Construct() {
    PANEL_TRACE("Construct()");
    return ObjectPanelImage::Construct();
}

// A missing object, a null bitmap or a side of zero or less ends the call before the object is
// touched; extData is only traced.
void ObjectPanelImageRating::changeImage(const Orvi::Bitmap* bitmap, int extData) {
    PANEL_TRACE("changeImage(bitmap=%p,extData=%d)", static_cast<const void*>(bitmap), extData);
    Orvi::ObjectImage* object = GetControlObject();
    if (!object) return;
    // A null bitmap would remove the picture.
    if (!bitmap || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return;
    // Stays false when SetImage refuses the bitmap or throws std::bad_alloc, and OnObjectChanged
    // is then not called.
    bool changed = false;
    try {
        changed = object->SetImage(bitmap);
    } catch (const std::bad_alloc&) {
        ORVI_LOG(0, "[CORE] ", "changeImage: out of memory; the picture stays");
    }
    if (!changed) return;
    OnObjectChanged();
}

void ObjectPanelImageRating::onDeselect() {}

}  // namespace ControlCore
