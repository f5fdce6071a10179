// The page's hit tests (loading the objects first), and the order, selection and grouping of the
// objects of its current layer with the listeners told afterwards.
#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageDocAccess.h"
#include "PageDoc/PageDocCommon.h"
#include "PageDoc/PageDocImpl.h"
#include "PageDoc/PageHitTest.h"
#include "orvi/Handle.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace Orvi {

namespace {

// The objects of an unloaded page are loaded for a query; false when that fails.
bool Loaded(PageDoc* page, const char* who) {
    // The hit tests go through here and may load the objects. The order, selection and grouping
    // methods never load: they refuse an unloaded page or treat it as having no selection.
    if (PageDocAccess::Body(page)->objectLoaded) return true;
    if (page->LoadObject()) return true;
    ORVI_DOC_LOG("%s - Failed to LoadObject()", who);
    return false;
}

// True means that the caller must stop, with the error already reported. The value of ORVI_FAIL is
// dropped because this function's own answer has the opposite sense.
bool Unloaded(const PageDocImpl& m) {
    if (m.objectLoaded) return false;
    ORVI_DOC_LOG("Error - This page was unloaded!");
    ORVI_FAIL(Doc::kFail, E_INSTANCE_NOT_LOADED);
    return true;
}

void TellSelected(PageDoc* page, const ObjectList* list, bool selected) {
    // The listener is optional. The body holds it as a pointer to const, hence the cast before the
    // call.
    const ObjectSelectedEventListener* listener =
        PageDocAccess::Body(page)->objectSelectedEventListener;
    if (listener) {
        const_cast<ObjectSelectedEventListener*>(listener)->OnObjectSelected(page, list, selected);
    }
}

// After a selection change: the new selection, or the previous one when nothing is selected.
void TellSelection(PageDoc* page, LayerDoc* layer, const ObjectList& previous) {
    if (!PageDocAccess::Body(page)->objectSelectedEventListener) return;
    const ObjectList* now = layer->GetSelectedObject();
    // Only one call is made per change. Going from {A} to {B} reports {B} as selected and says
    // nothing of A; going from {A} to an empty selection reports {A} as deselected.
    if (now && now->GetCount() > 0) {
        TellSelected(page, now, true);
    } else {
        // The previous list is a local of SelectObject and is gone once that returns, so a
        // listener must not keep the pointer.
        TellSelected(page, &previous, false);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hit testing

ObjectBase* PageDoc::FindTopObjectAtPosition(unsigned int findType, float x, float y) {
    PAGE_ENTRY("FindTopObjectAtPosition");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    // findType is unsigned, so this one comparison bounds it. It comes before the load, so that a
    // bad argument does not bring the page's objects into memory.
    if (findType > Doc::kFindTypeAll) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG,
                            "FindTopObjectAtPosition - The fine_type[%d] is invalid", findType);
    }
    if (!Loaded(this, "FindTopObjectAtPosition")) return nullptr;
    return Doc::FindTopAtPosition(m_impl.get(), findType, x, y);
}

const ObjectList* PageDoc::FindObjectAtPosition(unsigned int findType, float x, float y) {
    PAGE_ENTRY("FindObjectAtPosition");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (findType > Doc::kFindTypeAll) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG,
                            "FindObjectAtPosition - The fine_type is invalid [%d]", findType);
    }
    if (!Loaded(this, "FindObjectAtPosition")) return nullptr;
    // The result list is a member of the page: the caller must not delete it, and the next
    // position query works on the same list. The closed curve and rectangle queries have lists of
    // their own, so they leave this one alone.
    ObjectList* out = &m_impl->positionResultList;
    return Doc::FindAtPosition(m_impl.get(), findType, x, y, out) ? out : nullptr;
}

