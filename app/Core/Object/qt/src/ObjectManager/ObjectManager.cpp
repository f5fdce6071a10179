/*
 * Keeps the state that a note's object handling shares: the note pointer, the current objects, the
 * listeners, the insertion flags and the lists handed over for release. construct fills the record
 * and destruct empties it again, after which construct can run anew; between the two, the current
 * list is what the extra-data getters and the type checks read. Callers first put objects in with
 * setCurrentObject and then ask about them, the single-value getters looking at the first entry.
 * Repaints go through updateNote, which either reaches the note at once or is remembered while a
 * hold is open.
 */
#include "ObjectManager/ObjectManager.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectBucket/ObjectBucket.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManagerImpl.h"
#include "ObjectTraceQt.h"
#include "ObjectUtil/ObjectUtil.h"
#include "StringConversions/StringConversions.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

// Gives null when Construct fails, so a list that exists is also a usable one and the methods
// below need to test only the pointer.
std::unique_ptr<Orvi::ObjectList> newObjectList() {
    auto list = std::make_unique<Orvi::ObjectList>();
    if (!list->Construct()) return nullptr;
    return list;
}

const Orvi::String* managerKey(ObjectConfigSpec::Key key) {
    return ObjectConfigSpec::string(key);
}

bool isImage(const Orvi::ObjectBase* object) {
    return object && object->GetType() == Orvi::ObjectBase::TYPE_IMAGE;
}

// The stored value is read for objects of shape type alone; a 2 under the same key on an object of
// another type does not make it a line.
bool isLineShapeType(const Orvi::ObjectBase* object) {
    return getObjectType(object) == OBJECT_TYPE_SHAPE &&
           object->GetExtraDataInt(managerKey(ObjectConfigSpec::SHAPE_TYPE)) == 2;
}

}  // namespace

// The record exists from here on, so listeners and flags can be set before construct; the lists,
// the crop rectangle and the runtime manager arrive with construct.
ObjectManager::ObjectManager() : m_impl(std::make_unique<ObjectManagerImpl>()) {
    OBJECT_TRACE("ObjectManagerSt()");
}

ObjectManager::~ObjectManager() {
    OBJECT_TRACE("~ObjectManagerSt()");
    // The paste rectangles hang on a raw pointer and have to be freed by hand, while the record's
    // unique_ptr members go with it. After destruct the pointer is null and this does nothing.
    releaseRectList(m_impl->pasteRects);
    m_impl.reset();
}

// ---- Life

bool ObjectManager::construct(int tag, NoteHelper* note) {
    OBJECT_TRACE("construct() (tag=%d, note=%p)", tag, static_cast<void*>(note));
    ObjectManagerImpl& d = *m_impl;
    // A repeated call succeeds without changing anything: another tag or note is ignored until
    // destruct has run.
    if (d.constructed) return true;
    ObjectConfigSpec::init();
    d.tag = tag;
    d.runtimeManager = std::make_unique<ObjectRuntimeManager>();
    d.runtimeManager->construct(tag, note);
    d.currentObjects = newObjectList();
    d.mainTextBoxes = newObjectList();
    d.cropRect = std::make_unique<Orvi::RectF>();
    d.bucket.construct();
    d.note = note;
    d.constructed = true;
    return true;
}

