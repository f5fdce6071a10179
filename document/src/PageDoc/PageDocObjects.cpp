// The page's objects: creating them, putting them on the current layer stamped with the page
// record clock, taking them off again and finding them. A change the history refuses is taken
// back, so an object is either on the page or the caller's, never both.
#include <climits>
#include <new>
#include <vector>

#include "ObjectBase/ObjectBaseImpl.h"
#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "PageDoc/PageDocCommon.h"
#include "_Common/Common.h"
#include "_ObjectFactory/ObjectFactory.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "orvi/Handle.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// Whether a layer of the page holds the object (a detached page gives its objects no attach
// record, so the record alone does not show that an object is on it).
bool IsOnPage(const PageDocImpl& M, const ObjectBase* object) {
    for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
        const auto* layer = static_cast<const LayerDoc*>(M.layerList.Get(i));
        if (layer && layer->GetImpl()->objectList.GetIndex(object) >= 0) return true;
    }
    return false;
}

// Whether an object directly inside a container belongs to a page already.
bool HoldsAttachedChild(const PageDocImpl& M, const ObjectBase* object) {
    if (object->GetType() != ObjectBase::TYPE_CONTAINER) return false;
    const ObjectList* children = static_cast<const ObjectContainer*>(object)->GetObjectList();
    return !Doc::ForEachObject(children, [&](const ObjectBase* child) {
        return !(child && (Doc::HasAttachRecord(child) || IsOnPage(M, child)));
    });
}

// Moves the page record clock on by the time since its last advance (once per operation).
void AdvanceRecordClock(PageDocImpl& M, const char* operation) {
    if (!M.recording) return;
    const int64_t now = Doc::GetCurrentTimeMicroseconds();
    const int64_t diff = now - M.recordLastTime;
    M.recordLastTime = now;
    const int64_t ticks = diff / 10000;
    if (ticks <= 0) {
        // Within one tick: the next tick, so objects keep their order.
        M.recordTime += 1;
        M.recordLastTime += 10;
    } else if (ticks <= INT32_MAX && ticks <= int64_t{INT32_MAX} - M.recordTime) {
        M.recordTime += static_cast<int32_t>(ticks);
    } else {
        // The clock cannot count that far: it starts again.
        ORVI_DOC_LOG("%s - diffTime[%lld] is over MAX_INT. Initilize record time", operation,
                     static_cast<long long>(ticks));
        M.recordTime = 1;
    }
}

