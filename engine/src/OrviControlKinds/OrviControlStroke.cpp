#include "orvi/OrviControlStroke.h"

#include <memory>

#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"

namespace Orvi {

OrviControlStroke::OrviControlStroke(PageDoc* page) : OrviControlBase(page) {
    OrviControlBase::Construct();
}

OrviControlStroke::~OrviControlStroke() = default;

void OrviControlStroke::SetControlObject(ObjectStroke* object) {
    if (!object) return;
    mRotateAngle = object->GetRotation();
    ObjectList list;
    if (!list.Construct() || !list.Add(object)) return;
    SetObjectList(&list);
}

ObjectStroke* OrviControlStroke::GetControlObject() {
    ObjectList* list = GetObjectList();
    if (!list || list->GetCount() == 0) return nullptr;
    return dynamic_cast<ObjectStroke*>(list->Get(0));
}

}  // namespace Orvi