// The panel gate and the event interface are forgotten here and must be registered again after a
// later construct; the other listener pointers stay as they were. The owned lists are tested for
// null first, so the method also copes with a manager that was not constructed.
void ObjectManager::destruct() {
    OBJECT_TRACE("destruct()");
    ObjectManagerImpl& d = *m_impl;
    // Told before anything is taken apart, so that a call back into the manager from here would
    // still find the note and the lists.
    if (d.panelUi) d.panelUi->resetPlayState();
    if (d.runtimeManager) {
        d.runtimeManager->destruct();
        d.runtimeManager.reset();
    }
    // RemoveAll drops the entries and leaves the objects alone, because this list merely points at
    // objects that live elsewhere. The same goes for the main text boxes, which belong to the
    // page.
    if (d.currentObjects) d.currentObjects->RemoveAll();
    d.currentObjects.reset();
    if (d.mainTextBoxes) d.mainTextBoxes->RemoveAll();
    d.mainTextBoxes.reset();
    // The bucket's objects, by contrast, are deleted together with their list. Both lists are
    // fetched and freed while the bucket still has the pointers, and clear comes after.
    if (Orvi::ObjectList* held = d.bucket.getObjectList()) releaseObjectList(held);
    if (Orvi::List* held = d.bucket.getBitmapImageList()) releaseBitmapList(held);
    d.bucket.clear();
    releaseRectList(d.pasteRects);
    // Without the null, the destructor or the next pasteObject would free the same list a second
    // time.
    d.pasteRects = nullptr;
    d.cropRect.reset();
    d.cropObject = nullptr;
    d.contextMenu.reset();
    d.panelGate = nullptr;
    d.objectEvent = nullptr;
    d.note = nullptr;
    d.constructed = false;
}

bool ObjectManager::isConstructed() const {
    return m_impl->constructed;
}

// ---- The note

NoteHelper* ObjectManager::getNote() const {
    return m_impl->note;
}

Orvi::OrviView* ObjectManager::getCanvasView() const {
    NoteHelper* note = m_impl->note;
    return note && note->getCanvasHelper() ? note->getCanvasHelper()->getView() : nullptr;
}

// 0 also stands for a missing note or canvas, so a caller that divides by the size needs its own
// test; the height getter behaves alike.
int ObjectManager::getNoteWidth() const {
    NoteHelper* note = m_impl->note;
    return note && note->getCanvasHelper() ? note->getCanvasHelper()->getWidth() : 0;
}

int ObjectManager::getNoteHeight() const {
    NoteHelper* note = m_impl->note;
    return note && note->getCanvasHelper() ? note->getCanvasHelper()->getHeight() : 0;
}

Orvi::OrviControlBase* ObjectManager::getCurrentControl() const {
    NoteHelper* note = m_impl->note;
    return note && note->getCanvasHelper() ? note->getCanvasHelper()->getControl() : nullptr;
}

void ObjectManager::updateNote() {
    OBJECT_TRACE("updateNote()");
    // Requests made during a hold collapse into one flag: ten calls lead to at most one repaint
    // after the last release.
    if (m_impl->updateHolds > 0) {
        m_impl->updateWaiting = true;
        return;
    }
    if (m_impl->note) m_impl->note->updateCanvasView();
}

void ObjectManager::holdNoteUpdates() {
    ++m_impl->updateHolds;
}

bool ObjectManager::releaseNoteUpdates() {
    // With two holds open, the first release takes the count from 2 to 1 and gives false; the
    // second reaches 0, hands back the waiting flag and clears it. A release without a matching
    // hold gives false and leaves the count at 0. Nothing is repainted here: on true, that is left
    // to the caller.
    if (m_impl->updateHolds <= 0 || --m_impl->updateHolds > 0) return false;
    return std::exchange(m_impl->updateWaiting, false);
}

// ---- Current objects

void ObjectManager::setCurrentObject(const Orvi::ObjectList* list) {
    OBJECT_TRACE("setCurrentObject() (objectList=%p)", static_cast<const void*>(list));
    Orvi::ObjectList* current = m_impl->currentObjects.get();
    if (!current) return;
    // The old entries go before the new ones come, so the argument must not be the list that
    // getSelectedObjectList hands out: it would be emptied before being copied. A null argument
    // just clears the selection.
    current->RemoveAll();
    if (list) current->Add(list);
}

void ObjectManager::setCurrentObject(const Orvi::ObjectBase* object) {
    OBJECT_TRACE("setCurrentObject() (object=%p)", static_cast<const void*>(object));
    Orvi::ObjectList* current = m_impl->currentObjects.get();
    if (!current) return;
    current->RemoveAll();
    if (object) current->Add(object);
}

