// The page's layers: adding, inserting, removing and moving them (each recorded for undo while
// the page is attached), the current layer, lookups, names and event-forward flags. A change
// that the history refuses is taken back, so the list is as it was when false is returned.
#include <new>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageCommands.h"
#include "PageDoc/PageDocCommon.h"
#include "_HistoryManager/HistoryManager.h"
#include "_PageInstanceManager/LayerInstanceManager.h"
#include "orvi/Handle.h"
#include "orvi/PageDoc.h"

namespace Orvi {

namespace {

// The layer with the id and its index; false when none has it (or a null entry ends the walk,
// logged as the operation's name).
bool FindLayer(const PageDocImpl& M, int id, const char* operation, LayerDoc** layer, int* index) {
    for (int i = 0, n = M.layerList.GetCount(); i < n; ++i) {
        auto* entry = static_cast<LayerDoc*>(M.layerList.Get(i));
        if (!entry) {
            if (operation) ORVI_DOC_LOG("%s - M->layerList.Get(%d)", operation, i);
            return false;
        }
        if (entry->GetId() == id) {
            *layer = entry;
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

// Holds the layer registry for a scope: a layer released meanwhile is deleted only afterwards.
class LayerRegistryLock {
public:
    LayerRegistryLock() { LayerInstanceManager::Lock(); }
    ~LayerRegistryLock() { LayerInstanceManager::Unlock(); }
    LayerRegistryLock(const LayerRegistryLock&) = delete;
    LayerRegistryLock& operator=(const LayerRegistryLock&) = delete;
};

// Adds a new layer with the id at the index (the count appends) and records it while attached;
// a layer the history refuses goes again.
bool AddLayer(PageDocImpl& M, int id, int index, bool appending) {
    const char* name = appending ? "AppendLayer" : "InsertLayer";
    if (id < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "%s - The id is minus.", name);
    LayerDoc* existing = nullptr;
    if (FindLayer(M, id, name, &existing, nullptr)) {
        return ORVI_FAIL(Doc::kFail, E_ALREADY_SET, "%s - The id is already exist.", name);
    }
    HistoryManager* history = M.History();
    if (M.attachedHandle && !history) return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND);

    std::unique_ptr<LayerDoc> made(new (std::nothrow) LayerDoc());
    if (!made) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    if (!made->Construct(id)) return false;
    const bool added = appending ? M.AppendLayer(made.get()) : M.InsertLayer(made.get(), index);
    if (!added) return false;
    LayerDoc* layer = made.release();  // the page's registry reference holds it now
    if (!history) return true;

    HistoryCommand command = M.NewCommand(COMMAND_PAGE_INSERT_LAYER, &Doc::ApplyInsertLayer);
    command.undoData.w[0].SetPtr(layer);
    command.redoData.w[0].SetPtr(layer);
    command.redoData.w[1].SetInt(index);
    if (history->AddCommand(&command)) return true;
    // Refused: the layer goes again (with the page's reference, the last one).
    LastErrorKeeper keep;
    M.RemoveLayer(layer);
    return false;
}

}  // namespace

bool PageDoc::AppendLayer(int id) {
    PAGE_ENTRY("AppendLayer");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_LOAD_OR(false, "AppendLayer - Failed to LoadObject()");
    return AddLayer(*m_impl, id, m_impl->layerList.GetCount(), true);
}

bool PageDoc::InsertLayer(int id, int index) {
    PAGE_ENTRY("InsertLayer");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_LOAD_OR(false, "InsertLayer - Failed to LoadObject()");
    const int count = m_impl->layerList.GetCount();
    if (index < 0 || index > count) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE, "InsertLayer - The Index(%d) is out of range.",
                         index);
    }
    return AddLayer(*m_impl, id, index, false);
}

bool PageDoc::RemoveLayer(int id) {
    PAGE_ENTRY("RemoveLayer");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_LOAD_OR(false, "RemoveLayer - Failed to LoadObject()");
    PageDocImpl& M = *m_impl;
    if (M.layerList.GetCount() == 1) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "RemoveLayer - There is only one layer. You can't remove all layer.");
    }
    LayerDoc* layer = nullptr;
    int index = -1;
    if (!FindLayer(M, id, nullptr, &layer, &index)) return true;
    if (!M.attachedHandle) return M.RemoveLayer(layer);
    HistoryManager* history = M.History();
    if (!history) return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND);

    HistoryCommand command = M.NewCommand(COMMAND_PAGE_REMOVE_LAYER, &Doc::ApplyRemoveLayer);
    command.undoData.w[0].SetPtr(layer);
    command.undoData.w[1].SetInt(index);
    command.redoData.w[0].SetPtr(layer);
    // The registry is held from the page's release of the layer until the history has taken its
    // own reference (or the layer is back), so the layer is never deleted in between.
    LayerRegistryLock hold;
    LayerDoc* const current = M.currentLayer;
    const int32_t currentId = M.currentLayerId;
    if (!M.RemoveLayer(layer)) return false;
    if (history->AddCommand(&command)) return true;
    // Refused: the layer goes back where it was, current again if it was.
    LastErrorKeeper keep;
    M.InsertLayer(layer, index);
    M.currentLayer = current;
    M.currentLayerId = currentId;
    return false;
}

