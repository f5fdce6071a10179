/*
 * Carries tool, zoom, pan, scroll and dotted-line requests from the view to the canvas, the
 * smart-scale detector, the scroll bars and the zoom pad. Getters that find no canvas answer 0,
 * false or an empty point. Zoom and pan changes close the open control first and sync the zoom pad
 * afterwards. The last methods decide when to draw: UpdateScreen repaints the whole screen area,
 * while UpdateScreenFrameBuffer composes at once or, ahead of the first paint, leaves a flag for
 * ComposePendingFrameBuffer to serve. All three leave the canvas alone while its replay state is
 * not 0.
 */
#include <cmath>
#include <vector>

#include "Glue/OrviCanvasGlue.h"
#include "OrviCanvasViewScroll/OrviCanvasViewScroll.h"
#include "OrviView/OrviViewImpl.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"

// Tools, zoom and pan: the canvas keeps the authoritative values and reports each change back
// through onZoom; the view forwards and mirrors.

namespace Orvi {
namespace {

// The most dash intervals a ruled-line pattern takes.
constexpr int kMaxDashIntervals = 64;

}  // namespace

// The new action goes to the detector, the canvas and the zoom pad, so that they agree on what a
// tool does. The open control's touch follows the latest call, whichever tool it names: the colour
// picker turns it off, another action turns it on again. Tool type 5 leaves it as it was.
void OrviViewImpl::SetToolTypeAction(int toolType, int action) {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("setToolTypeAction");
        return;
    }
    // A colour picker takes the touches an open control would otherwise take.
    if (HasOpenControl() && toolType != 5)
        mControl->SetTouchEnabled(action != Canvas::ACTION_COLOR_PICKER);
    if (mSmartScaleDetector) mSmartScaleDetector->setToolTypeAction(toolType, action);
    native_canvas_setToolTypeAction(m_NativeCanvas, toolType, action);
    if (mZoomPad) mZoomPad->SetToolTypeAction(toolType, action);
}

int OrviViewImpl::GetToolTypeAction(int toolType) {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("getToolTypeAction");
        return 0;
    }
    return native_canvas_getToolTypeAction(m_NativeCanvas, toolType);
}

void OrviViewImpl::SetZoomable(bool zoomable) {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("setZoomable");
        return;
    }
    // The flag is the view's mirror; IsZoomable asks the canvas instead, so its answer holds even
    // if the two differ.
    mIsZoomable = zoomable;
    native_canvas_enableZoom(m_NativeCanvas, zoomable);
}

bool OrviViewImpl::IsZoomable() {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("isZoomable");
        return false;
    }
    return native_canvas_isZoomable(m_NativeCanvas);
}

// The order matters: the control is closed while the old zoom still holds, and the pad is synced
// only once the canvas has the new one. SetPan keeps the same order.
void OrviViewImpl::SetZoom(float x, float y, float ratio) {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("setZoom");
        return;
    }
    CloseControl();
    native_canvas_setZoom(m_NativeCanvas, x, y, ratio);
    ZoomPadSync();
}

// Without a canvas the ratio is 0, so a caller that divides by it has to check first.
float OrviViewImpl::GetZoomRatio() {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("getZoomRatio");
        return 0;
    }
    return native_canvas_getZoomRatio(m_NativeCanvas);
}

// The canvas decides whether the limit is accepted, and its answer is returned; false also stands
// for a missing canvas.
bool OrviViewImpl::SetMaxZoomRatio(float ratio) {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("setMaxZoomRatio");
        return false;
    }
    return native_canvas_setMaxZoomRatio(m_NativeCanvas, ratio);
}

float OrviViewImpl::GetMaxZoomRatio() {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("getMaxZoomRatio");
        return 0;
    }
    return native_canvas_getMaxZoomRatio(m_NativeCanvas);
}

bool OrviViewImpl::SetMinZoomRatio(float ratio) {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("setMinZoomRatio");
        return false;
    }
    return native_canvas_setMinZoomRatio(m_NativeCanvas, ratio);
}

float OrviViewImpl::GetMinZoomRatio() {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("getMinZoomRatio");
        return 0;
    }
    return native_canvas_getMinZoomRatio(m_NativeCanvas);
}

