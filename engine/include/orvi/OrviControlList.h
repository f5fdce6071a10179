#pragma once

#include "orvi/Export.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviObjectUtilEventListener.h"

namespace Orvi {

class ControlListImpl;

// The control around several selected objects. In group mode (the default) the control lists one
// object group of its own in their place, so that one frame moves, resizes, turns and flips them
// together, and each selected object gets its own highlight; with the group off the objects are
// handled one by one like in any control. The group forms at the first paint after
// SetControlObject and again whenever the mode changes.
//
// The base part is ready after the constructor; Construct makes the group (once: a second call
// fails with E_ALREADY_INIT). The control holds every selected object in the object registry
// while it lists it; its own group object is deleted by the control and never held. The
// program's list panel derives from it.
class ORVI_EXPORT OrviControlList : public OrviControlBase, public OrviObjectUtilEventListener {
public:
    explicit OrviControlList(PageDoc* page);
    ~OrviControlList() override;

    void OnFlip(int direction, ObjectBase* object) override;
    void OnSizeChanged(int w, int h, int oldw, int oldh) override;
    bool Construct() override;
    void OnObjectChanged() override;
    // In group mode the group's frame in view pixels (empty when the host's geometry cannot
    // convert).
    RectF GetRect() override;
    void OnDraw(QPainter* painter) override;
    void SetListener(ActionEventListener* listener) override;
    // In group mode the selected objects, otherwise the objects the base lists.
    ObjectList* GetObjectList() override;
    void OnZoom() override;

    // The selected objects (the list is copied).
    virtual void SetControlObject(ObjectList* objects);
    // What the base lists, whatever the mode (the group object in group mode after a paint).
    ObjectList* GetControlObject();
    ObjectList* GetObject();
    void SetGroup(bool group);
    bool IsGroup();

    // Asks the host.
    void OnRequestCoordinateInfo(ControlCoordinateInfo* info) override;

private:
    void UpdateGroup();
    void DrawListHighlight(QPainter* painter);
    // Puts the group's frame around the first object as placed before zooming or resizing.
    void PlaceGroup(ObjectBase* first);
    bool RefreshListCoordinateInfo();

    ControlListImpl* mListImpl = nullptr;
    CoordinateInfo mListCoordinateInfo;
    ActionEventListener* mActionListener = nullptr;
};

}  // namespace Orvi
