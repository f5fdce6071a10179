// The page's file operations: Save, the header-only load, loading the objects on demand and
// dropping them again, and the engine's counted holds on them.
#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageDocCommon.h"
#include "PageDoc/PageDocImpl.h"
#include "PageDoc/PageFile.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "orvi/Handle.h"
#include "orvi/PageDoc.h"

namespace Orvi {

namespace {

// Holds the note-cache mutex of a page for a scope.
class CacheHold {
public:
    // The mutex is taken in the constructor and given back in the destructor, so each early return
    // in Save and the unload methods releases it. Unload calls Save while its caller already has a
    // CacheHold on the same page, so LockCache must allow a second lock by the same thread.
    explicit CacheHold(PageDoc* page) : m_page(page) { m_page->LockCache(); }
    ~CacheHold() { m_page->UnlockCache(); }
    CacheHold(const CacheHold&) = delete;
    CacheHold& operator=(const CacheHold&) = delete;

private:
    PageDoc* m_page;
};

// Layers carry changed flags of their own, so Save clears them along with the page's flag. Empty
// slots in the layer list are skipped.
void ClearLayerFlags(PageDocImpl& m) {
    for (int i = 0, n = m.layerList.GetCount(); i < n; ++i) {
        if (auto* layer = static_cast<LayerDoc*>(m.layerList.Get(i))) layer->ClearChangedFlag();
    }
}

// Drops the layers and objects of a loaded page, saving it first when it was changed (a
// read-only note's changes go with the objects).
bool Unload(PageDoc* page, PageDocImpl& m) {
    // Both callers hold the note-cache mutex and the edit lock here and have checked that the
    // objects are loaded, so the Save below does not need to load them first.
    const AttachedHandle* record = m.attachedHandle.get();
    if (!record) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE,
                         "UnloadObject - This page is not attached to the note");
    }
    // A failed save ends the unload with the objects still in memory, so the changes are not lost.
    // This is the notifying Save, so the note and the page's listener hear of it as of any other
    // save.
    if (page->IsChanged() && !record->readOnly && !page->Save()) {
        ORVI_DOC_LOG("UnloadObject - Save()");
        return false;
    }
    // What the page answers about its objects while they are not in memory.
    const bool textOnly = page->IsTextOnly();
    // All the answers are collected in locals while the objects are still there, and the page's
    // fields are written only after the last question has been asked.
    const bool recorded = page->HasRecordedObject();
    const RectF drawn = page->GetDrawnRectOfAllObject();
    const int minVersion = page->GetMinFormatVersion();
    // True when the page has the note's current rotation. Save copies the note's rotation into the
    // page, so a page that was just saved above always gets true here.
    m.followNoteRotation = record->rotation == m.rotation;
    m.textOnly = textOnly;
    m.hasRecordedObject = recorded;
    m.drawnRectOfAllObject = drawn;
    m.minFormatVersion = minVersion;
    // The layer ids are kept for the engine, which names the layers' caches by them before it
    // loads the objects again; without memory for them they are simply not known.
    std::vector<int> ids;
    bool known = true;
    try {
        // Reserving the full count up front means the push_back calls below do not allocate, so
        // this try is the only place that has to deal with a lack of memory. The max keeps a
        // negative count from turning into a huge size_t.
        ids.reserve(static_cast<size_t>(std::max(0, m.layerList.GetCount())));
    } catch (const std::bad_alloc&) {
        known = false;
    }
    // One empty slot makes the whole list unknown: with layers 3, null, 5 the loop stops at the
    // second slot having collected only 3, and the partial list is cleared further down.
    for (int i = 0; known && i < m.layerList.GetCount(); ++i) {
        const auto* layer = static_cast<const LayerDoc*>(m.layerList.Get(i));
        if (layer)
            ids.push_back(layer->GetId());
        else
            known = false;
    }
    if (!Doc::DropObjects(&m)) return false;
    // The ids are stored only after the objects have really been dropped, so a failed drop leaves
    // the previous ids and their known flag as they were.
    m.unloadedLayerIds.swap(ids);
    m.unloadedLayerIdsKnown = known;
    if (!known) m.unloadedLayerIds.clear();
    return true;
}

}  // namespace

bool PageDoc::Save() {
    return Save(true);
}

