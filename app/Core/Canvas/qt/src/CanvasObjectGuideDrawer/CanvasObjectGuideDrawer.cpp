/*
 * Draws dashed frames around the template objects of a page that are flagged as guides. prepare
 * opens the drawer, setDrawInfo then supplies pan, zoom and update area for a paint, and
 * drawGuides uses them to pick the visible objects and map their rectangles from page to view.
 * Before prepare and after release there is no frame record, so setDrawInfo is ignored and nothing
 * is drawn. The record and the pen are kept between paints.
 */
#include "CanvasObjectGuideDrawer/CanvasObjectGuideDrawer.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "orvi/Log.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace ControlCore {

namespace {

constexpr const char* kTag = "[CORE] ";

struct DrawInfo {
    // Stays false from prepare until the first setDrawInfo, which keeps drawGuides from working
    // with a ratio of 0.
    bool valid = false;
    float pageX = 0;
    float pageY = 0;
    float ratio = 0;
    float frameStartX = 0;
    float frameStartY = 0;
    Orvi::RectF updateRect;
};

// Takes a snapshot of the pointers, without owning the objects. A null list gives an empty result
// and null entries are dropped, so the drawing loop needs no null checks.
std::vector<Orvi::ObjectBase*> copyOf(const Orvi::ObjectList* list) {
    std::vector<Orvi::ObjectBase*> objects;
    const int count = list ? list->GetCount() : 0;
    for (int i = 0; i < count; ++i)
        if (Orvi::ObjectBase* object = list->Get(i)) objects.push_back(object);
    return objects;
}

}  // namespace

struct CanvasObjectGuideDrawer::Body {
    QPen pen;
    Orvi::PageDoc* page = nullptr;
    std::optional<DrawInfo> info;
    bool released = false;
};

CanvasObjectGuideDrawer::CanvasObjectGuideDrawer() : m_body(std::make_unique<Body>()) {
    // An alpha of 128 out of 255 lets the page show through at about half strength. The line is
    // solid until prepare sets the dash pattern.
    m_body->pen = QPen(QColor(20, 20, 200, 128), 1.0, Qt::SolidLine);
}

CanvasObjectGuideDrawer::~CanvasObjectGuideDrawer() = default;

void CanvasObjectGuideDrawer::prepare() {
    ORVI_LOG(1, kTag, "CanvasObjectGuideDrawer::prepare()");
    // Replaces any earlier record with an empty one, so a frame from before this call is not
    // reused.
    m_body->info.emplace();
    // Dashes of three pen widths with gaps of one.
    m_body->pen.setDashPattern({3.0, 1.0});
    m_body->released = false;
}

void CanvasObjectGuideDrawer::setDrawInfo(float pageX, float pageY, float ratio, float frameStartX,
                                          float frameStartY, const Orvi::RectF& updateRect) {
    if (!m_body->info) return;
    *m_body->info = DrawInfo{true, pageX, pageY, ratio, frameStartX, frameStartY, updateRect};
}

QPen CanvasObjectGuideDrawer::guidePen() const {
    return m_body->pen;
}

// Inverse of pageToViewRect apart from the rounding. It divides by the ratio without a test, so
// the caller must rule out 0, as drawGuides does.
Orvi::RectF CanvasObjectGuideDrawer::viewToPageRect(const Orvi::RectF& view) const {
    if (!m_body->info) return Orvi::RectF{};
    const DrawInfo& d = *m_body->info;
    return Orvi::RectF{
        std::floor(view.left / d.ratio + d.pageX), std::ceil(view.top / d.ratio + d.pageY),
        std::floor(view.right / d.ratio + d.pageX), std::ceil(view.bottom / d.ratio + d.pageY)};
}

// Takes off the pan, then scales: with pageX 100 and ratio 2, a page left of 150 becomes 100. The
// frame start is not included; drawGuides adds it.
Orvi::RectF CanvasObjectGuideDrawer::pageToViewRect(const Orvi::RectF& page) const {
    if (!m_body->info) return Orvi::RectF{};
    const DrawInfo& d = *m_body->info;
    return Orvi::RectF{(page.left - d.pageX) * d.ratio, (page.top - d.pageY) * d.ratio,
                       (page.right - d.pageX) * d.ratio, (page.bottom - d.pageY) * d.ratio};
}

