/*
 * Passes a widget's Qt events and public calls on to m_impl, the body that owns the canvas, and
 * answers a neutral value while there is no body. Construct makes the body, so it comes before
 * Create, which places the widget and then calls OnCreate and OnSize on the body. After that,
 * input, timer, resize and paint events flow into the body, and setters and getters go through it
 * to the canvas. Close ends the canvas but keeps the body, so later calls still arrive there and
 * meet its own checks. Text, remover and selection settings are not kept: their setters do nothing
 * and their getters give fixed records.
 */
#include "orvi/OrviMultiView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTabletEvent>
#include <QTimerEvent>
#include <QTouchEvent>

#include "CommandEvent/OrviCommandEvent.h"
#include "OrviMultiView/OrviMultiViewImpl.h"
#include "orvi/Handle.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr FailSite kMultiViewFail{"[OrviSdkMFC] ", 2};

}  // namespace

// The special members of the three listener types are defaulted here and not inside their classes,
// so their code is made in this one translation unit and users of the types link to it.
OrviMultiView::MVCanvasMousePosChangedEventListener::MVCanvasMousePosChangedEventListener() =
    default;
OrviMultiView::MVCanvasMousePosChangedEventListener::MVCanvasMousePosChangedEventListener(
    const MVCanvasMousePosChangedEventListener&) = default;
OrviMultiView::MVCanvasMousePosChangedEventListener&
OrviMultiView::MVCanvasMousePosChangedEventListener::operator=(
    const MVCanvasMousePosChangedEventListener&) = default;
OrviMultiView::MVCanvasMousePosChangedEventListener::~MVCanvasMousePosChangedEventListener() =
    default;

OrviMultiView::MVMultiFlickEventListener::MVMultiFlickEventListener() = default;
OrviMultiView::MVMultiFlickEventListener::MVMultiFlickEventListener(
    const MVMultiFlickEventListener&) = default;
OrviMultiView::MVMultiFlickEventListener& OrviMultiView::MVMultiFlickEventListener::operator=(
    const MVMultiFlickEventListener&) = default;
OrviMultiView::MVMultiFlickEventListener::~MVMultiFlickEventListener() = default;

OrviMultiView::MVPostZoomEventListener::MVPostZoomEventListener() = default;
OrviMultiView::MVPostZoomEventListener::MVPostZoomEventListener(const MVPostZoomEventListener&) =
    default;
OrviMultiView::MVPostZoomEventListener& OrviMultiView::MVPostZoomEventListener::operator=(
    const MVPostZoomEventListener&) = default;
OrviMultiView::MVPostZoomEventListener::~MVPostZoomEventListener() = default;

// Without body an operation does nothing and answers its neutral value.
#define MULTI_VIEW_BODY_OR(value)  \
    do {                           \
        if (!m_impl) return value; \
    } while (0)

// No parent and no body yet: until Construct has run, m_impl is null and the guarded calls below
// answer their neutral values.
OrviMultiView::OrviMultiView() : QWidget(nullptr) {}

// The body (and its canvas) goes before the window part.
OrviMultiView::~OrviMultiView() {
    // The body keeps a plain pointer to this widget, so it has to end while the widget is still
    // whole.
    m_impl.reset();
}

bool OrviMultiView::Construct() {
    // The body's constructor also makes the canvas and takes this widget as the view it repaints.
    return ORVI_CONSTRUCT_BODY(m_impl, kMultiViewFail, this);
}

bool OrviMultiView::Create(QWidget* parent, QRect rect) {
    MULTI_VIEW_BODY_OR(false);
    setParent(parent);
    setGeometry(rect);
    // Qt no longer fills the background before a paint, so the pixels come from PaintEvent alone.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this attribute Qt sends no touch events to the widget, and the touch cases in
    // event() would not run.
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The pen is heard hovering too: mouse input stays dropped while it is near.
    setAttribute(Qt::WA_TabletTracking);
    // OnCreate before OnSize: the canvas is constructed first and then told its screen size.
    m_impl->OnCreate();
    // Qt holds back the resize event of a hidden widget until it is shown, so the body gets its
    // size by hand here.
    m_impl->OnSize(rect.width(), rect.height());
    // True only says that a body exists: OnCreate and OnSize return nothing and log their own
    // failures.
    return true;
}

