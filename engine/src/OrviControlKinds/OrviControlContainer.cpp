#include "orvi/OrviControlContainer.h"

#include <memory>

#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"

namespace Orvi {

OrviControlContainer::OrviControlContainer(PageDoc* page) : OrviControlBase(page) {
    OrviControlBase::Construct();
}

OrviControlContainer::~OrviControlContainer() = default;

void OrviControlContainer::SetControlObject(ObjectContainer* object) {
    if (!object) return;
    mRotateAngle = object->GetRotation();
    ObjectList list;
    if (!list.Construct() || !list.Add(object)) return;
    SetObjectList(&list);
}

ObjectContainer* OrviControlContainer::GetControlObject() {
    ObjectList* list = GetObjectList();
    if (!list || list->GetCount() == 0) return nullptr;
    return dynamic_cast<ObjectContainer*>(list->Get(0));
}

}  // namespace Orvi
