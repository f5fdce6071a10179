/*
 * Keeps track of the object panels open on a note, one pointer per kind plus the most recently
 * registered one, and connects them to the ObjectManager and the UI listeners. Registering a panel
 * binds this manager as its menu listener; a chosen menu id then comes back through a relay for
 * that kind to a dispatcher, which acts on the panel's objects through the ObjectManager and
 * passes the id on to the UI. Shared state lives in one implementation object, whose panel
 * pointers can turn null in the middle of a dispatch. Call construct() before registering menu
 * items, and setObjectManager() before expecting delete, order or crop commands to act.
 */
#include "ObjectPanelManager/ObjectPanelManager.h"

#include <memory>

#include "CanvasHelper/CanvasHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelContainer/SketchPreviewPublisher.h"
#include "ObjectPanelImage/ObjectPanelImage.h"
#include "ObjectPanelImage/SketchPreviewSlot.h"
#include "ObjectPanelListener/ObjectPanelListener.h"
#include "ObjectPanelTable/ObjectPanelTable.h"
#include "ObjectPanelTrace.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"

namespace ControlCore {

using Item = Orvi::OrviContextMenuItemInfo;

// State behind ObjectPanelManager. Panels, menu items, the ObjectManager and the listeners are raw
// pointers that are not deleted here, while the item list and the preview slot are held by smart
// pointers.
class ObjectPanelManagerImpl {
public:
    NoteHelper* note = nullptr;
    // Last panel passed to one of the set...ObjectPanel calls, whatever its kind. Showing, hiding,
    // styling and fitting go through it, while the menu dispatchers use the pointer for their own
    // kind.
    Orvi::OrviControlBase* current = nullptr;
    Orvi::OrviControlBase* image = nullptr;
    Orvi::OrviControlBase* stroke = nullptr;
    Orvi::OrviControlBase* text = nullptr;
    Orvi::OrviControlBase* list = nullptr;
    Orvi::OrviControlBase* container = nullptr;
    Orvi::OrviControlBase* paste = nullptr;
    ObjectManager* objects = nullptr;
    // The active image panel's source copy, for a preview worker.
    std::shared_ptr<SketchPreviewSlot> preview = std::make_shared<SketchPreviewSlot>();

    // Menu items are remembered individually so that a selected id can be compared with the id of
    // each one. A null slot means the command is not registered and matches no id.
    Item* copy = nullptr;
    Item* cut = nullptr;
    Item* remove = nullptr;
    Item* voiceTagRemove = nullptr;
    Item* bringToFront = nullptr;
    Item* sendToBack = nullptr;
    Item* setting = nullptr;
    Item* pasteItem = nullptr;
    Item* playVideo = nullptr;
    Item* playYoutube = nullptr;
    Item* crop = nullptr;
    Item* cancel = nullptr;
    Item* done = nullptr;
    Item* replaceImage = nullptr;
    Item* setDate = nullptr;
    Item* setStartTime = nullptr;
    Item* setEndTime = nullptr;
    Item* weather = nullptr;
    Item* message = nullptr;
    Item* renameVoiceTag = nullptr;
    // Order commands are recognised by these ids rather than by the ids inside the items, because
    // two items stand for four moves.
    int bringToFrontId = -1;
    int bringForwardId = -1;
    int sendToBackId = -1;
    int sendBackwardId = -1;
    // Null until construct() succeeds.
    std::unique_ptr<Orvi::List> items;

    ObjectPanelListener::ObjectPanelOnCotrolSizeChanged* sizeListener = nullptr;
    // Stored for getOnImageFilePathListener() to hand out; the manager itself does not call it.
    ObjectPanelListener::ObjectPanelOnImageFilePathListener* imageFileListener = nullptr;
    ObjectPanelListener::ObjectPanelOnMenuSelected* menuListener = nullptr;