void OrviMultiView::Close() {
    // The empty argument turns the macro into a plain return, as a void method needs.
    MULTI_VIEW_BODY_OR();
    // Bitmaps, layout and listeners stay with the body until the destructor.
    m_impl->Close();
}

// Does nothing; Close is the call that ends the canvas.
void OrviMultiView::CloseControl() {}

bool OrviMultiView::event(QEvent* event) {
    if (event->type() == OrviCommandEvent::EventType()) {
        const auto* command = static_cast<OrviCommandEvent*>(event);
        // A command event ends here in any case, also when there is no body or the command is
        // another one, so QWidget never sees it.
        if (m_impl && IsClearAllCommand(*command)) m_impl->ClearAll();
        return true;
    }
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            // Taken whole, so that Qt makes no mouse events of it.
            if (m_impl) m_impl->OnTouch(*static_cast<QTouchEvent*>(event));
            // Accepted even without a body. For TouchBegin this is also what makes Qt send the
            // updates and the end of the same touch here.
            event->accept();
            return true;
        default:
            break;
    }
    // The timer id goes to the body's gesture detector, and the event then still runs through
    // QWidget::event, so Qt's own timer handling is not cut off.
    if (event->type() == QEvent::Timer && m_impl)
        m_impl->OnTimer(unsigned(static_cast<QTimerEvent*>(event)->timerId()));
    return QWidget::event(event);
}

void OrviMultiView::paintEvent(QPaintEvent*) {
    if (!m_impl) return;
    // The event's region is not passed on: the body composes the whole view, and Qt clips the
    // painter to the part being updated.
    QPainter painter(this);
    m_impl->PaintEvent(&painter);
}

void OrviMultiView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_impl) return;
    const QSize size = event->size();
    // Drops a resize the body already knows. After Create with 800 x 600 the late resize event for
    // 800 x 600 stops here, while 1024 x 600 goes on to OnSize. The layout keeps floats, hence the
    // casts.
    if (size.width() == int(m_impl->layout().screenWidth) &&
        size.height() == int(m_impl->layout().screenHeight))
        return;
    m_impl->OnSize(size.width(), size.height());
}

void OrviMultiView::mousePressEvent(QMouseEvent* event) {
    // QWidget's own handler, which would ignore the press and let it travel to the parent, is not
    // called.
    if (m_impl) m_impl->OnMousePress(*event);
}

void OrviMultiView::mouseMoveEvent(QMouseEvent* event) {
    if (m_impl) m_impl->OnMouseMove(*event);
}

void OrviMultiView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_impl) m_impl->OnMouseRelease(*event);
}

// Not a press: double taps are the gesture detector's.
void OrviMultiView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends press, release, double click, release, so the second press of a pair arrives here
    // and not in mousePressEvent.
    if (m_impl) m_impl->OnMouseDoubleClick(*event);
}

// Taken whole, so that Qt makes no mouse events of it.
void OrviMultiView::tabletEvent(QTabletEvent* event) {
    if (m_impl) m_impl->OnTablet(*event);
    // Accepted without a body too, since Qt makes mouse events out of tablet events that are
    // ignored.
    event->accept();
}

// ---- Users and layers

bool OrviMultiView::AddUser(int userId) {
    MULTI_VIEW_BODY_OR(false);
    // False can mean no body, no canvas or a refusal by the canvas; the caller cannot tell these
    // apart.
    return m_impl->AddUser(userId);
}

bool OrviMultiView::RemoveUser(int userId) {
    MULTI_VIEW_BODY_OR(false);
    return m_impl->RemoveUser(userId);
}

void OrviMultiView::SetLocalUserId(int userId) {
    MULTI_VIEW_BODY_OR();
    m_impl->SetLocalUserId(userId);
}

int OrviMultiView::GetLocalUserId() {
    // The body gives the same -1 when it has no canvas.
    MULTI_VIEW_BODY_OR(-1);
    return m_impl->GetLocalUserId();
}

void OrviMultiView::SetLayerCount(int count) {
    MULTI_VIEW_BODY_OR();
    m_impl->SetLayerCount(count);
}

int OrviMultiView::GetLayerCount() {
    MULTI_VIEW_BODY_OR(0);
    return m_impl->GetLayerCount();
}