const ObjectList* PageDoc::FindObjectInClosedCurve(unsigned int findType, PointF* points,
                                                   int count) {
    ORVI_DOC_LOG(">>> FindObjectInClosedCurve Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    ORVI_DOC_LOG("POINT SIZE[%d]", count);
    if (findType > Doc::kFindTypeAll) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG,
                            "FindObjectInClosedCurve - The fine_type is invalid [%d]", findType);
    }
    // At least one point is required, and this too is settled before the objects are loaded.
    if (!points || count <= 0) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG,
                            "FindObjectInClosedCurve - paramter points is invalid.[%p][%d]",
                            static_cast<void*>(points), count);
    }
    if (!Loaded(this, "FindObjectInClosedCurve")) return nullptr;
    ObjectList* out = &m_impl->closedCurveResultList;
    // The list is handed out only after a successful search; nullptr stands for a failure, here as
    // in the other two list queries.
    if (!Doc::FindInClosedCurve(m_impl.get(), findType, points, count, out)) return nullptr;
    ORVI_DOC_LOG("<<< FindObjectInClosedCurve End : %p", static_cast<void*>(this));
    return out;
}

const ObjectList* PageDoc::FindObjectInRect(unsigned int findType, RectF rect, bool allInside) {
    PAGE_ENTRY("FindObjectInRect");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (findType > Doc::kFindTypeAll) {
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG,
                            "FindObjectInRect - The fine_type is invalid [%d]", findType);
    }
    if (!Loaded(this, "FindObjectInRect")) return nullptr;
    ObjectList* out = &m_impl->rectResultList;
    // allInside goes to the search unchanged; the returned list is again the page's own and is
    // used anew by the next rectangle query.
    return Doc::FindInRect(m_impl.get(), findType, rect, allInside, out) ? out : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Order, selection and grouping

bool PageDoc::MoveObjectIndex(ObjectBase* object, int step, bool visibleOnly) {
    PAGE_ENTRY("MoveObjectIndex");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    if (Unloaded(M)) return false;
    // A step of 0 succeeds before the object is looked at, so even a null object passes and no
    // listener is told. An unloaded page has already failed by then.
    if (step == 0) return true;
    LayerDoc* layer = M.currentLayer;
    // Only the current layer is searched: an object on another layer of the same page is refused
    // as well.
    if (!layer || layer->GetObjectIndex(object) < 0) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG,
                         "MoveObjectIndex - The object is not existed in this page");
    }
    if (!layer->MoveObjectIndex(object, step, visibleOnly)) {
        ORVI_DOC_LOG("MoveObjectIndex - currentLayer->MoveObjectIndex(%p, %d, %d)",
                     static_cast<void*>(object), step, visibleOnly);
        return false;
    }
    // Told only after the layer has made the move. The listener gets the step that was asked for,
    // not an index.
    if (const ObjectIndexMovedEventListener* listener = M.objectIndexMovedEventListener) {
        const_cast<ObjectIndexMovedEventListener*>(listener)->OnObjectIndexMoved(this, object,
                                                                                 step);
    }
    return true;
}

// Selects on the current layer, then reports the outcome through TellSelection. The list overload
// below takes the same steps.
bool PageDoc::SelectObject(const ObjectBase* object) {
    PAGE_ENTRY("SelectObject");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    if (!M.objectLoaded) {
        // An unloaded page has no selection, so a null object asks for nothing and succeeds; a
        // real object is an error.
        if (!object) return true;
        return ORVI_FAIL(Doc::kFail, E_INSTANCE_NOT_LOADED,
                         "SelectObject - This page was unloaded!");
    }
    LayerDoc* layer = M.currentLayer;
    if (!layer) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    ObjectList previous;
    // The old selection must be taken before the layer changes it, since TellSelection reports it
    // when nothing is selected afterwards. If this fails, the selection has not been touched.
    if (!previous.Construct(layer->GetSelectedObject())) return false;
    if (!layer->SelectObject(object)) {
        ORVI_DOC_LOG("SelectObject - currentLayer->SelectObject(%p)",
                     static_cast<const void*>(object));
        return false;
    }
    TellSelection(this, layer, previous);
    return true;
}

