/*
 * Shows the pad's drawing surface and feeds it input. Pointer events, settings and layers go to a
 * NotePadDrawingCore kept in OrviNotePadDrawingBody, and its strokes, touches and move-zone
 * changes come back through DrawingListenerBridge to the listener. UpdateFrameBuffer composes the
 * layers into the core's frame, and paintEvent draws the frame, the pen's bitmap and the surface's
 * marks. Construct must come first, since the calls do nothing or return false or null until then;
 * Update has no effect before Create. A press that the core answers with kMoveWindow drags the
 * whole frame instead.
 */
#include "orvi/OrviNotePadDrawing.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "BitmapImage/BitmapImage.h"
#include "NotePad/NotePadDrawingCore.h"
#include "ViewLayout/ViewLayout.h"
#include "orvi/Bitmap.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviNotePadDrawingWnd.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/PenEvent.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSdkMFC] ", 0};
constexpr QRgb kOutline = 0xFF62646Bu;
// Alpha 0x47 is 71 of 255, a little over a quarter, so what lies under the move zone stays
// visible.
constexpr QRgb kMoveZoneFill = 0x4779CAF2u;
// Index into the array given to SetBitmap; the pad puts picture 5141 there.
constexpr int kHandleImage = 1;

using Step = NotePadSurface::PointerStep;

bool EndsStroke(const MotionEvent* event) {
    return event->GetAction() == PenEvent::ACTION_UP ||
           event->GetAction() == PenEvent::ACTION_CANCEL;
}

// Passes the surface's events on to the pad's listener.
class DrawingListenerBridge : public NotePadDrawingCore::Listener {
public:
    // With a listener, the stroke is left to it. Without one, nobody else takes the stroke over,
    // so it is deleted here, but only at the up or cancel that ends it; on other actions it is
    // left alone.
    void OnStroke(ObjectStroke* stroke, MotionEvent* event) override {
        if (listener)
            listener->OnStroke(stroke, event);
        else if (event && EndsStroke(event))
            delete stroke;
    }
    void OnMoveZoneChanged(float left, float top, float right, float bottom, float x) override {
        if (listener) listener->OnMoveZoneChanged(left, top, right, bottom, x);
    }
    // Without a listener the answer is false, so the touch counts as not taken.
    bool OnTouch(MotionEvent* event) override { return listener && listener->OnTouch(event); }

    OrviNotePadDrawing::ActionListener* listener = nullptr;
};

}  // namespace

struct OrviNotePadDrawingBody {
    explicit OrviNotePadDrawingBody(float scale) : core(scale) { core.SetListener(&bridge); }
    // Declared before the core, which holds its address, so that it is destroyed after the core.
    DrawingListenerBridge bridge;
    NotePadDrawingCore core;
    // Borrowed from the caller of SetBitmap; null means that no pictures are drawn.
    const QImage* const* images = nullptr;
    float scale = 1.0f;
    // Set by Create; until then Update and UpdateFrameBuffer ask for no repaint.
    bool created = false;
    // A press on the bar's top moves the frame: by the system, or by following the pointer.
    bool movingFrame = false;
    QPoint moveStart;
    QPoint frameStart;
};

OrviNotePadDrawing::OrviNotePadDrawing() : QWidget(nullptr) {}

OrviNotePadDrawing::~OrviNotePadDrawing() = default;

// Works once: a second call returns false and leaves the existing body as it is.
bool OrviNotePadDrawing::Construct(float scale) {
    if (m_impl) return false;
    m_impl.reset(new (std::nothrow) OrviNotePadDrawingBody(scale));
    if (!m_impl) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    m_impl->scale = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
    return true;
}

