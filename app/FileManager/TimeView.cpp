#include "FileManager/TimeView.h"

#include <QApplication>
#include <QHideEvent>
#include <QPainter>

#include "FileManager/LibraryTreeView.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kTimeViewLog = "[APP] ";
}

CTimeView::CTimeView(QWidget* parent)
    : QWidget(parent),
      m_list(new CTimeViewListCtrl(this)),
      m_folder(CLibraryTreeView::DataFolder()) {
    setObjectName(QStringLiteral("TimeView59708"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_list);
    m_list->setGeometry(rect());
}

CTimeView::~CTimeView() = default;

void CTimeView::RedrawList(const QString& folder, int viewType, const QString& filter) {
    ORVI_LOG(0, kTimeViewLog, "RedrawList()");
    // What already loads is not asked for again; type 11 always starts over.
    if (m_list->IsLoading() && folder == m_folder &&
        ((viewType == 10 && m_viewType == 10) ||
         (viewType == 12 && m_viewType == 12 && filter == m_filter)))
        return;
    m_viewType = viewType;
    m_filter = filter;
    m_folder = folder;
    switch (viewType) {
        case 10:
        case 11:
            m_list->GroupByColumn();
            m_list->show();
            m_list->StartThumbnailLoad(folder, m_list->AllGroupsMarker());
            break;
        case 12:
            m_list->show();
            m_list->StartThumbnailLoad(folder, filter);
            break;
        default:
            break;
    }
}

int CTimeView::StopLoading() {
    m_list->StopThumbnailLoad();
    return 0;
}

QWidget* CTimeView::GetFocusWindow() const {
    return QApplication::focusWidget();
}

bool CTimeView::SetItemState(int item, bool selected) {
    if (item < 0 || item >= m_list->GetItemCount()) return false;
    if (selected)
        m_list->SelectItem(item);
    else if (m_list->IsItemSelected(item))
        m_list->ClearSelection();
    return true;
}

void CTimeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_list->setGeometry(rect());
}

void CTimeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) m_list->StopThumbnailLoad();
}

void CTimeView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    m_list->setFocus(Qt::OtherFocusReason);
}

void CTimeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), CGroupedPageList::kBackground);
}
