#include "OrviControlBase/ControlGesture.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Util/EngineMath.h"
#include "orvi/SdkUtils.h"

namespace Orvi {
namespace ControlGesture {

namespace {

constexpr float kWithin = 0.0001f;
// Below this side, in view pixels, a frame counts as flat: its corner handles overlap.
constexpr float kFlatSide = 20;

bool Within(float a, float b) {
    return std::fabs(a - b) < kWithin;
}

int Sign(float v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool IsCorner(int zone) {
    return zone == 1 || zone == 3 || zone == 6 || zone == 8;
}

using Change = AspectChange;

// A ratio that is not finite or too small would throw the side to infinity: skipped.
void ApplyChange(RectF* r, Change change, float ratio) {
    if (!std::isfinite(ratio) || ratio < kWithin) return;
    const float w = r->right - r->left;
    const float h = r->bottom - r->top;
    RectF out = *r;
    switch (change) {
        case BOTTOM_FROM_WIDTH:
            out.bottom = r->top + w / ratio;
            break;
        case TOP_FROM_WIDTH:
            out.top = r->bottom - w / ratio;
            break;
        case RIGHT_FROM_HEIGHT:
            out.right = r->left + h * ratio;
            break;
        case LEFT_FROM_HEIGHT:
            out.left = r->right - h * ratio;
            break;
        case NONE:
            break;
    }
    if (Finite(out)) *r = out;
}

// The side handles' change by crossed edge (left, top, right, bottom), zone (2, 5, 7, 4) and
// quadrant of a turned rectangle.
constexpr Change B = BOTTOM_FROM_WIDTH, T = TOP_FROM_WIDTH, R = RIGHT_FROM_HEIGHT,
                 L = LEFT_FROM_HEIGHT;
constexpr Change kSideRule[4][4][4] = {
    {{R, L, B, B}, {T, L, L, B}, {T, T, L, R}, {R, T, B, R}},  // left
    {{B, R, L, B}, {B, T, L, L}, {R, T, T, L}, {R, R, T, B}},  // top
    {{B, B, R, L}, {L, B, T, L}, {L, R, T, T}, {B, R, R, T}},  // right
    {{L, B, B, R}, {L, L, B, T}, {T, L, R, T}, {T, B, R, R}},  // bottom
};

int SideRow(int zone) {
    switch (zone) {
        case 2:
            return 0;
        case 5:
            return 1;
        case 7:
            return 2;
        case 4:
            return 3;
        default:
            return -1;
    }
}

// Quadrant 0 to 3 of an angle strictly inside one, -1 on an axis or out of range.
int Quadrant(float degrees) {
    float a = degrees < 0 ? degrees + 360 : degrees;
    if (a > 0 && a < 90) return 0;
    if (a > 90 && a < 180) return 1;
    if (a > 180 && a < 270) return 2;
    if (a > 270 && a < 360) return 3;
    return -1;
}

}  // namespace

AspectChange SideRule(int edge, int zone, bool upright, float degrees) {
    const int row = SideRow(zone);
    if (row < 0 || edge < 0 || edge > 3) return NONE;
    if (upright) {
        static constexpr Change kUpright[4] = {B, L, T, R};  // zones 2, 5, 7, 4
        return kUpright[row];
    }
    const int quadrant = Quadrant(degrees);
    if (quadrant < 0) return NONE;
    return kSideRule[edge][row][quadrant];
}

AspectChange CornerRule(int edge, int zone, bool upright, const std::array<PointF, 4>& c) {
    int p, q;
    Change a, b;
    switch (zone) {
        case 1:
            p = 0, q = 2, a = R, b = B;
            break;
        case 6:
            p = 2, q = 3, a = T, b = R;
            break;
        case 8:
            p = 3, q = 1, a = L, b = T;
            break;
        case 3:
            p = 1, q = 0, a = B, b = L;
            break;
        default:
            return NONE;
    }
    bool condition = false;
    switch (edge) {
        case 0:
            condition = c[q].y <= c[p].y;
            break;
        case 1:
            condition = c[p].x <= c[q].x;
            break;
        case 2:
            condition = c[p].y <= c[q].y;
            break;
        default:
            condition = c[q].x <= c[p].x;
            break;
    }
    if (upright) return condition ? a : b;
    return condition ? b : a;
}

AspectChange UprightCornerRule(int edge, RectF cut, PointF fixed) {
    // The sides of the cut rectangle at the fixed corner stay; the side the ratio moves is the
    // dragged corner's. A cut at a left or right edge took width, so the height follows; a cut
    // at the top or bottom took height, so the width follows.
    const bool fixedLeft = std::fabs(cut.left - fixed.x) <= std::fabs(cut.right - fixed.x);
    const bool fixedTop = std::fabs(cut.top - fixed.y) <= std::fabs(cut.bottom - fixed.y);
    if (edge == EDGE_LEFT || edge == EDGE_RIGHT)
        return fixedTop ? BOTTOM_FROM_WIDTH : TOP_FROM_WIDTH;
    return fixedLeft ? RIGHT_FROM_HEIGHT : LEFT_FROM_HEIGHT;
}

bool ToWholePixel(double v, int* out) {
    if (!std::isfinite(v)) return false;
    const double t = std::trunc(v);
    if (t < static_cast<double>(INT_MIN) || t > static_cast<double>(INT_MAX)) return false;
    if (out) *out = static_cast<int>(t);
    return true;
}

float NormaliseAngle(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    const double a = std::fmod(degrees, 360.0);
    const float f = static_cast<float>(a);
    // A value just below 360 may round up to it as a float.
    if (f >= 360.0f || f <= -360.0f) return 0;
    return f;
}

int AngleLabel(double degrees) {
    int label = static_cast<int>(std::floor(static_cast<double>(NormaliseAngle(degrees))));
    if (label < 0) label += 360;
    return label;
}

bool TurnPoint(PointF point, PointF centre, double degrees, PointF* out) {
    int x = 0, y = 0;
    if (!ToWholePixel(point.x, &x) || !ToWholePixel(point.y, &y)) return false;
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(degrees))
        return false;
    const PointF turned = SdkUtils::Misc::GetRotatePoint(x, y, centre.x, centre.y, degrees);
    if (!std::isfinite(turned.x) || !std::isfinite(turned.y)) return false;
    if (out) *out = turned;
    return true;
}

Box FindPoints(PointF a, PointF b, PointF c, PointF d) {
    return {std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}),
            std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y})};
}