bool OrviNotePadDrawing::Create(QWidget* parent, const Rect& rect) {
    if (!m_impl) return false;
    // Changing the parent hides a widget, which is why show is called again below.
    setParent(parent);
    // Subtracted in 64 bits, because the difference of two ints can overflow an int. Edges at 100
    // and 300 give 200, a right edge left of the left one gives 0, and nothing exceeds 16384.
    const int w = static_cast<int>(std::clamp<int64_t>(int64_t{rect.right} - rect.left, 0, 16384));
    const int h = static_cast<int>(std::clamp<int64_t>(int64_t{rect.bottom} - rect.top, 0, 16384));
    setGeometry(rect.left, rect.top, w, h);
    // Under the bar's buttons, which the frame made first.
    lower();
    show();
    m_impl->created = true;
    return true;
}

// Keeps the body, so the window can be used again, but forgets the listener and the pictures; the
// owner has to set both again.
void OrviNotePadDrawing::Close() {
    if (!m_impl) return;
    m_impl->core.Close();
    // Joined to the bridge again after the core's Close, so that a listener set later is reached.
    m_impl->core.SetListener(&m_impl->bridge);
    m_impl->bridge.listener = nullptr;
    m_impl->images = nullptr;
}

bool OrviNotePadDrawing::CreateBitmap(int width, int height) {
    return m_impl && m_impl->core.CreateBitmap(width, height);
}

void OrviNotePadDrawing::SetBitmap(const QImage* const* images) {
    // Only the address is stored, and paintEvent reads through it each time, so the array must
    // outlive its use here or be replaced with null first.
    if (m_impl) m_impl->images = images;
}

void OrviNotePadDrawing::SetLayer(List* layerBitmaps) {
    if (m_impl) m_impl->core.SetLayer(layerBitmaps);
}

void OrviNotePadDrawing::SetPanAndZoom(float panX, float panY, float zoom) {
    if (m_impl) m_impl->core.SetPanAndZoom(panX, panY, zoom);
}

void OrviNotePadDrawing::SetScreenStart(int x, int y) {
    if (m_impl) m_impl->core.SetScreenStart(x, y);
}

void OrviNotePadDrawing::SetHandleSize(int width, int height) {
    if (m_impl) m_impl->core.SetHandleSize(width, height);
}

void OrviNotePadDrawing::SetRect(RectF bar) {
    if (m_impl) m_impl->core.SetRect(bar);
}

void OrviNotePadDrawing::UpdateRect(RectF moveZone) {
    if (m_impl) m_impl->core.UpdateRect(moveZone);
}

void OrviNotePadDrawing::SetHeightAndRate(float boxHeight, float rate) {
    if (m_impl) m_impl->core.SetHeightAndRate(boxHeight, rate);
}

void OrviNotePadDrawing::SetPenSettingInfo(OrviSettingPenInfo* info) {
    if (m_impl) m_impl->core.SetPenSettingInfo(info);
}

void OrviNotePadDrawing::SetEraserSettingInfo(OrviSettingEraserInfo* info) {
    if (m_impl) m_impl->core.SetEraserSettingInfo(info);
}

void OrviNotePadDrawing::SetRemoverSettingInfo(OrviSettingRemoverInfo* info) {
    if (m_impl) m_impl->core.SetRemoverSettingInfo(info);
}

Bitmap* OrviNotePadDrawing::GetBitmap() {
    return m_impl ? m_impl->core.GetBitmap() : nullptr;
}

Bitmap* OrviNotePadDrawing::GetPenBitmap() {
    return m_impl ? m_impl->core.PenBitmap() : nullptr;
}

void OrviNotePadDrawing::Update() {
    if (m_impl && m_impl->created) update();
}