// The comparisons are strict, so rectangles that only touch do not count as visible: an object
// starting at 100 is outside an area that ends at 100.
bool CanvasObjectGuideDrawer::isRectVisible(const Orvi::RectF& visible, const Orvi::RectF& object) {
    return object.right > visible.left && visible.right > object.left &&
           object.bottom > visible.top && visible.bottom > object.top;
}

// The value must be exactly 1; other non-zero values count as not set. A null object or a key
// without a name gives false.
bool CanvasObjectGuideDrawer::isFlagSet(const Orvi::ObjectBase* object, int key) {
    const Orvi::String* name = ObjectConfigSpec::string(static_cast<ObjectConfigSpec::Key>(key));
    return object && name && object->GetExtraDataInt(name) == 1;
}

void CanvasObjectGuideDrawer::drawGuides(QPainter& painter, Orvi::PageDoc* page) {
    if (m_body->released || !m_body->info) return;
    m_body->page = page;
    if (!page) return;
    const DrawInfo& d = *m_body->info;
    // A ratio of 0 or one that is not finite would divide by zero or place frames nowhere.
    if (!d.valid || !(d.ratio > 0) || !std::isfinite(d.ratio)) return;

    const Orvi::RectF visible = viewToPageRect(d.updateRect);
    const std::vector<Orvi::ObjectBase*> templates = copyOf(page->GetTemplateObjectList());
    // Selected objects are skipped below, matched by pointer.
    const std::vector<Orvi::ObjectBase*> selected = copyOf(page->GetSelectedObject());
    const double halfPen = m_body->pen.widthF() / 2;
    for (Orvi::ObjectBase* object : templates) {
        const Orvi::ObjectBase::Type type = object->GetType();
        if (type != Orvi::ObjectBase::TYPE_TEXT_BOX && type != Orvi::ObjectBase::TYPE_IMAGE &&
            type != Orvi::ObjectBase::TYPE_CONTAINER)
            continue;
        // Visibility is tested in page coordinates on the drawn rectangle, while the frame itself
        // follows GetRect.
        if (!isRectVisible(visible, object->GetDrawnRect())) continue;
        if (std::find(selected.begin(), selected.end(), object) != selected.end()) continue;
        // An object marked only as a visual cue gets no frame.
        if (!isFlagSet(object, ObjectConfigSpec::IS_GUIDE_LINE)) continue;

        const Orvi::RectF view = pageToViewRect(object->GetRect());
        double x = view.left + d.frameStartX;
        double y = view.top + d.frameStartY;
        // Subtracted as doubles, so two large finite floats cannot overflow to infinity; the test
        // below then catches coordinates that were already not finite.
        double width = static_cast<double>(view.right) - view.left;
        double height = static_cast<double>(view.bottom) - view.top;
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) ||
            !std::isfinite(height))
            continue;
        // Paired with the restore at the end of the loop body, so one object's rotation does not
        // carry over to the next or to the editor, which draws later with the same painter.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        const double rotation = object->GetRotation();
        if (std::isfinite(rotation) && rotation != 0) {
            // Centre of the frame before the inset, so the half-pen shift does not move the point
            // of rotation.
            const QPointF centre(x + width / 2, y + height / 2);
            QTransform turn;
            turn.translate(centre.x(), centre.y());
            turn.rotate(rotation);
            // QTransform applies these steps to a point in reverse order: move the centre to the
            // origin, turn by degrees, move back. The turn is then combined with the painter's
            // existing transform instead of replacing it.
            turn.translate(-centre.x(), -centre.y());
            painter.setTransform(turn, true);
        }
        // Inset by half the pen at the left and top; the right and bottom edges stay.
        x += halfPen;
        y += halfPen;
        // Taking the same half pen off the width holds the right edge: with a pen of 1, x 10 and
        // width 100 become 10.5 and 99.5, still ending at 110.
        width -= halfPen;
        height -= halfPen;
        painter.setPen(m_body->pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(x, y, width, height));
        painter.restore();
    }
}

// Drops the frame record and the page pointer; drawGuides then returns at once until prepare is
// called again.
void CanvasObjectGuideDrawer::release() {
    ORVI_LOG(1, kTag, "CanvasObjectGuideDrawer::release()");
    m_body->info.reset();
    m_body->pen = QPen();
    m_body->page = nullptr;
    m_body->released = true;
}

}  // namespace ControlCore