Box FindPoints(PointF a, PointF b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool TurnCorners(RectF rect, PointF pivot, double degrees, std::array<PointF, 4>* corners) {
    std::array<PointF, 4> out;
    if (!TurnPoint({rect.left, rect.top}, pivot, degrees, &out[0]) ||
        !TurnPoint({rect.right, rect.top}, pivot, degrees, &out[1]) ||
        !TurnPoint({rect.left, rect.bottom}, pivot, degrees, &out[2]) ||
        !TurnPoint({rect.right, rect.bottom}, pivot, degrees, &out[3]))
        return false;
    *corners = out;
    return true;
}

RectF ZoneRect(RectF b, int zone, RectF previous) {
    const float cx = (b.left + b.right) / 2;
    const float cy = (b.top + b.bottom) / 2;
    const bool narrow = b.right - b.left < 40;
    const bool low = b.bottom - b.top < 40;
    switch (zone) {
        case 0:
            return {cx - 15, b.top - 80, cx + 15, b.top - 35};
        case 1:
            return {b.left - 30, b.top - 30, b.left + 10, b.top + 10};
        case 2:
            if (narrow) return RectF();
            return {cx - 10, b.top - 20, cx + 10, b.top + 10};
        case 3:
            return {b.right - 10, b.top - 30, b.right + 30, b.top + 10};
        case 4:
            if (low) return RectF();
            return {b.left - 30, cy - 10, b.left + 10, cy + 10};
        case 5:
            if (low) return RectF();
            return {b.right - 10, cy - 10, b.right + 30, cy + 10};
        case 6:
            return {b.left - 30, b.bottom - 10, b.left + 10, b.bottom + 30};
        case 7:
            if (narrow) return RectF();
            return {cx - 10, b.bottom - 10, cx + 10, b.bottom + 30};
        case 8:
            return {b.right - 10, b.bottom - 10, b.right + 30, b.bottom + 30};
        case 9:
            return b;
        default:
            return previous;
    }
}

namespace {

// The corner a corner zone's handle is drawn on.
PointF CornerOf(int zone, RectF b) {
    return {zone == 1 || zone == 6 ? b.left : b.right, zone == 1 || zone == 3 ? b.top : b.bottom};
}

// Of the corner handles whose zones hold the point, the one drawn nearest it; on a tie the later
// zone (the lower, then the right one). On a flat or narrow border the handles of both ends
// overlap, and the first zone alone would take the top corner for a press on the bottom one.
int NearestCorner(RectF border, int x, int y, int found) {
    int best = found;
    double bestDistance = -1;
    for (int zone : {1, 3, 6, 8}) {
        if (!SdkUtils::Rect::IsContains(ZoneRect(border, zone, RectF()), x, y)) continue;
        const PointF c = CornerOf(zone, border);
        const double d = std::hypot(x - static_cast<double>(c.x), y - static_cast<double>(c.y));
        if (bestDistance < 0 || d <= bestDistance) {
            best = zone;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

int HitTest(RectF border, int x, int y, bool rotatable, int resizeOption, int style) {
    if (!Finite(border)) return -1;
    if (border.right - border.left < kWithin || border.bottom - border.top < kWithin) return -1;
    RectF zoneRect;
    for (int zone = 0; zone <= 9; ++zone) {
        zoneRect = ZoneRect(border, zone, zoneRect);
        if (!SdkUtils::Rect::IsContains(zoneRect, x, y)) continue;
        if (zone == 0 && !rotatable) continue;
        if (zone >= 1 && zone <= 8 && resizeOption == 2) continue;
        if ((style == 1 || style == 2) && zone != 9) return -1;
        return IsCorner(zone) ? NearestCorner(border, x, y, zone) : zone;
    }
    return -1;
}

PointF FixedPoint(int zone, RectF r) {
    const float cx = (r.left + r.right) / 2;
    const float cy = (r.top + r.bottom) / 2;
    switch (zone) {
        case -1:
            return {cx, cy};
        case 1:
            return {r.right, r.bottom};
        case 2:
            return {cx, r.bottom};
        case 3:
            return {r.left, r.bottom};
        case 4:
            return {r.right, cy};
        case 5:
            return {r.left, cy};
        case 6:
            return {r.right, r.top};
        case 7:
            return {cx, r.top};
        case 8:
            return {r.left, r.top};
        default:
            return {0, 0};
    }
}

PointF OffsetWhenRotation(int zone, RectF src, RectF dst, float degrees) {
    PointF p, q;
    const PointF srcCentre{(src.left + src.right) / 2, (src.top + src.bottom) / 2};
    const PointF dstCentre{(dst.left + dst.right) / 2, (dst.top + dst.bottom) / 2};
    if (!TurnPoint(FixedPoint(zone, src), srcCentre, degrees, &p)) return {0, 0};
    // The destination's fixed point is turned unrounded: its fraction is what the shift must
    // carry over.
    const PointF fixed = FixedPoint(zone, dst);
    if (!std::isfinite(fixed.x) || !std::isfinite(fixed.y) || !std::isfinite(dstCentre.x) ||
        !std::isfinite(dstCentre.y))
        return {0, 0};
    const double r = degrees * 3.141592653589793 / 180;
    const double dx = fixed.x - dstCentre.x, dy = fixed.y - dstCentre.y;
    q.x = static_cast<float>(dstCentre.x + dx * std::cos(r) - dy * std::sin(r));
    q.y = static_cast<float>(dstCentre.y + dx * std::sin(r) + dy * std::cos(r));
    const PointF offset{p.x - q.x, p.y - q.y};
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return {0, 0};
    return offset;
}

PointF ResizeRatio(int zone, int dx, int dy, RectF border) {
    float w = border.right - border.left;
    float h = border.bottom - border.top;
    if (!(std::fabs(w) >= kWithin)) w = 1;
    if (!(std::fabs(h) >= kWithin)) h = 1;
    PointF r{dx / w, dy / h};
    // A flat (or narrow) frame's corner follows the drag along the side it has: a fraction of
    // a height of a few pixels would make any small vertical move a huge resize, and a
    // negative one would mirror the frame.
    if (IsCorner(zone) && std::min(w, h) < kFlatSide && std::max(w, h) >= kFlatSide) {
        if (h < w)
            r.y = zone == 3 || zone == 6 ? -r.x : r.x;
        else
            r.x = zone == 3 || zone == 6 ? -r.y : r.y;
        return r;
    }
    if (zone == 3 || zone == 6) {
        if (std::fabs(r.y) < std::fabs(r.x))
            r.y = -r.x;
        else
            r.x = -r.y;
    } else if (zone == 1 || zone == 8) {
        if (std::fabs(r.y) < std::fabs(r.x))
            r.y = r.x;
        else
            r.x = r.y;
    }
    return r;
}

void MoveEdges(RectF* rect, int zone, PointF delta, bool keepRatio) {
    if (!rect) return;
    RectF r = *rect;
    const RectF old = r;
    // Moves edge by d; an edge landing on its opposite goes one pixel further in its direction.
    auto move = [](float* edge, float opposite, float d, float push) {
        *edge += d;
        if (*edge == opposite) *edge += push;
    };
    switch (zone) {
        case 1:
            move(&r.left, r.right, delta.x, -1);
            move(&r.top, r.bottom, delta.y, -1);
            break;
        case 2:
            move(&r.top, r.bottom, delta.y, -1);
            break;
        case 3:
            move(&r.right, r.left, delta.x, 1);
            move(&r.top, r.bottom, delta.y, -1);
            break;
        case 4:
            move(&r.left, r.right, delta.x, -1);
            break;
        case 5:
            move(&r.right, r.left, delta.x, 1);
            break;
        case 6:
            move(&r.left, r.right, delta.x, -1);
            move(&r.bottom, r.top, delta.y, 1);
            break;
        case 7:
            move(&r.bottom, r.top, delta.y, 1);
            break;
        case 8:
            move(&r.right, r.left, delta.x, 1);
            move(&r.bottom, r.top, delta.y, 1);
            break;
        default:
            return;
    }
    if (keepRatio && (zone == 2 || zone == 7)) {
        const float oldHeight = old.bottom - old.top;
        if (oldHeight != 0) {
            const float width = (old.right - old.left) * (r.bottom - r.top) / oldHeight;
            const float cx = (old.left + old.right) / 2;
            r.left = cx - width / 2;
            r.right = cx + width / 2;
        }
    } else if (keepRatio && (zone == 4 || zone == 5)) {
        const float oldWidth = old.right - old.left;
        if (oldWidth != 0) {
            const float height = (old.bottom - old.top) * (r.right - r.left) / oldWidth;
            const float cy = (old.top + old.bottom) / 2;
            r.top = cy - height / 2;
            r.bottom = cy + height / 2;
        }
    }
    if (Finite(r)) *rect = r;
}

float SnapRotation(double degrees, bool nearHandle) {
    if (!std::isfinite(degrees)) return 0;
    float angle = NormaliseAngle(degrees);
    if (!nearHandle) return std::floor(angle + 0.5f);
    if (angle > 178 && angle < 184) angle = 180;
    if (angle > -184 && angle < -178) angle = -180;
    return static_cast<float>(static_cast<int>(angle) / 5 * 5);
}

bool ResizeToThreshold(RectF* sp, RectF b, int zone, bool keepRatio, SizeLimits lim,
                       float rotation) {
    if (!sp || !Finite(b) || !Finite(*sp)) return false;
    RectF s = *sp;
    const float bw = b.right - b.left, bh = b.bottom - b.top;
    if (std::fabs(bw) < kWithin || std::fabs(bh) < kWithin) {
        *sp = b;
        return true;
    }
    const float k = bw / bh;
    float maxW = lim.maxWidth, maxH = lim.maxHeight, minW = lim.minWidth, minH = lim.minHeight;
    const float sw = s.right - s.left, sh = s.bottom - s.top;
    const float aw = std::fabs(sw), ah = std::fabs(sh);
    if (minW < aw && aw < maxW && minH < ah && ah < maxH) return false;
    if (keepRatio || IsCorner(zone)) {
        if (maxW > k * maxH)
            maxW = k * maxH;
        else
            maxH = maxW / k;
        if (minW < k * minH)
            minW = k * minH;
        else
            minH = minW / k;
    }
    const float limW = aw > maxW ? maxW : minW;
    const float limH = ah > maxH ? maxH : minH;
    const float signW = sw < 0 ? -1.0f : 1.0f;
    const float signH = sh < 0 ? -1.0f : 1.0f;
    bool applied = false;
    if (aw > maxW || aw < minW) {
        applied = true;
        switch (zone) {
            case 1:
            case 4:
            case 6:
                s.left = b.right - signW * limW;
                s.right = b.right;
                break;
            case 3:
            case 5:
            case 8:
                s.right = b.left + signW * limW;
                s.left = b.left;
                break;
            case -1:
                s.right = (s.left + s.right) / 2 + limW / 2;
                s.left = s.right - signW * limW;
                break;
            default:
                break;
        }
    }
    if (ah > maxH || ah < minH) {
        applied = true;
        switch (zone) {
            case 1:
            case 2:
            case 3:
                s.bottom = b.bottom;
                s.top = s.bottom - signH * limH;
                break;
            case 6:
            case 7:
            case 8:
                s.bottom = b.top + signH * limH;
                s.top = b.top;
                break;
            case -1:
                s.bottom = (s.top + s.bottom) / 2 + limH / 2;
                s.top = s.bottom - signH * limH;
                break;
            default:
                break;
        }
    }
    if (applied && keepRatio) {
        if (zone == 2 || zone == 7) {
            s.right = (b.left + b.right) / 2 + limW / 2;
            s.left = s.right - limW;
        } else if (zone == 4 || zone == 5) {
            s.bottom = (b.top + b.bottom) / 2 + limH / 2;
            s.top = s.bottom - limH;
        }
    }
    const PointF offset = OffsetWhenRotation(zone, b, s, rotation);
    s.left += offset.x;
    s.right += offset.x;
    s.top += offset.y;
    s.bottom += offset.y;
    if (!Finite(s)) return false;
    *sp = s;
    return true;
}

bool LeavesArea(RectF rect, PointF pivot, float degrees, RectF area) {
    std::array<PointF, 4> c;
    if (!TurnCorners(rect, pivot, degrees, &c)) return true;
    const Box box = FindPoints(c[0], c[1], c[2], c[3]);
    return box[0] < area.left || area.right < box[2] || box[1] < area.top || area.bottom < box[3];
}

void MoveInside(RectF* rect, PointF pivot, float degrees, RectF area) {
    if (!rect) return;
    std::array<PointF, 4> c;
    if (!TurnCorners(*rect, pivot, degrees, &c)) return;
    const Box box = FindPoints(c[0], c[1], c[2], c[3]);
    float dx = 0, dy = 0;
    if (box[0] < area.left) dx = area.left - box[0];
    if (area.right < box[2]) dx = area.right - box[2];
    if (box[1] < area.top) dy = area.top - box[1];
    if (area.bottom < box[3]) dy = area.bottom - box[3];
    if (dx == 0 && dy == 0) return;
    for (PointF& p : c) {
        p.x += dx;
        p.y += dy;
    }
    const Box moved = FindPoints(c[0], c[1], c[2], c[3]);
    const PointF centre{(moved[0] + moved[2]) / 2, (moved[1] + moved[3]) / 2};
    std::array<PointF, 4> back;
    for (int i = 0; i < 4; ++i)
        if (!TurnPoint(c[i], centre, -degrees, &back[i])) return;
    const Box result = FindPoints(back[0], back[1], back[2], back[3]);
    *rect = {result[0], result[1], result[2], result[3]};
}

void ClampResize(RectF* rect, const RectF* border, PointF pivot, float degrees, RectF area,
                 int zone, bool keepRatio, float ratio, bool* flipHorizontal, bool* flipVertical) {
    if (!rect) return;
    RectF r = *rect;
    std::array<PointF, 4> c;
    if (!TurnCorners(r, pivot, degrees, &c)) return;
    static constexpr int kPartner[4] = {3, 2, 1, 0};
    for (int edge = 0; edge < 4; ++edge) {
        const Box box = FindPoints(c[0], c[1], c[2], c[3]);
        float d = 0;
        float boxValue = 0;
        switch (edge) {
            case 0:
                if (!(box[0] < area.left)) continue;
                d = area.left - box[0], boxValue = box[0];
                break;
            case 1:
                if (!(box[1] < area.top)) continue;
                d = area.top - box[1], boxValue = box[1];
                break;
            case 2:
                if (!(area.right < box[2])) continue;
                d = area.right - box[2], boxValue = box[2];
                break;
            default:
                if (!(area.bottom < box[3])) continue;
                d = area.bottom - box[3], boxValue = box[3];
                break;
        }
        if (border) {
            if (Sign(border->right - border->left) != Sign(r.right - r.left) && flipHorizontal)
                *flipHorizontal = true;
            if (Sign(border->bottom - border->top) != Sign(r.bottom - r.top) && flipVertical)
                *flipVertical = true;
        }
        const bool alongX = edge == 0 || edge == 2;
        int crossing = -1;
        for (int i = 0; i < 4 && crossing < 0; ++i)
            if (Within(alongX ? c[i].x : c[i].y, boxValue)) crossing = i;
        if (crossing < 0) continue;
        PointF moved = c[crossing];
        (alongX ? moved.x : moved.y) += d;
        PointF a, b;
        if (!TurnPoint(moved, pivot, -degrees, &a) ||
            !TurnPoint(c[kPartner[crossing]], pivot, -degrees, &b))
            break;
        const Box cut = FindPoints(a, b);
        r = {cut[0], cut[1], cut[2], cut[3]};
        if (!TurnCorners(r, pivot, degrees, &c)) break;
        const bool upright = Within(c[0].x, c[1].x) || Within(c[0].x, c[2].x);
        Change change = NONE;
        if (IsCorner(zone) && upright && border)
            change = UprightCornerRule(edge, r, FixedPoint(zone, *border));
        else if (IsCorner(zone))
            change = CornerRule(edge, zone, upright, c);
        else if (keepRatio)
            change = SideRule(edge, zone, upright, degrees);
        ApplyChange(&r, change, ratio);
        if (!TurnCorners(r, pivot, degrees, &c)) break;
    }
    *rect = r;
}

bool PlaceMenu(Rect parent, RectF control, int menuHeight, int allowance, int atX, int atY,
               int popupHeight, MenuPlacement* out) {
    if (!out) return false;
    int left = 0, top = 0, bottom = 0;
    const double h = static_cast<double>(menuHeight) + allowance;
    if (!ToWholePixel(static_cast<double>(control.left) + parent.left, &left) ||
        !ToWholePixel(static_cast<double>(control.top) + parent.top - h, &top) ||
        !ToWholePixel(static_cast<double>(control.bottom) + parent.top + 40, &bottom))
        return false;
    MenuPlacement place;
    place.x = left;
    place.y = top;
    if (place.y < parent.top) {
        place.y = bottom;
        place.below = true;
    }
    place.x = std::clamp(place.x, parent.left, std::max(parent.left, parent.right));
    if (atX != -1 && atY != -1) {
        place.x = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(parent.left) + atX, INT_MIN, INT_MAX));
        place.y = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(parent.top) + atY, INT_MIN, INT_MAX));
    }
    if (place.below) {
        place.popupTop = place.y;
        place.y = static_cast<int>(
            std::min<long long>(static_cast<long long>(place.y) + popupHeight, INT_MAX));
    } else {
        place.popupTop = static_cast<int>(
            std::max<long long>(static_cast<long long>(place.y) - popupHeight, INT_MIN));
    }
    *out = place;
    return true;
}

}  // namespace ControlGesture
}  // namespace Orvi
