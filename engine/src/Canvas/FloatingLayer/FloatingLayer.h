#pragma once

#include <memory>

#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class ObjectStroke;
class PenEvent;
struct PenEntry;
struct FloatingLayerBody;

// The stroke in progress. For every event of a drawing gesture, Draw smooths the input (a
// quadratic curve through each point to the midpoint of the next), re-samples the smoothed curve
// every 1000 units, hands the result to the pen so that it paints into the drawing bitmap, and
// appends the points to a new ObjectStroke, which the canvas takes with DetachStroke on pen-up or
// cancel. Each stored point keeps the pressure, tilt and orientation the pen drew it with; a
// re-sampled point takes values interpolated between the previous event's sample and this one
// by its share of the path's growth.
//
// The layer also keeps two marks drawn in the same bitmap: the square around the eraser cursor
// (only an area to repaint) and the dashed selection rectangle.
//
// Events arrive in view coordinates and are converted with the zoom ratio and pan: bitmap x =
// view x / zoom ratio + delta x (a zoom ratio of 0 converts nothing). An event with a value that
// is not finite, or a position out of reach (kMaxCoordinate), is refused whole (E_INVALID_ARG)
// and leaves the stroke as it was; an up of that kind still ends the stroke, at its last point.
// A layer is used by one thread at a time.
class FloatingLayer {
public:
    // The most points a stroke can hold.
    static constexpr int kMaxStrokePoints = 65535;
    // The distance between re-sampled points.
    static constexpr double kResampleStep = 1000.0;
    // Positions (in bitmap coordinates) beyond this on either axis, four times the largest
    // bitmap's side, are refused: no pen reaches there, and curves that large would cost their
    // measuring dearly.
    static constexpr float kMaxCoordinate = 65536.0f;
    // The most re-sampled points one event brings: a path that grows by more than 256,000 units
    // at once (far beyond the largest bitmap) is re-sampled along its first 256,000 units only,
    // so that one event costs bounded time.
    static constexpr int kMaxResamplesPerEvent = 256;

    FloatingLayer();
    virtual ~FloatingLayer();
    FloatingLayer(const FloatingLayer&) = delete;
    FloatingLayer& operator=(const FloatingLayer&) = delete;

    bool Construct();
    // Draws over the bitmap's pixels from now on (not owned); its rows must be width x 4 bytes.
    bool SetBitmap(const Bitmap* bitmap);
    bool SetDeltaPosition(float x, float y);
    bool SetZoomRatio(float ratio);

    // One event of the gesture (down, move, up or cancel) drawn with the pen; rect receives the
    // area the pen changed, in whole pixels. An event other than down without a stroke:
    // E_INVALID_STATE.
    bool Draw(PenEntry* pen, PenEvent* event, RectF* rect);
    // The pen of the stroke in progress (its down came, and no up, cancel or Clear since), or
    // null.
    const PenEntry* StrokeInProgress() const;
    // Ends the stroke in progress as if its up had come at its last point: the pen draws that up
    // and the stroke repeats its last point; the caller then takes it with DetachStroke. rect
    // receives the area the pen changed. No stroke in progress: E_INVALID_STATE.
    bool EndStroke(RectF* rect);
    // Hands the stroke over (the caller owns it) with the area drawn for it; the layer forgets
    // both. No stroke: E_INVALID_STATE; no place to put it: E_INVALID_ARG, nothing changes.
    bool DetachStroke(ObjectStroke** stroke, RectF* rect);
    // Removes everything the layer shows and joins the area into rect: the marks, and the pixels
    // drawn for the stroke, which is deleted with them.
    bool Clear(RectF* rect);
    // Makes the rectangle's pixels (null: the whole bitmap) fully transparent.
    bool ClearRect(const RectF* rect);
    // Marks the square around the eraser at the event's point (radius + 2 on every side).
    void SetEraserCircle(PenEvent* event, float radius, RectF* rect);
    void ClearEraserCircle(RectF* rect);
    // Draws the dashed selection rectangle (view coordinates, edges in any order) and joins the
    // area it covers into outRect.
    void DrawRectangle(const RectF* rect, RectF* outRect);
    void ClearRectangle(RectF* rect);

private:
    std::unique_ptr<FloatingLayerBody> m_impl;
};

}  // namespace Orvi