    // The slot is set even when the list does not exist yet, so an item registered before
    // construct() is recognised by the dispatchers but is missing from the list given to panels.
    // Registering again appends another entry, while the slot remembers the latest item.
    void registerItem(Item*& slot, Item* item) {
        slot = item;
        if (items && item) items->Add(item);
    }
    // The null test comes first, so an unregistered command is never mistaken for the selected
    // one.
    static bool matches(const Item* item, int id) { return item && item->id == id; }
    bool isCopyCutPaste(int id) const {
        return matches(copy, id) || matches(cut, id) || matches(pasteItem, id);
    }
    // The four order moves of the panel's objects; true when the id was one of them.
    bool zOrder(Orvi::OrviControlBase* panel, int id) const {
        // False here means nothing was moved, and the image dispatcher then goes on to try its
        // other commands.
        if (!panel || !objects) return false;
        Orvi::ObjectList* list = panel->GetObjectList();
        // One registered item unlocks two moves: bringToFront covers front and forward, sendToBack
        // covers back and backward. For example, with bringToFront registered and bringForwardId
        // set to 7, id 7 moves the objects forward although no item has to carry 7. Without the
        // item the branch stays closed, so the default of -1 has no effect.
        if (bringToFront && id == bringToFrontId) {
            objects->bringToFront(list);
        } else if (bringToFront && id == bringForwardId) {
            objects->bringForawrd(list);
        } else if (sendToBack && id == sendToBackId) {
            objects->sendToBack(list);
        } else if (sendToBack && id == sendBackwardId) {
            objects->sendBackward(list);
        } else {
            return false;
        }
        return true;
    }
    void tellUi(int id) const {
        if (menuListener) menuListener->onMenuSelected(id);
    }
    // The first set of image, text, stroke, container and list panel.
    Orvi::OrviControlBase* firstTouchPanel() const {
        if (image) return image;
        if (text) return text;
        if (stroke) return stroke;
        if (container) return container;
        return list;
    }
    // Follows the same precedence as firstTouchPanel(), so the panel enabled here is the one
    // isEnableTouch() asks about. A paste panel takes no part in either.
    void enableTouch() const {
        if (image) {
            image->SetTouchEnabled(true);
        } else if (text) {
            // Calling through the text box type makes name lookup start in that class, so a
            // SetTouchEnabled declared there is the one chosen. Other text panels use the base
            // call.
            if (auto* box = dynamic_cast<Orvi::OrviControlTextBox*>(text))
                box->SetTouchEnabled(true);
            else
                text->SetTouchEnabled(true);
        } else if (Orvi::OrviControlBase* panel = firstTouchPanel()) {
            // Image and text are already ruled out, so this is the stroke, container or list
            // panel, in that order.
            panel->SetTouchEnabled(true);
        }
    }
    // Gives null for a missing panel, a missing list or an empty list, so callers can pass a panel
    // pointer without testing it first.
    static Orvi::ObjectBase* firstObject(Orvi::OrviControlBase* panel) {
        Orvi::ObjectList* list = panel ? panel->GetObjectList() : nullptr;
        return list && list->GetCount() > 0 ? list->Get(0) : nullptr;
    }
};

ObjectPanelManager::ObjectPanelManager(NoteHelper* note)
    : m_impl(std::make_unique<ObjectPanelManagerImpl>()) {
    PANEL_TRACE("ObjectPanelManager(note=%p)", static_cast<void*>(note));
    m_impl->note = note;
}

ObjectPanelManager::~ObjectPanelManager() {
    PANEL_TRACE("~ObjectPanelManager()");
    // The ObjectManager holds this object as its listener, so both registrations from
    // initListener() are withdrawn before it goes away. The pointer is dereferenced here, which
    // means the ObjectManager must still be alive at this point.
    if (ObjectManager* objects = m_impl->objects) {
        objects->setOnPanelChangeListener(nullptr);
        objects->setOnContextMenuVisible(nullptr);
    }
    if (m_impl->items) m_impl->items->RemoveAll();
}

bool ObjectPanelManager::construct() {
    PANEL_TRACE("construct()");
    // A repeated call succeeds and keeps the existing list with its items.
    if (m_impl->items) return true;
    auto items = std::make_unique<Orvi::List>();
    // The list is stored only after its own Construct() succeeds. On failure items stays null and
    // construct() can be called again.
    if (!items->Construct()) return false;
    m_impl->items = std::move(items);
    return true;
}

NoteHelper* ObjectPanelManager::getNote() const {
    return m_impl->note;
}

void ObjectPanelManager::setOnControlSizeChangeListener(
    ObjectPanelListener::ObjectPanelOnCotrolSizeChanged* listener) {
    PANEL_TRACE("setOnControlSizeChangeListener(listener=%p)", static_cast<void*>(listener));
    m_impl->sizeListener = listener;
}

void ObjectPanelManager::setOnImageFilePathListener(
    ObjectPanelListener::ObjectPanelOnImageFilePathListener* listener) {
    PANEL_TRACE("setOnImageFilePathListener(listener=%p)", static_cast<void*>(listener));
    m_impl->imageFileListener = listener;
}

ObjectPanelListener::ObjectPanelOnImageFilePathListener*
ObjectPanelManager::getOnImageFilePathListener() const {
    return m_impl->imageFileListener;
}

void ObjectPanelManager::setOnSelectedContextMenu(
    ObjectPanelListener::ObjectPanelOnMenuSelected* listener) {
    PANEL_TRACE("setOnSelectedContextMenu(listener=%p)", static_cast<void*>(listener));
    m_impl->menuListener = listener;
}

void ObjectPanelManager::setObjectManager(ObjectManager* objectManager) {
    PANEL_TRACE("setObjectManager(objectManager=%p)", static_cast<void*>(objectManager));
    // Null is ignored rather than detaching, so an ObjectManager set earlier stays in use.
    if (!objectManager) return;
    m_impl->objects = objectManager;
    initListener();
}

ObjectManager* ObjectPanelManager::getObjectManager() const {
    return m_impl->objects;
}

void ObjectPanelManager::initListener() {
    PANEL_TRACE("initListener()");
    // Registers for panel changes and for context menu visibility; the destructor undoes exactly
    // these two.
    if (ObjectManager* objects = m_impl->objects) {
        objects->setOnPanelChangeListener(this);
        objects->setOnContextMenuVisible(this);
    }
}

// ---- Registration

namespace {

// Connects a panel's callbacks to the manager. The cast gives null for a null panel or one that
// does not implement ObjectPanelBinding, and such a panel is still stored by the caller but sends
// no events through this binding.
void bind(ObjectPanelManager* manager, Orvi::OrviControlBase* panel, bool sizeListener) {
    auto* binding = dynamic_cast<ObjectPanelBinding*>(panel);
    if (!binding) return;
    binding->setOnMenuSelected(manager);
    if (sizeListener) binding->setOnControlSizeChanged(manager);
}

}  // namespace

void ObjectPanelManager::setImageObjectPanel(Orvi::OrviControlBase* panel) {
    PANEL_TRACE("setImageObjectPanel(panel=%p)", static_cast<void*>(panel));
    // Passing null empties the image slot and current together, whichever panel current pointed to
    // before.
    m_impl->image = m_impl->current = panel;
    bind(this, panel, true);
    // The image panel receives the same slot object that getSketchPreviewSource() reads, so what
    // it publishes there becomes visible without going through the manager.
    if (auto* image = dynamic_cast<ObjectPanelImage*>(panel))
        image->setPreviewSlot(m_impl->preview);
}

void ObjectPanelManager::setTextObjectPanel(Orvi::OrviControlBase* panel) {
    PANEL_TRACE("setTextObjectPanel(panel=%p)", static_cast<void*>(panel));
    m_impl->text = m_impl->current = panel;
    bind(this, panel, true);
}

void ObjectPanelManager::setStrokeObjectPanel(Orvi::OrviControlBase* panel) {
    PANEL_TRACE("setStrokeObjectPanel(panel=%p)", static_cast<void*>(panel));
    m_impl->stroke = m_impl->current = panel;
    bind(this, panel, true);
}

void ObjectPanelManager::setListObjectPanel(Orvi::OrviControlBase* panel) {
    PANEL_TRACE("setListObjectPanel(panel=%p)", static_cast<void*>(panel));
    m_impl->list = m_impl->current = panel;
    bind(this, panel, true);
}

void ObjectPanelManager::setContainerObjectPanel(Orvi::OrviControlBase* panel) {
    PANEL_TRACE("setContainerObjectPanel(panel=%p)", static_cast<void*>(panel));
    m_impl->container = m_impl->current = panel;
    bind(this, panel, true);
    // Container panels that publish previews share the one slot with the image panel; other
    // containers are registered without it.
    if (auto* framed = dynamic_cast<SketchPreviewPublisher*>(panel))
        framed->setPreviewSlot(m_impl->preview);
}

void ObjectPanelManager::setPasteObjectPanel(Orvi::OrviControlBase* panel) {
    PANEL_TRACE("setPasteObjectPanel(panel=%p)", static_cast<void*>(panel));
    m_impl->paste = m_impl->current = panel;
    // The paste panel reports menu choices but is not given the size listener, so its size changes
    // are not forwarded through this binding.
    bind(this, panel, false);
}

Orvi::OrviControlBase* ObjectPanelManager::getCurrentPanel() const {
    return m_impl->current;
}
Orvi::OrviControlBase* ObjectPanelManager::getImagePanel() const {
    return m_impl->image;
}
Orvi::OrviControlBase* ObjectPanelManager::getTextPanel() const {
    return m_impl->text;
}
Orvi::OrviControlBase* ObjectPanelManager::getStrokePanel() const {
    return m_impl->stroke;
}
Orvi::OrviControlBase* ObjectPanelManager::getListPanel() const {
    return m_impl->list;
}
Orvi::OrviControlBase* ObjectPanelManager::getContainerPanel() const {
    return m_impl->container;
}
Orvi::OrviControlBase* ObjectPanelManager::getPastePanel() const {
    return m_impl->paste;
}

// Removes the remaining references to a panel that is going away. Call it while the panel is still
// a complete object: the casts below depend on its dynamic type, which is already reduced once a
// base class destructor runs.
void ObjectPanelManager::forgetPanel(const Orvi::OrviControlBase* panel) {
    PANEL_TRACE("forgetPanel(panel=%p)", static_cast<const void*>(panel));
    if (!panel) return;
    ObjectPanelManagerImpl& d = *m_impl;
    // The panel itself is passed to clear() to say whose preview is meant, since image and
    // container panels use the same slot.
    if (auto* image = dynamic_cast<const ObjectPanelImage*>(panel)) d.preview->clear(image);
    if (auto* framed = dynamic_cast<const SketchPreviewPublisher*>(panel)) d.preview->clear(framed);
    // A panel usually sits in two places, its own kind and current. Forgetting the text panel that
    // was registered last, for instance, empties both text and current, while pointers to other
    // panels stay.
    for (Orvi::OrviControlBase** slot :
         {&d.current, &d.image, &d.stroke, &d.text, &d.list, &d.container, &d.paste})
        if (*slot == panel) *slot = nullptr;
}

std::shared_ptr<const Orvi::Bitmap> ObjectPanelManager::getSketchPreviewSource() const {
    // The shared pointer keeps the bitmap alive for as long as the caller holds it, even if the
    // panel is forgotten meanwhile.
    return m_impl->preview->take();
}

// ---- Listener operations

void ObjectPanelManager::onContextMenuVisible(bool visible) {
    PANEL_TRACE("onContextMenuVisible(visible=%d)", visible);
    if (visible)
        showObjectPanel();
    else
        hideObjectPanel();
}

void ObjectPanelManager::onClearPanel(bool forceClose) {
    PANEL_TRACE("onClearPanel(forceClose=%d)", forceClose);
    // Forcing has to come before the check below, because that check reads the touch state of the
    // same panel and would otherwise skip the close when touch is off.
    if (forceClose) m_impl->enableTouch();
    if (isEnableTouch()) closeObjectPanel();
}

void ObjectPanelManager::onFitPanel() {
    PANEL_TRACE("onFitPanel()");
    Orvi::OrviControlBase* control =
        m_impl->objects ? m_impl->objects->getCurrentControl() : nullptr;
    // A current control of type 1 takes precedence and ends the call, so the registered panel is
    // not fitted as well. Without an ObjectManager or such a control, the last registered panel is
    // fitted.
    if (control && control->GetControlType() == 1) {
        control->Fit();
        return;
    }
    if (m_impl->current) m_impl->current->Fit();
}

void ObjectPanelManager::onFitPanel2() {
    // The value is merely traced on the way; this ends in the same fit as onFitPanel() without
    // arguments.
    onFitPanel(0);
}

void ObjectPanelManager::onFitPanel(int ignored) {
    PANEL_TRACE("onFitPanel(value=%d)", ignored);
    onFitPanel();
}

// Panels reach this and the following relays through the listener that bind() installed. Each kind
// has its own entry point because the same id, delete for instance, is carried out differently per
// panel kind.
void ObjectPanelManager::onImageMenuSelected(int id) {
    PANEL_TRACE("onImageMenuSelected(id=%d)", id);
    selectedImageMenu(id);
}
void ObjectPanelManager::onTextMenuSelected(int id) {
    PANEL_TRACE("onTextMenuSelected(id=%d)", id);
    selectedTextMenu(id);
}
void ObjectPanelManager::onStrokeMenuSelected(int id) {
    PANEL_TRACE("onStrokeMenuSelected(id=%d)", id);
    selectedStrokeMenu(id);
}
void ObjectPanelManager::onListMenuSelected(int id) {
    PANEL_TRACE("onListMenuSelected(id=%d)", id);
    selectedListMenu(id);
}
void ObjectPanelManager::onContainerMenuSelected(int id) {
    PANEL_TRACE("onContainerMenuSelected(id=%d)", id);
    selectedContainerMenu(id);
}
void ObjectPanelManager::onPasteMenuSelected(int id) {
    PANEL_TRACE("onPasteMenuSelected(id=%d)", id);
    selectedPasteMenu(id);
}

void ObjectPanelManager::onControlSizeChanged(Orvi::RectF rect) {
    PANEL_TRACE("onControlSizeChanged(left=%f,top=%f,right=%f,bottom=%f)", rect.left, rect.top,
                rect.right, rect.bottom);
    // The rectangle is split into four edges because the UI listener takes separate values.
    if (m_impl->sizeListener)
        m_impl->sizeListener->onControlSizeChanged(rect.left, rect.top, rect.right, rect.bottom);
}

// ---- Panel state

void ObjectPanelManager::showObjectPanel() {
    PANEL_TRACE("showObjectPanel()");
    if (m_impl->current) m_impl->current->SetContextMenuVisible(true);
}

void ObjectPanelManager::hideObjectPanel() {
    PANEL_TRACE("hideObjectPanel()");
    if (m_impl->current) m_impl->current->SetContextMenuVisible(false);
}

void ObjectPanelManager::setPanelStyle(int style) {
    PANEL_TRACE("setPanelStyle(style=%d)", style);
    if (m_impl->current) m_impl->current->SetStyle(style);
    // The note is refreshed even when there is no current panel to style.
    if (m_impl->objects) m_impl->objects->updateNote();
}

bool ObjectPanelManager::isEnableTouch() const {
    PANEL_TRACE("isEnableTouch()");
    Orvi::OrviControlBase* panel = m_impl->firstTouchPanel();
    // With no panel open, or just a paste panel, the answer is true, so onClearPanel() goes on to
    // closeObjectPanel() and its fallbacks.
    return panel ? panel->IsTouchEnabled() : true;
}

void ObjectPanelManager::forceCloseObjectPanel() {
    PANEL_TRACE("forceCloseObjectPanel()");
    m_impl->enableTouch();
    closeObjectPanel();
}

void ObjectPanelManager::closeObjectPanel() {
    PANEL_TRACE("closeObjectPanel()");
    ObjectPanelManagerImpl& d = *m_impl;
    // Closes one panel per call, the first one set in this order. With both a text and a list
    // panel registered, text is closed and list stays. Returning straight after Close() also
    // matters because the pointers were copied when the loop began and would not show slots
    // emptied during the call.
    for (Orvi::OrviControlBase* panel : {d.image, d.text, d.stroke, d.container, d.paste, d.list}) {
        if (!panel) continue;
        panel->Close();
        return;
    }
    // With no panel registered, the ObjectManager's current control is closed instead. The return
    // applies even when it has none, so the canvas is consulted only if there is no ObjectManager.
    if (d.objects) {
        if (Orvi::OrviControlBase* control = d.objects->getCurrentControl()) control->Close();
        return;
    }
    CanvasHelper* canvas = d.note ? d.note->getCanvasHelper() : nullptr;
    if (Orvi::OrviControlBase* control = canvas ? canvas->getControl() : nullptr) control->Close();
}

void ObjectPanelManager::deselectObjectPanel() {
    PANEL_TRACE("deselectObjectPanel()");
    ObjectPanelManagerImpl& d = *m_impl;
    // Image wins over text, and the other kinds get no onDeselect(). The notice has to go out
    // before clear(), which drops the pointer it is sent through.
    Orvi::OrviControlBase* panel = d.image ? d.image : d.text;
    if (auto* binding = dynamic_cast<ObjectPanelBinding*>(panel)) binding->onDeselect();
    clear();
}

void ObjectPanelManager::clear() {
    PANEL_TRACE("clear()");
    ObjectPanelManagerImpl& d = *m_impl;
    // Forgets the panels by kind without closing them. current and the preview slot keep their
    // values, so getCurrentPanel() still returns the last registered panel.
    d.image = d.stroke = d.text = d.container = d.paste = d.list = nullptr;
}

void ObjectPanelManager::setBringToFront() {
    PANEL_TRACE("setBringToFront()");
    // Uses the last registered panel, not a particular kind, and hands over its whole object list.
    if (m_impl->current && m_impl->objects)
        m_impl->objects->bringToFront(m_impl->current->GetObjectList());
}

void ObjectPanelManager::setSendToBack() {
    PANEL_TRACE("setSendToBack()");
    if (m_impl->current && m_impl->objects)
        m_impl->objects->sendToBack(m_impl->current->GetObjectList());
}

// ---- Crop relays

Orvi::ObjectBase* ObjectPanelManager::getCropObject() const {
    PANEL_TRACE("getCropObject()");
    // Without an ObjectManager the crop queries answer null or false and the crop commands do
    // nothing, so callers need no check of their own.
    return m_impl->objects ? m_impl->objects->getCropObject() : nullptr;
}

Orvi::RectF* ObjectPanelManager::getCropRectInObjectManager() const {
    PANEL_TRACE("getCropRectInObjectManager()");
    return m_impl->objects ? m_impl->objects->getCropRect() : nullptr;
}

bool ObjectPanelManager::isCropMode() const {
    PANEL_TRACE("isCropMode()");
    return m_impl->objects && m_impl->objects->isCropMode();
}

void ObjectPanelManager::completeCrop() {
    PANEL_TRACE("completeCrop()");
    if (m_impl->objects) m_impl->objects->completeCrop();
}

bool ObjectPanelManager::isCropStateFirst() const {
    PANEL_TRACE("isCropStateFirst()");
    return m_impl->objects && m_impl->objects->isCropStateFirst();
}

void ObjectPanelManager::setCropStateFirst(bool first) {
    PANEL_TRACE("setCropStateFirst(first=%d)", first);
    if (m_impl->objects) m_impl->objects->setCropStateFirst(first);
}

void ObjectPanelManager::setVisibleContextMenu(bool visible) {
    PANEL_TRACE("setVisibleContextMenu(visible=%d)", visible);
    if (m_impl->objects) m_impl->objects->setVisibleContextMenu(visible);
}

void ObjectPanelManager::setCropRect(float left, float top, float right, float bottom,
                                     float rotation) {
    PANEL_TRACE("setCropRect(left=%f,top=%f,right=%f,bottom=%f,rotation=%f)", left, top, right,
                bottom, rotation);
    // The rectangle goes to the image panel alone; with none registered, or one without
    // ObjectPanelBinding, the call has no effect.
    if (auto* binding = dynamic_cast<ObjectPanelBinding*>(m_impl->image))
        binding->setCropRect(left, top, right, bottom, rotation);
}

// ---- Items

#define PANEL_ITEM_SETTER(name, slot)                                    \
    void ObjectPanelManager::name(Orvi::OrviContextMenuItemInfo* item) { \
        PANEL_TRACE(#name "(item=%p)", static_cast<void*>(item));        \
        m_impl->registerItem(m_impl->slot, item);                        \
    }

// Each line expands to a setter that traces, fills its slot and appends the item to the shared
// list, so the order of calls is the order in the list. A new command also needs a field in
// ObjectPanelManagerImpl and an entry in clearContextaulMenu(), or its slot would keep matching
// after a clear.
PANEL_ITEM_SETTER(setContextualCopyName, copy)
PANEL_ITEM_SETTER(setContextualCutName, cut)
PANEL_ITEM_SETTER(setContextualDeleteName, remove)
PANEL_ITEM_SETTER(setContextualVoiceTagDeleteName, voiceTagRemove)
PANEL_ITEM_SETTER(setContextualBringToFrontName, bringToFront)
PANEL_ITEM_SETTER(setContextualSendToBackName, sendToBack)
PANEL_ITEM_SETTER(setContextualSettingName, setting)
PANEL_ITEM_SETTER(setContextualPasteName, pasteItem)
PANEL_ITEM_SETTER(setContextualPlayVideoName, playVideo)
PANEL_ITEM_SETTER(setContextualPlayYoutubeName, playYoutube)
PANEL_ITEM_SETTER(setContextualCropName, crop)
PANEL_ITEM_SETTER(setContextualCancelName, cancel)
PANEL_ITEM_SETTER(setContextualDoneName, done)
PANEL_ITEM_SETTER(setContextualReplaceImageName, replaceImage)
PANEL_ITEM_SETTER(setContextualSetDateImageName, setDate)
PANEL_ITEM_SETTER(setContextualSetStartTimeImageName, setStartTime)
PANEL_ITEM_SETTER(setContextualSetEndTimeImageName, setEndTime)
PANEL_ITEM_SETTER(setContextualWeatherName, weather)
PANEL_ITEM_SETTER(setContextualMessageName, message)
PANEL_ITEM_SETTER(setContextualRenameVoiceTagName, renameVoiceTag)

#undef PANEL_ITEM_SETTER

void ObjectPanelManager::setBringToFrontMenuId(int id) {
    PANEL_TRACE("setBringToFrontMenuId(id=%d)", id);
    // The id may be set before or after the matching item, since zOrder() looks at both when a
    // selection arrives.
    m_impl->bringToFrontId = id;
}
void ObjectPanelManager::setBringForwardMenuId(int id) {
    PANEL_TRACE("setBringForwardMenuId(id=%d)", id);
    m_impl->bringForwardId = id;
}
void ObjectPanelManager::setSendToBackMenuId(int id) {
    PANEL_TRACE("setSendToBackMenuId(id=%d)", id);
    m_impl->sendToBackId = id;
}
void ObjectPanelManager::setSendBackwardMenuId(int id) {
    PANEL_TRACE("setSendBackwardMenuId(id=%d)", id);
    m_impl->sendBackwardId = id;
}

void ObjectPanelManager::setContextualMenu(Orvi::OrviControlBase* panel) {
    PANEL_TRACE("setContextualMenu(panel=%p)", static_cast<void*>(panel));
    // An empty list is not applied, so the panel keeps the menu it has.
    if (!panel || !m_impl->items || m_impl->items->GetCount() == 0) return;
    // The panel gets a plain pointer; the list remains owned by the manager.
    panel->SetContextMenu(m_impl->items.get());
}

void ObjectPanelManager::clearContextaulMenu() {
    PANEL_TRACE("clearContextaulMenu()");
    ObjectPanelManagerImpl& d = *m_impl;
    // The list and the slots are emptied together so that no command is recognised that the menu
    // no longer offers. The four order ids stay set, yet zOrder() ignores them until the items are
    // registered again.
    if (d.items) d.items->RemoveAll();
    for (Item** slot :
         {&d.copy,         &d.cut,        &d.remove,    &d.voiceTagRemove, &d.bringToFront,
          &d.sendToBack,   &d.setting,    &d.pasteItem, &d.playVideo,      &d.playYoutube,
          &d.crop,         &d.cancel,     &d.done,      &d.replaceImage,   &d.setDate,
          &d.setStartTime, &d.setEndTime, &d.weather,   &d.message,        &d.renameVoiceTag})
        *slot = nullptr;
}

int ObjectPanelManager::getContextualMenuCount() const {
    return m_impl->items ? m_impl->items->GetCount() : 0;
}

// ---- Dispatch

void ObjectPanelManager::selectedImageMenu(int id) {
    PANEL_TRACE("selectedImageMenu(id=%d)", id);
    ObjectPanelManagerImpl& d = *m_impl;
    // The UI hears of the choice before anything is changed, so its listener runs while the object
    // and panel are still in place. The text, stroke and list dispatchers report afterwards
    // instead.
    d.tellUi(id);
    ObjectManager* objects = d.objects;
    if (ObjectPanelManagerImpl::matches(d.done, id)) {
        // Ending a crop: the crop panel goes inside completeCrop (its deletion waits for this
        // call to return), and the target's image panel, when one came back, takes the rect.
        if (!objects) return;
        // The rectangle is copied before completeCrop(), because the crop panel and its object may
        // be gone afterwards.
        Orvi::ObjectBase* placeholder = ObjectPanelManagerImpl::firstObject(d.image);
        const Orvi::RectF rect = placeholder ? placeholder->GetRect() : Orvi::RectF{};
        objects->completeCrop();
        // d.image is read again because completeCrop() may have put another panel there. A
        // rectangle of 10, 20, 110, 70 and a target rotated by 30 lead to setCropRect(10, 20, 110,
        // 70, 30).
        if (Orvi::ObjectBase* target = objects->getCropObject(); target && d.image)
            setCropRect(rect.left, rect.top, rect.right, rect.bottom, target->GetRotation());
        objects->setCropStateFirst(false);
        objects->updateNote();
        return;
    }
    if (ObjectPanelManagerImpl::matches(d.cancel, id)) {
        // The panel is closed even without an ObjectManager; the remaining steps need one.
        if (d.image) d.image->Close();
        if (!objects) return;
        if (objects->isCropMode()) {
            objects->completeCrop();
            const Orvi::RectF* kept = objects->getCropRect();
            Orvi::ObjectBase* target = objects->getCropObject();
            // The kept rectangle is put back only when the crop is not in its first state and an
            // image panel exists after completeCrop(). The flag is reset further down, after this
            // test has read it.
            if (kept && !objects->isCropStateFirst() && target && d.image)
                setCropRect(kept->left, kept->top, kept->right, kept->bottom,
                            target->GetRotation());
        }
        objects->updateNote();
        objects->setCropStateFirst(false);
        return;
    }
    // The listener has already been told, and nothing more is done here for these three.
    if (d.isCopyCutPaste(id)) return;
    if (ObjectPanelManagerImpl::matches(d.remove, id)) {
        if (!d.image) return;
        if (objects) objects->removeObject(ObjectPanelManagerImpl::firstObject(d.image));
        // Tested a second time because removing the object can lead to forgetPanel(), which
        // empties this slot.
        if (d.image) d.image->Close();
        return;
    }
    if (d.zOrder(d.image, id)) return;
    // The play commands need both a panel to take the object from and an ObjectManager to run
    // them.
    if (!d.image || !objects) return;
    if (ObjectPanelManagerImpl::matches(d.playVideo, id))
        objects->playVideo(ObjectPanelManagerImpl::firstObject(d.image));
    else if (ObjectPanelManagerImpl::matches(d.playYoutube, id))
        objects->playYoutube(ObjectPanelManagerImpl::firstObject(d.image));
}

namespace {

// The text and stroke dispatchers: delete removes the panel's object and closes the panel.
void selectedSingle(ObjectPanelManagerImpl& d, Orvi::OrviControlBase* const& panel, int id) {
    if (!d.isCopyCutPaste(id)) {
        if (ObjectPanelManagerImpl::matches(d.remove, id)) {
            if (panel) {
                if (d.objects) d.objects->removeObject(ObjectPanelManagerImpl::firstObject(panel));
                // panel is a reference to the manager's slot, not a copy, so this second test sees
                // the slot turn null if removeObject() caused the panel to be forgotten. Taking it
                // by value would leave the old pointer here.
                if (panel) panel->Close();
            }
        } else {
            d.zOrder(panel, id);
        }
    }
    // Reached on every path, so the UI also learns of copy, cut, paste and ids that matched
    // nothing.
    d.tellUi(id);
}

}  // namespace

void ObjectPanelManager::selectedTextMenu(int id) {
    PANEL_TRACE("selectedTextMenu(id=%d)", id);
    selectedSingle(*m_impl, m_impl->text, id);
}

void ObjectPanelManager::selectedStrokeMenu(int id) {
    PANEL_TRACE("selectedStrokeMenu(id=%d)", id);
    selectedSingle(*m_impl, m_impl->stroke, id);
}

void ObjectPanelManager::selectedListMenu(int id) {
    PANEL_TRACE("selectedListMenu(id=%d)", id);
    ObjectPanelManagerImpl& d = *m_impl;
    if (!d.isCopyCutPaste(id)) {
        if (ObjectPanelManagerImpl::matches(d.remove, id)) {
            // Removes what the ObjectManager has selected instead of the panel's first object,
            // since a list panel can stand for several objects.
            if (d.objects) d.objects->removeSelectedObject();
            if (d.list) d.list->Close();
        } else {
            d.zOrder(d.list, id);
        }
    }
    d.tellUi(id);
}

void ObjectPanelManager::selectedContainerMenu(int id) {
    PANEL_TRACE("selectedContainerMenu(id=%d)", id);
    ObjectPanelManagerImpl& d = *m_impl;
    // As with images, the UI is told before the container changes.
    d.tellUi(id);
    if (d.isCopyCutPaste(id)) return;
    if (ObjectPanelManagerImpl::matches(d.remove, id)) {
        if (!d.container) return;
        Orvi::ObjectList* list = d.container->GetObjectList();
        // An empty container skips the removal but is still closed below.
        if (d.objects && list && list->GetCount() > 0)
            d.objects->removeObject(ObjectPanelManagerImpl::firstObject(d.container));
        // The slot is read again, as the removal may have emptied it.
        if (d.container) d.container->Close();
        return;
    }
    d.zOrder(d.container, id);
}

void ObjectPanelManager::selectedPasteMenu(int id) {
    PANEL_TRACE("selectedPasteMenu(id=%d)", id);
    // Nothing is carried out here for a paste panel: the id goes to the UI listener, and no
    // ObjectManager is needed.
    m_impl->tellUi(id);
}

}  // namespace ControlCore
