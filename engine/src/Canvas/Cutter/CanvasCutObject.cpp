/*
 * Turns the steps of a remover gesture into changes to a page's strokes. StartCut stores the first
 * point; each Cut then joins the previous point, the event's history and its current point into a
 * path, tests the strokes against it and returns the area to redraw. Remove mode takes away whole
 * strokes, cut mode shortens or splits them, after an ink estimate has allowed the step. The state
 * between calls lives in CanvasCutObjectBody, and without StartCut a gesture would begin at the
 * point the last one ended.
 */
#include "Canvas/Cutter/CanvasCutObject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Util/EngineLog.h"
#include "Util/EngineMath.h"
#include "orvi/Bitmap.h"
#include "orvi/Handle.h"
#include "orvi/NativeEventListener.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] CanvasCut: ", 0};

constexpr float kRemoveTolerance = 16.0f;
constexpr float kCutTolerance = 8.0f;
constexpr float kRedrawMargin = 5.0f;
// A piece shorter than this, or of fewer than kMinPiecePoints points, is dropped.
constexpr double kMinPieceLength = 50.0;
constexpr int kMinPiecePoints = 4;
// Units cut on each side of the hit per unit of remover size, by the size's integer part.
constexpr double kCutLengths[10] = {25, 28, 31, 34, 37, 40, 43, 46, 49, 52};
// Scales length times pressure times pen size in InkTest.
constexpr double kInkWeight = 0.7;

void Grow(RectF* r, float by) {
    r->left -= by;
    r->top -= by;
    r->right += by;
    r->bottom += by;
}

double Distance(PointF a, PointF b) {
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// The point of segment ab nearest to p (a for a segment of length 0).
PointF Nearest(PointF p, PointF a, PointF b) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double len2 = dx * dx + dy * dy;
    // Written as a negation so that a length that is not a number also ends here, before the
    // division.
    if (!(len2 > 0)) return a;
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    if (t <= 0) return a;
    if (t >= 1) return b;
    return PointF{static_cast<float>(a.x + t * dx), static_cast<float>(a.y + t * dy)};
}

// Whether segments pq and ab cross, and where: the direction cross product is not 0 and both
// parameters lie in [0, 1], but not both 0.
bool Crossing(PointF p, PointF q, PointF a, PointF b, PointF* at) {
    const double rx = static_cast<double>(q.x) - p.x, ry = static_cast<double>(q.y) - p.y;
    const double sx = static_cast<double>(b.x) - a.x, sy = static_cast<double>(b.y) - a.y;
    const double denominator = rx * sy - ry * sx;
    // Parallel segments give 0 and never count as crossing, even when they overlap; Hit finds
    // those by distance.
    if (denominator == 0 || !std::isfinite(denominator)) return false;
    const double wx = static_cast<double>(a.x) - p.x, wy = static_cast<double>(a.y) - p.y;
    const double t = (wx * sy - wy * sx) / denominator;
    const double u = (wx * ry - wy * rx) / denominator;
    if (!(t >= 0 && t <= 1 && u >= 0 && u <= 1)) return false;
    if (t == 0 && u == 0) return false;
    *at = PointF{static_cast<float>(p.x + t * rx), static_cast<float>(p.y + t * ry)};
    return true;
}

std::string Utf8(const String* s) {
    if (!s) return {};
    // The size counts the terminating zero: 1 is an empty string, and the last character is cut
    // off again below.
    const int size = s->GetUTF8Size();
    if (size <= 1) return {};
    std::string out(static_cast<size_t>(size), '\0');
    if (!s->GetUTF8(out.data(), size)) return {};
    out.resize(size - 1);
    return out;
}

bool NameHas(const std::string& name, const char* a, const char* b) {
    return name.find(a) != std::string::npos || name.find(b) != std::string::npos;
}

// The arrays of points first..last of a stroke, tilts and orientations kept when it has both.
struct Piece {
    std::vector<PointF> points;
    std::vector<float> pressures;
    std::vector<int32_t> times;
    std::vector<float> tilts;
    std::vector<float> orientations;

