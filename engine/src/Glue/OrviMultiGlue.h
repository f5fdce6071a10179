#pragma once

// The glue between the multi-user view and its multi-user canvas: the canvas's listener that
// forwards the events a multi-user view hears. The entry points are declared in
// orvi/MultiEntryPoints.h.

#include "orvi/CanvasGlueEventListener.h"
#include "orvi/MultiEntryPoints.h"
#include "orvi/NativeEventListener.h"

namespace Orvi {

// Forwards repaints, zoom changes and colour picks to the view's listener (not owned); every
// other event is dropped. Built without a view listener or without a window it keeps neither
// and drops every event with a log line.
class MultiEventListener : public NativeEventListener {
public:
    MultiEventListener(CanvasGlueEventListener* canvasListener, void* window);
    ~MultiEventListener() override;

    void onUpdateCanvas(RectF* rect, bool screenFrameBufferValid) override;
    bool onSelectObject(ObjectList* selected, int toolType, int kind, float x, float y,
                        bool textEraser) override;
    void onHyperText(String* text, int kind, int objectHandle) override;
    void onZoom(float deltaX, float deltaY, float ratio) override;
    void onColorPickerChanged(int x, int y, int color) override;
    void onProgressChanged(int progress, int value) override;
    void onCompleted() override;
    void onShowRemoverMessage() override;
    void onPageDocCompleted(PageDoc* page) override;
    void onPageDocCanceled(PageDoc* page) override;

private:
    CanvasGlueEventListener* mCanvasListener = nullptr;
    void* mWindow = nullptr;
};

}  // namespace Orvi