// The stamp of an object: for a stroke with time stamps the tick at which it began.
int32_t StampOf(const PageDocImpl& M, const ObjectBase* object) {
    if (object->GetType() != ObjectBase::TYPE_STROKE) return M.recordTime;
    const auto* stroke = static_cast<const ObjectStroke*>(object);
    const int32_t* times = stroke->GetTimeStamp();
    const int count = stroke->GetPointCount();
    // A stroke without points has no duration, whatever its time stamps.
    if (!times || count <= 0) return M.recordTime;
    const int64_t duration = (int64_t{times[count - 1]} - times[0]) / 10;
    const int64_t stamp = int64_t{M.recordTime} - duration;
    if (stamp < INT32_MIN) return INT32_MIN;
    if (stamp > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(stamp);
}

bool StampObject(const PageDocImpl& M, ObjectBase* object, const char* operation) {
    if (!M.recording) {
        object->SetCreateTimeStamp(M.recordTime);
        object->SetRecorded(false);
        return true;
    }
    const int32_t stamp = StampOf(M, object);
    if (!object->SetCreateTimeStamp(stamp)) {
        ORVI_DOC_LOG("%s - object->SetCreateTimeStamp(%d)", operation, stamp);
        return false;
    }
    return true;
}

// The objects of a list in order; false (E_OUT_OF_MEMORY) when there is no room for them.
bool Snapshot(const ObjectList* list, std::vector<ObjectBase*>* objects) {
    const int count = list ? list->GetCount() : 0;
    try {
        objects->reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    Doc::ForEachObject(list, [&](ObjectBase* object) {
        if (objects->size() < objects->capacity()) objects->push_back(object);
        return true;
    });
    return true;
}

// Takes back an append the history refused: each of the objects that the layer holds now but
// did not hold before goes back to the caller, detached and unbound.
void UndoAppend(LayerDoc* layer, ObjectBase* const* added, size_t count) {
    LastErrorKeeper keep;
    LayerDocImpl* body = layer->GetImpl();
    for (size_t i = 0; i < count; ++i) {
        if (body->objectList.GetIndex(added[i]) >= 0) body->DetachObject(added[i]);
    }
}

// Takes back a removal the history refused: every object of before that the layer lost is put
// back at its old place, and the selection is what it was. Must run while the object registry is
// locked, so nothing removed has been deleted yet.
void UndoRemoval(LayerDoc* layer, const std::vector<ObjectBase*>& before,
                 const std::vector<ObjectBase*>& selected) {
    LastErrorKeeper keep;
    LayerDocImpl* body = layer->GetImpl();
    for (size_t i = 0; i < before.size(); ++i) {
        ObjectBase* object = before[i];
        if (body->objectList.GetIndex(object) < 0) {
            body->InsertObject(object, static_cast<int>(i));
        }
    }
    body->selectObject.RemoveAll();
    for (ObjectBase* object : selected) body->selectObject.Add(object);
}

bool LostAny(const LayerDoc* layer, const std::vector<ObjectBase*>& before) {
    const ObjectList* list = layer->GetObjectList();
    for (ObjectBase* object : before) {
        if (list->GetIndex(object) < 0) return true;
    }
    return false;
}

bool Matches(const ObjectBase* object, int typeMask) {
    const int type = object->GetType();
    return type >= 1 && type <= 5 && (typeMask & (1 << (type - 1))) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

ObjectBase* PageDoc::CreateObject(ObjectBase::Type type) {
    return CreateObject(type, false);
}

ObjectBase* PageDoc::CreateObject(ObjectBase::Type type, bool templateProperty) {
    ORVI_DOC_LOG("CreateObject - %d", static_cast<int>(type));
    return Doc::MakeObject(type, templateProperty);
}

// ---------------------------------------------------------------------------------------------
// Putting objects on the page

namespace {

// The checks before one object goes on the current layer, then its place on the record clock;
// op names the operation in the log lines.
bool PrepareNewObject(PageDocImpl& M, ObjectBase* object, const char* op) {
    if (!object) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "%s - object is NULL.", op);
    if (Doc::HasAttachRecord(object) || IsOnPage(M, object)) {
        return ORVI_FAIL(Doc::kFail, E_ALREADY_SET, "%s - This object is attached already.", op);
    }
    if (HoldsAttachedChild(M, object)) {
        return ORVI_FAIL(Doc::kFail, E_ALREADY_SET,
                         "%s - The objectContainer includes the object that attached already.", op);
    }
    if (!M.currentLayer) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    AdvanceRecordClock(M, op);
    return StampObject(M, object, op);
}

}  // namespace

bool PageDoc::AppendObject(ObjectBase* object) {
    PAGE_ENTRY("AppendObject");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_LOAD_OR(false, "AppendObject - this->LoadObject()");
    PageDocImpl& M = *m_impl;
    if (!PrepareNewObject(M, object, "AppendObject")) return false;
    if (!M.currentLayer->AppendObject(object)) {
        ORVI_DOC_LOG("AppendObject - currentLayer->AppendObject(%p)", static_cast<void*>(object));
        UndoAppend(M.currentLayer, &object, 1);
        return false;
    }
    return true;
}

bool PageDoc::AppendObjectList(ObjectList* list) {
    PAGE_ENTRY("AppendObjectList");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_LOAD_OR(false, "AppendObjectList - this->LoadObject()");
    PageDocImpl& M = *m_impl;
    if (!list) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "AppendObjectList - objectList is NULL.");
    }
    std::vector<ObjectBase*> objects;
    const int count = list->GetCount();
    try {
        objects.reserve(static_cast<size_t>(count > 0 ? count : 0));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    bool checked = Doc::ForEachObject(list, [&](ObjectBase* object) {
        if (!object) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
        if (Doc::HasAttachRecord(object) || IsOnPage(M, object)) {
            return ORVI_FAIL(Doc::kFail, E_ALREADY_SET,
                             "AppendObjectList - The objectList includes the object that attached "
                             "already.");
        }
        if (HoldsAttachedChild(M, object)) {
            return ORVI_FAIL(Doc::kFail, E_ALREADY_SET,
                             "AppendObjectList - The objectContainer includes the object that "
                             "attached already.");
        }
        if (objects.size() < objects.capacity()) objects.push_back(object);
        return true;
    });
    if (!checked) return false;
    if (!M.currentLayer) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    AdvanceRecordClock(M, "AppendObjectList");
    for (ObjectBase* object : objects) {
        if (!StampObject(M, object, "AppendObjectList")) return false;
    }
    if (!M.currentLayer->AppendObjectList(list)) {
        ORVI_DOC_LOG("AppendObjectList - currentLayer->AppendObjectList(%p)",
                     static_cast<void*>(list));
        UndoAppend(M.currentLayer, objects.data(), objects.size());
        return false;
    }
    return true;
}

bool PageDoc::InsertObject(ObjectBase* object, int index) {
    PAGE_ENTRY("InsertObject");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_LOAD_OR(false, "InsertObject - Failed to LoadObject()");
    PageDocImpl& M = *m_impl;
    if (!PrepareNewObject(M, object, "InsertObject")) return false;
    if (!M.currentLayer->InsertObject(object, index)) {
        ORVI_DOC_LOG("InsertObject - currentLayer->InsertObject(%p,%d)", static_cast<void*>(object),
                     index);
        UndoAppend(M.currentLayer, &object, 1);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Taking objects off the page

bool PageDoc::RemoveObject(ObjectBase* object) {
    PAGE_ENTRY("RemoveObject");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_REFUSE_UNLOADED(false);
    LayerDoc* layer = m_impl->currentLayer;
    if (!layer) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    // Held while the layer releases the object, so that a refused removal can put it back.
    ObjectInstanceManagerLock hold;
    std::vector<ObjectBase*> before;
    std::vector<ObjectBase*> selected;
    if (!Snapshot(layer->GetObjectList(), &before) ||
        !Snapshot(layer->GetSelectedObject(), &selected)) {
        return false;
    }
    if (layer->RemoveObject(object)) return true;
    if (LostAny(layer, before)) UndoRemoval(layer, before, selected);
    return false;
}

bool PageDoc::DetachObject(ObjectBase* object) {
    PAGE_ENTRY("DetachObject");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_REFUSE_UNLOADED(false);
    LayerDoc* layer = m_impl->currentLayer;
    if (!layer) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    if (!object) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "DetachObject - ( object == NULL )");
    }
    // An object that is not on the current layer is not the page's to hand back.
    if (layer->GetImpl()->objectList.GetIndex(object) < 0) return false;
    ObjectInstanceManagerLock hold;
    std::vector<ObjectBase*> before;
    std::vector<ObjectBase*> selected;
    if (!Snapshot(layer->GetObjectList(), &before) ||
        !Snapshot(layer->GetSelectedObject(), &selected)) {
        return false;
    }
    if (layer->DetachObject(object)) return true;
    if (LostAny(layer, before)) UndoRemoval(layer, before, selected);
    return false;
}

bool PageDoc::RemoveAllObject() {
    PAGE_ENTRY("RemoveAllObject");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_LOAD_OR(false, "RemoveAllObject - Failed to LoadObject()");
    LayerDoc* layer = m_impl->currentLayer;
    if (!layer) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    ObjectInstanceManagerLock hold;
    std::vector<ObjectBase*> before;
    std::vector<ObjectBase*> selected;
    if (!Snapshot(layer->GetObjectList(), &before) ||
        !Snapshot(layer->GetSelectedObject(), &selected)) {
        return false;
    }
    if (layer->RemoveAllObject()) return true;
    if (LostAny(layer, before)) UndoRemoval(layer, before, selected);
    return false;
}

bool PageDoc::RemoveSelectedObject() {
    PAGE_ENTRY("RemoveSelectedObject");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    // An unloaded page has nothing selected.
    if (!m_impl->objectLoaded) return true;
    LayerDoc* layer = m_impl->currentLayer;
    if (!layer) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    ObjectInstanceManagerLock hold;
    std::vector<ObjectBase*> before;
    std::vector<ObjectBase*> selected;
    if (!Snapshot(layer->GetObjectList(), &before) ||
        !Snapshot(layer->GetSelectedObject(), &selected)) {
        return false;
    }
    if (layer->RemoveObjectList(layer->GetSelectedObject())) return true;
    if (LostAny(layer, before)) UndoRemoval(layer, before, selected);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Lookups

ObjectBase* PageDoc::GetObject(int index) {
    PAGE_ENTRY("GetObject");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(nullptr, "GetObject - Failed to LoadObject()");
    if (!m_impl->currentLayer) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_STATE);
    return m_impl->currentLayer->GetObject(index);
}

const ObjectList* PageDoc::GetObjectList() {
    PAGE_ENTRY("GetObjectList");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_LOAD_OR(nullptr, "GetObjectList - Failed to LoadObject()");
    if (!m_impl->currentLayer) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_STATE);
    return m_impl->currentLayer->GetObjectList();
}

