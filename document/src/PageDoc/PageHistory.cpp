// The page's front to its undo history: every operation acts on history 0 of the page's history
// manager, keeps the limit and the listener while the page has no history, and works out which
// objects need redrawing after a change.
#include <new>
#include <vector>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageDocCommon.h"
#include "PageDoc/PageDocImpl.h"
#include "PageDoc/PageHitTest.h"
#include "_Common/Geometry.h"
#include "_HistoryManager/HistoryManager.h"
#include "orvi/Handle.h"
#include "orvi/HistoryEventListener.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/List.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace Orvi {

namespace {

// The three adapters are plain functions whose addresses go into HistoryListenerInfo, which lets
// the history manager reach the listener's methods through function pointers. The listener is
// stored as a pointer to const while its callbacks are not const, hence the cast. A null listener
// is ignored.
void OnCommitAdapter(const HistoryEventListener* listener, PageDoc* page) {
    if (listener) const_cast<HistoryEventListener*>(listener)->OnCommit(page);
}

void OnUndoableAdapter(const HistoryEventListener* listener, PageDoc* page, bool undoable) {
    if (listener) const_cast<HistoryEventListener*>(listener)->OnUndoable(page, undoable);
}

void OnRedoableAdapter(const HistoryEventListener* listener, PageDoc* page, bool redoable) {
    if (listener) const_cast<HistoryEventListener*>(listener)->OnRedoable(page, redoable);
}

// Two kinds of null result are told apart by broken: false means that no layer has this id, true
// means that the search met an empty slot. With slots 4, null, 7, asking for 4 succeeds, while
// asking for 7 stops at the second slot with broken set.
LayerDoc* LayerById(const PageDocImpl& m, int layerId, bool* broken) {
    *broken = false;
    for (int i = 0, n = m.layerList.GetCount(); i < n; ++i) {
        auto* layer = static_cast<LayerDoc*>(m.layerList.Get(i));
        if (!layer) {
            *broken = true;
            return nullptr;
        }
        if (layer->GetId() == layerId) return layer;
    }
    return nullptr;
}

}  // namespace

// The history of an attached page, or null.
#define PAGE_HISTORY (m_impl->historyManager.get())

// A page without a history has nothing to undo, so the answer is a plain false and not an error.
// The redo queries work the same way.
bool PageDoc::IsUndoable() const {
    PAGE_ENTRY("IsUndoable");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY && PAGE_HISTORY->IsUndoable();
}

// The overloads that take a userId pass it on to the history manager, which does the selecting by
// user. The page keeps no state per user.
bool PageDoc::IsUndoable(int userId) const {
    PAGE_ENTRY("IsUndoable(user)");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY && PAGE_HISTORY->IsUndoable(userId);
}

bool PageDoc::IsRedoable() const {
    PAGE_ENTRY("IsRedoable");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY && PAGE_HISTORY->IsRedoable();
}

bool PageDoc::IsRedoable(int userId) const {
    PAGE_ENTRY("IsRedoable(user)");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY && PAGE_HISTORY->IsRedoable(userId);
}

// Undo and redo need a history: without one they fail with E_INVALID_STATE.
#define PAGE_HISTORY_OR_FAIL()                                                        \
    do {                                                                              \
        if (!PAGE_HISTORY) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_STATE); \
    } while (0)

// The list comes straight from the history manager. A null result can mean a missing history,
// which is reported as E_INVALID_STATE, or whatever the manager itself returns null for.
const List* PageDoc::Undo() {
    PAGE_ENTRY("Undo");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_HISTORY_OR_FAIL();
    return PAGE_HISTORY->Undo();
}

const List* PageDoc::Undo(int userId) {
    PAGE_ENTRY("Undo(user)");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_HISTORY_OR_FAIL();
    return PAGE_HISTORY->Undo(userId);
}

const List* PageDoc::Redo() {
    PAGE_ENTRY("Redo");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_HISTORY_OR_FAIL();
    return PAGE_HISTORY->Redo();
}

const List* PageDoc::Redo(int userId) {
    PAGE_ENTRY("Redo(user)");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_HISTORY_OR_FAIL();
    return PAGE_HISTORY->Redo(userId);
}

