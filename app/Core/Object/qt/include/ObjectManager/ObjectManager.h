#pragma once

// The object layer of one open note's editor: between the editor's windows and the objects of
// the page on the canvas, reached through the note's NoteHelper. It keeps the current objects
// (those a panel or menu acts on), answers questions about them and passes object events on to
// the editor's listeners. One per editor view, made when the view registers its listeners:
// construct binds it to the note, destruct takes down what it owns, and the destructor frees the
// rest. On a manager that is not constructed only the flags, the listener setters, closePanel
// and notifyObjectEvent act; the rest answers false, null or 0.
//
// UI thread only, but for the two multi-insertion flags, which the insertion worker reads.

#include <QString>
#include <atomic>
#include <memory>

#include "ObjectManager/ObjectListener.h"
#include "orvi/Geometry.h"

namespace Orvi {
class List;
class ObjectBase;
class ObjectList;
class OrviContextMenu;
class OrviControlBase;
class OrviView;
class String;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;
class ObjectManagerImpl;

class ObjectManager {
public:
    ObjectManager();
    virtual ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // ---- Life
    // Binds the manager to the note (not owned) with the editor's tag; makes the current and
    // main text box lists, the crop rectangle and the runtime manager. True; a second call
    // changes nothing.
    bool construct(int tag, NoteHelper* note);
    // Resets the panel connector's play state, releases what construct made and what the
    // bucket holds, the paste rectangles and the context menu, and clears the panel gate and
    // the event interface. The other listeners stay.
    void destruct();
    bool isConstructed() const;

    // ---- The note
    NoteHelper* getNote() const;
    Orvi::OrviView* getCanvasView() const;
    // The canvas size in page units; 0 without a note.
    int getNoteWidth() const;
    int getNoteHeight() const;
    Orvi::OrviControlBase* getCurrentControl() const;
    // Repaints the note's canvas view.
    void updateNote();

    // ---- Current objects
    // Replaces the current objects with the list's (or the one object); null empties them.
    void setCurrentObject(const Orvi::ObjectList* list);
    void setCurrentObject(const Orvi::ObjectBase* object);
    Orvi::ObjectList* getSelectedObjectList() const;
    Orvi::ObjectBase* getFirstOfCurrentObject() const;
    // Null for an index below 0 or at or above the count.
    Orvi::ObjectBase* getCurrentObject(int index) const;
    // Appends a new int (the caller deletes each) of every current object's type value in
    // order; false without current objects or a list.
    bool getObjectTypeList(Orvi::List* out) const;
    // The first current object's string for the key, copied into out (constructed or not);
    // false without current objects, key or out, and for an empty text.
    bool getObjectExtraDataString(const Orvi::String* key, Orvi::String* out) const;
    bool getObjectExtraDataString(const QString& key, QString* out) const;
    // The first current object's int for the key; 0 without current objects.
    int getObjectExtraDataInt(const Orvi::String* key) const;
    int getObjectExtraDataInt(const QString& key) const;
    // The object's string for the key; false for a null object or out, or no such string.
    bool getExtraDataStringOf(const Orvi::ObjectBase* object, const QString& key,
                              QString* out) const;
    // A current image that keeps its ratio: a line shape, a video, a video frame or a web video.
    bool findKeepRatioObject() const;
    // A current image that is a line shape (by its shape type or its shape file).
    bool isIncludeLineObject() const;

    // ---- Flags
    bool getMultiInsertStatus() const;
    void setMultiInsertStatus(bool status);
    bool getMultiInsertForceStop() const;
    void setMultiInsertForceStop(bool stop);
    bool isCloseObject() const;
    void setCloseObject(bool isClose);
    bool isCropMode() const;
    void setMainTextBoxRect(Orvi::RectF rect);
    Orvi::RectF getMainTextBoxRect() const;

    // ---- Listeners (stored, not owned, not checked)
    void setOnPanelListener(ObjectListener::PanelUiInterface* listener);
    ObjectListener::PanelUiInterface* getPanelUiInterface() const;
    void setOnPanelChangeListener(ObjectListener::ObjectPanelGate* listener);
    void setOnContextMenuVisible(ObjectListener::OnContextMenuVisible* listener);
    void setOnPlayVideo(ObjectListener::OnPlayVideo* listener);
    void setOnPlayYoutube(ObjectListener::OnPlayYoutube* listener);
    void setOnScreenRectListener(ObjectListener::OnScreenRectListener* listener);
    void setOnProgressUpdateListener(ObjectListener::OnProgressUpdate* listener);
    void setOnClearClipboardVideo(ObjectListener::OnClearClipboardListener* listener);
    void setObjectEventInterface(ObjectListener::ObjectEventInterface* listener);
    ObjectListener::OnPlayVideo* getOnPlayVideo() const;
    ObjectListener::OnPlayYoutube* getOnPlayYoutube() const;
    ObjectListener::OnScreenRectListener* getOnScreenRectListener() const;
    ObjectListener::OnProgressUpdate* getOnProgressUpdateListener() const;
    ObjectListener::OnClearClipboardListener* getOnClearClipboardListener() const;

    // ---- Events, panels and menus
    void notifyObjectEvent(int code, int argument, void* data);
    // The panel gate clears its panel (not forced); without a gate, unloadOor.
    void closePanel();
    void unloadOor();
    void fitPanel();
    // Tells the context-menu listener; hiding also hides the last context menu.
    void setVisibleContextMenu(bool visible);
    // A context menu over the note's canvas with the items (which must outlive it); the manager
    // owns it until the next one, destruct or its end. Null without a note.
    Orvi::OrviContextMenu* createContextMenu(Orvi::List* items);

    // ---- Lists handed over by other parts (null allowed; the list itself is deleted)
    // Deletes every object of the list.
    static void releaseObjectList(Orvi::ObjectList* list);
    // Leaves the bitmaps alone.
    static void releaseBitmapList(Orvi::List* list);
    // Deletes every Orvi::Rect of the list.
    static void releaseRectList(Orvi::List* list);

private:
    std::unique_ptr<ObjectManagerImpl> m_impl;
};

}  // namespace ControlCore
