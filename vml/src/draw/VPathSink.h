#pragma once

namespace Vectorix {

// A rectangle in pixels.
struct VRectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool operator==(const VRectF&) const = default;
};

// Receives the outline of a shape, in pixels. The operations follow the usual 2D path model:
// relative operations are relative to the path's last point ((0, 0) in an empty path); arcTo
// joins the current contour to the arc's first point with a straight line (or starts a contour
// when the path is empty) and adds nothing for an oval of negative width or height. Angles are
// in degrees, growing clockwise on screen (y downwards); positive sweeps run clockwise.
class VPathSink {
public:
    virtual ~VPathSink() = default;
    virtual void moveTo(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void quadTo(float cx, float cy, float x, float y) = 0;
    virtual void cubicTo(float x1, float y1, float x2, float y2, float x, float y) = 0;
    virtual void rMoveTo(float dx, float dy) = 0;
    virtual void rLineTo(float dx, float dy) = 0;
    virtual void rCubicTo(float dx1, float dy1, float dx2, float dy2, float dx, float dy) = 0;
    virtual void close() = 0;
    // A closed clockwise rectangle: top-left, top-right, bottom-right, bottom-left.
    virtual void addRect(const VRectF& rect) = 0;
    virtual void arcTo(const VRectF& oval, float startAngle, float sweepAngle) = 0;
};

}  // namespace Vectorix