void OrviViewImpl::SetPan(float x, float y) {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("setPan");
        return;
    }
    CloseControl();
    native_canvas_setPan(m_NativeCanvas, x, y, true);
    ZoomPadSync();
}

PointF OrviViewImpl::GetPan() {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("getPan");
        return {};
    }
    PointF pan;
    native_canvas_getPan(m_NativeCanvas, &pan);
    return pan;
}

// This is the width of the page, not of the widget. It is 0 until both canvas and page exist, and
// SetTextSettingInfo derives its replacement size from it.
int OrviViewImpl::GetCanvasWidth() const {
    return m_NativeCanvas && mPageDoc ? mPageDoc->GetWidth() : 0;
}

int OrviViewImpl::GetCanvasHeight() const {
    return m_NativeCanvas && mPageDoc ? mPageDoc->GetHeight() : 0;
}

// With needCanvas false the setting reaches the detector even before a canvas exists. The flag
// changes only when there is a detector to receive it, so the flag and the detector stay in step.
// The two smart-scroll setters work the same way.
void OrviViewImpl::SetSmartScaleEnabled(bool enable, Rect region, int frameCount, int extra,
                                        float maximum, bool needCanvas) {
    if (needCanvas && !m_NativeCanvas) return;
    if (!mSmartScaleDetector) return;
    mIsSmartScaleEnabled = enable;
    mSmartScaleDetector->enableSmartScale(enable, region, frameCount, extra, maximum);
}

void OrviViewImpl::SetHorizontalSmartScrollEnabled(bool enable, Rect a, Rect b, int time,
                                                   int velocity, bool needCanvas) {
    if (needCanvas && !m_NativeCanvas) {
        VIEW_NO_CANVAS("setHorizontalSmartScrollEnabled");
        return;
    }
    if (!mSmartScaleDetector) return;
    mIsHorizontalSmartScrollEnabled = enable;
    mSmartScaleDetector->enableHorizontalSmartScroll(enable, a, b, time, velocity);
}

void OrviViewImpl::SetVerticalSmartScrollEnabled(bool enable, Rect a, Rect b, int time,
                                                 int velocity, bool needCanvas) {
    if (needCanvas && !m_NativeCanvas) {
        VIEW_NO_CANVAS("setVerticalSmartScrollEnabled");
        return;
    }
    if (!mSmartScaleDetector) return;
    mIsVerticalSmartScrollEnabled = enable;
    mSmartScaleDetector->enableVerticalSmartScroll(enable, a, b, time, velocity);
}

void OrviViewImpl::SetDottedLineEnabled(bool enable, int spacing, int color, int width,
                                        const float* intervals, int count) {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("setDottedLineEnabled");
        return;
    }
    // The colour arrives as a signed int, while rgba() gives an unsigned value; the cast keeps the
    // bits, so an opaque colour, negative as an int, still compares equal.
    const bool differs = enable != mIsDottedLineEnabled || spacing != mDottedLineInterval ||
                         static_cast<QRgb>(color) != mDottedLinePen.color().rgba() ||
                         float(width) != float(mDottedLinePen.widthF());
    if (differs && count > 0) {
        // A pattern is taken only whole: every interval finite and above 0. QPen wants pairs of
        // dash and gap, so an odd pattern is repeated once, as it repeats along the line.
        bool usable = intervals && count <= kMaxDashIntervals && width >= 0;
        // The loop runs only while the pattern is usable, so a null pointer or a count above the
        // maximum is refused before an interval is read.
        for (int i = 0; usable && i < count; ++i)
            usable = std::isfinite(intervals[i]) && intervals[i] > 0;
        if (!usable) {
            VIEW_LOG("%s Fail : dash pattern refused (count %d)",
                     "Orvi::OrviViewImpl::setDottedLineEnabled", count);
        } else {
            QVector<qreal> pattern;
            for (int i = 0; i < count; ++i) pattern.append(intervals[i]);
            // Three intervals 4, 2, 1 become 4, 2, 1, 4, 2, 1: dash 4, gap 2, dash 1, gap 4, dash
            // 2, gap 1. QPen measures them in pen widths, so they scale with the width set below.
            if (count % 2) pattern += pattern;
            // Fields and pen change together, and only after the pattern has passed; a refused one
            // leaves the former line complete.
            mIsDottedLineEnabled = enable;
            mDottedLineInterval = spacing;
            mDottedLineHalfWidth = float(width) / 2.0f;
            mDottedLinePen.setDashPattern(pattern);
            mDottedLinePen.setColor(QColor::fromRgba(static_cast<QRgb>(color)));
            mDottedLinePen.setWidthF(width);
        }
    }
    onUpdateCanvas(nullptr, true);
}

