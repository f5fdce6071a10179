/*
 * Puts a drawing body into a Qt widget: input, focus, paint and resize events become calls on the
 * body, and the public operations are handed on to it. Construct makes the body, then Create gives
 * the widget its parent and size and the body its canvas. Strokes are ended from three sides,
 * since a release may go elsewhere: the application's state, the view's own hide and deactivate
 * events, and a watch on the surrounding window. Listeners set here are kept in the body, and some
 * of them need the canvas that Create brings.
 */
#include "orvi/OrviView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWindow>

#include "CommandEvent/OrviCommandEvent.h"
#include "OrviView/OrviViewImpl.h"
#include "orvi/Handle.h"

namespace Orvi {
namespace {

constexpr FailSite kViewFail{"[OrviSdkMFC] ", 2};

// The button and key flags a mouse move carries: 1 left, 2 right, 4 shift, 8 control, 16
// middle.
unsigned MouseFlags(const QMouseEvent& event) {
    // The flags add up: a left drag with shift held gives 1 + 4 = 5, a right drag with control 2 +
    // 8 = 10, and a move with nothing held 0. buttons() is used because a move has no single
    // button of its own, only those held down.
    unsigned flags = 0;
    const Qt::MouseButtons buttons = event.buttons();
    if (buttons & Qt::LeftButton) flags |= 1;
    if (buttons & Qt::RightButton) flags |= 2;
    if (event.modifiers() & Qt::ShiftModifier) flags |= 4;
    if (event.modifiers() & Qt::ControlModifier) flags |= 8;
    if (buttons & Qt::MiddleButton) flags |= 16;
    return flags;
}

// Watches the window a view lies in: once it is minimised or no longer exposed (the window
// manager hid it, the desktop was shown), the view's open strokes end, since their release may
// never come to it.
class WindowWatch : public QObject {
public:
    static constexpr const char* kName = "OrviViewWindowWatch";
    explicit WindowWatch(OrviView& view) : QObject(&view), m_view(view) { setObjectName(kName); }
    // Finds the watch by its object name among the view's direct children, or null before
    // Construct has made it. The class has no Q_OBJECT, so the lookup asks for a plain QObject and
    // the cast rests on no other child bearing this name.
    static WindowWatch* Of(OrviView& view) {
        return static_cast<WindowWatch*>(
            view.findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }
    // Follows the view's window as it is now (after a showing or a move to another window).
    void Follow() {
        QWidget* top = m_view.window();
        QWindow* handle = top ? top->windowHandle() : nullptr;
        // Showing the view again in the same window changes nothing, so the filters stay as they
        // are.
        if (top == m_top.data() && handle == m_handle.data()) return;
        // The old window lets go of the filter first, or its events would go on ending strokes of
        // a view that has left it. The QPointers turn null when a window is destroyed, so a dead
        // one is skipped here.
        if (m_top) m_top->removeEventFilter(this);
        if (m_handle) m_handle->removeEventFilter(this);
        m_top = top;
        m_handle = handle;
        // A view that is itself the top window gets no filter on itself, as its own events come
        // through OrviView::event; its window handle is still watched below.
        if (top && top != &m_view) top->installEventFilter(this);
        if (handle) handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Both the widget and its QWindow are needed, because the minimised state is told to the
        // first and the exposure to the second. The comparison with watched comes before each use
        // of the pointer, so a null m_top or m_handle is never followed.
        const bool gone = (event->type() == QEvent::WindowStateChange && watched == m_top.data() &&
                           m_top->isMinimized()) ||
                          (event->type() == QEvent::Expose && watched == m_handle.data() &&
                           !m_handle->isExposed());
        if (gone && m_view.Body()) m_view.Body()->EndOpenStrokes();
        // The filter only listens: false lets the event go on to the window it was meant for.
        return false;
    }

private:
    OrviView& m_view;
    QPointer<QWidget> m_top;
    QPointer<QWindow> m_handle;
};

}  // namespace

// Without body an operation does nothing and answers its neutral value.
#define VIEW_BODY_OR(value)        \
    do {                           \
        if (!m_impl) return value; \
    } while (0)

// Makes no body; that is left to Construct, which can report failure. A view that is shown before
// then still paints and accepts input.
OrviView::OrviView() : QWidget(nullptr) {}

OrviView::~OrviView() = default;

bool OrviView::Construct() {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kViewFail, this)) return false;
    // The program lost the focus (another program's window took over, the desktop was shown, the
    // window minimised): a stroke's release may come to another window, so strokes end here.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // The view is the connection's context object, so Qt drops the connection along
                // with the view.
                if (state != Qt::ApplicationActive && m_impl) m_impl->EndOpenStrokes();
            });
    // Owned by the view as its child and found again by name in event(), so no member has to hold
    // it. It follows no window until the view is first shown.
    new WindowWatch(*this);
    return true;
}