// Draws the part of the layers that FrameSource picks for the box, stretched over the whole frame
// bitmap. Does nothing when there is no frame bitmap or no layer list, or when the bitmap cannot
// be renewed.
void OrviNotePadDrawing::UpdateFrameBuffer(bool redrawNow, RectF box) {
    if (!m_impl) return;
    NotePadDrawingCore& core = m_impl->core;
    List* layers = core.Layers();
    if (!core.GetBitmap() || !layers) return;
    if (!core.RenewFrameBitmap()) return;
    const Rect source = core.FrameSource(box);
    // Wraps the core's pixels without copying, at 4 bytes a pixel, so the painter writes straight
    // into the frame.
    QImage frame(core.FramePixels(), core.Width(), core.Height(), core.Width() * 4,
                 QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect from(source.left, source.top, source.right - source.left,
                     source.bottom - source.top);
    const QRect to(0, 0, core.Width(), core.Height());
    bool first = true;
    for (int i = 0; i < layers->GetCount(); ++i) {
        const QImage layer = WrapBitmap(static_cast<const Bitmap*>(layers->Get(i)));
        // Skipped without clearing first, so the next usable layer counts as the bottom one: for
        // null, A, B, layer A is copied and B is blended over it.
        if (layer.isNull()) continue;
        // The bottom layer replaces the old pixels, transparency included; blending it would let
        // the previous frame show through.
        painter.setCompositionMode(first ? QPainter::CompositionMode_Source
                                         : QPainter::CompositionMode_SourceOver);
        painter.drawImage(to, layer, from);
        first = false;
    }
    // Ended before repaint, which runs paintEvent at once, so that drawing into the frame is
    // finished before it is shown.
    painter.end();
    if (redrawNow && m_impl->created) repaint();
}

void OrviNotePadDrawing::SetActionListener(ActionListener* listener) {
    if (m_impl) m_impl->bridge.listener = listener;
}

void OrviNotePadDrawing::SetOrviViewWnd(QWidget* view) {
    if (m_impl) m_impl->core.SetOrviViewWnd(view);
}

void OrviNotePadDrawing::SetToolTypeAction(int toolType, int action) {
    if (m_impl) m_impl->core.SetToolTypeAction(toolType, action);
}

// Repaints only when the core took the event, unlike the eraser and remover calls below, which
// repaint and return true whatever the core did.
bool OrviNotePadDrawing::OnTouchInput(MotionEvent* event) {
    if (!m_impl) return false;
    const bool taken = m_impl->core.OnTouchInput(event);
    if (taken) Update();
    return taken;
}

bool OrviNotePadDrawing::OnTouchEraser(MotionEvent* event) {
    if (!m_impl) return false;
    m_impl->core.OnTouchEraser(event);
    Update();
    return true;
}

bool OrviNotePadDrawing::OnTouchRemover(MotionEvent* event) {
    if (!m_impl) return false;
    m_impl->core.OnTouchRemover(event);
    Update();
    return true;
}

NotePadDrawingCore* OrviNotePadDrawing::Core() const {
    return m_impl ? &m_impl->core : nullptr;
}

bool OrviNotePadDrawing::IsDrawing() {
    return m_impl && m_impl->core.IsDrawing();
}

void OrviNotePadDrawing::mousePressEvent(QMouseEvent* event) {
    if (!m_impl || event->button() != Qt::LeftButton) return;
    const QPointF at = event->position();
    const Step step =
        m_impl->core.Press(static_cast<float>(at.x()), static_cast<float>(at.y()), width());
    // The core found the press to be on the part that moves the pad, so it must not start a
    // stroke.
    if (step.kind == Step::kMoveWindow) {
        QWidget* frame = window();
        QWindow* handle = frame ? frame->windowHandle() : nullptr;
        // The frame is followed by hand only when the system refuses the move or there is no
        // native window to ask. Without a parent, window() is this widget itself, and nothing is
        // moved.
        if (frame && frame != this && !(handle && handle->startSystemMove())) {
            // Where the system does not move windows, the frame follows the pointer itself.
            m_impl->movingFrame = true;
            // Kept in screen coordinates, since positions inside the widget shift along with the
            // frame as it moves.
            m_impl->moveStart = event->globalPosition().toPoint();
            m_impl->frameStart = frame->pos();
        }
        return;
    }
    Update();
}

void OrviNotePadDrawing::mouseMoveEvent(QMouseEvent* event) {
    if (!m_impl) return;
    if (m_impl->movingFrame) {
        // Counted from the start of the drag, so rounding does not add up: a frame at 200, 100
        // pressed at 250, 110 goes to 220, 130 when the pointer reaches 270, 140.
        if (QWidget* frame = window())
            frame->move(m_impl->frameStart + event->globalPosition().toPoint() - m_impl->moveStart);
        return;
    }
    // Only the left button, without Shift or Control held.
    if (event->buttons() != Qt::LeftButton ||
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        return;
    const QPointF at = event->position();
    m_impl->core.Move(static_cast<float>(at.x()), static_cast<float>(at.y()), width());
    // Painted at once rather than scheduled, so the line keeps up with the pointer.
    repaint();
}

void OrviNotePadDrawing::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_impl || event->button() != Qt::LeftButton) return;
    if (m_impl->movingFrame) {
        m_impl->movingFrame = false;
        // Tells the frame that a move followed by hand is over. The cast gives null when the top
        // window is of another class, and the call is then left out.
        if (auto* frame = dynamic_cast<OrviNotePadDrawingWnd*>(window())) frame->EndMove();
        return;
    }
    const QPointF at = event->position();
    m_impl->core.Release(static_cast<float>(at.x()), static_cast<float>(at.y()), width());
    Update();
}