bool OrviMultiView::SetLayerBitmap(int index, Bitmap* bitmap) {
    MULTI_VIEW_BODY_OR(false);
    return m_impl->SetLayerBitmap(index, bitmap);
}

bool OrviMultiView::RequestAllocateLayer(int userId) {
    MULTI_VIEW_BODY_OR(false);
    return m_impl->RequestAllocateLayer(userId);
}

void OrviMultiView::RequestReleaseLayer(int userId) {
    MULTI_VIEW_BODY_OR();
    m_impl->RequestReleaseLayer(userId);
}

void OrviMultiView::CancelStroke(int userId) {
    MULTI_VIEW_BODY_OR();
    m_impl->CancelStroke(userId);
}

bool OrviMultiView::OnTouchEventListener(int userId, MotionEvent* event) {
    // With a body the answer is true whatever the event, even for a null one.
    MULTI_VIEW_BODY_OR(false);
    return m_impl->OnTouchEventListener(userId, event);
}

// ---- Tool actions and settings

void OrviMultiView::SetToolTypeAction(int toolType, int action) {
    MULTI_VIEW_BODY_OR();
    m_impl->SetToolTypeAction(toolType, action);
}

int OrviMultiView::GetToolTypeAction(int toolType) {
    MULTI_VIEW_BODY_OR(0);
    return m_impl->GetToolTypeAction(toolType);
}

void OrviMultiView::SetToolTypeAction(int userId, int toolType, int action) {
    MULTI_VIEW_BODY_OR();
    m_impl->SetToolTypeAction(userId, toolType, action);
}

int OrviMultiView::GetToolTypeAction(int userId, int toolType) {
    MULTI_VIEW_BODY_OR(0);
    return m_impl->GetToolTypeAction(userId, toolType);
}

void OrviMultiView::SetPenSettingInfo(OrviSettingPenInfo info) {
    // Calls without a user id act for the local user. For pen and eraser they also tell the change
    // listener, which the overloads with a user id do not.
    MULTI_VIEW_BODY_OR();
    m_impl->SetPenSettingInfo(info);
}

OrviSettingPenInfo OrviMultiView::GetPenSettingInfo() {
    // Without a body the caller gets a record with its default values.
    MULTI_VIEW_BODY_OR({});
    // The local user's id is filled in here, whereas the eraser getter leaves that to the body.
    return m_impl->GetPenSettingInfo(m_impl->cachedLocalUserId());
}

void OrviMultiView::SetPenSettingInfo(int userId, OrviSettingPenInfo info) {
    MULTI_VIEW_BODY_OR();
    m_impl->SetPenSettingInfo(userId, info);
}

OrviSettingPenInfo OrviMultiView::GetPenSettingInfo(int userId) {
    MULTI_VIEW_BODY_OR({});
    return m_impl->GetPenSettingInfo(userId);
}

void OrviMultiView::SetEraserSettingInfo(OrviSettingEraserInfo info) {
    MULTI_VIEW_BODY_OR();
    m_impl->SetEraserSettingInfo(info);
}

OrviSettingEraserInfo OrviMultiView::GetEraserSettingInfo() {
    MULTI_VIEW_BODY_OR({});
    return m_impl->GetEraserSettingInfo();
}

void OrviMultiView::SetEraserSettingInfo(int userId, OrviSettingEraserInfo info) {
    MULTI_VIEW_BODY_OR();
    m_impl->SetEraserSettingInfo(userId, info);
}

OrviSettingEraserInfo OrviMultiView::GetEraserSettingInfo(int userId) {
    MULTI_VIEW_BODY_OR({});
    return m_impl->GetEraserSettingInfo(userId);
}

// The record is dropped, so GetTextSettingInfo answers the same whatever was passed here.
void OrviMultiView::SetTextSettingInfo(OrviSettingTextInfo) {}

OrviSettingTextInfo OrviMultiView::GetTextSettingInfo() {
    // Made before the guard, so without a body the caller gets the record as constructed, and with
    // a body the zeros set below.
    OrviSettingTextInfo info;
    MULTI_VIEW_BODY_OR(info);
    info.color = 0;
    info.backgroundColor = 0;
    info.direction = 0;
    info.align = 0;
    info.lineSpacingType = 0;
    info.lineSpacing = 0;
    info.indent = 0;
    // The cast picks the const char* form of Set, since a bare nullptr carries no pointer type to
    // choose by. The font may be absent, hence the check.
    if (info.font) info.font->Set(static_cast<const char*>(nullptr));
    return info;
}