// Needs Construct first: without a body the widget is still reparented and placed, but the answer
// is false. OnCreate uses up the one canvas the body was built with, so a second Create also
// fails, again after the widget has been changed. The view is not shown here.
bool OrviView::Create(QWidget* parent, QRect rect) {
    setParent(parent);
    setGeometry(rect);
    setCursor(Qt::ArrowCursor);
    // Qt erases nothing beneath an opaque widget, so paintEvent has to cover the whole rectangle
    // it is given, with or without a body.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Touch is taken whole, so Qt makes no mouse events of it; the view takes the focus by
    // clicks and a pen's press.
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Without tracking Qt reports moves only while a button is held, and OnMouseMove would miss
    // the plain hovering ones.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    VIEW_BODY_OR(false);
    if (!m_impl->OnCreate()) return false;
    // A hidden widget gets its resize event only when it is shown, so the body is told its size
    // now. With a rect of 800 x 600 it hears OnSize(800, 600) here, and resizeEvent drops the
    // later event if the layout already has that size.
    m_impl->OnSize(rect.width(), rect.height());
    return true;
}

bool OrviView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            // Accepted even without a body: a TouchBegin left unaccepted would cost the view the
            // rest of that touch sequence, and Qt could turn it into mouse events.
            if (m_impl) m_impl->OnTouch(*static_cast<QTouchEvent*>(event));
            event->accept();
            return true;
        case QEvent::Show:
            // By now the widget has its final window, which it may not have had when Construct
            // made the watch. A move to another window hides the view and brings a new Show, so
            // the watch is led over here too.
            if (WindowWatch* watch = WindowWatch::Of(*this)) watch->Follow();
            break;
        // One minimising can arrive by several ways, here, through WindowWatch and through the
        // application's state, so EndOpenStrokes has to bear being called again when no stroke is
        // open. The events then go on to QWidget.
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            // The view hid, or its window stopped being the active one (minimised, the desktop
            // shown, another window taking over): a stroke whose release may never come here
            // ends where it got to.
            if (m_impl) m_impl->EndOpenStrokes();
            break;
        default:
            break;
    }
    if (event->type() == OrviCommandEvent::EventType()) {
        const bool handled = m_impl && m_impl->OnCommand(*static_cast<OrviCommandEvent*>(event));
        // The accepted flag carries the body's answer, while the return value is true either way.
        // A sender has to look at isAccepted() to learn whether the command was taken.
        event->setAccepted(handled);
        return true;
    }
    return QWidget::event(event);
}

// Every button is accepted, so a press does not travel on to the parent widget, but only left and
// right reach the body. The middle button is seen there just as a flag of a move.
void OrviView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!m_impl) return;
    if (event->button() == Qt::LeftButton)
        m_impl->OnLButtonDown(event->position());
    else if (event->button() == Qt::RightButton)
        m_impl->OnRButtonDown(event->position());
}

void OrviView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!m_impl) return;
    if (event->button() == Qt::LeftButton)
        m_impl->OnLButtonUp(event->position());
    else if (event->button() == Qt::RightButton)
        m_impl->OnRButtonUp(event->position());
}

void OrviView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (m_impl) m_impl->OnMouseMove(MouseFlags(*event), event->position());
}

// Qt sends a double click in place of the second press, so that press is made up here to pair with
// the release that follows. A left double click reaches the body as down, up, down, double click,
// up; a right one as down, up, down, up.
void OrviView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (!m_impl) return;
    if (event->button() == Qt::LeftButton) {
        // The press of the second click, then the double click itself.
        m_impl->OnLButtonDown(event->position());
        m_impl->OnLButtonDblClk(event->position());
    } else if (event->button() == Qt::RightButton) {
        m_impl->OnRButtonDown(event->position());
    }
}

