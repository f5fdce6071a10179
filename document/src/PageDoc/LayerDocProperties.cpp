// The layer's properties, its attachment to the page, its changed flag and copying one layer
// into another.
#include <memory>
#include <new>
#include <unordered_set>

#include "ObjectList/ListWalk.h"
#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "_Common/DocLog.h"
#include "_HistoryManager/HistoryManager.h"
#include "_ObjectFactory/ObjectFactory.h"
#include "orvi/Handle.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"

namespace Orvi {

bool LayerDoc::SetName(const String* name) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (name && name->GetLength() > kMaxNameLength) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "SetName - the name is longer than %d",
                         kMaxNameLength);
    }
    m_impl->changed = true;
    if (!name) {
        m_impl->layerName.reset();
        return true;
    }
    if (!m_impl->layerName) {
        std::unique_ptr<String> made(new (std::nothrow) String());
        if (!made) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        if (!made->Construct(name)) return false;
        m_impl->layerName = std::move(made);
        return true;
    }
    return m_impl->layerName->Set(name);
}

const String* LayerDoc::GetName() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->layerName.get();
}

int LayerDoc::GetId() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->layerId;
}

bool LayerDoc::SetPrivateHistory(int historyId) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!m_impl->HasHistory()) return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND);
    if (!m_impl->attachedHandle->historyManager->AddHistory(historyId)) return false;
    m_impl->historyManagerId = historyId;
    m_impl->attachedHandle->historyManagerId = historyId;
    return true;
}

int LayerDoc::GetHistoryManagerId() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->historyManagerId;
}

void LayerDoc::SetTransparency(int transparency) {
    if (!m_impl) return;
    const auto value = static_cast<uint8_t>(transparency);
    if (value == m_impl->transparency) return;
    m_impl->transparency = value;
    m_impl->changed = true;
}

int LayerDoc::GetTransparency() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->transparency;
}

void LayerDoc::SetBgColor(int color) {
    if (!m_impl || color == m_impl->bgColor) return;
    m_impl->bgColor = color;
    m_impl->changed = true;
}

int LayerDoc::GetBgColor() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    return m_impl->bgColor;
}

void LayerDoc::SetEventForwardEnabled(bool enabled) {
    if (!m_impl || enabled == m_impl->eventForwardEnabled) return;
    m_impl->eventForwardEnabled = enabled;
    m_impl->changed = true;
}

bool LayerDoc::IsEventForwardEnabled() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->eventForwardEnabled;
}

bool LayerDoc::IsTextOnly() const {
    ORVI_BODY_OR(false, Doc::kFail);
    if (m_impl->objectList.GetCount() <= 0) return false;
    return Doc::VisitItems(m_impl->objectList, [](const ObjectBase* object) {
        switch (object->GetType()) {
            case ObjectBase::TYPE_TEXT_BOX:
                return true;
            case ObjectBase::TYPE_CONTAINER: {
                const auto* container = static_cast<const ObjectContainer*>(object);
                return container->GetObjectCount(true) == 0 || container->IsTextOnly();
            }
            default:
                return false;
        }
    });
}

bool LayerDoc::IsChanged() const {
    ORVI_BODY_OR(false, Doc::kFail);
    if (m_impl->changed) return true;
    bool* told = m_impl->ObjectsChangedCell();
    if (told && !*told) return false;  // no object changed since the objects were last found so
    const bool changed = !Doc::VisitItems(
        m_impl->objectList, [](const ObjectBase* object) { return !object->IsChanged(); });
    if (told && !changed) *told = false;
    return changed;
}

void LayerDoc::ClearChangedFlag() {
    if (!m_impl) return;
    m_impl->changed = false;
    bool* told = m_impl->ObjectsChangedCell();
    if (told && !*told) return;
    Doc::ForEachObject(m_impl->objectList, [](ObjectBase* object) { object->ClearChangedFlag(); });
    if (told) *told = false;
}