// This is the live list and not a copy: the next setCurrentObject changes it in the caller's
// hands, and destruct deletes it. Null before construct.
Orvi::ObjectList* ObjectManager::getSelectedObjectList() const {
    return m_impl->currentObjects.get();
}

Orvi::ObjectBase* ObjectManager::getFirstOfCurrentObject() const {
    return getCurrentObject(0);
}

Orvi::ObjectBase* ObjectManager::getCurrentObject(int index) const {
    const Orvi::ObjectList* current = m_impl->currentObjects.get();
    // A negative or too large index gives null like a missing list does, which is why
    // getFirstOfCurrentObject answers null on an empty selection.
    if (!current || index < 0 || index >= current->GetCount()) return nullptr;
    return current->Get(index);
}

bool ObjectManager::getObjectTypeList(Orvi::List* out) const {
    OBJECT_TRACE("getObjectTypeList() (list=%p)", static_cast<void*>(out));
    const Orvi::ObjectList* current = m_impl->currentObjects.get();
    if (!current || !out) return false;
    const int count = current->GetCount();
    for (int i = 0; i < count; ++i) {
        // Every type goes in as an int of its own on the heap, which the caller has to delete
        // later. The unique_ptr lets go only after Add has succeeded, so a failed Add frees the
        // int; on false, the ints added earlier are still in the list.
        auto type = std::make_unique<int>(getObjectType(current->Get(i)));
        if (!out->Add(type.get())) return false;
        type.release();
    }
    return true;
}

bool ObjectManager::getObjectExtraDataString(const Orvi::String* key, Orvi::String* out) const {
    OBJECT_TRACE("getObjectExtraDataString() (key=%p)", static_cast<const void*>(key));
    const Orvi::ObjectBase* first = getFirstOfCurrentObject();
    if (!first || !key || !out) return false;
    const Orvi::String* value = first->GetExtraDataString(key);
    // A missing value and an empty one both count as not found, and out is left untouched.
    if (!value || value->GetLength() <= 0) return false;
    // A string that has no buffer yet must be constructed, while one that has is overwritten; the
    // caller may therefore pass either.
    return out->GetPointer() ? out->Set(value) : out->Construct(value);
}

bool ObjectManager::getObjectExtraDataString(const QString& key, QString* out) const {
    if (!out) return false;
    Orvi::String sdkKey, value;
    if (!cstringToString(key, &sdkKey)) return false;
    if (!getObjectExtraDataString(&sdkKey, &value)) return false;
    *out = stringToCString(&value);
    return true;
}

int ObjectManager::getObjectExtraDataInt(const Orvi::String* key) const {
    OBJECT_TRACE("getObjectExtraDataInt() (key=%p)", static_cast<const void*>(key));
    const Orvi::ObjectBase* first = getFirstOfCurrentObject();
    // The 0 for an empty selection or a null key cannot be told from a stored 0.
    return first && key ? first->GetExtraDataInt(key) : 0;
}

int ObjectManager::getObjectExtraDataInt(const QString& key) const {
    Orvi::String sdkKey;
    if (!cstringToString(key, &sdkKey)) return 0;
    return getObjectExtraDataInt(&sdkKey);
}

bool ObjectManager::getExtraDataStringOf(const Orvi::ObjectBase* object, const QString& key,
                                         QString* out) const {
    OBJECT_TRACE("getExtraDataStringOf() (object=%p)", static_cast<const void*>(object));
    if (!object || !out) return false;
    Orvi::String sdkKey;
    if (!cstringToString(key, &sdkKey)) return false;
    const Orvi::String* value = object->GetExtraDataString(&sdkKey);
    // An empty stored text counts as found here, unlike in getObjectExtraDataString, and the
    // object need not be among the current ones.
    if (!value) return false;
    *out = stringToCString(value);
    return true;
}

