/*
 * Ties the note pad's controller to its two windows and to the view it is placed on. OrviNotePad
 * forwards calls to Orvi_NotePadImpl, which owns the controller, the frame, the drawing window
 * laid in it and the four pictures. Window events go through the impl to the controller, whose
 * answers come back as window calls or, through ListenerBridge, as calls to the program's
 * listener. The pad rectangles the controller hands over are in view coordinates, and ScreenRect
 * turns them into screen pixels. Pictures are loaded before the controller starts and dropped
 * after it stops.
 */
#include "orvi/OrviNotePad.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <new>

#include "NotePad/NotePadController.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/Log.h"
#include "orvi/OrviNotePadDrawing.h"
#include "orvi/OrviNotePadDrawingWnd.h"

namespace Orvi {
namespace {

constexpr const char* kLogPrefix = "[OrviSdkMFC] ";
constexpr int kLogVerbosity = 2;
// Black at alpha 0x33, which is 51 of 255 or one fifth, so the view still shows through the dimmed
// bands.
constexpr QRgb kDimColour = 0x33000000u;
constexpr QRgb kBoxColour = 0xFF0B8BD6u;
// "zoompad_bg", "zoompad_handle_bottom", "zoompad_selected_handle_normal" and
// "zoompad_selected_handle_press".
constexpr unsigned kPadImages[4] = {5140, 5141, 5142, 5143};
// These are indexes into kPadImages, not resource numbers: 2 stands for 5142, drawn at rest, and 3
// for 5143, drawn while the box is being resized.
constexpr int kHandleNormal = 2;
constexpr int kHandlePress = 3;

// The operations the pad logs by their qualified name.
void LogCall(const char* name) {
    ORVI_LOG(kLogVerbosity, kLogPrefix, "Orvi::OrviNotePad::%s", name);
}

// Rounds down to a whole pixel: -0.5 gives -1, where a plain cast would give 0. Casting a float
// outside the range of int is undefined, so the value is first held within 2^24 either side of
// zero; infinities and NaN give 0.
int Floor(float v) {
    return std::isfinite(v) ? static_cast<int>(std::floor(std::clamp(v, -16777216.0f, 16777216.0f)))
                            : 0;
}

// Rounds a width or height up, so that a fraction still gets its pixel: 200.25 gives 201. A
// negative size gives 0, and a finite one is held to 16384 at most.
int Ceil(float v) {
    return std::isfinite(v) ? static_cast<int>(std::ceil(std::clamp(v, 0.0f, 16384.0f))) : 0;
}

}  // namespace

OrviNotePad::ActionListener::ActionListener() = default;
OrviNotePad::ActionListener::ActionListener(const ActionListener&) = default;
OrviNotePad::ActionListener& OrviNotePad::ActionListener::operator=(const ActionListener&) =
    default;
OrviNotePad::ActionListener::~ActionListener() = default;

namespace {

// Hands the controller's calls to the view's listener.
class ListenerBridge final : public NotePadController::Listener {
public:
    // The calls below use this unchecked, so the controller may hold the bridge only while a
    // target is set. Orvi_NotePadImpl::SetListener keeps to that by giving the controller null
    // instead of the bridge when there is no listener.
    OrviNotePad::ActionListener* target = nullptr;

