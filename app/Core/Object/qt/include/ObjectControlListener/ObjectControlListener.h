#pragma once

// The program's side of the canvas view's object controls for one open note's editor. When the
// user selects objects the view asks onCreated whether a control may open: the listener gives
// strokes their type value, makes the selection the object manager's current objects and asks
// the editor's panel interface for the matching object panel. Moves and resizes reach the page
// grid's snapping through OnObjectChanged; onClosed takes the panel down again.
//
// The editor view makes one per note when it registers its listeners, binds it with construct
// and hands it to the canvas (CanvasHelper::setObjectControlListener); destruct unbinds it from
// the object manager before the manager or the panel interface go away. Unbound, every slot
// answers as the view's default (onCreated true) and touches nothing. UI thread only.

#include <memory>

#include "ObjectManager/ObjectListener.h"
#include "orvi/OrviViewListener.h"

namespace Orvi {
class List;
class ObjectBase;
class ObjectList;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;
class ObjectManager;
class ObjectControlListenerImpl;

class ObjectControlListener : public Orvi::OrviControlEventListener {
public:
    ObjectControlListener();
    ~ObjectControlListener() override;
    ObjectControlListener(const ObjectControlListener&) = delete;
    ObjectControlListener& operator=(const ObjectControlListener&) = delete;

    // Binds the listener to the note's manager, the editor's panel interface and the note (none
    // owned) and registers the panel interface with the manager. Always true.
    bool construct(ObjectManager* objectManager, ObjectListener::PanelUiInterface* panelListener,
                   NoteHelper* note);
    // Clears the manager's panel interface and forgets the three. Always true.
    bool destruct();

    // ---- The view's control events
    // The control closed: the current objects and the panel go, a closed template guide line or
    // visual cue repaints the screen once, and the manager's event interface hears code 2.
    void onClosed(Orvi::ObjectList* objectList) override;
    // A control is about to open (false: none opens). Event code 1 first; canvas mode 0 refuses
    // every control; while a multi-insertion runs no panel is made. Strokes get "Type" 26, image
    // lists stop rotating, and the panel interface's showObjectPanel answers for the rest (a
    // single text box in text mode gets its panel only on a long press). The panel gets the
    // view's rectangles as Orvi::RectF copies, and the type list, both for the call only. The
    // view's second request for the same control, made by the refresh inside the call, is
    // refused.
    bool onCreated(Orvi::ObjectList* objectList, Orvi::List* relativeRectList, Orvi::List* menuList,
                   Orvi::List* styleList, int pressType, Orvi::PointF* point) override;
    // The control moved or resized its objects: they snap to the page grid, unless a line shape
    // is among them, the manager crops or the first is an image list, and the grid remembers the
    // new rectangle.
    void OnObjectChanged(Orvi::ObjectList* objectList) override;
    // Only logged.
    void onRectChanged(Orvi::RectF* rect, Orvi::ObjectBase* object) override;
    // Nothing.
    void onRotationChanged(float degrees, int index) override;
    // Only logged.
    void onMenuSelected(Orvi::ObjectList* objectList, int itemId) override;

    // Deletes every int of a type list, then the list; null allowed.
    static void releaseTypeList(Orvi::List* typeList);

private:
    bool create(Orvi::ObjectList* objectList, Orvi::List* relativeRectList, int pressType);

    std::unique_ptr<ObjectControlListenerImpl> m_impl;
};

}  // namespace ControlCore