bool ObjectManager::findKeepRatioObject() const {
    OBJECT_TRACE("findKeepRatioObject()");
    const Orvi::ObjectList* current = m_impl->currentObjects.get();
    if (!current) return false;
    const int count = current->GetCount();
    for (int i = 0; i < count; ++i) {
        const Orvi::ObjectBase* object = current->Get(i);
        // The kind is tested first and the finer type value after it, so objects that are not
        // images are passed over whatever their type value says. One match is enough for true.
        if (!isImage(object)) continue;
        const int type = getObjectType(object);
        if (isLineShapeType(object) || type == OBJECT_TYPE_VIDEO ||
            type == OBJECT_TYPE_VIDEO_FRAME || type == OBJECT_TYPE_WEB_VIDEO)
            return true;
    }
    return false;
}

bool ObjectManager::isIncludeLineObject() const {
    OBJECT_TRACE("isIncludeLineObject()");
    const Orvi::ObjectList* current = m_impl->currentObjects.get();
    if (!current) return false;
    const int count = current->GetCount();
    for (int i = 0; i < count; ++i) {
        const Orvi::ObjectBase* object = current->Get(i);
        if (!isImage(object) || getObjectType(object) != OBJECT_TYPE_SHAPE) continue;
        // A shape counts as a line by either of two stored marks: its shape type or, failing that,
        // its CURRENT_PAGE text as ObjectUtil judges it. findKeepRatioObject looks at the first
        // mark alone.
        if (isLineShapeType(object) || ObjectUtil::getIsLineShapeObject(object->GetExtraDataString(
                                           managerKey(ObjectConfigSpec::CURRENT_PAGE))))
            return true;
    }
    return false;
}

// ---- Flags

bool ObjectManager::getMultiInsertStatus() const {
    // Loaded once into a local so that the traced value and the returned one agree even if another
    // thread stores in between.
    const bool status = m_impl->multiInsertStatus.load();
    OBJECT_TRACE("getMultiInsertStatus() (status=%d)", status);
    return status;
}

void ObjectManager::setMultiInsertStatus(bool status) {
    OBJECT_TRACE("setMultiInsertStatus() (status=%d)", status);
    m_impl->multiInsertStatus.store(status);
}

bool ObjectManager::getMultiInsertForceStop() const {
    const bool stop = m_impl->multiInsertForceStop.load();
    OBJECT_TRACE("getMultiInsertForceStop() (stop=%d)", stop);
    return stop;
}

void ObjectManager::setMultiInsertForceStop(bool stop) {
    OBJECT_TRACE("setMultiInsertForceStop() (stop=%d)", stop);
    m_impl->multiInsertForceStop.store(stop);
}

bool ObjectManager::isCloseObject() const {
    OBJECT_TRACE("isCloseObject() (isClose=%d)", m_impl->closeObject);
    return m_impl->closeObject;
}

void ObjectManager::setCloseObject(bool isClose) {
    OBJECT_TRACE("setCloseObject() (isClose=%d)", isClose);
    m_impl->closeObject = isClose;
}

bool ObjectManager::isCropMode() const {
    return m_impl->cropMode;
}

void ObjectManager::setMainTextBoxRect(Orvi::RectF rect) {
    m_impl->mainTextBoxRect = rect;
}

Orvi::RectF ObjectManager::getMainTextBoxRect() const {
    return m_impl->mainTextBoxRect;
}