void OrviMultiView::SetRemoverSettingInfo(OrviSettingRemoverInfo) {}

OrviSettingRemoverInfo OrviMultiView::GetRemoverSettingInfo() {
    // The canvas is not asked: any view with a body answers cut type and size 0.
    OrviSettingRemoverInfo info;
    MULTI_VIEW_BODY_OR(info);
    info.type = OrviSettingRemoverInfo::CUTTER_TYPE_CUT;
    info.size = 0;
    return info;
}

void OrviMultiView::SetSelectionSettingInfo(OrviSettingSelectionInfo) {}

OrviSettingSelectionInfo OrviMultiView::GetSelectionSettingInfo() {
    OrviSettingSelectionInfo info;
    MULTI_VIEW_BODY_OR(info);
    // A fixed answer, since the setter above keeps nothing.
    info.type = OrviSettingSelectionInfo::TYPE_LASSO;
    return info;
}

// ---- Page, drawing and capture

void OrviMultiView::SetPageDoc(PageDoc* page, bool update) {
    // Binding the page that is already bound runs in full here, unlike in the overload with a pan.
    MULTI_VIEW_BODY_OR();
    m_impl->SetPageDoc(page, update);
}

void OrviMultiView::SetPageDoc(PageDoc* page, bool update, int, float verticalPan) {
    // The int is ignored. If the page is already bound the body returns early, so this call cannot
    // be used just to move the pan.
    MULTI_VIEW_BODY_OR();
    m_impl->SetPageDoc(page, update, verticalPan);
}

void OrviMultiView::Update() {
    MULTI_VIEW_BODY_OR();
    m_impl->Update();
}

void OrviMultiView::UpdateUndo(List*, int) {
    // The list and the int are not used; undo and redo both lead to the same UpdateHistory.
    MULTI_VIEW_BODY_OR();
    m_impl->UpdateHistory();
}

void OrviMultiView::UpdateRedo(List*, int) {
    MULTI_VIEW_BODY_OR();
    m_impl->UpdateHistory();
}

void OrviMultiView::SetBlankColor(int argb) {
    MULTI_VIEW_BODY_OR();
    m_impl->SetBlankColor(argb);
}

int OrviMultiView::GetBlankColor() {
    MULTI_VIEW_BODY_OR(0);
    return m_impl->GetBlankColor();
}

Bitmap* OrviMultiView::CaptureCurrentView(bool wholeWindow) {
    // Null also comes back without a canvas and for a view that is empty or larger than
    // kMaxCanvasBitmapSide a side, so the result has to be checked.
    MULTI_VIEW_BODY_OR(nullptr);
    return m_impl->CaptureCurrentView(wholeWindow);
}

Bitmap* OrviMultiView::CapturePage(float scale) {
    MULTI_VIEW_BODY_OR(nullptr);
    return m_impl->CapturePage(scale);
}

// The width of the bound page itself, not scaled by the zoom; 0 without a page or a canvas.
int OrviMultiView::GetCanvasWidth() {
    MULTI_VIEW_BODY_OR(0);
    return m_impl->GetCanvasWidth();
}

int OrviMultiView::GetCanvasHeight() {
    MULTI_VIEW_BODY_OR(0);
    return m_impl->GetCanvasHeight();
}

// ---- Zoom, pan and gestures

void OrviMultiView::SetZoom(float x, float y, float ratio) {
    MULTI_VIEW_BODY_OR();
    m_impl->SetZoom(x, y, ratio);
}

float OrviMultiView::GetZoomRatio() {
    // The body also answers 0 without a canvas, so a caller that divides by the ratio has to rule
    // that out first.
    MULTI_VIEW_BODY_OR(0);
    return m_impl->GetZoomRatio();
}

bool OrviMultiView::SetMaxZoomRatio(float ratio) {
    MULTI_VIEW_BODY_OR(false);
    return m_impl->SetMaxZoomRatio(ratio);
}

bool OrviMultiView::SetMinZoomRatio(float ratio) {
    MULTI_VIEW_BODY_OR(false);
    return m_impl->SetMinZoomRatio(ratio);
}

float OrviMultiView::GetMaxZoomRatio() {
    MULTI_VIEW_BODY_OR(0);
    return m_impl->GetMaxZoomRatio();
}