bool PageDoc::MoveLayerIndex(int id, int step) {
    PAGE_ENTRY("MoveLayerIndex");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_LOAD_OR(false, "MoveLayerIndex - Failed to LoadObject()");
    PageDocImpl& M = *m_impl;
    if (step == 0) return true;
    LayerDoc* layer = nullptr;
    int index = -1;
    if (!FindLayer(M, id, "MoveLayerIndex", &layer, &index)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "MoveLayerIndex -The layer is not existed in this page");
    }
    const int count = M.layerList.GetCount();
    if ((index == 0 && step < 0) || (index == count - 1 && step > 0)) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE,
                         "MoveLayerIndex -The layer index is %d, but step is %d.", index, step);
    }
    if (!M.attachedHandle) return M.MoveLayerIndex(layer, &step);
    HistoryManager* history = M.History();
    if (!history) return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND);
    if (!M.MoveLayerIndex(layer, &step)) return false;
    HistoryCommand command = M.NewCommand(COMMAND_PAGE_MOVE_LAYER, &Doc::ApplyMoveLayer);
    command.undoData.w[0].SetPtr(layer);
    command.undoData.w[1].SetInt(-step);
    command.redoData.w[0].SetPtr(layer);
    command.redoData.w[1].SetInt(step);
    if (history->AddCommand(&command)) return true;
    LastErrorKeeper keep;
    int back = -step;
    M.MoveLayerIndex(layer, &back);
    return false;
}