Orvi::ObjectList* ObjectManager::getMainTextBoxList() {
    OBJECT_TRACE("getMainTextBoxList()");
    // The manager refills and returns the same list on each call, so a later call changes the
    // result of an earlier one, and the caller must not delete it.
    Orvi::ObjectList* list = m_impl->mainTextBoxes.get();
    if (!list) return nullptr;
    // Emptied before the page is looked up: without a page the caller gets an empty list and not
    // the boxes of the page before.
    list->RemoveAll();
    NoteHelper* note = m_impl->note;
    Orvi::PageDoc* page = note ? note->getCurrentPageDoc() : nullptr;
    if (!page) return list;
    const Orvi::String* key = managerKey(ObjectConfigSpec::MAIN_TEXTBOX);
    std::vector<std::pair<int, Orvi::ObjectBase*>> marked;
    const Orvi::ObjectList* objects = page->GetObjectList();
    for (int i = 0; objects && i < objects->GetCount(); ++i) {
        Orvi::ObjectBase* object = objects->Get(i);
        if (!object || object->GetType() != Orvi::ObjectBase::TYPE_TEXT_BOX) continue;
        // 0 marks an ordinary box; another value is the box's rank. Boxes with 3, 0 and 1 in page
        // order come out as the one with 1, then the one with 3.
        if (const int value = object->GetExtraDataInt(key); value != 0)
            marked.emplace_back(value, object);
    }
    // Stable, so that boxes with equal values keep their page order from run to run.
    std::stable_sort(marked.begin(), marked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : marked) list->Add(entry.second);
    return list;
}

// ---- Listeners

void ObjectManager::setOnPanelListener(ObjectListener::PanelUiInterface* listener) {
    OBJECT_TRACE("setOnPanelListener() (listener=%p)", static_cast<void*>(listener));
    // A bare pointer is kept, here and in the setters below, and the manager does not delete it.
    // The listener has to live until it is replaced or set to null; this one is also called during
    // destruct.
    m_impl->panelUi = listener;
}

ObjectListener::PanelUiInterface* ObjectManager::getPanelUiInterface() const {
    return m_impl->panelUi;
}

void ObjectManager::setOnPanelChangeListener(ObjectListener::ObjectPanelGate* listener) {
    OBJECT_TRACE("setOnPanelChangeListener() (listener=%p)", static_cast<void*>(listener));
    m_impl->panelGate = listener;
}

void ObjectManager::setOnContextMenuVisible(ObjectListener::OnContextMenuVisible* listener) {
    OBJECT_TRACE("setOnContextMenuVisible() (listener=%p)", static_cast<void*>(listener));
    m_impl->contextMenuVisibleListener = listener;
}

void ObjectManager::setOnPlayVideo(ObjectListener::OnPlayVideo* listener) {
    OBJECT_TRACE("setOnPlayVideo() (listener=%p)", static_cast<void*>(listener));
    m_impl->playVideoListener = listener;
}

void ObjectManager::setOnPlayYoutube(ObjectListener::OnPlayYoutube* listener) {
    OBJECT_TRACE("setOnPlayYoutube() (listener=%p)", static_cast<void*>(listener));
    m_impl->playYoutubeListener = listener;
}

void ObjectManager::setOnScreenRectListener(ObjectListener::OnScreenRectListener* listener) {
    OBJECT_TRACE("setOnScreenRectListener() (listener=%p)", static_cast<void*>(listener));
    m_impl->screenRectListener = listener;
}

void ObjectManager::setOnProgressUpdateListener(ObjectListener::OnProgressUpdate* listener) {
    OBJECT_TRACE("setOnProgressUpdateListener() (listener=%p)", static_cast<void*>(listener));
    m_impl->progressListener = listener;
}

void ObjectManager::setOnClearClipboardVideo(ObjectListener::OnClearClipboardListener* listener) {
    OBJECT_TRACE("setOnClearClipboardVideo() (listener=%p)", static_cast<void*>(listener));
    m_impl->clearClipboardListener = listener;
}

void ObjectManager::setObjectEventInterface(ObjectListener::ObjectEventInterface* listener) {
    m_impl->objectEvent = listener;
}

ObjectListener::OnPlayVideo* ObjectManager::getOnPlayVideo() const {
    return m_impl->playVideoListener;
}

ObjectListener::OnPlayYoutube* ObjectManager::getOnPlayYoutube() const {
    return m_impl->playYoutubeListener;
}

ObjectListener::OnScreenRectListener* ObjectManager::getOnScreenRectListener() const {
    return m_impl->screenRectListener;
}