    void onNotePadChangePan(float panX, float panY) override {
        target->onNotePadChangePan(panX, panY);
    }
    void onNotePadStrokeCompleted(ObjectStroke* stroke) override {
        target->onNotePadStrokeCompleted(stroke);
    }
    void onNotePadStopped() override { target->onNotePadStopped(); }
    void onNotePadEraserTouch(MotionEvent* event, float boxLeft, float boxTop, float scaleX,
                              float scaleY) override {
        target->onNotePadEraserTouch(event, boxLeft, boxTop, scaleX, scaleY);
    }
    void onNotePadRequestPanInfo() override { target->onNotePadRequestPanInfo(); }
    void onNotePadUpdateBitmap(Bitmap* bitmap, RectF* box, float scaleX, float scaleY) override {
        target->onNotePadUpdateBitmap(bitmap, box, scaleX, scaleY);
    }
    bool onNotePadPreTouch(MotionEvent* event, int kind) override {
        return target->onNotePadPreTouch(event, kind);
    }
    bool onNotePadPostTouch(MotionEvent* event, int kind) override {
        return target->onNotePadPostTouch(event, kind);
    }
    void onNotePadUpdate() override { target->onNotePadUpdate(); }
};

}  // namespace

// The pad's body: the controller over the drawing window's surface, the two windows, the four
// pad pictures, and the view they are placed on.
class Orvi_NotePadImpl : public NotePadController::Windows,
                         public OrviNotePadDrawingWnd::ActionListener,
                         public OrviNotePadDrawing::ActionListener {
public:
    // A scale that is not a finite number above 0 becomes 1, and the windows and the controller
    // are given that corrected value.
    Orvi_NotePadImpl(QWidget* view, float scale)
        : m_view(view), m_scale(std::isfinite(scale) && scale > 0 ? scale : 1.0f) {
        // Construct comes first: until it has made the drawing window's body, SetOrviViewWnd and
        // SetActionListener do nothing and Core returns null, while the controller has to be built
        // over that core.
        m_drawing.Construct(m_scale);
        m_drawing.SetOrviViewWnd(view);
        m_drawing.SetActionListener(this);
        m_frame.Construct(&m_drawing);
        m_frame.SetActionListener(this);
        m_controller = std::make_unique<NotePadController>(m_scale, m_drawing.Core());
        m_controller->SetWindows(this);
    }
    // The controller is cut off from the windows and ended first, while the drawing core it was
    // given and the frame are still alive.
    ~Orvi_NotePadImpl() override {
        m_controller->SetWindows(nullptr);
        m_controller.reset();
    }

    NotePadController& Controller() { return *m_controller; }
    void SetListener(OrviNotePad::ActionListener* listener) {
        m_bridge.target = listener;
        m_controller->SetListener(listener ? &m_bridge : nullptr);
    }
    OrviNotePadDrawing& Drawing() { return m_drawing; }
    OrviNotePadDrawingWnd& Frame() { return m_frame; }
    float Scale() const { return m_scale; }

    // Fills the four slots afresh. A picture that fails to load leaves null in its slot and the
    // others still load, so whoever draws one tests for null. With a null module, Load looks in
    // the program's resources before the engine's.
    void LoadImages() {
        ReleaseImages();
        for (int i = 0; i < 4; ++i) {
            auto picture = std::make_unique<CGdiPlusBitmapResource>();
            if (picture->Construct() && picture->Load(kPadImages[i], u"PNG", nullptr))
                m_images[i] = std::move(picture);
            m_imagePointers[i] = m_images[i] ? m_images[i]->GetGdiplusBitmap() : nullptr;
        }
        // The drawing window keeps the address of this array, not a copy, so the array and the
        // pictures behind it must stay in place until SetBitmap is called again.
        m_drawing.SetBitmap(m_imagePointers);
    }
    void ReleaseImages() {
        // Taken away from the drawing window before the pictures are freed, so that a repaint
        // cannot reach a deleted image.
        m_drawing.SetBitmap(nullptr);
        for (int i = 0; i < 4; ++i) {
            m_images[i].reset();
            m_imagePointers[i] = nullptr;
        }
    }
    const QImage* Image(int i) const { return m_imagePointers[i]; }

    // Ends the pad but keeps this object and its windows usable for a later Start, which is why
    // the links between them are set again here.
    void Close() {
        ReleaseImages();
        m_controller->Close();
        m_drawing.Close();
        // OrviNotePadDrawing::Close drops its listener; without this call the surface's strokes
        // and touches would no longer reach the controller.
        m_drawing.SetActionListener(this);
        m_controller->SetWindows(this);
        m_frame.hide();
    }

    // The pad's windows.
    void CreatePadWindows(const RectF& pad) override {
        // The QPointer turns null once the view is destroyed, and without a view there is no
        // origin to place the pad from.
        if (!m_view) {
            ORVI_LOG(kLogVerbosity, kLogPrefix, "%s : m_pParentWnd is NULL!!",
                     "Orvi::Orvi_NotePadImpl::Initialize");
            return;
        }
        const QRect at = ScreenRect(pad);
        // Rect has an exclusive right and bottom, while QRect::right() is left + width - 1, so the
        // edges are added up from the size instead.
        m_frame.Create(m_view->window(),
                       Rect{at.left(), at.top(), at.left() + at.width(), at.top() + at.height()});
        // In the frame's own coordinates, so it starts at 0, 0 and covers the whole frame. The
        // frame must have been created first, as it becomes the parent.
        m_drawing.Create(&m_frame, Rect{0, 0, at.width(), at.height()});
    }
    void PlacePad(const RectF& pad) override {
        // A hidden or not yet created frame is left alone; CreatePadWindows gives it its place
        // when it is made.
        if (!m_view || !m_frame.isWindow() || !m_frame.isVisible()) return;
        const QRect at = ScreenRect(pad);
        m_frame.UpdatePosition(at.x(), at.y(), at.width(), at.height());
    }
    void ClosePadWindows() override {
        // The windows close once the current event is over; the objects stay for the next start.
        QPointer<QWidget> frame(&m_frame);
        // With the frame as the timer's context, the call is dropped if the frame is destroyed
        // before the event loop gets to it.
        QTimer::singleShot(0, &m_frame, [frame] {
            if (frame) frame->close();
        });
    }
    void RepaintDrawing() override { m_drawing.Update(); }
    // Passing true repaints at once instead of at the next turn of the event loop, provided the
    // drawing window has been created.
    void RecomposeFrame(const RectF& box) override { m_drawing.UpdateFrameBuffer(true, box); }

    // The frame's side.
    void OnButtonClicked(int index) override { m_controller->OnButtonClicked(index); }
    void OnMove(int, int) override {}
    // Lets the controller correct a move under way. The proposed corner goes from screen to view
    // coordinates, and the pad rectangle that comes back overwrites the proposal in screen pixels.
    // With the view's origin at 100, 50, a proposed corner of 130, 90 is handed on as 30, 40.
    void OnMoving(Rect* proposed) override {
        if (!proposed || !m_view) return;
        const QPoint origin = m_view->mapToGlobal(QPoint(0, 0));
        const RectF pad = m_controller->OnMoving(static_cast<float>(proposed->left - origin.x()),
                                                 static_cast<float>(proposed->top - origin.y()));
        const QRect at = ScreenRect(pad);
        *proposed = Rect{at.left(), at.top(), at.left() + at.width(), at.top() + at.height()};
    }
    void OnExitSizeMove() override { m_controller->OnExitSizeMove(); }

    // The drawing surface's side.
    void OnStroke(ObjectStroke* stroke, MotionEvent* event) override {
        m_controller->OnStroke(stroke, event);
    }
    void OnMoveZoneChanged(float left, float top, float right, float bottom, float x) override {
        m_controller->OnMoveZoneChanged(left, top, right, bottom, x);
    }
    bool OnTouch(MotionEvent* event) override { return m_controller->OnTouch(event); }

private:
    // The pad rectangle of the view on the screen.
    QRect ScreenRect(const RectF& pad) const {
        // With the view's origin at 100, 50, a pad from 10.5, 20.25 to 210.75, 120.25 gives the
        // corner 110, 70 and the size 201 x 100. The size is rounded by itself, so it does not
        // change by a pixel as the pad moves by fractions.
        const QPoint origin = m_view ? m_view->mapToGlobal(QPoint(0, 0)) : QPoint();
        return QRect(origin.x() + Floor(pad.left), origin.y() + Floor(pad.top),
                     Ceil(pad.right - pad.left), Ceil(pad.bottom - pad.top));
    }

    QPointer<QWidget> m_view;
    float m_scale;
    // The frame outlives the drawing window laid in it.
    OrviNotePadDrawingWnd m_frame;
    // A QWidget deletes its children, but this one is a member. Declared after the frame, it is
    // destroyed before it and takes itself out of the frame's children, so it is not deleted a
    // second time.
    OrviNotePadDrawing m_drawing;
    ListenerBridge m_bridge;
    std::unique_ptr<NotePadController> m_controller;
    std::unique_ptr<CGdiPlusBitmapResource> m_images[4];
    // Borrowed from m_images, with null for a picture that did not load. Both Image and the
    // drawing window read this array.
    const QImage* m_imagePointers[4] = {};
};

// Leaves m_impl null: the setters then do nothing and the questions answer false, 0 or null.
OrviNotePad::OrviNotePad() = default;

// A failed allocation also leaves m_impl null, the same state as after the default constructor.
OrviNotePad::OrviNotePad(QWidget* view, float scale)
    : m_impl(new (std::nothrow) Orvi_NotePadImpl(view, scale)) {}

OrviNotePad::~OrviNotePad() = default;

void OrviNotePad::SetActionListener(ActionListener* listener) {
    if (m_impl) m_impl->SetListener(listener);
}

void OrviNotePad::Close() {
    if (m_impl) m_impl->Close();
}

void OrviNotePad::Start(int pageWidth, int pageHeight) {
    LogCall("Start");
    // A second Start while the pad is enabled is ignored, so pictures in use are not released and
    // loaded again.
    if (!m_impl || m_impl->Controller().IsEnabled()) return;
    // Loaded first, so that whatever is painted from the controller's start on finds its pictures.
    m_impl->LoadImages();
    m_impl->Controller().Start(pageWidth, pageHeight);
}

void OrviNotePad::Stop() {
    LogCall("Stop");
    if (!m_impl || !m_impl->Controller().IsEnabled()) return;
    m_impl->Controller().Stop();
    // The frame closes only on a later turn of the event loop, so it may still paint after this;
    // it then finds no pictures rather than freed ones.
    m_impl->ReleaseImages();
}

bool OrviNotePad::IsEnabled() {
    return m_impl && m_impl->Controller().IsEnabled();
}

void OrviNotePad::SetBoxHeight(float height) {
    if (m_impl) m_impl->Controller().SetBoxHeight(height);
}

float OrviNotePad::GetBoxHeight() {
    return m_impl ? m_impl->Controller().Layout().GetBoxHeight() : 0.0f;
}

void OrviNotePad::SetBoxPosition(float x, float y) {
    if (m_impl) m_impl->Controller().SetBoxPosition(x, y);
}

void OrviNotePad::SetPadPosition(float x, float y) {
    if (m_impl) m_impl->Controller().SetPadPosition(x, y);
}

void OrviNotePad::SetPanAndZoom(float panX, float panY, float maxPanX, float maxPanY, float zoom) {
    LogCall("SetPanAndZoom");
    if (m_impl) m_impl->Controller().SetPanAndZoom(panX, panY, maxPanX, maxPanY, zoom);
}

void OrviNotePad::SetScreenSize(int width, int height) {
    LogCall("SetScreenSize");
    if (m_impl) m_impl->Controller().SetScreenSize(width, height);
}

void OrviNotePad::SetScreenStart(int x, int y) {
    LogCall("SetScreenStart");
    if (m_impl) m_impl->Controller().SetScreenStart(x, y);
}

void OrviNotePad::SetLayer(List* layerBitmaps) {
    if (m_impl) m_impl->Controller().SetLayer(layerBitmaps);
}

void OrviNotePad::SetToolTypeAction(int toolType, int action) {
    LogCall("SetToolTypeAction");
    if (m_impl) m_impl->Controller().SetToolTypeAction(toolType, action);
}

void OrviNotePad::SetPenSettingInfo(OrviSettingPenInfo* info) {
    LogCall("SetPenSettingInfo");
    if (m_impl) m_impl->Controller().SetPenSettingInfo(info);
}

void OrviNotePad::SetEraserSettingInfo(OrviSettingEraserInfo* info) {
    LogCall("SetEraserSettingInfo");
    if (m_impl) m_impl->Controller().SetEraserSettingInfo(info);
}

void OrviNotePad::SetRemoverSettingInfo(OrviSettingRemoverInfo* info) {
    LogCall("SetRemoverSettingInfo");
    if (m_impl) m_impl->Controller().SetRemoverSettingInfo(info);
}

void OrviNotePad::OnSize(unsigned, int width, int height) {
    if (m_impl) m_impl->Controller().OnSize(width, height);
}

// Paints the pad's marks on the view: the dimmed bands, then the handle and the box outline, which
// therefore lie on top of the dimming. The pad's own content is painted by its windows.
void OrviNotePad::OnDraw(QPainter* painter) {
    if (!m_impl || !painter || !m_impl->Controller().IsEnabled()) return;
    const NotePadLayout& layout = m_impl->Controller().Layout();
    Rect bands[4];
    layout.DimBands(bands);
    // QColor::fromRgba keeps the alpha; a QColor made straight from a QRgb is opaque and would
    // hide the view under the bands.
    for (const Rect& b : bands)
        painter->fillRect(QRect(b.left, b.top, b.right - b.left, b.bottom - b.top),
                          QColor::fromRgba(kDimColour));
    const RectF handle = layout.HandleRect();
    // Null when that picture did not load; the box is then drawn without its handle.
    const QImage* picture = m_impl->Image(
        layout.State() == NotePadLayout::STATE_BOX_RESIZE ? kHandlePress : kHandleNormal);
    if (picture)
        painter->drawImage(
            QRectF(handle.left, handle.top, handle.right - handle.left, handle.bottom - handle.top),
            *picture);
    const Rect box = layout.StrokeBoxRect();
    // The outline grows with the scale, 2 pixels wide at scale 1 and 4 at scale 2, half of it on
    // each side of the box's edge.
    painter->setPen(QPen(QColor::fromRgba(kBoxColour), 2 * m_impl->Scale()));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top));
}

