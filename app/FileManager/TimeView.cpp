#include "FileManager/TimeView.h"

#include "FileManager/LibraryTreeView.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kTimeViewLog = "[APP] ";
}

CTimeView::CTimeView(QWidget* parent) : CGroupedPageView(parent) {
    setObjectName(QStringLiteral("TimeView59708"));
    Host(new CTimeViewListCtrl(this));
    m_viewType = 10;
    m_folder = CLibraryTreeView::DataFolder();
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
