/*
 * Lets the user choose between lasso and rectangle selection in a small popup. The choice is held
 * as modeIndex, which decides how the two pictures are painted and is translated to a selection
 * type when written to the canvas view. Showing or hiding the window reads the mode back from the
 * view, while a release of the left button or an apply command writes it there. Construct must
 * succeed before Create; without a body the calls do nothing or return defaults.
 */
#include "orvi/OrviSettingSelectionWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <new>

#include "Setting/CSingleButtonBitmap.h"
#include "Setting/CSingleDrawBitmap.h"
#include "Setting/ToolPopupFrame.h"
#include "orvi/Handle.h"
#include "orvi/OrviSettingViewInterface.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};
constexpr unsigned kSelectionLeftButton = 1;

// The pictures are loaded again on each paint, so the highlight follows modeIndex alone. With the
// lasso chosen, its picture gets the highlighted image in both of the first two places, while the
// rectangle gets its plain image in the second.
void PaintMode(CSingleDrawBitmap& picture, const SelectionModeEntry& entry, int modeIndex,
               QPainter& painter) {
    if (modeIndex == entry.modeIndex)
        picture.LoadBitmaps(entry.highlighted, entry.highlighted, 0);
    else
        picture.LoadBitmaps(entry.highlighted, entry.plain, 0);
    picture.OnDraw(&painter);
}

}  // namespace

struct OrviSettingSelectionWndBody {
    int modeIndex = kSelectionModeNone;
    bool movePending = false;
    Rect anchorRect;
    std::unique_ptr<CSingleButtonBitmap> closeButton;
    CSingleDrawBitmap rectanglePicture;
    CSingleDrawBitmap lassoPicture;
    OrviSettingSelectionInfo info;
    // Not owned. It is used on show, hide and release, so it must be replaced or set to null
    // through SetCanvasView before the view is destroyed.
    OrviSettingViewInterface* canvasView = nullptr;
    WindowDrag drag;
};

OrviSettingSelectionWnd::OrviSettingSelectionWnd() : QWidget(nullptr) {}

OrviSettingSelectionWnd::~OrviSettingSelectionWnd() = default;

// Allocation failure gives false instead of an exception. A second call also gives false but
// leaves the existing body as it is.
bool OrviSettingSelectionWnd::Construct() {
    if (m_impl) return false;
    m_impl.reset(new (std::nothrow) OrviSettingSelectionWndBody);
    return m_impl != nullptr;
}

int OrviSettingSelectionWnd::Create(QWidget* parent) {
    ToolPopup::MakeWindow(this, parent, ToolPopup::kSelectionHeight);
    if (!m_impl) return ORVI_FAIL_AS(1, kFail, E_INVALID_STATE);
    m_impl->closeButton = ToolPopup::MakeCloseButton(this);
    m_impl->modeIndex = kSelectionModeNone;
    const SelectionModeEntry& lasso = SelectionLassoEntry();
    const SelectionModeEntry& rectangle = SelectionRectangleEntry();
    m_impl->lassoPicture.create(nullptr, lasso.rect, lasso.id);
    m_impl->rectanglePicture.create(nullptr, rectangle.rect, rectangle.id);
    return 1;
}

int OrviSettingSelectionWnd::ShowWindow(int show) {
    if (!m_impl) return 0;
    const bool wasVisible = isVisible();
    setVisible(show != 0);
    return wasVisible ? 1 : 0;
}

void OrviSettingSelectionWnd::SetCanvasView(OrviSettingViewInterface* view) {
    if (m_impl) m_impl->canvasView = view;
}

void OrviSettingSelectionWnd::SetShowPos(Rect anchor) {
    if (!m_impl) return;
    m_impl->anchorRect = anchor;
    m_impl->movePending = true;
}

OrviSettingSelectionInfo OrviSettingSelectionWnd::GetInfo() {
    return m_impl ? m_impl->info : OrviSettingSelectionInfo();
}

// Changes the popup's own copy and not the view's record. With a view attached, the next show or
// hide takes modeIndex from the view again.
void OrviSettingSelectionWnd::SetInfo(OrviSettingSelectionInfo info) {
    if (!m_impl) return;
    m_impl->info = info;
    m_impl->modeIndex = SelectionModeIndex(info.type);
    update();
}

