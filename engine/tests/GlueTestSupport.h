#pragma once

// What the canvas glue and multi-user glue tests share: a view listener that records which of
// its operations were called, and a sender of every event a canvas listener can be sent.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kavel_test/Text.h"
#include "orvi/CanvasGlueEventListener.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectList.h"

namespace engine_test {

// Records which of its operations the glue called; onSelectObject answers true.
class RecordingGlueListener : public Orvi::CanvasGlueEventListener {
public:
    std::vector<std::string> calls;
    void onUpdateCanvas(Orvi::RectF*, bool) override { calls.push_back("onUpdateCanvas"); }
    bool onSelectObject(Orvi::ObjectList*, int, int, float, float, bool) override {
        calls.push_back("onSelectObject");
        return true;
    }
    void onHyperText(Orvi::String*, int, int) override { calls.push_back("onHyperText"); }
    void onReserved(int32_t, int32_t) override { calls.push_back("onReserved"); }
    void onFlexibleLimit(bool, int, int) override { calls.push_back("onFlexibleLimit"); }
    void onZoom(float, float, float) override { calls.push_back("onZoom"); }
    void onColorPickerChanged(int, int, int) override { calls.push_back("onColorPickerChanged"); }
    void onProgressChanged(int, int) override { calls.push_back("onProgressChanged"); }
    void onCompleted() override { calls.push_back("onCompleted"); }
    void onShowRemoverMessage() override { calls.push_back("onShowRemoverMessage"); }
    void onPageDocCompleted(Orvi::PageDoc*) override { calls.push_back("onPageDocCompleted"); }
    void onPageDocCanceled(Orvi::PageDoc*) override { calls.push_back("onPageDocCanceled"); }
};

// Every event a canvas listener can be sent, once, in the order of its slots (the repaint with
// frameBufferValid); the answers of onSelectObject. Nothing is sent when the selection list
// cannot be made.
inline std::vector<bool> SendEveryGlueEvent(Orvi::NativeEventListener* l, bool frameBufferValid) {
    std::vector<bool> answers;
    Orvi::ObjectList selected;
    if (!selected.Construct()) {
        ADD_FAILURE() << "no selection list";
        return answers;
    }
    auto text = kavel_test::Str("www.example.com");
    Orvi::RectF r{1, 2, 3, 4};
    l->onUpdateCanvas(&r, frameBufferValid);
    answers.push_back(l->onSelectObject(&selected, 2, 1, 3, 4, false));
    l->onHyperText(text.get(), 1, 7);
    l->onZoom(1, 2, 3);
    l->onColorPickerChanged(1, 2, 3);
    l->onProgressChanged(50, 9);
    l->onCompleted();
    l->onShowRemoverMessage();
    l->onPageDocCompleted(nullptr);
    l->onPageDocCanceled(nullptr);
    return answers;
}

}  // namespace engine_test
