/*
 * Runs the popup window for the remover settings, handing most of the work to a shared
 * EraserPopupBody and its panel. Construct must succeed before Create, and without a body the
 * methods do nothing or return defaults. Qt events enter through the handlers at the end: command
 * events go to the body's Command, mouse and paint events to the body or its panel. Showing and
 * hiding both lead to OnShowWindow.
 */
#include "orvi/OrviSettingEraserCutterWnd.h"

#include <new>

#include "Setting/ToolPopupFrame.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/OrviSettingViewInterface.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

}  // namespace

OrviSettingEraserCutterWnd::EventListener::~EventListener() = default;

// The two member pointers tie the shared popup code to the remover record of the view, so this
// type needs no code of its own.
struct OrviSettingEraserCutterWndBody
    : EraserPopupBody<OrviSettingRemoverInfo, OrviSettingEraserCutterWnd::EventListener,
                      &OrviSettingViewInterface::GetRemoverSettingInfo,
                      &OrviSettingViewInterface::SetRemoverSettingInfo> {};

OrviSettingEraserCutterWnd::OrviSettingEraserCutterWnd() : QWidget(nullptr) {}

OrviSettingEraserCutterWnd::~OrviSettingEraserCutterWnd() = default;

// The body is moved into place only after its list is constructed, so a failure leaves the window
// without a body and Construct can be tried again. Once it has succeeded, a further call returns
// false and keeps the existing body.
bool OrviSettingEraserCutterWnd::Construct() {
    if (m_impl) return false;
    auto body = std::unique_ptr<OrviSettingEraserCutterWndBody>(new (std::nothrow)
                                                                    OrviSettingEraserCutterWndBody);
    if (!body || !body->infoList.Construct()) return false;
    m_impl = std::move(body);
    return true;
}

int OrviSettingEraserCutterWnd::Create(QWidget* parent) {
    // The window is set up before the body is checked, so this happens even when Create then
    // reports E_INVALID_STATE.
    ToolPopup::MakeWindow(this, parent, ToolPopup::kEraserHeight);
    if (!m_impl) return ORVI_FAIL_AS(1, kFail, E_INVALID_STATE);
    m_impl->panel.Create(this);
    return 1;
}

// The result is the visibility before the call, not success: showing a hidden window gives 0,
// showing it again gives 1.
int OrviSettingEraserCutterWnd::ShowWindow(int show) {
    if (!m_impl) return 0;
    const bool wasVisible = isVisible();
    setVisible(show != 0);
    return wasVisible ? 1 : 0;
}

void OrviSettingEraserCutterWnd::SetCanvasView(OrviSettingViewInterface* view) {
    if (!m_impl) return;
    m_impl->canvasView = view;
}

void OrviSettingEraserCutterWnd::SetShowPos(Rect anchor) {
    if (!m_impl) return;
    m_impl->SetShowPos(anchor);
}

OrviSettingRemoverInfo OrviSettingEraserCutterWnd::GetInfo() {
    if (!m_impl) return OrviSettingRemoverInfo();
    return m_impl->info;
}

void OrviSettingEraserCutterWnd::SetInfo(OrviSettingRemoverInfo info) {
    if (!m_impl) return;
    m_impl->TakeInfo(this, info);
}

void OrviSettingEraserCutterWnd::SetRemoverInfoList(List* list) {
    if (!m_impl) return;
    ToolPopup::CopyInfoList(m_impl->infoList, list);
}

void OrviSettingEraserCutterWnd::SetRemoverListener(EventListener* listener) {
    if (!m_impl) return;
    m_impl->listener = listener;
}

void OrviSettingEraserCutterWnd::OnClearAll() {
    if (!m_impl) return;
    m_impl->ClearAll();
}

void OrviSettingEraserCutterWnd::OnEraserSizeChanged() {
    if (!m_impl) return;
    m_impl->ApplySize();
}

void OrviSettingEraserCutterWnd::MoveWindowToCalculatedPos() {
    if (!m_impl) return;
    m_impl->MoveAbove(this);
}

int OrviSettingEraserCutterWnd::SizeIndex() const {
    if (!m_impl) return 0;
    return m_impl->panel.sizeIndex;
}

void OrviSettingEraserCutterWnd::OnShowWindow() {
    if (!m_impl) return;
    m_impl->TakeViewSize(this);
}

// Command events are consumed here even without a body. Other events go through QWidget first, and
// its answer is returned unchanged after the window has hidden itself on losing activation.
bool OrviSettingEraserCutterWnd::event(QEvent* event) {
    if (ToolPopup::IsCommand(event)) {
        if (m_impl) m_impl->Command(this, event);
        return true;
    }
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowDeactivate && m_impl) hide();
    return handled;
}

void OrviSettingEraserCutterWnd::paintEvent(QPaintEvent*) {
    if (!m_impl) return;
    m_impl->Paint(this);
}

void OrviSettingEraserCutterWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    OnShowWindow();
}

// Hiding reads the view's size as showing does, so this path also runs when event() hides the
// window.
void OrviSettingEraserCutterWnd::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    OnShowWindow();
}

void OrviSettingEraserCutterWnd::mousePressEvent(QMouseEvent* event) {
    if (!m_impl) return;
    m_impl->Press(this, event);
}

void OrviSettingEraserCutterWnd::mouseMoveEvent(QMouseEvent* event) {
    if (!m_impl) return;
    m_impl->panel.Move(event);
}

void OrviSettingEraserCutterWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_impl) return;
    m_impl->Release(this, event);
}

}  // namespace Orvi