namespace {

// Refills the page's filtered list with the objects of the layer that pass the test.
template <class Test>
const ObjectList* Filter(PageDocImpl& M, Test test) {
    ObjectList& out = M.filteredObjectList;
    out.RemoveAll();
    if (!M.currentLayer) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_STATE);
    const bool filled = Doc::ForEachObject(
        M.currentLayer->GetObjectList(),
        [&](ObjectBase* object) { return !(object && test(object)) || out.Add(object); });
    if (!filled) return nullptr;
    return &out;
}

}  // namespace

const ObjectList* PageDoc::GetObjectList(int typeMask) {
    PAGE_ENTRY("GetObjectList2");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(nullptr, "GetObjectList2 - Failed to LoadObject()");
    return Filter(*m_impl, [&](const ObjectBase* object) { return Matches(object, typeMask); });
}

const ObjectList* PageDoc::GetObjectList(int typeMask, const String* key, int value) {
    PAGE_ENTRY("GetObjectList3");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(nullptr, "GetObjectList3 - Failed to LoadObject()");
    LastErrorKeeper keep;  // a missing key is no failure of the query
    return Filter(*m_impl, [&](const ObjectBase* object) {
        return Matches(object, typeMask) && object->GetExtraDataInt(key) == value;
    });
}

const ObjectList* PageDoc::GetObjectList(int typeMask, const String* key, const String* value) {
    PAGE_ENTRY("GetObjectList4");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(nullptr, "GetObjectList4 - Failed to LoadObject()");
    LastErrorKeeper keep;
    return Filter(*m_impl, [&](const ObjectBase* object) {
        if (!Matches(object, typeMask) || !object->HasExtraDataString(key)) return false;
        const String* stored = object->GetExtraDataString(key);
        if (!value || !stored) return !value && !stored;
        return stored->CompareTo(value) == 0;
    });
}

