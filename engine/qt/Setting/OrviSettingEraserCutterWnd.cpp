#include "orvi/OrviSettingEraserCutterWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <new>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CSingleButtonBitmap.h"
#include "Setting/ToolPopupFrame.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/OrviSettingViewInterface.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

}  // namespace

OrviSettingEraserCutterWnd::EventListener::~EventListener() = default;

struct OrviSettingEraserCutterWndBody {
    EraserSizePanel panel;
    OrviSettingRemoverInfo info;
    List infoList;
    OrviSettingViewInterface* canvasView = nullptr;
    OrviSettingEraserCutterWnd::EventListener* listener = nullptr;
};

OrviSettingEraserCutterWnd::OrviSettingEraserCutterWnd() : QWidget(nullptr) {}

OrviSettingEraserCutterWnd::~OrviSettingEraserCutterWnd() = default;

bool OrviSettingEraserCutterWnd::Construct() {
    if (m_impl) return false;
    auto body = std::unique_ptr<OrviSettingEraserCutterWndBody>(new (std::nothrow)
                                                                    OrviSettingEraserCutterWndBody);
    if (!body || !body->infoList.Construct()) return false;
    m_impl = std::move(body);
    return true;
}

int OrviSettingEraserCutterWnd::Create(QWidget* parent) {
    ToolPopup::MakeWindow(this, parent, ToolPopup::kEraserHeight);
    if (!m_impl) return ORVI_FAIL_AS(1, kFail, E_INVALID_STATE);
    m_impl->panel.Create(this);
    return 1;
}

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
    m_impl->panel.anchorRect = anchor;
    m_impl->panel.movePending = true;
}

OrviSettingRemoverInfo OrviSettingEraserCutterWnd::GetInfo() {
    if (!m_impl) return OrviSettingRemoverInfo();
    return m_impl->info;
}

void OrviSettingEraserCutterWnd::SetInfo(OrviSettingRemoverInfo info) {
    if (!m_impl) return;
    m_impl->info = info;
    m_impl->panel.sizeIndex = EraserSizeIndex(info.size);
    update();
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
    if (m_impl->listener) m_impl->listener->OnClearAll();
}

void OrviSettingEraserCutterWnd::OnEraserSizeChanged() {
    if (!m_impl) return;
    OrviSettingViewInterface* view = m_impl->canvasView;
    if (!view) return;
    OrviSettingRemoverInfo record = view->GetRemoverSettingInfo();
    record.size = EraserSizeOf(m_impl->panel.sizeIndex);
    m_impl->info.size = record.size;
    view->SetRemoverSettingInfo(record);
}

void OrviSettingEraserCutterWnd::MoveWindowToCalculatedPos() {
    if (!m_impl) return;
    ToolPopup::MoveAbove(this, m_impl->panel.anchorRect, ToolPopup::kEraserHeight);
}

int OrviSettingEraserCutterWnd::SizeIndex() const {
    if (!m_impl) return 0;
    return m_impl->panel.sizeIndex;
}

void OrviSettingEraserCutterWnd::OnShowWindow() {
    if (!m_impl) return;
    OrviSettingViewInterface* view = m_impl->canvasView;
    if (!view) return;
    m_impl->panel.sizeIndex = EraserSizeIndex(view->GetRemoverSettingInfo().size);
    if (m_impl->panel.movePending) {
        MoveWindowToCalculatedPos();
        m_impl->panel.movePending = false;
    }
}

bool OrviSettingEraserCutterWnd::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) {
        const bool handled = QWidget::event(event);
        if (m_impl) hide();
        return handled;
    }
    if (event->type() != OrviCommandEvent::EventType()) return QWidget::event(event);
    auto* command = static_cast<OrviCommandEvent*>(event);
    if (!m_impl || command->code != 0) return true;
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

void OrviSettingEraserCutterWnd::paintEvent(QPaintEvent*) {
    if (!m_impl) return;
    QPainter painter(this);
    ToolPopup::PaintBackground(painter, ToolPopup::kEraserHeight, QStringLiteral("Eraser settings"),
                               true);
    m_impl->panel.Paint(painter);
}

void OrviSettingEraserCutterWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    OnShowWindow();
}

void OrviSettingEraserCutterWnd::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    OnShowWindow();
}

void OrviSettingEraserCutterWnd::mousePressEvent(QMouseEvent* event) {
    if (!m_impl || event->button() != Qt::LeftButton) return;
    m_impl->panel.Press(this, event);
    update();
}

void OrviSettingEraserCutterWnd::mouseMoveEvent(QMouseEvent* event) {
    if (!m_impl) return;
    m_impl->panel.Move(event);
}

void OrviSettingEraserCutterWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_impl || event->button() != Qt::LeftButton) return;
    if (!m_impl->panel.Release(event)) return;
    OnEraserSizeChanged();
    update();
}

}  // namespace Orvi
