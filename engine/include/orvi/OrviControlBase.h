#pragma once

#include <cairo.h>

#include <array>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlGeometry.h"

class QImage;
class QPainter;
class QWidget;

namespace Orvi {

class Bitmap;
class List;
class MotionEvent;
class ObjectBase;
class ObjectList;
class ObjectStroke;
class OrviTextSettingContextMenuWnd;
class PageDoc;
class String;
class ControlBaseImpl;
class CContextMenuHolder;
class CTouchSequenceFilter;

// The on-canvas control a canvas view puts around the page objects the user selected: it keeps a
// copy of the list of those objects and a working rectangle of each in view pixels, answers the
// touch events the view forwards (move, resize, rotate, flip), writes the result into the
// objects, tells its host, and shows a context menu beside itself. The kinds of control derive
// from it (strokes, images, containers, several objects, text boxes).
//
// Built in two phases: the constructor sets the fields, Construct makes the implementation.
// An unconstructed control answers every call with a neutral value (false, null, 0, -1, nothing
// done) and the last error E_INVALID_STATE. UI thread only.
class ORVI_EXPORT OrviControlBase : public OrviContextMenuEventListener {
public:
    using CoordinateInfo = ControlCoordinateInfo;
    using CTouchState = ControlTouchState;

    // The host of a control (the canvas views). The slot order is part of the engine's
    // interface. Listener calls are synchronous and may call back into the control.
    struct ORVI_EXPORT ActionEventListener {
        ActionEventListener();
        ActionEventListener(const ActionEventListener&);
        ActionEventListener& operator=(const ActionEventListener&);
        virtual ~ActionEventListener();
        // A context-menu entry was chosen.
        virtual void OnMenuSelected(ObjectList* objects, int itemId) = 0;
        virtual void OnClosed(ObjectList* objects) = 0;
        // Changes were written into the objects (also when a finger goes down on the rotation
        // handle).
        virtual void OnObjectChanged(ObjectList* objects) = 0;
        virtual void OnVisibleUpdated(ObjectList* objects, bool visible) = 0;
        // During moves and resizes, per object (view pixels).
        virtual void OnRectChanged(const RectF* viewRect, const ObjectBase* object) = 0;
        virtual void OnRotationChanged(float degrees, const ObjectBase* object) = 0;
        // Fills pan, zoom ratio and frame before every coordinate conversion.
        virtual void OnRequestCoordinateInfo(CoordinateInfo* info) = 0;
        // An image of the host's current view; the controls do not call it.
        virtual Bitmap* OnRequestViewCapture() = 0;
        // Add (dx, dy), canvas units, to the host's pan position.
        virtual void OnRequestScroll(float dx, float dy) = 0;
    };

    // The names of the handle pictures for GetDrawableImage.
    static const char* DEFAULT_BORDER_POINT;         // "handler_icon", the resize handle
    static const char* DEFAULT_ROTATE_POINT_BORDER;  // "handler_icon_rotate"

    // The resource ids of the handle pictures: 66 x 66 and 23 x 23.
    static constexpr unsigned kBorderPointPictureId = 5027;
    static constexpr unsigned kRotatePointPictureId = 5139;

    explicit OrviControlBase(PageDoc* page);
    // Frees what the control made; neither closes it nor tells the listener.
    ~OrviControlBase() override;
    OrviControlBase(const OrviControlBase&) = delete;
    OrviControlBase& operator=(const OrviControlBase&) = delete;

    // A chosen entry of the control's menu: OnMenuSelected.
    void OnSelected(int itemId) override;

