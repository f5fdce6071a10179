#pragma once

// The guide frames over the canvas: after each paint of the view, a dashed, half-transparent
// blue frame around every template object of the page marked as a guide line (the object's
// integer "isGuideLine" is 1), turned with the object, except while it is selected. It paints with
// the painter of the view's post-draw event it runs in, never a kept one.

#include <QPen>
#include <memory>

#include "orvi/Geometry.h"

class QPainter;

namespace Orvi {
class ObjectBase;
class PageDoc;
}  // namespace Orvi

namespace ControlCore {

class CanvasObjectGuideDrawer {
public:
    CanvasObjectGuideDrawer();
    virtual ~CanvasObjectGuideDrawer();
    CanvasObjectGuideDrawer(const CanvasObjectGuideDrawer&) = delete;
    CanvasObjectGuideDrawer& operator=(const CanvasObjectGuideDrawer&) = delete;

    // Makes the draw information and the dashed pen; once, when the view is made.
    void prepare();
    // The page coordinate at the view's origin, the ratio (view units per page unit), where the
    // page frame begins in the view and the update rectangle (view units). The post-draw event
    // gives them whenever it carries a rectangle; an event without one keeps the previous ones.
    void setDrawInfo(float pageX, float pageY, float ratio, float frameStartX, float frameStartY,
                     const Orvi::RectF& updateRect);
    // Draws the page's guide frames with the event's painter. Nothing before prepare, after
    // release, without draw information or at a ratio that is 0 or not finite.
    void drawGuides(QPainter& painter, Orvi::PageDoc* page);
    // Forgets the draw information, the pen and the page; when the view goes.
    void release();

    // The pen the frames are drawn with.
    QPen guidePen() const;

    // The conversions between the view (update rectangle) and the page.
    Orvi::RectF viewToPageRect(const Orvi::RectF& view) const;
    Orvi::RectF pageToViewRect(const Orvi::RectF& page) const;
    // Whether the two rectangles overlap (edges that only touch do not).
    static bool isRectVisible(const Orvi::RectF& visible, const Orvi::RectF& object);
    // Whether the object's integer under the key is 1.
    static bool isFlagSet(const Orvi::ObjectBase* object, int key);

private:
    struct Body;
    std::unique_ptr<Body> m_body;
};

}  // namespace ControlCore
