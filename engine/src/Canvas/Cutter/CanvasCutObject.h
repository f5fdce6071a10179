#pragma once

#include <memory>

#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class NativeEventListener;
class ObjectStroke;
class PageDoc;
class PenEvent;
class String;
struct CanvasCutObjectBody;

// The remover: a gesture over the page cuts pieces out of the strokes it touches (cut mode) or
// removes every stroke it touches (remove mode). Groups made only of strokes are removed whole;
// eraser strokes are never touched. Coordinates are page coordinates: the owner sets each
// event's scale and offset. In cut mode a step that would take away too much ink at once is
// refused, and the listener is asked once per gesture to show the remover message.
//
// Built in two phases; used on the input thread only.
class CanvasCutObject {
public:
    static constexpr int CUTTER_TYPE_CUT = 0;
    static constexpr int CUTTER_TYPE_REMOVE = 1;
    // The weighted ink one cut step may take away.
    static constexpr double kMaxInk = 500000.0;

    // The length cut away on each side of a hit in cut mode for a remover size (clamped by its
    // integer part to 1..10): no ink further than this from the hit along the stroke goes.
    static double CutLength(float size);

    CanvasCutObject();
    virtual ~CanvasCutObject();
    CanvasCutObject(const CanvasCutObject&) = delete;
    CanvasCutObject& operator=(const CanvasCutObject&) = delete;

    // The eraser pen name (not owned) marks the strokes that are never cut.
    bool Construct(const String* eraserPenName);
    bool SetBitmap(Bitmap* bitmap);
    bool SetCanvasSize(int width, int height);
    bool SetPageDoc(PageDoc* page);
    bool SetEventListener(NativeEventListener* listener);
    bool SetRemoverType(int type);
    int GetRemoverType();
    bool SetRemoverSize(float size);
    float GetRemoverSize();

    bool StartCut(PenEvent* event);
    // One step: true when something was cut or removed, with rect the area to redraw.
    bool Cut(PenEvent* event, RectF* rect);
    bool EndCut(PenEvent* event, RectF* rect);

private:
    std::unique_ptr<CanvasCutObjectBody> m_impl;
};

}  // namespace Orvi