bool OrviViewImpl::IsDottedLineEnabled() {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("isDottedLineEnabled");
        return false;
    }
    return mIsDottedLineEnabled;
}

void OrviViewImpl::SetScrollBarEnabled(bool enable) {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("setScrollBarEnabled");
        return;
    }
    if (!mViewScroll) return;
    // The switch comes before the redraw, so that the new frame shows the changed state.
    mViewScroll->setEnabled(enable);
    UpdateScreen();
}

bool OrviViewImpl::IsScrollBarEnabled() {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("isScrollBarEnabled");
        return false;
    }
    return mViewScroll && mViewScroll->isEnabled();
}

void OrviViewImpl::SetHyperTextViewEnabled(bool enable) {
    if (!m_NativeCanvas) {
        VIEW_NO_CANVAS("setHyperTextViewEnabled");
        return;
    }
    mIsHyperTextViewEnabled = enable;
    native_canvas_setHyperTextViewEnabled(m_NativeCanvas, enable);
}

// Needs no canvas, so the colour can be set early. The handler is given the address of the member,
// not of a local that would end with this call. Nothing is redrawn here; the buffer is only marked
// stale.
void OrviViewImpl::SetBlankColor(int argb) {
    mBlankColor = QColor::fromRgba(static_cast<QRgb>(argb));
    mPageEffectHandler.setPaint(&mBlankColor);
    mBufferStale = true;
}

void OrviViewImpl::UpdateScreen() {
    if (!m_NativeCanvas || native_canvas_getReplayState(m_NativeCanvas) != 0) return;
    RectF whole{0, 0, mLayout.screenWidth, mLayout.screenHeight};
    onUpdateCanvas(&whole, true);
}

void OrviViewImpl::UpdateScreenFrameBuffer() {
    if (!m_NativeCanvas || native_canvas_getReplayState(m_NativeCanvas) != 0) return;
    // In a shown window but not painted yet, the view shows no frame: what an open asks for (at
    // the page bound, at each size the window takes as it is laid out, at the fit zoom) is
    // composed once, by the first paint, at the size and zoom it shows.
    if (FirstPaintAhead()) {
        // Several requests before the first paint leave just this one flag, so three of them cost
        // one compose. The update() call asks Qt for the paint.
        mFrameBufferPending = true;
        mView->update();
        return;
    }
    // Composing now also covers a request put off earlier; clearing the flag keeps it from being
    // composed a second time.
    mFrameBufferPending = false;
    ++mCounters.frameBufferUpdates;
    native_canvas_updateAllScreenFrameBuffer(m_NativeCanvas);
}

// The window must be visible because a hidden one gets no paint: waiting for it would put the
// compose off with no paint in sight.
bool OrviViewImpl::FirstPaintAhead() const {
    return mCounters.paints == 0 && mView && mView->window()->isVisible();
}

// Serves the request UpdateScreenFrameBuffer put off, and does nothing when none is waiting. It
// does not ask FirstPaintAhead again, which could still be true and would only postpone the work
// once more.
void OrviViewImpl::ComposePendingFrameBuffer() {
    if (!mFrameBufferPending) return;
    mFrameBufferPending = false;
    if (!m_NativeCanvas || native_canvas_getReplayState(m_NativeCanvas) != 0) return;
    ++mCounters.frameBufferUpdates;
    native_canvas_updateAllScreenFrameBuffer(m_NativeCanvas);
}

}  // namespace Orvi
