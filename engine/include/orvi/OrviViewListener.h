#pragma once

#include "orvi/Geometry.h"
#include "orvi/OrviSettingInfo.h"

class QPainter;
class QWidget;

namespace Orvi {

class List;
class MotionEvent;
class ObjectBase;
class ObjectList;
class PageDoc;
class String;

// The listeners a canvas view tells what happens in it. The owner implements them, keeps them
// alive while they are set and passes a pointer to the view's setter; the view never deletes
// one. Every call reaches the listener on the view's window thread.

// Input before the canvas (pre-touch: true consumes the event) and after it (result ignored).
// kind: 0 touch and pen, 1 mouse, 2 right-button release, 5 two-finger move, 6 two-finger end.
class OrviTouchEventListener {
public:
    virtual ~OrviTouchEventListener() = default;
    virtual bool onTouch(QWidget* view, MotionEvent* event, int kind) = 0;
};

// Before and after the page is drawn into the view's back buffer: the painter draws into it.
// rect: the area being redrawn (visible-area pixels), null for the whole view.
class OrviDrawEventListener {
public:
    virtual ~OrviDrawEventListener() = default;
    virtual void onDraw(QPainter* painter, float panX, float panY, float ratio, float frameStartX,
                        float frameStartY, RectF* rect) = 0;
};

class OrviMousePosChangedEventListener {
public:
    virtual ~OrviMousePosChangedEventListener() = default;
    virtual void onMousePosChanged(unsigned flags, int x, int y) = 0;
};

class OrviMultiFlickEventListener {
public:
    virtual ~OrviMultiFlickEventListener() = default;
    virtual bool onFlick(bool direction) = 0;
};

// What the open object control did.
class OrviControlEventListener {
public:
    virtual ~OrviControlEventListener() = default;
    virtual void onClosed(ObjectList* objects) = 0;
    // A control is about to open for the selected objects: rects holds each object's rectangle
    // in window pixels (Rect*), menu is empty and takes the owner's entries (new
    // OrviContextMenuItemInfo records with new names and sub-lists, all freed by the view once
    // the control has copied them), style holds one int* the owner may overwrite; pressType 0
    // selection tool, 1 tap, 2 long press; point where it happened. The lists live during the
    // call only. False: no control opens.
    virtual bool onCreated(ObjectList* objects, List* rects, List* menu, List* style, int pressType,
                           PointF* point) = 0;
    virtual void OnObjectChanged(ObjectList* objects) = 0;
    virtual void onRectChanged(RectF* rect, ObjectBase* object) = 0;
    virtual void onRotationChanged(float degrees, int index) = 0;
    virtual void onMenuSelected(ObjectList* objects, int itemId) = 0;
};

class OrviPenChangeEventListener {
public:
    virtual ~OrviPenChangeEventListener() = default;
    virtual void onChanged(OrviSettingPenInfo info) = 0;
};

class OrviEraserChangeEventListener {
public:
    virtual ~OrviEraserChangeEventListener() = default;
    virtual void onChanged(OrviSettingEraserInfo info) = 0;
};

class OrviRemoverChangeEventListener {
public:
    virtual ~OrviRemoverChangeEventListener() = default;
    virtual void onChanged(OrviSettingRemoverInfo info) = 0;
};

class OrviSelectionChangeEventListener {
public:
    virtual ~OrviSelectionChangeEventListener() = default;
    virtual void onChanged(OrviSettingSelectionInfo info) = 0;
};

class OrviTextChangeEventListener {
public:
    virtual ~OrviTextChangeEventListener() = default;
    virtual void onChanged(OrviSettingTextInfo info, int state) = 0;
    virtual void onSelectionChanged(int start, int end) = 0;
    virtual void onMoreButtonDown(int kind) = 0;
    virtual void onFocusChanged(bool focused) = 0;
};

// Progress of a stroke replay (progress 0..100) and its end, in that order.
class OrviReplayEventListener {
public:
    virtual ~OrviReplayEventListener() = default;
    virtual void onProgressChanged(int progress, int value) = 0;
    virtual void onCompleted() = 0;
};

class OrviZoomEventListener {
public:
    virtual ~OrviZoomEventListener() = default;
    virtual void onZoom(float panX, float panY, float ratio) = 0;
};

// The zoomed page size after each zoom or pan.
class OrviPostZoomEventListener {
public:
    virtual ~OrviPostZoomEventListener() = default;
    virtual void onPostZoom(int zoomedWidth, int zoomedHeight) = 0;
};

class OrviColorPickerEventListener {
public:
    virtual ~OrviColorPickerEventListener() = default;
    virtual void onChanged(int color, int x, int y) = 0;
};

// A link in a text box was touched: its text, its kind and the box (null when gone).
class OrviHyperTextEventListener {
public:
    virtual ~OrviHyperTextEventListener() = default;
    virtual void onSelected(String* text, int kind, ObjectBase* object) = 0;
};

// A flick past the page's edge: direction 0 to the right at the left edge, 1 to the left.
class OrviFlickEventListener {
public:
    virtual ~OrviFlickEventListener() = default;
    virtual bool onFlick(int direction) = 0;
};

class OrviLongPressEventListener {
public:
    virtual ~OrviLongPressEventListener() = default;
    virtual void onLongPress(MotionEvent* event) = 0;
};

class OrviZoomPadEventListener {
public:
    virtual ~OrviZoomPadEventListener() = default;
    virtual void onStopped() = 0;
};

// The answer to a background page request: cancelled, or the page now shown.
class OrviRequestPageDocListener {
public:
    virtual ~OrviRequestPageDocListener() = default;
    virtual void onCanceled(PageDoc* page) = 0;
    virtual void onCompleted(PageDoc* page) = 0;
};

// Listeners the view keeps for its owner without telling them anything.
class OrviHoverEventListener {
public:
    virtual ~OrviHoverEventListener() = default;
};

class OrviPageEffectEventListener {
public:
    virtual ~OrviPageEffectEventListener() = default;
};

class OrviPenDetachmentEventListener {
public:
    virtual ~OrviPenDetachmentEventListener() = default;
};

class OrviScrollEventListener {
public:
    virtual ~OrviScrollEventListener() = default;
};

}  // namespace Orvi