    // Copies the points out of the stroke, so that ApplyTo may write to that same stroke. Both
    // ends are included; missing pressures become 1 and missing times 0.
    Piece(const ObjectStroke* s, int first, int last) {
        const PointF* p = s->GetPoint();
        const float* pr = s->GetPressure();
        const int32_t* t = s->GetTimeStamp();
        const float* ti = s->GetTilt();
        const float* o = s->GetOrientation();
        const bool angles = ti && o;
        for (int i = first; i <= last; ++i) {
            points.push_back(p[i]);
            pressures.push_back(pr ? pr[i] : 1.0f);
            times.push_back(t ? t[i] : 0);
            if (angles) {
                tilts.push_back(ti[i]);
                orientations.push_back(o[i]);
            }
        }
    }
    bool ApplyTo(ObjectStroke* s) const {
        const int n = static_cast<int>(points.size());
        if (!tilts.empty())
            return s->SetPoint(points.data(), pressures.data(), times.data(), tilts.data(),
                               orientations.data(), n);
        return s->SetPoint(points.data(), pressures.data(), times.data(), n);
    }
};

// A cut piece's rectangle: its points' bounds grown by half the pen size and 4 (a marker's by
// the whole size and 4).
void SetPieceRect(ObjectStroke* s) {
    const int n = s->GetPointCount();
    const PointF* p = s->GetPoint();
    if (n <= 0 || !p) return;
    RectF r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < n; ++i) {
        r.left = std::min(r.left, p[i].x);
        r.top = std::min(r.top, p[i].y);
        r.right = std::max(r.right, p[i].x);
        r.bottom = std::max(r.bottom, p[i].y);
    }
    const float size = s->GetPenSize();
    const bool marker = NameHas(Utf8(s->GetPenName()), "Marker", "marker");
    // Pen size 10 grows the rectangle by 10 / 2 + 4 = 9, a marker of that size by 14.
    Grow(&r, (marker ? size : size / 2) + 4);
    s->SetRect(r, true);
}

}  // namespace

// What the remover keeps between calls. None of the objects behind the raw pointers is freed here,
// so their owners must keep them alive while they are set.
struct CanvasCutObjectBody {
    PageDoc* page = nullptr;
    const String* eraserPenName = nullptr;
    int width = 0;
    int height = 0;
    float size = 1.0f;
    PointF last{};
    Bitmap* bitmap = nullptr;  // not owned
    int type = CanvasCutObject::CUTTER_TYPE_REMOVE;
    NativeEventListener* listener = nullptr;
    // Cleared by the first refused step of a gesture and set again by StartCut, so the message is
    // shown once.
    bool cutAllowed = true;
    float tolerance = kRemoveTolerance;

    bool IsEraser(const ObjectStroke* s) const {
        const String* name = s->GetPenName();
        return eraserPenName && name && name->CompareTo(eraserPenName) == 0;
    }
    // inGroup: the group's visibility stands for the stroke's own.
    bool Hit(ObjectStroke* s, const std::vector<PointF>& q, const RectF& box, int* segment,
             PointF* at, bool inGroup = false) const;
    bool CutObjects(const std::vector<PointF>& q, const RectF& box, RectF* rect);
    int CutStroke(ObjectStroke* s, int index, int k, PointF h);
    bool InkTest(const std::vector<PointF>& q, const RectF& box);
};

