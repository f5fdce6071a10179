// Hit testing on the current layer: a point against rotated rects, stroke segments and the
// opaque pixels of images; a lasso rasterised into a grid whose outside is flood-filled; a
// rectangle against drawn rects and opaque pixels.
#include "PageDoc/PageHitTest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <new>
#include <utility>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/PageDocImpl.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"

namespace Orvi::Doc {

namespace {

// The extent of a lasso on a page without a size.
constexpr double kUnsizedExtent = 2048;
// Coordinates beyond this never name a grid cell or a pixel sample.
constexpr double kMaxCoordinate = 1 << 28;
// The most sample positions an image test visits.
constexpr double kMaxSamples = 64.0 * 1024 * 1024;

// Types outside 1 to 5 are refused before the shift, which keeps the shift count between 0 and 4.
// Type 3 gives 1 << 2 = 4, so a mask of 0x1F or 4 lets it through and a mask of 3 does not.
bool Passes(const ObjectBase* object, unsigned int findType) {
    const int type = static_cast<int>(object->GetType());
    if (type < 1 || type > 5) return false;
    const unsigned int bit = 1u << (type - 1);
    return (findType & bit) == bit;
}

// Besides NaN and infinity this refuses edges of 2^28 or more, so that callers may cast positions
// to long and step through a rectangle by 1.0 without a step being lost to rounding.
bool Finite(RectF r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom) && std::fabs(r.left) < kMaxCoordinate &&
           std::fabs(r.top) < kMaxCoordinate && std::fabs(r.right) < kMaxCoordinate &&
           std::fabs(r.bottom) < kMaxCoordinate;
}

// (x, y) turned by degrees about the centre of r.
void Rotate(RectF r, double degrees, double* x, double* y) {
    // A zero angle returns at once, so an unrotated object's coordinates keep their exact value
    // instead of passing through the sum and the trigonometry.
    if (degrees == 0) return;
    const double cx = (static_cast<double>(r.left) + r.right) / 2;
    const double cy = (static_cast<double>(r.top) + r.bottom) / 2;
    const double t = degrees * kPi / 180;
    // Both offsets are taken before *x is written, since each result needs both old values. With r
    // = (0, 0, 10, 10) and 90 degrees, the point (10, 5) has offsets 5 and 0 and moves to (5, 10),
    // from the middle of the right edge to the middle of the bottom one.
    const double dx = *x - cx;
    const double dy = *y - cy;
    *x = cx + dx * std::cos(t) - dy * std::sin(t);
    *y = cy + dx * std::sin(t) + dy * std::cos(t);
}

// The point is turned back by the angle instead of turning the rectangle, so the comparison is
// against plain upright edges. All four edges count as inside; a NaN coordinate fails the
// comparisons and misses.
bool IsPointInRotatedRect(float px, float py, RectF r, float angle) {
    double x = px;
    double y = py;
    Rotate(r, -static_cast<double>(angle), &x, &y);
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

// Each segment is tested by its bounding box, widened by the pen size on every side, not by the
// distance to the line. A segment from (0, 0) to (100, 0) with pen size 4 is hit for x from -4 to
// 104 and y from -4 to 4.
bool IsPointOnStroke(const ObjectStroke* stroke, float x, float y) {
    const PointF* points = stroke->GetPoint();
    const int n = stroke->GetPointCount();
    // A stroke of a single point has no segment and is therefore not hit by a point.
    if (!points || n < 2) return false;
    const float p = stroke->GetPenSize();
    for (int i = 0; i + 1 < n; ++i) {
        const PointF a = points[i];
        const PointF b = points[i + 1];
        if (std::min(a.x, b.x) - p <= x && x <= std::max(a.x, b.x) + p &&
            std::min(a.y, b.y) - p <= y && y <= std::max(a.y, b.y) + p) {
            return true;
        }
    }
    return false;
}

// Holds an image's decoded bitmap for a scope.
class ImageHold {
public:
    explicit ImageHold(const ObjectImage* image) : m_image(image), m_bitmap(image->GetImage()) {}
    ~ImageHold() {
        // The release is paired with a GetImage that gave a bitmap; after a null there is nothing
        // to give back. The pointer from get() must not be used once the hold is gone.
        if (m_bitmap) m_image->ReleaseImage();
    }
    // A copied hold would release the same bitmap twice.
    ImageHold(const ImageHold&) = delete;
    ImageHold& operator=(const ImageHold&) = delete;
    const Bitmap* get() const { return m_bitmap; }

private:
    const ObjectImage* m_image;
    const Bitmap* m_bitmap;
};

// dx and dy are offsets in bitmap pixels, cut down to a column and a row. A pixel counts as soon
// as the top byte of its value is not 0, however small that byte is.
bool Opaque(const Bitmap* bitmap, double dx, double dy) {
    const int w = bitmap->GetWidth();
    const int h = bitmap->GetHeight();
    if (w <= 0 || h <= 0) return false;
    // The inner clamp bounds the double before the cast to int, the outer one brings the far edge
    // back onto the last pixel: with w = 100, dx = 100.0 becomes 100 and then column 99.
    const int col = std::clamp(static_cast<int>(std::clamp(dx, 0.0, double(w))), 0, w - 1);
    const int row = std::clamp(static_cast<int>(std::clamp(dy, 0.0, double(h))), 0, h - 1);
    return (static_cast<uint32_t>(bitmap->GetPixel(col, row)) >> 24) != 0;
}

bool IsImageOpaqueAtPoint(const ObjectImage* image, float px, float py) {
    ImageHold hold(image);
    const Bitmap* bitmap = hold.get();
    // Without a bitmap the whole rectangle counts as opaque. HitsAt has already found the point
    // inside it, so the image stays selectable by a point.
    if (!bitmap) return true;
    const RectF r = image->GetRect();
    double x = px;
    double y = py;
    // Turning the point back by the image's rotation makes the offsets below run along the image's
    // own left and top edges.
    Rotate(r, -static_cast<double>(image->GetRotation()), &x, &y);
    double dx = x - r.left;
    double dy = y - r.top;
    const double rw = static_cast<double>(r.right) - r.left;
    const double rh = static_cast<double>(r.bottom) - r.top;
    // Page offsets are scaled to bitmap pixels: in a rectangle 200 wide showing a bitmap 100 wide,
    // dx = 50 becomes 25. A rectangle without width is left unscaled, which avoids a division by
    // zero.
    if (rw != bitmap->GetWidth() && rw != 0) dx *= std::fabs(bitmap->GetWidth() / rw);
    if (rh != bitmap->GetHeight() && rh != 0) dy *= std::fabs(bitmap->GetHeight() / rh);
    return Opaque(bitmap, dx, dy);
}

// The rectangle is checked first, so the segment loop and the fetching of a bitmap run only for
// points that can still hit. Strokes then go by their segments, images with transparency by the
// pixel under the point, and everything else is hit by its rectangle alone.
bool HitsAt(ObjectBase* object, float x, float y) {
    const bool stroke = object->GetType() == ObjectBase::TYPE_STROKE;
    // A stroke's points are compared as they stand, so its drawn rectangle is used with angle 0.
    // Other objects use their own rectangle together with their rotation.
    const RectF r = stroke ? object->GetDrawnRect() : object->GetRect();
    if (!IsPointInRotatedRect(x, y, r, stroke ? 0.0f : object->GetRotation())) return false;
    if (stroke) return IsPointOnStroke(static_cast<ObjectStroke*>(object), x, y);
    if (object->GetType() == ObjectBase::TYPE_IMAGE) {
        auto* image = static_cast<ObjectImage*>(object);
        if (image->GetTransparency()) return IsImageOpaqueAtPoint(image, x, y);
    }
    return true;
}

// Visits the sample positions of an image's opaque pixels (right and bottom edges excluded),
// turned with the image; stops when visit returns false. False when the image has no bitmap or
// a visit refused.
template <class Visit>
bool ForEachOpaqueSample(const ObjectImage* image, Visit visit) {
    ImageHold hold(image);
    const Bitmap* bitmap = hold.get();
    if (!bitmap) return false;
    const RectF r = image->GetRect();
    // An infinite left edge would never advance under ++px, so the loops below rely on this check
    // to end.
    if (!Finite(r)) return false;
    const double rw = static_cast<double>(r.right) - r.left;
    const double rh = static_cast<double>(r.bottom) - r.top;
    // Bounds the work on a huge rectangle. 8192 x 8192 is exactly the limit and is still visited;
    // one more column gives false, which the callers read as not inside.
    if (rw * rh > kMaxSamples) return false;
    const int w = bitmap->GetWidth();
    const int h = bitmap->GetHeight();
    // Bitmap pixels per page unit. A bitmap 300 wide in a rectangle 150 wide gives 2.0, so the
    // whole page positions sample every second pixel column.
    const double sx = rw != w && rw != 0 ? std::fabs(w / rw) : 1.0;
    const double sy = rh != h && rh != 0 ? std::fabs(h / rh) : 1.0;
    const double angle = image->GetRotation();
    // Samples lie on whole page positions, beginning at the edge cut toward zero: a left edge of
    // 10.7 starts at 10, one of -10.7 at -10.
    const double left = std::trunc(r.left);
    const double top = std::trunc(r.top);
    for (double px = left; px < r.right; ++px) {
        for (double py = top; py < r.bottom; ++py) {
            // The pixel is looked up with the unrotated position; only positions that prove opaque
            // are then turned into their place on the page.
            if (!Opaque(bitmap, (px - left) * sx, (py - top) * sy)) continue;
            double x = px;
            double y = py;
            Rotate(r, angle, &x, &y);
            if (!visit(x, y)) return false;
        }
    }
    // True means that no visit refused, so an image whose samples are all transparent gives true
    // without a single visit.
    return true;
}

// The lasso grid: cell (gx, gy) stands for the page point (gx - adjustX, gy - adjustY); 0
// enclosed, 1 on the curve, 2 outside.
class LassoGrid {
public:
    bool Build(const PointF* points, int count, int pageWidth, int pageHeight);
    // Cells lie column after column, m_rows to a column. There is no range check here: callers
    // first make sure that gx is within 0 to m_w + 2 and gy within 0 to m_h + 2.
    int At(long gx, long gy) const {
        return m_cells[static_cast<size_t>(gx) * m_rows + static_cast<size_t>(gy)];
    }
    bool Encloses(const ObjectBase* object, int pageWidth, int pageHeight) const;
    bool EnclosesImage(const ObjectImage* image) const;

private:
    void Set(long gx, long gy, int8_t value) {
        m_cells[static_cast<size_t>(gx) * m_rows + static_cast<size_t>(gy)] = value;
    }
    void FillOutside();
    bool EnclosesStroke(const ObjectStroke* stroke, int pageWidth, int pageHeight) const;

    long m_w = 0;  // maxX - minX
    long m_h = 0;
    // Added to a page coordinate to get its grid coordinate. If the curve's smallest x is -5, this
    // is 6, so that x lands in column 1 and column 0 stays a margin.
    long m_adjustX = 0;
    long m_adjustY = 0;
    size_t m_rows = 0;  // m_h + 3
    // One byte a cell. For a page of 1000 x 2000 the curve can span at most 3000 x 6000, which
    // makes 3003 x 6003 cells, about 18 million bytes.
    std::vector<int8_t> m_cells;
};

bool LassoGrid::Build(const PointF* points, int count, int pageWidth, int pageHeight) {
    // The region a curve may cover: the page and its size again on every side.
    const double loX = pageWidth > 0 ? -double(pageWidth) : -kUnsizedExtent;
    const double hiX = pageWidth > 0 ? 2.0 * pageWidth : kUnsizedExtent;
    const double loY = pageHeight > 0 ? -double(pageHeight) : -kUnsizedExtent;
    const double hiY = pageHeight > 0 ? 2.0 * pageHeight : kUnsizedExtent;
    // Clamping comes before the cast, so the cast is in range for every input; a coordinate that
    // is not finite goes to the low edge. The cast cuts toward zero, so -0.5 and 0.5 both fall
    // into cell 0.
    auto cellOf = [&](PointF p) {
        const double x = std::isfinite(p.x) ? std::clamp<double>(p.x, loX, hiX) : loX;
        const double y = std::isfinite(p.y) ? std::clamp<double>(p.y, loY, hiY) : loY;
        return std::pair<long, long>(static_cast<long>(x), static_cast<long>(y));
    };
    std::vector<std::pair<long, long>> cells;
    long minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    auto widen = [&](std::pair<long, long> c) {
        // The box starts at the first cell, so a curve wholly at negative coordinates has its
        // own bounds.
        if (first) {
            minX = maxX = c.first;
            minY = maxY = c.second;
            first = false;
        }
        minX = std::min(minX, c.first);
        maxX = std::max(maxX, c.first);
        minY = std::min(minY, c.second);
        maxY = std::max(maxY, c.second);
    };
    try {
        for (int i = 0; i < count; ++i) {
            const auto ci = cellOf(points[i]);
            const bool last = i == count - 1;
            const bool repeated = i > 0 && ci == cellOf(points[i - 1]);
            if (repeated && !last) continue;
            if (!repeated) {
                cells.push_back(ci);
                widen(ci);
            }
            // The last point is joined to the first, which also keeps the index from running past
            // the array.
            const auto cj = cellOf(points[last ? 0 : i + 1]);
            const long dx = ci.first - cj.first;
            const long dy = ci.second - cj.second;
            // One step per cell along the longer axis, so neighbouring cells of a segment touch at
            // least at a corner. From (0, 0) to (5, 2) there are 5 steps, and the cells between
            // the ends are (1, 0), (2, 1), (3, 1) and (4, 2).
            const long steps = std::max(std::labs(dx), std::labs(dy));
            for (long k = 1; k < steps; ++k) {
                // The offset rounded to the nearest integer, halves toward zero.
                const double fx = double(dx) * k / steps;
                const double fy = double(dy) * k / steps;
                const double rx = std::fabs(fx - std::trunc(fx)) > 0.5
                                      ? std::trunc(fx) + (fx > 0 ? 1 : -1)
                                      : std::trunc(fx);
                const double ry = std::fabs(fy - std::trunc(fy)) > 0.5
                                      ? std::trunc(fy) + (fy > 0 ? 1 : -1)
                                      : std::trunc(fy);
                // These cells need no widen: they lie between the two ends of the segment, and
                // both ends are in the box.
                cells.emplace_back(ci.first - static_cast<long>(rx),
                                   ci.second - static_cast<long>(ry));
            }
            if (last) {
                const auto c0 = cellOf(points[0]);
                cells.push_back(c0);
                widen(c0);
            }
        }
        m_w = maxX - minX;
        m_h = maxY - minY;
        m_adjustX = 1 - minX;
        m_adjustY = 1 - minY;
        // The box holds m_h + 1 rows; the two extra ones are a margin at the top and the bottom,
        // as with the columns. The margin also takes the neighbour cells marked below, whose
        // highest index is m_h + 2.
        m_rows = static_cast<size_t>(m_h) + 3;
        m_cells.assign((static_cast<size_t>(m_w) + 3) * m_rows, 0);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    for (const auto& [x, y] : cells) {
        const long gx = x + m_adjustX;
        const long gy = y + m_adjustY;
        Set(gx, gy, 1);
        // The neighbours to the right and below are marked too, which thickens the curve on those
        // sides.
        Set(gx + 1, gy, 1);
        Set(gx, gy + 1, 1);
    }
    try {
        FillOutside();
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    return true;
}

// Everything reachable from the border without crossing the curve is outside.
void LassoGrid::FillOutside() {
    const long cols = m_w + 3;
    const long rows = m_h + 3;
    std::deque<std::pair<long, long>> queue;
    auto reach = [&](long gx, long gy) {
        // A cell is marked before it is queued, so it enters the queue at most once and the loop
        // ends. The range check comes before At, which has none.
        if (gx < 0 || gy < 0 || gx >= cols || gy >= rows || At(gx, gy) != 0) return;
        Set(gx, gy, 2);
        queue.emplace_back(gx, gy);
    };
    // All four border lines are seeds, so the fill does not depend on the margin being connected.
    // Cells that still hold 0 afterwards are the enclosed ones.
    for (long gx = 0; gx < cols; ++gx) {
        reach(gx, 0);
        reach(gx, rows - 1);
    }
    for (long gy = 0; gy < rows; ++gy) {
        reach(0, gy);
        reach(cols - 1, gy);
    }
    while (!queue.empty()) {
        // Copied out by value, because pop_front destroys the element before the coordinates are
        // used.
        const auto [gx, gy] = queue.front();
        queue.pop_front();
        reach(gx + 1, gy);
        reach(gx - 1, gy);
        reach(gx, gy + 1);
        reach(gx, gy - 1);
    }
}

// A stroke is judged by its points. Any other object is walked at every whole position of its
// rectangle, turned by its angle, and the first position outside refuses it; a cell on the curve
// itself still counts as enclosed.
bool LassoGrid::Encloses(const ObjectBase* object, int pageWidth, int pageHeight) const {
    if (object->GetType() == ObjectBase::TYPE_STROKE) {
        return EnclosesStroke(static_cast<const ObjectStroke*>(object), pageWidth, pageHeight);
    }
    const RectF r = object->GetRect();
    if (!Finite(r)) return false;
    const double angle = object->GetRotation();
    // Unlike ForEachOpaqueSample, this walk includes the right and bottom edges.
    for (double px = std::trunc(r.left); px <= r.right; ++px) {
        for (double py = std::trunc(r.top); py <= r.bottom; ++py) {
            double x = px;
            double y = py;
            Rotate(r, angle, &x, &y);
            const long gx = static_cast<long>(x) + m_adjustX;
            const long gy = static_cast<long>(y) + m_adjustY;
            // The bounds are tested before At reads the cell. For a lasso from x = 10 to 110, m_w
            // is 100 and m_adjustX is -9, so x = 109 gives column 100 and is looked up, while x =
            // 110 gives 101 and is refused.
            if (gx < 0 || gy < 0 || gx > m_w || gy > m_h || At(gx, gy) == 2) return false;
        }
    }
    return true;
}

bool LassoGrid::EnclosesStroke(const ObjectStroke* stroke, int pageWidth, int pageHeight) const {
    const PointF* points = stroke->GetPoint();
    const int n = stroke->GetPointCount();
    if (!points || n <= 0) return false;
    auto fits = [&](PointF p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kMaxCoordinate ||
            std::fabs(p.y) > kMaxCoordinate) {
            return false;
        }
        const long gx = static_cast<long>(p.x) + m_adjustX;
        const long gy = static_cast<long>(p.y) + m_adjustY;
        // Tighter than the bounds in Encloses: with a lasso from x = 10 to 110, points from x = 10
        // to 108 are looked up and x = 109, column 100, is refused.
        return gx >= 1 && gy >= 1 && gx < m_w && gy < m_h && At(gx, gy) != 2;
    };
    const bool sized = pageWidth != 0 && pageHeight != 0;
    bool onPage = false;
    for (int i = 0; i < n; ++i) {
        const PointF p = points[i];
        // On a page with a size, points on or beyond its edges are passed over, so a stroke
        // running off the page can be enclosed by its visible points alone. A NaN coordinate is
        // not passed over here and is refused by fits.
        if (sized && (p.x <= 0 || p.y <= 0 || p.x >= pageWidth || p.y >= pageHeight)) continue;
        onPage = true;
        if (!fits(p)) return false;
    }
    if (onPage) return true;
    ORVI_DOC_LOG("ADJUST_X:%ld/ADJUST_Y:%ld", m_adjustX, m_adjustY);
    // Reached only when every point lies off the page; then all of them have to fit.
    for (int i = 0; i < n; ++i) {
        if (!fits(points[i])) return false;
    }
    return true;
}

bool LassoGrid::EnclosesImage(const ObjectImage* image) const {
    return ForEachOpaqueSample(image, [&](double x, double y) {
        x += m_adjustX;
        y += m_adjustY;
        // Compared as doubles, before the casts, so that the lookup gets only positions within the
        // grid.
        if (x < 0 || y < 0 || x > m_w || y > m_h) return false;
        return At(static_cast<long>(x), static_cast<long>(y)) != 2;
    });
}

bool Contains(RectF outer, RectF d) {
    return d.left >= outer.left && d.right <= outer.right && d.top >= outer.top &&
           d.bottom <= outer.bottom;
}

// Shared edges count: a rectangle ending at x = 10 touches one that starts at x = 10, if they also
// meet in y.
bool Touches(RectF rect, RectF d) {
    return d.right >= rect.left && d.left <= rect.right && d.bottom >= rect.top &&
           d.top <= rect.bottom;
}

// Goes by opaque pixels only, so a transparent margin may stick out of the rectangle.
bool IsImageInRect(const ObjectImage* image, RectF rect) {
    return ForEachOpaqueSample(image, [&](double x, double y) {
        return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
    });
}

bool TransparentImage(const ObjectBase* object) {
    return object->GetType() == ObjectBase::TYPE_IMAGE &&
           static_cast<const ObjectImage*>(object)->GetTransparency();
}

}  // namespace

// The pointers are collected into a vector, so the traversal is closed before any hit test runs. A
// null body, a page without a current layer and a layer without a list all give an empty vector.
std::vector<ObjectBase*> CurrentLayerObjects(const PageDocImpl* body) {
    std::vector<ObjectBase*> objects;
    const LayerDoc* layer = body ? body->currentLayer : nullptr;
    const ObjectList* list = layer ? layer->GetObjectList() : nullptr;
    if (!list) return objects;
    const int cursor = list->BeginTraversal();
    if (cursor < 0) return objects;
    // A negative count would turn into a huge size in the cast, hence the 0.
    objects.reserve(static_cast<size_t>(std::max(0, list->GetCount())));
    for (ObjectBase* o = list->GetData(cursor); o;
         o = list->NextData(cursor) ? list->GetData(cursor) : nullptr) {
        objects.push_back(o);
    }
    list->EndTraversal(cursor);
    return objects;
}

// The hit tests list the layer's objects (and build a lasso's grid) first: running out of memory
// for them fails the test rather than throwing out of it.

ObjectBase* FindTopAtPosition(const PageDocImpl* body, unsigned int findType, float x,
                              float y) try {
    const std::vector<ObjectBase*> objects = CurrentLayerObjects(body);
    // The vector is bottom first, so walking it backwards makes the first hit the topmost object.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (Passes(*it, findType) && HitsAt(*it, x, y)) return *it;
    }
    return nullptr;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
}

bool FindAtPosition(const PageDocImpl* body, unsigned int findType, float x, float y,
                    ObjectList* out) try {
    out->RemoveAll();
    for (ObjectBase* o : CurrentLayerObjects(body)) {
        // Add is called only for objects that pass both tests. If it refuses, the result is false
        // and out keeps what was added before.
        if (Passes(o, findType) && HitsAt(o, x, y) && !out->Add(o)) return false;
    }
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool FindInClosedCurve(const PageDocImpl* body, unsigned int findType, const PointF* points,
                       int count, ObjectList* out) try {
    LassoGrid grid;
    // The grid is built before out is emptied, so a failed build leaves the caller's list as it
    // was. body is dereferenced here and must not be null.
    if (!grid.Build(points, count, body->width, body->height)) return false;
    out->RemoveAll();
    for (ObjectBase* o : CurrentLayerObjects(body)) {
        if (!Passes(o, findType)) continue;
        // The whole rectangle is tried first; only a transparent image that fails it is tested
        // pixel by pixel. A picture whose empty corners stick out of the lasso is still found this
        // way.
        const bool in = grid.Encloses(o, body->width, body->height) ||
                        (TransparentImage(o) && grid.EnclosesImage(static_cast<ObjectImage*>(o)));
        if (in && !out->Add(o)) return false;
    }
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool FindInRect(const PageDocImpl* body, unsigned int findType, RectF rect, bool allInside,
                ObjectList* out) try {
    out->RemoveAll();
    for (ObjectBase* o : CurrentLayerObjects(body)) {
        if (!Passes(o, findType)) continue;
        const RectF d = o->GetDrawnRect();
        bool in = false;
        // Touches comes before the pixel test for two reasons: it spares fetching the bitmap of an
        // image elsewhere, and it keeps out a distant, fully transparent image, for which
        // IsImageInRect has no sample to refuse.
        if (allInside) {
            in = Contains(rect, d) || (TransparentImage(o) && Touches(rect, d) &&
                                       IsImageInRect(static_cast<ObjectImage*>(o), rect));
        } else {
            in = Touches(rect, d);
        }
        if (in && !out->Add(o)) return false;
    }
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

}  // namespace Orvi::Doc