bool OrviNotePad::OnTouchEvent(MotionEvent* event, int kind) {
    if (!m_impl) return false;
    const bool consumed = m_impl->Controller().OnTouchEvent(event, kind);
    // Asked for even when the touch was not consumed; it only schedules a repaint, so several
    // touches in a row can share one.
    m_impl->Drawing().Update();
    return consumed;
}

void OrviNotePad::ClampBox() {
    if (m_impl) m_impl->Controller().Layout().ClampBox();
}

void OrviNotePad::UpdatePad() {
    LogCall("UpdatePad");
    if (m_impl) m_impl->Controller().UpdatePad();
}

void OrviNotePad::UpdateFrameBuffer() {
    LogCall("UpdateFrameBuffer");
    if (m_impl) m_impl->Controller().UpdateFrameBuffer();
}

// Without an impl the caller's rectangle is left as it was, so it should hold a sensible value
// beforehand. GetPadRectF behaves the same way.
void OrviNotePad::GetStrokeBoxRectF(RectF* out) {
    if (!m_impl) return;
    if (!out) {
        ORVI_LOG(kLogVerbosity, kLogPrefix, "%s :: rect is null",
                 "Orvi::Orvi_NotePadImpl::GetStrokeBoxRectF");
        return;
    }
    *out = m_impl->Controller().Layout().StrokeBoxRectF();
}