// The view's whole record is read, changed in its type and written back, so its other settings
// survive. Without a view nothing is stored, and info.type keeps its old value even if modeIndex
// has changed.
void OrviSettingSelectionWnd::OnSeletionModeChanged() {
    if (!m_impl || !m_impl->canvasView) return;
    OrviSettingViewInterface* view = m_impl->canvasView;
    OrviSettingSelectionInfo record = view->GetSelectionSettingInfo();
    record.type = SelectionTypeOf(m_impl->modeIndex);
    m_impl->info.type = record.type;
    view->SetSelectionSettingInfo(record);
}

void OrviSettingSelectionWnd::MoveWindowToCalculatedPos() {
    if (m_impl) ToolPopup::MoveAbove(this, m_impl->anchorRect, ToolPopup::kSelectionHeight);
}

int OrviSettingSelectionWnd::ModeIndex() const {
    return m_impl ? m_impl->modeIndex : kSelectionModeNone;
}

// Runs on show and on hide. Without a view it returns early, so a move requested by SetShowPos
// stays pending until a later call finds a view.
void OrviSettingSelectionWnd::OnShowWindow() {
    if (!m_impl || !m_impl->canvasView) return;
    m_impl->modeIndex = SelectionModeIndex(m_impl->canvasView->GetSelectionSettingInfo().type);
    if (m_impl->movePending) {
        MoveWindowToCalculatedPos();
        m_impl->movePending = false;
    }
}

bool OrviSettingSelectionWnd::event(QEvent* event) {
    if (ToolPopup::IsCommand(event)) {
        // Commands are swallowed even when there is no body to act on them.
        if (!m_impl) return true;
        const int command = ToolPopup::CommandOf(event);
        if (command == ToolPopup::kCloseId) hide();
        if (command == ToolPopup::kApplyCommand) OnSeletionModeChanged();
        return true;
    }
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowDeactivate && m_impl) hide();
    return handled;
}

void OrviSettingSelectionWnd::paintEvent(QPaintEvent*) {
    if (!m_impl) return;
    QPainter painter(this);
    ToolPopup::PaintBackground(painter, ToolPopup::kSelectionHeight,
                               QStringLiteral("Selection mode"), false);
    PaintMode(m_impl->rectanglePicture, SelectionRectangleEntry(), m_impl->modeIndex, painter);
    PaintMode(m_impl->lassoPicture, SelectionLassoEntry(), m_impl->modeIndex, painter);
}

void OrviSettingSelectionWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    OnShowWindow();
}

void OrviSettingSelectionWnd::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    OnShowWindow();
}

void OrviSettingSelectionWnd::mousePressEvent(QMouseEvent* event) {
    if (!m_impl || event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    // A press on the drag zone is kept from the pictures, so moving the window cannot press one of
    // them.
    if (ToolPopup::InDragZone(at)) {
        m_impl->drag.Begin(this, event->globalPosition().toPoint());
        return;
    }
    m_impl->lassoPicture.OnLButtonDown(kSelectionLeftButton, at.x(), at.y());
    m_impl->rectanglePicture.OnLButtonDown(kSelectionLeftButton, at.x(), at.y());
    update();
}

void OrviSettingSelectionWnd::mouseMoveEvent(QMouseEvent* event) {
    if (m_impl) m_impl->drag.Follow(event);
}

void OrviSettingSelectionWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_impl || event->button() != Qt::LeftButton) return;
    // The release that ends a drag stops here. Otherwise it would go on to write the mode to the
    // view.
    if (m_impl->drag.Following()) {
        m_impl->drag.End();
        return;
    }
    const QPoint at = event->position().toPoint();
    if (m_impl->lassoPicture.OnLButtonUp(kSelectionLeftButton, at.x(), at.y()))
        m_impl->modeIndex = kSelectionModeLasso;
    // Each picture is asked in turn, and if neither reports a click modeIndex stays as it was. The
    // write below happens in either case and then just repeats the present mode.
    if (m_impl->rectanglePicture.OnLButtonUp(kSelectionLeftButton, at.x(), at.y()))
        m_impl->modeIndex = kSelectionModeRectangle;
    OnSeletionModeChanged();
    update();
}

}  // namespace Orvi
