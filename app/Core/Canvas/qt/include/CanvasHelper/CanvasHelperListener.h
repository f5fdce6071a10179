#pragma once

// The canvas events the editor's windows are told of through the canvas helper: each interface
// is implemented by an editor object and set with the helper's matching setter (not owned; null
// clears it). Every call comes on the UI thread, inside the view's event handling. Values the
// engine gives are passed on unchanged.

#include <QString>

class QPainter;
class QWidget;

namespace Orvi {
class MotionEvent;
class ObjectBase;
class String;
struct RectF;
}  // namespace Orvi

namespace ControlCore {
namespace CanvasHelperListener {

class CanvasHelperPostZoomListener {
public:
    // The zoomed page size after a zoom or pan.
    virtual void onPostZoom(int zoomedWidth, int zoomedHeight) = 0;
    virtual ~CanvasHelperPostZoomListener() = default;
};

class CanvasHelperTouchListener {
public:
    virtual void onTouch(QWidget* view, Orvi::MotionEvent* event, int kind) = 0;
    virtual ~CanvasHelperTouchListener() = default;
};

class CanvasHelperPenChangeListener {
public:
    virtual void onNameChanged(QString name) = 0;
    virtual void onColorChanged(int color) = 0;
    virtual void onSizeChanged(float size) = 0;
    virtual ~CanvasHelperPenChangeListener() = default;
};

class CanvasHelperTextChangeListener {
public:
    virtual void onChanged(int state) = 0;
    virtual void onTextChanged(QString text) = 0;
    virtual void onFocusChanged(bool gainFocus) = 0;
    virtual void onSelectionChanged(int start, int end) = 0;
    virtual ~CanvasHelperTextChangeListener() = default;
};

class CanvasHelperReplayListener {
public:
    virtual void onReplayProgress(int progress, int value) = 0;
    virtual void onReplayCompleted() = 0;
    virtual ~CanvasHelperReplayListener() = default;
};

// The painter draws into the view's back buffer; rect is the area redrawn, null for all of it.
class CanvasHelperDrawListener {
public:
    virtual void onPostDraw(QPainter* painter, float panX, float panY, float ratio,
                            float frameStartX, float frameStartY, Orvi::RectF* rect) = 0;
    virtual void onPreDraw(QPainter* painter, float panX, float panY, float ratio,
                           float frameStartX, float frameStartY, Orvi::RectF* rect) = 0;
    virtual ~CanvasHelperDrawListener() = default;
};

// A link in a text box was touched: its text, its kind and the text box (null when gone).
class CanvasHelperHyperTextListener {
public:
    virtual void onSelected(QString text, int kind, Orvi::ObjectBase* object) = 0;
    virtual ~CanvasHelperHyperTextListener() = default;
};

class CanvasHelperCursorPosChangedEventListener {
public:
    virtual void onCursorPosChanged(unsigned flags, int x, int y) = 0;
    virtual ~CanvasHelperCursorPosChangedEventListener() = default;
};

// The id of the entry chosen in a text box's context menu.
class CanvasHelperTextObjectEditableContextMenuSelectionListener {
public:
    virtual void onItemSelected(int itemId) = 0;
    virtual ~CanvasHelperTextObjectEditableContextMenuSelectionListener() = default;
};

}  // namespace CanvasHelperListener
}  // namespace ControlCore