void OrviView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_impl) m_impl->OnMouseLeave();
}

void OrviView::keyPressEvent(QKeyEvent* event) {
    if (m_impl) m_impl->OnKeyDown(event->key());
    // QWidget's own handler is not called, as it would ignore the key and let it pass to the
    // parent. The body gets the key code alone, without modifiers or text.
    event->accept();
}

void OrviView::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

void OrviView::tabletEvent(QTabletEvent* event) {
    // Taken whole: Qt makes no mouse events of the pen.
    event->accept();
    // Qt's focus by click rests on mouse events, which the pen does not make here, so the body is
    // told whether the view has the focus at this moment.
    if (m_impl) m_impl->OnTablet(*event, hasFocus());
}

void OrviView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_impl) m_impl->OnSetFocus();
}

void OrviView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A focus event has no position, so the cursor's present place is sent in the view's
    // coordinates. It may lie outside the view, with negative values for instance.
    if (m_impl) m_impl->OnKillFocus(mapFromGlobal(QCursor::pos()));
}

void OrviView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!m_impl) {
        // The same colour the body starts with as its blank colour, so the view does not change
        // its look when the body comes.
        painter.fillRect(event->rect(), QColor(13, 58, 79));
        return;
    }
    m_impl->PaintEvent(&painter, event->rect());
}

void OrviView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_impl) return;
    const QSize size = event->size();
    if (size.width() == int(m_impl->layout().screenWidth) &&
        size.height() == int(m_impl->layout().screenHeight))
        return;
    m_impl->OnSize(size.width(), size.height());
}

// The body outlives this call but its canvas does not, so later operations still get past the body
// check and meet a body without canvas. Most listeners are cleared as well, and a view that was
// created cannot be created again.
void OrviView::Close() {
    // The empty argument turns the macro into a plain return, as a void method needs.
    VIEW_BODY_OR();
    m_impl->Close();
}

void OrviView::Update() {
    VIEW_BODY_OR();
    m_impl->Update();
}

// A null or empty list is only logged. Otherwise an open control is closed if its first object has
// left the page, and fitted to its objects again if not; UpdateRedo does the same.
void OrviView::UpdateUndo(List* userData) {
    VIEW_BODY_OR();
    m_impl->UpdateUndo(userData);
}

void OrviView::UpdateRedo(List* userData) {
    VIEW_BODY_OR();
    m_impl->UpdateRedo(userData);
}

// Only takes the objects off the page: the body neither redraws nor closes an open control here.
// Its OnClearAll is the path that closes the control first and updates afterwards.
void OrviView::ClearAll() {
    VIEW_BODY_OR();
    m_impl->ClearAll();
}

// Null without a canvas or before the view has a size. With a screen of 800 x 600 and a visible
// page area 600 wide starting at x = 100, true gives 800 x 600 and false 600 x 600, drawn shifted
// by -100.
Bitmap* OrviView::CaptureCurrentView(bool wholeWindow) {
    VIEW_BODY_OR(nullptr);
    return m_impl->CaptureCurrentView(wholeWindow);
}

// Built from the page's layer bitmaps over black, not from the screen, so zoom and pan play no
// part. Null while there are no layers.
Bitmap* OrviView::CapturePage(float scale) {
    VIEW_BODY_OR(nullptr);
    return m_impl->CapturePage(scale);
}

void OrviView::OnScrollEnter() {}

void OrviView::SetToolTypeAction(int toolType, int action) {
    VIEW_BODY_OR();
    m_impl->SetToolTypeAction(toolType, action);
}

int OrviView::GetToolTypeAction(int toolType) {
    VIEW_BODY_OR(0);
    return m_impl->GetToolTypeAction(toolType);
}

void OrviView::SetZoomable(bool zoomable) {
    VIEW_BODY_OR();
    m_impl->SetZoomable(zoomable);
}

bool OrviView::IsZoomable() {
    VIEW_BODY_OR(false);
    return m_impl->IsZoomable();
}

void OrviView::SetZoom(float x, float y, float ratio) {
    VIEW_BODY_OR();
    m_impl->SetZoom(x, y, ratio);
}