const List* PageDoc::UndoAll() {
    PAGE_ENTRY("UndoAll");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_HISTORY_OR_FAIL();
    return PAGE_HISTORY->UndoAll();
}

const List* PageDoc::UndoAll(int userId) {
    PAGE_ENTRY("UndoAll(user)");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_HISTORY_OR_FAIL();
    return PAGE_HISTORY->UndoAll(userId);
}

const List* PageDoc::RedoAll() {
    PAGE_ENTRY("RedoAll");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_HISTORY_OR_FAIL();
    return PAGE_HISTORY->RedoAll();
}

const List* PageDoc::RedoAll(int userId) {
    PAGE_ENTRY("RedoAll(user)");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PAGE_HISTORY_OR_FAIL();
    return PAGE_HISTORY->RedoAll(userId);
}

// The limit lives in one place at a time: in the history when there is one, otherwise in
// undoLimit. A limit set on the history is not written back to undoLimit, so GetUndoLimit has to
// choose its source by the same test.
void PageDoc::SetUndoLimit(int limit) {
    PAGE_ENTRY("SetUndoLimit");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    if (PAGE_HISTORY) {
        PAGE_HISTORY->SetUndoLimit(limit);
    } else {
        m_impl->undoLimit = limit;
    }
}

int PageDoc::GetUndoLimit() const {
    PAGE_ENTRY("GetUndoLimit");
    ORVI_BODY_OR(0, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY ? PAGE_HISTORY->GetUndoLimit() : m_impl->undoLimit;
}

// Clearing returns nothing, so a page without a body or without a history is passed over silently.
void PageDoc::ClearHistory() {
    PAGE_ENTRY("ClearHistory");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    if (PAGE_HISTORY) PAGE_HISTORY->Clear();
}

void PageDoc::ClearHistory(int userId) {
    PAGE_ENTRY("ClearHistory(user)");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    if (PAGE_HISTORY) PAGE_HISTORY->Clear(userId);
}

void PageDoc::ClearRedoHistory() {
    PAGE_ENTRY("ClearRedoHistory");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    if (PAGE_HISTORY) PAGE_HISTORY->ClearRedo();
}

// The argument is checked before the history, so a null info gives E_INVALID_ARG even on a page
// that has no history. With a valid info, a missing history gives just false.
bool PageDoc::CommitHistory(const HistoryUpdateInfo* info) {
    PAGE_ENTRY("CommitHistory");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (!info) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG, "CommitHistory - ( userData == NULL )");
    }
    return PAGE_HISTORY && PAGE_HISTORY->CommitHistory(info);
}

const List* PageDoc::GetHistoryUpdateRect() const {
    PAGE_ENTRY("GetHistoryUpdateRect");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY ? PAGE_HISTORY->GetUpdateRect() : nullptr;
}

