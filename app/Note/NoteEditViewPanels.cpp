// The editor view's bookmark tool tip and the object panel's pop-ups and dialogs.

#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QString>

#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/PageIndexToolTip.h"
#include "PageIndexManager/PageIndexManager.h"
#include "orvi/Log.h"

namespace {

// Shows and hides the small label with a bookmark's title, and opens or closes the object panel's
// pop-ups through a connector. The hover timer drives the label: its handler tests the last hover
// position against the hovered tab's rectangle, then shows or hides the tip. Tip and connector are
// kept in m_impl and may be null, so the methods that use them test first.
constexpr const char* kLogPrefix = "[APP] ";
// The tool tip sits left of the pointer, its text padded by these.
constexpr int kToolTipGapX = 10;
constexpr int kToolTipRaiseY = 2;
constexpr int kToolTipPadWidth = 2;
constexpr int kToolTipPadHeight = 5;

}  // namespace

// ---- The bookmark tab's tool tip

void CNoteEditView::CreatePageIndexToolTip() {
    auto* tip = new CPageIndexToolTip(this);
    tip->setGeometry(0, 0, 10, 10);
    tip->hide();
    m_impl->pageIndexToolTip = tip;
}

QLabel* CNoteEditView::GetPageIndexToolTip() const {
    return m_impl->pageIndexToolTip.data();
}

void CNoteEditView::HidePageIndexToolTip() {
    if (QLabel* tip = m_impl->pageIndexToolTip.data(); tip != nullptr && tip->isVisible())
        tip->hide();
}

// A visible tip keeps its text and place; a new title appears only after the tip has been hidden.
// The pointer is mapped into the view's coordinates. With a text of 80 x 16 and the pointer at
// (200, 50), the tip is placed at (110, 48) and is 82 x 21.
void CNoteEditView::ShowPageIndexToolTip(const QString& title) {
    auto* tip = qobject_cast<CPageIndexToolTip*>(m_impl->pageIndexToolTip.data());
    if (tip == nullptr || tip->isVisible()) return;
    tip->SetToolTipText(title.trimmed());
    const QSize text = tip->GetTextSize();
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    tip->setGeometry(cursor.x() - text.width() - kToolTipGapX, cursor.y() - kToolTipRaiseY,
                     text.width() + kToolTipPadWidth, text.height() + kToolTipPadHeight);
    tip->raise();
    tip->show();
}

// Both outcomes stop the timer, so one start gives one decision. Only the miss clears
// hoverTimerOn; after a hit the flag stays as it was.
void CNoteEditView::OnHoverTimer() {
    NoteEditViewListeners& l = Listeners();
    const ControlCore::PageIndexItem* item = l.hoverItem.get();
    if (item != nullptr) {
        // Right and bottom edges are outside the tab, as the hover bridge takes them.
        const ControlCore::PageIndexItem::Rect r = item->getRect();
        if (l.hoverX >= r.left && l.hoverX < r.right && l.hoverY >= r.top && l.hoverY < r.bottom) {
            StopHoverTimer();
            ShowPageIndexToolTip(QString::fromStdString(item->getTitle()));
            return;
        }
    }
    HidePageIndexToolTip();
    StopHoverTimer();
    l.hoverTimerOn = false;
}

// ---- The object panel

void CNoteEditView::SetObjectPanelConnector(IObjectPanelConnector* connector) {
    // Only the pointer is kept, so the connector must stay alive until another one or null is set.
    m_impl->panelConnector = connector;
}

void CNoteEditView::ObjectReposition() {
    IObjectPanelConnector* connector = m_impl->panelConnector;
    if (connector != nullptr && connector->HasPanelPopup()) connector->CloseObjectPanel();
}

void CNoteEditView::OnRatingDialog() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnRatingDialog()");
    if (IObjectPanelConnector* connector = m_impl->panelConnector) connector->RunRatingBar(this);
    // Sent after the rating bar returns, and also when there is no connector.
    SendToChildFrame(UM_NOTE_CLOSE_OBJECT_PANEL, 0, 0);
}

void CNoteEditView::OnCheckPopupDialog() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnCheckPopupDialog()");
    if (IObjectPanelConnector* connector = m_impl->panelConnector) connector->RunCheckPopUp(this);
    SendToChildFrame(UM_NOTE_CLOSE_OBJECT_PANEL, 0, 0);
}