// Tells whether the path q touches the stroke. The rectangle test comes first because the loops
// below compare each path point with each stroke segment. The search ends at the first touching
// segment in stroke order, not at the nearest one; segment and at tell CutStroke where to start
// measuring in both directions.
bool CanvasCutObjectBody::Hit(ObjectStroke* s, const std::vector<PointF>& q, const RectF& box,
                              int* segment, PointF* at, bool inGroup) const {
    if ((!inGroup && !s->IsVisible()) || !s->GetPenName() || IsEraser(s)) return false;
    if (!Intersects(s->GetDrawnRect(), box)) return false;
    const int n = s->GetPointCount();
    const PointF* p = s->GetPoint();
    if (!p) return false;
    // For a pen of size 10 this is 5 + 16 = 21 in remove mode and 5 + 8 = 13 in cut mode.
    const double reach = static_cast<double>(s->GetPenSize()) / 2 + tolerance;
    const size_t m = q.size();
    for (int k = 0; k + 1 < n; ++k) {
        for (size_t j = 0; j < m; ++j) {
            const PointF near = Nearest(q[j], p[k], p[k + 1]);
            if (Distance(q[j], near) < reach) {
                *segment = k;
                *at = near;
                return true;
            }
            // A fast gesture can have one point on each side of a stroke and neither within reach;
            // only the line between them meets it.
            if (j + 1 < m && Crossing(q[j], q[j + 1], p[k], p[k + 1], at)) {
                *segment = k;
                return true;
            }
        }
    }
    return false;
}

bool CanvasCutObjectBody::CutObjects(const std::vector<PointF>& q, const RectF& box, RectF* rect) {
    const int n = page->GetObjectCount(true);
    if (n <= 0 || !page->GetObjectList()) return false;
    bool changed = false;
    // Walks down from the last object, so that removing one leaves the indexes still to be visited
    // unchanged.
    int index = n - 1;
    while (index >= 0) {
        ObjectBase* object = page->GetObject(index);
        if (!object || !object->IsVisible()) {
            --index;
            continue;
        }
        if (object->GetType() == ObjectBase::TYPE_CONTAINER) {
            auto* group = static_cast<ObjectContainer*>(object);
            const int count = group->GetObjectCount(true);
            // A group that is empty or holds anything but strokes, another group included, is left
            // alone.
            bool strokesOnly = count > 0;
            for (int i = 0; i < count && strokesOnly; ++i) {
                ObjectBase* child = group->GetObject(i);
                strokesOnly = child && child->GetType() == ObjectBase::TYPE_STROKE;
            }
            bool hit = false;
            for (int i = 0; strokesOnly && i < count && !hit; ++i) {
                auto* child = static_cast<ObjectStroke*>(group->GetObject(i));
                int k = 0;
                PointF h{};
                hit = Hit(child, q, box, &k, &h, true);
            }
            if (hit) {
                // The rectangles of all the children are gathered while the group is still on the
                // page, since the whole group has to be redrawn.
                for (int i = 0; i < count; ++i) Join(rect, group->GetObject(i)->GetDrawnRect());
                page->RemoveObject(group);
                changed = true;
            }
            --index;
            continue;
        }
        if (object->GetType() != ObjectBase::TYPE_STROKE) {
            --index;
            continue;
        }
        auto* stroke = static_cast<ObjectStroke*>(object);
        int k = 0;
        PointF h{};
        if (!Hit(stroke, q, box, &k, &h)) {
            --index;
            continue;
        }
        // Taken before the cut, which may shrink the stroke's rectangle or remove the stroke; the
        // old extent is what needs redrawing.
        const RectF before = stroke->GetDrawnRect();
        const int e = CutStroke(stroke, index, k, h);
        Join(rect, before);
        changed = true;
        // -1 moves on below a removed stroke, 0 tests the object at this index again, and 1 steps
        // up to the new piece at index + 1. Pieces are thus tested against the same path again,
        // which may touch the stroke in several places.
        index += e;
    }
    return changed;
}