ObjectListener::OnProgressUpdate* ObjectManager::getOnProgressUpdateListener() const {
    return m_impl->progressListener;
}

ObjectListener::OnClearClipboardListener* ObjectManager::getOnClearClipboardListener() const {
    return m_impl->clearClipboardListener;
}

// ---- Events, panels and menus

void ObjectManager::notifyObjectEvent(int code, int argument, void* data) {
    OBJECT_TRACE("notifyObjectEvent() (code=%d, argument=%d)", code, argument);
    if (m_impl->objectEvent) m_impl->objectEvent->onObjectEvent(code, argument, data);
}

void ObjectManager::closePanel() {
    OBJECT_TRACE("closePanel()");
    if (m_impl->panelGate)
        m_impl->panelGate->onClearPanel(false);
    else
        unloadOor();
}

void ObjectManager::unloadOor() {
    OBJECT_TRACE("unloadOor()");
}

void ObjectManager::fitPanel() {
    OBJECT_TRACE("fitPanel()");
    if (m_impl->panelGate) m_impl->panelGate->onFitPanel2();
}

void ObjectManager::setVisibleContextMenu(bool visible) {
    OBJECT_TRACE("setVisibleContextMenu() (visible=%d)", visible);
    // The listener hears of both changes, but the manager's own menu is only ever hidden here:
    // true does not show it.
    if (m_impl->contextMenuVisibleListener)
        m_impl->contextMenuVisibleListener->onContextMenuVisible(visible);
    if (!visible && m_impl->contextMenu) m_impl->contextMenu->hide();
}

Orvi::OrviContextMenu* ObjectManager::createContextMenu(Orvi::List* items) {
    NoteHelper* note = m_impl->note;
    // Without a canvas the method returns before touching the previous menu, which then stays in
    // place.
    if (!note || !note->getCanvasHelper()) return nullptr;
    // The previous menu goes first: the manager owns the last one only.
    m_impl->contextMenu.reset();
    m_impl->contextMenu.reset(note->getCanvasHelper()->createTextBoxContextMenu(items));
    // The pointer is good until the next call or until destruct, and the caller must not delete
    // it.
    return m_impl->contextMenu.get();
}

// ---- Lists handed over

void ObjectManager::releaseObjectList(Orvi::ObjectList* list) {
    // Takes over the list and its objects. It is meant for objects that no page holds, since a
    // page would be left pointing at deleted ones.
    if (!list) return;
    const int count = list->GetCount();
    OBJECT_TRACE("releaseObjectList() (count=%d)", count);
    for (int i = 0; i < count; ++i) {
        Orvi::ObjectBase* object = list->Get(i);
        if (!object) continue;
        // A kind added later has to be listed here to be deleted along with the others.
        switch (object->GetType()) {
            case Orvi::ObjectBase::TYPE_STROKE:
            case Orvi::ObjectBase::TYPE_TEXT_BOX:
            case Orvi::ObjectBase::TYPE_IMAGE:
            case Orvi::ObjectBase::TYPE_CONTAINER:
                delete object;
                break;
        }
    }
    list->RemoveAll();
    delete list;
}

void ObjectManager::releaseBitmapList(Orvi::List* list) {
    if (!list) return;
    OBJECT_TRACE("releaseBitmapList() (count=%d)", list->GetCount());
    // Deletes the list but not its entries, unlike the object and rectangle releases around it.
    list->RemoveAll();
    delete list;
}

void ObjectManager::releaseRectList(Orvi::List* list) {
    if (!list) return;
    const int count = list->GetCount();
    OBJECT_TRACE("releaseRectList() (count=%d)", count);
    // The list stores untyped pointers, so the cast must name the type the entries were made with;
    // pasteObject adds each one as a heap Orvi::Rect.
    for (int i = 0; i < count; ++i) delete static_cast<Orvi::Rect*>(list->Get(i));
    list->RemoveAll();
    delete list;
}

}  // namespace ControlCore