float OrviView::GetZoomRatio() {
    VIEW_BODY_OR(0);
    return m_impl->GetZoomRatio();
}

bool OrviView::SetMaxZoomRatio(float ratio) {
    VIEW_BODY_OR(false);
    return m_impl->SetMaxZoomRatio(ratio);
}

float OrviView::GetMaxZoomRatio() {
    VIEW_BODY_OR(0);
    return m_impl->GetMaxZoomRatio();
}

bool OrviView::SetMinZoomRatio(float ratio) {
    VIEW_BODY_OR(false);
    return m_impl->SetMinZoomRatio(ratio);
}

float OrviView::GetMinZoomRatio() {
    VIEW_BODY_OR(0);
    return m_impl->GetMinZoomRatio();
}

void OrviView::SetPan(float x, float y) {
    VIEW_BODY_OR();
    m_impl->SetPan(x, y);
}

PointF OrviView::GetPan() {
    // The braces make a default PointF, which a caller cannot tell from a real position of the
    // same value.
    VIEW_BODY_OR({});
    return m_impl->GetPan();
}

PointF OrviView::GetFrameStartPosition() {
    VIEW_BODY_OR({});
    return m_impl->GetFrameStartPosition();
}

int OrviView::GetCanvasWidth() {
    VIEW_BODY_OR(0);
    return m_impl->GetCanvasWidth();
}

int OrviView::GetCanvasHeight() {
    VIEW_BODY_OR(0);
    return m_impl->GetCanvasHeight();
}

void OrviView::SetDottedLineEnabled(bool enable, int spacing, int color, int width,
                                    float* intervals, int count, float) {
    VIEW_BODY_OR();
    m_impl->SetDottedLineEnabled(enable, spacing, color, width, intervals, count);
}

bool OrviView::IsDottedLineEnabled() {
    VIEW_BODY_OR(false);
    return m_impl->IsDottedLineEnabled();
}

void OrviView::SetScrollBarEnabled(bool enable) {
    VIEW_BODY_OR();
    m_impl->SetScrollBarEnabled(enable);
}

bool OrviView::IsScrollBarEnabled() {
    VIEW_BODY_OR(false);
    return m_impl->IsScrollBarEnabled();
}

void OrviView::SetHyperTextViewEnabled(bool enable) {
    VIEW_BODY_OR();
    m_impl->SetHyperTextViewEnabled(enable);
}

bool OrviView::IsHyperTextViewEnabled() {
    VIEW_BODY_OR(false);
    return m_impl->mIsHyperTextViewEnabled;
}

void OrviView::SetBlankColor(int argb) {
    VIEW_BODY_OR();
    m_impl->SetBlankColor(argb);
}

int OrviView::GetBlankColor() {
    VIEW_BODY_OR(0);
    return m_impl->GetBlankColor();
}

void OrviView::UpdateScreen() {
    VIEW_BODY_OR();
    m_impl->UpdateScreen();
}

void OrviView::UpdateScreenFrameBuffer() {
    VIEW_BODY_OR();
    m_impl->UpdateScreenFrameBuffer();
}

void OrviView::EnableSmartScale(bool enable, Rect region, int frameCount, int extra,
                                float maximumRatio) {
    VIEW_BODY_OR();
    // The last argument is all that separates this from SetSmartScaleEnabled: false here, true
    // there. The horizontal and vertical scroll pairs below differ in the same way, so the two
    // names are not interchangeable.
    m_impl->SetSmartScaleEnabled(enable, region, frameCount, extra, maximumRatio, false);
}

void OrviView::SetSmartScaleEnabled(bool enable, Rect region, int frameCount, int extra,
                                    float maximumRatio) {
    VIEW_BODY_OR();
    m_impl->SetSmartScaleEnabled(enable, region, frameCount, extra, maximumRatio, true);
}

bool OrviView::IsSmartScaleEnabled() {
    VIEW_BODY_OR(false);
    return m_impl->mIsSmartScaleEnabled;
}

void OrviView::EnableHorizontalSmartScroll(bool enable, Rect left, Rect right, int responseTime,
                                           int velocity) {
    VIEW_BODY_OR();
    m_impl->SetHorizontalSmartScrollEnabled(enable, left, right, responseTime, velocity, false);
}