// Removes the stroke or cuts a gap around the point h on segment k. In cut mode it looks for g,
// the last point before the gap, and f, the first one after it; points 0..g and f..n-1 may remain
// as pieces. The result is the step CutObjects adds to its index.
int CanvasCutObjectBody::CutStroke(ObjectStroke* s, int index, int k, PointF h) {
    if (type == CanvasCutObject::CUTTER_TYPE_REMOVE) {
        page->RemoveObject(s);
        return -1;
    }
    // Clamped by the integer part: below 1 is 1, above 10 is 10; the clamped size is kept.
    if (!(size >= 1.0f))
        size = 1.0f;
    else if (size >= 11.0f)
        size = 10.0f;
    const double cut = CanvasCutObject::CutLength(size);
    const int n = s->GetPointCount();
    const PointF* p = s->GetPoint();

    // Backward from the hit: the first point at least the cut length away along the stroke.
    int g = -1;
    double sum = 0;
    PointF from = h;
    for (int i = k; i >= 0; --i) {
        sum += Distance(from, p[i]);
        from = p[i];
        // The gap ends at an existing point; no new one is made. With a cut length of 25 and
        // points 10, 20 and 30 away from the hit, g is the one at 30.
        if (sum >= cut) {
            g = i;
            break;
        }
    }
    // g stays -1 when the stroke's start is nearer than the cut length, which fails here as well.
    // The smallest g that passes is 3: points 0..3 are four points.
    bool firstSurvives = g >= kMinPiecePoints - 1;
    if (firstSurvives) {
        double length = 0;
        for (int i = g; i > 0; --i) length += Distance(p[i], p[i - 1]);
        firstSurvives = length >= kMinPieceLength;
    }
    // Forward from the hit.
    int f = n;
    sum = 0;
    from = h;
    for (int i = k + 1; i < n; ++i) {
        sum += Distance(from, p[i]);
        from = p[i];
        if (sum >= cut) {
            f = i;
            break;
        }
    }
    // f stays n when the end is too near. With 10 points f may be 6 at most, which leaves points
    // 6..9.
    bool secondSurvives = f <= n - kMinPiecePoints;
    if (secondSurvives) {
        double length = 0;
        for (int i = f; i + 1 < n; ++i) length += Distance(p[i], p[i + 1]);
        secondSurvives = length >= kMinPieceLength;
    }
    if (!firstSurvives && !secondSurvives) {
        page->RemoveObject(s);
        return -1;
    }
    if (secondSurvives) {
        // Copied before the stroke is changed: f and n refer to its original points.
        const Piece second(s, f, n - 1);
        if (firstSurvives) {
            // With two pieces left, the original object becomes the first one and a copy of it
            // carries the second, so that both keep the stroke's other properties. The copy goes
            // in directly above the original, which keeps the pieces together in the page's order.
            ObjectBase* made = PageDoc::CreateObject(ObjectBase::TYPE_STROKE);
            auto* piece = static_cast<ObjectStroke*>(made);
            if (piece && piece->Copy(s) && second.ApplyTo(piece)) {
                SetPieceRect(piece);
                if (!page->InsertObject(piece, index + 1)) {
                    delete piece;
                    return 0;
                }
            } else {
                delete piece;
                // Keeps the result at 0, so that the caller does not step up to an index where no
                // new piece was put.
                secondSurvives = false;
            }
        } else {
            second.ApplyTo(s);
            SetPieceRect(s);
        }
    }
    if (firstSurvives) {
        // The stroke still has its original points here: when both pieces survive, the second was
        // written to the copy only.
        const Piece first(s, 0, g);
        first.ApplyTo(s);
        SetPieceRect(s);
    }
    return (firstSurvives ? 1 : 0) + (secondSurvives ? 1 : 0) - 1;
}

