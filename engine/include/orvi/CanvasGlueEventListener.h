#pragma once

#include <cstdint>

#include "orvi/Geometry.h"

namespace Orvi {

class ObjectList;
class PageDoc;
class String;

// What a canvas view hears from its canvas through the canvas glue: the glue's listener forwards
// each canvas event to the operation of the same name. The view owns the object and keeps it
// alive as long as its canvas; the glue never deletes it. Events come on the thread that raises
// them: the view's, the replay's (progress and completion) or the page worker's (page loads and
// the repaint after one).
class CanvasGlueEventListener {
public:
    virtual void onUpdateCanvas(RectF* rect, bool screenFrameBufferValid) = 0;
    virtual bool onSelectObject(ObjectList* selected, int toolType, int kind, float x, float y,
                                bool textEraser) = 0;
    virtual void onHyperText(String* text, int kind, int objectHandle) = 0;
    // Not sent by the canvas.
    virtual void onReserved(int32_t first, int32_t second) = 0;
    virtual void onFlexibleLimit(bool enable, int top, int bottom) = 0;
    virtual void onZoom(float deltaX, float deltaY, float ratio) = 0;
    virtual void onColorPickerChanged(int x, int y, int color) = 0;
    virtual void onProgressChanged(int progress, int value) = 0;
    virtual void onCompleted() = 0;
    virtual void onShowRemoverMessage() = 0;
    virtual void onPageDocCompleted(PageDoc* page) = 0;
    virtual void onPageDocCanceled(PageDoc* page) = 0;

protected:
    ~CanvasGlueEventListener() = default;
};

}  // namespace Orvi