void OrviView::SetHorizontalSmartScrollEnabled(bool enable, Rect left, Rect right, int responseTime,
                                               int velocity) {
    VIEW_BODY_OR();
    m_impl->SetHorizontalSmartScrollEnabled(enable, left, right, responseTime, velocity, true);
}

bool OrviView::IsHorizontalSmartScrollEnabled() {
    VIEW_BODY_OR(false);
    return m_impl->mIsHorizontalSmartScrollEnabled;
}

void OrviView::EnableVerticalSmartScroll(bool enable, Rect top, Rect bottom, int responseTime,
                                         int velocity) {
    VIEW_BODY_OR();
    m_impl->SetVerticalSmartScrollEnabled(enable, top, bottom, responseTime, velocity, false);
}

void OrviView::SetVerticalSmartScrollEnabled(bool enable, Rect top, Rect bottom, int responseTime,
                                             int velocity) {
    VIEW_BODY_OR();
    m_impl->SetVerticalSmartScrollEnabled(enable, top, bottom, responseTime, velocity, true);
}

bool OrviView::IsVerticalSmartScrollEnabled() {
    VIEW_BODY_OR(false);
    return m_impl->mIsVerticalSmartScrollEnabled;
}

void OrviView::StartZoomPad() {
    VIEW_BODY_OR();
    m_impl->StartZoomPad();
}
void OrviView::StopZoomPad() {
    VIEW_BODY_OR();
    m_impl->StopZoomPad();
}
bool OrviView::IsZoomPadEnabled() {
    VIEW_BODY_OR(false);
    return m_impl->IsZoomPadEnabled();
}
bool OrviView::IsZoomPadStroking() {
    VIEW_BODY_OR(false);
    return m_impl->IsZoomPadStroking();
}
void OrviView::GetZoomPadRect(RectF* out) {
    // Without a body the target is left untouched, so the caller should give it a value
    // beforehand. The other zoom pad getters with an out pointer behave alike.
    VIEW_BODY_OR();
    m_impl->GetZoomPadRect(out);
}
void OrviView::GetZoomPadBoxRect(RectF* out) {
    VIEW_BODY_OR();
    m_impl->GetZoomPadBoxRect(out);
}
void OrviView::SetZoomPadBoxHeight(float height) {
    VIEW_BODY_OR();
    m_impl->SetZoomPadBoxHeight(height);
}
float OrviView::GetZoomPadBoxHeight() {
    VIEW_BODY_OR(0.0f);
    return m_impl->GetZoomPadBoxHeight();
}
void OrviView::SetZoomPadBoxPosition(PointF position) {
    VIEW_BODY_OR();
    m_impl->SetZoomPadBoxPosition(position);
}
void OrviView::GetZoomPadBoxPosition(PointF* out) {
    VIEW_BODY_OR();
    m_impl->GetZoomPadBoxPosition(out);
}
void OrviView::SetZoomPadPosition(PointF position) {
    VIEW_BODY_OR();
    m_impl->SetZoomPadPosition(position);
}
void OrviView::GetZoomPadPosition(PointF* out) {
    VIEW_BODY_OR();
    m_impl->GetZoomPadPosition(out);
}

void OrviView::SetTextSettingInfo(OrviSettingTextInfo info) {
    VIEW_BODY_OR();
    m_impl->SetTextSettingInfo(info);
}

OrviSettingTextInfo OrviView::GetTextSettingInfo() {
    // Gives freshly made default settings, not ones passed to an earlier setter, since a setter
    // without a body keeps nothing.
    VIEW_BODY_OR({});
    return m_impl->GetTextSettingInfo();
}

void OrviView::SetPenSettingInfo(OrviSettingPenInfo info) {
    VIEW_BODY_OR();
    m_impl->SetPenSettingInfo(info);
}

OrviSettingPenInfo OrviView::GetPenSettingInfo() {
    VIEW_BODY_OR({});
    return m_impl->mPenSettingInfo;
}

void OrviView::SetEraserSettingInfo(OrviSettingEraserInfo info) {
    VIEW_BODY_OR();
    m_impl->SetEraserSettingInfo(info);
}

OrviSettingEraserInfo OrviView::GetEraserSettingInfo() {
    VIEW_BODY_OR({});
    return m_impl->mEraserSettingInfo;
}

