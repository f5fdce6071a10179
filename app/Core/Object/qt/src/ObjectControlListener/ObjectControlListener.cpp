/*
 * Turns the view's control events into calls on the object manager, the panel interface and the
 * guide lines. Opening a control makes its objects current, collects one type number per object
 * and lets the panel's answer decide the result; closing it clears the current objects before the
 * panel goes. In between, object changes are compared with the rectangle remembered in the guide
 * line helper to tell a resize from a move. The three collaborators are borrowed pointers, set by
 * construct() and dropped by destruct(); without a manager the open, close and change events do
 * nothing.
 */
#include "ObjectControlListener/ObjectControlListener.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "GuideLineHelper/GuideLineHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectTraceQt.h"
#include "orvi/Geometry.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"

namespace ControlCore {

namespace {

// Canvas modes that decide what a control may do.
constexpr int kCanvasModeViewOnly = 0;
constexpr int kCanvasModeText = 3;
// The view's press type of a long press (0 is the selection tool, 1 a tap).
constexpr int kPressLong = 2;

const Orvi::String* listenerKey(ObjectConfigSpec::Key key) {
    return ObjectConfigSpec::string(key);
}

bool isStroke(const Orvi::ObjectBase* object) {
    return object && object->GetType() == Orvi::ObjectBase::TYPE_STROKE;
}

// Appends a new int holding the value; false when the list does not take it.
bool appendType(Orvi::List* typeList, int type) {
    // The unique_ptr frees the int if the list refuses it. Once added, it belongs to the list's
    // user and is deleted by releaseTypeList().
    auto value = std::make_unique<int>(type);
    if (!typeList->Add(value.get())) return false;
    value.release();
    return true;
}

// The type list of one call, released on every path.
struct TypeList {
    // A list that cannot be constructed becomes null, which create() checks before use and
    // releaseTypeList() accepts.
    TypeList() : list(new Orvi::List) {
        if (!list->Construct()) {
            delete list;
            list = nullptr;
        }
    }
    ~TypeList() { ObjectControlListener::releaseTypeList(list); }
    TypeList(const TypeList&) = delete;
    TypeList& operator=(const TypeList&) = delete;
    Orvi::List* list;
};

// The view's rectangles (Orvi::Rect*, window pixels) as the panel interface takes them
// (Orvi::RectF*), made and released in one call.
struct PanelRects {
    // Null entries are skipped, so the panel may get fewer rectangles than the view passed. If the
    // list cannot be constructed, it stays empty.
    explicit PanelRects(const Orvi::List* viewRects) {
        if (!list.Construct()) return;
        const int count = viewRects ? viewRects->GetCount() : 0;
        // The max keeps a negative count from turning into a huge size_t.
        rects.reserve(static_cast<size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i) {
            const auto* rect = static_cast<const Orvi::Rect*>(viewRects->Get(i));
            if (!rect) continue;
            rects.push_back(
                Orvi::RectF{static_cast<float>(rect->left), static_cast<float>(rect->top),
                            static_cast<float>(rect->right), static_cast<float>(rect->bottom)});
        }
        // The list stores addresses of the vector's elements, so they are taken only after the
        // last push_back; growing the vector later would leave them dangling.
        for (Orvi::RectF& rect : rects) list.Add(&rect);
    }
    // The list only points into rects, so its entries are removed and not deleted.
    ~PanelRects() { list.RemoveAll(); }
    PanelRects(const PanelRects&) = delete;
    PanelRects& operator=(const PanelRects&) = delete;
    std::vector<Orvi::RectF> rects;
    Orvi::List list;
};

}  // namespace

class ObjectControlListenerImpl {
public:
    NoteHelper* note = nullptr;
    ObjectManager* manager = nullptr;
    ObjectListener::PanelUiInterface* panel = nullptr;
    // Set while onCreated runs: its refresh repaints a page that still has the selection, and
    // the view asks again for the control it is about to open.
    bool creating = false;