// Joins the history's update rectangles into one area, finds the objects in it and returns those
// from the first changed object onwards. If the search finds A, B, C, D and only B was added, the
// result is B, C, D. That list is a member of the page and is refilled by the next call, so the
// caller must neither free it nor rely on it after that.
const ObjectList* PageDoc::GetHistoryUpdateObjectList(bool* fromBackground) try {
    PAGE_ENTRY("GetHistoryUpdateObjectList");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    if (!PAGE_HISTORY) {
        if (fromBackground) *fromBackground = false;
        return nullptr;
    }
    // Set by the history manager when the redraw has to begin at the background. The whole search
    // result is then returned, without cutting off its beginning.
    bool full = false;
    const ObjectList* added = PAGE_HISTORY->GetUpdateObjectList(&full);
    RectF area{};
    if (const List* rects = PAGE_HISTORY->GetUpdateRect()) {
        for (int i = 0, n = rects->GetCount(); i < n; ++i) {
            if (const auto* r = static_cast<const RectF*>(rects->Get(i))) {
                // UnionRectF writes its result to area, so the old value is passed in as a
                // separate copy and input and output do not overlap.
                const RectF before = area;
                Doc::UnionRectF(&area, &before, r);
            }
        }
    }
    // Written before the search, so the caller gets the flag even when the method goes on to
    // return null.
    if (fromBackground) *fromBackground = full;
    const ObjectList* found = FindObjectInRect(Doc::kFindTypeAll, area, false);
    if (full) return found;
    // Without a full redraw, both something in the area and something added are needed, otherwise
    // there is no starting point and the answer is null.
    if (!found || !added || found->GetCount() == 0 || added->GetCount() == 0) return nullptr;

    ObjectList& out = M.historyUpdateObjectList;
    out.RemoveAll();
    // The first changed object: the first one added, or the only one when it is on this layer.
    const ObjectBase* firstChanged = nullptr;
    // With several added objects the first one is taken without checking its layer. A single one
    // counts only if it is among the current layer's objects; otherwise firstChanged stays null
    // and the result starts at the beginning of the search result.
    if (added->GetCount() > 1) {
        firstChanged = added->Get(0);
    } else {
        for (ObjectBase* o : Doc::CurrentLayerObjects(&M)) {
            if (added->GetIndex(o) >= 0) {
                firstChanged = o;
                break;
            }
        }
    }
    std::vector<ObjectBase*> inArea;
    for (int i = 0, n = found->GetCount(); i < n; ++i) inArea.push_back(found->Get(i));
    size_t from = 0;
    if (firstChanged) {
        // Searches from the back, so the last match decides. The index is unsigned and is tested
        // before it is lowered: for three objects it takes 2, 1, 0 and then stops without
        // wrapping. If the changed object is not in the area, from stays 0 and all the found
        // objects are returned.
        for (size_t i = inArea.size(); i-- > 0;) {
            if (inArea[i] == firstChanged) {
                from = i;
                break;
            }
        }
    }
    for (size_t i = from; i < inArea.size(); ++i) {
        if (!out.Add(inArea[i])) return nullptr;
    }
    return &out;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
}

// The listener is remembered in the page in every case, and given to the history as well when
// there is one. That is what lets GetHistoryEventListener answer before a history exists.
void PageDoc::SetHistoryEventListener(const HistoryEventListener* listener) {
    PAGE_ENTRY("SetHistoryEventListener");
    if (!m_impl) return;
    PAGE_CHECK_THREAD();
    m_impl->historyEventListener = listener;
    if (!PAGE_HISTORY) return;
    // Removing the listener passes a null info, not an info with an empty listener, so the history
    // is left with no adapters to call.
    if (!listener) {
        PAGE_HISTORY->SetHistoryListener(nullptr);
        return;
    }
    HistoryListenerInfo info;
    info.listener = listener;
    info.page = this;
    info.onCommit = &OnCommitAdapter;
    info.onUndoable = &OnUndoableAdapter;
    info.onRedoable = &OnRedoableAdapter;
    PAGE_HISTORY->SetHistoryListener(&info);
}

// Once there is a history its listener info is what counts, and the pointer kept in the page is
// used only without one. A history that has no info gives null.
const HistoryEventListener* PageDoc::GetHistoryEventListener() const {
    PAGE_ENTRY("GetHistoryEventListener");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (!PAGE_HISTORY) return m_impl->historyEventListener;
    const HistoryListenerInfo* info = PAGE_HISTORY->GetHistoryListener();
    return info ? info->listener : nullptr;
}

// This works through the layer and not through the page's history, so it does not depend on the
// page having one. An unknown id is reported as E_DATA_NOT_FOUND, while an empty slot met on the
// way gives false with no error set here.
bool PageDoc::SetLayerPrivateHistory(int layerId, int historyId) {
    PAGE_ENTRY("SetLayerPrivateHistory");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    bool broken = false;
    LayerDoc* layer = LayerById(*m_impl, layerId, &broken);
    if (broken) return false;
    if (!layer) return ORVI_FAIL(Doc::kFail, E_DATA_NOT_FOUND);
    return layer->SetPrivateHistory(historyId);
}

// Both failures return -1, so only the error code E_DATA_NOT_FOUND tells an unknown layer from a
// broken layer list.
int PageDoc::GetLayerHistoryId(int layerId) const {
    PAGE_ENTRY("GetLayerHistoryId");
    ORVI_BODY_OR(-1, Doc::kFail);
    PAGE_CHECK_THREAD();
    bool broken = false;
    const LayerDoc* layer = LayerById(*m_impl, layerId, &broken);
    if (broken) return -1;
    if (!layer) return ORVI_FAIL_AS(-1, Doc::kFail, E_DATA_NOT_FOUND);
    return layer->GetHistoryManagerId();
}