float OrviMultiView::GetMinZoomRatio() {
    MULTI_VIEW_BODY_OR(0);
    return m_impl->GetMinZoomRatio();
}

void OrviMultiView::SetPan(float x, float y) {
    MULTI_VIEW_BODY_OR();
    m_impl->SetPan(x, y);
}

PointF OrviMultiView::GetPan() {
    MULTI_VIEW_BODY_OR({});
    return m_impl->GetPan();
}

PointF OrviMultiView::GetFrameStartPosition() {
    MULTI_VIEW_BODY_OR({});
    return m_impl->GetFrameStartPosition();
}

void OrviMultiView::SetZoomable(bool zoomable) {
    MULTI_VIEW_BODY_OR();
    m_impl->SetZoomable(zoomable);
}

bool OrviMultiView::IsZoomable() {
    MULTI_VIEW_BODY_OR(false);
    return m_impl->IsZoomable();
}

void OrviMultiView::SetDoubleTabEnabled(bool enabled) {
    // The gesture detector keeps this setting, not the canvas, so it can be changed after Close
    // too.
    MULTI_VIEW_BODY_OR();
    m_impl->SetDoubleTabEnabled(enabled);
}

bool OrviMultiView::IsDoubleTapEnabled() {
    MULTI_VIEW_BODY_OR(false);
    return m_impl->IsDoubleTapEnabled();
}

// ---- Listener setters: those of the canvas's events keep nothing without a canvas

#define MULTI_VIEW_SETTER(Name, Type, field)   \
    void OrviMultiView::Name(Type* listener) { \
        MULTI_VIEW_BODY_OR();                  \
        m_impl->listeners.field = listener;    \
    }
// The listener is kept as a plain pointer and must outlive its use. As nothing is written without
// a canvas, passing null after Close does not unset an earlier listener; unset it before.
#define MULTI_VIEW_CANVAS_SETTER(Name, Type, field) \
    void OrviMultiView::Name(Type* listener) {      \
        MULTI_VIEW_BODY_OR();                       \
        if (!m_impl->canvas()) return;              \
        m_impl->listeners.field = listener;         \
    }

// The last argument names the field of m_impl->listeners. touch and preTouch share one listener
// type, so only the field keeps them apart.
MULTI_VIEW_CANVAS_SETTER(SetTouchEventListener, OrviTouchEventListener, touch)
MULTI_VIEW_CANVAS_SETTER(SetPreTouchEventListener, OrviTouchEventListener, preTouch)
MULTI_VIEW_CANVAS_SETTER(SetColorPickerEventListener, OrviColorPickerEventListener, colorPicker)
MULTI_VIEW_CANVAS_SETTER(SetZoomEventListener, OrviZoomEventListener, zoom)
MULTI_VIEW_CANVAS_SETTER(SetPenChangeEventListener, OrviPenChangeEventListener, pen)
MULTI_VIEW_CANVAS_SETTER(SetEraserChangeEventListener, OrviEraserChangeEventListener, eraser)
MULTI_VIEW_CANVAS_SETTER(SetFlickEventListener, OrviFlickEventListener, flick)
MULTI_VIEW_SETTER(SetSpoidColorPickerChangedEventListener, SpoidColorPickerChangedEventListener,
                  spoid)
MULTI_VIEW_SETTER(SetCanvasMousePosChangedListener, MVCanvasMousePosChangedEventListener, mousePos)
MULTI_VIEW_SETTER(SetMultiFlickEventListener, MVMultiFlickEventListener, multiFlick)

void OrviMultiView::SetBackgroundColorChangeListener(OrviBackgroundColorChangeListener* listener) {
    MULTI_VIEW_BODY_OR();
    // Not made by the macros: the body sends a notice at once if the page's opacity differs from
    // the last one it told.
    m_impl->SetBackgroundColorChangeListener(listener);
}

void OrviMultiView::SetHoverEventListener(OrviHoverEventListener*) {
    MULTI_VIEW_BODY_OR();
    // The listener is never kept, so no hover event reaches it; with a canvas the call leaves a
    // log line.
    if (m_impl->canvas())
        MULTI_VIEW_LOG("Orvi Hover Listener cannot be supported under android ICS");
}

}  // namespace Orvi