void OrviView::SetRemoverSettingInfo(OrviSettingRemoverInfo info) {
    VIEW_BODY_OR();
    m_impl->SetRemoverSettingInfo(info);
}

OrviSettingRemoverInfo OrviView::GetRemoverSettingInfo() {
    VIEW_BODY_OR({});
    return m_impl->mRemoverSettingInfo;
}

void OrviView::SetSelectionSettingInfo(OrviSettingSelectionInfo info) {
    VIEW_BODY_OR();
    m_impl->SetSelectionSettingInfo(info);
}

OrviSettingSelectionInfo OrviView::GetSelectionSettingInfo() {
    VIEW_BODY_OR({});
    return m_impl->mSelectionSettingInfo;
}

bool OrviView::SetPageDoc(PageDoc* page, bool update) {
    VIEW_BODY_OR(false);
    return m_impl->SetPageDoc(page, update);
}

void OrviView::SetPageDoc(PageDoc* page, bool update, int, float verticalPan) {
    VIEW_BODY_OR();
    m_impl->SetPageDoc(page, update, verticalPan);
}

bool OrviView::RequestPageDoc(PageDoc* page, bool redraw) {
    VIEW_BODY_OR(false);
    return m_impl->RequestPageDoc(page, redraw);
}

void OrviView::StartReplay() {
    VIEW_BODY_OR();
    m_impl->StartReplay();
}

void OrviView::StopReplay() {
    VIEW_BODY_OR();
    m_impl->StopReplay();
}

void OrviView::PauseReplay() {
    VIEW_BODY_OR();
    m_impl->PauseReplay();
}

void OrviView::ResumeReplay() {
    VIEW_BODY_OR();
    m_impl->ResumeReplay();
}

int OrviView::GetReplayState() {
    // 0 would be misleading here, as it is a real state: the one in which the body's Close finds
    // no replay to stop.
    VIEW_BODY_OR(-1);
    return m_impl->GetReplayState();
}

void OrviView::SetReplaySpeed(int speed) {
    VIEW_BODY_OR();
    m_impl->SetReplaySpeed(speed);
}

void OrviView::SetReplayPosition(int position) {
    VIEW_BODY_OR();
    m_impl->SetReplayPosition(position);
}

void OrviView::SetHighlight(List* highlights) {
    VIEW_BODY_OR();
    m_impl->SetHighlight(highlights);
}

void OrviView::ClearHighlight() {
    VIEW_BODY_OR();
    m_impl->ClearHighlight();
}

void OrviView::StartTemporaryStroke() {
    VIEW_BODY_OR();
    m_impl->StartTemporaryStroke();
}

void OrviView::StopTemporaryStroke() {
    VIEW_BODY_OR();
    m_impl->StopTemporaryStroke();
}

void OrviView::GetTemporaryStroke(List* out) {
    VIEW_BODY_OR();
    m_impl->GetTemporaryStroke(out);
}

void OrviView::CancelStroke() {
    VIEW_BODY_OR();
    m_impl->CancelStroke();
}

Bitmap* OrviView::DrawObjectList(List* objects) {
    VIEW_BODY_OR(nullptr);
    return m_impl->DrawObjectList(objects);
}

// The body takes charge of the control: when destroyed it closes the one it still holds and
// deletes it, unless IsCustomControl() is true. Only a custom control remains the caller's to
// free.
void OrviView::SetControl(OrviControlBase* control) {
    VIEW_BODY_OR();
    m_impl->SetControl(control);
}

OrviControlBase* OrviView::GetControl() {
    VIEW_BODY_OR(nullptr);
    if (!m_impl->canvas()) return nullptr;
    return m_impl->GetControl();
}

void OrviView::CloseControl() {
    VIEW_BODY_OR();
    m_impl->CloseControl();
}

void OrviView::SetDoubleTapZoomable(bool zoomable) {
    VIEW_BODY_OR();
    m_impl->SetDoubleTapZoomable(zoomable);
}

// Setters that need a canvas keep nothing without one.
#define VIEW_SETTER(Name, Type, field)      \
    void OrviView::Name(Type* listener) {   \
        VIEW_BODY_OR();                     \
        m_impl->listeners.field = listener; \
    }
