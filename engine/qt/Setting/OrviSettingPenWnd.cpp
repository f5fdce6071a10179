/*
 * Frames the pen settings in a frameless tool window with a title strip, a close button and
 * dragging by the title. The settings themselves live in a CPenSettingViewWnd, to which the
 * setters, getters and reset calls are forwarded. Construct makes the body and Create then makes
 * the content; calls that come before the content exists are dropped, so listeners and the canvas
 * view have to be set after Create.
 */
#include "orvi/OrviSettingPenWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CPenSettingViewWnd.h"
#include "Setting/CSingleButtonBitmap.h"
#include "Setting/SettingPanel.h"
#include "Setting/WindowDrag.h"
#include "orvi/Handle.h"
#include "orvi/OrviSettingInfo.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};
// The content starts below the title strip and fills the rest: top 80 and bottom 590 give a view
// 480 wide and 510 high.
constexpr int kViewTop = 80;
constexpr int kViewWidth = 480;
constexpr int kViewBottom = 590;
constexpr int kDragZoneRight = 480;
constexpr int kDragZoneBottom = 79;

}  // namespace

OrviSettingPenWnd::OrviSettingPenChangedListener::~OrviSettingPenChangedListener() = default;

struct OrviSettingPenWndBody {
    QWidget* owner = nullptr;
    std::unique_ptr<CPenSettingViewWnd> settingView;
    // Set by SetShowPos and cleared by the next showEvent. A window the user has dragged therefore
    // stays where it is when shown again, unless a new anchor was given.
    bool movePending = false;
    Rect anchorRect;
    std::unique_ptr<CSingleButtonBitmap> closeButton;
    WindowDrag drag;
};

OrviSettingPenWnd::OrviSettingPenWnd(QWidget*) : QWidget(nullptr) {}

OrviSettingPenWnd::~OrviSettingPenWnd() {
    // The content goes first: it takes its listeners back from the canvas view.
    if (m_impl) {
        m_impl->closeButton.reset();
        m_impl->settingView.reset();
    }
}

bool OrviSettingPenWnd::Construct() {
    return ORVI_CONSTRUCT_BODY(m_impl, kFail);
}

int OrviSettingPenWnd::Create(QWidget* parent) {
    setParent(parent, Qt::Tool | Qt::FramelessWindowHint);
    setGeometry(0, 0, 0, 0);
    if (!m_impl) return ORVI_FAIL_AS(1, kFail, E_INVALID_STATE);
    m_impl->owner = parent;
    auto view = std::make_unique<CPenSettingViewWnd>(this);
    view->setGeometry(0, kViewTop, kViewWidth, kViewBottom - kViewTop);
    // The raw pointer is kept because view is empty after the move below.
    CPenSettingViewWnd* made = view.get();
    m_impl->settingView = std::move(view);
    if (!made->Create()) {
        // The window stays, without content.
        m_impl->settingView.reset();
        hide();
        return 1;
    }
    // Reached only when the content was created, so a window without content has no close button
    // either.
    m_impl->closeButton = MakeSettingCloseButton(this, 394, 17, kCloseId);
    hide();
    return 1;
}

CPenSettingViewWnd* OrviSettingPenWnd::SettingView() const {
    return m_impl ? m_impl->settingView.get() : nullptr;
}

// An explicit hide also puts away the floating colour picker. The result is the visibility before
// the call.
int OrviSettingPenWnd::ShowWindow(int show) {
    if (!m_impl) return 0;
    const bool wasVisible = isVisible();
    if (show == 0) {
        hide();
        if (CPenSettingViewWnd* view = SettingView(); view && view->Picker())
            view->Picker()->hide();
    } else {
        QWidget::show();
    }
    return wasVisible ? 1 : 0;
}

// Gives null while there is no content, which includes the case where the content failed in Create
// although that returned 1.
const OrviSettingPenInfo* OrviSettingPenWnd::GetInfo() {
    CPenSettingViewWnd* view = SettingView();
    return view ? view->Info() : nullptr;
}

void OrviSettingPenWnd::SetInfo(OrviSettingPenInfo info) {
    if (CPenSettingViewWnd* view = SettingView()) view->SetInfo(info);
}

void OrviSettingPenWnd::SetOrviSettingPenChangedListener(OrviSettingPenChangedListener* listener) {
    if (CPenSettingViewWnd* view = SettingView()) view->setOrviSettingPenChangedListener(listener);
}

void OrviSettingPenWnd::SetCanvasView(OrviSettingViewInterface* canvasView) {
    if (CPenSettingViewWnd* view = SettingView()) view->setCanvasView(canvasView);
}

void OrviSettingPenWnd::ResetPenPreview() {
    if (CPenSettingViewWnd* view = SettingView()) view->ResetPenPreview();
}

void OrviSettingPenWnd::ResetLayout() {
    if (CPenSettingViewWnd* view = SettingView()) view->ResetLayout();
}

void OrviSettingPenWnd::SetShowPos(Rect anchor) {
    if (!m_impl) return;
    m_impl->anchorRect = anchor;
    m_impl->movePending = true;
}

void OrviSettingPenWnd::MoveWindowToCalculatedPos() {
    if (m_impl) MoveBesideAnchor(this, m_impl->anchorRect);
}

bool OrviSettingPenWnd::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) {
        const bool handled = QWidget::event(event);
        // Losing activation hides the window alone; the floating picker stays.
        if (m_impl) hide();
        return handled;
    }
    if (event->type() == OrviCommandEvent::EventType()) {
        auto* command = static_cast<OrviCommandEvent*>(event);
        // A non-zero code is left to QWidget. With code 0 the event is consumed whatever its
        // command is, but only kCloseId has an effect.
        if (command->code != 0) return QWidget::event(event);
        // Closing goes through ShowWindow so that the picker disappears too, unlike on loss of
        // activation.
        if (m_impl && command->command == kCloseId) ShowWindow(0);
        return true;
    }
    return QWidget::event(event);
}

void OrviSettingPenWnd::paintEvent(QPaintEvent*) {
    if (!m_impl) return;
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    DrawTitleStrip(p, width(), kTitleHeight, QStringLiteral("Pen settings"));
}

void OrviSettingPenWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_impl) return;
    // The content is told first, then the window moves, and the flag is dropped last so that one
    // anchor causes one move.
    if (CPenSettingViewWnd* view = SettingView()) view->OnShowWindow(true);
    if (m_impl->movePending) {
        MoveWindowToCalculatedPos();
        m_impl->movePending = false;
    }
}

void OrviSettingPenWnd::mousePressEvent(QMouseEvent* event) {
    if (!m_impl || event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    // The limits are exclusive: x from 1 to 479 and y from 1 to 78 start a drag, so a press at y
    // 79 does not.
    if (at.x() > 0 && at.x() < kDragZoneRight && at.y() > 0 && at.y() < kDragZoneBottom)
        m_impl->drag.Begin(this, event->globalPosition().toPoint());
}

void OrviSettingPenWnd::mouseMoveEvent(QMouseEvent* event) {
    if (m_impl) m_impl->drag.Follow(event);
}

void OrviSettingPenWnd::mouseReleaseEvent(QMouseEvent*) {
    if (m_impl) m_impl->drag.End();
}

}  // namespace Orvi