bool PageDoc::SelectObject(const ObjectList* list) {
    PAGE_ENTRY("SelectObject2");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    PageDocImpl& M = *m_impl;
    if (!M.objectLoaded) {
        // As with a single object, a null list on an unloaded page is a success without effect.
        if (!list) return true;
        return ORVI_FAIL(Doc::kFail, E_INSTANCE_NOT_LOADED,
                         "SelectObject2 - This page was unloaded!");
    }
    LayerDoc* layer = M.currentLayer;
    if (!layer) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    ObjectList previous;
    if (!previous.Construct(layer->GetSelectedObject())) return false;
    if (!layer->SelectObject(list)) {
        ORVI_DOC_LOG("SelectObject2 - currentLayer->SelectObject(%p)",
                     static_cast<const void*>(list));
        return false;
    }
    TellSelection(this, layer, previous);
    return true;
}

const ObjectList* PageDoc::GetSelectedObject() {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    // An unloaded page reports an error here, while a loaded page without a current layer gives
    // nullptr with no error.
    if (Unloaded(*m_impl)) return nullptr;
    LayerDoc* layer = m_impl->currentLayer;
    return layer ? layer->GetSelectedObject() : nullptr;
}

int PageDoc::GetSelectedObjectCount() const {
    ORVI_BODY_OR(0, Doc::kFail);
    PAGE_CHECK_THREAD();
    // Asking for the count is no error on an unloaded page: it is simply 0, whereas
    // GetSelectedObject reports E_INSTANCE_NOT_LOADED.
    if (!m_impl->objectLoaded || !m_impl->currentLayer) return 0;
    return m_impl->currentLayer->GetSelectedObjectCount();
}

ObjectContainer* PageDoc::GroupObject(ObjectList* list, bool select) {
    PAGE_ENTRY("GroupObject");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (Unloaded(*m_impl)) return nullptr;
    LayerDoc* layer = m_impl->currentLayer;
    if (!layer) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_STATE);
    ObjectContainer* group = layer->GroupObject(list, select);
    // The selection is read after the grouping, so the listener gets it as it now stands. Without
    // select no listener is told, even though the group was made.
    if (group && select) TellSelected(this, layer->GetSelectedObject(), true);
    return group;
}

ObjectContainer* PageDoc::GroupSelectedObject(bool select) {
    PAGE_ENTRY("GroupSelectedObject");
    ORVI_BODY_OR(nullptr, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (Unloaded(*m_impl)) return nullptr;
    LayerDoc* layer = m_impl->currentLayer;
    if (!layer) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_STATE);
    // The layer's current selection takes the place of a caller's list; the layer decides what an
    // empty one means. The rest runs as in GroupObject.
    ObjectContainer* group = layer->GroupObject(layer->GetSelectedObject(), select);
    if (group && select) TellSelected(this, layer->GetSelectedObject(), true);
    return group;
}

bool PageDoc::UngroupObject(ObjectContainer* group, bool select) {
    PAGE_ENTRY("UngroupObject");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (Unloaded(*m_impl)) return false;
    LayerDoc* layer = m_impl->currentLayer;
    if (!layer) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    const bool done = layer->UngroupObject(group, select);
    // The same rule as for grouping: the listener hears of it only when the call succeeded and
    // select was asked for.
    if (done && select) TellSelected(this, layer->GetSelectedObject(), true);
    return done;
}

bool PageDoc::UngroupSelectedObject(bool select) {
    PAGE_ENTRY("UngroupSelectedObject");
    ORVI_BODY_OR(false, Doc::kFail);
    PAGE_CHECK_THREAD();
    if (Unloaded(*m_impl)) return false;
    LayerDoc* layer = m_impl->currentLayer;
    if (!layer) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    // This picks the layer's overload for a list, where UngroupObject above passes a single
    // container.
    const bool done = layer->UngroupObject(layer->GetSelectedObject(), select);
    if (done && select) TellSelected(this, layer->GetSelectedObject(), true);
    return done;
}

}  // namespace Orvi
