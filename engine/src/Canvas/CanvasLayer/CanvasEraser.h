#pragma once

#include <memory>

#include "orvi/CanvasBitmap.h"
#include "orvi/Geometry.h"

namespace Orvi {

class Background;
class Bitmap;
class PenEvent;
struct CanvasEraserBody;

// Erases the pixels of a target bitmap along a pen path: wherever the path, widened to the eraser
// size with round caps and joins, passes, the target takes the page background (or becomes
// transparent without one), with an anti-aliased edge. Coordinates are the target's; the owner
// sets the events' scale and offset before calling.
//
// A gesture is StartPen, any number of MovePen, EndPen. Each call erases only the segments it
// adds: a segment runs from the previous midpoint through the previous point to the midpoint of
// the previous and the new point, so the last half segment of a gesture stays unerased. Points
// closer than one pixel to the previous point on both axes, and points that are not finite, are
// skipped.
//
// Built in two phases; used by one thread at a time.
class CanvasEraser {
public:
    static constexpr float kDefaultSize = 40.0f;

    CanvasEraser();
    virtual ~CanvasEraser();
    CanvasEraser(const CanvasEraser&) = delete;
    CanvasEraser& operator=(const CanvasEraser&) = delete;

    // The background (not owned, may be null) paints what erased pixels become. A second call
    // fails.
    bool Construct(Background* background);
    // The target: a new canvas bitmap over the bitmap's pixels (never copied, never freed here).
    // Null leaves no target and returns false; so does a bitmap whose rows are not width x 4
    // bytes apart (E_INVALID_ARG) or that cannot be wrapped (E_OUT_OF_MEMORY).
    bool SetBitmap(Bitmap* bitmap);
    // The stroke width; a negative size is ignored.
    bool SetSize(float size);
    float GetSize();

    // Each receives in *rect the area changed (whole pixels), or an empty rect when nothing was
    // erased; false without a body. Without a target nothing is erased and the result is false.
    bool StartPen(PenEvent* event, RectF* rect);
    bool MovePen(PenEvent* event, RectF* rect);
    bool EndPen(PenEvent* event, RectF* rect);
    // StartPen for a whole stored stroke carried by one event.
    bool Draw(PenEvent* event, RectF* rect);

private:
    bool Erase(PenEvent* event, RectF* rect);

    std::unique_ptr<CanvasEraserBody> m_impl;
};

}  // namespace Orvi
