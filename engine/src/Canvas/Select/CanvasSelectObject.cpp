/*
 * Gathers pen points into one buffer from pen-down to pen-up, then turns them into a selection on
 * the page. Down, move and up all feed the buffer through the same distance filter, so the order
 * start, move, end matters: the start empties it and the end consumes it. Pan and zoom are read
 * only at the end, so the values set last apply to the whole curve. Without a page at that moment
 * the gesture selects nothing.
 */
#include "Canvas/Select/CanvasSelectObject.h"

#include <cmath>
#include <new>
#include <vector>

#include "Util/EngineLog.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"

namespace Orvi {

namespace {

// Every kind of object.
constexpr unsigned kFindAll = 31;
// More lasso points than a page search is asked to handle are not collected.
constexpr size_t kMaxLassoPoints = 1u << 20;

}  // namespace

struct CanvasSelectObjectBody {
    PageDoc* page = nullptr;
    const String* eraserPenName = nullptr;
    float panX = 0;
    float panY = 0;
    float zoomRatio = 1.0f;
    std::vector<PointF> lasso;

    // Adds the event's historical points that lie more than kMinStep from the last point (from
    // (0, 0) while the lasso is empty, unless the first point is always taken).
    void AddHistory(const PenEvent* e, bool firstAlways) {
        const int n = e->getHistorySize();
        for (int i = 0; i < n; ++i) {
            const PointF p{e->getHistoricalX(i), e->getHistoricalY(i)};
            // At the limit the rest of the event is ignored, but the points gathered so far still
            // form the lasso.
            if (lasso.size() >= kMaxLassoPoints) return;
            if (lasso.empty() && firstAlways) {
                lasso.push_back(p);
                continue;
            }
            // Measured from the last point kept, not the last one seen, so slow movement adds up:
            // with x at 10, a sample at 10.6 is dropped and the next at 11.2 is 1.2 away and kept.
            const PointF last = lasso.empty() ? PointF{0, 0} : lasso.back();
            const double d =
                std::hypot(static_cast<double>(p.x) - last.x, static_cast<double>(p.y) - last.y);
            if (d > CanvasSelectObject::kMinStep) lasso.push_back(p);
        }
    }
};

CanvasSelectObject::CanvasSelectObject() = default;
CanvasSelectObject::~CanvasSelectObject() = default;

bool CanvasSelectObject::Construct(const String* eraserPenName) {
    // A second call is refused and leaves the existing state and eraser name as they are.
    if (m_impl) return false;
    m_impl.reset(new (std::nothrow) CanvasSelectObjectBody());
    if (!m_impl) return false;
    // Only the pointer is stored; the string is not copied.
    m_impl->eraserPenName = eraserPenName;
    return true;
}

void CanvasSelectObject::SetPageDoc(PageDoc* page) {
    ENGINE_LOG("CanvasSelectObject %s", "Orvi::CanvasSelectObject::SetPageDoc");
    if (m_impl) m_impl->page = page;
}

void CanvasSelectObject::SetZoomInfo(float panX, float panY, float zoomRatio) {
    ENGINE_LOG("CanvasSelectObject %s", "Orvi::CanvasSelectObject::SetZoomInfo");
    if (!m_impl) return;
    m_impl->panX = panX;
    m_impl->panY = panY;
    m_impl->zoomRatio = zoomRatio;
}

void CanvasSelectObject::StartSelect(PenEvent* event) {
    ENGINE_LOG("CanvasSelectObject %s", "Orvi::CanvasSelectObject::StartSelect");
    if (!m_impl || !event) return;
    m_impl->lasso.clear();
    m_impl->AddHistory(event, true);
}

void CanvasSelectObject::MoveSelect(PenEvent* event) {
    ENGINE_LOG("CanvasSelectObject %s", "Orvi::CanvasSelectObject::MoveSelect");
    if (!m_impl || !event) return;
    m_impl->AddHistory(event, false);
}

void CanvasSelectObject::EndSelect(PenEvent* event) {
    ENGINE_LOG("CanvasSelectObject %s", "Orvi::CanvasSelectObject::EndSelect");
    if (!m_impl || !event) return;
    CanvasSelectObjectBody& b = *m_impl;
    b.AddHistory(event, false);
    std::vector<PointF> points;
    try {
        // Reserving here keeps the allocation inside the try: the loop below adds at most this
        // many points, so its push_back calls never have to grow the vector.
        points.reserve(b.lasso.size());
    } catch (const std::bad_alloc&) {
        ENGINE_LOG("SelectObject %s points allocation is failed. info : pointsCount = %d ",
                   "Orvi::CanvasSelectObject::EndSelect", static_cast<int>(b.lasso.size()));
        return;
    }
    for (const PointF& p : b.lasso) {
        // With zoom 2 and pan 100, a view x of 50 becomes 50 / 2 + 100 = 125. A zoom of 0 cannot
        // be divided by, so the points then pass through unconverted.
        if (b.zoomRatio != 0)
            points.push_back({p.x / b.zoomRatio + b.panX, p.y / b.zoomRatio + b.panY});
        else
            points.push_back(p);
    }
    if (!b.page || points.empty()) {
        b.lasso.clear();
        return;
    }
    const ObjectList* found =
        b.page->FindObjectInClosedCurve(kFindAll, points.data(), static_cast<int>(points.size()));
    if (found) {
        // The page's result list is shared: the selectable, visible entries go to a list of
        // their own.
        ObjectList selected;
        if (selected.Construct()) {
            for (int i = 0; i < found->GetCount(); ++i) {
                ObjectBase* o = found->Get(i);
                if (o && o->IsSelectable() && o->IsVisible()) selected.Add(o);
            }
            // When nothing passes the filter, SelectObject is not called at all, rather than
            // called with an empty list.
            if (selected.GetCount() > 0) b.page->SelectObject(&selected);
        }
    }
    b.lasso.clear();
}

int CanvasSelectObject::GetLassoPointCount() const {
    return m_impl ? static_cast<int>(m_impl->lasso.size()) : 0;
}

}  // namespace Orvi