bool PageDoc::SetCurrentLayer(int id) {
    PAGE_ENTRY("SetCurrentLayer");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_EDIT_HOLD();
    PAGE_LOAD_OR(false, "SetCurrentLayer - Failed to LoadObject()");
    PageDocImpl& M = *m_impl;
    LayerDoc* layer = nullptr;
    if (!FindLayer(M, id, "SetCurrentLayer", &layer, nullptr)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    if (M.currentLayer) M.currentLayer->SelectObject(static_cast<const ObjectBase*>(nullptr));
    M.currentLayer = layer;
    M.currentLayerId = id;
    return true;
}

int PageDoc::GetCurrentLayerId() const {
    ORVI_BODY_OR(-1, Doc::kFail);
    PAGE_CHECK_THREAD();
    return m_impl->currentLayerId;
}

int PageDoc::GetLayerIndex(int id) {
    PAGE_ENTRY("GetLayerIndex");
    ORVI_BODY_OR(0, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(0, "GetLayerIndex - Failed to LoadObject()");
    LayerDoc* layer = nullptr;
    int index = -1;
    if (!FindLayer(*m_impl, id, "GetLayerIndex", &layer, &index)) {
        return ORVI_FAIL_AS(-1, Doc::kFail, E_INVALID_ARG);
    }
    return index;
}

int PageDoc::GetLayerIdByIndex(int index) {
    PAGE_ENTRY("GetLayerIdByIndex");
    ORVI_BODY_OR(0, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(0, "GetLayerIdByIndex - Failed to LoadObject()");
    const PageDocImpl& M = *m_impl;
    const auto* layer = index >= 0 && index < M.layerList.GetCount()
                            ? static_cast<const LayerDoc*>(M.layerList.Get(index))
                            : nullptr;
    if (!layer) {
        ORVI_DOC_LOG("GetLayerIdByIndex - layer = NULL");
        return ORVI_FAIL_AS(-1, kSilentFail, E_OUT_OF_RANGE);
    }
    return layer->GetId();
}

int PageDoc::GetLayerCount() {
    PAGE_ENTRY("GetLayerCount");
    ORVI_BODY_OR(0, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(0, "GetLayerCount - Failed to LoadObject()");
    return m_impl->layerList.GetCount();
}

bool PageDoc::SetLayerName(int id, const String* name) {
    PAGE_ENTRY("SetLayerName");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(false, "SetLayerName - Failed to LoadObject()");
    LayerDoc* layer = nullptr;
    if (!FindLayer(*m_impl, id, "SetLayerName", &layer, nullptr)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    return layer->SetName(name);
}

const String* PageDoc::GetLayerName(int id) {
    PAGE_ENTRY("GetLayerName");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(nullptr, "GetLayerName - Failed to LoadObject()");
    LayerDoc* layer = nullptr;
    if (!FindLayer(*m_impl, id, "GetLayerName", &layer, nullptr)) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG);
    }
    return layer->GetName();
}

bool PageDoc::SetLayerEventForwardEnabled(int id, bool enable) {
    PAGE_ENTRY("SetLayerEventForwardEnabled");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(false, "SetLayerEventForwardEnabled - Failed to LoadObject()");
    LayerDoc* layer = nullptr;
    if (!FindLayer(*m_impl, id, "SetLayerEventForwardEnabled", &layer, nullptr)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    layer->SetEventForwardEnabled(enable);
    return true;
}

bool PageDoc::IsLayerEventForwardEnabled(int id) {
    PAGE_ENTRY("IsLayerEventForwardEnabled");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_LOAD_OR(false, "IsLayerEventForwardEnabled - Failed to LoadObject()");
    LayerDoc* layer = nullptr;
    if (!FindLayer(*m_impl, id, "IsLayerEventForwardEnabled", &layer, nullptr)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    return layer->IsEventForwardEnabled();
}

bool PageDoc::GetKnownLayerIds(std::vector<int>* ids) const try {
    PAGE_ENTRY("GetKnownLayerIds");
    if (!ids) return false;
    ids->clear();
    ORVI_BODY_OR(false, Doc::kFail);
    const PageDocImpl& M = *m_impl;
    if (!M.objectLoaded) {
        if (!M.unloadedLayerIdsKnown) return false;
        *ids = M.unloadedLayerIds;
        return true;
    }
    for (int i = 0; i < M.layerList.GetCount(); ++i) {
        const auto* layer = static_cast<const LayerDoc*>(M.layerList.Get(i));
        if (!layer) {
            ids->clear();
            return false;
        }
        ids->push_back(layer->GetId());
    }
    return true;
} catch (const std::bad_alloc&) {
    ids->clear();
    return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
}

bool PageDoc::IsLayerChanged() const {
    PAGE_ENTRY("IsLayerChanged");
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->layerChanged;
}

void PageDoc::ClearChangedFlagOfLayer() {
    PAGE_ENTRY("ClearChangedFlagOfLayer");
    if (m_impl) m_impl->layerChanged = false;
}

}  // namespace Orvi