// Estimates whether a cut step stays below the ink limit, without changing the page. The first
// pass joins the rectangles of the strokes the path touches; the second adds up the weighted ink
// of the strokes within that area, including ones the path does not touch. Groups do not count,
// and a page without objects passes.
bool CanvasCutObjectBody::InkTest(const std::vector<PointF>& q, const RectF& box) {
    const int n = page->GetObjectCount(true);
    if (n <= 0 || !page->GetObjectList()) return true;
    RectF area{};
    for (int i = n - 1; i >= 0; --i) {
        ObjectBase* o = page->GetObject(i);
        if (!o || !o->IsVisible() || o->GetType() != ObjectBase::TYPE_STROKE) continue;
        int k = 0;
        PointF h{};
        if (Hit(static_cast<ObjectStroke*>(o), q, box, &k, &h)) Join(&area, o->GetDrawnRect());
    }
    double total = 0;
    for (int i = 0; i < n; ++i) {
        ObjectBase* o = page->GetObject(i);
        if (!o || !o->IsVisible() || o->GetType() != ObjectBase::TYPE_STROKE) continue;
        auto* s = static_cast<ObjectStroke*>(o);
        if (!s->GetPenName() || IsEraser(s) || !Intersects(s->GetDrawnRect(), area)) continue;
        const PointF* p = s->GetPoint();
        const float* pressures = s->GetPressure();
        if (!p || !pressures) continue;
        double ink = 0;
        for (int j = 1; j < s->GetPointCount(); ++j) {
            // A segment counts with its full length when its end point lies in the area, wherever
            // it starts.
            if (p[j].x < area.left || p[j].x > area.right || p[j].y < area.top ||
                p[j].y > area.bottom)
                continue;
            ink += Distance(p[j - 1], p[j]) * pressures[j];
        }
        // A length of 1000 at pressure 0.5 with pen size 10 gives 500 * 10 * 0.7 = 3500; a pen
        // with Chinese in its name doubles that to 7000, a marker takes a third, about 1167.
        ink *= static_cast<double>(s->GetPenSize()) * kInkWeight;
        const std::string name = Utf8(s->GetPenName());
        if (NameHas(name, "Chinese", "chinese"))
            ink *= 2;
        else if (NameHas(name, "Marker", "marker"))
            ink /= 3;
        total += ink;
    }
    return total < CanvasCutObject::kMaxInk;
}

CanvasCutObject::CanvasCutObject() = default;
CanvasCutObject::~CanvasCutObject() = default;

bool CanvasCutObject::Construct(const String* eraserPenName) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    // Only the pointer is kept, so the string must live as long as strokes are tested against it.
    m_impl->eraserPenName = eraserPenName;
    return true;
}

bool CanvasCutObject::SetBitmap(Bitmap* bitmap) {
    ENGINE_LOG("CanvasCut %s", "Orvi::CanvasCutObject::SetBitmap");
    ORVI_BODY_OR(false, kFail);
    m_impl->bitmap = bitmap;
    return true;
}

bool CanvasCutObject::SetCanvasSize(int width, int height) {
    ENGINE_LOG("CanvasCut %s", "Orvi::CanvasCutObject::SetCanvasSize");
    ORVI_BODY_OR(false, kFail);
    m_impl->width = width;
    m_impl->height = height;
    return true;
}

bool CanvasCutObject::SetPageDoc(PageDoc* page) {
    ENGINE_LOG("CanvasCut %s", "Orvi::CanvasCutObject::SetPageDoc");
    ORVI_BODY_OR(false, kFail);
    m_impl->page = page;
    return true;
}

bool CanvasCutObject::SetEventListener(NativeEventListener* listener) {
    ORVI_BODY_OR(false, kFail);
    m_impl->listener = listener;
    return true;
}

bool CanvasCutObject::SetRemoverType(int type) {
    ORVI_BODY_OR(false, kFail);
    m_impl->type = type;
    // Any other type is stored too but leaves the tolerance as it was, and Cut then changes
    // nothing.
    if (type == CUTTER_TYPE_REMOVE) m_impl->tolerance = kRemoveTolerance;
    if (type == CUTTER_TYPE_CUT) m_impl->tolerance = kCutTolerance;
    return true;
}

int CanvasCutObject::GetRemoverType() {
    ORVI_BODY_OR(0, kFail);
    return m_impl->type;
}

// Size 2.5 gives 2.5 * 28 = 70: the integer part picks the table entry, the full size multiplies
// it. The limits keep the index within 0..9, and a size that is not a number becomes 1.
double CanvasCutObject::CutLength(float size) {
    if (!(size >= 1.0f))
        size = 1.0f;
    else if (size >= 11.0f)
        size = 10.0f;
    return size * kCutLengths[static_cast<int>(size) - 1];
}

