#pragma once

// The view's side of a zoom pad in tests: it pans its page within 0..max at once (pushing the
// pan back as the view does), owns the strokes it is handed and records what it hears. Base is
// the pad's listener interface; Pad anything with SetPanAndZoom.

#include <algorithm>
#include <memory>
#include <vector>

#include "NotePad/NotePadController.h"
#include "orvi/Geometry.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectStroke.h"

namespace notepad_test {

template <class Base, class Pad>
class ViewSide : public Base {
public:
    explicit ViewSide(Pad* pad) : pad(pad) {}
    void onNotePadChangePan(float x, float y) override {
        panX = std::clamp(x, 0.0f, maxPanX);
        panY = std::clamp(y, 0.0f, maxPanY);
        Push();
    }
    void onNotePadStrokeCompleted(Orvi::ObjectStroke* stroke) override {
        strokes.emplace_back(stroke);
    }
    void onNotePadStopped() override { ++stopped; }
    void onNotePadEraserTouch(Orvi::MotionEvent* e, float left, float top, float sx,
                              float sy) override {
        erasures.push_back(e->GetAction());
        eraseAt.push_back({e->GetX(), e->GetY()});
        boxLeft = left;
        boxTop = top;
        scaleX = sx;
        scaleY = sy;
    }
    void onNotePadRequestPanInfo() override { Push(); }
    void onNotePadUpdateBitmap(Orvi::Bitmap* bitmap, Orvi::RectF* box, float sx, float) override {
        ++renders;
        rendered = bitmap;
        renderedBox = *box;
        renderScale = sx;
    }
    bool onNotePadPreTouch(Orvi::MotionEvent*, int) override { return consume; }
    bool onNotePadPostTouch(Orvi::MotionEvent*, int) override {
        ++posts;
        return false;
    }
    void onNotePadUpdate() override { ++updates; }
    void Push() { pad->SetPanAndZoom(panX, panY, maxPanX, maxPanY, 1.0f); }

    Pad* pad;
    float panX = 0, panY = 0, maxPanX = 0, maxPanY = 0;
    std::vector<std::unique_ptr<Orvi::ObjectStroke>> strokes;
    std::vector<int> erasures;
    std::vector<Orvi::PointF> eraseAt;
    float boxLeft = 0, boxTop = 0, scaleX = 0, scaleY = 0;
    int stopped = 0, renders = 0, posts = 0, updates = 0;
    Orvi::Bitmap* rendered = nullptr;
    Orvi::RectF renderedBox;
    float renderScale = 0;
    bool consume = false;
};

}  // namespace notepad_test