// These setters return without a word when there is no canvas, so a listener given before Create
// is lost and has to be set again after it.
#define VIEW_CANVAS_SETTER(Name, Type, field) \
    void OrviView::Name(Type* listener) {     \
        VIEW_BODY_OR();                       \
        if (!m_impl->canvas()) return;        \
        m_impl->listeners.field = listener;   \
    }

// One listener is held for each kind: a later call replaces it and null removes it. Only the
// pointer is kept, so a listener must stay alive until it is removed. Of this list, Close keeps
// just the mouse position, multi flick, spoid, post zoom and scroll listeners.
VIEW_SETTER(SetPreDrawEventListener, OrviDrawEventListener, preDraw)
VIEW_SETTER(SetPostDrawEventListener, OrviDrawEventListener, postDraw)
VIEW_SETTER(SetMousePosChangedListener, OrviMousePosChangedEventListener, mousePos)
VIEW_SETTER(SetMultiFlickEventListener, OrviMultiFlickEventListener, multiFlick)
VIEW_SETTER(SetControlEventListener, OrviControlEventListener, control)
VIEW_SETTER(SetPenChangeEventListener, OrviPenChangeEventListener, pen)
VIEW_SETTER(SetEraserChangeEventListener, OrviEraserChangeEventListener, eraser)
VIEW_SETTER(SetRemoverChangeEventListener, OrviRemoverChangeEventListener, remover)
VIEW_CANVAS_SETTER(SetSelectionChangeEventListener, OrviSelectionChangeEventListener, selection)
VIEW_SETTER(SetTextChangeEventListener, OrviTextChangeEventListener, text)
VIEW_SETTER(SetReplayEventListener, OrviReplayEventListener, replay)
VIEW_SETTER(SetZoomEventListener, OrviZoomEventListener, zoom)
VIEW_SETTER(SetPostZoomEventListener, OrviPostZoomEventListener, postZoom)
VIEW_SETTER(SetColorPickerEventListener, OrviColorPickerEventListener, colorPicker)
VIEW_SETTER(SetSpoidColorPickerChangedEventListener, SpoidColorPickerChangedEventListener, spoid)
VIEW_CANVAS_SETTER(SetHyperTextEventListener, OrviHyperTextEventListener, hyperText)
VIEW_SETTER(SetFlickEventListener, OrviFlickEventListener, flick)
VIEW_SETTER(SetLongPressEventListener, OrviLongPressEventListener, longPress)
VIEW_CANVAS_SETTER(SetZoomPadEventListener, OrviZoomPadEventListener, zoomPad)
VIEW_CANVAS_SETTER(SetRequestPageDocListener, OrviRequestPageDocListener, requestPageDoc)
VIEW_SETTER(SetPageEffectListener, OrviPageEffectEventListener, pageEffect)
VIEW_SETTER(SetPenDetachmentEventListener, OrviPenDetachmentEventListener, penDetachment)
VIEW_SETTER(SetScrollEventListener, OrviScrollEventListener, scroll)

void OrviView::SetPreTouchEventListener(OrviTouchEventListener* listener) {
    VIEW_BODY_OR();
    // Unlike the canvas setters made by the macro, this one and SetTouchEventListener do not pass
    // over a missing canvas in silence, but hand VIEW_NO_CANVAS a name for the call.
    if (!m_impl->canvas()) return VIEW_NO_CANVAS("setPreTouchListener");
    m_impl->listeners.preTouch = listener;
}

void OrviView::SetTouchEventListener(OrviTouchEventListener* listener) {
    VIEW_BODY_OR();
    if (!m_impl->canvas()) return VIEW_NO_CANVAS("setTouchListener");
    m_impl->listeners.touch = listener;
}

void OrviView::SetBackgroundColorChangeListener(OrviBackgroundColorChangeListener* listener) {
    VIEW_BODY_OR();
    m_impl->SetBackgroundColorChangeListener(listener);
}

// The listener is not stored; with a body the call leaves just a log line, so nothing is ever
// reported through it.
void OrviView::SetHoverEventListener(OrviHoverEventListener*) {
    VIEW_BODY_OR();
    VIEW_LOG("Orvi Hover Listener cannot be supported under android ICS");
}

}  // namespace Orvi