    // The virtual operations, in this order (the kinds add theirs after them).
    virtual void UpdateContextMenu();
    virtual void DrawHighlightObject(QPainter* painter, cairo_t* canvas, ObjectBase* object);
    virtual RectF GetBoundBox(int index);
    virtual PointF GetRotatePoint(int x, int y, float cx, float cy, double degrees);
    virtual bool CheckAllRectOutOfCanvas(RectF rect, int index, float degrees);
    virtual bool HandleResizeControl(const Point* point, const Point* localPoint);
    virtual void HandleMoveControl(const Point* point, const Point* localPoint);
    virtual void HandleRotationControl(const Point* point);
    virtual void Resize2Threshold(int index);
    virtual PointF GetOffsetWhenRotation(int zone, RectF src, RectF dst, float degrees);
    virtual PointF GetFixedPoint(int zone, RectF rect);
    virtual bool HandleTouchEvent(MotionEvent* event);
    // The picture of a handle by name: "handler_icon_rotate" the rotation handle, any other name
    // the resize handle. Kept by the control; null when it cannot be loaded (tried again next
    // time).
    virtual const QImage* GetDrawableImage(const String* name);
    virtual float GetControlPivotX(int index);
    virtual float GetControlPivotY(int index);
    virtual PointF RotatePoint(float cx, float cy, float degrees, PointF point);
    virtual void OnCheckTouchPosition(const RectF* rect, int x, int y, const ObjectBase* object,
                                      CTouchState* state);
    virtual void OnDrawBorder(QPainter* painter, RectF* rect, const ObjectBase* object,
                              bool selected);
    virtual void OnRectChanged(const RectF* rect, const ObjectBase* object);
    virtual void OnRotationChanged(float degrees, const ObjectBase* object);
    virtual void OnDrawObject(QPainter* painter, Rect* rect, ObjectBase* object);
    virtual void OnFlip(int direction, ObjectBase* object);
    virtual void OnSizeChanged(int w, int h, int oldw, int oldh);
    virtual const String* GetPanKey(int, int);
    virtual void Draw8Points(const QImage* image, QPainter* painter, const RectF* rect);
    virtual void Draw4Points(const QImage* image, QPainter* painter, const RectF* rect);
    // E_ALREADY_INIT when constructed, E_OUT_OF_MEMORY when the implementation cannot be made.
    // Clears the listener and the parent window: the host sets them afterwards.
    virtual bool Construct();
    virtual void SetObjectList(ObjectList* objects);
    virtual void OnMenuSelected(int itemId);
    virtual List* GetRectList();
    virtual void OnObjectChanged();
    virtual bool OnHoverEvent(MotionEvent* event);
    virtual bool OnTouchEvent(MotionEvent* event);
    virtual void Close();
    virtual RectF GetRect();
    virtual bool IsSameContextMenu(OrviContextMenu* menu);
    virtual void OnPrepareDraw(const QPainter* painter);
    virtual void OnDraw(QPainter* painter);
    // Null detaches.
    virtual void SetListener(ActionEventListener* listener);
    virtual ObjectList* GetObjectList();
    virtual void handleSelectMenuItem(int command);
    virtual void UpdateRectList();
    // Every working rectangle back to its object's rectangle, and a menu the control holds placed
    // at them and shown again.
    void Fit();
    virtual bool ShowContextMenu(int x, int y);
    virtual void OnDbClick(MotionEvent* event);
    virtual void OnZoom();

    // Accessors.
    void SetParentWnd(QWidget* parent);
    QWidget* GetParentWnd() const;
    void SetPageDoc(PageDoc* page);
    int GetControlType() const;
    bool SetControlType(int type);
    // 0 rotation and resize handles and body, 1 and 2 the body only; other values are ignored.
    void SetStyle(int style);
    int GetStyle();
    void SetTouchEnabled(bool enabled);
    bool IsTouchEnabled();
    void SetDimEnabled(bool enabled);
    bool IsDimEnabled();
    void Show();
    void Hide();
    bool IsVisible() const;
    bool IsClosed();
    bool IsMoved();
    void SetIsCustomControl(bool custom);
    bool IsCustomControl();
    void SetContextMenuShown(bool shown);
    bool IsContextmenuShown();
    void SetTextSettingContextMenuWnd(OrviTextSettingContextMenuWnd* window);
    int GetPixel(int x, int y);
    // New menu entries: the control keeps its own deep copy of the records (names and sub-lists
    // too), so the caller may free its list right after the call.
    void SetContextMenu(List* items);
    const List* GetContextMenu();
    // Shows (at the control) or hides the menu.
    void SetContextMenuVisible(bool visible);
    bool IsContextMenuVisible();

    // The box of working rectangle index turned by its object's own angle; (0, 0, 0, 0) when the
    // rectangle or the object is missing.
    RectF getRotateRect(int index);
    // The size limits from the objects' own; a maximum of 0 or above twice the page size
    // (width x height) counts as twice the page size.
    void SetMaxMinResizeRect(int width, int height);

protected:
    friend class CContextMenuHolder;

    void SetObjectOutlineEnabled(bool enabled);
    bool IsObjectOutlineEnabled();
    void SetMinResizeRect(RectF rect);
    RectF* GetMinResizeRect();

