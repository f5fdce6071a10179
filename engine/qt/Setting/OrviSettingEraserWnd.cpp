#include "orvi/OrviSettingEraserWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CSingleButtonBitmap.h"
#include "Setting/ToolPopupFrame.h"
#include "orvi/List.h"
#include "orvi/OrviSettingViewInterface.h"

namespace Orvi {

OrviSettingEraserWnd::EventListener::~EventListener() = default;

struct OrviSettingEraserWndBody {
    EraserSizePanel panel;
    OrviSettingEraserInfo info;
    List infoList;
    OrviSettingViewInterface* canvasView = nullptr;
    OrviSettingEraserWnd::EventListener* listener = nullptr;
};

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

int OrviSettingEraserWnd::ShowWindow(int show) {
    const bool wasVisible = isVisible();
    setVisible(show != 0);
    return wasVisible ? 1 : 0;
}

void OrviSettingEraserWnd::setCanvasView(OrviSettingViewInterface* view) {
    m_impl->canvasView = view;
}

void OrviSettingEraserWnd::SetShowPos(Rect anchor) {
    m_impl->panel.anchorRect = anchor;
    m_impl->panel.movePending = true;
}

OrviSettingEraserInfo OrviSettingEraserWnd::getInfo() {
    return m_impl->info;
}

void OrviSettingEraserWnd::setInfo(OrviSettingEraserInfo info) {
    m_impl->info = info;
    m_impl->panel.sizeIndex = EraserSizeIndex(info.size);
    update();
}

void OrviSettingEraserWnd::setEraserInfoList(List* list) {
    ToolPopup::CopyInfoList(m_impl->infoList, list);
}

void OrviSettingEraserWnd::setEraserListener(EventListener* listener) {
    m_impl->listener = listener;
}

void OrviSettingEraserWnd::OnClearAll() {
    if (m_impl->listener) m_impl->listener->OnClearAll();
}

void OrviSettingEraserWnd::OnEraserSizeChanged() {
    OrviSettingViewInterface* view = m_impl->canvasView;
    if (!view) return;
    OrviSettingEraserInfo record = view->GetEraserSettingInfo();
    record.size = EraserSizeOf(m_impl->panel.sizeIndex);
    m_impl->info.size = record.size;
    view->SetEraserSettingInfo(record);
}

void OrviSettingEraserWnd::MoveWindowToCalculatedPos() {
    ToolPopup::MoveAbove(this, m_impl->panel.anchorRect, ToolPopup::kEraserHeight);
}

int OrviSettingEraserWnd::SizeIndex() const {
    return m_impl->panel.sizeIndex;
}

void OrviSettingEraserWnd::OnShowWindow() {
    OrviSettingViewInterface* view = m_impl->canvasView;
    if (!view) return;
    m_impl->panel.sizeIndex = EraserSizeIndex(view->GetEraserSettingInfo().size);
    if (m_impl->panel.movePending) {
        MoveWindowToCalculatedPos();
        m_impl->panel.movePending = false;
    }
}

bool OrviSettingEraserWnd::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) {
        const bool handled = QWidget::event(event);
        hide();
        return handled;
    }
    if (event->type() != OrviCommandEvent::EventType()) return QWidget::event(event);
    auto* command = static_cast<OrviCommandEvent*>(event);
    if (command->code != 0) return true;
    switch (command->command) {
        case ToolPopup::kCloseId:
            hide();
            break;
        case ToolPopup::kClearAllId:
        case ToolPopup::kClearAllCommand:
            OnClearAll();
            break;
        case ToolPopup::kApplyCommand:
            OnEraserSizeChanged();
            break;
        default:
            break;
    }
    return true;
}

void OrviSettingEraserWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ToolPopup::PaintBackground(painter, ToolPopup::kEraserHeight, QStringLiteral("Eraser settings"),
                               true);
    m_impl->panel.Paint(painter);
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
    if (event->button() != Qt::LeftButton) return;
    m_impl->panel.Press(this, event);
    update();
}

void OrviSettingEraserWnd::mouseMoveEvent(QMouseEvent* event) {
    m_impl->panel.Move(event);
}

void OrviSettingEraserWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (!m_impl->panel.Release(event)) return;
    OnEraserSizeChanged();
    update();
}

}  // namespace Orvi
