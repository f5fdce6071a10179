/*
 * Runs the popup window for the eraser settings, passing calls and Qt events on to a shared
 * EraserPopupBody. The body is made in the constructor, so there is no separate construction step,
 * but Create must still be called to shape the window and build the panel. Command events go to
 * the body's Command, and losing activation hides the window.
 */
#include "orvi/OrviSettingEraserWnd.h"

#include "Setting/ToolPopupFrame.h"
#include "orvi/List.h"
#include "orvi/OrviSettingViewInterface.h"

namespace Orvi {

OrviSettingEraserWnd::EventListener::~EventListener() = default;

// Selects the eraser record's getter and setter on the view. The behaviour comes entirely from the
// shared template.
struct OrviSettingEraserWndBody
    : EraserPopupBody<OrviSettingEraserInfo, OrviSettingEraserWnd::EventListener,
                      &OrviSettingViewInterface::GetEraserSettingInfo,
                      &OrviSettingViewInterface::SetEraserSettingInfo> {};

// The body exists from here until destruction, which is why the methods below use m_impl without a
// null check. Code that makes it later or resets it earlier would have to add those checks.
OrviSettingEraserWnd::OrviSettingEraserWnd()
    : QWidget(nullptr), m_impl(std::make_unique<OrviSettingEraserWndBody>()) {
    m_impl->infoList.Construct();
}

OrviSettingEraserWnd::~OrviSettingEraserWnd() = default;

int OrviSettingEraserWnd::Create(QWidget* parent) {
    ToolPopup::MakeWindow(this, parent, ToolPopup::kEraserHeight);
    m_impl->panel.Create(this);
    return 1;
}

// Returns whether the window was visible before the call: hiding a visible window gives 1, hiding
// it again gives 0.
int OrviSettingEraserWnd::ShowWindow(int show) {
    const bool wasVisible = isVisible();
    setVisible(show != 0);
    return wasVisible ? 1 : 0;
}

void OrviSettingEraserWnd::setCanvasView(OrviSettingViewInterface* view) {
    m_impl->canvasView = view;
}

void OrviSettingEraserWnd::SetShowPos(Rect anchor) {
    m_impl->SetShowPos(anchor);
}

OrviSettingEraserInfo OrviSettingEraserWnd::getInfo() {
    return m_impl->info;
}

void OrviSettingEraserWnd::setInfo(OrviSettingEraserInfo info) {
    m_impl->TakeInfo(this, info);
}

void OrviSettingEraserWnd::setEraserInfoList(List* list) {
    ToolPopup::CopyInfoList(m_impl->infoList, list);
}

void OrviSettingEraserWnd::setEraserListener(EventListener* listener) {
    m_impl->listener = listener;
}

void OrviSettingEraserWnd::OnClearAll() {
    m_impl->ClearAll();
}

void OrviSettingEraserWnd::OnEraserSizeChanged() {
    m_impl->ApplySize();
}

void OrviSettingEraserWnd::MoveWindowToCalculatedPos() {
    m_impl->MoveAbove(this);
}

int OrviSettingEraserWnd::SizeIndex() const {
    return m_impl->panel.sizeIndex;
}

void OrviSettingEraserWnd::OnShowWindow() {
    m_impl->TakeViewSize(this);
}

bool OrviSettingEraserWnd::event(QEvent* event) {
    if (ToolPopup::IsCommand(event)) {
        m_impl->Command(this, event);
        return true;
    }
    // QWidget handles the event before the window hides, and hide() in turn brings hideEvent and
    // OnShowWindow.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowDeactivate) hide();
    return handled;
}

void OrviSettingEraserWnd::paintEvent(QPaintEvent*) {
    m_impl->Paint(this);
}

void OrviSettingEraserWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    OnShowWindow();
}

void OrviSettingEraserWnd::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    OnShowWindow();
}

void OrviSettingEraserWnd::mousePressEvent(QMouseEvent* event) {
    m_impl->Press(this, event);
}

void OrviSettingEraserWnd::mouseMoveEvent(QMouseEvent* event) {
    m_impl->panel.Move(event);
}

void OrviSettingEraserWnd::mouseReleaseEvent(QMouseEvent* event) {
    m_impl->Release(this, event);
}

}  // namespace Orvi