void OrviNotePad::GetPadRectF(RectF* out) {
    if (!m_impl) return;
    if (!out) {
        ORVI_LOG(kLogVerbosity, kLogPrefix, "%s :: rect is null",
                 "Orvi::Orvi_NotePadImpl::GetPadRectF");
        return;
    }
    *out = m_impl->Controller().Layout().PadRect();
}

// This and the three questions below compare the layout's one current state, so the answers change
// together as it moves from one state to another.
bool OrviNotePad::IsStroking() {
    return m_impl && m_impl->Controller().Layout().State() == NotePadLayout::STATE_DRAWING;
}

bool OrviNotePad::IsMovingBox() {
    return m_impl && m_impl->Controller().Layout().State() == NotePadLayout::STATE_BOX_MOVE;
}

bool OrviNotePad::IsResizingBox() {
    return m_impl && m_impl->Controller().Layout().State() == NotePadLayout::STATE_BOX_RESIZE;
}

bool OrviNotePad::IsMovingPad() {
    return m_impl && m_impl->Controller().Layout().State() == NotePadLayout::STATE_PAD_MOVE;
}

// The frame stays owned by this object, so the pointer is good only as long as the pad lives; the
// same holds for DrawingWindow.
OrviNotePadDrawingWnd* OrviNotePad::Frame() const {
    return m_impl ? &m_impl->Frame() : nullptr;
}

OrviNotePadDrawing* OrviNotePad::DrawingWindow() const {
    return m_impl ? &m_impl->Drawing() : nullptr;
}

}  // namespace Orvi
