// The page body: background picture and colour, the layer list, extra data, and the page's
// history manager and string table.
#include "PageDoc/PageDocImpl.h"

#include <new>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageCommands.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/EditLock.h"
#include "_Common/LogText.h"
#include "_HistoryManager/HistoryManager.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_PageInstanceManager/LayerInstanceManager.h"
#include "_StringIDManager/StringIDManager.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"

namespace Orvi {

namespace {

void Retire(Bitmap** current, int32_t count, std::vector<Bitmap*>* retired) {
    if (!*current) return;
    if (count <= 0) {
        BitmapFactory::DestroyBitmap(*current);
    } else {
        try {
            retired->push_back(*current);
        } catch (const std::bad_alloc&) {
            // No room to keep it aside: it is left alive rather than freed under its holders.
        }
    }
    *current = nullptr;
}

void DestroyAll(std::vector<Bitmap*>* bitmaps) {
    for (Bitmap* bitmap : *bitmaps) BitmapFactory::DestroyBitmap(bitmap);
    bitmaps->clear();
}

std::unique_ptr<Mutex> NewMutex() {
    std::unique_ptr<Mutex> mutex(new (std::nothrow) Mutex());
    if (mutex && !mutex->Construct()) mutex.reset();
    return mutex;
}

}  // namespace

PageDocImpl::PageDocImpl() {
    Doc::RegisterPageCommandRules();
    uuid.reset(new (std::nothrow) String());
    bundle.reset(new (std::nothrow) Bundle());
    const int64_t now = Doc::GetCurrentTimeMicroseconds();
    lastEditedTime = now;
    recordLastTime = now;
    bgImageMutex = NewMutex();
    editLock.reset(new (std::nothrow) EditLock());
    constructed = tagList.Construct() && layerList.Construct() && positionResultList.Construct() &&
                  closedCurveResultList.Construct() && rectResultList.Construct() &&
                  historyUpdateObjectList.Construct() && filteredObjectList.Construct() && uuid &&
                  uuid->Construct() && bundle && bundle->Construct() && bgImageMutex && editLock;
}

PageDocImpl::~PageDocImpl() {
    uuid.reset();
    templateUri.reset();
    attachedHandle.reset();
    if (thumbnail) BitmapFactory::DestroyBitmap(thumbnail);
    DestroyAll(&retiredThumbnails);
    thumbnailUri.reset();
    if (bgImageMutex) bgImageMutex->Lock();
    if (bgImage) BitmapFactory::DestroyBitmap(bgImage);
    bgImage = nullptr;
    DestroyAll(&retiredBackgrounds);
    if (bgImageMutex) bgImageMutex->Unlock();
    bgImageUri.reset();
    if (lastEditedImage) BitmapFactory::DestroyBitmap(lastEditedImage);
    DestroyAll(&retiredLastEditedImages);
    lastEditedImageUri.reset();
    bundle.reset();
    for (int i = 0, n = tagList.GetCount(); i < n; ++i) {
        delete static_cast<String*>(tagList.Get(i));
    }
    tagList.RemoveAll();
    historyManager.reset();
    // A page is deleted once nobody holds it, so nobody can hold its edit lock either; the lock
    // is not taken here, since the deletion runs under the page registry's lock, which a holder
    // of the edit lock may take (PageDoc::IsExist).
    for (int i = 0, n = layerList.GetCount(); i < n; ++i) {
        auto* layer = static_cast<LayerDoc*>(layerList.Get(i));
        if (closed) {
            layer->SetUnloading();
            LayerInstanceManager::Remove(layer);
        } else {
            layer->OnDetach();
            LayerInstanceManager::Release(layer);
        }
    }
    layerList.RemoveAll();
    stringIDManager.reset();
}

HistoryCommand PageDocImpl::NewCommand(int32_t type, HistoryCallback callback) const {
    HistoryCommand command;
    command.callback = callback;
    command.commandType = type;
    command.target.object = owner;
    command.target.objectBody = const_cast<PageDocImpl*>(this);
    command.target.pageId = uuid.get();
    return command;
}

// ---------------------------------------------------------------------------------------------
// Pictures handed out

void PageDocImpl::RetireThumbnail() {
    Retire(&thumbnail, thumbnailRefCount, &retiredThumbnails);
}

void PageDocImpl::RetireBackground() {
    Retire(&bgImage, bgImageRefCount, &retiredBackgrounds);
}

void PageDocImpl::RetireLastEditedImage() {
    Retire(&lastEditedImage, lastEditedImageRefCount, &retiredLastEditedImages);
}

void PageDocImpl::ReleaseCounted(Bitmap** current, int32_t* count, std::vector<Bitmap*>* retired,
                                 bool keepCurrent) {
    if (*count <= 0) return;
    if (--*count > 0) return;
    DestroyAll(retired);
    if (!keepCurrent && *current) {
        BitmapFactory::DestroyBitmap(*current);
        *current = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Background

bool PageDocImpl::SetImage(MediaFileManager* store, const String* path, int newBgWidth,
                           int newBgRotation) {
    changed = true;
    bgImageChanged = true;
    int newId = -1;
    std::unique_ptr<String> newUri;
    if (path) {
        if (store) {
            newId = store->Bind(path);
            if (newId == -1) {
                ORVI_DOC_LOG("SetImage - mediaFileManager->Bind(%s) failed", Doc::LogString(path));
                return false;
            }
        }
        newUri.reset(new (std::nothrow) String());
        bool made = newUri != nullptr;
        if (!made) {
            ORVI_DOC_LOG("SetImage -- bgImageUri -- out of memory");
            ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        } else if (!newUri->Construct()) {
            ORVI_DOC_LOG("SetImage -- bgImageUri->Construct() failed");
            made = false;
        } else if (store && newId != -1) {
            if (!store->GetFilePathById(newId, newUri.get())) {
                ORVI_DOC_LOG("SetImage - GetTempFilepathById() failed");
                made = false;
            }
        } else if (!newUri->Set(path)) {
            ORVI_DOC_LOG("SetImage - bgImageUri->Set() failed");
            made = false;
        }
        if (!made) {
            LastErrorKeeper keep;
            if (newId != -1) store->Release(newId);
            return false;
        }
    }
    // The new picture is held; now the old one goes.
    if (bgImageUriMediaId != -1 && store) {
        if (!store->Release(bgImageUriMediaId)) {
            ORVI_DOC_LOG("SetImage - mediaFileManager->Release(%d) == false", bgImageUriMediaId);
            LastErrorKeeper keep;
            if (newId != -1) store->Release(newId);
            return false;
        }
    }
    RetireBackground();
    bgImageUriMediaId = newId;
    bgImageUri = std::move(newUri);
    bgWidth = newBgWidth;
    bgRotation = newBgRotation;
    volatileBackground = false;
    return true;
}

bool PageDocImpl::SetVolatileBackgroundImage(MediaFileManager* store, const Bitmap* bitmap,
                                             int newBgWidth, int newBgRotation) {
    changed = true;
    bgImageChanged = true;
    Bitmap* clone = nullptr;
    if (bitmap) {
        clone = BitmapFactory::CreateClone(bitmap);
        if (!clone) {
            return ORVI_FAIL(Doc::kFail, E_INVALID_STATE,
                             "SetVolatileBackgroundImage - bgImage is NULL.");
        }
    }
    if (bgImageUriMediaId != -1 && store) {
        if (!store->Release(bgImageUriMediaId)) {
            ORVI_DOC_LOG("SetVolatileBackgroundImage - mediaFileManager->Release(%d) == false",
                         bgImageUriMediaId);
            if (clone) BitmapFactory::DestroyBitmap(clone);
            return false;
        }
    }
    bgImageUriMediaId = -1;
    RetireBackground();
    bgImageUri.reset();
    if (!clone) {
        volatileBackground = false;
        return true;
    }
    bgImage = clone;
    bgWidth = newBgWidth;
    bgRotation = newBgRotation;
    volatileBackground = true;
    return true;
}

void PageDocImpl::SetBackgroundColor(int color) {
    bgColor = color;
    changed = true;
}

void PageDocImpl::SetBackgroundImageMode(int mode) {
    bgImageMode = mode;
    changed = true;
}

// ---------------------------------------------------------------------------------------------
// Layers

int PageDocImpl::GetLayerIndex(const LayerDoc* layer) const {
    for (int i = 0, n = layerList.GetCount(); i < n; ++i) {
        if (layerList.Get(i) == layer) return i;
    }
    return -1;
}

bool PageDocImpl::AppendLayer(LayerDoc* layer) {
    if (!layer) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (!layerList.Add(layer)) return false;
    // An uncounted layer would never be freed: it stays the caller's.
    if (!LayerInstanceManager::Bind(layer)) {
        layerList.Remove(static_cast<void*>(layer));
        return false;
    }
    changed = true;
    if (attachedHandle) {
        attachedHandle->pageWidth = width;
        attachedHandle->pageHeight = static_cast<float>(height);
    }
    layer->OnAttach(attachedHandle.get());
    layerChanged = true;
    return true;
}

bool PageDocImpl::InsertLayer(LayerDoc* layer, int index) {
    if (!layer) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (!layerList.Insert(layer, index)) return false;
    if (!LayerInstanceManager::Bind(layer)) {
        layerList.Remove(static_cast<void*>(layer));
        return false;
    }
    changed = true;
    layer->OnAttach(attachedHandle.get());
    layerChanged = true;
    return true;
}

bool PageDocImpl::RemoveLayer(LayerDoc* layer) {
    const int index = GetLayerIndex(layer);
    if (!layer || index < 0) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "[%s] : Can't find the layer",
                         "Orvi::PageDocImpl::RemoveLayer");
    }
    const int count = layerList.GetCount();
    if (currentLayer == layer || (currentLayer && currentLayerId == layer->GetId())) {
        const int next = index + 1 < count ? index + 1 : index - 1;
        currentLayer = next >= 0 ? static_cast<LayerDoc*>(layerList.Get(next)) : nullptr;
        currentLayerId = currentLayer ? currentLayer->GetId() : 0;
    }
    if (!layerList.Remove(index)) return false;
    changed = true;
    layer->OnDetach();
    if (!LayerInstanceManager::Release(layer)) {
        ORVI_DOC_LOG("RemoveLayer - LayerInstanceManager::Release - failed");
        return false;
    }
    layerChanged = true;
    return true;
}

bool PageDocImpl::MoveLayerIndex(LayerDoc* layer, int* step) {
    changed = true;
    const int i = GetLayerIndex(layer);
    if (!layer || i < 0) {
        return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND, "MoveLayerIndex - Can't find the layer");
    }
    const int n = layerList.GetCount();
    if (i + *step > n - 1) {
        *step = n - 1 - i;
    } else if (i + *step < 0) {
        *step = -i;
    }
    if (*step == 0) {
        layerChanged = true;
        return true;
    }
    // The layer is put at its new place before the old entry goes, so a list that cannot grow
    // leaves the layer where it was instead of losing it.
    const int target = i + *step;
    const int insertAt = *step > 0 ? target + 1 : target;
    const int removeAt = *step > 0 ? i : i + 1;
    if (!layerList.Insert(layer, insertAt)) {
        ORVI_DOC_LOG("MoveLayerIndex - layerList.Insert(?,%d) - failed", target);
        *step = 0;
        return false;
    }
    if (!layerList.Remove(removeAt)) {
        ORVI_DOC_LOG("MoveLayerIndex - layerList.Remove() - failed");
        LastErrorKeeper keep;
        layerList.Remove(insertAt);
        *step = 0;
        return false;
    }
    layerChanged = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Extra data, history and strings

bool PageDocImpl::PutString(const String* key, const String* value) {
    if (!bundle || !bundle->PutString(key, value)) return false;
    changed = true;
    return true;
}

bool PageDocImpl::PutInt(const String* key, int value) {
    if (!bundle || !bundle->PutInt(key, value)) return false;
    changed = true;
    return true;
}

bool PageDocImpl::RemoveString(const String* key) {
    if (!bundle || !bundle->RemoveString(key)) return false;
    changed = true;
    return true;
}

bool PageDocImpl::RemoveInt(const String* key) {
    if (!bundle || !bundle->RemoveInt(key)) return false;
    changed = true;
    return true;
}

bool PageDocImpl::SetHistroyManager() {
    std::unique_ptr<HistoryManager> manager(new (std::nothrow) HistoryManager());
    if (!manager) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    if (!manager->Construct()) {
        ORVI_DOC_LOG("SetHistroyManager - historyManager->Construct() - failed");
        return false;
    }
    manager->SetUndoLimit(undoLimit);
    manager->SetLock(editLock.get());
    historyManager = std::move(manager);
    historyManagerSet = true;
    return true;
}

bool PageDocImpl::SetStringIDManager() {
    std::unique_ptr<StringIDManager> table(new (std::nothrow) StringIDManager());
    if (!table) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    if (!table->Construct()) {
        ORVI_DOC_LOG("SetStringIDManager - stringIDManager->Construct() - failed");
        return false;
    }
    stringIDManager = std::move(table);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Undo and redo of the page commands

namespace Doc {

namespace {

PageDocImpl* PageOfTarget(HistoryTarget* target) {
    return target ? static_cast<PageDocImpl*>(target->objectBody) : nullptr;
}

}  // namespace

void ApplyInsertLayer(HistoryTarget* target, HistoryData data, int32_t action) {
    PageDocImpl* body = PageOfTarget(target);
    auto* layer = data.w[0].AsPtr<LayerDoc>();
    if (!body || !layer) return;
    if (action == HISTORY_ACTION_UNDO) body->RemoveLayer(layer);
    if (action == HISTORY_ACTION_REDO) body->InsertLayer(layer, data.w[1].AsInt());
}

void ApplyRemoveLayer(HistoryTarget* target, HistoryData data, int32_t action) {
    PageDocImpl* body = PageOfTarget(target);
    auto* layer = data.w[0].AsPtr<LayerDoc>();
    if (!body || !layer) return;
    if (action == HISTORY_ACTION_UNDO) body->InsertLayer(layer, data.w[1].AsInt());
    if (action == HISTORY_ACTION_REDO) body->RemoveLayer(layer);
}

void ApplyMoveLayer(HistoryTarget* target, HistoryData data, int32_t action) {
    PageDocImpl* body = PageOfTarget(target);
    auto* layer = data.w[0].AsPtr<LayerDoc>();
    if (!body || !layer || action == HISTORY_ACTION_COMMIT) return;
    int step = data.w[1].AsInt();
    body->MoveLayerIndex(layer, &step);
}

void ApplyBackgroundImage(HistoryTarget* target, HistoryData data, int32_t action) {
    PageDocImpl* body = PageOfTarget(target);
    const auto* image = data.w[0].AsPtr<const PageBackgroundData>();
    if (!body || !image || action == HISTORY_ACTION_COMMIT) return;
    MediaFileManager* store =
        body->attachedHandle ? body->attachedHandle->mediaFileManager : nullptr;
    if (body->bgImageMutex) body->bgImageMutex->Lock();
    if (image->volatileImage) {
        body->SetVolatileBackgroundImage(store, image->bitmap, image->base, image->rotation);
    } else {
        body->SetImage(store, image->path, image->base, image->rotation);
    }
    if (body->bgImageMutex) body->bgImageMutex->Unlock();
}

void ApplyBackgroundColor(HistoryTarget* target, HistoryData data, int32_t action) {
    PageDocImpl* body = PageOfTarget(target);
    if (body && action != HISTORY_ACTION_COMMIT) body->SetBackgroundColor(data.w[0].AsInt());
}

void ApplyBackgroundMode(HistoryTarget* target, HistoryData data, int32_t action) {
    PageDocImpl* body = PageOfTarget(target);
    if (body && action != HISTORY_ACTION_COMMIT) body->SetBackgroundImageMode(data.w[0].AsInt());
}

}  // namespace Doc

}  // namespace Orvi
