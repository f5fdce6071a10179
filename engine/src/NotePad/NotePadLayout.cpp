/*
 * Keeps the writing box, the floating pad and the page's pan in step while the user drags, writes
 * or presses a bar button. Start does the first layout, which is computed from the view size, so
 * that size has to be set before it. A box drag, a button and a stroke that reached the move zone
 * then go the same way: ClampBox limits the box, AdjustBoxAndPad turns what still sticks out into
 * a pan, UpdatePad moves the pad off the box and Notify has the view redrawn. The host writes a
 * new pan back into the fields used here before its call returns, so code after such a call works
 * with changed values.
 */
#include "NotePad/NotePadLayout.h"

#include <algorithm>
#include <cmath>

#include "Util/EngineMath.h"
#include "ViewLayout/ViewLayout.h"
#include "orvi/PenEvent.h"

namespace Orvi {
namespace {

constexpr int kPadWidth = 800;
constexpr int kPadHeight = 234;
constexpr int kBarHeight = 49;
constexpr int kButtonWidth = 113;
constexpr int kHandleHalfSize = 25;
constexpr int kHandleInset = 7;
// Half the width of the bar's middle strip that drags the pad (not scaled).
constexpr float kPadMoveHalfStrip = 70.0f;
// Whole pixels are kept within +-2^24 so that no conversion to int overflows.
constexpr double kMaxPixel = 16777216.0;

// Rounds toward zero, so 22.9 gives 22 and -3.7 gives -3; NaN and infinities give 0. The clamp has
// to come before the cast, since converting a double that does not fit an int is undefined.
int TruncPixel(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::trunc(std::clamp(v, -kMaxPixel, kMaxPixel)));
}

// Left and top belong to the rectangle, right and bottom do not: a box from 100 to 364 takes x =
// 100 but not x = 364.
bool Contains(const Rect& r, float x, float y) {
    return x >= static_cast<float>(r.left) && x < static_cast<float>(r.right) &&
           y >= static_cast<float>(r.top) && y < static_cast<float>(r.bottom);
}

// Unlike Contains, both ends count as inside.
bool Within(float v, float low, float high) {
    return v >= low && v <= high;
}

// Rectangles that only share an edge do not overlap. MovePadOffBox relies on this: it puts the pad
// flush against the box, and the next check must not move it again.
bool Overlaps(const RectF& a, const RectF& b) {
    return a.left < b.right && a.top < b.bottom && a.right > b.left && a.bottom > b.top;
}

bool IsEmptyF(const RectF& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

RectF Moved(const RectF& r, float dx, float dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

NotePadLayout::Host::~Host() = default;

NotePadLayout::NotePadLayout(float scale, Host* host)
    : m_host(host), m_scale(Finite(scale) && scale > 0 ? scale : 1.0f) {}

// The host is held as a plain pointer and is not deleted here. Null is allowed, as the calls to it
// are guarded by a null test or by Listening().
void NotePadLayout::SetHost(Host* host) {
    m_host = host;
}

bool NotePadLayout::Listening() const {
    return m_host && m_host->Listening();
}

// Without a listener nothing is asked and the pan stays as it was, so callers must cope with an
// unchanged pan as well as a new one.
void NotePadLayout::AskPan(float x, float y) {
    if (Listening()) m_host->ChangePan(x, y);
}

void NotePadLayout::Notify() {
    if (Listening()) m_host->NotifyUpdate();
}

bool NotePadLayout::SetBoxHeight(float height) {
    if (!Finite(height)) return false;
    m_boxHeight = height;
    return true;
}

bool NotePadLayout::SetBoxPosition(float x, float y) {
    if (!Finite(x) || !Finite(y)) return false;
    m_boxX = x;
    m_boxY = y;
    return true;
}

// Only the pad rectangle moves here; the bar and move zone follow at the next UpdatePadPosition.
bool NotePadLayout::SetPadPosition(float x, float y) {
    if (!Finite(x) || !Finite(y)) return false;
    m_padRect = Moved(m_padRect, x - m_padRect.left, y - m_padRect.top);
    return true;
}

// All five values are checked before one is stored, so a refused call leaves no mix of old and
// new.
bool NotePadLayout::SetPanAndZoom(float panX, float panY, float maxPanX, float maxPanY,
                                  float zoom) {
    if (!Finite(panX) || !Finite(panY) || !Finite(maxPanX) || !Finite(maxPanY) || !Finite(zoom))
        return false;
    // Pan and largest pan are rounded the same way because other methods compare them with == to
    // learn whether the page can pan further. With 120.7 and a largest pan of 120.9 both become
    // 120, and the page counts as fully panned.
    m_panX = std::floor(panX);
    m_panY = std::floor(panY);
    m_maxPanX = std::floor(maxPanX);
    m_maxPanY = std::floor(maxPanY);
    m_zoom = zoom;
    return true;
}

void NotePadLayout::SetScreenSize(int width, int height) {
    m_screenWidth = width;
    m_screenHeight = height;
}

void NotePadLayout::SetScreenStart(int x, int y) {
    m_screenStartX = x;
    m_screenStartY = y;
}

void NotePadLayout::SetToolTypeAction(int toolType, int action) {
    if (toolType >= PenEvent::TOOLTYPE_FINGER && toolType <= PenEvent::TOOLTYPE_ERASER)
        m_toolTypeAction[toolType - 1] = action;
}

int NotePadLayout::ToolTypeAction(int toolType) const {
    if (toolType < PenEvent::TOOLTYPE_FINGER || toolType > PenEvent::TOOLTYPE_ERASER) return 0;
    return m_toolTypeAction[toolType - 1];
}

bool NotePadLayout::Initialize() {
    bool laidOut = false;
    if (m_boxHeight == 0 || IsEmptyF(m_padRect)) {
        laidOut = true;
        m_layoutPending = true;
        const int shorter = std::min(m_screenWidth, m_screenHeight);
        const int longer = std::max(m_screenWidth, m_screenHeight);
        const int padWidth = TruncPixel(kPadWidth * double{m_scale});
        const int padHeight = TruncPixel(kPadHeight * double{m_scale});
        m_barHeight = kBarHeight;
        m_buttonWidth = kButtonWidth;
        const int left = static_cast<int>((int64_t{longer} - shorter) / 2);
        m_padRect = {float(left), float(int64_t{longer} - padHeight), float(left + padWidth),
                     float(longer)};
        // The handle image keeps its proportions at a fifth of what the bar leaves of the pad.
        const int d = TruncPixel((padHeight - m_buttonWidth) / 5.0 / m_scale * m_bottomHandleWidth /
                                 m_bottomHandleHeight);
        // The old width is still needed for this quotient, so it is replaced only afterwards. At
        // scale 1 the 31 x 34 image gets d = 121 / 5 x 31 / 34 = 22 and a height of 22 x 34 / 31 =
        // 24. The size is kept without the scale, which OnTouchSelection multiplies back in.
        m_bottomHandleHeight =
            TruncPixel(static_cast<double>(d) * m_bottomHandleHeight / m_bottomHandleWidth);
        m_bottomHandleWidth = d;
        if (m_host) m_host->HandleSized(m_bottomHandleWidth, m_bottomHandleHeight);
        m_barRect = {m_padRect.left, m_padRect.top, m_padRect.right,
                     m_padRect.top + m_barHeight * m_scale};
        m_moveZoneOffset = Width(m_barRect) * 4 / 5;
        m_moveZoneRect = {m_barRect.left + m_moveZoneOffset, m_barRect.bottom, m_barRect.right,
                          m_padRect.bottom};
        // WritingHeight subtracts the bar's height, so the bar rectangle must be set by now. At
        // scale 1 this is 234 - 49 = 185, which gives a smallest box height of 61 and a ratio of
        // 800 / 185, about 4.32, so the first box is about 264 wide.
        const float h = WritingHeight();
        m_minBoxHeight = TruncPixel(h / 3.0);
        m_boxHeight = static_cast<float>(m_minBoxHeight);
        m_handleHalfSize = kHandleHalfSize;
        m_handleInset = TruncPixel(double{m_scale} * kHandleInset);
        m_boxRatio = h > 0 ? Width(m_padRect) / h : 0;
        if (m_host) m_host->BoxSized(m_boxHeight, m_boxRatio);
    }
    UpdatePadPosition();
    // From here on UpdatePadPosition no longer pushes the pad back into the view, so a later drag
    // may leave it partly outside.
    m_layoutPending = false;
    return laidOut;
}

void NotePadLayout::Start(int pageWidth, int pageHeight) {
    Initialize();
    // The corner handle's touch area, from its unscaled size at every start so that it does
    // not grow with each one.
    m_handleHalfSize = TruncPixel(kHandleHalfSize * double{m_scale});
    m_pageWidth = pageWidth;
    m_pageHeight = pageHeight;
    ClampBox();
    AdjustBoxAndPad(true, 0);
    UpdatePadPosition();
}

bool NotePadLayout::Resize(int width, int height) {
    if (width == m_screenWidth && height == m_screenHeight) return false;
    m_screenWidth = width;
    m_screenHeight = height;
    if (Listening()) {
        // The box keeps its place on the page while the pan may change.
        m_boxX += m_panX;
        m_boxY += m_panY;
        m_host->RequestPanInfo();
        // The box offsets have the pan added at this point. With a sum of 2000, a box 61 high and
        // a view 1080 high, the pan asked for is 2000 + 61 - 1080 = 981; once granted, the offset
        // becomes 1019 and the box ends exactly at the view's bottom.
        if (static_cast<float>(m_screenHeight) < m_boxY + m_boxHeight)
            m_host->ChangePan(m_panX, m_boxY + m_boxHeight - m_screenHeight);
        m_boxX -= m_panX;
        m_boxY -= m_panY;
    }
    ClampBox();
    AdjustBoxAndPad(true, 0);
    return true;
}

void NotePadLayout::ClampBox() {
    // The box's size is kept also before the view has a size, so that no drag makes it smaller
    // than the smallest box or wider than the pad.
    m_boxHeight = std::max(m_boxHeight, static_cast<float>(m_minBoxHeight));
    // Runs after the lower limit, so the pad's width wins if the two conflict. The ratio is 0
    // until the first layout, and the test keeps it out of the division.
    if (Width(m_padRect) < m_boxHeight * m_boxRatio && m_boxRatio > 0)
        m_boxHeight = Width(m_padRect) / m_boxRatio;
    if (m_screenWidth != 0 && m_screenHeight != 0) {
        const float bw = BoxWidth();
        const float sx = static_cast<float>(m_screenStartX);
        const float sy = static_cast<float>(m_screenStartY);
        // An edge is enforced only when the page cannot pan further that way. Otherwise the box is
        // left sticking out on purpose, and AdjustBoxAndPad answers the overhang with a pan.
        if (m_boxX < 0 && m_panX == 0) m_boxX = 0;
        // The screen start is a margin on both sides and the box offset counts from it, hence the
        // 2 * sx: a view 1080 wide with a start of 40 and a box 264 wide allows offsets up to 1080
        // - 80 - 264 = 736. Rounding up lets the box touch or slightly pass the edge. Rounded
        // down, a box 263.8 wide would end at 1079.8, and the right-end tests in SetButtonState
        // and MoveHandler would not see it at the end of the line.
        if (m_screenWidth - sx < sx + m_boxX + bw && m_maxPanX == m_panX)
            m_boxX = std::ceil(m_screenWidth - 2 * sx - bw);
        if (m_boxY < 0 && m_panY == 0) m_boxY = 0;
        if (m_screenHeight - sy < sy + m_boxY + m_boxHeight && m_maxPanY == m_panY)
            m_boxY = std::ceil(m_screenHeight - 2 * sy - m_boxHeight);
    }
    m_boxX = std::floor(m_boxX);
    m_boxY = std::floor(m_boxY);
}

void NotePadLayout::MovePadOffBox() {
    // Taken first, because the next assignment changes the top from which the height is computed.
    const float height = Height(m_padRect);
    m_padRect.top = m_screenStartY + m_boxY + m_boxHeight;
    m_padRect.bottom = m_padRect.top + height;
    // In a view 1920 high, a box from 1700 to 1761 would put a pad 234 high at 1761 to 1995, so it
    // goes above instead, from 1466 to 1700.
    if (m_padRect.bottom > static_cast<float>(m_screenHeight)) {
        m_padRect.bottom = m_screenStartY + m_boxY;
        m_padRect.top = m_padRect.bottom - height;
    }
    UpdatePadPosition();
}

void NotePadLayout::AdjustBoxAndPad(bool movePad, float step) {
    if (m_screenWidth == 0 || m_screenHeight == 0) {
        m_boxX = std::floor(m_boxX);
        m_boxY = std::floor(m_boxY);
        return;
    }
    if (movePad && Overlaps(BoxRect(), m_padRect)) MovePadOffBox();
    const RectF page = RelativeCoordinate();
    const bool pageInView = page.left >= 0 && page.top >= 0 && page.right <= m_screenWidth &&
                            page.bottom <= m_screenHeight;
    // A page that lies wholly inside the view has nothing to pan to, so the box is left where
    // ClampBox put it.
    if (!pageInView) {
        const float bw = BoxWidth();
        const float sx = static_cast<float>(m_screenStartX);
        const float sy = static_cast<float>(m_screenStartY);
        if (step == 0) step = bw / 2;
        // A box past the left edge is set back to it while the page is asked to pan the other way,
        // so the box moves on over the page although it stays in view. The right side works
        // likewise.
        if (m_boxX < 0) {
            AskPan(m_panX - step, m_panY);
            m_boxX = 0;
        }
        if (m_screenWidth - sx < sx + m_boxX + bw) {
            AskPan(m_panX + step, m_panY);
            m_boxX = std::ceil(m_screenWidth - 2 * sx - bw);
        }
        if (m_boxY < 0) {
            AskPan(m_panX, m_panY - m_boxHeight);
            m_boxY = 0;
        }
        if (m_screenHeight - sy < sy + m_boxY + m_boxHeight) {
            // The box keeps its place on the page while the page pans down under it.
            m_boxY += m_panY;
            AskPan(m_panX, m_panY + m_boxHeight);
            // Subtracts the pan the host has just pushed: if it went from 100 to 161, the box
            // moves up by 61. If the host did not pan, the offset is unchanged, and the check
            // below pulls the box in when the page is already at its largest pan.
            m_boxY -= m_panY;
            if (m_screenHeight - sy < sy + m_boxY + m_boxHeight && m_maxPanY == m_panY)
                m_boxY = std::ceil(m_screenHeight - 2 * sy - m_boxHeight);
        }
    }
    m_boxX = std::floor(m_boxX);
    m_boxY = std::floor(m_boxY);
    // The line start is what the enter button returns to. It is renewed for a start, a resize, a
    // finished box move and a new line, but not when the box advances along the line.
    if (movePad) {
        m_lineStartPanX = m_panX;
        m_lineStartX = m_boxX;
        m_lineStartY = m_boxY;
    }
}

void NotePadLayout::UpdatePadPosition() {
    // The corrections run in this order and the later one wins: a pad 800 wide in a view 600 wide
    // is first moved to left = 0, then ends flush right with left = -200.
    if (m_layoutPending) {
        const float w = static_cast<float>(m_screenWidth);
        const float h = static_cast<float>(m_screenHeight);
        if (m_padRect.left < 0) m_padRect = Moved(m_padRect, -m_padRect.left, 0);
        if (m_padRect.right > w) m_padRect = Moved(m_padRect, w - m_padRect.right, 0);
        if (m_padRect.top < 0) m_padRect = Moved(m_padRect, 0, -m_padRect.top);
        if (m_padRect.bottom > h) m_padRect = Moved(m_padRect, 0, h - m_padRect.bottom);
    }
    // Both rectangles are rebuilt from the pad and the stored offset, so the move zone keeps its
    // distance from the pad's left edge wherever the pad goes.
    m_barRect = {m_padRect.left, m_padRect.top, m_padRect.right,
                 m_padRect.top + m_barHeight * m_scale};
    m_moveZoneRect = {m_barRect.left + m_moveZoneOffset, m_barRect.bottom, m_barRect.right,
                      m_padRect.bottom};
    if (m_host) m_host->PadPlaced();
}

void NotePadLayout::UpdatePad() {
    if (Overlaps(BoxRect(), m_padRect)) MovePadOffBox();
    if (Listening()) m_host->RenderPad();
}

bool NotePadLayout::OnTouchSelection(int action, float x, float y) {
    // A lambda, so that the state is read when the method returns and not when it begins.
    const auto result = [this] { return m_state != STATE_BAR && m_state != STATE_DRAWING; };
    // Returning before the last point is touched keeps a NaN out of the differences that later
    // moves add to the box and pad.
    if (!Finite(x) || !Finite(y)) return result();
    // Last point minus new one: a move to the right gives a negative dx, which is why the moves
    // below subtract it.
    const float dx = m_lastPoint.x - x;
    const float dy = m_lastPoint.y - y;
    if (action == PenEvent::ACTION_DOWN) {
        m_lastPoint = {x, y};
        const float s = m_scale;
        const float barCentre = (m_barRect.left + m_barRect.right) / 2;
        const float handleHalfWidth = static_cast<float>(TruncPixel((m_bottomHandleWidth / 2) * s));
        const float handleHeight = static_cast<float>(TruncPixel(m_bottomHandleHeight * s));
        const Rect box = StrokeBoxRect();
        const float k = m_handleHalfSize * s;
        const float cornerX = static_cast<float>(box.right - m_handleInset);
        const float cornerY = static_cast<float>(box.bottom - m_handleInset);
        // The pad is tested before the box, so where the two overlap the touch goes to the pad.
        if (Contains(m_padRect, x, y) && Contains(m_barRect, x, y)) {
            // The middle strip is tested before the buttons because they overlap. On a bar 800
            // wide at scale 1 the strip covers 330 to 470 and the four buttons start at 800 - 452
            // = 348, so a touch at 400 drags the pad.
            if (Within(x, barCentre - kPadMoveHalfStrip, barCentre + kPadMoveHalfStrip))
                m_state = STATE_PAD_MOVE;
            else if (Within(x, m_barRect.right - 4 * m_buttonWidth * s, m_barRect.right))
                m_state = STATE_BAR;
            else
                m_state = STATE_NONE;
        } else if (Contains(m_padRect, x, y)) {
            if (Within(x, m_moveZoneRect.left - handleHalfWidth,
                       m_moveZoneRect.left + handleHalfWidth) &&
                Within(y, m_moveZoneRect.bottom - handleHeight, m_moveZoneRect.bottom))
                m_state = STATE_MOVE_ZONE;
            else
                m_state = STATE_DRAWING;
        } else if (Contains(box, x, y)) {
            if (Within(x, cornerX - k, cornerX + k) && Within(y, cornerY - k, cornerY + k))
                m_state = STATE_BOX_RESIZE;
            else
                m_state = STATE_BOX_MOVE;
        } else {
            m_state = STATE_NONE;
        }
    } else if (action == PenEvent::ACTION_MOVE) {
        switch (m_state) {
            case STATE_BOX_MOVE:
                m_boxX -= dx;
                m_boxY -= dy;
                ClampBox();
                break;
            case STATE_BOX_RESIZE:
                // The box's bottom edge follows the pointer while its top stays. A pointer above
                // the top gives a negative height, which ClampBox raises to the smallest one.
                m_boxHeight = y - m_boxY - m_screenStartY;
                ClampBox();
                break;
            case STATE_PAD_MOVE:
                m_padRect = Moved(m_padRect, -dx, -dy);
                UpdatePadPosition();
                break;
            case STATE_MOVE_ZONE: {
                const float width = Width(m_barRect);
                // The handle stays between half and four fifths of the bar's width, 400 to 640 on
                // a pad 800 wide. The offset is stored too, since UpdatePadPosition computes the
                // zone from it.
                m_moveZoneOffset = std::clamp(m_moveZoneOffset - dx, width / 2, width * 4 / 5);
                m_moveZoneRect.left = m_barRect.left + m_moveZoneOffset;
                if (m_host) m_host->PadPlaced();
                break;
            }
            default:
                break;
        }
        m_lastPoint = {x, y};
        const bool dragging = m_state == STATE_BOX_MOVE || m_state == STATE_BOX_RESIZE ||
                              m_state == STATE_PAD_MOVE || m_state == STATE_MOVE_ZONE;
        if (dragging) Notify();
        if ((m_state == STATE_BOX_MOVE || m_state == STATE_BOX_RESIZE) && m_host)
            m_host->RecomposePad();
    } else if (action == PenEvent::ACTION_UP) {
        EndDrag();
    } else if (action == PenEvent::ACTION_POINTER_DOWN) {
        // A second pointer drops the drag where it is. The up that follows finds STATE_NONE, so
        // EndDrag does nothing for it.
        m_state = STATE_NONE;
    }
    return result();
}

void NotePadLayout::EndDrag() {
    // For STATE_BAR and STATE_DRAWING the state is left standing until the next down, so
    // OnTouchSelection returns false for the up of such a touch as well.
    if (m_state != STATE_BOX_MOVE && m_state != STATE_BOX_RESIZE && m_state != STATE_PAD_MOVE &&
        m_state != STATE_MOVE_ZONE)
        return;
    if (m_state == STATE_BOX_RESIZE && m_host) m_host->BoxSized(m_boxHeight, m_boxRatio);
    AdjustBoxAndPad(m_state == STATE_BOX_MOVE, 0);
    UpdatePad();
    m_state = STATE_NONE;
    Notify();
}

RectF NotePadLayout::OnMoving(float x, float y) {
    // Sets the state of a pad drag so that EndDrag, called when the window move is over, settles
    // it like one made by touch. A point that is not finite leaves the pad where it was.
    m_state = STATE_PAD_MOVE;
    SetPadPosition(x, y);
    UpdatePadPosition();
    return m_padRect;
}

void NotePadLayout::SetButtonState(int direction) {
    if (!Listening()) return;
    // A button overrides a move that a stroke may still have pending, and clears the reach it
    // recorded.
    SetMovePending(false, 0);
    const float bw = BoxWidth();
    const float step = std::trunc(bw / 2);
    const float s = m_scale;
    const float sx = static_cast<float>(m_screenStartX);
    const float sy = static_cast<float>(m_screenStartY);
    const float lineGap = 2 * s;
    if (direction == STATE_BTN_LEFT) {
        // Back to the end of the line above only when there is one: room above the box on the
        // page area, or the page panned down.
        const bool lineAbove = m_boxY >= m_boxHeight + lineGap || m_panY > 0;
        if (m_boxX <= 0 && m_panX == 0 && lineAbove) {
            AskPan(m_maxPanX, m_panY);
            m_boxY = m_boxY - m_boxHeight - lineGap;
            m_boxX = std::ceil(m_screenWidth - 2 * sx - bw);
        } else {
            m_boxX -= step;
        }
    } else if (direction == STATE_BTN_RIGHT) {
        // At the end of a line there is no room to step right, so the button acts as enter. That
        // branch makes no further call to this method, so the recursion is one level deep.
        if (m_screenWidth - sx <= sx + m_boxX + bw && m_panX == m_maxPanX) {
            SetButtonState(STATE_BTN_ENTER);
            return;
        }
        m_boxX += step;
    } else if (direction == STATE_BTN_ENTER) {
        // Truncated because ClampBox rounds the offset up: a box 61.5 high in a view 1920 high
        // sits at 1859 and ends at 1920.5, which still has to count as the bottom. There the box
        // stays where it is.
        const bool atBottom =
            std::trunc(sy + m_boxY + m_boxHeight) == m_screenHeight - sy && m_maxPanY == m_panY;
        if (!atBottom) {
            m_boxY = m_boxY + m_boxHeight + lineGap;
            m_boxX = m_lineStartX;
            AskPan(m_lineStartPanX, m_panY);
        }
    }
    ClampBox();
    // True only for enter, so the new line's start is remembered while steps to the left and right
    // keep the old one.
    AdjustBoxAndPad(direction == STATE_BTN_ENTER, 0);
    UpdatePad();
    Notify();
}

void NotePadLayout::OnMoveZoneChanged(const RectF& moveZone) {
    m_moveZoneRect = Moved(moveZone, m_padRect.left, m_padRect.top);
    AdjustBoxAndPad(false, 0);
    UpdatePad();
    Notify();
}

bool NotePadLayout::StrokePointToPage(float x, float y, PointF* page) const {
    const float bh = m_boxHeight;
    const float h = WritingHeight();
    const float z = m_zoom;
    if (!page || !Finite(x) || !Finite(y) || !Finite(bh) || !Finite(h) || !Finite(z) || bh <= 0 ||
        h <= 0 || z <= 0)
        return false;
    const float hi = std::trunc(h);
    // The box height cancels out, which leaves x times the zoom, times the truncated over the
    // exact writing height, plus the box offset. With a writing height of 185, zoom 2, offset 300
    // and pan 50, x = 100 gives u = 500 and a page x of 500 / 2 + 50 = 300.
    const float u = bh * (hi * (x / bh) * z) / h + m_boxX;
    const float w = bh * (hi * (y / bh) * z) / h + m_boxY;
    const PointF point{u / z + m_panX, w / z + m_panY};
    if (!Finite(point.x) || !Finite(point.y)) return false;
    // The result is written only after this test, so on false the caller's point keeps its old
    // value.
    if (!Contains(ScreenToPage(StrokeBoxRectF()), point.x, point.y)) return false;
    *page = point;
    return true;
}

void NotePadLayout::SetMovePending(bool pending, float x) {
    m_movePending = pending;
    // Keeps the furthest reach of the stroke, so one that runs into the move zone and ends further
    // left still moves the box by its rightmost point.
    m_moveMaxX = pending ? std::max(m_moveMaxX, x) : 0;
}

bool NotePadLayout::TrackStroke(int action, float x) {
    const float bh = m_boxHeight;
    if (action == PenEvent::ACTION_DOWN) SetMovePending(false, 0);
    if (Finite(x) && Finite(bh) && bh > 0) {
        // Converts the page-unit offset to pad pixels, the unit of the move zone's edge. With a
        // writing height of 185, a box 61 high and zoom 1, x = 200 gives 606, short of an edge at
        // 640, while x = 215 gives 652 and passes it.
        const float xp = std::trunc(WritingHeight()) * (x / bh) * m_zoom;
        if (Finite(xp) && xp > m_moveZoneRect.left - m_padRect.left) SetMovePending(true, xp);
    }
    if (action == PenEvent::ACTION_UP && m_movePending && Listening()) {
        MoveHandler();
        return true;
    }
    return false;
}

void NotePadLayout::MoveHandler() {
    if (!Listening()) return;
    const float bw = BoxWidth();
    const float sx = static_cast<float>(m_screenStartX);
    // With no room left on the line, writing on continues on the next one; the enter button also
    // clears the pending move.
    if (m_screenWidth - sx <= sx + m_boxX + bw && m_panX == m_maxPanX) {
        SetButtonState(STATE_BTN_ENTER);
        return;
    }
    const float padWidth = Width(m_padRect);
    // Moves the box so that the stroke's furthest point lies a tenth of the width from its left
    // edge. With a reach of 652 on a pad 800 wide and a box 264 wide, the box advances by (652 -
    // 80) x 264 / 800, about 189.
    if (padWidth > 0) m_boxX = (m_moveMaxX - padWidth / 10) * bw / padWidth + m_boxX;
    m_movePending = false;
    // The overhang past the view's right edge has to be taken before ClampBox can pull the box
    // back. It becomes the pan step: a box 264 wide at 1000 in a view 1080 wide gives 184.
    const float d = bw + m_boxX - m_screenWidth;
    ClampBox();
    AdjustBoxAndPad(false, d);
    UpdatePad();
    Notify();
}

// Moves outside, inside, inside and outside again come out as nothing, down, move and up, so the
// eraser gets a complete drag. -1 stands for no drag under way, and a point that is not finite
// counts as outside.
NotePadLayout::EraserStep NotePadLayout::RouteEraser(int action, float x, float y) {
    EraserStep step;
    const RectF area = {0, BarHeight(), Width(m_padRect), Height(m_padRect)};
    if (Finite(x) && Finite(y) && Contains(area, x, y)) {
        step.send = true;
        step.action = action;
        if (action == PenEvent::ACTION_MOVE && m_lastEraserAction < 0)
            step.action = PenEvent::ACTION_DOWN;
        step.renderAfter = action == PenEvent::ACTION_UP || action == PenEvent::ACTION_CANCEL;
        // An up or cancel ends the drag: the next one starts with a down, also when it enters.
        m_lastEraserAction = step.renderAfter ? -1 : step.action;
    } else if (m_lastEraserAction == PenEvent::ACTION_MOVE) {
        step.send = true;
        step.action = PenEvent::ACTION_UP;
        step.renderAfter = true;
        m_lastEraserAction = -1;
    }
    return step;
}

float NotePadLayout::WritingHeight() const {
    return Height(m_padRect) - Height(m_barRect);
}

RectF NotePadLayout::BoxRect() const {
    const float left = m_screenStartX + m_boxX;
    const float top = m_screenStartY + m_boxY;
    return {left, top, left + BoxWidth(), top + m_boxHeight};
}

RectF NotePadLayout::StrokeBoxRectF() const {
    return ToRectF(StrokeBoxRect());
}

// Touch tests, dimming and the check on stroke points share this rounded rectangle, so they agree
// on the box's edges.
Rect NotePadLayout::StrokeBoxRect() const {
    return WholePixels(BoxRect());
}

RectF NotePadLayout::MoveZoneInPad() const {
    return Moved(m_moveZoneRect, -m_padRect.left, -m_padRect.top);
}

RectF NotePadLayout::DrawingRect() const {
    return {m_padRect.left, m_barRect.bottom, m_padRect.right, m_padRect.bottom};
}

// Inverse of the page mapping without the screen start: a page 1000 wide with pan 100 and zoom 2
// runs from -200 to 1800.
RectF NotePadLayout::RelativeCoordinate() const {
    const float z = m_zoom;
    return {(0 - m_panX) * z, (0 - m_panY) * z, (m_pageWidth - m_panX) * z,
            (m_pageHeight - m_panY) * z};
}

// Divides by the zoom without testing it; StrokePointToPage rules out a zoom of 0 or less before
// it calls this. With start 40, zoom 2 and pan 100, x = 240 becomes 200.
RectF NotePadLayout::ScreenToPage(const RectF& r) const {
    const float z = m_zoom;
    const float sx = static_cast<float>(m_screenStartX);
    const float sy = static_cast<float>(m_screenStartY);
    return {(r.left - sx) / z + m_panX, (r.top - sy) / z + m_panY, (r.right - sx) / z + m_panX,
            (r.bottom - sy) / z + m_panY};
}

void NotePadLayout::DimBands(Rect bands[4]) const {
    // The bands meet the box's whole-pixel rectangle (the one outlined) and the view's edges, so
    // that no column or row between them is left undimmed.
    const Rect box = StrokeBoxRect();
    const int w = m_screenWidth;
    const int h = m_screenHeight;
    // The bands above and below take the view's full width and the side ones only the box's
    // height, so the bands do not overlap at the corners.
    bands[0] = {0, 0, w, box.top};
    bands[1] = {0, box.top, box.left, box.bottom};
    bands[2] = {box.right, box.top, w, box.bottom};
    bands[3] = {0, box.bottom, w, h};
}

RectF NotePadLayout::HandleRect() const {
    const RectF box = BoxRect();
    const float k = m_handleHalfSize * m_scale;
    const float inset = static_cast<float>(m_handleInset);
    // The picture ends at the inset corner point, whereas OnTouchSelection accepts touches up to k
    // on both sides of that point, as far as they are inside the box.
    return {box.right - k - inset, box.bottom - k - inset, box.right - inset, box.bottom - inset};
}

}  // namespace Orvi