void OrviNotePadDrawing::paintEvent(QPaintEvent*) {
    if (!m_impl) return;
    NotePadDrawingCore& core = m_impl->core;
    const NotePadSurface& surface = core.Surface();
    const float s = m_impl->scale;
    const RectF bar = surface.BarRect();
    const float barHeight = bar.bottom - bar.top;
    // The core's size, not the widget's, sets where the bitmaps and the border go.
    const int w = core.Width();
    const int h = core.Height();
    QPainter painter(this);
    // The bar is the frame's and its buttons'.
    painter.setClipRect(QRect(0, static_cast<int>(std::floor(barHeight)), width(), height()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage frame = WrapBitmap(core.GetBitmap());
    if (!frame.isNull()) painter.drawImage(QRectF(0, barHeight, w, h), frame);
    const QImage pen = WrapBitmap(core.PenBitmap());
    // Without a pen bitmap only the frame is shown; the circles, outlines, move zone and handle
    // below are left out too.
    if (pen.isNull()) return;
    const float k = surface.Enlargement();
    // The pen's bitmap is stretched by the surface's enlargement from the same corner as the
    // frame: 400 x 200 at 1.5 covers 600 x 300.
    painter.drawImage(QRectF(0, barHeight, w * k, h * k), pen);
    const NotePadSurface::Circle& circle = surface.CircleState();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(Qt::black), circle.penWidth));
    // A diameter of 0 or less means that no circle is drawn for that tool; drawEllipse takes
    // radii, hence the halves.
    for (float d : {circle.eraserDiameter, circle.removerDiameter})
        if (d > 0) painter.drawEllipse(QPointF(circle.centre.x, circle.centre.y), d / 2, d / 2);
    painter.setPen(QPen(QColor::fromRgba(kOutline), 1));
    // The clip hides the part of this outline that lies over the bar.
    painter.drawRect(QRectF(0, 0, w, bar.bottom));
    const RectF zone = surface.MoveZone();
    painter.fillRect(QRectF(zone.left, zone.top, zone.right - zone.left, zone.bottom - zone.top),
                     QColor::fromRgba(kMoveZoneFill));
    painter.setPen(QPen(QColor::fromRgba(kOutline), 5 * s));
    // Half the pen's width falls outside the line, so the left edge is set in by that half: at s =
    // 2 the line is at 5 and the 10 wide pen covers 0 to 10, before WholePixels is applied.
    const Rect border = WholePixels(RectF{2.5f * s, 0, w - 2 * s, barHeight + h - 2 * s});
    painter.drawRect(
        QRect(border.left, border.top, border.right - border.left, border.bottom - border.top));
    // The array is null after Close or while the pictures are released, and the entry is null when
    // that picture did not load.
    if (m_impl->images && m_impl->images[kHandleImage]) {
        const RectF handle = surface.HandleRect();
        painter.drawImage(
            QRectF(handle.left, handle.top, handle.right - handle.left, handle.bottom - handle.top),
            *m_impl->images[kHandleImage]);
    }
}

}  // namespace Orvi