    // Asks the host for the view geometry (defaults without a host). False, with the defaults
    // kept, when there is no body or the host's answer cannot convert: nothing should be written
    // from it.
    bool RequestCoordinateInfo();
    // dst = src in view pixels with info; nothing when a pointer is null.
    void relativeCoordinate(RectF* dst, const RectF* src, const CoordinateInfo* info);
    // dst = src (view pixels) in canvas units with info; nothing when a pointer is null.
    void absoluteCoordinate(RectF* dst, const RectF* src, const CoordinateInfo* info);
    // A new picture of width x height holding the whole image stretched; the caller owns it.
    // Null for a null image or a size below 1.
    QImage* ResizeImage(const QImage* image, int width, int height);

    // Object index's own rectangle in view pixels, in a buffer of the control (valid until the
    // next call); null without objects.
    RectF* GetBorderRect(int index);
    // Writes the working rectangles and angles into the objects without limits or checks.
    void applyChange();
    void OnRequestScroll(float dx, float dy);
    // Keeps working rectangle index on the page: tells whether it would leave it turned by
    // degrees (testRotation), shifts it inside (moveInside, true), or cuts a resize at the page's
    // edges and marks flips (clampResize, false).
    bool isClippedObject(int index, bool testRotation, bool moveInside, bool clampResize,
                         float offsetX, float offsetY, float degrees, bool keepRatio, float ratio);
    // Moves the edges of working rectangle index that the touched handle holds by delta.
    void Resize(int index, const PointF* delta);
    // {smallest x, smallest y, largest x, largest y} of the points.
    std::array<float, 4> FindPoints(PointF a, PointF b, PointF c, PointF d);
    std::array<float, 4> FindPoints(PointF a, PointF b);

    // Drawing. Rotate replaces the painter's world transform by a turn of degrees (clockwise on
    // screen) about the pivot, or about the rectangle's centre, on top of the transform the
    // painter had when the paint began: a second call replaces the first.
    void Rotate(QPainter* painter, float degrees, PointF* pivot);
    void Rotate(QPainter* painter, float degrees, RectF* rect);
    void Rotate(QPainter* painter, float degrees, Rect* rect);
    // A blue frame around the object's rectangle, turned with it (while outlines are on).
    void DrawHighlightRect(QPainter* painter, ObjectBase* object);
    // The stroke's outline with its middle cut out, drawn on canvas in view pixels (while outlines
    // are on; nothing for the beautified pen, a container, or values that are not finite).
    void DrawHighlightStroke(cairo_t* canvas, ObjectStroke* stroke);
    // The point at distance length from b in the direction of a.
    void GetStartEndBitmapCalcPoint(PointF a, PointF b, PointF* out, float length);
    // True when a point of the list (PointF* entries) lies within 0.0001 of point on both axes;
    // null entries are skipped.
    bool IsContained(List* points, PointF point);
    // Highlights of the listed objects for one paint: the strokes' outlines are drawn together
    // into one transparent layer over their bounds, laid over the painter; with frameOthers the
    // other objects get their frames (DrawHighlightRect).
    void DrawHighlights(QPainter* painter, ObjectList* objects, bool frameOthers);
    // False once the control is destroyed: a kind that calls out (to its host, or to a virtual
    // operation that may) checks it afterwards. Null without implementation.
    std::shared_ptr<bool> AliveToken() const;
    // An object the control lists without holding it in the object registry (an object of its
    // own, deleted by its maker); the others are held while listed.
    void SetUnheldObject(ObjectBase* object);

    ControlBaseImpl* M = nullptr;
    float mRotateAngle = 0;
    PageDoc* mPageDoc;
    CTouchState* mTouchState = nullptr;
    CTouchSequenceFilter* mTouchFilter = nullptr;
    ActionEventListener* mListener = nullptr;
    CContextMenuHolder* mContextMenuHolder = nullptr;
    RectF* mMinResizeRect = nullptr;
    RectF* mMaxResizeRect = nullptr;
    bool mIsClosed = false;
    bool mFlipHorizontal = false;
    bool mFlipVertical = false;
    bool mObjectOutlineEnabled = true;
    bool mContextMenuShown = false;
    OrviTextSettingContextMenuWnd* mTextSettingContextMenuWnd = nullptr;
    bool mIsCustomControl = true;
};

}  // namespace Orvi