const ObjectList* PageDoc::GetTemplateObjectList() {
    PAGE_ENTRY("GetTemplateObjectList");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(nullptr, "GetTemplateObjectList - Failed to LoadObject()");
    if (!m_impl->currentLayer) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_STATE);
    return m_impl->currentLayer->GetTemplateObjectList();
}

int PageDoc::GetObjectCount(bool includeHidden) {
    PAGE_ENTRY("GetObjectCount");
    ORVI_BODY_OR(0, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_LOAD_OR(0, "GetObjectCount - Failed to LoadObject()");
    if (!m_impl->currentLayer) return ORVI_FAIL_AS(0, Doc::kFail, E_INVALID_STATE);
    const ObjectList* list = m_impl->currentLayer->GetObjectList();
    if (includeHidden) return list->GetCount();
    int visible = 0;
    Doc::ForEachObject(list, [&](const ObjectBase* object) {
        if (object && object->IsVisible()) ++visible;
        return true;
    });
    return visible;
}

ObjectBase* PageDoc::GetObjectByRuntimeHandle(int handle) {
    PAGE_ENTRY("GetObjectByRuntimeHandle");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(nullptr, "GetObjectByRuntimeHandle - Failed to LoadObject()");
    if (!m_impl->currentLayer) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_STATE);
    return m_impl->currentLayer->GetObjectByRuntimeHandle(handle);
}

int PageDoc::GetObjectIndex(ObjectBase* object) const {
    PAGE_ENTRY("GetObjectIndex");
    ORVI_BODY_OR(-1, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_REFUSE_UNLOADED(-1);
    if (!m_impl->currentLayer) return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_STATE);
    return m_impl->currentLayer->GetObjectIndex(object);
}

}  // namespace Orvi
