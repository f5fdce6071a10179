#pragma once

// A canvas listener that does nothing with what the canvas tells it and accepts every selection:
// the base of the listeners tests and benchmarks give a canvas, each overriding only the calls it
// records.

#include "orvi/NativeEventListener.h"

namespace kavel_test {

class IdleCanvasListener : public Orvi::NativeEventListener {
public:
    void onUpdateCanvas(Orvi::RectF*, bool) override {}
    bool onSelectObject(Orvi::ObjectList*, int, int, float, float, bool) override { return true; }
    void onHyperText(Orvi::String*, int, int) override {}
    void onZoom(float, float, float) override {}
    void onColorPickerChanged(int, int, int) override {}
    void onProgressChanged(int, int) override {}
    void onCompleted() override {}
    void onShowRemoverMessage() override {}
    void onPageDocCompleted(Orvi::PageDoc*) override {}
    void onPageDocCanceled(Orvi::PageDoc*) override {}
};

}  // namespace kavel_test
