#pragma once

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

class ObjectList;
class PageDoc;
class String;

// How a canvas reports to the window that shows it. The engine's glue implements it once for
// each canvas kind and forwards every event to the view. Events arrive on the thread that raises
// them (input, zoom, selection and colour events on the view's thread, replay progress on the
// replay thread, page loads on the canvas's page thread): an implementation must accept calls
// from those threads. The slot order (destructor last) is part of the engine's interface.
class ORVI_EXPORT NativeEventListener {
public:
    NativeEventListener();
    NativeEventListener(const NativeEventListener&);
    NativeEventListener& operator=(const NativeEventListener&);

    // A view area (view coordinates) to repaint, null for the whole view.
    virtual void onUpdateCanvas(RectF* rect, bool screenFrameBufferValid) = 0;
    // The page's selection changed: kind 0 after a selection tool, a page update or the text
    // eraser, 1 after a tap, 2 after a long press (x, y in page coordinates). False after a tap,
    // a long press or the text eraser makes the canvas clear the selection.
    virtual bool onSelectObject(ObjectList* selected, int toolType, int kind, float x, float y,
                                bool textEraser) = 0;
    // A tap hit a hypertext span: its text (valid during the call only), its kind and the text
    // box's run-time handle.
    virtual void onHyperText(String* text, int kind, int objectHandle) = 0;
    virtual void onZoom(float deltaX, float deltaY, float ratio) = 0;
    // The colour picker read the ARGB colour under (x, y).
    virtual void onColorPickerChanged(int x, int y, int color) = 0;
    virtual void onProgressChanged(int progress, int value) = 0;
    // The replay reached its end.
    virtual void onCompleted() = 0;
    // The remover refused to cut a dense area.
    virtual void onShowRemoverMessage() = 0;
    // A page requested from the canvas is loaded and shown, or its load was cancelled.
    virtual void onPageDocCompleted(PageDoc* page) = 0;
    virtual void onPageDocCanceled(PageDoc* page) = 0;
    virtual ~NativeEventListener();
};

}  // namespace Orvi