bool PageDoc::SetHistoryTag() {
    ORVI_DOC_LOG("SetHistoryTag");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY && PAGE_HISTORY->SetHistoryTag();
}

bool PageDoc::ClearHistoryTag() {
    PAGE_ENTRY("ClearHistoryTag");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY && PAGE_HISTORY->ClearHistoryTag();
}

// Unlike Undo, a page without a history gets a plain null here and no E_INVALID_STATE.
const List* PageDoc::UndoToTag() {
    PAGE_ENTRY("UndoToTag");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY ? PAGE_HISTORY->UndoToTag() : nullptr;
}

// Groups, like tags, are kept by the history manager, so on a page without a history nothing is
// opened and the result is false.
bool PageDoc::StartHistoryGroup() {
    PAGE_ENTRY("StartHistoryGroup");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY && PAGE_HISTORY->StartHistoryGroup();
}

bool PageDoc::StopHistoryGroup() {
    PAGE_ENTRY("StopHistoryGroup");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY && PAGE_HISTORY->StopHistoryGroup();
}

bool PageDoc::SetHistoryManagerMode(HistoryManagerMode mode) {
    PAGE_ENTRY("SetHistoryManagerMode");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    // Only the two listed modes are let through. The check comes before the history test, so a bad
    // value is reported as E_OUT_OF_RANGE even when there is no history to set it on.
    if (mode != HISTORY_MANAGER_MODE_NORMAL && mode != HISTORY_MANAGER_MODE_MULTI_VIEW) {
        return ORVI_FAIL(kSilentFail, E_OUT_OF_RANGE);
    }
    return PAGE_HISTORY && PAGE_HISTORY->SetHistoryManagerMode(mode);
}

PageDoc::HistoryManagerMode PageDoc::GetHistoryManagerMode() const {
    PAGE_ENTRY("GetHistoryManagerMode");
    ORVI_BODY_OR(HISTORY_MANAGER_MODE_NORMAL, Doc::kFail);
    PAGE_CHECK_THREAD();
    // Without a history the mode reads as normal. A mode set in that state is not remembered,
    // since SetHistoryManagerMode only returns false then.
    if (!PAGE_HISTORY) return HISTORY_MANAGER_MODE_NORMAL;
    return static_cast<HistoryManagerMode>(PAGE_HISTORY->GetHistoryManagerMode());
}

bool PageDoc::SetUserIdForHistoryListener(int userId) {
    PAGE_ENTRY("SetUserIdForHistoryListener");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    return PAGE_HISTORY && PAGE_HISTORY->SetUserIdForHistoryListener(userId);
}

// Stops at the first child whose steps cannot be removed. The steps of the children before it are
// gone by then, and those of the container itself are untouched.
bool PageDoc::RemoveObjectHistory(ObjectBase* object) {
    ORVI_DOC_LOG("RemoveObjectHistory");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (!PAGE_HISTORY || !object) return false;
    // The history may hold the last reference to a removed object: once its own steps are gone
    // the object (and a container's children) may be gone too, so the children go first and
    // nothing of the object is read after its own steps.
    if (object->GetType() == ObjectBase::TYPE_CONTAINER) {
        if (const ObjectList* children = static_cast<ObjectContainer*>(object)->GetObjectList()) {
            for (int i = 0, n = children->GetCount(); i < n; ++i) {
                const ObjectBase* child = children->Get(i);
                if (child && !PAGE_HISTORY->RemoveObjectHistory(child, child->GetDrawnRect())) {
                    return false;
                }
            }
        }
    }
    // The drawn rectangle is an argument, so it is worked out before the call starts, while the
    // object is certain to exist still.
    return PAGE_HISTORY->RemoveObjectHistory(object, object->GetDrawnRect());
}

#undef PAGE_HISTORY_OR_FAIL
#undef PAGE_HISTORY

}  // namespace Orvi