void LayerDoc::OnAttach(const AttachedHandle* record) {
    if (!m_impl) return;
    if (!record) {
        m_impl->attachedHandle.reset();
        return;
    }
    if (!m_impl->attachedHandle) {
        m_impl->attachedHandle.reset(new (std::nothrow) AttachedHandle());
        if (!m_impl->attachedHandle) {
            ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            return;
        }
    }
    if (record != m_impl->attachedHandle.get()) m_impl->attachedHandle->CopyFrom(*record);
    m_impl->attachedHandle->layerObjectsChanged = m_impl->NewObjectsChangedCell();
    m_impl->attachedHandle->layerId = m_impl->layerId;
    m_impl->attachedHandle->historyManagerId = m_impl->historyManagerId;
    const intptr_t address = m_impl->attachedHandle->ToAddress();
    Doc::ForEachObject(m_impl->objectList,
                       [address](ObjectBase* object) { object->OnAttach(address); });
}

void LayerDoc::OnDetach() {
    if (!m_impl) return;
    Doc::ForEachObject(m_impl->objectList, [](ObjectBase* object) { object->OnDetach(); });
    m_impl->attachedHandle.reset();
}

AttachedHandle* LayerDoc::GetAttachedHandle() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->attachedHandle.get();
}

void LayerDoc::SetUnloading() {
    if (m_impl) m_impl->unloading = true;
}

void LayerDoc::ChangeInternalDirectory(const String* internalDirectory,
                                       const String* cacheFolderName) {
    if (!m_impl) return;
    if (m_impl->attachedHandle) {
        m_impl->attachedHandle->SetInternalDirectory(internalDirectory);
        m_impl->attachedHandle->SetCacheFolderName(cacheFolderName);
    }
    Doc::ForEachObject(m_impl->objectList, [&](ObjectBase* object) {
        object->ChangeInternalDirectory(internalDirectory, cacheFolderName);
    });
}

bool LayerDoc::Copy(const LayerDoc* source) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!source || !source->m_impl) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    ORVI_DOC_LOG(">>> Copy Start : %p", static_cast<void*>(this));
    if (source != this) {
        SetName(source->m_impl->layerName.get());
        SetTransparency(source->m_impl->transparency);
        SetBgColor(source->m_impl->bgColor);
        SetEventForwardEnabled(source->m_impl->eventForwardEnabled);
        // The source's objects are listed before this layer empties, in case they are the same.
        std::unique_ptr<ObjectList> copies(new (std::nothrow) ObjectList());
        if (!copies) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        if (!copies->Construct()) return false;
        m_impl->RemoveAllObject();
        // An object that cannot be made, copied or taken fails the copy; the rest is copied.
        bool whole = true;
        Doc::ForEachObject(source->m_impl->objectList, [&](const ObjectBase* original) {
            ObjectBase* made = Doc::MakeObject(original->GetType(), false);
            if (!made) {
                whole = ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY, "Copy - an object was not made");
                return;
            }
            if (!made->Copy(original)) whole = false;
            if (!copies->Add(made)) {
                whole = false;
                delete made;
            }
        });
        if (copies->GetCount() > 0 && !AppendObjectList(copies.get())) {
            whole = false;
            // Objects the layer could not take are not left without a holder.
            LastErrorKeeper keep;
            std::unordered_set<const ObjectBase*> taken;
            try {
                Doc::ForEachObject(m_impl->objectList,
                                   [&](const ObjectBase* object) { taken.insert(object); });
                Doc::ForEachObject(*copies, [&](ObjectBase* made) {
                    if (!taken.count(made)) delete made;
                });
            } catch (const std::bad_alloc&) {
                Doc::ForEachObject(*copies, [&](ObjectBase* made) {
                    if (!taken.count(made) && m_impl->objectList.GetIndex(made) < 0) delete made;
                });
            }
        }
        if (!whole) {
            m_impl->changed = true;
            return false;
        }
    }
    m_impl->changed = true;
    ORVI_DOC_LOG("<<< Copy End : %p", static_cast<void*>(this));
    return true;
}

}  // namespace Orvi