    CanvasHelper* canvas() const { return note ? note->getCanvasHelper() : nullptr; }
    // Without a note or canvas the mode counts as view only, which makes create() refuse the
    // control.
    int canvasMode() const {
        const CanvasHelper* helper = canvas();
        return helper ? helper->getCanvasMode() : kCanvasModeViewOnly;
    }
    // The panel interface's answer for the types; true when none is bound.
    bool showPanel(Orvi::List* types, const Orvi::List* viewRects, int pressType) const {
        if (!panel) return true;
        PanelRects rects(viewRects);
        return panel->showObjectPanel(types, &rects.list, pressType, manager);
    }
};

ObjectControlListener::ObjectControlListener()
    : m_impl(std::make_unique<ObjectControlListenerImpl>()) {
    OBJECT_TRACE("ObjectControlListener()");
}

ObjectControlListener::~ObjectControlListener() {
    destruct();
    m_impl.reset();
    OBJECT_TRACE("~ObjectControlListener()");
}

bool ObjectControlListener::construct(ObjectManager* objectManager,
                                      ObjectListener::PanelUiInterface* panelListener,
                                      NoteHelper* note) {
    OBJECT_TRACE("construct() (objectManager=%p,panelListener=%p)",
                 static_cast<void*>(objectManager), static_cast<void*>(panelListener));
    // Done before any event arrives, since onClosed() looks up extra data by the keys of
    // ObjectConfigSpec.
    ObjectConfigSpec::init();
    m_impl->manager = objectManager;
    m_impl->panel = panelListener;
    m_impl->note = note;
    if (objectManager) objectManager->setOnPanelListener(panelListener);
    return true;
}

// May be called more than once, and the destructor calls it again: the manager is forgotten after
// the first call, so its panel listener is reset only once.
bool ObjectControlListener::destruct() {
    OBJECT_TRACE("destruct()");
    if (!m_impl) return true;
    if (m_impl->manager) {
        m_impl->manager->setOnPanelListener(nullptr);
        m_impl->manager = nullptr;
    }
    m_impl->panel = nullptr;
    m_impl->note = nullptr;
    return true;
}

// Takes ownership of a list whose entries are ints made with new, as appendType() adds them. The
// ints go first, because the list holds them as untyped pointers. Null is accepted.
void ObjectControlListener::releaseTypeList(Orvi::List* typeList) {
    OBJECT_TRACE("releaseTypeList() (typeList=%p,count=%d)", static_cast<void*>(typeList),
                 typeList ? typeList->GetCount() : 0);
    if (!typeList) return;
    const int count = typeList->GetCount();
    for (int i = 0; i < count; ++i) delete static_cast<int*>(typeList->Get(i));
    typeList->RemoveAll();
    delete typeList;
}

// ---- Control events

bool ObjectControlListener::onCreated(Orvi::ObjectList* objectList, Orvi::List* relativeRectList,
                                      Orvi::List* menuList, Orvi::List* styleList, int pressType,
                                      Orvi::PointF*) {
    OBJECT_TRACE(
        "onCreated() (objectList=%p,objectList->GetCount()=%d,relativeRectList=%p,menu=%p,"
        "styleList=%p,pressType=%d)",
        static_cast<void*>(objectList), objectList ? objectList->GetCount() : 0,
        static_cast<void*>(relativeRectList), static_cast<void*>(menuList),
        static_cast<void*>(styleList), pressType);
    ObjectControlListenerImpl& d = *m_impl;
    ObjectManager* manager = d.manager;
    if (!manager) return true;
    if (d.creating) {
        OBJECT_TRACE("onCreated() : already opening a control");
        return false;
    }
    d.creating = true;
    const bool created = create(objectList, relativeRectList, pressType);
    d.creating = false;
    return created;
}

bool ObjectControlListener::create(Orvi::ObjectList* objectList, Orvi::List* relativeRectList,
                                   int pressType) {
    ObjectControlListenerImpl& d = *m_impl;
    ObjectManager* manager = d.manager;
    // Sent before the checks below, so listeners hear of the control even when it is then refused.
    manager->notifyObjectEvent(ObjectListener::kObjectEventControlCreated, 0, nullptr);
    if (d.canvasMode() == kCanvasModeViewOnly) return false;
    if (!objectList) return false;
    TypeList types;
    // While a bulk insertion runs, the control is accepted, but the current objects stay as they
    // are and no panel is shown.
    if (manager->getMultiInsertStatus()) return true;
    if (!types.list) return false;

    const int count = objectList->GetCount();
    Orvi::ObjectBase* first = count > 0 ? objectList->Get(0) : nullptr;
    // Several objects, a single stroke and an empty list all take this path. An image and a
    // stroke, for example, give two types in list order; an empty list asks the panel with no
    // types. Null entries add no type.
    if (count != 1 || isStroke(first)) {
        for (int i = 0; i < count; ++i) {
            Orvi::ObjectBase* object = objectList->Get(i);
            if (!object) continue;
            // A stroke is given its type before getObjectType() asks for it just below.
            if (isStroke(object)) setObjectType(object, OBJECT_TYPE_STROKE);
            const int type = getObjectType(object);
            if (!appendType(types.list, type)) return false;
            if (type == OBJECT_TYPE_IMAGE_LIST) object->SetRotable(false);
        }
        // The panel interface is handed the manager, so the selection has to be in place before
        // the panel is shown.
        manager->setCurrentObject(objectList);
        const bool shown = d.showPanel(types.list, relativeRectList, pressType);
        manager->updateNote();
        return shown;
    }

    // Set before the remaining checks, so a single object is current even when no panel follows,
    // as for a text box about to be typed into.
    manager->setCurrentObject(objectList);
    if (!first) return true;
    // The starting rectangle for OnObjectChanged(), which compares the object's later size with
    // it.
    if (GuideLineHelper* guide = d.note ? d.note->getGuideLineHelper() : nullptr)
        guide->setOriginalRect(first->GetRect());
    const int type = getObjectType(first);
    if (type == OBJECT_TYPE_IMAGE_LIST) first->SetRotable(false);
    if (!appendType(types.list, type)) return false;
    // In text mode a text box gets its panel on a long press only; otherwise it is typed into.
    if (type == OBJECT_TYPE_TEXT_BOX && d.canvasMode() == kCanvasModeText &&
        pressType != kPressLong)
        return true;
    return d.showPanel(types.list, relativeRectList, pressType);
}

void ObjectControlListener::onClosed(Orvi::ObjectList* objectList) {
    OBJECT_TRACE("onClosed() (objectList=%p,objectList->GetCount()=%d)",
                 static_cast<void*>(objectList), objectList ? objectList->GetCount() : 0);
    ObjectControlListenerImpl& d = *m_impl;
    ObjectManager* manager = d.manager;
    if (!manager) return;
    // Without a list only the current objects are cleared: the panel is not closed and no closing
    // event is sent.
    if (!objectList) {
        manager->setCurrentObject(static_cast<const Orvi::ObjectList*>(nullptr));
        return;
    }
    const int count = objectList->GetCount();
    // Only the first object with the template property counts, because the loop breaks after it.
    // For a plain object, a guide line and a visual cue in that order, the guide line refreshes
    // the screen once and the cue is not looked at.
    for (int i = 0; i < count; ++i) {
        const Orvi::ObjectBase* object = objectList->Get(i);
        if (!object || !object->GetTemplateProperty()) continue;
        if (object->GetExtraDataInt(listenerKey(ObjectConfigSpec::IS_GUIDE_LINE)) == 1 ||
            object->GetExtraDataInt(listenerKey(ObjectConfigSpec::IS_VISUAL_CUE)) == 1) {
            OBJECT_TRACE("onClosed() : updateScreen");
            if (CanvasHelper* canvas = d.canvas()) canvas->updateScreen();
        }
        break;
    }
    manager->setCloseObject(true);
    manager->unloadOor();
    // The control's objects are no longer current before the panel closes: the windows that
    // refresh on its closing read the current objects, and a closed empty text box is gone.
    manager->setCurrentObject(static_cast<const Orvi::ObjectBase*>(nullptr));
    if (d.panel) d.panel->closeObjectPanel();
    // Sent last, when the current objects are cleared and the panel has been told to close.
    manager->notifyObjectEvent(ObjectListener::kObjectEventControlClosed, 0, nullptr);
}

void ObjectControlListener::OnObjectChanged(Orvi::ObjectList* objectList) {
    OBJECT_TRACE("OnObjectChanged() (objectList=%p,objectList->GetCount()=%d)",
                 static_cast<void*>(objectList), objectList ? objectList->GetCount() : 0);
    ObjectControlListenerImpl& d = *m_impl;
    ObjectManager* manager = d.manager;
    GuideLineHelper* guide = d.note ? d.note->getGuideLineHelper() : nullptr;
    if (!manager || !guide || guide->getCoordinateSize() == 0) return;
    // Read before the new rectangle overwrites it at the end.
    const Orvi::RectF remembered = guide->getOriginalRect();
    Orvi::ObjectBase* first =
        objectList && objectList->GetCount() > 0 ? objectList->Get(0) : nullptr;
    // A stroke or an empty list leaves this at all zero, and that is then what is remembered.
    Orvi::RectF now{0, 0, 0, 0};
    if (first && !isStroke(first)) now = first->GetRect();
    // With a line object in the selection or in crop mode the guide lines are left alone, but the
    // rectangle is still remembered and the note repainted.
    if (first && !manager->isIncludeLineObject() && !manager->isCropMode()) {
        // An image list leaves at once, so neither the remembered rectangle nor the note is
        // updated.
        if (getObjectType(first) == OBJECT_TYPE_IMAGE_LIST) return;
        // Width and height decide, not position. From (0, 0, 100, 50) to (10, 20, 110, 70) the
        // size stays 100 by 50, so the guide lines are relocated; to (0, 0, 120, 50) the width
        // becomes 120 and they are resized.
        const bool resized = now.bottom - now.top != remembered.bottom - remembered.top ||
                             now.right - now.left != remembered.right - remembered.left;
        if (resized)
            guide->resize(first);
        else
            guide->relocate(objectList);
    }
    // The next change is measured from this rectangle, not from the one the control opened with.
    guide->setOriginalRect(now);
    manager->updateNote();
}

// Only traced; the guide lines follow changes through OnObjectChanged().
void ObjectControlListener::onRectChanged(Orvi::RectF* rect, Orvi::ObjectBase* object) {
    OBJECT_TRACE("onRectChanged() (rect=%p,object=%p)", static_cast<void*>(rect),
                 static_cast<void*>(object));
}

void ObjectControlListener::onRotationChanged(float, int) {}

void ObjectControlListener::onMenuSelected(Orvi::ObjectList* objectList, int itemId) {
    OBJECT_TRACE("onMenuSelected() (objectList=%p,itemId=%d)", static_cast<void*>(objectList),
                 itemId);
}

}  // namespace ControlCore
