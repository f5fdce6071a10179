/*
 * Draws nothing itself: it lays out three child buttons and passes their clicks to the editor
 * view, then rereads the page index and count from the view's note. SetView ties the bar to one
 * view, whose scroll bar layout signal moves the bar. The same placement runs when the watched
 * parent is resized, using the status height and scroll bar flag kept in members. The view is held
 * weakly, so each use tests it first.
 */
#include "Note/NoteNavigationBar.h"

#include <QEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <initializer_list>

#include "Common/KavelDialog.h"
#include "Note/NoteEditView.h"
#include "Note/SImageButton.h"
#include "NoteHelper/NoteHelper.h"

CNoteNavigationBar::CNoteNavigationBar(QWidget* parent)
    : QWidget(parent),
      m_prev(new QPushButton(this)),
      m_indicator(new CSImageButton(this)),
      m_next(new QPushButton(this)) {
    setObjectName(QStringLiteral("NoteNavigationBar"));
    resize(kWidth, kHeight);
    // The three widths fill the bar exactly: 34 + 100 + 34 = 168, which is kWidth.
    m_prev->setGeometry(0, 0, 34, kHeight);
    m_indicator->setGeometry(34, 0, 100, kHeight);
    m_next->setGeometry(134, 0, 34, kHeight);
    m_prev->setToolTip(KavelString(59570));
    m_next->setToolTip(KavelString(59569));
    m_indicator->SetCtrlId(kIndicatorId);
    m_indicator->SetIcon(kIndicatorPicture);
    m_indicator->m_restColor = 0xFF4C4B48;
    m_indicator->m_pressedColor = 0xFF808080;
    // A click on the bar leaves the keyboard focus where it was.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_prev, m_indicator, m_next})
        b->setFocusPolicy(Qt::NoFocus);
    // UpdateButtons runs after the view's handler so that it reads the index the move left behind.
    connect(m_prev, &QPushButton::clicked, this, [this] {
        if (m_view) m_view->OnBnClickedButtonMovePrev();
        UpdateButtons();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_view) m_view->OnBnClickedButtonMoveNext();
        UpdateButtons();
    });
    connect(m_indicator, &CPictureButton::commandIssued, this, [this] {
        if (m_view) m_view->OnBnClickedButtonPageIndicator();
    });
}

void CNoteNavigationBar::SetView(CNoteEditView* view) {
    if (m_view) disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (view != nullptr)
        connect(view, &CNoteEditView::ScrollBarsLaidOut, this,
                [this](bool horizontalShown) { Reposition(m_statusHeight, horizontalShown); });
    UpdateButtons();
}

void CNoteNavigationBar::UpdateButtons() {
    if (!m_view || !m_view->IsNoteOpen()) return;
    ControlCore::NoteHelper* note = m_view->GetNoteHelper();
    const int count = note->getTotalPageCount();
    const int index = note->getCurrentPageIndex();
    m_prev->setEnabled(index > 0);
    // The index counts from 0: with 3 pages, index 2 gives 3 >= 3 and the button adds a page,
    // while index 1 keeps it as next page.
    m_addPageShown = index + 1 >= count;
    if (m_addPageShown) {
        m_next->setToolTip(KavelString(2048));
        m_next->setEnabled(count < CNoteEditView::kMaxPageCount);
    } else {
        m_next->setToolTip(KavelString(59569));
        m_next->setEnabled(true);
    }
    const QString text = CNoteEditView::PageIndicatorText(KavelString(59575), index + 1, count);
    m_indicator->setText(text);
    m_indicator->m_strCaption = text;
    m_indicator->update();
}

// For a client at the origin of 800 by 600 and a status height of 20, x is 400 - 85 = 315 and y is
// 599 - 20 - 28 = 551, since QRect::bottom() is one less than the height here; the lift makes y
// 526.
QRect CNoteNavigationBar::PlaceIn(const QRect& client, int statusHeight, bool horizontalShown) {
    const int x = client.width() / 2 - 85;
    int y = client.bottom() - statusHeight - 28;
    if (horizontalShown) y -= kScrollBarLift;
    return QRect(x, y, kWidth, kHeight);
}

bool CNoteNavigationBar::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        if (m_watchedParent) m_watchedParent->removeEventFilter(this);
        m_watchedParent = parentWidget();
        if (m_watchedParent) m_watchedParent->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool CNoteNavigationBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        Reposition(m_statusHeight, m_horizontalShown);
    return QWidget::eventFilter(watched, event);
}

void CNoteNavigationBar::Reposition(int statusHeight, bool horizontalShown) {
    // Stored even without a parent, so a later resize uses the latest state; the passed status
    // height is not stored, and resizes use the one from SetStatusHeight.
    m_horizontalShown = horizontalShown;
    if (parentWidget() == nullptr) return;
    setGeometry(PlaceIn(parentWidget()->rect(), statusHeight, horizontalShown));
    // Rounded corners, 4 x 4.
    QPainterPath path;
    path.addRoundedRect(QRectF(1, 0, kWidth - 1, kHeight - 1), 2, 2);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    raise();
}