// With notify false the page file is still written and the changed flags are cleared, but the
// note's callback, the index files and the listener are all left out. The try spans the whole
// body, so CacheHold has released the mutex by the time the handler runs.
bool PageDoc::Save(bool notify) try {
    ORVI_DOC_LOG(">>> Save Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    // Read before the write, because M.changed is cleared below and the note's callback needs to
    // know whether this save had changes to store.
    const bool wasChanged = IsChanged();
    AttachedHandle* record = M.attachedHandle.get();
    if (!record || !record->mediaFileManager) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE,
                         "Save - This page is not attached to the note");
    }
    if (record->readOnly) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE,
                         "Save - This page can not be saved. It is opend with ReadOnly mode");
    }
    CacheHold cache(this);
    // The page is written from its objects, so they have to be in memory first. LoadObject tests
    // objectLoaded again under the edit lock.
    if (!M.objectLoaded && !LoadObject()) {
        ORVI_DOC_LOG("Save - Faile to this->LoadObject()");
        return false;
    }
    std::string path;
    if (!Doc::PageFilePath(&M, &path)) return false;
    ORVI_DOC_LOG("Save - path = %s", Doc::LogPath(path.c_str()));
    // The same four answers that Unload keeps in the page's fields are handed to the writer here,
    // taken from the loaded objects.
    Doc::PageSummary summary;
    summary.textOnly = IsTextOnly();
    summary.hasRecordedObject = HasRecordedObject();
    summary.drawnRect = GetDrawnRectOfAllObject();
    summary.minFormatVersion = GetMinFormatVersion();
    if (!Doc::WritePageFile(&M, summary, path)) return false;

    // From here on the file is in place, so the page's state is brought in line with it. A failed
    // write returns above and leaves the page marked as changed.
    M.formatVersion = Doc::kPageFormatVersion;
    M.loadScale = 1.0f;
    M.rotation = record->rotation;
    M.changed = false;
    ClearLayerFlags(M);
    M.knownObjectsMinFormatVersion = -1;
    M.lastSavedTime = Doc::GetCurrentTimeMicroseconds();
    ORVI_DOC_LOG("=== Complete to Save local PageDoc file ===");
    if (notify) {
        // The callback returns true when the note takes care of the index files itself. Without a
        // callback, or when it returns false, the media file manager is saved from here.
        const bool noteWritesIndexFiles =
            record->onPageSaved && record->onPageSaved(record->noteBody, wasChanged);
        if (!noteWritesIndexFiles) record->mediaFileManager->Save(nullptr);
        if (M.pageSavedEventListener && !M.volatileBackground) {
            ORVI_DOC_LOG("Save - send OnPageSaved event");
            const_cast<PageSavedEventListener*>(M.pageSavedEventListener)->OnPageSaved(this);
        }
    }
    ORVI_DOC_LOG("<<< Save End : %p", static_cast<void*>(this));
    return true;
} catch (const std::bad_alloc&) {
    // The page file's name, its replacement or its backup ran out of memory: the page file stays
    // as it was and the page unsaved.
    return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
}

bool PageDoc::LoadHeader(const String* path, int width, unsigned int formatVersion) {
    return LoadHeader(path, width, formatVersion, false, false);
}

bool PageDoc::LoadHeader(const String* path, int width, unsigned int formatVersion, bool newId) {
    return LoadHeader(path, width, formatVersion, newId, false);
}

// The shorter overloads end up here with newId and flagRecoverCache set to false where they do not
// take them.
bool PageDoc::LoadHeader(const String* path, int width, unsigned int formatVersion, bool newId,
                         bool flagRecoverCache) {
    ORVI_DOC_LOG(">>> LoadHeader Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (!Doc::LoadHeaderFromFile(m_impl.get(), path, width, formatVersion, newId,
                                 flagRecoverCache)) {
        return false;
    }
    ORVI_DOC_LOG("<<< LoadHeader End : %p", static_cast<void*>(this));
    return true;
}

bool PageDoc::LoadObject() {
    ORVI_DOC_LOG(">>> LoadObject Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    // The lock comes before the test of objectLoaded, so of two callers arriving together one
    // loads and the other finds the page loaded.
    EditHold hold(m_impl->editLock.get());
    if (m_impl->objectLoaded) {
        ORVI_DOC_LOG("LoadObject - This page is loaded already");
        return true;
    }
    if (!Doc::LoadObjectsFromFile(m_impl.get(), IsChanged())) return false;
    ORVI_DOC_LOG("<<< LoadObject End : %p", static_cast<void*>(this));
    return true;
}

bool PageDoc::IsObjectLoaded() const {
    ORVI_DOC_LOG("IsObjectLoaded - %p", static_cast<const void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->objectLoaded;
}

bool PageDoc::UnloadObject() {
    ORVI_DOC_LOG(">>> UnloadObject Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    if (!M.objectLoaded) {
        return ORVI_FAIL(Doc::kFail, E_INSTANCE_NOT_LOADED, "Error - This page was unloaded!");
    }
    // While the engine has a hold this reports success but keeps the objects. They go when
    // UnloadObjectEngine releases the last hold.
    if (M.engineLoadCount > 0) {
        ORVI_DOC_LOG(
            "UnloadObject - Can not unload because this page is attached to the view, but return "
            "true");
        return true;
    }
    // The note-cache mutex is taken before the edit lock, the same order as in UnloadObjectEngine
    // and in Save when it calls LoadObject. Reversing it in one place could deadlock two threads.
    CacheHold cache(this);
    if (!M.editLock) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    EditHold hold(M.editLock.get());
    if (!Unload(this, M)) return false;
    ORVI_DOC_LOG("<<< UnloadObject End : %p", static_cast<void*>(this));
    return true;
}

bool PageDoc::LoadObjectEngine() {
    ORVI_DOC_LOG("LoadObjectEngine - %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    PageDocImpl& M = *m_impl;
    EditHold hold(M.editLock.get());
    // The hold is counted under the edit lock and before the load, so it counts whether or not the
    // objects were already in memory.
    ++M.engineLoadCount;
    if (M.objectLoaded) return true;
    return Doc::LoadObjectsFromFile(&M, IsChanged());
}

bool PageDoc::UnloadObjectEngine() {
    ORVI_DOC_LOG("UnloadObjectEngine - %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    PageDocImpl& M = *m_impl;
    CacheHold cache(this);
    if (!M.editLock) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    EditHold hold(M.editLock.get());
    // An unmatched release never takes the count below 0: a later hold must keep the objects.
    if (M.engineLoadCount > 0) --M.engineLoadCount;
    // With two holds the first release brings the count from 2 to 1 and keeps the objects, and the
    // second brings it to 0 and unloads them. Unlike UnloadObject, finding the page already
    // unloaded is a success here.
    if (!M.objectLoaded || M.engineLoadCount != 0) return true;
    return Unload(this, M);
}

}  // namespace Orvi