bool CanvasCutObject::SetRemoverSize(float size) {
    ORVI_BODY_OR(false, kFail);
    // Stored as given. CutStroke limits it when a stroke is first cut, so GetRemoverSize may
    // return 10 after 20 was set.
    m_impl->size = size;
    return true;
}

float CanvasCutObject::GetRemoverSize() {
    ORVI_BODY_OR(0.0f, kFail);
    return m_impl->size;
}

bool CanvasCutObject::StartCut(PenEvent* event) {
    ENGINE_LOG("CanvasCut %s", "Orvi::CanvasCutObject::StartCut");
    ORVI_BODY_OR(false, kFail);
    if (!event) return ORVI_FAIL(kFail, E_INVALID_ARG);
    m_impl->last = PointF{event->getX(), event->getY()};
    m_impl->cutAllowed = true;
    return true;
}

bool CanvasCutObject::Cut(PenEvent* event, RectF* rect) {
    ORVI_BODY_OR(false, kFail);
    CanvasCutObjectBody& b = *m_impl;
    if (!event || !rect) return ORVI_FAIL(kFail, E_INVALID_ARG);
    // Having no page set is an ordinary state and sets no error, unlike a page that was set and no
    // longer exists.
    if (!b.page) return false;
    if (!PageDoc::IsExist(b.page)) return ORVI_FAIL(kFail, E_INVALID_STATE, "page gone");

    std::vector<PointF> q;
    const int history = event->getHistorySize();
    q.reserve(static_cast<size_t>(history) + 2);
    q.push_back(b.last);
    for (int i = 0; i < history; ++i)
        q.push_back(PointF{event->getHistoricalX(i), event->getHistoricalY(i)});
    q.push_back(PointF{event->getX(), event->getY()});
    RectF box{q[0].x, q[0].y, q[0].x, q[0].y};
    for (const PointF& p : q) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    // A tap at one spot gives a box without area; with size 1 it becomes 4 x 4.
    Grow(&box, b.size + 1);
    // Moved on before the mode is looked at, so that the next step continues from here even when
    // this one is refused or touches nothing.
    b.last = q.back();
    *rect = RectF{};

    if (b.type == CUTTER_TYPE_CUT) {
        // The estimate runs before any stroke is changed, so a refused step leaves the page as it
        // was. After a refusal the rest of the gesture cuts nothing.
        if (b.cutAllowed && b.InkTest(q, box)) {
            const bool cut = b.CutObjects(q, box, rect);
            if (cut) Grow(rect, kRedrawMargin);
            return cut;
        }
        if (b.cutAllowed) {
            if (b.listener) b.listener->onShowRemoverMessage();
            b.cutAllowed = false;
        }
        return false;
    }
    if (b.type == CUTTER_TYPE_REMOVE) {
        b.CutObjects(q, box, rect);
        // Has to come before the growth, which would turn an empty rectangle into one of 10 x 10.
        if (IsEmpty(*rect)) return false;
        Grow(rect, kRedrawMargin);
        return true;
    }
    return false;
}

bool CanvasCutObject::EndCut(PenEvent* event, RectF* rect) {
    ENGINE_LOG("CanvasCut %s", "Orvi::CanvasCutObject::EndCut");
    ORVI_BODY_OR(false, kFail);
    if (!event || !rect) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!m_impl->page) return false;
    if (!PageDoc::IsExist(m_impl->page)) return ORVI_FAIL(kFail, E_INVALID_STATE, "page gone");
    const int action = event->getAction();
    // Lifting or cancelling still handles the path up to this last event as a normal step. For
    // other actions the rectangle passed in is only grown by the redraw margin.
    if (action == PenEvent::ACTION_UP || action == PenEvent::ACTION_CANCEL) return Cut(event, rect);
    if (IsEmpty(*rect)) return false;
    Grow(rect, kRedrawMargin);
    return true;
}

}  // namespace Orvi
