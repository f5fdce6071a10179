#include "OrviControlBase/ObjectHolds.h"

#include <new>
#include <utility>

#include "orvi/Fail.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"

namespace Orvi {

namespace {

void GiveBack(std::vector<ObjectBase*>& held) {
    // Giving back reports nothing to the caller of the operation that replaced the list.
    LastErrorKeeper keep;
    for (ObjectBase* object : held) object->ReleaseInstance();
    held.clear();
}

}  // namespace

ObjectHolds::~ObjectHolds() {
    ReleaseAll();
}

void ObjectHolds::Replace(const ObjectList* objects, const ObjectBase* skip) {
    std::vector<ObjectBase*> held;
    const int count = objects ? objects->GetCount() : 0;
    try {
        held.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        // Without room to remember holds, none are taken.
    }
    for (int i = 0; i < count; ++i) {
        ObjectBase* object = objects->Get(i);
        if (!object || object == skip) continue;
        if (held.size() == held.capacity()) break;  // no room to remember another hold
        // An object the registry could not count has no hold to give back.
        if (object->BindInstance()) held.push_back(object);
    }
    std::swap(held, m_held);
    GiveBack(held);
}

void ObjectHolds::ReleaseAll() {
    std::vector<ObjectBase*> held;
    std::swap(held, m_held);
    GiveBack(held);
}

}  // namespace Orvi
