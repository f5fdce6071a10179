#pragma once

// What the object panels tell the panel manager, and what the manager tells the UI: a chosen
// context-menu item and a resized control. The panels hold the manager's two interfaces, the
// manager the UI's three; nobody owns what it holds. UI thread only.

#include <QString>

#include "orvi/Geometry.h"

namespace Orvi {
class OrviControlBase;
}

namespace ControlCore {
namespace ObjectPanelListener {

// The panel manager's side of a chosen item, one operation per panel kind.
class OnMenuSelected {
public:
    virtual void onImageMenuSelected(int id) = 0;
    virtual void onTextMenuSelected(int id) = 0;
    virtual void onStrokeMenuSelected(int id) = 0;
    virtual void onListMenuSelected(int id) = 0;
    virtual void onContainerMenuSelected(int id) = 0;
    virtual void onPasteMenuSelected(int id) = 0;
    virtual ~OnMenuSelected() = default;
};

// The panel's control rect in view pixels after it was laid out again.
class OnControlSizeChanged {
public:
    virtual void onControlSizeChanged(Orvi::RectF rect) = 0;
    virtual ~OnControlSizeChanged() = default;
};

// The UI's three.
class ObjectPanelOnMenuSelected {
public:
    virtual void onMenuSelected(int id) = 0;
    virtual ~ObjectPanelOnMenuSelected() = default;
};

class ObjectPanelOnCotrolSizeChanged {
public:
    virtual void onControlSizeChanged(float left, float top, float right, float bottom) = 0;
    virtual ~ObjectPanelOnCotrolSizeChanged() = default;
};

class ObjectPanelOnImageFilePathListener {
public:
    virtual QString onImageFilePathRequested() = 0;
    virtual ~ObjectPanelOnImageFilePathListener() = default;
};

}  // namespace ObjectPanelListener

// What every object panel offers the manager besides its engine control: the two listeners,
// the loss of the selection and the crop rect of image panels. Each panel derives from its
// engine control and from this.
class ObjectPanelBinding {
public:
    virtual ~ObjectPanelBinding() = default;
    virtual void setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) = 0;
    virtual void setOnControlSizeChanged(ObjectPanelListener::OnControlSizeChanged* listener) = 0;
    // The panel loses the selection (image and text panels act on it).
    virtual void onDeselect() {}
    // The crop of an image panel; others ignore it.
    virtual void setCropRect(float, float, float, float, float) {}
};

}  // namespace ControlCore
